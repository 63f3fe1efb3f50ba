// A bump allocator over a singly linked chain of blocks, owned by one asset
// that holds a blob read from stored data. Blobs are read in place and never
// freed piece by piece: Deallocate does nothing, and the owner releases the
// whole chain at once when it drops the blob (the chain can then be used
// again with the same block size).
//
// Each block is one allocation on kMemAnimation at 16-byte alignment: a small
// header (the next block, the start of its data, its capacity) followed by the
// data area, which starts at the first 16-byte boundary after the header and
// always holds the full capacity.
//
// Not synchronised: one asset, one transfer at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace memory
{
class ChainedAllocator : public Allocator
{
public:
    struct Block
    {
        Block* next;
        uint8_t* dataBegin;
        uint32_t capacity;
    };

    static constexpr uint32_t kDefaultBlockSize = 4096;

    explicit ChainedAllocator(uint32_t blockSize = kDefaultBlockSize);
    ~ChainedAllocator() override;
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // size bytes at the alignment (a power of two) from the current block when
    // size + alignment - 1 bytes remain there, else from a new block of the
    // block size (or of size + alignment - 1 when that is larger); null when
    // no block can be had.
    void* Allocate(unsigned long size, unsigned long alignment) override;
    void Deallocate(void*) override {}
    // Makes room for a whole blob of n bytes in one block: on an empty chain a
    // first block of exactly n, else a new block of at least the block size.
    void Reserve(uint32_t n);
    // Frees every block; the allocator is empty and usable again.
    void Release();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    const Block* GetFirstBlock() const { return m_FirstBlock; }
    const Block* GetCurrentBlock() const { return m_CurrentBlock; }
    const uint8_t* GetCursor() const { return m_Cursor; }
    bool IsEmpty() const { return m_FirstBlock == nullptr; }

private:
    // A block with that capacity linked after the current one and made current.
    bool AppendBlock(size_t capacity);

    Block* m_FirstBlock;
    Block* m_CurrentBlock;
    uint8_t* m_Cursor;
    uint32_t m_BlockSize;
};
}  // namespace memory
}  // namespace kinetra
