/*
 * Feeds the same random operations to the texture ID map and to a std::unordered_map and expects
 * equal answers after each step, then checks the reserved keys and the behaviour after cleanup.
 * The map is reached through static functions, so its state outlives a test body: a test has to
 * pair Initialize with Cleanup, which the scoped helper does, or its entries would reach the next
 * test.
 */
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    class ScopedTextureIdMap
    {
    public:
        ScopedTextureIdMap() { TextureIdMap::Initialize(); }
        ~ScopedTextureIdMap() { TextureIdMap::Cleanup(); }
    };
}

TEST(TextureIdMap, BehavesLikeAnUnorderedMapThroughGrowthAndShrinking)
{
    ScopedTextureIdMap map;
    EXPECT_EQ(32u, TextureIdMap::GetBucketCount());
    std::unordered_map<uint32_t, intptr_t> model;
    // The fixed seed repeats the same sequence in each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(1234);
    // IDs from a small range so that inserts, overwrites and erases all collide.
    std::uniform_int_distribution<uint32_t> ids(0, 3000);
    for (int step = 0; step < 40000; ++step)
    {
        const uint32_t id = ids(random);
        const int action = static_cast<int>(random() % 10);
        // Past step 25000, actions 0 to 6 erase here and 7 erases in the last branch, so nothing
        // is inserted any more; 8 and 9 only look up. Before that, 0 to 5 write and 6 and 7 erase.
        if (step > 25000 && action < 7)
        {
            // Mostly erases late on, so the table shrinks again.
            TextureIdMap::RemoveTexture(TextureID(id));
            model.erase(id);
        }
        else if (action < 6)
        {
            // Where intptr_t has 64 bits, the shift carries values past 32 bits, so a truncated
            // entry would show.
            const intptr_t value = static_cast<intptr_t>(random()) << 8;
            TextureIdMap::UpdateTexture(TextureID(id), value);
            model[id] = value;
        }
        else if (action < 8)
        {
            TextureIdMap::RemoveTexture(TextureID(id));
            model.erase(id);
        }
        const std::unordered_map<uint32_t, intptr_t>::const_iterator found = model.find(id);
        ASSERT_EQ(found == model.end() ? 0 : found->second, TextureIdMap::QueryNativeTexture(TextureID(id))) << "step " << step;
        ASSERT_EQ(found != model.end(), TextureIdMap::Contains(TextureID(id)));
        ASSERT_EQ(model.size(), TextureIdMap::GetCount());
    }
    // The loop above compares only the ID it has just touched. This sweep finds entries lost or
    // changed by work on another ID.
    for (uint32_t id = 0; id <= 3000; ++id)
    {
        const auto found = model.find(id);
        ASSERT_EQ(found == model.end() ? 0 : found->second, TextureIdMap::QueryNativeTexture(TextureID(id))) << id;
    }
}

TEST(TextureIdMap, TheTablesReservedKeysAreRefused)
{
    ScopedTextureIdMap map;
    LogCapture log;
    for (uint32_t id : {TextureIdMap::kEmptyKey, TextureIdMap::kDeletedKey})
    {
        TextureIdMap::UpdateTexture(TextureID(id), 5);
        EXPECT_FALSE(TextureIdMap::Contains(TextureID(id)));
        EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(id)));
        TextureIdMap::RemoveTexture(TextureID(id));
    }
    // One error per refused update; the lookups and removals add none.
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_EQ(0u, TextureIdMap::GetCount());
    // Neighbours of the reserved keys are ordinary.
    TextureIdMap::UpdateTexture(TextureID(0xFFFFFFFDu), 9);
    EXPECT_EQ(9, TextureIdMap::QueryNativeTexture(TextureID(0xFFFFFFFDu)));
}

TEST(TextureIdMap, AfterCleanupLookupsFindNothingAndRegistrationsAreReported)
{
    TextureIdMap::Initialize();
    TextureIdMap::UpdateTexture(TextureID(12), 77);
    TextureIdMap::Cleanup();
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    LogCapture log;
    // A texture destroyed late at shutdown finds no map and does nothing.
    TextureIdMap::RemoveTexture(TextureID(12));
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(12)));
    EXPECT_TRUE(log.Errors().empty());
    TextureIdMap::UpdateTexture(TextureID(12), 78);
    EXPECT_EQ(1u, log.Errors().size());
    // A new map starts empty.
    ScopedTextureIdMap map;
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(12)));
}
