// Cachers for tests that record how the cached streams use them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Objects/Transfer/CacheReaderBase.h"
#include "Runtime/Objects/Transfer/CacheWriterBase.h"

// Reads a byte vector in blocks of a chosen size; every block it hands out is
// a separate heap copy of exactly the block's bytes, so a read past a block (or
// past the source) is seen by the address sanitizer.
class RecordingReadCacher : public CacheReaderBase
{
public:
    RecordingReadCacher(std::vector<uint8_t> bytes, size_t blockSize) : m_Bytes(std::move(bytes)), m_BlockSize(blockSize) {}

    void DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.push_back({position, size});
        memcpy(destination, m_Bytes.data() + position, size);
    }
    void LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end) override
    {
        locks.push_back(block);
        ++lockCount;
        size_t start = static_cast<size_t>(block) * m_BlockSize;
        if (start >= m_Bytes.size())
        {
            begin = end = nullptr;
            return;
        }
        size_t length = std::min(m_BlockSize, m_Bytes.size() - start);
        m_Block.reset(new uint8_t[length]);
        memcpy(m_Block.get(), m_Bytes.data() + start, length);
        begin = m_Block.get();
        end = begin + length;
    }
    void UnlockCacheBlock(int) override { --lockCount; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "test.assets"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

    std::vector<int> locks;
    std::vector<std::pair<size_t, size_t>> directReads;
    int lockCount = 0;

private:
    std::vector<uint8_t> m_Bytes;
    std::unique_ptr<uint8_t[]> m_Block;
    size_t m_BlockSize;
};

// Writes into a byte vector in blocks of a chosen size, recording the locks.
class RecordingWriteCacher : public CacheWriterBase
{
public:
    explicit RecordingWriteCacher(size_t blockSize) : m_BlockSize(blockSize) {}

    bool CompleteWriting(size_t finalSize) override
    {
        bytes.resize(finalSize);
        completedSize = finalSize;
        return true;
    }
    void LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end) override
    {
        locks.push_back(block);
        size_t needed = (static_cast<size_t>(block) + 1) * m_BlockSize;
        if (bytes.size() < needed)
            bytes.resize(needed, 0xCD);
        begin = bytes.data() + static_cast<size_t>(block) * m_BlockSize;
        end = begin + m_BlockSize;
    }
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "written.assets"; }
    size_t GetFileLength() const override { return bytes.size(); }

    std::vector<uint8_t> bytes;
    std::vector<int> locks;
    size_t completedSize = 0;

private:
    size_t m_BlockSize;
};

inline std::vector<uint8_t> CountingBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}
