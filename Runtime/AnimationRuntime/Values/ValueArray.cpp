/*
 * Stores animation values in typed parts and creates, copies, masks, blends and layers them. A
 * constant holds one descriptor per value, giving its type and its index within the part for that
 * type; arrays, masks and weights are sized by counting those descriptors, so index i of a part
 * means the same value in each of them and the loops walk them side by side. A blend runs as
 * ValueArrayBlendBegin, ValueArrayBlendNode once per input, then ValueArrayBlendEnd, with the
 * running sum in the values, the weight so far in the weight record and the mask telling which
 * slots have been reached. Layering works on finished values: ValueArraySub turns a pose into
 * offsets from a reference and ValueArrayAdd stacks offsets or poses over a base. Memory comes
 * from the allocator passed in and goes back to that same allocator.
 */
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace kinetra
{
using math::float4;

namespace valuemath
{
namespace
{
inline float4 Make(float x, float y, float z, float w)
{
    return math::float4Make(x, y, z, w);
}
}  // namespace

// Scales a rotation by t without trigonometry: shrinking x, y and z against w multiplies the
// tangent of the half angle by t. The ends are exact, no rotation at 0 and the full one at 1, but
// the middle is approximate: 90 degrees about x, (0.707, 0, 0, 0.707), at t = 0.5 becomes (0.354,
// 0, 0, 0.707) and normalizes to (0.447, 0, 0, 0.894), about 53 degrees rather than 45.
float4 QuatWeight(const float4& q, float t)
{
    return QuatNormalize(Make(t * q.x, t * q.y, t * q.z, q.w));
}
}  // namespace valuemath

namespace
{
using valuemath::QuatConj;
using valuemath::QuatMul;
using valuemath::QuatNormalize;
using valuemath::QuatWeight;

inline float Dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float4 Add(const float4& a, const float4& b)
{
    return math::float4Make(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 Sub(const float4& a, const float4& b)
{
    return math::float4Make(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 Scale(const float4& a, float s)
{
    return math::float4Make(a.x * s, a.y * s, a.z * s, a.w * s);
}
// All four signs flipped when the sign bit of s is set, so a dot product of
// +0 joins as it is and one of -0 flips.
inline float4 ChgSign(const float4& v, float s)
{
    return std::signbit(s) ? math::float4Make(-v.x, -v.y, -v.z, -v.w) : v;
}

// One number per storage kind, used in two ways: CountKinds fills it with totals that size the
// parts, and CreateValueArrayConstant uses it as the next free index of each part. Both go through
// Of, which keeps the indices handed out below the sizes allocated.
struct KindCounts
{
    uint32_t m_Bool = 0, m_Int = 0, m_Float = 0, m_Position = 0, m_Quaternion = 0, m_Scale = 0;

    // The counter of a type's storage kind, null for a type with no slot.
    uint32_t* Of(uint32_t type)
    {
        switch (type)
        {
            case kFloatType: return &m_Float;
            case kInt32Type: return &m_Int;
            // Bools and triggers share one part, so they also share one run of indices: a bool
            // followed by a trigger gets indices 0 and 1.
            case kBoolType:
            case kTriggerType: return &m_Bool;
            case kPositionType: return &m_Position;
            case kQuaternionType: return &m_Quaternion;
            case kScaleType: return &m_Scale;
            // A descriptor of another type takes no storage, so callers test the result before
            // counting.
            default: return nullptr;
        }
    }
};

// A null constant counts as one without values, which makes the creation functions return a record
// with empty parts instead of failing.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts counts;
    if (constant == nullptr)
        return counts;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (uint32_t* counter = counts.Of(values[i].m_Type))
            ++*counter;
    return counts;
}

// Allocates one part and sets each element to initial. False means that memory ran out; a count of
// 0 succeeds without allocating and leaves a null pointer.
template<typename T>
bool AllocatePart(uint32_t count, uint32_t& storedCount, OffsetPtr<T>& pointer, memory::Allocator& alloc, const T& initial)
{
    // The part is marked empty before anything can fail, so after a failed allocation FreeParts
    // can still run over the record and finds nothing to release here.
    storedCount = 0;
    pointer.Set(nullptr);
    if (count == 0)
        return true;
    T* data = static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T)));
    if (data == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        new (data + i) T(initial);
    storedCount = count;
    pointer.Set(data);
    return true;
}

// Releases the memory without running element destructors, so a part may only hold types that need
// none. The part ends up empty, and freeing it again does nothing.
template<typename T>
void FreePart(uint32_t& count, OffsetPtr<T>& pointer, memory::Allocator& alloc)
{
    if (!pointer.IsNull())
        alloc.Deallocate(pointer.Get());
    pointer.Set(nullptr);
    count = 0;
}

// Also cleans up a record whose creation stopped halfway, as null parts are skipped. This relies
// on the record's constructor leaving parts null until they are allocated. The parts go first
// because their pointers live inside the record that is released last.
template<typename Parts>
void FreeParts(Parts* parts, memory::Allocator& alloc)
{
    if (parts == nullptr)
        return;
    FreePart(parts->m_BoolCount, parts->m_BoolValues, alloc);
    FreePart(parts->m_IntCount, parts->m_IntValues, alloc);
    FreePart(parts->m_FloatCount, parts->m_FloatValues, alloc);
    FreePart(parts->m_PositionCount, parts->m_PositionValues, alloc);
    FreePart(parts->m_QuaternionCount, parts->m_QuaternionValues, alloc);
    FreePart(parts->m_ScaleCount, parts->m_ScaleValues, alloc);
    parts->~Parts();
    alloc.Deallocate(parts);
}

template<typename Parts>
Parts* NewParts(memory::Allocator& alloc)
{
    void* memory = alloc.Allocate(sizeof(Parts), alignof(Parts));
    return memory ? new (memory) Parts() : nullptr;
}

// Masks and weights: one element per int, float, position, quaternion and
// scale slot, none for bools.
template<typename Parts, typename T>
Parts* CreateSlotRecord(const ValueArrayConstant* constant, memory::Allocator& alloc, T initial)
{
    Parts* parts = NewParts<Parts>(alloc);
    if (parts == nullptr)
        return nullptr;
    const KindCounts counts = CountKinds(constant);
    // The chain stops at the first part that fails. FreeParts then returns the parts already made
    // and the record itself, so the caller gets either a complete record or null.
    if (!AllocatePart(counts.m_Int, parts->m_IntCount, parts->m_IntValues, alloc, initial) ||
        !AllocatePart(counts.m_Float, parts->m_FloatCount, parts->m_FloatValues, alloc, initial) ||
        !AllocatePart(counts.m_Position, parts->m_PositionCount, parts->m_PositionValues, alloc, initial) ||
        !AllocatePart(counts.m_Quaternion, parts->m_QuaternionCount, parts->m_QuaternionValues, alloc, initial) ||
        !AllocatePart(counts.m_Scale, parts->m_ScaleCount, parts->m_ScaleValues, alloc, initial))
    {
        FreeParts(parts, alloc);
        return nullptr;
    }
    return parts;
}

// Null means either a count of 0 or a failed allocation. A caller that has to tell them apart
// checks the count first, as NewConstant does.
ValueConstant* AllocateDescriptors(uint32_t count, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    void* memory = alloc.Allocate(sizeof(ValueConstant) * count, alignof(ValueConstant));
    if (memory == nullptr)
        return nullptr;
    ValueConstant* values = static_cast<ValueConstant*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (values + i) ValueConstant();
    return values;
}

// Creates a constant together with its default descriptors, or nothing at all: if the descriptors
// cannot be allocated, the constant is released again. The descriptors are also handed back
// through values for the caller to fill in; that pointer stays null for a count of 0, when there
// is nothing to fill.
ValueArrayConstant* NewConstant(uint32_t count, memory::Allocator& alloc, ValueConstant*& values)
{
    values = nullptr;
    void* memory = alloc.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant));
    if (memory == nullptr)
        return nullptr;
    ValueArrayConstant* constant = new (memory) ValueArrayConstant();
    if (count == 0)
        return constant;
    values = AllocateDescriptors(count, alloc);
    if (values == nullptr)
    {
        constant->~ValueArrayConstant();
        alloc.Deallocate(constant);
        return nullptr;
    }
    constant->m_Count = count;
    constant->m_ValueArray.Set(values);
    return constant;
}

inline const ValueConstant* Descriptors(const ValueArrayConstant& constant)
{
    return constant.m_ValueArray.Get();
}

// Copies the element of one descriptor's slot to another's, in the part of
// their (equal) type.
void CopySlot(uint32_t type, const ValueArray& source, uint32_t from, ValueArray& destination, uint32_t to)
{
    switch (type)
    {
        case kFloatType: destination.m_FloatValues[to] = source.m_FloatValues[from]; break;
        case kInt32Type: destination.m_IntValues[to] = source.m_IntValues[from]; break;
        case kBoolType:
        case kTriggerType: destination.m_BoolValues[to] = source.m_BoolValues[from]; break;
        case kPositionType: destination.m_PositionValues[to] = source.m_PositionValues[from]; break;
        case kQuaternionType: destination.m_QuaternionValues[to] = source.m_QuaternionValues[from]; break;
        case kScaleType: destination.m_ScaleValues[to] = source.m_ScaleValues[from]; break;
        // Types without storage have no element to move, in line with KindCounts::Of.
        default: break;
    }
}

// Copies as many elements as both sides have: from 5 to 3 it copies 3, and from 3 to 5 it leaves
// the last two as they were. The test for 0 keeps memcpy away from the null pointers of empty
// parts.
template<typename T>
void CopyPrefix(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, OffsetPtr<T>& destination)
{
    const uint32_t count = sourceCount < destinationCount ? sourceCount : destinationCount;
    if (count != 0)
        std::memcpy(destination.Get(), source.Get(), sizeof(T) * count);
}

template<typename T>
void CopyMasked(uint32_t count, const OffsetPtr<T>& source, OffsetPtr<T>& destination, uint32_t maskCount, const OffsetPtr<bool>& mask,
                bool where)
{
    // A slot past the end of the mask is left alone whichever way where is set. With three values
    // and the mask {true, false}, where = true copies slot 0, where = false copies slot 1, and
    // slot 2 is copied by neither. The source length is not consulted, so the source needs at
    // least n elements.
    const uint32_t n = count < maskCount ? count : maskCount;
    const T* from = source.Get();
    T* to = destination.Get();
    const bool* flags = mask.Get();
    for (uint32_t i = 0; i < n; ++i)
        if (flags[i] == where)
            to[i] = from[i];
}

void CopyUnderMask(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask, bool where)
{
    CopyMasked(destination.m_PositionCount, source.m_PositionValues, destination.m_PositionValues, mask.m_PositionCount,
               mask.m_PositionValues, where);
    CopyMasked(destination.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionCount,
               mask.m_QuaternionValues, where);
    CopyMasked(destination.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleCount, mask.m_ScaleValues,
               where);
    CopyMasked(destination.m_FloatCount, source.m_FloatValues, destination.m_FloatValues, mask.m_FloatCount, mask.m_FloatValues,
               where);
    CopyMasked(destination.m_IntCount, source.m_IntValues, destination.m_IntValues, mask.m_IntCount, mask.m_IntValues, where);
    // Masks made for a constant have no bool flags, so bools stay as they are.
    CopyMasked(destination.m_BoolCount, source.m_BoolValues, destination.m_BoolValues, mask.m_BoolCount, mask.m_BoolValues, where);
}

// Applies op to every flag slot i < count of the five maskable parts.
template<typename Op>
void ForEachMaskPart(ValueArrayMask& destination, const ValueArrayMask* source, Op op)
{
    // The op receives the destination flag and the source flag, with false in place of the latter
    // when there is no source. The length comes from the destination, so a source mask must have
    // at least as many flags in each part.
    auto part = [&](uint32_t count, OffsetPtr<bool>& flags, const OffsetPtr<bool>* other) {
        bool* d = flags.Get();
        const bool* s = other ? other->Get() : nullptr;
        for (uint32_t i = 0; i < count; ++i)
            d[i] = op(d[i], s ? s[i] : false);
    };
    part(destination.m_IntCount, destination.m_IntValues, source ? &source->m_IntValues : nullptr);
    part(destination.m_FloatCount, destination.m_FloatValues, source ? &source->m_FloatValues : nullptr);
    part(destination.m_PositionCount, destination.m_PositionValues, source ? &source->m_PositionValues : nullptr);
    part(destination.m_QuaternionCount, destination.m_QuaternionValues, source ? &source->m_QuaternionValues : nullptr);
    part(destination.m_ScaleCount, destination.m_ScaleValues, source ? &source->m_ScaleValues : nullptr);
}

// The blend node of one float or four-float part.
template<typename T, typename AddOp>
void BlendPart(uint32_t count, T* values, float* weights, bool* flags, const T* input, const bool* inputFlags, float w, AddOp addOp)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!inputFlags[i])
            continue;
        // The first input to reach a slot clears its old sum and weight, which is why starting a
        // blend only needs to clear the flags. Example: inputs 10 at weight 0.25 and 20 at weight
        // 0.5 give 0 + 2.5 + 10 = 12.5 with a total weight of 0.75.
        if (!flags[i])
        {
            values[i] = T();
            weights[i] = 0.0f;
            flags[i] = true;
        }
        weights[i] += w;
        values[i] = addOp(values[i], input[i], w);
    }
}
}  // namespace

// --- Creation -------------------------------------------------------------

void SetupValueArrayConstant(ValueArrayConstant& constant, ValueType type, uint32_t count, memory::Allocator& alloc)
{
    // The constant is made empty first, so it stays valid if the allocation fails. Nothing is
    // returned: a caller sees the failure as m_Count being 0. A descriptor array it already
    // pointed to is not released here.
    constant.m_Count = 0;
    constant.m_ValueArray.Set(nullptr);
    ValueConstant* values = AllocateDescriptors(count, alloc);
    if (values == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i].m_Type = uint32_t(type);
        // With a single type all values fall in the same part, so the index in the part equals the
        // position in the list.
        values[i].m_Index = i;
    }
    constant.m_Count = count;
    constant.m_ValueArray.Set(values);
}

// Numbers the values separately for each storage kind, in list order: float, int, float, trigger,
// bool get the indices 0, 0, 1, 0, 1. A type without storage keeps the default index. m_ID is not
// set here, so it has to be filled in before FindValueIndex can find a value by it.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& alloc)
{
    ValueConstant* values = nullptr;
    ValueArrayConstant* constant = NewConstant(count, alloc, values);
    if (constant == nullptr)
        return nullptr;
    KindCounts next;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i].m_Type = types[i];
        if (uint32_t* counter = next.Of(types[i]))
            values[i].m_Index = (*counter)++;
    }
    return constant;
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc)
{
    ValueConstant* values = nullptr;
    ValueArrayConstant* constant = NewConstant(count, alloc, values);
    if (constant == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i].m_Type = type;
        values[i].m_Index = i;
    }
    return constant;
}

// Copies the first count descriptors, IDs and indices included. The count is cut to what the
// source has, so asking for 5 of 3 gives 3, and a null source gives an empty constant rather than
// null. Null is returned only when memory runs out.
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc)
{
    if (source == nullptr || count > source->m_Count)
        count = source ? source->m_Count : 0;
    ValueConstant* values = nullptr;
    ValueArrayConstant* constant = NewConstant(count, alloc, values);
    // A count of 0 has to skip the copy, since source may be null in that case and would be
    // dereferenced.
    if (constant != nullptr && count != 0)
        std::memcpy(values, Descriptors(*source), sizeof(ValueConstant) * count);
    return constant;
}

// Releases the descriptors and then the constant itself, so both must come from alloc. A constant
// that lives inside another object and was filled by SetupValueArrayConstant does not qualify.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    if (!constant->m_ValueArray.IsNull())
        alloc.Deallocate(constant->m_ValueArray.Get());
    constant->~ValueArrayConstant();
    alloc.Deallocate(constant);
}

// New values start at rest: false, 0, zero positions, the identity rotation (0, 0, 0, 1) and a
// scale of 1. A zero quaternion would be no rotation at all, and a zero scale would collapse
// whatever uses it. If one part cannot be allocated, the rest is released and null is returned.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    ValueArray* values = NewParts<ValueArray>(alloc);
    if (values == nullptr)
        return nullptr;
    const KindCounts counts = CountKinds(constant);
    const float4 zero = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    if (!AllocatePart(counts.m_Bool, values->m_BoolCount, values->m_BoolValues, alloc, false) ||
        !AllocatePart(counts.m_Int, values->m_IntCount, values->m_IntValues, alloc, int32_t(0)) ||
        !AllocatePart(counts.m_Float, values->m_FloatCount, values->m_FloatValues, alloc, 0.0f) ||
        !AllocatePart(counts.m_Position, values->m_PositionCount, values->m_PositionValues, alloc, zero) ||
        !AllocatePart(counts.m_Quaternion, values->m_QuaternionCount, values->m_QuaternionValues, alloc,
                      math::float4Make(0.0f, 0.0f, 0.0f, 1.0f)) ||
        !AllocatePart(counts.m_Scale, values->m_ScaleCount, values->m_ScaleValues, alloc, math::float4Make(1.0f, 1.0f, 1.0f, 1.0f)))
    {
        FreeParts(values, alloc);
        return nullptr;
    }
    return values;
}

// Accepts null, as do the destroy functions for masks and weights.
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc)
{
    FreeParts(values, alloc);
}

// The new mask has no slot flagged. It has no bool part, which is why the masked operations on
// such a mask leave bools alone.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    return CreateSlotRecord<ValueArrayMask>(constant, alloc, false);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc)
{
    FreeParts(mask, alloc);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    return CreateSlotRecord<ValueArrayWeight>(constant, alloc, 0.0f);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc)
{
    FreeParts(weight, alloc);
}

// --- Masks and weights ----------------------------------------------------

void SetValueMask(ValueArrayMask& mask, bool value)
{
    ForEachMaskPart(mask, nullptr, [value](bool, bool) { return value; });
}

void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskPart(destination, &source, [](bool, bool s) { return s; });
}

void OrValueMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskPart(destination, &source, [](bool d, bool s) { return d || s; });
}

void AndValueMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskPart(destination, &source, [](bool d, bool s) { return d && s; });
}

void InvertValueMask(ValueArrayMask& mask)
{
    ForEachMaskPart(mask, nullptr, [](bool d, bool) { return !d; });
}

void SetValueWeight(ValueArrayWeight& weight, float value)
{
    auto part = [value](uint32_t count, OffsetPtr<float>& w) {
        float* data = w.Get();
        for (uint32_t i = 0; i < count; ++i)
            data[i] = value;
    };
    part(weight.m_IntCount, weight.m_IntValues);
    part(weight.m_FloatCount, weight.m_FloatValues);
    part(weight.m_PositionCount, weight.m_PositionValues);
    part(weight.m_QuaternionCount, weight.m_QuaternionValues);
    part(weight.m_ScaleCount, weight.m_ScaleValues);
}

// --- Copies ---------------------------------------------------------------

void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    // Slots are matched by position alone, without looking at types or IDs, so both arrays should
    // number their values the same way. The lengths may differ; the shorter one decides for each
    // part.
    CopyPrefix(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
    CopyPrefix(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    CopyPrefix(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    CopyPrefix(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues);
    CopyPrefix(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues);
    CopyPrefix(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
}

// Copies between arrays with different layouts. The map has one entry per destination value,
// naming the source value to take or -1 for none. With the map {2, -1}, destination value 0
// receives source value 2 and destination value 1 keeps what it had.
void ValueArrayCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                    ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = Descriptors(sourceConstant);
    const ValueConstant* to = Descriptors(destinationConstant);
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        // The -1 test must come first, because j is used as an index right after it. Types have to
        // be identical: a bool and a trigger are not copied to each other although they share a
        // part.
        if (j == -1 || from[j].m_Type != to[i].m_Type)
            continue;
        CopySlot(to[i].m_Type, source, from[j].m_Index, destination, to[i].m_Index);
    }
}

// Here the map is indexed by source value and names the destination. The map that copied A to B
// with the mapped ValueArrayCopy therefore also serves to copy B back to A. If two entries name
// the same destination, the later one wins.
void ValueArrayReverseCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = Descriptors(sourceConstant);
    const ValueConstant* to = Descriptors(destinationConstant);
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j == -1 || from[i].m_Type != to[j].m_Type)
            continue;
        CopySlot(from[i].m_Type, source, from[i].m_Index, destination, to[j].m_Index);
    }
}

void ValueArrayCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyUnderMask(source, destination, mask, true);
}

// The complement of the masked copy: flagged slots keep the destination's value and unflagged ones
// are overwritten.
void ValueArrayCopyInverseMask(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyUnderMask(source, destination, mask, false);
}

// --- The weighted blend ---------------------------------------------------

void ValueArrayBlendBegin(ValueArrayMask& mask)
{
    // Clearing the flags is enough to start, since old sums and weights are reset when an input
    // first reaches their slot.
    SetValueMask(mask, false);
}

// Adds one input, scaled by w, to the running blend; slots not flagged in inputMask contribute
// neither value nor weight. Weights are summed as given and never divided out, so inputs are
// expected to total about 1, with ValueArrayBlendEnd making up a shortfall. Bools take no part.
void ValueArrayBlendNode(ValueArray& values, ValueArrayWeight& weight, ValueArrayMask& mask, const ValueArray& input,
                         const ValueArrayMask& inputMask, float w)
{
    auto linear4 = [](const float4& sum, const float4& in, float s) { return Add(sum, Scale(in, s)); };
    BlendPart(values.m_PositionCount, values.m_PositionValues.Get(), weight.m_PositionValues.Get(), mask.m_PositionValues.Get(),
              input.m_PositionValues.Get(), inputMask.m_PositionValues.Get(), w, linear4);
    BlendPart(values.m_ScaleCount, values.m_ScaleValues.Get(), weight.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
              input.m_ScaleValues.Get(), inputMask.m_ScaleValues.Get(), w, linear4);
    BlendPart(values.m_FloatCount, values.m_FloatValues.Get(), weight.m_FloatValues.Get(), mask.m_FloatValues.Get(),
              input.m_FloatValues.Get(), inputMask.m_FloatValues.Get(), w, [](float sum, float in, float s) { return sum + s * in; });
    // Each rotation joins in the hemisphere of what was accumulated so far, so
    // q and -q add up instead of cancelling.
    BlendPart(values.m_QuaternionCount, values.m_QuaternionValues.Get(), weight.m_QuaternionValues.Get(),
              mask.m_QuaternionValues.Get(), input.m_QuaternionValues.Get(), inputMask.m_QuaternionValues.Get(), w,
              [](const float4& sum, const float4& in, float s) { return Add(sum, ChgSign(Scale(in, s), Dot4(sum, in))); });

    // Ints cannot be averaged: the input with the largest weight wins, the
    // earliest of equal ones, and the first to reach a slot beats nothing.
    int32_t* ints = values.m_IntValues.Get();
    // For ints this holds the largest weight seen so far, not the sum kept for the other parts.
    float* intWeights = weight.m_IntValues.Get();
    bool* intFlags = mask.m_IntValues.Get();
    const int32_t* inputInts = input.m_IntValues.Get();
    const bool* inputIntFlags = inputMask.m_IntValues.Get();
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        if (!inputIntFlags[i])
            continue;
        if (!intFlags[i])
        {
            // Starting below 0 lets an input of weight 0 still claim the slot. Example: weights
            // 0.3, 0.5 and 0.5 select the second input, as the third is not greater than it.
            intWeights[i] = -1.0f;
            ints[i] = 0;
            intFlags[i] = true;
        }
        if (w > intWeights[i])
        {
            intWeights[i] = w;
            ints[i] = inputInts[i];
        }
    }
}

// Finishes the sums left by ValueArrayBlendNode. Where the weights total less than 1, the default
// value takes up the rest: a sum of 12.5 at weight 0.75 with a default of 4 becomes 12.5 + 0.25 *
// 4 = 13.5. Without defaults such sums stay as they are, and totals above 1 are not scaled down.
// Slots that no input reached are not touched, and ints are already final.
void ValueArrayBlendEnd(ValueArray& values, const ValueArrayMask& mask, const ValueArrayWeight& weight, const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        auto fill4 = [](uint32_t count, float4* v, const bool* flags, const float* w, const float4* d) {
            for (uint32_t i = 0; i < count; ++i)
                if (flags[i] && w[i] < 1.0f)
                    v[i] = Add(v[i], Scale(d[i], 1.0f - w[i]));
        };
        fill4(values.m_PositionCount, values.m_PositionValues.Get(), mask.m_PositionValues.Get(), weight.m_PositionValues.Get(),
              defaults->m_PositionValues.Get());
        fill4(values.m_ScaleCount, values.m_ScaleValues.Get(), mask.m_ScaleValues.Get(), weight.m_ScaleValues.Get(),
              defaults->m_ScaleValues.Get());
        float* floats = values.m_FloatValues.Get();
        const bool* floatFlags = mask.m_FloatValues.Get();
        const float* floatWeights = weight.m_FloatValues.Get();
        const float* floatDefaults = defaults->m_FloatValues.Get();
        for (uint32_t i = 0; i < values.m_FloatCount; ++i)
            if (floatFlags[i] && floatWeights[i] < 1.0f)
                floats[i] += (1.0f - floatWeights[i]) * floatDefaults[i];
        // The default rotation is flipped into the hemisphere of the sum first, for otherwise the
        // opposite sign of the same rotation would cancel part of it.
        float4* quats = values.m_QuaternionValues.Get();
        const bool* quatFlags = mask.m_QuaternionValues.Get();
        const float* quatWeights = weight.m_QuaternionValues.Get();
        const float4* quatDefaults = defaults->m_QuaternionValues.Get();
        for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
            if (quatFlags[i] && quatWeights[i] < 1.0f)
                quats[i] = Add(quats[i], ChgSign(Scale(quatDefaults[i], 1.0f - quatWeights[i]), Dot4(quats[i], quatDefaults[i])));
    }
    // Normalizing comes last and also runs without defaults. Until then the length of the sum
    // reflects the weight gathered, and normalizing earlier would give the default too small a
    // share.
    float4* quats = values.m_QuaternionValues.Get();
    const bool* quatFlags = mask.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (quatFlags[i])
            quats[i] = QuatNormalize(quats[i]);
}

// --- Layers, reference and loop -------------------------------------------

void ValueArrayAdd(const ValueArray& base, const ValueArray& input, const ValueArrayMask& inputMask, float w, bool additive,
                   ValueArray& out, ValueArrayMask& outputMask)
{
    // A slot still flagged in the output mask has not been written by an
    // earlier layer: this layer then blends against the base.
    auto linear4 = [&](uint32_t count, const float4* b, const float4* v, const bool* in, float4* o, bool* fresh) {
        // Additive layers add v * w; others move from towards v by w, and replace it once w
        // reaches 1. With a base of 10 and an input of 20 at weight 0.5, an additive layer gives
        // 20 and a normal one 15. The loop length comes from the input, so the base, the output
        // and both masks need at least as many slots.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!in[i])
                continue;
            // For a fresh slot the output holds nothing meaningful yet, so the base is read. The
            // caller therefore sets all of outputMask to true before the first layer.
            const float4 from = fresh[i] ? b[i] : o[i];
            if (additive)
                o[i] = Add(from, Scale(v[i], w));
            else if (w < 1.0f)
                o[i] = Add(from, Scale(Sub(v[i], from), w));
            else
                o[i] = v[i];
            // The next layer now builds on this result: after 15, an input of 30 at weight 0.5
            // gives 22.5. Flags still set after the last layer mark slots that none of them wrote,
            // and copying the base under that mask fills them.
            fresh[i] = false;
        }
    };
    linear4(input.m_PositionCount, base.m_PositionValues.Get(), input.m_PositionValues.Get(), inputMask.m_PositionValues.Get(),
            out.m_PositionValues.Get(), outputMask.m_PositionValues.Get());
    linear4(input.m_ScaleCount, base.m_ScaleValues.Get(), input.m_ScaleValues.Get(), inputMask.m_ScaleValues.Get(),
            out.m_ScaleValues.Get(), outputMask.m_ScaleValues.Get());
    {
        const float* b = base.m_FloatValues.Get();
        const float* v = input.m_FloatValues.Get();
        const bool* in = inputMask.m_FloatValues.Get();
        float* o = out.m_FloatValues.Get();
        bool* fresh = outputMask.m_FloatValues.Get();
        for (uint32_t i = 0; i < input.m_FloatCount; ++i)
        {
            if (!in[i])
                continue;
            const float from = fresh[i] ? b[i] : o[i];
            if (additive)
                o[i] = from + w * v[i];
            else if (w < 1.0f)
                o[i] = (1.0f - w) * from + w * v[i];
            else
                o[i] = v[i];
            fresh[i] = false;
        }
    }
    {
        const float4* b = base.m_QuaternionValues.Get();
        const float4* v = input.m_QuaternionValues.Get();
        const bool* in = inputMask.m_QuaternionValues.Get();
        float4* o = out.m_QuaternionValues.Get();
        bool* fresh = outputMask.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < input.m_QuaternionCount; ++i)
        {
            if (!in[i])
                continue;
            const float4 from = fresh[i] ? b[i] : o[i];
            // The weighted offset is multiplied on the right, matching ValueArraySub, which puts
            // the inverse reference on the left: reference * (inverse reference * value) gives the
            // value back. The normal blend below flips the input into the hemisphere of from, so
            // it goes the short way round, and normalizes because a straight line between two unit
            // quaternions dips inside the unit sphere.
            if (additive)
                o[i] = QuatMul(from, QuatWeight(v[i], w));
            else if (w < 1.0f)
                o[i] = QuatNormalize(Add(from, Scale(Sub(ChgSign(v[i], Dot4(v[i], from)), from), w)));
            else
                o[i] = v[i];
            fresh[i] = false;
        }
    }
    {
        const int32_t* b = base.m_IntValues.Get();
        const int32_t* v = input.m_IntValues.Get();
        const bool* in = inputMask.m_IntValues.Get();
        int32_t* o = out.m_IntValues.Get();
        bool* fresh = outputMask.m_IntValues.Get();
        for (uint32_t i = 0; i < input.m_IntCount; ++i)
        {
            if (!in[i])
                continue;
            const int32_t from = fresh[i] ? b[i] : o[i];
            // Ints switch instead of mixing, whether or not the layer is additive. At exactly 0.5
            // the earlier value stays. A fresh slot is still written, with the base value, so
            // clearing its flag is right even when the input loses.
            o[i] = w > 0.5f ? v[i] : from;
            fresh[i] = false;
        }
    }
}

// Turns flagged values into offsets from the reference, in place, ready for an additive
// ValueArrayAdd. A value of 12 with a reference of 10 becomes 2, and adding that at weight 0.5 to
// a base of 10 gives 11. Scales are differences too, not ratios: 1.2 against 1 is stored as 0.2.
// Ints and bools are left as they are.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto sub4 = [](uint32_t count, const float4* r, float4* v, const bool* m) {
        for (uint32_t i = 0; i < count; ++i)
            if (m[i])
                v[i] = Sub(v[i], r[i]);
    };
    sub4(values.m_PositionCount, reference.m_PositionValues.Get(), values.m_PositionValues.Get(), mask.m_PositionValues.Get());
    sub4(values.m_ScaleCount, reference.m_ScaleValues.Get(), values.m_ScaleValues.Get(), mask.m_ScaleValues.Get());
    const float* r = reference.m_FloatValues.Get();
    float* v = values.m_FloatValues.Get();
    const bool* m = mask.m_FloatValues.Get();
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (m[i])
            v[i] -= r[i];
    const float4* rq = reference.m_QuaternionValues.Get();
    float4* vq = values.m_QuaternionValues.Get();
    const bool* mq = mask.m_QuaternionValues.Get();
    // The inverse reference stands on the left, so the offset is expressed in the reference's own
    // frame. Swapping the factors would break the match with the additive case of ValueArrayAdd.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (mq[i])
            vq[i] = QuatNormalize(QuatMul(QuatConj(rq[i]), vq[i]));
}

// Spreads the gap between the stop and start poses over the clip, so that its end meets its
// beginning. With start 0 and stop 10, a value of 5 at t = 0.5 becomes 5 + (0 - 10) * 0.5 = 0, and
// the stop value 10 at t = 1 also becomes 0, the start. At t = 0 nothing is added. Ints and bools
// are not corrected.
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, ValueArray& values, float t, const ValueArrayMask& mask)
{
    auto loop4 = [t](uint32_t count, const float4* a, const float4* b, float4* v, const bool* m) {
        for (uint32_t i = 0; i < count; ++i)
            if (m[i])
                v[i] = Add(v[i], Scale(Sub(a[i], b[i]), t));
    };
    loop4(values.m_PositionCount, start.m_PositionValues.Get(), stop.m_PositionValues.Get(), values.m_PositionValues.Get(),
          mask.m_PositionValues.Get());
    loop4(values.m_ScaleCount, start.m_ScaleValues.Get(), stop.m_ScaleValues.Get(), values.m_ScaleValues.Get(),
          mask.m_ScaleValues.Get());
    const float* a = start.m_FloatValues.Get();
    const float* b = stop.m_FloatValues.Get();
    float* v = values.m_FloatValues.Get();
    const bool* m = mask.m_FloatValues.Get();
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (m[i])
            v[i] += (a[i] - b[i]) * t;
    const float4* aq = start.m_QuaternionValues.Get();
    const float4* bq = stop.m_QuaternionValues.Get();
    float4* vq = values.m_QuaternionValues.Get();
    const bool* mq = mask.m_QuaternionValues.Get();
    // The inverse of stop times start is the turn that leads from stop to start. Applied on the
    // right at t = 1 to a value equal to stop, it gives exactly start; smaller t applies a part of
    // it through QuatWeight.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (mq[i])
            vq[i] = QuatNormalize(QuatMul(vq[i], QuatWeight(QuatMul(QuatConj(bq[i]), aq[i]), t)));
}

// Searches in list order, so the first of several equal IDs wins. The result is the position of
// the descriptor, not of the stored value: reading the value takes that descriptor's type and
// m_Index. The -1 for a missing ID or a null constant is the same mark for no match that the copy
// maps use.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* values = Descriptors(*constant);
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}
}  // namespace kinetra
