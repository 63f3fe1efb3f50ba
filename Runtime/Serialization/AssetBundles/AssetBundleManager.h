// The registry of open asset bundles: by bundle name (what other bundles name as their
// dependencies) and by scene name (what a scene load by name resolves to), and the
// expansion of preload lists across dependent bundles.
//
// The manager does not own the bundles. Its tables change on the main thread (and on
// the loading thread when a cached bundle registers), while scene loads read them on the
// loading thread: one mutex guards them, and a preload collection holds it for its
// whole walk through the dependent bundles, so no bundle leaves the tables under it.
// The persistent manager is asked only after the mutex is released, so the two locks
// are never held in the opposite order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/Remapper.h"

class AssetBundle;

class AssetBundleManager
{
public:
    // One object to preload and where it lies.
    struct PreloadData
    {
        int instanceID;
        // File index -1 and local identifier 0 for an ID the persistent manager does not know.
        SerializedObjectIdentifier identifier;
        // -1 for a script (class 115), 0 for anything else: scripts load first.
        int sortKey;
    };
    // By sort key, then file index, then local identifier: scripts first, then the
    // objects of each file front to back.
    struct SortPreloadDataByIdentifier
    {
        bool operator()(const PreloadData& a, const PreloadData& b) const;
    };

    AssetBundleManager();
    ~AssetBundleManager();

    // Enters the bundle under its name (replacing an earlier bundle of that name), maps
    // the files of a bundle held in memory or in the cache in the "archive:/" handler,
    // and enters its scenes (a scene already registered keeps its bundle, with the
    // warning "Level '%s' is already registered with another AssetBundle").
    void RegisterAssetBundle(AssetBundle& bundle);
    // Removes the entry of the bundle's name (whichever bundle it points to) and the
    // bundle's scenes (those that point to it).
    void UnloadAssetBundle(AssetBundle& bundle);
    // Removes every entry that points to the bundle (a bundle object destroyed without
    // being unloaded must not stay in the tables).
    void ForgetAssetBundle(const AssetBundle& bundle);

    AssetBundle* FindAssetBundleByName(const char* name);
    AssetBundle* FindAssetBundleByScene(const std::string& sceneName);
    // The bundle path of a registered scene: "archive:/" + the bundle's prefix +
    // "BuildPlayer-" + the scene's name; empty when the scene is not registered.
    std::string GetAssetBundleScenePath(const std::string& sceneName);

    // Expands and orders a preload list. With dependencies: every listed object that a
    // registered dependency holds as an asset brings that bundle's preload runs for it,
    // through that bundle's own dependencies in turn; each ID is answered once. Without:
    // the list as it is (only its scripts when scriptsOnly is set). Either way sorted
    // by SortPreloadDataByIdentifier.
    void CollectPreloadData(const std::vector<ConstantString>& dependencies, dynamic_array<int>& instanceIDs, bool scriptsOnly);

    size_t GetBundleCountByName();
    size_t GetBundleCountByScene();

private:
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    typedef std::vector<std::pair<ConstantString, AssetBundle*> > BundlesByName;
    typedef std::map<std::string, AssetBundle*> BundlesByScene;

    BundlesByName::iterator LowerBoundByName(const char* name);
    // The entry of exactly that name, or the end.
    BundlesByName::iterator FindByName(const char* name);
    void AddPreloadData(int instanceID, bool scriptsOnly, dynamic_array<PreloadData>& records);
    void SortAndWrite(dynamic_array<PreloadData>& records, dynamic_array<int>& instanceIDs);

    BundlesByName m_BundlesByName;
    BundlesByScene m_BundlesByScene;
    Mutex m_Mutex;
};

// The process-wide manager (made by the runtime start-up, destroyed by its cleanup).
AssetBundleManager& GetAssetBundleManager();
AssetBundleManager* GetAssetBundleManagerPtr();
