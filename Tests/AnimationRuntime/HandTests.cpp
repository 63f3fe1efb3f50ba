// The hand: its muscle and bone tables, the whole-hand controls, the axes
// set-up of complete and incomplete fingers and the muscle round trip
// through a skeleton pose on both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/AnimationRuntime/Hand/Hand.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

using namespace kinetra;
using kinetratest::TestAllocator;
using math::float4Make;

namespace
{
// A wrist (node 0) and five fingers fanned along +X, node 1 + bone.
struct HandRig
{
    TestAllocator alloc;
    hand::Hand* hand;
    skeleton::Skeleton* skeleton;
    skeleton::SkeletonPose* local;
    skeleton::SkeletonPose* global;
    explicit HandRig(bool left, int32_t missingBone = -1)
    {
        hand = hand::CreateHand(alloc);
        skeleton = skeleton::CreateSkeleton(1 + hand::kLastBone, hand::kLastBone, alloc);
        local = skeleton::CreateSkeletonPose(skeleton, alloc);
        global = skeleton::CreateSkeletonPose(skeleton, alloc);
        const float side = left ? 1.0f : -1.0f;
        for (int32_t b = 0; b < hand::kLastBone; ++b)
        {
            const int32_t node = 1 + b, phalange = b % 3, finger = b / 3;
            skeleton->m_Node[node].m_ParentId = phalange == 0 ? 0 : node - 1;
            skeleton->m_Node[node].m_AxesId = b;
            local->m_X[node].t = phalange == 0 ? float4Make(0.1f * side, 0.0f, 0.04f * float(finger - 2), 0.0f)
                                               : float4Make((phalange == 1 ? 0.04f : 0.03f) * side, 0.0f, 0.0f, 0.0f);
            if (b != missingBone)
                hand->m_HandBoneIndex[b] = node;
        }
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        hand::HandSetupAxes(hand, global, skeleton, left);
    }
    ~HandRig()
    {
        skeleton::DestroySkeletonPose(global, alloc);
        skeleton::DestroySkeletonPose(local, alloc);
        skeleton::DestroySkeleton(skeleton, alloc);
        hand::DestroyHand(hand, alloc);
    }
};
}  // namespace

TEST(Hand, MuscleAndBoneTablesAgree)
{
    EXPECT_EQ(hand::MuscleFromBone(3, 1), 5);
    EXPECT_EQ(hand::MuscleFromBone(4, 1), -1);
    EXPECT_EQ(hand::MuscleFromBone(4, 0), -1);
    EXPECT_EQ(hand::BoneFromMuscle(19), 14);
    // Every muscle is found again from its bone and the axis it drives.
    for (int32_t m = 0; m < hand::kLastDoF; ++m)
    {
        const int32_t k = m % 4;
        const int32_t dof = k == 1 ? 1 : 2;
        EXPECT_EQ(hand::MuscleFromBone(hand::BoneFromMuscle(m), dof), m) << m;
    }
    EXPECT_STREQ(hand::FingerName(4), "Little");
    EXPECT_STREQ(hand::PhalangeName(1), "Intermediate");
    EXPECT_STREQ(hand::FingerDoFName(3), "3 Stretched");
    EXPECT_EQ(hand::GetAxeInfo(9).m_Max[1], 7.5f);
}

TEST(Hand, PoseSolveAppliesTheWholeHandControls)
{
    hand::HandPose in, out;
    for (int i = 0; i < hand::kLastDoF; ++i)
        in.m_DoFArray[i] = 0.05f * float(i);
    in.m_CloseOpen = 0.25f;
    in.m_InOut = -0.5f;
    in.m_Override = 1.0f;
    hand::HandPoseSolve(&in, &out);
    for (int i = 0; i < hand::kLastDoF; ++i)
        EXPECT_EQ(out.m_DoFArray[i], i % 4 == 1 ? -0.5f : 0.25f) << i;
    in.m_Override = 0.5f;
    hand::HandPoseSolve(&in, &out);
    EXPECT_FLOAT_EQ(out.m_DoFArray[7], 0.5f * 0.35f + 0.25f);
    EXPECT_FLOAT_EQ(out.m_DoFArray[5], 0.5f * 0.25f - 0.5f);
}

TEST(Hand, MusclesRoundTripThroughTheSkeletonOnBothSides)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    hand::HandPose pose;
    for (float& v : pose.m_DoFArray)
        v = u(rng);
    math::float4 tips[2][5];
    for (bool left : {true, false})
    {
        HandRig rig(left);
        hand::HandPose back;
        hand::Hand2SkeletonPose(rig.hand, rig.skeleton, &pose, rig.local);
        hand::Skeleton2HandPose(rig.hand, rig.skeleton, rig.local, &back, 0.0f);
        for (int i = 0; i < hand::kLastDoF; ++i)
            EXPECT_NEAR(back.m_DoFArray[i], pose.m_DoFArray[i], 2e-5) << (left ? "left " : "right ") << i;
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        hand::FingerTipsFromPose(rig.hand, rig.skeleton, rig.global, tips[left ? 0 : 1]);
    }
    // The right hand is the left one mirrored across x = 0, and the same
    // muscles give the mirrored finger tips.
    for (int f = 0; f < 5; ++f)
    {
        EXPECT_NEAR(tips[1][f].x, -tips[0][f].x, 1e-5) << f;
        EXPECT_NEAR(tips[1][f].y, tips[0][f].y, 1e-5) << f;
        EXPECT_NEAR(tips[1][f].z, tips[0][f].z, 1e-5) << f;
    }
}

TEST(Hand, IncompleteFingersStillSetUpTheirOtherBones)
{
    // The index intermediate (bone 4) is missing.
    HandRig rig(true, 4);
    const math::Axes& proximal = rig.skeleton->m_AxesArray[3];
    const math::Axes& distal = rig.skeleton->m_AxesArray[5];
    // Proximal: no axis node, so length 1 and the identity frame (the bone's
    // post-rotation undoes its global rotation, which is the identity here).
    EXPECT_EQ(proximal.m_Length, 1.0f);
    EXPECT_NEAR(proximal.m_PostQ.w, 1.0f, 1e-6);
    EXPECT_EQ(distal.m_Length, 1.0f);

    float lengths[5];
    hand::FingerLengths(rig.hand, rig.skeleton, lengths);
    EXPECT_NEAR(lengths[1], 2.0f, 1e-6);
    // A complete finger: proximal 0.04, intermediate 0.03, distal 0.75 of it.
    EXPECT_NEAR(lengths[2], 0.04f + 0.03f + 0.75f * 0.03f, 1e-6);

    math::float4 bases[5];
    hand::FingerBaseFromPose(rig.hand, rig.global, bases);
    EXPECT_NEAR(bases[0].z, -0.08f, 1e-6);

    // The chain IK skips the incomplete finger and curls the others.
    math::float4 goals[5];
    const float weights[5] = {1, 1, 1, 1, 1};
    for (int f = 0; f < 5; ++f)
        goals[f] = bases[f];
    const math::float4 indexQ = rig.local->m_X[1 + 3].q;
    hand::FingersIKSolve(rig.hand, rig.skeleton, goals, weights, rig.local, rig.global);
    EXPECT_EQ(rig.local->m_X[1 + 3].q.z, indexQ.z);
    hand::HandPose pose;
    hand::Skeleton2HandPose(rig.hand, rig.skeleton, rig.local, &pose, 0.0f);
    EXPECT_NEAR(pose.m_DoFArray[4 * 2 + 2], -1.0f, 1e-4);
    EXPECT_NEAR(pose.m_DoFArray[4 * 2 + 3], -1.0f, 1e-4);
}
