/*
 * Exercises CloneObject and InstantiateObject on hierarchies, components and assets, and tests the
 * remap lookup and the block writer on their own. The fixture builds source nodes with MakeNode
 * and MakeAsset; a test wires references between them, clones, and compares by instance ID.
 * References inside the cloned set have to name clones, others the originals. Clones pass through
 * Keep, which records them so that TearDown can destroy them before the base fixture cleans up the
 * sources.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/CloneTestSupport.h"

namespace
{
// Fixture that tracks the clones a test makes. The sources are left to GameObjectTestFixture,
// apart from their parent and child links, which TearDown cuts.
class CloneObjectTest : public GameObjectTestFixture
{
protected:
    static void SetUpTestSuite() { EnsureCloneTestEnvironment(); }

    void TearDown() override
    {
        for (Vezod::GameObject* clone : m_ClonedRoots)
            DestroyGameObjectHierarchy(*clone);
        for (Object* clone : m_ClonedObjects)
            DestroySingleObject(clone);
        // Deletions handed to the batch have to finish before the source objects are taken apart.
        WaitForBatchDeleteToFinish();
        for (Transform* transform : m_Transforms)
        {
            // Both ends of a link are cleared directly while the source transforms still exist, so
            // the base TearDown meets none that points at a parent or child.
            transform->GetChildrenInternal().clear();
            transform->SetParentInternal(nullptr);
        }
        GameObjectTestFixture::TearDown();
    }

    // A game object with a transform and a referencing component, under parent.
    TestReferencingComponent& MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        Vezod::GameObject& gameObject = MakeGameObject(active);
        gameObject.SetName(name);
        // The transform goes in before the referencing component, and together they are the two
        // components that later checks count on a node.
        Transform& transform = AddNew<Transform>(gameObject);
        transform.Reset();
        m_Transforms.push_back(&transform);
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kNoParentNotification);
        return AddNew<TestReferencingComponent>(gameObject);
    }

    TestReferencingAsset& MakeAsset(const char* name)
    {
        TestReferencingAsset& asset = *MakeComponent<TestReferencingAsset>();
        asset.SetName(name);
        return asset;
    }

    // Cloned objects are destroyed after the test.
    template<class T>
    T* Keep(Object* clone)
    {
        // Null is handed back unrecorded, so the ASSERT_NE in the test reports the failed clone.
        if (clone == nullptr)
            return nullptr;
        // A component is recorded through its game object, because teardown destroys whole
        // hierarchies. An object that is neither a game object nor a component is destroyed alone.
        if (clone->IsDerivedFrom(kGameObjectClassID))
            m_ClonedRoots.push_back(static_cast<Vezod::GameObject*>(clone));
        else if (clone->IsDerivedFrom(kComponentClassID))
            m_ClonedRoots.push_back(static_cast<Vezod::Component*>(clone)->GetGameObjectPtr());
        else
            m_ClonedObjects.push_back(clone);
        return static_cast<T*>(clone);
    }

    static Transform& TransformOf(const Vezod::Component& component) { return *QueryTransform(component.GetGameObject()); }
    static TestReferencingComponent& ReferencingComponentOf(const Transform& transform)
    {
        // The result is dereferenced without a test, so the transform has to belong to a node from
        // MakeNode or to the clone of one.
        return *static_cast<TestReferencingComponent*>(
            transform.GetGameObject().QueryComponentExactTypeImplementation(kTestReferencingComponentClassID));
    }

    std::vector<Transform*> m_Transforms;
    std::vector<Vezod::GameObject*> m_ClonedRoots;
    std::vector<Object*> m_ClonedObjects;
};
}  // namespace

// The internal references have a component, a game object and a transform as targets and point
// both down and up the hierarchy. A remap that handles one kind, or just objects already copied,
// fails here.
TEST_F(CloneObjectTest, HierarchyReferencesPointIntoTheCopyAndOutsideReferencesStay)
{
    TestReferencingAsset& asset = MakeAsset("Material");
    TestReferencingComponent& outside = MakeNode("Outside");
    TestReferencingComponent& root = MakeNode("Root", &TransformOf(outside));
    TestReferencingComponent& child = MakeNode("Child", &TransformOf(root));
    TestReferencingComponent& grandchild = MakeNode("Grandchild", &TransformOf(child));
    root.target = &grandchild;
    root.asset = &asset;
    root.value = 11;
    child.target = &root.GetGameObject();
    // This component sits on the parent of the cloned root, outside the cloned set, so the
    // reference has to stay on the original.
    child.asset = &outside;
    grandchild.target = &TransformOf(child);
    TransformOf(child).SetLocalPosition(Vector3f(1, 2, 3));

    Vezod::GameObject* clone = Keep<Vezod::GameObject>(CloneObject(root.GetGameObject()));
    ASSERT_NE(clone, nullptr);
    // The suffix goes on the cloned root alone; the child below is still called Child.
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    Transform& rootClone = *QueryTransform(*clone);
    // The clone of a child is a root of its own.
    EXPECT_EQ(rootClone.GetParent(), nullptr);
    ASSERT_EQ(rootClone.GetChildrenCount(), 1);
    Transform& childClone = rootClone.GetChild(0);
    ASSERT_EQ(childClone.GetChildrenCount(), 1);
    Transform& grandchildClone = childClone.GetChild(0);
    EXPECT_EQ(childClone.GetParent(), &rootClone);
    EXPECT_STREQ(childClone.GetGameObject().GetName(), "Child");
    EXPECT_EQ(childClone.GetLocalPosition(), Vector3f(1, 2, 3));

    TestReferencingComponent& rootComponentClone = ReferencingComponentOf(rootClone);
    TestReferencingComponent& childComponentClone = ReferencingComponentOf(childClone);
    TestReferencingComponent& grandchildComponentClone = ReferencingComponentOf(grandchildClone);
    EXPECT_EQ(rootComponentClone.value, 11);
    // Internal references name the clones.
    EXPECT_EQ(rootComponentClone.target.GetInstanceID(), grandchildComponentClone.GetInstanceID());
    EXPECT_EQ(childComponentClone.target.GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(grandchildComponentClone.target.GetInstanceID(), childClone.GetInstanceID());
    // External ones are kept.
    EXPECT_EQ(rootComponentClone.asset.GetInstanceID(), asset.GetInstanceID());
    EXPECT_EQ(childComponentClone.asset.GetInstanceID(), outside.GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(root.target.GetInstanceID(), grandchild.GetInstanceID());
    EXPECT_EQ(TransformOf(root).GetParent(), &TransformOf(outside));
    // Every clone is new and awoken as instantiated.
    EXPECT_NE(clone->GetInstanceID(), root.GetGameObject().GetInstanceID());
    // Exactly one entry means that the clone was awoken once, and the mode in it tells how.
    EXPECT_EQ(rootComponentClone.awakeModes, std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad});
}

// Run-time instance IDs count down, so an object made after the hierarchy has an
// ID below every source and one made while it was built lies between them;
// neither is a source, and references to them keep naming the originals.
TEST_F(CloneObjectTest, ReferencesToObjectsMadeBetweenOrAfterTheSourcesStay)
{
    // Creation order fixes the IDs, from highest to lowest: root, between, child, after. Moving
    // one of these lines changes which gap an asset falls into, and the assertions below guard
    // that.
    TestReferencingComponent& root = MakeNode("Root");
    TestReferencingAsset& between = MakeAsset("Between");
    TestReferencingComponent& child = MakeNode("Child", &TransformOf(root));
    TestReferencingAsset& after = MakeAsset("After");
    ASSERT_LT(after.GetInstanceID(), child.GetInstanceID());
    ASSERT_LT(between.GetInstanceID(), root.GetInstanceID());
    ASSERT_GT(between.GetInstanceID(), child.GetInstanceID());
    root.asset = &after;
    child.asset = &between;
    child.target = &after;

    Vezod::GameObject* clone = Keep<Vezod::GameObject>(CloneObject(root.GetGameObject()));
    ASSERT_NE(clone, nullptr);
    Transform& rootClone = *QueryTransform(*clone);
    ASSERT_EQ(rootClone.GetChildrenCount(), 1);
    // A lookup that took the nearest source instead of an exact match would turn these references
    // into clones of a neighbour.
    EXPECT_EQ(ReferencingComponentOf(rootClone).asset.GetInstanceID(), after.GetInstanceID());
    EXPECT_EQ(ReferencingComponentOf(rootClone.GetChild(0)).asset.GetInstanceID(), between.GetInstanceID());
    EXPECT_EQ(ReferencingComponentOf(rootClone.GetChild(0)).target.GetInstanceID(), after.GetInstanceID());
}

TEST(TempRemapTableLookup, OnlyASourceHasAClone)
{
    // The pairs go in unsorted, as -20, -10, -30, and SortBySource has to run before the lookups.
    TempRemapTable remap;
    remap.push_back(CloneRemapPair(-20, -120));
    remap.push_back(CloneRemapPair(-10, -110));
    remap.push_back(CloneRemapPair(-30, -130));
    remap.SortBySource();
    // Besides the three hits, the cases probe both gaps (-15 and -25), a value below the lowest
    // source (-40), one above the highest (-5) and 0 itself. A miss answers 0.
    const struct
    {
        int source;
        int clone;
    } cases[] = {{-10, -110}, {-20, -120}, {-30, -130}, {-15, 0}, {-25, 0}, {-40, 0}, {-5, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.clone, remap.FindClone(c.source)) << c.source;
}

// Passing a component clones the game object it sits on, but the result is the clone of that
// component, so the caller does not have to search for it.
TEST_F(CloneObjectTest, CloningAComponentClonesItsHierarchyAndReturnsTheComponentsClone)
{
    TestReferencingComponent& root = MakeNode("Root");
    TestReferencingComponent& child = MakeNode("Child", &TransformOf(root));
    child.value = 5;

    TestReferencingComponent* clone = Keep<TestReferencingComponent>(CloneObject(child));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassID(), kTestReferencingComponentClassID);
    EXPECT_EQ(clone->value, 5);
    EXPECT_STREQ(clone->GetGameObject().GetName(), "Child(Clone)");
    // The island is the component's game object, not the hierarchy above it.
    EXPECT_EQ(TransformOf(*clone).GetParent(), nullptr);
    // The transform and the referencing component, so the copy neither lost nor doubled one.
    EXPECT_EQ(clone->GetGameObject().GetComponentCount(), 2);
    EXPECT_STREQ(root.GetGameObject().GetName(), "Root");
}

TEST_F(CloneObjectTest, ChildrenKeepTheirOrder)
{
    TestReferencingComponent& root = MakeNode("Root");
    const char* names[] = {"A", "B", "C", "D"};
    for (const char* name : names)
        MakeNode(name, &TransformOf(root));

    Vezod::GameObject* clone = Keep<Vezod::GameObject>(CloneObject(root.GetGameObject()));
    ASSERT_NE(clone, nullptr);
    Transform& rootClone = *QueryTransform(*clone);
    ASSERT_EQ(rootClone.GetChildrenCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Run-time IDs count down, so children placed by ascending source ID would come out as D,
        // C, B, A and fail here.
        EXPECT_STREQ(rootClone.GetChild(i).GetGameObject().GetName(), names[i]);
        EXPECT_EQ(rootClone.GetChild(i).GetParent(), &rootClone);
    }
}

TEST_F(CloneObjectTest, ClonesKeepTheSourcesActiveFlagAndOnlyActiveOnesJoinTheirManagers)
{
    for (bool active : {false, true})
    {
        TestReferencingComponent& root = MakeNode("Root", nullptr, active);
        TestUpdateBehaviour& behaviour = AddNew<TestUpdateBehaviour>(root.GetGameObject());
        // Enabled in both rounds, so the active flag alone decides whether the clone joins its
        // manager. The inactive clone must still report itself as enabled.
        behaviour.SetEnabled(true);

        Vezod::GameObject* clone = Keep<Vezod::GameObject>(CloneObject(root.GetGameObject()));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->IsSelfActive(), active);
        EXPECT_EQ(clone->IsActive(), active);
        Behaviour* behaviourClone =
            static_cast<Behaviour*>(clone->QueryComponentExactTypeImplementation(kTestUpdateBehaviourClassID));
        ASSERT_NE(behaviourClone, nullptr);
        EXPECT_TRUE(behaviourClone->GetEnabled());
        EXPECT_EQ(behaviourClone->IsAddedToManager(), active) << "active " << active;
    }
}

TEST_F(CloneObjectTest, AssetsCloneAloneWithSuffixAndLargeDataSpansBlocks)
{
    TestReferencingAsset& other = MakeAsset("Texture");
    TestReferencingAsset& asset = MakeAsset("Material");
    asset.first = &other;
    asset.second = &asset;
    asset.value = -3;
    // 4 + 1200 bytes of payload: several 256-byte blocks.
    for (int i = 0; i < 300; ++i)
        asset.payload.push_back(i * 7);
    // Counted after both assets exist, so a difference of one shows that the referenced Texture
    // asset was not cloned along.
    size_t objectsBefore = Object::GetLoadedObjectCount();

    TestReferencingAsset* clone = Keep<TestReferencingAsset>(CloneObject(asset));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Object::GetLoadedObjectCount(), objectsBefore + 1);
    EXPECT_STREQ(clone->GetName(), "Material(Clone)");
    EXPECT_EQ(clone->value, -3);
    EXPECT_EQ(clone->payload, asset.payload);
    EXPECT_EQ(clone->first.GetInstanceID(), other.GetInstanceID());
    // A reference to itself is a reference into the island.
    EXPECT_EQ(clone->second.GetInstanceID(), clone->GetInstanceID());

    // A clone can be a source in turn, and the suffix is appended again rather than recognised.
    TestReferencingAsset* cloneOfClone = Keep<TestReferencingAsset>(CloneObject(*clone));
    ASSERT_NE(cloneOfClone, nullptr);
    EXPECT_STREQ(cloneOfClone->GetName(), "Material(Clone)(Clone)");
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCloneAndWaitsForTheAwakeWithATable)
{
    TestReferencingComponent& root = MakeNode("Root");
    TestReferencingComponent& child = MakeNode("Child", &TransformOf(root));
    TransformOf(child).SetLocalPosition(Vector3f(0, 1, 0));

    // With a table passed in, the awake is left to the caller, and AwakeAndActivateClonedObjects
    // later takes the same table to know which clones to awaken.
    TempRemapTable remap;
    Vezod::GameObject* clone =
        Keep<Vezod::GameObject>(InstantiateObject(root.GetGameObject(), Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), remap));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    EXPECT_EQ(QueryTransform(*clone)->GetPosition(), Vector3f(10, 0, 0));
    // The child keeps its local position (0, 1, 0); under a root at (10, 0, 0) with identity
    // rotation that gives (10, 1, 0).
    EXPECT_EQ(QueryTransform(*clone)->GetChild(0).GetPosition(), Vector3f(10, 1, 0));
    // Game object, transform and component of each of the two levels, sorted by source.
    ASSERT_EQ(remap.size(), 6u);
    // Strictly ascending, so no source appears twice.
    for (size_t i = 1; i < remap.size(); ++i)
        EXPECT_LT(remap[i - 1].first, remap[i].first);
    EXPECT_EQ(remap.FindClone(root.GetInstanceID()), ReferencingComponentOf(*QueryTransform(*clone)).GetInstanceID());

    TestReferencingComponent& componentClone = ReferencingComponentOf(*QueryTransform(*clone));
    // The clone is already named, placed and linked here, but no awake has run; it comes once,
    // from the call below.
    EXPECT_TRUE(componentClone.awakeModes.empty());
    AwakeAndActivateClonedObjects(remap);
    EXPECT_EQ(componentClone.awakeModes, std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad});
}

TEST_F(CloneObjectTest, RectTransformsCopyTheirLayoutAndLayOutOnAwake)
{
    Vezod::GameObject& gameObject = MakeGameObject(true);
    gameObject.SetName("Panel");
    UI::RectTransform& rect = AddNew<UI::RectTransform>(gameObject);
    // Added by hand because this node does not come from MakeNode, and TearDown unlinks what is in
    // this list.
    m_Transforms.push_back(&rect);
    rect.SetSizeDelta(Vector2f(30, 40));
    rect.SetPivot(Vector2f(0, 0));
    rect.SetAnchoredPosition(Vector2f(10, 20));

    Vezod::GameObject* clone = Keep<Vezod::GameObject>(CloneObject(gameObject));
    ASSERT_NE(clone, nullptr);
    Transform* transform = QueryTransform(*clone);
    ASSERT_NE(transform, nullptr);
    ASSERT_EQ(transform->GetClassID(), kRectTransformClassID);
    UI::RectTransform& rectClone = static_cast<UI::RectTransform&>(*transform);
    EXPECT_EQ(rectClone.GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(rectClone.GetPivot(), Vector2f(0, 0));
    EXPECT_EQ(rectClone.GetAnchoredPosition(), Vector2f(10, 20));
    // With the pivot at (0, 0) the rect starts at the origin and spans the size delta, 30 by 40.
    // The value is read from the cache, so the clone's layout has to have run by now.
    EXPECT_EQ(rectClone.GetCachedRectInternal(), Rectf(0, 0, 30, 40));
    EXPECT_EQ(rectClone.GetLocalPosition(), rect.GetLocalPosition());
}

TEST(BlockMemoryCacheWriterTest, BlocksFollowTheWrittenSize)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc, 4);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Locking index 5 makes the writer hold blocks 0 to 5, which is why the count is 6 while a
    // single block is locked.
    writer.LockCacheBlock(5, begin, end);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(writer.GetBlockCount(), 6u);
    EXPECT_EQ(writer.GetLockCount(), 1);
    writer.UnlockCacheBlock(5);
    EXPECT_EQ(writer.GetLockCount(), 0);
    EXPECT_STREQ(writer.GetPathName(), "MemoryStream");

    // Completing keeps size / 256 + 1 blocks.
    EXPECT_TRUE(writer.CompleteWriting(600));
    // 600 / 256 is 2 in whole numbers, plus 1 makes 3, so three of the six blocks are dropped.
    EXPECT_EQ(writer.GetFileLength(), 600u);
    EXPECT_EQ(writer.GetBlockCount(), 3u);
    // 0 / 256 + 1 still leaves one block, even for an empty stream.
    EXPECT_TRUE(writer.CompleteWriting(0));
    EXPECT_EQ(writer.GetBlockCount(), 1u);
}
