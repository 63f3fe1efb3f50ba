/*
 * Checks a sorted set of shader variants, each a pass type with a set of keywords. The ordering is
 * tested first because insertion, removal and lookup all search by it. Variants written straight
 * into the storage skip that order, so Normalize has to run before the set is searched. The last
 * test covers turning keyword names into the keyword sets that variants hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/ShaderVariantSet.h"

namespace
{
    // Takes raw keyword indices, so no names need to be registered.
    ShaderVariantInfo Variant(int passType, std::vector<int> indices)
    {
        ShaderVariantInfo v;
        v.passType = passType;
        for (int i : indices)
            v.keywords.Enable(i);
        return v;
    }
}

TEST(ShaderVariantSet, VariantsOrderByPassTypeThenByTheHighestKeywordWord)
{
    struct Case { ShaderVariantInfo a, b; bool less; };
    // Keyword i is bit i % 32 of word i / 32, so 100 is bit 4 of word 3. The last case checks that
    // equal variants are not less than each other.
    const Case cases[] = {
        {Variant(-1, {100}), Variant(0, {}), true},        // signed pass types
        {Variant(2, {}), Variant(1, {127}), false},
        {Variant(1, {31}), Variant(1, {32}), true},         // word 1 above word 0
        {Variant(1, {0, 1, 2, 3}), Variant(1, {96}), true}, // the fourth word decides first
        {Variant(1, {127}), Variant(1, {96, 0}), false},    // 2^31 of word 3 against 1
        {Variant(1, {5}), Variant(1, {5}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.less, c.a < c.b) << c.a.passType << " against " << c.b.passType;
}

TEST(ShaderVariantSet, InsertRemoveAndContainsKeepOneSortedCopy)
{
    ShaderVariantSet set;
    EXPECT_TRUE(set.Insert(Variant(4, {1})));
    EXPECT_FALSE(set.Insert(Variant(4, {1})));
    EXPECT_TRUE(set.Insert(Variant(1, {70})));
    EXPECT_TRUE(set.Insert(Variant(4, {0})));
    ASSERT_EQ(3u, set.size());
    // Pass type 1 moves ahead although it was inserted later, and keyword 0 comes before keyword
    // 1.
    EXPECT_EQ(Variant(1, {70}), set.Variants()[0]);
    EXPECT_EQ(Variant(4, {0}), set.Variants()[1]);
    EXPECT_TRUE(set.Contains(Variant(4, {1})));
    // Only the exact keyword set matches, not a larger one.
    EXPECT_FALSE(set.Contains(Variant(4, {1, 2})));
    EXPECT_TRUE(set.Remove(Variant(4, {1})));
    EXPECT_FALSE(set.Remove(Variant(4, {1})));
    EXPECT_FALSE(set.Contains(Variant(4, {1})));
    EXPECT_EQ(2u, set.size());
}

// A file may list variants in any order and twice: after Normalize the binary
// searches see every one of them exactly once.
TEST(ShaderVariantSet, StoredVariantsInAnyOrderAreSortedAndDeduplicated)
{
    ShaderVariantSet set;
    set.StoredVariants() = {Variant(5, {2}), Variant(0, {}), Variant(5, {2}), Variant(3, {100}), Variant(0, {})};
    // In the unsorted list at least one of the three searches has to miss.
    EXPECT_FALSE(set.Contains(Variant(5, {2})) && set.Contains(Variant(0, {})) && set.Contains(Variant(3, {100})));
    set.Normalize();
    ASSERT_EQ(3u, set.size());
    EXPECT_TRUE(set.Contains(Variant(5, {2})));
    EXPECT_TRUE(set.Contains(Variant(0, {})));
    EXPECT_TRUE(set.Contains(Variant(3, {100})));
    EXPECT_FALSE(set.Insert(Variant(3, {100})));
}

TEST(ShaderVariantSet, KeywordNamesAreTrimmedAndBlankOnesAddNothing)
{
    const int fog = keywords::Create("VARIANTSET_FOG");
    const int rim = keywords::Create("VARIANTSET_RIM");
    ShaderKeywordSet expected;
    expected.Enable(fog);
    expected.Enable(rim);
    EXPECT_EQ(expected, KeywordNamesToSet({" VARIANTSET_FOG\t", "", " \t ", "\tVARIANTSET_RIM"}));
    EXPECT_EQ(expected, KeywordNamesToSet({"VARIANTSET_FOG", "VARIANTSET_RIM"}));
    EXPECT_EQ(ShaderKeywordSet(), KeywordNamesToSet({"", "   "}));
    // An inner space is part of the name.
    const ShaderKeywordSet inner = KeywordNamesToSet({"VARIANTSET_A B"});
    // One keyword, not two: the name is not split at the space.
    EXPECT_EQ(1, inner.Count());
    EXPECT_TRUE(inner.IsEnabled(keywords::Create("VARIANTSET_A B")));
}
