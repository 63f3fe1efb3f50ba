#include <gtest/gtest.h>

#include <set>

#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Tests/Support/LogCapture.h"

TEST(UniqueIDGenerator, FirstIDsAndReuseWithANewGeneration)
{
    UniqueIDGenerator generator(kMemDefault);
    UniqueSmallID first = generator.CreateID();
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_EQ(generator.CreateID(), 0x01000002u);
    generator.DestroyID(first);
    EXPECT_FALSE(generator.Exists(first));
    EXPECT_EQ(generator.CreateID(), 0x02000001u);
    EXPECT_FALSE(generator.Exists(first)) << "the old ID stays dead after its slot is reused";
    EXPECT_TRUE(generator.Exists(0x02000001u));
    EXPECT_FALSE(generator.Exists(0));
    EXPECT_FALSE(generator.Exists(0x00FFFFFFu)) << "slot 0's reserved entry is no ID";
    EXPECT_FALSE(generator.Exists(0x01000999u)) << "beyond the table";
}

TEST(UniqueIDGenerator, GenerationWrapsAfter256Reuses)
{
    UniqueIDGenerator generator(kMemDefault);
    UniqueSmallID start = generator.CreateID();
    UniqueSmallID id = start;
    for (int i = 0; i < 256; ++i)
    {
        generator.DestroyID(id);
        id = generator.CreateID();
        EXPECT_EQ(id & 0xFFFFFFu, 1u);
    }
    EXPECT_EQ(id, start);
    EXPECT_EQ(generator.CreatePureIndex(), 2u);
}

TEST(UniqueIDGenerator, DeadAndForeignIDsAreRefused)
{
    UniqueIDGenerator generator(kMemDefault);
    UniqueSmallID a = generator.CreateID();
    UniqueSmallID b = generator.CreateID();
    {
        LogCapture log;
        generator.DestroyID(a);
        generator.DestroyID(a);                  // already dead
        generator.DestroyID(0x05000002u);        // right slot, wrong generation
        generator.DestroyID(0x01000100u);        // no such slot
        generator.DestroyID(0);
        generator.DestroyPureIndex(0);
        generator.DestroyPureIndex(1);           // slot 1 is free already
        EXPECT_EQ(log.Errors().size(), 6u);
    }
    EXPECT_TRUE(generator.Exists(b));
    // A double free would have put slot 1 on the free list twice: two owners of one slot.
    UniqueSmallID c = generator.CreateID();
    UniqueSmallID d = generator.CreateID();
    EXPECT_NE(c & 0xFFFFFFu, d & 0xFFFFFFu);
    EXPECT_TRUE(generator.Exists(b) && generator.Exists(c) && generator.Exists(d));
}

TEST(UniqueIDGenerator, DestroyAllIndicesFreesAscendingAndRunsDownward)
{
    UniqueIDGenerator generator(kMemDefault);
    for (int i = 0; i < 5; ++i)
        generator.CreateID();
    generator.DestroyPureIndex(3);
    generator.DestroyAllIndices();
    for (UniqueSmallID slot = 1; slot <= 5; ++slot)
        EXPECT_FALSE(generator.Exists(0x01000000u | slot));
    // The head is the highest slot freed last; the list then runs downward, and the
    // slot freed before (3) comes after the ones freed by the sweep.
    const uint32_t order[] = {5, 4, 2, 1, 3, 6};
    for (uint32_t expected : order)
        EXPECT_EQ(generator.CreatePureIndex(), expected);
}

TEST(UniqueIDGenerator, CleanupEmptiesAndRefusesUse)
{
    UniqueIDGenerator generator(kMemDefault);
    generator.CreateID();
    generator.Cleanup();
    EXPECT_EQ(generator.GetSlotCount(), 0u);
    LogCapture log;
    EXPECT_EQ(generator.CreateID(), 0u);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FALSE(generator.Exists(0x01000001u));
}

// The 24-bit index field holds at most 16,777,215 slots (slot 0 included); past that
// a new slot's link would wrap to slot 0.
TEST(UniqueIDGenerator, RefusesToGrowPastTheIndexField)
{
    UniqueIDGenerator generator(kMemDefault);
    UniqueSmallID last = 0;
    for (uint32_t i = 1; i < UniqueIDGenerator::kMaxSlots; ++i)
        last = generator.CreateID();
    EXPECT_EQ(last, 0x01FFFFFEu);
    LogCapture log;
    EXPECT_EQ(generator.CreateID(), 0u);
    EXPECT_EQ(log.Errors().size(), 1u);
    generator.DestroyID(0x01000007u);
    EXPECT_EQ(generator.CreateID(), 0x02000007u) << "freed slots are still served";
}
