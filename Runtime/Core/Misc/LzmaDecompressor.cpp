#include "Runtime/Core/Misc/Compressor.h"

#include <lzma/LzmaDec.h>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// The decoder's tables come from the labelled allocator, so they show in the file
// label's statistics.
void* LzmaAlloc(void*, size_t size)
{
    return malloc_internal(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        free_alloc_internal(address, kMemFile);
}

ISzAlloc s_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamContext
{
    CLzmaDec decoder;
    bool headerRead;
};

constexpr uint32_t kPropsSize = LZMA_PROPS_SIZE;
}

bool LzmaDecompressor::DecompressMemory(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) const
{
    if (sourceSize < kPropsSize)
        return false;
    const Byte* src = static_cast<const Byte*>(source);
    SizeT srcLen = sourceSize - kPropsSize;
    SizeT destLen = destinationSize;
    ELzmaStatus status;
    // No end mark is required: blocks are cut at a known uncompressed size. A source
    // that ends before the destination is full fails (the decoder reports it).
    SRes result = LzmaDecode(static_cast<Byte*>(destination), &destLen, src + kPropsSize, &srcLen, src, kPropsSize,
                             LZMA_FINISH_ANY, &status, &s_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    sourceSize = (uint32_t)srcLen + kPropsSize;
    destinationSize = (uint32_t)destLen;
    return true;
}

bool LzmaDecompressor::DecompressStreamInit(void*& context) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
    {
        stream = static_cast<LzmaStreamContext*>(malloc_internal(sizeof(LzmaStreamContext), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        if (stream == nullptr)
            return false;
        LzmaDec_Construct(&stream->decoder);
        context = stream;
    }
    else
        LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);  // null tables free nothing
    LzmaDec_Construct(&stream->decoder);
    stream->headerRead = false;
    return true;
}

void LzmaDecompressor::DecompressStreamDeinit(void* context) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
        return;
    LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);
    free_alloc_internal(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* context, const void* source, uint32_t& sourceSize, void* destination,
                                        uint32_t& destinationSize, bool finished) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
        return false;
    const Byte* src = static_cast<const Byte*>(source);
    Byte* dst = static_cast<Byte*>(destination);
    uint32_t consumed = 0;
    uint32_t produced = 0;

    if (!stream->headerRead)
    {
        if (sourceSize < kPropsSize || LzmaDec_Allocate(&stream->decoder, src, kPropsSize, &s_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->headerRead = true;
        consumed = kPropsSize;
    }

    while (produced < destinationSize)
    {
        SizeT inLen = sourceSize - consumed;
        SizeT outLen = destinationSize - produced;
        ELzmaStatus status;
        SRes result = LzmaDec_DecodeToBuf(&stream->decoder, dst + produced, &outLen, src + consumed, &inLen,
                                          finished ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += (uint32_t)inLen;
        produced += (uint32_t)outLen;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A call that moved nothing would repeat forever on the same input.
        if (inLen == 0 && outLen == 0)
            break;
    }
    sourceSize = consumed;
    destinationSize = produced;
    return true;
}
