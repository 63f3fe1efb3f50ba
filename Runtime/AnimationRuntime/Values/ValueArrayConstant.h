// The descriptor list of a value array: one ValueConstant per animated value
// (its id, its type, its slot in the typed array of its kind). Clips keep one
// in their blob to name the values their curves drive.
#pragma once

#include <cstdint>

#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

namespace kinetra
{
// Value type codes (m_Type). Triggers share the bool slots; any other code,
// the default 10 among them, belongs to none of the typed arrays.
enum ValueType
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    // A second type word: stored, and read by the clip's conversion of older
    // data, never by the value operations.
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;

    // Four words with no padding and no invalid bit pattern.
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 16, "a value descriptor is four words");

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        OffsetPtrArrayTransfer<ValueConstant> values(m_ValueArray, m_Count, BlobAllocator(transfer));
        transfer.Transfer(values, "m_ValueArray");
    }
};
static_assert(sizeof(ValueArrayConstant) == 12 && alignof(ValueArrayConstant) == 4, "a counted array is a count and an offset pointer");
}  // namespace kinetra
