/*
 * Creates, copies and destroys the result buffers that animation graph nodes hand to each other.
 * Creation allocates the parts the Animator needs and leaves the others null, and copying and
 * destruction use those null pointers to tell which parts exist. Values and mask are present in
 * every state that creation returns, so the copies use them unchecked. A state must be destroyed
 * with the allocator it was created from.
 */
#include "Runtime/Animator/AnimationNodeState.h"

#include <new>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"

namespace kinetra
{
namespace animation
{
namespace
{
template<class T>
T* CreateAligned(memory::Allocator& alloc)
{
    // The fixed 16-byte alignment is enough only for types that need no more than that.
    void* block = alloc.Allocate(sizeof(T), 16);
    return block != nullptr ? new (block) T() : nullptr;
}

template<class T>
void DestroyAligned(T* object, memory::Allocator& alloc)
{
    if (object == nullptr)
        return;
    object->~T();
    alloc.Deallocate(object);
}
}  // namespace

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, memory::Allocator& alloc)
{
    // With isHuman false the noBasePose argument has no effect; this form gives values and mask
    // only.
    return CreateAnimationNodeState(constant, false, false, true, alloc);
}

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman, bool noBasePose,
                                             memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(AnimationNodeState), alignof(AnimationNodeState));
    if (block == nullptr)
        return nullptr;
    // The members start out null, so a state abandoned halfway can go through the ordinary destroy
    // function.
    AnimationNodeState* state = new (block) AnimationNodeState();
    state->m_Values = CreateValueArray(&constant, alloc);
    state->m_ValuesMask = CreateValueArrayMask(&constant, alloc);
    bool failed = state->m_Values == nullptr || state->m_ValuesMask == nullptr;
    // A humanoid gets a motion output even without root motion. For example, hasRootMotion false,
    // isHuman true and noBasePose false give a motion and two poses, while true, false and false
    // give a motion alone.
    if (!failed && (hasRootMotion || isHuman))
    {
        state->m_Motion = CreateAligned<MotionOutput>(alloc);
        failed = state->m_Motion == nullptr;
    }
    if (!failed && isHuman)
    {
        state->m_HumanPose = CreateAligned<human::HumanPose>(alloc);
        failed = state->m_HumanPose == nullptr;
        if (!failed && !noBasePose)
        {
            state->m_BaseHumanPose = CreateAligned<human::HumanPose>(alloc);
            failed = state->m_BaseHumanPose == nullptr;
        }
    }
    if (failed)
    {
        // Each step is skipped once an earlier one has failed, so this releases just what was
        // obtained. The value array or its mask can still be null here, so their destroy functions
        // have to accept null.
        DestroyAnimationNodeState(state, alloc);
        return nullptr;
    }
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    DestroyValueArray(state->m_Values, alloc);
    DestroyValueArrayMask(state->m_ValuesMask, alloc);
    DestroyAligned(state->m_Motion, alloc);
    DestroyAligned(state->m_HumanPose, alloc);
    DestroyAligned(state->m_BaseHumanPose, alloc);
    // The parts go first because their addresses are stored in the state itself.
    state->~AnimationNodeState();
    alloc.Deallocate(state);
}

void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination)
{
    ValueArrayCopy(*source.m_Values, *destination.m_Values);
    // Mind the argument order: ValueArrayCopy takes the source first, CopyValueMask the
    // destination first.
    CopyValueMask(*destination.m_ValuesMask, *source.m_ValuesMask);
    // A part missing on either side is skipped, so the destination keeps its old content for a
    // part the source does not have.
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        *destination.m_Motion = *source.m_Motion;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        *destination.m_HumanPose = *source.m_HumanPose;
    if (source.m_BaseHumanPose != nullptr && destination.m_BaseHumanPose != nullptr)
        *destination.m_BaseHumanPose = *source.m_BaseHumanPose;
}

// Differs from the plain copy in passing the flags and the body mask to the motion and pose
// copies. Without isHuman the destination's poses are left as they were, even if both states have
// them.
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& humanMask)
{
    ValueArrayCopy(*source.m_Values, *destination.m_Values);
    CopyValueMask(*destination.m_ValuesMask, *source.m_ValuesMask);
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        MotionOutputCopy(*destination.m_Motion, *source.m_Motion, hasRootMotion, isHuman, humanMask);
    if (!isHuman)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        human::HumanPoseCopy(*destination.m_HumanPose, *source.m_HumanPose, humanMask);
    if (source.m_BaseHumanPose != nullptr && destination.m_BaseHumanPose != nullptr)
        human::HumanPoseCopy(*destination.m_BaseHumanPose, *source.m_BaseHumanPose, humanMask);
}
}  // namespace animation
}  // namespace kinetra
