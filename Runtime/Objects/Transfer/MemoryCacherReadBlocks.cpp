#include "Runtime/Objects/Transfer/MemoryCacherReadBlocks.h"

#include <cstring>

#include "Runtime/Objects/Transfer/CachedReader.h"

void MemoryCacherReadBlocks::LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end)
{
    size_t start = static_cast<size_t>(block) * m_BlockSize;
    // A block index at or past the end has no pointer in the table: answering an
    // empty block keeps the table from being read past its end.
    if (block < 0 || start >= m_TotalLength)
    {
        begin = end = nullptr;
        return;
    }
    begin = m_Blocks[block];
    end = begin + (m_TotalLength - start < m_BlockSize ? m_TotalLength - start : m_BlockSize);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    // Bytes past the end are no block's: they read as zeros.
    if (position >= m_TotalLength || size > m_TotalLength - position)
        memset(destination, 0, size);
    ReadFileCache(*this, destination, position, size);
}
