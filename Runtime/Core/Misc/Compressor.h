// Block compression front end: the archive code compresses and decompresses blocks
// through these interfaces without knowing the method. LZ4 serves whole blocks; LZMA
// decodes whole blocks and streams. Objects hold no state (one may serve several
// threads); stream state lives in contexts that belong to one thread at a time.
//
// Sizes are 32-bit byte counts: on input the amount available, on output the amount
// consumed or produced. Every failure is returned as false; the caller reports it.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

// Stored in archive headers.
enum CompressionType
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,  // decoded like kCompressionLz4
};

// The effort asked of a compressor; the LZ4 compressor ignores it.
enum CompressionLevel
{
    kCompressionLevelNone = 0,
    kCompressionLevelFastest,
    kCompressionLevelFast,
    kCompressionLevelNormal,
    kCompressionLevelHigh,
    kCompressionLevelMaximum,
};

class Compressor
{
public:
    virtual ~Compressor() {}
    virtual CompressionType GetType() const = 0;
    virtual uint32_t CalculateCompressedBufferSize(uint32_t sourceSize) const = 0;
    virtual bool CompressMemory(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                                CompressionLevel level) const = 0;
    virtual bool CompressStreamInit(void*& context, CompressionLevel level) const = 0;
    virtual void CompressStreamDeinit(void* context) const = 0;
    virtual bool CompressStream(void* context, const void* source, uint32_t& sourceSize, void* destination,
                                uint32_t& destinationSize, bool finished) const = 0;
};

class Decompressor
{
public:
    virtual ~Decompressor() {}
    virtual CompressionType GetType() const = 0;
    virtual bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) const = 0;
    virtual bool DecompressStreamInit(void*& context) const = 0;
    virtual void DecompressStreamDeinit(void* context) const = 0;
    virtual bool DecompressStream(void* context, const void* source, uint32_t& sourceSize, void* destination,
                                  uint32_t& destinationSize, bool finished) const = 0;
};

class Lz4Compressor : public Compressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    uint32_t CalculateCompressedBufferSize(uint32_t sourceSize) const override;
    bool CompressMemory(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                        CompressionLevel level) const override;
    // LZ4 is block-only here: the stream calls refuse and touch nothing.
    bool CompressStreamInit(void*&, CompressionLevel) const override { return false; }
    void CompressStreamDeinit(void*) const override {}
    bool CompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) const override { return false; }
};

class Lz4Decompressor : public Decompressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) const override;
    bool DecompressStreamInit(void*&) const override { return false; }
    void DecompressStreamDeinit(void*) const override {}
    bool DecompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) const override { return false; }

    // The size limit of the LZ4 library's signed 32-bit counts.
    static bool ValidateBufferSize(uint32_t size) { return size < 0x7FFFFFFFu; }
};

// The source of a whole block or stream is the 5-byte LZMA properties header followed
// directly by the compressed data (no size field).
class LzmaDecompressor : public Decompressor
{
public:
    CompressionType GetType() const override { return kCompressionLzma; }
    bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) const override;
    bool DecompressStreamInit(void*& context) const override;
    void DecompressStreamDeinit(void* context) const override;
    bool DecompressStream(void* context, const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize, bool finished) const override;
};

// A new compressor under the label for type 2, else null. The caller deletes it with
// VEZOD_DELETE under the same label.
Compressor* CreateCompressor(CompressionType type, MemLabelId label);
// A new decompressor for types 1, 2 and 3, else null.
Decompressor* CreateDecompressor(CompressionType type, MemLabelId label);
