/*
 * Tests a bump allocator that carves regions out of fixed-size blocks and spills to separate
 * overflow allocations when no block can serve a request. A region holds a 12-byte header,
 * alignment slack and the payload, so offsets and usage can be predicted to the byte. Blocks keep
 * a live count instead of a free list: their space comes back only when the count has reached zero
 * and the block is reset. The single-threaded tests check this with exact numbers; the concurrent
 * ones have eight threads share the blocks and look for overlapping or overwritten payloads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace
{
constexpr size_t kMB = 1024 * 1024;

// Reads the last 4 bytes of the header, which sit directly before the payload. The tests call it
// after a free too, because freeing rewrites the tag and leaves it readable in the block.
uint32_t TagOf(const void* p)
{
    uint32_t tag;
    memcpy(&tag, (const char*)p - 4, sizeof(tag));
    return tag;
}

// The block length is fixed at kMB, so this answers correctly only for allocators built with that
// block size. A block without memory counts as not containing the pointer.
bool InBlock(const ThreadsafeLinearAllocator& a, int index, const void* p)
{
    const char* block = a.GetBlockMemory(index);
    return block && (const char*)p >= block && (const char*)p < block + kMB;
}

TEST(ThreadsafeLinearAllocator, PlacesRegionsFromTheBottom)
{
    ThreadsafeLinearAllocator a(kMB, 64, "ALLOC_TEMP_JOB");
    ASSERT_EQ(a.GetBlockCount(), 1);
    ASSERT_EQ(a.GetCurrentBlockIndex(), 0);
    const char* block = a.GetBlockMemory(0);
    ASSERT_EQ((uintptr_t)block % 16, 0u);

    char* first = (char*)a.Allocate(100, 16);
    char* second = (char*)a.Allocate(100, 16);
    EXPECT_EQ(first - block, 16);          // 12 bytes of header raised to 16
    EXPECT_EQ(a.GetBlockUsed(0), 2 * 127);  // 100 + 16 + 11 each
    EXPECT_EQ(second - block, 144);        // 127 + 12 raised to 16
    EXPECT_EQ(a.GetPtrSize(first), 100u);
    EXPECT_EQ(TagOf(first), ThreadsafeLinearAllocator::kLiveTag);
    EXPECT_EQ(a.GetBlockLiveCount(0), 2);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 254u);
    EXPECT_EQ(a.GetReservedMemorySize(), kMB);

    char* wide = (char*)a.Allocate(10, 256);
    EXPECT_EQ((uintptr_t)wide % 256, 0u);
    EXPECT_TRUE(a.Contains(wide));
    int local = 0;
    EXPECT_FALSE(a.Contains(&local));

    a.Deallocate(first);
    EXPECT_EQ(TagOf(first), ThreadsafeLinearAllocator::kFreedTag);
    a.Deallocate(second);
    a.Deallocate(wide);
    EXPECT_EQ(a.GetBlockLiveCount(0), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, RequestsOfAboutABlockOverflow)
{
    struct Case { size_t size; bool inBlock; };
    const Case cases[] = {
        {1048000, true},   // region 1,048,027
        {1048548, true},   // region 1,048,575: the largest below the block size
        {1048549, false},  // region 1,048,576: not below the block size
        {1048565, false},  // region 1,048,592
    };
    // A region costs size + 27 bytes at this alignment. A fresh allocator per case leaves the
    // whole block free, so only the region's own size decides where it goes.
    for (const Case& c : cases)
    {
        ThreadsafeLinearAllocator a(kMB, 64, "ALLOC_TEMP_JOB");
        char* p = (char*)a.Allocate(c.size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(InBlock(a, 0, p), c.inBlock) << c.size;
        EXPECT_EQ(a.GetOverflowCount(), c.inBlock ? 0 : 1) << c.size;
        EXPECT_EQ(a.GetPtrSize(p), c.size);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        memset(p, 0xAB, c.size);
        a.Deallocate(p);
        EXPECT_EQ(a.GetOverflowCount(), 0);
        EXPECT_EQ(a.GetBlockLiveCount(0), 0);
    }
}

// Three 300,000-byte regions fit in a 1 MB block; the fourth needs another.
constexpr size_t kThird = 300000;

TEST(ThreadsafeLinearAllocator, EmptiedBlockIsReusedWhenTheCurrentOneFills)
{
    ThreadsafeLinearAllocator a(kMB, 2, "ALLOC_TEMP_JOB");
    void* first[3];
    for (void*& p : first)
        p = a.Allocate(kThird, 16);
    // Three regions use 3 * 300,027 = 900,081 bytes; a fourth would reach 1,200,108 and pass
    // 1,048,576, so block 1 is opened.
    void* next = a.Allocate(kThird, 16);
    EXPECT_EQ(a.GetBlockCount(), 2);
    EXPECT_EQ(a.GetCurrentBlockIndex(), 1);
    EXPECT_TRUE(InBlock(a, 1, next));

    for (void* p : first)
        a.Deallocate(p);
    EXPECT_EQ(a.GetBlockLiveCount(0), 0);
    EXPECT_EQ(a.GetCurrentBlockIndex(), 1);  // block 1 is still current
    EXPECT_EQ(a.GetAllocatedMemorySize(), (size_t)a.GetBlockUsed(1));

    void* more[2];
    for (void*& p : more)
        p = a.Allocate(kThird, 16);
    void* reused = a.Allocate(kThird, 16);  // block 1 is full: block 0 is reset
    EXPECT_EQ(a.GetCurrentBlockIndex(), 0);
    EXPECT_EQ((const char*)reused, a.GetBlockMemory(0) + 16);
    EXPECT_EQ(a.GetBlockCount(), 2);
    EXPECT_EQ(a.GetReservedMemorySize(), 2 * kMB);
    a.Deallocate(reused);
    a.Deallocate(next);
    for (void* p : more)
        a.Deallocate(p);
}

TEST(ThreadsafeLinearAllocator, AllBlocksFullOverflowsUntilOneEmpties)
{
    ThreadsafeLinearAllocator a(kMB, 1, "ALLOC_TEMP_JOB");
    void* inBlock[3];
    for (void*& p : inBlock)
        p = a.Allocate(kThird, 16);
    void* spilled = a.Allocate(kThird, 16);
    EXPECT_EQ(a.GetCurrentBlockIndex(), -1);
    EXPECT_EQ(a.GetOverflowCount(), 1);
    // Block 0 still has 148,495 bytes past its last region and this request needs 43, but a block
    // given up as full takes nothing more until it empties.
    void* small = a.Allocate(16, 16);  // nothing is current: small requests spill too
    EXPECT_EQ(a.GetOverflowCount(), 2);
    EXPECT_FALSE(InBlock(a, 0, small));

    for (void* p : inBlock)
        a.Deallocate(p);
    // The last free made the emptied block current again.
    EXPECT_EQ(a.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(a.GetBlockUsed(0), 0);
    void* again = a.Allocate(16, 16);
    EXPECT_EQ((const char*)again, a.GetBlockMemory(0) + 16);

    a.Deallocate(again);
    a.Deallocate(spilled);
    a.Deallocate(small);
    EXPECT_EQ(a.GetOverflowCount(), 0);
}

TEST(ThreadsafeLinearAllocator, SecondFreeIsIgnored)
{
    ThreadsafeLinearAllocator a(kMB, 2, "ALLOC_TEMP_JOB");
    void* p = a.Allocate(100, 16);
    void* q = a.Allocate(100, 16);
    a.Deallocate(p);
    {
        LogCapture log;
        // Logs one error and leaves the live count at 1. Lowering it to 0 would let the block be
        // reset while q still points into it.
        a.Deallocate(p);
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    // q still holds the block: it must not be counted empty.
    EXPECT_EQ(a.GetBlockLiveCount(0), 1);
    a.Deallocate(q);
    EXPECT_EQ(a.GetBlockLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsWhatFitsAndMovesTheRest)
{
    ThreadsafeLinearAllocator a(kMB, 2, "ALLOC_TEMP_JOB");
    char* p = (char*)a.Allocate(100, 16);
    memset(p, 0x3C, 100);
    EXPECT_EQ(a.Reallocate(p, 60, 16), p);
    EXPECT_EQ(a.GetPtrSize(p), 100u);  // the size word is kept
    char* moved = (char*)a.Reallocate(p, 5000, 16);
    ASSERT_NE(moved, p);
    EXPECT_EQ(TagOf(p), ThreadsafeLinearAllocator::kFreedTag);
    EXPECT_EQ(moved[99], 0x3C);
    EXPECT_EQ(a.GetPtrSize(moved), 5000u);
    // 2 MB is larger than a block, so this move goes from a block to overflow. The source must
    // still be freed, or block 0 would keep a live region at the end.
    char* spilled = (char*)a.Reallocate(moved, 2 * kMB, 16);
    EXPECT_EQ(a.GetOverflowCount(), 1);
    EXPECT_EQ(spilled[0], 0x3C);
    a.Deallocate(spilled);
    EXPECT_EQ(a.GetOverflowCount(), 0);
    EXPECT_EQ(a.GetBlockLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, UndescribableRequestsAreRefused)
{
    // The header keeps the size in 32 bits and the alignment offset in 23 bits.
    ThreadsafeLinearAllocator a(kMB, 2, "ALLOC_TEMP_JOB");
    // 2^32 is one more than a 32-bit size can hold, and 2^23 one more than a 23-bit offset. Such
    // requests return null instead of spilling, so neither counter moves.
    EXPECT_EQ(a.Allocate((size_t)1 << 32, 16), nullptr);
    EXPECT_EQ(a.Allocate(SIZE_MAX, 16), nullptr);
    EXPECT_EQ(a.Allocate(16, 1 << 23), nullptr);
    EXPECT_EQ(a.GetOverflowCount(), 0);
    EXPECT_EQ(a.GetBlockLiveCount(0), 0);
}

// Many threads bumping the same blocks get disjoint regions; with frees mixed in,
// emptied blocks are reset while others fill them, and no region is ever shared.
TEST(ThreadsafeLinearAllocatorConcurrency, EightThreadsGetDisjointRegions)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1500;
    // Nothing is freed while the threads allocate, so the 12,000 regions are live together. At
    // about 243 bytes on average they need some 2.9 million bytes, which fits in 64 blocks of 64
    // KB (4,194,304 bytes).
    ThreadsafeLinearAllocator a(64 * 1024, 64, "ALLOC_TEMP_JOB");
    std::vector<std::pair<char*, size_t>> regions[kThreads];
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
            {
                const size_t size = 16 + (size_t)((i * 37 + t * 11) % 400);
                char* p = (char*)a.Allocate(size, 16);
                ASSERT_NE(p, nullptr);
                memset(p, t + 1, size);
                regions[t].emplace_back(p, size);
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::pair<char*, size_t>> all;
    for (int t = 0; t < kThreads; ++t)
    {
        for (const auto& r : regions[t])
        {
            for (size_t i = 0; i < r.second; ++i)
                ASSERT_EQ(r.first[i], (char)(t + 1)) << "thread " << t << " lost its bytes";
            all.push_back(r);
        }
    }
    std::sort(all.begin(), all.end());
    // The list is sorted by address, so comparing neighbours is enough: each payload must end at
    // or before the start of the next.
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].first + all[i - 1].second, all[i].first);

    // Frees from other threads than the allocating ones.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread t frees the list of thread t + 1, and thread 7 that of thread 0, so each
            // region is freed exactly once.
            for (const auto& r : regions[(t + 1) % kThreads])
                a.Deallocate(r.first);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < a.GetBlockCount(); ++i)
        EXPECT_EQ(a.GetBlockLiveCount(i), 0);
    EXPECT_EQ(a.GetOverflowCount(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocatorConcurrency, ChurnWithBlockResetsNeverSharesARegion)
{
    constexpr int kThreads = 8;
    // Eight threads make 24,000 allocations but hold at most 32 at a time, or 10,944 bytes of
    // regions, so the same few blocks can be emptied and refilled many times.
    constexpr int kRounds = 3000;
    // Few small blocks: they fill, empty and are reset while other threads bump.
    ThreadsafeLinearAllocator a(8 * 1024, 4, "ALLOC_TEMP_JOB");
    std::atomic<int> corrupted(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            char* held[4] = {};
            size_t sizes[4] = {};
            for (int i = 0; i < kRounds; ++i)
            {
                // An allocation lives for four rounds: what slot 0 receives in round 0 is checked
                // and freed in round 4.
                const int slot = i % 4;
                if (held[slot])
                {
                    for (size_t k = 0; k < sizes[slot]; ++k)
                        if (held[slot][k] != (char)(t + 1))
                            corrupted++;
                    a.Deallocate(held[slot]);
                }
                sizes[slot] = 16 + (size_t)((i * 13 + t) % 300);
                held[slot] = (char*)a.Allocate(sizes[slot], 16);
                memset(held[slot], t + 1, sizes[slot]);
            }
            for (char* p : held)
                a.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    for (int i = 0; i < a.GetBlockCount(); ++i)
        EXPECT_EQ(a.GetBlockLiveCount(i), 0);
    // Requests that spilled were freed like the rest, so zero here does not mean that none
    // spilled.
    EXPECT_EQ(a.GetOverflowCount(), 0);
}
}
