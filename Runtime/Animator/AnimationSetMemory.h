// One Animator's sampling memory of its animation set: a clip memory per
// entry of the set's clip table (the streamed curves' cursors and the clip's
// last values), null where the entry has no clip or the clip no run-time
// data, and one sampling output sized for the largest of them, shared by the
// clips the Animator's evaluation job samples one after the other.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"

namespace kinetra
{
namespace animation
{
struct AnimationSetMemory
{
    uint32_t m_ClipCount = 0;
    ClipMemory** m_ClipMemory = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
};

// compact: each clip's memory covers only the entry's compact curve count
// (constant Transform curves past it are not sampled). Null when the
// allocator fails.
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set, bool compact, memory::Allocator& alloc);
// Takes null; reads nothing of the set.
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& alloc);

// The entry's position in the set's clip table; -1 when it is not one of
// the set's entries (an override clip from another table).
int32_t FindClipIndex(const AnimationSet* set, const AnimationSetClip* entry);
}  // namespace animation
}  // namespace kinetra
