// The humanoid IK pass on the reference humanoid: look-at arcs against GLM's
// shortest-arc rotation in double, goals reached and rotated, weights
// clamped, the look-at steps turning the head and eyes toward the target, and
// the mass-weighted pose quality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtx/quaternion.hpp>

#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using math::float4;
using math::float4Make;
using kinetratest::ReferenceHumanoid;
using kinetratest::TestAllocator;

glm::dvec3 D3(const float4& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}

float4 F4(const glm::dvec3& v)
{
    return float4Make(float(v.x), float(v.y), float(v.z), 0.0f);
}

double AngleBetween(const glm::dvec3& a, const glm::dvec3& b)
{
    return std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0, 1.0));
}

TEST(HumanIK, LookAtDeltaIsTheShortestArcFromTheLookPointToTheTarget)
{
    struct Case
    {
        glm::dvec3 pivot, origin, axis, target;
        double angle;  // of the looking frame about (0.3, 1, 0.2)
        float weight;
    };
    const Case cases[] = {
        {{0, 1.5, 0}, {0, 1.65, 0.05}, {0, 1, 0}, {1, 1.7, 2}, 0.4, 1.0f},
        {{0, 1.5, 0}, {0, 1.65, 0.05}, {0, 1, 0}, {-2, 0.5, 1}, -1.1, 1.0f},
        {{0.2, 1.6, 0}, {0.2, 1.6, 0}, {-1, 0, 0}, {0, 1.5, 3}, 2.0, 1.0f},
        {{0, 1.5, 0}, {0, 1.65, 0.05}, {0, 1, 0}, {1, 1.7, 2}, 0.4, 0.3f},
    };
    for (const Case& c : cases)
    {
        const glm::dquat frame = glm::angleAxis(c.angle, glm::normalize(glm::dvec3(0.3, 1, 0.2)));
        const float4 q = float4Make(float(frame.x), float(frame.y), float(frame.z), float(frame.w));
        const float4 d = GetLookAtDeltaQ(F4(c.pivot), F4(c.origin), q, F4(c.axis), F4(c.target), c.weight);
        // GLM in double: the look point, then the arc that carries it onto the target.
        const glm::dvec3 look = c.origin - frame * (c.axis * glm::length(c.target - c.origin));
        glm::dquat arc = glm::rotation(glm::normalize(look - c.pivot), glm::normalize(c.target - c.pivot));
        arc = glm::normalize(glm::dquat(arc.w, arc.x * c.weight, arc.y * c.weight, arc.z * c.weight));
        const double s = arc.w * d.w < 0 ? -1 : 1;
        EXPECT_NEAR(d.x, s * arc.x, 1e-5) << c.target.x;
        EXPECT_NEAR(d.y, s * arc.y, 1e-5) << c.target.x;
        EXPECT_NEAR(d.z, s * arc.z, 1e-5) << c.target.x;
        EXPECT_NEAR(d.w, s * arc.w, 1e-5) << c.target.x;
        if (c.weight == 1.0f)
        {
            const glm::dquat g(d.w, d.x, d.y, d.z);
            EXPECT_LT(AngleBetween(g * (look - c.pivot), c.target - c.pivot), 1e-3);
        }
    }
    // A target on the pivot, or a look point on it: no direction, no turn.
    const float4 up = float4Make(0, 1, 0, 0), identity = float4Make(0, 0, 0, 1);
    const float4 onPivot = GetLookAtDeltaQ(float4Make(0, 1.5f, 0, 0), float4Make(0, 1.6f, 0, 0), identity, up, float4Make(0, 1.5f, 0, 0), 1);
    EXPECT_EQ(onPivot.w, 1.0f);
    const float4 lookOnPivot = GetLookAtDeltaQ(float4Make(0, 0, 0, 0), float4Make(0, 0, 0, 0), identity, up, float4Make(0, 0, 0, 0), 1);
    EXPECT_EQ(lookOnPivot.w, 1.0f);
}

class HumanIKSolve : public testing::Test
{
protected:
    void SetUp() override
    {
        local = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        global = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        work = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        Reset();
    }
    // Back to the T-pose.
    void Reset()
    {
        skeleton::SkeletonPoseCopy(rig.setup, local);
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    }
    void TearDown() override
    {
        skeleton::DestroySkeletonPose(work, alloc);
        skeleton::DestroySkeletonPose(global, alloc);
        skeleton::DestroySkeletonPose(local, alloc);
    }
    void Solve(const HumanPose& pose)
    {
        FullBodySolve(rig.human, &pose, local, global, work);
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    }
    int32_t Node(int32_t bone) const { return rig.human->m_HumanBoneIndex[bone]; }
    float4 FrameQ(int32_t node) const
    {
        const int32_t axes = rig.skeleton->m_Node[node].m_AxesId;
        return math::quatNormalize(math::quatMul(global->m_X[node].q, rig.skeleton->m_AxesArray[axes].m_PostQ));
    }
    // The head looks along the negative y of its frame.
    glm::dvec3 HeadLook() const
    {
        const float4 f = FrameQ(Node(kHead));
        return -D3(math::quatMulVec(f, float4Make(0, 1, 0, 0)));
    }
    bool AllFinite() const
    {
        for (uint32_t i = 0; i < local->m_Count; ++i)
        {
            const math::xform& x = local->m_X[i];
            for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
                if (!std::isfinite(v))
                    return false;
        }
        return true;
    }

    TestAllocator alloc;
    ReferenceHumanoid rig{alloc};
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
    skeleton::SkeletonPose* work = nullptr;
};

TEST_F(HumanIKSolve, GoalsAreReachedWithWeightsClampedAndRotationsTaken)
{
    struct Case
    {
        int goal;
        glm::dvec3 offset;  // from the end bone's T-pose position
        float weight;
    };
    const Case cases[] = {
        {2, {0.2, -0.2, 0.2}, 1.0f},    // left hand in, forward and down
        {3, {-0.2, 0.2, 0.2}, 4.0f},    // right hand up: a weight above 1 acts as 1
        {0, {0.0, 0.25, 0.2}, 1.0f},    // left foot lifted
        {1, {-0.05, 0.15, -0.2}, 1.0f}, // right foot back
    };
    const int32_t ends[4] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
    for (const Case& c : cases)
    {
        Reset();
        const int32_t end = Node(ends[c.goal]);
        const glm::dvec3 goal = D3(global->m_X[end].t) + c.offset;
        HumanPose pose;
        pose.m_GoalArray[c.goal].m_X.t = F4(goal);
        pose.m_GoalArray[c.goal].m_WeightT = c.weight;
        Solve(pose);
        EXPECT_LT(glm::length(D3(global->m_X[end].t) - goal), 2e-3) << c.goal;
        EXPECT_TRUE(AllFinite());
    }
    Reset();

    // A rotation weight of 1 gives the end bone's frame the goal rotation.
    HumanPose pose;
    const glm::dquat turn = glm::angleAxis(0.6, glm::normalize(glm::dvec3(0.2, 1, -0.3)));
    const float4 wanted = math::quatNormalize(math::quatMul(float4Make(float(turn.x), float(turn.y), float(turn.z), float(turn.w)),
                                                            FrameQ(Node(kRightHand))));
    pose.m_GoalArray[3].m_X.q = wanted;
    pose.m_GoalArray[3].m_WeightR = 1.0f;
    Solve(pose);
    EXPECT_NEAR(std::fabs(math::dot4(FrameQ(Node(kRightHand)), wanted)), 1.0f, 1e-5f);

    // A goal turned about the hand's own axis: the hand has no twist muscle,
    // so the forearm takes the twist and the hand keeps the goal rotation.
    Reset();
    const int32_t hand = Node(kLeftHand);
    const math::Axes& axes = rig.skeleton->m_AxesArray[rig.skeleton->m_Node[hand].m_AxesId];
    const float4 twisted = math::quatNormalize(math::quatMul(FrameQ(hand), kinetratest::AxisAngle(1, 0, 0, 70.0f)));
    const float4 handAlone = math::quatNormalize(math::quatMul(math::quatConj(global->m_X[rig.skeleton->m_Node[hand].m_ParentId].q),
                                                               math::quatMul(twisted, math::quatConj(axes.m_PostQ))));
    const double twistAlone = kinetratest::SplitAxesRotationD(axes, handAlone).twist;
    HumanPose twistGoal;
    twistGoal.m_GoalArray[2].m_X.q = twisted;
    twistGoal.m_GoalArray[2].m_WeightR = 1.0f;
    Solve(twistGoal);
    EXPECT_NEAR(std::fabs(math::dot4(FrameQ(hand), twisted)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(twistAlone), 70.0, 0.5);
    EXPECT_LT(std::fabs(kinetratest::SplitAxesRotationD(axes, local->m_X[hand].q).twist), 5.0);

    // Zero and NaN weights change nothing.
    Reset();
    HumanPose idle;
    idle.m_GoalArray[2].m_X.t = float4Make(5, 5, 5, 0);
    idle.m_GoalArray[2].m_WeightT = std::numeric_limits<float>::quiet_NaN();
    idle.m_GoalArray[1].m_WeightR = -1.0f;
    idle.m_LookAtPosition = float4Make(3, 1, 3, 0);
    Solve(idle);
    for (uint32_t i = 0; i < local->m_Count; ++i)
        EXPECT_EQ(math::dot4(local->m_X[i].q, rig.setup->m_X[i].q), math::dot4(rig.setup->m_X[i].q, rig.setup->m_X[i].q)) << i;
}

TEST_F(HumanIKSolve, LookAtTurnsBodyHeadAndEyesTowardTheTarget)
{
    const glm::dvec3 head = D3(global->m_X[Node(kHead)].t);
    const glm::dvec3 forward = HeadLook();
    // A target ahead, up and to one side of where the head looks.
    const glm::dvec3 side = glm::normalize(glm::cross(forward, glm::dvec3(0, 1, 0)));
    const glm::dvec3 target = head + 2.0 * forward + 0.8 * side + glm::dvec3(0, 0.4, 0);
    const double before = AngleBetween(forward, target - head);

    HumanPose pose;
    pose.m_LookAtPosition = F4(target);
    pose.m_LookAtWeight = float4Make(0.0f, 1.0f, 1.0f, 1.0f);
    Solve(pose);
    const double after = AngleBetween(HeadLook(), target - D3(global->m_X[Node(kHead)].t));
    EXPECT_LT(after, 0.2 * before);
    // The spine and chest both turned.
    EXPECT_LT(math::dot4(local->m_X[Node(kSpine)].q, rig.setup->m_X[Node(kSpine)].q), 0.99999f);
    EXPECT_LT(math::dot4(local->m_X[Node(kChest)].q, rig.setup->m_X[Node(kChest)].q), 0.99999f);
    // Each eye's x axis points at the target.
    for (int32_t bone : {int32_t(kLeftEye), int32_t(kRightEye)})
    {
        const int32_t eye = Node(bone);
        const glm::dvec3 x = D3(math::quatMulVec(FrameQ(eye), float4Make(1, 0, 0, 0)));
        EXPECT_LT(AngleBetween(x, target - D3(global->m_X[eye].t)), 1e-3) << bone;
    }

    // A clamp weight pulls the target toward the head's forward direction, so
    // the head turns less.
    Reset();
    pose.m_LookAtWeight = float4Make(1.0f, 0.0f, 1.0f, 0.0f);
    Solve(pose);
    const double clamped = AngleBetween(HeadLook(), forward);
    Reset();
    pose.m_LookAtWeight = float4Make(0.0f, 0.0f, 1.0f, 0.0f);
    Solve(pose);
    EXPECT_LT(clamped, AngleBetween(HeadLook(), forward));

    // A target on the head itself, and on the eyes: finite poses.
    for (int32_t bone : {int32_t(kHead), int32_t(kLeftEye), int32_t(kSpine)})
    {
        Reset();
        pose.m_LookAtPosition = global->m_X[Node(bone)].t;
        pose.m_LookAtWeight = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
        Solve(pose);
        EXPECT_TRUE(AllFinite()) << bone;
    }
}

TEST(HumanIK, HierarchicMassAndPoseQuality)
{
    float mass[kLastBone];
    EXPECT_FLOAT_EQ(ComputeHierarchicMass(kHips, mass), 82.5f);
    EXPECT_FLOAT_EQ(mass[kLeftUpperLeg], 10 + 4 + 0.8f + 0.2f);
    EXPECT_FLOAT_EQ(mass[kChest], 24 + 1 + 4 + 2 * (0.5f + 2 + 1.5f + 0.5f));
    EXPECT_FLOAT_EQ(mass[kLeftEye], 0.0f);

    HumanPose pose;
    EXPECT_FLOAT_EQ(DeltaPoseQuality(pose, 0.1f), 1.0f);
    for (float& m : pose.m_DoFArray)
        m = 0.05f;
    EXPECT_NEAR(DeltaPoseQuality(pose, 0.1f), 0.5f, 1e-6f);
    for (float& m : pose.m_DoFArray)
        m = -0.2f;
    EXPECT_FLOAT_EQ(DeltaPoseQuality(pose, 0.1f), 0.0f);
    // One muscle out of tolerance costs its bone's share of the mass: the
    // chest's front-back muscle (bone mass 45.0 of a total over all 52).
    HumanPose one;
    one.m_DoFArray[3] = 1.0f;
    double total = 0;
    for (int k = 0; k < kLastDoF; ++k)
        total += mass[BoneFromMuscle(k)];
    EXPECT_NEAR(DeltaPoseQuality(one, 0.1f), 1.0 - mass[kChest] / total, 1e-6);
}
}  // namespace
