#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"

#include <cstring>

namespace
{
// Bytes need no destruction: emptying the array first spares its destructor a
// pass over every element, which the compiler does not always remove.
void ReleaseBytes(dynamic_array<uint8_t>& bytes)
{
    bytes.resize_uninitialized(0);
    bytes.clear_dealloc();
}
}

bool MemoryCacheWriter::GrowTo(size_t size)
{
    // Storage the array only borrows is never written: it is copied first.
    if (m_Data->owns_data())
    {
        if (size <= m_Data->size())
            return true;
        if (size <= m_Data->capacity())
            return m_Data->resize_uninitialized(size);
    }
    else if (size < m_Data->size())
        size = m_Data->size();
    // The capacity grows to the larger of the size needed and twice the old one,
    // so writing block after block costs amortised constant time. The bytes move
    // in one copy into the new storage.
    size_t capacity = m_Data->capacity() * 2 > size ? m_Data->capacity() * 2 : size;
    dynamic_array<uint8_t> grown(m_Data->label());
    if (!grown.reserve(capacity) && !grown.reserve(size))
        return false;
    grown.resize_uninitialized(size);
    if (!m_Data->empty())
        memcpy(grown.data(), m_Data->data(), m_Data->size());
    m_Data->swap(grown);
    ReleaseBytes(grown);
    return true;
}

void MemoryCacheWriter::LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    ++m_LockCount;
    // Without memory the block is empty and the writer drops what it cannot place.
    if (block < 0 || !GrowTo((static_cast<size_t>(block) + 1) * kBlockSize))
    {
        begin = end = nullptr;
        return;
    }
    begin = m_Data->data() + static_cast<size_t>(block) * kBlockSize;
    end = begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    if (finalSize > m_Data->size() ? !GrowTo(finalSize) : !m_Data->resize_uninitialized(finalSize))
        return false;
    if (m_Data->owns_data() && m_Data->capacity() > finalSize)
    {
        // Give back what the doubling reserved.
        dynamic_array<uint8_t> trimmed(m_Data->label());
        if (finalSize > 0)
        {
            if (!trimmed.resize_uninitialized(finalSize))
                return true;
            memcpy(trimmed.data(), m_Data->data(), finalSize);
        }
        m_Data->swap(trimmed);
        ReleaseBytes(trimmed);
    }
    return true;
}
