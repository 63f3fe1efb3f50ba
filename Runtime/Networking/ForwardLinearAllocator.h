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
    ~ForwardLinearAllocator();
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    // Null only when memory runs out. The alignment is a power of two, at most 16.
    void* allocate(size_t size, size_t alignment);
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        char* data;
        size_t size;
    };
    size_t m_BlockSize;
    MemLabelId m_Label;
    std::vector<Block> m_Blocks;
    size_t m_Used = 0;
};
