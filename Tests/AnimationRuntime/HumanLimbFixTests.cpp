// The limb-chain corrections and the twist spread on the reference humanoid.
// What each must keep (the lower bone's orientation under the upper bone's
// parent, the upper bone's direction, every joint position) and what each
// must remove (a lower arm's left-right turn, a hand's twist) are measured in
// double: chain products with GLM, and the twist and swing of a rotation
// split as swing ⊗ twist from its w and x.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Human/HumanLimbFix.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using namespace kinetratest;
using math::float4;
using math::float4Make;

constexpr double kToDegrees = 180.0 / 3.14159265358979323846;

// A local rotation given by raw angles (degrees) in the bone's axes frame,
// swing after twist, whatever the muscles allow.
float4 AxesAngles(const math::Axes& a, double twist, double leftRight, double bend)
{
    const glm::dvec3 t = glm::tan(glm::dvec3(twist, leftRight, bend) * (0.5 / kToDegrees));
    const glm::dquat r = glm::normalize(glm::dquat(1.0, 0.0, t.y, t.z)) * glm::normalize(glm::dquat(1.0, t.x, 0.0, 0.0));
    return F4(glm::normalize(QD(a.m_PreQ) * r * glm::conjugate(QD(a.m_PostQ))));
}

class HumanLimbFix : public testing::Test
{
protected:
    void SetUp() override
    {
        local = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        work = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        skeleton::SkeletonPoseCopy(rig.setup, local);
    }
    void TearDown() override
    {
        skeleton::DestroySkeletonPose(work, alloc);
        skeleton::DestroySkeletonPose(local, alloc);
    }
    int32_t Node(int32_t bone) const { return rig.human->m_HumanBoneIndex[bone]; }
    const math::Axes& AxesOf(int32_t bone) const { return NodeAxesOf(rig.skeleton, Node(bone)); }
    void Turn(int32_t bone, double twist, double leftRight, double bend)
    {
        local->m_X[Node(bone)].q = AxesAngles(AxesOf(bone), twist, leftRight, bend);
    }
    SplitD SplitOf(int32_t bone) const { return SplitAxesRotationD(AxesOf(bone), local->m_X[Node(bone)].q); }

    // What a correction of the chain upper..lower must keep.
    struct Kept
    {
        glm::dquat lowerUnderParent;
        glm::dvec3 upperDirection;
        PoseD global;
    };
    Kept Measure(int32_t upperBone, int32_t lowerBone) const
    {
        const PoseD l = ToD(local);
        const int32_t upper = Node(upperBone);
        glm::dquat q(1, 0, 0, 0);
        for (int32_t n = Node(lowerBone); n != rig.skeleton->m_Node[upper].m_ParentId; n = rig.skeleton->m_Node[n].m_ParentId)
            q = l[size_t(n)].q * q;
        const glm::dquat frame = l[size_t(upper)].q * QD(AxesOf(upperBone).m_PostQ);
        return {q, frame * glm::dvec3(1, 0, 0), GlobalD(rig.skeleton, l)};
    }
    void ExpectKept(const Kept& before, int32_t upperBone, int32_t lowerBone, const char* what) const
    {
        const Kept after = Measure(upperBone, lowerBone);
        EXPECT_LT(AngleDegrees(after.lowerUnderParent, before.lowerUnderParent), 0.01) << what;
        EXPECT_LT(std::acos(std::min(1.0, glm::dot(after.upperDirection, before.upperDirection))) * kToDegrees, 0.01) << what;
        for (size_t i = 0; i < before.global.size(); ++i)
            EXPECT_LT(glm::length(after.global[i].t - before.global[i].t), 2e-6) << what << " node " << i;
        for (uint32_t i = 0; i < local->m_Count; ++i)
            for (float v : {local->m_X[i].q.x, local->m_X[i].q.y, local->m_X[i].q.z, local->m_X[i].q.w})
                EXPECT_TRUE(std::isfinite(v)) << what << " node " << i;
    }

    TestAllocator alloc;
    ReferenceHumanoid rig{alloc};
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* work = nullptr;
};

TEST_F(HumanLimbFix, MidCorrectionMovesTheLowerLimbsLeftRightTurnIntoUpperTwist)
{
    // Each pass removes a share of the turn that falls as the joint bends
    // further: within ten passes an elbow or knee bent up to about 70 degrees
    // gets below the tolerance, one bent 80 to 90 degrees only part way.
    struct Case
    {
        int32_t upper, middle;
        double upperTurn[3], middleTurn[3];  // twist, left-right, bend
        double left;                         // degrees of left-right at most after
    };
    const Case cases[] = {
        {kLeftUpperArm, kLeftLowerArm, {20, -30, 40}, {15, 25, 60}, 0.1},
        {kRightUpperArm, kRightLowerArm, {-10, 40, -20}, {-30, -35, 80}, 3.0},
        {kLeftUpperLeg, kLeftLowerLeg, {5, 10, -50}, {0, 20, 70}, 0.1},
        {kRightUpperLeg, kRightLowerLeg, {-25, -15, 30}, {10, -12, 90}, 1.5},
    };
    for (const Case& c : cases)
    {
        skeleton::SkeletonPoseCopy(rig.setup, local);
        Turn(c.upper, c.upperTurn[0], c.upperTurn[1], c.upperTurn[2]);
        Turn(c.middle, c.middleTurn[0], c.middleTurn[1], c.middleTurn[2]);
        const Kept before = Measure(c.upper, c.middle);
        const double twistBefore = SplitOf(c.upper).twist;
        HumanFixMidDoF(rig.human, local, work, c.upper, c.middle, 0.1f, 10);
        ExpectKept(before, c.upper, c.middle, BoneName(uint32_t(c.middle)));
        // The turn the lower bone has no muscle for is gone, and the upper
        // bone took it as twist.
        EXPECT_LT(std::fabs(SplitOf(c.middle).leftRight), c.left) << BoneName(uint32_t(c.middle));
        EXPECT_GT(std::fabs(SplitOf(c.upper).twist - twistBefore), 5.0) << BoneName(uint32_t(c.middle));
    }
}

TEST_F(HumanLimbFix, EndCorrectionMovesHandAndFootTwistIntoTheLowerLimb)
{
    struct Case
    {
        int32_t middle, end;
        double middleTurn[3], endTurn[3];
    };
    const Case cases[] = {
        {kLeftLowerArm, kLeftHand, {10, 0, 50}, {40, 20, -30}},
        {kRightLowerArm, kRightHand, {-20, 0, 30}, {-55, -10, 40}},
        {kLeftLowerLeg, kLeftFoot, {0, 0, 60}, {30, 15, -20}},
        {kRightLowerLeg, kRightFoot, {5, 0, 45}, {-35, -20, 25}},
    };
    for (const Case& c : cases)
    {
        skeleton::SkeletonPoseCopy(rig.setup, local);
        Turn(c.middle, c.middleTurn[0], c.middleTurn[1], c.middleTurn[2]);
        Turn(c.end, c.endTurn[0], c.endTurn[1], c.endTurn[2]);
        const Kept before = Measure(c.middle, c.end);
        HumanFixEndDoF(rig.human, local, work, c.middle, c.end, 0.1f, 5);
        ExpectKept(before, c.middle, c.end, BoneName(uint32_t(c.end)));
        EXPECT_LT(std::fabs(SplitOf(c.end).twist), 0.1) << BoneName(uint32_t(c.end));
    }
}

// One pass is the neutral restart alone: both bones at their zero-muscle
// rotations, the middle bone turned so the end bone is back where it was and
// swung back to its own direction, the end bone taking what is left. Rebuilt
// here in double from the description of that pass.
TEST_F(HumanLimbFix, EndCorrectionWithOnePassIsTheNeutralRestart)
{
    Turn(kLeftLowerArm, 12, 0, 55);
    Turn(kLeftHand, 50, 25, -35);
    const math::Axes& am = AxesOf(kLeftLowerArm);
    const math::Axes& ae = AxesOf(kLeftHand);
    const glm::dquat saved = QD(local->m_X[Node(kLeftLowerArm)].q);
    const glm::dquat target = saved * QD(local->m_X[Node(kLeftHand)].q);
    const glm::dquat neutralM = glm::normalize(QD(am.m_PreQ) * glm::conjugate(QD(am.m_PostQ)));
    const glm::dquat neutralE = glm::normalize(QD(ae.m_PreQ) * glm::conjugate(QD(ae.m_PostQ)));
    glm::dquat m = glm::normalize(target * glm::conjugate(neutralM * neutralE) * neutralM);
    const glm::dvec3 e = saved * QD(am.m_PostQ) * glm::dvec3(1, 0, 0);
    const glm::dvec3 f = m * QD(am.m_PostQ) * glm::dvec3(1, 0, 0);
    const glm::dvec3 c = glm::cross(f, e);
    m = glm::normalize(glm::normalize(glm::dquat(1.0 + glm::dot(e, f), c.x, c.y, c.z)) * m);
    const glm::dquat end = glm::normalize(glm::conjugate(m) * target);

    HumanFixEndDoF(rig.human, local, work, kLeftLowerArm, kLeftHand, 0.05f, 1);
    EXPECT_LT(AngleDegrees(QD(local->m_X[Node(kLeftLowerArm)].q), m), 1e-3);
    EXPECT_LT(AngleDegrees(QD(local->m_X[Node(kLeftHand)].q), end), 1e-3);
}

TEST_F(HumanLimbFix, CorrectionsBelowToleranceLeaveThePoseUntouched)
{
    Turn(kLeftUpperArm, 10, 20, 30);
    Turn(kLeftLowerArm, 8, 0.05, 40);  // 0.05 degree left-right
    Turn(kLeftHand, 0.04, 10, 20);     // 0.04 degree twist
    std::vector<math::xform> before(local->m_X.Get(), local->m_X.Get() + local->m_Count);
    HumanFixMidDoF(rig.human, local, work, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
    HumanFixEndDoF(rig.human, local, work, kLeftLowerArm, kLeftHand, 0.1f, 5);
    EXPECT_EQ(std::memcmp(before.data(), local->m_X.Get(), before.size() * sizeof(math::xform)), 0);
}

// The generic rig laid straight along +X has identity axes, so a local half
// turn is a half turn in the axes frame with w exactly 0, which the splits
// must read with a tiny w instead of dividing by zero.
TEST(HumanLimbFixHalfTurn, IsReadWithATinyWAndStaysFinite)
{
    TestAllocator alloc;
    GenericRig rig(alloc, 0.0f, 0.0f);
    Human* human = CreateHuman(rig.skeleton, rig.local, 0, 0, alloc);
    human->m_HumanBoneIndex[kLeftUpperArm] = GenericRig::kA;
    human->m_HumanBoneIndex[kLeftLowerArm] = GenericRig::kB;
    human->m_HumanBoneIndex[kLeftHand] = GenericRig::kC;
    skeleton::SkeletonPose* work = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
    const auto finite = [&] {
        for (uint32_t i = 0; i < rig.local->m_Count; ++i)
            for (float v : {rig.local->m_X[i].q.x, rig.local->m_X[i].q.y, rig.local->m_X[i].q.z, rig.local->m_X[i].q.w})
                if (!std::isfinite(v))
                    return false;
        return true;
    };
    const auto underA = [&](int32_t node) {
        glm::dquat q(1, 0, 0, 0);
        for (int32_t n = node; n != GenericRig::kRoot; n = rig.skeleton->m_Node[n].m_ParentId)
            q = QD(rig.local->m_X[n].q) * q;
        return q;
    };
    struct Case
    {
        const char* what;
        int32_t node;
        float4 q;
    };
    const Case cases[] = {{"left-right half turn", GenericRig::kB, float4Make(0, 1, 0, 0)},
                          {"twist half turn", GenericRig::kC, float4Make(1, 0, 0, 0)}};
    for (const Case& c : cases)
    {
        skeleton::SkeletonPoseCopy(rig.global, rig.local);  // straight, identity rotations
        rig.local->m_X[c.node].q = c.q;
        const glm::dquat kept = underA(c.node);
        if (c.node == GenericRig::kB)
            HumanFixMidDoF(human, rig.local, work, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
        else
            HumanFixEndDoF(human, rig.local, work, kLeftLowerArm, kLeftHand, 0.1f, 5);
        EXPECT_TRUE(finite()) << c.what;
        EXPECT_LT(AngleDegrees(underA(c.node), kept), 0.01) << c.what;
    }
    skeleton::DestroySkeletonPose(work, alloc);
    DestroyHuman(human, alloc);
}

TEST_F(HumanLimbFix, TwistSolveHandsEachUpperBonesShareDown)
{
    // Twist on every upper and lower limb bone, with some bend.
    const int32_t limbs[] = {kLeftUpperArm, kLeftLowerArm, kRightUpperArm, kRightLowerArm,
                             kLeftUpperLeg, kLeftLowerLeg, kRightUpperLeg, kRightLowerLeg};
    // lowerOnly leaves the upper bones untwisted.
    const auto pose = [&](bool lowerOnly) {
        skeleton::SkeletonPoseCopy(rig.setup, local);
        double twist = 30;
        for (size_t i = 0; i < 8; ++i)
        {
            Turn(limbs[i], lowerOnly && i % 2 == 0 ? 0.0 : twist, 0, 25);
            twist = -twist * 0.8;
        }
        Turn(kLeftHand, 0, 10, 20);
        Turn(kRightFoot, 0, -10, 15);
    };
    Human* human = rig.human;

    // Shares of 1 keep everything.
    human->m_ArmTwist = human->m_ForeArmTwist = human->m_UpperLegTwist = human->m_LegTwist = 1.0f;
    pose(false);
    const PoseD start = ToD(local);
    TwistSolve(human, local, work);
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_LT(AngleDegrees(QD(local->m_X[i].q), start[i].q), 1e-3) << i;

    // Shares of 0: each bone's twist goes to the bone below it, the lower
    // pair first, so the upper bones end untwisted and the lower bones carry
    // what the upper ones had; joints and the hands' and feet's orientations
    // stay.
    human->m_ArmTwist = human->m_ForeArmTwist = human->m_UpperLegTwist = human->m_LegTwist = 0.0f;
    for (bool lowerOnly : {false, true})
    {
        pose(lowerOnly);
        const PoseD before = GlobalD(rig.skeleton, ToD(local));
        TwistSolve(human, local, work);
        const PoseD after = GlobalD(rig.skeleton, ToD(local));
        for (size_t i = 0; i < 8; ++i)
            if (i % 2 == 0 || lowerOnly)
            {
                EXPECT_LT(std::fabs(SplitOf(limbs[i]).twist), 0.01) << BoneName(uint32_t(limbs[i])) << lowerOnly;
            }
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_LT(glm::length(after[i].t - before[i].t), 2e-6) << i;
        for (int32_t bone : {int32_t(kLeftHand), int32_t(kRightHand), int32_t(kLeftFoot), int32_t(kRightFoot)})
            EXPECT_LT(AngleDegrees(after[size_t(Node(bone))].q, before[size_t(Node(bone))].q), 0.01) << BoneName(uint32_t(bone));
    }

    // Upper bones twisted alone, the lower bones straight under them as in the
    // T-pose, so both twist about one line: the lower pair runs first (and
    // finds nothing to move), then each lower bone takes all its upper bone's
    // twist and keeps it.
    skeleton::SkeletonPoseCopy(rig.setup, local);
    for (size_t i = 0; i < 8; i += 2)
        Turn(limbs[i], 20.0 + 5.0 * double(i), 0, 0);
    double upperTwist[8];
    for (size_t i = 0; i < 8; i += 2)
        upperTwist[i] = SplitOf(limbs[i]).twist;
    TwistSolve(human, local, work);
    for (size_t i = 0; i < 8; i += 2)
    {
        EXPECT_LT(std::fabs(SplitOf(limbs[i]).twist), 0.01) << BoneName(uint32_t(limbs[i]));
        EXPECT_NEAR(SplitOf(limbs[i + 1]).twist, upperTwist[i], 0.01) << BoneName(uint32_t(limbs[i + 1]));
    }

    // The defaults keep half: an upper limb bone, corrected last in its
    // limb, ends with half the twist it had.
    human->m_ArmTwist = human->m_ForeArmTwist = human->m_UpperLegTwist = human->m_LegTwist = 0.5f;
    pose(false);
    const double upperArm = SplitOf(kLeftUpperArm).twist, upperLeg = SplitOf(kRightUpperLeg).twist;
    TwistSolve(human, local, work);
    EXPECT_NEAR(SplitOf(kLeftUpperArm).twist, 0.5 * upperArm, 0.01);
    EXPECT_NEAR(SplitOf(kRightUpperLeg).twist, 0.5 * upperLeg, 0.01);
}
}  // namespace
