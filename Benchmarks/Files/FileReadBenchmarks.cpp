// Sequential read rate of one 256 MB file with a warm page cache: through the file block
// reader (what serialized files use), through asynchronous read commands, and through
// plain pread of the same file, the anchor. Each engine benchmark reports its rate as a
// fraction of pread's at the same block size in the same run ("vs_pread"). Reading at a
// position by seeking and then reading is measured beside them, to show what a second
// system call per block costs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileCacherRead.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
const uint64_t kFileSize = 256ull << 20;
const size_t kWriteChunk = 1 << 20;

std::string gPath;
// Bytes per second of pread by block size, filled by the anchor benchmark.
std::map<int64_t, double> gPreadRate;

void ReadWholeFileOnce(int descriptor)
{
    std::vector<char> buffer(kWriteChunk);
    for (uint64_t offset = 0; offset < kFileSize; offset += kWriteChunk)
        if (pread(descriptor, buffer.data(), kWriteChunk, (off_t)offset) <= 0)
            break;
}

// Writes the file into the build folder's test-tmp and reads it once, so that every
// measurement sees a warm page cache.
void CreateBenchmarkFile(const benchmark::State&)
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    mkdir(VEZOD_BENCHMARK_TMP_FOLDER, 0755);
    gPath = std::string(VEZOD_BENCHMARK_TMP_FOLDER) + "/files-benchmark-" + std::to_string(getpid()) + ".bin";

    int descriptor = open(gPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
    {
        fprintf(stderr, "cannot create %s\n", gPath.c_str());
        return;
    }
    std::vector<char> chunk(kWriteChunk);
    for (uint64_t offset = 0; offset < kFileSize; offset += kWriteChunk)
    {
        for (size_t i = 0; i < kWriteChunk; i += 64)
            chunk[i] = char((offset + i) >> 6);
        if (write(descriptor, chunk.data(), kWriteChunk) != (ssize_t)kWriteChunk)
            fprintf(stderr, "short write to %s\n", gPath.c_str());
    }
    ReadWholeFileOnce(descriptor);
    close(descriptor);
}

void DeleteBenchmarkFile(const benchmark::State&)
{
    CleanupAsyncReadManager();
    unlink(gPath.c_str());
}

// The measured wall time of the timed loops: the work of the engine benchmarks happens
// on the read thread, so the calling thread's CPU time would say nothing.
class WallTime
{
public:
    void Start() { m_Start = std::chrono::steady_clock::now(); }
    void Stop() { m_Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count(); }
    double Rate(const benchmark::State& state) const { return m_Seconds > 0 ? double(state.iterations() * kFileSize) / m_Seconds : 0; }

private:
    std::chrono::steady_clock::time_point m_Start;
    double m_Seconds = 0;
};

void ReportRate(benchmark::State& state, int64_t blockSize, const WallTime& time, bool isAnchor)
{
    state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
    state.SetLabel("page cache warm");
    double rate = time.Rate(state);
    if (isAnchor)
    {
        gPreadRate[blockSize] = rate;
        return;
    }
    std::map<int64_t, double>::const_iterator anchor = gPreadRate.find(blockSize);
    if (anchor != gPreadRate.end() && anchor->second > 0)
        state.counters["vs_pread"] = rate / anchor->second;
}

void BM_Pread(benchmark::State& state)
{
    const size_t block = (size_t)state.range(0);
    int descriptor = open(gPath.c_str(), O_RDONLY);
    std::vector<char> buffer(block);
    WallTime time;
    for (auto _ : state)
    {
        time.Start();
        for (uint64_t offset = 0; offset < kFileSize; offset += block)
        {
            size_t size = kFileSize - offset < block ? size_t(kFileSize - offset) : block;
            if (pread(descriptor, buffer.data(), size, (off_t)offset) != (ssize_t)size)
                state.SkipWithError("short pread");
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        time.Stop();
    }
    close(descriptor);
    ReportRate(state, state.range(0), time, true);
}

// Seeking and then reading: two system calls per block where pread needs one. The local
// handler reads at a position with pread for that reason; this shows the difference.
void BM_SeekAndRead(benchmark::State& state)
{
    const size_t block = (size_t)state.range(0);
    int descriptor = open(gPath.c_str(), O_RDONLY);
    std::vector<char> buffer(block);
    WallTime time;
    for (auto _ : state)
    {
        time.Start();
        for (uint64_t offset = 0; offset < kFileSize; offset += block)
        {
            size_t size = kFileSize - offset < block ? size_t(kFileSize - offset) : block;
            if (lseek(descriptor, (off_t)offset, SEEK_SET) < 0 || read(descriptor, buffer.data(), size) != (ssize_t)size)
                state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        time.Stop();
    }
    close(descriptor);
    ReportRate(state, state.range(0), time, false);
}

void BM_FileCacherRead(benchmark::State& state)
{
    const uint32_t block = (uint32_t)state.range(0);
    WallTime time;
    for (auto _ : state)
    {
        time.Start();
        FileCacherRead reader(gPath, block, 2);
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        for (int index = 0; (uint64_t)index * block < kFileSize; ++index)
        {
            reader.LockCacheBlock(index, begin, end);
            benchmark::DoNotOptimize(*begin);
            reader.UnlockCacheBlock(index);
        }
        time.Stop();
        if (reader.IsOutOfBounds())
            state.SkipWithError("read failed");
    }
    ReportRate(state, state.range(0), time, false);
}

// Chunks of the file read by commands, several in flight: each finished command is
// given the next chunk at once.
void BM_AsyncRead(benchmark::State& state)
{
    const uint32_t chunk = (uint32_t)state.range(0);
    const int inFlight = (int)state.range(1);
    std::vector<AsyncReadCommand> commands(inFlight);
    std::vector<std::vector<char>> buffers(inFlight, std::vector<char>(chunk));
    WallTime time;
    for (auto _ : state)
    {
        time.Start();
        uint64_t next = 0;
        auto submit = [&](int slot) {
            AsyncReadCommand& command = commands[slot];
            command.fileName = gPath;
            command.buffer = buffers[slot].data();
            command.size = kFileSize - next < chunk ? uint32_t(kFileSize - next) : chunk;
            command.offset = next;
            next += command.size;
            AsyncReadRequest(command);
        };
        int pending = 0;
        for (int slot = 0; slot < inFlight && next < kFileSize; ++slot, ++pending)
            submit(slot);
        // Slots are waited for in the order they were submitted.
        for (int slot = 0; pending > 0; slot = (slot + 1) % inFlight)
        {
            AsyncReadWaitDone(commands[slot]);
            --pending;
            if (commands[slot].GetStatus() != AsyncReadCommand::kCompleted)
                state.SkipWithError("read failed");
            if (next < kFileSize)
            {
                submit(slot);
                ++pending;
            }
        }
        time.Stop();
    }
    AsyncReadForceCloseFile(gPath);
    ReportRate(state, state.range(0), time, false);
}
}

BENCHMARK(BM_Pread)->Arg(7168)->Arg(64 << 10)->Arg(1 << 20)->Setup(CreateBenchmarkFile)->Teardown(DeleteBenchmarkFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeekAndRead)->Arg(7168)->Arg(64 << 10)->Arg(1 << 20)->Setup(CreateBenchmarkFile)->Teardown(DeleteBenchmarkFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileCacherRead)->Arg(7168)->Arg(64 << 10)->Arg(1 << 20)->Setup(CreateBenchmarkFile)->Teardown(DeleteBenchmarkFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsyncRead)->Args({7168, 2})->Args({64 << 10, 2})->Args({1 << 20, 2})->Args({1 << 20, 4})->Setup(CreateBenchmarkFile)->Teardown(DeleteBenchmarkFile)->Unit(benchmark::kMillisecond)->UseRealTime();
