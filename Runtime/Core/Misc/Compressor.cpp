#include "Runtime/Core/Misc/Compressor.h"

#include <lz4.h>

#include "Runtime/Core/Memory/MemoryMacros.h"

Compressor* CreateCompressor(CompressionType type, MemLabelId label)
{
    if (type == kCompressionLz4)
        return VEZOD_NEW_ALIGNED(Lz4Compressor, label, 16)();
    return nullptr;
}

Decompressor* CreateDecompressor(CompressionType type, MemLabelId label)
{
    switch (type)
    {
    case kCompressionLzma:
        return VEZOD_NEW_ALIGNED(LzmaDecompressor, label, 16)();
    case kCompressionLz4:
    case kCompressionLz4HC:
        return VEZOD_NEW_ALIGNED(Lz4Decompressor, label, 16)();
    default:
        return nullptr;
    }
}

uint32_t Lz4Compressor::CalculateCompressedBufferSize(uint32_t sourceSize) const
{
    // The library answers 0 for sizes it cannot compress (above its limit).
    return (uint32_t)LZ4_compressBound(Lz4Decompressor::ValidateBufferSize(sourceSize) ? (int)sourceSize : -1);
}

bool Lz4Compressor::CompressMemory(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                                   CompressionLevel) const
{
    if (!Lz4Decompressor::ValidateBufferSize(sourceSize) || !Lz4Decompressor::ValidateBufferSize(destinationSize))
        return false;
    // Limited to the destination's capacity: the library answers 0 when it does not fit.
    int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination), (int)sourceSize,
                                       (int)destinationSize);
    destinationSize = (uint32_t)(written > 0 ? written : 0);
    return written > 0;
}

bool Lz4Decompressor::DecompressMemory(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) const
{
    if (sourceSize > 0x7FFFFFFEu || destinationSize > 0x7FFFFFFEu)
        return false;
    // The safe decoder never reads past the source nor writes past the capacity, so
    // corrupt blocks give a negative result instead of touching foreign memory.
    int decoded = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), (int)sourceSize,
                                      (int)destinationSize);
    destinationSize = (uint32_t)(decoded > 0 ? decoded : 0);
    return decoded > 0;
}
