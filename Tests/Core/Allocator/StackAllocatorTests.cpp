#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace
{
constexpr size_t k64KB = 64 * 1024;
constexpr size_t k512KB = 512 * 1024;
constexpr size_t kMB = 1024 * 1024;
// On 64-bit the header below each block pointer is a pointer plus the size word,
// padded to 16 bytes: the placements at alignment 16 are those of an 8-byte header
// (the header space is raised to 16 either way), but every live block allocation
// counts 16 bookkeeping bytes.
constexpr size_t kHeaderBytes = 16;

// An overflow allocator that refuses everything, to show what happens when the
// stack cannot spill.
class RefusingAllocator : public BaseAllocator
{
public:
    RefusingAllocator() : BaseAllocator("Refusing") {}
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

// A stack spilling into a job-temporary allocator of its own, so the shortfall is
// measured by that allocator's size word (the requested size).
struct StackAllocatorTest : ::testing::Test
{
    ThreadsafeLinearAllocator overflow{kMB, 4, "TEST_TEMP_JOB"};
    StackAllocator stack{k64KB, "TEST_TEMP_THREAD", &overflow};

    intptr_t Offset(const void* p) const { return (const char*)p - stack.GetBlock(); }
    void SetUp() override { ASSERT_EQ((uintptr_t)stack.GetBlock() % 16, 0u); }
};

TEST_F(StackAllocatorTest, PlacesBlocksFromTheBottomWithHeaderSpace)
{
    void* first = stack.Allocate(100, 16);
    void* second = stack.Allocate(100, 16);
    EXPECT_EQ(Offset(first), 16);
    // 100 raised to 112, plus 16 of header space.
    EXPECT_EQ((const char*)second - (const char*)first, 128);
    EXPECT_EQ(stack.GetTop(), second);

    void* wide = stack.Allocate(10, 64);
    EXPECT_EQ((uintptr_t)wide % 64, 0u);
    EXPECT_GE((const char*)wide - kHeaderBytes, (const char*)second + 100);

    EXPECT_EQ(stack.GetAllocatedMemorySize(), 210u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 3 * kHeaderBytes);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 210u);
    EXPECT_EQ(stack.GetPtrSize(second), 100u);
    EXPECT_EQ(stack.GetShortFall(), 0);
}

TEST_F(StackAllocatorTest, FreedBlocksComeBackInReverseOrder)
{
    char* a = (char*)stack.Allocate(100, 16);
    char* b = (char*)stack.Allocate(100, 16);
    char* c = (char*)stack.Allocate(100, 16);

    EXPECT_TRUE(stack.TryDeallocate(b));
    EXPECT_EQ(stack.GetTop(), c);  // only marked freed
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 200u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);

    stack.Deallocate(c);
    EXPECT_EQ(stack.GetTop(), a);  // pops c and the freed b
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), kHeaderBytes);
    EXPECT_EQ(stack.Allocate(100, 16), b);  // the space above a is free again

    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.Allocate(100, 16), a);
    EXPECT_TRUE(stack.TryDeallocate(nullptr));
}

TEST_F(StackAllocatorTest, SecondFreeOfABlockIsIgnored)
{
    char* a = (char*)stack.Allocate(100, 16);
    char* b = (char*)stack.Allocate(100, 16);
    char* c = (char*)stack.Allocate(100, 16);
    stack.Deallocate(b);
    {
        LogCapture log;
        stack.Deallocate(b);   // still below the top, freed bit set
        stack.Deallocate(c);
        stack.Deallocate(c);   // above the top now
        EXPECT_EQ(log.Errors().size(), 2u);
    }
    EXPECT_EQ(stack.GetTop(), a);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
}

TEST_F(StackAllocatorTest, RequestThatDoesNotFitSpillsAndCountsAsShortfall)
{
    void* kept = stack.Allocate(1000, 16);
    void* big = stack.Allocate(70000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_TRUE(stack.IsOverflowAllocation(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetPtrSize(big), 70000u);  // from the overflow block's own header
    EXPECT_EQ(stack.GetShortFall(), 70000);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1000u);  // overflow stays out of the statistics

    // Neither a live overflow block nor a live stack block allows a regrow.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), k64KB);
    stack.Deallocate(big);
    EXPECT_EQ(stack.GetShortFall(), 0);
    EXPECT_EQ(stack.GetPeakShortFall(), 70000);
    EXPECT_EQ(overflow.GetAllocatedMemorySize(), 0u);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), k64KB);

    stack.Deallocate(kept);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 262144u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 262144u);
    EXPECT_EQ(stack.GetPeakShortFall(), 0);
    void* again = stack.Allocate(70000, 16);
    EXPECT_TRUE(stack.InBlock(again));
    stack.Deallocate(again);
}

// Regrow from real overflow: sizes run through the powers of two up to 2 MB, then
// in 1 MB steps, until block size + peak shortfall fits.
TEST(StackAllocatorRegrow, FollowsThePeakShortfall)
{
    struct Case { size_t blockSize; size_t overflowRequest; size_t expected; };
    const Case cases[] = {
        {k64KB, 70000, 262144},
        {k512KB, 600000, 2097152},          // passes 1,048,576 and doubles once more
        {k512KB, 2500000 - k512KB, 3145728}, // needed 2,500,000: one 1 MB step past 2 MB
        {k512KB, k512KB, kMB},               // needed exactly a power of two
    };
    for (const Case& c : cases)
    {
        ThreadsafeLinearAllocator overflow(kMB, 2, "TEST_TEMP_JOB");
        StackAllocator stack(c.blockSize, "TEST_TEMP_THREAD", &overflow);
        void* p = stack.Allocate(c.overflowRequest, 16);
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(stack.InBlock(p));
        stack.Deallocate(p);
        stack.ManageSize();
        EXPECT_EQ(stack.GetBlockSize(), c.expected) << c.blockSize << " + " << c.overflowRequest;
        stack.ManageSize();  // nothing pending: no further change
        EXPECT_EQ(stack.GetBlockSize(), c.expected);
    }
}

TEST(StackAllocatorRegrow, BlockStopsAtTwoGigabytes)
{
    // The size word and the block size are 32-bit: the block never exceeds 2 GiB.
    EXPECT_EQ(StackAllocator::RegrowSize(2047 * kMB, 5 * kMB), 2048 * kMB);
    EXPECT_EQ(StackAllocator::RegrowSize(2048 * kMB, 1), 2048 * kMB);
    EXPECT_EQ(StackAllocator::RegrowSize(2 * kMB, 1), 3 * kMB);
}

TEST_F(StackAllocatorTest, ReallocateTopInPlaceOtherBlocksMove)
{
    char* a = (char*)stack.Allocate(100, 16);
    memset(a, 0x5A, 100);
    char* b = (char*)stack.Allocate(100, 16);

    // The top grows in place while it fits.
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.GetPtrSize(b), 1000u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1100u);

    // A block below the top shrinks in place but moves to grow.
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1050u);
    char* moved = (char*)stack.Reallocate(a, 200, 16);
    ASSERT_NE(moved, a);
    EXPECT_EQ(stack.GetTop(), moved);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ((unsigned char)moved[i], 0x5A);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1200u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);

    // Growing the top past the block spills; the shortfall follows the new size.
    char* spilled = (char*)stack.Reallocate(moved, 100000, 16);
    EXPECT_FALSE(stack.InBlock(spilled));
    EXPECT_EQ((unsigned char)spilled[49], 0x5A);
    EXPECT_EQ(stack.GetShortFall(), 100000);
    char* regrown = (char*)stack.Reallocate(spilled, 150000, 16);
    EXPECT_EQ(stack.GetShortFall(), 150000);
    EXPECT_EQ((unsigned char)regrown[0], 0x5A);
    stack.Deallocate(regrown);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetShortFall(), 0);

    void* fresh = stack.Reallocate(nullptr, 10, 16);
    EXPECT_EQ(Offset(fresh), 16);
    stack.Deallocate(fresh);
}

TEST(StackAllocatorRefused, FailedSpillGivesNullAndKeepsTheOldBlock)
{
    RefusingAllocator refusing;
    StackAllocator stack(1024, "TEST_TEMP_THREAD", &refusing);
    char* a = (char*)stack.Allocate(100, 16);
    char* b = (char*)stack.Allocate(100, 16);
    b[0] = 7;
    EXPECT_EQ(stack.Allocate(2000, 16), nullptr);
    EXPECT_EQ(stack.Reallocate(b, 5000, 16), nullptr);
    EXPECT_EQ(stack.GetTop(), b);
    EXPECT_EQ(stack.GetPtrSize(b), 100u);
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(stack.GetShortFall(), 0);
    stack.Deallocate(b);
    stack.Deallocate(a);
}

TEST_F(StackAllocatorTest, ContainsOnlyLiveStackMemory)
{
    const char* inside = stack.GetBlock() + 100;
    int local = 0;
    EXPECT_FALSE(stack.Contains(inside));  // empty stack
    EXPECT_FALSE(stack.Contains(nullptr));
    EXPECT_FALSE(stack.Contains(&local));

    void* p = stack.Allocate(100, 16);
    EXPECT_TRUE(stack.Contains(p));
    EXPECT_TRUE(stack.Contains(inside));
    EXPECT_FALSE(stack.Contains(&local));
    stack.Deallocate(p);
    EXPECT_FALSE(stack.Contains(inside));
    EXPECT_FALSE(stack.Contains(p));
}

TEST_F(StackAllocatorTest, BlockSizeChangesOnlyWhileEmpty)
{
    stack.SetBlockSize(256 * 1024);
    EXPECT_EQ(stack.GetBlockSize(), 256u * 1024);
    EXPECT_EQ(stack.GetReservedMemorySize(), 256u * 1024);
    void* p = stack.Allocate(200000, 16);
    EXPECT_TRUE(stack.InBlock(p));
    {
        LogCapture log;
        stack.SetBlockSize(k64KB);
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    EXPECT_EQ(stack.GetBlockSize(), 256u * 1024);
    EXPECT_TRUE(stack.InBlock(p));
    stack.Deallocate(p);
}

TEST(StackAllocatorOversized, HugeRequestNeverEntersTheBlock)
{
    // A size whose doubled word would not fit in 32 bits must not be placed (nor
    // wrap the fit test); it goes to the overflow allocator, which refuses here.
    RefusingAllocator refusing;
    StackAllocator stack(k64KB, "TEST_TEMP_THREAD", &refusing);
    EXPECT_EQ(stack.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(stack.Allocate((size_t)1 << 31, 16), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
}
}
