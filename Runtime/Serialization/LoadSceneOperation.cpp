#include "Runtime/Serialization/LoadSceneOperation.h"

#include <set>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/VezodScene.h"
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"

namespace
{
// Additive too; the scene manager has no name for it.
const SceneManager::LoadingMode kLoadSceneAdditiveLegacy = static_cast<SceneManager::LoadingMode>(5);
// Keeps an object out of the scene's game-object collection while the previous
// scene is unloaded.
const int kHideFlagDontUnloadWithScene = 4;
const float kSceneReadProgress = 0.9f;
const int kDelayedCallsAfterSceneLoad = 16;

bool IsAdditive(SceneManager::LoadingMode mode)
{
    return mode == SceneManager::kLoadSceneAdditive || mode == kLoadSceneAdditiveLegacy;
}

// An additive load brings the scene's level managers only where a scene adds
// to what is loaded (its lightmaps and navigation); render and scene settings
// stay those of the scenes already there.
bool IsLoadedInMode(int classID, SceneManager::LoadingMode mode)
{
    if (Object::IsDerivedFromClassID(classID, kGlobalGameManagerClassID))
        return false;
    if (IsAdditive(mode) && Object::IsDerivedFromClassID(classID, kLevelGameManagerClassID))
        return classID == kLightmapSettingsClassID || classID == kNavMeshSettingsClassID;
    return true;
}
}  // namespace

LoadSceneOperation::LoadSceneOperation(VezodScene& scene, const std::string& scenePath, SceneManager::LoadingMode mode,
                                       bool mustCompleteNextFrame)
    : m_Scene(&scene), m_ScenePath(scenePath), m_AssetPath(scene.GetAssetPath()), m_SceneHandle(scene.GetHandle()),
      m_BuildIndex(scene.GetBuildIndex()), m_PreloadInstanceIDs(kMemDynamicArray), m_AwakeQueue(kMemSerialization),
      m_LoadingMode(mode), m_AllowSceneActivation(true), m_ActivationStepTaken(false), m_MustCompleteNextFrame(mustCompleteNextFrame),
      m_Integrated(false)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // A job released without integrating (the manager stopped before it ran)
    // still holds the record.
    if (!m_Integrated)
    {
        if (SceneManager* sceneManager = GetSceneManagerPtr())
            sceneManager->AbandonSceneLoad(*m_Scene);
    }
}

// ---------------------------------------------------------------------------------
// Loading thread

void LoadSceneOperation::CollectPreloadData()
{
    if (m_AssetPath.empty())
        return;
    PersistentManager& manager = GetPersistentManager();
    int instanceID = manager.GetInstanceIDFromPathAndFileID(m_AssetPath, 1);
    Object* object;
    {
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr)
        object = manager.ReadObjectThreaded(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(kPreloadDataClassID))
        return;

    PreloadData& preload = static_cast<PreloadData&>(*object);
    m_PreloadInstanceIDs.reserve(preload.m_Assets.size());
    for (const PPtr<Object>& asset : preload.m_Assets)
        m_PreloadInstanceIDs.push_back(asset.GetInstanceID());
    IAssetBundlePreloadCollector* bundles = GetAssetBundlePreloadCollector();
    if (preload.m_Dependencies.empty() || bundles == nullptr)
        return;
    std::vector<std::string> names;
    for (const ConstantString& name : preload.m_Dependencies)
        names.emplace_back(name.c_str());
    bundles->CollectPreloadData(names, m_PreloadInstanceIDs, false);
}

void LoadSceneOperation::ChooseSceneObjects(dynamic_array<int64_t>& keptLocals, dynamic_array<int>& keptClassIDs, dynamic_array<int>& keptNotTimeSliced)
{
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<int64_t> locals(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    manager.Lock();
    manager.GetAllFileIDsAndClassIDsFromPath(m_ScenePath, locals, classIDs);
    for (size_t i = 0; i < locals.size(); ++i)
    {
        if (!IsLoadedInMode(classIDs[i], m_LoadingMode))
            continue;
        if (!IsTimeslicableAsset(classIDs[i]))
            keptNotTimeSliced.push_back(static_cast<int>(keptLocals.size()));
        keptLocals.push_back(locals[i]);
        keptClassIDs.push_back(classIDs[i]);
    }
    manager.Unlock();
}

void LoadSceneOperation::UnloadStreams()
{
    PersistentManager& manager = GetPersistentManager();
    for (const std::string* path : {&m_ScenePath, &m_AssetPath})
    {
        if (!path->empty() && !manager.HasMemoryOrCachedSerializedFile(*path))
            manager.UnloadStream(*path, true);
    }
}

void LoadSceneOperation::Perform()
{
    if (ISubstanceSystem* substance = GetSubstanceSystemPtr())
        substance->IncrementLoadCounter();
    PersistentManager& manager = GetPersistentManager();
    CollectPreloadData();

    // A scene file that cannot be read is reported, and the load goes on with
    // what could be read: games wait for the operation to finish either way.
    manager.Lock();
    std::string error = manager.GetLoadErrorMessageFromPath(m_ScenePath);
    // A file that is not there opens without a load error: said too, or a
    // load of a level the game does not ship completes as an empty scene
    // without a word.
    if (error.empty() && manager.GetSerializedFileInternal(m_ScenePath) == nullptr)
        error = Format("The scene '%s' could not be loaded: the file does not exist.", m_ScenePath.c_str());
    manager.Unlock();
    if (!error.empty())
        DebugStringToFile(error.c_str(), 0, __FILE__, __LINE__, kError);

    dynamic_array<int64_t> keptLocals(kMemTempAlloc);
    dynamic_array<int> keptClassIDs(kMemTempAlloc);
    dynamic_array<int> keptNotTimeSliced(kMemTempAlloc);
    ChooseSceneObjects(keptLocals, keptClassIDs, keptNotTimeSliced);

    LoadProgress progress;
    InitializeLoadProgress(progress, static_cast<int>(m_PreloadInstanceIDs.size() + keptLocals.size()));
    manager.LoadObjectsThreaded(m_PreloadInstanceIDs.data(), static_cast<int>(m_PreloadInstanceIDs.size()), progress);
    if (!m_AssetPath.empty())
        manager.LoadFileCompletelyThreaded(m_AssetPath, nullptr, nullptr, -1, false, progress);
    // Everything read so far awakes on its own and is integrated while the
    // scene file is read.
    manager.ExtractTimeSliceAwakeFromLoadQueue(GetTimeSliceQueue());

    manager.Lock();
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    instanceIDs.resize_initialized(keptLocals.size());
    manager.LoadFileCompletelyThreaded(m_ScenePath, keptLocals.data(), instanceIDs.data(), static_cast<int>(keptLocals.size()), true,
                                       progress);
    // Game objects, components and managers wait for the completion, where they
    // awake together in class order; everything else is integrated time-sliced.
    // So is an asset that kept its lasting file identity (something outside
    // the scene names it: a resource list's shader or clip): it awakes as a
    // load by path awakes it, and a time-sliced object that looks it up in its
    // awake (a material its shader) finds it instead of reading a second copy.
    // Game objects and components stay with the scene's, whose activation
    // relies on their awaking together.
    dynamic_array<int> awakeIDs(kMemTempAlloc);
    awakeIDs.reserve(keptNotTimeSliced.size());
    for (int position : keptNotTimeSliced)
    {
        const int instanceID = instanceIDs[position];
        SerializedObjectIdentifier lasting;
        const int classID = keptClassIDs[position];
        const bool sceneObject = Object::IsDerivedFromClassID(classID, kGameObjectClassID) ||
                                 Object::IsDerivedFromClassID(classID, kComponentClassID) ||
                                 Object::IsDerivedFromClassID(classID, kGameManagerClassID);
        if (sceneObject || !manager.InstanceIDToSerializedObjectIdentifier(instanceID, lasting))
            awakeIDs.push_back(instanceID);
    }
    manager.ExtractAwakeFromLoadQueue(awakeIDs.data(), static_cast<int>(awakeIDs.size()), m_AwakeQueue);
    manager.ExtractTimeSliceAwakeFromLoadQueue(GetTimeSliceQueue());
    UnloadStreams();
    manager.Unlock();

    SetProgress(kSceneReadProgress);
}

// ---------------------------------------------------------------------------------
// Main thread

bool LoadSceneOperation::IntegrateTimeSliced(int milliseconds)
{
    if (!LoadOperation::IntegrateTimeSliced(milliseconds))
        return false;
    if (m_ActivationStepTaken || GetStatus() != kStatusPerformed)
        return true;
    // One more step once everything is read and integrated: activation is
    // never in the same frame as the last time-sliced integration.
    m_ActivationStepTaken = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    SceneManager* sceneManager = GetSceneManagerPtr();
    if (sceneManager != nullptr)
        sceneManager->BeginIntegrateMainThread(m_Scene);
    LoadOperation::IntegrateMainThread();

    if (m_LoadingMode == SceneManager::kLoadSceneSingle)
        PlayerLoadSceneFromThread();
    else if (m_LoadingMode == SceneManager::kLoadSceneMainData)
        CompletePreloadMainData();
    else if (IsAdditive(m_LoadingMode))
        PostLoadSceneAdditive();
    else
        // The other modes have no completion of their own, but the objects read
        // for them wait in the awake queue outside the instance-ID map: left
        // there they would be lost with the queue, so they are registered and
        // awoken as an additive load does it.
        AwakeSceneObjects(false);

    for (size_t i = 0; i < m_AwakeQueue.GetItemCount(AwakeFromLoadQueue::kRootTransformQueue); ++i)
        m_Scene->AddRoot(m_AwakeQueue.GetItem(AwakeFromLoadQueue::kRootTransformQueue, i).instanceID);
    m_Integrated = true;
    if (sceneManager != nullptr)
        sceneManager->EndIntegrateMainThread();
    else
        m_Scene->SetLoaded(true);
    CleanupMemory();
    SetProgress(1.0f);
}

void LoadSceneOperation::CleanupMemory()
{
    m_PreloadInstanceIDs.clear_dealloc();
    m_AwakeQueue.Clear();
    FreeTimeSliceQueue();
}

void LoadSceneOperation::AwakeSceneObjects(bool loadManagers)
{
    m_AwakeQueue.RegisterObjectInstanceIDs();
    if (loadManagers)
        LoadManagers(&m_AwakeQueue);
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(m_SceneHandle, m_AwakeQueue, m_LoadingMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    GlobalCallbacks::Get().afterSceneAwake.Invoke(m_SceneHandle, m_AwakeQueue, m_LoadingMode);
}

void LoadSceneOperation::PostLoadSceneAdditive()
{
    AwakeSceneObjects(false);
}

void LoadSceneOperation::PlayerLoadSceneFromThread()
{
    SceneManager* sceneManager = GetSceneManagerPtr();
    // Objects that survive the scene change are hidden from the unload; those
    // that were hidden already keep their flag.
    std::vector<int> hidden;
    if (sceneManager != nullptr)
    {
        std::set<int> survivors;
        sceneManager->CollectDontDestroyOnLoadObjects(survivors);
        for (int instanceID : survivors)
        {
            Object* object = InstanceIDToObject(instanceID);
            if (object == nullptr || (object->GetHideFlags() & kHideFlagDontUnloadWithScene) != 0)
                continue;
            hidden.push_back(instanceID);
            object->SetHideFlags(object->GetHideFlags() | kHideFlagDontUnloadWithScene);
        }
    }
    PauseVideoTexturesForLoad();
    UnloadGameSceneForLoad();
    for (int instanceID : hidden)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontUnloadWithScene);
    }

    if (sceneManager != nullptr)
    {
        sceneManager->SetLoadedBuildIndex(m_BuildIndex);
        // A scene from an asset bundle has no build index: it is named by the
        // name it was asked for.
        if (m_BuildIndex < 0)
        {
            sceneManager->SetLoadedFromAssetBundle(true);
            sceneManager->SetLoadedSceneName(sceneManager->GetLateBoundSceneName());
            sceneManager->SetLateBoundSceneName(std::string());
        }
        else
        {
            sceneManager->SetLoadedFromAssetBundle(false);
        }
    }

    CompletePreloadManagerLoadScene();
    MessageData data;
    data.SetInt(m_BuildIndex);
    SendMessageToEveryone(kSceneWasLoaded, data);
    GlobalCallbacks::Get().sceneLoadCompleted.Invoke();
    DidFinishLoadingSceneForLoad();
}

void LoadSceneOperation::CompletePreloadManagerLoadScene()
{
    ResetInputForLoad();
    AwakeSceneObjects(true);
    // The scene is post-processed here; the player does nothing for it.
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    // The new scene starts from a clean state: no pooled render textures, no
    // cached render state, no repeated-message memory, a collected managed heap.
    GarbageCollectRenderBuffers(0);
    InvalidateGfxDeviceState();
    ClearRepeatingLogMessageState();
    CollectManagedGarbageForLoad();
    UpdateAllRenderers();
    if (GameManager* physics = GetGameManagerIfExists(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->Update(kDelayedCallsAfterSceneLoad);
    ApplyQualitySettingsForLoad();
}

void LoadSceneOperation::CompletePreloadMainData()
{
    ResetInputForLoad();
    DestroyLevelManagers();
    AwakeSceneObjects(true);
    if (GameManager* physics = GetGameManagerIfExists(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->Update(kDelayedCallsAfterSceneLoad);
    ApplyQualitySettingsForLoad();
    SyncParticleJobsForLoad();
    UpdateAllRenderersInternal(true);
}

// ---------------------------------------------------------------------------------
// The scene manager's host

namespace
{
class PreloadSceneLoadingHost : public ISceneLoadingHost
{
public:
    AsyncOperation* CreateLoadSceneOperation(VezodScene& scene, const std::string& path, SceneManager::LoadingMode mode,
                                             bool mustCompleteNextFrame) override
    {
        return new LoadSceneOperation(scene, path, mode, mustCompleteNextFrame);
    }
    void AddToQueue(AsyncOperation& operation) override
    {
        if (PreloadManagerOperation* job = dynamic_cast<PreloadManagerOperation*>(&operation))
            GetPreloadManager().AddToQueue(job);
    }
    void WaitForAllAsyncOperationsToComplete() override { GetPreloadManager().WaitForAllAsyncOperationsToComplete(); }
    AsyncOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptReferences) override
    {
        return ::CreateUnloadUnusedAssetsOperation(includeScriptReferences);
    }
    bool HasMemoryOrCachedSerializedFile(const std::string& path) override
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr && manager->HasMemoryOrCachedSerializedFile(path);
    }
};

PreloadSceneLoadingHost s_SceneLoadingHost;

void InstallSceneLoadingHostCallback(void*)
{
    InstallSceneLoadingHost();
}

void UninstallSceneLoadingHost(void*)
{
    if (GetSceneLoadingHost() == &s_SceneLoadingHost)
        SetSceneLoadingHost(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_SceneLoadingHostRegistration(InstallSceneLoadingHostCallback, UninstallSceneLoadingHost);
}  // namespace

void InstallSceneLoadingHost()
{
    SetSceneLoadingHost(&s_SceneLoadingHost);
}
