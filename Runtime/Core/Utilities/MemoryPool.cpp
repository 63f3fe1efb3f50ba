/*
 * Hands out fixed-size blocks by threading a linked list through the free ones: allocation pops
 * the head, freeing pushes onto it, and an empty list makes the pool carve another bubble. The
 * bubble array exists so that the memory can be given back, since free blocks do not record which
 * bubble they came from. A second part keeps a process-wide list of pools, which runtime start-up
 * creates and cleanup destroys, raising a generation number that tells holders of a cached pool to
 * make another.
 */
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
dynamic_array<MemoryPool*>* s_StaticPools = nullptr;
unsigned s_StaticPoolGeneration = 0;

constexpr int kStaticPoolBubbleSize = 32768;
constexpr int kStaticPoolAlignment = 16;

void LogPoolError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError);
}

// Blocks need not be pointer-aligned (a 20-byte block size is common), so the
// free-list link is copied rather than dereferenced.
void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}

// The requested size raised to whole pages, and never below one block: a bubble
// without a single block would make every allocation fail and the linking of
// its blocks write outside it.
int BubbleSizeFor(int requested, int blockSize)
{
    // Computed in 64 bits because rounding up near INT_MAX would overflow an int. A request of
    // 5000 becomes 8192; the largest result is 2147479552, the last whole page an int can hold.
    int64_t size = requested > blockSize ? requested : blockSize;
    const int64_t granularity = MemoryPool::kBubbleGranularity;
    size = (size + granularity - 1) / granularity * granularity;
    const int64_t largest = INT_MAX / granularity * granularity;
    return static_cast<int>(size > largest ? largest : size);
}
}

// The initialisers build on each other in member declaration order: block size, then bubble size,
// then blocks per bubble. Blocks of 20 bytes in a 32768-byte bubble give 1638 blocks, with 8 bytes
// left over. No bubble is allocated yet.
MemoryPool::MemoryPool(bool /*threadCheck*/, const char* /*name*/, int blockSize, int bubbleSize,
                       MemLabelId label, int alignment)
    : m_BlockSize(blockSize > kMinBlockSize ? blockSize : kMinBlockSize)
    , m_BubbleSize(BubbleSizeFor(bubbleSize, m_BlockSize))
    , m_BlocksPerBubble(m_BubbleSize / m_BlockSize)
    , m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocateAutomatically(true)
    , m_BubbleAlignment(alignment)
    , m_Label(label)
{
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        char message[256];
        snprintf(message, sizeof(message), "requested larger amount than block size! requested: %zu, blocksize: %d",
                 size, m_BlockSize);
        LogPoolError(message);
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
        AllocNewBubble();
    // The head is still null here if no bubble could be added, and the caller then gets null.
    void* block = m_HeadOfFreeList;
    if (block != nullptr)
        m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the first bytes of the block, so its contents are lost at once. The
    // block freed last is the next one handed out.
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllocateAutomatically || m_BlocksPerBubble < 1)
        return;
    // Room for the bubble's address first: a bubble that could not be recorded
    // would never be freed.
    if (m_Bubbles.size() == m_Bubbles.capacity())
        m_Bubbles.reserve(m_Bubbles.capacity() == 0 ? 1 : m_Bubbles.capacity() * 2);
    char* bubble = nullptr;
    if (m_Bubbles.size() < m_Bubbles.capacity())
        bubble = static_cast<char*>(malloc_internal(m_BubbleSize, m_BubbleAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        LogPoolError("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);

    // Links the blocks in address order and ends with the old head, so blocks that were already
    // free stay reachable. Three 20-byte blocks would link 0 to 20 to 40 to the old head.
    for (int k = 0; k < m_BlocksPerBubble - 1; ++k)
        WriteLink(bubble + static_cast<size_t>(k) * m_BlockSize, bubble + static_cast<size_t>(k + 1) * m_BlockSize);
    WriteLink(bubble + static_cast<size_t>(m_BlocksPerBubble - 1) * m_BlockSize, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

void MemoryPool::PreallocateMemory(int size)
{
    bool allocateAutomatically = m_AllocateAutomatically;
    // AllocNewBubble does nothing while automatic allocation is off, so it is switched on for the
    // loop and the caller's setting restored afterwards.
    m_AllocateAutomatically = true;
    // With 20-byte blocks a 32768-byte bubble yields 32760 usable bytes, so a size of 100000 gives
    // 3 + 1 = 4 bubbles.
    int bubbles = size / (m_BlockSize * m_BlocksPerBubble > 0 ? m_BlockSize * m_BlocksPerBubble : 1) + 1;
    for (int i = 0; i < bubbles; ++i)
        AllocNewBubble();
    m_AllocateAutomatically = allocateAutomatically;
}

void MemoryPool::Reset()
{
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        free_alloc_internal(bubble, m_Label);
    m_Bubbles.clear_dealloc();
    // The head pointed into a freed bubble. With it null, the next Allocate starts again from a
    // new bubble.
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::StaticInitialize()
{
    if (s_StaticPools == nullptr)
        s_StaticPools = VEZOD_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}

void MemoryPool::StaticDestroy()
{
    // Raised even when no pool list exists, so the number counts calls rather than pools
    // destroyed.
    ++s_StaticPoolGeneration;
    if (s_StaticPools == nullptr)
        return;
    for (MemoryPool*& pool : *s_StaticPools)
        VEZOD_DELETE(pool, kMemPoolAlloc);
    VEZOD_DELETE(s_StaticPools, kMemPoolAlloc);
}

// The list takes ownership: StaticDestroy deletes the pool under kMemPoolAlloc, so it must have
// been created with that label.
void MemoryPool::RegisterStaticMemoryPool(MemoryPool* pool)
{
    // A pool may be wanted by a static constructor, before the static
    // initialisation has run.
    StaticInitialize();
    if (pool != nullptr && s_StaticPools != nullptr)
        s_StaticPools->push_back(pool);
}

unsigned MemoryPool::GetStaticPoolGeneration()
{
    return s_StaticPoolGeneration;
}

MemoryPool* MemoryPool::CreateStaticPool(int blockSize)
{
    MemoryPool* pool = VEZOD_NEW_ALIGNED(MemoryPool, kMemPoolAlloc, kStaticPoolAlignment)(
        true, "mempoolalloc", blockSize, kStaticPoolBubbleSize, kMemPoolAlloc, kStaticPoolAlignment);
    RegisterStaticMemoryPool(pool);
    return pool;
}

namespace
{
void StaticInitializeMemoryPools(void*) { MemoryPool::StaticInitialize(); }
void StaticDestroyMemoryPools(void*) { MemoryPool::StaticDestroy(); }

// The static pools live between the runtime's ordered initialisation and cleanup.
RegisterRuntimeInitializeAndCleanup s_MemoryPoolCallbacks(StaticInitializeMemoryPools, StaticDestroyMemoryPools, 0);
}
