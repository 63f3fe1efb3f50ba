// VezodEngine.AssetBundle, AssetBundleCreateRequest and AssetBundleManifest:
// opening bundles from files and bytes, loading their assets at once or in the
// background, unloading them, and the manifest's lists.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportAssetBundleBindings.h"
#include "Runtime/Bindings/Generated/ExportAssetBundleManifestBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleCreateRequest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"

using Bindings::Resolve;

namespace
{
typedef ReadOnlyScriptingObjectOfType<AssetBundle> AssetBundleHolder;
typedef ReadOnlyScriptingObjectOfType<AssetBundleManifest> ManifestHolder;

// The canonical form of a folder, empty when it does not exist.
std::string AssetBundleCanonicalPath(const std::string& path)
{
    // An empty path is turned away before realpath sees it. The empty string that comes back is
    // the same answer callers get for a path that does not exist.
    if (path.empty())
        return std::string();
    // realpath writes into the caller's buffer and takes no length, so the buffer needs the full
    // PATH_MAX bytes, the terminator included.
    char resolved[PATH_MAX];
    // realpath also fails on a loop of symbolic links or a folder that may not be searched. Those
    // cases end in the same empty string as a missing path, so callers cannot tell them apart.
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

// A plain text comparison, so both arguments must already be canonical. With folder "/data/game",
// the path "/data/game/a.bundle" passes. "/data/game2/a" fails because the character at index 10
// is '2' and not '/', and "/data/game" itself fails because the path must be longer than the
// folder.
bool AssetBundlePathIsInside(const std::string& path, const std::string& folder)
{
    // An empty folder is what AssetBundleCanonicalPath returns for a root that does not exist.
    // Without this test a comparison of zero characters would succeed, path[0] would be '/', and
    // any absolute path would count as inside.
    if (folder.empty())
        return false;
    // The root folder already ends in a slash, so the general test below would look for a second
    // one at index 1 and refuse "/a.bundle".
    if (folder == "/")
        return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A script may only open bundles the player itself provides or has stored: the
// data folder, the persistent-data folder and the caches. The path is resolved
// first, so ".." components and symbolic links cannot lead out of them.
bool IsAssetBundlePathAllowedForScripts(const std::string& path)
{
    std::string resolved = AssetBundleCanonicalPath(path);
    if (resolved.empty())
        return false;
    // The four folders are asked for again on each call and nothing is cached, so a folder created
    // or moved while the player runs is seen by the next check.
    const std::string roots[] = {
        GetAppDataPath(),
        GetPersistentDataPathApplicationSpecific(),
        GetTemporaryCachePathApplicationSpecific(),
        GetPlatformCachePath(),
    };
    for (const std::string& root : roots)
    {
        // The roots are resolved like the path. If a root is reached through a link, say
        // "/home/save" pointing to "/mnt/save", the resolved path begins with "/mnt/save" and
        // would not match the unresolved root. A root that does not exist becomes empty and
        // matches nothing.
        if (AssetBundlePathIsInside(resolved, AssetBundleCanonicalPath(root)))
            return true;
    }
    return false;
}
}  // namespace

// --- AssetBundleCreateRequest

MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(ScriptingObjectWithIntPtrField<AssetBundleCreateRequest> self)
{
    // The pointer is read from the managed object's field and tested here, so a wrapper that holds
    // no request gives a plain null result.
    AssetBundleCreateRequest* request = self.GetPtr();
    if (request == nullptr)
        return nullptr;
    // Does not wait: before the request integrates there is no bundle yet.
    return Scripting::ScriptingWrapperFor(request->GetAssetBundle());
}

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(ScriptingObjectWithIntPtrField<AssetBundleCreateRequest> self)
{
    if (AssetBundleCreateRequest* request = self.GetPtr())
        request->SetEnableCompatibilityChecks(false);
}

// --- AssetBundle, static members

MonoObject* AssetBundle_CUSTOM_CreateFromMemory(MonoArray* binary)
{
    if (binary == nullptr)
        return nullptr;
    // The elements are addressed with a size of 1 below, so the element count is also the number
    // of bytes.
    size_t size = scripting_array_length(binary);
    // The request copies the bytes, so the array may move or die afterwards.
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(scripting_array_element_ptr(binary, 0, 1), size);
    // The manager, the class and the new object are looked up in a chain in which a null is
    // carried forward. A failure at any step therefore ends in the single test of wrapper below.
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().assetBundleCreateRequest : nullptr;
    MonoObject* wrapper = klass != nullptr ? scripting_object_new(klass) : nullptr;
    if (wrapper == nullptr)
    {
        // No managed object took the request over, so the reference obtained with new has to be
        // given back here or the request would leak.
        request->Release();
        return nullptr;
    }
    // From here the managed object carries the request's pointer. The instance calls above read it
    // back through GetPtr.
    Bindings::SetIntPtrFieldOf(wrapper, request);
    return wrapper;
}

// Does the whole extraction inside the call and returns the bundle's own wrapper, where
// CreateFromMemory returns a request whose bundle comes later. The extraction is handed a pointer
// into the managed array, not a copy.
MonoObject* AssetBundle_CUSTOM_CreateFromMemoryImmediate(MonoArray* binary)
{
    if (binary == nullptr)
        return nullptr;
    size_t size = scripting_array_length(binary);
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(scripting_array_element_ptr(binary, 0, 1), size, true));
}

MonoObject* AssetBundle_CUSTOM_CreateFromFile(ICallString path)
{
    if (path.IsNull())
        return nullptr;
    std::string file = path.AsUTF8();
    // Existence is tested separately because IsAssetBundlePathAllowedForScripts also answers false
    // for a missing file. Testing it first lets the two failures report different messages.
    if (AssetBundleCanonicalPath(file).empty())
    {
        ErrorString(("AssetBundle.CreateFromFile: '" + file + "' does not exist.").c_str());
        return nullptr;
    }
    if (!IsAssetBundlePathAllowedForScripts(file))
    {
        ErrorString(("AssetBundle.CreateFromFile: '" + file +
                     "' is not inside the data folder, the persistent-data folder or the cache; it is not opened.").c_str());
        return nullptr;
    }
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(file));
}

// --- AssetBundle, instance members

MonoObject* AssetBundle_Get_Custom_PropMainAsset(AssetBundleHolder self)
{
    // Resolve gives null when the receiver is null or its native object is gone. The instance
    // calls below follow the same pattern: stop on null, otherwise work on the native bundle.
    AssetBundle* bundle = Resolve(self);
    return bundle != nullptr ? Scripting::ScriptingWrapperFor(LoadMainObjectFromAssetBundle(*bundle)) : nullptr;
}

ScriptingBool AssetBundle_CUSTOM_Contains(AssetBundleHolder self, ICallString name)
{
    AssetBundle* bundle = Resolve(self);
    if (bundle == nullptr)
        return 0;
    // Only A to Z are lowered: the keys were stored lowered the same way.
    std::string key = name.AsUTF8();
    for (char& c : key)
    {
        // Bytes of non-ASCII letters in UTF-8 lie outside A to Z and pass unchanged.
        // "Assets/Hero.PNG" becomes "assets/hero.png"; for 'H' the sum is 72 - 65 + 97 = 104,
        // which is 'h'.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // The lookup returns a pair of positions. Equal ends mean that no entry has this key, while a
    // key with several entries still gives one plain true.
    AssetBundle::Range range = bundle->GetPathRange(key);
    return Bindings::ToScripting(range.first != range.second);
}

// The old loading calls answer nothing, whatever the receiver.
MonoObject* AssetBundle_CUSTOM_Load(MonoObject*, ICallString, MonoObject*)
{
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject*, ICallString, MonoObject*)
{
    return nullptr;
}

MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject*, MonoObject*)
{
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsset_Internal(AssetBundleHolder self, ICallString name, MonoObject* type)
{
    AssetBundle* bundle = Resolve(self);
    // The name is handed on with its case unchanged; the lowering done in Contains is not repeated
    // here.
    return bundle != nullptr ? Scripting::ScriptingWrapperFor(LoadNamedObjectFromAssetBundle(*bundle, name.AsUTF8(), type)) : nullptr;
}

MonoArray* AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(AssetBundleHolder self, ICallString name, MonoObject* type)
{
    AssetBundle* bundle = Resolve(self);
    if (bundle == nullptr)
        return nullptr;
    // The loader fills a native list first, and the managed array is built afterwards, when the
    // number of objects is known.
    std::vector<Object*> objects;
    LoadAssetWithSubAssetFromAssetBundle(*bundle, name.AsUTF8(), type, objects);
    return Bindings::CreateScriptingArrayFromVezodObjects(objects, 0);
}

namespace
{
// A managed AssetBundleRequest owning the caller's reference of the operation.
// Its fields are found by name: their offsets differ between 32 and 64 bits.
MonoObject* AssetBundleRequestFor(const AssetBundleHolder& self, ICallString name, MonoObject* type, bool withSubAssets)
{
    AssetBundle* bundle = Resolve(self);
    if (bundle == nullptr)
        return nullptr;
    // The operation exists before its managed object does, so any failure from here on has to
    // release it before returning.
    LoadAssetBundleOperation* operation = LoadAssetBundleOperation::LoadAssetBundle(*bundle, name.AsUTF8(), withSubAssets);
    if (operation == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().assetBundleRequest : nullptr;
    MonoObject* request = klass != nullptr ? scripting_object_new(klass) : nullptr;
    MonoClassField* bundleField = klass != nullptr ? mono_class_get_field_from_name(klass, "m_AssetBundle") : nullptr;
    MonoClassField* pathField = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Path") : nullptr;
    MonoClassField* typeField = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Type") : nullptr;
    // The three fields are looked up and checked before anything is written. If the managed class
    // had no "m_Path", for example, the call would end here with null and no half-filled request
    // would reach a script.
    if (request == nullptr || bundleField == nullptr || pathField == nullptr || typeField == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The managed request now holds the operation's pointer. Nothing after this point returns
    // early, so the reference is neither released twice nor lost.
    Bindings::SetIntPtrFieldOf(request, operation);
    // Reference fields take the object itself; the store goes through the barrier.
    mono_field_set_value(request, bundleField, self.GetScriptingObject());
    // The script's own string object is stored here, not the UTF-8 copy that was given to the
    // operation.
    mono_field_set_value(request, pathField, name.GetScriptingString());
    mono_field_set_value(request, typeField, type);
    return request;
}
}  // namespace

MonoObject* AssetBundle_CUSTOM_LoadAssetAsync_Internal(AssetBundleHolder self, ICallString name, MonoObject* type)
{
    // The false is withSubAssets. The managed class that comes back is the same as for the call
    // with sub-assets, so the choice is known to the native operation and not to the request's
    // fields.
    return AssetBundleRequestFor(self, name, type, false);
}

MonoObject* AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(AssetBundleHolder self, ICallString name, MonoObject* type)
{
    return AssetBundleRequestFor(self, name, type, true);
}

void AssetBundle_CUSTOM_Unload(AssetBundleHolder self, ScriptingBool unloadAllLoadedObjects)
{
    // A receiver that does not resolve skips the unload. The script's flag is compared with zero,
    // so any nonzero value counts as true.
    if (AssetBundle* bundle = Resolve(self))
        UnloadAssetBundle(*bundle, unloadAllLoadedObjects != 0);
}

MonoArray* AssetBundle_CUSTOM_GetAllAssetNames(AssetBundleHolder self)
{
    AssetBundle* bundle = Resolve(self);
    if (bundle == nullptr)
        return nullptr;
    // The list starts empty and is passed by reference to be filled. It must live until the
    // conversion below has built the managed strings from it.
    std::vector<std::string> names;
    GetAllAssetNamesFromAssetBundle(*bundle, names);
    return Bindings::StringVectorToScripting(names);
}

MonoArray* AssetBundle_CUSTOM_GetAllScenePaths(AssetBundleHolder self)
{
    AssetBundle* bundle = Resolve(self);
    if (bundle == nullptr)
        return nullptr;
    std::vector<std::string> paths;
    GetAllScenePathsFromAssetBundle(*bundle, paths);
    return Bindings::StringVectorToScripting(paths);
}

// --- AssetBundleManifest

namespace
{
// The steps shared by the manifest's list calls; each caller supplies just the function that fills
// the names. That function runs before this one returns and is not kept, which is what lets
// callers capture their locals by reference.
template<class Collect>
MonoArray* ManifestList(const ManifestHolder& self, Collect collect)
{
    AssetBundleManifest* manifest = Resolve(self);
    if (manifest == nullptr)
        return nullptr;
    std::vector<std::string> names;
    collect(*manifest, names);
    return Bindings::StringVectorToScripting(names);
}
}  // namespace

MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundles(ManifestHolder self)
{
    return ManifestList(self, [](const AssetBundleManifest& m, std::vector<std::string>& names) { m.GetAllAssetBundles(names); });
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundlesWithVariant(ManifestHolder self)
{
    return ManifestList(self, [](const AssetBundleManifest& m, std::vector<std::string>& names) { m.GetAllAssetBundlesWithVariant(names); });
}

void AssetBundleManifest_CUSTOM_GetAssetBundleHash(ManifestHolder self, ICallString assetBundleName, Hash128& value)
{
    // The result goes out through the reference. When the manifest does not resolve, value keeps
    // whatever the caller had put there.
    if (AssetBundleManifest* manifest = Resolve(self))
        value = manifest->GetAssetBundleHash(assetBundleName.AsUTF8());
}

MonoArray* AssetBundleManifest_CUSTOM_GetDirectDependencies(ManifestHolder self, ICallString assetBundleName)
{
    // The lambda captures this string by reference. That holds because ManifestList calls it at
    // once, while the local is still alive; a list collected later would need its own copy.
    std::string name = assetBundleName.AsUTF8();
    return ManifestList(self, [&name](const AssetBundleManifest& m, std::vector<std::string>& names) { m.CollectDirectDependencies(name, names); });
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllDependencies(ManifestHolder self, ICallString assetBundleName)
{
    // The name is converted before the manifest is resolved, and the conversion result goes unused
    // if the receiver turns out to be null.
    std::string name = assetBundleName.AsUTF8();
    return ManifestList(self, [&name](const AssetBundleManifest& m, std::vector<std::string>& names) { m.CollectAllDependencies(name, names); });
}
