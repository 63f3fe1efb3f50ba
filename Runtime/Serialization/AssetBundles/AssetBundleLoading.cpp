/*
 * Works out which objects an asset needs, then reads them at once or queues them for the loading
 * thread. AppendRun copies an entry's part of the preload table, the bundle manager expands and
 * sorts that list through the dependencies, and LoadListed reads what is not yet in memory. Typed
 * loads go through ProcessAssetBundleEntries, while background and main-asset loads share
 * CalculatePreloadAssetsAndObjectToLoad.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
bool IsLoaded(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

void AppendRun(const AssetBundle& bundle, const AssetBundle::AssetInfo& info, dynamic_array<int>& list)
{
    // Runs were checked against the table when the bundle was read.
    for (int32_t i = 0; i < info.preloadSize; ++i)
    {
        // A run with index 4 and size 3 takes entries 4, 5 and 6; in a table of six entries the
        // last is left out.
        size_t index = size_t(info.preloadIndex) + size_t(i);
        if (index < bundle.m_PreloadTable.size())
            list.push_back(bundle.m_PreloadTable[index].GetInstanceID());
    }
}

void LoadListed(const dynamic_array<int>& list)
{
    for (int instanceID : list)
    {
        // Tested just before each read, because the list may hold an ID twice and the first read
        // already brings the object in.
        if (instanceID != 0 && !IsLoaded(instanceID))
            ReadObjectFromPersistentManager(instanceID);
    }
}
}  // namespace

void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly)
{
    dynamic_array<int> list(kMemTempAlloc);
    AppendRun(bundle, info, list);
    // The whole run goes in even for scripts only, since the manager filters after it has followed
    // the dependencies.
    GetAssetBundleManager().CollectPreloadData(bundle.m_Dependencies, list, scriptsOnly);
    LoadListed(list);
}

void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::AssetMap::const_iterator first,
                               AssetBundle::AssetMap::const_iterator last, MonoObject* type, std::vector<Object*>& objects,
                               bool stopAtFirst)
{
    IAssetBundleScriptingServices* scripting = GetAssetBundleScriptingServices();
    MonoClass* wanted = scripting != nullptr ? scripting->ClassFromSystemTypeInstance(type) : nullptr;
    for (AssetBundle::AssetMap::const_iterator it = first; it != last; ++it)
    {
        const AssetBundle::AssetInfo& info = it->second;
        // The scripts first, so the asset gets the managed class it was built with.
        ForcePreload(bundle, info, true);
        int instanceID = info.asset.GetInstanceID();
        if (instanceID == 0 || scripting == nullptr)
            continue;
        Object* object = InstanceIDToObject(instanceID);
        MonoClass* klass = object != nullptr ? scripting->GetWrapperClass(*object) : nullptr;
        // A null type matches nothing. An entry that fails here has cost its scripts and the
        // object itself, but not its full run.
        if (klass == nullptr || wanted == nullptr || !scripting->IsSubclassOf(klass, wanted))
            continue;
        ForcePreload(bundle, info, false);
        objects.push_back(object);
        if (stopAtFirst)
            return;
    }
}

Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type)
{
    AssetBundle::Range range = bundle.GetPathRange(name);
    std::vector<Object*> objects;
    ProcessAssetBundleEntries(bundle, range.first, range.second, type, objects, true);
    return objects.empty() ? nullptr : objects.front();
}

void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type,
                                          std::vector<Object*>& objects)
{
    AssetBundle::Range range = name.empty() ? bundle.GetAll() : bundle.GetPathRange(name);
    ProcessAssetBundleEntries(bundle, range.first, range.second, type, objects, false);
}

int CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& name, bool loadAll, dynamic_array<int>& list)
{
    list.clear();
    if (!name.empty() || loadAll)
    {
        AssetBundle::Range range = name.empty() ? bundle.GetAll() : bundle.GetPathRange(name);
        for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
        {
            if (!IsLoaded(it->second.asset.GetInstanceID()))
                AppendRun(bundle, it->second, list);
            // Without loadAll the first entry decides alone: when it is loaded already the list
            // stays empty, and later entries of the same name are not tried.
            if (!loadAll)
                break;
        }
        // One call for all the runs gives the whole list a single order, scripts of every entry
        // first, instead of one order per entry.
        GetAssetBundleManager().CollectPreloadData(bundle.m_Dependencies, list, false);
        return 0;
    }
    const AssetBundle::AssetInfo& main = bundle.m_MainAsset;
    if (main.preloadSize == 0)
        return 0;
    int mainID = main.asset.GetInstanceID();
    // The ID comes back with an empty list, so a synchronous caller reads nothing and can still
    // resolve the asset.
    if (IsLoaded(mainID))
        return mainID;
    AppendRun(bundle, main, list);
    GetAssetBundleManager().CollectPreloadData(bundle.m_Dependencies, list, false);
    return mainID;
}

LoadAssetBundleOperation* LoadAssetBundleOperation::LoadAssetBundle(AssetBundle& bundle, const std::string& name, bool loadAll)
{
    // The list is swapped into an operation that outlives this call, so it does not use the
    // temporary label of the synchronous loads.
    dynamic_array<int> list(kMemDynamicArray);
    CalculatePreloadAssetsAndObjectToLoad(bundle, name, loadAll, list);
    LoadAssetBundleOperation* operation = new LoadAssetBundleOperation();
    if (list.empty())
    {
        // Nothing to read (the asset is in memory already, or the name matches nothing).
        operation->SetNoWorkToDo();
        return operation;
    }
    // The IDs must be in place before AddToQueue, since the loading thread may start on the
    // operation right away.
    operation->GetInstanceIDs().swap(list);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

int LoadAssetBundleOperation::PreloadSyncAndGetMainObject(AssetBundle& bundle)
{
    dynamic_array<int> list(kMemTempAlloc);
    int mainID = CalculatePreloadAssetsAndObjectToLoad(bundle, std::string(), false, list);
    if (mainID != 0)
        LoadListed(list);
    return mainID;
}

Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle)
{
    ForcePreload(bundle, bundle.m_MainAsset, true);
    // The list is collected a second time here, but LoadListed skips the scripts that the line
    // above has loaded.
    int mainID = LoadAssetBundleOperation::PreloadSyncAndGetMainObject(bundle);
    return mainID != 0 ? InstanceIDToObject(mainID) : nullptr;
}
