// What one node of an animation graph writes in an evaluation: the generic
// values laid out by the Animator's value constant with a mask of the values
// it wrote, and, for Animators that have them, the root motion and the two
// humanoid poses (all layers, and the layers that place the body). Nodes
// create their kept states once, at allocation, and pass results on by
// copying, so the evaluation itself never allocates them.
//
// Every node passes on the part it was created with: generic values always,
// the motion and the poses for Animators that evaluate them.
#pragma once

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace human
{
struct HumanPose;
}
namespace animation
{
struct MotionOutput;

struct AnimationNodeState
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    MotionOutput* m_Motion = nullptr;
    human::HumanPose* m_HumanPose = nullptr;
    human::HumanPose* m_BaseHumanPose = nullptr;
};

// Null when the allocator fails (nothing is left allocated then).
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, memory::Allocator& alloc);
// With a motion output when hasRootMotion or isHuman, a human pose when
// isHuman and a second (base) one unless noBasePose.
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman, bool noBasePose,
                                             memory::Allocator& alloc);
// Takes null.
void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& alloc);
// Values and mask; the motion and poses too where both states have them.
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination);
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& humanMask);
}  // namespace animation
}  // namespace kinetra
