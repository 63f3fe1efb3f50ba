// The terrain manager's part in a camera's cull and in the rest of the
// engine: which terrains a cull prepares, flushes and links as neighbours,
// the splat distance by render flags, the patches queued, the trees' culling
// and LOD inputs, device unloads, lightmap offsets, made and reconnected
// terrains.
#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// The tests drive the manager directly: CullAllTerrains is called with a camera and its mask, and
// the outcome is read from the terrain's records and the queued patches. What a cull queues stays
// queued, so tests clear it between culls and at the end.
class TerrainCullingTest : public TerrainRenderTest
{
protected:
    // The heights swing between 1 and 3, inside the range of 8. Unlike a plane, such ground has a
    // real error when drawn with coarser patches.
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        UseTerrainShaders();
        SetHeights(65, Vector3f(64, 8, 64), [](double x, double z) { return 2.0 + std::sin(0.3 * x) * std::cos(0.2 * z); });
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Manager);
        m_Time = Track(static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    // Queued patches go first, because they refer to terrains and materials that the base class
    // may be about to destroy. The scene pointer can be null, hence the check. The previous
    // manager is restored last, as m_Manager ends with the fixture.
    void TearDown() override
    {
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        TerrainRenderTest::TearDown();
        SetITerrainManager(m_Previous);
    }

    Terrain& PlaceTerrain(TerrainData& data, const Vector3f& position, int layer = 0)
    {
        Vezod::GameObject& object = MakeGameObject("Terrain");
        object.SetLayer(layer);
        QueryTransform(object)->SetPosition(position);
        std::string error;
        Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
        EXPECT_NE(terrain, nullptr) << error;
        terrain->SetTerrainData(PPtr<TerrainData>(&data));
        return *terrain;
    }
    // The camera stands in the middle of the first terrain's width, 10 units in front of its edge
    // at z = 0 and above its highest possible point of 8. Without a rotation it looks along +z,
    // over the ground.
    Camera& Eye(uint32_t cullingMask = ~0u)
    {
        Vezod::GameObject& object = MakeGameObject("Eye");
        QueryTransform(object)->SetPosition(Vector3f(32, 20, -10));
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(object, kCameraClassID, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetCullingMask(cullingMask);
        return *camera;
    }
    // Patches can end up in the camera's own list or in the scene's. The camera's list is used if
    // it holds anything, otherwise the scene's, so the answer is only meaningful after a cull and
    // before ClearQueued.
    IntermediateRenderers& QueuedFor(Camera& camera)
    {
        return camera.GetIntermediateRenderers().GetCount() > 0 ? camera.GetIntermediateRenderers() : Vezod::GetRendererScene().GetIntermediateRenderers();
    }
    // Both lists are emptied, since QueuedFor may pick either one and leftovers would be counted
    // with the next cull's patches.
    void ClearQueued(Camera& camera)
    {
        camera.GetIntermediateRenderers().Clear(0);
        Vezod::GetRendererScene().ClearIntermediateRenderers();
    }

    TerrainManager m_Manager;
    ITerrainManager* m_Previous = nullptr;
    TimeManager* m_Time = nullptr;
};
}  // namespace

TEST_F(TerrainCullingTest, ACameraThatDoesNotCullATerrainsLayerLeavesItAlone)
{
    Terrain& terrain = PlaceTerrain(Data(), Vector3f(0, 0, 0), 4);
    Camera& sees = Eye(1u << 4);
    Camera& blind = Eye(~(1u << 4));
    m_Manager.CullAllTerrains(&sees, sees.GetCullingMask());
    ASSERT_EQ(terrain.GetRenderers().size(), 1u);
    // The cached patch marks this record. A replacement starts with an empty cache, which is how
    // the test tells the two apart although the list has one entry either way.
    terrain.GetRenderers()[0].details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    ClearQueued(sees);
    // Long unused, but the blind camera neither collects nor flushes.
    for (int i = 0; i < 200; ++i)
        m_Time->Update();
    // 200 frames are well past the limit of 100, so any collection would remove the record. A cull
    // that skips the terrain's layer must not even start one.
    m_Manager.CullAllTerrains(&blind, blind.GetCullingMask());
    ASSERT_EQ(terrain.GetRenderers().size(), 1u);
    EXPECT_EQ(terrain.GetRenderers()[0].details->GetCache(kDetailRenderWaving).size(), 1u);
    EXPECT_EQ(terrain.GetRenderer(&blind, false), nullptr);
    // The next cull by a camera that sees it collects the stale record.
    m_Manager.CullAllTerrains(&sees, sees.GetCullingMask());
    // The stale record is dropped and a new one made within the same cull, so the count alone
    // would not reveal the change.
    ASSERT_EQ(terrain.GetRenderers().size(), 1u);
    EXPECT_TRUE(terrain.GetRenderers()[0].details->GetCache(kDetailRenderWaving).empty()) << "a fresh record";
    ClearQueued(sees);
}

TEST_F(TerrainCullingTest, AMovedTerrainIsFlushedAndGetsAFreshRecord)
{
    Terrain& terrain = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    Camera& eye = Eye();
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    terrain.GetRenderers()[0].details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    // A second cull without a move is the control: it shows that culling as such does not flush
    // the record.
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    EXPECT_EQ(terrain.GetRenderers()[0].details->GetCache(kDetailRenderWaving).size(), 1u) << "not moved: kept";
    // One unit upwards is enough. Position is built into a record, so it has to be made anew and
    // must report the new place. The list is read again afterwards because the old record is gone.
    QueryTransform(terrain.GetGameObject())->SetPosition(Vector3f(0, 1, 0));
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    ASSERT_EQ(terrain.GetRenderers().size(), 1u);
    EXPECT_TRUE(terrain.GetRenderers()[0].details->GetCache(kDetailRenderWaving).empty());
    EXPECT_EQ(terrain.GetRenderers()[0].terrain->GetPosition(), Vector3f(0, 1, 0));
    ClearQueued(eye);
}

TEST_F(TerrainCullingTest, NeighboursAreLinkedOnlyWhenBothDrawTheirHeightmapForTheCamera)
{
    TerrainData& rightData = MakeData();
    // Same sample count and size as the left terrain, so the two meet edge to edge at x = 64.
    TerrainBuild::SetFormulaHeights(rightData, 65, Vector3f(64, 8, 64), [](double, double) { return 2.0; });
    Terrain& left = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    Terrain& right = PlaceTerrain(rightData, Vector3f(64, 0, 0));
    // The right neighbour is the third argument and the left one the first. Each terrain is told
    // about the other separately; the cull then carries these links over to the renderers made for
    // this camera.
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    Camera& eye = Eye();
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    TerrainRenderer* leftRenderer = left.GetRenderer(&eye, false)->terrain;
    TerrainRenderer* rightRenderer = right.GetRenderer(&eye, false)->terrain;
    EXPECT_EQ(leftRenderer->GetRightNeighbor(), rightRenderer);
    EXPECT_EQ(rightRenderer->GetLeftNeighbor(), leftRenderer);
    EXPECT_EQ(leftRenderer->GetLeftNeighbor(), nullptr);
    right.SetDrawHeightmap(false);
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    // The right terrain is still set as neighbour, but it draws no heightmap for this camera, so
    // the link is dropped in this cull. Links are thus worked out per cull and not kept from the
    // one before.
    EXPECT_EQ(left.GetRenderer(&eye, false)->terrain->GetRightNeighbor(), nullptr);
    ClearQueued(eye);
}

TEST_F(TerrainCullingTest, TheSplatDistanceIsEndlessWhenOnlyTheHeightmapRenders)
{
    Terrain& terrain = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    // At a distance of 0 no patch counts as near, so any near patch found below must come from the
    // distance being replaced.
    terrain.SetSplatMapDistance(0.0f);
    Camera& eye = Eye();
    // A node counts only if it was drawn in the last cull and also carries the near flag; flags on
    // nodes that were not drawn are ignored.
    const auto nearPatches = [&]() {
        int near = 0;
        for (const QuadTreeNode& node : terrain.GetRenderer(&eye, false)->terrain->GetNodes())
            near += node.state == QuadTreeNode::kNodeDrawn && (node.flags & QuadTreeNode::kNodeNear) != 0 ? 1 : 0;
        return near;
    };
    // Both values have further bits set beside the lowest, so the terrain's own distance of 0
    // stays in force. With 1, the heightmap alone, the distance has no end and drawn patches
    // become near.
    for (int flags : {3, 7})
    {
        terrain.SetEditorRenderFlags(flags);
        m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
        EXPECT_EQ(nearPatches(), 0) << flags;
        ClearQueued(eye);
    }
    terrain.SetEditorRenderFlags(1);
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    EXPECT_GT(nearPatches(), 0);
    ClearQueued(eye);
}

TEST_F(TerrainCullingTest, PatchesAreQueuedForTheCameraWithTheTerrainsMaterialsAndLayer)
{
    Terrain& terrain = PlaceTerrain(Data(), Vector3f(0, 0, 0), 6);
    Camera& eye = Eye();
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    IntermediateRenderers& queued = QueuedFor(eye);
    // Asserted first, because the loop and the comparison of counts below would pass with an empty
    // queue.
    ASSERT_GT(queued.GetCount(), 0);
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    terrain.GetMaterials(materials);
    ASSERT_EQ(materials.size(), 1u) << "one alphamap: one pass";
    int drawnWithSplat = 0;
    for (int i = 0; i < queued.GetCount(); ++i)
    {
        const BaseRenderer& patch = *queued.GetSceneNodes()[i].renderer;
        EXPECT_EQ(patch.GetLayer(), 6);
        drawnWithSplat += patch.GetMaterial(0).GetInstanceID() == materials[0]->GetInstanceID() ? 1 : 0;
        // Every patch uses the terrain's transform as its probe anchor, so all patches of one
        // terrain refer to the same anchor.
        EXPECT_EQ(patch.GetProbeAnchor().GetInstanceID(), QueryTransform(terrain.GetGameObject())->GetInstanceID());
    }
    EXPECT_EQ(drawnWithSplat, queued.GetCount()) << "all within the splat distance of 1000";
    // The tree renderer prepared its frame: once per cull.
    EXPECT_EQ(terrain.GetRenderer(&eye, false)->trees->GetRenderCount(), 1);
    // Without trees and foliage: no tree frame, no details.
    terrain.SetDrawTreesAndFoliage(false);
    // The queue is emptied so that the next cull's patches stand alone in it. With trees and
    // foliage off it then holds terrain patches only, which the cast to QuadTreeNodeRenderer below
    // depends on.
    ClearQueued(eye);
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    // The record is the same as before, so a count still at 1 means that this cull did not prepare
    // the trees.
    EXPECT_EQ(terrain.GetRenderer(&eye, false)->trees->GetRenderCount(), 1);
    // A device unload releases every patch buffer of every record.
    ChannelAssigns channels;
    IntermediateRenderers& again = QueuedFor(eye);
    for (int i = 0; i < again.GetCount(); ++i)
        static_cast<QuadTreeNodeRenderer*>(again.GetSceneNodes()[i].renderer)->Render(0, channels);
    TerrainRenderer& renderer = *terrain.GetRenderer(&eye, false)->terrain;
    // Rendering the patches is what creates the buffers. Without this check the zeros after the
    // unload would say nothing.
    EXPECT_GT(renderer.GetCreatedIndexBufferCount(), 0);
    m_Manager.UnloadTerrainsFromGfxDevice();
    EXPECT_EQ(renderer.GetCreatedIndexBufferCount(), 0);
    // Vertex buffers must not merely move to the free list on an unload: that list has to be empty
    // as well.
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 0u);
    m_Manager.ReloadTerrainsToGfxDevice();
    ClearQueued(eye);
}

TEST_F(TerrainCullingTest, TreesFeedCullingAndLODSelectionOnlyFromRecordsOfTheCamera)
{
    Terrain& terrain = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    Camera& eye = Eye();
    Camera& other = Eye();
    // The array is indexed by each manager's own index, not filled from the front, so the slots of
    // other managers stay as the caller left them.
    LODGroupManager* managers[64] = {};
    m_Manager.CollectLODGroupManagers(&eye, managers, 64);
    for (LODGroupManager* manager : managers)
        EXPECT_EQ(manager, nullptr) << "no record yet";
    m_Manager.CullAllTerrains(&eye, eye.GetCullingMask());
    LODGroupManager& own = terrain.GetRenderer(&eye, false)->trees->GetLODGroupManager();
    const int index = own.GetManagerIndex();
    // The index must lie inside the array before it is used below. Slot 0 is not expected for a
    // tree renderer's manager.
    ASSERT_GT(index, 0);
    ASSERT_LT(index, 64);
    m_Manager.CollectLODGroupManagers(&eye, managers, 64);
    EXPECT_EQ(managers[index], &own);
    // An array too short for the manager's index is left as it is (room
    // for exactly `index` entries: writing slot `index` would run past it).
    std::vector<LODGroupManager*> tooShort(size_t(index), nullptr);
    m_Manager.CollectLODGroupManagers(&eye, tooShort.data(), index);
    for (LODGroupManager* manager : tooShort)
        EXPECT_EQ(manager, nullptr);
    LODGroupManager* forOther[64] = {};
    m_Manager.CollectLODGroupManagers(&other, forOther, 64);
    // The other camera has not culled, so it has no record here, and collecting for it must
    // neither make one nor borrow the first camera's.
    EXPECT_EQ(forOther[index], nullptr);
    // The tree nodes: none from this renderer; the flags follow the node count.
    dynamic_array<SceneNode> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    nodes.resize_initialized(3, SceneNode());
    bounds.resize_initialized(3, AABB());
    m_Manager.CollectTreeRenderers(&eye, nodes, bounds);
    // The three nodes were in the list before the call and there are no trees to add, so the size
    // stays at 3. The update flags are sized to the whole list, nodes from elsewhere included.
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(m_Manager.GetTreeUpdateFlags().size(), 3u);
    ClearQueued(eye);
}

TEST_F(TerrainCullingTest, TheActiveListHoldsEachTerrainOnceInTheOrderAdded)
{
    Terrain& first = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    Terrain& second = PlaceTerrain(Data(), Vector3f(64, 0, 0));
    // The terrain entered the list when its component became active, so this is a second add. It
    // must neither duplicate the entry nor move it to the back.
    m_Manager.AddTerrain(&first);
    m_Manager.RemoveTerrain(nullptr);
    ASSERT_EQ(m_Manager.GetActiveTerrains().size(), 2u);
    EXPECT_EQ(m_Manager.GetActiveTerrains().front(), &first);
    EXPECT_EQ(m_Manager.GetActiveTerrains().back(), &second);
    m_Manager.RemoveTerrain(&first);
    // Removing a terrain that is no longer listed does nothing, just like removing null above.
    m_Manager.RemoveTerrain(&first);
    EXPECT_EQ(m_Manager.GetActiveTerrain(), &second);
    // A component that is not a terrain gets bounds without extent, while the terrain itself gets
    // its own world bounds.
    EXPECT_EQ(m_Manager.GetWorldAABB(static_cast<Vezod::Component*>(QueryTransform(second.GetGameObject()))).GetExtent(), Vector3f(0, 0, 0));
    EXPECT_EQ(m_Manager.GetWorldAABB(static_cast<Vezod::Component*>(&second)).GetCenter(), second.GetWorldAABB().GetCenter());
    EXPECT_EQ(m_Manager.TryGetSplatBaseMaterial(&second), second.TryGetSplatBaseMaterial());
    EXPECT_STREQ(m_Manager.GetSplatBaseMaterialTextureName().GetName(), "_MainTex");
}

TEST_F(TerrainCullingTest, LightmapIndicesMoveWithLoadedAndUnloadedScenes)
{
    Terrain& loaded = PlaceTerrain(Data(), Vector3f(0, 0, 0));
    // The low half holds index 2 and the high half holds none.
    loaded.SetLightmapIndices(2u | (0xFFFFu << 16));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    m_Manager.OffsetLightmapIndices(queue, 3, 5);
    // The low half moves by the first offset, 2 + 3 = 5. The high half is 0xFFFF and must be left
    // alone: adding 5 would wrap it to 4, a real lightmap.
    EXPECT_EQ(loaded.GetLightmapIndices(), 5u | (0xFFFFu << 16));
    // Only the value before the shift is tested for being special. 0xFFFD is an ordinary index and
    // becomes 0xFFFE, and the high half goes from 7 to 8.
    loaded.SetLightmapIndices(0xFFFDu | (7u << 16));
    m_Manager.OffsetLightmapIndices(queue, 1, 1);
    EXPECT_EQ(loaded.GetLightmapIndices(), 0xFFFEu | (8u << 16)) << "a real index may become a special one";
    // An unload moves the active terrains' indices from the first removed one.
    loaded.SetLightmapIndices(6u | (9u << 16));
    m_Manager.OffsetLightmapIndices(RemapLightmapIndex(4, -2), RemapLightmapIndex(10, -5));
    // The low half is at or above the first moved index, 4, and becomes 6 - 2 = 4. The high half,
    // 9, lies below its limit of 10 and stays.
    EXPECT_EQ(loaded.GetLightmapIndices(), 4u | (9u << 16));
    m_Manager.ClearLightmapsOnAllTerrains();
    EXPECT_EQ(loaded.GetLightmapIndices(), 0xFFFFFFFFu);
}

TEST_F(TerrainCullingTest, MadeAndReconnectedTerrains)
{
    Vezod::GameObject* made = m_Manager.CreateTerrainGameObject(&Data());
    ASSERT_NE(made, nullptr);
    // The manager made this object without the fixture's helpers, so it has to be handed to the
    // fixture by hand.
    Track(made);
    EXPECT_STREQ(made->GetName(), "Terrain");
    Terrain* terrain = static_cast<Terrain*>(made->QueryComponentImplementation(kTerrainClassID));
    ASSERT_NE(terrain, nullptr);
    EXPECT_NE(QueryTransform(*made), nullptr);
    EXPECT_EQ(terrain->GetTerrainData().GetInstanceID(), Data().GetInstanceID());
    // The collider is added only where terrain physics is present, so the test holds with and
    // without it.
    EXPECT_EQ(made->QueryComponentImplementation(kTerrainColliderClassID) != nullptr, GetITerrainPhysics() != nullptr);
    EXPECT_TRUE(Data().HasUser(made));
    // A terrain whose data forgot it is added again.
    Data().RemoveUser(made);
    // Reconnecting restores the link from data to terrain only. The terrain never left the active
    // list, and the count below makes sure that it is not entered twice.
    m_Manager.ReconnectTerrainData();
    EXPECT_TRUE(Data().HasUser(made));
    EXPECT_EQ(m_Manager.GetActiveTerrains().size(), 1u);
}
