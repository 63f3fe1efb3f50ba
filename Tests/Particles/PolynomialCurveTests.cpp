// The polynomial forms of key-frame curves: builds, integrals against a
// numerical integration of the key-frame curve itself, ranges of integrals,
// and the cubic solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/PolynomialCurve.h"

namespace
{
// Slopes default to 0, so a key given only time and value is flat on both sides. inSlope belongs
// to the segment ending at the key and outSlope to the one starting there: Key(0.7f, 1, 5, -5)
// rises into the key and falls out of it.
KeyframeFloat Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeFloat key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

AnimationCurve Curve(const std::vector<KeyframeFloat>& keys)
{
    AnimationCurve curve;
    // An empty vector arrives as count 0 with a pointer that may be null; the case without keys
    // further down depends on this.
    curve.Assign(keys.data(), static_cast<int>(keys.size()));
    return curve;
}

// The integral and double integral from 0 to t of the key-frame curve times
// scale, by the midpoint rule in double precision (independent of the cubics).
struct Numeric
{
    double single;
    double twice;
};
Numeric Integrate(const AnimationCurve& curve, float scale, double t)
{
    const int steps = 20000;
    // For t = 1 the step is 0.00005, and the samples run from 0.000025 to 0.999975, so none falls
    // on the end key itself.
    const double h = t / steps;
    double v = 0.0, x = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double a = curve.Evaluate(static_cast<float>((i + 0.5) * h)) * static_cast<double>(scale);
        // The position moves before the speed because it needs the speed at the start of the step;
        // 0.5 a h² then adds what the step's own acceleration contributes. With the two lines
        // swapped, a constant a would gain an extra a h² in every step.
        x += v * h + 0.5 * a * h * h;
        v += a * h;
    }
    return {v, x};
}

// Curves the optimized form takes (at most three keys at 0, ..., 1).
const std::vector<std::vector<KeyframeFloat> > kOptimizedCurves = {
    {Key(0, 1, 0, 2), Key(1, 3, 2, 0)},
    {Key(0, -1, 0, 4), Key(0.4f, 2, 0, 0), Key(1, 0.5f, -3, 0)},
    {Key(0, 0, 0, 0), Key(0.7f, 1, 5, -5), Key(1, -2, 0, 0)},
};
// Curves only the general form takes.
const std::vector<std::vector<KeyframeFloat> > kGeneralCurves = {
    {Key(0.2f, 1), Key(0.5f, 3, 1, -1), Key(0.9f, -1)},
    {Key(0, 0, 0, 1), Key(0.25f, 1, 2, 2), Key(0.5f, 0, -1, 0), Key(0.75f, 2, 0, 0), Key(1, 1, -1, 0)},
};
}  // namespace

TEST(PolynomialCurve, FlatCurveScaledEvaluatesAndIntegrates)
{
    const AnimationCurve curve = Curve({Key(0, 2), Key(1, 2)});
    OptimizedPolynomialCurve p;
    // The scale is multiplied into the built curve: 2 × 3 = 6 everywhere. Its integral 6t is 6 at
    // t = 1, and its double integral 3t² is 3.
    ASSERT_TRUE(p.BuildOptimizedCurve(curve, 3.0f));
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_FLOAT_EQ(6.0f, p.Evaluate(t));
    // Integrate and DoubleIntegrate work on the object itself, so each starts from its own copy of
    // the built curve.
    OptimizedPolynomialCurve once = p;
    once.Integrate();
    EXPECT_FLOAT_EQ(6.0f, once.EvaluateIntegrated(1.0f));
    OptimizedPolynomialCurve twice = p;
    twice.DoubleIntegrate();
    EXPECT_FLOAT_EQ(3.0f, twice.EvaluateDoubleIntegrated(1.0f));
}

TEST(PolynomialCurve, OptimizedIntegralsMatchNumericalIntegration)
{
    for (const auto& keys : kOptimizedCurves)
    {
        const AnimationCurve curve = Curve(keys);
        OptimizedPolynomialCurve built;
        ASSERT_TRUE(built.BuildOptimizedCurve(curve, 1.5f));
        OptimizedPolynomialCurve once = built, twice = built;
        once.Integrate();
        twice.DoubleIntegrate();
        // The middle keys of the three-key curves lie at 0.4 and 0.7. The times therefore fall in
        // the first segment, exactly on a key, and in the last segment, where the result is right
        // only if the area of the earlier segment was carried over.
        for (double t : {0.1, 0.4, 0.55, 0.9, 1.0})
        {
            const Numeric n = Integrate(curve, 1.5f, t);
            EXPECT_NEAR(n.single, once.EvaluateIntegrated(static_cast<float>(t)), 2e-4) << keys.size() << " keys at " << t;
            EXPECT_NEAR(n.twice, twice.EvaluateDoubleIntegrated(static_cast<float>(t)), 2e-4) << keys.size() << " keys at " << t;
        }
    }
}

TEST(PolynomialCurve, GeneralIntegralsMatchNumericalIntegration)
{
    std::vector<std::vector<KeyframeFloat> > all = kGeneralCurves;
    // The general form must also take every curve the optimized one takes, so all five run here.
    all.insert(all.end(), kOptimizedCurves.begin(), kOptimizedCurves.end());
    for (const auto& keys : all)
    {
        const AnimationCurve curve = Curve(keys);
        ASSERT_TRUE(PolynomialCurve::IsValidCurve(curve));
        PolynomialCurve once, twice;
        ASSERT_TRUE(once.BuildCurve(curve, -2.0f));
        twice = once;
        once.Integrate();
        twice.DoubleIntegrate();
        // The first general curve has keys only from 0.2 to 0.9, so 0.05 and 1.0 test the constant
        // stretches outside them. At 0.05 the scaled value is 1 × -2, giving an integral of -0.1
        // and a double integral of -0.0025.
        for (double t : {0.05, 0.2, 0.33, 0.5, 0.8, 1.0})
        {
            const Numeric n = Integrate(curve, -2.0f, t);
            EXPECT_NEAR(n.single, once.EvaluateIntegrated(static_cast<float>(t)), 5e-4) << keys.size() << " keys at " << t;
            EXPECT_NEAR(n.twice, twice.EvaluateDoubleIntegrated(static_cast<float>(t)), 5e-4) << keys.size() << " keys at " << t;
        }
    }
}

TEST(PolynomialCurve, RangeOfTheIntegralFindsInteriorExtrema)
{
    // 1 - 2t integrates to t - t², largest at t = 0.5 (0.25) and 0 at both ends.
    const AnimationCurve curve = Curve({Key(0, 1, 0, -2), Key(1, -1, -2, 0)});
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(curve, 1.0f));
    optimized.Integrate();
    // x is the minimum and y the maximum. The integral peaks where the curve itself crosses 0, so
    // looking only at the ends of the segment would report 0 for both.
    const Vector2f range = optimized.FindMinMaxIntegrated();
    EXPECT_NEAR(0.0f, range.x, 1e-5);
    EXPECT_NEAR(0.25f, range.y, 1e-5);
    PolynomialCurve general;
    general.BuildCurve(curve, 1.0f);
    general.Integrate();
    EXPECT_NEAR(0.25f, general.FindMinMaxIntegrated().y, 1e-5);
}

TEST(PolynomialCurve, ConstantCurveRangesDifferByTheLastSegmentsEnd)
{
    const AnimationCurve curve = Curve({Key(0, -1), Key(1, -1)});
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(curve, 1.0f));
    optimized.Integrate();
    // The integral of -1 is -t, which only falls: its maximum 0 is at the start, and its minimum
    // is wherever the last segment ends, here at 1.
    EXPECT_FLOAT_EQ(-1.0f, optimized.FindMinMaxIntegrated().x);
    EXPECT_FLOAT_EQ(0.0f, optimized.FindMinMaxIntegrated().y);
    PolynomialCurve general;
    general.BuildCurve(curve, 1.0f);
    general.Integrate();
    EXPECT_NEAR(-1.01f, general.FindMinMaxIntegrated().x, 1e-5) << "the general form's last segment ends at 1.01";
    EXPECT_FLOAT_EQ(0.0f, general.FindMinMaxIntegrated().y);
}

TEST(PolynomialCurve, SegmentLayoutAndValidity)
{
    PolynomialCurve p;
    p.BuildCurve(Curve({Key(0.5f, 1), Key(1, 2)}), 1.0f);
    EXPECT_EQ(2, p.segmentCount) << "a leading constant and the key segment";
    // times holds the end of each segment. Since the first key is at 0.5, a constant segment with
    // that key's value fills 0 to 0.5, and the key segment follows it.
    EXPECT_FLOAT_EQ(0.5f, p.times[0]);
    EXPECT_FLOAT_EQ(1.01f, p.times[1]);
    EXPECT_FLOAT_EQ(1.0f, p.Evaluate(0.25f));

    std::vector<KeyframeFloat> nine;
    // Times 0, 1/8, ..., 1 give nine keys and eight segments, with no leading constant because the
    // first key is at 0.
    for (int i = 0; i < 9; ++i)
        nine.push_back(Key(i / 8.0f, static_cast<float>(i % 2)));
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(Curve(nine))) << "8 segments";
    // Moving the first key off 0 adds the leading constant as a ninth segment. The keys stay in
    // ascending order: 0.1, 0.12, 0.25 and so on.
    nine[0].time = 0.1f;
    nine[1].time = 0.12f;
    const AnimationCurve tooMany = Curve(nine);
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(tooMany));
    PolynomialCurve refused;
    EXPECT_FALSE(refused.BuildCurve(tooMany, 1.0f)) << "never written past its eight segments";
    EXPECT_LE(refused.segmentCount, PolynomialCurve::kMaxSegmentCount);
}

TEST(PolynomialCurve, OptimizedFormAcceptsKeysNearTheEndsOnly)
{
    struct Case
    {
        std::vector<KeyframeFloat> keys;
        bool fits;
    };
    // A first key at 0.00005 still counts as 0 but one at 0.001 does not, and a last key at 0.9 is
    // too far from 1. Four keys are too many; a single key may lie anywhere, and no keys at all
    // are accepted too.
    const Case cases[] = {
        {{Key(0.00005f, 1), Key(1, 1)}, true},
        {{Key(0.001f, 1), Key(1, 1)}, false},
        {{Key(0, 1), Key(0.9f, 1)}, false},
        {{Key(0, 1), Key(0.3f, 2), Key(0.6f, 1), Key(1, 0)}, false},
        {{Key(0.5f, 4)}, true},
        {{}, true},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = Curve(c.keys);
        OptimizedPolynomialCurve p;
        // A marker to recognise afterwards. It is compared only when the build is refused, since a
        // successful build may overwrite it.
        p.timeValue = 0.25f;
        EXPECT_EQ(c.fits, p.BuildOptimizedCurve(curve, 1.0f)) << c.keys.size() << " keys";
        if (!c.fits)
        {
            EXPECT_EQ(0.25f, p.timeValue) << "a refused build leaves the curve as it was";
        }
    }
}

TEST(PolynomialCurve, CubicRoots)
{
    float roots[3];
    // Coefficients go from the highest power down: x³ - 6x² + 11x - 6 = (x - 1)(x - 2)(x - 3). The
    // roots are sorted because the test assumes no order.
    ASSERT_EQ(3, CubicPolynomialRootsGeneric(roots, 1, -6, 11, -6));
    std::sort(roots, roots + 3);
    EXPECT_NEAR(1.0f, roots[0], 1e-4);
    EXPECT_NEAR(2.0f, roots[1], 1e-4);
    EXPECT_NEAR(3.0f, roots[2], 1e-4);
    ASSERT_EQ(1, CubicPolynomialRootsGeneric(roots, 0, 0, 2, -4));
    EXPECT_FLOAT_EQ(2.0f, roots[0]);
    EXPECT_EQ(0, CubicPolynomialRootsGeneric(roots, 0, 0, 0, 1));
    // (x - 1)³: Cardano's s is 0 there; the root must still be finite.
    const int count = CubicPolynomialRootsGeneric(roots, 1, -3, 3, -1);
    // A triple root may be reported more than once, so only a minimum count is required.
    ASSERT_GE(count, 1);
    EXPECT_NEAR(1.0f, roots[0], 1e-4);
    // A NaN coefficient yields no usable root but no crash.
    CubicPolynomialRootsGeneric(roots, std::nan(""), 1, 1, 1);
}

TEST(PolynomialCurve, ConstrainAndSetHelpers)
{
    AnimationCurve curve = Curve({Key(0.1f, 1), Key(0.5f, 2), Key(0.8f, 3), Key(0.9f, 4)});
    ConstrainToPolynomialCurve(curve);
    // Four keys become three, and the outer ones are moved exactly onto 0 and 1, as the optimized
    // form needs.
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(1.0f, curve.GetKey(2).time);
    EXPECT_TRUE(IsValidPolynomialCurve(curve));

    OptimizedPolynomialCurve optimized;
    // Both helpers fill the key-frame curve and its polynomial form together; after the linear
    // one, the two are checked to agree at 0.3.
    SetPolynomialCurveToValue(curve, optimized, 5.0f);
    EXPECT_FLOAT_EQ(5.0f, optimized.Evaluate(0.7f));
    SetPolynomialCurveToLinear(curve, optimized);
    EXPECT_NEAR(0.3f, optimized.Evaluate(0.3f), 1e-6);
    EXPECT_NEAR(0.3f, curve.Evaluate(0.3f), 1e-6);
}
