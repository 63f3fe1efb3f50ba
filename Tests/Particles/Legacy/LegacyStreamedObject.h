// An object's stored fields through the streamed writer and reader, as a
// file's object data holds them, in either byte order; the reader runs over
// an allocation of exactly the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

template<bool kSwap = false>
std::vector<uint8_t> WriteStreamed(Object& object)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

template<bool kSwap = false>
ReadResult ReadStreamed(Object& object, const std::vector<uint8_t>& bytes)
{
    return ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                 [&](StreamedBinaryRead<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); });
}
