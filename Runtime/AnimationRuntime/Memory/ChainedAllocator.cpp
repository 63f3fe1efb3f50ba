#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"

#include <cassert>
#include <limits>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace kinetra
{
namespace memory
{
namespace
{
constexpr size_t kBlockAlignment = 16;
// The header rounded up to the data area's boundary.
constexpr size_t kHeaderSpace = (sizeof(ChainedAllocator::Block) + kBlockAlignment - 1) & ~(kBlockAlignment - 1);

uint8_t* AlignUp(uint8_t* pointer, size_t alignment)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    return reinterpret_cast<uint8_t*>((value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
}
}  // namespace

ChainedAllocator::ChainedAllocator(uint32_t blockSize)
    : m_FirstBlock(nullptr), m_CurrentBlock(nullptr), m_Cursor(nullptr), m_BlockSize(blockSize)
{
}

ChainedAllocator::~ChainedAllocator()
{
    Release();
}

bool ChainedAllocator::AppendBlock(size_t capacity)
{
    if (capacity > std::numeric_limits<uint32_t>::max())
        return false;
    // The header, the padding up to the data's boundary, then the data. The
    // memory manager's blocks are 16-aligned, so the padding is at most 15.
    const size_t bytes = kHeaderSpace + capacity + (kBlockAlignment - 1);
    void* memory = malloc_internal(bytes, static_cast<int>(kBlockAlignment), kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->dataBegin = AlignUp(static_cast<uint8_t*>(memory) + sizeof(Block), kBlockAlignment);
    block->capacity = static_cast<uint32_t>(capacity);
    if (m_CurrentBlock != nullptr)
        m_CurrentBlock->next = block;
    else
        m_FirstBlock = block;
    m_CurrentBlock = block;
    m_Cursor = block->dataBegin;
    return true;
}

void* ChainedAllocator::Allocate(unsigned long size, unsigned long alignment)
{
    assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
    // Room for the size and the worst padding its alignment can need, compared
    // before adding so that a size near the top of the range cannot wrap.
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (size > limit || alignment - 1 > limit - size)
        return nullptr;
    const uint64_t needed = size + alignment - 1;
    if (m_CurrentBlock == nullptr)
    {
        if (!AppendBlock(m_BlockSize))
            return nullptr;
    }
    const uint8_t* end = m_CurrentBlock->dataBegin + m_CurrentBlock->capacity;
    if (static_cast<uint64_t>(end - m_Cursor) < needed)
    {
        // The rest of the current block stays empty.
        if (!AppendBlock(needed > m_BlockSize ? needed : m_BlockSize))
            return nullptr;
    }
    uint8_t* result = AlignUp(m_Cursor, alignment);
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Reserve(uint32_t n)
{
    if (n == 0)
        return;
    if (m_CurrentBlock == nullptr)
        AppendBlock(n);
    else
        AppendBlock(n > m_BlockSize ? n : m_BlockSize);
}

void ChainedAllocator::Release()
{
    for (Block* block = m_FirstBlock; block != nullptr;)
    {
        Block* next = block->next;
        free_alloc_internal(block, kMemAnimation);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Cursor = nullptr;
}
}  // namespace memory
}  // namespace kinetra
