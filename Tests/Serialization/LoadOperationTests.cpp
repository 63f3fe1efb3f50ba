// Loading Resources assets by path and unloading unused assets as operations of
// the preload manager, over files written by the data-folder builder.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"

namespace
{
const char* const kResources = "resources.assets";

// The values double as the local ids in the file. SetUp passes them in this order and takes the
// produced objects by the same positions, so a new entry needs its place in both.
enum ResourceLocal : int64_t
{
    kStoneLocal = 1,   // a texture, the entry "textures/stone"
    kScriptLocal = 2,  // what the stone needs, in this order
    kGateLocal = 3,
    kAssetLocal = 4,
    kWoodLocal = 5,    // a texture, the entry "textures/wood"
};

// Builds one file with two catalogue entries. The stone has a dependency record of three objects
// and the wood has none, so a load of one entry can be told from a load of both.
class LoadOperationTest : public AsyncLoadingFixture
{
protected:
    void SetUp() override
    {
        AsyncLoadingFixture::SetUp();
        // The ids arrive in the order of the list, so ids[2] belongs to kGateLocal and must get
        // the gate asset. A changed order on one side alone would give an object the wrong class.
        ASSERT_TRUE(WriteFile(kResources, {kStoneLocal, kScriptLocal, kGateLocal, kAssetLocal, kWoodLocal}, [](const std::vector<int>& ids) {
            return std::vector<Object*>{ProduceTestObject(kTestTextureClassID, ids[0]), ProduceTestObject(kTestScriptClassID, ids[1]),
                                        ProduceTestObject(kTestGateAssetClassID, ids[2]), ProduceTestObject(kPMTestAssetClassID, ids[3]),
                                        ProduceTestObject(kTestTextureClassID, ids[4])};
        }));
        // Looked up once: a lookup takes the persistent manager's lock, which the
        // loading thread holds while it reads.
        for (int64_t local : {kStoneLocal, kScriptLocal, kGateLocal, kAssetLocal, kWoodLocal})
            s_IDs[local] = IDOf(kResources, local);
        m_Manager = static_cast<ResourceManager*>(ProduceTestObject(kResourceManagerClassID, 0));
        // The keys are lower case, while the first test asks for "Textures/Stone" and expects this
        // entry, so the lookup must ignore case.
        m_Manager->GetContainer().insert({"textures/stone", PPtr<Object>(ID(kStoneLocal))});
        m_Manager->GetContainer().insert({"textures/wood", PPtr<Object>(ID(kWoodLocal))});
        ResourceManager::Dependency record;
        record.m_Object = PPtr<Object>(ID(kStoneLocal));
        // The gate stands between the script and the asset, so a load stopped there has read part
        // of the record but not its end.
        for (int64_t local : {kScriptLocal, kGateLocal, kAssetLocal})
            record.m_Dependencies.push_back(PPtr<Object>(ID(local)));
        m_Manager->GetDependentAssets().push_back(record);
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that code running there cannot reach the manager
        // through the context.
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        AsyncLoadingFixture::TearDown();
    }

    // The helpers and the map are static so that lambdas without a capture can call them. An id
    // that SetUp did not fill in gives 0, because the map's operator[] inserts it.
    static int ID(int64_t local) { return s_IDs[local]; }
    static bool Loaded(int64_t local) { return Object::IDToPointer(ID(local)) != nullptr; }
    // Records marked as consistency are passed over, so such a record alone does not count as an
    // awake.
    static bool HasAwoken(int64_t local)
    {
        for (const AwakeRecord& record : GetAwakeRecords())
        {
            if (!record.consistency && record.instanceID == ID(local))
                return true;
        }
        return false;
    }

    ResourceManager* m_Manager = nullptr;
    static std::map<int64_t, int> s_IDs;
};
std::map<int64_t, int> LoadOperationTest::s_IDs;
}  // namespace

TEST_F(LoadOperationTest, ResourceLoadsWithItsDependenciesAndIntegratesTexturesWhileItRuns)
{
    // Armed before the load is queued, or the loading thread could pass the gate before the test
    // can stop it.
    LoadGate::Get().Arm();
    LoadResourceOperation* load = LoadResourceOperation::LoadResource("Textures/Stone");
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(2, load->GetRefCount()) << "the caller's and the queue's";
    EXPECT_FALSE(load->IsDone());
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(LoadGate::Get().WaitUntilReached());

    // The loading thread stands at the gate, after the stone and the script.
    ASSERT_GE(PumpFrames([] { return HasAwoken(kStoneLocal); }, 1000), 0) << "the texture is integrated during the load";
    EXPECT_FALSE(load->IsDone());
    EXPECT_FALSE(Loaded(kScriptLocal)) << "read, not integrated: only textures, meshes and clips go early";
    EXPECT_GT(load->GetProgress(), 0.0f);
    EXPECT_LT(load->GetProgress(), 0.9f);
    // The gate must open before the next pump, since the load cannot finish while its thread
    // stands there.
    LoadGate::Get().Release();

    ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    for (int64_t local : {kStoneLocal, kScriptLocal, kGateLocal, kAssetLocal})
        EXPECT_TRUE(Loaded(local)) << local;
    EXPECT_FALSE(Loaded(kWoodLocal)) << "another entry";
    // The queue has dropped its reference by now, so the release below gives up the last one.
    EXPECT_EQ(1, load->GetRefCount());
    load->Release();
}

TEST_F(LoadOperationTest, EmptyPathLoadsEveryEntryAndAnUnknownPathIsDoneAtOnce)
{
    // The empty path takes both entries: the stone brings the script, gate and asset through its
    // record, and the wood comes by itself, which makes five objects.
    LoadResourceOperation* all = LoadResourceOperation::LoadResource("");
    ASSERT_GE(PumpFrames([&] { return all->IsDone(); }), 0);
    for (int64_t local : {kStoneLocal, kScriptLocal, kGateLocal, kAssetLocal, kWoodLocal})
        EXPECT_TRUE(Loaded(local)) << local;
    all->Release();

    // A path without an entry still gives an operation, not null, so the caller must release it as
    // usual.
    LoadResourceOperation* none = LoadResourceOperation::LoadResource("textures/none");
    EXPECT_TRUE(none->IsDone());
    EXPECT_FLOAT_EQ(1.0f, none->GetProgress());
    EXPECT_EQ(1, none->GetRefCount()) << "never queued";
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    none->Release();

    // Without a Resources catalogue every path has no entries.
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
    // This path has an entry in the fixture's catalogue, so the load ends without a pumped frame
    // only because the catalogue is gone.
    LoadResourceOperation* without = LoadResourceOperation::LoadResource("textures/stone");
    EXPECT_TRUE(without->IsDone());
    without->Release();
}

TEST_F(LoadOperationTest, UnloadingUnusedAssetsFreesWhatNothingReferencesAndUnloadsTheFiles)
{
    struct Case
    {
        const char* name;
        bool immediate;
    };
    for (const Case& c : {Case{"queued", false}, Case{"immediate", true}})
    {
        SCOPED_TRACE(c.name);
        LoadResourceOperation* all = LoadResourceOperation::LoadResource("");
        ASSERT_GE(PumpFrames([&] { return all->IsDone(); }), 0);
        all->Release();
        // Shows that the file is open beforehand, so that finding it closed after the unload means
        // something.
        ASSERT_TRUE(GetPersistentManager().IsStreamLoaded(kResources));

        // A scene object holds the stone.
        Vezod::GameObject* holderObject = CreateGameObjectWithHideFlags("Holder", true, 0, "Transform", nullptr);
        ASSERT_NE(nullptr, holderObject);
        TestHolder* holder = static_cast<TestHolder*>(ProduceTestObject(kTestHolderClassID, 0));
        Vezod::GameObject::AddComponentInternal(*holderObject, *holder);
        // The stone is kept through a chain: the scene object owns the holder, and the holder's
        // target points to the stone.
        holder->m_Target = PPtr<Object>(ID(kStoneLocal));

        if (c.immediate)
        {
            // No frame is pumped on this path, so the unload must be complete when the call
            // returns.
            UnloadUnusedAssetsImmediate(true);
        }
        else
        {
            UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(true);
            EXPECT_FALSE(unload->GetAllowParallelExecution());
            ASSERT_GE(PumpFrames([&] { return unload->IsDone(); }), 0);
            EXPECT_FLOAT_EQ(1.0f, unload->GetProgress());
            unload->Release();
        }
        EXPECT_TRUE(Loaded(kStoneLocal));
        // The catalogue still names the wood, and the stone's record the gate and the asset, yet
        // they go: those references do not keep an asset in memory.
        for (int64_t local : {kGateLocal, kAssetLocal, kWoodLocal})
            EXPECT_FALSE(Loaded(local)) << local;
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(kResources));
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
        // The round cleans up after itself: without the holder and the surviving stone, the next
        // round loads and unloads from the same start.
        DestroyObjectHighLevel(holderObject);
        if (Object* stone = Object::IDToPointer(ID(kStoneLocal)))
            UnloadObject(stone);
    }
}

// ---------------------------------------------------------------------------------
// Procedural materials: a load waits for the system while it generates.

namespace
{
class BusySubstanceSystem : public ISubstanceSystem
{
public:
    BusySubstanceSystem() { SetSubstanceSystemPtr(this); }
    ~BusySubstanceSystem() override
    {
        // Stopped while this object is still whole and registered, so that updates made during the
        // stop reach these overrides. Clearing the pointer first would hide the system from them.
        StopPreloadManager();
        SetSubstanceSystemPtr(nullptr);
    }
    // Main thread, except the counter.
    bool IsProcessing() override { return processing; }
    // The conditional picks the counter itself, so one increment serves both: a stopping update
    // adds to stoppingUpdates, another to updates.
    void Update(bool stopping) override { ++(stopping ? stoppingUpdates : updates); }
    void IncrementLoadCounter() override { ++loadCounter; }
    void WaitFinished(LoadProgress*) override { ++waits; }

    bool processing = true;
    int waits = 0;
    int updates = 0;
    int stoppingUpdates = 0;
    std::atomic<int> loadCounter{0};
};
}  // namespace

TEST_F(LoadOperationTest, LoadCompletesOnlyOnceTheProceduralMaterialSystemIsIdle)
{
    // Registered before the load is made, so that the load meets a busy system from its start.
    BusySubstanceSystem substance;
    LoadResourceOperation* load = LoadResourceOperation::LoadResource("textures/wood");
    // Performed and done are separate states: here the wood is already loaded, but the operation
    // may not yet report that it is done.
    ASSERT_GE(PumpFrames([&] { return load->GetStatus() == PreloadManagerOperation::kStatusPerformed; }), 0);
    // The condition is never true, so the full 20 frames run and the result has no use. Frames
    // pumped before this add updates too, hence the check below for at least 20.
    PumpFrames([] { return false; }, 20);
    EXPECT_FALSE(load->IsDone()) << "held while the system generates";
    EXPECT_TRUE(Loaded(kWoodLocal));
    EXPECT_EQ(1, substance.loadCounter.load()) << "stamped once by the load";
    EXPECT_GE(substance.updates, 20) << "pumped every step";

    substance.processing = false;
    // One step is enough once the system is idle.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(0, substance.stoppingUpdates);
    load->Release();
}
