#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Human/Human.h"

namespace
{
using namespace kinetra::animation;
using kinetra::human::HumanPoseMask;
using math::float4;
using math::float4Make;
using math::operator*;
using math::operator+;

float4 RotY(float angle)
{
    return float4Make(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2));
}

MotionOutput Sample(float k)
{
    MotionOutput o;
    o.m_DeltaTime = 0.1f * k;
    o.m_Velocity = float4Make(k, 2 * k, 3 * k, 0);
    o.m_AngularVelocity = float4Make(0, k, 0, 0);
    o.m_MotionX.t = float4Make(k, 0, 0, 0);
    o.m_MotionX.q = RotY(0.4f * k);
    o.m_MotionStartX.t = float4Make(0, k, 0, 0);
    o.m_MotionStopX.t = float4Make(0, 0, k, 0);
    o.m_PrevRootX.t = float4Make(2 * k, 0, 0, 0);
    o.m_PrevRootX.q = RotY(0.2f * k);
    o.m_TargetX.t = float4Make(0, 0, 2 * k, 0);
    o.m_PrevLeftFootX.t = float4Make(k, k, 0, 0);
    o.m_PrevRightFootX.t = float4Make(0, k, k, 0);
    o.m_GravityWeight = 0.25f * k;
    o.m_RootXZWeight = 0.5f * k;
    o.m_LeftFootSpeedT = k;
    o.m_LeftFootSpeedQ = 2 * k;
    o.m_RightFootSpeedT = 3 * k;
    o.m_RightFootSpeedQ = 4 * k;
    return o;
}

HumanPoseMask Full()
{
    return kinetra::human::FullBodyMask();
}

void Blend(MotionOutput& acc, const MotionOutput* inputs, const float* weights, int n, bool motion, bool human, const HumanPoseMask& mask)
{
    MotionOutputBlendBegin(acc, motion, human);
    float sum = 0;
    for (int i = 0; i < n; ++i)
    {
        MotionOutputBlendNode(acc, inputs[i], weights[i], motion, human, mask);
        sum += weights[i];
    }
    MotionOutputBlendEnd(acc, motion, human, mask, sum);
}

TEST(MotionOutput, BlendsWeightedSumsOnOneHemisphereAndCompletesTowardIdentity)
{
    // q and -q are one rotation: a half-and-half blend gives it back.
    MotionOutput a = Sample(1), b = Sample(1);
    b.m_MotionX.q = b.m_MotionX.q * -1.0f;
    MotionOutput inputs[2] = {a, b};
    const float halves[2] = {0.5f, 0.5f};
    MotionOutput acc;
    Blend(acc, inputs, halves, 2, true, true, Full());
    EXPECT_NEAR(std::fabs(math::dot4(acc.m_MotionX.q, a.m_MotionX.q)), 1.0f, 1e-6f);

    // Two different inputs: by hand.
    inputs[0] = Sample(1);
    inputs[1] = Sample(3);
    const float w[2] = {0.25f, 0.75f};
    Blend(acc, inputs, w, 2, true, true, Full());
    EXPECT_FLOAT_EQ(acc.m_Velocity.z, 0.25f * 3 + 0.75f * 9);
    EXPECT_FLOAT_EQ(acc.m_MotionX.t.x, 0.25f * 1 + 0.75f * 3);
    EXPECT_FLOAT_EQ(acc.m_GravityWeight, 0.25f * 0.25f + 0.75f * 0.75f);
    EXPECT_FLOAT_EQ(acc.m_LeftFootSpeedT, 3.0f);  // the maximum, not a sum
    const float4 q = math::quatNormalize(RotY(0.4f) * 0.25f + RotY(1.2f) * 0.75f);
    EXPECT_NEAR(acc.m_MotionX.q.y, q.y, 1e-6f);
    EXPECT_NEAR(acc.m_MotionX.q.w, q.w, 1e-6f);

    // One input at 0.3 of the weight: translations and velocities scaled,
    // rotations 30 % of the way from identity, the gravity weight whole.
    MotionOutput single = Sample(2);
    const float third[1] = {0.3f};
    Blend(acc, &single, third, 1, true, true, Full());
    EXPECT_FLOAT_EQ(acc.m_Velocity.x, 0.3f * 2);
    EXPECT_FLOAT_EQ(acc.m_PrevRootX.t.x, 0.3f * 4);
    EXPECT_FLOAT_EQ(acc.m_GravityWeight, single.m_GravityWeight);
    EXPECT_FLOAT_EQ(acc.m_RootXZWeight, single.m_RootXZWeight);
    const float4 partial = math::quatNormalize(single.m_MotionX.q * 0.3f + float4Make(0, 0, 0, 0.7f));
    EXPECT_NEAR(acc.m_MotionX.q.y, partial.y, 1e-6f);
    EXPECT_NEAR(acc.m_MotionX.q.w, partial.w, 1e-6f);
    EXPECT_EQ(acc.m_MotionX.s.x, 1.0f);  // scales are not blended
}

TEST(MotionOutput, FlagsAndMaskSelectWhatBlends)
{
    // Human flag with a mask without the root: no velocities or gravity, but
    // the feet by their goal bits, the XZ weight and the feet speeds.
    HumanPoseMask mask = Full();
    mask.reset(kinetra::human::kMaskRootIndex);
    mask.reset(kinetra::human::kMaskGoalStartIndex + 1);  // no right foot
    MotionOutput in = Sample(2);
    MotionOutput acc;
    MotionOutputBlendBegin(acc, false, true);
    MotionOutputBlendNode(acc, in, 1.0f, false, true, mask);
    EXPECT_EQ(acc.m_Velocity.z, 0.0f);
    EXPECT_EQ(acc.m_GravityWeight, 0.0f);
    EXPECT_EQ(acc.m_MotionX.t.x, 0.0f);
    EXPECT_EQ(acc.m_PrevRootX.t.x, 0.0f);
    EXPECT_EQ(acc.m_PrevLeftFootX.t.x, 2.0f);
    EXPECT_EQ(acc.m_PrevRightFootX.t.y, 0.0f);
    EXPECT_EQ(acc.m_RootXZWeight, 1.0f);
    EXPECT_EQ(acc.m_RightFootSpeedQ, 8.0f);
    // Neither flag: nothing moves.
    MotionOutput untouched = acc;
    MotionOutputBlendNode(acc, Sample(5), 1.0f, false, false, Full());
    EXPECT_EQ(acc.m_RightFootSpeedQ, untouched.m_RightFootSpeedQ);
    EXPECT_EQ(acc.m_PrevLeftFootX.t.x, untouched.m_PrevLeftFootX.t.x);

    // Motion flag alone: the motion part and velocities, nothing of the human.
    MotionOutput dst = Sample(1);
    MotionOutputCopy(dst, Sample(4), true, false, Full());
    EXPECT_EQ(dst.m_MotionX.t.x, 4.0f);
    EXPECT_EQ(dst.m_Velocity.x, 4.0f);
    EXPECT_EQ(dst.m_PrevRootX.t.x, 2.0f);
    EXPECT_EQ(dst.m_LeftFootSpeedT, 1.0f);
    // Copy never takes the elapsed time or the previous motion.
    MotionOutput src = Sample(4);
    src.m_PrevMotionX.t.x = 9.0f;
    MotionOutputCopy(dst, src, true, true, Full());
    EXPECT_EQ(dst.m_DeltaTime, 0.1f);
    EXPECT_EQ(dst.m_PrevMotionX.t.x, 0.0f);
    EXPECT_EQ(dst.m_TargetX.t.z, 8.0f);

    // Clear keeps the previous motion and the feet speeds.
    dst.m_PrevMotionX.t.x = 5.0f;
    MotionOutputClear(dst);
    EXPECT_EQ(dst.m_PrevMotionX.t.x, 5.0f);
    EXPECT_EQ(dst.m_LeftFootSpeedT, 4.0f);
    EXPECT_EQ(dst.m_DeltaTime, 0.0f);
    EXPECT_EQ(dst.m_MotionX.t.x, 0.0f);
    EXPECT_EQ(dst.m_GravityWeight, 0.0f);
}

TEST(MotionOutput, OverrideLayerCopiesAtFullWeightAndBlendsBelow)
{
    const MotionOutput baseIn = Sample(1), layer = Sample(3);
    MotionOutput base = baseIn;
    MotionAddOverrideLayer(base, layer, 1.0f, true, true, Full());
    EXPECT_EQ(base.m_Velocity.z, layer.m_Velocity.z);
    EXPECT_EQ(base.m_MotionX.q.y, layer.m_MotionX.q.y);
    EXPECT_EQ(base.m_LeftFootSpeedT, layer.m_LeftFootSpeedT);
    // Weight 0: unchanged except the feet speeds, the maximum of both.
    MotionOutput high = Sample(5);
    base = high;
    MotionAddOverrideLayer(base, Sample(1), 0.0f, true, true, Full());
    EXPECT_EQ(base.m_Velocity.z, high.m_Velocity.z);
    EXPECT_EQ(base.m_MotionX.t.x, high.m_MotionX.t.x);
    EXPECT_EQ(base.m_LeftFootSpeedT, 5.0f);
    base = Sample(1);
    MotionAddOverrideLayer(base, Sample(5), 0.0f, true, true, Full());
    EXPECT_EQ(base.m_Velocity.z, 3.0f);
    EXPECT_EQ(base.m_LeftFootSpeedT, 5.0f);
    // Half way: linear values, rotations by normalized interpolation.
    base = baseIn;
    MotionAddOverrideLayer(base, layer, 0.5f, true, true, Full());
    EXPECT_FLOAT_EQ(base.m_Velocity.y, 4.0f);
    EXPECT_FLOAT_EQ(base.m_GravityWeight, 0.5f);
    const float4 q = math::quatNormalize(RotY(0.4f) * 0.5f + RotY(1.2f) * 0.5f);
    EXPECT_NEAR(base.m_MotionX.q.y, q.y, 1e-6f);
}

TEST(MotionOutput, DeltaSettersAndGettersInvertEachOther)
{
    MotionOutput o;
    o.m_DeltaTime = 0.2f;
    MotionOutputSetDeltaRotation(o, RotY(0.5f));
    EXPECT_NEAR(o.m_AngularVelocity.y, 2.5f, 1e-5f);
    const float4 back = MotionOutputGetDeltaRotation(o);
    EXPECT_NEAR(back.y, RotY(0.5f).y, 1e-6f);
    EXPECT_NEAR(back.w, RotY(0.5f).w, 1e-6f);
    MotionOutputSetDeltaPosition(o, float4Make(1, 0, -2, 0));
    EXPECT_FLOAT_EQ(o.m_Velocity.z, -10.0f);
    // A transform sets both; a rotation about a slanted axis comes back too.
    math::xform x;
    x.t = float4Make(0.3f, 0.1f, 0.2f, 0);
    x.q = math::quatNormalize(float4Make(0.2f, -0.3f, 0.1f, 0.9f));
    MotionOutputSetDeltaTransform(o, x);
    const math::xform got = MotionOutputGetDeltaTransform(o);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&got.t.x)[i], (&x.t.x)[i], 1e-6f);
    EXPECT_NEAR(math::dot4(got.q, x.q), 1.0f, 1e-6f);
    // With no elapsed time both velocities are 0 and the deltas identity.
    o.m_DeltaTime = 0.0f;
    MotionOutputSetDeltaTransform(o, x);
    EXPECT_EQ(o.m_Velocity.x, 0.0f);
    EXPECT_EQ(o.m_AngularVelocity.y, 0.0f);
    EXPECT_EQ(MotionOutputGetDeltaRotation(o).w, 1.0f);
    EXPECT_EQ(MotionOutputGetDeltaPosition(o).x, 0.0f);
}
}  // namespace
