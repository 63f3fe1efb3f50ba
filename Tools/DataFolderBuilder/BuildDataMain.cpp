// vezod-build-data: writes one serialized file for a data folder.
//
//   vezod-build-data [options] OUTPUT
//     --version N            format version 2 to 15 (default 15)
//     --big-endian           metadata and object data big-endian
//     --no-type-trees        store no type trees (the engine version must then match)
//     --engine-version TEXT  default "5.2.0v3"
//     --platform N           target platform (default 2)
//     --external PATH[:GUID[:TYPE]]   an external reference (GUID: 32 hex digits); a
//                            PATH with a scheme ("archive:/...") keeps its colon
//     --script FILE:ID       a script type (local file index, local identifier)
//     --object ID:CLASS[:HEX[:SCRIPT]]  an object with the given stored bytes
//     --script-component ID:FILE:SCRIPT  a script component (enabled, on no game object)
//                            whose script is the asset SCRIPT of local file FILE (0 this
//                            file, N the Nth --external), stored with a type tree of its
//                            own holding its --field values (needs type trees, version 13 on)
//     --field ID:NAME:KIND:VALUE  a stored field of script component ID: KIND int, float,
//                            bool (true or false) or string (VALUE is the rest, colons too)
//     --check                reopen the written file with the player's reader
//   The global managers of a "mainData": every one the player loads except the
//   scripting host's below, with their defaults (the player, input, build and
//   quality settings at local identifiers 1 to 4, then the others, such as the
//   tags, graphics settings, time manager and delayed calls, in slot order):
//     --managers             add them
//     --scene PATH           a scene of the build settings, in build order (adds them)
//     --plugin NAME          a preloaded native plug-in (adds them)
//     --company NAME, --product NAME
//     --screen WxH           the default screen size
//     --windowed             the default screen mode is a window
//     --no-resolution-dialog the resolution dialog does not show
//     --quality N            the current quality level
//   Text assets, and the resource catalogue of a "mainData" (the manager listing what scripts
//   load by path, at local identifier 1, or right after the managers above and below):
//     --text-asset LOCAL:NAME:TEXT  a text asset (TEXT is the rest, colons too)
//     --texture LOCAL:CLASS:NAME:SOURCE[:SIZE][:mipmaps][:dxt]  a texture asset (Texture2D from a
//                            PNG or JPEG file or the generated "checker" or "spot", Cubemap
//                            "faces", Texture3D "gradient"; SIZE the generated side, default 16)
//     --mesh LOCAL:NAME:SHAPE[:SIZE]  a mesh asset: the generated "plane" (a floor facing +y,
//                            side SIZE, default 10) or "cube" (side SIZE, default 1)
//     --resource PATH:FILE:LOCAL    an entry of the catalogue: the object LOCAL of file FILE (0 this
//                            file, N the Nth --external) under PATH (stored with A-Z lowered)
//     --resource-dependency FILE:LOCAL:FILE:LOCAL  the first object needs the second loaded with it
//   The file of an asset bundle (written against the path it is loaded under):
//     --bundle-path PATH     that path (default "archive:/<name>/<name>" for OUTPUT's name)
//     --prefab LOCAL:NAME    a game object (LOCAL) with its transform (LOCAL+1)
//     --preload-data         a preload data object at local identifier 1
//     --asset-bundle NAME    the bundle's table of contents, at local identifier 1 (2
//                            after --preload-data), under that bundle name
//     --bundle-entry KEY:LOCAL[:LOCAL+LOCAL...]  an entry and the run loaded before it
//                            (default: the asset alone); LOCAL 0 names no asset
//     --bundle-main LOCAL[:LOCAL+LOCAL...]      the main asset and its run
//     --bundle-dependency NAME                  a bundle this one depends on
//     --scene-bundle         the bundle holds scenes: its entry keys are scene paths
//     --manifest-entry BUNDLE[:DEP+DEP...]      a bundle of the build's manifest (local
//                            identifier 100, listed as "assetbundlemanifest")
//   The scripting host's managers (the script manager and the initialise-on-load
//   manager, right after the global managers above, else at 1 and 2):
//     --assembly NAME        a script assembly of the Managed folder, in load order (adds them)
//     --initialize-on-load ASSEMBLY:NAMESPACE:CLASS:METHOD[:before]
//                            a static method to run after (or before) the first scene (adds them)
//
// Exits 0 when the file was written (and, with --check, opened again).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/ResourceCatalogueWriter.h"
#include "Tools/DataFolderBuilder/ScriptComponentWriter.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Tools/DataFolderBuilder/ScriptManagersWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
struct ObjectArgument
{
    long long identifier = 0;
    int classID = 0;
    std::vector<uint8_t> bytes;
    int scriptIndex = -1;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long value = strtoul(pair, &end, 16);
        if (*end != 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

struct ManagerArguments
{
    bool add = false;
    std::vector<std::string> scenes;
    std::vector<std::string> plugins;
    std::string company, product;
    int width = 0, height = 0;
    bool windowed = false;
    bool noResolutionDialog = false;
    int quality = -1;
};

// Managers are real engine objects: their classes are registered once.
void RegisterClassesOnce()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
}

// Answers the next free local identifier. With a resource catalogue of its own
// the file's resource manager is that one.
int64_t AddManagers(const ManagerArguments& arguments, bool withCatalogue, SerializedFileWriter& writer)
{
    RegisterClassesOnce();
    GlobalManagerSet managers;
    if (withCatalogue)
        managers.LeaveOut(ManagerContext::kResourceManager);
    managers.Build().m_Scenes = arguments.scenes;
    managers.Build().m_PreloadedPlugins = arguments.plugins;
    PlayerSettings& player = managers.Player();
    if (!arguments.company.empty())
        player.companyName = arguments.company;
    if (!arguments.product.empty())
        player.productName = arguments.product;
    if (arguments.width > 0 && arguments.height > 0)
    {
        player.defaultScreenWidth = arguments.width;
        player.defaultScreenHeight = arguments.height;
    }
    if (arguments.windowed)
        player.defaultIsFullScreen = false;
    if (arguments.noResolutionDialog)
        player.displayResolutionDialog = 0;
    if (arguments.quality >= 0)
        managers.Quality().m_CurrentQuality = arguments.quality;
    return managers.AddTo(writer, 1);
}

struct BundleArguments
{
    bool add = false;
    std::string path;
    std::vector<std::pair<long long, std::string>> prefabs;
    bool preloadData = false;
    std::string bundleName;
    bool hasBundle = false;
    struct Entry
    {
        std::string key;
        long long asset;
        std::vector<long long> run;
    };
    std::vector<Entry> entries;
    Entry main{"", 0, {}};
    std::vector<std::string> dependencies;
    bool scenes = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> manifest;
};

const long long kManifestLocal = 100;

// KEY:LOCAL[:LOCAL+LOCAL...]; the key may be left out (main asset).
bool ParseEntry(const std::string& text, bool withKey, BundleArguments::Entry& entry)
{
    std::vector<std::string> parts = Split(text, ':');
    size_t at = 0;
    if (withKey)
    {
        if (parts.size() < 2)
            return false;
        entry.key = parts[at++];
    }
    if (parts.size() <= at)
        return false;
    entry.asset = atoll(parts[at++].c_str());
    if (parts.size() > at)
    {
        for (const std::string& local : Split(parts[at], '+'))
            entry.run.push_back(atoll(local.c_str()));
    }
    else if (entry.asset != 0)
        entry.run.push_back(entry.asset);
    return true;
}

void StartPersistentManager()
{
    RegisterClassesOnce();
    InitPathNamePersistentManager();
}

// Every object of the bundle file, made under the instance IDs its locals have there.
bool WriteBundleFile(const BundleArguments& arguments, const std::string& output, const SerializedFileWriterOptions& options)
{
    std::vector<int64_t> locals;
    if (arguments.preloadData)
        locals.push_back(1);
    const int64_t bundleLocal = arguments.preloadData ? 2 : 1;
    if (arguments.hasBundle)
        locals.push_back(bundleLocal);
    for (const auto& prefab : arguments.prefabs)
    {
        locals.push_back(prefab.first);
        locals.push_back(prefab.first + 1);
    }
    if (!arguments.manifest.empty())
        locals.push_back(kManifestLocal);
    std::string name = GetLastPathNameComponent(output);
    std::string path = arguments.path.empty() ? "archive:/" + DeletePathNameExtension(name) + "/" + name : arguments.path;
    PersistentManager& manager = GetPersistentManager();
    auto idOf = [&](long long local) { return local == 0 ? 0 : manager.GetInstanceIDFromPathAndFileID(path, local); };
    return WriteFileWithFileReferences(path, output, locals, [&](const std::vector<int>& ids) {
        std::vector<Object*> objects;
        size_t next = 0;
        auto produce = [&](int classID) {
            Object* object = Object::Produce(classID, ids[next++], kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            return object;
        };
        if (arguments.preloadData)
            produce(kPreloadDataClassID);
        AssetBundle* bundle = arguments.hasBundle ? static_cast<AssetBundle*>(produce(kAssetBundleClassID)) : nullptr;
        for (const auto& prefab : arguments.prefabs)
        {
            Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(produce(kGameObjectClassID));
            Transform* transform = static_cast<Transform*>(produce(kTransformClassID));
            if (gameObject == nullptr || transform == nullptr)
                return std::vector<Object*>();
            gameObject->SetName(prefab.second.c_str());
            gameObject->SetSelfActiveInternal(true);
            Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        }
        if (!arguments.manifest.empty())
        {
            AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(produce(kAssetBundleManifestClassID));
            manifest->SetName("AssetBundleManifest");
            std::vector<std::string> names;
            auto indexOf = [&](const std::string& bundleName) {
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == bundleName)
                        return int32_t(i);
                names.push_back(bundleName);
                manifest->GetAssetBundleNames().push_back({int32_t(names.size() - 1), ConstantString(bundleName.c_str())});
                return int32_t(names.size() - 1);
            };
            for (const auto& item : arguments.manifest)
            {
                AssetBundleManifest::AssetBundleInfo info;
                int32_t index = indexOf(item.first);
                for (const std::string& dependency : item.second)
                    info.AssetBundleDependencies.push_back(indexOf(dependency));
                manifest->GetAssetBundleInfos().push_back({index, info});
            }
            manifest->SortTables();
        }
        if (bundle != nullptr)
        {
            BundleContents contents;
            contents.name = DeletePathNameExtension(name);
            contents.bundleName = arguments.bundleName;
            contents.dependencies = arguments.dependencies;
            contents.streamedScene = arguments.scenes;
            auto entryOf = [&](const BundleArguments::Entry& entry) {
                BundleEntry result;
                result.key = entry.key;
                result.asset = idOf(entry.asset);
                for (long long local : entry.run)
                    result.preload.push_back(idOf(local));
                return result;
            };
            for (const BundleArguments::Entry& entry : arguments.entries)
                contents.entries.push_back(entryOf(entry));
            if (!arguments.manifest.empty())
                contents.entries.push_back(BundleEntry{"assetbundlemanifest", idOf(kManifestLocal), {idOf(kManifestLocal)}});
            contents.mainAsset = entryOf(arguments.main);
            FillAssetBundle(*bundle, contents);
        }
        return objects;
    }, {}, options);
}

struct ScriptManagerArguments
{
    bool add = false;
    std::vector<std::string> assemblies;
    std::vector<std::vector<std::string>> methods;
};

// Answers the next free local identifier.
int64_t AddScriptManagers(const ScriptManagerArguments& arguments, int64_t firstLocalIdentifier, SerializedFileWriter& writer)
{
    RegisterClassesOnce();
    ScriptManagerSet managers;
    managers.SetScriptAssemblies(arguments.assemblies);
    for (const std::vector<std::string>& method : arguments.methods)
        managers.AddInitializeOnLoadMethod(method[0], method[1], method[2], method[3], method.size() > 4 && method[4] == "before");
    return managers.AddTo(writer, firstLocalIdentifier);
}

struct ScriptComponentArgument
{
    long long identifier = 0;
    int scriptFile = 0;
    long long scriptLocal = 0;
    std::vector<ScriptFieldValue> fields;
};

// The script components go in with file references: the persistent manager
// knows the file being written (a placeholder of it with the externals, under
// the output's path) while they are added, so each script reference is stored
// relative to it, as the player resolves it.
bool AddScriptComponents(const std::vector<ScriptComponentArgument>& components, const std::vector<FileIdentifier>& externals,
                         const std::string& output, SerializedFileWriter& writer)
{
    if (components.empty())
        return true;
    StartPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    return AddWithFileReferences(output, output, externals, writer.GetOptions(), [&]() {
        for (const ScriptComponentArgument& component : components)
        {
            const std::string& scriptPath = component.scriptFile == 0 ? output : externals[component.scriptFile - 1].pathName;
            int instanceID = manager.GetInstanceIDFromPathAndFileID(output, component.identifier);
            MonoBehaviour* behaviour =
                static_cast<MonoBehaviour*>(Object::Produce(kMonoBehaviourClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
            if (behaviour == nullptr)
                return false;
            behaviour->SetEnabled(true);
            behaviour->SetScriptReferenceInternal(PPtr<MonoScript>(manager.GetInstanceIDFromPathAndFileID(scriptPath, component.scriptLocal)));
            bool added = AddScriptComponentWithFields(writer, *behaviour, component.identifier, component.fields, component.scriptFile,
                                                      component.scriptLocal, kTransferFileReferences);
            UnloadObject(behaviour);
            if (!added)
                return false;
        }
        return true;
    });
}

// FILE:LOCAL, FILE 0 this file or N the Nth --external.
bool ParseResourceObjectName(const std::string& file, const std::string& local, ResourceObjectName& name)
{
    char* end = nullptr;
    name.file = static_cast<int>(strtol(file.c_str(), &end, 10));
    if (file.empty() || *end != 0)
        return false;
    name.local = strtoll(local.c_str(), &end, 10);
    return !local.empty() && *end == 0;
}

int Usage()
{
    fprintf(stderr, "usage: vezod-build-data [--version N] [--big-endian] [--no-type-trees] [--engine-version TEXT] [--platform N]\n"
                    "                        [--external PATH[:GUID[:TYPE]]]... [--script FILE:ID]... [--object ID:CLASS[:HEX[:SCRIPT]]]...\n"
                    "                        [--script-component ID:FILE:SCRIPT]... [--field ID:NAME:KIND:VALUE]...\n"
                    "                        [--managers] [--scene PATH]... [--plugin NAME]... [--company NAME] [--product NAME]\n"
                    "                        [--screen WxH] [--windowed] [--no-resolution-dialog] [--quality N]\n"
                    "                        [--bundle-path PATH] [--prefab LOCAL:NAME]... [--preload-data] [--asset-bundle NAME]\n"
                    "                        [--bundle-entry KEY:LOCAL[:LOCAL+...]]... [--bundle-main LOCAL[:LOCAL+...]]\n"
                    "                        [--bundle-dependency NAME]... [--scene-bundle] [--manifest-entry BUNDLE[:DEP+...]]...\n"
                    "                        [--text-asset LOCAL:NAME:TEXT]... [--texture LOCAL:CLASS:NAME:SOURCE[:SIZE][:mipmaps][:dxt]]...\n"
                    "                        [--resource PATH:FILE:LOCAL]...\n"
                    "                        [--resource-dependency FILE:LOCAL:FILE:LOCAL]...\n"
                    "                        [--assembly NAME]... [--initialize-on-load ASSEMBLY:NAMESPACE:CLASS:METHOD[:before]]...\n"
                    "                        [--check] OUTPUT\n");
    return 2;
}

void StartRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
}

int CheckFile(const std::string& path)
{
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    int result = file->InitializeRead(path, noImages, 7168, 2, kNoTransferInstructionFlags);
    if (result == SerializedFile::kOpened)
        printf("%s: version %d, %s, %zu types, %zu objects, %zu externals\n", path.c_str(), file->GetFormatVersion(),
               file->IsBigEndian() ? "big-endian" : "little-endian", file->GetTypes().size(), file->GetObjects().size(),
               file->GetExternalRefs().size());
    else
        fprintf(stderr, "%s: the reader refused the file (%d)\n", path.c_str(), result);
    file->Release();
    return result == SerializedFile::kOpened ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    SerializedFileWriterOptions options;
    std::vector<ObjectArgument> objects;
    std::vector<ScriptComponentArgument> scriptComponents;
    std::vector<std::pair<int, long long>> scripts;
    std::vector<FileIdentifier> externals;
    std::string output;
    bool check = false;
    ManagerArguments managers;
    BundleArguments bundle;
    ScriptManagerArguments scriptManagers;
    std::vector<std::pair<long long, std::pair<std::string, std::string>>> textAssets;
    std::vector<std::pair<long long, TextureSpec>> textures;
    std::vector<std::pair<long long, MeshSpec>> meshes;
    ResourceCatalogue catalogue;
    bool addCatalogue = false;

    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--version" && hasValue)
            options.version = atoi(argv[++i]);
        else if (argument == "--big-endian")
            options.bigEndian = true;
        else if (argument == "--no-type-trees")
            options.typeTrees = false;
        else if (argument == "--engine-version" && hasValue)
            options.engineVersion = argv[++i];
        else if (argument == "--platform" && hasValue)
            options.targetPlatform = atoi(argv[++i]);
        else if (argument == "--check")
            check = true;
        else if (argument == "--managers")
            managers.add = true;
        else if (argument == "--scene" && hasValue)
        {
            managers.add = true;
            managers.scenes.push_back(argv[++i]);
        }
        else if (argument == "--plugin" && hasValue)
        {
            managers.add = true;
            managers.plugins.push_back(argv[++i]);
        }
        else if (argument == "--company" && hasValue)
            managers.company = argv[++i];
        else if (argument == "--product" && hasValue)
            managers.product = argv[++i];
        else if (argument == "--screen" && hasValue)
        {
            if (sscanf(argv[++i], "%dx%d", &managers.width, &managers.height) != 2 || managers.width <= 0 || managers.height <= 0)
                return Usage();
        }
        else if (argument == "--windowed")
            managers.windowed = true;
        else if (argument == "--no-resolution-dialog")
            managers.noResolutionDialog = true;
        else if (argument == "--quality" && hasValue)
            managers.quality = atoi(argv[++i]);
        else if (argument == "--bundle-path" && hasValue)
        {
            bundle.add = true;
            bundle.path = argv[++i];
        }
        else if (argument == "--prefab" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() != 2)
                return Usage();
            bundle.add = true;
            bundle.prefabs.push_back({atoll(parts[0].c_str()), parts[1]});
        }
        else if (argument == "--preload-data")
            bundle.add = bundle.preloadData = true;
        else if (argument == "--asset-bundle" && hasValue)
        {
            bundle.add = bundle.hasBundle = true;
            bundle.bundleName = argv[++i];
        }
        else if (argument == "--bundle-entry" && hasValue)
        {
            BundleArguments::Entry entry;
            if (!ParseEntry(argv[++i], true, entry))
                return Usage();
            bundle.entries.push_back(entry);
        }
        else if (argument == "--bundle-main" && hasValue)
        {
            if (!ParseEntry(argv[++i], false, bundle.main))
                return Usage();
        }
        else if (argument == "--bundle-dependency" && hasValue)
            bundle.dependencies.push_back(argv[++i]);
        else if (argument == "--scene-bundle")
            bundle.scenes = true;
        else if (argument == "--manifest-entry" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            bundle.add = true;
            bundle.manifest.push_back({parts[0], parts.size() > 1 ? Split(parts[1], '+') : std::vector<std::string>()});
        }
        else if (argument == "--assembly" && hasValue)
        {
            scriptManagers.add = true;
            scriptManagers.assemblies.push_back(argv[++i]);
        }
        else if (argument == "--initialize-on-load" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() < 4 || parts.size() > 5 || (parts.size() == 5 && parts[4] != "before"))
                return Usage();
            scriptManagers.add = true;
            scriptManagers.methods.push_back(parts);
        }
        else if (argument == "--text-asset" && hasValue)
        {
            std::string text = argv[++i];
            size_t first = text.find(':');
            size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
            if (second == std::string::npos)
                return Usage();
            textAssets.push_back({atoll(text.substr(0, first).c_str()), {text.substr(first + 1, second - first - 1), text.substr(second + 1)}});
        }
        else if (argument == "--resource" && hasValue)
        {
            // The path may hold colons: the last two fields are the file and the local.
            std::string text = argv[++i];
            size_t last = text.rfind(':');
            size_t before = last == std::string::npos || last == 0 ? std::string::npos : text.rfind(':', last - 1);
            ResourceCatalogue::Entry entry;
            if (before == std::string::npos ||
                !ParseResourceObjectName(text.substr(before + 1, last - before - 1), text.substr(last + 1), entry.object))
                return Usage();
            entry.path = text.substr(0, before);
            addCatalogue = true;
            catalogue.entries.push_back(entry);
        }
        else if (argument == "--resource-dependency" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            ResourceObjectName owner, dependency;
            if (parts.size() != 4 || !ParseResourceObjectName(parts[0], parts[1], owner) || !ParseResourceObjectName(parts[2], parts[3], dependency))
                return Usage();
            addCatalogue = true;
            ResourceCatalogue::Record* record = nullptr;
            for (ResourceCatalogue::Record& existing : catalogue.records)
                if (existing.object.file == owner.file && existing.object.local == owner.local)
                    record = &existing;
            if (record == nullptr)
            {
                catalogue.records.push_back({owner, {}});
                record = &catalogue.records.back();
            }
            record->dependencies.push_back(dependency);
        }
        else if (argument == "--texture" && hasValue)
        {
            const std::string text = argv[++i];
            const size_t colon = text.find(':');
            TextureSpec spec;
            std::string error;
            char* end = nullptr;
            const long long local = colon == std::string::npos ? 0 : strtoll(text.substr(0, colon).c_str(), &end, 10);
            if (colon == std::string::npos || *end != 0 || !ParseTextureSpec(text.substr(colon + 1), spec, error))
            {
                fprintf(stderr, "--texture %s: %s\n", text.c_str(), error.empty() ? "needs LOCAL:CLASS:NAME:SOURCE" : error.c_str());
                return 2;
            }
            textures.push_back({local, spec});
        }
        else if (argument == "--mesh" && hasValue)
        {
            const std::string text = argv[++i];
            const size_t colon = text.find(':');
            MeshSpec spec;
            std::string error;
            char* end = nullptr;
            const long long local = colon == std::string::npos ? 0 : strtoll(text.substr(0, colon).c_str(), &end, 10);
            if (colon == std::string::npos || *end != 0 || !ParseMeshSpec(text.substr(colon + 1), spec, error))
            {
                fprintf(stderr, "--mesh %s: %s\n", text.c_str(), error.empty() ? "needs LOCAL:NAME:SHAPE" : error.c_str());
                return 2;
            }
            meshes.push_back({local, spec});
        }
        else if (argument == "--external" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            // A path with a scheme ("archive:/CAB-x/CAB-x", a bundle's file)
            // keeps its colon: what follows it is no GUID.
            if (parts.size() > 1 && !parts[1].empty() && parts[1][0] == '/')
            {
                parts[0] += ":" + parts[1];
                parts.erase(parts.begin() + 1);
            }
            FileIdentifier external;
            external.pathName = parts[0];
            if (parts.size() > 1)
                external.guid = StringToGUID(parts[1]);
            if (parts.size() > 2)
                external.type = atoi(parts[2].c_str());
            externals.push_back(external);
        }
        else if (argument == "--script" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() != 2)
                return Usage();
            scripts.push_back({atoi(parts[0].c_str()), atoll(parts[1].c_str())});
        }
        else if (argument == "--object" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            ObjectArgument object;
            if (parts.size() < 2)
                return Usage();
            object.identifier = atoll(parts[0].c_str());
            object.classID = atoi(parts[1].c_str());
            if (parts.size() > 2 && !ParseHex(parts[2], object.bytes))
                return Usage();
            if (parts.size() > 3)
                object.scriptIndex = atoi(parts[3].c_str());
            objects.push_back(object);
        }
        else if (argument == "--script-component" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() != 3)
                return Usage();
            ScriptComponentArgument component;
            component.identifier = atoll(parts[0].c_str());
            component.scriptFile = atoi(parts[1].c_str());
            component.scriptLocal = atoll(parts[2].c_str());
            scriptComponents.push_back(component);
        }
        else if (argument == "--field" && hasValue)
        {
            std::string text = argv[++i];
            std::vector<std::string> parts = Split(text, ':');
            if (parts.size() < 4)
                return Usage();
            // The value is everything after the third separator.
            size_t at = 0;
            for (int separators = 0; separators < 3; ++separators)
                at = text.find(':', at) + 1;
            ScriptComponentArgument* owner = nullptr;
            for (ScriptComponentArgument& component : scriptComponents)
                if (component.identifier == atoll(parts[0].c_str()))
                    owner = &component;
            ScriptFieldValue field;
            std::string error;
            if (owner == nullptr)
            {
                fprintf(stderr, "--field %s: no --script-component %s before it\n", text.c_str(), parts[0].c_str());
                return 2;
            }
            if (!ParseScriptFieldValue(parts[1], parts[2], text.substr(at), field, error))
            {
                fprintf(stderr, "--field %s: %s\n", text.c_str(), error.c_str());
                return 2;
            }
            owner->fields.push_back(field);
        }
        else if (argument.size() > 0 && argument[0] != '-' && output.empty())
            output = argument;
        else
            return Usage();
    }
    if (output.empty() || options.version < SerializedFile::kMinimumFormatVersion || options.version > SerializedFile::kCurrentFormatVersion)
        return Usage();
    for (const ScriptComponentArgument& component : scriptComponents)
    {
        if (component.scriptFile < 0 || static_cast<size_t>(component.scriptFile) > externals.size())
        {
            fprintf(stderr, "--script-component %lld: file %d is neither this file nor one of its %zu externals\n", component.identifier,
                    component.scriptFile, externals.size());
            return 2;
        }
    }
    if (!scriptComponents.empty() && (!options.typeTrees || options.version < 13))
    {
        fprintf(stderr, "script components with stored fields need type trees and format version 13 or later\n");
        return 2;
    }

    StartRuntime();
    if (bundle.add)
    {
        if (managers.add || scriptManagers.add || !objects.empty() || !scriptComponents.empty() || !textAssets.empty() || !textures.empty() ||
            addCatalogue)
            return Usage();
        StartPersistentManager();
        if (!WriteBundleFile(bundle, output, options))
        {
            fprintf(stderr, "could not write %s\n", output.c_str());
            return 1;
        }
        return check ? CheckFile(output) : 0;
    }
    SerializedFileWriter writer(options);
    int64_t nextLocal = 1;
    if (managers.add)
        nextLocal = AddManagers(managers, addCatalogue, writer);
    if (scriptManagers.add)
        nextLocal = AddScriptManagers(scriptManagers, nextLocal, writer);
    for (const ObjectArgument& object : objects)
    {
        // Raw objects carry no layout of their own: their stored type is a bare root.
        if (!writer.HasType(object.classID))
            writer.AddType(object.classID, nullptr);
        writer.AddObjectBytes(object.identifier, object.classID, object.classID, object.bytes.data(), object.bytes.size(),
                              static_cast<int16_t>(object.scriptIndex));
    }
    for (const auto& textAsset : textAssets)
    {
        RegisterClassesOnce();
        TextAsset* asset = static_cast<TextAsset*>(Object::Produce(kTextAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(textAsset.second.first.c_str());
        asset->SetScript(textAsset.second.second);
        writer.AddObject(*asset, textAsset.first);
        DestroySingleObject(asset);
    }
    for (const auto& texture : textures)
    {
        RegisterClassesOnce();
        std::string error;
        Object* made = MakeTexture(texture.second, error);
        if (made == nullptr)
        {
            fprintf(stderr, "--texture %lld: %s\n", texture.first, error.c_str());
            return 1;
        }
        writer.AddObject(*made, texture.first);
        DestroySingleObject(made);
    }
    for (const auto& mesh : meshes)
    {
        RegisterClassesOnce();
        std::string error;
        Object* made = MakeShapeMesh(mesh.second, error);
        if (made == nullptr)
        {
            fprintf(stderr, "--mesh %lld: %s\n", mesh.first, error.c_str());
            return 1;
        }
        writer.AddObject(*made, mesh.first);
        DestroySingleObject(made);
    }
    for (const std::pair<int, long long>& script : scripts)
        writer.AddScriptType(script.first, script.second);
    if (!AddScriptComponents(scriptComponents, externals, output, writer))
    {
        fprintf(stderr, "could not write the script components of %s\n", output.c_str());
        return 1;
    }
    if (addCatalogue)
    {
        StartPersistentManager();
        if (!AddResourceCatalogue(writer, nextLocal, catalogue, output, externals))
        {
            fprintf(stderr, "could not write the resource catalogue of %s: an object names a file that is neither this one nor an external\n",
                    output.c_str());
            return 1;
        }
    }
    for (const FileIdentifier& external : externals)
        writer.AddExternal(external);
    if (!writer.WriteToFile(output))
    {
        fprintf(stderr, "could not write %s\n", output.c_str());
        return 1;
    }
    return check ? CheckFile(output) : 0;
}
