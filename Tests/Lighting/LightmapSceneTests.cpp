// The lightmap settings' scene callbacks: an additively loaded scene's own
// settings merged into the active one (lightmaps, GI systems, renderer
// indices), and the same scene unloaded again. The callbacks run over a real
// awake queue holding the scene's objects, as the scene loader passes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
constexpr int kMainScene = 1;
constexpr int kLoadSingle = 0;
// The merge is not tied to this one value: a test below loads a scene with mode 5 and expects the
// same result.
constexpr int kLoadAdditive = 1;

// A terrain module and a realtime-GI module that record what they are told.
struct RecordingTerrains : ITerrainManager
{
    // A load passes plain offsets, while the overload for an unload passes remaps made of a first
    // index and a shift.
    void OffsetLightmapIndices(AwakeFromLoadQueue&, int staticOffset, int dynamicOffset) override
    {
        loads.push_back({staticOffset, dynamicOffset});
    }
    void OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap) override
    {
        unloads.push_back({staticRemap, dynamicRemap});
    }
    const Rizuzev::FastPropertyName& GetSplatBaseMaterialTextureName() override
    {
        // Static because the function returns a reference, which must stay valid after the call.
        static const Rizuzev::FastPropertyName s_None;
        return s_None;
    }
    std::vector<std::pair<int, int>> loads;
    std::vector<std::pair<RemapLightmapIndex, RemapLightmapIndex>> unloads;
};

// Keeps the two sync calls apart: the tests expect the handle form after a load and the path form
// after an unload.
struct RecordingEnlighten : IEnlighten
{
    void SyncRuntimeData(int sceneHandle) override { handles.push_back(sceneHandle); }
    void SyncRuntimeData(const std::string& path) override { paths.push_back(path); }
    bool FastUpdateEmissive(Renderer*, ColorRGBAf&) override { return false; }
    bool ScheduleMaterialUpdate(int) override { return false; }
    void UpdateAllMaterials() override {}
    std::vector<int> handles;
    std::vector<std::string> paths;
};

// A mapping of one system per atlas, with the given renderer instance IDs in system 0.
EnlightenSceneMapping SceneGIMapping(int atlases, const std::vector<int>& renderers)
{
    EnlightenSceneMapping mapping;
    for (int a = 0; a < atlases; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.firstSystemId = a;
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation system;
        system.atlasIndex = a;
        // Taken before this system's renderers are added, so it is the start of its run. With two
        // atlases and renderers 10 and 11, system 0 has start 0 and size 2, and system 1 has start
        // 2 and size 0.
        system.rendererIndex = static_cast<unsigned int>(mapping.GetRenderers().size());
        system.rendererSize = a == 0 ? static_cast<unsigned int>(renderers.size()) : 0;
        mapping.GetSystems().push_back(system);
        if (a != 0)
            continue;
        for (int id : renderers)
        {
            EnlightenRendererInformation info;
            info.renderer.SetInstanceID(id);
            mapping.GetRenderers().push_back(info);
        }
    }
    // Called once the lists are complete, since the tables are built from them.
    mapping.BuildRemapTables();
    return mapping;
}

// Every test starts with a main scene of 4 lightmaps (IDs 100 to 107) and 2 GI systems without
// renderers. The first scene added to it is therefore offset by 4 in static and 2 in dynamic
// indices.
class LightmapSceneTest : public LightingFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the base clears the services and the settings slot that the next lines
        // fill.
        LightingFixture::SetUp();
        SetLightmapRenderers(&m_Renderers);
        SetITerrainManager(&m_Terrains);
        SetIEnlighten(&m_Enlighten);
        m_Active = MakeActiveSettings();
        m_Active->SetLightmaps(Lightmaps(4, 100));
        m_Active->SetEnlightenSceneMapping(SceneGIMapping(2, {}));
        // The single load turns the lists set above into the main scene's range, which later loads
        // are appended behind.
        PostLoadSceneStatic_LightmapSettings(kMainScene, m_EmptyQueue, kLoadSingle);
    }
    void TearDown() override
    {
        // The modules are members of this fixture, so the global pointers to them are cleared
        // before it goes away.
        SetITerrainManager(nullptr);
        SetIEnlighten(nullptr);
        LightingFixture::TearDown();
    }

    // A scene's settings with lightmaps and atlases, its renderers, in one awake queue.
    LightmapSettings* LoadAdditively(int handle, AwakeFromLoadQueue& queue, int lightmaps, int atlases,
                                     const std::vector<LightingTestRenderer*>& renderers, int mode = kLoadAdditive)
    {
        LightmapSettings* scene = MakeSettings();
        // The handle is built into the texture IDs, so scene 2 starts at 2000 and its lightmaps
        // can be told apart after the merge.
        scene->SetLightmaps(Lightmaps(lightmaps, 1000 * handle));
        std::vector<int> ids;
        for (LightingTestRenderer* renderer : renderers)
            ids.push_back(renderer->GetInstanceID());
        scene->SetEnlightenSceneMapping(SceneGIMapping(atlases, ids));
        queue.Add(*scene);
        for (LightingTestRenderer* renderer : renderers)
        {
            queue.Add(*renderer);
            // An unload gets no queue, only a handle, so it has to find the renderers through the
            // renderer services.
            m_Renderers.sceneRenderers.push_back(renderer);
        }
        // Read before the callback, which is expected to destroy the settings; afterwards only the
        // ID may be used to ask about them.
        int id = scene->GetInstanceID();
        PostLoadSceneStatic_LightmapSettings(handle, queue, mode);
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "the merged settings are destroyed";
        return scene;
    }

    // Three numbers per range: handle, start, size. So {1, 0, 4, 2, 4, 3} is scene 1 at 0 with 4
    // entries, then scene 2 at 4 with 3.
    static std::vector<int> Ranges(const dynamic_array<SceneRange>& ranges)
    {
        std::vector<int> flat;
        for (const SceneRange& range : ranges)
            flat.insert(flat.end(), {range.sceneHandle, range.startIndex, range.size});
        return flat;
    }

    LightmapSettings* m_Active = nullptr;
    AwakeFromLoadQueue m_EmptyQueue{kMemTempAlloc};
    RecordingTerrains m_Terrains;
    RecordingEnlighten m_Enlighten;
};

// The indices are unsigned 16-bit values, so "none" comes out as 0xFFFF and not as -1.
std::vector<int> StaticIndices(const std::vector<LightingTestRenderer*>& renderers)
{
    std::vector<int> indices;
    for (LightingTestRenderer* renderer : renderers)
        indices.push_back(renderer->indices.staticIndex);
    return indices;
}

std::vector<int> DynamicIndices(const std::vector<LightingTestRenderer*>& renderers)
{
    std::vector<int> indices;
    for (LightingTestRenderer* renderer : renderers)
        indices.push_back(renderer->indices.dynamicIndex);
    return indices;
}
}  // namespace

TEST_F(LightmapSceneTest, ASingleLoadMakesOneRangeOfEverything)
{
    EXPECT_EQ((std::vector<int>{kMainScene, 0, 4}), Ranges(m_Active->GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{kMainScene, 0, 2}), Ranges(m_Active->GetEnlightenSceneMapping().GetSceneRanges()));
    EXPECT_EQ((std::vector<int>{kMainScene}), m_Enlighten.handles);
}

TEST_F(LightmapSceneTest, AnAdditiveSceneIsMergedAndItsRenderersOffset)
{
    std::vector<LightingTestRenderer*> renderers = {MakeRenderer(0, 0), MakeRenderer(1, 0), MakeRenderer(2, 1), MakeRenderer(0xFFFF, 0xFFFF),
                                                    MakeRenderer(0xFFFE, 0xFFFE)};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LogCapture log;
    LoadAdditively(2, queue, 3, 2, renderers);
    // Static indices move by the 4 lightmaps already there: 0, 1, 2 become 4, 5, 6. The two top
    // values are markers, not positions, and stay.
    EXPECT_EQ((std::vector<int>{4, 5, 6, 0xFFFF, 0xFFFE}), StaticIndices(renderers));
    // Dynamic indices move by the 2 atlases already there: 0, 0, 1 become 2, 2, 3.
    EXPECT_EQ((std::vector<int>{2, 2, 3, 0xFFFF, 0xFFFE}), DynamicIndices(renderers));
    EXPECT_EQ(7u, m_Active->GetLightmaps().size());
    // Entry 4 is the first one appended, so it carries the first ID of scene 2.
    EXPECT_EQ(2000, m_Active->GetLightmaps()[4].m_Lightmap.GetInstanceID());
    EXPECT_EQ((std::vector<int>{kMainScene, 0, 4, 2, 4, 3}), Ranges(m_Active->GetLightmapSceneRanges()));
    const EnlightenSceneMapping& mapping = m_Active->GetEnlightenSceneMapping();
    EXPECT_EQ(4u, mapping.GetSystems().size());
    EXPECT_EQ((std::vector<int>{kMainScene, 0, 2, 2, 2, 2}), Ranges(mapping.GetSceneRanges()));
    ASSERT_EQ(1u, m_Terrains.loads.size());
    EXPECT_EQ(std::make_pair(4, 2), m_Terrains.loads[0]);
    EXPECT_EQ((std::vector<int>{kMainScene, 2}), m_Enlighten.handles);
    EXPECT_TRUE(log.Errors().empty());

    // Unloading it again: its range is the last one, so no index moves.
    DidUnloadScene(2);
    EXPECT_EQ((std::vector<int>{4, 5, 6, 0xFFFF, 0xFFFE}), StaticIndices(renderers));
    EXPECT_EQ(4u, m_Active->GetLightmaps().size());
    EXPECT_EQ(2u, m_Active->GetEnlightenSceneMapping().GetSystems().size());
    // One sync call with an empty path is expected on unload.
    EXPECT_EQ((std::vector<std::string>{""}), m_Enlighten.paths);
    // The terrains are not told of an unload that shifts nothing.
    EXPECT_TRUE(m_Terrains.unloads.empty());
}

TEST_F(LightmapSceneTest, UnloadingAMiddleSceneShiftsTheLaterScenesDown)
{
    std::vector<LightingTestRenderer*> second = {MakeRenderer(0, 0), MakeRenderer(2, 1)};
    std::vector<LightingTestRenderer*> third = {MakeRenderer(0, 0), MakeRenderer(1, 0), MakeRenderer(0xFFFF, 0xFFFF)};
    AwakeFromLoadQueue queue2(kMemTempAlloc);
    AwakeFromLoadQueue queue3(kMemTempAlloc);
    LoadAdditively(2, queue2, 3, 2, second);
    // Scene 3 lands behind 4 + 3 lightmaps and 2 + 2 atlases, so its offsets are 7 and 4.
    LoadAdditively(3, queue3, 2, 1, third, 5);
    EXPECT_EQ((std::vector<int>{7, 8, 0xFFFF}), StaticIndices(third));
    EXPECT_EQ((std::vector<int>{4, 4, 0xFFFF}), DynamicIndices(third));

    DidUnloadScene(2);
    // Removing scene 2 takes out 3 lightmaps and 2 atlases in front of scene 3: static 7 and 8
    // become 4 and 5, and dynamic 4 becomes 2. The marker 0xFFFF does not move.
    EXPECT_EQ((std::vector<int>{4, 5, 0xFFFF}), StaticIndices(third));
    EXPECT_EQ((std::vector<int>{2, 2, 0xFFFF}), DynamicIndices(third));
    EXPECT_EQ((std::vector<int>{kMainScene, 0, 4, 3, 4, 2}), Ranges(m_Active->GetLightmapSceneRanges()));
    ASSERT_EQ(1u, m_Terrains.unloads.size());
    // The first number is the old index just past the removed run, 4 + 3 = 7; the second is the
    // shift, minus the run's length.
    EXPECT_EQ(RemapLightmapIndex(7, -3), m_Terrains.unloads[0].first);
    // The same for atlases: the run began at 2 and held 2, so indices from 4 on move by -2.
    EXPECT_EQ(RemapLightmapIndex(4, -2), m_Terrains.unloads[0].second);
    // The main scene's renderers (indices below the removed run) stay.
    LightingTestRenderer* main = MakeRenderer(3, 1);
    m_Renderers.sceneRenderers.push_back(main);
    DidUnloadScene(3);
    EXPECT_EQ(3, main->indices.staticIndex);
    EXPECT_EQ(1, main->indices.dynamicIndex);
}

TEST_F(LightmapSceneTest, ADifferentLightmapsModeIsReportedAndTheActiveOneKept)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LightmapSettings* scene = MakeSettings();
    scene->SetLightmaps(Lightmaps(1));
    // The active settings are in mode 1, so this is the mismatch that the message reports.
    scene->SetLightmapsMode(2);
    queue.Add(*scene);
    LogCapture log;
    PostLoadSceneStatic_LightmapSettings(4, queue, kLoadAdditive);
    EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one. Current: 1. Loaded: 2. Will use: 1."));
    EXPECT_EQ(1, m_Active->GetLightmapsMode());
    // The mismatch does not stop the merge: 4 lightmaps plus the scene's 1 make 5.
    EXPECT_EQ(5u, m_Active->GetLightmaps().size());
}

TEST_F(LightmapSceneTest, ARefusedAppendLeavesTheScenesRenderersWithoutLightmaps)
{
    // Left alone, the scene's indices 0 and 2 would name the main scene's lightmaps.
    m_Active->SetLightmaps(Lightmaps(65531));
    // Loaded again as a single scene so that the main range covers the new list and not the 4
    // entries from SetUp.
    PostLoadSceneStatic_LightmapSettings(kMainScene, m_EmptyQueue, kLoadSingle);
    std::vector<LightingTestRenderer*> renderers = {MakeRenderer(0, 0), MakeRenderer(2, 0), MakeRenderer(0xFFFE, 0xFFFF)};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LogCapture log;
    // 65531 + 3 is 65534, one past the limit, so the whole append is refused; no part of the 3 is
    // taken.
    LoadAdditively(2, queue, 3, 1, renderers);
    EXPECT_TRUE(log.Contains("Can't append 3 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(65531u, m_Active->GetLightmaps().size());
    // Indices 0 and 2 become "none", while the marker 0xFFFE is kept.
    EXPECT_EQ((std::vector<int>{0xFFFF, 0xFFFF, 0xFFFE}), StaticIndices(renderers));
    EXPECT_EQ((std::vector<int>{2, 2, 0xFFFF}), DynamicIndices(renderers)) << "the GI systems are still appended";
    ASSERT_EQ(1u, m_Terrains.loads.size());
    // The static offset is 0 because no lightmaps were added; the dynamic one is still the 2
    // atlases in front.
    EXPECT_EQ(std::make_pair(0, 2), m_Terrains.loads[0]);
}

TEST_F(LightmapSceneTest, IndicesPastTheScenesOwnListsBecomeNone)
{
    // Static 3 and dynamic 1 lie outside a scene of 3 lightmaps and 1 atlas;
    // 0xFFFD is the largest index a load moves, and here it names nothing.
    std::vector<LightingTestRenderer*> renderers = {MakeRenderer(3, 1), MakeRenderer(2, 0), MakeRenderer(0xFFFD, 0xFFFD)};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LoadAdditively(2, queue, 3, 1, renderers);
    // Only index 2 lies inside the scene's 3 lightmaps and moves to 2 + 4 = 6. The range check
    // uses the scene's own count, before the offset is added.
    EXPECT_EQ((std::vector<int>{0xFFFF, 6, 0xFFFF}), StaticIndices(renderers));
    EXPECT_EQ((std::vector<int>{0xFFFF, 2, 0xFFFF}), DynamicIndices(renderers));

    // With nothing before it in the lists, a scene's own indices stay and the
    // others still name nothing; a scene without GI systems has no atlas index.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    // Fresh settings without lightmaps or systems, so the next scene starts at offset 0. The
    // earlier ones remain on the fixture's list and are destroyed in TearDown.
    m_Active = MakeActiveSettings();
    PostLoadSceneStatic_LightmapSettings(kMainScene, m_EmptyQueue, kLoadSingle);
    std::vector<LightingTestRenderer*> first = {MakeRenderer(1, 0), MakeRenderer(2, 0xFFFE)};
    AwakeFromLoadQueue firstQueue(kMemTempAlloc);
    LoadAdditively(3, firstQueue, 2, 0, first);
    // Index 1 is inside the scene's 2 lightmaps and stays 1 + 0, while 2 is just past the end and
    // becomes "none".
    EXPECT_EQ((std::vector<int>{1, 0xFFFF}), StaticIndices(first));
    // With 0 atlases even dynamic index 0 is out of range; the marker 0xFFFE is again left alone.
    EXPECT_EQ((std::vector<int>{0xFFFF, 0xFFFE}), DynamicIndices(first));
}

TEST_F(LightmapSceneTest, WithoutActiveSettingsOrALoadedOneNothingHappens)
{
    // No lightmap settings in the loaded scene.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LightingTestRenderer* renderer = MakeRenderer(0, 0);
    queue.Add(*renderer);
    PostLoadSceneStatic_LightmapSettings(2, queue, kLoadAdditive);
    // A merge would have moved it to 4.
    EXPECT_EQ(0, renderer->indices.staticIndex);
    EXPECT_EQ(4u, m_Active->GetLightmaps().size());
    // No active settings at all.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    LightmapSettings* scene = MakeSettings();
    scene->SetLightmaps(Lightmaps(2));
    queue.Add(*scene);
    PostLoadSceneStatic_LightmapSettings(3, queue, kLoadAdditive);
    DidUnloadScene(3);
    EXPECT_EQ(0, renderer->indices.staticIndex);
    // The settings are still alive with their own 2 lightmaps; a merge would have destroyed them.
    EXPECT_EQ(2u, scene->GetLightmaps().size());
}

TEST_F(LightmapSceneTest, TheCallbacksAreRegisteredAtStartUp)
{
    // The test runtime ran the start-up initialisers: a scene loaded through the
    // engine's callback lists reaches the settings.
    std::vector<LightingTestRenderer*> renderers = {MakeRenderer(1, 0)};
    // Built by hand because LoadAdditively calls the settings' callback directly, which would
    // bypass the lists under test.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LightmapSettings* scene = MakeSettings();
    scene->SetLightmaps(Lightmaps(2));
    queue.Add(*scene);
    queue.Add(*renderers[0]);
    m_Renderers.sceneRenderers.push_back(renderers[0]);
    GlobalCallbacks::Get().afterSceneAwake.Invoke(6, queue, kLoadAdditive);
    // Index 1 behind the main scene's 4 lightmaps gives 5, which shows that the callback ran with
    // this queue.
    EXPECT_EQ(5, renderers[0]->indices.staticIndex);
    EXPECT_EQ(6u, m_Active->GetLightmaps().size());
    GlobalCallbacks::Get().sceneUnloaded.Invoke(6);
    EXPECT_EQ(4u, m_Active->GetLightmaps().size());
}

// The result is the system's scale and offset with the batch's own taken out. Scale: 0.2 / 0.5 =
// 0.4. Offset: 0.1 - 0.25 * 0.4 = 0 in z, and 0.1 - 0 * 0.4 = 0.1 in w.
TEST_F(LightmapSceneTest, ARenderersStaticBatchIsAskedThroughTheRendererServices)
{
    LightingTestRenderer* renderer = MakeRenderer(0, 0);
    renderer->batch.staticBatchIndex = 2;
    renderer->batch.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    EnlightenRendererInformation info;
    info.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    Vector4f st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(static_cast<const Object*>(renderer), info);
    EXPECT_FLOAT_EQ(0.4f, st.x);
    EXPECT_FLOAT_EQ(0.4f, st.y);
    // The subtraction can leave a rounding rest, and a relative comparison against 0 would not
    // allow for it.
    EXPECT_NEAR(0.0f, st.z, 1e-7);
    EXPECT_FLOAT_EQ(0.1f, st.w);
    SetLightmapRenderers(nullptr);
    // With no renderer services there is no batch to ask about, so the system's value comes back
    // unchanged.
    EXPECT_EQ(info.dynamicLightmapSTInSystem, EnlightenSceneMapping::GetDynamicLightmapSTInSystem(static_cast<const Object*>(renderer), info));
}
