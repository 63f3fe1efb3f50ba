/*
 * Checks the free functions that edit and convert animation curves. Small curves are built with
 * Key and Curve, a function is run on them, and the keys that come out are compared with
 * hand-worked numbers, with a double-precision formula or with GLM. Several of the functions
 * change their curve in place, so loops that edit a curve build a new one in each pass. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "Runtime/AnimationClips/AnimationCurveUtility.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
KeyframeFloat Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeFloat key;
    key.time = time;
    key.value = value;
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

AnimationCurve Curve(const std::vector<KeyframeFloat>& keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), static_cast<int>(keys.size()));
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}

TEST(CurveUtility, SmoothSlopesBlendTheNeighboursByTheBias)
{
    struct Case
    {
        float bias;
        float slope;
    };
    // The key at 1 has a slope of 1 to its left, (1 - 0) / 1, and 0 to its right, (1 - 1) / 2.
    // Bias 0 gives their plain average 0.5, not weighted by the unequal steps; 1 takes the left
    // slope alone and -1 the right one.
    const Case cases[] = {{0.0f, 0.5f}, {1.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = Curve({Key(0, 0), Key(1, 1), Key(3, 1)});
        RecalculateSplineSlope(curve, 1, c.bias);
        EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, c.slope) << c.bias;
        EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, c.slope) << c.bias;
    }
    // End keys take the plain difference quotient, however short the step.
    AnimationCurve tiny = Curve({Key(0, 0), Key(0.000001f, 1)});
    RecalculateSplineSlope(tiny, 1, 0.0f);
    EXPECT_FLOAT_EQ(tiny.GetKey(1).inSlope, 1.0f / 0.000001f);
}

// The in-between key lies on the Hermite segment and carries its slope,
// against a double-precision evaluation of the same segment.
TEST(CurveUtility, InBetweenKeysMatchADoublePrecisionHermiteSegment)
{
    const KeyframeFloat key0 = Key(0.5f, 1.0f, 0.0f, 2.0f);
    const KeyframeFloat key1 = Key(2.5f, 3.0f, -1.0f, 0.0f);
    for (float time : {0.6f, 1.0f, 1.7f, 2.4f})
    {
        const double dt = 2.0, s = (time - 0.5) / dt;
        const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s, h01 = -2 * s * s * s + 3 * s * s,
                     h11 = s * s * s - s * s;
        // At time 1.0, s is 0.25 and the sum is 0.84375 + 0.5625 + 0.46875 + 0.09375 = 1.96875.
        // Slopes are per unit of time, so their weights are multiplied by dt.
        const double value = h00 * 1.0 + h10 * dt * 2.0 + h01 * 3.0 + h11 * dt * -1.0;
        const double d00 = 6 * s * s - 6 * s, d10 = 3 * s * s - 4 * s + 1, d01 = -6 * s * s + 6 * s, d11 = 3 * s * s - 2 * s;
        // The d terms are derivatives by s, so the value part is divided by dt to become a slope
        // by time; in the tangent part the factors of dt cancel. At time 1.0 this gives 1.125 +
        // 0.375 + 0.3125 = 1.8125.
        const double slope = (d00 * 1.0 + d01 * 3.0) / dt + d10 * 2.0 + d11 * -1.0;
        const KeyframeFloat between = CalculateInbetweenKey(key0, key1, time);
        EXPECT_EQ(between.time, time);
        EXPECT_NEAR(between.value, value, 1e-5) << time;
        EXPECT_NEAR(between.inSlope, slope, 1e-4) << time;
        EXPECT_NEAR(between.outSlope, slope, 1e-4) << time;
        EXPECT_NEAR(InterpolateKeyframe(key0, key1, time), value, 1e-5) << time;
    }
}

TEST(CurveUtility, ClippingCutsTheWindowWithExactEdgesAndShiftsItsStartToZero)
{
    struct Case
    {
        float begin, end;
        bool cut;
        std::vector<float> times;
    };
    // In the first case the edges at 0.5 and 1.5 become new keys around the one at 1, and 0.5 is
    // taken off the three times. In the last, the window of 0.0008 is shorter than the snapping
    // distance, so nothing is cut and the target stays empty.
    const Case cases[] = {
        {0.5f, 1.5f, true, {0.0f, 0.5f, 1.0f}},
        // Within 0.001 of a key, the key itself is the edge.
        {0.0005f, 2.0f, true, {-0.0005f, 0.9995f, 1.9995f}},
        // A begin before the keys is clamped, yet the shift is the request's.
        {-1.0f, 2.0f, true, {1.0f, 2.0f, 3.0f}},
        {1.0f, 1.0008f, false, {}},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve source = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 2, 1, 1)});
        AnimationCurve target;
        EXPECT_EQ(ClipAnimationCurve(source, target, c.begin, c.end), c.cut) << c.begin;
        const std::vector<float> times = Times(target);
        // Fatal, because the loop below indexes the expected times by the count that was found.
        ASSERT_EQ(times.size(), c.times.size()) << c.begin;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-6) << c.begin << " key " << i;
    }
    // The cut's edge keys sit on the source curve.
    const AnimationCurve source = Curve({Key(0, 0, 0, 0), Key(1, 1, 0, 0), Key(2, 0, 0, 0)});
    AnimationCurve target;
    // Flat keys make the source a smooth hump: at 0.25 it is 3 * 0.0625 - 2 * 0.015625 = 0.15625,
    // where a straight line would give 0.25. The target holds the two edges and the peak, so key 2
    // is the end edge.
    ASSERT_TRUE(ClipAnimationCurve(source, target, 0.25f, 1.75f));
    EXPECT_NEAR(target.GetKey(0).value, source.Evaluate(0.25f), 1e-6);
    EXPECT_NEAR(target.GetKey(2).value, source.Evaluate(1.75f), 1e-6);
}

TEST(CurveUtility, RotationKeysAreKeptInOneHemisphere)
{
    // Both are unit quaternions of the same rotation with opposite signs, so the sign of w tells
    // which one a key holds.
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    const Quaternionf n(0.0f, -0.6f, 0.0f, -0.8f);
    struct Case
    {
        std::vector<Quaternionf> keys;
        std::vector<float> w;
    };
    // The first key is tested against the last one's value.
    const Case cases[] = {{{q, n, q}, {0.8f, 0.8f, 0.8f}}, {{n, q, q}, {0.8f, 0.8f, 0.8f}}};
    for (const Case& c : cases)
    {
        AnimationCurveQuat curve;
        for (size_t i = 0; i < c.keys.size(); ++i)
            curve.AddKey(FlatKey(static_cast<float>(i), c.keys[i]));
        // In the first case the middle key alone is negated. In the second the first key disagrees
        // with the last, is negated, and the rest then agree with it.
        EnsureQuaternionContinuityPreserveSlope(curve);
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            EXPECT_FLOAT_EQ(curve.GetKey(i).value.w, c.w[i]) << i;
    }
    // The loop-frame variant changes only the last key.
    AnimationCurveQuat loop;
    loop.AddKey(FlatKey(0.0f, n));
    loop.AddKey(FlatKey(1.0f, q));
    loop.AddKey(FlatKey(2.0f, n));
    // Key 2 starts equal to key 0 yet ends with the opposite sign: it is matched to the key before
    // it, not to the first one.
    EnsureQuaternionContinuityLoopFrame(loop);
    EXPECT_FLOAT_EQ(loop.GetKey(0).value.w, -0.8f);
    EXPECT_FLOAT_EQ(loop.GetKey(1).value.w, 0.8f);
    EXPECT_FLOAT_EQ(loop.GetKey(2).value.w, 0.8f);
}

TEST(CurveUtility, KeyEditsCombineLoopAndMoveKeys)
{
    // A float curve into component 2 of an empty Vector3 curve.
    AnimationCurveVec3 vector;
    CombineCurve(Curve({Key(0, 4), Key(1, 5)}), 2, vector);
    ASSERT_EQ(vector.GetKeyCount(), 2);
    EXPECT_EQ(vector.GetKey(1).value, Vector3f(0, 0, 5));

    // A looping frame on a one-key curve: two keys, both flat.
    AnimationCurve single = Curve({Key(0, 3, 2, 2)});
    AddLoopingFrame(single, 1.0f);
    ASSERT_EQ(single.GetKeyCount(), 2);
    EXPECT_EQ(single.GetKey(1).value, 3.0f);
    EXPECT_EQ(single.GetKey(0).outSlope, 0.0f);
    EXPECT_EQ(single.GetKey(1).inSlope, 0.0f);

    // Moved to within 1e-5 of a remaining key: the old time, the new value.
    AnimationCurve curve = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
    const int index = MoveCurveKey(curve, 1, Key(2.000005f, 9, 1, 1));
    ASSERT_GE(index, 0);
    EXPECT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(index).time, 1.0f);
    EXPECT_EQ(curve.GetKey(index).value, 9.0f);
    EXPECT_EQ(curve.GetKey(index).outSlope, 1.0f);

    // A move that cannot be made leaves the key where it was.
    for (float time : {std::numeric_limits<float>::quiet_NaN(), 0.0f, 3.0f})
    {
        AnimationCurve edited = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
        const int moved = MoveCurveKey(edited, 1, Key(time, 7));
        EXPECT_EQ(edited.GetKeyCount(), 4) << time;
        if (moved < 0)
        {
            EXPECT_EQ(edited.GetKey(1).time, 1.0f) << time;
            EXPECT_EQ(edited.GetKey(1).value, 1.0f) << time;
        }
        // Whether the move was made or refused, the times must stay strictly increasing. A NaN
        // time would fail here too, since comparisons with NaN are false.
        for (int i = 1; i < edited.GetKeyCount(); ++i)
            EXPECT_LT(edited.GetKey(i - 1).time, edited.GetKey(i).time) << time;
    }
}

// Euler angles in degrees turn about z, then x, then y: GLM's YXZ matrix.
TEST(CurveUtility, EulerCurvesMatchGlmYxzRotations)
{
    const float angles[][3] = {{30, 45, 60}, {-80, 10, 170}, {0, 90, 0}, {89, -120, 35}};
    for (const auto& a : angles)
    {
        const Quaternionf ours =
            EvaluateQuaternionFromEulerCurves(Curve({Key(0, a[0])}), Curve({Key(0, a[1])}), Curve({Key(0, a[2])}), 0.0f);
        // GLM takes the angles in the order y, x, z and in radians, while the curves hold x, y, z
        // in degrees.
        const glm::quat theirs = glm::quat_cast(glm::eulerAngleYXZ(glm::radians(a[1]), glm::radians(a[0]), glm::radians(a[2])));
        const float dot = ours.x * theirs.x + ours.y * theirs.y + ours.z * theirs.z + ours.w * theirs.w;
        // A quaternion and its negative are the same rotation, so a dot product of -1 counts as a
        // match.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5) << a[0] << " " << a[1] << " " << a[2];
    }
    // A rotation curve to Euler curves and back gives the same rotations.
    AnimationCurveQuat rotation;
    const glm::quat q0 = glm::quat_cast(glm::eulerAngleYXZ(0.3f, 0.2f, -0.4f));
    const glm::quat q1 = glm::quat_cast(glm::eulerAngleYXZ(1.1f, -0.5f, 0.6f));
    rotation.AddKey(FlatKey(0.0f, Quaternionf(q0.x, q0.y, q0.z, q0.w)));
    rotation.AddKey(FlatKey(1.0f, Quaternionf(q1.x, q1.y, q1.z, q1.w)));
    AnimationCurve x, y, z;
    AnimationCurve* euler[3] = {&x, &y, &z};
    QuaternionCurveToEulerCurve(rotation, euler);
    // Compared at the two keys only: between them, interpolated Euler angles and interpolated
    // quaternions need not follow the same path.
    for (int k = 0; k < 2; ++k)
    {
        const glm::quat expected = k == 0 ? q0 : q1;
        const Quaternionf back = EvaluateQuaternionFromEulerCurves(x, y, z, static_cast<float>(k));
        const float dot = back.x * expected.x + back.y * expected.y + back.z * expected.z + back.w * expected.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4) << k;
    }
}

TEST(CurveUtility, FittedTangentsPassThroughTheGivenValues)
{
    KeyframeFloat key0 = Key(0, 0);
    KeyframeFloat key1 = Key(1, 1);
    // Two values fix the two slopes that face the segment, a leaving key0 and b arriving at key1.
    // The Hermite weights at 1/3 and 2/3 give 4a - 2b = 9.2 and 2a - 4b = -1.1, so a = 3.25 and b
    // = 1.9. With the flat slopes the curve would pass 1/3 at about 0.26.
    FitTangents(key0, key1, 1.0f / 3.0f, 2.0f / 3.0f, 0.6f, 0.7f);
    EXPECT_NEAR(InterpolateKeyframe(key0, key1, 1.0f / 3.0f), 0.6f, 1e-4);
    EXPECT_NEAR(InterpolateKeyframe(key0, key1, 2.0f / 3.0f), 0.7f, 1e-4);
}
}  // namespace
