#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Strips/CustomArray.h"

TEST(CustomArray, BlocksDoubleAndCollapseInOrder)
{
    struct Case
    {
        uint32_t startSize;
        uint32_t values;
        uint32_t blocks;
    };
    const Case cases[] = {
        {4096, 1, 1},
        {4096, 1024, 1},  // exactly the first block
        {4096, 1025, 2},  // then 8192 bytes
        {4096, 1024 + 2048, 2},
        {4096, 1024 + 2048 + 1, 3},
        {8, 2 + 4 + 8, 3},
        {8, 2 + 4 + 8 + 1, 4},
        // A block too small for one value grows to fit it.
        {2, 1, 1},
        {2, 2, 2},
    };
    for (const Case& c : cases)
    {
        CustomArray array(c.startSize);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < c.values; ++i)
        {
            const uint32_t value = i * 2654435761u;
            ASSERT_TRUE(array.StoreU32(value));
            expected.push_back(value);
        }
        EXPECT_EQ(array.GetBlockCount(), c.blocks) << c.startSize << " " << c.values;
        EXPECT_EQ(array.GetOffset(), 4 * c.values);
        const uint32_t* collapsed = static_cast<const uint32_t*>(array.Collapse());
        ASSERT_NE(collapsed, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(collapsed, collapsed + c.values), expected) << c.startSize << " " << c.values;

        // Stored many at a time, in pieces that straddle the blocks or all at
        // once: the same blocks and the same values.
        for (uint32_t piece : {3u, 1000u, c.values})
        {
            CustomArray bulk(c.startSize);
            for (uint32_t i = 0; i < c.values; i += piece)
                ASSERT_TRUE(bulk.StoreU32s(expected.data() + i, std::min(piece, c.values - i)));
            EXPECT_EQ(bulk.GetBlockCount(), c.blocks) << c.startSize << " " << c.values << " by " << piece;
            EXPECT_EQ(bulk.GetOffset(), 4 * c.values);
            const uint32_t* stored = static_cast<const uint32_t*>(bulk.Collapse());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(std::vector<uint32_t>(stored, stored + c.values), expected) << c.startSize << " " << c.values << " by " << piece;
        }
    }
}

TEST(CustomArray, EmptyAndCleared)
{
    CustomArray array;
    EXPECT_EQ(array.Collapse(), nullptr);
    EXPECT_EQ(array.GetOffset(), 0u);
    ASSERT_TRUE(array.StoreU32(7));
    ASSERT_NE(array.Collapse(), nullptr);
    array.Clear();
    EXPECT_EQ(array.GetOffset(), 0u);
    EXPECT_EQ(array.GetBlockCount(), 0u);
    EXPECT_EQ(array.Collapse(), nullptr);
    // Usable again after clearing, from a first block of the start size.
    ASSERT_TRUE(array.StoreU32(9));
    uint32_t value = 0;
    memcpy(&value, array.Collapse(), 4);
    EXPECT_EQ(value, 9u);
    // Room asked for beyond what a doubled block holds gets a block that fits.
    ASSERT_TRUE(array.CheckArray(3 * 4096));
    EXPECT_EQ(array.GetBlockCount(), 2u);
    ASSERT_TRUE(array.CheckArray(3 * 4096 - 4));
    EXPECT_EQ(array.GetBlockCount(), 2u);
}
