// Sampling a Clip (Clip.h) at a time: one float per curve, streamed curves
// first, then dense, then constant.
//
// The streamed part is read forward through a per-player memory that keeps,
// for each curve, the segment in effect (its start time and four
// coefficients) and the read position in the key stream, so playing forward
// costs only the keys passed since the last call; an earlier time replays the
// stream from its start.
//
// Layouts are trusted here (the clip's reader refuses a key stream without
// its +infinity end, keys of curves past the part, or sample arrays of the
// wrong size); sampling itself checks nothing so it stays a plain loop. A
// caller must not pass a NaN time: it would become the memory's last time and
// freeze the curves, so the clip playable refuses non-finite times first.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Clips/Clip.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace animation
{
struct ClipInput
{
    float m_Time = 0.0f;
};

// One streamed curve's segment: start time, then c0..c3 of
// ((c0 d + c1) d + c2) d + c3 with d the time since the start.
struct StreamedCurveCache
{
    float time = 0.0f;
    float coefficients[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct StreamedClipMemory
{
    StreamedCurveCache* caches = nullptr;
    uint32_t cacheCount = 0;
    float time;  // of the last seek; -infinity when new
    uint32_t readByteOffset = 0;

    StreamedClipMemory();
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    uint32_t m_ConstantClipValueCount = 0;
};

struct ClipOutput
{
    float* m_Values = nullptr;
    uint32_t m_Count = 0;
};

Clip* CreateClipSimple(uint32_t count, memory::Allocator& alloc);
void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& alloc);
void DestroyClip(Clip* clip, memory::Allocator& alloc);
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& alloc);
void DestroyDenseClip(DenseClip& clip, memory::Allocator& alloc);
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& alloc);

ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& alloc);
// Samples only totalCurveCount - S - D constant curves; the total must lie
// between S + D and the clip's curve count (it is clamped into that range).
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& alloc);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc);
bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& alloc);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& alloc);

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& alloc);
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& alloc);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc);

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index);

void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time);
void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values);
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time);
void SampleClip(const DenseClip& clip, float time, float* values);
float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time);
void SampleClip(const ConstantClip& clip, uint32_t count, float* values);
float SampleClipAtIndex(const ConstantClip& clip, uint32_t index);
}  // namespace animation
}  // namespace kinetra
