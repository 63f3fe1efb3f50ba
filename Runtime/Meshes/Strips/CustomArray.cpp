/*
 * Stores append at the tail of a singly linked chain of blocks, and a running byte total moves
 * with each block's own used count. Bulk stores copy straight into the room left and fall back to
 * the single-value path when there is none, which chains a block or fails at the 32-bit limit.
 * Collapsing walks the chain from its head, so the bytes come out in the order they were stored.
 */
#include "Runtime/Meshes/Strips/CustomArray.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

// A start size of 0 becomes 4, room for one 32-bit value.
CustomArray::CustomArray(uint32_t startSize) : m_StartSize(startSize != 0 ? startSize : 4)
{
}

CustomArray::~CustomArray()
{
    Clear();
}

void CustomArray::Clear()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // Read before the free, as the link lives inside the block being freed.
        Block* next = block->next;
        VEZOD_FREE(kMemTempAlloc, block);
        block = next;
    }
    m_First = m_Current = nullptr;
    m_Total = 0;
    VEZOD_FREE(kMemTempAlloc, m_Collapsed);
    m_Collapsed = nullptr;
}

bool CustomArray::NewBlock(uint32_t capacity)
{
    // The block's header and its storage in one allocation.
    Block* block = static_cast<Block*>(VEZOD_MALLOC_NULL(kMemTempAlloc, sizeof(Block) + size_t(capacity)));
    if (block == nullptr)
        return false;
    block->next = nullptr;
    // Storage begins right behind the header, so freeing the block frees both.
    block->storage = reinterpret_cast<uint8_t*>(block + 1);
    block->used = 0;
    block->capacity = capacity;
    if (m_Current != nullptr)
        m_Current->next = block;
    else
        m_First = block;
    m_Current = block;
    return true;
}

bool CustomArray::CheckArray(uint32_t byteCount)
{
    // Summed in 64 bits: 0xFFFFFFFE + 4 would wrap to 2 in 32 bits and pass.
    if (uint64_t(m_Total) + byteCount > 0xFFFFFFFFu)
        return false;
    if (m_Current == nullptr)
        return NewBlock(m_StartSize > byteCount ? m_StartSize : byteCount);
    if (m_Current->capacity - m_Current->used >= byteCount)
        return true;
    // With 4096 bytes current, a request for 100 chains 8192 and one for 10000 chains 10000. Bytes
    // left over in the old block stay unused.
    uint64_t capacity = 2 * uint64_t(m_Current->capacity);
    if (capacity < byteCount)
        capacity = byteCount;
    // Past 2 GB the blocks stop doubling.
    if (capacity > 0x80000000u)
        capacity = byteCount > 0x80000000u ? byteCount : 0x80000000u;
    return NewBlock(static_cast<uint32_t>(capacity));
}

bool CustomArray::StoreU32InNewBlock(uint32_t value)
{
    if (!CheckArray(4))
        return false;
    memcpy(m_Current->storage + m_Current->used, &value, 4);
    m_Current->used += 4;
    m_Total += 4;
    return true;
}

// On failure the values already copied stay stored and counted.
bool CustomArray::StoreU32s(const uint32_t* values, uint32_t count)
{
    while (count > 0)
    {
        // What the current block takes before StoreU32 would chain the next.
        uint32_t room = 0;
        if (m_Current != nullptr && m_Total <= 0xFFFFFFFFu - 4)
        {
            room = (m_Current->capacity - m_Current->used) / 4;
            // Keeps m_Total from wrapping when a block has more room than the 32-bit total has
            // left.
            const uint32_t belowLimit = (0xFFFFFFFFu - m_Total) / 4;
            room = room < belowLimit ? room : belowLimit;
        }
        if (room == 0)
        {
            if (!StoreU32InNewBlock(*values))
                return false;
            ++values;
            --count;
            continue;
        }
        const uint32_t stored = count < room ? count : room;
        memcpy(m_Current->storage + m_Current->used, values, size_t(stored) * 4);
        m_Current->used += 4 * stored;
        m_Total += 4 * stored;
        values += stored;
        count -= stored;
    }
    return true;
}

uint32_t CustomArray::GetOffset() const
{
    return m_Total;
}

uint32_t CustomArray::GetBlockCount() const
{
    uint32_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

const void* CustomArray::Collapse()
{
    // The previous copy goes first, so its pointer is dead even when this call returns null.
    VEZOD_FREE(kMemTempAlloc, m_Collapsed);
    m_Collapsed = nullptr;
    const uint32_t total = GetOffset();
    if (total == 0)
        return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(VEZOD_MALLOC_NULL(kMemTempAlloc, total));
    if (copy == nullptr)
        return nullptr;
    uint8_t* out = copy;
    for (const Block* block = m_First; block != nullptr; block = block->next)
    {
        // Copies used bytes, not capacity, so unfilled block tails leave no gaps.
        memcpy(out, block->storage, block->used);
        out += block->used;
    }
    m_Collapsed = copy;
    return copy;
}
