// Retargeting on the reference humanoid. Muscles to skeleton is checked
// against a rebuild in double (GLM products, the axes rotation of each bone's
// muscles, the mass centre and body orientation written out again), with
// and without optional bones, with a second pose and with translation
// degrees of freedom. Skeleton to muscles is checked by round trips: poses
// the muscles can express come back as the same muscles, root and joints,
// goals land where the source's hands and feet are, and a source with
// rotations outside the muscle model keeps its joints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/AnimationRuntime/Human/HumanLimbFix.h"
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using namespace kinetratest;
using math::float4;
using math::float4Make;
using math::operator+;
using math::operator*;

constexpr uint32_t kOptionalBones = (1u << kChest) | (1u << kNeck) | (1u << kLeftShoulder) | (1u << kLeftToes) | (1u << kLeftEye) |
                                    (1u << kRightEye) | (1u << kJaw);

glm::dquat RandomRotation(std::mt19937& rng, double maxDegrees)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const glm::dvec3 axis = glm::normalize(glm::dvec3(u(rng), u(rng), u(rng)) + glm::dvec3(0, 0, 1e-3));
    return glm::angleAxis(glm::radians(maxDegrees * u(rng)), axis);
}

// Muscles inside the model's range, fingers too, and a body root above the
// ground.
HumanPose RandomPose(std::mt19937& rng, double spread)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    HumanPose pose;
    for (float& m : pose.m_DoFArray)
        m = float(spread) * u(rng);
    for (hand::HandPose* h : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
        for (float& m : h->m_DoFArray)
            m = float(spread) * u(rng);
    pose.m_RootX.t = float4Make(0.3f * u(rng), 1.0f + 0.1f * u(rng), 0.3f * u(rng), 0.0f);
    pose.m_RootX.q = F4(RandomRotation(rng, 60));
    for (HumanGoal& g : pose.m_GoalArray)
    {
        g.m_X.t = float4Make(u(rng), u(rng), u(rng), 0.0f);
        g.m_X.q = F4(RandomRotation(rng, 90));
    }
    return pose;
}

class HumanRetarget : public testing::Test
{
protected:
    struct Poses
    {
        skeleton::SkeletonPose *local, *global, *S, *G, *L, *W;
    };

    void SetUp() override { Use(0); }
    void TearDown() override { Release(); }
    void Use(uint32_t missing)
    {
        Release();
        rig = std::make_unique<ReferenceHumanoid>(alloc, missing);
        for (skeleton::SkeletonPose** p : {&p_.local, &p_.global, &p_.S, &p_.G, &p_.L, &p_.W})
            *p = skeleton::CreateSkeletonPose(rig->skeleton, alloc);
    }
    void Release()
    {
        if (!rig)
            return;
        for (skeleton::SkeletonPose* p : {p_.local, p_.global, p_.S, p_.G, p_.L, p_.W})
            skeleton::DestroySkeletonPose(p, alloc);
        rig.reset();
    }
    Human* H() const { return rig->human; }
    int32_t Node(int32_t bone) const { return H()->m_HumanBoneIndex[bone]; }

    // Muscles to skeleton, written out in double.
    PoseD RetargetToD(const HumanPose& in, const math::xform& xf) const
    {
        const Human* h = H();
        const skeleton::Skeleton* skel = rig->skeleton;
        const std::vector<double> m = FoldedMusclesD(h, in);
        PoseD l = ToD(rig->setup);
        for (int32_t b = 1; b < kLastBone; ++b)
            if (Node(b) >= 0)
                l[size_t(Node(b))].q = AxesRotationD(NodeAxesOf(skel, Node(b)), BoneDoFD(b, m));
        const std::pair<const hand::Hand*, const hand::HandPose*> hands[] = {{rig->leftHand, &in.m_LeftHandPose},
                                                                            {rig->rightHand, &in.m_RightHandPose}};
        for (const auto& hp : hands)
            for (int32_t f = 0; f < hand::kLastFinger; ++f)
            {
                const float* fm = hp.second->m_DoFArray + f * hand::kLastFingerDoF;
                const glm::dvec3 dofs[3] = {{0, fm[1], fm[0]}, {0, 0, fm[2]}, {0, 0, fm[3]}};
                for (int32_t p = 0; p < 3; ++p)
                {
                    const int32_t node = hp.first->m_HandBoneIndex[f * 3 + p];
                    l[size_t(node)].q = AxesRotationD(NodeAxesOf(skel, node), dofs[p]);
                }
            }
        const PoseD g = GlobalD(skel, l);
        const glm::dvec3 com = MassCenterD(h, g);
        const glm::dquat inv = glm::conjugate(OrientationD(h, g));
        const size_t hips = size_t(Node(kHips));
        l[hips] = {inv * (g[hips].t - com), glm::normalize(inv * g[hips].q), g[hips].s};
        XformD root = XD(in.m_RootX);
        root.t *= double(h->m_Scale);
        l[0] = MulD(XD(xf), root);
        return l;
    }
    void ExpectPoseNear(const PoseD& want, const skeleton::SkeletonPose* got, double tolT, double tolDegrees, const char* what) const
    {
        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_LT(glm::length(VD(got->m_X[i].t) - want[i].t), tolT) << what << " node " << i;
            EXPECT_LT(AngleDegrees(QD(got->m_X[i].q), want[i].q), tolDegrees) << what << " node " << i;
        }
    }
    // The global pose of RetargetTo's local pose.
    PoseD GlobalOf(const skeleton::SkeletonPose* local) const { return GlobalD(rig->skeleton, ToD(local)); }
    void From(const skeleton::SkeletonPose* in, HumanPose& out)
    {
        float4 base[kLastTDoF];
        RetargetFromTDoFBase(H(), p_.W, base);
        RetargetFrom(H(), in, &out, p_.S, p_.G, p_.L, p_.W, base);
    }

    TestAllocator alloc;
    std::unique_ptr<ReferenceHumanoid> rig;
    Poses p_{};
};

TEST_F(HumanRetarget, ToSkeletonMatchesADoubleRebuild)
{
    std::mt19937 rng(21);
    struct Case
    {
        const char* what;
        uint32_t missing;
        bool zero;
    };
    const Case cases[] = {{"zero muscles", 0, true}, {"random muscles", 0, false}, {"optional bones missing", kOptionalBones, false}};
    for (const Case& c : cases)
    {
        Use(c.missing);
        const HumanPose in = c.zero ? HumanPose() : RandomPose(rng, 0.8);
        math::xform xf;
        if (!c.zero)
        {
            xf.t = float4Make(2.0f, -0.5f, 3.0f, 0.0f);
            xf.q = F4(glm::angleAxis(0.7, glm::normalize(glm::dvec3(0.2, 1, 0.1))));
            xf.s = float4Make(1.2f, 1.2f, 1.2f, 1.0f);
        }
        HumanPose out;
        RetargetTo(H(), &in, nullptr, xf, &out, p_.local, p_.global);
        ExpectPoseNear(RetargetToD(in, xf), p_.local, 2e-6, 2e-3, c.what);
        // Nodes that are not mapped bones keep the reference pose exactly.
        for (int32_t b = 1; b < kLastBone; ++b)
            if (Node(b) < 0)
            {
                EXPECT_EQ(std::memcmp(&p_.local->m_X[1 + b], &rig->setup->m_X[1 + b], sizeof(math::xform)), 0) << c.what << b;
            }
    }
}

TEST_F(HumanRetarget, ToSkeletonPlacesRootAndGoalsInTheTargetTransform)
{
    std::mt19937 rng(5);
    const HumanPose in = RandomPose(rng, 0.5);
    math::xform xf;
    xf.t = float4Make(-1.0f, 0.2f, 0.5f, 0.0f);
    xf.q = F4(glm::angleAxis(-1.2, glm::dvec3(0, 1, 0)));
    xf.s = float4Make(0.8f, 0.8f, 0.8f, 1.0f);
    HumanPose out;
    RetargetTo(H(), &in, nullptr, xf, &out, p_.local, p_.global);
    const double k = H()->m_Scale;

    const auto placed = [&](const math::xform& v) {
        XformD d = XD(v);
        d.t *= k;
        return MulD(XD(xf), d);
    };
    const XformD root = placed(in.m_RootX);
    EXPECT_LT(glm::length(VD(out.m_RootX.t) - root.t), 1e-6);
    EXPECT_LT(AngleDegrees(QD(out.m_RootX.q), root.q), 1e-3);
    EXPECT_LT(glm::length(VD(p_.local->m_X[0].t) - root.t), 1e-6);
    // Foot goals move from the sole back to the ankle: the foot axes'
    // length (times the goal's x scale) against the goal's x axis. Hand
    // goals are not moved.
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        const XformD want = placed(in.m_GoalArray[g].m_X);
        const glm::dvec3 moved = VD(out.m_GoalArray[g].m_X.t) - want.t;
        EXPECT_LT(AngleDegrees(QD(out.m_GoalArray[g].m_X.q), want.q), 1e-3) << g;
        if (g < 2)
        {
            const double length = HumanGetFootHeight(H(), g == 0) * want.s.x;
            EXPECT_LT(glm::length(moved + want.q * glm::dvec3(length, 0, 0)), 1e-6) << g;
            EXPECT_GT(length, 0.05);
        }
        else
            EXPECT_LT(glm::length(moved), 1e-6) << g;
    }
    // Without a second pose, out holds in's muscles (no bone missing here).
    EXPECT_EQ(std::memcmp(out.m_DoFArray, in.m_DoFArray, sizeof(in.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(out.m_LeftHandPose.m_DoFArray, in.m_LeftHandPose.m_DoFArray, sizeof(in.m_LeftHandPose.m_DoFArray)), 0);
}

TEST_F(HumanRetarget, SecondPoseGivesGoalsAndFinalMusclesButNotTheHips)
{
    std::mt19937 rng(8);
    const HumanPose body = RandomPose(rng, 0.6), final = RandomPose(rng, 0.6);
    math::xform xf;
    HumanPose alone, both;
    RetargetTo(H(), &body, nullptr, xf, &alone, p_.local, p_.global);
    const math::xform hipsFromBody = p_.local->m_X[Node(kHips)];
    const HumanPose copy = final;
    RetargetTo(H(), &body, &copy, xf, &both, p_.local, p_.global);

    // The hips keep the place the first pose's muscles give them.
    EXPECT_EQ(std::memcmp(&p_.local->m_X[Node(kHips)], &hipsFromBody, sizeof(math::xform)), 0);
    // Every other bone takes the second pose's muscles; the root is the first's.
    const PoseD finalBones = RetargetToD(final, xf);
    for (int32_t b = 1; b < kLastBone; ++b)
        EXPECT_LT(AngleDegrees(QD(p_.local->m_X[Node(b)].q), finalBones[size_t(Node(b))].q), 2e-3) << b;
    EXPECT_EQ(std::memcmp(both.m_DoFArray, final.m_DoFArray, sizeof(final.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(&both.m_RootX, &alone.m_RootX, sizeof(math::xform)), 0);
    for (int32_t g = 0; g < kLastGoal; ++g)
        EXPECT_LT(AngleDegrees(QD(both.m_GoalArray[g].m_X.q), QD(final.m_GoalArray[g].m_X.q)), 1e-3) << g;
}

TEST_F(HumanRetarget, TranslationDegreesOfFreedomMoveBonesInTheirParentsFrame)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-0.2f, 0.2f);
    for (uint32_t missing : {0u, uint32_t(1u << kChest)})
    {
        Use(missing);
        HumanPose in = RandomPose(rng, 0.4);
        for (float4& t : in.m_TDoFArray)
            t = float4Make(u(rng), u(rng), u(rng), 0.0f);
        math::xform xf;
        HumanPose out;

        // Ignored without the human's flag.
        RetargetTo(H(), &in, nullptr, xf, &out, p_.local, p_.global);
        std::vector<math::xform> without(p_.local->m_X.Get(), p_.local->m_X.Get() + p_.local->m_Count);
        HumanPose still = in;
        for (float4& t : still.m_TDoFArray)
            t = float4Make(0, 0, 0, 0);
        RetargetTo(H(), &still, nullptr, xf, &out, p_.local, p_.global);
        EXPECT_EQ(std::memcmp(without.data(), p_.local->m_X.Get(), without.size() * sizeof(math::xform)), 0);

        H()->m_HasTDoF = true;
        RetargetTo(H(), &in, nullptr, xf, &out, p_.local, p_.global);
        for (int32_t i = 0; i < kLastTDoF; ++i)
        {
            const int32_t bone = BoneFromTDoF(i), parent = BoneParentFromTDoF(i);
            const int32_t node = 1 + bone;  // the node stays when the bone is unmapped
            const glm::dvec3 moved = VD(p_.local->m_X[node].t) - VD(without[size_t(node)].t);
            if (Node(bone) < 0 || Node(parent) < 0)
            {
                EXPECT_LT(glm::length(moved), 1e-7) << i;
                continue;
            }
            // Every parent here is the bone's own parent node, with unit scale.
            const glm::dvec3 want = QD(NodeAxesOf(rig->skeleton, Node(parent)).m_PostQ) * (VD(in.m_TDoFArray[i]) * double(H()->m_Scale));
            EXPECT_LT(glm::length(moved - want), 1e-6) << i;
        }

        // Back from the skeleton: the same values, 0 where a bone is missing.
        HumanPose back;
        From(p_.local, back);
        for (int32_t i = 0; i < kLastTDoF; ++i)
        {
            const bool mapped = Node(BoneFromTDoF(i)) >= 0 && Node(BoneParentFromTDoF(i)) >= 0;
            const glm::dvec3 want = mapped ? VD(in.m_TDoFArray[i]) : glm::dvec3(0.0);
            EXPECT_LT(glm::length(VD(back.m_TDoFArray[i]) - want), 1e-5) << i << " missing " << missing;
        }
        H()->m_HasTDoF = false;
        From(p_.local, back);
        for (const float4& t : back.m_TDoFArray)
            EXPECT_EQ(glm::length(VD(t)), 0.0);
    }
}

TEST_F(HumanRetarget, FromSkeletonReadsBackWhatTheMusclesExpress)
{
    std::mt19937 rng(34);
    struct Case
    {
        const char* what;
        uint32_t missing;
        double spread;
    };
    const Case cases[] = {{"zero muscles", 0, 0.0},
                          {"random muscles", 0, 0.7},
                          {"without shoulders", (1u << kLeftShoulder) | (1u << kRightShoulder), 0.7},
                          {"optional bones missing", kOptionalBones, 0.7}};
    for (const Case& c : cases)
    {
        Use(c.missing);
        HumanPose in = RandomPose(rng, c.spread);
        HumanPoseAdjustForMissingBones(H(), &in);
        HumanPose shown;
        RetargetTo(H(), &in, nullptr, math::xform(), &shown, p_.local, p_.global);
        const PoseD source = GlobalOf(p_.local);

        HumanPose back;
        From(p_.local, back);
        for (int32_t m = 0; m < kLastDoF; ++m)
            if (Node(BoneFromMuscle(m)) >= 0)
            {
                EXPECT_NEAR(back.m_DoFArray[m], in.m_DoFArray[m], 2e-4) << c.what << " muscle " << m;
            }
        for (int32_t m = 0; m < hand::kLastDoF; ++m)
        {
            EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[m], in.m_LeftHandPose.m_DoFArray[m], 2e-4) << c.what << " finger " << m;
            EXPECT_NEAR(back.m_RightHandPose.m_DoFArray[m], in.m_RightHandPose.m_DoFArray[m], 2e-4) << c.what << " finger " << m;
        }
        EXPECT_LT(glm::length(VD(back.m_RootX.t) - VD(in.m_RootX.t)), 1e-5) << c.what;
        EXPECT_LT(AngleDegrees(QD(back.m_RootX.q), QD(in.m_RootX.q)), 1e-2) << c.what;

        // Goals are the source's ankles, soles and wrists, relative to the
        // root and in units of the human's scale.
        const double k = H()->m_Scale;
        XformD root = XD(back.m_RootX);
        root.t *= k;
        for (int32_t g = 0; g < kLastGoal; ++g)
        {
            const int32_t n = Node(s_HumanGoalInfo[g].m_Bone);
            const glm::dquat frame = source[size_t(n)].q * QD(NodeAxesOf(rig->skeleton, n).m_PostQ);
            glm::dvec3 at = source[size_t(n)].t;
            if (g < 2)
                at += frame * glm::dvec3(HumanGetFootHeight(H(), g == 0), 0, 0);
            XformD goal = XD(back.m_GoalArray[g].m_X);
            goal.t *= k;
            const XformD world = MulD(root, goal);
            EXPECT_LT(glm::length(world.t - at), 1e-5) << c.what << " goal " << g;
            EXPECT_LT(AngleDegrees(world.q, frame), 1e-2) << c.what << " goal " << g;
        }
    }
}

TEST_F(HumanRetarget, FromTheReferencePoseAndBackGivesTheReferencePose)
{
    HumanPose back, shown;
    From(rig->setup, back);
    RetargetTo(H(), &back, nullptr, math::xform(), &shown, p_.local, p_.global);
    const PoseD want = ToD(rig->global), got = GlobalOf(p_.local);
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        const size_t n = size_t(Node(b));
        EXPECT_LT(glm::length(got[n].t - want[n].t), 2e-5) << BoneName(uint32_t(b));
        EXPECT_LT(AngleDegrees(got[n].q, want[n].q), 0.02) << BoneName(uint32_t(b));
    }
}

// A source the muscles cannot express exactly: elbows and knees turned
// sideways, hands and feet twisted. The corrections move those turns along
// each limb, so the joints and the hands' and feet's orientations survive
// the trip into muscle space and back.
TEST_F(HumanRetarget, FromSkeletonKeepsLimbsTheMusclesCannotExpressDirectly)
{
    struct Turn
    {
        int32_t bone;
        double twist, leftRight, bend;  // degrees, added in the bone's axes frame
    };
    struct Case
    {
        const char* what;
        double spread;
        std::vector<Turn> turns;
        double tolT, tolDegrees;
    };
    // Deep bends leave a little of the sideways turn after the ten passes of
    // the elbow and knee correction, which the muscles then drop; the limb
    // swing puts each hand and foot back on the line to the source's, a few
    // millimetres short or long of it (centimetres without the swing).
    const Case cases[] = {
        {"sideways elbows and knees, twisted hands and feet",
         0.3,
         {{kLeftLowerArm, 0, 20, 0}, {kRightLowerArm, 0, -25, 0}, {kLeftLowerLeg, 0, 15, 0}, {kRightLowerLeg, 0, -12, 0},
          {kLeftHand, 30, 0, 0}, {kRightHand, -35, 0, 0}, {kLeftFoot, 20, 0, 0}, {kRightFoot, -25, 0, 0}},
         2e-5, 0.01},
        {"deep bends",
         0.0,
         {{kLeftLowerArm, 0, 25, 85}, {kRightLowerArm, 0, -30, 95}, {kLeftLowerLeg, 0, 20, -90}, {kRightLowerLeg, 0, -18, -95}},
         5e-3, 0.01},
    };
    std::mt19937 rng(55);
    for (const Case& c : cases)
    {
        HumanPose in = RandomPose(rng, c.spread);
        HumanPose shown;
        RetargetTo(H(), &in, nullptr, math::xform(), &shown, p_.local, p_.global);
        for (const Turn& t : c.turns)
        {
            const int32_t n = Node(t.bone);
            const glm::dvec3 half = glm::tan(glm::radians(glm::dvec3(t.twist, t.leftRight, t.bend)) * 0.5);
            const glm::dquat extra = glm::normalize(glm::dquat(1, 0, half.y, half.z)) * glm::normalize(glm::dquat(1, half.x, 0, 0));
            const glm::dquat post = QD(NodeAxesOf(rig->skeleton, n).m_PostQ);
            p_.local->m_X[n].q = F4(glm::normalize(QD(p_.local->m_X[n].q) * post * extra * glm::conjugate(post)));
        }
        const PoseD source = GlobalOf(p_.local);

        HumanPose back;
        From(p_.local, back);
        RetargetTo(H(), &back, nullptr, math::xform(), &shown, p_.local, p_.global);
        const PoseD got = GlobalOf(p_.local);
        for (int32_t bone : {int32_t(kLeftHand), int32_t(kRightHand), int32_t(kLeftFoot), int32_t(kRightFoot)})
        {
            const size_t n = size_t(Node(bone));
            EXPECT_LT(glm::length(got[n].t - source[n].t), c.tolT) << c.what << " " << BoneName(uint32_t(bone));
            EXPECT_LT(AngleDegrees(got[n].q, source[n].q), c.tolDegrees) << c.what << " " << BoneName(uint32_t(bone));
        }
    }
}

TEST_F(HumanRetarget, FromSkeletonKeepsDisplacedHips)
{
    std::mt19937 rng(3);
    const HumanPose in = RandomPose(rng, 0.5);
    HumanPose shown, back;
    RetargetTo(H(), &in, nullptr, math::xform(), &shown, p_.local, p_.global);
    p_.local->m_X[Node(kHips)].t = p_.local->m_X[Node(kHips)].t + float4Make(0.1f, -0.05f, 0.2f, 0.0f);
    const glm::dvec3 hips = GlobalOf(p_.local)[size_t(Node(kHips))].t;
    From(p_.local, back);
    RetargetTo(H(), &back, nullptr, math::xform(), &shown, p_.local, p_.global);
    EXPECT_LT(glm::length(GlobalOf(p_.local)[size_t(Node(kHips))].t - hips), 1e-5);
}

TEST_F(HumanRetarget, ReachGoalRotationTurnsTheHandAndHandsItsTwistToTheForearm)
{
    skeleton::SkeletonPoseCopy(rig->setup, p_.local);
    skeleton::SkeletonPoseComputeGlobal(rig->skeleton, p_.local, p_.global);
    const PoseD before = GlobalOf(p_.local);
    const glm::dquat goal = glm::angleAxis(0.9, glm::normalize(glm::dvec3(1, 0.3, -0.2))) * before[size_t(Node(kLeftHand))].q;
    const int32_t hand = Node(kLeftHand), parent = rig->skeleton->m_Node[hand].m_ParentId;
    const math::Axes& axes = NodeAxesOf(rig->skeleton, hand);
    // The twist the hand would carry if it took the goal on its own.
    const double alone = SplitAxesRotationD(axes, F4(glm::conjugate(before[size_t(parent)].q) * goal)).twist;
    ReachGoalRotation(H(), F4(goal), kLeftHandGoal, p_.local, p_.global, p_.W);
    const PoseD after = GlobalOf(p_.local);
    EXPECT_LT(AngleDegrees(after[size_t(hand)].q, goal), 1e-2);
    for (size_t i = 0; i < size_t(ReferenceHumanoid::kBodyNodes); ++i)
        EXPECT_LT(glm::length(after[i].t - before[i].t), 1e-6) << i;
    EXPECT_GT(std::fabs(alone), 30.0);
    EXPECT_LT(std::fabs(SplitAxesRotationD(axes, p_.local->m_X[hand].q).twist), 0.25 * std::fabs(alone));
}

// A human set up with its centre of mass on the ground has scale 0:
// positions go to the root one way and read back as 0 the other, never as
// infinities. Rotations that are not unit (or zero) are normalised.
TEST_F(HumanRetarget, ZeroScaleAndUnnormalisedRotationsStayFinite)
{
    std::mt19937 rng(9);
    HumanPose in = RandomPose(rng, 0.5);
    in.m_RootX.q = in.m_RootX.q * 3.0f;
    in.m_GoalArray[1].m_X.q = float4Make(0, 0, 0, 0);
    H()->m_Scale = 0.0f;
    HumanPose out, back;
    math::xform xf;
    xf.t = float4Make(1, 2, 3, 0);
    RetargetTo(H(), &in, nullptr, xf, &out, p_.local, p_.global);
    const auto finite = [](const math::xform& x) {
        for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x})
            if (!std::isfinite(v))
                return false;
        return true;
    };
    for (uint32_t i = 0; i < p_.local->m_Count; ++i)
        EXPECT_TRUE(finite(p_.local->m_X[i])) << i;
    EXPECT_LT(glm::length(VD(out.m_RootX.t) - glm::dvec3(1, 2, 3)), 1e-6);
    EXPECT_NEAR(glm::length(QD(out.m_RootX.q)), 1.0, 1e-6);

    From(p_.local, back);
    EXPECT_TRUE(finite(back.m_RootX));
    EXPECT_EQ(glm::length(VD(back.m_RootX.t)), 0.0);
    for (const HumanGoal& g : back.m_GoalArray)
    {
        EXPECT_TRUE(finite(g.m_X));
        EXPECT_EQ(glm::length(VD(g.m_X.t)), 0.0);
    }
    for (float m : back.m_DoFArray)
        EXPECT_TRUE(std::isfinite(m));
}

#ifndef NDEBUG
TEST_F(HumanRetarget, ToSkeletonWithTheOutputAsSecondPoseIsAsserted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HumanPose pose;
    EXPECT_DEATH(RetargetTo(H(), &pose, &pose, math::xform(), &pose, p_.local, p_.global), "in2 != out");
}
#endif
}  // namespace
