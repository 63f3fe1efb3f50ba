/*
 * Packs a quaternion curve into separate streams of times, values and slopes, and rebuilds the
 * keys from them. Times are stored as differences of whole hundredths of a second, and out-slopes
 * only when some component differs from its in-slope, which the reader recognises from the item
 * counts alone. Decompression first works out how many keys every stream can supply, lets
 * DecompressTimeKeys size the key array, then fills slopes and values into it. A stream that fails
 * to decode leaves the curve without keys rather than with partly filled ones.
 */
#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
// Hundredths of a second, truncated toward zero; times past the 32-bit range
// saturate and a time that is not a number counts as 0.
uint32_t Hundredths(float seconds)
{
    const float hundredths = seconds * 100.0f;
    // The negated test catches NaN along with zero and negative times. Both limits must be tested
    // before the cast, because converting a float outside the range of the integer is undefined.
    if (!(hundredths > 0.0f))
        return 0;
    if (hundredths >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(hundredths);
}
}  // namespace

template<class T>
void CompressedAnimationCurve::CompressTimeKeys(const AnimationCurveTpl<T>& source)
{
    const int count = source.GetKeyCount();
    // Starts at 0, so only negative times move the base. It keeps every difference from the base
    // at or above 0, as Hundredths would flatten negative values to 0.
    float base = 0.0f;
    for (int i = 0; i < count; ++i)
        base = std::min(base, source.GetKey(i).time);
    dynamic_array<uint32_t> differences(kMemTempAlloc);
    differences.resize_uninitialized(static_cast<size_t>(count));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t current = Hundredths(source.GetKey(i).time - base);
        // Times of 1.0 and 0.5 become 100 and 50, and the second difference wraps to 2^32 - 50.
        // The reader's unsigned sum wraps the same way and lands on 50 again.
        differences[i] = current - previous;   // wraps for decreasing times
        previous = current;
    }
    m_Times.PackInts(differences.data(), count);
}

template<class T>
void CompressedAnimationCurve::DecompressTimeKeys(AnimationCurveTpl<T>& destination, uint32_t maxKeys) const
{
    // An undecodable stream counts as no keys, and the stored count is capped by what the caller
    // can use, so the buffer never grows past maxKeys.
    uint32_t count = m_Times.IsDecodable() ? std::min(m_Times.m_NumItems, maxKeys) : 0;
    dynamic_array<uint32_t> differences(kMemTempAlloc);
    if (!differences.resize_uninitialized(count) || !m_Times.UnpackInts(differences.data(), count))
        count = 0;
    typename AnimationCurveTpl<T>::KeyframeContainer& keys = destination.GetKeys();
    if (!keys.resize_initialized(count))
        keys.clear();
    // Rounding does not build up along the curve, because the sum is kept in whole hundredths and
    // scaled afresh for each key. The product is made in double since a float cannot hold every
    // integer above 2^24.
    uint32_t sum = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        sum += differences[i];
        keys[i].time = static_cast<float>(static_cast<double>(sum) * 0.01);
    }
}

// The template bodies live in this source file, so a curve of another value type needs its own
// instantiation here to link.
template void CompressedAnimationCurve::CompressTimeKeys<Quaternionf>(const AnimationCurveQuat&);
template void CompressedAnimationCurve::DecompressTimeKeys<Quaternionf>(AnimationCurveQuat&, uint32_t) const;

void CompressedAnimationCurve::CompressQuatKeys(const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    CompressTimeKeys(curve);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(static_cast<size_t>(count));
    // In-slopes of every key, then out-slopes of every key, x y z w each.
    dynamic_array<float> slopes(kMemTempAlloc);
    // Keeping the in-slopes in one block ahead of the out-slopes lets the second half be dropped
    // just by packing fewer floats: three keys give 24 floats, or 12 when both slopes match.
    slopes.resize_uninitialized(static_cast<size_t>(count) * 8);
    bool outEqualsIn = true;
    for (int i = 0; i < count; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(i);
        values[i] = key.value;
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        for (int c = 0; c < 4; ++c)
        {
            slopes[4 * i + c] = in[c];
            slopes[4 * count + 4 * i + c] = out[c];
            // The match must be exact for every component of every key. A NaN slope never equals
            // itself, so it forces both halves to be stored.
            outEqualsIn = outEqualsIn && in[c] == out[c];
        }
    }
    m_Values.PackQuats(values.data(), count);
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), (outEqualsIn ? 4 : 8) * count, 6, false);
    m_PreInfinity = AnimationCurveQuat::ToInternalInfinity(curve.GetPreInfinity());
    m_PostInfinity = AnimationCurveQuat::ToInternalInfinity(curve.GetPostInfinity());
}

bool CompressedAnimationCurve::HasOutSlopes() const
{
    // Eight slope floats per value means both halves are present. The product is widened so that a
    // large stored count cannot wrap into a false match, and an empty curve reports false.
    return m_Values.m_NumItems != 0 && uint64_t(m_Slopes.m_NumItems) == uint64_t(m_Values.m_NumItems) * 8;
}

uint32_t CompressedAnimationCurve::DecodableKeyCount() const
{
    // The packed values are checked by size, at four bytes per quaternion, since UnpackQuats later
    // decodes all of them and not just the keys in use.
    if (!m_Times.IsDecodable() || !m_Slopes.IsDecodable() || m_Values.m_Data.size() < uint64_t(m_Values.m_NumItems) * 4)
        return 0;
    // Without out-slopes each key takes four floats: 10 values with 36 slopes yield 9 keys, and
    // the shortest stream decides the result.
    const uint32_t slopeKeys = HasOutSlopes() ? m_Values.m_NumItems : m_Slopes.m_NumItems / 4;
    return std::min({m_Times.m_NumItems, m_Values.m_NumItems, slopeKeys});
}

void CompressedAnimationCurve::DecompressQuatKeys(AnimationCurveQuat& curve) const
{
    // Must come first, since it sets the number of keys that the steps below write into.
    DecompressTimeKeys(curve, DecodableKeyCount());
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    const uint32_t count = static_cast<uint32_t>(keys.size());

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    // The buffer is sized by the stored count, which may be larger than the number of keys kept.
    if (count != 0 && (!values.resize_uninitialized(m_Values.m_NumItems) || !m_Values.UnpackQuats(values.data())))
        keys.clear();
    static_assert(sizeof(Quaternionf) == 4 * sizeof(float), "a quaternion is x, y, z, w");
    const int stride = static_cast<int>(sizeof(AnimationCurveQuat::Keyframe));
    if (!keys.empty())
    {
        // Slope components go straight into the keys, four floats per key.
        bool decoded = m_Slopes.UnpackFloats(&keys[0].inSlope.x, 4, stride, 0, static_cast<int>(count));
        // The out-slopes start after the in-slopes of all stored values, so the offset uses the
        // stored count and not the decoded one: with 10 values and 8 usable times it is still 40.
        if (decoded && HasOutSlopes())
            decoded = m_Slopes.UnpackFloats(&keys[0].outSlope.x, 4, stride, 4 * m_Values.m_NumItems, static_cast<int>(count));
        else
            for (AnimationCurveQuat::Keyframe& key : keys)
                key.outSlope = key.inSlope;
        if (!decoded)
            keys.clear();
    }
    // Runs over the keys that are left, so it does nothing after a failure above has cleared them.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i].value = values[i];

    curve.SetPreInfinity(AnimationCurveQuat::FromInternalInfinity(m_PreInfinity));
    curve.InvalidateCache();
    curve.SetPostInfinity(AnimationCurveQuat::FromInternalInfinity(m_PostInfinity));
    curve.InvalidateCache();
}
