/*
 * Keeps a list of scene records, queues loads into them through the installed loading host, and
 * resolves scene names or build indices to files. A load appends a record and takes a pending hold
 * on it; the hold ends in EndIntegrateMainThread or AbandonSceneLoad, and until then UnloadScene
 * refuses the record. Unloading reports the scene's handle to the sceneUnloaded callbacks while
 * the record still exists. The host and directory slots may be empty, in which case loads fail and
 * names resolve to nothing.
 */
#include "Runtime/Objects/SceneManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"

VEZOD_INTERFACE_SLOT(ISceneLoadingHost, s_SceneLoadingHost, GetSceneLoadingHost, SetSceneLoadingHost);
VEZOD_INTERFACE_SLOT(ISceneDirectory, s_SceneDirectory, GetSceneDirectory, SetSceneDirectory);

namespace
{
SceneManager* s_SceneManager = nullptr;

RegisterRuntimeInitializeAndCleanup s_SceneManagerCallbacks(StaticInitializeSceneManager, StaticDestroySceneManager);

void LogSceneWarning(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kWarning);
}

// Step 2 of the resolution: a scene of that name in a loaded asset bundle.
bool FindBundleScene(const std::string& name, std::string& scenePath)
{
    // Both slots are needed: the directory names the path, and the host confirms that the file
    // behind it is present. A path alone doesn't count as found.
    if (s_SceneDirectory == nullptr || s_SceneLoadingHost == nullptr)
        return false;
    scenePath = s_SceneDirectory->GetAssetBundleScenePath(name);
    return !scenePath.empty() && s_SceneLoadingHost->HasMemoryOrCachedSerializedFile(scenePath);
}
}  // namespace

SceneManager::SceneManager()
    : m_Scenes(kMemDynamicArray), m_NextSceneHandle(kFirstSceneHandle), m_IntegratingScene(nullptr), m_DontDestroyOnLoad(kMemDynamicArray),
      m_LoadedBuildIndex(-1), m_LoadedFromAssetBundle(false)
{
}

// Frees the records only; no scene objects are destroyed and no sceneUnloaded callback runs.
SceneManager::~SceneManager()
{
    for (VezodScene* scene : m_Scenes)
        DestroySceneRecord(scene);
    m_Scenes.clear();
}

void SceneManager::DestroySceneRecord(VezodScene* scene)
{
    VEZOD_DELETE(scene, kMemSceneManager);
}

// Compares pointers without reading through them, so null or a pointer that has left the list
// simply gives -1.
int SceneManager::FindSceneIndex(const VezodScene* scene) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] == scene)
            return static_cast<int>(i);
    }
    return -1;
}

AsyncOperation* SceneManager::LoadSceneAsync(const std::string& path, const std::string& assetPath, int buildIndex, LoadingMode mode,
                                             bool mustCompleteNextFrame, VezodScene** outScene)
{
    // Handles count up and aren't reused after an unload: the first record gets 100, the next 101.
    // The record is listed and handed to outScene before the operation is created, so both happen
    // even if that fails and null is returned.
    VezodScene* scene = VEZOD_NEW(VezodScene, kMemSceneManager)(m_NextSceneHandle++, path, assetPath, buildIndex);
    m_Scenes.push_back(scene);
    if (outScene != nullptr)
        *outScene = scene;
    return LoadSceneAsyncInto(*scene, path, mode, mustCompleteNextFrame);
}

AsyncOperation* SceneManager::LoadSceneAsyncInto(VezodScene& scene, const std::string& path, LoadingMode mode, bool mustCompleteNextFrame)
{
    if (s_SceneLoadingHost == nullptr)
    {
        DebugStringToFile(Format("Scene '%s' can't be loaded: no scene loader is installed", path.c_str()).c_str(), 0, __FILE__,
                          __LINE__, kError);
        return nullptr;
    }
    AsyncOperation* operation = s_SceneLoadingHost->CreateLoadSceneOperation(scene, path, mode, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    // Held until the operation ends its integration (or abandons the load).
    scene.AddPendingLoad();
    // The hold is taken before queueing, so from the moment the queue has the operation,
    // UnloadScene already refuses to free the record it writes into.
    s_SceneLoadingHost->AddToQueue(*operation);
    // Only the two single modes also request an unload of unused assets. Nothing here waits for
    // that operation, so its reference is given back at once.
    if (mode == kLoadSceneSingle || mode == kLoadSceneSingleLegacy)
    {
        AsyncOperation* unload = s_SceneLoadingHost->CreateUnloadUnusedAssetsOperation(true);
        if (unload != nullptr)
            unload->Release();
    }
    return operation;
}

// The record is returned even when no operation could be created, so a non-null result doesn't
// prove that the scene loaded; IsLoaded tells.
VezodScene* SceneManager::LoadScene(const std::string& path, const std::string& assetPath, int buildIndex, LoadingMode mode)
{
    VezodScene* scene = nullptr;
    AsyncOperation* operation = LoadSceneAsync(path, assetPath, buildIndex, mode, true, &scene);
    if (operation != nullptr)
    {
        s_SceneLoadingHost->WaitForAllAsyncOperationsToComplete();
        operation->Release();
    }
    return scene;
}

void SceneManager::BeginIntegrateMainThread(VezodScene* scene)
{
    m_IntegratingScene = scene;
}

// Does nothing beyond clearing the pointer when integration was begun with null. Otherwise this
// removes the one hold LoadSceneAsyncInto added, so it must not be paired with AbandonSceneLoad
// for the same load.
void SceneManager::EndIntegrateMainThread()
{
    if (m_IntegratingScene != nullptr)
    {
        m_IntegratingScene->SetLoaded(true);
        m_IntegratingScene->RemovePendingLoad();
    }
    m_IntegratingScene = nullptr;
}

void SceneManager::AbandonSceneLoad(VezodScene& scene)
{
    scene.RemovePendingLoad();
    // Another scene may be integrating at this moment; its bracket must stay intact.
    if (m_IntegratingScene == &scene)
        m_IntegratingScene = nullptr;
}

bool SceneManager::UnloadScene(VezodScene* scene)
{
    int index = FindSceneIndex(scene);
    if (index == -1)
        return false;
    // The test is on the position in the list, not the handle or build index. If a loaded A and a
    // loading B are listed and UnloadAllScenesWithoutDestroyingGameObjects forgets A, B moves to
    // position 0 and is refused from then on.
    if (index == 0)
    {
        LogSceneWarning(Format("Unloading the first loaded scene %s (index %d), is currently not supported", scene->GetPath().c_str(),
                               scene->GetBuildIndex()));
        return false;
    }
    // The pending operation writes into the record when it integrates; freeing it
    // now would leave the operation a dangling record.
    if (scene->GetPendingLoadCount() > 0)
    {
        LogSceneWarning(Format("Unloading the scene %s (index %d) is not possible while it is still loading", scene->GetPath().c_str(),
                               scene->GetBuildIndex()));
        return false;
    }
    // Taken out of the list first: a destroy handler that unloads the same scene
    // again then finds nothing to free.
    m_Scenes.erase(m_Scenes.begin() + index);
    if (scene->IsLoaded())
    {
        scene->UnloadSceneObjects();
        // The callbacks get a handle that GetScene no longer finds, since the record has left the
        // list. A scene that never finished loading is removed without notice.
        GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
    }
    DestroySceneRecord(scene);
    return true;
}

// The record stays listed, so its handle still resolves inside the callbacks. They run even when
// destroyObjects is false and the objects stay alive.
bool SceneManager::UnloadSceneWithoutRemove(VezodScene& scene, bool destroyObjects)
{
    if (!scene.IsLoaded())
        return true;
    if (destroyObjects)
        scene.UnloadSceneObjects();
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene.GetHandle());
    return true;
}

void SceneManager::UnloadAllScenesWithoutDestroyingGameObjects()
{
    dynamic_array<VezodScene*> forgotten(kMemTempAlloc);
    dynamic_array<VezodScene*> kept(kMemDynamicArray);
    for (VezodScene* scene : m_Scenes)
    {
        if (scene->IsLoaded())
            forgotten.push_back(scene);
        else
            kept.push_back(scene);
    }
    // The list is replaced before any callback runs, so callbacks see only the scenes that remain.
    m_Scenes.swap(kept);
    for (VezodScene* scene : forgotten)
    {
        GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
        DestroySceneRecord(scene);
    }
}

VezodScene* SceneManager::GetScene(int handle) const
{
    for (VezodScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

VezodScene* SceneManager::FindSceneByPath(const std::string& path) const
{
    for (VezodScene* scene : m_Scenes)
    {
        if (scene->GetPath() == path)
            return scene;
    }
    return nullptr;
}

void SceneManager::DontDestroyOnLoad(Object& object)
{
    // Stores the ID rather than a pointer, so the object may be destroyed without telling the
    // manager. Adding an object twice lists it twice, which the set in
    // CollectDontDestroyOnLoadObjects absorbs.
    m_DontDestroyOnLoad.push_back(object.GetInstanceID());
}

void SceneManager::CollectDontDestroyOnLoadObjects(std::set<int>& instanceIDs)
{
    instanceIDs.clear();
    size_t i = 0;
    while (i < m_DontDestroyOnLoad.size())
    {
        Object* object = InstanceIDToObject(m_DontDestroyOnLoad[i]);
        if (object == nullptr)
        {
            // The last ID fills the gap and i stays put so that it is checked too: with 5, 9, 12
            // and object 5 gone, the list becomes 12, 9 and 12 is looked up next. Order isn't
            // kept.
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        instanceIDs.insert(object->GetInstanceID());
        CollectPPtrs(*object, instanceIDs);
        ++i;
    }
}

// Valid only between StaticInitializeSceneManager and StaticDestroySceneManager; code that may run
// earlier has to use GetSceneManagerPtr and test for null.
SceneManager& GetSceneManager()
{
    return *s_SceneManager;
}

SceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void StaticInitializeSceneManager(void*)
{
    if (s_SceneManager == nullptr)
        s_SceneManager = VEZOD_NEW(SceneManager, kMemSceneManager)();
}

void StaticDestroySceneManager(void*)
{
    if (s_SceneManager != nullptr)
        VEZOD_DELETE(s_SceneManager, kMemSceneManager);
}

// Only a call with buildIndex -1 looks in the bundles, and a bundle scene wins over a
// build-settings scene of the same name. An explicit index goes straight to the directory and
// ignores the name except in the error text.
bool GetSceneAndAssetPath(const std::string& name, int buildIndex, std::string& scenePath, std::string& assetPath, int& outBuildIndex)
{
    scenePath.clear();
    assetPath.clear();
    outBuildIndex = -1;
    if (buildIndex == -1)
    {
        std::string bundlePath;
        if (FindBundleScene(name, bundlePath))
        {
            scenePath = bundlePath;
            assetPath = bundlePath + ".sharedAssets";
            if (s_SceneManager != nullptr)
                s_SceneManager->SetLateBoundSceneName(name);
            // outBuildIndex is still -1 here, which is how a caller can tell a bundle scene from a
            // build-settings one.
            return true;
        }
        buildIndex = s_SceneDirectory != nullptr ? s_SceneDirectory->GetSceneIndex(name) : -1;
    }
    std::string path = s_SceneDirectory != nullptr && buildIndex >= 0 ? s_SceneDirectory->GetScenePathName(buildIndex) : std::string();
    if (!path.empty())
    {
        scenePath = path;
        outBuildIndex = buildIndex;
        // The shared-assets name comes from the index, not the scene's path: index 3 gives
        // sharedassets3.assets.
        assetPath = Format("sharedassets%d.assets", buildIndex);
        return true;
    }
    DebugStringToFile(Format("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the asset "
                             "bundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                             name.c_str(), buildIndex)
                          .c_str(),
                      0, __FILE__, __LINE__, kError);
    return false;
}

bool GetHasLateBoundSceneFromAssetBundle(const std::string& name)
{
    std::string path;
    return FindBundleScene(name, path);
}
