// Legacy web streams and bundle opening beside their anchors, in the same run:
//  - a 16 MiB data section (40 files of text-like bytes) LZMA-compressed by liblzma
//    (preset 6, the 8 MiB dictionary): unpacked into memory files by a web stream
//    (bytes queued, decoded on the stream's thread), by a file stream fed directly,
//    and decoded by `xz -dc --format=lzma` and by liblzma's own decoder (no output);
//  - the memory a stream holds while it unpacks (its download buffers, the shared
//    dictionary, the decoded block) against the limits the stream keeps;
//  - opening a "VezodRaw" bundle file of 1 to 64 serialized files (and closing it)
//    against loading the same files from plain files with the persistent manager.
// Rates are bytes of unpacked data per second; the bundle times are per open.
#include <benchmark/benchmark.h>

#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Benchmarks/Support/TextLikeBytes.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace
{
const size_t kFileCount = 40;
const size_t kFileSize = 16u * 1024 * 1024 / kFileCount;
const size_t kPieceSize = 17 * 1024;

struct Payload
{
    std::vector<uint8_t> section;
    std::vector<uint8_t> lzma;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> xzLzma;
    std::string xzPath;
};
std::unique_ptr<Payload> gPayload;

std::vector<uint8_t> TextLike(size_t size, uint32_t seed)
{
    static const char* const words[8] = {"stream ", "level ", "bundle ", "entry ", "buffer ", "folder ", "cache ", "asset "};
    return TextLikeBytes(size, seed * 2654435761u + 1, words);
}

void StartRuntime()
{
    StartEngineServicesForTools(true);
    mkdir(VEZOD_BENCHMARK_TMP_FOLDER, 0755);
}

void SetupPayload(const benchmark::State&)
{
    StartRuntime();
    if (gPayload)
    {
        // Each benchmark's teardown removes the file xz reads.
        if (access(gPayload->xzPath.c_str(), R_OK) != 0)
            WriteBytesToFile(gPayload->xzLzma.data(), gPayload->xzLzma.size(), gPayload->xzPath);
        return;
    }
    gPayload.reset(new Payload);
    std::vector<WebStreamFile> files;
    for (size_t i = 0; i < kFileCount; ++i)
        files.push_back(WebStreamFile{"CAB-bench" + (i == 0 ? std::string() : "." + std::to_string(i) + ".resS"), TextLike(kFileSize, uint32_t(i)), 0});
    gPayload->section = BuildWebStreamDataSection(files);
    CompressLzmaAlone(gPayload->section, 6, gPayload->lzma);
    WebStreamWriterOptions options;
    BuildWebStream(files, options, gPayload->stream);
    // xz gets the same stream with its size recorded as unknown, as xz writes it.
    gPayload->xzLzma = gPayload->lzma;
    std::fill(gPayload->xzLzma.begin() + 5, gPayload->xzLzma.begin() + 13, 0xFF);
    gPayload->xzPath = std::string(VEZOD_BENCHMARK_TMP_FOLDER) + "/web-stream-benchmark-" + std::to_string(getpid()) + ".lzma";
    WriteBytesToFile(gPayload->xzLzma.data(), gPayload->xzLzma.size(), gPayload->xzPath);
}

void TeardownPayload(const benchmark::State&)
{
    if (gPayload)
        unlink(gPayload->xzPath.c_str());
}

void SetRate(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gPayload->section.size()));
}

// The whole road of a download: bytes queued in 17 KB pieces, unpacked on the stream's
// thread into memory files, the files dropped with the stream.
void BM_WebStream_Memory(benchmark::State& state)
{
    int peakBuffers = 0;
    for (auto _ : state)
    {
        VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
        stream->Retain();
        const std::vector<uint8_t>& bytes = gPayload->stream;
        for (size_t at = 0; at < bytes.size(); at += kPieceSize)
        {
            stream->FeedDownloadData(bytes.data() + at, uint32_t(std::min(kPieceSize, bytes.size() - at)), false);
            peakBuffers = std::max(peakBuffers, stream->GetBufferCount());
        }
        stream->FeedDownloadData(nullptr, 0, true);
        stream->WaitForThreadDecompression();
        if (stream->HasError())
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
    }
    SetRate(state);
    // What one stream holds at most while it unpacks, against the limits it keeps:
    // nine 128 KiB download buffers, the 8 MiB dictionary and the 256 KiB decoded block.
    const double dictionary = double(CompressedFileStream::kSharedDictionarySize);
    state.counters["peak_buffers"] = peakBuffers;
    state.counters["peak_stream_MiB"] = (peakBuffers * double(CacheDownloadBuffers::kBufferSize) + dictionary + FileStream::kBlockSize) / 1048576.0;
    state.counters["limit_stream_MiB"] =
        (CacheDownloadBuffers::kMaxBuffersPerStream * double(CacheDownloadBuffers::kBufferSize) + dictionary + FileStream::kBlockSize) / 1048576.0;
    state.counters["pooled_buffers"] = double(CacheDownloadBuffers::Get().GetPooledBufferCount());
}
BENCHMARK(BM_WebStream_Memory)->Setup(SetupPayload)->Teardown(TeardownPayload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file stream alone, fed 128 KiB pieces on this thread.
void BM_FileStream_Decode(benchmark::State& state)
{
    for (auto _ : state)
    {
        CompressedFileStreamMemory* stream = VEZOD_NEW(CompressedFileStreamMemory, kMemFile)();
        const std::vector<uint8_t>& bytes = gPayload->lzma;
        for (size_t at = 0; at < bytes.size(); at += CacheDownloadBuffers::kBufferSize)
            stream->Feed(bytes.data() + at, uint32_t(std::min<size_t>(CacheDownloadBuffers::kBufferSize, bytes.size() - at)));
        stream->Finish();
        if (!stream->GetError().empty())
            state.SkipWithError(stream->GetError().c_str());
        VEZOD_DELETE(stream, kMemFile);
    }
    SetRate(state);
}
BENCHMARK(BM_FileStream_Decode)->Setup(SetupPayload)->Teardown(TeardownPayload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebStream_Anchor_xz_dc(benchmark::State& state)
{
    const std::string command = "xz -dc --format=lzma '" + gPayload->xzPath + "' > /dev/null";
    for (auto _ : state)
    {
        if (system(command.c_str()) != 0)
            state.SkipWithError("xz failed");
    }
    SetRate(state);
}
BENCHMARK(BM_WebStream_Anchor_xz_dc)->Setup(SetupPayload)->Teardown(TeardownPayload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebStream_Anchor_liblzma(benchmark::State& state)
{
    std::vector<uint8_t> out(FileStream::kBlockSize);
    for (auto _ : state)
    {
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        {
            state.SkipWithError("no liblzma decoder");
            break;
        }
        stream.next_in = gPayload->lzma.data();
        stream.avail_in = gPayload->lzma.size();
        lzma_ret result = LZMA_OK;
        uint64_t total = 0;
        while (result == LZMA_OK && total < gPayload->section.size())
        {
            stream.next_out = out.data();
            stream.avail_out = out.size();
            result = lzma_code(&stream, LZMA_RUN);
            total += out.size() - stream.avail_out;
        }
        lzma_end(&stream);
        benchmark::DoNotOptimize(total);
    }
    SetRate(state);
}
BENCHMARK(BM_WebStream_Anchor_liblzma)->Setup(SetupPayload)->Teardown(TeardownPayload)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------
// Opening a bundle against the number of serialized files in it

struct BundleSet
{
    std::string bundlePath;
    std::vector<std::string> plainPaths;
};

// A serialized file of one raw object.
std::vector<uint8_t> SmallFile()
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    std::vector<uint8_t> bytes(64, 1);
    writer.AddType(kNamedObjectClassID, nullptr);
    writer.AddObjectBytes(1, kNamedObjectClassID, kNamedObjectClassID, bytes.data(), bytes.size());
    dynamic_array<uint8_t> file(kMemTempAlloc);
    writer.Write(file);
    return std::vector<uint8_t>(file.begin(), file.end());
}

BundleSet& BundleOf(int fileCount)
{
    static std::map<int, BundleSet> s_Sets;
    BundleSet& set = s_Sets[fileCount];
    if (!set.bundlePath.empty())
        return set;
    const std::string folder = std::string(VEZOD_BENCHMARK_TMP_FOLDER) + "/bundle-benchmark-" + std::to_string(getpid()) + "-" +
                               std::to_string(fileCount);
    mkdir(folder.c_str(), 0755);
    const std::string cab = "CAB-bench" + std::to_string(fileCount);
    const std::string first = folder + "/" + cab;
    WriteFileWithFileReferences("archive:/" + cab + "/" + cab, first, {1}, [&](const std::vector<int>& ids) {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        BundleContents contents;
        contents.name = cab;
        FillAssetBundle(*bundle, contents);
        return std::vector<Object*>{bundle};
    });
    std::vector<WebStreamFile> files;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ReadBufferFromFile(bytes, first);
    files.push_back(WebStreamFile{cab, std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
    set.plainPaths.push_back(first);
    std::vector<uint8_t> small = SmallFile();
    for (int i = 1; i < fileCount; ++i)
    {
        std::string name = cab + "." + std::to_string(i) + ".assets";
        files.push_back(WebStreamFile{name, small, 0});
        set.plainPaths.push_back(folder + "/" + name);
        WriteBytesToFile(small.data(), small.size(), set.plainPaths.back());
    }
    WebStreamWriterOptions options;
    options.compressed = false;
    std::vector<uint8_t> stream;
    BuildWebStream(files, options, stream);
    set.bundlePath = folder + "/" + cab + ".vezod3d";
    WriteBytesToFile(stream.data(), stream.size(), set.bundlePath);
    return set;
}

void SetupBundles(const benchmark::State& state)
{
    StartRuntime();
    BundleOf(int(state.range(0)));
}

void BM_BundleOpen_File(benchmark::State& state)
{
    BundleSet& set = BundleOf(int(state.range(0)));
    for (auto _ : state)
    {
        AssetBundle* bundle = ExtractAssetBundle(set.bundlePath);
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not open");
            break;
        }
        UnloadAssetBundle(*bundle, true);
    }
    state.counters["files"] = double(state.range(0));
    state.counters["time_per_file"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BundleOpen_File)->Setup(SetupBundles)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same serialized files loaded and unloaded from plain files.
void BM_BundleOpen_Anchor_PlainFiles(benchmark::State& state)
{
    BundleSet& set = BundleOf(int(state.range(0)));
    PersistentManager& manager = GetPersistentManager();
    for (auto _ : state)
    {
        for (const std::string& path : set.plainPaths)
            manager.LoadFileStream(path, path, static_cast<TransferInstructionFlags>(0x100), 0, SerializedFile::kReadToEndOfFile);
        for (const std::string& path : set.plainPaths)
            manager.UnloadStream(path, true);
    }
    state.counters["files"] = double(state.range(0));
    state.counters["time_per_file"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BundleOpen_Anchor_PlainFiles)->Setup(SetupBundles)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
