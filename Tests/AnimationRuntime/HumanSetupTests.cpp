// The human set-up on the reference humanoid: folded masses, the root
// transform and body orientation, the axes lengths the set-up table asks
// for, the colliders, the muscle ranges, the axes and collider frames, the
// goal orientation offsets and the hint positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

using namespace kinetra;
using namespace kinetra::human;
using kinetratest::AxisAngle;
using kinetratest::ReferenceHumanoid;
using kinetratest::TestAllocator;
using math::float4Make;

TEST(HumanSetup, MassesOfMissingBonesFoldIntoTheirNeighbours)
{
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc, (1u << kNeck) | (1u << kChest) | (1u << kLeftShoulder) | (1u << kRightShoulder) | (1u << kLeftToes));
    const float* m = ref.human->m_HumanBoneMass;
    EXPECT_NEAR(m[kSpine], (2.5f + 24.0f + 1.0f + 0.5f + 0.5f) / 82.5f, 1e-6);
    EXPECT_NEAR(m[kLeftFoot], 1.0f / 82.5f, 1e-6);
    EXPECT_NEAR(m[kRightFoot], 0.8f / 82.5f, 1e-6);
    EXPECT_EQ(m[kChest], 0.0f);
    EXPECT_EQ(m[kNeck], 0.0f);
    float sum = 0.0f;
    for (int b = 0; b < kLastBone; ++b)
        sum += m[b];
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    // Without neck and chest the head aims at the spine with factor -0.25.
    EXPECT_NEAR(GetAxes(ref.human, kHead).m_Length, 0.25f * (1.65f - 1.1f), 1e-6);

    // Without the neck alone it aims at the chest with factor -0.5.
    TestAllocator alloc2;
    ReferenceHumanoid noNeck(alloc2, 1u << kNeck);
    EXPECT_NEAR(GetAxes(noNeck.human, kHead).m_Length, 0.5f * (1.65f - 1.3f), 1e-6);
}

TEST(HumanSetup, RootTransformFollowsTheBodyAndAxesLengthsFollowTheTable)
{
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc);
    const Human* h = ref.human;
    // The T-pose is symmetric and faces +Z: the root is unturned at the mass
    // centre's height, and off the middle plane only by the lower-arm
    // segments, whose centres are not mirror images (0.605 right, -0.465
    // left, each with 1.5 of the 82.5 mass units).
    EXPECT_NEAR(h->m_RootX.t.x, 1.5f / 82.5f * (0.605f - 0.465f), 1e-6);
    EXPECT_NEAR(std::fabs(h->m_RootX.q.w), 1.0f, 1e-6);
    EXPECT_EQ(h->m_Scale, h->m_RootX.t.y);
    EXPECT_GT(h->m_Scale, 0.9f);
    EXPECT_LT(h->m_Scale, 1.3f);

    // Turned a quarter about Y, the body reads that turn.
    skeleton::SkeletonPose* turned = skeleton::CreateSkeletonPose(ref.skeleton, alloc);
    skeleton::SkeletonPoseCopy(ref.setup, turned);
    turned->m_X[0].q = AxisAngle(0, 1, 0, 90.0f);
    skeleton::SkeletonPoseComputeGlobal(ref.skeleton, turned, turned);
    const math::float4 q = HumanComputeOrientation(h, turned);
    EXPECT_NEAR(std::fabs(math::dot4(q, AxisAngle(0, 1, 0, 90.0f))), 1.0f, 1e-5);
    // The mass centre turns with the body about the origin.
    const math::float4 c = HumanComputeMassCenter(h, turned);
    EXPECT_NEAR(c.y, h->m_RootX.t.y, 1e-5);
    EXPECT_NEAR(c.x, h->m_RootX.t.z, 1e-5);
    // Inertia is unchanged by a rotation.
    EXPECT_NEAR(HumanComputeMomentumOfInertia(h, turned), HumanComputeMomentumOfInertia(h, ref.global), 1e-5);
    skeleton::DestroySkeletonPose(turned, alloc);

    // The two lower-arm segments are not mirror images: the left one spans
    // upper arm to hand, the right one lower arm to hand.
    EXPECT_NEAR(HumanComputeBoneMassCenter(h, ref.global, kLeftLowerArm).x, -(0.2f + 0.73f) / 2.0f, 1e-6);
    EXPECT_NEAR(HumanComputeBoneMassCenter(h, ref.global, kRightLowerArm).x, (0.48f + 0.73f) / 2.0f, 1e-6);

    struct Case
    {
        int32_t bone;
        float length;
    } cases[] = {
        {kLeftFoot, 0.08f}, {kRightFoot, 0.08f},              // the foot's height
        {kHead, 1.65f - 1.55f},                                // back to the neck
        {kLeftHand, 0.5f * 0.25f}, {kLeftToes, 0.5f * std::sqrt(0.06f * 0.06f + 0.12f * 0.12f)},
        {kJaw, 0.1f}, {kLeftUpperArm, 0.28f},
    };
    for (const Case& cs : cases)
        EXPECT_NEAR(GetAxes(h, cs.bone).m_Length, cs.length, 1e-5) << BoneName(uint32_t(cs.bone));
    EXPECT_NEAR(HumanGetFootHeight(h, true), 0.08f, 1e-6);
}

TEST(HumanSetup, ColliderFramesRoundTripAndCoverThePresentBones)
{
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc, 1u << kJaw);
    const Human* h = ref.human;
    for (int32_t b = 0; b < kJaw; ++b)
        EXPECT_EQ(h->m_ColliderIndex[b], b);
    EXPECT_EQ(h->m_ColliderIndex[kJaw], -1);
    const math::Collider& hips = h->m_ColliderArray[0];
    EXPECT_NEAR(hips.m_X.s.y, 0.2f, 1e-6);
    EXPECT_NEAR(hips.m_X.s.z, 0.3f, 1e-6);
    EXPECT_EQ(hips.m_X.t.x, 0.0f);
    const math::Collider& arm = h->m_ColliderArray[kLeftUpperArm];
    EXPECT_EQ(arm.m_Type, 4u);
    EXPECT_NEAR(arm.m_X.t.x, 0.14f, 1e-6);
    EXPECT_EQ(arm.m_MinLimitX, -100.0f);
    EXPECT_EQ(h->m_ColliderArray[kLeftLowerArm].m_MinLimitX, -130.0f);
    EXPECT_EQ(h->m_ColliderArray[kRightLowerArm].m_MaxLimitX, 130.0f);

    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int32_t b : {int32_t(kHips), int32_t(kLeftFoot), int32_t(kHead), int32_t(kRightHand)})
    {
        math::xform x;
        x.t = float4Make(u(rng), u(rng), u(rng), 0.0f);
        x.q = AxisAngle(u(rng), u(rng), u(rng), 100.0f * u(rng));
        const math::xform back = HumanSubColliderXform(h, HumanGetColliderXform(h, x, b), b);
        EXPECT_NEAR(back.t.x, x.t.x, 1e-5) << b;
        EXPECT_NEAR(back.t.z, x.t.z, 1e-5) << b;
        EXPECT_NEAR(std::fabs(math::dot4(back.q, x.q)), 1.0f, 1e-5) << b;
    }
    // A bone without collider gets the identity.
    EXPECT_EQ(HumanGetColliderXform(h, math::xformIdentity(), kJaw).t.x, 0.0f);
}

TEST(HumanSetup, MuscleRangesAxesCopiesAndAxisFrames)
{
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc, 1u << kLeftShoulder);
    float mn = 0, mx = 0;
    GetMuscleRange(ref.human, 36, mn, mx);  // left arm down-up: z of the upper arm
    EXPECT_NEAR(mn, -60.0f * 3.14159265f / 180.0f, 1e-6);
    EXPECT_NEAR(mx, 100.0f * 3.14159265f / 180.0f, 1e-6);
    GetMuscleRange(ref.human, 35, mn, mx);  // a muscle of the missing shoulder
    EXPECT_EQ(mn, 1.0f);
    EXPECT_EQ(mx, -1.0f);

    const int32_t node = ref.human->m_HumanBoneIndex[kRightLowerArm];
    const math::float4 q = AxisAngle(0.3f, -0.2f, 1.0f, 77.0f);
    const math::float4 back = RemoveAxis(ref.human, node, AddAxis(ref.human, node, q));
    EXPECT_NEAR(std::fabs(math::dot4(back, q)), 1.0f, 1e-6);

    // Copying the axes into a second human over a fresh skeleton gives the
    // same muscle ranges.
    TestAllocator alloc2;
    ReferenceHumanoid other(alloc2);
    for (int i = 0; i < ReferenceHumanoid::kNodes; ++i)
        other.skeleton->m_AxesArray[i] = math::Axes();
    HumanCopyAxes(ref.human, other.human);
    GetMuscleRange(other.human, 36, mn, mx);
    EXPECT_NEAR(mx, 100.0f * 3.14159265f / 180.0f, 1e-6);
    GetMuscleRange(other.human, 35, mn, mx);  // missing in the source: left as it was
    EXPECT_EQ(mn, 1.0f);

    // A handle on the head, at the identity, reads the inverse of the head's
    // axes frame in its own space.
    Human* withHandle = CreateHuman(ref.skeleton, ref.setup, 1, 0, alloc);
    for (int b = 0; b < kLastBone; ++b)
        withHandle->m_HumanBoneIndex[b] = ref.human->m_HumanBoneIndex[b];
    withHandle->m_Handles[0].m_ParentHumanIndex = kHead;
    const math::xform hx = NormalizedHandleX(withHandle, 0);
    const math::float4 post = GetAxes(ref.human, kHead).m_PostQ;
    const math::float4 expected = math::quatConj(post);
    EXPECT_NEAR(std::fabs(math::dot4(hx.q, expected)), 1.0f, 1e-5);
    DestroyHuman(withHandle, alloc);
}

TEST(HumanSetup, GoalOffsetsAndHintPositions)
{
    // The stored decimal, not the exact square root of one half.
    const struct
    {
        int32_t goal;
        float x, y, z, w;
    } offsets[] = {{kLeftFootGoal, 0.5f, -0.5f, 0.5f, 0.5f},
                   {kRightFootGoal, 0.5f, -0.5f, 0.5f, 0.5f},
                   {kLeftHandGoal, 0.707107f, 0.0f, 0.707107f, 0.0f},
                   {kRightHandGoal, 0.0f, 0.707107f, 0.0f, 0.707107f}};
    for (const auto& o : offsets)
    {
        const math::float4 q = HumanGetGoalOrientationOffset(o.goal);
        EXPECT_EQ(q.x, o.x);
        EXPECT_EQ(q.y, o.y);
        EXPECT_EQ(q.z, o.z);
        EXPECT_EQ(q.w, o.w);
    }

    TestAllocator alloc;
    ReferenceHumanoid ref(alloc);
    Human* h = ref.human;
    // A bent pose: knees forward, feet turned, elbows bent.
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(ref.skeleton, alloc);
    skeleton::SkeletonPoseCopy(ref.setup, pose);
    pose->m_X[h->m_HumanBoneIndex[kLeftUpperLeg]].q = AxisAngle(1, 0, 0, -40.0f);
    pose->m_X[h->m_HumanBoneIndex[kLeftLowerLeg]].q = AxisAngle(1, 0.2f, 0, 60.0f);
    pose->m_X[h->m_HumanBoneIndex[kRightFoot]].q = AxisAngle(0.3f, 1, 0, 35.0f);
    pose->m_X[h->m_HumanBoneIndex[kRightLowerArm]].q = AxisAngle(0, 1, 0.4f, 70.0f);
    skeleton::SkeletonPoseComputeGlobal(ref.skeleton, pose, pose);
    for (float scale : {h->m_Scale, 2.5f})
    {
        h->m_Scale = scale;
        for (int32_t g = 0; g < kLastGoal; ++g)
        {
            const HumanGoalInfo& info = s_HumanGoalInfo[g];
            const math::xform& middle = pose->m_X[h->m_HumanBoneIndex[info.m_Middle]];
            const math::float4 hint = HumanGetHintPosition(h, pose, g);
            if (g >= kLeftHandGoal)
            {
                // The elbow exactly, whatever the scale.
                EXPECT_EQ(std::memcmp(&hint, &middle.t, sizeof(math::float4)), 0) << g;
                continue;
            }
            // A quarter of the scale from the knee, against the foot frame's Y.
            const math::xform& foot = pose->m_X[h->m_HumanBoneIndex[info.m_End]];
            const glm::dquat frame = kinetratest::QD(foot.q) * kinetratest::QD(GetAxes(h, info.m_End).m_PostQ);
            const glm::dvec3 want = kinetratest::VD(middle.t) - 0.25 * double(scale) * (glm::normalize(frame) * glm::dvec3(0, 1, 0));
            EXPECT_LT(glm::length(kinetratest::VD(hint) - want), 1e-6) << g << " scale " << scale;
        }
    }
    EXPECT_EQ(HumanGetFootBottom(h, false).x, HumanGetFootHeight(h, false));
    skeleton::DestroySkeletonPose(pose, alloc);
}
