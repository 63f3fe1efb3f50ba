// Measures of a humanoid body over a global pose of its skeleton (segment
// and body mass centres, inertia, orientation, foot height, collider
// frames) and the build-time set-up of a human: mass folding, the root
// transform and scale, the axes of every body bone, the colliders, and the
// read-only axes queries.
#pragma once

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace human
{
math::float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t bone);
math::float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* global);
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* global);
math::float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global);
float HumanGetFootHeight(const Human* human, bool left);
// The same height in the first lane of a vector, for vector arithmetic.
math::float4 HumanGetFootBottom(const Human* human, bool left);
math::xform HumanGetColliderXform(const Human* human, const math::xform& x, int32_t bone);
math::xform HumanSubColliderXform(const Human* human, const math::xform& x, int32_t bone);
// The fixed turn from a goal's bone frame to the frame scripts see goals in.
math::float4 HumanGetGoalOrientationOffset(int32_t goal);
// Where a goal's hint sits in the pose: the elbow for a hand, a quarter of
// the body scale in front of the knee (against the foot frame's Y axis) for a
// foot.
math::float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal);

void HumanAdjustMass(Human* human);
math::xform HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global);
void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* global);
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* global);
const skeleton::SetupAxesInfo& HumanGetAxesInfo(int32_t bone);
math::Axes GetAxes(const Human* human, int32_t bone);
void HumanCopyAxes(const Human* src, Human* dst);
void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max);
math::float4 AddAxis(const Human* human, int32_t node, const math::float4& q);
math::float4 RemoveAxis(const Human* human, int32_t node, const math::float4& q);
math::xform NormalizedHandleX(const Human* human, uint32_t handle);
}  // namespace human
}  // namespace kinetra
