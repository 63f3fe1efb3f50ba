// The general heap behind most labels: requests are served from pools, each one a
// TLSF heap over one block of system memory, and requests too large for a pool get
// a block of their own from the system. Small requests may be tried first in a
// bucket allocator placed in front.
#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class BucketAllocator;

class DynamicHeapAllocator : public BaseAllocator
{
public:
    // No pool exists until the first request. A small-request limit of 0 sends every
    // request to the large-pool list.
    DynamicHeapAllocator(size_t poolSize, size_t smallRequestLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    // One pool: a TLSF heap over a block of system memory.
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsfPool;
        void* memory;
        size_t size;
        int allocationCount;
        // The smallest adjusted size at alignment 16 that this pool refused since its
        // last free: the pool would refuse anything as large again, so the search over
        // every pool skips it without touching its TLSF heap. SIZE_MAX when unknown.
        size_t refusedSize;

        // Start inclusive, end exclusive.
        bool Contains(const void* p) const
        {
            const char* c = static_cast<const char*>(p);
            const char* start = static_cast<const char*>(memory);
            return c >= start && c < start + size;
        }
    };

    // Circular doubly linked list of pools; the first pool after the head is the
    // active one.
    struct PoolList
    {
        PoolElement head;
        PoolList() { head.prev = head.next = &head; }
        PoolList(const PoolList&) = delete;
        PoolList& operator=(const PoolList&) = delete;
        bool empty() const { return head.next == &head; }
        PoolElement* front() const { return head.next; }
    };

    // The size a request is served at: raised to a multiple of align and, from 33
    // bytes, to one of 32 steps between powers of two, so that freed blocks are
    // likely to fit later requests of a similar size.
    static size_t AdjustSize(size_t size, int align);

    PoolList& GetPoolList(size_t size);
    PoolElement* GetActivePool(size_t size);
    PoolElement* FindPoolFromPtr(const void* p) const;
    size_t GetPoolSize() const { return m_PoolSize; }
    size_t GetSmallRequestLimit() const { return m_SmallRequestLimit; }
    // Number of pools in the small (true) or large list.
    int GetPoolCount(bool smallList) const;

private:
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* systemBlock;
        void* returnedPtr;
        size_t totalSize;
        size_t requestedSize;
    };

    void* AllocateFromPools(PoolList& list, size_t size, size_t adjustedSize, int align);
    void* AllocateFromNewPool(PoolList& list, size_t size, size_t adjustedSize, int align);
    void* AllocateLarge(size_t size, int align);
    bool DeallocateFromPool(PoolElement* pool, void* p);
    bool DeallocateLarge(void* p);
    void ReleasePool(PoolElement* pool);
    void* ReallocateBucketBlock(void* p, size_t size, int align);
    void* ReallocateByCopy(void* p, size_t oldSize, size_t size, int align);
    const LargeAllocation* FindLargeAllocation(const void* p) const;
    bool NeedsLockForQuery() const;
    void CountPoolBlock(PoolElement* pool, void* block);

    // Every pool of both lists by start address. Finding a pointer's pool is then a
    // binary search over one array instead of a walk over records scattered in
    // memory: the shared heaps hold dozens of pools, and their frees search under
    // the lock that every other thread waits for. Changed with the lists, under the
    // mutex.
    struct PoolRange
    {
        const char* start;
        const char* end;
        PoolElement* pool;
    };
    bool AddPoolRange(PoolElement* pool);
    void RemovePoolRange(PoolElement* pool);
    void* TryPool(PoolElement* pool, size_t adjustedSize, size_t align);

    BucketAllocator* m_BucketAllocator;
    size_t m_SmallRequestLimit;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_DHAMutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_FirstLargeAllocation;
    PoolRange* m_PoolRanges;
    int m_PoolRangeCount;
    int m_PoolRangeCapacity;
};
