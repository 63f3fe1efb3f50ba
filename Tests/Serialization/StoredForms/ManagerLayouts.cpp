// The stored forms of the remaining game managers and bookkeeping objects:
// the scripting host's manager and its start-up method lists, the resource
// manager, preload data, asset bundles and their manifest, the network
// manager and views, the ads, analytics and cloud services settings, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// Two references in ascending instance ID order, as a set of references is
// stored.
std::vector<int32_t> Ascending(int32_t first, int32_t second)
{
    return {std::min(first, second), std::max(first, second)};
}

// Version 2: the game's scripts (a set), then the assembly names.
std::vector<Field> MonoManagerFields(Context& context)
{
    const std::vector<int32_t> scripts = Ascending(context.MakeID(kMonoScriptClassID), context.MakeID(kMonoScriptClassID));
    Field set = References("m_Scripts", "MonoScript", scripts);
    set.type = "set";
    return {set, Strings("m_AssemblyNames", {"VezodEngine.dll", "", "Assembly-CSharp.dll"})};
}

// Version 1: the name tables and alignment, the class records and alignment,
// the method records and alignment, the four order vectors, alignment.
std::vector<Field> RuntimeInitializeOnLoadManagerFields(Context&)
{
    auto classInfo = [](int32_t assembly, int32_t space, const char* name, int32_t methods, int32_t first, bool engine) {
        return Struct("data", "ClassInfo",
                      {Leaf("m_AssemblyNameIndex", "int", assembly), Leaf("m_NamespaceIndex", "int", space).Aligned(), String("m_ClassName", name).Aligned(),
                       Leaf("m_NumOfMethods", "int", methods), Leaf("m_MethodIndex", "int", first).Aligned(), Leaf("m_IsVezodClass", "bool", engine).Aligned()});
    };
    auto methodInfo = [](int32_t classIndex, const char* name, int32_t order) {
        return Struct("data", "ClassMethodInfo",
                      {Leaf("m_ClassIndex", "int", classIndex), String("m_MethodName", name).Aligned(), Leaf("m_OrderNumber", "int", order).Aligned()});
    };
    Field namespaces = Strings("m_NamespaceNames", {"", "Game"});
    namespaces.Aligned();
    Field classes = Array("m_ClassInfos", "vector", classInfo(0, 0, "", 0, 0, false), {classInfo(1, 1, "Boot", 2, 0, false)});
    classes.Aligned();
    Field methods = Array("m_ClassMethodInfos", "vector", methodInfo(0, "", 0), {methodInfo(0, "Early", 0), methodInfo(0, "Late", 1)});
    methods.Aligned();
    Field last = Ints("m_AfterMethodExecutionOrders", {1});
    last.Aligned();
    return {Strings("m_AssemblyNames", {"VezodEngine.dll", "Assembly-CSharp.dll"}),
            namespaces,
            classes,
            methods,
            Ints("m_BeforeVezodMethodExecutionOrders", {}),
            Ints("m_AfterVezodMethodExecutionOrders", {}),
            Ints("m_BeforeMethodExecutionOrders", {0}),
            last};
}

// The paths (in key order) with their objects, then the dependency records.
std::vector<Field> ResourceManagerFields(Context& context)
{
    const int32_t texture = context.MakeID(kTexture2DClassID);
    const int32_t material = context.MakeID(kMaterialClassID);
    auto entry = [](const char* path, int32_t object) { return Struct("data", "pair", {String("first", path), Ref("second", "Object", object)}); };
    auto dependency = [](int32_t object, const std::vector<int32_t>& dependencies) {
        return Struct("data", "ResourceManager_Dependency", {Ref("m_Object", "Object", object), References("m_Dependencies", "Object", dependencies)});
    };
    // Kept sorted by the object's instance ID.
    std::vector<Field> records;
    records.push_back(dependency(std::min(texture, material), {std::max(texture, material)}));
    records.push_back(dependency(std::max(texture, material), {}));
    return {Array("m_Container", "map", entry("", 0), {entry("materials/brick", material), entry("textures/brick", texture), entry("textures/brick", material)}),
            Array("m_DependentAssets", "vector", dependency(0, {}), records)};
}

std::vector<Field> PreloadDataFields(Context& context)
{
    return NamedObjectFields("") + std::vector<Field>{References("m_Assets", "Object", {context.MakeID(kMeshClassID), 0}),
                                                      Strings("m_Dependencies", {"shared", "textures/hd"})};
}

Field AssetInfo(const char* name, int32_t preloadIndex, int32_t preloadSize, int32_t asset)
{
    return Struct(name, "AssetInfo", {Leaf("preloadIndex", "int", preloadIndex), Leaf("preloadSize", "int", preloadSize), Ref("asset", "Object", asset)});
}

// Version 3: the preload table, the contents (in key order), the main asset,
// the compatibility value, the name, the dependencies and the scene flag,
// followed by alignment.
std::vector<Field> AssetBundleFields(Context& context)
{
    const int32_t mesh = context.MakeID(kMeshClassID);
    const int32_t material = context.MakeID(kMaterialClassID);
    auto entry = [](const char* path, Field info) {
        info.name = "second";
        return Struct("data", "pair", {String("first", path), info});
    };
    return NamedObjectFields("props") + std::vector<Field>{
                                            References("m_PreloadTable", "Object", {material, mesh, material}),
                                            Array("m_Container", "map", entry("", AssetInfo("", 0, 0, 0)),
                                                  {entry("assets/props/crate.mat", AssetInfo("", 0, 1, material)),
                                                   entry("assets/props/crate.mesh", AssetInfo("", 1, 2, mesh))}),
                                            AssetInfo("m_MainAsset", 1, 2, mesh),
                                            Leaf("m_RuntimeCompatibility", "unsigned int", 1),
                                            String("m_AssetBundleName", "props"),
                                            Strings("m_Dependencies", {"shared"}),
                                            Leaf("m_IsStreamedSceneAssetBundle", "bool", false).Aligned(),
                                        };
}

Field IntSet(const char* name, const std::vector<int32_t>& values)
{
    Field field = Ints(name, values);
    field.type = "set";
    return field;
}

// Version 1: the names, the bundles with variants and the infos, each in
// index order.
std::vector<Field> AssetBundleManifestFields(Context&)
{
    const uint8_t hash[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6};
    const uint8_t zero[16] = {};
    auto name = [](int32_t index, const char* text) { return Struct("data", "pair", {Leaf("first", "int", index), String("second", text)}); };
    auto info = [](int32_t index, const uint8_t (&bundleHash)[16], const std::vector<int32_t>& dependencies) {
        return Struct("data", "pair",
                      {Leaf("first", "int", index),
                       Struct("second", "AssetBundleInfo", {Hash("AssetBundleHash", bundleHash), IntSet("AssetBundleDependencies", dependencies)})});
    };
    return NamedObjectFields("AssetBundleManifest") +
           std::vector<Field>{Array("AssetBundleNames", "map", name(0, ""), {name(0, "shared"), name(1, "props.hd"), name(2, "props.sd")}),
                              IntSet("AssetBundlesWithVariant", {1, 2}),
                              Array("AssetBundleInfos", "map", info(0, zero, {}), {info(0, zero, {}), info(1, hash, {0}), info(2, hash, {0})})};
}

// The debug level, the send rate and the prefabs by asset identifier.
std::vector<Field> NetworkManagerFields(Context& context)
{
    auto guid = [](uint32_t first) {
        return Struct("first", "GUID",
                      {Leaf("data[0]", "unsigned int", first), Leaf("data[1]", "unsigned int", 0), Leaf("data[2]", "unsigned int", 0), Leaf("data[3]", "unsigned int", 7)});
    };
    auto entry = [&](uint32_t first, int32_t prefab) { return Struct("data", "pair", {guid(first), Ref("second", "GameObject", prefab)}); };
    return {Leaf("m_DebugLevel", "int", 1), Leaf("m_Sendrate", "float", 20),
            Array("m_AssetToPrefab", "map", entry(0, 0), {entry(0x10, context.MakeID(kGameObjectClassID)), entry(0x20, 0)})};
}

// The synchronisation mode, the observed component and the view identifier.
std::vector<Field> NetworkViewFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_StateSynchronization", "int", 2), Ref("m_Observed", "Component", context.MakeID(kTransformClassID)),
                                                         Struct("m_ViewID", "NetworkViewID", {Leaf("m_ID", "unsigned int", 12), Leaf("m_Type", "unsigned int", 1)})};
}

// Three flags and alignment, the platforms, the two game identifiers.
std::vector<Field> VezodAdsSettingsFields(Context&)
{
    return {Leaf("m_Enabled", "bool", true),
            Leaf("m_InitializeOnStartup", "bool", false),
            Leaf("m_TestMode", "bool", true).Aligned(),
            Leaf("m_EnabledPlatforms", "unsigned int", 0x900u),
            String("m_IosGameId", "12345").Aligned(),
            String("m_AndroidGameId", "67890").Aligned()};
}

std::vector<Field> VezodAnalyticsManagerFields(Context&)
{
    return {Leaf("m_Enabled", "bool", true), Leaf("m_InitializeOnStartup", "bool", true), Leaf("m_TestMode", "bool", false).Aligned(),
            String("m_TestEventUrl", "http://127.0.0.1/events").Aligned(), String("m_TestConfigUrl", "http://127.0.0.1/config").Aligned()};
}

// The cloud services and delayed call managers store nothing beyond their
// base, which stores nothing.
std::vector<Field> NothingStored(Context&)
{
    return {};
}

const StoredFormClass kManagerLayouts[] = {
    {"MonoManager", kMonoManagerClassID, MonoManagerFields},
    {"RuntimeInitializeOnLoadManager", kRuntimeInitializeOnLoadManagerClassID, RuntimeInitializeOnLoadManagerFields},
    {"ResourceManager", kResourceManagerClassID, ResourceManagerFields},
    {"PreloadData", kPreloadDataClassID, PreloadDataFields},
    {"AssetBundle", kAssetBundleClassID, AssetBundleFields},
    {"AssetBundleManifest", kAssetBundleManifestClassID, AssetBundleManifestFields},
    {"NetworkManager", kNetworkManagerClassID, NetworkManagerFields},
    {"NetworkView", kNetworkViewClassID, NetworkViewFields},
    {"VezodAdsSettings", kVezodAdsSettingsClassID, VezodAdsSettingsFields},
    {"VezodAnalyticsManager", kVezodAnalyticsManagerClassID, VezodAnalyticsManagerFields},
    {"CloudWebServicesManager", kCloudWebServicesManagerClassID, NothingStored},
    {"DelayedCallManager", kDelayedCallManagerClassID, NothingStored},
};
VEZOD_STORED_FORM_CLASSES(kManagerLayouts);
}  // namespace
