/*
 * Exercises a pool that hands out fixed-size blocks cut from larger bubbles: how sizes are
 * adjusted, when bubbles are added, and what a refused request leaves behind. Most tests build a
 * local pool and watch its bubble count, because a bubble appears only when a request finds no
 * free block or memory is preallocated. The last test works on the static pools, which the whole
 * process shares, and destroys and initializes them again before it takes a fresh one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Tests/Support/LogCapture.h"

TEST(MemoryPool, SizesAreRaisedToAPointerAndWholePages)
{
    struct Case
    {
        int blockSize;
        int bubbleSize;
        int expectedBlock;
        int expectedBubble;
        int expectedPerBubble;
    };
    // The bubble is rounded up to whole 4096-byte pages and the division is rounded down: 4097
    // becomes 8192, and 8192 / 20 gives 409 blocks. A 5000-byte block first lifts the 4096-byte
    // bubble to 5000, then to 8192, which holds one block.
    const Case cases[] = {
        // A free block holds the next block's address, so 8 bytes is the least.
        {2, 5000, 8, 8192, 1024},
        {20, 32768, 20, 32768, 1638},
        {16, 4096, 16, 4096, 256},
        {20, 4097, 20, 8192, 409},
        // A bubble always holds at least one block.
        {5000, 4096, 5000, 8192, 1},
        {8, 0, 8, 4096, 512},
        {8, -100, 8, 4096, 512},
        {-3, 4096, 8, 4096, 512},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "sizes", c.blockSize, c.bubbleSize);
        EXPECT_EQ(c.expectedBlock, pool.GetBlockSize()) << c.blockSize << "/" << c.bubbleSize;
        EXPECT_EQ(c.expectedBubble, pool.GetBubbleSize()) << c.blockSize << "/" << c.bubbleSize;
        EXPECT_EQ(c.expectedPerBubble, pool.GetBlocksPerBubble()) << c.blockSize << "/" << c.bubbleSize;
        // Construction takes no memory; the first bubble comes with the first request or a
        // preallocation.
        EXPECT_EQ(0u, pool.GetBubbleCount());
        EXPECT_TRUE(pool.GetAllocateAutomatically());
    }
}

TEST(MemoryPool, BlocksOfOneBubbleAreDistinctAndTheNextRequestAddsABubble)
{
    MemoryPool pool(true, "mempoolalloc", 20, 32768, kMemPoolAlloc, 16);
    std::vector<char*> blocks;
    // 32768 / 20 is 1638 with 8 bytes left over, so this loop uses up exactly one bubble.
    for (int i = 0; i < 1638; ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        ASSERT_NE(nullptr, block);
        blocks.push_back(block);
    }
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // Every block may be written in full without touching another.
    std::sort(blocks.begin(), blocks.end());
    // Sorting removes any dependence on the order of handing out, so comparing neighbours is
    // enough to prove that no two blocks overlap.
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_GE(blocks[i] - blocks[i - 1], 20);
    EXPECT_LE(blocks.back() + 20 - blocks.front(), 32768);
    for (char* block : blocks)
        std::fill(block, block + 20, 0x5A);

    char* extra = static_cast<char*>(pool.Allocate());
    ASSERT_NE(nullptr, extra);
    EXPECT_EQ(2u, pool.GetBubbleCount());
    // The new block must lie outside the whole first bubble, not merely differ from the blocks
    // already handed out.
    EXPECT_TRUE(extra < blocks.front() || extra >= blocks.front() + 32768);

    // A freed block is the next one handed out, and freeing null is harmless.
    pool.Deallocate(blocks[7]);
    // Null goes in after the real block on purpose: if it were put on the free list, the next
    // request would return null instead of blocks[7].
    pool.Deallocate(nullptr);
    EXPECT_EQ(blocks[7], pool.Allocate());
}

TEST(MemoryPool, OversizedRequestIsRefusedWithAnError)
{
    LogCapture log;
    MemoryPool pool(false, "small", 20, 4096);
    EXPECT_EQ(nullptr, pool.Allocate(21));
    // The size is checked before the pool grows, so a refused request adds no bubble.
    EXPECT_EQ(0u, pool.GetBubbleCount());
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("requested larger amount than block size! requested: 21, blocksize: 20", log.Errors()[0]);
    // A request of exactly the block size is still accepted and logs nothing further.
    EXPECT_NE(nullptr, pool.Allocate(20));
    EXPECT_EQ(1u, log.Errors().size());
}

TEST(MemoryPool, PreallocateAddsOneBubbleMoreThanTheSizeNeeds)
{
    struct Case
    {
        int size;
        size_t bubbles;
    };
    // 32 blocks of 128 bytes per bubble.
    const Case cases[] = {{0, 1}, {4095, 1}, {4096, 2}, {3 * 4096 + 1, 4}};
    // The count is size / 4096 + 1: 4095 gives 1, 4096 gives 2, and 12289 gives 4.
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "preallocate", 128, 4096);
        pool.PreallocateMemory(c.size);
        EXPECT_EQ(c.bubbles, pool.GetBubbleCount()) << c.size;
    }
}

TEST(MemoryPool, PreallocateWorksWhileAutomaticGrowthIsOffAndKeepsItOff)
{
    MemoryPool pool(false, "manual", 64, 4096);
    pool.SetAllocateAutomatically(false);
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetBubbleCount());

    pool.PreallocateMemory(0);
    EXPECT_EQ(1u, pool.GetBubbleCount());
    EXPECT_FALSE(pool.GetAllocateAutomatically());
    // 4096 / 64 is 64 blocks, so the loop drains the only bubble and the request after it has to
    // fail rather than grow the pool.
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, ResetKeepsTheBubblesAndDeallocateAllFreesThem)
{
    MemoryPool pool(false, "reset", 32, 4096);
    void* first = pool.Allocate();
    // The block is given back first, so without the reset the next request would reuse it and the
    // count would stay at 1.
    pool.Deallocate(first);
    pool.Reset();
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // The free list is gone: the next block comes from a new bubble.
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(2u, pool.GetBubbleCount());

    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, StaticPoolsArePerBlockSizeAndRebuiltAfterTheCleanup)
{
    MemoryPool& pool = memory_pool_impl<20>::get_pool();
    EXPECT_EQ(&pool, &memory_pool_impl<20>::get_pool());
    EXPECT_NE(&pool, &memory_pool_impl<24>::get_pool());
    EXPECT_EQ(20, pool.GetBlockSize());
    EXPECT_EQ(32768, pool.GetBubbleSize());
    EXPECT_EQ(1638, pool.GetBlocksPerBubble());
    EXPECT_EQ(kMemPoolAlloc.identifier, pool.GetLabel().identifier);
    EXPECT_NE(nullptr, pool.Allocate());
    // This holds only while earlier users of the same static pool have not needed a second bubble.
    EXPECT_EQ(1u, pool.GetBubbleCount());

    // The cleanup destroys every static pool; later use gets a fresh one.
    MemoryPool::StaticDestroy();
    MemoryPool::StaticInitialize();
    // The old reference is dangling after the cleanup, so the pool has to be fetched again.
    MemoryPool& fresh = memory_pool_impl<20>::get_pool();
    EXPECT_EQ(0u, fresh.GetBubbleCount());
    EXPECT_NE(nullptr, fresh.Allocate());
}
