// One relocatable copy of a blob (an avatar constant, an avatar memory, a
// controller memory): the blob writer lays the root and everything it reaches
// into one buffer in the running player's own layout (cached words zero,
// 32-bit offsets, no swapping, no shared pointees), which is copied into one
// block of the destination allocator at 16-byte alignment. The copy is used in
// place and moves again with a plain byte copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/BlobWrite.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
// The copy, or null when the destination cannot hold it; size receives the
// bytes the copy takes in both cases (a caller whose in-place block was too
// small retries with a block of that size).
template<class T>
T* CopyBlob(T& source, memory::Allocator& alloc, uint32_t& size)
{
    BlobWrite::container_type buffer(kMemTempAlloc);
    {
        BlobWrite writer(buffer, kNoTransferInstructionFlags, -2);
        writer.SetReduceCopy(false);
        writer.Transfer(source, "Base");
    }
    size = static_cast<uint32_t>(buffer.size());
    void* block = alloc.Allocate(buffer.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, buffer.data(), buffer.size());
    return static_cast<T*>(block);
}
}  // namespace kinetra
