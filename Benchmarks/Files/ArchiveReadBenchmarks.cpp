// Archive reads beside their anchors, on the same bytes in the same run, page cache warm:
//  - LZ4 chunks through the reader against LZ4_decompress_safe of the same stored
//    chunks (from memory, and after a pread of each, as the reader must);
//  - a streamed LZMA block through the reader against `xz -dc` of the same stream;
//  - raw blocks through the reader against pread of the same ranges;
//  - 1 to 8 threads reading one LZ4 archive, every read decoding (cold cache), and
//    reading decoded chunks (warm cache).
// Rates are bytes of uncompressed data per second. The reader decodes into cache
// entries; "FreshCache" also pays for the entries' memory being touched the first time
// (page faults), which on a virtual machine can cost more than the decoding.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Benchmarks/Support/TextLikeBytes.h"

namespace
{
const uint32_t kChunk = 128 * 1024;
const uint64_t kLz4DataSize = 64ull << 20;
const uint64_t kLzmaDataSize = 16ull << 20;

struct Files
{
    std::string lz4Path;
    std::string rawPath;
    std::string lzmaPath;
    std::string lzmaStreamPath;  // the bare .lzma stream for xz
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> storedChunks;
};

std::unique_ptr<Files> gFiles;

// Text-like bytes that compress about 3:1 with LZ4.
std::vector<uint8_t> MakeData(uint64_t size)
{
    static const char* const words[8] = {"archive ", "block ", "node ", "stream ", "chunk ", "window ", "cache ", "reader "};
    return TextLikeBytes(size, 12345, words);
}

bool WriteArchive(const std::string& path, CompressionType type, const std::vector<uint8_t>& data)
{
    ArchiveStorageCreator creator;
    return creator.Initialize(path, true) && creator.BeginBlock(type, kCompressionLevelFast, kChunk) &&
           creator.AppendData("data", 0, data.data(), data.size()) && creator.Finalize();
}

void ReadFileOnce(const std::string& path)
{
    std::string command = "cat '" + path + "' > /dev/null";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "cannot read %s\n", path.c_str());
}

void Setup(const benchmark::State&)
{
    if (gFiles)
        return;
    if (!FileSystemIsMounted())
        FileSystem::Start();
    mkdir(VEZOD_BENCHMARK_TMP_FOLDER, 0755);
    gFiles.reset(new Files);
    std::string base = std::string(VEZOD_BENCHMARK_TMP_FOLDER) + "/archive-benchmark-" + std::to_string(getpid());
    gFiles->lz4Path = base + ".lz4.vezodfs";
    gFiles->rawPath = base + ".raw.vezodfs";
    gFiles->lzmaPath = base + ".lzma.vezodfs";
    gFiles->lzmaStreamPath = base + ".lzma";
    gFiles->data = MakeData(kLz4DataSize);
    WriteArchive(gFiles->lz4Path, kCompressionLz4, gFiles->data);
    WriteArchive(gFiles->rawPath, kCompressionNone, gFiles->data);

    // The same chunks as the archive stores them, for the anchor.
    ArchiveStorageReader reader;
    reader.Initialize(gFiles->lz4Path.c_str());
    const dynamic_array<ArchiveStorageHeader::StorageBlock>& blocks = reader.GetBlocksInfo().blocks;
    uint64_t stored = 0;
    for (const ArchiveStorageHeader::StorageBlock& block : blocks)
    {
        std::vector<uint8_t> bytes(block.compressedSize);
        reader.ReadFromStorage(stored, block.compressedSize, bytes.data(), nullptr);
        gFiles->storedChunks.push_back(bytes);
        stored += block.compressedSize;
    }

    // The LZMA stream from xz, wrapped as one streamed block.
    std::string plain = base + ".plain";
    FILE* out = fopen(plain.c_str(), "wb");
    fwrite(gFiles->data.data(), 1, kLzmaDataSize, out);
    fclose(out);
    std::string command = "xz --format=lzma -6 -c < '" + plain + "' > '" + gFiles->lzmaStreamPath + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "xz failed\n");
    unlink(plain.c_str());
    FILE* in = fopen(gFiles->lzmaStreamPath.c_str(), "rb");
    std::vector<uint8_t> stream;
    int c;
    while ((c = fgetc(in)) != EOF)
        stream.push_back(uint8_t(c));
    fclose(in);
    stream.erase(stream.begin() + 5, stream.begin() + 13);
    // Header, metadata (one streamed LZMA block, one node), data; built by hand because
    // the writer has no LZMA encoder.
    std::vector<uint8_t> meta(16, 0);
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) { for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s)); };
    auto be64 = [&](std::vector<uint8_t>& v, uint64_t x) { be32(v, uint32_t(x >> 32)); be32(v, uint32_t(x)); };
    be32(meta, 1);
    be32(meta, uint32_t(kLzmaDataSize));
    be32(meta, uint32_t(stream.size()));
    meta.push_back(0);
    meta.push_back(0x41);
    be32(meta, 1);
    be64(meta, 0);
    be64(meta, kLzmaDataSize);
    be32(meta, 0);
    meta.push_back('s');
    meta.push_back(0);
    std::vector<uint8_t> file;
    for (const char* s : {"VezodFS", "5.x.x", "5.2.0v3"})
    {
        file.insert(file.end(), s, s + strlen(s) + 1);
        if (file.size() == 8)
            be32(file, 6);
    }
    uint64_t total = file.size() + 8 + 12 + meta.size() + stream.size();
    be64(file, total);
    be32(file, uint32_t(meta.size()));
    be32(file, uint32_t(meta.size()));
    be32(file, 0x40);
    file.insert(file.end(), meta.begin(), meta.end());
    file.insert(file.end(), stream.begin(), stream.end());
    out = fopen(gFiles->lzmaPath.c_str(), "wb");
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);

    for (const std::string& path : {gFiles->lz4Path, gFiles->rawPath, gFiles->lzmaPath, gFiles->lzmaStreamPath})
        ReadFileOnce(path);
}

void Teardown(const benchmark::State&)
{
}

struct RemoveFilesAtExit
{
    ~RemoveFilesAtExit()
    {
        if (gFiles)
            for (const std::string& path : {gFiles->lz4Path, gFiles->rawPath, gFiles->lzmaPath, gFiles->lzmaStreamPath})
                unlink(path.c_str());
    }
} gRemoveFilesAtExit;

// Reads the whole data space in chunk-sized pieces through a fresh reader, so every
// compressed chunk is decoded once.
void ReadAllThroughReader(benchmark::State& state, const std::string& path, uint64_t size)
{
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        ArchiveStorageReader reader;
        if (reader.Initialize(path.c_str()) != 0)
        {
            state.SkipWithError("cannot open the archive");
            return;
        }
        for (uint64_t offset = 0; offset < size; offset += kChunk)
        {
            uint64_t got = 0;
            if (!reader.Read(offset, std::min<uint64_t>(kChunk, size - offset), buffer.data(), &got))
            {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}

void BM_Lz4Chunks_Reader_FreshCache(benchmark::State& state) { ReadAllThroughReader(state, gFiles->lz4Path, kLz4DataSize); }

// One open reader read front to back in chunk-sized pieces, every iteration.
void ReadAllThroughOpenReader(benchmark::State& state, const std::string& path, double recycleAge)
{
    ArchiveStorageReader reader;
    reader.Initialize(path.c_str());
    reader.SetCacheRecycleAge(recycleAge);
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < kLz4DataSize; offset += kChunk)
        {
            uint64_t got = 0;
            reader.Read(offset, kChunk, buffer.data(), &got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kLz4DataSize));
}

// Entries are handed to the next chunk as soon as they are idle: every chunk is read
// from the file and decoded, into memory already in use.
void BM_Lz4Chunks_Reader(benchmark::State& state) { ReadAllThroughOpenReader(state, gFiles->lz4Path, 0.0); }

void BM_Lz4Chunks_Anchor_LZ4_decompress_safe(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& chunk : gFiles->storedChunks)
            LZ4_decompress_safe(reinterpret_cast<const char*>(chunk.data()), buffer.data(), int(chunk.size()), int(kChunk));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kLz4DataSize));
}

void BM_Lz4Chunks_Anchor_pread_LZ4_decompress_safe(benchmark::State& state)
{
    int descriptor = open(gFiles->lz4Path.c_str(), O_RDONLY);
    ArchiveStorageReader reader;
    reader.Initialize(gFiles->lz4Path.c_str());
    uint64_t dataOffset = reader.GetDataOffset();
    std::vector<char> input(kChunk);
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
    {
        uint64_t position = dataOffset;
        for (const std::vector<uint8_t>& chunk : gFiles->storedChunks)
        {
            if (pread(descriptor, input.data(), chunk.size(), off_t(position)) != ssize_t(chunk.size()))
                state.SkipWithError("pread failed");
            LZ4_decompress_safe(input.data(), buffer.data(), int(chunk.size()), int(kChunk));
            position += chunk.size();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations() * kLz4DataSize));
}

void BM_LzmaStream_Reader(benchmark::State& state) { ReadAllThroughReader(state, gFiles->lzmaPath, kLzmaDataSize); }

void BM_LzmaStream_Anchor_xz_dc(benchmark::State& state)
{
    std::string command = "xz -dc '" + gFiles->lzmaStreamPath + "' > /dev/null";
    for (auto _ : state)
    {
        if (system(command.c_str()) != 0)
            state.SkipWithError("xz failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kLzmaDataSize));
}

// Raw blocks are read straight from the file: the cache takes no part.
void BM_RawBlocks_Reader(benchmark::State& state) { ReadAllThroughOpenReader(state, gFiles->rawPath, 0.5); }

void BM_RawBlocks_Anchor_pread(benchmark::State& state)
{
    ArchiveStorageReader reader;
    reader.Initialize(gFiles->rawPath.c_str());
    uint64_t dataOffset = reader.GetDataOffset();
    int descriptor = open(gFiles->rawPath.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < kLz4DataSize; offset += kChunk)
            if (pread(descriptor, buffer.data(), kChunk, off_t(dataOffset + offset)) != ssize_t(kChunk))
                state.SkipWithError("pread failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations() * kLz4DataSize));
}

// One shared reader; each thread reads every thread-count-th chunk.
std::unique_ptr<ArchiveStorageReader> gShared;

void ThreadedReads(benchmark::State& state, bool cold)
{
    if (state.thread_index() == 0)
    {
        gShared.reset(new ArchiveStorageReader);
        gShared->Initialize(gFiles->lz4Path.c_str());
        // Cold: an entry is free for another chunk as soon as its reader lets go, so
        // every read decodes. Warm: entries stay, every chunk is decoded once.
        gShared->SetCacheRecycleAge(cold ? 0.0 : 1e9);
    }
    std::vector<uint8_t> buffer(kChunk);
    // Warm reads stay within the cache budget, so every chunk stays decoded.
    uint64_t size = cold ? kLz4DataSize : ArchiveStorageReader::kCacheBudget / 2;
    uint64_t chunks = size / kChunk;
    int threads = state.threads();
    for (auto _ : state)
    {
        for (uint64_t chunk = uint64_t(state.thread_index()); chunk < chunks; chunk += uint64_t(threads))
        {
            uint64_t got = 0;
            gShared->Read(chunk * kChunk, kChunk, buffer.data(), &got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * (size / uint64_t(threads))));
    if (state.thread_index() == 0)
    {
        state.counters["decoded_chunks"] = double(gShared->GetDecodedChunkCount());
        state.counters["cache_entries"] = double(gShared->GetCacheEntryCount());
    }
}

void BM_Lz4Threads_Cold(benchmark::State& state) { ThreadedReads(state, true); }
void BM_Lz4Threads_Warm(benchmark::State& state) { ThreadedReads(state, false); }
}

BENCHMARK(BM_Lz4Chunks_Reader)->Setup(Setup)->Teardown(Teardown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Chunks_Reader_FreshCache)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Chunks_Anchor_LZ4_decompress_safe)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Chunks_Anchor_pread_LZ4_decompress_safe)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LzmaStream_Reader)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LzmaStream_Anchor_xz_dc)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlocks_Reader)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlocks_Anchor_pread)->Setup(Setup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Threads_Cold)->Setup(Setup)->ThreadRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Threads_Warm)->Setup(Setup)->ThreadRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
