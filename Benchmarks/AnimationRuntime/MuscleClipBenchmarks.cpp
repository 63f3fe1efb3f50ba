// Humanoid clips in muscle space beside their anchors in the same run:
// - EvaluateClipMuscle of the analytic turning walk (motion, root, goal,
//   muscle, finger and translation curves), against filling the pose from the
//   sampled values through the index array plus the same clip samples and
//   transform products written as a plain loop;
// - EvaluateClipRootMotionDeltaX across a loop boundary, against its closed
//   form: the two motion samples, the stop and start values and the products
//   of the delta;
// - the motion output blend of four inputs (begin, nodes, end), against a
//   plain loop over the same fields;
// - FullBodySolve of the reference humanoid with a look-at (body, head, eyes)
//   and all four goals, against its closed-form parts: the same four two-bone
//   solves and eight look-at rotation steps applied directly, each with the
//   pose refresh it needs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Tests/AnimationRuntime/Support/HumanoidClips.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace math;

memory::KinetraAllocator& Alloc()
{
    static memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

kinetratest::MuscleClip& Walk()
{
    // The comma expression runs InitializeMuscleClipTables once, on the first call. It stands
    // before clip because function statics are initialised in the order they are reached, so the
    // tables are ready when the clip is built.
    static bool tables = (InitializeMuscleClipTables(), true);
    (void)tables;
    static kinetratest::MuscleClip clip(Alloc(), kinetratest::TurningWalk(), [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
    return clip;
}

ClipMuscleInput WalkInput()
{
    ClipMuscleInput in;
    in.m_PreviousTime = 0.30f;
    in.m_Time = 0.32f;
    in.m_TargetIndex = 2;
    in.m_TargetTime = 0.8f;
    return in;
}

void BM_EvaluateClipMuscle(benchmark::State& state)
{
    kinetratest::MuscleClip& m = Walk();
    const ClipMuscleInput in = WalkInput();
    MotionOutput out;
    human::HumanPose pose;
    EvaluateClipMusclePrevTime(*m.constant, in, out, *m.memory);
    ClipInput at;
    at.m_Time = in.m_Time;
    EvaluateClip(*m.clip, at, *m.memory, *m.values);
    const MotionOutput prev = out;
    for (auto _ : state)
    {
        out = prev;
        EvaluateClipMuscle(*m.constant, in, *m.values, out, pose, *m.memory);
        benchmark::DoNotOptimize(pose);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EvaluateClipMuscle);

// The anchor: the same work with nothing but arrays and transform products.
inline xform PlainMul(const xform& a, const xform& b)
{
    // Applies b first, then a: b's translation is turned by a's rotation and added to a's. Only t
    // and q are set; scale takes no part.
    xform r;
    r.t = a.t + quatMulVec(a.q, b.t);
    r.q = quatNormalize(quatMul(a.q, b.q));
    return r;
}
inline xform PlainInv(const xform& a)
{
    // The conjugate is the inverse only for a unit quaternion. With no rotation, a translation of
    // (1, 0, 0) becomes (-1, 0, 0).
    xform r;
    r.q = quatConj(a.q);
    r.t = quatMulVec(r.q, a.t) * -1.0f;
    return r;
}

void BM_EvaluateClipMuscleAnchor(benchmark::State& state)
{
    kinetratest::MuscleClip& m = Walk();
    const ClipMuscleInput in = WalkInput();
    const ClipMuscleConstant& c = *m.constant;
    MotionOutput out;
    human::HumanPose pose;
    EvaluateClipMusclePrevTime(c, in, out, *m.memory);
    ClipInput at;
    at.m_Time = in.m_Time;
    EvaluateClip(*m.clip, at, *m.memory, *m.values);
    const MotionOutput prev = out;
    const float* values = m.values->m_Values;
    for (auto _ : state)
    {
        // The previous foot transforms are multiplied in place below, so without this copy each
        // iteration would move them further.
        out = prev;
        float slot[kClipMuscleCount];
        for (int s = 0; s < kClipMuscleCount; ++s)
        {
            // A negative index means the slot has no curve and takes a default. Slots 0 to 41 are
            // six transforms of seven floats, and s % 7 == 6 (slots 6, 13, up to 41) is the w of a
            // rotation, so an unbound transform becomes the identity rather than a zero
            // quaternion.
            const int32_t i = c.m_IndexArray[s];
            slot[s] = i >= 0 ? values[i] : (s <= 41 && s % 7 == 6 ? 1.0f : 0.0f);
        }
        auto group = [&](int first) {
            xform x;
            x.t = float4Make(slot[first], slot[first + 1], slot[first + 2], 0);
            x.q = quatNormalize(float4Make(slot[first + 3], slot[first + 4], slot[first + 5], slot[first + 6]));
            return x;
        };
        // Like group, but samples the seven curves at a given time, because slot only holds the
        // values at in.m_Time. The target below needs them at m_TargetTime, 0.8.
        auto sampled = [&](int first, float time) {
            ClipInput t;
            t.m_Time = time;
            float v[7];
            for (int k = 0; k < 7; ++k)
            {
                const int32_t i = c.m_IndexArray[first + k];
                v[k] = i >= 0 ? EvaluateClipAtIndex(*m.clip, t, *m.memory, uint32_t(i)) : (k == 6 ? 1.0f : 0.0f);
            }
            xform x;
            x.t = float4Make(v[0], v[1], v[2], 0);
            x.q = quatNormalize(float4Make(v[3], v[4], v[5], v[6]));
            return x;
        };
        const xform motion = sampled(0, in.m_Time);
        // The root curves are brought into the frame of the motion, and the goals, stored relative
        // to the root, follow through the product with root. Goals 0 to 3 start at slots 14, 21,
        // 28 and 35.
        const xform root = PlainMul(PlainInv(motion), group(7));
        pose.m_RootX = root;
        for (int g = 0; g < 4; ++g)
            pose.m_GoalArray[g].m_X = PlainMul(root, group(14 + 7 * g));
        for (int k = 0; k < 52; ++k)
            pose.m_DoFArray[k] = slot[42 + k];
        // Slots run on without gaps: muscles 42 to 93, left fingers 94 to 113, right fingers 114
        // to 133, then seven translations of three floats from 134 to 154.
        for (int k = 0; k < 20; ++k)
        {
            pose.m_LeftHandPose.m_DoFArray[k] = slot[94 + k];
            pose.m_RightHandPose.m_DoFArray[k] = slot[114 + k];
        }
        for (int k = 0; k < 7; ++k)
            pose.m_TDoFArray[k] = float4Make(slot[134 + 3 * k], slot[135 + 3 * k], slot[136 + 3 * k], 0);
        const xform dx = PlainMul(PlainInv(out.m_PrevMotionX), motion);
        // Times are fractions of the clip, so the step of 0.02 is scaled by the clip's length; a
        // length of 2 would give 0.04.
        const float dt = (in.m_Time - in.m_PreviousTime) * (c.m_StopTime - c.m_StartTime);
        out.m_DeltaTime = dt;
        out.m_Velocity = dx.t * (1.0f / dt);
        out.m_AngularVelocity = QuatToRotationVector(dx.q) * (1.0f / dt);
        out.m_MotionX = motion;
        // Brings the previous feet into the frame of the previous motion. The current feet reach
        // that same frame through dx, so the differences below compare like with like.
        const xform prevRoot = PlainMul(PlainInv(out.m_PrevMotionX), out.m_PrevRootX);
        out.m_PrevLeftFootX = PlainMul(prevRoot, out.m_PrevLeftFootX);
        out.m_PrevRightFootX = PlainMul(prevRoot, out.m_PrevRightFootX);
        out.m_TargetX = PlainMul(PlainInv(motion), PlainMul(sampled(7, in.m_TargetTime), sampled(14, in.m_TargetTime)));
        const xform feet[2] = {out.m_PrevLeftFootX, out.m_PrevRightFootX};
        // Each pointer is used for two floats: element 0 is the linear speed and element 1 the
        // turning speed, written to the float that follows the SpeedT field in MotionOutput.
        float* speeds[2] = {&out.m_LeftFootSpeedT, &out.m_RightFootSpeedT};
        for (int f = 0; f < 2; ++f)
        {
            const xform now = PlainMul(dx, pose.m_GoalArray[f].m_X);
            const float4 d = now.t - feet[f].t;
            const float4 turn = quatNormalize(quatMul(quatConj(feet[f].q), now.q));
            speeds[f][0] = std::sqrt(dot3(d, d)) / dt;
            // The angle of a unit quaternion is twice the arc cosine of w. The absolute value
            // picks the shorter turn, as q and -q are the same rotation, and the cap at 1 keeps
            // rounding from making acos return NaN. For w = 0 the angle is pi.
            speeds[f][1] = 2.0f * std::acos(std::fmin(std::fabs(turn.w), 1.0f)) / dt;
        }
        benchmark::DoNotOptimize(pose);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EvaluateClipMuscleAnchor);

void BM_RootMotionDelta(benchmark::State& state)
{
    kinetratest::MuscleClip& m = Walk();
    ClipMuscleInput in;
    // The step runs from 0.98 past the end at 1 to 1.01, which in a looping clip is 0.01 of the
    // next pass.
    in.m_PreviousTime = 0.98f;
    in.m_Time = 1.01f;
    MotionOutput out;
    for (auto _ : state)
    {
        EvaluateClipRootMotionDeltaX(*m.constant, in, out, *m.memory);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RootMotionDelta);

void BM_RootMotionDeltaClosedForm(benchmark::State& state)
{
    kinetratest::MuscleClip& m = Walk();
    const ClipMuscleConstant& c = *m.constant;
    MotionOutput out;
    for (auto _ : state)
    {
        const xform previous = EvaluateMotion(c, *m.memory, 0.98f);
        const xform current = EvaluateMotion(c, *m.memory, 0.01f);
        const xform start = GetMotionStartX(c), stop = GetMotionStopX(c);
        // Crossing the loop joins two pieces: from the previous motion to the stop, then from the
        // start to the current motion. Composing previous and current directly would give the jump
        // back to the start instead.
        const xform dx = PlainMul(PlainMul(PlainInv(previous), stop), PlainMul(PlainInv(start), current));
        out.m_DeltaTime = 0.03f;
        out.m_Velocity = dx.t * (1.0f / 0.03f);
        out.m_AngularVelocity = QuatToRotationVector(dx.q) * (1.0f / 0.03f);
        out.m_MotionX = current;
        out.m_MotionStartX = start;
        out.m_MotionStopX = stop;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RootMotionDeltaClosedForm);

MotionOutput BlendInput(int k)
{
    // Values grow with k so the four inputs differ. Their rotations turn about y by different
    // amounts but stay in one hemisphere, so the dot products in the plain loop are never
    // negative.
    MotionOutput o;
    o.m_Velocity = float4Make(float(k), 1, 2, 0);
    o.m_AngularVelocity = float4Make(0, 0.1f * float(k), 0, 0);
    xform* transforms[] = {&o.m_MotionX, &o.m_MotionStartX, &o.m_MotionStopX, &o.m_PrevRootX, &o.m_TargetX, &o.m_PrevLeftFootX,
                           &o.m_PrevRightFootX};
    for (xform* x : transforms)
    {
        x->t = float4Make(float(k), 0.5f, -1, 0);
        x->q = quatNormalize(float4Make(0, 0.1f * float(k), 0, 1));
    }
    o.m_GravityWeight = 1;
    o.m_RootXZWeight = 1;
    o.m_LeftFootSpeedT = float(k);
    return o;
}

void BM_MotionOutputBlend(benchmark::State& state)
{
    const MotionOutput inputs[4] = {BlendInput(1), BlendInput(2), BlendInput(3), BlendInput(4)};
    // The weights sum to 1, so the blended x velocity is 0.1 * 1 + 0.2 * 2 + 0.3 * 3 + 0.4 * 4 =
    // 3.
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const human::HumanPoseMask mask = human::FullBodyMask();
    MotionOutput acc;
    for (auto _ : state)
    {
        MotionOutputBlendBegin(acc, true, true);
        for (int i = 0; i < 4; ++i)
            MotionOutputBlendNode(acc, inputs[i], weights[i], true, true, mask);
        MotionOutputBlendEnd(acc, true, true, mask, 1.0f);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_MotionOutputBlend);

void BM_MotionOutputBlendPlainLoop(benchmark::State& state)
{
    const MotionOutput inputs[4] = {BlendInput(1), BlendInput(2), BlendInput(3), BlendInput(4)};
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    MotionOutput acc;
    for (auto _ : state)
    {
        // Everything that is summed starts at zero, the quaternions too: an identity here would
        // enter the blend as an extra input.
        acc.m_Velocity = acc.m_AngularVelocity = float4Make(0, 0, 0, 0);
        xform* a[] = {&acc.m_MotionX, &acc.m_MotionStartX, &acc.m_MotionStopX, &acc.m_PrevRootX, &acc.m_TargetX, &acc.m_PrevLeftFootX,
                      &acc.m_PrevRightFootX};
        for (xform* x : a)
            x->t = x->q = float4Make(0, 0, 0, 0);
        acc.m_GravityWeight = acc.m_RootXZWeight = acc.m_LeftFootSpeedT = 0;
        for (int i = 0; i < 4; ++i)
        {
            const MotionOutput& in = inputs[i];
            const float w = weights[i];
            acc.m_Velocity = acc.m_Velocity + in.m_Velocity * w;
            acc.m_AngularVelocity = acc.m_AngularVelocity + in.m_AngularVelocity * w;
            const xform* b[] = {&in.m_MotionX, &in.m_MotionStartX, &in.m_MotionStopX, &in.m_PrevRootX, &in.m_TargetX, &in.m_PrevLeftFootX,
                                &in.m_PrevRightFootX};
            for (int k = 0; k < 7; ++k)
            {
                a[k]->t = a[k]->t + b[k]->t * w;
                // Since q and -q are one rotation, an input on the opposite side is added negated;
                // otherwise the two would partly cancel. For the first input the dot product is 0
                // and the plain sign is taken.
                a[k]->q = a[k]->q + (dot4(a[k]->q, b[k]->q) < 0 ? b[k]->q * -w : b[k]->q * w);
            }
            acc.m_GravityWeight += in.m_GravityWeight * w;
            acc.m_RootXZWeight += in.m_RootXZWeight * w;
            // The foot speed is the maximum, not a weighted sum: speeds 1 to 4 give 4 whatever the
            // weights.
            acc.m_LeftFootSpeedT = std::fmax(acc.m_LeftFootSpeedT, in.m_LeftFootSpeedT);
        }
        for (xform* x : a)
            x->q = quatNormalize(x->q);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_MotionOutputBlendPlainLoop);
}  // namespace

namespace
{
struct IKScene
{
    // Declared first because members are initialised in order of declaration and the three poses
    // are created from rig.skeleton.
    kinetratest::ReferenceHumanoid rig{Alloc()};
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(rig.skeleton, Alloc());
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(rig.skeleton, Alloc());
    skeleton::SkeletonPose* work = skeleton::CreateSkeletonPose(rig.skeleton, Alloc());
    human::HumanPose pose;

    IKScene()
    {
        // The goals below are offsets from global, so the global pose must be computed first.
        Reset();
        pose.m_LookAtPosition = float4Make(0.6f, 1.9f, 2.0f, 0);
        pose.m_LookAtWeight = float4Make(0.0f, 1.0f, 1.0f, 1.0f);
        const float4 offsets[4] = {float4Make(0, 0.25f, 0.2f, 0), float4Make(0, 0.15f, -0.2f, 0), float4Make(0.2f, -0.2f, 0.2f, 0),
                                   float4Make(-0.2f, 0.2f, 0.2f, 0)};
        const int32_t ends[4] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};
        for (int g = 0; g < 4; ++g)
        {
            pose.m_GoalArray[g].m_X.t = global->m_X[rig.human->m_HumanBoneIndex[ends[g]]].t + offsets[g];
            pose.m_GoalArray[g].m_WeightT = 1.0f;
        }
    }
    ~IKScene()
    {
        skeleton::DestroySkeletonPose(work, Alloc());
        skeleton::DestroySkeletonPose(global, Alloc());
        skeleton::DestroySkeletonPose(local, Alloc());
    }
    // The solvers write into local and global, so each iteration goes back to the setup pose.
    // Local is copied first because global is computed from it.
    void Reset()
    {
        skeleton::SkeletonPoseCopy(rig.setup, local);
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    }
    int32_t Node(int32_t bone) const { return rig.human->m_HumanBoneIndex[bone]; }
};

void BM_FullBodySolve(benchmark::State& state)
{
    IKScene scene;
    for (auto _ : state)
    {
        scene.Reset();
        human::FullBodySolve(scene.rig.human, &scene.pose, scene.local, scene.global, scene.work);
        benchmark::DoNotOptimize(scene.local->m_X[1]);
    }
}
BENCHMARK(BM_FullBodySolve);

void BM_FullBodySolveClosedForm(benchmark::State& state)
{
    IKScene scene;
    const skeleton::Skeleton* skel = scene.rig.skeleton;
    // Row g belongs to goal g: left foot, right foot, left hand, right hand, the order in which
    // IKScene fills m_GoalArray.
    const int32_t chains[4][3] = {{human::kLeftUpperLeg, human::kLeftLowerLeg, human::kLeftFoot},
                                  {human::kRightUpperLeg, human::kRightLowerLeg, human::kRightFoot},
                                  {human::kLeftUpperArm, human::kLeftLowerArm, human::kLeftHand},
                                  {human::kRightUpperArm, human::kRightLowerArm, human::kRightHand}};
    const int32_t head = scene.Node(human::kHead), spine = scene.Node(human::kSpine), hips = scene.Node(human::kHips);
    const int32_t turned[] = {scene.Node(human::kSpine), scene.Node(human::kChest), scene.Node(human::kNeck), head, head, head,
                              scene.Node(human::kLeftEye), scene.Node(human::kRightEye)};
    const float4 up = float4Make(0, 1, 0, 0);
    for (auto _ : state)
    {
        scene.Reset();
        for (int32_t node : turned)
        {
            // The previous step changed a local rotation and can have moved the head, so the
            // global pose between spine and head is recomputed before the next delta is taken from
            // it.
            skeleton::SkeletonPoseComputeGlobal(skel, scene.local, scene.global, head, spine);
            const float4 d = human::GetLookAtDeltaQ(scene.global->m_X[node].t, scene.global->m_X[head].t, scene.global->m_X[head].q, up,
                                                    scene.pose.m_LookAtPosition, 0.5f);
            // The turn is applied to the global rotation and then carried back to the local one,
            // since the next refresh rebuilds global from local and would otherwise lose it.
            scene.global->m_X[node].q = quatNormalize(quatMul(d, scene.global->m_X[node].q));
            skeleton::SkeletonPoseComputeLocalQ(skel, scene.global, scene.local, node, node);
        }
        for (int g = 0; g < 4; ++g)
        {
            const int32_t a = scene.Node(chains[g][0]), b = scene.Node(chains[g][1]), c = scene.Node(chains[g][2]);
            // The look-at steps and earlier solves changed local rotations, so the global
            // transforms between the hips and the chain's end are rebuilt before each solve.
            skeleton::SkeletonPoseComputeGlobal(skel, scene.local, scene.global, c, hips);
            skeleton::Skeleton2BoneIK(skel, a, b, c, scene.pose.m_GoalArray[g].m_X.t, 1.0f, scene.local, scene.global);
        }
        benchmark::DoNotOptimize(scene.local->m_X[1]);
    }
}
BENCHMARK(BM_FullBodySolveClosedForm);
}  // namespace
