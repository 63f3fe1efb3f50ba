// Labelled allocation against the system allocator and two general-purpose
// allocators in one run. mimalloc is opened with RTLD_LOCAL so that it does not
// replace malloc for the rest of the process. jemalloc cannot be opened that way
// (it needs static TLS), so a second build of this file links it as the system
// allocator: its "system" rows are jemalloc's.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

#ifndef VEZOD_SYSTEM_MALLOC_NAME
#define VEZOD_SYSTEM_MALLOC_NAME "glibc"
#endif

namespace
{
struct AllocatorApi
{
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*);
};

void* VezodAllocate(size_t size) { return malloc_internal(size, 16, kMemDefault, 0, nullptr, 0); }
void VezodRelease(void* p) { free_alloc_internal(p, kMemDefault); }

AllocatorApi LoadLocal(const char* name, const char* library)
{
    AllocatorApi api = {name, nullptr, nullptr};
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return api;
    api.allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(handle, "malloc"));
    api.release = reinterpret_cast<void (*)(void*)>(dlsym(handle, "free"));
    return api;
}

const AllocatorApi& Api(int index)
{
    static const AllocatorApi apis[] = {
        {"vezod", VezodAllocate, VezodRelease},
        {VEZOD_SYSTEM_MALLOC_NAME, malloc, free},
        LoadLocal("mimalloc", "libmimalloc.so.2"),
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

void BM_Small(benchmark::State& state) { AllocFreeBatch(state, 16, 128); }
void BM_Mixed(benchmark::State& state) { AllocFreeBatch(state, 16, 64 * 1024); }

BENCHMARK(BM_Small)->DenseRange(0, 2)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Mixed)->DenseRange(0, 2)->Threads(1)->Threads(8)->UseRealTime();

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
BENCHMARK(BM_MutexLockUnlock)->Threads(1)->Threads(8)->UseRealTime();

void BM_StdRecursiveMutexLockUnlock(benchmark::State& state)
{
    static std::recursive_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock)->Threads(1)->Threads(8)->UseRealTime();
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
BENCHMARK(BM_AtomicStackPushPop)->Threads(1)->Threads(8)->UseRealTime();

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
BENCHMARK(BM_AtomicQueueEnqueueDequeue)->Threads(1)->Threads(8)->UseRealTime();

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
BENCHMARK(BM_MutexDequePushPop)->Threads(1)->Threads(8)->UseRealTime();
}
