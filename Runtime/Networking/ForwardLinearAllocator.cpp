#include "Runtime/Networking/ForwardLinearAllocator.h"

#include <cstdint>

#include "Runtime/Core/Memory/MemoryMacros.h"

ForwardLinearAllocator::~ForwardLinearAllocator()
{
    for (const Block& block : m_Blocks)
        VEZOD_FREE(m_Label, block.data);
}

void* ForwardLinearAllocator::allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (!m_Blocks.empty())
    {
        const Block& block = m_Blocks.back();
        const size_t at = (m_Used + alignment - 1) & ~(alignment - 1);
        if (at + size <= block.size)
        {
            m_Used = at + size;
            return block.data + at;
        }
    }
    // Blocks are 16-byte aligned, so the first allocation of a block needs no
    // padding.
    const size_t blockSize = size > m_BlockSize ? size : m_BlockSize;
    char* data = static_cast<char*>(VEZOD_MALLOC_ALIGNED(m_Label, blockSize, 16));
    if (data == nullptr)
        return nullptr;
    m_Blocks.push_back(Block {data, blockSize});
    m_Used = size;
    return data;
}
