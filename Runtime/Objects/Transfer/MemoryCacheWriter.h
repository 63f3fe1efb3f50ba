// A cacher that writes into a growable byte array in memory, in 256-byte blocks.
//
// Locking a block grows the array to hold it; CompleteWriting trims the array to
// the bytes actually written.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(&data), m_LockCount(0) {}

    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data->size(); }

    int GetLockCount() const { return m_LockCount; }

private:
    // Grows the array's size to at least size bytes, keeping its contents.
    bool GrowTo(size_t size);

    dynamic_array<uint8_t>* m_Data;
    int m_LockCount;
};
