/*
 * Keeps the open bundles in two indexes under one mutex, a vector sorted by name and a map by
 * scene, and uses the first to work out what must be loaded before an asset. RegisterAssetBundle
 * fills the indexes and maps the files of memory and cached bundles into the bundle file system.
 * CollectPreloadData follows dependencies from bundle to bundle by name, then filters and sorts
 * what it found. Both indexes hold plain pointers, so a bundle must leave them before it is
 * destroyed.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Scene loads reach the manager through the loading services.
class PreloadCollector : public IAssetBundlePreloadCollector
{
public:
    void CollectPreloadData(const std::vector<std::string>& bundleNames, dynamic_array<int>& preloadIDs, bool scriptsOnly) override
    {
        // The walk in the manager keeps a pointer to the list of names it is given, so this copy
        // has to live until the call returns.
        std::vector<ConstantString> names;
        names.reserve(bundleNames.size());
        for (const std::string& name : bundleNames)
            names.emplace_back(name.c_str(), kMemTempAlloc);
        GetAssetBundleManager().CollectPreloadData(names, preloadIDs, scriptsOnly);
    }
};

AssetBundleManager* gSingletonABManager = nullptr;
PreloadCollector s_PreloadCollector;

void CreateAssetBundleManager(void*)
{
    // GetAssetBundleManager may have made the manager before runtime initialization came here; it
    // is then kept, and only the collector is set again.
    if (gSingletonABManager == nullptr)
        gSingletonABManager = VEZOD_NEW_ALIGNED(AssetBundleManager, kMemManager, 16)();
    SetAssetBundlePreloadCollector(&s_PreloadCollector);
}

void DestroyAssetBundleManager(void*)
{
    // The collector is withdrawn before the manager goes, because a call through it would ask for
    // the manager again. One that somebody else has set is left in place.
    if (GetAssetBundlePreloadCollector() == &s_PreloadCollector)
        SetAssetBundlePreloadCollector(nullptr);
    if (gSingletonABManager != nullptr)
        VEZOD_DELETE(gSingletonABManager, kMemManager);
}

RegisterRuntimeInitializeAndCleanup s_AssetBundleManagerInitialization(CreateAssetBundleManager, DestroyAssetBundleManager, 1);

// Accepts null, so callers can pass the stream's answer on untested. For other kinds of file
// stream they go on to the cached stream.
bool IsMemoryFileStream(const FileStream* fileStream)
{
    return fileStream != nullptr &&
           (fileStream->GetType() == FileStream::kCompressedMemory || fileStream->GetType() == FileStream::kUncompressedMemory);
}
}  // namespace

AssetBundleManager& GetAssetBundleManager()
{
    if (gSingletonABManager == nullptr)
        CreateAssetBundleManager(nullptr);
    return *gSingletonABManager;
}

AssetBundleManager* GetAssetBundleManagerPtr()
{
    // Never creates the manager, so the answer is null until something else has made it.
    return gSingletonABManager;
}

// Orders by sort key, then file, then position in the file, which puts scripts first and the rest
// in file order. A script in file 5 comes before objects 40 and 900 of file 2, and 40 before 900.
bool AssetBundleManager::SortPreloadDataByIdentifier::operator()(const PreloadData& a, const PreloadData& b) const
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    if (a.identifier.serializedFileIndex != b.identifier.serializedFileIndex)
        return a.identifier.serializedFileIndex < b.identifier.serializedFileIndex;
    return a.identifier.localIdentifierInFile < b.identifier.localIdentifierInFile;
}

AssetBundleManager::AssetBundleManager()
{
}

AssetBundleManager::~AssetBundleManager()
{
}

// ---------------------------------------------------------------------------------
// Registration

AssetBundleManager::BundlesByName::iterator AssetBundleManager::LowerBoundByName(const char* name)
{
    // Finds the entry of the name or the place where it belongs: with "a" and "c" present, "b"
    // gives the position of "c". The vector must stay in strcmp order for this search to work.
    return std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name,
                            [](const std::pair<ConstantString, AssetBundle*>& entry, const char* key) { return strcmp(entry.first.c_str(), key) < 0; });
}

AssetBundleManager::BundlesByName::iterator AssetBundleManager::FindByName(const char* name)
{
    BundlesByName::iterator found = LowerBoundByName(name);
    // The lower bound is only a candidate, since for an absent name it points at the next greater
    // one.
    return found != m_BundlesByName.end() && found->first == name ? found : m_BundlesByName.end();
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle)
{
    std::vector<std::string> scenes;
    // The scene names are gathered before the mutex is taken, so the lock covers just the two
    // indexes.
    GetAllSceneNamesFromAssetBundle(bundle, scenes);
    {
        AutoLock lock(m_Mutex);
        if (!bundle.m_AssetBundleName.empty())
        {
            BundlesByName::iterator found = LowerBoundByName(bundle.m_AssetBundleName.c_str());
            // A later bundle of the same name takes the entry over. Otherwise the position found
            // is also the one that keeps the vector sorted.
            if (found != m_BundlesByName.end() && found->first == bundle.m_AssetBundleName)
                found->second = &bundle;
            else
                m_BundlesByName.insert(found, std::make_pair(bundle.m_AssetBundleName, &bundle));
        }
        for (const std::string& scene : scenes)
        {
            // For scenes the first bundle wins: insert leaves an existing entry alone, and the
            // second bundle only gets the warning.
            if (!m_BundlesByScene.insert(std::make_pair(scene, &bundle)).second)
                WarningString(Format("Level '%s' is already registered with another AssetBundle", scene.c_str()).c_str());
        }
    }

    // A bundle held in memory or in the cache is reached path by path; a bundle file
    // through its mounted archive.
    AssetBundleFileSystem* bundleFileSystem = GetAssetBundleFileSystem();
    FileStream* fileStream = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (IsMemoryFileStream(fileStream))
    {
        std::vector<FileStream::Data> files = fileStream->GetFiles();
        if (files.empty())
            return;
        // The first file's name gives the prefix for all files. GetAssetBundleScenePath derives
        // its prefix from the first name as well, so its scene paths match the ones mapped here.
        std::string prefix = GetAbsoluteAssetBundlePrefix(files.front().name);
        for (const FileStream::Data& data : files)
        {
            // A file without a real path has nothing to redirect to and gets no mapping.
            if (!data.path.empty())
                bundleFileSystem->AddPath(prefix + data.name, data.path);
        }
    }
    else if (bundle.m_CachedWebStream != nullptr)
    {
        const std::vector<std::string>& names = bundle.m_CachedWebStream->GetFileNames();
        if (names.empty())
            return;
        std::string prefix = GetAbsoluteAssetBundlePrefix(names.front());
        for (const std::string& name : names)
            bundleFileSystem->AddPath(prefix + name, AppendPathName(bundle.m_CachedWebStream->GetFolder(), name));
    }
}

void AssetBundleManager::UnloadAssetBundle(AssetBundle& bundle)
{
    std::vector<std::string> scenes;
    GetAllSceneNamesFromAssetBundle(bundle, scenes);
    AutoLock lock(m_Mutex);
    if (!bundle.m_AssetBundleName.empty())
    {
        BundlesByName::iterator found = FindByName(bundle.m_AssetBundleName.c_str());
        if (found != m_BundlesByName.end())
            m_BundlesByName.erase(found);
    }
    for (const std::string& scene : scenes)
    {
        BundlesByScene::iterator found = m_BundlesByScene.find(scene);
        // The scene may belong to another bundle that registered it first, and that entry must
        // stay.
        if (found != m_BundlesByScene.end() && found->second == &bundle)
            m_BundlesByScene.erase(found);
    }
}

// Searches both indexes by pointer and not by key, so it finds the bundle's entries whatever its
// name and scene list say by now. The cost is a full pass over each index.
void AssetBundleManager::ForgetAssetBundle(const AssetBundle& bundle)
{
    AutoLock lock(m_Mutex);
    // remove_if keeps the order of the remaining entries, so the vector stays sorted for the
    // binary search.
    m_BundlesByName.erase(std::remove_if(m_BundlesByName.begin(), m_BundlesByName.end(),
                                         [&](const std::pair<ConstantString, AssetBundle*>& entry) { return entry.second == &bundle; }),
                          m_BundlesByName.end());
    for (BundlesByScene::iterator it = m_BundlesByScene.begin(); it != m_BundlesByScene.end();)
    {
        // Erasing makes the iterator invalid, so the loop goes on from the one that erase returns.
        if (it->second == &bundle)
            it = m_BundlesByScene.erase(it);
        else
            ++it;
    }
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name)
{
    // The mutex covers the lookup only; the caller has to see to it that the bundle stays open
    // while the pointer is used.
    AutoLock lock(m_Mutex);
    BundlesByName::iterator found = FindByName(name ? name : "");
    return found != m_BundlesByName.end() ? found->second : nullptr;
}

AssetBundle* AssetBundleManager::FindAssetBundleByScene(const std::string& sceneName)
{
    AutoLock lock(m_Mutex);
    BundlesByScene::iterator found = m_BundlesByScene.find(sceneName);
    return found != m_BundlesByScene.end() ? found->second : nullptr;
}

size_t AssetBundleManager::GetBundleCountByName()
{
    AutoLock lock(m_Mutex);
    return m_BundlesByName.size();
}

size_t AssetBundleManager::GetBundleCountByScene()
{
    AutoLock lock(m_Mutex);
    return m_BundlesByScene.size();
}

// Builds the path under which a scene's file is reached in its bundle. The first file name, taken
// from the memory stream, the cached stream or the archive directory, gives the prefix, and scene
// "Level1" then adds "BuildPlayer-Level1". An unregistered scene gives an empty string.
std::string AssetBundleManager::GetAssetBundleScenePath(const std::string& sceneName)
{
    AutoLock lock(m_Mutex);
    BundlesByScene::iterator found = m_BundlesByScene.find(sceneName);
    if (found == m_BundlesByScene.end())
        return std::string();
    AssetBundle& bundle = *found->second;
    std::string first;
    FileStream* fileStream = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (IsMemoryFileStream(fileStream))
    {
        std::vector<FileStream::Data> files = fileStream->GetFiles();
        if (!files.empty())
            first = files.front().name;
    }
    else if (bundle.m_CachedWebStream != nullptr)
    {
        if (!bundle.m_CachedWebStream->GetFileNames().empty())
            first = bundle.m_CachedWebStream->GetFileNames().front();
    }
    else if (bundle.m_ArchiveReader != nullptr)
    {
        ArchiveStorageReader& reader = *bundle.m_ArchiveReader;
        // Until the directory is complete and has a node there is no name to derive the prefix
        // from, so the answer is empty.
        if (!reader.IsDirectoryComplete() || reader.GetDirectoryInfo().nodes.empty())
            return std::string();
        first = reader.GetDirectoryInfo().nodes[0].path;
    }
    return AppendPathName(GetAbsoluteAssetBundlePrefix(first), "BuildPlayer-" + sceneName);
}

// ---------------------------------------------------------------------------------
// Preload collection

void AssetBundleManager::AddPreloadData(int instanceID, bool scriptsOnly, dynamic_array<PreloadData>& records)
{
    PersistentManager& manager = GetPersistentManager();
    int classID = manager.GetSerializedClassID(instanceID);
    // The filter sits here, after the walk, so an object that is not a script can still lead to
    // scripts in other bundles.
    if (scriptsOnly && classID != kMonoScriptClassID)
        return;
    PreloadData record;
    record.instanceID = instanceID;
    // An ID without a place in a file gets one fixed identifier, so all such IDs sort together
    // within their group.
    if (!manager.InstanceIDToSerializedObjectIdentifier(instanceID, record.identifier))
        record.identifier = SerializedObjectIdentifier(-1, 0);
    // Scripts get the lower key and so come before everything else, whatever file they lie in.
    record.sortKey = classID == kMonoScriptClassID ? -1 : 0;
    records.push_back(record);
}

void AssetBundleManager::SortAndWrite(dynamic_array<PreloadData>& records, dynamic_array<int>& instanceIDs)
{
    std::sort(records.begin(), records.end(), SortPreloadDataByIdentifier());
    // The caller's list is replaced and may shrink or grow. The new slots need no initial value,
    // because the loop writes each of them.
    instanceIDs.resize_uninitialized(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        instanceIDs[i] = records[i].instanceID;
}

void AssetBundleManager::CollectPreloadData(const std::vector<ConstantString>& dependencies, dynamic_array<int>& instanceIDs,
                                            bool scriptsOnly)
{
    if (instanceIDs.empty())
        return;
    dynamic_array<PreloadData> records(kMemTempAlloc);
    if (dependencies.empty())
    {
        // Scripts only: kept in their order (duplicates too) before the sort.
        for (int instanceID : instanceIDs)
            AddPreloadData(instanceID, scriptsOnly, records);
        SortAndWrite(records, instanceIDs);
        return;
    }

    // The walk through the dependent bundles, under the manager's mutex: every ID once,
    // each bringing the preload runs of the first dependency that holds it as an asset,
    // walked in turn through that bundle's own dependencies. An explicit stack keeps a
    // long chain of dependencies off the thread's stack; the order of the visit does
    // not matter, because the records are sorted afterwards.
    std::set<int> visited;
    {
        // Held for the whole walk: the stack points into the dependency lists of registered
        // bundles, and none of these may leave the index meanwhile.
        AutoLock lock(m_Mutex);
        struct Pending
        {
            dynamic_array<int> ids;
            const std::vector<ConstantString>* dependencies;
        };
        std::vector<Pending> stack;
        auto push = [&stack](const dynamic_array<int>& ids, const std::vector<ConstantString>* names) {
            stack.push_back(Pending{dynamic_array<int>(kMemTempAlloc), names});
            // The IDs are copied because the caller reuses its scratch list for the next lookup.
            stack.back().ids.assign(ids.begin(), ids.end());
        };
        push(instanceIDs, &dependencies);
        dynamic_array<int> scratch(kMemTempAlloc);
        while (!stack.empty())
        {
            // Moved out before the pop, because pushes in the loop below can reallocate the stack
            // and would leave a reference into it dangling.
            Pending pending = std::move(stack.back());
            stack.pop_back();
            for (int instanceID : pending.ids)
            {
                // This also ends cycles: when two bundles depend on each other, an ID met for the
                // second time is not expanded again.
                if (!visited.insert(instanceID).second)
                    continue;
                for (const ConstantString& name : *pending.dependencies)
                {
                    BundlesByName::iterator found = FindByName(name.c_str());
                    // A dependency that is not registered is passed over, and the next name is
                    // tried.
                    if (found == m_BundlesByName.end())
                        continue;
                    scratch.clear();
                    if (!found->second->GetPreloadData(instanceID, scratch))
                        continue;
                    // If object 7 is an asset of bundle B with the run 7 and 8, both are pushed
                    // with B's dependencies. 7 is then skipped as visited, and 8 is looked up in
                    // the bundles B depends on.
                    push(scratch, &found->second->m_Dependencies);
                    break;
                }
            }
        }
    }
    // The mutex is free again here, so the persistent manager is not called while it is held.
    for (int instanceID : visited)
        AddPreloadData(instanceID, scriptsOnly, records);
    SortAndWrite(records, instanceIDs);
}
