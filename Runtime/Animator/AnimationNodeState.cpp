#include "Runtime/Animator/AnimationNodeState.h"

#include <new>

namespace kinetra
{
namespace animation
{
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(AnimationNodeState), alignof(AnimationNodeState));
    if (block == nullptr)
        return nullptr;
    AnimationNodeState* state = new (block) AnimationNodeState();
    state->m_Values = CreateValueArray(&constant, alloc);
    state->m_ValuesMask = CreateValueArrayMask(&constant, alloc);
    if (state->m_Values == nullptr || state->m_ValuesMask == nullptr)
    {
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
    state->~AnimationNodeState();
    alloc.Deallocate(state);
}

void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination)
{
    ValueArrayCopy(*source.m_Values, *destination.m_Values);
    CopyValueMask(*destination.m_ValuesMask, *source.m_ValuesMask);
}
}  // namespace animation
}  // namespace kinetra
