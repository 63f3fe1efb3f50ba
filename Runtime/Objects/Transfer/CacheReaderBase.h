// The interface of a readable block cache (a "cacher").
//
// A cacher hands out fixed-size blocks of its source one at a time, as a pair
// of pointers that stay valid while the block is locked. CachedReader keeps one
// block locked and reads fields out of it; everything else goes through here.
// Positions and sizes are byte counts of the source; they are size_t so that no
// range computation made with them can wrap.
#pragma once

#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies size bytes at position straight into the destination, bypassing the
    // blocks. Callers keep [position, position + size) inside the source.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes the block available: [begin, end) are its valid bytes. A block past
    // the end of the source answers begin == end (possibly both null).
    virtual void LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    // The block size in bytes; a multiple of 4.
    virtual size_t GetCacheSize() const = 0;
    // Names the source in messages.
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The address of the source's first byte, for cachers that keep it all in
    // memory; the base logs that it is not supported and answers null.
    virtual const void* GetAddressOfMemory() const;
};
