#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Utilities/BitUtility.h"

#include <cstdint>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Allocator/PaddedBlockHeader.h"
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

// A shared heap's lock is held for one TLSF operation at a time, far shorter than
// putting the waiting thread to sleep and waking it again: spin briefly first.
constexpr int kLockSpins = 100;

void LockSpinning(Mutex& mutex)
{
    for (int i = 0; i < kLockSpins; ++i)
    {
        if (mutex.TryLock())
            return;
        __builtin_ia32_pause();
    }
    mutex.Lock();
}

// Takes the mutex only when asked to, and releases it on every return path.
class OptionalLock
{
public:
    OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            LockSpinning(*m_Mutex);
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    Mutex* m_Mutex;
};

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

void Unlink(DynamicHeapAllocator::PoolElement* pool)
{
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->prev = pool->next = pool;
}

void InsertFront(DynamicHeapAllocator::PoolList& list, DynamicHeapAllocator::PoolElement* pool)
{
    pool->prev = &list.head;
    pool->next = list.head.next;
    list.head.next->prev = pool;
    list.head.next = pool;
}
}

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t smallRequestLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_SmallRequestLimit(smallRequestLimit)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_FirstLargeAllocation(nullptr)
    , m_PoolRanges(nullptr)
    , m_PoolRangeCount(0)
    , m_PoolRangeCapacity(0)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    AutoLock lock(m_DHAMutex);
    PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    for (PoolList* list : lists)
    {
        while (!list->empty())
            ReleasePool(list->front());
    }
    // Large blocks still live are given back too, so that a destroyed heap holds no
    // system memory.
    while (m_FirstLargeAllocation)
    {
        LargeAllocation* record = m_FirstLargeAllocation;
        m_FirstLargeAllocation = record->next;
        m_TotalReservedBytes -= record->requestedSize;
        LowLevelAllocator::Free(record->systemBlock, record->totalSize);
        LowLevelAllocator::Free(record, sizeof(LargeAllocation));
    }
    LowLevelAllocator::Free(m_PoolRanges, sizeof(PoolRange) * size_t(m_PoolRangeCapacity));
    m_PoolRanges = nullptr;
    m_PoolRangeCount = m_PoolRangeCapacity = 0;
}

size_t DynamicHeapAllocator::AdjustSize(size_t size, int align)
{
    // Sizes this large can only be served by the system; leave them as they are
    // rather than overflow.
    if (size > SIZE_MAX / 4)
        return size;
    const size_t a = NormalizeAlign(align);
    size_t adjusted = (size + a - 1) / a * a;
    if (adjusted >= 33)
    {
        const size_t step = size_t(1) << (HighestBit(adjusted) - 5);
        adjusted = (adjusted + step - 1) & ~(step - 1);
    }
    return adjusted;
}

DynamicHeapAllocator::PoolList& DynamicHeapAllocator::GetPoolList(size_t size)
{
    return size < m_SmallRequestLimit ? m_SmallPools : m_LargePools;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::GetActivePool(size_t size)
{
    PoolList& list = GetPoolList(size);
    return list.empty() ? nullptr : list.front();
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolFromPtr(const void* p) const
{
    // Pools never overlap, so the last pool starting at or below p is the only candidate.
    const char* c = static_cast<const char*>(p);
    int low = 0;
    int high = m_PoolRangeCount;
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (m_PoolRanges[middle].start <= c)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return nullptr;
    const PoolRange& range = m_PoolRanges[low - 1];
    return c < range.end ? range.pool : nullptr;
}

bool DynamicHeapAllocator::AddPoolRange(PoolElement* pool)
{
    if (m_PoolRangeCount == m_PoolRangeCapacity)
    {
        const int capacity = m_PoolRangeCapacity ? m_PoolRangeCapacity * 2 : 8;
        PoolRange* grown = static_cast<PoolRange*>(LowLevelAllocator::Realloc(
            m_PoolRanges, sizeof(PoolRange) * size_t(capacity), sizeof(PoolRange) * size_t(m_PoolRangeCapacity)));
        if (!grown)
            return false;
        m_PoolRanges = grown;
        m_PoolRangeCapacity = capacity;
    }
    const char* start = static_cast<const char*>(pool->memory);
    int index = m_PoolRangeCount;
    while (index > 0 && m_PoolRanges[index - 1].start > start)
    {
        m_PoolRanges[index] = m_PoolRanges[index - 1];
        --index;
    }
    m_PoolRanges[index] = {start, start + pool->size, pool};
    ++m_PoolRangeCount;
    return true;
}

void DynamicHeapAllocator::RemovePoolRange(PoolElement* pool)
{
    int index = 0;
    while (index < m_PoolRangeCount && m_PoolRanges[index].pool != pool)
        ++index;
    if (index == m_PoolRangeCount)
        return;
    memmove(&m_PoolRanges[index], &m_PoolRanges[index + 1], sizeof(PoolRange) * size_t(m_PoolRangeCount - index - 1));
    --m_PoolRangeCount;
}

int DynamicHeapAllocator::GetPoolCount(bool smallList) const
{
    const PoolList& list = smallList ? m_SmallPools : m_LargePools;
    int count = 0;
    for (const PoolElement* pool = list.head.next; pool != &list.head; pool = pool->next)
        ++count;
    return count;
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

// Queries from other threads take the mutex even on an unlocked heap: the pool lists
// change only under it.
bool DynamicHeapAllocator::NeedsLockForQuery() const
{
    return m_UseLocking || !CurrentThread::IsMainThread();
}

void* DynamicHeapAllocator::Allocate(size_t size, int align)
{
    if (m_BucketAllocator && align <= kBucketMaxAlign && size <= m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, align))
            return p;
    }

    OptionalLock lock(m_DHAMutex, m_UseLocking);
    const size_t adjusted = AdjustSize(size, align);
    PoolList& list = GetPoolList(adjusted);
    void* p = AllocateFromPools(list, size, adjusted, align);
    if (p)
        CountPoolBlock(list.front(), p);
    else
        p = AllocateLarge(size, align);
    if (!p)
        return nullptr;
    UpdatePeak();
    ++m_NumAllocations;
    return p;
}

void DynamicHeapAllocator::CountPoolBlock(PoolElement* pool, void* block)
{
    ++pool->allocationCount;
    m_TotalRequestedBytes += tlsf_block_size(block);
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

void* DynamicHeapAllocator::AllocateFromPools(PoolList& list, size_t size, size_t adjustedSize, int align)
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
        AutoLock lock(m_DHAMutex);
        Unlink(pool);
        InsertFront(list, pool);
        return p;
    }
    return AllocateFromNewPool(list, size, adjustedSize, align);
}

void* DynamicHeapAllocator::AllocateFromNewPool(PoolList& list, size_t size, size_t adjustedSize, int align)
{
    // A pool above what one TLSF heap can span could never be created; so could none
    // below its minimum, which is not worth taking from the system.
    size_t candidate = m_PoolSize < tlsf_pool_bytes_max() ? m_PoolSize : tlsf_pool_bytes_max();
    void* memory = nullptr;
    while (candidate > 2 * size && candidate >= tlsf_pool_bytes_min())
    {
        memory = LowLevelAllocator::Malloc(candidate);
        if (memory)
            break;
        candidate /= 2;
    }
    if (!memory)
        return nullptr;

    PoolElement* pool = static_cast<PoolElement*>(LowLevelAllocator::Malloc(sizeof(PoolElement)));
    tlsf_t tlsf = pool ? tlsf_create(memory, candidate) : nullptr;
    if (!tlsf)
    {
        LowLevelAllocator::Free(memory, candidate);
        if (pool)
            LowLevelAllocator::Free(pool, sizeof(PoolElement));
        return nullptr;
    }
    pool->tlsfPool = tlsf;
    pool->memory = memory;
    pool->size = candidate;
    pool->allocationCount = 0;
    pool->refusedSize = SIZE_MAX;
    {
        AutoLock lock(m_DHAMutex);
        if (!AddPoolRange(pool))
        {
            LowLevelAllocator::Free(memory, candidate);
            LowLevelAllocator::Free(pool, sizeof(PoolElement));
            return nullptr;
        }
        InsertFront(list, pool);
    }
    m_TotalReservedBytes += candidate;
    void* p = tlsf_memalign(tlsf, NormalizeAlign(align), adjustedSize);
    // A halved pool too small for the request holds nothing: give it back at once.
    if (!p)
        ReleasePool(pool);
    return p;
}

void* DynamicHeapAllocator::AllocateLarge(size_t size, int align)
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
    {
        AutoLock lock(m_DHAMutex);
        record->next = m_FirstLargeAllocation;
        m_FirstLargeAllocation = record;
    }
    m_TotalReservedBytes += size;
    m_TotalRequestedBytes += size;
    m_BookKeepingMemoryUsage += total - size;
    return p;
}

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
    OptionalLock lock(m_DHAMutex, m_UseLocking);
    if (PoolElement* pool = FindPoolFromPtr(p))
        return DeallocateFromPool(pool, p);
    return DeallocateLarge(p);
}

bool DynamicHeapAllocator::DeallocateFromPool(PoolElement* pool, void* p)
{
    m_TotalRequestedBytes -= tlsf_block_size(p);
    --m_NumAllocations;
    --pool->allocationCount;
    tlsf_free(pool->tlsfPool, p);
    pool->refusedSize = SIZE_MAX;
    // Empty pools go back to the system at once, so the heap needs no trim step.
    if (pool->allocationCount == 0)
        ReleasePool(pool);
    return true;
}

void DynamicHeapAllocator::ReleasePool(PoolElement* pool)
{
    {
        AutoLock lock(m_DHAMutex);
        Unlink(pool);
        RemovePoolRange(pool);
    }
    tlsf_destroy(pool->tlsfPool);
    LowLevelAllocator::Free(pool->memory, pool->size);
    m_TotalReservedBytes -= pool->size;
    LowLevelAllocator::Free(pool, sizeof(PoolElement));
}

bool DynamicHeapAllocator::DeallocateLarge(void* p)
{
    LargeAllocation** link = &m_FirstLargeAllocation;
    while (*link && (*link)->returnedPtr != p)
        link = &(*link)->next;
    LargeAllocation* record = *link;
    if (!record)
        return false;
    m_TotalRequestedBytes -= record->requestedSize;
    m_BookKeepingMemoryUsage -= record->totalSize - record->requestedSize;
    --m_NumAllocations;
    {
        AutoLock lock(m_DHAMutex);
        *link = record->next;
    }
    m_TotalReservedBytes -= record->requestedSize;
    LowLevelAllocator::Free(record->systemBlock, record->totalSize);
    LowLevelAllocator::Free(record, sizeof(LargeAllocation));
    return true;
}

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

    OptionalLock lock(m_DHAMutex, m_UseLocking);
    size_t oldSize = 0;
    if (PoolElement* pool = FindPoolFromPtr(p))
    {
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
                m_TotalRequestedBytes += tlsf_block_size(q);
                UpdatePeak();
                m_TotalRequestedBytes -= oldSize;
                return q;
            }
        }
    }
    else
    {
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
    OptionalLock lock(m_DHAMutex, NeedsLockForQuery());
    return FindPoolFromPtr(p) != nullptr || FindLargeAllocation(p) != nullptr;
}

size_t DynamicHeapAllocator::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator)
    {
        if (size_t size = m_BucketAllocator->GetPtrSize(p))
            return size;
    }
    OptionalLock lock(m_DHAMutex, NeedsLockForQuery());
    if (FindPoolFromPtr(p))
        return tlsf_block_size(p);
    // Only the header of a block known to be ours is read.
    return FindLargeAllocation(p) ? PaddedBlockHeader::GetSize(p) : 0;
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    AutoLock lock(m_DHAMutex);
    bool consistent = true;
    const PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    for (const PoolList* list : lists)
    {
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            consistent &= tlsf_check_heap(pool->tlsfPool) == 0;
            tlsf_walk_heap(pool->tlsfPool, IgnoreBlock, nullptr);
        }
    }
    return consistent;
}
