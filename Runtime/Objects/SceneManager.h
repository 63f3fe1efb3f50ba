// The scenes being loaded or loaded, the objects that survive scene changes, and
// the resolution of a scene name or build index to the files to load.
//
// The scene manager starts loads as queued operations of the loading pipeline
// and unloads scenes by destroying their roots. It sits below the loading
// pipeline, the build settings and the asset bundles, and reaches them through
// the two interfaces below, which those subsystems install. Main thread only.
#pragma once

#include <set>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/VezodScene.h"

class AsyncOperation;
class Object;

class SceneManager
{
public:
    // What the scene loader does with the scenes already loaded. The loader also
    // knows 3 to 5, which no caller of the player passes.
    enum LoadingMode : int32_t
    {
        kLoadSceneSingle = 0,
        kLoadSceneAdditive = 1,
        kLoadSceneMainData = 2,
        kLoadSceneSingleLegacy = 3
    };

    static constexpr int kFirstSceneHandle = 100;

    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Appends a new record (not loaded) and queues its load. The operation (null
    // when no loader is installed) carries one reference for the caller.
    AsyncOperation* LoadSceneAsync(const std::string& path, const std::string& assetPath, int buildIndex, LoadingMode mode,
                                   bool mustCompleteNextFrame, VezodScene** outScene);
    AsyncOperation* LoadSceneAsyncInto(VezodScene& scene, const std::string& path, LoadingMode mode, bool mustCompleteNextFrame);
    // Loads and waits for every queued operation; returns the record.
    VezodScene* LoadScene(const std::string& path, const std::string& assetPath, int buildIndex, LoadingMode mode);

    // Unloads the scene's objects (when loaded), tells the sceneUnloaded
    // callbacks and frees the record. Refused (false) for a scene that is not
    // listed, for the first scene loaded, and while a load still uses the record.
    bool UnloadScene(VezodScene* scene);
    // Keeps the record; true.
    bool UnloadSceneWithoutRemove(VezodScene& scene, bool destroyObjects);
    // Forgets every loaded scene and leaves its objects alive; loading ones stay.
    void UnloadAllScenesWithoutDestroyingGameObjects();

    VezodScene* GetScene(int handle) const;
    // Byte-for-byte equal paths only.
    VezodScene* FindSceneByPath(const std::string& path) const;
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }
    VezodScene* GetSceneAt(int index) const { return m_Scenes[index]; }

    // Bracket the main thread's integration of a loaded scene; the end marks it
    // loaded and releases the load's hold on the record.
    void BeginIntegrateMainThread(VezodScene* scene);
    void EndIntegrateMainThread();
    VezodScene* GetIntegratingScene() const { return m_IntegratingScene; }
    // For a load operation that ends without integrating its scene (failed or
    // cancelled): releases its hold on the record.
    void AbandonSceneLoad(VezodScene& scene);

    void DontDestroyOnLoad(Object& object);
    const dynamic_array<int>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }
    // Everything that must survive a single-mode load: the listed objects and
    // what they reference. IDs whose objects are gone leave the list.
    void CollectDontDestroyOnLoadObjects(std::set<int>& instanceIDs);

    // Set by the scene loader; read to name the loaded level.
    int GetLoadedBuildIndex() const { return m_LoadedBuildIndex; }
    void SetLoadedBuildIndex(int index) { m_LoadedBuildIndex = index; }
    bool IsLoadedFromAssetBundle() const { return m_LoadedFromAssetBundle; }
    void SetLoadedFromAssetBundle(bool fromBundle) { m_LoadedFromAssetBundle = fromBundle; }
    const std::string& GetLoadedSceneName() const { return m_LoadedSceneName; }
    void SetLoadedSceneName(const std::string& name) { m_LoadedSceneName = name; }
    const std::string& GetLateBoundSceneName() const { return m_LateBoundSceneName; }
    void SetLateBoundSceneName(const std::string& name) { m_LateBoundSceneName = name; }

private:
    int FindSceneIndex(const VezodScene* scene) const;
    static void DestroySceneRecord(VezodScene* scene);

    dynamic_array<VezodScene*> m_Scenes;
    int m_NextSceneHandle;
    VezodScene* m_IntegratingScene;
    dynamic_array<int> m_DontDestroyOnLoad;
    int m_LoadedBuildIndex;
    bool m_LoadedFromAssetBundle;
    std::string m_LoadedSceneName;
    std::string m_LateBoundSceneName;
};

SceneManager& GetSceneManager();
SceneManager* GetSceneManagerPtr();
// A static initialise and cleanup pair: the manager lives between them.
void StaticInitializeSceneManager(void* userData = nullptr);
void StaticDestroySceneManager(void* userData = nullptr);

// What the scene manager asks of the loading pipeline.
class ISceneLoadingHost
{
public:
    virtual ~ISceneLoadingHost() {}

    // A load operation of the path into the record; it answers
    // MustCompleteNextFrame with the flag. The caller gets one reference.
    virtual AsyncOperation* CreateLoadSceneOperation(VezodScene& scene, const std::string& path, SceneManager::LoadingMode mode,
                                                     bool mustCompleteNextFrame) = 0;
    // The preload manager's queue.
    virtual void AddToQueue(AsyncOperation& operation) = 0;
    virtual void WaitForAllAsyncOperationsToComplete() = 0;
    // One reference for the caller.
    virtual AsyncOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptReferences) = 0;
    // The persistent manager has the file in memory or in its cache.
    virtual bool HasMemoryOrCachedSerializedFile(const std::string& path) = 0;
};

// What the scene manager asks of the build settings and the asset bundles.
class ISceneDirectory
{
public:
    virtual ~ISceneDirectory() {}

    // The path of the scene of that name in a loaded asset bundle, or "".
    virtual std::string GetAssetBundleScenePath(const std::string& name) = 0;
    // The build index of the scene of that name, or -1.
    virtual int GetSceneIndex(const std::string& name) = 0;
    // The scene path of a build index, or "".
    virtual std::string GetScenePathName(int buildIndex) = 0;
};

// Null until installed; setting null uninstalls.
ISceneLoadingHost* GetSceneLoadingHost();
void SetSceneLoadingHost(ISceneLoadingHost* host);
ISceneDirectory* GetSceneDirectory();
void SetSceneDirectory(ISceneDirectory* directory);

// Resolves a scene (by name when buildIndex is -1) to its scene file, its
// shared-assets file and its build index; false (logged) when nothing provides it.
bool GetSceneAndAssetPath(const std::string& name, int buildIndex, std::string& scenePath, std::string& assetPath,
                          int& outBuildIndex);
bool GetHasLateBoundSceneFromAssetBundle(const std::string& name);
