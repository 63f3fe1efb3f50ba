// An append-only byte array made of a chain of blocks, so that appending never
// moves what is already stored: when the current block is full a new one of
// twice its capacity is chained after it. Collapse copies the chain into one
// contiguous buffer that the array owns.
#pragma once

#include <cstdint>
#include <cstring>

class CustomArray
{
public:
    // The first block's size in bytes (made at the first store).
    explicit CustomArray(uint32_t startSize = 4096);
    ~CustomArray();
    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;

    // Appends a 32-bit value; false when no block can be allocated for it.
    // A strip stores every vertex through here, so the store into a block with
    // room inlines and only a full block goes out of line.
    bool StoreU32(uint32_t value)
    {
        if (m_Current == nullptr || m_Current->capacity - m_Current->used < 4 || m_Total > 0xFFFFFFFFu - 4)
            return StoreU32InNewBlock(value);
        memcpy(m_Current->storage + m_Current->used, &value, 4);
        m_Current->used += 4;
        m_Total += 4;
        return true;
    }
    // Appends count 32-bit values, as that many StoreU32 calls would (the same
    // blocks), a block's worth at a time.
    bool StoreU32s(const uint32_t* values, uint32_t count);
    // Makes room in the current block for byteCount more bytes; false when no
    // block can be had or the total would pass 4 GB.
    bool CheckArray(uint32_t byteCount);
    // Chains a block of the given capacity after the current one and makes it current.
    bool NewBlock(uint32_t capacity);
    // The total of used bytes over all blocks.
    uint32_t GetOffset() const;
    // All blocks copied into one buffer owned by the array (valid until the next
    // Collapse or Clear); null when the array is empty or the copy cannot be
    // allocated.
    const void* Collapse();
    // Frees every block and the collapsed copy.
    void Clear();

    uint32_t GetBlockCount() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* storage;
        uint32_t used;
        uint32_t capacity;
    };

    bool StoreU32InNewBlock(uint32_t value);

    uint32_t m_StartSize;
    // Used bytes over all blocks; offsets are 32-bit, so a store past 4 GB fails.
    uint32_t m_Total = 0;
    Block* m_First = nullptr;
    Block* m_Current = nullptr;
    void* m_Collapsed = nullptr;
};
