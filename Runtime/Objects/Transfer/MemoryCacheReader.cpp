#include "Runtime/Objects/Transfer/MemoryCacheReader.h"

#include <cstring>

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // Callers stay inside the array; a stretch that does not is read as far as
    // it lies inside and zero-filled beyond, never past the array.
    size_t length = m_Data->size();
    size_t inside = position < length ? (size < length - position ? size : length - position) : 0;
    if (inside > 0)
        memcpy(destination, m_Data->data() + position, inside);
    if (inside < size)
        memset(static_cast<uint8_t*>(destination) + inside, 0, size - inside);
}

void MemoryCacheReader::LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end)
{
    ++m_LockCount;
    size_t start = static_cast<size_t>(block) * kBlockSize;
    size_t length = m_Data->size();
    if (block < 0 || start >= length)
    {
        begin = end = nullptr;
        return;
    }
    begin = m_Data->data() + start;
    end = begin + (length - start < kBlockSize ? length - start : kBlockSize);
}
