// The table of every clip an Animator can play: per clip its identity, time
// range and average duration (what blend trees and state machines read), the
// tables that map the clip's sampled curves onto the Animator's value slots,
// the per-layer masks of animated values and the map from controller
// parameters to the values that drive them. The set bindings' builder fills
// a set made by CreateAnimationSet; tests may also lay out a set by hand with
// only the clip table, which is all the state machine reads.
#pragma once

#include <cstdint>

class AnimationClip;

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArrayMask;
namespace memory
{
class Allocator;
}
namespace animation
{
// Per value of each kind of the Animator's value array, the index of the
// value's first curve in the clip's sampled output (-1: not animated by the
// clip); a null table: the set has no value of that kind, or the clip no
// runtime data.
struct ClipBindings
{
    int16_t* m_PositionIndex = nullptr;
    int16_t* m_QuaternionIndex = nullptr;
    int16_t* m_ScaleIndex = nullptr;
    int16_t* m_FloatIndex = nullptr;
    int16_t* m_IntIndex = nullptr;
    // The clip's object-reference table (not owned): records of the set's
    // integer stride whose first word an integer curve's value selects.
    const void* m_IntegerTable = nullptr;
    uint32_t m_IntegerTableCount = 0;
};

struct AnimationSetClip
{
    int32_t m_InstanceID = 0;
    // False for a clip without runtime data: its length then reads as 0.
    bool m_HasRuntimeData = true;
    float m_StartTime = 0.0f;
    float m_StopTime = 0.0f;
    float m_AverageDuration = 0.0f;
    // The clip (not owned); null for an empty slot.
    ::AnimationClip* m_Clip = nullptr;
    // The curves compact sampling covers: constant Transform curves past it
    // need no sampling.
    uint32_t m_CompactCurveCount = 0;
    ClipBindings m_Bindings;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    // One entry per controller clip; a null entry is a missing clip.
    const AnimationSetClip* const* m_ClipTable = nullptr;

    // Owned by a set from CreateAnimationSet: m_ClipTable points into these.
    AnimationSetClip* m_Clips = nullptr;
    uint32_t m_LayerCount = 0;
    uint32_t m_ParameterCount = 0;
    // Per controller parameter, the index in m_ValuesConstant of the value
    // that drives it; -1 for none.
    int32_t* m_ParameterCurveIndex = nullptr;
    ValueArrayConstant* m_ValuesConstant = nullptr;
    ValueArrayMask** m_LayerValueMasks = nullptr;
    int32_t m_GravityWeightIndex = -1;
    // Bytes between records of a clip's integer table. Set at creation (not
    // left for the builder): a set that never saw it would multiply by -1.
    int32_t m_IntegerStride = 4;
    bool m_HasRootMotion = false;
};

// Null when the allocator fails. Entries are empty, parameters -1.
AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t parameterCount, memory::Allocator& alloc);
// Frees the layer masks, each entry's five index tables, the entries, the
// parameter map, the mask array, the value constant and the set; null is
// ignored. Integer tables belong to the clips.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& alloc);

// Entry index, or null when the set has none there.
inline const AnimationSetClip* GetClip(const AnimationSet* set, uint32_t index)
{
    return set != nullptr && index < set->m_ClipCount ? set->m_ClipTable[index] : nullptr;
}

// Stop minus start of the clip's runtime data; 0 without one.
inline float GetClipLength(const AnimationSet* set, uint32_t index)
{
    const AnimationSetClip* clip = GetClip(set, index);
    return clip != nullptr && clip->m_HasRuntimeData ? clip->m_StopTime - clip->m_StartTime : 0.0f;
}

// One clip override of a controller: the source clip (by instance id) and
// what replaces it (instance id 0 for none, a null clip when it cannot be
// loaded).
struct ClipOverride
{
    int32_t m_SourceInstanceID = 0;
    int32_t m_OverrideInstanceID = 0;
    const AnimationSetClip* m_Override = nullptr;
};

struct ClipOverrideList
{
    uint32_t m_Count = 0;
    const ClipOverride* m_Overrides = nullptr;
};
}  // namespace animation
}  // namespace kinetra
