#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Wrap-mode codes of the public setters.
const int kRepeat = 2, kPingPong = 4, kClamp = 8;

KeyframeFloat Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeFloat key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

template<class T>
void AddKeys(AnimationCurveTpl<T>& curve, const std::vector<KeyframeTpl<T> >& keys)
{
    for (const KeyframeTpl<T>& key : keys)
        ASSERT_GE(curve.AddKey(key), 0);
}

// Zero-slope segment from 0 to 1 over [0, 1] at time s: 3s^2 - 2s^3.
float Smooth(float s)
{
    return 3.0f * s * s - 2.0f * s * s * s;
}

// An uneven curve: unequal spacing, non-zero and asymmetric slopes.
std::vector<KeyframeFloat> UnevenKeys()
{
    return {Key(-0.5f, 2.0f, 0.0f, 1.5f), Key(0.25f, -1.0f, -3.0f, 2.0f), Key(0.4f, 0.5f, 4.0f, 4.0f),
            Key(1.3f, 3.0f, 0.0f, -1.0f), Key(2.0f, 1.0f, 2.5f, 0.0f)};
}
} // namespace

TEST(AnimationCurve, SingleKeyGivesItsValueEverywhere)
{
    const int modes[] = {kRepeat, kPingPong, kClamp};
    const float times[] = {-100.0f, -1.0f, 0.5f, 1.0f, 1.5f, 1e6f};
    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve curve;
            AddKeys(curve, {Key(0.5f, 7.0f, 3.0f, -2.0f)});
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            for (float t : times)
            {
                float uncached = 0.0f;
                curve.EvaluateWithoutCache(t, uncached);
                EXPECT_EQ(curve.Evaluate(t), 7.0f) << pre << " " << post << " t=" << t;
                EXPECT_EQ(curve.EvaluateClamp(t), 7.0f);
                EXPECT_EQ(uncached, 7.0f);
            }
        }
}

TEST(AnimationCurve, EmptyCurve)
{
    AnimationCurve floats;
    AnimationCurveVec3 vectors;
    AnimationCurveQuat rotations;
    EXPECT_EQ(floats.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(floats.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(vectors.Evaluate(1.0f), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(rotations.Evaluate(1.0f), Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    std::pair<float, float> range = floats.GetRange();
    EXPECT_EQ(range.first, kInf);
    EXPECT_EQ(range.second, -kInf);
    for (float t : {-1.0f, 0.0f, 1.0f})
        EXPECT_EQ(floats.FindIndex(t), -1);
    EXPECT_EQ(floats.GetPreInfinity(), kClamp);
    EXPECT_EQ(floats.GetPostInfinity(), kClamp);
    EXPECT_EQ(floats.GetKeys().label(), kMemDynamicArray);
    EXPECT_EQ(floats.GetEvaluationCache().time, kInf);
    EXPECT_EQ(floats.GetEvaluationCache().index, 0);
}

// Keys (0, 0) and (1, 1) with zero slopes, evaluated past either end.
TEST(AnimationCurve, WrapModesOnTheUnitCurve)
{
    struct Case
    {
        int pre, post;
        float time;
        float expected;
        // The uncached form wraps only times beyond the last key, so it differs at
        // the last key itself under repeat; NaN means the same as expected.
        float uncachedExpected = kNaN;
    };
    const Case cases[] = {
        {kClamp, kClamp, 0.5f, 0.5f},
        {kClamp, kClamp, 1.0f, 1.0f},
        {kClamp, kClamp, 7.0f, 1.0f},
        {kClamp, kClamp, -3.0f, 0.0f},
        {kClamp, kRepeat, 1.0f, 0.0f, 1.0f},
        {kClamp, kRepeat, 1.25f, Smooth(0.25f)},
        {kClamp, kRepeat, 3.75f, Smooth(0.75f)},
        {kClamp, kPingPong, 1.0f, 1.0f},
        {kClamp, kPingPong, 1.25f, Smooth(0.75f)},
        {kClamp, kPingPong, 2.25f, Smooth(0.25f)},
        {kRepeat, kClamp, -0.25f, Smooth(0.75f)},
        {kRepeat, kClamp, -2.5f, 0.5f},
        {kPingPong, kClamp, -0.25f, Smooth(0.25f)},
        {kPingPong, kClamp, -1.75f, Smooth(0.25f)},
        {kPingPong, kClamp, -1.25f, Smooth(0.75f)},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        AddKeys(curve, {Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        float uncached = -1.0f;
        curve.EvaluateWithoutCache(c.time, uncached);
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-6f) << c.pre << " " << c.post << " t=" << c.time;
        float uncachedExpected = std::isnan(c.uncachedExpected) ? c.expected : c.uncachedExpected;
        EXPECT_NEAR(uncached, uncachedExpected, 1e-6f) << c.pre << " " << c.post << " t=" << c.time;
        // A second evaluation is served from the cache where one was written.
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-6f);
    }
}

TEST(AnimationCurve, WrapTimeMapsIntoTheKeyRange)
{
    struct Case
    {
        int pre, post;
        float time, expected;
    };
    const Case cases[] = {
        {kClamp, kClamp, -4.0f, 1.0f},  {kClamp, kClamp, 9.0f, 3.0f},      {kRepeat, kRepeat, 3.5f, 1.5f},
        {kRepeat, kRepeat, 0.5f, 2.5f}, {kPingPong, kPingPong, 3.5f, 2.5f}, {kPingPong, kPingPong, 5.5f, 1.5f},
        {kPingPong, kPingPong, 0.5f, 1.5f}, {kRepeat, kRepeat, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        AddKeys(curve, {Key(1.0f, 0.0f), Key(3.0f, 1.0f)});
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.time), c.expected) << c.pre << " t=" << c.time;
    }
}

// The cached evaluators must agree with the uncached one wherever the curve is
// continuous; sequential sweeps hit the cache, shuffled ones miss it.
TEST(AnimationCurve, CachedEvaluationMatchesUncachedOverDenseSweep)
{
    const int modes[] = {kRepeat, kPingPong, kClamp};
    std::vector<float> times;
    for (int i = 0; i <= 9000; ++i)
        times.push_back(-6.0f + i * 0.0013f);
    std::vector<float> shuffled = times;
    uint32_t state = 17;
    for (size_t i = shuffled.size() - 1; i > 0; --i)
    {
        state = state * 1664525u + 1013904223u;
        std::swap(shuffled[i], shuffled[(state >> 8) % (i + 1)]);
    }

    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve curve;
            AddKeys(curve, UnevenKeys());
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            AnimationCurve clampReference;
            AddKeys(clampReference, UnevenKeys());
            const float first = -0.5f, last = 2.0f, len = 2.5f;
            for (const std::vector<float>* order : {&times, &shuffled})
                for (float t : *order)
                {
                    // Repeat jumps from the last value back to the first at each cycle edge.
                    float cycle = (t - first) / len;
                    if (std::fabs(cycle - std::round(cycle)) < 1e-3f && (t < first ? pre : post) == kRepeat)
                        continue;
                    float expected;
                    curve.EvaluateWithoutCache(t, expected);
                    ASSERT_NEAR(curve.Evaluate(t), expected, 2e-4f) << pre << " " << post << " t=" << t;

                    float clampedTime = t < first ? first : (t > last ? last : t);
                    float clampExpected;
                    clampReference.EvaluateWithoutCache(clampedTime, clampExpected);
                    ASSERT_NEAR(curve.EvaluateClamp(t), clampExpected, 2e-4f) << "t=" << t;
                }
        }
}

TEST(AnimationCurve, VectorAndRotationCachesMatchUncached)
{
    AnimationCurveVec3 vectors;
    AnimationCurveQuat rotations;
    std::vector<KeyframeFloat> source = UnevenKeys();
    for (size_t i = 0; i < source.size(); ++i)
    {
        const KeyframeFloat& k = source[i];
        KeyframeTpl<Vector3f> v(k.time, Vector3f(k.value, -2.0f * k.value, (float)i));
        v.inSlope = Vector3f(k.inSlope, 1.0f, -k.inSlope);
        v.outSlope = Vector3f(k.outSlope, 1.0f, 0.5f);
        ASSERT_GE(vectors.AddKey(v), 0);
        KeyframeTpl<Quaternionf> q(k.time, Quaternionf(k.value, 0.1f * (float)i, -k.value, 1.0f));
        q.inSlope = Quaternionf(k.inSlope, 0.0f, 1.0f, -1.0f);
        q.outSlope = Quaternionf(k.outSlope, 2.0f, 0.0f, 0.5f);
        ASSERT_GE(rotations.AddKey(q), 0);
    }
    vectors.SetPostInfinity(kPingPong);
    rotations.SetPreInfinity(kPingPong);
    for (int i = 0; i <= 4000; ++i)
    {
        float t = -4.0f + i * 0.002f;
        Vector3f v;
        vectors.EvaluateWithoutCache(t, v);
        Quaternionf q;
        rotations.EvaluateWithoutCache(t, q);
        ASSERT_TRUE(CompareApproximately(vectors.Evaluate(t), v, 5e-4f)) << t;
        ASSERT_TRUE(CompareApproximately(rotations.Evaluate(t), q, 5e-4f)) << t;
    }
}

TEST(AnimationCurve, SteppedKeyHoldsItsValueInEveryEvaluator)
{
    struct Case
    {
        float leftOut, rightIn;
        bool stepped;
    };
    const Case cases[] = {
        {kInf, 0.0f, true}, {0.0f, kInf, true}, {kInf, kInf, true}, {-kInf, 0.0f, false}, {0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        AddKeys(curve, {Key(0.0f, 2.0f, 0.0f, c.leftOut), Key(1.0f, 5.0f, c.rightIn, 0.0f), Key(2.0f, -1.0f)});
        for (float t : {0.0f, 0.3f, 0.999f})
        {
            float uncached;
            curve.EvaluateWithoutCache(t, uncached);
            float cached = curve.Evaluate(t);
            float clamped = curve.EvaluateClamp(t);
            if (c.stepped)
            {
                EXPECT_EQ(cached, 2.0f) << t;
                EXPECT_EQ(clamped, 2.0f) << t;
                EXPECT_EQ(uncached, 2.0f) << t;
            }
            else if (t > 0.0f)
            {
                EXPECT_NE(uncached, 2.0f) << t;
            }
        }
        // The following segment is not affected.
        EXPECT_NEAR(curve.Evaluate(1.5f), 2.0f, 1e-5f);
    }
}

TEST(AnimationCurve, SteppedSegmentsPerInstance)
{
    // Vector curves hold stepped components only.
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0.0f, 10.0f, 0.0f)), b(1.0f, Vector3f(1.0f, 20.0f, 1.0f));
    a.outSlope.y = kInf;
    AnimationCurveVec3 vectors;
    ASSERT_GE(vectors.AddKey(a), 0);
    ASSERT_GE(vectors.AddKey(b), 0);
    Vector3f v = vectors.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 10.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);

    // A rotation holds all four components when any one is stepped.
    KeyframeTpl<Quaternionf> p(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)), q(1.0f, Quaternionf(1.0f, 1.0f, 1.0f, 0.0f));
    q.inSlope.w = kInf;
    AnimationCurveQuat rotations;
    ASSERT_GE(rotations.AddKey(p), 0);
    ASSERT_GE(rotations.AddKey(q), 0);
    Quaternionf uncached;
    rotations.EvaluateWithoutCache(0.5f, uncached);
    EXPECT_EQ(rotations.Evaluate(0.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(rotations.EvaluateClamp(0.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(uncached, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));

    // The tangent marker stays per component, also for rotations.
    Quaternionf tangent(0.5f, 0.5f, 0.5f, 0.5f);
    HandleSteppedTangent(p, q, tangent);
    EXPECT_EQ(tangent, Quaternionf(0.5f, 0.5f, 0.5f, kInf));

    Quaternionf coeff[4] = {Quaternionf(1, 1, 1, 1), Quaternionf(2, 2, 2, 2), Quaternionf(3, 3, 3, 3), Quaternionf(4, 4, 4, 4)};
    SetupStepped(coeff, p, q);
    EXPECT_EQ(coeff[0], Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(coeff[2], Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(coeff[3], p.value);

    // NaN slopes are no step marker.
    KeyframeFloat l = Key(0.0f, 1.0f, 0.0f, kNaN), r = Key(1.0f, 2.0f);
    float value = 9.0f, slope = 3.0f;
    HandleSteppedCurve(l, r, value);
    HandleSteppedTangent(l, r, slope);
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(slope, 3.0f);
}

TEST(AnimationCurve, AddKeyKeepsKeysSortedAndRefusesDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Key(2.0f, 2.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(1.0f, 1.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(3.0f, 3.0f)), 3);
    EXPECT_EQ(curve.AddKey(Key(1.0f, 42.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, (float)i);
        EXPECT_EQ(curve.GetKey(i).value, (float)i);
    }
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
    curve.RemoveKeys(-5, 1000);
    EXPECT_EQ(curve.GetKeyCount(), 0);
}

// Key times that are not finite numbers would break the time order every
// look-up relies on (a comparison with NaN answers false both ways): AddKey
// refuses such a key and Assign leaves such keys out, each with a warning; the
// finite keys are kept in time order.
TEST(AnimationCurve, NonFiniteKeyTimesAreRefusedWithAWarning)
{
    for (float bad : {kNaN, kInf, -kInf})
    {
        SCOPED_TRACE(bad);
        AnimationCurve curve;
        LogCapture log;
        EXPECT_EQ(curve.AddKey(Key(bad, 1.0f)), -1);
        EXPECT_EQ(curve.GetKeyCount(), 0);
        const std::vector<KeyframeFloat> keys = {Key(2.0f, 2.0f), Key(bad, 9.0f), Key(0.0f, 0.0f), Key(bad, 9.0f), Key(1.0f, 1.0f)};
        EXPECT_EQ(curve.Assign(keys.data(), static_cast<int>(keys.size())), 3);
        ASSERT_EQ(curve.GetKeyCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(curve.GetKey(i).time, static_cast<float>(i));
        EXPECT_EQ(curve.Evaluate(0.5f), 0.5f);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
        EXPECT_NE(log.Entries()[0].message.find("AnimationCurve: 1 key with the time"), std::string::npos);
        EXPECT_NE(log.Entries()[1].message.find("AnimationCurve: 2 keys with the time"), std::string::npos);
        EXPECT_NE(log.Entries()[1].message.find("left out: key times must be finite numbers."), std::string::npos);
    }
    // Finite keys of equal time keep their given order; nothing is logged.
    AnimationCurve curve;
    LogCapture log;
    const std::vector<KeyframeFloat> keys = {Key(1.0f, 5.0f), Key(0.0f, 0.0f), Key(1.0f, 6.0f)};
    EXPECT_EQ(curve.Assign(keys.data(), 3), 3);
    EXPECT_EQ(curve.GetKey(1).value, 5.0f);
    EXPECT_EQ(curve.GetKey(2).value, 6.0f);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(AnimationCurve, EditsInvalidateBothCaches)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 0.0f)});
    auto expectInvalid = [&curve](const char* what) {
        EXPECT_EQ(curve.GetEvaluationCache().time, kInf) << what;
        EXPECT_EQ(curve.GetClampCache().time, kInf) << what;
    };
    auto fill = [&curve]() {
        curve.Evaluate(0.5f);
        curve.EvaluateClamp(0.5f);
        ASSERT_EQ(curve.GetEvaluationCache().time, 0.0f);
        ASSERT_EQ(curve.GetClampCache().time, 0.0f);
    };
    fill();
    curve.AddKey(Key(3.0f, 1.0f));
    expectInvalid("AddKey");
    fill();
    curve.SetPostInfinity(kRepeat);
    expectInvalid("SetPostInfinity");
    fill();
    curve.SetPreInfinity(kRepeat);
    expectInvalid("SetPreInfinity");
    fill();
    ScaleCurveValue(curve, 2.0f);
    expectInvalid("ScaleCurveValue");
    fill();
    curve.RemoveKeys(3, 4);
    expectInvalid("RemoveKeys");
    // An uncached evaluation writes neither cache.
    float out;
    curve.EvaluateWithoutCache(0.5f, out);
    expectInvalid("EvaluateWithoutCache");
}

TEST(AnimationCurve, ClampRegionsAreCachedAsConstants)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(1.0f, 4.0f, 0.0f, 1.0f), Key(2.0f, 6.0f, 1.0f, 0.0f)});

    EXPECT_EQ(curve.EvaluateClamp(-3.0f), 4.0f);
    const AnimationCurve::Cache& clamp = curve.GetClampCache();
    EXPECT_EQ(clamp.time, -1003.0f);
    EXPECT_EQ(clamp.timeEnd, 1.0f);
    EXPECT_EQ(clamp.coeff[0], 0.0f);
    EXPECT_EQ(clamp.coeff[1], 0.0f);
    EXPECT_EQ(clamp.coeff[2], 0.0f);
    EXPECT_EQ(clamp.coeff[3], 4.0f);
    EXPECT_EQ(curve.EvaluateClamp(-900.0f), 4.0f);

    EXPECT_EQ(curve.EvaluateClamp(5.0f), 6.0f);
    EXPECT_EQ(clamp.time, 2.0f);
    EXPECT_EQ(clamp.timeEnd, kInf);

    // Evaluate with clamp wrap writes the same constants into the evaluation cache.
    EXPECT_EQ(curve.Evaluate(0.5f), 4.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, -999.5f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, 1.0f);
    EXPECT_EQ(curve.Evaluate(2.0f), 6.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, 2.0f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, kInf);
}

TEST(AnimationCurve, RepeatCacheCoversTheWholeCycle)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    curve.SetPostInfinity(kRepeat);
    curve.Evaluate(3.25f);
    EXPECT_EQ(curve.GetEvaluationCache().time, 3.0f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, 4.0f);
}

TEST(AnimationCurve, KeysCloserThanTheMinimumSpanAreSpreadInTheCache)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(0.0f, 0.0f), Key(0.00005f, 1.0f)});
    // The cache's cubic spans 0.0001, so a quarter of it lies at 0.000025.
    EXPECT_NEAR(curve.Evaluate(0.000025f), Smooth(0.25f), 1e-4f);
    float uncached;
    curve.EvaluateWithoutCache(0.000025f, uncached);
    EXPECT_NEAR(uncached, 0.5f, 1e-4f);
}

TEST(AnimationCurve, InfinityCodes)
{
    struct Case
    {
        int code, stored, reported;
    };
    const Case cases[] = {{2, 1, 2}, {4, 0, 4}, {8, 2, 8}, {1, 2, 8}, {0, 2, 8}, {-7, 2, 8}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(AnimationCurve::ToInternalInfinity(c.code), c.stored) << c.code;
        AnimationCurve curve;
        curve.SetPreInfinity(c.code);
        curve.SetPostInfinity(c.code);
        EXPECT_EQ(curve.GetPreInfinity(), c.reported) << c.code;
        EXPECT_EQ(curve.GetPostInfinity(), c.reported) << c.code;
    }
    EXPECT_EQ(AnimationCurve::FromInternalInfinity(5), 8);
}

TEST(AnimationCurve, FindIndex)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(0.0f, 0.0f), Key(1.0f, 0.0f), Key(2.0f, 0.0f), Key(3.0f, 0.0f), Key(4.0f, 0.0f), Key(5.0f, 0.0f)});
    struct Case
    {
        float time;
        int index;
    };
    const Case cases[] = {{-1.0f, -1}, {0.0f, -1}, {0.5f, 0}, {1.0f, 0}, {1.5f, 1}, {4.99f, 4}, {5.0f, -1}, {7.0f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(curve.FindIndex(c.time), c.index) << c.time;

    // With a hint the search scans up to three keys forward or back from it.
    AnimationCurve::Cache hint;
    hint.index = 1;
    EXPECT_EQ(curve.FindIndex(hint, 2.5f), 2);
    EXPECT_EQ(curve.FindIndex(hint, 4.5f), 4);  // beyond the scan: bisection
    hint.index = 4;
    EXPECT_EQ(curve.FindIndex(hint, 3.5f), 3);
    EXPECT_EQ(curve.FindIndex(hint, 0.5f), 0);
    EXPECT_EQ(curve.FindIndex(hint, -2.0f), 0);
}

// Times a hair before the first key (from the wrap arithmetic) must still pick a
// segment inside the key array.
TEST(AnimationCurve, SamplingBeforeTheFirstKeyStaysInTheFirstSegment)
{
    AnimationCurve curve;
    AddKeys(curve, {Key(0.0f, 1.0f, 0.0f, 2.0f), Key(1.0f, 3.0f), Key(2.0f, 0.0f)});
    AnimationCurve::Cache noHint;
    int lhs = -5, rhs = -5;
    curve.FindIndexForSampling(noHint, -1e-7f, lhs, rhs);
    EXPECT_EQ(lhs, 0);
    EXPECT_EQ(rhs, 1);
    curve.FindIndexForSampling(noHint, 1.0f, lhs, rhs);
    EXPECT_EQ(lhs, 1);
    EXPECT_EQ(rhs, 2);
    curve.FindIndexForSampling(noHint, 2.0f, lhs, rhs);
    EXPECT_EQ(lhs, 2);
    EXPECT_EQ(rhs, 2);
    curve.FindIndexForSampling(noHint, kNaN, lhs, rhs);
    EXPECT_GE(lhs, 0);
    EXPECT_LE(rhs, 2);

    // Far-away times in every wrap rule land inside the keys.
    const int modes[] = {kRepeat, kPingPong};
    for (int mode : modes)
    {
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        for (float t : {-12345.678f, -2.0000001f, 4.0000005f, 98765.43f})
        {
            float w = curve.WrapTime(t);
            EXPECT_GE(w, 0.0f) << t;
            EXPECT_LE(w, 2.0f) << t;
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << t;
        }
    }
}

TEST(AnimationCurve, ScaleAndOffsetFunctions)
{
    AnimationCurve original;
    AddKeys(original, UnevenKeys());

    AnimationCurve stretched = original;
    ScaleCurveTime(stretched, 2.0f);
    EXPECT_EQ(stretched.GetKey(1).time, 0.5f);
    EXPECT_EQ(stretched.GetKey(1).inSlope, -1.5f);
    EXPECT_EQ(stretched.GetKey(1).outSlope, 1.0f);
    for (float t = -0.5f; t <= 2.0f; t += 0.01f)
        ASSERT_NEAR(stretched.Evaluate(2.0f * t), original.Evaluate(t), 1e-4f) << t;

    AnimationCurve shifted = original;
    OffsetCurveTime(shifted, 1.5f);
    OffsetCurveValue(shifted, -2.0f);
    ScaleCurveValue(shifted, 3.0f);
    EXPECT_EQ(shifted.GetKey(1).outSlope, 6.0f);
    for (float t = -0.5f; t <= 2.0f; t += 0.01f)
        ASSERT_NEAR(shifted.Evaluate(t + 1.5f), (original.Evaluate(t) - 2.0f) * 3.0f, 1e-4f) << t;
}
