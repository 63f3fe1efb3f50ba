#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(VEZOD_ADDRESS_SANITIZER) || defined(VEZOD_THREAD_SANITIZER)
// Every sanitizer runtime provides it; g++ ships no header declaring it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/TLSF.h"
#include "Tests/Support/LogCapture.h"

namespace
{
constexpr size_t kMB = 1024 * 1024;

void Fill(void* p, size_t size, uint8_t seed)
{
    uint8_t* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 13);
}

bool HasFill(const void* p, size_t size, uint8_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != uint8_t(seed + i * 13))
            return false;
    }
    return true;
}

// Nothing allocated: what stays reserved is the emptied pools kept for reuse.
void ExpectEmpty(const DynamicHeapAllocator& heap)
{
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(heap.GetKeptPoolBytes(), heap.GetReservedMemorySize());
    EXPECT_LE(heap.GetKeptPoolBytes(), DynamicHeapAllocator::kKeptPoolBudget * DynamicHeapAllocator::kMaxArenas);
    EXPECT_EQ(0u, heap.GetBookKeepingMemorySize());
    EXPECT_EQ(0, heap.GetPoolCount(true));
    EXPECT_EQ(0, heap.GetPoolCount(false));
}

// Whether any page of [start, start + size) is still mapped in the process.
bool AnyPageMapped(const void* start, size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    for (size_t offset = 0; offset < size; offset += page)
    {
        // mincore fails with ENOMEM for a page that is not mapped.
        if (mincore(const_cast<char*>(static_cast<const char*>(start)) + offset, page, resident.data()) == 0)
            return true;
    }
    return false;
}
}

TEST(DynamicHeapAllocator, AdjustedSizeRaisesToTheAlignmentAndTo32StepsPerPowerOfTwo)
{
    struct Case
    {
        size_t size;
        int align;
        size_t adjusted;
    };
    const Case cases[] = {
        {100, 16, 112}, {1000, 16, 1008}, {5000, 16, 5120}, {1100, 16, 1120},
        {32, 1, 32}, {33, 1, 33}, {65, 1, 66}, {1000, 1, 1008},
        {0, 16, 0}, {1, 64, 64}, {20, 8, 24}, {1048575, 16, 1048576},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.adjusted, DynamicHeapAllocator::AdjustSize(c.size, c.align)) << c.size << " at " << c.align;
    // Sizes no pool can hold are left alone instead of overflowing.
    EXPECT_EQ(SIZE_MAX, DynamicHeapAllocator::AdjustSize(SIZE_MAX, 16));
    // The shortcut for alignment 16 rounds every cached size the same way.
    for (size_t size = 1; size <= DynamicHeapAllocator::kCacheMaxBlock; ++size)
    {
        if (DynamicHeapAllocator::AdjustSize16(size) != DynamicHeapAllocator::AdjustSize(size, 16))
        {
            ADD_FAILURE() << "AdjustSize16(" << size << ") = " << DynamicHeapAllocator::AdjustSize16(size);
            break;
        }
    }
}

TEST(DynamicHeapAllocator, SmallRequestLimitChoosesThePoolList)
{
    DynamicHeapAllocator heap(kMB, 1024, false, nullptr, "heap");
    void* small = heap.Allocate(1000, 16);  // adjusted 1,008
    EXPECT_EQ(1, heap.GetPoolCount(true));
    EXPECT_EQ(0, heap.GetPoolCount(false));
    void* large = heap.Allocate(1100, 16);  // adjusted 1,120
    EXPECT_EQ(1, heap.GetPoolCount(false));
    EXPECT_EQ(heap.GetActivePool(1008), heap.FindPoolFromPtr(small));
    EXPECT_EQ(heap.GetActivePool(1120), heap.FindPoolFromPtr(large));
    EXPECT_NE(heap.FindPoolFromPtr(small), heap.FindPoolFromPtr(large));
    heap.Deallocate(small);
    heap.Deallocate(large);

    DynamicHeapAllocator noLimit(kMB, 0, false, nullptr, "heap");
    void* tiny = noLimit.Allocate(1, 16);
    EXPECT_EQ(0, noLimit.GetPoolCount(true));
    EXPECT_EQ(1, noLimit.GetPoolCount(false));
    noLimit.Deallocate(tiny);
}

TEST(DynamicHeapAllocator, FirstRequestCreatesAFullPoolAndTheLastFreeKeepsItForReuse)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, nullptr, "heap");
    EXPECT_EQ(0, heap.GetPoolCount(false));
    void* a = heap.Allocate(16, 16);
    void* b = heap.Allocate(200, 16);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, heap.GetPoolCount(false));
    EXPECT_EQ(4 * kMB, heap.GetReservedMemorySize());
    DynamicHeapAllocator::PoolElement* pool = heap.GetActivePool(16);
    EXPECT_EQ(4 * kMB, pool->size);
    EXPECT_EQ(2, pool->allocationCount);
    const size_t both = tlsf_block_size(a) + tlsf_block_size(b);
    EXPECT_EQ(both, heap.GetAllocatedMemorySize());
    EXPECT_EQ(2, heap.GetNumberOfAllocations());
    heap.Deallocate(a);
    EXPECT_EQ(1, heap.GetPoolCount(false));
    heap.Deallocate(b);
    // Emptied, the pool leaves its list but stays reserved for the next request.
    ExpectEmpty(heap);
    EXPECT_EQ(1, heap.GetKeptPoolCount());
    EXPECT_EQ(4 * kMB, heap.GetReservedMemorySize());
    EXPECT_EQ(both, heap.GetPeakAllocatedMemorySize());
    void* again = heap.Allocate(300, 16);
    EXPECT_EQ(pool, heap.FindPoolFromPtr(again));
    EXPECT_EQ(pool, heap.GetActivePool(16));
    EXPECT_EQ(0, heap.GetKeptPoolCount());
    EXPECT_EQ(4 * kMB, heap.GetReservedMemorySize());
    heap.Deallocate(again);
}

// Emptied pools are kept up to the budget; the ones beyond it go back to the system
// at once, and the kept ones serve later requests without new pools.
TEST(DynamicHeapAllocator, EmptiedPoolsAreKeptUpToTheBudgetAndTheRestGivenBack)
{
    DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
    const int kKeptPools = int(DynamicHeapAllocator::kKeptPoolBudget / kMB);
    const int kPools = kKeptPools + 3;
    // Blocks just below a quarter pool: a few of them fill a pool.
    std::vector<void*> blocks;
    std::vector<const DynamicHeapAllocator::PoolElement*> pools;
    while (int(pools.size()) < kPools)
    {
        void* block = heap.Allocate(kMB / 4 - 4096, 16);
        ASSERT_NE(nullptr, block);
        blocks.push_back(block);
        const DynamicHeapAllocator::PoolElement* pool = heap.FindPoolFromPtr(block);
        if (pools.empty() || pools.back() != pool)
            pools.push_back(pool);
    }
    ASSERT_EQ(kPools, heap.GetPoolCount(false));
    std::vector<std::pair<const void*, size_t>> ranges;
    for (const DynamicHeapAllocator::PoolElement* pool : pools)
        ranges.push_back({pool->memory, pool->size});
    for (void* block : blocks)
        heap.Deallocate(block);

    ExpectEmpty(heap);
    EXPECT_EQ(kKeptPools, heap.GetKeptPoolCount());
    EXPECT_EQ(DynamicHeapAllocator::kKeptPoolBudget, heap.GetKeptPoolBytes());
    // The pools emptied first were kept; the last three were unmapped.
    for (int i = 0; i < kPools; ++i)
        EXPECT_EQ(i < kKeptPools, AnyPageMapped(ranges[size_t(i)].first, ranges[size_t(i)].second)) << "pool " << i;
    EXPECT_TRUE(heap.CheckIntegrity());

    // As many pools' worth again: the kept pools serve it before any new pool is made.
    int perPool = 0;
    for (void* block : blocks)
        perPool += block >= ranges[0].first && block < static_cast<const char*>(ranges[0].first) + kMB;
    std::vector<void*> again;
    for (int i = 0; i < kKeptPools * perPool; ++i)
    {
        again.push_back(heap.Allocate(kMB / 4 - 4096, 16));
        const void* block = again.back();
        bool inKeptPool = false;
        for (int k = 0; k < kKeptPools; ++k)
            inKeptPool |= block >= ranges[size_t(k)].first && block < static_cast<const char*>(ranges[size_t(k)].first) + kMB;
        EXPECT_TRUE(inKeptPool) << i;
    }
    EXPECT_EQ(0, heap.GetKeptPoolCount());
    EXPECT_EQ(DynamicHeapAllocator::kKeptPoolBudget, heap.GetReservedMemorySize());
    for (void* block : again)
        heap.Deallocate(block);
    ExpectEmpty(heap);
}

// A freed pool block waits in its arena's cache for a request of its size and counts
// as freed at once; the cache gives its blocks back to their pools at the thread's
// clean-up and at frame maintenance with clean-up, and only then may a pool empty.
TEST(DynamicHeapAllocator, FreedBlocksAreCachedUntilCleanUpWithExactStatistics)
{
    struct Case
    {
        const char* flushedBy;
        std::function<void(DynamicHeapAllocator&)> flush;
    };
    const Case cases[] = {
        {"thread clean-up", [](DynamicHeapAllocator& heap) { heap.ThreadCleanup(); }},
        {"frame maintenance with clean-up", [](DynamicHeapAllocator& heap) { heap.FrameMaintenance(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flushedBy);
        DynamicHeapAllocator heap(4 * kMB, 0, false, nullptr, "heap");
        void* a = heap.Allocate(1000, 16);
        void* b = heap.Allocate(5000, 16);
        void* live = heap.Allocate(100, 16);
        Fill(live, 100, 7);
        heap.Deallocate(a);
        heap.Deallocate(b);
        EXPECT_EQ(2, heap.GetCachedBlockCount());
        EXPECT_EQ(tlsf_block_size(a) + tlsf_block_size(b), heap.GetCachedBytes());
        EXPECT_EQ(1, heap.GetNumberOfAllocations());
        EXPECT_EQ(tlsf_block_size(live), heap.GetAllocatedMemorySize());

        // Same sizes come back from the cache; another size does not take a cached block.
        void* other = heap.Allocate(3000, 16);
        EXPECT_NE(a, other);
        EXPECT_NE(b, other);
        EXPECT_EQ(b, heap.Allocate(5000, 16));
        EXPECT_EQ(a, heap.Allocate(1000, 16));
        EXPECT_EQ(0, heap.GetCachedBlockCount());
        EXPECT_EQ(4, heap.GetNumberOfAllocations());
        EXPECT_EQ(tlsf_block_size(a) + tlsf_block_size(b) + tlsf_block_size(live) + tlsf_block_size(other), heap.GetAllocatedMemorySize());
        EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPeakAllocatedMemorySize());

        heap.Deallocate(a);
        heap.Deallocate(b);
        heap.Deallocate(other);
        heap.FrameMaintenance(false);
        EXPECT_EQ(3, heap.GetCachedBlockCount()) << "an ordinary frame keeps the cache";
        c.flush(heap);
        EXPECT_EQ(0, heap.GetCachedBlockCount());
        EXPECT_EQ(0u, heap.GetCachedBytes());
        EXPECT_EQ(1, heap.GetNumberOfAllocations());
        EXPECT_TRUE(HasFill(live, 100, 7));
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(live);
        c.flush(heap);
        ExpectEmpty(heap);
        EXPECT_EQ(1, heap.GetKeptPoolCount());
    }
}

// What the cache takes: blocks up to its largest size, as many of one size bin as a
// bin holds, and bytes up to its bound; the rest go straight back to their pools.
TEST(DynamicHeapAllocator, FreedBlockCacheKeepsItsBounds)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, nullptr, "heap");
    void* large = heap.Allocate(DynamicHeapAllocator::kCacheMaxBlock + 1024, 16);
    heap.Deallocate(large);
    EXPECT_EQ(0, heap.GetCachedBlockCount()) << "a block above the largest cached size";

    std::vector<void*> sameSize;
    for (int i = 0; i < DynamicHeapAllocator::kCacheBinCapacity + 3; ++i)
        sameSize.push_back(heap.Allocate(700, 16));
    for (void* p : sameSize)
        heap.Deallocate(p);
    EXPECT_EQ(DynamicHeapAllocator::kCacheBinCapacity, heap.GetCachedBlockCount()) << "one bin";
    heap.ThreadCleanup();

    // Full bins of every size from 16 KB to the largest cached one (a bin per 512
    // bytes below 32 KB, per 1 KB above) hold more than the byte bound.
    std::vector<void*> blocks;
    size_t total = 0;
    for (size_t size = 16 * 1024; size <= 64 * 1024; size += size < 32 * 1024 ? 512 : 1024)
    {
        for (int i = 0; i < DynamicHeapAllocator::kCacheBinCapacity; ++i)
        {
            blocks.push_back(heap.Allocate(size, 16));
            total += size;
        }
    }
    ASSERT_GT(total, DynamicHeapAllocator::kCacheBytes);
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_LE(heap.GetCachedBytes(), DynamicHeapAllocator::kCacheBytes);
    EXPECT_GT(heap.GetCachedBytes(), DynamicHeapAllocator::kCacheBytes - DynamicHeapAllocator::kCacheMaxBlock);
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    // Pools holding cached blocks alone count as kept.
    ExpectEmpty(heap);
    EXPECT_TRUE(heap.CheckIntegrity());
}

// A pool whose last blocks are cached is kept with them while the kept budget has
// room; beyond the budget its cached blocks go back and the pool to the system.
TEST(DynamicHeapAllocator, APoolOfCachedBlocksAloneIsKeptWithinTheBudgetOnly)
{
    for (const bool budgetFull : {false, true})
    {
        SCOPED_TRACE(budgetFull ? "budget full" : "budget with room");
        DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
        const int kFillerPools = budgetFull ? int(DynamicHeapAllocator::kKeptPoolBudget / kMB) : 1;
        // Blocks above the cached sizes fill whole pools; the small block lands in the
        // last pool, which is the active one.
        std::vector<void*> fillers;
        std::vector<const DynamicHeapAllocator::PoolElement*> pools;
        while (int(pools.size()) <= kFillerPools)
        {
            void* block = heap.Allocate(kMB / 4 - 4096, 16);
            const DynamicHeapAllocator::PoolElement* pool = heap.FindPoolFromPtr(block);
            if (pools.empty() || pools.back() != pool)
                pools.push_back(pool);
            fillers.push_back(block);
        }
        // Several cached blocks, two of one bin: the pool's cached blocks go back together.
        void* small = heap.Allocate(1000, 16);
        void* smalls[] = {small, heap.Allocate(1000, 16), heap.Allocate(2000, 16), heap.Allocate(30000, 16)};
        const DynamicHeapAllocator::PoolElement* last = heap.FindPoolFromPtr(small);
        ASSERT_EQ(pools.back(), last);
        for (void* p : smalls)
            ASSERT_EQ(last, heap.FindPoolFromPtr(p));
        const void* lastMemory = last->memory;
        for (void* block : fillers)
            heap.Deallocate(block);
        // Freed last, the first small block is the one taken back first.
        for (int i = 3; i >= 0; --i)
            heap.Deallocate(smalls[i]);
        ExpectEmpty(heap);
        if (budgetFull)
        {
            EXPECT_EQ(0, heap.GetCachedBlockCount());
            EXPECT_EQ(DynamicHeapAllocator::kKeptPoolBudget, heap.GetKeptPoolBytes());
            EXPECT_FALSE(AnyPageMapped(lastMemory, kMB)) << "the pool beyond the budget is unmapped";
        }
        else
        {
            EXPECT_EQ(4, heap.GetCachedBlockCount());
            EXPECT_EQ(2, heap.GetKeptPoolCount());
            EXPECT_EQ(small, heap.Allocate(1000, 16));
            EXPECT_EQ(1, heap.GetPoolCount(false));
            heap.Deallocate(small);
            heap.ThreadCleanup();
            EXPECT_EQ(0, heap.GetCachedBlockCount());
            ExpectEmpty(heap);
            EXPECT_EQ(2, heap.GetKeptPoolCount());
        }
        EXPECT_TRUE(heap.CheckIntegrity());
    }
}

// When a pool beyond the budget gives its cached blocks back, the blocks of other
// pools cached in the same bins, before and between them, stay cached and intact.
TEST(DynamicHeapAllocator, APoolsCachedBlocksGoBackAndOtherPoolsBlocksOfTheirBinsStay)
{
    DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
    const size_t kFillerSize = kMB / 4 - 4096;
    void* a1 = heap.Allocate(1000, 16);
    void* a2 = heap.Allocate(1000, 16);
    const DynamicHeapAllocator::PoolElement* poolA = heap.FindPoolFromPtr(a1);
    ASSERT_EQ(poolA, heap.FindPoolFromPtr(a2));
    const void* memoryA = poolA->memory;
    // Pool A filled up, so that the next blocks land in pool B.
    std::vector<void*> fillersA;
    void* fillerB = nullptr;
    while (!fillerB)
    {
        void* block = heap.Allocate(kFillerSize, 16);
        if (heap.FindPoolFromPtr(block) == poolA)
            fillersA.push_back(block);
        else
            fillerB = block;
    }
    const DynamicHeapAllocator::PoolElement* poolB = heap.FindPoolFromPtr(fillerB);
    void* b1 = heap.Allocate(1000, 16);
    void* b2 = heap.Allocate(2000, 16);
    void* bLive = heap.Allocate(3000, 16);
    for (void* p : {b1, b2, bLive})
        ASSERT_EQ(poolB, heap.FindPoolFromPtr(p));
    Fill(bLive, 3000, 5);
    Fill(b1, 1000, 9);
    // Pools emptied beyond A and B fill the kept budget.
    std::vector<void*> others;
    int otherPools = 0;
    const DynamicHeapAllocator::PoolElement* lastOther = nullptr;
    while (otherPools <= int(DynamicHeapAllocator::kKeptPoolBudget / kMB))
    {
        void* block = heap.Allocate(kFillerSize, 16);
        const DynamicHeapAllocator::PoolElement* pool = heap.FindPoolFromPtr(block);
        if (pool != poolB && pool != lastOther)
        {
            lastOther = pool;
            ++otherPools;
        }
        others.push_back(block);
    }
    for (void* p : others)
        heap.Deallocate(p);
    ASSERT_EQ(DynamicHeapAllocator::kKeptPoolBudget, heap.GetKeptPoolBytes());

    // One bin holds a2, b1, a1 (most recent first), another b2 alone.
    heap.Deallocate(a1);
    heap.Deallocate(b1);
    heap.Deallocate(a2);
    heap.Deallocate(b2);
    ASSERT_EQ(4, heap.GetCachedBlockCount());
    for (void* p : fillersA)
        heap.Deallocate(p);
    EXPECT_FALSE(AnyPageMapped(memoryA, kMB)) << "pool A went to the system with its cached blocks";
    EXPECT_EQ(2, heap.GetCachedBlockCount());
    EXPECT_EQ(tlsf_block_size(b1) + tlsf_block_size(b2), heap.GetCachedBytes());
    EXPECT_EQ(2, heap.GetNumberOfAllocations()) << "fillerB and bLive";
    EXPECT_EQ(b1, heap.Allocate(1000, 16));
    EXPECT_EQ(b2, heap.Allocate(2000, 16));
    EXPECT_TRUE(HasFill(bLive, 3000, 5));
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* p : {b1, b2, bLive, fillerB})
        heap.Deallocate(p);
    heap.ThreadCleanup();
    ExpectEmpty(heap);
}

// With 4 MB pools a request of 1 MB (a quarter pool) is served by the active pool or
// by the system, never by another or a new pool; one byte less may use both.
TEST(DynamicHeapAllocator, QuarterPoolRequestsBypassTheOtherPools)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, nullptr, "heap");
    void* first = heap.Allocate(16, 16);
    DynamicHeapAllocator::PoolElement* pool1 = heap.FindPoolFromPtr(first);
    std::vector<void*> quarters;
    for (int i = 0; i < 3; ++i)
    {
        quarters.push_back(heap.Allocate(kMB, 16));
        EXPECT_EQ(pool1, heap.FindPoolFromPtr(quarters.back()));
    }
    // The active pool has less than 1 MB left.
    void* large = heap.Allocate(kMB, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(nullptr, heap.FindPoolFromPtr(large));
    EXPECT_EQ(1, heap.GetPoolCount(false));
    EXPECT_EQ(kMB, heap.GetPtrSize(large));
    EXPECT_TRUE(heap.Contains(large));

    void* belowQuarter = heap.Allocate(kMB - 1, 16);
    DynamicHeapAllocator::PoolElement* pool2 = heap.FindPoolFromPtr(belowQuarter);
    ASSERT_NE(nullptr, pool2);
    EXPECT_NE(pool1, pool2);
    EXPECT_EQ(2, heap.GetPoolCount(false));
    EXPECT_EQ(pool2, heap.GetActivePool(16));
    std::vector<void*> filling;
    for (int i = 0; i < 2; ++i)
        filling.push_back(heap.Allocate(kMB - 1, 16));

    // Neither pool has 1 MB at its end, but the first has a freed 2 MB hole: a
    // request below a quarter finds it there and makes that pool the active one.
    heap.Deallocate(quarters[0]);
    heap.Deallocate(quarters[1]);
    void* refill = heap.Allocate(kMB - 500, 16);
    EXPECT_EQ(quarters[0], refill);
    EXPECT_EQ(pool1, heap.GetActivePool(16));
    EXPECT_EQ(2, heap.GetPoolCount(false));
    EXPECT_TRUE(heap.CheckIntegrity());

    for (void* p : {first, quarters[2], large, belowQuarter, filling[0], filling[1], refill})
        EXPECT_TRUE(heap.TryDeallocate(p));
    ExpectEmpty(heap);
}

TEST(DynamicHeapAllocator, LargeAllocationsCarryThePaddedHeaderAndTheirExactSize)
{
    DynamicHeapAllocator heap(kMB, 0, true, nullptr, "heap");
    for (int align : {1, 16, 64, 4096})
    {
        const size_t size = kMB + 3;
        void* p = heap.Allocate(size, align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align);
        EXPECT_EQ(size, heap.GetPtrSize(p));
        EXPECT_EQ(size, heap.GetAllocatedMemorySize());
        EXPECT_EQ(size, heap.GetReservedMemorySize());
        // The system block is S + A + 7 bytes; all but S count as bookkeeping.
        EXPECT_EQ(size_t(align) + 7, heap.GetBookKeepingMemorySize());
        Fill(p, size, 5);
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_FALSE(heap.Contains(static_cast<char*>(p) + 16));
        EXPECT_TRUE(heap.TryDeallocate(p));
        ExpectEmpty(heap);
    }
}

TEST(DynamicHeapAllocator, PoolBlockSizeIsTheTLSFBlockSize)
{
    DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
    for (size_t size : {1, 100, 1000, 5000})
    {
        void* p = heap.Allocate(size, 16);
        ASSERT_NE(nullptr, heap.FindPoolFromPtr(p));
        EXPECT_EQ(tlsf_block_size(p), heap.GetPtrSize(p));
        EXPECT_GE(heap.GetPtrSize(p), DynamicHeapAllocator::AdjustSize(size, 16));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        heap.Deallocate(p);
    }
}

// Pools are found by address: every block is found in the pool holding it while
// pools are created and released around it, and no pool claims its end.
TEST(DynamicHeapAllocator, EveryBlockIsFoundInItsPoolWhilePoolsComeAndGo)
{
    const size_t kPool = 64 * 1024;
    DynamicHeapAllocator heap(kPool, 0, false, nullptr, "heap");
    std::vector<void*> blocks;
    for (int i = 0; i < 48; ++i)
        blocks.push_back(heap.Allocate(15 * 1024, 16));  // below a quarter: pooled, four per pool
    EXPECT_GE(heap.GetPoolCount(false), 12);
    std::mt19937 random(7);
    while (!blocks.empty())
    {
        for (void* block : blocks)
        {
            DynamicHeapAllocator::PoolElement* pool = heap.FindPoolFromPtr(block);
            ASSERT_NE(nullptr, pool);
            ASSERT_TRUE(pool->Contains(block));
            ASSERT_NE(pool, heap.FindPoolFromPtr(static_cast<char*>(pool->memory) + pool->size));
            ASSERT_EQ(pool, heap.FindPoolFromPtr(static_cast<char*>(pool->memory) + pool->size - 1));
            ASSERT_EQ(pool, heap.FindPoolFromPtr(pool->memory));
        }
        const size_t victim = random() % blocks.size();
        heap.Deallocate(blocks[victim]);
        blocks.erase(blocks.begin() + long(victim));
    }
    ExpectEmpty(heap);
}

TEST(DynamicHeapAllocator, ForeignPointersAreRefused)
{
    DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
    void* mine = heap.Allocate(64, 16);
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_EQ(0u, heap.GetPtrSize(&local));
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_EQ(nullptr, heap.Reallocate(&local, 100, 16));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    EXPECT_EQ(1, heap.GetNumberOfAllocations());
    heap.Deallocate(mine);
    ExpectEmpty(heap);
}

TEST(DynamicHeapAllocator, ReallocateInPlaceMovingAndBetweenPoolAndSystem)
{
    DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
    void* p = heap.Allocate(100, 16);
    Fill(p, 100, 1);
    // The pool's free tail follows: the block grows where it is.
    void* grown = heap.Reallocate(p, 300, 16);
    EXPECT_EQ(p, grown);
    EXPECT_TRUE(HasFill(grown, 100, 1));
    EXPECT_EQ(heap.GetPtrSize(grown), heap.GetAllocatedMemorySize());

    void* guard = heap.Allocate(64, 16);
    void* moved = heap.Reallocate(grown, 5000, 16);
    EXPECT_NE(grown, moved);
    EXPECT_TRUE(HasFill(moved, 100, 1));
    EXPECT_EQ(heap.GetPtrSize(moved) + heap.GetPtrSize(guard), heap.GetAllocatedMemorySize());
    EXPECT_EQ(2, heap.GetNumberOfAllocations());

    // Beyond the pool: a system block of its own.
    void* big = heap.Reallocate(moved, 2 * kMB, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(nullptr, heap.FindPoolFromPtr(big));
    EXPECT_EQ(2 * kMB, heap.GetPtrSize(big));
    EXPECT_TRUE(HasFill(big, 100, 1));
    Fill(big, 2 * kMB, 2);

    // And back into the pool, keeping what fits.
    void* back = heap.Reallocate(big, 64, 16);
    ASSERT_NE(nullptr, heap.FindPoolFromPtr(back));
    EXPECT_TRUE(HasFill(back, 64, 2));
    EXPECT_FALSE(heap.Contains(big));
    EXPECT_EQ(heap.GetPtrSize(back) + heap.GetPtrSize(guard), heap.GetAllocatedMemorySize());

    // A request nobody can serve keeps the old block.
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, heap.Reallocate(back, SIZE_MAX, 16));
    }
    EXPECT_TRUE(HasFill(back, 64, 2));
    EXPECT_TRUE(heap.Contains(back));

    EXPECT_EQ(nullptr, heap.Reallocate(back, 0, 16));
    EXPECT_EQ(1, heap.GetNumberOfAllocations());
    EXPECT_EQ(heap.GetPtrSize(guard), heap.GetAllocatedMemorySize());
    void* fresh = heap.Reallocate(nullptr, 10, 16);
    EXPECT_NE(nullptr, fresh);
    heap.Deallocate(fresh);
    heap.Deallocate(guard);
    EXPECT_TRUE(heap.CheckIntegrity());
    ExpectEmpty(heap);
}

TEST(DynamicHeapAllocator, RefusedLargeAllocationIsProbedThenReported)
{
    DynamicHeapAllocator heap(kMB, 0, true, nullptr, "heap");
    const size_t size = size_t(1) << 60;
    LogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, heap.Allocate(size, 16));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string& console = capture.Console();
    for (int k = 1; k <= 4; ++k)
    {
        const std::string probe = "DynamicHeapAllocator allocation probe " + std::to_string(k) +
                                  " failed - Could not get memory for large allocation 1152921504606846976.\n";
        EXPECT_NE(std::string::npos, console.find(probe)) << console;
    }
    EXPECT_EQ(std::string::npos, console.find("probe 5"));
    EXPECT_NE(std::string::npos, console.find("DynamicHeapAllocator out of memory - Could not get memory for large allocation 1152921504606846976!\n"));
    // Sleeps of 0.05, 0.1, 0.15 and 0.2 seconds between the attempts.
    EXPECT_GE(seconds, 0.45);
    ExpectEmpty(heap);

    // A size whose system block cannot even be expressed fails at once.
    capture.Clear();
    EXPECT_EQ(nullptr, heap.Allocate(SIZE_MAX - 8, 16));
    EXPECT_EQ(std::string::npos, capture.Console().find("probe"));
    EXPECT_NE(std::string::npos, capture.Console().find("DynamicHeapAllocator out of memory"));
    ExpectEmpty(heap);
}

TEST(DynamicHeapAllocator, CheckIntegrityReportsACorruptedPool)
{
    DynamicHeapAllocator heap(kMB, 1024, false, nullptr, "heap");
    void* small = heap.Allocate(64, 16);
    void* large = heap.Allocate(4096, 16);
    void* second = heap.Allocate(4096, 16);
    EXPECT_TRUE(heap.CheckIntegrity());
    uint64_t* sizeWord = reinterpret_cast<uint64_t*>(static_cast<char*>(second) - 8);
    const uint64_t saved = *sizeWord;
    *sizeWord |= 1;  // marks the used block free
    EXPECT_FALSE(heap.CheckIntegrity());
    *sizeWord = saved;
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* p : {small, large, second})
        heap.Deallocate(p);
}

// Destroying a heap gives back its pools, kept ones included, and its large blocks.
TEST(DynamicHeapAllocator, DestructorReturnsEverythingToTheSystem)
{
    // Bytes the system allocator has handed out (a sanitizer replaces it and keeps
    // its own count). Pools are mapped apart from it.
    auto inUse = []() -> size_t {
#if defined(VEZOD_ADDRESS_SANITIZER) || defined(VEZOD_THREAD_SANITIZER)
        return __sanitizer_get_current_allocated_bytes();
#else
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
#endif
    };
    const size_t before = inUse();
    const void* livePool = nullptr;
    const void* keptPool = nullptr;
    {
        DynamicHeapAllocator heap(kMB, 0, false, nullptr, "heap");
        // Blocks just below a quarter pool until a second pool is made; the first
        // pool's blocks are freed again, so that pool is kept.
        std::vector<void*> first;
        void* block = nullptr;
        do
        {
            block = heap.Allocate(kMB / 4 - 4096, 16);
            ASSERT_NE(nullptr, block);
            first.push_back(block);
        } while (heap.FindPoolFromPtr(block) == heap.FindPoolFromPtr(first.front()));
        first.pop_back();
        ASSERT_NE(nullptr, heap.Allocate(3 * kMB, 16));
        livePool = heap.FindPoolFromPtr(block)->memory;
        keptPool = heap.FindPoolFromPtr(first.front())->memory;
        for (void* p : first)
            heap.Deallocate(p);
        ASSERT_EQ(1, heap.GetKeptPoolCount());
        EXPECT_GE(inUse(), before + 3 * kMB);
        EXPECT_TRUE(AnyPageMapped(livePool, kMB));
        EXPECT_TRUE(AnyPageMapped(keptPool, kMB));
    }
    EXPECT_LE(inUse(), before + 4096);
    EXPECT_FALSE(AnyPageMapped(livePool, kMB));
    EXPECT_FALSE(AnyPageMapped(keptPool, kMB));
}

TEST(DynamicHeapAllocator, LockedHeapServesSeveralThreads)
{
    DynamicHeapAllocator heap(256 * 1024, 1024, true, nullptr, "heap");
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> corrupt(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&heap, &corrupt, t] {
            std::mt19937 random(100 + t);
            std::map<void*, std::pair<size_t, uint8_t>> live;
            for (int step = 0; step < 3000; ++step)
            {
                const unsigned op = random() % 4;
                if (op < 2 || live.empty())
                {
                    // Mostly pool blocks, now and then one above a quarter pool.
                    const size_t size = random() % 50 == 0 ? 70000 + random() % 1000 : random() % 3000;
                    void* p = heap.Allocate(size, 16);
                    const uint8_t seed = uint8_t(random());
                    Fill(p, size, seed);
                    live[p] = {size, seed};
                    continue;
                }
                auto it = live.begin();
                std::advance(it, random() % live.size());
                corrupt[t] += !HasFill(it->first, it->second.first, it->second.second);
                if (op == 2)
                {
                    heap.Deallocate(it->first);
                    live.erase(it);
                    continue;
                }
                const size_t size = random() % 5000 + 1;
                void* q = heap.Reallocate(it->first, size, 16);
                corrupt[t] += !HasFill(q, std::min(size, it->second.first), it->second.second);
                const uint8_t seed = uint8_t(random());
                Fill(q, size, seed);
                live.erase(it);
                live[q] = {size, seed};
            }
            for (auto& block : live)
            {
                corrupt[t] += !HasFill(block.first, block.second.first, block.second.second);
                heap.Deallocate(block.first);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, corrupt[t]) << t;
    EXPECT_TRUE(heap.CheckIntegrity());
    ExpectEmpty(heap);
}

// An unlocked heap changes its pool lists under the mutex, so another thread can ask
// about its blocks while the main thread creates and releases pools.
TEST(DynamicHeapAllocator, UnlockedHeapAnswersQueriesFromOtherThreads)
{
    DynamicHeapAllocator heap(64 * 1024, 0, false, nullptr, "heap");
    void* kept = heap.Allocate(100, 16);
    const size_t keptSize = heap.GetPtrSize(kept);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done)
            wrong += !heap.Contains(kept) || heap.GetPtrSize(kept) != keptSize;
    });
    for (int i = 0; i < 2000; ++i)
    {
        // Each fills most of a pool, so pools come and go.
        void* p = heap.Allocate(15000, 16);
        void* q = heap.Allocate(15000, 16);
        heap.Deallocate(p);
        heap.Deallocate(q);
    }
    done = true;
    reader.join();
    EXPECT_EQ(0, wrong.load());
    heap.Deallocate(kept);
    ExpectEmpty(heap);
}

class DynamicHeapAllocatorWithBuckets : public testing::Test
{
protected:
    DynamicHeapAllocatorWithBuckets()
        : m_Buckets("buckets", 16, 8, 4 * kMB, 1), m_Heap(kMB, 0, true, &m_Buckets, "heap")
    {
    }

    BucketAllocator m_Buckets;
    DynamicHeapAllocator m_Heap;
};

TEST_F(DynamicHeapAllocatorWithBuckets, SmallRequestsGoToTheBucketsFirst)
{
    ASSERT_EQ(128u, m_Buckets.GetMaxBucketSize());
    struct Case
    {
        size_t size;
        int align;
        bool bucket;
    };
    const Case cases[] = {{1, 16, true}, {64, 16, true}, {128, 8, true}, {129, 16, false}, {64, 32, false}};
    for (const Case& c : cases)
    {
        void* p = m_Heap.Allocate(c.size, c.align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.bucket, m_Buckets.Contains(p)) << c.size << " at " << c.align;
        EXPECT_EQ(!c.bucket, m_Heap.FindPoolFromPtr(p) != nullptr);
        EXPECT_TRUE(m_Heap.Contains(p));
        EXPECT_GE(m_Heap.GetPtrSize(p), c.size);
        EXPECT_EQ(c.bucket ? 0 : 1, m_Heap.GetNumberOfAllocations());
        EXPECT_TRUE(m_Heap.TryDeallocate(p));
        EXPECT_EQ(0, m_Heap.GetNumberOfAllocations());
        EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());
    }
}

TEST_F(DynamicHeapAllocatorWithBuckets, ReallocateMovesBetweenBucketsAndPools)
{
    void* p = m_Heap.Allocate(64, 16);
    ASSERT_TRUE(m_Buckets.Contains(p));
    Fill(p, 64, 7);

    void* inBuckets = m_Heap.Reallocate(p, 100, 16);
    EXPECT_TRUE(m_Buckets.Contains(inBuckets));
    EXPECT_TRUE(HasFill(inBuckets, 64, 7));

    void* inPool = m_Heap.Reallocate(inBuckets, 1000, 16);
    ASSERT_NE(nullptr, m_Heap.FindPoolFromPtr(inPool));
    EXPECT_TRUE(HasFill(inPool, 64, 7));
    EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());
    m_Heap.Deallocate(inPool);

    // A full 128-byte bucket block moved into a smaller, more strictly aligned pool
    // block: only what the new block holds is copied.
    void* full = m_Heap.Allocate(128, 16);
    ASSERT_TRUE(m_Buckets.Contains(full));
    Fill(full, 128, 9);
    void* aligned = m_Heap.Reallocate(full, 40, 32);
    ASSERT_NE(nullptr, m_Heap.FindPoolFromPtr(aligned));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 32);
    EXPECT_TRUE(HasFill(aligned, 40, 9));
    void* neighbour = m_Heap.Allocate(200, 16);
    EXPECT_TRUE(m_Heap.CheckIntegrity());
    m_Heap.Deallocate(aligned);
    m_Heap.Deallocate(neighbour);
    EXPECT_EQ(0, m_Heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());
}
