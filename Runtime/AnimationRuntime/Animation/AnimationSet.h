// What blend trees and state machines read of the controller's clips: a table
// with one entry per controller clip index, giving the clip's identity, its
// time range and its average duration.
//
// Seam: this is a stand-in for the per-Animator animation set and the clip
// asset (whose first word is the AnimationClip and whose lengths come from
// its runtime data); when those reach the runtime, the table's entries become
// them and GetClipLength / GetClipAverageDuration read them instead.
#pragma once

#include <cstdint>

namespace kinetra
{
namespace animation
{
struct AnimationSetClip
{
    int32_t m_InstanceID = 0;
    // False for a clip without runtime data: its length then reads as 0.
    bool m_HasRuntimeData = true;
    float m_StartTime = 0.0f;
    float m_StopTime = 0.0f;
    float m_AverageDuration = 0.0f;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    // One entry per controller clip; a null entry is a missing clip.
    const AnimationSetClip* const* m_ClipTable = nullptr;
};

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
