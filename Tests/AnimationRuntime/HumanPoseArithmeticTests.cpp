// Human pose arithmetic: mirroring twice, subtracting then adding, masked
// copies and clears, and weighting, on random poses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"

using namespace kinetra;
using namespace kinetra::human;
using math::float4;
using math::float4Make;

namespace
{
HumanPose RandomPose(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto x = [&] {
        math::xform r;
        r.t = float4Make(u(rng), u(rng), u(rng), 0.0f);
        r.q = kinetratest::AxisAngle(u(rng), u(rng), u(rng), 170.0f * u(rng));
        return r;
    };
    HumanPose p;
    p.m_RootX = x();
    for (HumanGoal& g : p.m_GoalArray)
    {
        g.m_X = x();
        g.m_WeightT = 0.5f;
    }
    for (float& v : p.m_DoFArray)
        v = u(rng);
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = u(rng);
        p.m_RightHandPose.m_DoFArray[i] = u(rng);
    }
    for (float4& t : p.m_TDoFArray)
        t = float4Make(u(rng), u(rng), u(rng), 0.0f);
    p.m_LookAtWeight = float4Make(0.25f, 0, 0, 0);
    return p;
}

void ExpectSameX(const math::xform& a, const math::xform& b, float tol, const char* what)
{
    EXPECT_NEAR(a.t.x, b.t.x, tol) << what;
    EXPECT_NEAR(a.t.y, b.t.y, tol) << what;
    EXPECT_NEAR(a.t.z, b.t.z, tol) << what;
    EXPECT_NEAR(std::fabs(math::dot4(a.q, b.q)), 1.0f, tol) << what;
}

void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tol)
{
    ExpectSameX(a.m_RootX, b.m_RootX, tol, "root");
    for (int g = 0; g < kLastGoal; ++g)
        ExpectSameX(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tol, "goal");
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tol) << m;
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tol);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tol);
    }
    for (int t = 0; t < kLastTDoF; ++t)
    {
        EXPECT_NEAR(a.m_TDoFArray[t].x, b.m_TDoFArray[t].x, tol);
        EXPECT_NEAR(a.m_TDoFArray[t].z, b.m_TDoFArray[t].z, tol);
    }
}
}  // namespace

TEST(HumanPoseArithmetic, MirrorExchangesSidesAndTwiceIsTheIdentity)
{
    const HumanPose original = RandomPose(1);
    HumanPose p = original;
    HumanPoseMirror(p, p);
    EXPECT_EQ(p.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(p.m_DoFArray[13], -original.m_DoFArray[13]);  // an eye's in-out: negated, not exchanged
    EXPECT_EQ(p.m_DoFArray[12], original.m_DoFArray[12]);
    EXPECT_EQ(p.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(p.m_DoFArray[51], original.m_DoFArray[42]);
    EXPECT_EQ(p.m_LeftHandPose.m_DoFArray[3], original.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(p.m_TDoFArray[3].x, -original.m_TDoFArray[4].x);
    EXPECT_EQ(p.m_TDoFArray[0].x, -original.m_TDoFArray[0].x);
    EXPECT_EQ(p.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(p.m_GoalArray[2].m_X.t.y, original.m_GoalArray[3].m_X.t.y);
    EXPECT_EQ(p.m_RootX.t.x, -original.m_RootX.t.x);
    EXPECT_EQ(p.m_LookAtWeight.x, 0.25f);
    EXPECT_EQ(p.m_GoalArray[0].m_WeightT, 0.5f);
    HumanPoseMirror(p, p);
    ExpectSamePose(p, original, 1e-6f);

    // Unturned goals come back turned a half turn: feet about Y, hands about Z.
    HumanPose unturned;
    HumanPoseMirror(unturned, unturned);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[0].m_X.q.y), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[1].m_X.q.y), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[2].m_X.q.z), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[3].m_X.q.z), 1.0f, 1e-6);
}

TEST(HumanPoseArithmetic, SubtractThenAddGivesThePoseBack)
{
    const HumanPose a = RandomPose(2), b = RandomPose(3);
    HumanPose d, back;
    HumanPoseSub(d, a, b);
    EXPECT_EQ(d.m_RootX.s.x, 1.0f);
    HumanPoseAdd(back, b, d);
    ExpectSamePose(back, a, 2e-6f);
    // In place: the output may be an input.
    HumanPose inPlace = a;
    HumanPoseSub(inPlace, inPlace, b);
    HumanPoseAdd(inPlace, b, inPlace);
    ExpectSamePose(inPlace, a, 2e-6f);
}

TEST(HumanPoseArithmetic, MaskedCopiesAndClears)
{
    const HumanPose src = RandomPose(4);
    HumanPoseMask mask;
    mask.set(kMaskRootIndex);
    mask.set(kMaskDoFStartIndex + 7);
    mask.set(kMaskGoalStartIndex + 2);
    mask.set(kMaskRightHand);
    mask.set(kMaskTDoFStartIndex + 6);
    HumanPose dst = RandomPose(5);
    HumanPoseCopy(dst, src, mask);
    ExpectSameX(dst.m_RootX, src.m_RootX, 1e-6f, "root");
    ExpectSameX(dst.m_GoalArray[2].m_X, src.m_GoalArray[2].m_X, 1e-6f, "goal 2");
    EXPECT_EQ(dst.m_GoalArray[1].m_X.q.w, 1.0f);
    EXPECT_EQ(dst.m_DoFArray[7], src.m_DoFArray[7]);
    EXPECT_EQ(dst.m_DoFArray[8], 0.0f);
    EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[19], src.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(dst.m_TDoFArray[6].y, src.m_TDoFArray[6].y);
    EXPECT_EQ(dst.m_TDoFArray[5].y, 0.0f);

    // The full mask copies what the plain copy copies.
    HumanPose full = RandomPose(6), plain = full;
    HumanPoseCopy(full, src, FullBodyMask());
    HumanPoseCopy(plain, src, false);
    ExpectSamePose(full, plain, 1e-6f);
    // Muscles only keeps the transforms.
    HumanPose muscles = RandomPose(6);
    const HumanPose before = muscles;
    HumanPoseCopy(muscles, src, true);
    ExpectSameX(muscles.m_RootX, before.m_RootX, 1e-6f, "root kept");
    EXPECT_EQ(muscles.m_DoFArray[30], src.m_DoFArray[30]);

    HumanPose cleared = src;
    HumanPoseClear(cleared, mask);
    EXPECT_EQ(cleared.m_DoFArray[7], src.m_DoFArray[7]);
    EXPECT_EQ(cleared.m_DoFArray[0], 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[0].m_X.t.x, 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[0].m_WeightT, 0.5f);
    HumanPoseClear(cleared);
    EXPECT_EQ(cleared.m_RootX.q.w, 1.0f);
    EXPECT_EQ(cleared.m_DoFArray[7], 0.0f);
}

TEST(HumanPoseArithmetic, WeightScalesValuesAndRotations)
{
    const HumanPose src = RandomPose(7);
    HumanPose out;
    HumanPoseWeight(out, src, 0.0f);
    EXPECT_NEAR(std::fabs(out.m_RootX.q.w), 1.0f, 1e-6);
    EXPECT_EQ(out.m_DoFArray[3], 0.0f);
    HumanPoseWeight(out, src, 0.5f);
    EXPECT_FLOAT_EQ(out.m_DoFArray[3], 0.5f * src.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(out.m_TDoFArray[2].z, 0.5f * src.m_TDoFArray[2].z);
    // Half the tangent-space rotation: the same axis.
    const float4 q = out.m_GoalArray[1].m_X.q, q0 = src.m_GoalArray[1].m_X.q;
    EXPECT_NEAR(q.x / q.y, q0.x / q0.y, 1e-4);
    HumanPoseWeight(out, src, 1.0f);
    ExpectSamePose(out, src, 1e-6f);
}
