/*
 * Drives the shared renderer base through a box renderer whose local box, recompute count and
 * visibility notices a test can set or read. The early tests write state directly and read it
 * back, including out-of-range and NaN values; the later ones run update passes and follow a
 * renderer from the update list into a scene node. Changes only mark the cached boxes dirty, so
 * tests that watch the dirty state or the recompute count read a box once first. Joining the scene
 * waits for a pass, while disabling or deactivating takes the node away at once.
 */
#include <cmath>
#include <limits>

#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Objects/MessageData.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using RendererBaseTest = RendererTest;

// One write and its expected traces: the raw 16 bits, the value read back, and whether the one
// error is logged. The raw value 0xFFFF means no lightmap and reads back as -1.
struct LightmapIndexCase
{
    int written;
    uint16_t stored;
    int readBack;
    bool error;
};

TEST_F(RendererBaseTest, LightmapIndicesKeepTheirRangeAndReportTheRest)
{
    // 65535 is the marker 0xFFFF itself, so it passes without an error. Plain truncation to 16
    // bits would turn 65536 into 0, 70000 into 4464 and -2 into 65534, all valid indices; those
    // writes must store 0xFFFF and report instead.
    const LightmapIndexCase cases[] = {
        {-1, 0xFFFF, -1, false}, {0, 0, 0, false},         {65534, 65534, 65534, false},
        {65535, 0xFFFF, -1, false}, {65536, 0xFFFF, -1, true}, {70000, 0xFFFF, -1, true}, {-2, 0xFFFF, -1, true},
    };
    TestBoxRenderer& renderer = MakeBoxRenderer();
    for (const LightmapIndexCase& c : cases)
        for (LightmapType type : {kStaticLightmap, kDynamicLightmap})
        {
            SCOPED_TRACE(c.written);
            // The preset 7 occurs in no case, so a setter that rejects a value but leaves the old
            // index standing fails the check.
            renderer.SetLightmapIndexRaw(type, 7);
            // A capture per pass keeps one case's error out of the next case's count.
            LogCapture log;
            renderer.SetLightmapIndexInt(c.written, type);
            EXPECT_EQ(renderer.GetLightmapIndexRaw(type), c.stored);
            EXPECT_EQ(renderer.GetLightmapIndexInt(type), c.readBack);
            if (c.error)
                EXPECT_EQ(log.Errors(), std::vector<std::string>{"Lightmap index must be less than 65535"});
            else
                EXPECT_TRUE(log.Errors().empty());
        }
}

// Every ordered comparison with NaN is false, so a change test of the form "difference above a
// tolerance" would drop a write of NaN, and also the write that replaces one. The two writes cover
// both directions.
TEST_F(RendererBaseTest, LightmapScaleOffsetCountsNaNAsAChange)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    renderer.SetLightmapST(Vector4f(nan, 1, 0, 0), kStaticLightmap);
    EXPECT_TRUE(std::isnan(renderer.GetLightmapST(kStaticLightmap).x));
    renderer.SetLightmapST(Vector4f(2, 1, 0, 0), kStaticLightmap);
    EXPECT_EQ(renderer.GetLightmapST(kStaticLightmap).x, 2.0f);
}

// The key holds the layer in its high 16 bits and the order in its low 16, each shifted up by
// 0x8000 so that signed values sort as unsigned ones. For layer 0 and order -1 that gives 0x8000
// and 0x7FFF, hence 0x80007FFF, just below the key of order 0.
TEST_F(RendererBaseTest, SortingKeysOrderByLayerThenOrder)
{
    struct Case
    {
        int layer, order;
        uint32_t key;
    };
    const Case cases[] = {{0, 0, 0x80008000u}, {0, -1, 0x80007FFFu}, {-1, 0, 0x7FFF8000u}, {32767, 32767, 0xFFFFFFFFu}, {-32768, -32768, 0u}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeSortingKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
    TestBoxRenderer& renderer = MakeBoxRenderer();
    EXPECT_EQ(renderer.GetSortingKey(), 0x80008000u);
    renderer.SetSortingOrder(-1);
    EXPECT_EQ(renderer.GetSortingKey(), 0x80007FFFu);
    // An unknown sorting layer changes nothing.
    LogCapture log;
    renderer.SetSortingLayerID(123456);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{
                                "Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list)."});
    EXPECT_EQ(renderer.GetSortingLayerID(), 0);
    // The key still carries the order of -1 set above, so the refused layer neither reset nor
    // recomputed it to something else.
    EXPECT_EQ(renderer.GetSortingKey(), 0x80007FFFu);
}

TEST_F(RendererBaseTest, SubsetIndicesAreMadeHealedAndCleared)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    renderer.SetMaterialCount(3);
    AABB box;
    // Reading the box clears the dirty mark, so the mark seen after the next write can only come
    // from that write.
    renderer.GetWorldAABB(box);
    ASSERT_FALSE(renderer.IsBoundsDirty());

    // An out-of-range write makes the identity list and is ignored, yet still
    // counts as a bounds change.
    renderer.SetSubsetIndex(5, 2);
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end()), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(renderer.IsBoundsDirty());

    // A short list grows with identity entries.
    dynamic_array<MaterialReference> materials(1, MaterialReference(), kMemTempAlloc);
    // The value 4 differs from slot 0's identity entry, which lets {4, 1, 2} show that growing
    // keeps the stored entry and fills in only the new ones.
    dynamic_array<uint32_t> subsets(1, 4u, kMemTempAlloc);
    renderer.SetMaterialArray(materials, subsets);
    renderer.SetMaterialCount(3);
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end()), (std::vector<uint32_t>{4, 1, 2}));

    // A list shorter than the materials, as a file may store it, answers the
    // slot itself past its end until the consistency check heals it.
    materials.resize_initialized(3);
    // Three materials now stand against a list of one. SetMaterialArray keeps the mismatch: slot 0
    // answers the stored 4, slot 2 answers 2.
    renderer.SetMaterialArray(materials, subsets);
    EXPECT_EQ(renderer.GetSubsetIndex(0), 4);
    EXPECT_EQ(renderer.GetSubsetIndex(2), 2);
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetSubsetIndices().size(), 3u);

    renderer.ClearSubsetIndices();
    EXPECT_FALSE(renderer.IsStaticBatched());
    // The capacity is checked and not just the size, because clearing must also give the memory
    // back.
    EXPECT_EQ(renderer.GetSubsetIndices().capacity(), 0u);
}

TEST_F(RendererBaseTest, SmartResetLeavesOneMaterialSlot)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    renderer.SetMaterialCount(4);
    renderer.SmartReset();
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_TRUE(renderer.GetMaterial(0).IsNull());
}

// The hash must be worked out when the block is assigned. ComputeHash runs only on a copy, so the
// block handed over has not been hashed by this test.
TEST_F(RendererBaseTest, AnAssignedPropertyBlockCarriesTheHashOfItsValues)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    Rizuzev::FastPropertyName tint;
    tint.Init("_RendererTint");
    MaterialPropertyBlock block;
    block.AddPropertyVector(tint, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    MaterialPropertyBlock expected = block;
    const uint32_t hash = expected.ComputeHash();
    // If the hash equalled that of an empty block, the comparisons below could not tell a computed
    // hash from one left at its start value.
    ASSERT_NE(hash, MaterialPropertyBlock::GetZeroHash());

    renderer.SetPropertyBlock(block);
    ASSERT_TRUE(renderer.HasPropertyBlock());
    EXPECT_EQ(renderer.GetCustomProperties()->GetHash(), hash);
    MaterialPropertyBlock out;
    // The target begins with another value under the same name; getting the block must replace its
    // content, since a merge would change both the entries and the hash.
    out.AddPropertyFloat(tint, 3.0f);
    renderer.GetPropertyBlock(out);
    EXPECT_EQ(out.GetHash(), hash);
    EXPECT_TRUE(out.SameEntries(expected));

    // Without a block the target is emptied and hashes as an empty block.
    renderer.ClearPropertyBlock();
    renderer.GetPropertyBlock(out);
    EXPECT_EQ(out.GetPropertyCount(), 0u);
    EXPECT_EQ(out.GetBufferSize(), 0u);
    EXPECT_EQ(out.GetHash(), MaterialPropertyBlock::GetZeroHash());
}

TEST_F(RendererBaseTest, StaticallyBatchedRendererWithoutRootUsesTheIdentityTransform)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(5, 6, 7));
    AABB world;
    renderer.GetWorldAABB(world);
    EXPECT_EQ(world.GetCenter(), Vector3f(5, 6, 7));

    renderer.SetSubsetIndex(0, 0);
    renderer.SetStaticBatchRoot(PPtr<Transform>(987654));   // resolves to nothing
    // The world box was cached at (5, 6, 7) by the read above. This call marks it out of date, so
    // the next read works with the transform chosen for the missing root.
    renderer.TransformChanged();
    renderer.GetWorldAABB(world);
    // The game object still stands at (5, 6, 7); a centre at the origin shows that its own
    // transform is no longer used.
    EXPECT_EQ(world.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(&renderer.GetTransform(), Renderer::GetIdentityTransform());
}

TEST_F(RendererBaseTest, ATransformChangeRecomputesOnceOnTheNextBoxRead)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    AABB world;
    renderer.GetWorldAABB(world);
    // Taken after a first read, so the initial computation is not counted as one caused by the
    // move.
    const int before = renderer.localBoxUpdates;
    QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(renderer.IsTransformDirty());
    renderer.GetWorldAABB(world);
    EXPECT_EQ(renderer.localBoxUpdates, before + 1);
    EXPECT_EQ(world.GetCenter(), Vector3f(1, 0, 0));
    renderer.GetWorldAABB(world);
    renderer.GetLocalAABB(world);
    // Neither the second world read nor the local read recomputes: both boxes were refreshed by
    // the one update.
    EXPECT_EQ(renderer.localBoxUpdates, before + 1);
}

// Three sources in falling priority: the anchor's position if there is one, then the centre of the
// world bounds, then the origin when that centre is not finite.
TEST_F(RendererBaseTest, LightProbePositionFallsBackToTheBoundsCentreThenTheOrigin)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(2, 3, 4));
    EXPECT_EQ(renderer.GetLightProbeInterpolationPosition(), Vector3f(2, 3, 4));
    renderer.localBox = AABB(Vector3f(std::numeric_limits<float>::infinity(), 0, 0), Vector3f(1, 1, 1));
    // The box was written straight into the field, which the renderer cannot notice; without this
    // call the cached bounds would still answer (2, 3, 4).
    renderer.BoundsChanged();
    EXPECT_EQ(renderer.GetLightProbeInterpolationPosition(), Vector3f(0, 0, 0));
    TestBoxRenderer& anchor = MakeBoxRenderer();
    QueryTransform(anchor.GetGameObject())->SetPosition(Vector3f(9, 9, 9));
    // The bounds are still infinite here, so the anchor must be looked at before them.
    renderer.SetProbeAnchor(PPtr<Transform>(QueryTransform(anchor.GetGameObject())));
    EXPECT_EQ(renderer.GetLightProbeInterpolationPosition(), Vector3f(9, 9, 9));
}

// ---------------------------------------------------------------------------
// Scene membership

TEST_F(RendererBaseTest, ARendererJoinsTheSceneAtTheNextUpdatePass)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsInUpdateList());
    UpdatePass();
    ASSERT_TRUE(renderer.IsInScene());
    const SceneNode& node = Scene().GetNode(renderer.GetSceneHandle());
    // The node holds a pointer to the BaseRenderer part, so the address is converted the same way
    // before the comparison.
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&renderer));
    EXPECT_FALSE(node.dirtyBounds);
    EXPECT_EQ(node.lodMask, 0u);
    EXPECT_FALSE(renderer.IsInUpdateList());
}

TEST_F(RendererBaseTest, DisablingAVisibleRendererSendsOneInvisibleNoticeAndReenablingWaitsForThePass)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    UpdatePass();
    renderer.RendererBecameVisible();
    // Unlike enabling, this needs no pass: the node is gone and the notice sent by the time the
    // call returns. The second call finds nothing to leave and so sends no notice.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(renderer.becameInvisible, 1);
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.becameInvisible, 1);

    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    UpdatePass();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererBaseTest, ARendererOnAnInactiveGameObjectNeverGetsANode)
{
    TestBoxRenderer& renderer = MakeBoxRenderer(false);
    // Each of these calls can ask for an update, and the loop repeats them across both changes of
    // the enabled state; none may get past the inactive game object.
    for (bool enabled : {true, false, true})
    {
        renderer.SetEnabled(enabled);
        renderer.SetVisible(true);
        renderer.UpdateManagerState(true);
        UpdatePass();
        EXPECT_FALSE(renderer.IsInScene());
    }
    renderer.GetGameObject().Activate();
    UpdatePass();
    EXPECT_TRUE(renderer.IsInScene());
    renderer.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    EXPECT_FALSE(renderer.IsInScene());
}

TEST_F(RendererBaseTest, ARendererAskingAgainDuringThePassWaitsForTheNextFrame)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    // Makes the renderer ask for another update from inside its own update. The request goes to
    // the next-frame list, so the pass does not meet the same renderer again.
    renderer.relinkDuringUpdate = true;
    UpdatePass();
    EXPECT_EQ(Renderer::GetNextFrameUpdateRenderers().size_slow(), 1u);
    EXPECT_TRUE(Renderer::GetRenderersToUpdate().empty());
    // Camera culling's pass leaves the next-frame list alone; the frame's takes it.
    Renderer::UpdateAllRenderersInternal(false);
    EXPECT_EQ(Renderer::GetNextFrameUpdateRenderers().size_slow(), 1u);
    renderer.relinkDuringUpdate = false;
    UpdatePass();
    EXPECT_TRUE(Renderer::GetNextFrameUpdateRenderers().empty());
    // Asking again while waiting there keeps it there.
    renderer.relinkDuringUpdate = true;
    renderer.UpdateManagerState(true);
    UpdatePass();
    renderer.UpdateManagerState(true);
    EXPECT_TRUE(Renderer::GetRenderersToUpdate().empty());
}

TEST_F(RendererBaseTest, TransformAndLayerChangesReachTheNode)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    UpdatePass();
    const int handle = renderer.GetSceneHandle();
    QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(Scene().GetNode(handle).dirtyBounds);
    EXPECT_EQ(Scene().GetDirtyHandleCount(), 1u);
    QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(4, 0, 0));
    // The handle is already marked dirty, so a second move adds no second entry, and the
    // recalculation below takes the latest position, 4.
    EXPECT_EQ(Scene().GetDirtyHandleCount(), 1u);
    Scene().RecalculateDirtyBounds();
    EXPECT_EQ(Scene().GetBoundingBox(handle).GetCenter(), Vector3f(4, 0, 0));
    EXPECT_FALSE(Scene().GetNode(handle).dirtyBounds);

    renderer.GetGameObject().SetLayer(9);
    // The layer is written to the node directly, with no pass or recalculation between the two
    // lines.
    EXPECT_EQ(Scene().GetNode(handle).layer, 9u);
}

TEST_F(RendererBaseTest, TheFramePointsAddRenderersAndReportEachBecomingInvisibleOnce)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    Renderer::UpdateAllRenderersInternal(true);
    ASSERT_TRUE(renderer.IsInScene());
    IndexList lists[2];
    // The list stores the address of this variable, not its value, so it has to outlive the
    // culling call.
    uint32_t index = static_cast<uint32_t>(renderer.GetSceneHandle());
    lists[1].indices = &index;
    lists[1].size = 1;
    Scene().SceneAfterCullingOutputReady(lists);
    EXPECT_EQ(renderer.becameVisible, 1);
    Scene().NotifyInvisible();
    // The first call reports the renderer, which no further culling has shown; the second finds it
    // already reported.
    Scene().NotifyInvisible();
    EXPECT_EQ(renderer.becameInvisible, 1);
}
}  // namespace

namespace
{
TEST_F(RendererBaseTest, TheLightmapCodeSeesTheScenesRenderersAndTheirIndices)
{
    ILightmapRenderers* services = GetLightmapRenderers();
    ASSERT_NE(services, nullptr);
    TestBoxRenderer& inScene = MakeBoxRenderer();
    // Made on an inactive game object, so the pass gives it no node and the collected list must
    // hold the other renderer alone.
    TestBoxRenderer& waiting = MakeBoxRenderer(false);
    UpdatePass();
    dynamic_array<Object*> collected(kMemTempAlloc);
    services->CollectSceneRenderers(collected);
    EXPECT_EQ(std::vector<Object*>(collected.begin(), collected.end()), std::vector<Object*>{&inScene});

    LightmapIndices indices;
    indices.staticIndex = 3;
    indices.dynamicIndex = LightmapIndices::kReserved;
    services->SetLightmapIndices(inScene, indices);
    EXPECT_EQ(inScene.GetLightmapIndexInt(kStaticLightmap), 3);
    // The reserved value has to come back as itself, distinct from the value for no lightmap.
    EXPECT_EQ(services->GetLightmapIndices(inScene).dynamicIndex, LightmapIndices::kReserved);
    // Not a renderer: nothing read, nothing written.
    EXPECT_EQ(services->GetLightmapIndices(waiting.GetGameObject()).staticIndex, LightmapIndices::kNone);
}
}  // namespace
