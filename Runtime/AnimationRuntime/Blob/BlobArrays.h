// Counted and fixed blob arrays in one Transfer routine for every kind.
//
// The serialized kinds see a counted array as a "vector" (through
// OffsetPtrArrayTransfer) and a fixed array as a "staticvector"; the blob
// writer and the size walk instead lay out the count field where it stands
// and the elements behind the pointer (counted), or the N elements inline
// (fixed), exactly as the records are in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/AnimationRuntime/Blob/StaticArrayTransfer.h"
#include "Runtime/Serialization/BlobWrite.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

template<class TransferFunction>
constexpr bool IsBlobLayoutTransfer()
{
    return std::is_same<TransferFunction, BlobWrite>::value || std::is_same<TransferFunction, BlobSize>::value;
}

template<class T, class TransferFunction>
void TransferBlobCountedArray(OffsetPtr<T>& data, uint32_t& count, const char* countName, const char* name,
                              TransferFunction& transfer)
{
    if constexpr (IsBlobLayoutTransfer<TransferFunction>())
    {
        transfer.Transfer(count, countName);
        transfer.TransferBlobArray(data, count, name);
    }
    else
    {
        OffsetPtrArrayTransfer<T> array(data, count, BlobAllocator(transfer));
        transfer.Transfer(array, name);
    }
}

template<class T, size_t N, class TransferFunction>
void TransferBlobFixedArray(T (&elements)[N], const char* name, TransferFunction& transfer)
{
    if constexpr (IsBlobLayoutTransfer<TransferFunction>())
    {
        for (size_t i = 0; i < N; ++i)
            transfer.Transfer(elements[i], "data");
    }
    else
    {
        StaticArrayTransfer<T, N> array(elements);
        transfer.Transfer(array, name);
    }
}
