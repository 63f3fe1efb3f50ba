// The general heap behind most labels: requests are served from pools, each one a
// TLSF heap over one block of system memory, and requests too large for a pool get
// a block of their own from the system. Small requests may be tried first in a
// bucket allocator placed in front.
//
// A locked heap spreads the threads that use it over arenas (see HeapArenas.h): each
// arena has its own pools, lock and statistics, so threads of different arenas never
// wait for each other. A block freed by a thread that does not use its arena is
// queued for that arena without its lock and freed by whoever takes the lock next
// (its own threads, as a rule); when the queue is full, when the arena has no thread
// or when the main thread frees, the freeing thread takes the arena's lock and frees
// the block at once. The statistics count a queued block as allocated until it is
// freed; every queue is emptied at the main thread's frame maintenance and at every
// thread's clean-up and end, so the figures are exact at those points. An unlocked
// heap has one arena, used by the main thread alone.
//
// A pool that empties is kept for reuse while its arena keeps no more than
// kKeptPoolBudget bytes of emptied pools; beyond that it goes back to the system.
// Kept pools count as reserved memory, not as allocated.
//
// Each arena keeps a bounded cache of recently freed pool blocks, binned by size: a
// request of a size freed shortly before takes the block back without a search,
// split or merge in its pool, and a free into the cache touches nothing but the
// block's size word and its first two words (the links of its bin's list). A cached
// block counts as freed in the statistics at once, so they stay exact at every
// moment; its pool sees it in use until the cache gives it back (at the arena's
// thread's clean-up and end, and at frame maintenance with clean-up). A free into a
// full bin or a full cache goes straight to its pool. A pool whose blocks are all
// cached counts as kept, within the same budget; one beyond the budget gets its
// cached blocks back and goes to the system. Only the arena's own threads put blocks
// into its cache and take them out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/HeapArenas.h"
#include "Runtime/Core/Allocator/PoolAddressIndex.h"
#include "Runtime/Core/Utilities/BitUtility.h"

class BucketAllocator;

class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Bytes of emptied pools each arena keeps for reuse; anything beyond goes back to
    // the system at once. A rhythm of loads and unloads within it never takes fresh
    // pages again: a bundle of 4,000 assets (32 MB) loaded and unloaded over and over
    // ran 30% slower with half this budget, each load faulting in what the last
    // unload gave back.
    static constexpr size_t kKeptPoolBudget = 32 * 1024 * 1024;
    // How many arenas a locked heap spreads its threads over.
    static constexpr int kMaxArenas = HeapArenaSlots::kCount;
    // Frees an arena's queue takes from other threads before they take its lock: the
    // queued blocks cannot be reused until the arena's threads free them.
    static constexpr int kRemoteFreeLimit = 1024;
    // The freed-block cache of each arena: the bytes it holds at most, the largest
    // block it takes and the blocks one size bin holds. Half the kept budget: with 8
    // MB, a rhythm of 8.4 MB of mixed blocks made and freed (the memory benchmark's
    // batch) missed the cache on 2% of its requests and ran 5-8% slower.
    static constexpr size_t kCacheBytes = 16 * 1024 * 1024;
    static constexpr size_t kCacheMaxBlock = 64 * 1024 + 64;
    static constexpr int kCacheBinCapacity = 8;

    // No pool exists until the first request. A small-request limit of 0 sends every
    // request to the large-pool list.
    DynamicHeapAllocator(size_t poolSize, size_t smallRequestLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name);
    ~DynamicHeapAllocator() override;
    DynamicHeapAllocator(const DynamicHeapAllocator&) = delete;
    DynamicHeapAllocator& operator=(const DynamicHeapAllocator&) = delete;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    // Sums over the arenas and the large allocations. The peak is the sum of the
    // arenas' peaks: exact for a heap one thread uses, never below the true peak.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    // Frees every block queued for an arena of this heap (a thread's clean-up and end,
    // the main thread's frame maintenance).
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    struct Arena;

    // One pool: a TLSF heap over a block of system memory.
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsfPool;
        void* memory;
        size_t size;
        // The bytes mapped for the pool: its size raised to whole steps of the pool
        // address index.
        size_t mappedSize;
        int allocationCount;
        // The smallest adjusted size at alignment 16 that this pool refused since its
        // last free: the pool would refuse anything as large again, so the search over
        // every pool skips it without touching its TLSF heap. SIZE_MAX when unknown.
        size_t refusedSize;
        Arena* arena;
        // Blocks of allocationCount held by the arena's cache.
        int cachedCount;
        // Every block of the pool is cached: it counts against the kept budget while it
        // stays in its list.
        bool keptWhileCached;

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

    // A bin per adjusted size: 32 per power of two from 256 bytes, below steps of 16.
    static constexpr int kCacheBins = 16 + 32 * 9;
    // Each bin is a list of freed blocks, most recently freed first, linked through
    // the blocks' first two words (the next block and the block's pool): a free and a
    // request touch only the bin and the words around the block's start, which the
    // caller is about to use or has just used. All bins together take a few
    // kilobytes, which stay in the core's cache.
    struct CacheBin
    {
        void* head;
        uint32_t count;
    };
    struct FreedBlockCache
    {
        size_t bytes;
        CacheBin bins[kCacheBins];
    };

    // The pools and statistics of the threads of one slot. Everything but the queue of
    // remote frees changes only under the lock (on an unlocked heap: on the main
    // thread); the statistics are atomic so that any thread may read them.
    struct Arena
    {
        Arena(DynamicHeapAllocator* owner, int slot);
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;

        DynamicHeapAllocator* heap;
        int index;
        HeapArenaLock lock;
        PoolList smallPools;
        PoolList largePools;
        // Emptied pools, most recently emptied first.
        PoolList keptPools;
        size_t keptBytes;
        // Made on the arena's first cached free; null until then.
        FreedBlockCache* cache;
        std::atomic<size_t> allocatedBytes;
        std::atomic<size_t> peakBytes;
        std::atomic<size_t> reservedBytes;
        std::atomic<size_t> bookKeepingBytes;
        std::atomic<int> allocations;
        // Blocks other threads freed, linked through their first word; pushed without
        // the lock. Kept off the cache lines the arena's own threads write.
        char separation[64];
        std::atomic<void*> remoteFrees;
        // At least the number of queued blocks: a freer counts before it pushes.
        std::atomic<int> remoteCount;
        char tail[64 - sizeof(void*) - sizeof(int)];
    };

    // The size a request is served at: raised to a multiple of align and, from 33
    // bytes, to one of 32 steps between powers of two, so that freed blocks are
    // likely to fit later requests of a similar size.
    static size_t AdjustSize(size_t size, int align);
    // From 33 bytes: raised to one of 32 steps between powers of two.
    static size_t RoundToSizeStep(size_t size)
    {
        const size_t step = size_t(1) << (HighestBit(size) - 5);
        return (size + step - 1) & ~(step - 1);
    }
    // AdjustSize at alignment 16, for sizes far below its overflow guard.
    static size_t AdjustSize16(size_t size)
    {
        const size_t adjusted = (size + 15) & ~size_t(15);
        return adjusted >= 33 ? RoundToSizeStep(adjusted) : adjusted;
    }

    // The pool lists of the calling thread's arena.
    PoolList& GetPoolList(size_t size);
    PoolElement* GetActivePool(size_t size);
    // The pool of this heap holding p, or null.
    PoolElement* FindPoolFromPtr(const void* p) const;
    // The pool of any heap holding p, or null: one lookup that names the owning heap
    // (pool->arena->heap).
    static PoolElement* FindPoolOfAnyHeap(const void* p)
    {
        PoolElement* pool = static_cast<PoolElement*>(PoolAddressIndex::Find(p));
        return pool && pool->Contains(p) ? pool : nullptr;
    }
    // Frees p, found in one of this heap's pools, as TryDeallocate would.
    void DeallocatePoolBlock(PoolElement* pool, void* p) { FreePoolBlock(pool, p); }
    size_t GetPoolSize() const { return m_PoolSize; }
    size_t GetSmallRequestLimit() const { return m_SmallRequestLimit; }
    // Blocks and bytes held by the freed-block caches of every arena.
    int GetCachedBlockCount() const;
    size_t GetCachedBytes() const;
    // Pools in use in the small (true) or large lists of every arena (a pool whose
    // blocks are all cached counts as kept instead).
    int GetPoolCount(bool smallList) const;
    // Emptied pools kept for reuse, over every arena, and their bytes.
    int GetKeptPoolCount() const;
    size_t GetKeptPoolBytes() const;
    // The arena whose pool holds p (-1 for none); arenas are numbered by slot.
    int GetArenaIndex(const void* p) const;

private:
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* systemBlock;
        void* returnedPtr;
        size_t totalSize;
        size_t requestedSize;
        // The arena whose statistics count it.
        Arena* arena;
    };

    Arena& CallerArena();
    Arena& CreateArena(int slot);
    template<class Visit>
    void ForEachArena(Visit visit) const;
    template<class T>
    T SumOverArenas(std::atomic<T> Arena::*counter) const;

    void* AllocateOnFullPath(size_t size, int align);
    void* AllocateFromArena(Arena& arena, size_t size, size_t adjustedSize, int align);
    void* AllocateFromPools(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, int align);
    void* AllocateFromNewPool(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, int align);
    void* AllocateFromKeptPool(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, size_t align);
    void* AllocateLarge(Arena& arena, size_t size, int align);
    void* TryPool(PoolElement* pool, size_t adjustedSize, size_t align);
    void CountPoolBlock(Arena& arena, PoolElement* pool, void* block);

    static int CacheBinIndex(size_t blockSize);
    void* TakeCachedBlock(Arena& arena, size_t size, size_t adjustedSize);
    bool CacheBlock(Arena& arena, PoolElement* pool, void* p, size_t blockSize);
    static bool CreateCache(Arena& arena);
    static CacheBin* BinWithRoom(FreedBlockCache* cache, size_t blockSize);
    static void PushCached(FreedBlockCache& cache, CacheBin& bin, PoolElement* pool, void* p, size_t blockSize);
    void FreeInArena(Arena& arena, PoolElement* pool, void* p);
    void FreeInLockedArena(Arena& arena, PoolElement* pool, void* p);
    void ReturnCachedBlocks(Arena& arena, const PoolElement* onlyPool);
    void ReturnToPool(Arena& arena, PoolElement* pool, void* p, bool fromCache);
    void DrainArenas(bool flushOwn, bool flushAll);
    void KeepWhileCached(Arena& arena, PoolElement* pool);
    void FreePoolBlock(PoolElement* pool, void* p);
    bool FreesAtOnce(const Arena& arena) const;
    bool QueueRemoteFree(Arena& arena, void* p);
    void FreeQueuedBlocks(Arena& arena);
    void FreeQueuedBlocksNow(Arena& arena);
    void DeallocateFromPool(Arena& arena, PoolElement* pool, void* p);
    void RetirePool(Arena& arena, PoolElement* pool);
    void ReleasePool(Arena& arena, PoolElement* pool);
    void ReleaseAllPools(Arena& arena);
    bool DeallocateLarge(void* p);

    void* ReallocateBucketBlock(void* p, size_t size, int align);
    void* ReallocateByCopy(void* p, size_t oldSize, size_t size, int align);
    const LargeAllocation* FindLargeAllocation(const void* p) const;
    bool NeedsLockForQuery() const;

    BucketAllocator* m_BucketAllocator;
    size_t m_SmallRequestLimit;
    bool m_UseLocking;
    size_t m_PoolSize;
    // Arena N serves the threads of slot N; an unlocked heap has arena 0 alone. Made on
    // a slot's first request (under m_ArenaCreationLock) and kept until the heap goes.
    std::atomic<Arena*> m_Arenas[kMaxArenas];
    Arena m_FirstArena;
    HeapArenaLock m_ArenaCreationLock;
    // Large allocations of every arena, under m_LargeLock (taken after an arena's lock
    // where both are needed).
    LargeAllocation* m_FirstLargeAllocation;
    mutable HeapArenaLock m_LargeLock;
};
