// A bump allocator over a chain of blocks: an allocation goes at the next
// position of the current block aligned as asked, a new block starts when the
// current one lacks room (of the block size, or the request's when larger), and
// nothing is freed singly; destruction frees every block. For the short-lived
// values of one operation, such as the decoded arguments of one remote call.
#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"

class ForwardLinearAllocator
{
public:
    ForwardLinearAllocator(size_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    // The first block is the caller's memory (16-byte aligned, at least the
    // block size), so an operation whose values fit takes nothing from the heap.
    ForwardLinearAllocator(size_t blockSize, MemLabelId label, void* firstBlock, size_t firstBlockSize);
    ~ForwardLinearAllocator();
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    // Null only when memory runs out. The alignment is a power of two, at most 16.
    void* allocate(size_t size, size_t alignment);
    size_t GetBlockCount() const { return m_Blocks.size() + (m_First.data != nullptr ? 1 : 0); }

private:
    struct Block
    {
        char* data;
        size_t size;
        bool owned;
    };
    Block& Current() { return m_Blocks.empty() ? m_First : m_Blocks.back(); }

    size_t m_BlockSize;
    MemLabelId m_Label;
    // The caller's block, or none (data null); later blocks are the heap's.
    Block m_First = {nullptr, 0, false};
    std::vector<Block> m_Blocks;
    size_t m_Used = 0;
};
