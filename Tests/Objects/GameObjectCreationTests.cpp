#include "Runtime/Objects/GameObjectCreation.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/DestructionTestSupport.h"

using Vezod::Component;
using Vezod::GameObject;

namespace
{
class GameObjectCreationTest : public DestructionTestFixture
{
protected:
    GameObject& Adopt(GameObject* gameObject)
    {
        // Dereferenced below without a null check, so pass only the result of a creation that must
        // succeed. The ID is stored, not the pointer, because a test may destroy the object
        // itself.
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    void TearDown() override
    {
        for (int id : m_Created)
        {
            // An ID whose object is already gone yields null and is skipped.
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object);
        }
        DestructionTestFixture::TearDown();
    }
    std::vector<int> m_Created;
};

TEST_F(GameObjectCreationTest, PrimitivesReportTheirComponentsMeshesAndColliderSetUp)
{
    struct Expected
    {
        const char* name;
        const char* collider;
        const char* mesh;
        PrimitiveColliderSetup setup;
    };
    // Rows are in the order of the primitive type numbers, since the loop uses the type as index.
    // A new shape needs a row at its own number, or the loop reads past the array.
    const Expected expected[] = {
        {"Sphere", "SphereCollider", "New-Sphere.fbx", kPrimitiveColliderAsAdded},
        {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kPrimitiveColliderCapsuleHeight2},
        {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kPrimitiveColliderCapsuleHeight2},
        {"Cube", "BoxCollider", "Cube.fbx", kPrimitiveColliderSmartReset},
        {"Plane", "MeshCollider", "New-Plane.fbx", kPrimitiveColliderSmartReset},
        {"Quad", "MeshCollider", "Quad.fbx", kPrimitiveColliderSmartReset},
    };
    for (int type = 0; type < kPrimitiveShapeCount; ++type)
    {
        // Adds the type number to failure messages, which otherwise would not tell which pass of
        // the loop failed.
        SCOPED_TRACE(type);
        const PrimitiveDescription* description = GetPrimitiveDescription(type);
        ASSERT_NE(description, nullptr);
        EXPECT_STREQ(description->name, expected[type].name);
        EXPECT_STREQ(description->componentNames[0], "MeshFilter");
        EXPECT_STREQ(description->componentNames[1], expected[type].collider);
        EXPECT_STREQ(description->componentNames[2], "MeshRenderer");
        EXPECT_STREQ(description->meshFileName, expected[type].mesh);
        EXPECT_EQ(description->colliderSetup, expected[type].setup);
        // Every name is a registered class (the Transform comes from MeshFilter's requirement).
        for (const char* name : description->componentNames)
            EXPECT_NE(Object::StringToClassID(name), -1) << name;
    }
    // The valid types are 0 to 5; these are the nearest values outside on either side.
    EXPECT_EQ(GetPrimitiveDescription(6), nullptr);
    EXPECT_EQ(GetPrimitiveDescription(-1), nullptr);
}

TEST_F(GameObjectCreationTest, AnUnknownPrimitiveTypeCreatesNothing)
{
    // An unchanged count shows that no half-built object stays behind, which the null results
    // alone would not.
    size_t loaded = Object::GetLoadedObjectCount();
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive("Thing", -1), nullptr);
    EXPECT_EQ(Object::GetLoadedObjectCount(), loaded);
}

TEST_F(GameObjectCreationTest, CreateGameObjectAddsTheComponentsItCanAndLogsTheOthers)
{
    LogRecorder log;
    // The typed null ends the list of names. The unknown class sits between two valid ones and
    // must not keep the object from being made.
    GameObject& go = Adopt(CreateGameObject("Made", "Transform", "NoSuchComponent", "Transform", static_cast<const char*>(nullptr)));
    EXPECT_STREQ(go.GetName(), "Made");
    EXPECT_TRUE(go.IsActive());
    // Only a lower bound, so the test leaves open what the repeated Transform adds.
    ASSERT_GE(go.GetComponentCount(), 1);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(0), kTransformClassID);
    // The whole log is scanned, so entries before or after the expected one do not matter.
    bool logged = false;
    for (const LoggedEntry& entry : log.Entries())
        logged |= entry.message == "Can't add component because class 'NoSuchComponent' doesn't exist!";
    EXPECT_TRUE(logged);
}

TEST_F(GameObjectCreationTest, AnInactiveGameObjectStillGetsItsComponentsAndHideFlags)
{
    GameObject& go = Adopt(CreateGameObjectWithHideFlags("Hidden", false, 0x3D, "Transform", static_cast<const char*>(nullptr)));
    EXPECT_FALSE(go.IsActive());
    EXPECT_EQ(go.GetHideFlags(), 0x3D);
    ASSERT_EQ(go.GetComponentCount(), 1);
    // The flags given to the creation call must reach the component as well as the game object.
    EXPECT_EQ(go.GetComponentPtrAtIndex(0)->GetHideFlags(), 0x3D);
}

// A Camera stand-in, enabled or not.
BehaviourStandIn& AddCamera(GameObject& go, bool enabled)
{
    BehaviourStandIn* camera = MakeStandIn<BehaviourStandIn>(kCameraClassID);
    GameObject::AddComponentInternal(go, *camera);
    camera->SetEnabled(enabled);
    return *camera;
}

TEST_F(GameObjectCreationTest, FindingByTagWalksTheActiveTaggedObjectsInOrder)
{
    GameObject& disabledCamera = MakeNode("Disabled");
    AddCamera(disabledCamera, false);
    GameObject& liveCamera = MakeNode("Live");
    AddCamera(liveCamera, true);
    GameObject& player = MakeNode("Player");
    GameObject& inactivePlayer = MakeNode("Sleeping", nullptr, false);
    // Both objects share tag 5 and the disabled camera comes first. Getting liveCamera back shows
    // that FindMainCamera does not simply take the first tagged object.
    for (GameObject* go : {&disabledCamera, &liveCamera})
        go->SetTag(5);
    player.SetTag(6);
    inactivePlayer.SetTag(6);
    for (GameObject* go : {&disabledCamera, &liveCamera, &player, &inactivePlayer})
        go->Activate();

    EXPECT_EQ(FindMainCamera(), &liveCamera);
    EXPECT_EQ(FindGameObjectWithTag(6), &player);
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    dynamic_array<GameObject*> cameras(kMemTempAlloc);
    FindGameObjectsWithTag(5, cameras);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0], &disabledCamera);
    EXPECT_EQ(cameras[1], &liveCamera);
}

TEST_F(GameObjectCreationTest, ComponentsInChildrenSkipInactiveSubtreesUnlessAsked)
{
    // Root holds Off and On, and Below hangs under Off. Below is itself active, yet it is skipped
    // with its inactive parent, leaving a and d.
    GameObject& root = MakeNode("Root");
    GameObject& off = MakeNode("Off", &root, false);
    GameObject& below = MakeNode("Below", &off);
    GameObject& on = MakeNode("On", &root);
    Component& a = AddStandIn(root, kRigidbodyClassID);
    Component& b = AddStandIn(off, kRigidbodyClassID);
    Component& c = AddStandIn(below, kRigidbodyClassID);
    Component& d = AddStandIn(on, kRigidbodyClassID);
    root.Activate();

    dynamic_array<Component*> found(kMemTempAlloc);
    GetComponentsInChildren(root, false, kRigidbodyClassID, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &a);
    EXPECT_EQ(found[1], &d);

    found.clear();
    GetComponentsInChildren(root, true, kRigidbodyClassID, found);
    std::vector<Component*> all(found.begin(), found.end());
    // Parent before children, and one subtree finished before the next: c below Off comes ahead of
    // d on On.
    EXPECT_EQ(all, (std::vector<Component*>{&a, &b, &c, &d}));

    found.clear();
    // Derived classes match here, and inactive objects are included. The exact-type variant finds
    // nothing, because no component has the base class itself as its class.
    GetComponentsInChildrenImpl(root, kComponentClassID, found);
    EXPECT_EQ(found.size(), 8u);  // four transforms and four bodies
    found.clear();
    GetComponentsInChildrenExactTypeImpl(root, kComponentClassID, found);
    EXPECT_EQ(found.size(), 0u);

    // The search begins at the given object, so Below's own component is returned rather than the
    // one on Off.
    EXPECT_EQ(FindAncestorComponentImpl(below, kRigidbodyClassID), &c);
    EXPECT_EQ(FindAncestorComponentExactTypeImpl(below, kTransformClassID), &TransformOf(below));
    EXPECT_EQ(FindAncestorComponentImpl(below, kHingeJointClassID), nullptr);
}
}  // namespace
