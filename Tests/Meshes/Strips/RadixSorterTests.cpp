#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Meshes/Strips/RadixSorter.h"

namespace
{
// What the sorter must answer, from the previous ranks: the indices ordered by
// key, ties in the previous order.
template<class Less>
std::vector<uint32_t> RadixExpected(std::vector<uint32_t> previous, Less less)
{
    std::stable_sort(previous.begin(), previous.end(), less);
    return previous;
}

std::vector<uint32_t> RadixRanks(const RadixSorter& sorter, size_t count)
{
    return std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count);
}

std::vector<uint32_t> RadixIdentity(size_t count)
{
    std::vector<uint32_t> ranks(count);
    std::iota(ranks.begin(), ranks.end(), 0u);
    return ranks;
}

// Float keys in the sorter's order: by value, -0 before +0.
bool RadixFloatLess(float a, float b)
{
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
}

// The reference of a float sort: keys already in order as floats (read in the
// previous order) keep the ranks, whatever their zeros' signs.
std::vector<uint32_t> RadixExpectedFloats(const std::vector<float>& keys, const std::vector<uint32_t>& previous)
{
    bool sorted = true;
    for (size_t i = 1; i < previous.size(); ++i)
        sorted = sorted && !(keys[previous[i]] < keys[previous[i - 1]]);
    if (sorted)
        return previous;
    return RadixExpected(previous, [&](uint32_t a, uint32_t b) { return RadixFloatLess(keys[a], keys[b]); });
}
}  // namespace

TEST(RadixSorter, IntegerKeys)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> keys;
    };
    const Case cases[] = {
        {"one key", {42}},
        {"negatives", {5, uint32_t(-1), 3, uint32_t(-7), 0, uint32_t(-1), 0x7FFFFFFF, 0x80000000}},
        {"equal keys", {2, 1, 2, 1, 2, 1}},
        {"only the top byte differs", {0x03000000, 0x01000000, 0xFF000000, 0x02000000}},
        {"only the low byte differs", {0x12345603, 0x12345601, 0x12345602}},
        {"all equal", {9, 9, 9}},
        {"descending", {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        for (bool signedKeys : {false, true})
        {
            RadixSorter sorter;
            ASSERT_TRUE(sorter.Sort(c.keys.data(), static_cast<uint32_t>(c.keys.size()), signedKeys));
            const std::vector<uint32_t> expected = RadixExpected(RadixIdentity(c.keys.size()), [&](uint32_t a, uint32_t b) {
                return signedKeys ? int32_t(c.keys[a]) < int32_t(c.keys[b]) : c.keys[a] < c.keys[b];
            });
            EXPECT_EQ(RadixRanks(sorter, c.keys.size()), expected) << c.what << (signedKeys ? " signed" : " unsigned");
        }
    }
}

TEST(RadixSorter, FloatKeys)
{
    struct Case
    {
        const char* what;
        std::vector<float> keys;
    };
    const Case cases[] = {
        {"mixed signs", {3.5f, -1.0f, 0.25f, -100.0f, 7.0f, -0.5f}},
        // Every key shares the sign byte: the sign pass must still reverse them.
        {"negatives sharing the top byte", {-1.0f, -1.5f, -1.25f}},
        {"negatives", {-3.0f, -200.0f, -0.001f, -7.5f}},
        {"equal negatives keep their order", {1.0f, -2.0f, -2.0f, -3.0f, -2.0f}},
        {"equal positives keep their order", {2.0f, 1.0f, 2.0f, 1.0f}},
        {"zeros of both signs", {1.0f, 0.0f, -0.0f, -1.0f, 0.0f}},
        {"zeros already in order as floats", {0.0f, -0.0f, 1.0f}},
        {"large magnitudes", {1e30f, -1e30f, 1e-30f, -1e-30f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        RadixSorter sorter;
        ASSERT_TRUE(sorter.Sort(c.keys.data(), static_cast<uint32_t>(c.keys.size())));
        EXPECT_EQ(RadixRanks(sorter, c.keys.size()), RadixExpectedFloats(c.keys, RadixIdentity(c.keys.size()))) << c.what;
    }
    // Written out for the two that went wrong before.
    RadixSorter sorter;
    const float shared[] = {-1.0f, -1.5f, -1.25f};
    ASSERT_TRUE(sorter.Sort(shared, 3));
    EXPECT_EQ(RadixRanks(sorter, 3), (std::vector<uint32_t>{1, 2, 0}));
    RadixSorter other;
    const float equal[] = {1.0f, -2.0f, -2.0f, -3.0f, -2.0f};
    ASSERT_TRUE(other.Sort(equal, 5));
    EXPECT_EQ(RadixRanks(other, 5), (std::vector<uint32_t>{3, 1, 2, 4, 0}));
}

// Successive sorts of one size start from the previous order, so a sort by a
// second key leaves ties in the order of the first; keys already in that order
// leave the ranks as they are.
TEST(RadixSorter, RanksCarryOverBetweenSorts)
{
    const uint32_t first[] = {3, 1, 2, 0, 1};
    const uint32_t second[] = {1, 0, 1, 0, 1};
    RadixSorter sorter;
    ASSERT_TRUE(sorter.Sort(first, 5, false));
    EXPECT_EQ(RadixRanks(sorter, 5), (std::vector<uint32_t>{3, 1, 4, 2, 0}));
    ASSERT_TRUE(sorter.Sort(second, 5, false));
    EXPECT_EQ(RadixRanks(sorter, 5), (std::vector<uint32_t>{3, 1, 4, 2, 0}));

    // In index order these are not sorted, read in rank order they are.
    const uint32_t inRankOrder[] = {50, 20, 40, 10, 30};
    ASSERT_TRUE(sorter.Sort(first, 5, false));
    ASSERT_TRUE(sorter.Sort(inRankOrder, 5, true));
    EXPECT_EQ(RadixRanks(sorter, 5), (std::vector<uint32_t>{3, 1, 4, 2, 0}));
    const float floatsInRankOrder[] = {5.0f, 2.0f, 4.0f, -1.0f, 3.0f};
    ASSERT_TRUE(sorter.Sort(floatsInRankOrder, 5));
    EXPECT_EQ(RadixRanks(sorter, 5), (std::vector<uint32_t>{3, 1, 4, 2, 0}));

    // Another count starts from 0, 1, 2, ...: the old ranks would index past
    // the shorter keys.
    const uint32_t shorter[] = {7, 7, 1};
    ASSERT_TRUE(sorter.Sort(shorter, 3, false));
    EXPECT_EQ(RadixRanks(sorter, 3), (std::vector<uint32_t>{2, 0, 1}));
    const uint32_t longer[] = {4, 4, 4, 4, 4, 4, 4, 3};
    ASSERT_TRUE(sorter.Sort(longer, 8, false));
    EXPECT_EQ(RadixRanks(sorter, 8), (std::vector<uint32_t>{7, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(RadixSorter, RandomKeysAgainstAStableSort)
{
    std::mt19937 random(135);
    for (int round = 0; round < 20; ++round)
    {
        const size_t count = 1 + random() % 600;
        // Few distinct values in some rounds, so equal keys are common.
        const uint32_t spread = round % 2 ? 16 : 0xFFFFFFFF;
        std::vector<uint32_t> a(count), b(count);
        std::vector<float> f(count);
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = spread == 0xFFFFFFFF ? random() : random() % spread - spread / 2;
            b[i] = spread == 0xFFFFFFFF ? random() : random() % spread - spread / 2;
            f[i] = spread == 0xFFFFFFFF ? std::ldexp(float(int32_t(random())), int(random() % 60) - 30)
                                        : float(int(random() % spread) - int(spread / 2)) * 0.5f;
        }
        for (bool signedKeys : {false, true})
        {
            auto less = [signedKeys](const std::vector<uint32_t>& keys) {
                return [&keys, signedKeys](uint32_t x, uint32_t y) {
                    return signedKeys ? int32_t(keys[x]) < int32_t(keys[y]) : keys[x] < keys[y];
                };
            };
            RadixSorter sorter;
            ASSERT_TRUE(sorter.Sort(a.data(), uint32_t(count), signedKeys));
            const std::vector<uint32_t> byA = RadixExpected(RadixIdentity(count), less(a));
            ASSERT_EQ(RadixRanks(sorter, count), byA) << round;
            ASSERT_TRUE(sorter.Sort(b.data(), uint32_t(count), signedKeys));
            const std::vector<uint32_t> byBThenA = RadixExpected(byA, less(b));
            ASSERT_EQ(RadixRanks(sorter, count), byBThenA) << round;
            ASSERT_TRUE(sorter.Sort(f.data(), uint32_t(count)));
            ASSERT_EQ(RadixRanks(sorter, count), RadixExpectedFloats(f, byBThenA)) << round;
        }
    }
}
