// vezod-bundle: opens an asset bundle four ways and prints what each gives.
//
//   vezod-bundle open RAWFILE WEBFILE [--asset NAME] [--type CLASS] [--url URL]
//     RAWFILE  the bundle as an uncompressed bundle file ("VezodRaw")
//     WEBFILE  the same bundle as a legacy web stream (either signature)
//   Each way prints the bundle's name, its asset names, its scenes with their paths,
//   the asset of that name loaded as that engine class (managed types stand for engine
//   classes until the scripting host exists), and the dependencies of every bundle an
//   AssetBundleManifest in the bundle lists. The bundle file is also opened a second
//   time while it is open, which must be refused. The stream is fed in 17 KB pieces
//   from another thread; the cache way writes the stream into the download cache (below
//   the XDG cache folder) under the URL and opens it from there.
//
// A way that gives no bundle says so, and why when the names of the bundle's files
// are the reason (the file, memory and stream ways open only files named as a
// bundle's; the cache way does not look at the names).
//
// Exits 0 when every way gave a bundle (and the second open was refused), 1 otherwise,
// 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/AssetBundles/AsyncCachedVezodWebStream.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tools/DataFolderBuilder/NativeClassTypes.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

namespace
{
const size_t kPieceSize = 17 * 1024;
const auto kWaitLimit = std::chrono::seconds(30);

struct Options
{
    std::string asset = "";
    std::string type = "Object";
    std::string url = "http://bundles.local/demo.vezod3d";
};

int Usage()
{
    fprintf(stderr, "usage: vezod-bundle open RAWFILE WEBFILE [--asset NAME] [--type CLASS] [--url URL]\n");
    return 2;
}

std::string Join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "-" : text;
}

void Print(const char* way, AssetBundle& bundle, const Options& options)
{
    printf("[%s] bundle %s, named \"%s\"\n", way, bundle.GetName(), bundle.m_AssetBundleName.c_str());
    std::vector<std::string> names;
    GetAllAssetNamesFromAssetBundle(bundle, names);
    printf("[%s] assets: %s\n", way, Join(names).c_str());
    std::vector<std::string> scenes;
    GetAllSceneNamesFromAssetBundle(bundle, scenes);
    if (scenes.empty())
        printf("[%s] scenes: -\n", way);
    for (const std::string& scene : scenes)
        printf("[%s] scene %s: %s\n", way, scene.c_str(), GetAssetBundleManager().GetAssetBundleScenePath(scene).c_str());
    if (!options.asset.empty())
    {
        int classID = Object::StringToClassID(options.type.c_str());
        Object* asset = LoadNamedObjectFromAssetBundle(bundle, options.asset, NativeClassTypeServices::TypeOf(classID));
        if (asset != nullptr)
            printf("[%s] %s as %s: %s \"%s\"\n", way, options.asset.c_str(), options.type.c_str(), Object::ClassIDToString(asset->GetClassID()),
                   asset->GetName());
        else
            printf("[%s] %s as %s: none\n", way, options.asset.c_str(), options.type.c_str());
    }
    std::vector<Object*> manifests;
    LoadAssetWithSubAssetFromAssetBundle(bundle, "", NativeClassTypeServices::TypeOf(kAssetBundleManifestClassID), manifests);
    for (Object* object : manifests)
    {
        AssetBundleManifest& manifest = static_cast<AssetBundleManifest&>(*object);
        std::vector<std::string> bundles;
        manifest.GetAllAssetBundles(bundles);
        for (const std::string& name : bundles)
        {
            std::vector<std::string> dependencies;
            manifest.CollectAllDependencies(name, dependencies);
            printf("[%s] manifest: %s depends on %s\n", way, name.c_str(), Join(dependencies).c_str());
        }
    }
}

bool WaitFor(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // One frame: the web streams, then the loads.
        VezodWebStream::UpdateAllVezodWebStreams();
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A stream fed from a thread of its own, as a download would feed it.
VezodWebStream* StreamFedInPieces(const std::vector<uint8_t>& bytes, const char* url)
{
    VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(url, Hash128(), 0);
    stream->Retain();
    std::thread feeder([&] {
        for (size_t at = 0; at < bytes.size(); at += kPieceSize)
            stream->FeedDownloadData(bytes.data() + at, uint32_t(std::min(kPieceSize, bytes.size() - at)), false);
        stream->FeedDownloadData(nullptr, 0, true);
    });
    WaitFor([&] { return stream->IsFinished(); });
    feeder.join();
    stream->WaitForThreadDecompression();
    return stream;
}

std::string Quoted(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size() && i < 3; ++i)
        text += (i ? ", \"" : "\"") + names[i] + "\"";
    return names.size() > 3 ? text + ", ..." : text;
}

// The files of the bundle file, in directory order (none when it is no container).
std::vector<std::string> FilesOfBundleFile(const std::string& path)
{
    std::vector<std::string> names;
    ArchiveStorageReader reader;
    FileEntryList entries;
    if (reader.Initialize(path.c_str()) == 0 && reader.Enumerate("", &entries, kFileEnumerateAll))
        for (const FileEntryInfo& entry : entries)
            names.push_back(entry.path);
    return names;
}

std::vector<std::string> FilesOfStream(VezodWebStream& stream)
{
    std::vector<std::string> names;
    if (FileStream* files = stream.GetFileStream())
        for (const FileStream::Data& data : files->GetFiles())
            names.push_back(data.name);
    return names;
}

// Why a way gave no bundle when the names of its files are the reason: the
// player opens a bundle file only when its first file is named as a bundle's,
// and a stream only when its files' names contain a bundle name. The builder
// and the archive command write whatever names they are given.
std::string NamingReason(const char* way, const std::vector<std::string>& names)
{
    if (names.empty())
        return "";
    if (strcmp(way, "file") == 0)
    {
        if (IsAssetBundleFilename(names.front()))
            return "";
        return ": its first file is \"" + names.front() +
               "\"; the first file of a bundle file must be named \"CAB...\", \"CustomAssetBundle...\" or \"BuildPlayer-...\"";
    }
    if (IsAssetBundleStreamFileList(names))
        return "";
    return ": its files are " + Quoted(names) +
           "; the first file's name must contain \"CAB\", \"CustomAssetBundle\" or \"BuildPlayer-\" (or the second's \"BuildPlayer-\")";
}

bool Way(const char* way, AssetBundle* bundle, const Options& options, const std::vector<std::string>& files)
{
    if (bundle == nullptr)
    {
        printf("[%s] no bundle%s\n", way, NamingReason(way, files).c_str());
        return false;
    }
    Print(way, *bundle, options);
    UnloadAssetBundle(*bundle, true);
    return true;
}

int Open(const std::string& raw, const std::string& web, const Options& options)
{
    bool ok = true;
    AssetBundle* file = ExtractAssetBundle(raw);
    if (file != nullptr)
    {
        Print("file", *file, options);
        AssetBundle* again = ExtractAssetBundle(raw);
        printf("[file] second open while open: %s\n", again == nullptr ? "refused" : "accepted");
        ok = again == nullptr;
        UnloadAssetBundle(*file, true);
    }
    else
    {
        printf("[file] no bundle%s\n", NamingReason("file", FilesOfBundleFile(raw)).c_str());
        ok = false;
    }

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!ReadBufferFromFile(bytes, web))
    {
        fprintf(stderr, "vezod-bundle: cannot read %s\n", web.c_str());
        return 1;
    }
    // Unpacked before the memory way, for the names of its files.
    std::vector<uint8_t> stream(bytes.begin(), bytes.end());
    VezodWebStream* fed = StreamFedInPieces(stream, nullptr);
    const std::vector<std::string> streamFiles = FilesOfStream(*fed);
    ok = Way("memory", ExtractAssetBundle(bytes.data(), bytes.size(), true), options, streamFiles) && ok;
    ok = Way("stream", ExtractAssetBundle(fed, options.url, true), options, streamFiles) && ok;
    fed->Release();

    // The cache: the stream writes the entry, the cached load opens it.
    GetCachingManager().SetCurrentCache("VezodBundleTool", uint64_t(1) << 32, false);
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    VezodWebStream* cached = StreamFedInPieces(stream, options.url.c_str());
    bool written = !cached->HasError() && !cached->GetCacheURL().empty();
    cached->Release();
    if (!written)
    {
        printf("[cache] the stream was not cached\n");
        return 1;
    }
    AsyncCachedVezodWebStream* load = GetCachingManager().LoadCached(options.url, Hash128(), 0);
    WaitFor([&] { return load->IsDone(); });
    if (!load->GetError().empty())
        printf("[cache] %s\n", load->GetError().c_str());
    ok = Way("cache", GetAssetBundleFromInstanceID(load->GetAssetBundleInstanceID()), options, {}) && ok;
    load->Release();
    return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[1]) != "open")
        return Usage();
    Options options;
    for (int i = 4; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (argument == "--asset")
            options.asset = argv[++i];
        else if (argument == "--type")
            options.type = argv[++i];
        else if (argument == "--url")
            options.url = argv[++i];
        else
            return Usage();
    }

    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    StartEngineServicesForTools(true);
    NativeClassTypeServices types;
    SetAssetBundleScriptingServices(&types);

    int result = Open(argv[2], argv[3], options);
    fflush(stdout);
    SetAssetBundleScriptingServices(nullptr);
    ReleasePreloadManager();
    return result;
}
