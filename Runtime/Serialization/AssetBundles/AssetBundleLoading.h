// Loading the assets of an open bundle: one asset by name and managed type, an asset
// with its sub-assets (every entry of one name, or of the whole bundle), the main asset,
// and the same in the background.
//
// Before an asset is handed out, every object of its preload run, expanded through the
// bundle's dependencies, is loaded: scripts first, the rest in file order. When a
// managed type decides which entries qualify, only their scripts are loaded before the
// test (so that each asset gets its right managed class) and the full run only for the
// entries that pass. Main thread; the background load reads on the loading thread.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/LoadOperation.h"

typedef struct _MonoObject MonoObject;

// The first asset of the name whose managed type matches, or null.
Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type);
// Appends every matching asset of the name (of the whole bundle when the name is empty),
// in container order.
void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type,
                                          std::vector<Object*>& objects);
// The main asset, or null (a main asset whose preload run is empty counts as none).
Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle);

// Loads the entry's expanded preload list (only its scripts when asked).
void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly);
// The type-filtered load over the entries [first, last).
void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::AssetMap::const_iterator first,
                               AssetBundle::AssetMap::const_iterator last, MonoObject* type, std::vector<Object*>& objects,
                               bool stopAtFirst);
// The objects a background load of the name must read (loadAll: the asset with its
// sub-assets; an empty name without loadAll: the main asset). Answers the main asset's
// instance ID for a main-asset load, else 0.
int CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& name, bool loadAll, dynamic_array<int>& list);

class LoadAssetBundleOperation : public LoadOperation
{
public:
    // Queued when there is anything to read; otherwise done at once. The caller holds
    // one reference.
    static LoadAssetBundleOperation* LoadAssetBundle(AssetBundle& bundle, const std::string& name, bool loadAll);
    // Loads the main asset's preload list at once; its instance ID, or 0.
    static int PreloadSyncAndGetMainObject(AssetBundle& bundle);
};
