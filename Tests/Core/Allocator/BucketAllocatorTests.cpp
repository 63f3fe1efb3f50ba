#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    const size_t kKB = 1024;

    // Allocates until the bucket serving `size` answers null (bounded by `limit`).
    std::vector<void*> Drain(BucketAllocator& allocator, size_t size, size_t limit = 100000)
    {
        std::vector<void*> blocks;
        while (blocks.size() < limit)
        {
            void* block = allocator.Allocate(size, 16);
            if (!block)
                break;
            blocks.push_back(block);
        }
        return blocks;
    }

    void FreeAll(BucketAllocator& allocator, std::vector<void*>& blocks)
    {
        for (void* block : blocks)
            allocator.Deallocate(block);
        blocks.clear();
    }
}

TEST(BucketAllocator, RequestsGoToTheSmallestBucketThatHoldsThem)
{
    BucketAllocator allocator("test", 16, 8, 1024 * kKB, 1);
    EXPECT_EQ(allocator.GetMaxBucketSize(), 128u);
    struct Case { size_t size; int align; size_t itemSize; };  // item size 0: refused
    const Case cases[] = {
        {0, 16, 16}, {1, 16, 16}, {16, 16, 16}, {17, 16, 32}, {100, 16, 112},
        {128, 16, 128}, {64, 8, 64}, {129, 16, 0}, {64, 32, 0},
    };
    for (const Case& c : cases)
    {
        void* block = allocator.Allocate(c.size, c.align);
        if (c.itemSize == 0)
        {
            EXPECT_EQ(block, nullptr) << c.size << " at " << c.align;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetPtrSize(block), c.itemSize) << c.size;
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), c.itemSize);
        memset(block, 0x5A, c.itemSize);
        EXPECT_TRUE(allocator.TryDeallocate(block));
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    }
}

TEST(BucketAllocator, ItemsFindTheirSizeInTheChunkHeader)
{
    BucketAllocator allocator("test", 16, 8, 1024 * kKB, 1);
    void* a = allocator.Allocate(40, 16);
    void* b = allocator.Allocate(40, 16);
    ASSERT_TRUE(a && b);
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(a) & ~uintptr_t(BucketAllocator::kChunkSize - 1);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(chunk), 48u);
    // 48-byte items follow each other at 48 bytes from 16 bytes into the chunk.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(a) - chunk - 16) % 48, 0u);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(b) - chunk - 16) % 48, 0u);
    // A reused item keeps the whole 48 bytes of room: no neighbour overlaps it.
    const uintptr_t distance = a > b ? uintptr_t(a) - uintptr_t(b) : uintptr_t(b) - uintptr_t(a);
    EXPECT_GE(distance, 48u);
    allocator.Deallocate(a);
    allocator.Deallocate(b);
}

TEST(BucketAllocator, StrayPointersAreRefusedWithoutCorruptingTheBuckets)
{
    BucketAllocator allocator("test", 16, 8, 1024 * kKB, 1);
    char* block = static_cast<char*>(allocator.Allocate(40, 16));
    ASSERT_NE(block, nullptr);
    int local = 0;
    {
        LogCapture log;
        // Inside an item: refused, so the item's middle is never handed out.
        EXPECT_TRUE(allocator.TryDeallocate(block + 16));
        // Outside every large block: not ours.
        EXPECT_FALSE(allocator.TryDeallocate(&local));
        allocator.Deallocate(&local);
        EXPECT_EQ(allocator.Reallocate(&local, 32, 16), nullptr);
        EXPECT_EQ(log.Errors().size(), 3u);
    }
    EXPECT_EQ(allocator.GetPtrSize(&local), 0u);
    EXPECT_FALSE(allocator.Contains(&local));
    std::vector<void*> others;
    for (int i = 0; i < 400; ++i)
    {
        void* other = allocator.Allocate(40, 16);
        EXPECT_NE(other, block + 16);
        others.push_back(other);
    }
    FreeAll(allocator, others);
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(BucketAllocator, ReallocateStaysWhileTheItemFitsAndMovesOtherwise)
{
    BucketAllocator allocator("test", 16, 8, 1024 * kKB, 1);
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator.GetPtrSize(block), 112u);
    for (int i = 0; i < 112; ++i)
        block[i] = char(i);

    EXPECT_EQ(allocator.Reallocate(block, 110, 16), block);
    EXPECT_EQ(allocator.Reallocate(block, 50, 16), block);

    // Too large for any bucket, or too strictly aligned: null, the old block kept.
    EXPECT_EQ(allocator.Reallocate(block, 200, 16), nullptr);
    EXPECT_EQ(allocator.Reallocate(block, 120, 32), nullptr);
    EXPECT_EQ(allocator.GetPtrSize(block), 112u);

    char* moved = static_cast<char*>(allocator.Reallocate(block, 120, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    EXPECT_EQ(allocator.GetPtrSize(moved), 128u);
    for (int i = 0; i < 112; ++i)
        ASSERT_EQ(moved[i], char(i)) << i;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 128u);  // the 112-byte item went back

    EXPECT_EQ(allocator.Reallocate(moved, 0, 16), nullptr);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    void* fresh = allocator.Reallocate(nullptr, 8, 16);
    EXPECT_EQ(allocator.GetPtrSize(fresh), 16u);
    allocator.Deallocate(fresh);
}

// A 64 KB large block yields two usable 16 KB chunks (the first aligned chunk is
// skipped, the last one would need the block's end to be aligned).
TEST(BucketAllocator, BucketsCloseForGoodOnceTheLargeBlockIsUsedUp)
{
    BucketAllocator allocator("test", 16, 8, 64 * kKB, 1);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 64 * kKB);

    std::vector<void*> big = Drain(allocator, 128);
    // (16384 - 16) / 128 = 127 items per chunk.
    EXPECT_EQ(big.size(), 2u * 127u);
    EXPECT_FALSE(allocator.CanBucketGrow(128));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), big.size() * 128);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), big.size() * 128);

    // Another bucket runs dry at its first refill and closes as well.
    EXPECT_TRUE(allocator.CanBucketGrow(16));
    EXPECT_EQ(allocator.Allocate(16, 16), nullptr);
    EXPECT_FALSE(allocator.CanBucketGrow(16));

    // A closed bucket still serves the items that come back to it.
    void* returned = big.back();
    big.pop_back();
    allocator.Deallocate(returned);
    EXPECT_EQ(allocator.Allocate(128, 16), returned);
    big.push_back(returned);
    EXPECT_EQ(allocator.Allocate(128, 16), nullptr);

    FreeAll(allocator, big);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 2u * 127u * 128u);
}

TEST(BucketAllocator, FurtherLargeBlocksAreAddedUpToTheMaximum)
{
    BucketAllocator allocator("test", 16, 8, 64 * kKB, 3);
    std::vector<void*> blocks = Drain(allocator, 128);
    EXPECT_EQ(allocator.GetLargeBlockCount(), 3);
    EXPECT_EQ(blocks.size(), 3u * 2u * 127u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 3 * 64 * kKB);
    for (void* block : blocks)
        ASSERT_TRUE(allocator.Contains(block));
    FreeAll(allocator, blocks);
}

// When the large block's size is not a multiple of the chunk size, its last chunk
// may end past the block; no item may lie there.
TEST(BucketAllocator, ItemsNeverLieBeyondTheLargeBlock)
{
    for (size_t size : {40000u, 45000u, 70000u})
    {
        BucketAllocator allocator("test", 16, 8, size, 1);
        std::vector<void*> blocks = Drain(allocator, 128);
        for (void* block : blocks)
        {
            ASSERT_TRUE(allocator.Contains(block)) << size;
            ASSERT_TRUE(allocator.Contains(static_cast<char*>(block) + 127)) << size;
        }
        FreeAll(allocator, blocks);
    }
}

TEST(BucketAllocator, UnusableParametersServeNothing)
{
    struct Case { size_t granularity; int bucketCount; size_t largeBlockSize; int maxLargeBlocks; bool logs; };
    const Case cases[] = {
        {24, 8, 64 * kKB, 1, true},   // not a power of two: sizes could not be found again
        {0, 8, 64 * kKB, 1, true},
        {16, 8, 64 * kKB, 0, false},  // no large block allowed
        {16, 8, 16 * kKB, 1, false},  // a block too small for one chunk
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        BucketAllocator allocator("test", c.granularity, c.bucketCount, c.largeBlockSize, c.maxLargeBlocks);
        EXPECT_EQ(allocator.Allocate(16, 16), nullptr) << c.granularity << " " << c.largeBlockSize;
        EXPECT_EQ(log.Errors().empty(), !c.logs) << c.granularity;
    }
}

// Eight threads allocate, fill, check and free blocks of every bucket: an item handed
// to two threads at once shows up as an overwritten pattern.
TEST(BucketAllocator, EightThreadsNeverShareABlock)
{
    BucketAllocator allocator("test", 16, 8, 1024 * kKB, 1);
    const int kThreads = 8;
    std::atomic<int> corrupt(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> held;
            uint32_t random = 12345u + uint32_t(t);
            for (int i = 0; i < 20000; ++i)
            {
                random = random * 1664525u + 1013904223u;
                if (held.size() < 64 && (random >> 28) < 10)
                {
                    const size_t size = 1 + (random >> 8) % 128;
                    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                    if (!block)
                        continue;
                    memset(block, t + 1, size);
                    held.emplace_back(block, size);
                }
                else if (!held.empty())
                {
                    const std::pair<unsigned char*, size_t> block = held.back();
                    held.pop_back();
                    if (allocator.GetPtrSize(block.first) < block.second)
                        corrupt.fetch_add(1);
                    for (size_t b = 0; b < block.second; ++b)
                    {
                        if (block.first[b] != t + 1)
                        {
                            corrupt.fetch_add(1);
                            break;
                        }
                    }
                    allocator.Deallocate(block.first);
                }
            }
            for (const std::pair<unsigned char*, size_t>& block : held)
                allocator.Deallocate(block.first);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

namespace
{
    // Holds a thread at a point until released, so that its cache lives while the
    // test looks at the allocator from the main thread.
    class HoldPoint
    {
    public:
        void Open()
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
            m_Changed.notify_all();
        }
        void Wait()
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Open; });
        }

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Changed;
        bool m_Open = false;
    };

    // The 64 KB test block holds 254 items of 128 bytes in all.
    const size_t kItemsIn64KB = 2 * 127;
}

// A thread that frees many items keeps only a bounded share; the statistics count its
// cached items as free; when the thread ends, however it ends, the share comes back.
TEST(BucketAllocatorThreadCache, ABoundedShareStaysWithTheThreadUntilItEnds)
{
    for (bool explicitCleanup : {false, true})
    {
        BucketAllocator allocator("test", 16, 8, 64 * kKB, 1);
        HoldPoint drained, done;
        int cachedByWorker = -1;
        size_t allocatedWhileCached = 1;
        std::thread worker([&] {
            std::vector<void*> all = Drain(allocator, 128);
            EXPECT_EQ(all.size(), kItemsIn64KB);
            FreeAll(allocator, all);
            cachedByWorker = allocator.GetThreadCachedCount(128);
            allocatedWhileCached = allocator.GetAllocatedMemorySize();
            drained.Open();
            done.Wait();
            if (explicitCleanup)
                allocator.ThreadCleanup();
        });
        drained.Wait();
        EXPECT_GT(cachedByWorker, 0);
        EXPECT_LE(cachedByWorker, BucketAllocator::kThreadCacheLimit);
        EXPECT_EQ(allocatedWhileCached, 0u);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
        // Everything the worker does not hold is free for the others.
        std::vector<void*> mine = Drain(allocator, 128);
        EXPECT_EQ(mine.size(), kItemsIn64KB - size_t(cachedByWorker)) << explicitCleanup;
        done.Open();
        worker.join();
        std::vector<void*> rest = Drain(allocator, 128);
        EXPECT_EQ(rest.size(), size_t(cachedByWorker)) << explicitCleanup;
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), kItemsIn64KB * 128);
        FreeAll(allocator, mine);
        FreeAll(allocator, rest);
        allocator.FlushThreadCache();
        EXPECT_EQ(allocator.GetThreadCachedCount(128), 0);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    }
}

// An allocator destroyed while another thread still caches its items: that thread
// neither touches the freed memory later nor hands the items out for a new allocator
// built in the same place.
TEST(BucketAllocatorThreadCache, ADestroyedAllocatorIsForgottenByTheCachesOfLiveThreads)
{
    alignas(BucketAllocator) unsigned char storage[sizeof(BucketAllocator)];
    BucketAllocator* first = new (storage) BucketAllocator("first", 16, 8, 64 * kKB, 1);
    HoldPoint cached, replaced;
    BucketAllocator* second = nullptr;
    std::vector<void*> fromSecond;
    std::thread worker([&] {
        std::vector<void*> blocks = Drain(*first, 128, 10);
        FreeAll(*first, blocks);
        EXPECT_GT(first->GetThreadCachedCount(128), 0);  // the case this test is about
        cached.Open();
        replaced.Wait();
        // Same address, new allocator: the worker's place must not serve the old items.
        fromSecond = Drain(*second, 128);
        blocks = fromSecond;
        FreeAll(*second, blocks);
    });
    cached.Wait();
    first->~BucketAllocator();
    second = new (storage) BucketAllocator("second", 16, 8, 64 * kKB, 1);
    replaced.Open();
    worker.join();
    EXPECT_EQ(fromSecond.size(), kItemsIn64KB);
    for (void* block : fromSecond)
        EXPECT_TRUE(second->Contains(block));
    EXPECT_EQ(second->GetAllocatedMemorySize(), 0u);
    std::vector<void*> again = Drain(*second, 128);
    EXPECT_EQ(again.size(), kItemsIn64KB);
    FreeAll(*second, again);
    second->~BucketAllocator();
}

// A thread caches a few allocators at a time; further ones are served from their
// shared lists, with the same results.
TEST(BucketAllocatorThreadCache, AThreadServesMoreAllocatorsThanItCaches)
{
    const int kAllocators = 7;
    std::vector<std::unique_ptr<BucketAllocator>> allocators;
    for (int i = 0; i < kAllocators; ++i)
        allocators.emplace_back(new BucketAllocator("test", 16, 8, 64 * kKB, 1));
    std::vector<std::vector<void*>> blocks(kAllocators);
    int cachedAllocators = 0;
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < kAllocators; ++i)
        {
            std::vector<void*> more = Drain(*allocators[i], 48, 40);
            blocks[i].insert(blocks[i].end(), more.begin(), more.end());
            allocators[i]->Deallocate(blocks[i].back());
            blocks[i].pop_back();
        }
    }
    std::set<void*> distinct;
    for (int i = 0; i < kAllocators; ++i)
    {
        EXPECT_EQ(allocators[i]->GetAllocatedMemorySize(), blocks[i].size() * 48) << i;
        for (void* block : blocks[i])
        {
            EXPECT_TRUE(allocators[i]->Contains(block));
            EXPECT_TRUE(distinct.insert(block).second);
        }
        cachedAllocators += allocators[i]->GetThreadCachedCount(48) > 0 ? 1 : 0;
        FreeAll(*allocators[i], blocks[i]);
        EXPECT_EQ(allocators[i]->GetAllocatedMemorySize(), 0u) << i;
    }
    EXPECT_GT(cachedAllocators, 0);
    EXPECT_LT(cachedAllocators, kAllocators);
}
