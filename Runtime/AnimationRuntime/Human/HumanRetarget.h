// Retargeting between muscle space and one avatar's skeleton.
//
// RetargetTo turns a human pose into the local skeleton pose of the human's
// skeleton: every mapped bone at the rotation its muscles give, the hips
// placed under the body root (centre of mass and body orientation), the
// translation degrees of freedom added and the skeleton's root node carrying
// the body root in the space of a given transform.
//
// RetargetFrom goes the other way: a local pose of the same skeleton, which
// may hold rotations the muscles cannot express, becomes the human pose that
// reproduces it as closely as the muscle model allows. Limbs are aligned with
// the source, rotations a bone cannot express move along its limb, hands,
// feet and head take their source orientations, and the body root and goals
// are measured on the pose rebuilt from the muscles alone.
//
// Nothing here allocates: every scratch pose is the caller's, sized for the
// human's skeleton. Positions are measured in units of the human's scale; a
// human whose scale is 0 (a set-up pose with the centre of mass on the
// ground) places everything at the root and reads positions back as 0.
#pragma once

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace human
{
// `in` gives the body (root and the muscles that place the hips); `in2`,
// when not null, the goals and the final muscles, hands and translation
// values. `in2` is read after `out` has been written, so it must not be
// `out` (pass a copy). `global` is scratch: it does not hold the final
// global pose on return.
void RetargetTo(const Human* human, const HumanPose* in, const HumanPose* in2, const math::xform& x, HumanPose* out,
                skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
// Adds the pose's translation degrees of freedom to the local pose.
void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work);

// `source`, `global`, `local` and `work` are scratch poses; `tdofBase` the
// seven offsets of RetargetFromTDoFBase, read only when the human has
// translation degrees of freedom. Goal weights, hints and look-at are left as
// they are.
void RetargetFrom(const Human* human, const skeleton::SkeletonPose* in, HumanPose* out, skeleton::SkeletonPose* source,
                  skeleton::SkeletonPose* global, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work,
                  const math::float4* tdofBase);
// The translation offsets of the reference pose, one per translation degree
// of freedom (0 where a bone or its parent bone is missing).
void RetargetFromTDoFBase(const Human* human, skeleton::SkeletonPose* work, math::float4* tdofBase);
void RetargetFromTDoF(const Human* human, const skeleton::SkeletonPose* source, const math::float4* tdofBase, HumanPose* out,
                      skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);

// The single-bone steps RetargetFrom is made of.
// The bone's rotation reduced to what its muscles express (stored into the
// pose), then swung to point as it does in the source.
void HumanAlignSkeletonPose(const Human* human, const skeleton::SkeletonPose* source, HumanPose* pose, skeleton::SkeletonPose* global,
                            skeleton::SkeletonPose* local, int32_t bone, int32_t topBone);
// The limb swung about its top joint so its end lies on the line to the
// source's end.
void Human2LimbAlign(const Human* human, const skeleton::SkeletonPose* source, skeleton::SkeletonPose* global, skeleton::SkeletonPose* local,
                     int32_t endBone, int32_t topBone);
// The bone given its source world rotation.
void HumanFixEndPointsSkeletonPose(const Human* human, const skeleton::SkeletonPose* source, const HumanPose* pose,
                                   skeleton::SkeletonPose* global, skeleton::SkeletonPose* local, const skeleton::SkeletonPose* unused,
                                   int32_t bone);
// The goal's bone turned to a global rotation, its twist handed to the
// middle bone of the limb.
void ReachGoalRotation(const Human* human, const math::float4& rotation, int32_t goal, skeleton::SkeletonPose* local,
                       skeleton::SkeletonPose* global, skeleton::SkeletonPose* work);
}  // namespace human
}  // namespace kinetra
