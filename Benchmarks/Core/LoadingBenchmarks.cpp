// The memory manager's heaps under an asset load: a bundle of 64 serialized files is
// opened from its bytes, every asset in it is loaded in the background (the loading
// thread reads 63 files of 64 text assets each, 16 B to 1 KB, with every object,
// string and transfer buffer they need), the main thread integrates them frame by
// frame, and the bundle is unloaded with its assets (the main thread frees what the
// loading thread allocated). One iteration is that whole load/unload rhythm; run the
// binary of the commit before a change to the heaps beside the one after it.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace
{
const int kFiles = 64;
const int kAssetsPerFile = 64;
const char* const kCab = "CAB-loading64";

std::string ArchivePath(const std::string& file)
{
    return std::string("archive:/") + kCab + "/" + file;
}

std::string AssetFileName(int file)
{
    return std::string(kCab) + "." + std::to_string(file) + ".assets";
}

std::vector<uint8_t> ReadAndRemove(const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ReadBufferFromFile(bytes, path);
    unlink(path.c_str());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct LoadingBundle
{
    std::vector<uint8_t> stream;
    size_t textBytes = 0;
};

// The bundle's files: the first holds the AssetBundle object, whose container lists
// every text asset of the other 63 (one entry each, its run the asset alone). Sizes are
// spread evenly over their logarithm, as the blocks of a real load are. The texts are
// kept short: reading one checks every byte of it for UTF-8, and a load of long texts
// measured mostly that check, whose loop ran at half speed or full speed depending
// on where unrelated changes placed it (a short branch across a 32-byte boundary).
const LoadingBundle& GetLoadingBundle()
{
    static LoadingBundle s_Bundle;
    if (!s_Bundle.stream.empty())
        return s_Bundle;
    StartEngineServicesForTools(true);
    const std::string folder = std::string(VEZOD_BENCHMARK_TMP_FOLDER) + "/loading-benchmark-" + std::to_string(getpid());
    mkdir(VEZOD_BENCHMARK_TMP_FOLDER, 0755);
    mkdir(folder.c_str(), 0755);
    PersistentManager& manager = GetPersistentManager();
    std::mt19937 random(64);
    std::uniform_real_distribution<double> logSize(std::log(16.0), std::log(1024.0));

    std::vector<WebStreamFile> files(1);
    std::vector<std::string> externals;
    BundleContents contents;
    contents.name = kCab;
    contents.bundleName = "loading64";
    for (int file = 1; file < kFiles; ++file)
    {
        const std::string name = AssetFileName(file);
        const std::string scratch = folder + "/" + name;
        std::vector<int64_t> locals;
        for (int asset = 1; asset <= kAssetsPerFile; ++asset)
            locals.push_back(asset);
        const bool written = WriteFileWithFileReferences(ArchivePath(name), scratch, locals, [&](const std::vector<int>& ids) {
            std::vector<Object*> objects;
            for (size_t i = 0; i < ids.size(); ++i)
            {
                TextAsset* text = static_cast<TextAsset*>(Object::Produce(kTextAssetClassID, ids[i], kMemBaseObject, kCreateObjectDefault));
                const size_t size = size_t(std::exp(logSize(random)));
                text->SetName(("text" + std::to_string(file) + "_" + std::to_string(i)).c_str());
                text->SetScript(std::string(size, char('a' + i % 26)));
                s_Bundle.textBytes += size;
                objects.push_back(text);
            }
            return objects;
        });
        if (!written)
            return s_Bundle;
        files.push_back(WebStreamFile{name, ReadAndRemove(scratch), 0});
        externals.push_back(ArchivePath(name));
        for (int64_t local : locals)
        {
            const int id = manager.GetInstanceIDFromPathAndFileID(ArchivePath(name), local);
            contents.entries.push_back({"assets/" + name + "/" + std::to_string(local) + ".txt", id, {id}});
        }
    }
    const std::string scratch = folder + "/" + kCab;
    const bool written = WriteFileWithFileReferences(ArchivePath(kCab), scratch, {1}, [&](const std::vector<int>& ids) {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        FillAssetBundle(*bundle, contents);
        return std::vector<Object*>{bundle};
    }, externals);
    rmdir(folder.c_str());
    if (!written)
        return s_Bundle;
    files[0] = WebStreamFile{kCab, ReadAndRemove(scratch), 0};
    WebStreamWriterOptions options;
    options.compressed = false;
    BuildWebStream(files, options, s_Bundle.stream);
    return s_Bundle;
}

void BM_BundleOf64FilesLoadedOnTheLoadingThread(benchmark::State& state)
{
    const LoadingBundle& bundleData = GetLoadingBundle();
    if (bundleData.stream.empty())
    {
        state.SkipWithError("could not write the benchmark bundle");
        return;
    }
    PreloadManager& preload = GetPreloadManager();
    double frames = 0.0;
    for (auto _ : state)
    {
        AssetBundle* bundle = ExtractAssetBundle(bundleData.stream.data(), bundleData.stream.size(), true);
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not open");
            return;
        }
        // Reopened files get fresh instance IDs: the objects to check are the
        // container's first and last assets of this opening.
        const int first = bundle->m_Container.begin()->second.asset.GetInstanceID();
        const int last = bundle->m_Container.rbegin()->second.asset.GetInstanceID();
        LoadAssetBundleOperation* load = LoadAssetBundleOperation::LoadAssetBundle(*bundle, "", true);
        while (!load->IsDone())
        {
            preload.UpdatePreloading();
            frames += 1.0;
            std::this_thread::yield();
        }
        load->Release();
        const bool everyAsset = Object::IDToPointer(first) != nullptr && Object::IDToPointer(last) != nullptr;
        UnloadAssetBundle(*bundle, true);
        if (!everyAsset || Object::IDToPointer(last) != nullptr)
        {
            state.SkipWithError("the assets were not loaded, or not unloaded with the bundle");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kFiles - 1) * kAssetsPerFile);
    state.SetBytesProcessed(state.iterations() * int64_t(bundleData.textBytes));
    state.counters["files"] = kFiles;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BundleOf64FilesLoadedOnTheLoadingThread)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
