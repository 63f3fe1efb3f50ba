// vezod-muscle-clip: plays the analytic turning walk in muscle space at 30
// steps per cycle, over several loops:
//   forwards   the loop played for 2.5 cycles; the trajectory integrated from
//              the step deltas must match the analytic motion carried over
//              the cycles (computed in double);
//   backwards  two cycles at speed -1: the trajectory must undo two forward
//              cycles;
//   mirrored   the state's mirror: the trajectory must be the forward one
//              mirrored left to right;
//   baked      root curves only, rotation and height baked into the pose: the
//              character must travel without turning or rising;
//   ik         the reference humanoid looks at a target (body, head, eyes)
//              while its hands and feet reach four goals through
//              FullBodySolve: each reached point must lie on its goal and the
//              head must turn toward the target.
// Every tenth step prints the state time, the pose's root and left foot, one
// muscle, the velocities and the feet speeds. Ends with
// "vezod-muscle-clip: ok", or a FAILED line for each check that does not hold.
#include <cmath>
#include <cstdio>

#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/AnimationRuntime/Support/HumanoidClips.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra::animation;
using kinetratest::DXform;
using math::operator+;
using math::operator-;
using math::operator*;
using kinetratest::MuscleClip;

int g_Failures = 0;

void Check(bool ok, const char* what, double error)
{
    std::printf("  check %-48s error %.2e %s\n", what, error, ok ? "ok" : "FAILED");
    if (!ok)
        ++g_Failures;
}

DXform ToD(const math::xform& x)
{
    return {{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}};
}

double Distance(const DXform& a, const DXform& b)
{
    const double s = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w < 0 ? -1 : 1;
    double e = std::fabs(a.t.x - b.t.x) + std::fabs(a.t.y - b.t.y) + std::fabs(a.t.z - b.t.z);
    e += std::fabs(a.q.x - s * b.q.x) + std::fabs(a.q.y - s * b.q.y) + std::fabs(a.q.z - s * b.q.z) + std::fabs(a.q.w - s * b.q.w);
    return e;
}

// Plays from state time `from` by `step` for `steps` steps; returns the
// trajectory integrated from the deltas of the motion output.
DXform Play(const char* name, MuscleClip& clip, float from, float step, int steps, float speed, bool mirror)
{
    std::printf("%s\n", name);
    DXform trajectory;
    MotionOutput out;
    kinetra::human::HumanPose pose;
    for (int i = 1; i <= steps; ++i)
    {
        ClipMuscleInput in;
        in.m_PreviousTime = from + step * float(i - 1);
        in.m_Time = from + step * float(i);
        in.m_Speed = speed;
        in.m_Mirror = mirror;
        clip.Evaluate(in, out, pose);
        // The character moves by its velocities over the real time that
        // passed, which is positive also when the clip plays backwards.
        MotionOutput moved = out;
        moved.m_DeltaTime = std::fabs(out.m_DeltaTime);
        trajectory = Mul(trajectory, ToD(MotionOutputGetDeltaTransform(moved)));
        if (i % 10 == 0)
            std::printf("  t %+.4f root (%+.4f %+.4f %+.4f) lfoot (%+.4f %+.4f %+.4f) spine %+.4f v (%+.4f %+.4f %+.4f) w %+.4f "
                        "feet %.4f %.4f pos (%+.4f %+.4f %+.4f) yaw %+.4f\n",
                        in.m_Time, pose.m_RootX.t.x, pose.m_RootX.t.y, pose.m_RootX.t.z, pose.m_GoalArray[0].m_X.t.x,
                        pose.m_GoalArray[0].m_X.t.y, pose.m_GoalArray[0].m_X.t.z, pose.m_DoFArray[0], out.m_Velocity.x, out.m_Velocity.y,
                        out.m_Velocity.z, out.m_AngularVelocity.y, out.m_LeftFootSpeedT, out.m_RightFootSpeedT, trajectory.t.x,
                        trajectory.t.y, trajectory.t.z, 2.0 * std::atan2(trajectory.q.y, trajectory.q.w));
    }
    return trajectory;
}

// The angle between the head's look (the negative y of its axes frame) and
// the direction from the head to the target.
double HeadAngle(const kinetratest::ReferenceHumanoid& rig, const kinetra::skeleton::SkeletonPose* global, const math::float4& target)
{
    const int32_t head = rig.human->m_HumanBoneIndex[kinetra::human::kHead];
    const math::float4 frame =
        math::quatNormalize(math::quatMul(global->m_X[head].q, rig.skeleton->m_AxesArray[rig.skeleton->m_Node[head].m_AxesId].m_PostQ));
    const math::float4 look = math::quatMulVec(frame, math::float4Make(0, -1, 0, 0));
    const math::float4 to = math::normalize3(target - global->m_X[head].t);
    return std::acos(std::fmax(-1.0, std::fmin(1.0, double(math::dot3(math::normalize3(look), to)))));
}

void IKScene(kinetra::memory::Allocator& alloc)
{
    using namespace kinetra;
    std::printf("ik\n");
    kinetratest::ReferenceHumanoid rig(alloc);
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
    skeleton::SkeletonPose* work = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
    skeleton::SkeletonPoseCopy(rig.setup, local);
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, local, global);

    human::HumanPose pose;
    const int32_t ends[4] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};
    const char* names[4] = {"left foot", "right foot", "left hand", "right hand"};
    const math::float4 offsets[4] = {math::float4Make(0, 0.25f, 0.2f, 0), math::float4Make(-0.05f, 0.15f, -0.2f, 0),
                                     math::float4Make(0.2f, -0.2f, 0.2f, 0), math::float4Make(-0.2f, 0.2f, 0.2f, 0)};
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = global->m_X[rig.human->m_HumanBoneIndex[ends[g]]].t + offsets[g];
        pose.m_GoalArray[g].m_WeightT = 1.0f;
    }
    // A target ahead of the head's look, up and to one side.
    const int32_t head = rig.human->m_HumanBoneIndex[human::kHead];
    const math::float4 frame =
        math::quatNormalize(math::quatMul(global->m_X[head].q, rig.skeleton->m_AxesArray[rig.skeleton->m_Node[head].m_AxesId].m_PostQ));
    const math::float4 look = math::quatMulVec(frame, math::float4Make(0, -2, 0, 0));
    pose.m_LookAtPosition = global->m_X[head].t + look + math::float4Make(0.6f, 0.4f, 0.3f, 0);
    pose.m_LookAtPosition.w = 0;
    pose.m_LookAtWeight = math::float4Make(0.0f, 1.0f, 1.0f, 1.0f);
    const double before = HeadAngle(rig, global, pose.m_LookAtPosition);
    human::FullBodySolve(rig.human, &pose, local, global, work);
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    const double after = HeadAngle(rig, global, pose.m_LookAtPosition);
    double worst = 0.0;
    for (int g = 0; g < 4; ++g)
    {
        const math::float4 at = global->m_X[rig.human->m_HumanBoneIndex[ends[g]]].t;
        const math::float4 goal = pose.m_GoalArray[g].m_X.t;
        const math::float4 d = at - goal;
        const double miss = std::sqrt(double(math::dot3(d, d)));
        worst = std::fmax(worst, miss);
        std::printf("  %-10s goal (%+.4f %+.4f %+.4f) reached (%+.4f %+.4f %+.4f) miss %.2e\n", names[g], goal.x, goal.y, goal.z, at.x,
                    at.y, at.z, miss);
    }
    std::printf("  head off the target by %.4f rad before, %.4f rad after\n", before, after);
    Check(worst < 2e-3, "every goal reached", worst);
    Check(after < 0.2 * before, "the head turned toward the target", after);
    skeleton::DestroySkeletonPose(work, alloc);
    skeleton::DestroySkeletonPose(global, alloc);
    skeleton::DestroySkeletonPose(local, alloc);
}

int Run()
{
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    const auto loop = [](ClipMuscleConstant& c) { c.m_LoopTime = true; };
    MuscleClip walk(alloc, kinetratest::TurningWalk(), loop);
    std::printf("walk: average speed (%+.4f %+.4f %+.4f) turn %+.4f rad/s\n", walk.constant->m_AverageSpeed.x,
                walk.constant->m_AverageSpeed.y, walk.constant->m_AverageSpeed.z, walk.constant->m_AverageAngularSpeed);

    const float step = 1.0f / 30.0f;
    const DXform forwards = Play("forwards", walk, 0.0f, step, 75, 1.0f, false);
    // The analytic motion over 2.5 cycles: two whole cycles of travel, then
    // half of the clip, all relative to the clip's start.
    const kinetratest::AnalyticClip& a = walk.analytic;
    const DXform cycle = Mul(Inv(a.Motion(0.0)), a.Motion(1.0));
    const DXform expected = Mul(Mul(cycle, cycle), Mul(Inv(a.Motion(0.0)), a.Motion(0.5)));
    Check(Distance(forwards, expected) < 2e-3, "forwards trajectory against the analytic motion", Distance(forwards, expected));

    // Backwards, each step moves by the velocities of the forward step it
    // undoes, over the same real time: the translation negated and the turn
    // reversed.
    const DXform backwards = Play("backwards", walk, 0.0f, -step, 60, -1.0f, false);
    DXform undone;
    for (int i = 1; i <= 60; ++i)
    {
        const DXform d = Mul(Inv(a.Continuous((i - 1) / 30.0)), a.Continuous(i / 30.0));
        undone = Mul(undone, DXform{{-d.t.x, -d.t.y, -d.t.z}, Conj(d.q)});
    }
    Check(Distance(backwards, undone) < 2e-3, "backwards retraces the forward steps", Distance(backwards, undone));
    const DXform twoCycles = Mul(cycle, cycle);
    std::printf("  two forward cycles then two backwards: (%+.4f %+.4f %+.4f)\n", Mul(twoCycles, backwards).t.x,
                Mul(twoCycles, backwards).t.y, Mul(twoCycles, backwards).t.z);

    const DXform mirrored = Play("mirrored", walk, 0.0f, step, 75, 1.0f, true);
    DXform mirror = forwards;
    mirror.t.x = -mirror.t.x;
    mirror.q.y = -mirror.q.y;
    mirror.q.z = -mirror.q.z;
    Check(Distance(mirrored, mirror) < 2e-3, "mirrored trajectory is the forward one mirrored", Distance(mirrored, mirror));

    MuscleClip baked(alloc, kinetratest::TurningWalk(false, true), [](ClipMuscleConstant& c) {
        c.m_LoopTime = true;
        c.m_LoopBlendOrientation = true;
        c.m_LoopBlendPositionY = true;
    });
    const DXform ground = Play("baked", baked, 0.0f, step, 60, 1.0f, false);
    const double lift = std::fabs(ground.t.y) + std::fabs(ground.q.x) + std::fabs(ground.q.y) + std::fabs(ground.q.z);
    Check(lift < 1e-5 && ground.t.z > 2.0, "baked travels without turning or rising", lift);

    IKScene(alloc);

    if (g_Failures == 0)
        std::printf("vezod-muscle-clip: ok\n");
    return g_Failures == 0 ? 0 : 1;
}
}  // namespace

int main()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InitializeMuscleClipTables();
    return Run();
}
