/*
 * Tests the key gradient and its baked form. Keys go in as floats, are stored as bytes with 16-bit
 * times from 0 to 65535, and come back through the getters, direct evaluation or the baked table.
 * Colour and alpha keys are two sets with their own counts and times, though entry i holds both
 * colour i and alpha i, and many tests check that work on one set leaves the other alone. Random
 * gradients are compared with a separate per-byte calculation, and a helper writes raw counts to
 * imitate stored data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/Gradient.h"

// Stands in for a reader of stored gradients, which writes the fields as stored.
struct GradientTestAccess
{
    // The counts are narrowed to a byte but not held to the number of entries, so a test can store
    // 200 where there is room for 8.
    static void SetStoredCounts(GradientNEW& g, int colorCount, int alphaCount)
    {
        g.m_NumColorKeys = (uint8_t)colorCount;
        g.m_NumAlphaKeys = (uint8_t)alphaCount;
    }
    static void SetStoredAlpha(GradientNEW& g, int i, uint8_t alpha, uint16_t time)
    {
        // The alpha goes into the entry it shares with colour i, while its time has an array of
        // its own. The colour stays as it is.
        g.m_Keys[i].a = alpha;
        g.m_AlphaTimes[i] = time;
    }
};

namespace
{
typedef GradientNEW::ColorKey ColorKey;
typedef GradientNEW::AlphaKey AlphaKey;

::testing::AssertionResult SameColor(ColorRGBA32 actual, int r, int g, int b, int a)
{
    if (actual.r == r && actual.g == g && actual.b == b && actual.a == a)
        return ::testing::AssertionSuccess();
    // The casts make the stream print numbers; bytes would come out as characters.
    return ::testing::AssertionFailure() << "got (" << (int)actual.r << ", " << (int)actual.g << ", " << (int)actual.b
                                         << ", " << (int)actual.a << "), want (" << r << ", " << g << ", " << b << ", "
                                         << a << ")";
}

uint32_t Lcg(uint32_t& state)
{
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. The lowest bits of such a
    // sequence repeat quickly, so the shift drops eight of them.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The per-byte rule of the evaluation, written out independently of the packed form.
int ReferenceChannel(int lo, int hi, uint32_t f)
{
    int d = (hi - lo) * (int)f;
    // C++ division rounds towards zero, but the rule needs the floor. For lo = 255, hi = 0 and f =
    // 128, d is -32640: -127.5 floors to -128 and gives 127, while plain division would give 128.
    int floored = d >= 0 ? d / 256 : -((-d + 255) / 256);
    return lo + floored;
}
} // namespace

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    GradientNEW gradient;
    for (float t : {-5.0f, 0.0f, 0.25f, 0.5f, 1.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(SameColor(gradient.Evaluate(t), 255, 255, 255, 255)) << t;
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    // Entries past the key count read as zero, alpha included.
    EXPECT_TRUE(SameColor(gradient.GetKey(2), 0, 0, 0, 0));
}

TEST(Gradient, RedToBlueAtHalf)
{
    GradientNEW gradient;
    ColorKey keys[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
    gradient.SetColorKeys(keys, 2);
    // t = 0.5 becomes time 32768, and the fraction in 256ths is 128. Blue rises by 127.5, floored
    // to 127; red falls by 127.5, floored to -128, which also leaves 127.
    EXPECT_TRUE(SameColor(gradient.Evaluate(0.5f), 127, 0, 127, 255));
    EXPECT_TRUE(SameColor(gradient.Evaluate(0.0f), 255, 0, 0, 255));
    EXPECT_TRUE(SameColor(gradient.Evaluate(1.0f), 0, 0, 255, 255));
}

TEST(Gradient, SetColorKeysHoldsCountAndSorts)
{
    // Ten keys in descending time: the first eight are kept, then sorted.
    std::vector<ColorKey> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back(ColorKey(ColorRGBAf(i / 10.0f, 0, 0, 1), 1.0f - i / 10.0f));
    GradientNEW gradient;
    gradient.SetColorKeys(keys.data(), 10);
    ASSERT_EQ(gradient.GetNumColorKeys(), 8);
    for (int i = 0; i < 8; ++i)
    {
        // Key 7, with time 0.3, is the last one kept and becomes entry 0. Sorting before the cut
        // would have kept times 0.1 to 0.8 instead.
        int source = 7 - i;
        EXPECT_EQ(gradient.GetColorTime(i), (uint16_t)((1.0f - source / 10.0f) * 65535.0f + 0.5f)) << i;
        EXPECT_EQ(gradient.GetKey(i).r, (uint8_t)(source / 10.0f * 255.0f + 0.5f)) << i;
    }

    // Equal times keep the order they were given in.
    ColorKey tied[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.5f), ColorKey(ColorRGBAf(0, 1, 0, 1), 0.2f),
                       ColorKey(ColorRGBAf(0, 0, 1, 1), 0.5f)};
    gradient.SetColorKeys(tied, 3);
    // Passing the entry's own alpha takes alpha out of the comparison, because it belongs to the
    // other key set.
    EXPECT_TRUE(SameColor(gradient.GetKey(0), 0, 255, 0, gradient.GetKey(0).a));
    EXPECT_TRUE(SameColor(gradient.GetKey(1), 255, 0, 0, gradient.GetKey(1).a));
    EXPECT_TRUE(SameColor(gradient.GetKey(2), 0, 0, 255, gradient.GetKey(2).a));
}

TEST(Gradient, TooFewKeysAreRepaired)
{
    GradientNEW gradient;
    ColorKey one[] = {ColorKey(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f), 0.3f)};
    // The single key is spread over the whole range: its time 0.3 gives way to 0 and 65535. Its
    // alpha of 0 has no effect, since evaluation takes alpha from the alpha keys.
    gradient.SetColorKeys(one, 1);
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    for (float t : {0.0f, 0.4f, 1.0f})
        EXPECT_TRUE(SameColor(gradient.Evaluate(t), 51, 102, 153, 255)) << t;

    // With no keys at all, entry 0 keeps the colour it had.
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_TRUE(SameColor(gradient.Evaluate(0.9f), 51, 102, 153, 255));

    AlphaKey alpha[] = {AlphaKey(0.5f, 0.9f)};
    // 0.5 * 255 = 127.5 rounds to 128, and it holds at t = 0.1 although the key was given at 0.9.
    gradient.SetAlphaKeys(alpha, 1);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.Evaluate(0.1f).a, 128);
}

TEST(Gradient, InputsAreHeldToTheUnitRange)
{
    GradientNEW gradient;
    ColorKey keys[] = {ColorKey(ColorRGBAf(-1.0f, 2.0f, 0.5f, 1), -3.0f), ColorKey(ColorRGBAf(5, -5, 1, 1), 4.0f)};
    gradient.SetColorKeys(keys, 2);
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    EXPECT_TRUE(SameColor(gradient.GetKey(0), 0, 255, 128, 255));
    EXPECT_TRUE(SameColor(gradient.GetKey(1), 255, 0, 255, 255));
}

TEST(Gradient, SwapsTouchOnlyTheirOwnKeySet)
{
    GradientNEW gradient;
    ColorKey colors[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 1, 0, 1), 1.0f)};
    AlphaKey alphas[] = {AlphaKey(0.2f, 0.0f), AlphaKey(0.8f, 1.0f)};
    gradient.SetKeys(colors, 2, alphas, 2);
    // A colour swaps together with its time, while the alphas stay: 0.2 is 51 and 0.8 is 204. No
    // sorting follows, so entry 0 now has time 65535.
    gradient.SwapColorKeys(0, 1);
    EXPECT_TRUE(SameColor(gradient.GetKey(0), 0, 255, 0, 51));
    EXPECT_TRUE(SameColor(gradient.GetKey(1), 255, 0, 0, 204));
    EXPECT_EQ(gradient.GetColorTime(0), 65535);
    gradient.SwapAlphaKeys(0, 1);
    EXPECT_TRUE(SameColor(gradient.GetKey(0), 0, 255, 0, 204));
    EXPECT_EQ(gradient.GetAlphaTime(0), 65535);
    EXPECT_EQ(gradient.GetColorTime(0), 65535);
}

TEST(Gradient, ConstantColorIsKeptApartFromEvaluation)
{
    GradientNEW gradient;
    gradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(gradient.GetNumColorKeys(), 1);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 1);
    EXPECT_TRUE(SameColor(gradient.GetConstantColor(), 10, 20, 30, 40));
    // With fewer than two keys of each set the evaluation is opaque white.
    EXPECT_TRUE(SameColor(gradient.Evaluate(0.5f), 255, 255, 255, 255));
}

TEST(Gradient, PackedInterpolationMatchesPerByteRule)
{
    uint32_t state = 99;
    for (int round = 0; round < 200; ++round)
    {
        // Gives 2 to 8 keys, from the fewest that can be interpolated to the most that are held.
        int n = 2 + (int)(Lcg(state) % 7);
        std::vector<ColorKey> colors;
        std::vector<AlphaKey> alphas;
        for (int i = 0; i < n; ++i)
        {
            // The order in which these Lcg calls run inside an argument list is up to the
            // compiler. That does no harm, because the expected values are built from the keys
            // read back out of the gradient, after rounding and sorting.
            colors.push_back(ColorKey(ColorRGBAf((Lcg(state) % 256) / 255.0f, (Lcg(state) % 256) / 255.0f,
                                                 (Lcg(state) % 256) / 255.0f, 1.0f),
                                      (Lcg(state) % 1000) / 999.0f));
            alphas.push_back(AlphaKey((Lcg(state) % 256) / 255.0f, (Lcg(state) % 1000) / 999.0f));
        }
        GradientNEW gradient;
        gradient.SetKeys(colors.data(), n, alphas.data(), n);

        for (int step = 0; step <= 64; ++step)
        {
            float t = step / 64.0f;
            uint32_t T = (uint32_t)(t * 65535.0f + 0.5f);
            ColorRGBA32 expected;
            // Colour and alpha have separate times, so the segment is searched once for each set.
            for (int set = 0; set < 2; ++set)
            {
                auto time = [&](int i) { return set == 0 ? gradient.GetColorTime(i) : gradient.GetAlphaTime(i); };
                uint32_t held = std::min<uint32_t>(std::max<uint32_t>(T, time(0)), time(n - 1));
                int i = 0;
                // Stops at the last segment, n - 2, so i + 1 stays a valid key. A time equal to a
                // key's belongs to the segment that ends there.
                while (i + 1 < n - 1 && held > time(i + 1))
                    ++i;
                // Two keys with equal times would divide by zero. The difference held - time(i) is
                // 0 in that case, so a span of 1 gives f = 0.
                uint32_t span = time(i + 1) == time(i) ? 1 : time(i + 1) - time(i);
                // The largest product, 65535 * 65536, still fits in 32 bits. At the end of a
                // segment f is 256, which yields exactly the upper key.
                uint32_t f = (((held - time(i)) * 65536u) / span) >> 8;
                ColorRGBA32 lo = gradient.GetKey(i), hi = gradient.GetKey(i + 1);
                if (set == 0)
                {
                    expected.r = (uint8_t)ReferenceChannel(lo.r, hi.r, f);
                    expected.g = (uint8_t)ReferenceChannel(lo.g, hi.g, f);
                    expected.b = (uint8_t)ReferenceChannel(lo.b, hi.b, f);
                }
                else
                    expected.a = (uint8_t)ReferenceChannel(lo.a, hi.a, f);
            }
            ASSERT_TRUE(SameColor(gradient.Evaluate(t), expected.r, expected.g, expected.b, expected.a))
                << "round " << round << " t=" << t;
        }
    }
}

TEST(Gradient, BakedFormOfSharedEndTimes)
{
    GradientNEW gradient;
    ColorKey colors[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
    gradient.SetColorKeys(colors, 2);
    OptimizedGradient baked;
    gradient.InitializeOptimized(baked);
    ASSERT_EQ(baked.count, 2u);
    EXPECT_EQ(baked.times[0], 0u);
    EXPECT_EQ(baked.times[1], 65535u);
    // 16777216 / 65535 is 256 in whole numbers, plus 1. Multiplier k belongs to the segment from k
    // - 1 to k, so it is entry 1 that is checked.
    EXPECT_EQ(baked.multipliers[1], 257u);
    EXPECT_TRUE(SameColor(baked.colors[0], 255, 0, 0, 255));
    EXPECT_TRUE(SameColor(baked.colors[1], 0, 0, 255, 255));
}

TEST(Gradient, BakedFormMergesTimesAndFollowsTheGradient)
{
    GradientNEW gradient;
    ColorKey colors[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 1, 0, 1), 0.3f),
                         ColorKey(ColorRGBAf(0, 0, 1, 1), 0.6f), ColorKey(ColorRGBAf(1, 1, 1, 1), 1.0f)};
    AlphaKey alphas[] = {AlphaKey(1.0f, 0.6f), AlphaKey(0.0f, 0.1f), AlphaKey(0.5f, 1.0f), AlphaKey(0.25f, 0.0f)};
    gradient.SetKeys(colors, 4, alphas, 4);
    OptimizedGradient baked;
    gradient.InitializeOptimized(baked);

    // Colour times 0, 0.3, 0.6, 1 and alpha times 0, 0.1, 0.6, 1 merge into five.
    ASSERT_EQ(baked.count, 5u);
    for (uint32_t k = 1; k < baked.count; ++k)
    {
        // Strictly rising times also keep the span below from being zero.
        ASSERT_LT(baked.times[k - 1], baked.times[k]);
        EXPECT_EQ(baked.multipliers[k], 16777216u / (baked.times[k] - baked.times[k - 1]) + 1u);
    }
    for (uint32_t k = 0; k < baked.count; ++k)
    {
        ColorRGBA32 direct = gradient.Evaluate(baked.times[k] / 65535.0f);
        EXPECT_EQ(baked.Evaluate(baked.times[k]), direct) << k;
    }
    // Between merged times both forms interpolate linearly: they differ by rounding only.
    for (uint32_t t = 0; t <= 65535; t += 97)
    {
        ColorRGBA32 direct = gradient.Evaluate(t / 65535.0f), fast = baked.Evaluate(t);
        // Baked colours are rounded to bytes at the merged times and then interpolated again, so
        // two roundings can add up; the test allows a difference of 2.
        for (int c = 0; c < 4; ++c)
            ASSERT_LE(std::abs((int)direct[c] - (int)fast[c]), 2) << "t=" << t << " channel " << c;
    }
}

TEST(Gradient, StoredCountsAreRepairedOnRead)
{
    // Too few alpha keys: two keys of entry 0's alpha.
    GradientNEW gradient;
    GradientTestAccess::SetStoredAlpha(gradient, 0, 77, 5000);
    // The repair takes 77 from entry 0 for both keys and replaces the stored time 5000 by 0 and
    // 65535.
    GradientTestAccess::SetStoredCounts(gradient, 2, 0);
    gradient.RepairKeyCountsAfterRead();
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetKey(1).a, 77);
    EXPECT_EQ(gradient.GetAlphaTime(0), 0);
    EXPECT_EQ(gradient.GetAlphaTime(1), 65535);
    EXPECT_EQ(gradient.Evaluate(0.7f).a, 77);

    // Counts beyond the arrays are held to eight, so neither evaluation nor baking
    // reads past them.
    GradientNEW hostile;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
        GradientTestAccess::SetStoredAlpha(hostile, i, (uint8_t)(i * 30), (uint16_t)(i * 9000));
    GradientTestAccess::SetStoredCounts(hostile, 200, 255);
    // This is checked before the repair. The last real alpha key is 7 * 30 = 210 at time 63000,
    // and t = 1 is held to it.
    EXPECT_EQ(hostile.Evaluate(1.0f).a, 210);
    OptimizedGradient baked;
    hostile.InitializeOptimized(baked);
    // Eight colour times and eight alpha times merge into 16 entries at most.
    EXPECT_LE(baked.count, 16u);
    hostile.RepairKeyCountsAfterRead();
    EXPECT_EQ(hostile.GetNumColorKeys(), 8);
    EXPECT_EQ(hostile.GetNumAlphaKeys(), 8);
}
