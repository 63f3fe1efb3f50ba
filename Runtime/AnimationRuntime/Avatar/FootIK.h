// Feet pinned by IK where the animation put them: the retarget step turns
// each foot's goal in the retargeted humanoid pose into a full-weight goal.
// With feet stabilisation the goal may move from last frame's foot only as
// fast as the character and the animation's own foot move, which removes
// foot sliding; then it is pushed sideways by the human's feet spacing.
#pragma once

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"

namespace kinetra
{
namespace animation
{
// Goal 0 (left) or 1 (right) of the output's human pose; with stabilisation
// the foot's transform in memory too. The avatar must be humanoid. A delta
// time that is not above 0 (an Animator at speed 0, or NaN) leaves the
// stored foot and the goal's placement as they are: the speeds have no
// meaning then. The weights and the sideways offset still apply.
void SetIKOnFeet(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace,
                 AvatarOutput& output);

// The rotation vector of a unit quaternion as the feet limits measure it:
// 2·atan of each vector component over w (1e-6 for a w of exactly 0).
math::float4 FootRotationVector(const math::float4& q);
}  // namespace animation
}  // namespace kinetra
