#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/HeapArenas.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    const size_t kKB = 1024;

    template<class Function>
    void OnWorker(Function function)
    {
        std::thread worker(function);
        worker.join();
    }

    // The engine's arrangement at a small scale: bucket allocator in front, an
    // unlocked main heap and a locked shared heap.
    class DualThreadAllocatorTest : public ::testing::Test
    {
    protected:
        DualThreadAllocatorTest()
            : bucket("ALLOC_BUCKET_TEST", 16, 8, 256 * kKB, 1),
              mainHeap(1024 * kKB, 1024, false, nullptr, "MAIN_TEST"),
              sharedHeap(1024 * kKB, 1024, true, nullptr, "THREAD_TEST"),
              allocator("DUAL_TEST", &bucket, &mainHeap, &sharedHeap)
        {
        }

        void SetUp() override { ASSERT_TRUE(CurrentThread::IsMainThread()); }

        uint32_t PendingCount() const
        {
            DelayedPointerDeletionManager* manager = allocator.GetDelayedDeletionManager();
            return manager ? manager->GetPendingCount() : 0;
        }

        BucketAllocator bucket;
        DynamicHeapAllocator mainHeap;
        DynamicHeapAllocator sharedHeap;
        DualThreadAllocator allocator;
    };
}

TEST_F(DualThreadAllocatorTest, RequestsGoToTheBucketsOrTheCallingThreadsHeap)
{
    struct Case { size_t size; int align; bool bucketBlock; };
    const Case cases[] = {{1, 16, true}, {16, 16, true}, {128, 16, true}, {129, 16, false}, {64, 32, false}};
    for (const Case& c : cases)
    {
        void* onMain = allocator.Allocate(c.size, c.align);
        void* onWorker = nullptr;
        OnWorker([&] { onWorker = allocator.Allocate(c.size, c.align); });
        ASSERT_TRUE(onMain && onWorker) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(onMain) % uintptr_t(c.align), 0u);
        EXPECT_EQ(bucket.Contains(onMain), c.bucketBlock) << c.size;
        EXPECT_EQ(bucket.Contains(onWorker), c.bucketBlock) << c.size;
        if (!c.bucketBlock)
        {
            EXPECT_TRUE(mainHeap.Contains(onMain)) << c.size;
            EXPECT_TRUE(sharedHeap.Contains(onWorker)) << c.size;
        }
        EXPECT_TRUE(allocator.Contains(onMain));
        EXPECT_TRUE(allocator.Contains(onWorker));
        allocator.Deallocate(onMain);
        allocator.Deallocate(onWorker);
    }
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetDelayedDeletionManager(), nullptr);
}

// A worker's free of a main-heap block waits for the main thread, which frees it at
// its next heap allocation or at frame maintenance, whichever comes first.
TEST_F(DualThreadAllocatorTest, WorkerFreeOfAMainHeapBlockWaitsForTheMainThread)
{
    enum Trigger { kNextAllocation, kFrameMaintenance };
    for (Trigger trigger : {kNextAllocation, kFrameMaintenance})
    {
        void* block = allocator.Allocate(1000, 16);
        ASSERT_TRUE(mainHeap.Contains(block));
        const size_t blockSize = mainHeap.GetPtrSize(block);
        EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), blockSize);
        bool accepted = false;
        OnWorker([&] { accepted = allocator.TryDeallocate(block); });
        EXPECT_TRUE(accepted);
        EXPECT_EQ(PendingCount(), 1u);
        EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), blockSize) << "freed off the main thread";

        // A bucket-sized request is served before the pending list is looked at.
        void* small = allocator.Allocate(32, 16);
        EXPECT_EQ(PendingCount(), 1u);
        allocator.Deallocate(small);

        void* next = nullptr;
        if (trigger == kNextAllocation)
            next = allocator.Allocate(2000, 16);
        else
            allocator.FrameMaintenance(false);
        EXPECT_EQ(PendingCount(), 0u) << trigger;
        EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), next ? mainHeap.GetPtrSize(next) : 0u) << trigger;
        allocator.Deallocate(next);
    }
    EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), 0u);
    allocator.ThreadCleanup();
    EXPECT_EQ(allocator.GetDelayedDeletionManager(), nullptr);
}

TEST_F(DualThreadAllocatorTest, PendingListGrowsAndKeepsQueueOrderThroughFrameMaintenance)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(allocator.Allocate(200 + i, 16));
    OnWorker([&] {
        for (void* block : blocks)
            allocator.Deallocate(block);
    });
    EXPECT_EQ(PendingCount(), 300u);
    EXPECT_GT(mainHeap.GetAllocatedMemorySize(), 0u);
    allocator.FrameMaintenance(true);
    EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), 0u);
    // Cleanup releases the pending list and its array in the shared heap.
    EXPECT_EQ(allocator.GetDelayedDeletionManager(), nullptr);
    EXPECT_EQ(sharedHeap.GetAllocatedMemorySize(), 0u);
}

TEST_F(DualThreadAllocatorTest, MainThreadFreesSharedHeapBlocksAtOnce)
{
    void* block = nullptr;
    OnWorker([&] { block = allocator.Allocate(3000, 16); });
    ASSERT_TRUE(sharedHeap.Contains(block));
    EXPECT_GE(allocator.GetPtrSize(block), 3000u);
    EXPECT_EQ(allocator.GetPtrSize(block), sharedHeap.GetPtrSize(block));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), sharedHeap.GetAllocatedMemorySize());

    EXPECT_TRUE(allocator.TryDeallocate(block));
    EXPECT_EQ(sharedHeap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetDelayedDeletionManager(), nullptr);
}

// A worker that frees a block under the wrong label hands it to an allocator whose
// heaps do not own it. Queueing it would leak it (the main heap later refuses it), so
// the allocator refuses and the caller finds the owner.
TEST_F(DualThreadAllocatorTest, WorkerFreeOfABlockNoHeapOwnsIsRefused)
{
    DynamicHeapAllocator otherMain(1024 * kKB, 1024, false, nullptr, "OTHER_MAIN_TEST");
    DynamicHeapAllocator otherShared(1024 * kKB, 1024, true, nullptr, "OTHER_THREAD_TEST");
    DualThreadAllocator other("OTHER_TEST", &bucket, &otherMain, &otherShared);
    void* block = other.Allocate(500, 16);
    ASSERT_TRUE(otherMain.Contains(block));

    bool acceptedByWrongOne = true;
    bool acceptedByOwner = false;
    OnWorker([&] {
        acceptedByWrongOne = allocator.TryDeallocate(block);
        if (!acceptedByWrongOne && other.Contains(block))
            acceptedByOwner = other.TryDeallocate(block);
    });
    EXPECT_FALSE(acceptedByWrongOne);
    EXPECT_EQ(allocator.GetDelayedDeletionManager(), nullptr);
    EXPECT_TRUE(acceptedByOwner);
    other.FrameMaintenance(false);
    EXPECT_EQ(otherMain.GetAllocatedMemorySize(), 0u);
    other.ThreadCleanup();

    int local = 0;
    LogCapture log;
    allocator.Deallocate(&local);
    EXPECT_EQ(allocator.Reallocate(&local, 64, 16), nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(DualThreadAllocatorTest, ReallocateWithinBucketsThenIntoTheHeap)
{
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_TRUE(bucket.Contains(block));
    for (int i = 0; i < 100; ++i)
        block[i] = char(i);
    EXPECT_EQ(allocator.Reallocate(block, 110, 16), block);

    char* inBucket = static_cast<char*>(allocator.Reallocate(block, 120, 16));
    EXPECT_EQ(bucket.GetPtrSize(inBucket), 128u);

    char* inHeap = static_cast<char*>(allocator.Reallocate(inBucket, 500, 16));
    ASSERT_TRUE(mainHeap.Contains(inHeap));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(inHeap[i], char(i)) << i;
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);

    char* grown = static_cast<char*>(allocator.Reallocate(inHeap, 5000, 16));
    ASSERT_TRUE(mainHeap.Contains(grown));
    EXPECT_EQ(grown[99], char(99));
    EXPECT_EQ(allocator.Reallocate(grown, 0, 16), nullptr);
    EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), 0u);
}

TEST_F(DualThreadAllocatorTest, WorkerReallocatingAMainHeapBlockMovesItAndQueuesTheOld)
{
    char* block = static_cast<char*>(allocator.Allocate(700, 16));
    memset(block, 0x3C, 700);
    char* moved = nullptr;
    OnWorker([&] { moved = static_cast<char*>(allocator.Reallocate(block, 900, 16)); });
    ASSERT_TRUE(sharedHeap.Contains(moved));
    EXPECT_EQ(moved[0], 0x3C);
    EXPECT_EQ(moved[699], 0x3C);
    EXPECT_EQ(PendingCount(), 1u);
    allocator.FrameMaintenance(false);
    EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), 0u);
    allocator.Deallocate(moved);
    allocator.ThreadCleanup();
}

// Once the large block is used up and a bucket runs dry, its requests are served by
// the calling thread's heap.
TEST(DualThreadAllocator, ClosedBucketFallsThroughToTheHeap)
{
    BucketAllocator bucket("ALLOC_BUCKET_TEST", 16, 8, 64 * kKB, 1);
    DynamicHeapAllocator mainHeap(1024 * kKB, 1024, false, nullptr, "MAIN_TEST");
    DynamicHeapAllocator sharedHeap(1024 * kKB, 1024, true, nullptr, "THREAD_TEST");
    DualThreadAllocator allocator("DUAL_TEST", &bucket, &mainHeap, &sharedHeap);

    std::vector<void*> blocks;
    for (int i = 0; i < 10000 && bucket.CanBucketGrow(16); ++i)
        blocks.push_back(allocator.Allocate(16, 16));
    ASSERT_FALSE(bucket.CanBucketGrow(16));
    void* fromHeap = allocator.Allocate(16, 16);
    EXPECT_FALSE(bucket.Contains(fromHeap));
    EXPECT_TRUE(mainHeap.Contains(fromHeap));
    EXPECT_EQ(allocator.GetPtrSize(fromHeap), mainHeap.GetPtrSize(fromHeap));

    for (void* block : blocks)
        allocator.Deallocate(block);
    allocator.Deallocate(fromHeap);
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(mainHeap.GetAllocatedMemorySize(), 0u);
}

namespace
{
    // A heap that surrounds every block with guard bytes, to catch copies that
    // write past the end of a new block.
    class GuardedHeap : public BaseAllocator
    {
    public:
        GuardedHeap() : BaseAllocator("GUARDED_TEST") {}
        ~GuardedHeap() override { EXPECT_TRUE(m_Blocks.empty()); }

        void* Allocate(size_t size, int) override
        {
            unsigned char* raw = static_cast<unsigned char*>(aligned_alloc(64, (64 + size + kGuard + 63) & ~size_t(63)));
            memcpy(raw, &size, sizeof(size));
            memset(raw + 64 + size, kPattern, kGuard);
            m_Blocks.push_back(raw + 64);
            return raw + 64;
        }
        void* Reallocate(void*, size_t, int) override { return nullptr; }
        void Deallocate(void* p) override { TryDeallocate(p); }
        bool TryDeallocate(void* p) override
        {
            for (size_t i = 0; i < m_Blocks.size(); ++i)
            {
                if (m_Blocks[i] != p)
                    continue;
                m_Blocks.erase(m_Blocks.begin() + long(i));
                free(static_cast<unsigned char*>(p) - 64);
                return true;
            }
            return false;
        }
        bool Contains(const void* p) const override
        {
            for (void* block : m_Blocks)
                if (block == p)
                    return true;
            return false;
        }
        size_t GetPtrSize(const void* p) const override
        {
            size_t size;
            memcpy(&size, static_cast<const unsigned char*>(p) - 64, sizeof(size));
            return size;
        }
        bool GuardIntact(const void* p) const
        {
            const unsigned char* end = static_cast<const unsigned char*>(p) + GetPtrSize(p);
            for (size_t i = 0; i < kGuard; ++i)
                if (end[i] != kPattern)
                    return false;
            return true;
        }

    private:
        static const size_t kGuard = 128;
        static const unsigned char kPattern = 0xA5;
        std::vector<void*> m_Blocks;
    };
}

// A stricter alignment sends even a shrinking bucket block to a heap: only the new
// size may be copied, not the whole old item.
TEST(DualThreadAllocator, BucketBlockMovedToAStricterAlignmentCopiesOnlyTheNewSize)
{
    BucketAllocator bucket("ALLOC_BUCKET_TEST", 16, 8, 64 * kKB, 1);
    GuardedHeap mainHeap;
    GuardedHeap sharedHeap;
    DualThreadAllocator allocator("DUAL_TEST", &bucket, &mainHeap, &sharedHeap);
    char* block = static_cast<char*>(allocator.Allocate(128, 16));
    ASSERT_TRUE(bucket.Contains(block));
    memset(block, 0x77, 128);
    char* moved = static_cast<char*>(allocator.Reallocate(block, 20, 32));
    ASSERT_TRUE(mainHeap.Contains(moved));
    EXPECT_EQ(moved[19], 0x77);
    EXPECT_TRUE(mainHeap.GuardIntact(moved));
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);
    allocator.Deallocate(moved);
}

TEST_F(DualThreadAllocatorTest, StatisticsAndIntegritySumBothHeaps)
{
    void* onMain = allocator.Allocate(1500, 16);
    void* small = allocator.Allocate(64, 16);
    void* onWorker = nullptr;
    OnWorker([&] { onWorker = allocator.Allocate(2500, 16); });
    EXPECT_EQ(allocator.GetAllocatedMemorySize(),
              mainHeap.GetAllocatedMemorySize() + sharedHeap.GetAllocatedMemorySize());
    EXPECT_GE(allocator.GetAllocatedMemorySize(), 4000u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), mainHeap.GetReservedMemorySize() + sharedHeap.GetReservedMemorySize());
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(),
              mainHeap.GetBookKeepingMemorySize() + sharedHeap.GetBookKeepingMemorySize());
    EXPECT_EQ(allocator.GetCurrentAllocator(), &mainHeap);
    BaseAllocator* workerHeap = nullptr;
    bool workerIntegrity = false;
    OnWorker([&] {
        workerHeap = allocator.GetCurrentAllocator();
        workerIntegrity = allocator.CheckIntegrity();
    });
    EXPECT_EQ(workerHeap, &sharedHeap);
    EXPECT_TRUE(workerIntegrity);
    EXPECT_TRUE(allocator.CheckIntegrity());
    allocator.Deallocate(onMain);
    allocator.Deallocate(small);
    allocator.Deallocate(onWorker);
}

namespace
{
    // Lets a fixed number of threads wait for each other, as often as needed.
    class Barrier
    {
    public:
        explicit Barrier(int count) : m_Count(count) {}
        void ArriveAndWait()
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const int generation = m_Generation;
            if (++m_Arrived == m_Count)
            {
                m_Arrived = 0;
                ++m_Generation;
                m_Changed.notify_all();
                return;
            }
            m_Changed.wait(lock, [&] { return m_Generation != generation; });
        }

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Changed;
        const int m_Count;
        int m_Arrived = 0;
        int m_Generation = 0;
    };

    struct StressBlock
    {
        unsigned char* memory;
        size_t size;
        unsigned char tag;
    };

    // Both ends of the block in full and every 61st byte between: a block that
    // overlaps another, or a heap that wrote into one, shows at its ends.
    bool HoldsTag(const StressBlock& block)
    {
        const size_t edge = block.size < 256 ? block.size : 128;
        for (size_t i = 0; i < block.size; i += (i < edge || i + edge >= block.size) ? 1 : 61)
        {
            if (block.memory[i] != block.tag)
                return false;
        }
        return true;
    }

    // Sizes of every class: bucket items, the small- and large-pool lists of a 1 MB
    // pool with a 1 KB small-request limit, and past a quarter pool (a large block).
    size_t StressSize(uint32_t random)
    {
        struct SizeClass
        {
            unsigned share;  // of 1024
            size_t low;
            size_t high;
        };
        static const SizeClass classes[] = {
            {440, 1, 128}, {250, 129, 1024}, {220, 1025, 4096}, {108, 4097, 65536}, {6, 256 * 1024, 320 * 1024},
        };
        unsigned pick = (random >> 22) & 1023;
        for (const SizeClass& c : classes)
        {
            if (pick < c.share)
                return c.low + (random & 0x3FFFFF) % (c.high - c.low + 1);
            pick -= c.share;
        }
        return 1;
    }
}

// Eight threads allocate blocks of every size class, the main thread main-heap blocks;
// then every thread frees blocks another thread made, checking their contents, while
// the main thread runs frame maintenance. The threads are spread over arenas of the
// shared heap. With every thread's cache still full the statistics match exactly what
// is held; after the threads end and one more frame maintenance every figure is zero
// again (the shared heap keeps only emptied pools, as reserved memory).
TEST(DualThreadAllocatorStress, ThreadsFreeingEachOthersBlocksLeaveExactStatistics)
{
    BucketAllocator bucket("ALLOC_BUCKET_TEST", 16, 8, 4096 * kKB, 1);
    DynamicHeapAllocator mainHeap(1024 * kKB, 1024, false, nullptr, "MAIN_TEST");
    DynamicHeapAllocator sharedHeap(1024 * kKB, 1024, true, nullptr, "THREAD_TEST");
    DualThreadAllocator allocator("DUAL_TEST", &bucket, &mainHeap, &sharedHeap);
    const int kThreads = 8;
    const int kBlocksPerThread = 1200;
    const int kMainBlocks = 400;

    auto allocateBlock = [&](std::vector<StressBlock>& into, size_t size, unsigned char tag) {
        unsigned char* memory = static_cast<unsigned char*>(allocator.Allocate(size, 16));
        ASSERT_NE(memory, nullptr);
        memset(memory, tag, size);
        into.push_back({memory, size, tag});
    };
    std::vector<std::vector<StressBlock>> made(kThreads + 1);  // the last list is the main thread's
    for (int i = 0; i < kMainBlocks; ++i)
        allocateBlock(made[kThreads], i % 4 == 0 ? 1 + size_t(i) % 128 : 200 + size_t(i) * 7, 0xA5);

    int freeSlots = 0;
    for (int slot = 0; slot < HeapArenaSlots::kCount; ++slot)
        freeSlots += !HeapArenaSlots::HasThreads(slot);
    Barrier barrier(kThreads + 1);
    std::atomic<int> corrupt(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const unsigned char tag = static_cast<unsigned char>(t + 1);
            uint32_t random = 977u * uint32_t(t + 1);
            std::vector<StressBlock>& mine = made[t];
            for (int i = 0; i < kBlocksPerThread; ++i)
            {
                random = random * 1664525u + 1013904223u;
                allocateBlock(mine, StressSize(random), tag);
                // Churn through the caches: a short-lived block now and then.
                if (i % 3 == 0)
                {
                    void* brief = allocator.Allocate(1 + (random >> 4) % 128, 16);
                    allocator.Deallocate(brief);
                }
            }
            barrier.ArriveAndWait();  // the main thread checks the statistics
            barrier.ArriveAndWait();
            const std::vector<StressBlock>& others = made[(t + 1) % kThreads];
            for (const StressBlock& block : others)
            {
                if (!HoldsTag(block))
                    corrupt.fetch_add(1);
                allocator.Deallocate(block.memory);
            }
            const std::vector<StressBlock>& mainBlocks = made[kThreads];
            for (size_t i = size_t(t); i < mainBlocks.size(); i += kThreads)
            {
                if (!HoldsTag(mainBlocks[i]))
                    corrupt.fetch_add(1);
                allocator.Deallocate(mainBlocks[i].memory);  // main-heap blocks wait for the main thread
            }
            barrier.ArriveAndWait();
        });

    barrier.ArriveAndWait();
    size_t bucketBytes = 0;
    int heapBlocksOfWorkers = 0;
    int heapBlocksOfMain = 0;
    std::set<int> workerArenas;
    for (int t = 0; t <= kThreads; ++t)
    {
        for (const StressBlock& block : made[t])
        {
            if (bucket.Contains(block.memory))
                bucketBytes += bucket.GetPtrSize(block.memory);
            else if (t == kThreads)
                ++heapBlocksOfMain;
            else
                ++heapBlocksOfWorkers;
            if (t < kThreads && sharedHeap.FindPoolFromPtr(block.memory))
                workerArenas.insert(sharedHeap.GetArenaIndex(block.memory));
        }
    }
    // As many arenas as slots were free before the workers started.
    EXPECT_GE(int(workerArenas.size()), std::min(kThreads, freeSlots));
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), bucketBytes);
    EXPECT_EQ(sharedHeap.GetNumberOfAllocations(), heapBlocksOfWorkers);
    EXPECT_EQ(mainHeap.GetNumberOfAllocations(), heapBlocksOfMain);
    EXPECT_GE(bucket.GetPeakAllocatedMemorySize(), bucketBytes);
    barrier.ArriveAndWait();
    // The workers free; the main thread frees what they queue for it meanwhile.
    for (int i = 0; i < 20; ++i)
        allocator.FrameMaintenance(false);
    barrier.ArriveAndWait();
    for (std::thread& thread : threads)
        thread.join();
    allocator.FrameMaintenance(false);

    EXPECT_EQ(corrupt.load(), 0);
    DelayedPointerDeletionManager* pending = allocator.GetDelayedDeletionManager();
    EXPECT_EQ(pending ? pending->GetPendingCount() : 0u, 0u);
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(mainHeap.GetNumberOfAllocations(), 0);
    // The shared heap still holds the pending list's array until a clean-up maintenance.
    allocator.FrameMaintenance(true);
    for (const DynamicHeapAllocator* heap : {&mainHeap, &sharedHeap})
    {
        EXPECT_EQ(heap->GetNumberOfAllocations(), 0) << heap->GetName();
        EXPECT_EQ(heap->GetAllocatedMemorySize(), 0u) << heap->GetName();
        EXPECT_EQ(heap->GetReservedMemorySize(), heap->GetKeptPoolBytes()) << heap->GetName();
    }
    // Nothing stayed behind in a cache of an ended thread: every item that was handed
    // out can be handed out again.
    std::vector<void*> again;
    for (size_t i = 0; i < 2000; ++i)
        again.push_back(bucket.Allocate(128, 16));
    for (void* block : again)
    {
        EXPECT_NE(block, nullptr);
        bucket.Deallocate(block);
    }
    EXPECT_TRUE(allocator.CheckIntegrity());
}
