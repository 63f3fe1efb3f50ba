/*
 * Drives the scene manager through loading, integration, unloading and name lookup, with fakes in
 * place of the loading pipeline and the build's scene list. The fixture installs the fakes and an
 * unload callback in global hooks before each test and takes them out afterwards. A load yields a
 * scene record and a reference-counted operation; the fake operations do no work, so a test makes
 * the begin and end integration calls itself when it needs a loaded scene. The loader's call log
 * and the list of unloaded handles show what the manager asked for and announced.
 */
#include "Runtime/Objects/SceneManager.h"

#include <map>

#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Tests/Objects/DestructionTestSupport.h"

using Vezod::GameObject;

namespace
{
// Counts itself in and out through a shared counter, so a test can see whether the references to
// it were dropped. The counter must outlive the operation, since the destructor writes to it.
class FakeOperation : public AsyncOperation
{
public:
    explicit FakeOperation(int* alive) : m_Alive(alive) { ++*m_Alive; }
    ~FakeOperation() override { --*m_Alive; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

private:
    int* m_Alive;
};

// Records what the scene manager asks of the loading pipeline.
class FakeLoader : public ISceneLoadingHost
{
public:
    AsyncOperation* CreateLoadSceneOperation(VezodScene& scene, const std::string& path, SceneManager::LoadingMode mode,
                                             bool mustCompleteNextFrame) override
    {
        // The logged fields are handle, path, mode and the next-frame flag, so "load 100 mainData
        // 0 1" is scene 100 in mode 0 that must complete in the next frame.
        calls.push_back(Format("load %d %s %d %d", scene.GetHandle(), path.c_str(), static_cast<int>(mode), mustCompleteNextFrame ? 1 : 0));
        return new FakeOperation(&operationsAlive);
    }
    void AddToQueue(AsyncOperation& operation) override
    {
        // The queue takes a reference of its own, so an operation stays alive here even after the
        // caller releases the one it got at creation.
        operation.Retain();
        queue.push_back(&operation);
        calls.push_back("queue");
    }
    void WaitForAllAsyncOperationsToComplete() override
    {
        // Waiting drops the queue's references without running anything. The list is cleared
        // afterwards so that a second wait, such as the one from the destructor, does not release
        // them again.
        calls.push_back("wait");
        for (AsyncOperation* operation : queue)
            operation->Release();
        queue.clear();
    }
    AsyncOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptReferences) override
    {
        calls.push_back(Format("unload unused %d", includeScriptReferences ? 1 : 0));
        return new FakeOperation(&operationsAlive);
    }
    bool HasMemoryOrCachedSerializedFile(const std::string& path) override { return cachedFiles.count(path) != 0; }

    // Runs while the members still exist: releasing the last reference to an operation writes to
    // operationsAlive.
    ~FakeLoader() override { WaitForAllAsyncOperationsToComplete(); }

    std::vector<std::string> calls;
    std::vector<AsyncOperation*> queue;
    std::set<std::string> cachedFiles;
    int operationsAlive = 0;
};

class FakeDirectory : public ISceneDirectory
{
public:
    std::string GetAssetBundleScenePath(const std::string& name) override
    {
        // The count check keeps operator[] from inserting an empty entry for an unknown name. An
        // empty result means that no bundle has the scene.
        return bundleScenes.count(name) != 0 ? bundleScenes[name] : std::string();
    }
    int GetSceneIndex(const std::string& name) override
    {
        // The position in the list is the build index; -1 stands for a name that is not in the
        // build, and the first of two equal names would win.
        for (size_t i = 0; i < buildScenes.size(); ++i)
        {
            if (buildScenes[i].first == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string GetScenePathName(int index) override
    {
        return index >= 0 && index < static_cast<int>(buildScenes.size()) ? buildScenes[index].second : std::string();
    }

    std::map<std::string, std::string> bundleScenes;
    std::vector<std::pair<std::string, std::string>> buildScenes;
};

// The callback is a plain function without a context argument, so it records into a file-level
// list that SetUp empties for each test.
std::vector<int> s_UnloadedHandles;
void RecordUnloaded(int handle)
{
    s_UnloadedHandles.push_back(handle);
}

class SceneManagerTest : public DestructionTestFixture
{
protected:
    void SetUp() override
    {
        DestructionTestFixture::SetUp();
        // The hooks hold pointers to fixture members, so TearDown has to clear them before the
        // fixture is destroyed.
        SetSceneLoadingHost(&m_Loader);
        SetSceneDirectory(&m_Directory);
        s_UnloadedHandles.clear();
        GlobalCallbacks::Get().sceneUnloaded.Register(RecordUnloaded);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().sceneUnloaded.Unregister(RecordUnloaded);
        SetSceneLoadingHost(nullptr);
        SetSceneDirectory(nullptr);
        DestructionTestFixture::TearDown();
    }

    // A scene queued and integrated, so it counts as loaded.
    VezodScene* LoadIntegrated(SceneManager& manager, const char* path)
    {
        // The manager fills in the record through the last argument, while the returned operation
        // carries a reference that the caller must release. Additive mode leaves the scenes loaded
        // earlier in place.
        VezodScene* scene = nullptr;
        AsyncOperation* operation = manager.LoadSceneAsync(path, "shared", 1, SceneManager::kLoadSceneAdditive, false, &scene);
        manager.BeginIntegrateMainThread(scene);
        manager.EndIntegrateMainThread();
        operation->Release();
        return scene;
    }

    FakeLoader m_Loader;
    FakeDirectory m_Directory;
};

TEST_F(SceneManagerTest, HandlesStartAt100AndAreNeverReused)
{
    SceneManager manager;
    VezodScene* first = LoadIntegrated(manager, "first");
    VezodScene* second = LoadIntegrated(manager, "second");
    EXPECT_EQ(first->GetHandle(), 100);
    EXPECT_EQ(second->GetHandle(), 101);
    // Unloading 101 frees the record but not the number: the next scene gets 102, and looking up
    // 101 finds nothing instead of a different scene.
    EXPECT_TRUE(manager.UnloadScene(second));
    EXPECT_EQ(LoadIntegrated(manager, "third")->GetHandle(), 102);
    EXPECT_EQ(manager.GetScene(102)->GetPath(), "third");
    EXPECT_EQ(manager.GetScene(101), nullptr);
}

TEST_F(SceneManagerTest, LoadingASingleSceneQueuesItAndStartsAnUnusedAssetCollection)
{
    SceneManager manager;
    VezodScene* scene = manager.LoadScene("mainData", "sharedassets0.assets", 0, SceneManager::kLoadSceneSingle);
    ASSERT_NE(scene, nullptr);
    // The load is queued before the unused-asset operation is created, and the wait comes last. A
    // single "queue" entry shows that the second operation does not pass through AddToQueue.
    std::vector<std::string> expected = {"load 100 mainData 0 1", "queue", "unload unused 1", "wait"};
    EXPECT_EQ(m_Loader.calls, expected);
    // Both operations are gone after the call, so the manager has released its own references
    // besides those of the queue.
    EXPECT_EQ(m_Loader.operationsAlive, 0);
    EXPECT_EQ(scene->GetAssetPath(), "sharedassets0.assets");
    EXPECT_EQ(scene->GetBuildIndex(), 0);
    // Waiting on the fake loader integrates nothing, so the record exists but does not count as
    // loaded.
    EXPECT_FALSE(scene->IsLoaded());
}

TEST_F(SceneManagerTest, UnloadRefusesTheFirstSceneAnUnlistedOneAndOneStillLoading)
{
    SceneManager manager;
    VezodScene* first = LoadIntegrated(manager, "first");
    VezodScene* loading = nullptr;
    AsyncOperation* operation = manager.LoadSceneAsync("loading", "", 2, SceneManager::kLoadSceneAdditive, false, &loading);
    // A record built outside the manager is in none of its lists; it is refused without a log
    // entry, unlike the two refusals below.
    VezodScene stranger(7, "x", "", 0);
    {
        LogRecorder log;
        EXPECT_FALSE(manager.UnloadScene(&stranger));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_FALSE(manager.UnloadScene(first));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Unloading the first loaded scene first (index 1), is currently not supported");
        EXPECT_EQ(log.Entries()[0].mode, kWarning);
        // The pending operation still writes into this record.
        EXPECT_FALSE(manager.UnloadScene(loading));
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    EXPECT_EQ(manager.GetSceneCount(), 2);
    manager.BeginIntegrateMainThread(loading);
    manager.EndIntegrateMainThread();
    EXPECT_TRUE(loading->IsLoaded());
    // The handle is read before the unload, because the record should not be used once the manager
    // has let go of it.
    int handle = loading->GetHandle();
    EXPECT_TRUE(manager.UnloadScene(loading));
    EXPECT_EQ(s_UnloadedHandles, std::vector<int>{handle});
    operation->Release();
}

TEST_F(SceneManagerTest, AnAbandonedLoadNoLongerHoldsItsRecord)
{
    SceneManager manager;
    // Takes the place of the first scene, which the manager refuses to unload, so that the result
    // below depends on the abandoned load alone.
    LoadIntegrated(manager, "first");
    VezodScene* failed = nullptr;
    AsyncOperation* operation = manager.LoadSceneAsync("failed", "", 2, SceneManager::kLoadSceneAdditive, false, &failed);
    manager.AbandonSceneLoad(*failed);
    EXPECT_TRUE(manager.UnloadScene(failed));
    // Never loaded: nobody is told.
    EXPECT_TRUE(s_UnloadedHandles.empty());
    operation->Release();
}

TEST_F(SceneManagerTest, UnloadingALoadedSceneDestroysItsRootHierarchies)
{
    SceneManager manager;
    LoadIntegrated(manager, "first");
    VezodScene* scene = LoadIntegrated(manager, "level");
    GameObject& root = MakeNode("Root");
    GameObject& child = MakeNode("Child", &root);
    GameObject& other = MakeNode("Other");
    // Roots are given by instance ID. The list mixes a transform's ID, a 0 that matches no object
    // and a game object's ID, and the unload has to cope with each of them.
    scene->AddRoot(TransformOf(root).GetInstanceID());
    scene->AddRoot(0);
    scene->AddRoot(other.GetInstanceID());
    // The IDs are collected first because the references are dead after the unload. Child was not
    // added as a root and goes with the hierarchy of Root.
    int ids[] = {root.GetInstanceID(), child.GetInstanceID(), other.GetInstanceID()};
    EXPECT_TRUE(manager.UnloadScene(scene));
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
}

TEST_F(SceneManagerTest, ForgettingAllScenesKeepsTheObjectsAndTheScenesStillLoading)
{
    SceneManager manager;
    VezodScene* a = LoadIntegrated(manager, "a");
    int aHandle = a->GetHandle();
    VezodScene* loading = nullptr;
    AsyncOperation* operation = manager.LoadSceneAsync("loading", "", 2, SceneManager::kLoadSceneAdditive, false, &loading);
    GameObject& root = MakeNode("Root");
    a->AddRoot(TransformOf(root).GetInstanceID());
    // The loaded scene is forgotten and announced although it is the first one, while its root
    // object lives on. The pending scene keeps its record because its operation still refers to
    // it.
    manager.UnloadAllScenesWithoutDestroyingGameObjects();
    ASSERT_EQ(manager.GetSceneCount(), 1);
    EXPECT_EQ(manager.GetSceneAt(0), loading);
    EXPECT_EQ(s_UnloadedHandles, std::vector<int>{aHandle});
    EXPECT_TRUE(IsAlive(root.GetInstanceID()));
    operation->Release();
}

TEST_F(SceneManagerTest, FindSceneByPathComparesWholePaths)
{
    SceneManager manager;
    LoadIntegrated(manager, "Assets/Level.scene");
    EXPECT_NE(manager.FindSceneByPath("Assets/Level.scene"), nullptr);
    // One path is a prefix of the stored one and the other extends it, so a comparison of part of
    // the text would wrongly match.
    EXPECT_EQ(manager.FindSceneByPath("Assets/Level"), nullptr);
    EXPECT_EQ(manager.FindSceneByPath("Assets/Level.scene2"), nullptr);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadCollectsEachObjectOnceAndDropsDestroyedOnes)
{
    SceneManager manager;
    TestObject& kept = Make<TestObject>();
    TestObject& gone = Make<TestObject>();
    TestObject& last = Make<TestObject>();
    manager.DontDestroyOnLoad(kept);
    manager.DontDestroyOnLoad(gone);
    manager.DontDestroyOnLoad(kept);
    manager.DontDestroyOnLoad(last);
    // Adding the same object twice stores it twice; duplicates disappear only in the collected
    // set.
    EXPECT_EQ(manager.GetDontDestroyOnLoadList().size(), 4u);
    DestroySingleObject(&gone);

    std::set<int> collected = {42};
    // The set is replaced, not extended, so the 42 is gone. The dead entry is overwritten by the
    // last one: kept, gone, kept, last becomes kept, last, kept, which is why the list's order
    // changes.
    manager.CollectDontDestroyOnLoadObjects(collected);
    EXPECT_EQ(collected, (std::set<int>{kept.GetInstanceID(), last.GetInstanceID()}));
    std::vector<int> list(manager.GetDontDestroyOnLoadList().begin(), manager.GetDontDestroyOnLoadList().end());
    EXPECT_EQ(list, (std::vector<int>{kept.GetInstanceID(), last.GetInstanceID(), kept.GetInstanceID()}));
}

TEST_F(SceneManagerTest, SceneNamesResolveThroughBundlesFirstThenTheBuildSettings)
{
    m_Directory.buildScenes = {{"Intro", "Assets/Intro.scene"}, {"A", "a"}, {"B", "b"}, {"Level2", "Assets/Level2.scene"}};
    struct Case
    {
        const char* name;
        int buildIndex;
        bool bundleLoaded;
        bool found;
        const char* path;
        const char* assetPath;
        int index;
    };
    // A build scene's shared file is named after its index, so Level2 at position 3 gives
    // sharedassets3.assets. An empty name falls back to the index passed in. A bundle wins over
    // the build list, appends .sharedAssets to its own path and reports index -1. Index 9 lies
    // beyond the four build scenes.
    const Case cases[] = {
        {"Level2", -1, false, true, "Assets/Level2.scene", "sharedassets3.assets", 3},
        {"", 1, false, true, "a", "sharedassets1.assets", 1},
        {"Level2", -1, true, true, "bundle/Level2", "bundle/Level2.sharedAssets", -1},
        {"Nowhere", -1, false, false, "", "", -1},
        {"", 9, false, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Directory.bundleScenes.clear();
        m_Loader.cachedFiles.clear();
        if (c.bundleLoaded)
        {
            m_Directory.bundleScenes["Level2"] = "bundle/Level2";
            m_Loader.cachedFiles.insert("bundle/Level2");
        }
        // The outputs start with junk so that the failing rows prove they are reset as well, to
        // empty strings and -1.
        std::string path = "x", assetPath = "y";
        int index = 77;
        LogRecorder log;
        EXPECT_EQ(GetSceneAndAssetPath(c.name, c.buildIndex, path, assetPath, index), c.found);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(assetPath, c.assetPath);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(GetHasLateBoundSceneFromAssetBundle(c.name), c.bundleLoaded);
        EXPECT_EQ(log.Entries().size(), c.found ? 0u : 1u);
        if (c.bundleLoaded)
        {
            EXPECT_EQ(GetSceneManager().GetLateBoundSceneName(), "Level2");
        }
    }
}

TEST_F(SceneManagerTest, AnUnresolvedSceneNamesItselfAndItsIndexInTheError)
{
    LogRecorder log;
    std::string path, assetPath;
    int index = 0;
    EXPECT_FALSE(GetSceneAndAssetPath("Nowhere", -1, path, assetPath, index));
    // Asserted because the lines below read entry 0.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the asset bundle "
              "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...");
    EXPECT_EQ(log.Entries()[0].mode, kError);
}
}  // namespace
