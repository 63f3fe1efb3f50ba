// Fixed-size blocks carved from larger "bubbles" under one memory label.
// Allocation and free are a pop and a push on an intrusive free list; bubbles
// are only given back by DeallocateAll or the destructor. No lock is taken: a
// pool is used by one thread at a time.
#pragma once

#include <cstddef>

// dynamic_array.h uses std::distance without including its header.
#include <iterator>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class MemoryPool
{
public:
    // The first argument and the name are accepted for callers' sake and not kept.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize,
               MemLabelId label = kMemPoolAlloc, int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // Null (and an error) when size exceeds the block size or memory is exhausted.
    void* Allocate(size_t size);
    void Deallocate(void* block);

    void AllocNewBubble();
    // Adds enough bubbles for size bytes, plus one.
    void PreallocateMemory(int size);
    // Forgets every free block; the bubbles stay allocated.
    void Reset();
    void DeallocateAll();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    bool GetAllocateAutomatically() const { return m_AllocateAutomatically; }
    void SetAllocateAutomatically(bool allocate) { m_AllocateAutomatically = allocate; }
    MemLabelId GetLabel() const { return m_Label; }

    // The process-wide pools, one per block size of memory_pool_impl; the
    // cleanup destroys every registered pool, whether or not it is still used.
    static void StaticInitialize();
    static void StaticDestroy();
    static void RegisterStaticMemoryPool(MemoryPool* pool);
    // Counts StaticDestroy calls, so that a cached static pool is known to be gone.
    static unsigned GetStaticPoolGeneration();
    static MemoryPool* CreateStaticPool(int blockSize);

    // A free block starts with the address of the next one, so no block can
    // be smaller than a pointer.
    static constexpr int kMinBlockSize = static_cast<int>(sizeof(void*));
    static constexpr int kBubbleGranularity = 4096;

private:
    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateAutomatically;
    int m_BubbleAlignment;
    MemLabelId m_Label;
};

// One shared pool per block size N ("mempoolalloc", 32 KB bubbles, label
// PoolAlloc), created on first use and released with the static pools.
template<int N>
struct memory_pool_impl
{
    static MemoryPool& get_pool()
    {
        static MemoryPool* s_Pool = nullptr;
        static unsigned s_Generation = 0;
        // A pool destroyed by the static cleanup is made afresh, never reused.
        if (s_Pool == nullptr || s_Generation != MemoryPool::GetStaticPoolGeneration())
        {
            s_Pool = MemoryPool::CreateStaticPool(N);
            s_Generation = MemoryPool::GetStaticPoolGeneration();
        }
        return *s_Pool;
    }
};
