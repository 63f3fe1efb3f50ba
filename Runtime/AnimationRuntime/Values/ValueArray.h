// Typed animated values: a ValueArray holds the bools (and triggers), ints,
// floats, positions, rotations and scales that a ValueArrayConstant lays out,
// one typed part each. Masks carry one flag and weights one float per slot of
// every part but the bools, which are never blended.
//
// Every operation is a free function that loops over plain arrays and
// allocates nothing, so arrays of different animators are worked on by
// different job threads at once. Only Create*/Destroy* allocate, each array
// separately, from the allocator given (the same one must free them).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/BlobArrays.h"
#include "Runtime/AnimationRuntime/Math/Xform.h"
#include "Runtime/AnimationRuntime/Values/ValueArrayConstant.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
// One counted array per storage kind, in the order the blob stores them.
template<typename BoolT, typename IntT, typename FloatT, typename VectorT>
struct ValueArrayParts
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<BoolT> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<IntT> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<FloatT> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<VectorT> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<VectorT> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<VectorT> m_ScaleValues;
};

struct ValueArray : ValueArrayParts<bool, int32_t, float, math::float4>
{
    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobCountedArray(m_BoolValues, m_BoolCount, "m_BoolCount", "m_BoolValues", transfer);
        // The streams pad the bytes of the bools to a multiple of 4.
        transfer.Align();
        TransferBlobCountedArray(m_IntValues, m_IntCount, "m_IntCount", "m_IntValues", transfer);
        TransferBlobCountedArray(m_FloatValues, m_FloatCount, "m_FloatCount", "m_FloatValues", transfer);
        TransferBlobCountedArray(m_PositionValues, m_PositionCount, "m_PositionCount", "m_PositionValues", transfer);
        TransferBlobCountedArray(m_QuaternionValues, m_QuaternionCount, "m_QuaternionCount", "m_QuaternionValues", transfer);
        TransferBlobCountedArray(m_ScaleValues, m_ScaleCount, "m_ScaleCount", "m_ScaleValues", transfer);
    }
};
// The bool part of a mask or a weight is always empty.
struct ValueArrayMask : ValueArrayParts<bool, bool, bool, bool>
{
};
struct ValueArrayWeight : ValueArrayParts<float, float, float, float>
{
};

// Creation and destruction. Create* return null when the allocator fails;
// Destroy* take null.
void SetupValueArrayConstant(ValueArrayConstant& constant, ValueType type, uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc);

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc);

// Masks and weights: the int, float, position, quaternion and scale parts,
// over the slots of the first argument.
void SetValueMask(ValueArrayMask& mask, bool value);
void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueMask(ValueArrayMask& mask);
void SetValueWeight(ValueArrayWeight& weight, float value);

// Copies: whole parts (up to the shorter count); through a slot map (map[i]
// names the source descriptor of destination descriptor i, -1 for none); the
// reverse map (map[i] names the destination of source descriptor i); under a
// mask or its inverse.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                    ValueArray& destination, const int32_t* map);
void ValueArrayReverseCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void ValueArrayCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyInverseMask(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// The weighted blend: one Begin, one Node per input, one End. The accumulator
// mask flags the slots some input has written; End fills what weight is
// missing below 1 from the defaults (when given) and normalises rotations.
void ValueArrayBlendBegin(ValueArrayMask& mask);
void ValueArrayBlendNode(ValueArray& values, ValueArrayWeight& weight, ValueArrayMask& mask, const ValueArray& input,
                         const ValueArrayMask& inputMask, float w);
void ValueArrayBlendEnd(ValueArray& values, const ValueArrayMask& mask, const ValueArrayWeight& weight, const ValueArray* defaults);

// One layer laid over out: a set output-mask flag means the slot is still
// unwritten, so the layer blends against base there; written slots clear it.
void ValueArrayAdd(const ValueArray& base, const ValueArray& input, const ValueArrayMask& inputMask, float w, bool additive,
                   ValueArray& out, ValueArrayMask& outputMask);
// values -= reference (rotations: conj(reference) * value).
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// Spreads the start-to-stop difference of a looping clip over its normalised
// time t.
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, ValueArray& values, float t, const ValueArrayMask& mask);

// The position of the first descriptor with the id; -1 when none (or null).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

namespace valuemath
{
// The rotation arithmetic the value operations share, exposed for the
// runtime's other records and for tests.
// Inline: every transform product of the skeleton maths goes through them.
inline math::float4 QuatMul(const math::float4& a, const math::float4& b)
{
    return math::float4Make(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline math::float4 QuatConj(const math::float4& q)
{
    return math::float4Make(-q.x, -q.y, -q.z, q.w);
}
// q scaled to unit length with the fast reciprocal square root and one Newton
// step; the zero (or non-finite-length) quaternion gives the identity.
// The factor taking a squared length n (above 0 and finite) to 1.
inline float QuatNormalizeScale(float n)
{
    float r = 1.0f / std::sqrt(n) * 0.9999998f;
    if (r > FLT_MAX)
        r = FLT_MAX;
    return 0.5f * r * (3.0000002f - n * r * r);
}
inline math::float4 QuatNormalize(const math::float4& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A blend slot that only received zero weights has nothing to normalise:
    // the identity is the one rotation that does no harm downstream.
    if (!(n > 0.0f) || !std::isfinite(n))
        return math::float4Make(0.0f, 0.0f, 0.0f, 1.0f);
    const float r = QuatNormalizeScale(n);
    return math::float4Make(q.x * r, q.y * r, q.z * r, q.w * r);
}
// The rotation q scaled by t about the identity.
math::float4 QuatWeight(const math::float4& q, float t);
}  // namespace valuemath
}  // namespace kinetra
