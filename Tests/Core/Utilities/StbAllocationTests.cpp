/*
 * Checks that the allocation hooks forward to the functions in a context and pass its user pointer
 * along, and that they cope with a context that is null or has no functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Core/Utilities/StbAllocation.h"

namespace
{
struct Calls
{
    size_t allocatedSize = 0;
    void* freed = nullptr;
};

void* CountingAllocate(size_t size, void* user)
{
    // The user pointer is the test's Calls, so the hook's arguments can be compared afterwards.
    static_cast<Calls*>(user)->allocatedSize = size;
    return malloc(size);
}

void CountingFree(void* ptr, void* user)
{
    static_cast<Calls*>(user)->freed = ptr;
    free(ptr);
}
}

TEST(StbAllocation, HooksCallTheContextsFunctionsWithItsUserValue)
{
    Calls calls;
    StbAllocationContext context = {&CountingAllocate, &CountingFree, &calls};
    void* block = stbAllocImpl(48, &context);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(48u, calls.allocatedSize);
    stbFreeImpl(block, &context);
    EXPECT_EQ(block, calls.freed);
}

TEST(StbAllocation, MissingContextAllocatesNothing)
{
    EXPECT_EQ(nullptr, stbAllocImpl(16, nullptr));
    stbFreeImpl(nullptr, nullptr);
    StbAllocationContext empty = {nullptr, nullptr, nullptr};
    EXPECT_EQ(nullptr, stbAllocImpl(16, &empty));
    // Freeing null must return without calling the absent function.
    stbFreeImpl(nullptr, &empty);
}
