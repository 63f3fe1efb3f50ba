/*
 * Tests a table that records live addresses, one bit per 16-byte step, and an allocator that
 * relies on such records to recognise its own blocks. The table works on plain address numbers, so
 * its tests feed it made-up addresses and compare node memory to the byte. The allocator tests
 * follow allocation, resizing and freeing through the counters, and check that refused or foreign
 * requests change none of them. Table nodes are charged to the allocator's bookkeeping, so a
 * return to zero shows that nodes were released as well as blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Allocator/VezodDefaultAllocator.h"

namespace
{
typedef VezodDefaultAllocator<LowLevelAllocator> DefaultAllocator;

// Header word plus the pad of a 16-byte alignment: 16 + 8 - 1 (the 32-bit layout
// charged 19).
constexpr size_t kOverhead = 23;

// The byte at i is seed + 11 * i modulo 256, so seed 4 gives 4, 15, 26 and so on. Since neighbours
// differ, contents copied to a shifted position fail HasFill, which must use the same formula.
void Fill(void* p, size_t size, uint8_t seed)
{
    uint8_t* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 11);
}

bool HasFill(const void* p, size_t size, uint8_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != uint8_t(seed + i * 11))
            return false;
    }
    return true;
}

// Turns a number into a pointer that may point at no memory. That works only because the table
// looks at address bits and does not read through the pointer.
const void* Address(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// Node bytes of the table, each node with its count word: the root of 512 entries,
// and below it on every path two more levels of 512, one of 128 and a leaf of 8 words.
constexpr size_t kRootBytes = 513 * 8;
// This comes to 8,208 + 1,032 + 72 = 9,312 bytes per path. A leaf of 8 words has 512 bits for 16
// bytes each and so covers 8 KB; the levels above widen that to 1 MB, 512 MB, 256 GB and, at the
// root, 2^47 bytes.
constexpr size_t kPathBytes = 2 * 513 * 8 + 129 * 8 + 9 * 8;
}

TEST(AllocationTable, AnswersPerSixteenByteStepAcrossTheAddressSpace)
{
    AllocationTable table;
    size_t bookkeeping = 0;
    const uintptr_t top = (uintptr_t(1) << 47) - 16;
    const uintptr_t addresses[] = {0x10, 0x7f12345670, 0x7f12345680, top};
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Insert(Address(a), bookkeeping));
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(table.Contains(Address(a)));
        EXPECT_TRUE(table.Contains(Address(a + 15)));
        // The step below a, moved up 16 MB, is not recorded for any of the four. For top the sum
        // passes 2^47, so a lookup beyond the covered range must answer false as well.
        EXPECT_FALSE(table.Contains(Address(a - 16 + 0x1000000)));
    }
    EXPECT_FALSE(table.Contains(Address(0x7f12345690)));
    EXPECT_FALSE(table.Contains(Address(0x7f12345660)));
    // 0x10 and the top share only the root; the two neighbours share a leaf.
    EXPECT_EQ(kRootBytes + 3 * kPathBytes, bookkeeping);

    // The top bit of the user address space is the last one covered.
    EXPECT_FALSE(table.Insert(Address(uintptr_t(1) << 47), bookkeeping));
    EXPECT_FALSE(table.Contains(Address(uintptr_t(1) << 47)));

    // The leaf still holds the bit of 0x7f12345680, so no node is released and the total stays at
    // 4,104 + 3 * 9,312 = 32,040. A second erase finds the bit clear and reports false.
    EXPECT_TRUE(table.Erase(Address(0x7f12345670), bookkeeping));
    EXPECT_FALSE(table.Erase(Address(0x7f12345670), bookkeeping));
    EXPECT_FALSE(table.Contains(Address(0x7f12345670)));
    EXPECT_TRUE(table.Contains(Address(0x7f12345680)));
    EXPECT_EQ(kRootBytes + 3 * kPathBytes, bookkeeping);
    for (uintptr_t a : {uintptr_t(0x10), uintptr_t(0x7f12345680), top})
        EXPECT_TRUE(table.Erase(Address(a), bookkeeping));
    // Emptied nodes are released.
    EXPECT_EQ(0u, bookkeeping);
    EXPECT_FALSE(table.Contains(Address(0x10)));
}

// Every address bit from 4 up selects a different step: flipping any one of them
// must land on a step without a bit.
TEST(AllocationTable, EveryAddressBitAboveTheStepMatters)
{
    // The last two bases have complementary patterns, so between them each of bits 4 to 46 is
    // flipped once from 0 and once from 1.
    for (const uintptr_t base : {uintptr_t(0x7f1234560), uintptr_t(0x2aaaaaaaaaa0), uintptr_t(0x555555555550)})
    {
        AllocationTable table;
        size_t bookkeeping = 0;
        ASSERT_TRUE(table.Insert(Address(base), bookkeeping));
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_TRUE(table.Contains(Address(base ^ (uintptr_t(1) << bit)))) << bit;
        for (int bit = 4; bit < 47; ++bit)
            EXPECT_FALSE(table.Contains(Address(base ^ (uintptr_t(1) << bit)))) << std::hex << base << " bit " << std::dec << bit;
        EXPECT_TRUE(table.Erase(Address(base), bookkeeping));
        EXPECT_EQ(0u, bookkeeping);
    }
}

TEST(VezodDefaultAllocator, ContainsAnswersForTheStepHoldingThePointer)
{
    DefaultAllocator allocator("default");
    char* p = static_cast<char*>(allocator.Allocate(256, 16));
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    for (int offset = 0; offset < 16; ++offset)
        EXPECT_TRUE(allocator.Contains(p + offset)) << offset;
    // Only the step holding the start of a block is recorded, so an address 16 bytes in is unknown
    // although it belongs to the block.
    for (int offset = 16; offset < 256; offset += 16)
        EXPECT_FALSE(allocator.Contains(p + offset)) << offset;
    EXPECT_FALSE(allocator.Contains(p - 16));
    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
}

TEST(VezodDefaultAllocator, StatisticsChargeTheHeaderAndTheTable)
{
    DefaultAllocator allocator("default");
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(1000, 64);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % 64);
    EXPECT_EQ(100u, allocator.GetPtrSize(a));
    EXPECT_EQ(1000u, allocator.GetPtrSize(b));
    EXPECT_EQ(kOverhead, allocator.GetOverheadSize(a));
    EXPECT_EQ(2, allocator.GetNumberOfAllocations());
    EXPECT_EQ(1100u, allocator.GetAllocatedMemorySize());
    // 1,100 + 46 = 1,146: the block aligned to 64 is charged the same 23 bytes as the one aligned
    // to 16.
    EXPECT_EQ(1100u + 2 * kOverhead, allocator.GetReservedMemorySize());
    // Table nodes come on top of the per-block charge.
    EXPECT_GT(allocator.GetBookKeepingMemorySize(), 2 * kOverhead);
    allocator.Deallocate(a);
    EXPECT_EQ(1000u, allocator.GetAllocatedMemorySize());
    allocator.Deallocate(b);
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    EXPECT_EQ(0u, allocator.GetBookKeepingMemorySize());
    EXPECT_EQ(1100u, allocator.GetPeakAllocatedMemorySize());
}

TEST(VezodDefaultAllocator, ReallocateKeepsContentsAcrossSizesAndAlignments)
{
    struct Case
    {
        size_t from;
        int fromAlign;
        size_t to;
        int toAlign;
    };
    const Case cases[] = {
        {100, 16, 5000, 16}, {5000, 16, 100, 16}, {300, 64, 300, 16},
        {300, 16, 300, 256}, {4000, 4096, 200, 16}, {64, 1, 100000, 64},
    };
    DefaultAllocator allocator("default");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << "@" << c.fromAlign << " -> " << c.to << "@" << c.toAlign);
        void* p = allocator.Allocate(c.from, c.fromAlign);
        ASSERT_NE(nullptr, p);
        Fill(p, c.from, 4);
        void* q = allocator.Reallocate(p, c.to, c.toAlign);
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % c.toAlign);
        EXPECT_TRUE(HasFill(q, std::min(c.from, c.to), 4));
        EXPECT_EQ(c.to, allocator.GetPtrSize(q));
        EXPECT_TRUE(allocator.Contains(q));
        EXPECT_EQ(1, allocator.GetNumberOfAllocations());
        EXPECT_EQ(c.to, allocator.GetAllocatedMemorySize());
        allocator.Deallocate(q);
        EXPECT_EQ(0u, allocator.GetBookKeepingMemorySize());
    }
    void* fresh = allocator.Reallocate(nullptr, 10, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
}

// A refused resize leaves the block as it was: still recorded, still counted.
TEST(VezodDefaultAllocator, RefusedReallocateKeepsTheBlock)
{
    DefaultAllocator allocator("default");
    void* p = allocator.Allocate(200, 16);
    Fill(p, 200, 8);
    const size_t bookkeeping = allocator.GetBookKeepingMemorySize();
    // The two sizes test different limits. SIZE_MAX + 23 would wrap around to 22, so a plain sum
    // would pass for a tiny request; 2^60 does not wrap, but is far more than the address space
    // can supply.
    for (size_t size : {size_t(1) << 60, SIZE_MAX})
    {
        EXPECT_EQ(nullptr, allocator.Reallocate(p, size, 16));
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_TRUE(HasFill(p, 200, 8));
        EXPECT_EQ(200u, allocator.GetAllocatedMemorySize());
        EXPECT_EQ(bookkeeping, allocator.GetBookKeepingMemorySize());
        EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    }
    EXPECT_EQ(nullptr, allocator.Allocate(SIZE_MAX, 16));
    EXPECT_EQ(nullptr, allocator.Allocate(size_t(1) << 60, 16));
    EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    allocator.Deallocate(p);
}

TEST(VezodDefaultAllocator, ForeignPointersAreIgnored)
{
    DefaultAllocator allocator("default");
    void* p = allocator.Allocate(32, 16);
    alignas(16) char local[64];
    EXPECT_FALSE(allocator.Contains(local));
    EXPECT_FALSE(allocator.TryDeallocate(local));
    // local + 16 is 16-byte aligned, so its alignment cannot give it away; the call has to find no
    // record of it and leave the count alone.
    allocator.Deallocate(local + 16);
    EXPECT_EQ(nullptr, allocator.Reallocate(local + 16, 100, 16));
    allocator.Deallocate(nullptr);
    EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    EXPECT_TRUE(allocator.TryDeallocate(p));
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
}

TEST(VezodDefaultAllocator, SeveralThreadsShareOneTable)
{
    DefaultAllocator allocator("default");
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&allocator, &wrong, t] {
            std::vector<void*> blocks;
            for (int round = 0; round < 50; ++round)
            {
                for (int i = 0; i < 20; ++i)
                    blocks.push_back(allocator.Allocate(16 + i * 40, 16));
                // Other threads insert and erase in the same table meanwhile, so a lost update
                // shows up here as a missing block.
                for (void* p : blocks)
                    wrong[t] += !allocator.Contains(p);
                for (void* p : blocks)
                    allocator.Deallocate(p);
                blocks.clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(0, count);
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetBookKeepingMemorySize());
}
