/*
 * Creates and frees the objects a clip player needs, and turns a time into one float per curve.
 * EvaluateClip writes the streamed, dense and constant curves one after another into the output.
 * Sampling leaves the clip unchanged; what changes between calls is the streamed memory, which
 * SeekClip brings to the wanted time before a cubic is evaluated. A memory's cache array is sized
 * by the streamed curve count of the clip it was created for, so the two belong together.
 */
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/AnimationRuntime/Clips/KeyStream.h"
#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace animation
{
namespace
{
using memory::DeleteRecord;
using memory::NewRecord;

// The polynomial runs on the time since the segment's start, not on clip time. With start 1 and
// coefficients 0, 0, 2, 1, time 1.5 gives d = 0.5 and the value 2. A cache that no key has filled
// has zero coefficients and gives 0.
inline float Cubic(const StreamedCurveCache& cache, float time)
{
    const float d = time - cache.time;
    return ((cache.coefficients[0] * d + cache.coefficients[1]) * d + cache.coefficients[2]) * d + cache.coefficients[3];
}

// The dense frame pair and fraction of a time. u is clamped a frame beyond
// each end first: the result there is the same end frame, and the integer
// conversion of a huge or non-finite u would be undefined.
struct DensePosition
{
    int32_t a, b;
    float f;
};

// Example with rate 2, start 0 and 10 frames: time 0.75 gives u = 1.5, so a = 1, b = 2 and f =
// 0.5. Time 100 is cut to u = 10, and both frames become 9. Needs at least one frame, as last
// would otherwise be -1.
DensePosition Locate(const DenseClip& clip, float time)
{
    float u = clip.m_SampleRate * (time - clip.m_BeginTime);
    const float high = float(clip.m_FrameCount);
    // The negated test also catches NaN, which ends up at -2 and so at the first frame.
    if (!(u > -2.0f))
        u = -2.0f;
    else if (u > high)
        u = high;
    // Clamped, u converts exactly; the conversion truncates towards zero.
    const int32_t n = int32_t(u);
    const float whole = float(n);
    const int32_t last = clip.m_FrameCount - 1;
    DensePosition position;
    // Both frames are clamped separately. Where they meet at an end, their difference is 0 and the
    // fraction has no effect.
    position.a = n < 0 ? 0 : (n > last ? last : n);
    position.b = n + 1 < 0 ? 0 : (n + 1 > last ? last : n + 1);
    position.f = u - whole;
    return position;
}

// With 3 streamed, 2 dense and 4 constant curves, a total of 7 gives 2 constants, a total of 2 is
// raised to 5 and gives 0, and a total of 20 is cut to 9 and gives 4. The lower clamp keeps the
// unsigned subtraction from wrapping; the upper one keeps the later copy within the constant
// values.
uint32_t ConstantCount(const Clip& clip, uint32_t total)
{
    const uint64_t varying = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    const uint64_t all = GetClipCurveCount(clip);
    if (total < varying)
        total = uint32_t(varying);
    if (total > all)
        total = uint32_t(all);
    return uint32_t(total - varying);
}
}  // namespace

// Starting at -infinity makes the first seek to a finite time a forward seek from the stream's
// first group.
StreamedClipMemory::StreamedClipMemory() : time(-std::numeric_limits<float>::infinity()) {}

// The count is ignored; curve arrays are made separately, as by CreateConstantClip.
Clip* CreateClipSimple(uint32_t, memory::Allocator& alloc)
{
    return NewRecord<Clip>(alloc);
}

void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& alloc)
{
    memory::NewDefaultArray(count, clip.dataSize, clip.data, alloc);
}

// The curve count is separate from the array's word count and drives the sampling loop, so it has
// to be cleared along with the array.
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& alloc)
{
    memory::FreeArray(clip.dataSize, clip.data, alloc);
    clip.curveCount = 0;
}

void DestroyDenseClip(DenseClip& clip, memory::Allocator& alloc)
{
    memory::FreeArray(clip.m_SampleArraySize, clip.m_SampleArray, alloc);
    clip.m_CurveCount = 0;
    clip.m_FrameCount = 0;
}

void DestroyConstantClip(ConstantClip& clip, memory::Allocator& alloc)
{
    memory::FreeArray(clip.dataSize, clip.data, alloc);
}

// The arrays go first because their pointers live in the record. All of them must come from the
// allocator passed here.
void DestroyClip(Clip* clip, memory::Allocator& alloc)
{
    if (clip == nullptr)
        return;
    DestroyStreamedClip(clip->m_StreamedClip, alloc);
    DestroyDenseClip(clip->m_DenseClip, alloc);
    DestroyConstantClip(clip->m_ConstantClip, alloc);
    DeleteRecord(clip, alloc);
}

// Overwrites memory without freeing it, so caches it still holds must be destroyed beforehand. A
// part without curves succeeds with no cache array; on a failed allocation the memory is left in
// its new state.
bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& alloc)
{
    memory = StreamedClipMemory();
    if (clip.curveCount == 0)
        return true;
    void* block = alloc.Allocate(sizeof(StreamedCurveCache) * clip.curveCount, 16);
    if (block == nullptr)
        return false;
    memory.caches = static_cast<StreamedCurveCache*>(block);
    // The block is raw storage, so each cache is constructed in place, which also zeroes its
    // coefficients.
    for (uint32_t i = 0; i < clip.curveCount; ++i)
        new (memory.caches + i) StreamedCurveCache();
    memory.cacheCount = clip.curveCount;
    return true;
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& alloc)
{
    alloc.Deallocate(memory.caches);
    // Back to the new state, so no pointer to the freed caches remains.
    memory = StreamedClipMemory();
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& alloc)
{
    ClipMemory* memory = NewRecord<ClipMemory>(alloc);
    if (memory == nullptr)
        return nullptr;
    // A half-built memory is never handed out: if the caches fail, the record is released and the
    // caller gets null.
    if (!CreateStreamedClipMemory(clip.m_StreamedClip, memory->m_StreamedClipCache, alloc))
    {
        DeleteRecord(memory, alloc);
        return nullptr;
    }
    memory->m_ConstantClipValueCount = ConstantCount(clip, totalCurveCount);
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& alloc)
{
    return CreateClipMemory(clip, uint32_t(GetClipCurveCount(clip)), alloc);
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, alloc);
    DeleteRecord(memory, alloc);
}

// Null means a failed allocation. A count of 0 still gives a valid output, with null values and
// count 0.
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& alloc)
{
    ClipOutput* output = NewRecord<ClipOutput>(alloc);
    if (output == nullptr || count == 0)
        return output;
    output->m_Values = static_cast<float*>(alloc.Allocate(sizeof(float) * count, 16));
    if (output->m_Values == nullptr)
    {
        DeleteRecord(output, alloc);
        return nullptr;
    }
    // Values that an evaluation does not write, such as constants left out by a smaller total,
    // read as 0.
    std::memset(output->m_Values, 0, sizeof(float) * count);
    output->m_Count = count;
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& alloc)
{
    return CreateClipOutput(uint32_t(GetClipCurveCount(clip)), alloc);
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.Deallocate(output->m_Values);
    DeleteRecord(output, alloc);
}

// Applies each group that starts at or before time, so each cache ends with the latest key passed.
// With groups at 0, 1 and +infinity, a seek to 0.5 applies the first group and stops at the
// second; a following seek to 2 reads just the group at 1.
void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    if (time == memory.time)
        return;
    // The stream can be walked forward only, so an earlier time starts again at the first group.
    if (time < memory.time)
    {
        memory.time = -std::numeric_limits<float>::infinity();
        memory.readByteOffset = 0;
    }
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(clip.data.Get());
    if (stream != nullptr)
    {
        // The +infinity group at the end stops every seek, a seek to
        // +infinity too: passing it would read past the stream.
        const float end = std::numeric_limits<float>::infinity();
        for (;;)
        {
            const uint8_t* frame = stream + memory.readByteOffset;
            float frameTime;
            uint32_t keyCount;
            std::memcpy(&frameTime, frame, sizeof(float));
            std::memcpy(&keyCount, frame + 4, sizeof(uint32_t));
            if (!(time >= frameTime) || frameTime == end)
                break;
            const uint8_t* key = frame + 8;
            for (uint32_t k = 0; k < keyCount; ++k, key += 4 * kKeyStreamKeyWords)
            {
                int32_t curve;
                std::memcpy(&curve, key, sizeof(int32_t));
                StreamedCurveCache& cache = memory.caches[curve];
                cache.time = frameTime;
                std::memcpy(cache.coefficients, key + 4, sizeof(cache.coefficients));
            }
            // A header of 8 bytes plus 20 per key: a group of 3 keys takes 68 bytes. The offset
            // moves after the group is applied, so a group that stopped the seek is read again
            // next time.
            memory.readByteOffset += 8 + 20 * keyCount;
        }
    }
    memory.time = time;
}

void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values)
{
    SeekClip(clip, memory, time);
    const StreamedCurveCache* caches = memory.caches;
    const uint32_t count = clip.curveCount;
    uint32_t i = 0;
    // Four curves per step (the compiler keeps them in one vector register
    // each), then the rest one by one with the same arithmetic.
    for (; i + 4 <= count; i += 4)
    {
        float v[4];
        for (uint32_t k = 0; k < 4; ++k)
            v[k] = Cubic(caches[i + k], time);
        std::memcpy(values + i, v, sizeof(v));
    }
    for (; i < count; ++i)
        values[i] = Cubic(caches[i], time);
}

// The seek advances the caches of all streamed curves, so asking for further curves at the same
// time reads no more keys.
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time)
{
    SeekClip(clip, memory, time);
    return Cubic(memory.caches[index], time);
}

void SampleClip(const DenseClip& clip, float time, float* values)
{
    if (clip.m_CurveCount == 0 || clip.m_FrameCount <= 0)
        return;
    const DensePosition p = Locate(clip, time);
    // A frame's samples lie side by side: with 3 curves, curve 1 of frame 2 is element 7. The cast
    // keeps the product from wrapping in 32 bits.
    const float* a = clip.m_SampleArray.Get() + size_t(p.a) * clip.m_CurveCount;
    const float* b = clip.m_SampleArray.Get() + size_t(p.b) * clip.m_CurveCount;
    for (uint32_t c = 0; c < clip.m_CurveCount; ++c)
        values[c] = a[c] + (b[c] - a[c]) * p.f;
}

// The index counts within the dense part, not within the whole clip.
float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time)
{
    if (clip.m_FrameCount <= 0)
        return 0.0f;
    const DensePosition p = Locate(clip, time);
    const float a = clip.m_SampleArray[size_t(p.a) * clip.m_CurveCount + index];
    const float b = clip.m_SampleArray[size_t(p.b) * clip.m_CurveCount + index];
    return a + (b - a) * p.f;
}

void SampleClip(const ConstantClip& clip, uint32_t count, float* values)
{
    // An empty part may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (count != 0)
        std::memcpy(values, clip.data.Get(), sizeof(float) * count);
}

float SampleClipAtIndex(const ConstantClip& clip, uint32_t index)
{
    return clip.data[index];
}

// With 3 streamed and 2 dense curves, dense values start at 3 and constants at 5. The output needs
// room for both counts plus the memory's constant count; its m_Count is not consulted.
void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    float* values = output.m_Values;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    if (streamed > 0)
        SampleClip(clip.m_StreamedClip, memory.m_StreamedClipCache, input.m_Time, values);
    if (dense > 0)
        SampleClip(clip.m_DenseClip, input.m_Time, values + streamed);
    if (memory.m_ConstantClipValueCount != 0)
        SampleClip(clip.m_ConstantClip, memory.m_ConstantClipValueCount, values + streamed + dense);
}

// With 3 streamed and 2 dense curves, index 4 is dense curve 1 and index 6 is constant 1. The
// order of the tests matters: index - streamed is unsigned and would wrap for a streamed index.
float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    if (index < streamed)
        return SampleClipAtIndex(clip.m_StreamedClip, memory.m_StreamedClipCache, index, input.m_Time);
    if (index - streamed < dense)
        return SampleClipAtIndex(clip.m_DenseClip, index - streamed, input.m_Time);
    return SampleClipAtIndex(clip.m_ConstantClip, index - streamed - dense);
}
}  // namespace animation
}  // namespace kinetra
