/*
 * Carves each allocation off the current block, the last one in the chain, and never returns to an
 * earlier block, so its unused tail stays unused. m_Used counts bytes in the current block alone.
 */
#include "Runtime/Networking/ForwardLinearAllocator.h"

#include <cstdint>

#include "Runtime/Core/Memory/MemoryMacros.h"

ForwardLinearAllocator::ForwardLinearAllocator(size_t blockSize, MemLabelId label, void* firstBlock, size_t firstBlockSize) : m_BlockSize(blockSize), m_Label(label)
{
    if (firstBlock != nullptr && firstBlockSize != 0)
        m_First = Block {static_cast<char*>(firstBlock), firstBlockSize, false};
}

ForwardLinearAllocator::~ForwardLinearAllocator()
{
    for (const Block& block : m_Blocks)
        if (block.owned)
            VEZOD_FREE(m_Label, block.data);
}

void* ForwardLinearAllocator::allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (Current().data != nullptr)
    {
        const Block& block = Current();
        // Rounds up to a multiple of the alignment, which must be a power of two: with 5 bytes
        // used and alignment 8, (5 + 7) & ~7 gives 8.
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
    m_Blocks.push_back(Block {data, blockSize, true});
    m_Used = size;
    return data;
}
