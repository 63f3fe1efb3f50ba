// Scene loads through the scene manager and the preload manager, from files
// written by the data-folder builder: a scene file and its shared-assets file
// read on the loading thread while the test pumps frames on the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/VezodScene.h"
#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"
#include "Tests/Support/LogCapture.h"

using Vezod::GameObject;

namespace
{
const char* const kShared = "sharedassets1.assets";
const char* const kExtra = "extra.assets";

// The shared-assets file.
enum SharedLocal : int64_t
{
    kPreloadData = 1,
    kHeldTexture = 2,     // referenced by the scene
    kPreloadedAsset = 3,  // listed by the preload data
    kLooseTexture = 4,    // nothing references it
    kGate = 5,
    kLateTexture = 6,     // read after the gate
};

// The scene file.
enum SceneLocal : int64_t
{
    kRootObject = 1,
    kRootTransform = 2,
    kChildObject = 3,
    kChildTransform = 4,
    kRootComponent = 5,
    kChildHolder = 6,
    kSceneAsset = 7,
    kGlobalManager = 8,
    kRenderSettingsLocal = 9,
    kLightmapSettingsLocal = 10,
    kNavMeshSettingsLocal = 11,
};

const std::vector<int64_t> kSharedLocals = {kPreloadData, kHeldTexture, kPreloadedAsset, kLooseTexture, kGate, kLateTexture};

// The IDs of a scene file's objects once loaded: the load gives the file one
// block of even IDs from the first ID on, in the order of the local identifiers.
struct LoadedScene
{
    int firstID = 0;
    int ID(int64_t local) const { return firstID + 2 * static_cast<int>(local) - 2 * static_cast<int>(kRootObject); }
};

class SceneLoadTest : public AsyncLoadingFixture
{
protected:
    // With a preload-data object at local 1 (or a plain asset when preloadData
    // is false) that lists an asset of this file, the held texture and the
    // texture of extra.assets, which nothing else loads.
    bool WriteShared(const std::string& name, bool preloadData = true, const std::vector<std::string>& bundles = {})
    {
        const int extraTexture = IDOf(kExtra, 1);
        return WriteFile(name, kSharedLocals, [&](const std::vector<int>& ids) {
            std::vector<Object*> objects;
            if (preloadData)
            {
                PreloadData* preload = static_cast<PreloadData*>(ProduceTestObject(kPreloadDataClassID, ids[0]));
                preload->m_Assets.push_back(PPtr<Object>(ids[2]));
                preload->m_Assets.push_back(PPtr<Object>(ids[1]));
                preload->m_Assets.push_back(PPtr<Object>(extraTexture));
                for (const std::string& bundle : bundles)
                    preload->m_Dependencies.push_back(ConstantString(bundle.c_str()));
                objects.push_back(preload);
            }
            else
            {
                objects.push_back(ProduceTestObject(kPMTestAssetClassID, ids[0]));
            }
            for (int index : {1, 3, 5})
            {
                TestTexture* texture = static_cast<TestTexture*>(ProduceTestObject(kTestTextureClassID, ids[index]));
                texture->m_Value = index;
                objects.push_back(texture);
            }
            PMTestAsset* asset = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[2]));
            asset->m_Value = 33;
            objects.push_back(asset);
            objects.push_back(ProduceTestObject(kTestGateAssetClassID, ids[4]));
            // In local order.
            return std::vector<Object*>{objects[0], objects[1], objects[4], objects[2], objects[5], objects[3]};
        }, {kExtra});
    }

    bool WriteExtra()
    {
        return WriteFile(kExtra, {1}, [](const std::vector<int>& ids) {
            return std::vector<Object*>{ProduceTestObject(kTestTextureClassID, ids[0])};
        });
    }

    // A root and a child game object, a component on each (the child's holds
    // the shared file's held texture), a scene asset and, optionally, one global
    // and three level managers.
    bool WriteScene(const std::string& name, const std::string& shared, bool managers)
    {
        std::vector<int64_t> locals = {kRootObject, kRootTransform, kChildObject, kChildTransform, kRootComponent, kChildHolder, kSceneAsset};
        if (managers)
            locals.insert(locals.end(), {kGlobalManager, kRenderSettingsLocal, kLightmapSettingsLocal, kNavMeshSettingsLocal});
        int heldTexture = IDOf(shared, kHeldTexture);
        return WriteFile(
            name, locals,
            [&](const std::vector<int>& ids) {
                GameObject* root = static_cast<GameObject*>(ProduceTestObject(kGameObjectClassID, ids[0]));
                Transform* rootTransform = static_cast<Transform*>(ProduceTestObject(kPMTestTransformClassID, ids[1]));
                GameObject* child = static_cast<GameObject*>(ProduceTestObject(kGameObjectClassID, ids[2]));
                Transform* childTransform = static_cast<Transform*>(ProduceTestObject(kPMTestTransformClassID, ids[3]));
                Vezod::Component* component = static_cast<Vezod::Component*>(ProduceTestObject(kPMTestComponentClassID, ids[4]));
                TestHolder* holder = static_cast<TestHolder*>(ProduceTestObject(kTestHolderClassID, ids[5]));
                PMTestAsset* asset = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[6]));
                root->SetName("Root");
                child->SetName("Child");
                root->SetSelfActiveInternal(true);
                child->SetSelfActiveInternal(true);
                GameObject::AddComponentInternal(*root, *rootTransform);
                GameObject::AddComponentInternal(*child, *childTransform);
                GameObject::AddComponentInternal(*root, *component);
                GameObject::AddComponentInternal(*child, *holder);
                childTransform->SetParentInternal(rootTransform);
                rootTransform->GetChildrenInternal().push_back(childTransform);
                holder->m_Target = PPtr<Object>(heldTexture);
                asset->m_Value = 77;
                asset->m_Reference = root;
                std::vector<Object*> objects = {root, rootTransform, child, childTransform, component, holder, asset};
                if (managers)
                {
                    for (int i = 7; i < 11; ++i)
                    {
                        static const ClassIDType kManagerClasses[] = {kTagManagerClassID, kTestRenderSettingsClassID,
                                                                      kTestLightmapSettingsClassID, kTestNavMeshSettingsClassID};
                        objects.push_back(ProduceTestObject(kManagerClasses[i - 7], ids[i]));
                    }
                }
                return objects;
            },
            {shared});
    }

    // Starts a load through the scene manager; the caller releases the job.
    PreloadManagerOperation* StartLoad(const std::string& scene, const std::string& shared, int buildIndex, SceneManager::LoadingMode mode,
                                       VezodScene** record = nullptr)
    {
        VezodScene* created = nullptr;
        AsyncOperation* operation = GetSceneManager().LoadSceneAsync(scene, shared, buildIndex, mode, false, &created);
        if (record != nullptr)
            *record = created;
        return dynamic_cast<PreloadManagerOperation*>(operation);
    }

    // The first ID of the scene's block, from its root transform.
    static LoadedScene SceneOf(const VezodScene& scene)
    {
        LoadedScene loaded;
        if (!scene.GetRoots().empty())
            loaded.firstID = scene.GetRoots()[0] - 2 * static_cast<int>(kRootTransform - kRootObject);
        return loaded;
    }

    static bool HasAwoken(int instanceID)
    {
        for (const AwakeRecord& record : GetAwakeRecords())
        {
            if (!record.consistency && record.instanceID == instanceID)
                return true;
        }
        return false;
    }

    // The completion calls, without the loading thread's own.
    static std::vector<std::string> CompletionCalls(RecordingLoadingServices& services)
    {
        std::vector<std::string> calls;
        for (const std::string& call : services.CallNames())
        {
            if (call != "GetDomain" && call != "AttachCurrentThread" && call != "DetachCurrentThread")
                calls.push_back(call);
        }
        return calls;
    }

    static int CountLoaded(int classID)
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(classID, found);
        int count = 0;
        for (Object* object : found)
        {
            if (object->GetClassID() == classID)
                ++count;
        }
        return count;
    }
};

struct AwakeCallbackRecord
{
    int sceneHandle;
    int mode;
    size_t queuedObjects;
    bool after;
};
std::vector<AwakeCallbackRecord> s_AwakeCallbacks;

size_t CountQueued(AwakeFromLoadQueue& queue)
{
    size_t count = 0;
    for (int group = 0; group < AwakeFromLoadQueue::kMaxQueues; ++group)
        count += queue.GetItemCount(group);
    return count;
}
void BeforeSceneAwake(int handle, AwakeFromLoadQueue& queue, int mode)
{
    s_AwakeCallbacks.push_back({handle, mode, CountQueued(queue), false});
}
void AfterSceneAwake(int handle, AwakeFromLoadQueue& queue, int mode)
{
    s_AwakeCallbacks.push_back({handle, mode, CountQueued(queue), true});
}
}  // namespace

// ---------------------------------------------------------------------------------
// The background load: assets integrated while the loading thread still reads,
// progress rising to 0.9, activation held back until scripts allow it, then one
// completion that awakes the scene by class group.

TEST_F(SceneLoadTest, SceneLoadsInTheBackgroundAndCompletesOnceActivationIsAllowed)
{
    ASSERT_TRUE(WriteExtra());
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    RecordingLoadingServices services;
    // Looked up before the load: a lookup takes the persistent manager's lock,
    // which the loading thread holds while it reads.
    const int heldTexture = IDOf(kShared, kHeldTexture), looseTexture = IDOf(kShared, kLooseTexture);
    const int extraTexture = IDOf(kExtra, 1);

    LoadGate::Get().Arm();
    VezodScene* scene = nullptr;
    PreloadManagerOperation* load = StartLoad("level1", kShared, 1, SceneManager::kLoadSceneSingle, &scene);
    ASSERT_NE(nullptr, load);
    load->SetAllowSceneActivation(false);
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning()) << "the thread starts with the next frame";
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(LoadGate::Get().WaitUntilReached()) << "the loading thread reads the shared assets";

    // The loading thread stands inside the shared-assets file, holding the
    // persistent manager's main mutex. Frames go on, and the textures read so
    // far are integrated and awoken in them while it waits there: in a later
    // frame, or already in the one that started the thread when the thread
    // read them before that frame's integration (which of the two is up to
    // the scheduler, so neither is asked for).
    int frames = PumpFrames([&] { return HasAwoken(heldTexture) && HasAwoken(looseTexture); }, 1000);
    ASSERT_GE(frames, 0) << "the textures read before the gate never awoke while the loading thread waited";
    EXPECT_NE(nullptr, Object::IDToPointer(heldTexture));
    float midway = load->GetProgress();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 0.9f);
    EXPECT_EQ(PreloadManagerOperation::kStatusQueued, load->GetStatus());
    EXPECT_FALSE(scene->IsLoaded());
    LoadGate::Get().Release();

    // Performed: 0.9, everything read integrated or waiting for the completion,
    // which activation holds back.
    float last = midway;
    bool rising = true;
    ASSERT_GE(PumpFrames([&] {
                  float now = load->GetProgress();
                  rising = rising && now >= last;
                  last = now;
                  return load->GetStatus() == PreloadManagerOperation::kStatusPerformed;
              }),
              0);
    PumpFrames([] { return false; }, 30);
    EXPECT_TRUE(rising) << "progress never falls";
    EXPECT_FLOAT_EQ(0.9f, load->GetProgress());
    EXPECT_FALSE(load->IsDone());
    EXPECT_FALSE(scene->IsLoaded());
    EXPECT_TRUE(HasAwoken(IDOf(kShared, kLateTexture)));
    EXPECT_TRUE(HasAwoken(IDOf(kShared, kPreloadedAsset)));
    EXPECT_TRUE(HasAwoken(extraTexture)) << "loaded only because the preload data lists it";
    EXPECT_TRUE(GetPreloadManager().IsLoadingOrQueued()) << "the unused-asset unload waits behind the scene";
    size_t awokenBeforeActivation = GetAwakeRecords().size();
    EXPECT_EQ(std::vector<std::string>{}, CompletionCalls(services));

    load->SetAllowSceneActivation(true);
    ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    EXPECT_TRUE(scene->IsLoaded());
    ASSERT_EQ(1u, scene->GetRoots().size());
    LoadedScene loaded = SceneOf(*scene);
    Transform* root = dynamic_cast<Transform*>(Object::IDToPointer(loaded.ID(kRootTransform)));
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, root->GetChildrenCount());
    TestHolder* holder = dynamic_cast<TestHolder*>(Object::IDToPointer(loaded.ID(kChildHolder)));
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(heldTexture, holder->m_Target.GetInstanceID());
    EXPECT_FALSE(root->IsPersistent()) << "scene objects are not persistent";
    EXPECT_EQ(1, GetSceneManager().GetLoadedBuildIndex());
    EXPECT_FALSE(GetSceneManager().IsLoadedFromAssetBundle());

    // The scene's objects awoke together at the completion, by class group:
    // the asset, then components and the child transform, the root transform last.
    std::vector<int> sceneAwakes;
    for (size_t i = awokenBeforeActivation; i < GetAwakeRecords().size(); ++i)
    {
        const AwakeRecord& record = GetAwakeRecords()[i];
        if (!record.consistency)
        {
            EXPECT_EQ(kPersistentManagerAwakeFromLoadMode, record.mode);
            sceneAwakes.push_back(record.instanceID);
        }
    }
    EXPECT_EQ((std::vector<int>{loaded.ID(kSceneAsset), loaded.ID(kChildTransform), loaded.ID(kRootComponent), loaded.ID(kRootTransform)}),
              sceneAwakes);

    // The single-mode completion in its order, the awake between input reset
    // and the render-buffer collection.
    std::vector<RecordingLoadingServices::Call> calls;
    for (const RecordingLoadingServices::Call& call : services.Calls())
        if (call.name != "GetDomain" && call.name != "AttachCurrentThread" && call.name != "DetachCurrentThread")
            calls.push_back(call);
    std::vector<std::string> names;
    for (const RecordingLoadingServices::Call& call : calls)
        names.push_back(call.name);
    EXPECT_EQ((std::vector<std::string>{"PauseVideoTextures", "UnloadGameScene", "ResetInput", "GarbageCollectRenderBuffers 0",
                                        "InvalidateState", "CollectGarbage", "UpdateAllRenderers", "ApplyQualitySettings",
                                        "DidFinishLoadingScene"}),
              names);
    ASSERT_EQ(9u, calls.size());
    EXPECT_EQ(awokenBeforeActivation, calls[2].awakeRecords);
    EXPECT_EQ(GetAwakeRecords().size(), calls[3].awakeRecords) << "every scene object awoke between the two";

    // The unused-asset unload queued behind a single-mode load: the texture the
    // scene holds stays, what nothing references goes; the files were unloaded
    // right after reading.
    ASSERT_GE(PumpFrames([] { return !GetPreloadManager().IsLoadingOrQueued(); }), 0);
    EXPECT_NE(nullptr, Object::IDToPointer(heldTexture));
    EXPECT_EQ(nullptr, Object::IDToPointer(looseTexture));
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf(kShared, kLateTexture)));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(kShared));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("level1"));
    load->Release();
}

// ---------------------------------------------------------------------------------
// What each mode loads of the scene's managers and how it completes.

TEST_F(SceneLoadTest, EachModeLoadsItsManagersAndRunsItsCompletion)
{
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteScene("managers", kShared, true));
    struct Case
    {
        const char* name;
        SceneManager::LoadingMode mode;
        int renderSettings, lightmapSettings, navMeshSettings;
        std::vector<std::string> completion;
    };
    const std::vector<std::string> kSingle = {"PauseVideoTextures", "UnloadGameScene", "ResetInput", "GarbageCollectRenderBuffers 0",
                                              "InvalidateState", "CollectGarbage", "UpdateAllRenderers", "ApplyQualitySettings",
                                              "DidFinishLoadingScene"};
    const std::vector<std::string> kMainData = {"ResetInput", "ApplyQualitySettings", "SyncParticleJobs", "UpdateAllRenderersInternal true"};
    const Case cases[] = {
        {"single", SceneManager::kLoadSceneSingle, 1, 1, 1, kSingle},
        {"additive", SceneManager::kLoadSceneAdditive, 0, 1, 1, {}},
        {"additive (5)", static_cast<SceneManager::LoadingMode>(5), 0, 1, 1, {}},
        {"first scene with the global data", SceneManager::kLoadSceneMainData, 1, 1, 1, kMainData},
        {"mode 3", SceneManager::kLoadSceneSingleLegacy, 1, 1, 1, {}},
    };
    s_AwakeCallbacks.clear();
    GlobalCallbacks::Get().beforeSceneAwake.Register(&BeforeSceneAwake);
    GlobalCallbacks::Get().afterSceneAwake.Register(&AfterSceneAwake);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLoadingServices services;
        s_AwakeCallbacks.clear();
        GetAwokenLevelManagers().clear();
        VezodScene* scene = nullptr;
        PreloadManagerOperation* load = StartLoad("managers", kShared, 2, c.mode, &scene);
        ASSERT_NE(nullptr, load);
        int handle = scene->GetHandle();
        ASSERT_GE(PumpFrames([&] { return load->IsDone() && !GetPreloadManager().IsLoadingOrQueued(); }), 0);
        EXPECT_EQ(0, CountLoaded(kTagManagerClassID)) << "a scene's global managers are never loaded";
        // Counted as they awoke: the unused-asset unload after a single-mode
        // load destroys managers that no context slot holds.
        const std::vector<int>& awoken = GetAwokenLevelManagers();
        EXPECT_EQ(c.renderSettings, std::count(awoken.begin(), awoken.end(), kTestRenderSettingsClassID));
        EXPECT_EQ(c.lightmapSettings, std::count(awoken.begin(), awoken.end(), kTestLightmapSettingsClassID));
        EXPECT_EQ(c.navMeshSettings, std::count(awoken.begin(), awoken.end(), kTestNavMeshSettingsClassID));
        EXPECT_EQ(c.completion, CompletionCalls(services));
        // Every mode awakes the scene between the two callback lists; mode 3
        // has no completion of its own, yet its objects must not be lost.
        ASSERT_EQ(2u, s_AwakeCallbacks.size());
        EXPECT_FALSE(s_AwakeCallbacks[0].after);
        EXPECT_TRUE(s_AwakeCallbacks[1].after);
        EXPECT_EQ(handle, s_AwakeCallbacks[0].sceneHandle);
        EXPECT_EQ(static_cast<int>(c.mode), s_AwakeCallbacks[1].mode);
        EXPECT_GT(s_AwakeCallbacks[0].queuedObjects, 0u);
        GameObject* root = dynamic_cast<GameObject*>(Object::IDToPointer(SceneOf(*scene).ID(kRootObject)));
        ASSERT_NE(nullptr, root) << "registered";
        EXPECT_TRUE(scene->IsLoaded());
        load->Release();
        dynamic_array<Object*> managers(kMemTempAlloc);
        Object::FindObjectsOfType(kLevelGameManagerClassID, managers);
        for (Object* manager : managers)
            DestroySingleObject(manager);
    }
    GlobalCallbacks::Get().beforeSceneAwake.Unregister(&BeforeSceneAwake);
    GlobalCallbacks::Get().afterSceneAwake.Unregister(&AfterSceneAwake);
}

TEST_F(SceneLoadTest, AdditiveLoadKeepsTheLoadedSceneAndAddsItsObjects)
{
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    ASSERT_TRUE(WriteScene("level2", kShared, false));
    VezodScene* first = nullptr;
    VezodScene* second = nullptr;
    PreloadManagerOperation* single = StartLoad("level1", kShared, 1, SceneManager::kLoadSceneSingle, &first);
    ASSERT_GE(PumpFrames([&] { return single->IsDone(); }), 0);
    RecordingLoadingServices services;
    PreloadManagerOperation* additive = StartLoad("level2", kShared, 2, SceneManager::kLoadSceneAdditive, &second);
    ASSERT_GE(PumpFrames([&] { return additive->IsDone(); }), 0);

    EXPECT_TRUE(first->IsLoaded());
    EXPECT_TRUE(second->IsLoaded());
    LoadedScene a = SceneOf(*first), b = SceneOf(*second);
    EXPECT_NE(a.firstID, b.firstID) << "each load has its own block of IDs";
    for (const LoadedScene& loaded : {a, b})
    {
        GameObject* root = dynamic_cast<GameObject*>(Object::IDToPointer(loaded.ID(kRootObject)));
        ASSERT_NE(nullptr, root);
        EXPECT_STREQ("Root", root->GetName());
    }
    EXPECT_EQ(1, GetSceneManager().GetLoadedBuildIndex()) << "an additive load leaves the loaded level";
    EXPECT_EQ(std::vector<std::string>{}, CompletionCalls(services));
    single->Release();
    additive->Release();
}

// An asset of the scene's file that something outside the scene names before
// the load (the resource list does for the first scene's file) is not held
// back for the completion: a time-sliced object of the scene that looks it up
// in its awake (a material its shader) finds it, and it stays one object.
TEST_F(SceneLoadTest, ATimeSlicedObjectFindsTheNamedSceneAssetItLooksUpInItsAwake)
{
    const int64_t kMaterial = 1, kNamedAsset = 2;
    ASSERT_TRUE(WriteFile("level1", {kMaterial, kNamedAsset}, [](const std::vector<int>& ids) {
        TestMaterial* material = static_cast<TestMaterial*>(ProduceTestObject(kTestMaterialClassID, ids[0]));
        PMTestAsset* asset = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[1]));
        material->m_Target = PPtr<Object>(ids[1]);
        asset->m_Value = 41;
        return std::vector<Object*>{material, asset};
    }));
    const int named = IDOf("level1", kNamedAsset);
    PreloadManagerOperation* load = StartLoad("level1", "", 1, SceneManager::kLoadSceneAdditive);
    ASSERT_NE(nullptr, load);
    ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);

    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(kTestMaterialClassID, materials);
    ASSERT_EQ(1u, materials.size());
    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(Object::IDToPointer(named));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(41, asset->m_Value);
    EXPECT_EQ(asset, static_cast<TestMaterial*>(materials[0])->m_TargetAtAwake) << "the awake read a second copy of the asset";
    EXPECT_EQ(1, CountLoaded(kPMTestAssetClassID));
    load->Release();
}

// ---------------------------------------------------------------------------------
// Scene changes: what survives a single-mode load and how the loaded level is named.

TEST_F(SceneLoadTest, SingleLoadKeepsDontDestroyOnLoadObjectsAndNamesTheLoadedLevel)
{
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    struct Case
    {
        const char* name;
        int buildIndex;
        bool fromBundle;
        const char* loadedName;
    };
    const Case cases[] = {{"built scene", 1, false, "previous"}, {"scene from an asset bundle", -1, true, "bundled scene"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLoadingServices services;
        GameObject* kept = CreateGameObjectWithHideFlags("Kept", true, 0, "Transform", nullptr);
        GameObject* dropped = CreateGameObjectWithHideFlags("Dropped", true, 0, "Transform", nullptr);
        ASSERT_TRUE(kept && dropped);
        int keptID = kept->GetInstanceID(), droppedID = dropped->GetInstanceID();
        GetSceneManager().DontDestroyOnLoad(*kept);
        GetSceneManager().SetLoadedSceneName("previous");
        GetSceneManager().SetLateBoundSceneName(c.fromBundle ? "bundled scene" : "");

        PreloadManagerOperation* load = StartLoad("level1", kShared, c.buildIndex, SceneManager::kLoadSceneSingle);
        ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);
        GameObject* survivor = dynamic_cast<GameObject*>(Object::IDToPointer(keptID));
        ASSERT_NE(nullptr, survivor);
        EXPECT_EQ(0, survivor->GetHideFlags() & 4) << "the flag that kept it was taken off again";
        EXPECT_EQ(nullptr, Object::IDToPointer(droppedID));
        EXPECT_EQ(c.buildIndex, GetSceneManager().GetLoadedBuildIndex());
        EXPECT_EQ(c.fromBundle, GetSceneManager().IsLoadedFromAssetBundle());
        EXPECT_EQ(c.loadedName, GetSceneManager().GetLoadedSceneName());
        EXPECT_EQ("", GetSceneManager().GetLateBoundSceneName());
        load->Release();
        ASSERT_GE(PumpFrames([] { return !GetPreloadManager().IsLoadingOrQueued(); }), 0);
        DestroyObjectHighLevel(survivor);
    }
}

// ---------------------------------------------------------------------------------
// Preload data that names asset bundles: the bundle manager's preload lists of
// those bundles are loaded with the scene.

namespace
{
class RecordingBundleCollector : public IAssetBundlePreloadCollector
{
public:
    RecordingBundleCollector() { SetAssetBundlePreloadCollector(this); }
    ~RecordingBundleCollector() override
    {
        StopPreloadManager();
        SetAssetBundlePreloadCollector(nullptr);
    }
    // Loading thread.
    void CollectPreloadData(const std::vector<std::string>& bundleNames, dynamic_array<int>& preloadIDs, bool includeOwnAssets) override
    {
        names = bundleNames;
        ownAssets = includeOwnAssets;
        preloadIDs.push_back(bundleAsset);
    }
    int bundleAsset = 0;
    std::vector<std::string> names;
    bool ownAssets = true;
};
}  // namespace

TEST_F(SceneLoadTest, PreloadDataOfTheBundlesTheSceneNamesIsLoadedWithIt)
{
    ASSERT_TRUE(WriteExtra());
    ASSERT_TRUE(WriteFile("bundle.assets", {1}, [](const std::vector<int>& ids) {
        return std::vector<Object*>{ProduceTestObject(kTestTextureClassID, ids[0])};
    }));
    ASSERT_TRUE(WriteShared(kShared, true, {"environment", "characters"}));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    RecordingBundleCollector collector;
    collector.bundleAsset = IDOf("bundle.assets", 1);
    PreloadManagerOperation* load = StartLoad("level1", kShared, 1, SceneManager::kLoadSceneAdditive);
    ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);
    EXPECT_EQ((std::vector<std::string>{"environment", "characters"}), collector.names);
    EXPECT_FALSE(collector.ownAssets);
    EXPECT_NE(nullptr, Object::IDToPointer(collector.bundleAsset));
    load->Release();
}

TEST_F(SceneLoadTest, LoadReleasedWithoutRunningLeavesItsSceneRecordFree)
{
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    VezodScene* scene = nullptr;
    PreloadManagerOperation* load = StartLoad("level1", kShared, 1, SceneManager::kLoadSceneAdditive, &scene);
    EXPECT_EQ(1, scene->GetPendingLoadCount()) << "held while the load may write into it";
    // Stopped before the loading thread ever started: the job never runs.
    GetPreloadManager().Stop();
    EXPECT_EQ(PreloadManagerOperation::kStatusQueued, load->GetStatus());
    load->Release();
    EXPECT_EQ(0, scene->GetPendingLoadCount());
    EXPECT_FALSE(scene->IsLoaded());
}

// ---------------------------------------------------------------------------------
// Bad input: the operation completes whatever the files hold; a scene file that
// cannot be read is reported with the persistent manager's message.

TEST_F(SceneLoadTest, LoadsCompleteWithMissingOrBrokenFilesAndReportTheSceneFilesError)
{
    ASSERT_TRUE(WriteShared(kShared));
    ASSERT_TRUE(WriteShared("nopreload.assets", false));
    ASSERT_TRUE(WriteScene("level1", kShared, false));
    ASSERT_TRUE(WriteScene("level_nopreload", "nopreload.assets", false));
    ASSERT_TRUE(WriteScene("too_new", kShared, false));
    {
        // The format version is the third big-endian word of the header.
        FILE* file = fopen(Path("too_new").c_str(), "r+b");
        ASSERT_NE(nullptr, file);
        const unsigned char version[4] = {0, 0, 0, 16};
        fseek(file, 8, SEEK_SET);
        fwrite(version, 1, 4, file);
        fclose(file);
        // Zeros: a header of format version 0.
        FILE* garbage = fopen(Path("garbage").c_str(), "wb");
        ASSERT_NE(nullptr, garbage);
        const unsigned char zeros[64] = {};
        fwrite(zeros, 1, sizeof(zeros), garbage);
        fclose(garbage);
        // Bytes of no format at all, as from a random generator (the version
        // word is a huge number).
        FILE* random = fopen(Path("random").c_str(), "wb");
        ASSERT_NE(nullptr, random);
        uint32_t state = 12345;
        for (int i = 0; i < 4096; ++i)
        {
            state = state * 1664525u + 1013904223u;
            fputc(static_cast<int>(state >> 24), random);
        }
        fclose(random);
    }
    struct Case
    {
        const char* name;
        const char* scene;
        const char* shared;
        size_t roots;
        const char* error;
    };
    const Case cases[] = {
        {"shared assets without preload data", "level_nopreload", "nopreload.assets", 1, nullptr},
        {"missing shared assets", "level1", "missing.assets", 1, nullptr},
        {"missing scene file", "missing_level", kShared, 0, "The scene 'missing_level' could not be loaded: the file does not exist."},
        {"scene file of a newer format", "too_new", kShared, 0,
         "Failed to load 'too_new' because its serialized file version is higher than what this version of Vezod supports."},
        {"scene file that is no serialized file", "garbage", kShared, 0, "Unknown error occurred while loading 'garbage'."},
        {"scene file of random bytes", "random", kShared, 0, "Unknown error occurred while loading 'random'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VezodScene* scene = nullptr;
        PreloadManagerOperation* load = StartLoad(c.scene, c.shared, 3, SceneManager::kLoadSceneAdditive, &scene);
        ASSERT_GE(PumpFrames([&] { return load->IsDone(); }), 0);
        EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
        EXPECT_TRUE(scene->IsLoaded()) << "the operation completes either way";
        EXPECT_EQ(c.roots, scene->GetRoots().size());
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error)) << log.Console();
            EXPECT_EQ(1u, log.Errors().size()) << log.Console();
        }
        else
        {
            EXPECT_TRUE(log.Errors().empty()) << log.Console();
        }
        load->Release();
    }
}
