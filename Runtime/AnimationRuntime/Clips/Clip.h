// A clip's curve data for playback, in three parts chosen per curve: a key
// stream of cubic segments (StreamedClip), regularly sampled frames
// (DenseClip) and one value per curve (ConstantClip), plus the descriptor list
// of the values they drive.
//
// Curves are numbered across the parts: the streamed ones first, then the
// dense ones, then the constants; that numbering is the clip's curve order.
//
// Key stream (the words of StreamedClip's data): groups in strictly ascending
// time, each {float time, uint32 key count k, k keys of {uint32 curve index,
// float c0, c1, c2, c3}} with the keys in ascending curve index. A key starts a
// segment of its curve worth ((c0 u + c1) u + c2) u + c3 at u seconds after the
// group's time. The first group lies at the lowest float and keys every curve;
// the last lies at +infinity with no keys and ends the stream.
//
// Dense frames are frame-major: the sample of frame f for the part's curve j
// is m_SampleArray[f * m_CurveCount + j], frame f standing for
// m_BeginTime + f / m_SampleRate.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Values/ValueArrayConstant.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

namespace kinetra
{
namespace animation
{
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        OffsetPtrArrayTransfer<uint32_t> words(data, dataSize, BlobAllocator(transfer));
        transfer.Transfer(words, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        OffsetPtrArrayTransfer<float> samples(m_SampleArray, m_SampleArraySize, BlobAllocator(transfer));
        transfer.Transfer(samples, "m_SampleArray");
    }
};

struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        OffsetPtrArrayTransfer<float> values(data, dataSize, BlobAllocator(transfer));
        transfer.Transfer(values, "data");
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    // Readers and the writer link an empty list to a null one.
    OffsetPtr<ValueArrayConstant> m_Binding;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};
static_assert(sizeof(StreamedClip) == 16 && sizeof(DenseClip) == 28 && sizeof(ConstantClip) == 12 && sizeof(Clip) == 64,
              "the clip parts have the sizes of the player's blob layout");

// Streamed, dense and constant curves together.
inline uint64_t GetClipCurveCount(const Clip& clip)
{
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}
}  // namespace animation
}  // namespace kinetra
