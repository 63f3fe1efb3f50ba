// The human definition: its bone, muscle and translation tables, creation,
// the muscle conversion to and from the skeleton's local pose on the
// reference humanoid, and the folding of missing optional bones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

using namespace kinetra;
using namespace kinetra::human;
using kinetratest::ReferenceHumanoid;
using kinetratest::TestAllocator;

TEST(Human, BoneAndMuscleTablesAgree)
{
    EXPECT_FALSE(RequiredBone(8));
    EXPECT_TRUE(RequiredBone(10));
    EXPECT_FALSE(RequiredBone(24));
    // The spot checks above cannot show another bone flagged by mistake, so the total is pinned
    // too. Making a bone optional or required means changing this number.
    int required = 0;
    for (uint32_t b = 0; b < kLastBone; ++b)
        required += RequiredBone(b) ? 1 : 0;
    EXPECT_EQ(required, 15);

    EXPECT_EQ(MuscleFromBone(3, 1), -1);
    EXPECT_EQ(MuscleFromBone(1, 0), 20);
    EXPECT_EQ(MuscleFromBone(24, 0), -1);
    // Input out of range must yield -1 rather than read past a table: axes run from 0 to 2 and
    // body muscles from 0 to 51, so 3, 52 and -1 fall just outside.
    EXPECT_EQ(MuscleFromBone(1, -1), -1);
    EXPECT_EQ(MuscleFromBone(1, 3), -1);
    EXPECT_EQ(BoneFromMuscle(52), -1);
    EXPECT_EQ(BoneFromMuscle(-1), -1);
    // Every muscle belongs to exactly one bone's degree of freedom.
    int seen[kLastDoF] = {};
    for (int32_t b = 0; b < kLastBone; ++b)
        for (int32_t d = 0; d < 3; ++d)
        {
            // An axis without a muscle gives -1, which must be skipped before m is used as an
            // index into seen. Bone 3 on axis 1 is such a gap.
            const int32_t m = MuscleFromBone(b, d);
            if (m == -1)
                continue;
            ++seen[m];
            EXPECT_EQ(BoneFromMuscle(m), b) << m;
        }
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_EQ(seen[m], 1) << m;
    // Muscle names follow their bones.
    EXPECT_STREQ(MuscleName(39), "Left Forearm Stretch");
    EXPECT_STREQ(BoneName(uint32_t(BoneFromMuscle(39))), "LeftLowerArm");

    EXPECT_EQ(BoneFromTDoF(3), int32_t(kLeftUpperLeg));
    EXPECT_EQ(BoneParentFromTDoF(6), int32_t(kChest));
    EXPECT_EQ(BoneFromTDoF(7), -1);
    EXPECT_EQ(BoneParentFromTDoF(-1), -1);

    const HumanPoseMask full = FullBodyMask();
    EXPECT_EQ(full.count(), 66u);
    HumanPoseMask feet;
    feet.set(54);
    // Bit 54 alone is set, so the left foot's test must fail and the right foot's pass; exchanged
    // or overlapping goal bits would show here.
    EXPECT_FALSE(MaskHasLeftFootGoal(feet));
    EXPECT_TRUE(MaskHasRightFootGoal(feet));
}

TEST(Human, CreatesDefaultsAndUndoesFailedAllocations)
{
    TestAllocator alloc;
    // Null skeleton and pose are allowed and leave the bones unmapped. With 2 handles and 3
    // colliders, the checks on m_Handles[1] and m_ColliderArray[2] read the last element, so the
    // defaults must reach the end of both arrays.
    Human* human = CreateHuman(nullptr, nullptr, 2, 3, alloc);
    ASSERT_NE(human, nullptr);
    float sum = 0.0f;
    for (int b = 0; b < kLastBone; ++b)
    {
        EXPECT_EQ(human->m_HumanBoneIndex[b], -1);
        EXPECT_EQ(human->m_ColliderIndex[b], -1);
        sum += human->m_HumanBoneMass[b];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    EXPECT_NEAR(human->m_HumanBoneMass[kChest], 24.0f / 82.5f, 1e-6);
    EXPECT_EQ(human->m_Scale, 1.0f);
    EXPECT_EQ(human->m_ArmStretch, 0.05f);
    EXPECT_EQ(human->m_Handles[1].m_ID, 0xFFFFFFFFu);
    EXPECT_EQ(human->m_ColliderArray[2].m_Type, 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(human->m_ColliderArray.Get()) % 16, 0u);
    DestroyHuman(human, alloc);
    DestroyHuman(nullptr, alloc);
    // Moves the point of failure with the budget: for 0, 1 and 2 CreateHuman must give null and
    // not a half-built human.
    for (long budget = 0; budget < 3; ++budget)
    {
        alloc.SetBudget(budget);
        EXPECT_EQ(CreateHuman(nullptr, nullptr, 2, 3, alloc), nullptr);
    }
    alloc.SetBudget(-1);
}

TEST(Human, ZeroMusclesGiveTheSetUpPoseAndMusclesRoundTrip)
{
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc);
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(ref.skeleton, alloc);
    skeleton::SkeletonPoseCopy(ref.setup, local);
    // The hips node gets a rotation no muscle reaches.
    local->m_X[1 + kHips].q = kinetratest::AxisAngle(0, 1, 0, 30.0f);

    // Zero muscles put every bone at the zero point of its axes: the set-up
    // rotation itself where the bone's row has no pre-rotation.
    HumanPose zero;
    // Written over the copied pose in place: a node that no muscle drives keeps what local held,
    // which the hips check further down relies on.
    Human2SkeletonPose(ref.human, &zero, local);
    HumanPose read;
    // A muscle the conversion failed to write would stay at 9 and fail the check for 0; starting
    // from 0 would hide it.
    for (float& v : read.m_DoFArray)
        v = 9.0f;
    Skeleton2HumanPose(ref.human, local, &read);
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_NEAR(read.m_DoFArray[m], 0.0f, 1e-5) << MuscleName(m);
    int plain = 0;
    for (int32_t b = 1; b < kLastBone; ++b)
    {
        const float* pre = HumanGetAxesInfo(b).m_PreQ;
        if (pre[0] != 0.0f || pre[1] != 0.0f || pre[2] != 0.0f)
            continue;
        ++plain;
        // Node 0 sits above the hips, so bone b is at node 1 + b here. The dot product is compared
        // without its sign because q and -q are the same rotation.
        const math::float4 a = local->m_X[1 + b].q, e = ref.setup->m_X[1 + b].q;
        EXPECT_NEAR(std::fabs(math::dot4(a, e)), 1.0f, 1e-6) << BoneName(uint32_t(b));
    }
    EXPECT_EQ(plain, 14);
    EXPECT_NEAR(local->m_X[1 + kHips].q.y, kinetratest::AxisAngle(0, 1, 0, 30.0f).y, 1e-7);

    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    HumanPose pose, back;
    for (float& v : pose.m_DoFArray)
        v = u(rng);
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = u(rng);
        pose.m_RightHandPose.m_DoFArray[i] = u(rng);
    }
    Human2SkeletonPose(ref.human, &pose, local);
    Skeleton2HumanPose(ref.human, local, &back);
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_NEAR(back.m_DoFArray[m], pose.m_DoFArray[m], 3e-5) << MuscleName(m);
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[i], pose.m_LeftHandPose.m_DoFArray[i], 3e-5) << i;
        EXPECT_NEAR(back.m_RightHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i], 3e-5) << i;
    }

    // One bone at a time: only that bone's muscles move.
    HumanPose single;
    Skeleton2HumanPose(ref.human, local, &single, kLeftLowerArm);
    // single starts at zero. Muscle 39 belongs to the requested bone and is filled, while 36, on
    // the upper arm, stays exactly 0 although the skeleton was posed with a random value there.
    EXPECT_NEAR(single.m_DoFArray[39], pose.m_DoFArray[39], 3e-5);
    EXPECT_EQ(single.m_DoFArray[36], 0.0f);
    skeleton::DestroySkeletonPose(local, alloc);
}

TEST(Human, MissingOptionalBonesKeepTheirMusclesAndFoldIntoNeighbours)
{
    struct Case
    {
        uint32_t missing;
        int32_t to, from;
        // Share of the missing bone's muscle that is added to the neighbour's. For the left
        // shoulder, 34 holds 0.35, so 36 ends at 0.2 + 0.15 * 0.35 = 0.2525.
        float factor;
    } cases[] = {
        {1u << kNeck, 9, 6, 1.0f},           {1u << kNeck, 11, 8, 1.0f},
        {1u << kChest, 0, 3, 1.0f},          {1u << kChest, 2, 5, 1.0f},
        {1u << kLeftShoulder, 36, 34, 0.15f}, {1u << kLeftShoulder, 37, 35, 0.28125f},
        {1u << kRightShoulder, 45, 43, 0.15f}, {1u << kRightShoulder, 46, 44, 0.28125f},
    };
    for (const Case& c : cases)
    {
        TestAllocator alloc;
        ReferenceHumanoid ref(alloc, c.missing);
        HumanPose pose;
        for (int m = 0; m < kLastDoF; ++m)
            pose.m_DoFArray[m] = 0.01f * float(m + 1);
        // A missing bone's muscles are not read from the skeleton.
        Skeleton2HumanPose(ref.human, ref.setup, &pose);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[c.from], 0.01f * float(c.from + 1));
        // The read above has replaced this muscle with the set-up pose's value; a known 0.2 gives
        // the sum a fixed starting point.
        pose.m_DoFArray[c.to] = 0.2f;
        HumanPoseAdjustForMissingBones(ref.human, &pose);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[c.to], 0.2f + c.factor * 0.01f * float(c.from + 1)) << c.to;
        // The source is cleared once folded, so folding the same pose again adds nothing more.
        EXPECT_EQ(pose.m_DoFArray[c.from], 0.0f);
    }
    // A complete human folds nothing.
    TestAllocator alloc;
    ReferenceHumanoid ref(alloc);
    HumanPose pose;
    // Muscle 6 is one that the neck case folds into 9. With the neck present it must stay put.
    pose.m_DoFArray[6] = 0.5f;
    HumanPoseAdjustForMissingBones(ref.human, &pose);
    EXPECT_EQ(pose.m_DoFArray[6], 0.5f);
}
