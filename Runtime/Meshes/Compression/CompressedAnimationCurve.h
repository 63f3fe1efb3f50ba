// Rotation curves of animation clips in their compressed stored form
// ("CompressedAnimationCurve"): key times in hundredths of a second as
// differences from the previous key, key values as 32-bit packed quaternions,
// and key slopes in 6 bits per component (in-slopes only when every out-slope
// equals its in-slope, else in-slopes then out-slopes).
//
// Times are truncated to hundredths, and a curve whose first key lies before 0
// decodes shifted so that it starts at 0. The wrap rules are kept as the
// curve's own stored rule values.
//
// A damaged record whose three counts disagree decodes as many keys as all
// three hold (see DecodableKeyCount); decoding never reads past a vector's
// data nor writes past the curve's keys.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Meshes/Compression/PackedBitVector.h"

class CompressedAnimationCurve
{
public:
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;
    std::string m_Path;

    // Fills a freshly constructed record from a clip's rotation curve record
    // (its path and its quaternion curve).
    template<class QuaternionCurveRecord>
    void CompressQuatCurve(const QuaternionCurveRecord& source)
    {
        CompressQuatKeys(source.curve);
        m_Path = source.path;
    }
    // Rebuilds the record's keys (DecodableKeyCount of them, in stored order),
    // wrap rules and path.
    template<class QuaternionCurveRecord>
    void DecompressQuatCurve(QuaternionCurveRecord& destination) const
    {
        DecompressQuatKeys(destination.curve);
        destination.path = m_Path;
    }
    void CompressQuatKeys(const AnimationCurveQuat& curve);
    void DecompressQuatKeys(AnimationCurveQuat& curve) const;

    // Packs the key times: hundredths from min(0, first time), as differences
    // modulo 2^32.
    template<class T>
    void CompressTimeKeys(const AnimationCurveTpl<T>& source);
    // Resizes the curve's keys to the packed time count, or to maxKeys when
    // that is smaller, and sets their times (other members of keys already
    // present are kept). A vector that cannot be decoded gives no keys.
    template<class T>
    void DecompressTimeKeys(AnimationCurveTpl<T>& destination, uint32_t maxKeys = 0xFFFFFFFFu) const;

    // The keys the record can decode: the least of the time count, the
    // quaternion count and the slope keys (a quarter of the slope items, or the
    // quaternion count when the slopes hold exactly eight per quaternion); 0
    // when a vector cannot be decoded.
    uint32_t DecodableKeyCount() const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Align();
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

private:
    // Whether the slopes hold out-slopes (eight items per quaternion).
    bool HasOutSlopes() const;
};
