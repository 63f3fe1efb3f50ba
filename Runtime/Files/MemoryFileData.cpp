#include "Runtime/Files/MemoryFileData.h"

#include <cstring>

namespace
{
const size_t kInitialBlockSlots = 64;

// The end of [position, position + count), or false when it passes the largest size a
// memory file may have (or wraps).
bool GetEnd(uint64_t position, uint64_t count, uint64_t& end)
{
    if (position > MemoryFileData::kMaxSize || count > MemoryFileData::kMaxSize - position)
        return false;
    end = position + count;
    return true;
}
}

// ---------------------------------------------------------------------------
// MultiBlocksMemoryFileData
//
// Invariant: every byte of an allocated block that lies at or beyond the size is zero.
// Blocks are zeroed when allocated and the tail of the last kept block is zeroed when
// the length shrinks, so growing the size (by a write beyond the end or SetLength)
// never needs to clear anything.

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize)
    : MemoryFileData(label)
    , m_BlockLabel(label)
    , m_BlockSize(blockSize ? blockSize : (uint32_t)kDefaultBlockSize)
    , m_Blocks(label)
    , m_Size(0)
{
    m_Blocks.reserve(kInitialBlockSlots);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block)
            VEZOD_FREE(m_BlockLabel, block);
}

uint8_t* MultiBlocksMemoryFileData::AllocateBlock()
{
    uint8_t* block = (uint8_t*)malloc_internal(m_BlockSize, 16, m_BlockLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block)
        memset(block, 0, m_BlockSize);
    return block;
}

bool MultiBlocksMemoryFileData::Lock(uint8_t*& data)
{
    m_Mutex.Lock();
    data = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size <= m_BlockSize)
    {
        // The first block itself serves a small file; one never written is made (as
        // zeros) so the caller gets the file's bytes rather than a null pointer.
        if (m_Blocks.empty() && !m_Blocks.resize_initialized(1, nullptr))
        {
            m_Mutex.Unlock();
            return false;
        }
        if (!m_Blocks[0] && !(m_Blocks[0] = AllocateBlock()))
        {
            m_Mutex.Unlock();
            return false;
        }
        data = m_Blocks[0];
        return true;
    }
    uint8_t* copy = (uint8_t*)malloc_internal((size_t)m_Size, 16, m_BlockLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!copy)
    {
        m_Mutex.Unlock();
        return false;
    }
    Read(0, m_Size, copy);
    data = copy;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(uint8_t* data)
{
    bool isFirstBlock = !m_Blocks.empty() && data == m_Blocks[0];
    if (data && !isFirstBlock)
        VEZOD_FREE(m_BlockLabel, data);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t count, void* destination)
{
    AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (count > m_Size - position)
        count = m_Size - position;

    uint8_t* out = (uint8_t*)destination;
    uint64_t blockIndex = position / m_BlockSize;
    uint64_t offset = position % m_BlockSize;
    uint64_t done = 0;
    while (done < count)
    {
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > count - done)
            chunk = count - done;
        // Slots that do not exist (the size was raised by SetLength) and blocks never
        // written both read as zeros.
        const uint8_t* block = blockIndex < m_Blocks.size() ? m_Blocks[(size_t)blockIndex] : nullptr;
        if (block)
            memcpy(out + done, block + offset, (size_t)chunk);
        else
            memset(out + done, 0, (size_t)chunk);
        done += chunk;
        ++blockIndex;
        offset = 0;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t count, const void* source)
{
    AutoLock lock(m_Mutex);
    uint64_t end;
    if (count == 0 || !GetEnd(position, count, end))
        return 0;

    // The slot that holds the end exists afterwards (one more than the bytes need when
    // the end falls on a block boundary).
    size_t slotsNeeded = (size_t)(end / m_BlockSize) + 1;
    if (m_Blocks.size() < slotsNeeded && !AdjustBlocksCountLocked(slotsNeeded))
        return 0;

    const uint8_t* in = (const uint8_t*)source;
    uint64_t blockIndex = position / m_BlockSize;
    uint64_t offset = position % m_BlockSize;
    uint64_t done = 0;
    while (done < count)
    {
        uint8_t*& block = m_Blocks[(size_t)blockIndex];
        if (!block && !(block = AllocateBlock()))
            break;
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > count - done)
            chunk = count - done;
        memcpy(block + offset, in + done, (size_t)chunk);
        done += chunk;
        ++blockIndex;
        offset = 0;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

bool MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    AutoLock lock(m_Mutex);
    if (length > kMaxSize)
        return false;
    if (length < m_Size)
    {
        size_t keep = (size_t)((length + m_BlockSize - 1) / m_BlockSize);
        if (keep < m_Blocks.size())
            AdjustBlocksCountLocked(keep);
        // Keep the invariant: what was cut off must not come back with a later growth.
        uint64_t offset = length % m_BlockSize;
        if (offset && keep > 0 && keep <= m_Blocks.size() && m_Blocks[keep - 1])
            memset(m_Blocks[keep - 1] + offset, 0, (size_t)(m_BlockSize - offset));
    }
    m_Size = length;
    return true;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    AutoLock lock(m_Mutex);
    return m_Size;
}

void MultiBlocksMemoryFileData::FreeNotNeededData(uint64_t from, uint64_t to)
{
    AutoLock lock(m_Mutex);
    if (to == UINT64_MAX)
        to = UINT64_MAX - 1;
    uint64_t first = (from + m_BlockSize - 1) / m_BlockSize;
    uint64_t last = (to + 1) / m_BlockSize;  // exclusive: the block that holds to + 1
    if (last > m_Blocks.size())
        last = m_Blocks.size();
    for (uint64_t i = first; i < last; ++i)
    {
        if (m_Blocks[(size_t)i])
        {
            VEZOD_FREE(m_BlockLabel, m_Blocks[(size_t)i]);
            m_Blocks[(size_t)i] = nullptr;
        }
    }
}

bool MultiBlocksMemoryFileData::AdjustBlocksCount(size_t count)
{
    AutoLock lock(m_Mutex);
    return AdjustBlocksCountLocked(count);
}

bool MultiBlocksMemoryFileData::AdjustBlocksCountLocked(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        if (m_Blocks[i])
            VEZOD_FREE(m_BlockLabel, m_Blocks[i]);
    if (count > m_Blocks.capacity())
    {
        size_t doubled = m_Blocks.capacity() * 2;
        if (!m_Blocks.reserve(doubled > count ? doubled : count) && !m_Blocks.reserve(count))
            return false;
    }
    return m_Blocks.resize_initialized(count, nullptr);
}

size_t MultiBlocksMemoryFileData::GetBlockSlotCount()
{
    AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// ---------------------------------------------------------------------------
// SingleBlockMemoryFileData
//
// Only the bytes below the size are ever shown; whenever the size grows, the bytes
// between the old size and the new data are cleared first.

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool owns)
    : MemoryFileData(label)
    , m_Data(nullptr)
    , m_Size(0)
    , m_Capacity(0)
    , m_Owns(true)
{
    if (bytes && size > 0)
    {
        m_Data = (uint8_t*)bytes;
        m_Size = size;
        m_Capacity = size;
        m_Owns = owns;
    }
    else
    {
        // Owned bytes of no size are not kept, but must not leak either.
        if (bytes && owns)
            VEZOD_FREE(label, bytes);
        if (size > 0 && size <= kMaxSize)
            Reallocate(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owns && m_Data)
        VEZOD_FREE(GetMemoryLabel(), m_Data);
}

bool SingleBlockMemoryFileData::Reallocate(uint64_t capacity)
{
    if (capacity > kMaxSize)
        return false;
    uint8_t* fresh = (uint8_t*)malloc_internal((size_t)capacity, 16, GetMemoryLabel(), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!fresh)
        return false;
    if (m_Size)
        memcpy(fresh, m_Data, (size_t)m_Size);
    if (m_Owns && m_Data)
        VEZOD_FREE(GetMemoryLabel(), m_Data);
    m_Data = fresh;
    m_Capacity = capacity;
    m_Owns = true;
    return true;
}

bool SingleBlockMemoryFileData::Lock(uint8_t*& data)
{
    m_Mutex.Lock();
    data = m_Size ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(uint8_t*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t count, void* destination)
{
    AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (count > m_Size - position)
        count = m_Size - position;
    memcpy(destination, m_Data + position, (size_t)count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t count, const void* source)
{
    AutoLock lock(m_Mutex);
    uint64_t end;
    if (count == 0 || !GetEnd(position, count, end))
        return 0;
    if (!m_Owns && end > m_Capacity)
    {
        // The caller's bytes bound the file.
        if (position >= m_Capacity)
            return 0;
        count = m_Capacity - position;
        end = m_Capacity;
    }
    if (end > m_Capacity)
    {
        uint64_t doubled = m_Capacity * 2;
        if (!Reallocate(doubled > end && doubled <= kMaxSize ? doubled : end))
            return 0;
    }
    if (position > m_Size)
        memset(m_Data + m_Size, 0, (size_t)(position - m_Size));
    memcpy(m_Data + position, source, (size_t)count);
    if (end > m_Size)
        m_Size = end;
    return count;
}

bool SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    AutoLock lock(m_Mutex);
    if (length > m_Capacity && !Reallocate(length))
        return false;
    if (length > m_Size)
        memset(m_Data + m_Size, 0, (size_t)(length - m_Size));
    m_Size = length;
    return true;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    AutoLock lock(m_Mutex);
    return m_Size;
}
