/*
 * Checks an allocator that hands out aligned memory from a linked chain of blocks. The tests
 * allocate, reserve and release, then walk the chain from its first block to count blocks and
 * compare capacities, because the chain is where a wrong fit decision shows. BlockCount and Inside
 * do that inspection. The tests that look inside a block use the current one, since a successful
 * request is served from it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"

namespace
{
using kinetra::memory::ChainedAllocator;

// Follows the next links from the first block, so an allocator without blocks counts as 0.
size_t BlockCount(const ChainedAllocator& allocator)
{
    size_t count = 0;
    for (const ChainedAllocator::Block* block = allocator.GetFirstBlock(); block != nullptr; block = block->next)
        ++count;
    return count;
}

// The upper bound is inclusive: a zero-size request that points at the very end of the block still
// counts as inside.
bool Inside(const ChainedAllocator::Block& block, const void* pointer, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(pointer);
    return bytes >= block.dataBegin && bytes + size <= block.dataBegin + block.capacity;
}

TEST(ChainedAllocator, AllocationsAreAlignedAndStayInsideTheirBlock)
{
    ChainedAllocator allocator(64);
    struct Case
    {
        unsigned long size, alignment;
    };
    // The 20/32 request needs 20 + 31 = 51 free bytes, more than the first 64-byte block has left,
    // so the list also covers a block change. The last row asks for 0 bytes and must still get a
    // pointer.
    const Case cases[] = {{1, 1}, {3, 4}, {8, 16}, {5, 8}, {20, 32}, {0, 4}};
    for (const Case& c : cases)
    {
        void* pointer = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer) % c.alignment, 0u) << c.size << "/" << c.alignment;
        EXPECT_TRUE(Inside(*allocator.GetCurrentBlock(), pointer, c.size));
        std::memset(pointer, 0xAB, c.size);
    }
    // Every block's data starts on a 16-byte boundary.
    for (const ChainedAllocator::Block* block = allocator.GetFirstBlock(); block != nullptr; block = block->next)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->dataBegin) % 16, 0u);
}

TEST(ChainedAllocator, AFullBlockChainsANewOneAndALargeRequestGetsItsOwn)
{
    ChainedAllocator allocator(64);
    void* first = allocator.Allocate(60, 4);
    EXPECT_EQ(BlockCount(allocator), 1u);
    // Needs 16 + 3 = 19 bytes, but 60 of the 64 are taken.
    void* second = allocator.Allocate(16, 4);
    EXPECT_EQ(BlockCount(allocator), 2u);
    EXPECT_NE(first, second);
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 64u);
    // Larger than a block: a block big enough for it (with its alignment).
    void* big = allocator.Allocate(1000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(BlockCount(allocator), 3u);
    EXPECT_GE(allocator.GetCurrentBlock()->capacity, 1000u);
    EXPECT_TRUE(Inside(*allocator.GetCurrentBlock(), big, 1000));
    std::memset(big, 0, 1000);
}

TEST(ChainedAllocator, ReleaseEmptiesTheChainForUseAgain)
{
    ChainedAllocator allocator(32);
    allocator.Allocate(100, 8);
    allocator.Allocate(10, 8);
    allocator.Release();
    EXPECT_TRUE(allocator.IsEmpty());
    EXPECT_EQ(allocator.GetCurrentBlock(), nullptr);
    EXPECT_NE(allocator.Allocate(8, 8), nullptr);
    EXPECT_EQ(BlockCount(allocator), 1u);
    EXPECT_EQ(allocator.GetFirstBlock()->capacity, 32u);
}

TEST(ChainedAllocator, ReserveMakesOneBlockOfExactlyTheBlobSize)
{
    ChainedAllocator allocator(64);
    allocator.Reserve(0);
    EXPECT_TRUE(allocator.IsEmpty());
    allocator.Reserve(200);
    ASSERT_EQ(BlockCount(allocator), 1u);
    EXPECT_EQ(allocator.GetFirstBlock()->capacity, 200u);
    // Byte-aligned records fill the reservation to its last byte.
    void* blob = allocator.Allocate(200, 1);
    EXPECT_TRUE(Inside(*allocator.GetFirstBlock(), blob, 200));
    EXPECT_EQ(BlockCount(allocator), 1u);
    // On a chain that has blocks: at least the block size.
    allocator.Reserve(10);
    EXPECT_EQ(BlockCount(allocator), 2u);
    EXPECT_EQ(allocator.GetCurrentBlock()->capacity, 64u);
}

// A request fits only when size + alignment - 1 bytes remain, whatever the
// cursor's actual padding; a new block holds max(block size, that sum).
TEST(ChainedAllocator, NewBlocksAreSizedForTheWorstPadding)
{
    struct Step
    {
        unsigned long size, alignment;
        size_t blocks;
        uint32_t currentCapacity;
    };
    // 1920 bytes leave 2176 free, too few for 3000 + 3, so a second block is chained. 5000 + 15 =
    // 5015 exceeds 4096 and sets the third block's capacity. The final single byte fits in what
    // that block has left.
    const Step steps[] = {{1920, 16, 1, 4096}, {3000, 4, 2, 4096}, {5000, 16, 3, 5015}, {1, 1, 3, 5015}};
    ChainedAllocator allocator(4096);
    for (const Step& step : steps)
    {
        void* pointer = allocator.Allocate(step.size, step.alignment);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(BlockCount(allocator), step.blocks) << step.size;
        EXPECT_EQ(allocator.GetCurrentBlock()->capacity, step.currentCapacity) << step.size;
        EXPECT_TRUE(Inside(*allocator.GetCurrentBlock(), pointer, step.size));
    }
    // A reservation of exactly 200 does not take 200 bytes at 16-byte alignment.
    ChainedAllocator reserved(64);
    reserved.Reserve(200);
    // 200 + 15 = 215 exceeds the reserved 200, so a second block is chained although the
    // reservation is unused.
    reserved.Allocate(200, 16);
    EXPECT_EQ(BlockCount(reserved), 2u);
}

TEST(ChainedAllocator, HostileSizesGiveNullWithoutWrapping)
{
    ChainedAllocator allocator(64);
    // In 32 bits 0xFFFFFFFF + 15 would wrap to 14 and look like a tiny request. Likewise ~0ul - 8
    // + 15 wraps to 6 in an unsigned long.
    EXPECT_EQ(allocator.Allocate(0xFFFFFFFFul, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(~0ul, 1), nullptr);
    EXPECT_EQ(allocator.Allocate(~0ul - 8, 16), nullptr);
    // The allocator still works.
    EXPECT_NE(allocator.Allocate(4, 4), nullptr);
}
}  // namespace
