// Min-max curves and gradients: evaluation in every state and mode, the
// optimized form's rebuild after a read and after scalar changes, ranges, the
// per-particle random value, and the stored form's round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxCurveTransfer.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
// The slopes stay as the constructor leaves them, so a case that needs a straight line or a hump
// sets inSlope and outSlope on the key afterwards.
KeyframeFloat CurveKey(float time, float value)
{
    return KeyframeFloat(time, value);
}

// Replaces all keys. An empty list is allowed and gives a curve without keys, which the
// two-constants test relies on.
void SetKeys(AnimationCurve& curve, const std::vector<KeyframeFloat>& keys)
{
    curve.Assign(keys.data(), static_cast<int>(keys.size()));
}

// A curve as a file would deliver it: written and read back.
MinMaxCurve ReadBack(MinMaxCurve& written)
{
    // The round trip matters beyond storage: reading is what builds the optimized form and sets
    // isOptimizedCurve, so tests of that form get their curve from here. The check below is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    const std::vector<uint8_t> bytes = WriteToBytes<false>(written);
    MinMaxCurve read;
    EXPECT_FALSE(ReadFromBytes<false>(bytes, read).outOfBounds);
    return read;
}

// The mode is a template argument, so this switch turns the mode a curve reports at run time into
// the matching instantiation. Whatever is not named ends in the slow one.
float EvaluateMode(const MinMaxCurve& curve, float t, float r)
{
    switch (curve.GetEvalMode())
    {
        case kEMScalar: return EvaluateInMode<kEMScalar>(curve, t, r);
        case kEMOptimized: return EvaluateInMode<kEMOptimized>(curve, t, r);
        case kEMOptimizedMinMax: return EvaluateInMode<kEMOptimizedMinMax>(curve, t, r);
        default: return EvaluateInMode<kEMSlow>(curve, t, r);
    }
}
}  // namespace

TEST(MinMaxCurve, NewCurveIsOneEverywhereAndSlow)
{
    const MinMaxCurve curve;
    EXPECT_FALSE(curve.isOptimizedCurve);
    for (float t : {0.0f, 0.5f, 1.0f})
        for (float r : {0.0f, 0.7f, 1.0f})
            EXPECT_EQ(1.0f, Evaluate(curve, t, r));
}

TEST(MinMaxCurve, ReadCurveOptimizesOnlyWhenItFits)
{
    struct Case
    {
        float firstKeyTime;
        bool optimized;
    };
    // The first key may miss time 0 by 0.00005 but not by 0.001. The rise from 1 to 3 averages 2
    // per unit of time, so the accepted shift is worth about 0.0001, which the 3e-4 tolerance
    // below takes in.
    for (const Case& c : {Case{0.0f, true}, Case{0.00005f, true}, Case{0.001f, false}})
    {
        MinMaxCurve written;
        written.SetState(kMMCCurve);
        SetKeys(written.GetMaxCurve(), {CurveKey(c.firstKeyTime, 1), CurveKey(1, 3)});
        const MinMaxCurve read = ReadBack(written);
        EXPECT_EQ(c.optimized, read.isOptimizedCurve) << c.firstKeyTime;
        // Both routes agree with the key frames (the optimized form evaluates
        // from time 0, so a first key at 0.00005 shifts it by that much).
        for (float t : {0.25f, 0.5f, 0.9f})
            EXPECT_NEAR(read.GetMaxCurve().Evaluate(t), Evaluate(read, t, 0.3f), 3e-4) << c.firstKeyTime << " at " << t;
    }
}

TEST(MinMaxCurve, StatesAndModesAgree)
{
    struct Case
    {
        int state;
        float scalar;
        float t;
        float r;
        // r weighs the max curve and 1 - r the min curve, then the scalar multiplies. For two
        // curves at t = 0.5 the values are 1 and 3, so r = 0.25 gives 0.25 + 2.25 = 2.5. Two
        // constants ignore t and take the first keys: (0 x 0.5 + 4 x 0.5) x 0.5 = 1.
        float expected;
    };
    // maxCurve rises 0 -> 2 linearly, minCurve is 4 then 2 (first key 4).
    const Case cases[] = {
        {kMMCScalar, 0.5f, 0.3f, 0.2f, 0.5f},
        {kMMCCurve, 0.5f, 0.5f, 0.2f, 0.5f},
        {kMMCTwoCurves, 1.0f, 0.5f, 0.25f, 0.25f * 1.0f + 0.75f * 3.0f},
        {kMMCTwoConstants, 0.5f, 0.9f, 0.5f, 0.5f * 0.0f * 0.5f + 4.0f * 0.5f * 0.5f},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve written;
        written.SetState(c.state);
        written.scalar = c.scalar;
        KeyframeFloat rise0 = CurveKey(0, 0), rise1 = CurveKey(1, 2);
        // Both slopes equal the rise between the keys, which makes the cubic segment a straight
        // line and the expected values easy to work out.
        rise0.outSlope = rise1.inSlope = 2.0f;
        SetKeys(written.GetMaxCurve(), {rise0, rise1});
        KeyframeFloat fall0 = CurveKey(0, 4), fall1 = CurveKey(1, 2);
        fall0.outSlope = fall1.inSlope = -2.0f;
        SetKeys(written.GetMinCurve(), {fall0, fall1});
        const MinMaxCurve read = ReadBack(written);
        EXPECT_NEAR(c.expected, Evaluate(read, c.t, c.r), 1e-5) << "state " << c.state;
        // Must match the line above: Evaluate picks the route itself, while EvaluateMode goes by
        // GetEvalMode, so a mode that does not fit the state shows here.
        EXPECT_NEAR(c.expected, EvaluateMode(read, c.t, c.r), 1e-5) << "state " << c.state;
    }
}

TEST(MinMaxCurve, TwoConstantsUseTheFirstKeysTimesTheScalar)
{
    MinMaxCurve curve;
    curve.SetState(kMMCTwoConstants);
    SetKeys(curve.GetMaxCurve(), {CurveKey(0, 4)});
    SetKeys(curve.GetMinCurve(), {CurveKey(0, 2)});
    // Halfway between 4 and 2 is 3, and the scalar halves it to 1.5 at both times.
    curve.scalar = 0.5f;
    for (float t : {0.0f, 0.6f})
        EXPECT_FLOAT_EQ(1.5f, Evaluate(curve, t, 0.5f));
    // A curve read without keys counts as zero instead of reading past its keys.
    SetKeys(curve.GetMinCurve(), {});
    // With the minimum counted as 0 this is (4 x 0.5 + 0) x 0.5 = 1.
    EXPECT_FLOAT_EQ(1.0f, Evaluate(curve, 0.0f, 0.5f));
}

TEST(MinMaxCurve, ScalarChangeRebuildsTheOptimizedFormButNotItsValidity)
{
    MinMaxCurve written;
    written.SetState(kMMCCurve);
    SetKeys(written.GetMaxCurve(), {CurveKey(0, 1), CurveKey(0.5f, 3), CurveKey(1, 2)});
    MinMaxCurve curve = ReadBack(written);
    ASSERT_TRUE(curve.isOptimizedCurve);
    // Taken between two keys and before the scalar changes. The doubling expected below holds
    // because the curve still has its initial scalar of 1.
    const float before = Evaluate(curve, 0.7f, 0.0f);
    curve.SetScalar(2.0f);
    EXPECT_TRUE(curve.isOptimizedCurve);
    EXPECT_FLOAT_EQ(2.0f * before, Evaluate(curve, 0.7f, 0.0f));
}

TEST(MinMaxCurve, FindMinMaxScalesWithoutSorting)
{
    MinMaxCurve curve;
    curve.SetState(kMMCCurve);
    SetKeys(curve.GetMaxCurve(), {CurveKey(0, 0), CurveKey(0.5f, 1), CurveKey(1, 0)});
    // The curve spans 0 to 1, so scaling gives (-0, -1). Callers of FindMinMax cannot count on x
    // being the smaller value.
    curve.scalar = -1.0f;
    const Vector2f range = curve.FindMinMax();
    EXPECT_EQ(-0.0f, range.x);
    EXPECT_EQ(-1.0f, range.y) << "a negative scalar leaves the larger value first";
}

TEST(MinMaxCurve, CurveRangeIncludesInteriorExtrema)
{
    AnimationCurve curve;
    KeyframeFloat a = CurveKey(0, 0), b = CurveKey(1, 0);
    a.outSlope = 4.0f;
    b.inSlope = -4.0f;
    SetKeys(curve, {a, b});
    // Starts inside out, so the first value found replaces both bounds; the function widens the
    // range it is given.
    Vector2f range(1e9f, -1e9f);
    CalculateCurveRangesValue(range, curve);
    // 4t - 4t² peaks at t = 0.5 with 1.
    EXPECT_NEAR(1.0f, range.y, 1e-5);
    // Both keys are 0, so a range taken from the keys alone would be 0 to 0 and miss the peak.
    EXPECT_NEAR(0.0f, range.x, 1e-6);
}

TEST(MinMaxCurve, IntegratedRangesOfBothFormsAgree)
{
    MinMaxCurve written;
    written.SetState(kMMCTwoCurves);
    SetKeys(written.GetMaxCurve(), {CurveKey(0, 1), CurveKey(1, 1)});
    SetKeys(written.GetMinCurve(), {CurveKey(0, -2), CurveKey(1, -2)});
    const MinMaxCurve optimized = ReadBack(written);
    ASSERT_TRUE(optimized.isOptimizedCurve);
    // The constant -2 integrated from 0 to 1 gives -2, and integrated twice gives -2 x 0.5 = -1.
    EXPECT_NEAR(-2.0f, optimized.FindMinMaxIntegrated().x, 1e-5);
    EXPECT_NEAR(1.0f, optimized.FindMinMaxIntegrated().y, 1e-5);
    EXPECT_NEAR(-1.0f, optimized.FindMinMaxDoubleIntegrated().x, 1e-5);
    MinMaxCurve general = optimized;
    // Clearing the flag on a copy sends the same keys down the general route, which integrates up
    // to 1.01: -2 x 1.01 = -2.02.
    general.isOptimizedCurve = false;
    EXPECT_NEAR(-2.02f, general.FindMinMaxIntegrated().x, 1e-4) << "up to 1.01";
    EXPECT_TRUE(CurvesSupportProcedural(general.GetCurves(), kMMCTwoCurves));
}

TEST(MinMaxCurve, RandomValueIsTheFirstDrawOfTheSeededGenerator)
{
    uint32_t bits;
    const float unit = 1.1920930e-7f;
    std::memcpy(&bits, &unit, sizeof(bits));
    // The literal is the float just above 2^-23, whose bits are 0x34000000. A different rounding
    // of it would change the random values.
    EXPECT_EQ(0x34000001u, bits);
    // The fourth state word of a generator seeded with s.
    for (uint32_t seed : {0u, 1u, 0x96AA4DE3u, 0xFFFFFFFFu})
    {
        Rand rand(seed);
        // The product and sum wrap at 32 bits, so the largest seed is as valid as 0.
        EXPECT_EQ(seed * 0x6AB51B9Du + 0x714ACB3Fu, rand.w);
        const float value = Random01(seed);
        EXPECT_EQ(value, Random01(seed));
        EXPECT_GE(value, 0.0f);
        // 1 itself is allowed: 8388607 times the unit is so close to 1 that it rounds to 1.0f.
        EXPECT_LE(value, 1.0f);
    }
    // Largest mantissa: 0x7FFFFF times the unit stays at or below 1.
    EXPECT_LE(static_cast<float>(0x7FFFFF) * unit, 1.0f);
}

TEST(MinMaxGradient, StoredFormRoundTripsAndModesFollowTheState)
{
    MinMaxGradient written;
    written.minMaxState = kMMGTwoColors;
    // All eight channel values differ, so swapped channels or swapped colors would show.
    written.minColor = ColorRGBA32(1, 2, 3, 4);
    written.maxColor = ColorRGBA32(250, 251, 252, 253);
    const std::vector<uint8_t> bytes = WriteToBytes<false>(written);
    MinMaxGradient read;
    ASSERT_FALSE(ReadFromBytes<false>(bytes, read).outOfBounds);
    EXPECT_EQ(kMMGTwoColors, read.GetState());
    EXPECT_EQ(3, read.minColor.b);
    EXPECT_EQ(252, read.maxColor.b);
    EXPECT_EQ(kGEMSlow, read.GetEvalMode());
    // Set in place with no reload: the mode is expected to follow the state at once.
    read.minMaxState = kMMGTwoGradients;
    EXPECT_EQ(kGEMGradientMinMax, read.GetEvalMode());
    OptimizedMinMaxGradient baked;
    read.InitializeOptimized(baked);
    EXPECT_NE(0u, baked.max.count);
    EXPECT_NE(0u, baked.min.count);
}
