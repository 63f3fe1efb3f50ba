// The interface of a writable block cache.
//
// CachedWriter keeps one block locked and writes fields into it; the cacher
// provides the blocks and decides what happens to the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    // Ends writing; the target keeps exactly finalSize bytes.
    virtual bool CompleteWriting(size_t finalSize) = 0;
    // Only file targets write a header at the end; the base writes nothing and answers false.
    virtual bool WriteHeaderAndCloseFile(const void* data, size_t position, size_t size);
    // Makes the block writable: [begin, end) may be written.
    virtual void LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    // The block size in bytes; a multiple of 4.
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    // Bytes written so far.
    virtual size_t GetFileLength() const = 0;
    // The base logs that it is not supported and answers null.
    virtual void* GetAddressOfMemory();
};
