// A humanoid clip played in muscle space: creating its muscle constant and
// precomputing the constant's start and stop values, delta pose, start
// transforms and average speeds; converting a state's normalized time into
// clip time; sampling the motion, root and goal transforms; filling a human
// pose from sampled values; and the clip's root motion between two state
// times, across loop boundaries, forwards and backwards, from motion curves or
// from root curves reduced to the ground.
//
// A curve index at or past the clip's curve count reads as an absent curve
// (the clip's reader refuses such data; constants built in memory are not
// checked). Non-finite state times are taken as 0 so a script's NaN cannot
// reach the clip memory or the pose.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"

namespace kinetra
{
namespace animation
{
struct ClipMuscleInput
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    // 0 motion, 1 body root, 2 left foot, 3 right foot, 4 left hand, 5 right hand.
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

ClipMuscleInput* CreateClipMuscleInput(memory::Allocator& alloc);
void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& alloc);

// Every field at its default, the clip pointed at (not owned), one zeroed
// start and stop value per curve. Null when the allocator fails.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& alloc);
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
math::xform GetMotionStartX(const ClipMuscleConstant& constant);
math::xform GetMotionStopX(const ClipMuscleConstant& constant);
math::xform GetRootStartX(const ClipMuscleConstant& constant);
math::xform GetRootStopX(const ClipMuscleConstant& constant);

// Fills the pose's root, goals, muscles, fingers and translation values from
// one value per curve (the sampled values, or the start values); every other
// field is left as it was.
void GetHumanPose(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, human::HumanPose& pose);
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose);

// The clip builder's precomputations, run in this order once the curves, the
// index array and the settings are filled. A sample count of 0 or below gives
// zero average speeds.
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant);
void InitClipMuscleDeltaPose(ClipMuscleConstant& constant);
void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int sampleCount);
void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime, human::HumanPose& deltaPose,
                                math::xform& startX, math::xform& leftFootStartX, math::xform& rightFootStartX,
                                memory::Allocator& alloc);

// The clip time, in seconds, of a normalized time; normalizedTime gets the
// position within the cycle (0 to 1), wholeCycles the cycle count. A result
// that is not finite (a stored range or offset that is not a number) gives
// the start time, or 0.
float ComputeClipTime(float time, float startTime, float stopTime, float cycleOffset, bool loop, float speed, float& normalizedTime,
                      float& wholeCycles, bool negativeTime);

math::xform EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
math::xform EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
math::xform EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime, int goal);

// x composed with itself n times (identity for n <= 0), by repeated squaring
// above a few factors so that a jump of a billion cycles stays cheap.
math::xform xformPow(const math::xform& x, int32_t n);
// previous -> current along the clip, crossing n cycle boundaries.
math::xform GetDeltaX(const math::xform& current, const math::xform& previous, const math::xform& start, const math::xform& stop,
                      int32_t n);

// Root motion of a clip played without a human avatar.
void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                  ClipMemory& memory);
// The previous motion, root and feet transforms, as the clip holds them; runs
// before EvaluateClipMuscle on the same output and input.
void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                ClipMemory& memory);
// The pose in muscle space and the step's motion, from the values sampled at
// the current clip time.
void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipOutput& values,
                        MotionOutput& output, human::HumanPose& pose, ClipMemory& memory);

// How many absent-curve reads (an index at or past the curve count) debug
// builds have seen; 0 in release builds.
uint64_t GetClipMuscleIndexFaultCount();
}  // namespace animation
}  // namespace kinetra
