// VezodEngine.Renderer and VezodEngine.SkinnedMeshRenderer from a script: the
// 16-bit sorting order, the shadow modes, material lists (a destroyed material
// among them, null arrays), per-renderer copies, lightmap and probe settings,
// property blocks, the closest reflection probes, bones, and destroyed
// receivers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
class RendererBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    void SetUp() override
    {
        m_Object = &NewGameObject("Drawn");
        std::string error;
        m_Renderer = static_cast<Renderer*>(AddComponent(*m_Object, kMeshRendererClassID, nullptr, &error));
        ASSERT_NE(nullptr, m_Renderer) << error;
    }

    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object, true);
        for (Object* object : m_Owned)
            DestroySingleObject(object);
    }

    MonoObject* RendererWrapper() const { return Scripting::ScriptingWrapperFor(m_Renderer); }

    Object* NewMaterial(const char* name)
    {
        Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
        material->SetName(name);
        m_Owned.push_back(material);
        return material;
    }

    Vezod::GameObject* m_Object = nullptr;
    Renderer* m_Renderer = nullptr;
    std::vector<Object*> m_Owned;
};

MonoArray* NewRendererTestArray(int classID, const std::vector<Object*>& objects)
{
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(classID), sizeof(void*), objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), Scripting::ScriptingWrapperFor(objects[i]));
    return array;
}

TEST_F(RendererBindings, SortingOrderKeepsSixteenBitsAndShadowModesFollowCastShadows)
{
    EXPECT_EQ("-25536 -1 32767 -32768 -32768 0 25536", CallProbe("RndSortingOrders", RendererWrapper()));
    EXPECT_EQ(25536, m_Renderer->GetSortingOrder());
    // Casting two-sided counts as casting; switching casting on stores mode 1.
    EXPECT_EQ("TwoSided True On Off False False True", CallProbe("RndShadows", RendererWrapper()));
    EXPECT_EQ(0, m_Renderer->GetCastShadows());
}

TEST_F(RendererBindings, MaterialListsStoreSlotsInOrderAndRefuseNullArrays)
{
    Object* stone = NewMaterial("Stone");
    Object* moss = NewMaterial("Moss");
    Object* gone = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
    gone->SetName("Gone");
    MonoArray* given = NewRendererTestArray(kMaterialClassID, {stone, moss, gone});
    // The wrapper outlives its material: its slot is stored empty.
    DestroySingleObject(gone);
    const std::string result = CallProbe("RndMaterialLists", RendererWrapper(), reinterpret_cast<MonoObject*>(given));
    EXPECT_EQ("3 Stone,Moss,- copies 3 True True True Moss", result);
    ASSERT_EQ(3, m_Renderer->GetMaterialCount());
    EXPECT_EQ(moss->GetInstanceID(), m_Renderer->GetMaterial(0).GetInstanceID());
    // The copy of the second material took its slot.
    EXPECT_NE(moss->GetInstanceID(), m_Renderer->GetMaterial(1).GetInstanceID());
    EXPECT_NE(0, m_Renderer->GetMaterial(1).GetInstanceID());
    for (int i = 1; i < 3; ++i)
        if (Object* copy = m_Renderer->GetMaterial(i).Resolve())
            m_Owned.push_back(copy);

    // A slot naming an object of another class reads as no material, never as
    // a mistyped element of the Material array.
    Object* mesh = Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Owned.push_back(mesh);
    m_Renderer->SetMaterial(MaterialReference(mesh->GetInstanceID()), 2);
    EXPECT_EQ("Moss,Moss (Instance),-", CallProbe("RndSharedNames", RendererWrapper()));

    EXPECT_EQ("NullReferenceException:material array is null | NullReferenceException:material array is null",
              CallProbe("RndNullMaterialArrays", RendererWrapper()));
    EXPECT_EQ(3, m_Renderer->GetMaterialCount());

    m_Renderer->SetMaterialCount(1);
    EXPECT_EQ("4 4", CallProbe("RndSubsetIndex", RendererWrapper()));
    EXPECT_EQ(4, m_Renderer->GetMaterialCount());
}

TEST_F(RendererBindings, LightmapProbeAndPropertyBlockSettingsReachTheRenderer)
{
    Vezod::GameObject& probeObject = NewGameObject("ProbeHolder");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(probeObject, kReflectionProbeClassID, nullptr, &error)) << error;
    MonoObject* anchor = Scripting::ScriptingWrapperFor(probeObject.QueryComponentTransform());
    EXPECT_EQ("3 -1 0.25 5 True ProbeHolder BlendProbes", CallProbe("RndLightmapsAndProbes", RendererWrapper(), anchor));
    EXPECT_EQ(3, m_Renderer->GetLightmapIndexInt(kStaticLightmap));
    EXPECT_EQ(BaseRenderer::kNoLightmap, m_Renderer->GetLightmapIndexRaw(kDynamicLightmap));
    EXPECT_EQ(1, m_Renderer->GetLightProbeUsage());
    EXPECT_EQ(probeObject.QueryComponentTransform()->GetInstanceID(), m_Renderer->GetProbeAnchor().GetInstanceID());

    // The anchor's own probe, at full weight; the stale items past it stay.
    EXPECT_EQ("1 ProbeHolder 1 | ArgumentNullException:Value cannot be null.\nParameter name: result",
              CallProbe("RndClosestProbes", RendererWrapper()));

    EXPECT_EQ("2.5 False True | NullReferenceException:dest property block is null", CallProbe("RndPropertyBlocks", RendererWrapper()));
    EXPECT_FALSE(m_Renderer->HasPropertyBlock());
    DestroyObjectHighLevel(&probeObject, true);
}

TEST_F(RendererBindings, SkinnedRenderersTakeBonesAndEveryCallRefusesADestroyedReceiver)
{
    Vezod::GameObject& skinned = NewGameObject("Skinned");
    std::string error;
    auto* skin = static_cast<SkinnedMeshRenderer*>(AddComponent(skinned, kSkinnedMeshRendererClassID, nullptr, &error));
    ASSERT_NE(nullptr, skin) << error;
    Vezod::GameObject& hip = NewGameObject("Hip");
    Vezod::GameObject& knee = NewGameObject("Knee");
    MonoArray* bones = NewRendererTestArray(kTransformClassID, {static_cast<Object*>(hip.QueryComponentTransform()), nullptr, static_cast<Object*>(knee.QueryComponentTransform())});
    EXPECT_EQ("Hip,-,Knee Hip Bone2 True - 0 | NullReferenceException:",
              CallProbe("RndSkin", Scripting::ScriptingWrapperFor(skin), reinterpret_cast<MonoObject*>(bones)));
    EXPECT_TRUE(skin->GetBones().empty());
    EXPECT_EQ(hip.QueryComponentTransform()->GetInstanceID(), skin->GetRootBone().GetInstanceID());
    DestroyObjectHighLevel(&skinned, true);
    DestroyObjectHighLevel(&hip, true);
    DestroyObjectHighLevel(&knee, true);

    MonoObject* wrapper = RendererWrapper();
    DestroyObjectHighLevel(m_Object, true);
    m_Object = nullptr;
    EXPECT_EQ("NullReferenceException: | NullReferenceException:", CallProbe("RndDestroyed", wrapper));
}
}  // namespace

TEST_F(RendererBindings, SharedMaterialsOfAnyCountKeepTheirSlotsInOrder)
{
    // Counts around the batches the wrappers are stored in and the slots kept
    // on the stack; every fifth slot empty and every seventh another class.
    Object* mesh = Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Owned.push_back(mesh);
    std::vector<Object*> materials;
    for (int i = 0; i < 40; ++i)
        materials.push_back(NewMaterial(("M" + std::to_string(i)).c_str()));
    for (int count : {0, 1, 15, 16, 17, 32, 33, 40})
    {
        SCOPED_TRACE(count);
        m_Renderer->SetMaterialCount(count);
        std::string expected;
        for (int i = 0; i < count; ++i)
        {
            const bool empty = i % 5 == 4, other = i % 7 == 6;
            m_Renderer->SetMaterial(MaterialReference(empty ? 0 : other ? mesh->GetInstanceID() : materials[i]->GetInstanceID()), i);
            expected += (i != 0 ? "," : "") + std::string(empty || other ? "-" : "M" + std::to_string(i));
        }
        EXPECT_EQ(expected, CallProbe("RndSharedNames", RendererWrapper()));
    }
}

namespace
{
// A quad of 2 by 2 units in the xy plane around its origin.
Mesh& MakeBoundsQuad()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(corners, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

}  // namespace

// Every kind of renderer answers its world bounds through the script's
// Renderer.bounds ("centre x,y,z,extents x,y,z"), each from what it draws,
// placed by its game object: a mesh, a skinned mesh's stored local bounds, a
// sprite of 2 by 2 units (a tenth of a unit deep either side), the particles
// of a system (their box grown by the size of the largest), a line's points,
// a trail's points grown by half its width, a billboard's box of its width and
// height above its bottom, and a legacy emitter's particles grown by the
// renderer's largest particle size times a half square root of two. (Terrain
// patches are drawn by the terrain, not by renderer components.)
TEST_F(RendererBindings, EveryRendererKindAnswersItsWorldBoundsToScripts)
{
    if (GetPhysicsManagerPtr() == nullptr)
    {
        // The particle step reads the gravity, as the player's physics manager gives it.
        PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    }
    Mesh& quad = MakeBoundsQuad();
    m_Owned.push_back(&quad);
    BillboardAsset& billboard = MakeSquareBillboard();
    m_Owned.push_back(&billboard);
    struct Case
    {
        const char* name;
        int classID;
        Vector3f position;
        std::function<void(Renderer&)> fill;
        const char* probe;
        const char* expected;
    };
    const Case cases[] = {
        {"mesh", kMeshRendererClassID, Vector3f(2, 3, 4),
         [&quad](Renderer& renderer) {
             std::string error;
             MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(renderer.GetGameObject(), kMeshFilterClassID, nullptr, &error));
             filter->SetSharedMesh(PPtr<Mesh>(&quad));
         },
         "RndBounds", "2,3,4,1,1,0"},
        {"skinned mesh", kSkinnedMeshRendererClassID, Vector3f(-2, 0, 0),
         [&quad](Renderer& renderer) {
             SkinnedMeshRenderer& skinned = static_cast<SkinnedMeshRenderer&>(renderer);
             skinned.SetMesh(&quad);
             skinned.SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3)));
         },
         "RndBounds", "-2,1,0,1,2,3"},
        {"sprite", kSpriteRendererClassID, Vector3f(0, 0, 5), [](Renderer&) {}, "RndSpriteBounds", "0,0,5,1,1,0.1"},
        {"particle system", kParticleSystemRendererClassID, Vector3f(1, 1, 1),
         [](Renderer& renderer) {
             std::string error;
             ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(renderer.GetGameObject(), kParticleSystemClassID, nullptr, &error));
             system->GetEmissionModule().SetEnabled(false);
             ParticleSystemParticle particles[2];
             std::memset(static_cast<void*>(particles), 0, sizeof(particles));
             for (int i = 0; i < 2; ++i)
             {
                 particles[i].position = Vector3f(2.0f * i, 0, 0);
                 particles[i].size = 1;
                 particles[i].lifetime = particles[i].startLifetime = 10;
                 particles[i].color = ColorRGBA32(255, 255, 255, 255);
             }
             system->SetParticlesExternal(particles, 2);
             system->Simulate(0.001f, false);
         },
         "RndBounds", "2,1,1,2,1,1"},
        {"line", kLineRendererClassID, Vector3f(9, 9, 9),
         [](Renderer& renderer) {
             LineRenderer& line = static_cast<LineRenderer&>(renderer);
             line.SetVertexCount(2);
             line.SetPosition(0, Vector3f(0, 0, 0));
             line.SetPosition(1, Vector3f(4, 2, 0));
         },
         "RndBounds", "2,1,0,2,1,0"},
        {"trail", kTrailRendererClassID, Vector3f(0, 0, 0),
         [](Renderer& renderer) {
             TrailRenderer& trail = static_cast<TrailRenderer&>(renderer);
             trail.SetStartWidth(1);
             trail.SetEndWidth(1);
             GetRenderManager().UpdateAllRenderers();
             QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(0, 3, 0));
             // The notice the transform's change message brings in the
             // player (the binding tests' runtime delivers no messages).
             trail.TransformChanged(Transform::kChangePosition);
             GetRenderManager().UpdateAllRenderers();
         },
         "RndBounds", "0,1.5,0,0.5,2,0.5"},
        {"billboard", kBillboardRendererClassID, Vector3f(1, 0, 0),
         [&billboard](Renderer& renderer) { static_cast<BillboardRenderer&>(renderer).SetBillboard(PPtr<BillboardAsset>(&billboard)); },
         "RndBounds", "1,1,0,1,2,1"},
        {"legacy particles", kParticleRendererClassID, Vector3f(0, 0, 0),
         [](Renderer& renderer) {
             std::string error;
             AddComponent(renderer.GetGameObject(), kEllipsoidParticleEmitterClassID, nullptr, &error);
         },
         "RndLegacyParticleBounds", "1,0,0,1.177,0.177,0.177"},
    };
    for (const Case& c : cases)
    {
        Vezod::GameObject& object = NewGameObject(c.name);
        QueryTransform(object)->SetPosition(c.position);
        std::string error;
        Renderer* renderer = static_cast<Renderer*>(AddComponent(object, c.classID, nullptr, &error));
        ASSERT_NE(nullptr, renderer) << c.name << ": " << error;
        c.fill(*renderer);
        EXPECT_EQ(c.expected, CallProbe(c.probe, Scripting::ScriptingWrapperFor(renderer))) << c.name;
        DestroyObjectHighLevel(&object, true);
    }
}
