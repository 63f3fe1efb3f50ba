// The terrain component: its defaults and stored form (the old material
// type included), its per-camera records (the camera's layer, keyed by the
// camera's identity, collected after 100 frames unused), what its data's
// notices do to them, heights, trees, lightmap settings and the proxy quad.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// A version-2 terrain: the fields before the material type existed.
struct OldTerrainLayout
{
    PPtr<Vezod::GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<TerrainData> data;
    PPtr<Vezod::Material> materialTemplate;

    // Field names and their order form the old stored layout that the reader is tested against, so
    // they must stay as they are. Version 2 is below the 3 that the component writes now, and no
    // m_MaterialType is stored, which leaves the reader to work the type out from the template.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag takes a single byte, so the stream is padded here to start the data
        // reference on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(data, "m_TerrainData");
        transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    }
};

// Each test runs with a terrain manager and a time manager of its own, so the active terrain and
// the frame count depend only on what the test itself does.
class TerrainComponentTest : public TerrainRenderTest
{
protected:
    // The ground is the plane 2 + 0.05x + 0.02z, with 65 samples over 64 units, so one sample a
    // unit. Its highest corner is 2 + 3.2 + 1.28 = 6.48, below the height range of 8, so nothing
    // is cut off and expected heights can be worked out by hand. The manager is swapped before a
    // test makes its terrains, because a terrain enters the list of whichever manager is installed
    // when it becomes active.
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        UseTerrainShaders();
        SetHeights(65, Vector3f(64, 8, 64), [](double x, double z) { return 2.0 + 0.05 * x + 0.02 * z; });
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Manager);
        m_Time = Track(static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    // The test's manager stays installed while the base class tears down, and the previous one
    // comes back last. It has to come back, since m_Manager is a member of the fixture and the
    // global pointer would otherwise outlive it.
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        TerrainRenderTest::TearDown();
        SetITerrainManager(m_Previous);
    }

    // Layer and position are set before the component is added, and the data is handed over last,
    // through the same setter that other code would use. Null data is allowed and gives the bare
    // terrain that several tests need.
    Terrain& MakeTerrain(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        Vezod::GameObject& object = MakeGameObject("Terrain");
        object.SetLayer(layer);
        QueryTransform(object)->SetPosition(position);
        std::string error;
        Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
        EXPECT_NE(terrain, nullptr) << error;
        terrain->SetTerrainData(PPtr<TerrainData>(data));
        return *terrain;
    }
    // Bit n of the mask admits layer n: 1u << 4 sees layer 4 alone, ~(1u << 4) sees all but that
    // one, and ~0u sees every layer.
    Camera& MakeCameraOn(uint32_t cullingMask)
    {
        Vezod::GameObject& object = MakeGameObject("Eye");
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(object, kCameraClassID, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetCullingMask(cullingMask);
        return *camera;
    }
    // One Update counts as one frame. The age of a record is measured in these frames, not in
    // seconds, so no real time has to pass.
    void AdvanceFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_Time->Update();
    }

    TerrainManager m_Manager;
    ITerrainManager* m_Previous = nullptr;
    TimeManager* m_Time = nullptr;
};
}  // namespace

// Three checks in a row: a new component's values, the names and flags of its stored fields, and a
// trip through the streamed form into a second terrain. The field order is part of the stored
// format, so a reordering in the component's transfer must fail here.
TEST_F(TerrainComponentTest, DefaultsAndTheStoredOrder)
{
    Terrain& terrain = MakeTerrain(&Data());
    EXPECT_EQ(terrain.GetHeightmapPixelError(), 5.0f);
    EXPECT_EQ(terrain.GetHeightmapMaximumLOD(), 0);
    EXPECT_EQ(terrain.GetSplatMapDistance(), 1000.0f);
    EXPECT_EQ(terrain.GetTreeDistance(), 5000.0f);
    EXPECT_EQ(terrain.GetTreeBillboardDistance(), 50.0f);
    EXPECT_EQ(terrain.GetTreeCrossFadeLength(), 5.0f);
    EXPECT_EQ(terrain.GetTreeMaximumFullLODCount(), 50);
    EXPECT_EQ(terrain.GetDetailObjectDistance(), 80.0f);
    EXPECT_EQ(terrain.GetDetailObjectDensity(), 1.0f);
    EXPECT_TRUE(terrain.GetCastShadows() && terrain.GetDrawHeightmap() && terrain.GetDrawTreesAndFoliage() && terrain.GetCollectDetailPatches());
    EXPECT_EQ(terrain.GetReflectionProbeUsage(), 1);
    EXPECT_EQ(terrain.GetMaterialType(), Terrain::kBuiltInStandard);
    EXPECT_EQ(terrain.GetLegacySpecular().r, 127);
    EXPECT_EQ(terrain.GetLegacySpecular().a, 255);
    // 0.078125 is 5/64 and so has an exact float value, which is why plain equality is enough.
    EXPECT_EQ(terrain.GetLegacyShininess(), 0.078125f);
    // Two 16-bit lightmap indices share this value, one in each half, and 0xFFFF in a half means
    // no lightmap. All bits set therefore means that neither is assigned.
    EXPECT_EQ(terrain.GetLightmapIndices(), 0xFFFFFFFFu);
    // The first two components are the scale and the last two the offset, so (1, 1, 0, 0) leaves
    // the UVs unchanged.
    EXPECT_EQ(terrain.GetLightmapST(kStaticLightmap), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(terrain.GetEditorRenderFlags(), 7);

    const StoredObject stored = StoreObject(terrain);
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    // Only the root's direct children are visited, so the parts of a compound field, such as the
    // components of a tiling offset, do not show up among the names.
    for (TypeTreeIterator it = stored.tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        names.push_back(it.Name());
        flags.push_back(it.GetNode()->m_MetaFlag);
    }
    const std::vector<std::string> fields = {"m_TerrainData", "m_TreeDistance", "m_TreeBillboardDistance", "m_TreeCrossFadeLength",
                                             "m_TreeMaximumFullLODCount", "m_DetailObjectDistance", "m_DetailObjectDensity",
                                             "m_HeightmapPixelError", "m_SplatMapDistance", "m_HeightmapMaximumLOD", "m_CastShadows",
                                             "m_DrawHeightmap", "m_DrawTreesAndFoliage", "m_ReflectionProbeUsage", "m_MaterialType",
                                             "m_LegacySpecular", "m_LegacyShininess", "m_MaterialTemplate", "m_LightmapIndex",
                                             "m_LightmapIndexDynamic", "m_LightmapTilingOffset", "m_LightmapTilingOffsetDynamic",
                                             "m_BakeLightProbesForTrees", "m_DynamicUVST", "m_ChunkDynamicUVST"};
    // The fields of the base classes come first in the tree, so only the last 25 names are
    // compared. The check must be an ASSERT: with fewer names the unsigned subtraction below would
    // wrap and the iterator would land outside the vector.
    ASSERT_GE(names.size(), fields.size());
    const size_t first = names.size() - fields.size();
    EXPECT_EQ(std::vector<std::string>(names.begin() + std::ptrdiff_t(first), names.end()), fields);
    EXPECT_EQ(stored.tree.Root().GetNode()->m_Version, 3);
    // Offsets count from zero within the component's own fields: 18 is m_LightmapIndex and 24 is
    // the last of the 25. Masking before comparing demands that both bits be set and ignores the
    // other flags. A field inserted earlier in the list shifts these offsets.
    EXPECT_EQ(flags[first + 18] & 0x800001u, 0x800001u) << "m_LightmapIndex";
    EXPECT_EQ(flags[first + 24] & 0x800001u, 0x800001u) << "m_ChunkDynamicUVST";

    // Through the streamed form and back.
    terrain.SetHeightmapPixelError(2.5f);
    // The values written differ from the defaults, 0.25 against 1 for instance, so a field lost on
    // the way would show up as its default in the copy. The four colour components differ from one
    // another for the same reason: blue must come back as 3.
    terrain.SetDetailObjectDensity(0.25f);
    terrain.SetLightmapIndex(7, kDynamicLightmap);
    terrain.SetLegacySpecular(ColorRGBA32(1, 2, 3, 4));
    // The copy starts without data, so the data reference checked below can only have come from
    // the stream.
    Terrain& copy = MakeTerrain(nullptr);
    ASSERT_TRUE(ReadStreamed(copy, StoreObject(terrain).bytes));
    EXPECT_EQ(copy.GetTerrainData().GetInstanceID(), Data().GetInstanceID());
    EXPECT_EQ(copy.GetHeightmapPixelError(), 2.5f);
    EXPECT_EQ(copy.GetDetailObjectDensity(), 0.25f);
    EXPECT_EQ(copy.GetLightmapIndex(kDynamicLightmap), 7);
    EXPECT_EQ(copy.GetLegacySpecular().b, 3);
}

// With a template the old terrain becomes custom, and without one it becomes legacy diffuse.
// Neither is the default of a new component, built-in standard, so a reader that skipped the
// upgrade would fail both cases.
TEST_F(TerrainComponentTest, AVersionTwoTerrainTakesItsMaterialTypeFromItsTemplate)
{
    Vezod::Material& custom = MakeMaterial(nullptr);
    struct Case
    {
        Vezod::Material* material;
        int expected;
    };
    for (const Case& c : {Case{&custom, Terrain::kCustom}, Case{nullptr, Terrain::kBuiltInLegacyDiffuse}})
    {
        OldTerrainLayout layout;
        layout.data = &Data();
        layout.materialTemplate = c.material;
        Terrain& terrain = MakeTerrain(nullptr);
        // The old struct is stored under the component's type name and read through the tolerant
        // path, which has to cope with fields that are absent. The pixel error is one of them,
        // hence the check for the default of 5 below.
        ASSERT_TRUE(ReadTolerantly(terrain, StoreLayout(layout, "Terrain")));
        EXPECT_EQ(terrain.GetMaterialType(), c.expected);
        EXPECT_EQ(terrain.GetTerrainData().GetInstanceID(), Data().GetInstanceID());
        EXPECT_EQ(terrain.GetHeightmapPixelError(), 5.0f) << "fields not stored keep their defaults";
    }
}

TEST_F(TerrainComponentTest, RecordsFollowTheCamerasLayerAndIdentityAndAreCollectedWhenUnused)
{
    Terrain& terrain = MakeTerrain(&Data(), Vector3f(0, 0, 0), 4);
    // Every layer but 4, which is the layer that the terrain is on. Asking for creation with true
    // does not override the mask.
    Camera& blind = MakeCameraOn(~(1u << 4));
    EXPECT_EQ(terrain.GetRenderer(&blind, true), nullptr) << "the camera does not cull the terrain's layer";
    Camera& eye = MakeCameraOn(1u << 4);
    Terrain::CameraRenderers* record = terrain.GetRenderer(&eye, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(terrain.GetRenderer(&eye, true), record) << "one record per camera";
    EXPECT_EQ(record->terrain->GetTerrainInstanceID(), terrain.GetInstanceID());
    // A camera made where a destroyed one was must not find that one's record.
    const Camera* oldAddress = &eye;
    // The reference eye is dead after this call. Only the address saved before it is used again,
    // and it is compared, never read through.
    DestroyObjectHighLevel(&eye.GetGameObject());
    Camera& next = MakeCameraOn(1u << 4);
    // Whether the allocator hands out the same address again is not up to the test, so a failure
    // message says which of the two cases was run.
    SCOPED_TRACE(&next == oldAddress ? "the new camera took the old address" : "a new address");
    // With false the call looks a record up without making one. The old record is still in the
    // list at this point, so null shows that the lookup does not go by address alone.
    EXPECT_EQ(terrain.GetRenderer(&next, false), nullptr);
    // No frame has passed since the fetch, so age cannot be the reason here: the record goes
    // because its camera no longer exists.
    terrain.GarbageCollectRenderers();
    EXPECT_TRUE(terrain.GetRenderers().empty()) << "the destroyed camera's record goes";

    // Fetched exactly 100 frames ago: kept; 101: collected.
    ASSERT_NE(terrain.GetRenderer(&next, true), nullptr);
    // The fetch just above sets the record's last used frame. Neither a collection nor reading the
    // list through GetRenderers renews it, otherwise the record would survive the one further
    // frame below.
    AdvanceFrames(100);
    terrain.GarbageCollectRenderers();
    EXPECT_EQ(terrain.GetRenderers().size(), 1u);
    AdvanceFrames(1);
    terrain.GarbageCollectRenderers();
    EXPECT_TRUE(terrain.GetRenderers().empty());
    // Without data no record is made.
    Terrain& bare = MakeTerrain(nullptr, Vector3f(0, 0, 0), 4);
    EXPECT_EQ(bare.GetRenderer(&next, true), nullptr);
}

TEST_F(TerrainComponentTest, DensityClampsAndReloadsDetailsOnlyWhenTheClampedValueChanges)
{
    // 64 samples in patches of 8 give 8 patches a side, so patch (1, 1) exists.
    Data().GetDetailDatabase().SetDetailResolution(64, 8);
    Terrain& terrain = MakeTerrain(&Data());
    Camera& eye = MakeCameraOn(~0u);
    // This reference is kept through all the density changes. A reload must therefore empty the
    // cache of this renderer and leave the renderer itself in place.
    DetailRenderer& details = *terrain.GetRenderer(&eye, true)->details;
    // The cached patch is a marker: as long as it is there, no reload has happened.
    details.GrabCachedPatch(1, 1, kDetailRenderWaving, 1.0f);
    terrain.SetDetailObjectDensity(2.0f);
    EXPECT_EQ(terrain.GetDetailObjectDensity(), 1.0f);
    EXPECT_EQ(details.GetCache(kDetailRenderWaving).size(), 1u) << "1 was the value already";
    terrain.SetDetailObjectDensity(1.5f);
    EXPECT_EQ(details.GetCache(kDetailRenderWaving).size(), 1u);
    terrain.SetDetailObjectDensity(0.5f);
    EXPECT_TRUE(details.GetCache(kDetailRenderWaving).empty());
    // NaN compares false with both limits, so a clamp made of plain comparisons could let it
    // through. The setter has to turn it into 0.
    terrain.SetDetailObjectDensity(NAN);
    EXPECT_EQ(terrain.GetDetailObjectDensity(), 0.0f);
}

TEST_F(TerrainComponentTest, LightmapIndicesAndScaleOffsetsReachEveryRecord)
{
    Terrain& terrain = MakeTerrain(&Data());
    Camera& eye = MakeCameraOn(~0u);
    Terrain::CameraRenderers& record = *terrain.GetRenderer(&eye, true);
    {
        LogCapture log;
        // 70000 does not fit in 16 bits, and cutting it down would give 70000 - 65536 = 4464. The
        // setter reports the error instead and the index reads as -1, no lightmap.
        terrain.SetLightmapIndex(70000, kStaticLightmap);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("Lightmap index must be less than 65535"), std::string::npos);
    }
    EXPECT_EQ(terrain.GetLightmapIndex(kStaticLightmap), -1);
    {
        LogCapture log;
        // 65535 and -1 both mean no lightmap and are accepted without a message. The dynamic -1
        // arrives at the detail renderer as 0xFFFF, while the static index ends at the last value
        // set, 12.
        terrain.SetLightmapIndex(65535, kStaticLightmap);
        terrain.SetLightmapIndex(-1, kDynamicLightmap);
        terrain.SetLightmapIndex(12, kStaticLightmap);
        EXPECT_TRUE(log.Errors().empty());
    }
    // The record was fetched before the indices were set, so the setters have to push values into
    // existing records and not just keep them for new ones.
    EXPECT_EQ(record.terrain->GetLightmapIndex(), 12);
    EXPECT_EQ(record.details->GetLightmapIndexDynamic(), 0xFFFF);
    // The realtime scale-offset folds the realtime UV rectangle in.
    terrain.SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.25f), kDynamicLightmap);
    terrain.SetDynamicUVST(Vector4f(0.5f, 0.5f, 0.1f, 0.2f), Vector4f(2, 2, 0, 0));
    // The lightmap scale multiplies the UV rectangle and its offset is then added: 0.5 * 0.5 =
    // 0.25 for the scale, 0.1 * 0.5 + 0.25 = 0.3 and 0.2 * 0.5 + 0.25 = 0.35 for the offset. The
    // second rectangle, with its scale of 2, takes no part in this.
    const Vector4f expected(0.25f, 0.25f, 0.3f, 0.35f);
    const Vector4f st = terrain.GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap);
    EXPECT_FLOAT_EQ(st.x, expected.x);
    EXPECT_FLOAT_EQ(st.z, expected.z);
    EXPECT_FLOAT_EQ(st.w, expected.w);
    EXPECT_EQ(record.terrain->GetLightmapTilingOffsetDynamic(), st);
    EXPECT_EQ(record.details->GetLightmapTilingOffsetDynamic(), st);
    // A new record starts with them too.
    Camera& second = MakeCameraOn(~0u);
    EXPECT_EQ(terrain.GetRenderer(&second, true)->terrain->GetLightmapIndex(), 12);
}

TEST_F(TerrainComponentTest, NoticesFlushAtOnceOrWaitForTheNextCull)
{
    std::vector<DetailPrototype> grass(1);
    grass[0].prototypeTexture = &MakeTexture(4, 4, [](int, int) { return ColorRGBA32(0, 255, 0, 255); });
    Data().GetDetailDatabase().SetDetailPrototypes(grass);
    // 32 samples in patches of 8 make 4 patches a side, so (0, 0) and (2, 2) below are separate
    // patches.
    Data().GetDetailDatabase().SetDetailResolution(32, 8);
    Terrain& terrain = MakeTerrain(&Data());
    EXPECT_TRUE(Data().HasUser(terrain.GetGameObjectPtr())) << "an active terrain uses its data";
    EXPECT_EQ(m_Manager.GetActiveTerrain(), &terrain);
    Camera& eye = MakeCameraOn(~0u);
    // The terrain hears a notice before the message goes out.
    TerrainChangeRecorder& recorder = Listen(terrain.GetGameObject());
    int pendingWhenHeard = -1;
    // The lambda reads the pending flags while the message is being delivered, which is the only
    // moment that can show the order of the two.
    recorder.onChange = [&](int) { pendingWhenHeard = terrain.GetPendingChangeFlags(); };
    // This raw pointer belongs to the record and is good only until the record is flushed. The
    // test does not touch it after the rebuild notice.
    DetailRenderer* details = terrain.GetRenderer(&eye, true)->details;
    details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    details->GrabCachedPatch(2, 2, kDetailRenderWaving, 1.0f);
    // One painted sample: its patch's entries go at once, the others stay.
    std::vector<int> one(1, 3);
    Data().GetDetailDatabase().SetLayer(1, 1, 1, 1, 0, one.data());
    // Sample (1, 1) lies in patch (0, 0), since 1 / 8 = 0, so only the entry for (2, 2) is left.
    // The size is asserted first because begin() of an empty cache must not be dereferenced.
    ASSERT_EQ(details->GetCache(kDetailRenderWaving).size(), 1u);
    EXPECT_EQ(details->GetCache(kDetailRenderWaving).begin()->second.x, 2);
    // Heights: pending until the next cull's flush.
    std::vector<float> height(1, 0.5f);
    Data().GetHeightmap().SetHeights(3, 3, 1, 1, height.data(), false);
    EXPECT_EQ(pendingWhenHeard & TerrainData::kChangedHeights, TerrainData::kChangedHeights);
    EXPECT_EQ(terrain.GetRenderers().size(), 1u);
    terrain.FlushDirty();
    EXPECT_EQ(terrain.GetPendingChangeFlags(), 0);
    // A rebuild flushes every record at once.
    Data().NotifyUsers(TerrainData::kChangedRebuildAll);
    EXPECT_TRUE(terrain.GetRenderers().empty());
    // Disabled: out of the manager, no longer a user, no materials.
    terrain.SetEnabled(false);
    EXPECT_FALSE(Data().HasUser(terrain.GetGameObjectPtr()));
    EXPECT_EQ(m_Manager.GetActiveTerrain(), nullptr);
    EXPECT_EQ(terrain.GetSplatMaterials(), nullptr);
}

TEST_F(TerrainComponentTest, DelayedHeightsReloadErrorsAndBoundsOnce)
{
    Terrain& terrain = MakeTerrain(&Data());
    Camera& eye = MakeCameraOn(~0u);
    Terrain::CameraRenderers& record = *terrain.GetRenderer(&eye, true);
    std::vector<float> raised(9, 0.9f);
    // The last argument delays the costly part of the update. FlushDirty then keeps the record but
    // marks the touched node with an infinite error, and real errors and bounds return only with
    // ApplyDelayedHeightmapModification.
    Data().GetHeightmap().SetHeights(10, 10, 3, 3, raised.data(), true);
    terrain.FlushDirty();
    EXPECT_EQ(record.terrain->GetNode(0, 0, 0)->maxHeightError, INFINITY) << "being edited";
    record.details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    Data().GetDetailDatabase().SetDetailResolution(32, 8);
    // The patch is fetched again because the change of resolution may have dropped the first
    // entry. The cache must hold something before the apply, or finding it empty afterwards would
    // prove nothing.
    record.details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    terrain.ApplyDelayedHeightmapModification();
    EXPECT_TRUE(std::isfinite(record.terrain->GetNode(0, 0, 0)->maxHeightError));
    // The terrain stands at the origin, so the node's world bounds and the heightmap's local
    // bounds have the same centre.
    EXPECT_EQ(record.terrain->GetNode(0, 0, 0)->worldBounds.GetCenter(), Data().GetHeightmap().GetBounds(0, 0, 0).center);
    EXPECT_TRUE(record.details->GetCache(kDetailRenderWaving).empty()) << "details reloaded";
    // Nothing left pending: a second call changes nothing.
    record.details->GrabCachedPatch(0, 0, kDetailRenderWaving, 1.0f);
    terrain.ApplyDelayedHeightmapModification();
    EXPECT_EQ(record.details->GetCache(kDetailRenderWaving).size(), 1u);
}

TEST_F(TerrainComponentTest, HeightsSampledAboveTheTerrainsOwnOriginAndGuarded)
{
    Terrain& terrain = MakeTerrain(&Data(), Vector3f(100, 7, -20));
    // The point is (32, 32) in the terrain's own x and z: 132 - 100 and 12 + 20. The plane gives 2
    // + 1.6 + 0.64 = 4.24 there. The query's y of 999 has no influence, and adding the terrain's y
    // of 7 would give 11.24.
    EXPECT_NEAR(terrain.SampleHeight(Vector3f(132, 999, 12)), 2.0 + 0.05 * 32 + 0.02 * 32, 2e-3) << "the terrain's own y is left out";
    const AABB bounds = terrain.GetWorldAABB();
    EXPECT_EQ(bounds.GetCenter(), Data().GetHeightmap().GetBounds().center + Vector3f(100, 7, -20));
    Terrain& bare = MakeTerrain(nullptr);
    {
        LogCapture log;
        EXPECT_EQ(bare.SampleHeight(Vector3f(1, 1, 1)), 0.0f);
        ASSERT_EQ(log.Errors().size(), 1u);
        // Position 0 means that the message begins with this text; whatever follows it is left
        // open.
        EXPECT_EQ(log.Errors()[0].find("Terrain has no valid TerrainData!"), 0u);
    }
    EXPECT_EQ(bare.GetWorldAABB().GetExtent(), Vector3f(0, 0, 0));
    // A terrain of no extent samples 0, not NaN.
    TerrainData& flat = MakeData();
    // With a width and length of 0, turning a position into a fraction of the terrain would be 0 /
    // 0. The formula returns 1, so the expected 0 comes from the guard and not from the ground.
    TerrainBuild::SetFormulaHeights(flat, 33, Vector3f(0, 5, 0), [](double, double) { return 1.0; });
    EXPECT_EQ(MakeTerrain(&flat).SampleHeight(Vector3f(0, 0, 0)), 0.0f);
}

TEST_F(TerrainComponentTest, TheFirstTreeReplacesTheTreeRenderersAndLaterOnesAreInjected)
{
    Vezod::GameObject& prefab = MakeMeshObject("Trunk", &MakeBoxMesh(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f)), {&MakeMaterial(nullptr)});
    TreePrototype prototype;
    prototype.prefab = &prefab;
    {
        // The capture keeps whatever setting the prototypes logs out of the test's output; nothing
        // is asserted about it.
        LogCapture quiet;
        Data().GetTreeDatabase().SetTreePrototypes({prototype});
    }
    Terrain& terrain = MakeTerrain(&Data());
    Camera& eye = MakeCameraOn(~0u);
    // The record outlives the replacement but its trees pointer does not, so the checks below read
    // record.trees anew each time.
    Terrain::CameraRenderers& record = *terrain.GetRenderer(&eye, true);
    // A mark on the renderer in use: a replacement starts without it.
    record.trees->UpdateProbeIndex(5, 6);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.widthScale = tree.heightScale = 1;
    terrain.AddTreeInstance(tree);
    // -1 is the probe offset of a renderer that was never given one. After the second tree the 5
    // is still there, which shows that the same renderer took the new instance in.
    EXPECT_EQ(record.trees->GetProbeOffset(), -1) << "the first tree replaces the renderer";
    record.trees->UpdateProbeIndex(5, 6);
    terrain.AddTreeInstance(tree);
    EXPECT_EQ(record.trees->GetProbeOffset(), 5) << "further trees are injected";
    EXPECT_EQ(Data().GetTreeDatabase().GetInstances().size(), 2u);
}

TEST_F(TerrainComponentTest, TheProxyQuadIsMadeOnceHiddenAndGoesWithTheTerrain)
{
    Terrain& terrain = MakeTerrain(&Data());
    Mesh* proxy = terrain.GetEnlightenProxyMesh();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(terrain.GetEnlightenProxyMesh(), proxy);
    EXPECT_EQ(proxy->GetVertexCount(), 4u);
    EXPECT_EQ(proxy->GetHideFlags(), 61);
    MeshIndexList indices;
    proxy->GetIndices(indices, 0);
    // Two triangles share the edge between vertices 1 and 2. They run along it in opposite
    // directions, so both face the same way.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    Vector3f positions[4];
    proxy->ExtractVertexArray(positions);
    EXPECT_EQ(positions[3], Vector3f(1, 0, 1));
    // The id is taken while the mesh still exists. After the terrain is destroyed, only a lookup
    // by id can tell that the mesh is gone without reading through a dead pointer.
    const int id = proxy->GetInstanceID();
    DestroyObjectHighLevel(&terrain.GetGameObject());
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}
