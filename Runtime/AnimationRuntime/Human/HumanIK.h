// The humanoid IK pass on a skeleton pose: the look-at of spine, chest,
// neck, head and eyes toward a target, and each arm and leg bent so its hand
// or foot reaches its goal (with hint, stretch and goal rotation); the twist
// spread along the limbs at the end of an evaluation; the
// look-at rotation step on its own; and the rating of a muscle pose by how
// far its muscles stay inside a tolerance, each weighted by the mass its bone
// carries.
//
// Weights are clamped to [0, 1] and a block whose weight is not above 0 is
// skipped, so a NaN weight does nothing. The poses must belong to the
// human's skeleton; the global pose must match the local one on entry.
#pragma once

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace human
{
// The rotation turning the looking frame (rotation q, looking along axis from
// origin) so that it looks from pivot at target, shortened by weight. The
// identity when the target or the current look point sits on the pivot.
math::float4 GetLookAtDeltaQ(const math::float4& pivot, const math::float4& origin, const math::float4& q, const math::float4& axis,
                             const math::float4& target, float weight);

// The work pose is scratch for the limb corrections after goal rotations.
void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                   skeleton::SkeletonPose* work);
// Spreads twist along the arms and legs by the human's twist shares: each
// upper bone keeps its share and the bone below takes the rest, the lower
// pair of each limb first. Joint positions and the hands' and feet's
// orientations do not change.
void TwistSolve(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* work);

// Fills mass[bone] and the entries of every bone below it with the default
// mass each carries (itself and everything below); returns mass[bone].
float ComputeHierarchicMass(int32_t bone, float* mass);
// 1 for a pose with every muscle at 0, down to 0 as muscles reach the
// tolerance (greater than 0).
float DeltaPoseQuality(const HumanPose& pose, float tolerance);
}  // namespace human
}  // namespace kinetra
