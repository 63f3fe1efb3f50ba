// Fixed-size records in blocks of 255, with the free list threaded through the
// records' first bytes: handing out and returning a record touches one block and
// allocates only when every block is full. Blocks are kept until the allocator is
// destroyed. Not locked; the owner serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"

template<size_t kRecordSize>
class FixedSizeAllocator
{
    static_assert(kRecordSize >= 1, "records hold the free-list link in their first byte");

public:
    static constexpr int kRecordsPerBlock = 255;

    explicit FixedSizeAllocator(MemLabelId label) : m_Label(label) {}
    ~FixedSizeAllocator() { FreeAllBlocks(); }
    FixedSizeAllocator(const FixedSizeAllocator&) = delete;
    FixedSizeAllocator& operator=(const FixedSizeAllocator&) = delete;

    // Null when a new block is needed and cannot be had.
    void* Allocate()
    {
        Block* block = m_LastAllocated;
        if (!block || block->freeCount == 0)
        {
            block = m_First;
            while (block && block->freeCount == 0)
                block = block->next;
            if (!block)
            {
                block = NewBlock();
                if (!block)
                    return nullptr;
            }
            m_LastAllocated = block;
        }
        uint8_t* record = block->records[block->firstFree];
        block->firstFree = record[0];
        --block->freeCount;
        return record;
    }

    // Returns a record to its block; a pointer from no block is ignored.
    void Deallocate(void* pointer)
    {
        if (!pointer)
            return;
        Block* block = m_LastReleased;
        if (!block || !block->Contains(pointer))
        {
            block = m_First;
            while (block && !block->Contains(pointer))
                block = block->next;
            if (!block)
                return;
            m_LastReleased = block;
        }
        uint8_t* record = static_cast<uint8_t*>(pointer);
        record[0] = block->firstFree;
        block->firstFree = static_cast<uint8_t>((record - block->records[0]) / kRecordSize);
        ++block->freeCount;
    }

    int GetBlockCount() const
    {
        int count = 0;
        for (Block* block = m_First; block; block = block->next)
            ++count;
        return count;
    }

    static constexpr size_t GetBlockSize() { return sizeof(Block); }

private:
    struct Block
    {
        uint8_t records[kRecordsPerBlock][kRecordSize];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;

        bool Contains(const void* pointer) const
        {
            const uint8_t* p = static_cast<const uint8_t*>(pointer);
            return p >= records[0] && p < records[0] + sizeof(records);
        }
    };

    Block* NewBlock()
    {
        void* memory = malloc_internal(sizeof(Block), 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (!memory)
            return nullptr;
        Block* block = static_cast<Block*>(memory);
        for (int i = 0; i < kRecordsPerBlock; ++i)
            block->records[i][0] = static_cast<uint8_t>(i + 1);
        block->next = nullptr;
        block->firstFree = 0;
        block->freeCount = kRecordsPerBlock;
        // Appended, so that earlier blocks are preferred and the scan stays short.
        Block** tail = &m_First;
        while (*tail)
            tail = &(*tail)->next;
        *tail = block;
        return block;
    }

    void FreeAllBlocks()
    {
        Block* block = m_First;
        while (block)
        {
            Block* next = block->next;
            free_alloc_internal(block, m_Label);
            block = next;
        }
        m_First = m_LastAllocated = m_LastReleased = nullptr;
    }

    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastReleased = nullptr;
    MemLabelId m_Label;
};
