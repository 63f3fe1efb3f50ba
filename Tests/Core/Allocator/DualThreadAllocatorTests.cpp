#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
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
