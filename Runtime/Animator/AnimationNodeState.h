// What one node of an animation graph writes in an evaluation: the generic
// values laid out by the Animator's value constant, and a mask of the values
// it wrote. Nodes create their kept states once, at allocation, and pass
// results on by copying, so the evaluation itself never allocates them.
//
// Only the generic part is carried: the motion output and the two human poses
// join these fields once the avatar's motion and pose blending are in the
// runtime; until then graphs evaluate generic Animators only.
#pragma once

#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace animation
{
struct AnimationNodeState
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
};

// Null when the allocator fails (nothing is left allocated then).
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, memory::Allocator& alloc);
// Takes null.
void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& alloc);
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination);
}  // namespace animation
}  // namespace kinetra
