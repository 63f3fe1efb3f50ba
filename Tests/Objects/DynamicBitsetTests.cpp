#include <gtest/gtest.h>

#include "Runtime/Objects/DynamicBitset.h"

namespace
{
TEST(DynamicBitset, ResizeKeepsOldBitsAndFillsNewOnes)
{
    struct Case
    {
        size_t from;
        size_t to;
        bool value;
    };
    // Growing inside a word, across words, from a whole word, and shrinking.
    const Case cases[] = {{5, 20, true}, {5, 70, true}, {32, 64, true}, {40, 100, false}, {70, 33, true}, {70, 5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        dynamic_bitset bits(kMemTempAlloc);
        bits.resize(c.from, false);
        for (size_t i = 0; i < c.from; i += 3)
            bits.set(i);
        bits.resize(c.to, c.value);
        ASSERT_EQ(c.to, bits.size());
        ASSERT_EQ((c.to + 31) / 32, bits.num_blocks());
        for (size_t i = 0; i < c.to; ++i)
        {
            bool expected = i < c.from ? i % 3 == 0 : c.value;
            ASSERT_EQ(expected, bits.test(i)) << i;
        }
        // The unused high bits of the last word stay clear.
        if (c.to % 32 != 0)
        {
            EXPECT_EQ(0u, bits.data()[bits.num_blocks() - 1] >> (c.to % 32));
        }
    }
}

TEST(DynamicBitset, OutOfRangeBitsAreIgnoredAndZeroSizeFreesTheWords)
{
    dynamic_bitset bits(kMemTempAlloc);
    bits.set(3);
    EXPECT_FALSE(bits.test(3));
    bits.resize(10, true);
    bits.set(10);
    bits.reset(2);
    EXPECT_FALSE(bits.test(10));
    EXPECT_FALSE(bits.test(2));
    EXPECT_EQ(0x3FBu, bits.data()[0]);
    bits.resize(0);
    EXPECT_EQ(nullptr, bits.data());
    EXPECT_EQ(0u, bits.num_blocks());
}

TEST(DynamicBitset, CopiesAreIndependent)
{
    dynamic_bitset a(kMemTempAlloc);
    a.resize(40, false);
    a.set(33);
    dynamic_bitset b(a);
    b.reset(33);
    b.set(1);
    EXPECT_TRUE(a.test(33));
    EXPECT_FALSE(a.test(1));
    EXPECT_FALSE(b.test(33));
    a = b;
    EXPECT_TRUE(a.test(1));
    EXPECT_EQ(kMemTempAlloc, a.label());
}
}
