// The scene's navigation settings: single and additive scenes bringing their
// layers into the navigation manager and taking them out again, the adoption of
// an additive scene's data, refused data, the rebake message of the old file
// layout, the collection's extra references and the module's start.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Settings objects are driven here against the one global navigation manager, and the results are
// read back from the settings' map of scenes to layers and from the manager's tiles. The fixture
// installs one settings object as the active one in the manager context. Tests hand it small
// in-memory data assets, directly or through a second settings object that stands for an
// additively loaded scene. Manager, context and instance count are shared between tests, so the
// manager is cleaned before and after each, and objects made through the fixture are destroyed in
// between. Later tests cover reading an old layout, reference collection, the scene-load hook and
// class registration.
class NavMeshSettingsTest : public NavTest::NavFixture
{
protected:
    void SetUp() override
    {
        NavTest::NavFixture::SetUp();
        NavTest::EnsureNavigationRuntime();
        ASSERT_NE(nullptr, GetNavMeshManagerPtr());
        GetNavMeshManager().Cleanup();
        // Taken before the active settings are made, so TearDown can require exactly this count
        // once the test's own objects are gone.
        baseCount = NavMeshSettings::GetInstanceCount();
        active = Make<NavMeshSettings>(kNavMeshSettingsClassID);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, active);
    }
    void TearDown() override
    {
        // Newest first: the active settings, made in SetUp before anything else, are destroyed
        // last, after the assets and the other settings of the test.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroySingleObject(*it);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        GetNavMeshManager().Cleanup();
        EXPECT_EQ(baseCount, NavMeshSettings::GetInstanceCount());
        NavTest::NavFixture::TearDown();
    }

    // Records the object for TearDown to destroy. A test that destroys one itself must first take
    // it off the list, or it would be destroyed twice. The cast is unchecked, so classID has to
    // belong to T. No awake is run here; a test that needs one calls it.
    template<class T>
    T* Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(object);
        return object;
    }

    // Builds an asset with one flat tile at (tileX, 0). The tile size goes into both the mesh
    // parameters and the tile itself, so the two agree. Calls with the same tileX give separate
    // assets for the same grid cell, which is how the tests get overlapping layers.
    NavMeshData* Asset(float tileSize = 8.0f, int tileX = 0)
    {
        NavMeshData* data = Make<NavMeshData>(kNavMeshDataClassID);
        NavMeshData::Fields& fields = data->GetFieldsForWriting();
        fields.m_NavMeshParams = NavMeshParams{tileSize, 2.0f, 0.5f, 0.4f, 0.2f};
        fields.m_NavMeshTiles.emplace_back();
        const std::vector<uint8_t> blob = NavBuild::WriteTileBlob(NavTest::FlatTile(tileX, 0, 2, tileSize));
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        return data;
    }

    // Gives 0 both for a missing mesh and for one without tiles, so tests that care about the
    // difference check the mesh pointer instead.
    int Tiles() const
    {
        const Nav::dtNavMesh* nav = GetNavMeshManager().GetInternalNavMesh();
        return nav != nullptr ? nav->getTileCount() : 0;
    }

    int baseCount = 0;
    NavMeshSettings* active = nullptr;
    std::vector<Object*> objects;
};

TEST_F(NavMeshSettingsTest, TheModuleStartsWithTheClassAndFillsBothHooks)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.AIUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.AIUpdatePostScript);
    EXPECT_TRUE(Object::IsDerivedFromClassID(kNavMeshSettingsClassID, kLevelGameManagerClassID));
    EXPECT_TRUE(Object::IsDerivedFromClassID(kNavMeshObsoleteClassID, kNamedObjectClassID));
    EXPECT_EQ(active, GetNavMeshSettingsPtr());
    // The hooks do nothing while nothing is loaded.
    gPlayerLoopCallbacks.AIUpdate();
    gPlayerLoopCallbacks.AIUpdatePostScript();
}

TEST_F(NavMeshSettingsTest, AdditiveScenesBringAndReleaseTheirLayers)
{
    NavMeshData* a = Asset(8.0f, 0);
    NavMeshData* b = Asset(8.0f, 0);  // the same grid cell, another layer
    active->LoadNavMeshData(100, PPtr<NavMeshData>(a));
    // The refused call uses up no layer number either: b gets layer 2 when scene 101 brings it in
    // below.
    active->LoadNavMeshData(100, PPtr<NavMeshData>(b));  // the scene holds its layer already
    EXPECT_EQ((std::map<int, int>{{100, 1}}), active->GetSceneLayers());
    EXPECT_EQ(1, Tiles());

    NavMeshSettings* other = Make<NavMeshSettings>(kNavMeshSettingsClassID);
    other->SetNavMeshData(b);
    active->AcquireNavMeshData(101, *other);
    // Adoption moves the reference out of the other settings. That leaves it empty, which the call
    // for scene 102 relies on.
    EXPECT_EQ(nullptr, other->GetNavMeshData());
    EXPECT_EQ((std::map<int, int>{{100, 1}, {101, 2}}), active->GetSceneLayers());
    // Both tiles lie in cell (0, 0) and still count separately, because they belong to different
    // layers.
    EXPECT_EQ(2, Tiles());
    // An empty reference adopts nothing.
    active->AcquireNavMeshData(102, *other);
    EXPECT_EQ(2u, active->GetSceneLayers().size());

    // The scene going removes its layer only.
    NavMeshSettings::DidUnloadScene(101);
    EXPECT_EQ((std::map<int, int>{{100, 1}}), active->GetSceneLayers());
    // The first argument is the layer from the map: layer 1 of scene 100 still has its tile in
    // cell (0, 0), while layer 2 of scene 101 has none.
    EXPECT_NE(0u, GetNavMeshManager().GetInternalNavMesh()->getTileRefAt(1, 0, 0));
    EXPECT_EQ(0u, GetNavMeshManager().GetInternalNavMesh()->getTileRefAt(2, 0, 0));

    // Data of another tile size is refused and recorded for nobody.
    LogCapture log;
    // The size is 4 against the 8 of the layer still loaded. The cell is a free one, so the
    // refusal does not come from an occupied place.
    other->SetNavMeshData(Asset(4.0f, 3));
    active->AcquireNavMeshData(103, *other);
    EXPECT_TRUE(log.Contains("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."));
    EXPECT_EQ(1u, active->GetSceneLayers().size());
    // Scene 103 never got a layer, so unloading it must leave the tile of scene 100 alone.
    NavMeshSettings::DidUnloadScene(103);
    EXPECT_EQ(1, Tiles());

    // The active settings going takes everything out.
    active->UnloadNavMeshData();
    EXPECT_TRUE(active->GetSceneLayers().empty());
    EXPECT_EQ(nullptr, active->GetNavMeshData());
    // The mesh itself has to be gone, which a tile count of 0 would not show.
    EXPECT_EQ(nullptr, GetNavMeshManager().GetInternalNavMesh());
}

TEST_F(NavMeshSettingsTest, AwakeLoadsOnlyWhenAloneAndCleansWithoutData)
{
    NavMeshData* a = Asset();
    active->SetNavMeshData(a);
    EXPECT_EQ(nullptr, GetNavMeshManager().GetInternalNavMesh());  // stored, not loaded
    EXPECT_TRUE(active->ShouldWriteForBuild());

    // A second settings object alive (an additive load): its awake does nothing.
    NavMeshSettings* additive = Make<NavMeshSettings>(kNavMeshSettingsClassID);
    additive->SetNavMeshData(a);
    // Awake decides by the number of living settings objects, so the test makes sense only if none
    // was left over from elsewhere: with 0 before, the active one and the additive one make 2.
    ASSERT_EQ(0, baseCount);
    ASSERT_EQ(2, NavMeshSettings::GetInstanceCount());
    {
        additive->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(nullptr, GetNavMeshManager().GetInternalNavMesh());
        // Its main-thread cleanup counts it down; alone, the active one loads.
        additive->MainThreadCleanup();
        active->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(1u, active->GetSceneLayers().size());
        EXPECT_EQ(1, Tiles());
        // A scene without data that is alone cleans the manager.
        active->SetNavMeshData(nullptr);
        // Loaded past the settings, straight into the manager, so the awake has to clear even a
        // layer that it did not bring in.
        GetNavMeshManager().LoadData(a);
        active->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(nullptr, GetNavMeshManager().GetInternalNavMesh());
        EXPECT_FALSE(active->ShouldWriteForBuild());
    }
}

TEST_F(NavMeshSettingsTest, AnAssetDestroyedWhileLoadedTakesItsLayersAlong)
{
    NavMeshData* a = Asset(8.0f, 0);
    NavMeshData* b = Asset(8.0f, 1);
    active->LoadNavMeshData(100, PPtr<NavMeshData>(a));
    active->LoadNavMeshData(101, PPtr<NavMeshData>(b));
    ASSERT_EQ(2, Tiles());
    // Taken off the list first, since TearDown would otherwise destroy it again.
    objects.erase(std::find(objects.begin(), objects.end(), a));
    DestroySingleObject(a);
    // No settings call is made in between: destroying the asset is enough to remove its tile. The
    // asset in cell (1, 0) keeps its own layer.
    EXPECT_EQ(1, Tiles());
    EXPECT_EQ(0u, GetNavMeshManager().GetInternalNavMesh()->getTileRefAt(1, 0, 0));
    EXPECT_EQ(1u, GetNavMeshManager().GetLayers().size());
}

TEST_F(NavMeshSettingsTest, ASettingsObjectFreedWithoutItsCleanupIsNotCountedForever)
{
    const int before = NavMeshSettings::GetInstanceCount();
    // Made on the loading thread (never entered in the ID map) and freed there
    // again: the destructor runs, the main-thread cleanup never does.
    Object* loose = Object::Produce(kNavMeshSettingsClassID, 0x7ffff001, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(before + 1, NavMeshSettings::GetInstanceCount());
    delete_object_internal_step2(loose);
    EXPECT_EQ(before, NavMeshSettings::GetInstanceCount());
}

// The layout of files of version 1: the old asset reference in place of the data.
struct OldSettingsForm
{
    PPtr<NavMeshObsolete> m_NavMesh;
    static const char* GetTypeString() { return "NavMeshSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 under the real class's type name makes the settings' own reading code see this
        // as an older form of itself.
        transfer.SetVersion(1);
        transfer.Transfer(m_NavMesh, "m_NavMesh");
    }
};

TEST_F(NavMeshSettingsTest, VersionOneFilesAskForARebakeWhenTheyNamedAnAsset)
{
    NavMeshObsolete* obsolete = Make<NavMeshObsolete>(kNavMeshObsoleteClassID);
    // An empty reference and one that names an asset. Both end without data, but the message is
    // expected for the second alone.
    for (int reference : {0, obsolete->GetInstanceID()})
    {
        OldSettingsForm form;
        form.m_NavMesh.SetInstanceID(reference);
        TypeTree tree(kMemTempAlloc);
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        // The type tree comes from the same form whose bytes are written below, so the reader's
        // description and the data match.
        proxy.Transfer(form, "Base");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter cacher(bytes);
            StreamedBinaryWrite<false> writer;
            writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
            form.Transfer(writer);
            ASSERT_TRUE(writer.GetCachedWriter().CompleteWriting());
        }
        LogCapture log;
        NavMeshSettings* settings = Make<NavMeshSettings>(kNavMeshSettingsClassID);
        // Set before reading, so that the null found afterwards shows that the read cleared the
        // data and not that there never was any.
        settings->SetNavMeshData(Asset());
        MemoryCacheReader cacher(bytes);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        settings->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        EXPECT_EQ(nullptr, settings->GetNavMeshData());
        const int messages = log.Contains("NavMesh asset format has changed. Please rebake the NavMesh data.") ? 1 : 0;
        EXPECT_EQ(reference != 0 ? 1 : 0, messages) << reference;
        // Counts every captured entry: nothing at all may be logged for the empty reference, and
        // nothing besides the rebake message for the other.
        EXPECT_EQ(static_cast<size_t>(messages), log.Entries().size());
    }
}

// A reference collector that records what a transfer reports.
struct CollectingFunctor : InstanceIDRemapFunctor
{
    std::vector<int> ids;
    // Returns the ID unchanged, so collecting alters no reference. Order and repeats are kept, and
    // the test below compares both.
    int GenerateInstanceID(int instanceID, TransferMetaFlags) override
    {
        ids.push_back(instanceID);
        return instanceID;
    }
};

TEST_F(NavMeshSettingsTest, TheCollectionSeesEveryLoadedAssetAsReferenced)
{
    NavMeshData* a = Asset();
    NavMeshData* b = Asset();
    active->SetNavMeshData(a);
    active->LoadNavMeshData(100, PPtr<NavMeshData>(a));
    active->LoadNavMeshData(101, PPtr<NavMeshData>(b));
    // Without the flag the settings report just their stored reference, a. With it the loaded
    // assets follow, sorted by instance ID, so a appears twice (stored and loaded) and b once,
    // although no field of the settings names b.
    for (uint32_t flags : {0u, NavMeshSettings::kCollectDependenciesFlag})
    {
        CollectingFunctor collector;
        RemapPPtrTransfer transfer(static_cast<TransferInstructionFlags>(flags), false);
        transfer.SetGenerateIDFunctor(&collector);
        active->VirtualRedirectTransfer(transfer);
        std::vector<int> expected = {a->GetInstanceID()};
        if (flags != 0)
        {
            std::vector<int> loaded = {a->GetInstanceID(), b->GetInstanceID()};
            std::sort(loaded.begin(), loaded.end());
            expected.insert(expected.end(), loaded.begin(), loaded.end());
        }
        EXPECT_EQ(expected, collector.ids) << flags;
    }
}
// The module's scene-load hook, as the loader runs it once an additive
// scene's objects are awake: the running settings adopt the loaded scene's
// data and the loaded settings go, so one settings object stays alive. Other
// modes, and scenes without settings, change nothing.
TEST_F(NavMeshSettingsTest, TheSceneLoadHookMergesAdditiveScenesOnly)
{
    const auto settingsAlive = []() {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(kNavMeshSettingsClassID, found);
        return found.size();
    };
    const size_t before = settingsAlive();
    NavMeshData* data = Asset();
    struct Case
    {
        int mode;
        bool merged;
    };
    // 1 and 5 are the additive loads; 0 single, 4 single with the flag, 2 and 3 others.
    const Case cases[] = {{0, false}, {2, false}, {3, false}, {4, false}, {1, true}, {5, true}};
    int scene = 200;
    for (const Case& c : cases)
    {
        // Made without the fixture's list, because in the merging modes the hook destroys this
        // object and the list would keep a dangling pointer.
        NavMeshSettings* loaded = static_cast<NavMeshSettings*>(Object::Produce(kNavMeshSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        loaded->SetNavMeshData(data);
        NavMeshObsolete* other = static_cast<NavMeshObsolete*>(Object::Produce(kNavMeshObsoleteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // The settings are queued second, so the hook has to find them behind an object of another
        // class.
        queue.Add(*other);
        queue.Add(*loaded);
        // Kept before the hook runs, since afterwards the pointer may no longer be used; looking
        // up the ID tells whether the object still exists.
        const int loadedID = loaded->GetInstanceID();
        PostLoadSceneAdditiveStatic(++scene, queue, c.mode);
        EXPECT_EQ(c.merged, Object::IDToPointer(loadedID) == nullptr) << c.mode;
        EXPECT_EQ(c.merged, active->GetSceneLayers().count(scene) == 1) << c.mode;
        if (!c.merged)
        {
            EXPECT_EQ(data, loaded->GetNavMeshData()) << c.mode;
            DestroySingleObject(loaded);
        }
        EXPECT_EQ(before, settingsAlive()) << c.mode;
        DestroySingleObject(other);
        // Takes out the layer that a merging mode added, so each case starts with an empty map and
        // the final check below can expect one.
        NavMeshSettings::DidUnloadScene(scene);
    }
    // An additive scene without settings: nothing.
    NavMeshObsolete* lone = static_cast<NavMeshObsolete*>(Object::Produce(kNavMeshObsoleteClassID, 0, kMemBaseObject, kCreateObjectDefault));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*lone);
    // Mode 1 merged above, so here the missing settings are the reason that nothing is adopted.
    PostLoadSceneAdditiveStatic(300, queue, 1);
    EXPECT_TRUE(active->GetSceneLayers().empty());
    DestroySingleObject(lone);
}

// The module registers its seven classes, with their bases.
TEST(NavigationModule, RegistersItsSevenClassesWithTheirBases)
{
    // This test has no fixture, so it must start the navigation runtime itself before asking about
    // the classes.
    NavTest::EnsureNavigationRuntime();
    const std::pair<int, int> classes[] = {{kNavMeshAreasClassID, kGlobalGameManagerClassID}, {kNavMeshDataClassID, kNamedObjectClassID},
                                           {kNavMeshObsoleteClassID, kNamedObjectClassID},      {kNavMeshAgentClassID, kBehaviourClassID},
                                           {kNavMeshSettingsClassID, kLevelGameManagerClassID}, {kOffMeshLinkClassID, kBehaviourClassID},
                                           {kNavMeshObstacleClassID, kBehaviourClassID}};
    for (const std::pair<int, int>& c : classes)
        EXPECT_TRUE(Object::IsDerivedFromClassID(c.first, c.second)) << c.first;
}
}  // namespace
