// Labelled allocation against the system allocator (glibc), mimalloc and jemalloc in
// one run. mimalloc and jemalloc are opened with RTLD_LOCAL so that neither replaces
// malloc for the rest of the process. The "vezod-dual", "vezod-bucket" and
// "vezod-heap" rows call one layer of the engine's path at a time (the default
// label's dual-thread allocator, the bucket allocator alone, the calling thread's heap
// of that allocator alone) to show where the time goes.
// The mimalloc and jemalloc rows time the allocator as a program linked with
// it would: with either library as the process's allocator (LD_PRELOAD, where
// the glibc row then times it) the glibc row gives the same time as the row
// of the library opened here, and so does a program linked with it.
// jemalloc's BM_Mixed row is slow for jemalloc's own reason, its default
// settings on this size mix: most blocks are above its small size classes
// (14 KiB), its thread cache keeps no block above 32 KiB and only 20 of each
// larger class, and it flushes that cache every 64 KiB allocated. Nearly
// every block of the batch then goes through its extent allocator (finding,
// splitting and merging free extents under the arena's lock), which is where
// a profile of the row spends its time. With the cache opened up
// (MALLOC_CONF=tcache_max:65536,tcache_nslots_large:256,
// tcache_gc_incr_bytes:1073741824) it is as fast as glibc; the row keeps the
// defaults, which are what a program linked with jemalloc gets.
// BM_ResidentAfterBurst measures what each allocator keeps resident after a burst.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// jemalloc keeps its thread state in static TLS, which a library opened at run time
// only gets from the loader's small reserve. The reserve is a start-up tunable, so
// the binary starts itself once more with a larger one (glibc hands ELF constructors
// the program's arguments and environment).
const char kTlsReserveMarker[] = "VEZOD_BENCHMARK_TLS_RESERVE=1";

__attribute__((constructor)) void ReserveStaticTlsForJemalloc(int, char** argv, char** envp)
{
    std::vector<std::string> environment;
    std::string tunables = "GLIBC_TUNABLES=glibc.rtld.optional_static_tls=65536";
    for (char** e = envp; e && *e; ++e)
    {
        if (strcmp(*e, kTlsReserveMarker) == 0)
            return;  // already restarted
        if (strncmp(*e, "GLIBC_TUNABLES=", 15) == 0)
            tunables += std::string(":") + (*e + 15);
        else
            environment.push_back(*e);
    }
    environment.push_back(tunables);
    environment.push_back(kTlsReserveMarker);
    std::vector<char*> pointers;
    for (std::string& entry : environment)
        pointers.push_back(&entry[0]);
    pointers.push_back(nullptr);
    execve("/proc/self/exe", argv, pointers.data());
    // Not restarted: the jemalloc rows report that the library is not available.
}

// glibc raises its mapping and trim thresholds the first time a mapped block is freed,
// which the memory manager's pools do early in every engine process. Done once here,
// so that the glibc rows do not depend on which rows ran before them.
[[maybe_unused]] const bool s_SystemAllocatorWarmedUp = [] {
    if (void* block = malloc(8 * 1024 * 1024))
    {
        memset(block, 1, 4096);
        free(block);
    }
    return true;
}();

struct AllocatorApi
{
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*);
};

void* VezodAllocate(size_t size) { return malloc_internal(size, 16, kMemDefault, 0, nullptr, 0); }
void VezodRelease(void* p) { free_alloc_internal(p, kMemDefault); }
void* DualAllocate(size_t size) { return GetMemoryManager().GetAllocator(kMemDefault)->Allocate(size, 16); }
void DualRelease(void* p) { GetMemoryManager().GetAllocator(kMemDefault)->Deallocate(p); }
void* BucketAllocate(size_t size) { return GetMemoryManager().GetBucketAllocator()->Allocate(size, 16); }
void BucketRelease(void* p) { GetMemoryManager().GetBucketAllocator()->Deallocate(p); }
// The calling thread's heap of the default label alone (no buckets in front).
BaseAllocator* CurrentHeap() { return static_cast<DualThreadAllocator*>(GetMemoryManager().GetAllocator(kMemDefault))->GetCurrentAllocator(); }
void* HeapAllocate(size_t size) { return CurrentHeap()->Allocate(size, 16); }
void HeapRelease(void* p) { CurrentHeap()->Deallocate(p); }

// True when the function lies in the library of that file name.
bool FromLibrary(void* function, const char* library)
{
    Dl_info info;
    if (!function || dladdr(function, &info) == 0 || !info.dli_fname)
        return false;
    const char* slash = strrchr(info.dli_fname, '/');
    return strcmp(slash ? slash + 1 : info.dli_fname, library) == 0;
}

AllocatorApi LoadLocal(const char* name, const char* library)
{
    AllocatorApi api = {name, nullptr, nullptr};
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return api;
    // dlsym on a handle also searches the library's dependencies: a build
    // that names its functions otherwise (a prefixed jemalloc) would hand
    // back glibc's malloc, and the row would time glibc under another name.
    void* allocate = dlsym(handle, "malloc");
    void* release = dlsym(handle, "free");
    if (!FromLibrary(allocate, library) || !FromLibrary(release, library))
        return api;
    api.allocate = reinterpret_cast<void* (*)(size_t)>(allocate);
    api.release = reinterpret_cast<void (*)(void*)>(release);
    return api;
}

enum { kVezod, kGlibc, kMimalloc, kJemalloc, kVezodDual, kVezodBucket, kVezodHeap };

const AllocatorApi& Api(int index)
{
    static const AllocatorApi apis[] = {
        {"vezod", VezodAllocate, VezodRelease},
        {"glibc", malloc, free},
        LoadLocal("mimalloc", "libmimalloc.so.2"),
        LoadLocal("jemalloc", "libjemalloc.so.2"),
        {"vezod-dual", DualAllocate, DualRelease},
        {"vezod-bucket", BucketAllocate, BucketRelease},
        {"vezod-heap", HeapAllocate, HeapRelease},
    };
    return apis[index];
}

// A fixed pseudo-random size sequence shared by all allocators.
std::vector<size_t> Sizes(size_t minSize, size_t maxSize, size_t count)
{
    std::vector<size_t> sizes(count);
    uint32_t state = 12345;
    for (size_t& s : sizes)
    {
        state = state * 1664525u + 1013904223u;
        s = minSize + (state >> 8) % (maxSize - minSize + 1);
    }
    return sizes;
}

// Allocates a batch, touches each block and frees the batch in a shuffled order.
void AllocFreeBatch(benchmark::State& state, size_t minSize, size_t maxSize)
{
    const AllocatorApi& api = Api((int)state.range(0));
    if (!api.allocate)
    {
        state.SkipWithError("allocator library not available");
        return;
    }
    state.SetLabel(api.name);
    const size_t kBatch = 256;
    std::vector<size_t> sizes = Sizes(minSize, maxSize, kBatch);
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
        {
            blocks[i] = api.allocate(sizes[i]);
            *static_cast<char*>(blocks[i]) = (char)i;
        }
        for (size_t i = 0; i < kBatch; ++i)
            api.release(blocks[(i * 97) % kBatch]);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBatch);
}

// One thread, and eight or as many as there are processors.
void OneAndSeveralThreads(benchmark::internal::Benchmark* b) { ThreadsThatFit(b, {1, 8}); }

void BM_Small(benchmark::State& state) { AllocFreeBatch(state, 16, 128); }
void BM_Mixed(benchmark::State& state) { AllocFreeBatch(state, 16, 64 * 1024); }

BENCHMARK(BM_Small)->DenseRange(kVezod, kVezodBucket)->Apply(OneAndSeveralThreads)->UseRealTime();
// The bucket allocator alone serves nothing above 128 bytes.
BENCHMARK(BM_Mixed)->DenseRange(kVezod, kVezodDual)->Arg(kVezodHeap)->Apply(OneAndSeveralThreads)->UseRealTime();

// Resident memory after a burst: 256 MB of mixed blocks (16 B to 64 KB) made and
// written on one thread, then freed in a shuffled order. glibc is asked to give back
// what it can (malloc_trim(0)); the others keep what they keep. resident_MB is what
// the burst left resident, peak_MB what it held at its top, both over the resident
// size before it. The second argument runs the burst on a thread of its own (the
// memory manager then serves it from a worker's heap) instead of the main thread.
// Each burst runs in a child process forked for it, so that no allocator starts with
// memory another row freed (glibc would otherwise serve its burst from the pages the
// row before gave back to it, and trim those too).
size_t ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = fopen("/proc/self/statm", "r"))
    {
        if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(file);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

struct BurstResult
{
    double peakMB;
    double residentMB;
};

BurstResult Burst(const AllocatorApi& api)
{
    const size_t kBurst = 256u * 1024 * 1024;
    const std::vector<size_t> sizes = Sizes(16, 64 * 1024, 4096);
    std::vector<void*> blocks;
    blocks.reserve(kBurst / (32 * 1024) * 2);
    const size_t before = ResidentBytes();
    for (size_t total = 0, i = 0; total < kBurst; ++i)
    {
        const size_t size = sizes[i % sizes.size()];
        void* block = api.allocate(size);
        if (!block)
            break;
        memset(block, int(i), size);
        blocks.push_back(block);
        total += size;
    }
    const size_t top = ResidentBytes();
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(5));
    for (void* block : blocks)
        api.release(block);
    if (api.release == free)
        malloc_trim(0);
    const double MB = 1024.0 * 1024.0;
    return {(double(top) - double(before)) / MB, (double(ResidentBytes()) - double(before)) / MB};
}

void BM_ResidentAfterBurst(benchmark::State& state)
{
    const AllocatorApi& api = Api((int)state.range(0));
    if (!api.allocate)
    {
        state.SkipWithError("allocator library not available");
        return;
    }
    const bool onWorker = state.range(1) != 0;
    state.SetLabel(std::string(api.name) + (onWorker ? " on a worker" : " on the main thread"));
    BurstResult result = {0.0, 0.0};
    for (auto _ : state)
    {
        int channel[2];
        if (pipe(channel) != 0)
        {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0)
        {
            BurstResult measured = {0.0, 0.0};
            if (onWorker)
                std::thread([&] { measured = Burst(api); }).join();
            else
                measured = Burst(api);
            const ssize_t written = write(channel[1], &measured, sizeof(measured));
            _exit(written == ssize_t(sizeof(measured)) ? 0 : 1);
        }
        close(channel[1]);
        const bool received = child > 0 && read(channel[0], &result, sizeof(result)) == ssize_t(sizeof(result));
        close(channel[0]);
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        if (!received)
        {
            state.SkipWithError("the burst's child process failed");
            return;
        }
    }
    state.counters["peak_MB"] = result.peakMB;
    state.counters["resident_MB"] = result.residentMB;
}
BENCHMARK(BM_ResidentAfterBurst)->ArgsProduct({{kVezod, kGlibc, kMimalloc, kJemalloc}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A block made on the main thread and freed on a worker: the worker only queues
// it, the main thread releases it at its next allocation.
void BM_CrossThreadFree(benchmark::State& state)
{
    const size_t kBatch = 1024;
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
            blocks[i] = malloc_internal(state.range(0), 16, kMemDefault, 0, nullptr, 0);
        std::thread worker([&] {
            for (void* p : blocks)
                free_alloc_internal(p, kMemDefault);
        });
        worker.join();
        GetMemoryManager().FrameMaintenance(false);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBatch);
}
BENCHMARK(BM_CrossThreadFree)->Arg(64)->Arg(512)->UseRealTime();

void BM_SameThreadFree(benchmark::State& state)
{
    const size_t kBatch = 1024;
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
            blocks[i] = malloc_internal(state.range(0), 16, kMemDefault, 0, nullptr, 0);
        for (void* p : blocks)
            free_alloc_internal(p, kMemDefault);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBatch);
}
BENCHMARK(BM_SameThreadFree)->Arg(64)->Arg(512)->UseRealTime();

void BM_MutexLockUnlock(benchmark::State& state)
{
    static Mutex mutex;
    for (auto _ : state)
    {
        mutex.Lock();
        mutex.Unlock();
    }
}
BENCHMARK(BM_MutexLockUnlock)->Apply(OneAndSeveralThreads)->UseRealTime();

void BM_StdRecursiveMutexLockUnlock(benchmark::State& state)
{
    static std::recursive_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock)->Apply(OneAndSeveralThreads)->UseRealTime();
}

// Lock-free containers against a mutex-guarded std::deque: every thread pushes its
// own nodes and pops whatever it gets, so the containers are shared by all threads.
#include <array>

#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

namespace
{
constexpr int kNodesPerThread = 64;

void BM_AtomicStackPushPop(benchmark::State& state)
{
    // Shared by every run; a node popped by another thread is pushed back by it, so
    // each thread pops exactly as many as it pushed and no node outlives its round.
    static AtomicStack* stack = CreateAtomicStack();
    static AtomicNode pool[64][kNodesPerThread];  // outlives every thread that may pop them
    AtomicNode (&nodes)[kNodesPerThread] = pool[state.thread_index() % 64];
    for (auto _ : state)
    {
        for (AtomicNode& node : nodes)
            stack->Push(&node);
        int popped = 0;
        while (popped < kNodesPerThread)
            if (stack->Pop())
                ++popped;
    }
    state.SetItemsProcessed(state.iterations() * kNodesPerThread);
}
BENCHMARK(BM_AtomicStackPushPop)->Apply(OneAndSeveralThreads)->UseRealTime();

void BM_AtomicQueueEnqueueDequeue(benchmark::State& state)
{
    // Dequeue hands back the former dummy node, so the nodes a thread owns change
    // with every round; each thread keeps whatever it dequeued for its next round.
    static AtomicQueue* queue = CreateAtomicQueue();
    std::vector<AtomicNode*> mine;
    for (int i = 0; i < kNodesPerThread; ++i)
        mine.push_back(static_cast<AtomicNode*>(malloc_internal(sizeof(AtomicNode), 16, kMemThread, 0, nullptr, 0)));
    for (auto _ : state)
    {
        for (AtomicNode* node : mine)
            queue->Enqueue(node);
        mine.clear();
        while ((int)mine.size() < kNodesPerThread)
            if (AtomicNode* node = queue->Dequeue())
                mine.push_back(node);
    }
    state.SetItemsProcessed(state.iterations() * kNodesPerThread);
    // The nodes stay allocated: a dequeuer that lost a race may still read them.
}
BENCHMARK(BM_AtomicQueueEnqueueDequeue)->Apply(OneAndSeveralThreads)->UseRealTime();

void BM_MutexDequePushPop(benchmark::State& state)
{
    static std::mutex lock;
    static std::deque<int*> deque;
    std::array<int, kNodesPerThread> items{};
    for (auto _ : state)
    {
        for (int& item : items)
        {
            std::lock_guard<std::mutex> guard(lock);
            deque.push_back(&item);
        }
        int popped = 0;
        while (popped < kNodesPerThread)
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!deque.empty())
            {
                deque.pop_front();
                ++popped;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodesPerThread);
}
BENCHMARK(BM_MutexDequePushPop)->Apply(OneAndSeveralThreads)->UseRealTime();
}
