// Moving a rotation a limb bone's muscles cannot express onto its neighbour
// in the same chain. The lower arms and legs have no left-right muscle and the
// hands and feet no twist muscle, so a pose taken from outside the muscle
// model (a source skeleton, an IK bend) would lose that part of the rotation
// on its way into muscle space. Each correction keeps the lower bone's
// orientation relative to the upper bone's parent and the upper bone's
// direction, so the limb's joints stay where they are; only the twist of the
// upper bone changes.
//
// All three work on the rotations of a local pose of the human's skeleton and
// use a second pose as scratch (the upper bone's parent and the chain below
// it). Bones are human bone numbers and must be mapped; tolerances are in
// degrees.
#pragma once

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace human
{
// The middle bone's left-right rotation becomes twist of the upper bone, in
// at most `iterations` passes, stopping below `tolerance` (or when the angle
// grows again while under ten times the tolerance).
void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work, int32_t upperBone, int32_t middleBone,
                    float tolerance, int32_t iterations);
// The end bone's twist becomes twist of the middle bone. The first pass
// restarts both bones from their zero-muscle rotations; later passes move
// what twist is left, stopping below `tolerance` or when the angle grows
// again from the third pass on.
void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work, int32_t middleBone, int32_t endBone,
                    float tolerance, int32_t iterations);
// The upper bone keeps `share` of its twist and the lower bone takes the
// rest: 1 changes nothing, 0 moves all of it.
void HumanFixTwist(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work, int32_t upperBone, int32_t lowerBone,
                   float share);
}  // namespace human
}  // namespace kinetra
