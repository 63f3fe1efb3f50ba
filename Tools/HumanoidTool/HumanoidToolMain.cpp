// vezod-humanoid: the reference humanoid and the skeleton solvers, section by
// section, each checked:
//   humanoid  the set-up: root transform and scale, then per bone its node,
//             mass, axes (limits in degrees, length) and collider; the masses
//             must sum to 1 and the root must sit at the set-up pose's mass
//             centre.
//   muscles   a twelve-frame walking sequence of muscle poses retargeted to
//             the skeleton and read back bone by bone: every body and finger
//             muscle must come back.
//   from      the same skeleton poses taken back into muscle space by the
//             skeleton-to-muscle retargeting (muscles and root must come back),
//             then a pose with elbows, knees, hands and feet turned in ways the
//             muscles cannot express: after the trip into muscle space and out
//             again its hands and feet must be where they were.
//   twist     limb twist spread by the human's shares: joints and the hands'
//             and feet's orientations must not move.
//   ik2       the two-bone solver over a goal grid on the five-bone rig:
//             reachable goals reached with the inner angle the law of cosines
//             gives, goals out of reach met along the line to them.
//   ik3       the three-bone curl over a goal grid: the tip aimed at every goal.
// Ends with "vezod-humanoid: ok", or a FAILED line for each check that does
// not hold.
#include <cmath>
#include <cstdio>

#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using math::float4;
using math::float4Make;
using math::operator+;
using math::operator-;
using math::operator*;

constexpr double kPi = 3.14159265358979323846;
constexpr double kToDegrees = 180.0 / kPi;
// Raised only by Check and never reset; Run turns it into the closing line and the exit code.
int g_Failures = 0;

// Prints the measured value even when the check passes, so a slow drift towards the limit can be
// seen. A failure is only counted, and the sections after it still run.
void Check(bool ok, const char* what, double value)
{
    std::printf("  check %-56s %.2e %s\n", what, value, ok ? "ok" : "FAILED");
    if (!ok)
        ++g_Failures;
}

// Widens to double before subtracting, so the measurement adds no float rounding to errors that
// may be near 1e-6. The w component is ignored.
double Distance(const float4& a, const float4& b)
{
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// For unit quaternions the dot product is the cosine of half the angle between them: 0.7071 gives
// 45 degrees, doubled to 90. The absolute value is needed because q and -q are the same rotation,
// and the minimum keeps acos from returning NaN when rounding lifts the dot product above 1.
double AngleDegrees(const float4& a, const float4& b)
{
    const double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    return 2.0 * std::acos(std::fmin(1.0, d)) * kToDegrees;
}

float4 AxisAngle(float x, float y, float z, float degrees)
{
    return kinetratest::AxisAngle(x, y, z, degrees);
}

// Owns six poses of one skeleton that the sections share as work space. Each section refills local
// before reading it, so no result carries over from one to the next. The allocator is held by
// reference and must outlive this object. Pass it by reference, because a copy would destroy the
// same poses a second time.
struct Poses
{
    memory::Allocator& alloc;
    skeleton::SkeletonPose *local, *global, *S, *G, *L, *W;
    Poses(memory::Allocator& a, const skeleton::Skeleton* skel) : alloc(a)
    {
        // Loops over the addresses of the members so that each can be assigned. A pose added to
        // the struct belongs in this list and in the destructor's.
        for (skeleton::SkeletonPose** p : {&local, &global, &S, &G, &L, &W})
            *p = skeleton::CreateSkeletonPose(skel, alloc);
    }
    ~Poses()
    {
        for (skeleton::SkeletonPose* p : {local, global, S, G, L, W})
            skeleton::DestroySkeletonPose(p, alloc);
    }
};

// Reads rig.global as the set-up pose. The other sections write to Poses or to rigs of their own,
// so the reference pose stays as it was built.
void PrintHumanoid(const kinetratest::ReferenceHumanoid& rig)
{
    using namespace kinetra::human;
    const Human* h = rig.human;
    std::printf("humanoid: %d nodes, scale %.4f\n", int(rig.skeleton->m_Count), h->m_Scale);
    std::printf("  root t (%+.4f %+.4f %+.4f) q (%+.4f %+.4f %+.4f %+.4f)\n", h->m_RootX.t.x, h->m_RootX.t.y, h->m_RootX.t.z, h->m_RootX.q.x,
                h->m_RootX.q.y, h->m_RootX.q.z, h->m_RootX.q.w);
    double massSum = 0.0;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        const int32_t node = h->m_HumanBoneIndex[b];
        // Limits are held in radians and converted only for printing.
        const math::Axes a = GetAxes(h, b);
        // Summed in double, so the total shows the rounding of the stored masses and hardly any of
        // its own.
        massSum += h->m_HumanBoneMass[b];
        std::printf("  %-14s node %2d mass %.4f len %.4f min (%+6.1f %+6.1f %+6.1f) max (%+6.1f %+6.1f %+6.1f) post (%+.3f %+.3f %+.3f %+.3f)",
                    BoneName(uint32_t(b)), node, h->m_HumanBoneMass[b], a.m_Length, a.m_Limit.m_Min.x * kToDegrees,
                    a.m_Limit.m_Min.y * kToDegrees, a.m_Limit.m_Min.z * kToDegrees, a.m_Limit.m_Max.x * kToDegrees,
                    a.m_Limit.m_Max.y * kToDegrees, a.m_Limit.m_Max.z * kToDegrees, a.m_PostQ.x, a.m_PostQ.y, a.m_PostQ.z, a.m_PostQ.w);
        // A negative index means that the bone has no collider.
        const int32_t c = h->m_ColliderIndex[b];
        if (c >= 0)
        {
            const math::Collider& col = h->m_ColliderArray[c];
            std::printf(" collider %u t (%+.3f %+.3f) s (%.3f %.3f %.3f)", col.m_Type, col.m_X.t.x, col.m_X.t.y, col.m_X.s.x, col.m_X.s.y,
                        col.m_X.s.z);
        }
        std::printf("\n");
    }
    Check(std::fabs(massSum - 1.0) < 1e-6, "masses sum to 1", std::fabs(massSum - 1.0));
    // The mass centre is computed afresh from the global pose and compared with the stored root,
    // so a change to masses or joints without a matching root fails here.
    const float4 com = HumanComputeMassCenter(h, rig.global);
    Check(Distance(com, h->m_RootX.t) < 1e-6, "the root sits at the set-up pose's mass centre", Distance(com, h->m_RootX.t));
}

// Frame f of a walk: legs and arms swinging opposite, knees and elbows bending,
// the trunk and head turning, the fingers half closed.
human::HumanPose WalkFrame(int f)
{
    using namespace kinetra::human;
    // Twelve frames make one full cycle: frame 0 has s = 0 and c = 1, frame 3 has s = 1 and c = 0.
    // Frame 12 would repeat frame 0 except for the forward travel.
    const double s = std::sin(2.0 * kPi * f / 12.0), c = std::cos(2.0 * kPi * f / 12.0);
    HumanPose p;
    float* m = p.m_DoFArray;
    m[0] = float(0.1 * c);
    m[2] = float(0.2 * s);
    m[5] = float(-0.15 * s);
    m[11] = float(0.3 * s);
    // In the paired lines the second index is the same muscle on the other side, 8 further on for
    // legs and 9 for arms. Opposite signs put the sides in opposite phase: frame 3 gives 0.6 and
    // -0.6.
    m[18] = float(0.6 * s), m[26] = float(-0.6 * s);
    // The offset keeps this pair between 0 and 0.6, so it bends one way only: frame 0 gives 0.6
    // and 0, frame 6 gives 0 and 0.6.
    m[21] = float(0.3 + 0.3 * c), m[29] = float(0.3 - 0.3 * c);
    m[23] = float(0.2 * s), m[31] = float(-0.2 * s);
    m[36] = -0.6f, m[45] = -0.6f;
    m[37] = float(-0.4 * s), m[46] = float(0.4 * s);
    m[38] = float(0.2 * c), m[47] = float(-0.2 * c);
    m[39] = float(0.4 + 0.1 * s), m[48] = float(0.4 - 0.1 * s);
    m[41] = 0.1f, m[50] = 0.1f;
    // Fingers have muscles in runs of four. The left hand gets 0.3, 0.1, 0.3, 0.3 and the right
    // 0.35, -0.1, 0.35, 0.35; as the hands differ, swapping them would show up as an error.
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = i % 4 == 1 ? 0.1f : 0.3f;
        p.m_RightHandPose.m_DoFArray[i] = i % 4 == 1 ? -0.1f : 0.35f;
    }
    // The body moves 0.1 forward per frame, so frame 5 is at z 0.5, while its heading swings 10
    // degrees either way.
    p.m_RootX.t = float4Make(0.0f, 1.0f, 0.1f * float(f), 0.0f);
    p.m_RootX.q = AxisAngle(0, 1, 0, float(10.0 * s));
    return p;
}

// Sends each frame through RetargetTo into p.local and back through Skeleton2HumanPose, then keeps
// the largest difference per muscle. Nothing but p.local links the two calls, so the error covers
// the whole round trip.
void Muscles(const kinetratest::ReferenceHumanoid& rig, Poses& p)
{
    using namespace kinetra::human;
    std::printf("muscles\n");
    double worst = 0.0, worstFinger = 0.0;
    for (int f = 0; f < 12; ++f)
    {
        const HumanPose pose = WalkFrame(f);
        HumanPose out, back;
        RetargetTo(rig.human, &pose, nullptr, math::xform(), &out, p.local, p.global);
        Skeleton2HumanPose(rig.human, p.local, &back);
        double body = 0.0, finger = 0.0;
        for (int m = 0; m < kLastDoF; ++m)
            body = std::fmax(body, std::fabs(double(back.m_DoFArray[m]) - pose.m_DoFArray[m]));
        // Hand muscles live in arrays of their own with their own count, so they are measured
        // apart from the body's.
        for (int m = 0; m < hand::kLastDoF; ++m)
            finger = std::fmax(finger, std::fmax(std::fabs(double(back.m_LeftHandPose.m_DoFArray[m]) - pose.m_LeftHandPose.m_DoFArray[m]),
                                                 std::fabs(double(back.m_RightHandPose.m_DoFArray[m]) - pose.m_RightHandPose.m_DoFArray[m])));
        // Joint positions are read from the global pose, so it is rebuilt from the local one that
        // the muscles were just read from.
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, p.local, p.global);
        const float4 hips = p.global->m_X[rig.human->m_HumanBoneIndex[kHips]].t;
        const float4 hand = p.global->m_X[rig.human->m_HumanBoneIndex[kLeftHand]].t;
        std::printf("  frame %2d hips (%+.4f %+.4f %+.4f) left hand (%+.4f %+.4f %+.4f) muscle error %.2e finger error %.2e\n", f, hips.x,
                    hips.y, hips.z, hand.x, hand.y, hand.z, body, finger);
        worst = std::fmax(worst, body);
        worstFinger = std::fmax(worstFinger, finger);
    }
    Check(worst < 1e-4, "body muscles back from the skeleton", worst);
    Check(worstFinger < 1e-4, "finger muscles back from the skeleton", worstFinger);
}

// The first part feeds in poses the muscles can express and compares muscle values. The second
// uses a pose they can't express, where muscle values have no reference, so it compares the hands
// and feet after the trip back to the skeleton.
void From(const kinetratest::ReferenceHumanoid& rig, Poses& p)
{
    using namespace kinetra::human;
    std::printf("from\n");
    float4 base[kLastTDoF];
    // Filled once and handed to all five RetargetFrom calls below. It is an array of its own, so
    // later use of p.W does not disturb it.
    RetargetFromTDoFBase(rig.human, p.W, base);
    double worst = 0.0, worstRoot = 0.0;
    // Frames 0, 3, 6 and 9 are the points where the sine or the cosine of the walk is at an
    // extreme.
    for (int f = 0; f < 12; f += 3)
    {
        const HumanPose pose = WalkFrame(f);
        HumanPose out, back;
        RetargetTo(rig.human, &pose, nullptr, math::xform(), &out, p.local, p.global);
        RetargetFrom(rig.human, p.local, &back, p.S, p.G, p.L, p.W, base);
        double body = 0.0;
        for (int m = 0; m < kLastDoF; ++m)
            body = std::fmax(body, std::fabs(double(back.m_DoFArray[m]) - pose.m_DoFArray[m]));
        // Only the root's position enters the check below; its turn error is printed with the
        // frame.
        const double root = Distance(back.m_RootX.t, pose.m_RootX.t);
        std::printf("  frame %2d muscle error %.2e root (%+.4f %+.4f %+.4f) error %.2e turn error %.2e deg\n", f, body, back.m_RootX.t.x,
                    back.m_RootX.t.y, back.m_RootX.t.z, root, AngleDegrees(back.m_RootX.q, pose.m_RootX.q));
        worst = std::fmax(worst, body);
        worstRoot = std::fmax(worstRoot, root);
    }
    Check(worst < 5e-4, "muscles back through the retargeting from the skeleton", worst);
    Check(worstRoot < 1e-4, "body root back through the retargeting from the skeleton", worstRoot);

    // Elbows and knees turned sideways and hands and feet twisted, about the
    // bones' own axes frames: rotations those bones have no muscle for.
    HumanPose pose = WalkFrame(2), out, back;
    RetargetTo(rig.human, &pose, nullptr, math::xform(), &out, p.local, p.global);
    // Left and right get opposite signs and different angles, so mixing up the sides can't cancel
    // out. Lower arms and legs turn about y of the axes frame, hands and feet about x.
    const struct
    {
        int32_t bone;
        float x, y, degrees;
    } turns[] = {{kLeftLowerArm, 0, 1, 20},  {kRightLowerArm, 0, 1, -25}, {kLeftLowerLeg, 0, 1, 15}, {kRightLowerLeg, 0, 1, -12},
                 {kLeftHand, 1, 0, 30},      {kRightHand, 1, 0, -35},     {kLeftFoot, 1, 0, 20},     {kRightFoot, 1, 0, -25}};
    for (const auto& t : turns)
    {
        const int32_t n = rig.human->m_HumanBoneIndex[t.bone];
        const float4 post = rig.skeleton->m_AxesArray[rig.skeleton->m_Node[n].m_AxesId].m_PostQ;
        // Post * turn * conjugate(post) restates a turn given in the axes frame in the node's own
        // frame. If post were 90 degrees about z, a turn about x would become the same turn about
        // y. Multiplied on the right of the local rotation, it acts about the bone's own axes.
        const float4 extra = math::quatMul(math::quatMul(post, AxisAngle(t.x, t.y, 0, t.degrees)), math::quatConj(post));
        // Normalised because rounding in the chained products moves the quaternion slightly off
        // unit length.
        p.local->m_X[n].q = math::quatNormalize(math::quatMul(p.local->m_X[n].q, extra));
    }
    // The turns changed only local rotations, so the global pose has to be rebuilt before the ends
    // are read from it.
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, p.local, p.global);
    // Copies are kept, since the trip back overwrites p.global with the pose to be compared.
    float4 before[4], beforeQ[4];
    const int32_t ends[4] = {kLeftHand, kRightHand, kLeftFoot, kRightFoot};
    for (int i = 0; i < 4; ++i)
    {
        before[i] = p.global->m_X[rig.human->m_HumanBoneIndex[ends[i]]].t;
        beforeQ[i] = p.global->m_X[rig.human->m_HumanBoneIndex[ends[i]]].q;
    }
    RetargetFrom(rig.human, p.local, &back, p.S, p.G, p.L, p.W, base);
    // Writes over the source pose in p.local, which is no longer needed: back holds the muscles
    // and the saved ends hold the reference.
    RetargetTo(rig.human, &back, nullptr, math::xform(), &out, p.local, p.global);
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, p.local, p.global);
    double miss = 0.0, turn = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const math::xform& x = p.global->m_X[rig.human->m_HumanBoneIndex[ends[i]]];
        const double d = Distance(x.t, before[i]), a = AngleDegrees(x.q, beforeQ[i]);
        std::printf("  %-10s off by %.2e, turned by %.2e deg\n", BoneName(uint32_t(ends[i])), d, a);
        miss = std::fmax(miss, d);
        turn = std::fmax(turn, a);
    }
    std::printf("  forearm twist muscles %+.4f %+.4f, lower leg twist muscles %+.4f %+.4f\n", back.m_DoFArray[40], back.m_DoFArray[49],
                back.m_DoFArray[22], back.m_DoFArray[30]);
    Check(miss < 2e-5, "hands and feet where a source outside the muscles had them", miss);
    Check(turn < 0.01, "hands and feet turned as the source had them", turn);
}

// Spreads twist with TwistSolve and compares the global poses before and after. The muscle values
// are expected to change and are only printed; the checks are on joint positions and on the
// orientation of hands and feet.
void Twist(kinetratest::ReferenceHumanoid& rig, Poses& p)
{
    using namespace kinetra::human;
    std::printf("twist (arm %.2f forearm %.2f upper leg %.2f leg %.2f)\n", rig.human->m_ArmTwist, rig.human->m_ForeArmTwist,
                rig.human->m_UpperLegTwist, rig.human->m_LegTwist);
    HumanPose pose = WalkFrame(4), out;
    // Even indices get 0.6 and odd ones -0.5, so of these eight only 47 and 49 turn the other way.
    // All are well away from zero, so there is twist to spread.
    for (int m : {20, 22, 28, 30, 38, 40, 47, 49})
        pose.m_DoFArray[m] = m % 2 == 0 ? 0.6f : -0.5f;
    RetargetTo(rig.human, &pose, nullptr, math::xform(), &out, p.local, p.global);
    // The state before the solve goes into p.S, because TwistSolve changes p.local in place.
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, p.local, p.S);
    TwistSolve(rig.human, p.local, p.W);
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, p.local, p.global);
    HumanPose after;
    Skeleton2HumanPose(rig.human, p.local, &after);
    for (int m : {38, 40, 47, 49, 20, 22, 28, 30})
        std::printf("  %-32s %+.4f -> %+.4f\n", MuscleName(m), pose.m_DoFArray[m], after.m_DoFArray[m]);
    double moved = 0.0, turned = 0.0;
    // Covers the nodes with an index below kBodyNodes, so the body's nodes have to come first in
    // the skeleton.
    for (uint32_t i = 0; i < kinetratest::ReferenceHumanoid::kBodyNodes; ++i)
        moved = std::fmax(moved, Distance(p.global->m_X[i].t, p.S->m_X[i].t));
    for (int32_t b : {int32_t(kLeftHand), int32_t(kRightHand), int32_t(kLeftFoot), int32_t(kRightFoot)})
    {
        const int32_t n = rig.human->m_HumanBoneIndex[b];
        turned = std::fmax(turned, AngleDegrees(p.global->m_X[n].q, p.S->m_X[n].q));
    }
    Check(moved < 1e-5, "no joint moved", moved);
    Check(turned < 0.01, "hands and feet kept their orientation", turned);
}

// Solves each goal on a rig of its own and sorts it by distance into reachable or beyond, as the
// two cases have different right answers. The distance g is taken from the origin, so the
// comparison with the bone lengths holds only while the rig has joint kA there.
void TwoBone(memory::Allocator& alloc)
{
    using namespace kinetra::skeleton;
    using kinetratest::GenericRig;
    std::printf("ik2 (bones %.2f and %.2f)\n", GenericRig::kLengthA, GenericRig::kLengthB);
    const double la = GenericRig::kLengthA, lb = GenericRig::kLengthB;
    int reachable = 0, beyond = 0;
    double worstMiss = 0.0, worstAngle = 0.0, worstLine = 0.0;
    for (int ix = -4; ix <= 4; ++ix)
        for (int iy = -4; iy <= 4; ++iy)
            for (int iz = -1; iz <= 1; ++iz)
            {
                // Steps of 0.5 give x and y from -2 to 2 and z from -0.5 to 0.5, 243 grid points
                // in all.
                const float4 goal = float4Make(0.5f * ix, 0.5f * iy, 0.5f * iz, 0.0f);
                const double g = std::sqrt(double(goal.x) * goal.x + double(goal.y) * goal.y + double(goal.z) * goal.z);
                // Only the point at the origin is this close, the next ones being 0.5 away. It has
                // no direction to aim along and would also divide by zero below.
                if (g < 0.2)
                    continue;
                // A new rig per goal starts each solve from the same bent pose, so a result does
                // not depend on the goals before it.
                GenericRig rig(alloc, 50.0f, 0.0f);
                Skeleton2BoneIK(rig.skeleton, GenericRig::kA, GenericRig::kB, GenericRig::kC, goal, 1.0f, rig.local, rig.global);
                // Rebuilt from the solved local pose, so the joints are measured from what the
                // solver left in the local rotations.
                SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
                const float4 pa = rig.global->m_X[GenericRig::kA].t, pb = rig.global->m_X[GenericRig::kB].t;
                const float4 pc = rig.global->m_X[GenericRig::kC].t;
                // Goals within 1e-3 of full reach count as beyond it: there the chain is nearly
                // straight, the cosine is close to -1 and the inner angle reacts strongly to tiny
                // errors.
                if (g <= la + lb - 1e-3)
                {
                    // The law of cosines in double for the inner angle at the middle joint.
                    const float4 u = pa - pb, v = pc - pb;
                    const double inner = std::acos(double(math::dot3(u, v)) / (Distance(pa, pb) * Distance(pc, pb)));
                    // With both bones and g at 1 this is acos(0.5), 60 degrees. The argument stays
                    // within range only if the bone lengths differ by no more than the nearest
                    // goal's distance of 0.5; otherwise acos returns NaN.
                    const double expected = std::acos((la * la + lb * lb - g * g) / (2.0 * la * lb));
                    worstMiss = std::fmax(worstMiss, Distance(pc, goal));
                    worstAngle = std::fmax(worstAngle, std::fabs(inner - expected));
                    ++reachable;
                }
                else
                {
                    // Scales the goal back to the length of the stretched chain. With a reach of
                    // 1.5, a goal 2 away is multiplied by 0.75.
                    const float4 onLine = goal * float((la + lb) / g);
                    worstLine = std::fmax(worstLine, Distance(pc, onLine));
                    ++beyond;
                }
            }
    std::printf("  %d reachable goals: worst reached distance %.2e, worst inner angle error %.2e rad\n", reachable, worstMiss, worstAngle);
    std::printf("  %d goals out of reach: worst distance from the full-reach point on the line %.2e\n", beyond, worstLine);
    Check(worstMiss < 2e-4, "reachable goals reached", worstMiss);
    Check(worstAngle < 2e-3, "inner angles by the law of cosines", worstAngle);
    Check(worstLine < 1e-3, "goals out of reach met along the line", worstLine);
}

// Checks only the direction from the first joint to the tip. How close the tip comes to each goal
// is reported as a range without a limit.
void ThreeBone(memory::Allocator& alloc)
{
    using namespace kinetra::skeleton;
    using kinetratest::GenericRig;
    const double total = GenericRig::kLengthA + GenericRig::kLengthB + GenericRig::kLengthC;
    std::printf("ik3 (chain %.2f)\n", total);
    double worstAim = 0.0, nearest = 1e9, farthest = 0.0;
    int goals = 0;
    for (int ix = -3; ix <= 3; ++ix)
        for (int iy = -3; iy <= 3; ++iy)
        {
            // 49 goals from -2.1 to 2.1 in x and y. The fixed z of 0.3 keeps even the middle goal
            // off the origin, so it still has a direction.
            const float4 goal = float4Make(0.7f * ix, 0.7f * iy, 0.3f, 0.0f);
            GenericRig rig(alloc, 20.0f, 20.0f);
            Skeleton3BoneIK(rig.skeleton, GenericRig::kA, GenericRig::kB, GenericRig::kC, goal, 1.0f, rig.local, rig.global);
            SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
            const float4 pa = rig.global->m_X[GenericRig::kA].t;
            // The tip is the far end of bone kC, beyond its joint, so the third bone's length
            // counts as well.
            const float4 tip = SkeletonNodeEndPoint(rig.skeleton, GenericRig::kC, rig.global);
            const float4 toTip = math::normalize3(tip - pa), toGoal = math::normalize3(goal - pa);
            // Rounding can lift the dot product of two unit vectors just above 1, where acos would
            // return NaN.
            const double aim = std::acos(std::fmin(1.0, double(math::dot3(toTip, toGoal))));
            const double reached = Distance(tip, goal);
            worstAim = std::fmax(worstAim, aim);
            nearest = std::fmin(nearest, reached);
            farthest = std::fmax(farthest, reached);
            // Prints one row of the grid, seven goals of the 49; the others enter only the totals.
            if (iy == 0)
                std::printf("  goal (%+.2f %+.2f %+.2f) curl %+.4f tip (%+.4f %+.4f %+.4f) distance %.4f aim error %.2e\n", goal.x, goal.y,
                            goal.z, SkeletonGetDoF(rig.skeleton, rig.local, GenericRig::kB).z, tip.x, tip.y, tip.z, reached, aim);
            ++goals;
        }
    std::printf("  %d goals: tip distances from %.4f to %.4f\n", goals, nearest, farthest);
    Check(worstAim < 1e-3, "the tip aimed at every goal", worstAim);
}

// The allocator is declared first and so destroyed last, after the poses and the rig that were
// allocated from it. Returns 1 if any check in any section failed.
int Run()
{
    memory::KinetraAllocator alloc(kMemAnimation);
    kinetratest::ReferenceHumanoid rig(alloc);
    Poses poses(alloc, rig.skeleton);
    PrintHumanoid(rig);
    Muscles(rig, poses);
    From(rig, poses);
    Twist(rig, poses);
    TwoBone(alloc);
    ThreeBone(alloc);
    if (g_Failures == 0)
        std::printf("vezod-humanoid: ok\n");
    return g_Failures == 0 ? 0 : 1;
}
}  // namespace

int main()
{
    // Run's allocator and rig need the memory manager, so this set-up has to be complete before
    // Run is entered.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    return Run();
}
