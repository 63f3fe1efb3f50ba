#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Allocator/DebugAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace
{
size_t Page() { return (size_t)getpagesize(); }

TEST(DebugAllocator, MappingIsTheBlockRoundedDownToPagesPlusThree)
{
    // Mapping size: (size + align + 11) truncated to pages, plus three pages.
    struct Case { size_t size; int align; size_t pages; };
    const Case cases[] = {
        {100, 16, 3},
        {Page() - 28, 16, 3},  // 4,095 bytes with header and gap: still under a page
        {Page() - 27, 16, 4},  // exactly one page
        {3 * Page(), 64, 6},
    };
    DebugAllocator a("ALLOC_DEBUG");
    for (const Case& c : cases)
    {
        char* p = (char*)a.Allocate(c.size, c.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(a.GetMappingSize(p), c.pages * Page()) << c.size;
        EXPECT_EQ((uintptr_t)a.GetMappingStart(p) % Page(), 0u);
        EXPECT_EQ((uintptr_t)p % c.align, 0u);
        EXPECT_TRUE(a.Contains(p));
        EXPECT_EQ(a.GetPtrSize(p), c.size);
        memset(p, 0x11, c.size);  // every byte of the block is writable
        a.Deallocate(p);
    }
}

TEST(DebugAllocator, BlocksAlternateBetweenStartAndEnd)
{
    DebugAllocator a("ALLOC_DEBUG");
    char* first = (char*)a.Allocate(100, 16);   // counter 2: start
    char* second = (char*)a.Allocate(100, 16);  // counter 3: end
    EXPECT_EQ(first, a.GetMappingStart(first) + Page());
    const char* guard = a.GetMappingStart(second) + a.GetMappingSize(second) - Page();
    EXPECT_LE(second + 100, guard);
    EXPECT_LT(guard - (second + 100), 16);

    EXPECT_EQ(a.GetAllocatedMemorySize(), 200u);
    EXPECT_EQ(a.GetReservedMemorySize(), 2 * 3 * Page());
    EXPECT_EQ(a.GetBookKeepingMemorySize(), 2 * 3 * Page() - 200);
    EXPECT_EQ(a.GetNumberOfAllocations(), 2);
    a.Deallocate(first);
    a.Deallocate(second);
    a.Deallocate(nullptr);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 200u);
}

TEST(DebugAllocator, AlignmentAboveAPageIsHonouredAtTheStart)
{
    DebugAllocator a("ALLOC_DEBUG");
    const int align = (int)(2 * Page());
    char* start = (char*)a.Allocate(100, align);
    char* end = (char*)a.Allocate(100, align);
    for (char* p : {start, end})
    {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u);
        memset(p, 0x22, 100);
        a.Deallocate(p);
    }
}

TEST(DebugAllocator, ReallocateCopiesIntoAFreshMapping)
{
    DebugAllocator a("ALLOC_DEBUG");
    char* p = (char*)a.Reallocate(nullptr, 64, 16);
    ASSERT_NE(p, nullptr);
    memset(p, 0x7E, 64);
    char* q = (char*)a.Reallocate(p, 5000, 16);
    ASSERT_NE(q, p);
    EXPECT_EQ(q[63], 0x7E);
    EXPECT_EQ(a.GetPtrSize(q), 5000u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 1);
    a.Deallocate(q);
}

TEST(DebugAllocator, BlockItsHeaderCannotDescribeIsRefused)
{
    // The mapping start and the mapping size are kept in 16-bit fields.
    DebugAllocator a("ALLOC_DEBUG");
    LogCapture log;
    EXPECT_EQ(a.Allocate(100, 1 << 16), nullptr);
    EXPECT_EQ(a.Allocate((size_t)1 << 32, 16), nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

// The child is a fresh run of this test alone: the binary has other threads.
struct DebugAllocatorDeathTest : ::testing::Test
{
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Stops the child cleanly (which fails the death test) when the allocation itself
// failed, and marks the access that must fault, so no earlier crash passes.
volatile char* Checked(void* p)
{
    if (!p)
        _exit(0);
    return (volatile char*)p;
}

void AboutToTouch()
{
    fprintf(stderr, "touching\n");
    fflush(stderr);
}

TEST_F(DebugAllocatorDeathTest, TouchingAFreedBlockFaults)
{
    EXPECT_DEATH({
        DebugAllocator a("ALLOC_DEBUG");
        volatile char* p = Checked(a.Allocate(64, 16));
        p[0] = 1;
        a.Deallocate((void*)p);
        AboutToTouch();
        p[0] = 2;
    }, "touching");
}

TEST_F(DebugAllocatorDeathTest, WritingPastTheEndFaults)
{
    EXPECT_DEATH({
        DebugAllocator a("ALLOC_DEBUG");
        Checked(a.Allocate(16, 16));  // the first block sits at the start, the second at the end
        volatile char* p = Checked(a.Allocate(128, 16));
        p[127] = 1;
        AboutToTouch();
        p[128] = 2;
    }, "touching");
}

TEST_F(DebugAllocatorDeathTest, WritingBelowAStartPlacedBlockFaults)
{
    EXPECT_DEATH({
        DebugAllocator a("ALLOC_DEBUG");
        volatile char* p = Checked(a.Allocate(128, 16));
        p[0] = 1;
        AboutToTouch();
        p[-1] = 2;
    }, "touching");
}
}
