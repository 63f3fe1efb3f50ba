// Loading a 100,000-object serialized file through the persistent manager (the
// streamed reader: the file has no type trees), against read() of the same
// bytes, the limit any loader of the file works under.
//
// Each iteration loads every object of the file in bulk, integrates and awakes
// them, then destroys them and unloads the file so the next one starts cold in
// the manager (the file's bytes stay in the page cache for both runs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/Serialization/BenchAsset.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
const int kObjectCount = 100000;

struct BenchFile
{
    std::string folder;
    std::string path;
    size_t size = 0;
};

BenchFile& GetBenchFile()
{
    static BenchFile s_File;
    if (!s_File.path.empty())
        return s_File;

    s_File.folder = StartBenchmarkPersistence("vezod-pm-bench");
    if (s_File.folder.empty())
        return s_File;
    s_File.path = s_File.folder + "/bench.assets";

    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    for (int i = 1; i <= kObjectCount; ++i)
    {
        // {int32 value, PPtr {int32 file 0, int64 next object}}: a chain of references.
        uint8_t bytes[16];
        int32_t value = i;
        int32_t file = 0;
        int64_t next = i < kObjectCount ? i + 1 : 0;
        std::memcpy(bytes, &value, 4);
        std::memcpy(bytes + 4, &file, 4);
        std::memcpy(bytes + 8, &next, 8);
        writer.AddObjectBytes(i, kBenchAssetClassID, kBenchAssetClassID, bytes, sizeof(bytes));
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    writer.Write(data);
    int fd = open(s_File.path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd >= 0)
    {
        s_File.size = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) ? data.size() : 0;
        close(fd);
    }
    return s_File;
}

void BM_PersistentManagerLoadFile(benchmark::State& state)
{
    BenchFile& file = GetBenchFile();
    if (file.size == 0)
    {
        state.SkipWithError("could not write the benchmark file");
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    for (auto _ : state)
    {
        LoadProgress progress;
        if (manager.LoadFileCompletelyThreaded(file.path, nullptr, nullptr, -1, false, progress) != 0)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        manager.IntegrateAllThreadedObjects();
        state.PauseTiming();
        dynamic_array<Object*> loaded(kMemTempAlloc);
        Object::FindObjectsOfType(kBenchAssetClassID, loaded);
        if (loaded.size() != static_cast<size_t>(kObjectCount))
            state.SkipWithError("not every object loaded");
        for (Object* object : loaded)
            UnloadObject(object);
        manager.UnloadStream(file.path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
}
BENCHMARK(BM_PersistentManagerLoadFile)->Unit(benchmark::kMillisecond);

// The anchor: read() of the same bytes into memory.
void BM_ReadSameBytes(benchmark::State& state)
{
    BenchFile& file = GetBenchFile();
    std::vector<uint8_t> buffer(file.size);
    for (auto _ : state)
    {
        int fd = open(file.path.c_str(), O_RDONLY);
        size_t done = 0;
        while (fd >= 0 && done < file.size)
        {
            ssize_t got = read(fd, buffer.data() + done, file.size - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(buffer.data());
        if (done != file.size)
            state.SkipWithError("short read");
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);
}
