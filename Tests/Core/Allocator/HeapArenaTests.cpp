// Locked heaps spread the threads that use them over arenas of their own. A block
// freed by a thread that does not use its arena waits in the arena's queue until the
// arena's lock is taken (by its threads, at frame maintenance, at a thread's clean-up
// or end) or, where nobody would take it soon, is freed at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/HeapArenas.h"
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
constexpr size_t kArenaTestMB = 1024 * 1024;

// A thread that runs the steps a test hands it one at a time and stays alive between
// them, so that the test decides which thread does what, and when.
class StepThread
{
public:
    StepThread() : m_Thread([this] { Loop(); }) {}
    ~StepThread() { End(); }
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;

    // Runs the step on the thread and waits until it is done.
    void Run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Step = std::move(step);
        m_Pending = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_Pending; });
    }
    // Lets the thread end (its exit hooks run) and waits for it.
    void End()
    {
        if (!m_Thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
            m_Changed.notify_all();
        }
        m_Thread.join();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Changed.wait(lock, [this] { return m_Pending || m_Quit; });
            if (!m_Pending)
                return;
            m_Step();
            m_Pending = false;
            m_Changed.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::function<void()> m_Step;
    bool m_Pending = false;
    bool m_Quit = false;
    std::thread m_Thread;
};

int FreeArenaSlots()
{
    int free = 0;
    for (int slot = 0; slot < HeapArenaSlots::kCount; ++slot)
        free += !HeapArenaSlots::HasThreads(slot);
    return free;
}

struct TaggedBlock
{
    unsigned char* memory;
    size_t size;
    unsigned char tag;
};

TaggedBlock MakeTagged(BaseAllocator& allocator, size_t size, unsigned char tag)
{
    unsigned char* memory = static_cast<unsigned char*>(allocator.Allocate(size, 16));
    if (memory)
        memset(memory, tag, size);
    return {memory, size, tag};
}

bool StillTagged(const TaggedBlock& block)
{
    for (size_t i = 0; i < block.size; ++i)
    {
        if (block.memory[i] != block.tag)
            return false;
    }
    return true;
}
}  // namespace

// While slots are free every thread gets an arena of its own; beyond the bound the
// threads share the arenas there are.
TEST(HeapArenas, ThreadsOfALockedHeapGetArenasOfTheirOwnUpToTheBound)
{
    DynamicHeapAllocator heap(kArenaTestMB, 0, true, nullptr, "ARENAS_TEST");
    const int freeSlots = FreeArenaSlots();
    for (int threadCount : {8, HeapArenaSlots::kCount + 4})
    {
        std::vector<std::unique_ptr<StepThread>> threads;
        std::vector<void*> blocks(size_t(threadCount), nullptr);
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back(new StepThread);
            threads.back()->Run([&, t] { blocks[size_t(t)] = heap.Allocate(1000, 16); });
        }
        std::set<int> arenas;
        for (void* block : blocks)
        {
            const int arena = heap.GetArenaIndex(block);
            ASSERT_GE(arena, 0);
            ASSERT_LT(arena, DynamicHeapAllocator::kMaxArenas);
            arenas.insert(arena);
        }
        EXPECT_GE(int(arenas.size()), std::min(threadCount, freeSlots)) << threadCount << " threads";
        EXPECT_EQ(threadCount, heap.GetNumberOfAllocations());
        for (int t = 0; t < threadCount; ++t)
            threads[size_t(t)]->Run([&, t] { heap.Deallocate(blocks[size_t(t)]); });
        EXPECT_EQ(0, heap.GetNumberOfAllocations());
        EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    }
    EXPECT_TRUE(heap.CheckIntegrity());
}

// A free from a thread of another arena is queued: the block counts as allocated
// until the arena's own thread next takes its lock, frame maintenance runs, or the
// freeing thread cleans up. A full queue makes the freeing thread take the lock and
// free everything queued. The main thread's frees take effect at once.
TEST(HeapArenas, AFreeFromAnotherArenasThreadWaitsInItsQueue)
{
    DynamicHeapAllocator heap(kArenaTestMB, 0, true, nullptr, "QUEUE_TEST");
    StepThread owner;
    StepThread other;
    std::vector<TaggedBlock> blocks;
    const int kBlocks = DynamicHeapAllocator::kRemoteFreeLimit + 32;
    owner.Run([&] {
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(MakeTagged(heap, 200 + size_t(i % 7) * 100, static_cast<unsigned char>(i)));
    });
    ASSERT_EQ(kBlocks, heap.GetNumberOfAllocations());
    int live = kBlocks;
    size_t next = 0;
    auto freeOnOther = [&](int count) {
        other.Run([&] {
            for (int i = 0; i < count; ++i)
                heap.Deallocate(blocks[next++].memory);
        });
    };
    bool sameArena = true;
    other.Run([&] {
        void* probe = heap.Allocate(64, 16);
        sameArena = heap.GetArenaIndex(probe) == heap.GetArenaIndex(blocks[0].memory);
        heap.Deallocate(probe);
    });
    // Slots come back when threads end, so a test process always has two free.
    ASSERT_FALSE(sameArena) << "the two threads were given one arena";

    struct Case
    {
        const char* carriedOutBy;
        std::function<void()> takeTheLock;
    };
    const Case cases[] = {
        {"the arena's own thread", [&] { owner.Run([&] { heap.Deallocate(heap.Allocate(64, 16)); }); }},
        {"frame maintenance", [&] { heap.FrameMaintenance(false); }},
        {"the freeing thread's clean-up", [&] { other.Run([&] { heap.ThreadCleanup(); }); }},
    };
    for (const Case& c : cases)
    {
        freeOnOther(3);
        EXPECT_EQ(live, heap.GetNumberOfAllocations()) << "queued, not yet freed: " << c.carriedOutBy;
        c.takeTheLock();
        live -= 3;
        EXPECT_EQ(live, heap.GetNumberOfAllocations()) << "freed by " << c.carriedOutBy;
    }

    freeOnOther(DynamicHeapAllocator::kRemoteFreeLimit);
    EXPECT_EQ(live, heap.GetNumberOfAllocations()) << "a full queue";
    freeOnOther(1);
    live -= DynamicHeapAllocator::kRemoteFreeLimit + 1;
    EXPECT_EQ(live, heap.GetNumberOfAllocations()) << "the free past a full queue frees it all";

    // The queue's links are written into the freed blocks only.
    for (size_t i = next; i < blocks.size(); ++i)
        EXPECT_TRUE(StillTagged(blocks[i])) << i;
    heap.Deallocate(blocks[next++].memory);
    EXPECT_EQ(live - 1, heap.GetNumberOfAllocations()) << "the main thread frees at once";
    owner.Run([&] {
        while (next < blocks.size())
            heap.Deallocate(blocks[next++].memory);
    });
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(heap.GetKeptPoolBytes(), heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.CheckIntegrity());
}

// A thread that ends with live blocks leaves them in its arena, which no thread uses
// then: later frees from any thread take effect at once (nobody would empty a queue),
// and the statistics are exact after them.
TEST(HeapArenas, AThreadThatEndsLeavesItsBlocksToLaterFreesOfAnyThread)
{
    BucketAllocator bucket("ALLOC_BUCKET_TEST", 16, 8, 1024 * 1024, 1);
    DynamicHeapAllocator mainHeap(kArenaTestMB, 1024, false, nullptr, "MAIN_TEST");
    DynamicHeapAllocator sharedHeap(kArenaTestMB, 1024, true, nullptr, "THREAD_TEST");
    DualThreadAllocator allocator("DUAL_TEST", &bucket, &mainHeap, &sharedHeap);
    // Every size class: bucket items, both pool lists and past a quarter pool.
    const size_t sizes[] = {1, 16, 100, 128, 129, 1000, 1024, 4096, 65536, 300 * 1024, 2 * kArenaTestMB};
    std::vector<TaggedBlock> blocks;
    int arena = -1;
    std::thread([&] {
        unsigned char tag = 1;
        for (int round = 0; round < 3; ++round)
            for (size_t size : sizes)
                blocks.push_back(MakeTagged(allocator, size, tag++));
        for (const TaggedBlock& block : blocks)
            if (sharedHeap.FindPoolFromPtr(block.memory))
                arena = sharedHeap.GetArenaIndex(block.memory);
    }).join();
    ASSERT_GE(arena, 0);
    for (const TaggedBlock& block : blocks)
        ASSERT_NE(block.memory, nullptr);
    const bool nobodyUsesTheArena = !HeapArenaSlots::HasThreads(arena);
    const int heapBlocks = sharedHeap.GetNumberOfAllocations();
    ASSERT_GT(heapBlocks, 0);

    // Another thread frees half of them while it runs.
    StepThread later;
    int freedByLater = 0;
    int corrupt = 0;
    later.Run([&] {
        for (size_t i = 0; i < blocks.size(); i += 2)
        {
            corrupt += !StillTagged(blocks[i]);
            freedByLater += !bucket.Contains(blocks[i].memory);
            allocator.Deallocate(blocks[i].memory);
        }
    });
    if (nobodyUsesTheArena)
    {
        EXPECT_EQ(heapBlocks - freedByLater, sharedHeap.GetNumberOfAllocations()) << "freed at once";
    }
    later.End();
    EXPECT_EQ(heapBlocks - freedByLater, sharedHeap.GetNumberOfAllocations()) << "after the freeing thread ended";

    // The main thread frees the rest at once.
    for (size_t i = 1; i < blocks.size(); i += 2)
    {
        corrupt += !StillTagged(blocks[i]);
        allocator.Deallocate(blocks[i].memory);
    }
    EXPECT_EQ(0, corrupt);
    EXPECT_EQ(0, sharedHeap.GetNumberOfAllocations());
    allocator.FrameMaintenance(false);
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    for (const DynamicHeapAllocator* heap : {&mainHeap, &sharedHeap})
    {
        EXPECT_EQ(0, heap->GetNumberOfAllocations()) << heap->GetName();
        EXPECT_EQ(0u, heap->GetAllocatedMemorySize()) << heap->GetName();
        EXPECT_EQ(0u, heap->GetBookKeepingMemorySize()) << heap->GetName();
        EXPECT_EQ(heap->GetKeptPoolBytes(), heap->GetReservedMemorySize()) << heap->GetName();
    }
    // A thread that starts later is served again (from a free slot's arena, most
    // likely the ended thread's own, with its kept pool).
    void* again = nullptr;
    std::thread([&] {
        again = allocator.Allocate(5000, 16);
        allocator.Deallocate(again);
    }).join();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(allocator.CheckIntegrity());
}

// A block freed by its arena's thread waits in that arena's cache: the thread takes
// it back for a request of its size, a thread of another arena never gets it, the
// main thread's frees of the arena's blocks bypass the cache, and the thread's end
// and frame maintenance with clean-up give cached blocks back to their pools. The
// statistics count a cached block as freed at every step.
TEST(HeapArenas, FreedBlocksStayInTheirArenasCache)
{
    DynamicHeapAllocator heap(kArenaTestMB, 0, true, nullptr, "CACHE_TEST");
    StepThread owner;
    StepThread other;
    void* cached = nullptr;
    void* keptLive = nullptr;
    owner.Run([&] {
        cached = heap.Allocate(2000, 16);
        keptLive = heap.Allocate(3000, 16);
        heap.Deallocate(cached);
    });
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(1, heap.GetCachedBlockCount());
    EXPECT_EQ(1, heap.GetNumberOfAllocations());
    EXPECT_EQ(heap.GetPtrSize(keptLive), heap.GetAllocatedMemorySize());

    void* otherBlock = nullptr;
    other.Run([&] { otherBlock = heap.Allocate(2000, 16); });
    ASSERT_NE(heap.GetArenaIndex(otherBlock), heap.GetArenaIndex(cached)) << "the two threads were given one arena";
    EXPECT_NE(cached, otherBlock);
    EXPECT_EQ(1, heap.GetCachedBlockCount()) << "another arena's request leaves the cache alone";

    // The main thread frees a block of the owner's arena at once, past the cache.
    heap.Deallocate(keptLive);
    EXPECT_EQ(1, heap.GetCachedBlockCount());
    EXPECT_EQ(1, heap.GetNumberOfAllocations());

    void* again = nullptr;
    owner.Run([&] { again = heap.Allocate(1990, 16); });
    EXPECT_EQ(cached, again) << "the owner's request of the same size takes the cached block";
    EXPECT_EQ(0, heap.GetCachedBlockCount());
    EXPECT_EQ(2, heap.GetNumberOfAllocations());
    EXPECT_EQ(heap.GetPtrSize(again) + heap.GetPtrSize(otherBlock), heap.GetAllocatedMemorySize());

    // Frame maintenance without clean-up keeps the cache; with clean-up it empties it.
    other.Run([&] { heap.Deallocate(otherBlock); });
    EXPECT_EQ(1, heap.GetCachedBlockCount());
    heap.FrameMaintenance(false);
    EXPECT_EQ(1, heap.GetCachedBlockCount());
    heap.FrameMaintenance(true);
    EXPECT_EQ(0, heap.GetCachedBlockCount());

    // The owner's end gives its cache back.
    owner.Run([&] { heap.Deallocate(again); });
    EXPECT_EQ(1, heap.GetCachedBlockCount());
    owner.End();
    EXPECT_EQ(0, heap.GetCachedBlockCount());
    EXPECT_EQ(0u, heap.GetCachedBytes());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetPoolCount(true) + heap.GetPoolCount(false));
    EXPECT_EQ(heap.GetKeptPoolBytes(), heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.CheckIntegrity());
}
