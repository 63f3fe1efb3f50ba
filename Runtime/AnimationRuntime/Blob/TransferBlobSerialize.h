// How an asset stores the root of its blob: a byte-size field, then the root's
// fields (the clip's "m_MuscleClipSize" and "m_MuscleClip").
//
// The asset installs its chained allocator as the transfer's user data first.
// A null root is allocated from it, after a reservation of the stored size so
// that a whole blob lands in one block; writing an asset without a blob
// therefore writes (and keeps) a default root. A root that exists is read in
// place. The stored size only ever sizes that reservation, and a reader never
// reserves more than a few times the bytes that remain to be read: a hostile
// size cannot make it ask for gigabytes. (The records take more room than
// their stored form: a reference stored inline is an 8-byte offset besides its
// target, an array's count is joined by one, floats of four are aligned to 16;
// four times the stored bytes covers that.)
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

class ProxyTransfer;
class RemapPPtrTransfer;

// The bytes a reader has left; writers and the other kinds have no such bound.
template<bool kSwap>
uint64_t BlobBytesLeft(StreamedBinaryRead<kSwap>& transfer)
{
    const CachedReader& reader = transfer.GetCachedReader();
    return reader.GetEndPosition() > reader.GetPosition() ? reader.GetEndPosition() - reader.GetPosition() : 0;
}
inline uint64_t BlobBytesLeft(SafeBinaryRead& transfer)
{
    return transfer.GetBytesLeft();
}
template<class TransferFunction>
uint64_t BlobBytesLeft(TransferFunction&)
{
    return UINT64_MAX;
}

template<class T, class TransferFunction>
void TransferBlobSerialize(T*& root, const char* rootName, uint32_t& size, const char* sizeName, TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // Blob records hold no object references.
        return;
    }
    else if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        transfer.Transfer(size, sizeName);
        std::unique_ptr<T> scratch(new T());
        transfer.Transfer(*scratch, rootName);
    }
    else
    {
        transfer.Transfer(size, sizeName);
        if (root == nullptr)
        {
            kinetra::memory::Allocator* allocator = BlobAllocator(transfer);
            if (auto* chained = dynamic_cast<kinetra::memory::ChainedAllocator*>(allocator))
            {
                const uint64_t bound = BlobBytesLeft(transfer) < UINT64_MAX / 4 ? 4 * BlobBytesLeft(transfer) : UINT64_MAX;
                chained->Reserve(static_cast<uint32_t>(size < bound ? size : bound));
            }
            if (allocator != nullptr)
                if (void* block = allocator->Allocate(sizeof(T), alignof(T)))
                    root = new (block) T();
        }
        if (root == nullptr)
        {
            // No memory for the root: its fields are read past.
            std::unique_ptr<T> scratch(new (std::nothrow) T());
            if (scratch)
                transfer.Transfer(*scratch, rootName);
            return;
        }
        transfer.Transfer(*root, rootName);
    }
}
