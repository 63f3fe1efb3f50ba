// A read-only cacher over equally sized memory blocks (all but the last full).
//
// Object cloning writes an object into such blocks and reads it back from them.
#pragma once

#include "Runtime/Objects/Transfer/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // blocks holds ceil(totalLength / blockSize) pointers; neither they nor the
    // blocks are owned.
    MemoryCacherReadBlocks(const uint8_t* const* blocks, size_t totalLength, size_t blockSize)
        : m_Blocks(blocks), m_TotalLength(totalLength), m_BlockSize(blockSize)
    {
    }

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end) override;
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_TotalLength; }
    const void* GetAddressOfMemory() const override { return m_TotalLength > 0 ? m_Blocks[0] : nullptr; }

private:
    const uint8_t* const* m_Blocks;
    size_t m_TotalLength;
    size_t m_BlockSize;
};
