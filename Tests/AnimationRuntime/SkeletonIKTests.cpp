// Chain solvers on the five-bone rig: the two-bone bend against the law of
// cosines in double, goals out of reach and at the top joint, a straight
// limb, weights, the stretch pass, the hint pass and the three-bone curl.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

using namespace kinetra::skeleton;
using kinetratest::GenericRig;
using kinetratest::TestAllocator;
using math::float4;
using math::float4Make;

namespace
{
// kA is the limb's top joint, kB the middle one and kC the end of the two-bone limb; in the curl
// tests kC also carries the third bone.
constexpr int32_t kA = GenericRig::kA, kB = GenericRig::kB, kC = GenericRig::kC;

double Dist(const float4& a, const float4& b)
{
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return std::sqrt(x * x + y * y + z * z);
}
bool Finite(const SkeletonPose* pose)
{
    for (uint32_t i = 0; i < pose->m_Count; ++i)
    {
        const math::xform& x = pose->m_X[i];
        const float v[] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
        for (float f : v)
            if (!std::isfinite(f))
                return false;
    }
    return true;
}
// The inner angle at b, in double, from the global positions.
double InnerAngle(const SkeletonPose* g)
{
    // Both vectors start at b, so a straight limb gives π and a fully folded one 0.
    const float4& pa = g->m_X[kA].t;
    const float4& pb = g->m_X[kB].t;
    const float4& pc = g->m_X[kC].t;
    const double ux = pa.x - pb.x, uy = pa.y - pb.y, uz = pa.z - pb.z;
    const double vx = pc.x - pb.x, vy = pc.y - pb.y, vz = pc.z - pb.z;
    return std::acos((ux * vx + uy * vy + uz * vz) / std::sqrt(ux * ux + uy * uy + uz * uz) / std::sqrt(vx * vx + vy * vy + vz * vz));
}
}  // namespace

TEST(Skeleton2BoneIK, ReachesGoalsOnAGridWithTheLawOfCosinesAngle)
{
    const double la = GenericRig::kLengthA, lb = GenericRig::kLengthB;
    int reached = 0;
    for (int ix = -2; ix <= 2; ++ix)
        for (int iy = -2; iy <= 2; ++iy)
            for (int iz = -1; iz <= 1; ++iz)
            {
                const float4 goal = float4Make(0.6f * ix, 0.6f * iy, 0.5f * iz, 0.0f);
                const double g = std::sqrt(double(goal.x) * goal.x + double(goal.y) * goal.y + double(goal.z) * goal.z);
                // Near 0 and near full length the angle changes fast with distance, so such goals
                // are skipped. Of the 75 grid points this drops the origin alone: the farthest
                // corner is sqrt(3.13), about 1.77, away.
                if (g < 0.2 || g > 1.9)
                    continue;
                TestAllocator alloc;
                GenericRig rig(alloc, 50.0f, 0.0f);
                Skeleton2BoneIK(rig.skeleton, kA, kB, kC, goal, 1.0f, rig.local, rig.global);
                // Rebuilt from the local pose, so the checks judge the rotations the solver left
                // there and not whatever it kept in rig.global.
                SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
                EXPECT_LT(Dist(rig.global->m_X[kC].t, goal), 2e-4) << ix << " " << iy << " " << iz;
                // Law of cosines for the angle at b. With both bones 1 long, a goal 1.2 away gives
                // (1 + 1 - 1.44) / 2 = 0.28, about 73.7 degrees.
                const double expected = std::acos((la * la + lb * lb - g * g) / (2.0 * la * lb));
                EXPECT_NEAR(InnerAngle(rig.global), expected, 2e-3);
                ++reached;
            }
    EXPECT_GT(reached, 40);
}

TEST(Skeleton2BoneIK, GoalsOutOfReachAtTheTopJointAndAtTheEnd)
{
    {
        // Beyond reach: straight, pointing at the goal.
        TestAllocator alloc;
        GenericRig rig(alloc, 50.0f, 0.0f);
        const float4 goal = float4Make(1.0f, 3.0f, -1.0f, 0.0f);
        Skeleton2BoneIK(rig.skeleton, kA, kB, kC, goal, 1.0f, rig.local, rig.global);
        SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        EXPECT_NEAR(InnerAngle(rig.global), 3.14159265, 2e-3);
        // The goal is sqrt(11), about 3.32, from the top joint and the limb is only 2 long, so the
        // end stops on the line to it, near (0.603, 1.809, -0.603).
        const double gl = std::sqrt(11.0);
        const float4& pc = rig.global->m_X[kC].t;
        EXPECT_NEAR(pc.x, 2.0 / gl, 1e-3);
        EXPECT_NEAR(pc.y, 6.0 / gl, 1e-3);
        EXPECT_NEAR(pc.z, -2.0 / gl, 1e-3);
    }
    {
        // Straight behind the limb: no shortest arc turns the limb round, so
        // it turns over about its bend axis, in its own plane, and reaches.
        struct Case
        {
            float bend;
            // In the bent case the goal is sqrt(2) away, which needs a right angle at b. Unit
            // bones bent that far end at (1, 1, 0), the exact opposite of the goal.
            float4 goal;
        } cases[] = {{0.0f, float4Make(-2.0f, 0.0f, 0.0f, 0.0f)}, {50.0f, float4Make(-1.0f, -1.0f, 0.0f, 0.0f)}};
        for (const Case& c : cases)
        {
            TestAllocator alloc;
            GenericRig rig(alloc, c.bend, 0.0f);
            Skeleton2BoneIK(rig.skeleton, kA, kB, kC, c.goal, 1.0f, rig.local, rig.global);
            SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
            EXPECT_LT(Dist(rig.global->m_X[kC].t, c.goal), 2e-4) << c.bend;
            // A half turn about another axis square to the limb would reach the goal too; z
            // staying 0 shows that the bend axis was used.
            EXPECT_NEAR(rig.global->m_X[kB].t.z, 0.0f, 1e-5) << c.bend;
        }
    }
    {
        // At the top joint: folded completely, and finite.
        TestAllocator alloc;
        GenericRig rig(alloc, 50.0f, 0.0f);
        // With the goal on the top joint there is no direction to aim in, so a careless normalize
        // would leave NaN. The bones are equally long, which is why folding to angle 0 can bring
        // the end back to distance 0.
        Skeleton2BoneIK(rig.skeleton, kA, kB, kC, rig.global->m_X[kA].t, 1.0f, rig.local, rig.global);
        SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        EXPECT_TRUE(Finite(rig.global));
        EXPECT_LT(Dist(rig.global->m_X[kC].t, rig.global->m_X[kA].t), 2e-3);
    }
    {
        // At the current end: the bend and the top bone stay.
        TestAllocator alloc;
        GenericRig rig(alloc, 50.0f, 0.0f);
        // Kept from before the solve. Reaching the goal would prove little, since a limb swung
        // about the a-c line ends at the same point; the rotations themselves must match.
        const float4 qa = rig.local->m_X[kA].q, qb = rig.local->m_X[kB].q;
        Skeleton2BoneIK(rig.skeleton, kA, kB, kC, rig.global->m_X[kC].t, 1.0f, rig.local, rig.global);
        EXPECT_NEAR(std::fabs(math::dot4(rig.local->m_X[kA].q, qa)), 1.0f, 1e-6);
        EXPECT_NEAR(std::fabs(math::dot4(rig.local->m_X[kB].q, qb)), 1.0f, 1e-6);
    }
}

TEST(Skeleton2BoneIK, AStraightLimbBendsAboutItsOwnBendAxis)
{
    TestAllocator alloc;
    GenericRig rig(alloc, 0.0f, 0.0f);
    // About 1.24 from the top joint, so the limb of length 2 has to bend. Its bones lie on one
    // line and span no plane, so their positions alone cannot supply a bend axis.
    const float4 goal = float4Make(1.2f, 0.3f, 0.0f, 0.0f);
    Skeleton2BoneIK(rig.skeleton, kA, kB, kC, goal, 1.0f, rig.local, rig.global);
    ASSERT_TRUE(Finite(rig.local));
    SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
    EXPECT_LT(Dist(rig.global->m_X[kC].t, goal), 2e-4);
    // The joint bent in its bend plane (the rig's XY plane).
    EXPECT_NEAR(rig.global->m_X[kB].t.z, 0.0f, 1e-5);
}

TEST(Skeleton2BoneIK, WeightZeroKeepsTheIncomingRotationsAndBadWeightsStayFinite)
{
    const float4 goal = float4Make(0.5f, 1.0f, 0.4f, 0.0f);
    TestAllocator alloc;
    GenericRig rig(alloc, 50.0f, 0.0f);
    // A side swing on b that the middle reset would remove.
    SkeletonSetDoF(rig.skeleton, rig.local, float4Make(0.1f, 0.3f, 0.2f, 0.0f), kB);
    // Read after the swing was added, so weight 0 has to keep the swing as well.
    const float4 qa = rig.local->m_X[kA].q, qb = rig.local->m_X[kB].q;
    Skeleton2BoneIK(rig.skeleton, kA, kB, kC, goal, 0.0f, rig.local, rig.global);
    EXPECT_NEAR(std::fabs(math::dot4(rig.local->m_X[kA].q, qa)), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(math::dot4(rig.local->m_X[kB].q, qb)), 1.0f, 1e-6);

#ifdef NDEBUG
    // Release builds clamp: 1.5 solves fully, NaN counts as 0.
    struct Case
    {
        float weight;
        // Whether the end lands on the goal, which is about 1.19 away and within reach. The NaN
        // case must stay finite but miss it.
        bool reaches;
    } cases[] = {{1.5f, true}, {std::nanf(""), false}};
    for (const Case& c : cases)
    {
        TestAllocator caseAlloc;
        GenericRig r(caseAlloc, 50.0f, 0.0f);
        Skeleton2BoneIK(r.skeleton, kA, kB, kC, goal, c.weight, r.local, r.global);
        ASSERT_TRUE(Finite(r.local)) << c.weight;
        SkeletonPoseComputeGlobal(r.skeleton, r.local, r.global);
        EXPECT_EQ(Dist(r.global->m_X[kC].t, goal) < 2e-4, c.reaches) << c.weight;
    }
#else
    // Debug builds stop on a weight above 1. The death test makes the call in a child process, so
    // the rig here is not changed by it.
    EXPECT_DEATH(Skeleton2BoneIK(rig.skeleton, kA, kB, kC, goal, 1.5f, rig.local, rig.global), "");
#endif
}

TEST(Skeleton2BoneAdjustLength, StretchesOnlyNearFullReach)
{
    struct Case
    {
        float reach;  // goal distance over the limb length
        float stretch;
        // Expected factor on both bones. The stretch eases in around full reach: none at 0.9, a
        // quarter of it at exactly 1 (1 + 0.05 / 4 = 1.0125), the whole at 1.05, and no more at 2.
        float expectedScale;
    } cases[] = {
        {1.05f, 0.05f, 1.05f}, {2.0f, 0.05f, 1.05f}, {1.0f, 0.05f, 1.0125f},
        {0.9f, 0.05f, 1.0f},   {1.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        TestAllocator alloc;
        GenericRig rig(alloc, 0.0f, 0.0f);
        const float4 goal = float4Make(2.0f * c.reach, 0.0f, 0.0f, 0.0f);
        Skeleton2BoneAdjustLength(rig.skeleton, kA, kB, kC, goal, c.stretch, rig.local, rig.global);
        EXPECT_NEAR(rig.local->m_X[kB].t.x, GenericRig::kLengthA * c.expectedScale, 1e-5) << c.reach << " " << c.stretch;
        EXPECT_NEAR(rig.local->m_X[kC].t.x, GenericRig::kLengthB * c.expectedScale, 1e-5) << c.reach << " " << c.stretch;
    }
}

TEST(Skeleton2BoneAdjustHint, SwingsABentLimbTowardsTheHint)
{
    using namespace math;
    {
        TestAllocator alloc;
        GenericRig rig(alloc, 60.0f, 0.0f);
        const float4 hint = float4Make(0.5f, 0.0f, 2.0f, 0.0f);
        const float4 pa = rig.global->m_X[kA].t, pc = rig.global->m_X[kC].t;
        Skeleton2BoneAdjustHint(rig.skeleton, kA, kB, kC, hint, 1.0f, rig.local, rig.global, 0.05f);
        SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        // The end stays; the middle joint's offset from the a-c line now
        // points where the hint's does.
        EXPECT_LT(Dist(rig.global->m_X[kC].t, pc), 1e-5);
        // Taking away the part along the a-c line leaves the offset square to it. Swinging the
        // limb about that line changes only the direction of this offset, which is why c can keep
        // its place.
        const float4 u = math::normalize3(pc - pa);
        const float4 ab = rig.global->m_X[kB].t - pa, ah = hint - pa;
        const float4 pB = math::normalize3(ab - u * math::dot3(ab, u));
        const float4 pH = math::normalize3(ah - u * math::dot3(ah, u));
        // No absolute value here: a limb swung to the side away from the hint gives -1 and must
        // fail.
        EXPECT_NEAR(math::dot3(pB, pH), 1.0f, 1e-5);
    }
    // A straight limb, or one bent less than the threshold, is left alone.
    struct Case
    {
        // The 60 degree bend that swings with threshold 0.05 above must stay put with 0.5. At bend
        // 0 the middle joint has no offset from the a-c line, so there is no direction to swing.
        float bend, threshold;
    } cases[] = {{0.0f, 0.05f}, {60.0f, 0.5f}};
    for (const Case& c : cases)
    {
        TestAllocator alloc;
        GenericRig rig(alloc, c.bend, 0.0f);
        const float4 qa = rig.local->m_X[kA].q;
        Skeleton2BoneAdjustHint(rig.skeleton, kA, kB, kC, float4Make(0.5f, 0.0f, 2.0f, 0.0f), 1.0f, rig.local, rig.global,
                                c.threshold);
        EXPECT_EQ(rig.local->m_X[kA].q.x, qa.x);
        EXPECT_EQ(rig.local->m_X[kA].q.y, qa.y);
        EXPECT_EQ(rig.local->m_X[kA].q.w, qa.w);
    }
}

TEST(Skeleton3BoneIK, CurlsByDistanceAndAimsTheTip)
{
    using namespace math;
    {
        // Weight 0 returns at once.
        TestAllocator alloc;
        GenericRig rig(alloc, 20.0f, 20.0f);
        const float4 qb = rig.local->m_X[kB].q;
        Skeleton3BoneIK(rig.skeleton, kA, kB, kC, float4Make(0.5f, 0.5f, 0.0f, 0.0f), 0.0f, rig.local, rig.global);
        EXPECT_EQ(rig.local->m_X[kB].q.z, qb.z);
    }
    {
        // The goal at the base: both joints fully curled.
        TestAllocator alloc;
        GenericRig rig(alloc, 20.0f, 20.0f);
        Skeleton3BoneIK(rig.skeleton, kA, kB, kC, rig.global->m_X[kA].t, 1.0f, rig.local, rig.global);
        ASSERT_TRUE(Finite(rig.local));
        // The goal distance is 0, so the curl is 2 * 0 - 1 = -1.
        EXPECT_NEAR(SkeletonGetDoF(rig.skeleton, rig.local, kB).z, -1.0f, 1e-5);
        EXPECT_NEAR(SkeletonGetDoF(rig.skeleton, rig.local, kC).z, -1.0f, 1e-5);
    }
    {
        // A goal at 80 % of the chain: curl 2·0.8⁴ − 1 on both joints, tip
        // aimed at the goal.
        TestAllocator alloc;
        GenericRig rig(alloc, 20.0f, 20.0f);
        // Includes the third bone, because the tip that aims at the goal lies beyond c.
        const float total = GenericRig::kLengthA + GenericRig::kLengthB + GenericRig::kLengthC;
        const float4 goal = float4Make(0.0f, 0.8f * total, 0.0f, 0.0f);
        Skeleton3BoneIK(rig.skeleton, kA, kB, kC, goal, 1.0f, rig.local, rig.global);
        // 0.8 to the fourth power is 0.4096, so the expected curl is -0.1808.
        EXPECT_NEAR(SkeletonGetDoF(rig.skeleton, rig.local, kB).z, 2.0 * std::pow(0.8, 4) - 1.0, 1e-4);
        SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        const float4 tip = SkeletonNodeEndPoint(rig.skeleton, kC, rig.global);
        // Only the direction is checked. The curl comes from a formula on the distance, not from
        // solving for it, so the tip need not land on the goal.
        const float4 toTip = math::normalize3(tip - rig.global->m_X[kA].t);
        EXPECT_NEAR(toTip.y, 1.0f, 1e-5);
    }
}
