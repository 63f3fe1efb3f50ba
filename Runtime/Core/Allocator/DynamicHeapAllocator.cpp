#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Utilities/BitUtility.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Allocator/PaddedBlockHeader.h"
#include "Runtime/Core/Allocator/PoolAddressIndex.h"
#include "Runtime/Core/Allocator/TLSF.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// Blocks this small or less strictly aligned may come from the bucket allocator.
constexpr int kBucketMaxAlign = 16;
// A refused large allocation is tried this often, sleeping longer after each failure,
// because memory may be released meanwhile by other threads.
constexpr int kLargeAllocationAttempts = 5;
constexpr long kProbeSleepStepNs = 50 * 1000 * 1000;

typedef DynamicHeapAllocator::Arena Arena;
typedef DynamicHeapAllocator::PoolElement PoolElement;
typedef DynamicHeapAllocator::PoolList PoolList;

void SleepProbe(int attempt)
{
    const long ns = attempt * kProbeSleepStepNs;
    timespec delay = {ns / 1000000000L, ns % 1000000000L};
    while (nanosleep(&delay, &delay) != 0)
    {
    }
}

size_t NormalizeAlign(int align)
{
    return align > 1 ? size_t(align) : 1;
}

void IgnoreBlock(void*, size_t, int, void*)
{
}

void PrintLargeOutOfMemory(size_t size)
{
    printf_console("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", (unsigned long long)size);
}

void Unlink(PoolElement* pool)
{
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->prev = pool->next = pool;
}

void InsertFront(PoolList& list, PoolElement* pool)
{
    pool->prev = &list.head;
    pool->next = list.head.next;
    list.head.next->prev = pool;
    list.head.next = pool;
}

// The statistics change under the arena's lock (or on the one thread an unlocked heap
// serves), so a plain load and store suffice; readers on other threads load them.
template<class T>
void Add(std::atomic<T>& counter, T amount)
{
    counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

template<class T>
void Subtract(std::atomic<T>& counter, T amount)
{
    counter.store(counter.load(std::memory_order_relaxed) - amount, std::memory_order_relaxed);
}

void UpdateArenaPeak(Arena& arena)
{
    const size_t allocated = arena.allocatedBytes.load(std::memory_order_relaxed);
    if (allocated > arena.peakBytes.load(std::memory_order_relaxed))
        arena.peakBytes.store(allocated, std::memory_order_relaxed);
}

size_t RoundToIndexSteps(size_t size)
{
    return (size + PoolAddressIndex::kStepSize - 1) & ~(PoolAddressIndex::kStepSize - 1);
}

inline PoolElement* FindAnyPool(const void* p)
{
    return DynamicHeapAllocator::FindPoolOfAnyHeap(p);
}

// The link of a queued remote free: the block's first word.
void* NextQueued(void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void SetNextQueued(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
}

DynamicHeapAllocator::Arena::Arena(DynamicHeapAllocator* owner, int slot)
    : heap(owner), index(slot), keptBytes(0), cache(nullptr), allocatedBytes(0), peakBytes(0), reservedBytes(0),
      bookKeepingBytes(0), allocations(0), separation(), remoteFrees(nullptr), remoteCount(0), tail()
{
}

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t smallRequestLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_SmallRequestLimit(smallRequestLimit)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_FirstArena(this, 0)
    , m_FirstLargeAllocation(nullptr)
{
    m_Arenas[0].store(&m_FirstArena, std::memory_order_relaxed);
    for (int i = 1; i < kMaxArenas; ++i)
        m_Arenas[i].store(nullptr, std::memory_order_relaxed);
    if (m_UseLocking)
        LockedHeapRegistry::Add(this);
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    if (m_UseLocking)
        LockedHeapRegistry::Remove(this);
    for (int i = 0; i < kMaxArenas; ++i)
    {
        Arena* arena = m_Arenas[i].load(std::memory_order_acquire);
        if (!arena)
            continue;
        {
            HeapArenaLockGuard guard(arena->lock, true);
            ReleaseAllPools(*arena);
        }
        if (arena != &m_FirstArena)
        {
            arena->~Arena();
            LowLevelAllocator::Free(arena, sizeof(Arena));
        }
        m_Arenas[i].store(nullptr, std::memory_order_relaxed);
    }
    // Large blocks still live are given back too, so that a destroyed heap holds no
    // system memory.
    HeapArenaLockGuard guard(m_LargeLock, true);
    while (m_FirstLargeAllocation)
    {
        LargeAllocation* record = m_FirstLargeAllocation;
        m_FirstLargeAllocation = record->next;
        LowLevelAllocator::Free(record->systemBlock, record->totalSize);
        LowLevelAllocator::Free(record, sizeof(LargeAllocation));
    }
}

void DynamicHeapAllocator::ReleaseAllPools(Arena& arena)
{
    PoolList* lists[] = {&arena.smallPools, &arena.largePools, &arena.keptPools};
    for (PoolList* list : lists)
    {
        while (!list->empty())
            ReleasePool(arena, list->front());
    }
    arena.keptBytes = 0;
    // The cached blocks went with their pools.
    if (arena.cache)
    {
        LowLevelAllocator::Free(arena.cache, sizeof(FreedBlockCache));
        arena.cache = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Arenas

inline DynamicHeapAllocator::Arena& DynamicHeapAllocator::CallerArena()
{
    if (!m_UseLocking)
        return m_FirstArena;
    const int slot = HeapArenaSlots::Acquire();
    Arena* arena = m_Arenas[slot].load(std::memory_order_acquire);
    return __builtin_expect(arena != nullptr, 1) ? *arena : CreateArena(slot);
}

DynamicHeapAllocator::Arena& DynamicHeapAllocator::CreateArena(int slot)
{
    HeapArenaLockGuard guard(m_ArenaCreationLock, true);
    if (Arena* arena = m_Arenas[slot].load(std::memory_order_acquire))
        return *arena;
    void* memory = LowLevelAllocator::Malloc(sizeof(Arena));
    // Without memory for an arena of its own the thread shares the first one.
    if (!memory)
        return m_FirstArena;
    Arena* arena = new (memory) Arena(this, slot);
    m_Arenas[slot].store(arena, std::memory_order_release);
    return *arena;
}

template<class Visit>
void DynamicHeapAllocator::ForEachArena(Visit visit) const
{
    for (int i = 0; i < kMaxArenas; ++i)
    {
        if (Arena* arena = m_Arenas[i].load(std::memory_order_acquire))
            visit(*arena);
    }
}

// ---------------------------------------------------------------------------
// Sizes, lists and lookups

size_t DynamicHeapAllocator::AdjustSize(size_t size, int align)
{
    // Sizes this large can only be served by the system; leave them as they are
    // rather than overflow.
    if (size > SIZE_MAX / 4)
        return size;
    const size_t a = NormalizeAlign(align);
    // Alignments are powers of two; anything else is rounded by division.
    size_t adjusted = IsPowerOfTwo(a) ? (size + a - 1) & ~(a - 1) : (size + a - 1) / a * a;
    return adjusted >= 33 ? RoundToSizeStep(adjusted) : adjusted;
}

DynamicHeapAllocator::PoolList& DynamicHeapAllocator::GetPoolList(size_t size)
{
    Arena& arena = CallerArena();
    return size < m_SmallRequestLimit ? arena.smallPools : arena.largePools;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::GetActivePool(size_t size)
{
    PoolList& list = GetPoolList(size);
    return list.empty() ? nullptr : list.front();
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolFromPtr(const void* p) const
{
    PoolElement* pool = FindAnyPool(p);
    return pool && pool->arena->heap == this ? pool : nullptr;
}

int DynamicHeapAllocator::GetArenaIndex(const void* p) const
{
    const PoolElement* pool = FindPoolFromPtr(p);
    return pool ? pool->arena->index : -1;
}

int DynamicHeapAllocator::GetPoolCount(bool smallList) const
{
    int count = 0;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        const PoolList& list = smallList ? arena.smallPools : arena.largePools;
        for (const PoolElement* pool = list.head.next; pool != &list.head; pool = pool->next)
            count += !pool->keptWhileCached;
    });
    return count;
}

int DynamicHeapAllocator::GetCachedBlockCount() const
{
    int count = 0;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        for (int bin = 0; bin < kCacheBins; ++bin)
            count += arena.cache ? int(arena.cache->bins[bin].count) : 0;
    });
    return count;
}

size_t DynamicHeapAllocator::GetCachedBytes() const
{
    size_t bytes = 0;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        bytes += arena.cache ? arena.cache->bytes : 0;
    });
    return bytes;
}

int DynamicHeapAllocator::GetKeptPoolCount() const
{
    int count = 0;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        for (const PoolElement* pool = arena.keptPools.head.next; pool != &arena.keptPools.head; pool = pool->next)
            ++count;
        for (const PoolList* list : {&arena.smallPools, &arena.largePools})
        {
            for (const PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
                count += pool->keptWhileCached;
        }
    });
    return count;
}

size_t DynamicHeapAllocator::GetKeptPoolBytes() const
{
    size_t bytes = 0;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        bytes += arena.keptBytes;
    });
    return bytes;
}

const DynamicHeapAllocator::LargeAllocation* DynamicHeapAllocator::FindLargeAllocation(const void* p) const
{
    for (const LargeAllocation* record = m_FirstLargeAllocation; record; record = record->next)
    {
        if (record->returnedPtr == p)
            return record;
    }
    return nullptr;
}

// Queries of large allocations from other threads take the lock even on an unlocked
// heap: the list changes only under it.
bool DynamicHeapAllocator::NeedsLockForQuery() const
{
    return m_UseLocking || !CurrentThread::IsMainThread();
}

// ---------------------------------------------------------------------------
// Allocation

void* DynamicHeapAllocator::Allocate(size_t size, int align)
{
    // The main thread's request from its own heap's cache calls nothing, so that it
    // saves no registers; everything else takes the path below. An unlocked heap has
    // no queue of remote frees to carry out.
    if (!m_UseLocking && !m_BucketAllocator && align == 16 && size <= kCacheMaxBlock)
    {
        const size_t adjusted = AdjustSize16(size);
        if (adjusted <= kCacheMaxBlock)
        {
            if (void* p = TakeCachedBlock(m_FirstArena, size, adjusted))
                return p;
        }
    }
    return AllocateOnFullPath(size, align);
}

__attribute__((noinline)) void* DynamicHeapAllocator::AllocateOnFullPath(size_t size, int align)
{
    if (m_BucketAllocator && align <= kBucketMaxAlign && size <= m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, align))
            return p;
    }

    Arena& arena = CallerArena();
    void* p;
    {
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        FreeQueuedBlocks(arena);
        // Alignment 16 is what the memory manager asks for: rounded as AdjustSize
        // does, without its other cases.
        const size_t adjusted = align == 16 && size <= kCacheMaxBlock ? AdjustSize16(size) : AdjustSize(size, align);
        if (align <= kBucketMaxAlign && adjusted <= kCacheMaxBlock)
        {
            if ((p = TakeCachedBlock(arena, size, adjusted)))
                return p;
        }
        p = AllocateFromArena(arena, size, adjusted, align);
    }
    return p ? p : AllocateLarge(arena, size, align);
}

// Under the arena's lock: a block of the arena's pools, or null for the system.
__attribute__((noinline)) void* DynamicHeapAllocator::AllocateFromArena(Arena& arena, size_t size, size_t adjustedSize, int align)
{
    PoolList& list = adjustedSize < m_SmallRequestLimit ? arena.smallPools : arena.largePools;
    void* p = AllocateFromPools(arena, list, size, adjustedSize, align);
    if (p)
        CountPoolBlock(arena, list.front(), p);
    return p;
}

void DynamicHeapAllocator::CountPoolBlock(Arena& arena, PoolElement* pool, void* block)
{
    if (pool->keptWhileCached)
    {
        pool->keptWhileCached = false;
        arena.keptBytes -= pool->size;
    }
    ++pool->allocationCount;
    Add(arena.allocatedBytes, tlsf_block_size(block));
    UpdateArenaPeak(arena);
    Add(arena.allocations, 1);
}

void* DynamicHeapAllocator::TryPool(PoolElement* pool, size_t adjustedSize, size_t align)
{
    // Only requests at alignment 16 (all the memory manager sends) are remembered: a
    // refusal at one alignment says nothing about a smaller one.
    const bool remembered = align == 16;
    if (remembered && adjustedSize >= pool->refusedSize)
        return nullptr;
    void* p = tlsf_memalign(pool->tlsfPool, align, adjustedSize);
    if (!p && remembered)
        pool->refusedSize = adjustedSize;
    return p;
}

void* DynamicHeapAllocator::AllocateFromPools(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, int align)
{
    const size_t tlsfAlign = NormalizeAlign(align);
    if (size < m_PoolSize && !list.empty())
    {
        if (void* p = TryPool(list.front(), adjustedSize, tlsfAlign))
            return p;
    }
    // Requests of a quarter pool or more would fragment the pools: the system serves them.
    if (size >= m_PoolSize / 4)
        return nullptr;

    // The active pool was tried above; the others go from the least recently activated.
    for (PoolElement* pool = list.head.prev; pool != &list.head && pool != list.front(); pool = pool->prev)
    {
        void* p = TryPool(pool, adjustedSize, tlsfAlign);
        if (!p)
            continue;
        Unlink(pool);
        InsertFront(list, pool);
        return p;
    }
    if (void* p = AllocateFromKeptPool(arena, list, size, adjustedSize, tlsfAlign))
        return p;
    return AllocateFromNewPool(arena, list, size, adjustedSize, align);
}

// An emptied pool, most recently emptied first (its pages are the likeliest still to
// be in the caches), becomes the list's active pool again.
void* DynamicHeapAllocator::AllocateFromKeptPool(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, size_t align)
{
    for (PoolElement* pool = arena.keptPools.front(); pool != &arena.keptPools.head; pool = pool->next)
    {
        // As for a new pool: no pool serves a request of half its size or more.
        if (pool->size <= 2 * size)
            continue;
        void* p = tlsf_memalign(pool->tlsfPool, align, adjustedSize);
        if (!p)
            continue;
        Unlink(pool);
        arena.keptBytes -= pool->size;
        InsertFront(list, pool);
        return p;
    }
    return nullptr;
}

void* DynamicHeapAllocator::AllocateFromNewPool(Arena& arena, PoolList& list, size_t size, size_t adjustedSize, int align)
{
    // A pool above what one TLSF heap can span could never be created; so could none
    // below its minimum, which is not worth taking from the system.
    size_t candidate = m_PoolSize < tlsf_pool_bytes_max() ? m_PoolSize : tlsf_pool_bytes_max();
    void* memory = nullptr;
    while (candidate > 2 * size && candidate >= tlsf_pool_bytes_min())
    {
        // Whole steps of the address index at a step boundary: no step is shared with
        // another pool or with memory that is not a pool at all.
        memory = LowLevelAllocator::MapPages(RoundToIndexSteps(candidate), PoolAddressIndex::kStepSize);
        if (memory)
            break;
        candidate /= 2;
    }
    if (!memory)
        return nullptr;

    const size_t mapped = RoundToIndexSteps(candidate);
    PoolElement* pool = static_cast<PoolElement*>(LowLevelAllocator::Malloc(sizeof(PoolElement)));
    tlsf_t tlsf = pool ? tlsf_create(memory, candidate) : nullptr;
    if (tlsf)
    {
        // Complete before the index names it: other threads read it from there.
        pool->tlsfPool = tlsf;
        pool->memory = memory;
        pool->size = candidate;
        pool->mappedSize = mapped;
        pool->allocationCount = 0;
        pool->refusedSize = SIZE_MAX;
        pool->arena = &arena;
        pool->cachedCount = 0;
        pool->keptWhileCached = false;
    }
    if (!tlsf || !PoolAddressIndex::Insert(memory, mapped, pool))
    {
        LowLevelAllocator::UnmapPages(memory, mapped);
        if (pool)
            LowLevelAllocator::Free(pool, sizeof(PoolElement));
        return nullptr;
    }
    InsertFront(list, pool);
    Add(arena.reservedBytes, candidate);
    void* p = tlsf_memalign(tlsf, NormalizeAlign(align), adjustedSize);
    // A halved pool too small for the request holds nothing: give it back at once.
    if (!p)
        ReleasePool(arena, pool);
    return p;
}

void* DynamicHeapAllocator::AllocateLarge(Arena& arena, size_t size, int align)
{
    size_t total = 0;
    if (!PaddedBlockHeader::GetSystemBlockSize(size, align, total))
    {
        PrintLargeOutOfMemory(size);
        return nullptr;
    }
    void* block = nullptr;
    for (int attempt = 1; !block; ++attempt)
    {
        block = LowLevelAllocator::Malloc(total);
        if (block)
            break;
        if (attempt == kLargeAllocationAttempts)
        {
            PrintLargeOutOfMemory(size);
            return nullptr;
        }
        printf_console("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", attempt, (unsigned long long)size);
        SleepProbe(attempt);
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LowLevelAllocator::Malloc(sizeof(LargeAllocation)));
    if (!record)
    {
        LowLevelAllocator::Free(block, total);
        PrintLargeOutOfMemory(size);
        return nullptr;
    }
    void* p = PaddedBlockHeader::Write(block, size, align);
    record->systemBlock = block;
    record->returnedPtr = p;
    record->totalSize = total;
    record->requestedSize = size;
    record->arena = &arena;
    HeapArenaLockGuard guard(arena.lock, m_UseLocking);
    {
        HeapArenaLockGuard listGuard(m_LargeLock, true);
        record->next = m_FirstLargeAllocation;
        m_FirstLargeAllocation = record;
    }
    Add(arena.reservedBytes, size);
    Add(arena.allocatedBytes, size);
    UpdateArenaPeak(arena);
    Add(arena.bookKeepingBytes, total - size);
    Add(arena.allocations, 1);
    return p;
}

// ---------------------------------------------------------------------------
// Free

void DynamicHeapAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool DynamicHeapAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
    {
        m_BucketAllocator->Deallocate(p);
        return true;
    }
    if (PoolElement* pool = FindAnyPool(p))
    {
        // A block of another heap's pool cannot be a large allocation of this one.
        if (pool->arena->heap != this)
            return false;
        FreePoolBlock(pool, p);
        return true;
    }
    return DeallocateLarge(p);
}

// The threads of the block's arena free it themselves. Another thread queues it for
// them, unless the queue is full, nobody uses the arena (a thread that ended left it)
// or the caller is the main thread, whose frees of other threads' blocks take effect
// at once: those take the arena's lock.
void DynamicHeapAllocator::FreePoolBlock(PoolElement* pool, void* p)
{
    Arena& arena = *pool->arena;
    if (!m_UseLocking)
    {
        // The main thread's free into its cache calls nothing (see Allocate), unless
        // it leaves the pool with cached blocks alone.
        const size_t blockSize = tlsf_block_size(p);
        CacheBin* bin = BinWithRoom(arena.cache, blockSize);
        if (bin && pool->cachedCount + 1 < pool->allocationCount)
        {
            Subtract(arena.allocatedBytes, blockSize);
            Subtract(arena.allocations, 1);
            PushCached(*arena.cache, *bin, pool, p, blockSize);
            return;
        }
        FreeInArena(arena, pool, p);
        return;
    }
    FreeInLockedArena(arena, pool, p);
}

__attribute__((noinline)) void DynamicHeapAllocator::FreeInLockedArena(Arena& arena, PoolElement* pool, void* p)
{
    if (!FreesAtOnce(arena) && QueueRemoteFree(arena, p))
        return;
    HeapArenaLockGuard guard(arena.lock, true);
    FreeQueuedBlocks(arena);
    DeallocateFromPool(arena, pool, p);
}

__attribute__((noinline)) void DynamicHeapAllocator::FreeInArena(Arena& arena, PoolElement* pool, void* p)
{
    DeallocateFromPool(arena, pool, p);
}

bool DynamicHeapAllocator::FreesAtOnce(const Arena& arena) const
{
    return arena.index == HeapArenaSlots::Peek() || !HeapArenaSlots::HasThreads(arena.index) ||
           CurrentThread::IsMainThread();
}

bool DynamicHeapAllocator::QueueRemoteFree(Arena& arena, void* p)
{
    if (arena.remoteCount.fetch_add(1, std::memory_order_relaxed) >= kRemoteFreeLimit)
    {
        arena.remoteCount.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void* head = arena.remoteFrees.load(std::memory_order_relaxed);
    do
        SetNextQueued(p, head);
    while (!arena.remoteFrees.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
    return true;
}

// Under the arena's lock.
inline void DynamicHeapAllocator::FreeQueuedBlocks(Arena& arena)
{
    if (__builtin_expect(arena.remoteFrees.load(std::memory_order_relaxed) != nullptr, 0))
        FreeQueuedBlocksNow(arena);
}

__attribute__((noinline)) void DynamicHeapAllocator::FreeQueuedBlocksNow(Arena& arena)
{
    void* block = arena.remoteFrees.exchange(nullptr, std::memory_order_acquire);
    int count = 0;
    while (block)
    {
        // Read before the free: the pool reuses the block's first words.
        void* next = NextQueued(block);
        DeallocateFromPool(arena, FindAnyPool(block), block);
        block = next;
        ++count;
    }
    arena.remoteCount.fetch_sub(count, std::memory_order_relaxed);
}

inline __attribute__((always_inline)) void DynamicHeapAllocator::DeallocateFromPool(Arena& arena, PoolElement* pool, void* p)
{
    const size_t blockSize = tlsf_block_size(p);
    Subtract(arena.allocatedBytes, blockSize);
    Subtract(arena.allocations, 1);
    if (!CacheBlock(arena, pool, p, blockSize))
        ReturnToPool(arena, pool, p, false);
}

// A block from the cache: the cache gives back either every block it holds or every
// block of the pool, so the pool is never left with cached blocks alone halfway.
void DynamicHeapAllocator::ReturnToPool(Arena& arena, PoolElement* pool, void* p, bool fromCache)
{
    --pool->allocationCount;
    tlsf_free(pool->tlsfPool, p);
    pool->refusedSize = SIZE_MAX;
    if (pool->allocationCount == 0)
        RetirePool(arena, pool);
    else if (!fromCache && pool->allocationCount == pool->cachedCount && !pool->keptWhileCached)
        KeepWhileCached(arena, pool);
}

// A pool left with cached blocks alone counts as kept while the budget allows; beyond
// it the pool's cached blocks go back, which gives the pool to the system.
__attribute__((noinline)) void DynamicHeapAllocator::KeepWhileCached(Arena& arena, PoolElement* pool)
{
    if (arena.keptBytes + pool->size <= kKeptPoolBudget)
    {
        pool->keptWhileCached = true;
        arena.keptBytes += pool->size;
        return;
    }
    ReturnCachedBlocks(arena, pool);
}

// ---------------------------------------------------------------------------
// Freed-block cache (under the arena's lock, like the pools)

// One bin per step of the adjusted sizes. A block is binned by its size less the
// word the pool adds to a request at alignment 16, so that it lands in the bin of
// the adjusted size it was made for; a request looks in the bin of its own.
int DynamicHeapAllocator::CacheBinIndex(size_t size)
{
    if (size < 256)
        return int(size >> 4);
    const int bit = HighestBit(size);
    return 16 + (bit - 8) * 32 + int((size >> (bit - 5)) & 31);
}

namespace
{
// What a cached block holds in its first two words.
struct CachedLink
{
    void* next;
    PoolElement* pool;
};

CachedLink ReadLink(const void* block)
{
    CachedLink link;
    memcpy(&link, block, sizeof(link));
    return link;
}

void WriteLink(void* block, void* next, PoolElement* pool)
{
    const CachedLink link = {next, pool};
    memcpy(block, &link, sizeof(link));
}
}

// The most recently freed block of the request's bin (the likeliest still in the
// core's cache). A block of a bin is large enough for every request at alignment 16
// that maps to the bin; a smaller request alignment can make one too small, and the
// request then goes to the pools.
inline __attribute__((always_inline)) void* DynamicHeapAllocator::TakeCachedBlock(Arena& arena, size_t size, size_t adjustedSize)
{
    if (!arena.cache)
        return nullptr;
    FreedBlockCache& cache = *arena.cache;
    CacheBin& bin = cache.bins[CacheBinIndex(adjustedSize)];
    void* block = bin.head;
    if (!block)
        return nullptr;
    const size_t takenSize = tlsf_block_size(block);
    if (takenSize < size)
        return nullptr;
    const CachedLink link = ReadLink(block);
    bin.head = link.next;
    --bin.count;
    cache.bytes -= takenSize;
    PoolElement* pool = link.pool;
    --pool->cachedCount;
    if (pool->keptWhileCached)
    {
        pool->keptWhileCached = false;
        arena.keptBytes -= pool->size;
    }
    Add(arena.allocatedBytes, takenSize);
    UpdateArenaPeak(arena);
    Add(arena.allocations, 1);
    return block;
}

// Keeps a freed block (already taken off the statistics) for a later request of its
// size.
inline __attribute__((always_inline)) bool DynamicHeapAllocator::CacheBlock(Arena& arena, PoolElement* pool, void* p, size_t blockSize)
{
    // Frees by other threads (the main thread's at once, or those of an arena whose
    // thread ended) go straight back: nobody may be there to take the block again.
    if (m_UseLocking && arena.index != HeapArenaSlots::Peek())
        return false;
    if (__builtin_expect(!arena.cache, 0) && blockSize <= kCacheMaxBlock && !CreateCache(arena))
        return false;
    CacheBin* bin = BinWithRoom(arena.cache, blockSize);
    if (!bin)
        return false;
    PushCached(*arena.cache, *bin, pool, p, blockSize);
    if (__builtin_expect(pool->cachedCount == pool->allocationCount, 0))
        KeepWhileCached(arena, pool);
    return true;
}

// The bin a freed block of this size goes to, or null when the cache takes no more
// of it.
inline DynamicHeapAllocator::CacheBin* DynamicHeapAllocator::BinWithRoom(FreedBlockCache* cache, size_t blockSize)
{
    if (!cache || blockSize > kCacheMaxBlock || cache->bytes + blockSize > kCacheBytes)
        return nullptr;
    CacheBin& bin = cache->bins[CacheBinIndex(blockSize - sizeof(size_t))];
    return bin.count < uint32_t(kCacheBinCapacity) ? &bin : nullptr;
}

inline void DynamicHeapAllocator::PushCached(FreedBlockCache& cache, CacheBin& bin, PoolElement* pool, void* p, size_t blockSize)
{
    WriteLink(p, bin.head, pool);
    bin.head = p;
    ++bin.count;
    cache.bytes += blockSize;
    ++pool->cachedCount;
}

// Made on the arena's first cached free.
bool DynamicHeapAllocator::CreateCache(Arena& arena)
{
    void* memory = LowLevelAllocator::Malloc(sizeof(FreedBlockCache));
    if (!memory)
        return false;
    arena.cache = new (memory) FreedBlockCache();
    return true;
}

// Gives the cached blocks back to their pools: those of one pool, or every one when
// onlyPool is null.
void DynamicHeapAllocator::ReturnCachedBlocks(Arena& arena, const PoolElement* onlyPool)
{
    if (!arena.cache || arena.cache->bytes == 0)
        return;
    FreedBlockCache& cache = *arena.cache;
    for (CacheBin& bin : cache.bins)
    {
        // The last block kept in the list (null while there is none).
        void* kept = nullptr;
        void* block = bin.head;
        while (block)
        {
            const CachedLink entry = ReadLink(block);
            PoolElement* pool = entry.pool;
            if (onlyPool && pool != onlyPool)
            {
                kept = block;
                block = entry.next;
                continue;
            }
            // Unlinked before the pool reuses the block's first words.
            if (kept)
                WriteLink(kept, entry.next, ReadLink(kept).pool);
            else
                bin.head = entry.next;
            --bin.count;
            cache.bytes -= tlsf_block_size(block);
            --pool->cachedCount;
            if (pool->keptWhileCached)
            {
                // Kept now as an empty pool, or given back, by the last return below.
                pool->keptWhileCached = false;
                arena.keptBytes -= pool->size;
            }
            void* returned = block;
            block = entry.next;
            ReturnToPool(arena, pool, returned, true);
        }
    }
}

// An emptied pool is kept while the arena's kept pools stay within the budget (a
// rhythm of loads and unloads then reuses the same pages instead of faulting in
// fresh ones); beyond it the pool goes back to the system.
void DynamicHeapAllocator::RetirePool(Arena& arena, PoolElement* pool)
{
    if (arena.keptBytes + pool->size > kKeptPoolBudget)
    {
        ReleasePool(arena, pool);
        return;
    }
    Unlink(pool);
    InsertFront(arena.keptPools, pool);
    arena.keptBytes += pool->size;
}

void DynamicHeapAllocator::ReleasePool(Arena& arena, PoolElement* pool)
{
    Unlink(pool);
    PoolAddressIndex::Erase(pool->memory, pool->mappedSize);
    tlsf_destroy(pool->tlsfPool);
    LowLevelAllocator::UnmapPages(pool->memory, pool->mappedSize);
    Subtract(arena.reservedBytes, pool->size);
    LowLevelAllocator::Free(pool, sizeof(PoolElement));
}

bool DynamicHeapAllocator::DeallocateLarge(void* p)
{
    Arena* arena = nullptr;
    {
        HeapArenaLockGuard listGuard(m_LargeLock, true);
        const LargeAllocation* record = FindLargeAllocation(p);
        if (!record)
            return false;
        arena = record->arena;
    }
    // The arena's statistics change under its lock; the list is searched again under
    // both, which nobody else can have changed for this block (it is the caller's).
    HeapArenaLockGuard guard(arena->lock, m_UseLocking);
    LargeAllocation* record = nullptr;
    {
        HeapArenaLockGuard listGuard(m_LargeLock, true);
        LargeAllocation** link = &m_FirstLargeAllocation;
        while (*link && (*link)->returnedPtr != p)
            link = &(*link)->next;
        record = *link;
        // Gone meanwhile: a second free of the block raced this one.
        if (!record)
            return true;
        *link = record->next;
    }
    Subtract(arena->allocatedBytes, record->requestedSize);
    Subtract(arena->bookKeepingBytes, record->totalSize - record->requestedSize);
    Subtract(arena->allocations, 1);
    Subtract(arena->reservedBytes, record->requestedSize);
    LowLevelAllocator::Free(record->systemBlock, record->totalSize);
    LowLevelAllocator::Free(record, sizeof(LargeAllocation));
    return true;
}

// The caller's arena gives its cached blocks back too: the thread may not allocate
// from this heap again.
void DynamicHeapAllocator::ThreadCleanup()
{
    if (!m_UseLocking)
    {
        if (CurrentThread::IsMainThread())
            ReturnCachedBlocks(m_FirstArena, nullptr);
        return;
    }
    DrainArenas(true, false);
}

// Carries out every arena's queued frees and gives back the caches asked for: the
// caller's arena's (flushOwn) or every arena's (flushAll).
void DynamicHeapAllocator::DrainArenas(bool flushOwn, bool flushAll)
{
    const int slot = flushOwn ? HeapArenaSlots::Peek() : -1;
    ForEachArena([&](Arena& arena) {
        const bool flush = flushAll || arena.index == slot;
        if (!flush && arena.remoteFrees.load(std::memory_order_acquire) == nullptr)
            return;
        HeapArenaLockGuard guard(arena.lock, true);
        FreeQueuedBlocks(arena);
        if (flush)
            ReturnCachedBlocks(arena, nullptr);
    });
}

// Queued frees are carried out every frame; with clean-up every arena's cache is
// given back as well.
void DynamicHeapAllocator::FrameMaintenance(bool cleanup)
{
    if (!m_UseLocking)
    {
        if (cleanup && CurrentThread::IsMainThread())
            ReturnCachedBlocks(m_FirstArena, nullptr);
        return;
    }
    DrainArenas(false, cleanup);
}

// ---------------------------------------------------------------------------
// Reallocation and queries

void* DynamicHeapAllocator::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
        return ReallocateBucketBlock(p, size, align);

    size_t oldSize = 0;
    if (PoolElement* pool = FindPoolFromPtr(p))
    {
        // In place, or moved within its pool, under the lock of the arena that holds it.
        Arena& arena = *pool->arena;
        HeapArenaLockGuard guard(arena.lock, m_UseLocking);
        oldSize = tlsf_block_size(p);
        const size_t a = NormalizeAlign(align);
        if (size <= SIZE_MAX - a)
        {
            const size_t alignedSize = (size + a - 1) / a * a;
            void* q = tlsf_realloc_align(pool->tlsfPool, p, a, alignedSize);
            // Shrinking or moving within the pool may have freed room.
            pool->refusedSize = SIZE_MAX;
            if (q)
            {
                Add(arena.allocatedBytes, tlsf_block_size(q));
                UpdateArenaPeak(arena);
                Subtract(arena.allocatedBytes, oldSize);
                return q;
            }
        }
    }
    else
    {
        HeapArenaLockGuard listGuard(m_LargeLock, NeedsLockForQuery());
        const LargeAllocation* record = FindLargeAllocation(p);
        // Not a block of this heap: its size is unknown, so nothing can be copied.
        if (!record)
            return nullptr;
        oldSize = record->requestedSize;
    }
    return ReallocateByCopy(p, oldSize, size, align);
}

void* DynamicHeapAllocator::ReallocateBucketBlock(void* p, size_t size, int align)
{
    if (align <= kBucketMaxAlign && size <= m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* q = m_BucketAllocator->Reallocate(p, size, align))
            return q;
    }
    return ReallocateByCopy(p, m_BucketAllocator->GetPtrSize(p), size, align);
}

// Moves a block: a failed allocation keeps the old block untouched. Copies no more
// than the new block holds, even when it is smaller than the old one.
void* DynamicHeapAllocator::ReallocateByCopy(void* p, size_t oldSize, size_t size, int align)
{
    void* q = Allocate(size, align);
    if (!q)
        return nullptr;
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

bool DynamicHeapAllocator::Contains(const void* p) const
{
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
        return true;
    if (PoolElement* pool = FindAnyPool(p))
        return pool->arena->heap == this;
    HeapArenaLockGuard listGuard(m_LargeLock, NeedsLockForQuery());
    return FindLargeAllocation(p) != nullptr;
}

size_t DynamicHeapAllocator::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator)
    {
        if (size_t size = m_BucketAllocator->GetPtrSize(p))
            return size;
    }
    if (PoolElement* pool = FindAnyPool(p))
    {
        if (pool->arena->heap != this)
            return 0;
        // The block's size word shares its flag bits with its neighbours' state.
        HeapArenaLockGuard guard(pool->arena->lock, m_UseLocking);
        return tlsf_block_size(p);
    }
    // Only the header of a block known to be ours is read.
    HeapArenaLockGuard listGuard(m_LargeLock, NeedsLockForQuery());
    return FindLargeAllocation(p) ? PaddedBlockHeader::GetSize(p) : 0;
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    bool consistent = true;
    ForEachArena([&](Arena& arena) {
        HeapArenaLockGuard guard(arena.lock, true);
        const PoolList* lists[] = {&arena.smallPools, &arena.largePools, &arena.keptPools};
        for (const PoolList* list : lists)
        {
            for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            {
                consistent &= tlsf_check_heap(pool->tlsfPool) == 0;
                tlsf_walk_heap(pool->tlsfPool, IgnoreBlock, nullptr);
            }
        }
    });
    return consistent;
}

// ---------------------------------------------------------------------------
// Statistics

template<class T>
T DynamicHeapAllocator::SumOverArenas(std::atomic<T> Arena::*counter) const
{
    T total = 0;
    ForEachArena([&](Arena& arena) { total += (arena.*counter).load(std::memory_order_relaxed); });
    return total;
}

size_t DynamicHeapAllocator::GetAllocatedMemorySize() const { return SumOverArenas(&Arena::allocatedBytes); }
size_t DynamicHeapAllocator::GetReservedMemorySize() const { return SumOverArenas(&Arena::reservedBytes); }
size_t DynamicHeapAllocator::GetPeakAllocatedMemorySize() const { return SumOverArenas(&Arena::peakBytes); }
size_t DynamicHeapAllocator::GetBookKeepingMemorySize() const { return SumOverArenas(&Arena::bookKeepingBytes); }
int DynamicHeapAllocator::GetNumberOfAllocations() const { return SumOverArenas(&Arena::allocations); }
