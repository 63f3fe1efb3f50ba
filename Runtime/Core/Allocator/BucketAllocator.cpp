#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Utilities/BitUtility.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include <cstring>

// One bucket: the free items of one size. The shared free list holds chains of
// items (see the header); allocation and free touch it once per chain, and the
// mutex serialises refills from new chunks. 64-byte aligned so that two buckets
// never share a cache line.
struct alignas(64) BucketAllocator::Bucket
{
    explicit Bucket(uint32_t size)
        : itemSize(size), realItemSize(uint32_t(GetRealBucketSize(size))),
          itemStartDivisor(~uint64_t(0) / realItemSize + 1)
    {
    }

    // Whether an offset from the first item is a whole number of items, without a
    // division: n is a multiple of d exactly when n * (2^64 / d rounded up), taken
    // modulo 2^64, is below that factor (for 32-bit n).
    bool IsItemOffset(uint32_t offset) const { return uint64_t(offset) * itemStartDivisor <= itemStartDivisor - 1; }

    AtomicStack freeItems;
    // Items off the shared free list: held by callers or by thread caches. Thread
    // caches are subtracted when the statistics are read.
    std::atomic<int> usedCount{0};
    std::atomic<int> chunkCount{0};
    std::atomic<int> peakUsedCount{0};
    // Cleared for good once no chunk can be had; the free items stay usable.
    std::atomic<int> canGrow{1};
    uint32_t itemSize;
    uint32_t realItemSize;
    uint64_t itemStartDivisor;
    Mutex mutex;
};

// One thread's free items of one allocator. It lives in the thread's own storage;
// only that thread touches the lists, except that a dying allocator clears them
// under the registry lock. The counts are atomic because the statistics read them
// from other threads; their owner writes them with plain stores.
struct BucketThreadCache
{
    struct FreeList
    {
        void* head;
        std::atomic<int> count;
    };

    std::atomic<BucketAllocator*> owner;
    // The owner's list of caches, under the registry lock.
    BucketThreadCache* prev;
    BucketThreadCache* next;
    FreeList lists[BucketAllocator::kMaxCachedBuckets];
};

namespace
{
    const uint32_t kBlockIndexMask = 0xFF;
    // How many allocators one thread caches at once; a thread that uses more serves
    // the others from their shared lists.
    const int kThreadCachePlaces = 4;

    uint32_t Log2(size_t value)
    {
        uint32_t shift = 0;
        while ((size_t(1) << shift) < value)
            ++shift;
        return shift;
    }

    // The link of a chain of free items: the item's second word (the first one is
    // the shared free list's link).
    void* ChainNext(void* item) { return static_cast<AtomicNode*>(item)->data[0]; }
    void SetChainNext(void* item, void* next) { static_cast<AtomicNode*>(item)->data[0] = next; }

    void StoreCount(std::atomic<int>& count, int value) { count.store(value, std::memory_order_relaxed); }
    int LoadCount(const std::atomic<int>& count) { return count.load(std::memory_order_relaxed); }

    // Zero-initialised thread storage with no constructor, so the fast paths reach it
    // with one thread-relative load.
    struct ThreadCacheSet
    {
        BucketThreadCache places[kThreadCachePlaces];
        // The thread's exit hook ran: no cache is taken any more on this thread.
        bool closed;
        bool hooked;
    };
    thread_local ThreadCacheSet t_ThreadCaches;

    // Guards which cache belongs to which allocator. Taken only off the fast paths: a
    // thread's first use of an allocator, thread exit, an allocator's destruction and
    // the statistics. Never destroyed: threads may end while static destructors run.
    Mutex& RegistryLock()
    {
        alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
        static Mutex* lock = new (storage) Mutex();
        return *lock;
    }

    // Its destructor runs when the thread ends, also on threads the engine did not
    // start: the cached items go back, so they are neither lost nor counted as used.
    struct ThreadCacheExitHook
    {
        ~ThreadCacheExitHook();
    };
    thread_local ThreadCacheExitHook t_ThreadCacheExitHook;
}

struct BucketThreadCacheRegistry
{
    static void ThreadExit()
    {
        AutoLock lock(RegistryLock());
        t_ThreadCaches.closed = true;
        for (BucketThreadCache& place : t_ThreadCaches.places)
        {
            if (BucketAllocator* owner = place.owner.load(std::memory_order_relaxed))
                owner->DetachThreadCache(&place, true);
        }
    }
};

ThreadCacheExitHook::~ThreadCacheExitHook()
{
    BucketThreadCacheRegistry::ThreadExit();
}

BucketAllocator::BucketAllocator(const char* name, size_t bucketGranularity, int bucketCount, size_t largeBlockSize,
                                 int maxLargeBlockCount)
    : BaseAllocator(name),
      m_BucketGranularity(0), m_GranularityShift(0), m_MaxBucketSize(0),
      m_LargeBlockSize(uint32_t(largeBlockSize < kMaxLargeBlockSize ? largeBlockSize : kMaxLargeBlockSize)),
      m_LargeBlocks(nullptr), m_LargeBlockCount(0), m_ChunkCursor(0),
      m_MaxLargeBlockCount(maxLargeBlockCount < 0 ? 0
                           : maxLargeBlockCount > kMaxLargeBlockCount ? kMaxLargeBlockCount : maxLargeBlockCount),
      m_Buckets(kMemDynamicArray), m_BucketCount(0), m_ThreadCaches(nullptr)
{
    // Items are found from their chunk's header, so every size must be a whole
    // multiple of a power-of-two granularity and fit in a chunk after the header.
    const size_t chunkRoom = kChunkSize - kChunkHeaderSize;
    if (!IsPowerOfTwo(bucketGranularity) || bucketGranularity > chunkRoom || bucketCount < 0)
    {
        ErrorString("BucketAllocator: the bucket granularity must be a power of two that fits in a chunk");
        return;
    }
    if (size_t(bucketCount) * bucketGranularity > chunkRoom)
    {
        ErrorString("BucketAllocator: bucket sizes beyond the chunk size are not served");
        bucketCount = int(chunkRoom / bucketGranularity);
    }
    m_BucketGranularity = uint32_t(bucketGranularity);
    m_GranularityShift = Log2(bucketGranularity);

    m_Buckets.reserve(size_t(bucketCount));
    for (int i = 0; i < bucketCount; ++i)
    {
        Bucket* bucket = VEZOD_NEW_ALIGNED(Bucket, kMemDefault, alignof(Bucket))(uint32_t((i + 1) * bucketGranularity));
        if (!bucket)
            break;
        m_Buckets.push_back(bucket);
    }
    m_BucketCount = int(m_Buckets.size());
    m_MaxBucketSize = uint32_t(m_BucketCount * bucketGranularity);

    m_LargeBlocks = static_cast<LargeBlock*>(
        VEZOD_MALLOC_ALIGNED(kMemDefault, sizeof(LargeBlock) * size_t(m_MaxLargeBlockCount > 0 ? m_MaxLargeBlockCount : 1), 16));
    if (!m_LargeBlocks || !AddLargeBlock())
        CloseAllBuckets();
}

BucketAllocator::~BucketAllocator()
{
    // Items still cached by threads lie in the large blocks about to be returned:
    // the caches forget them.
    {
        AutoLock lock(RegistryLock());
        while (m_ThreadCaches)
            DetachThreadCache(m_ThreadCaches, false);
    }
    for (Bucket* bucket : m_Buckets)
        VezodDelete(bucket, kMemDefault);
    m_Buckets.clear();
    const int count = m_LargeBlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        MemoryManager::LowLevelFree(m_LargeBlocks[i].start, m_LargeBlockSize);
        MemoryManager::LowLevelFree(m_LargeBlocks[i].chunkBuckets, 0);
    }
    VEZOD_FREE(kMemDefault, m_LargeBlocks);
}

void BucketAllocator::CloseAllBuckets()
{
    for (Bucket* bucket : m_Buckets)
        bucket->canGrow.store(0);
}

int BucketAllocator::BucketIndexForSize(size_t size) const
{
    return size == 0 ? 0 : int((size - 1) >> m_GranularityShift);
}

bool BucketAllocator::CanBucketGrow(size_t size) const
{
    if (size > m_MaxBucketSize || m_BucketCount == 0)
        return false;
    return m_Buckets[BucketIndexForSize(size)]->canGrow.load() != 0;
}

void* BucketAllocator::Allocate(size_t size, int align)
{
    if (align > 16 || size > m_MaxBucketSize || m_BucketCount == 0)
        return nullptr;
    const int index = BucketIndexForSize(size);
    if (index < kMaxCachedBuckets)
    {
        if (BucketThreadCache* cache = ThreadCacheForCaller())
        {
            BucketThreadCache::FreeList& list = cache->lists[index];
            if (void* item = list.head)
            {
                list.head = ChainNext(item);
                StoreCount(list.count, LoadCount(list.count) - 1);
                return item;
            }
            return RefillThreadCache(cache, index);
        }
    }
    return AllocateFromShared(m_Buckets[index]);
}

void* BucketAllocator::TakeChain(Bucket* bucket, int& count)
{
    for (;;)
    {
        if (AtomicNode* first = bucket->freeItems.Pop())
        {
            int taken = 1;
            for (void* item = ChainNext(first); item; item = ChainNext(item))
                ++taken;
            // The peak is raised only here, when items leave the shared list, and so
            // counts what thread caches held at that moment as used: it may run
            // ahead of the callers' true peak by at most kThreadCacheLimit items per
            // thread, never behind it. (A peak cannot be corrected afterwards; the
            // allocated bytes are exact, see GetAllocatedMemorySize.)
            const int used = bucket->usedCount.fetch_add(taken) + taken;
            int peak = bucket->peakUsedCount.load();
            while (used > peak && !bucket->peakUsedCount.compare_exchange_weak(peak, used))
            {
            }
            count = taken;
            return first;
        }
        if (!bucket->canGrow.load())
            return nullptr;
        // Refill under the bucket's lock, unless another thread refilled meanwhile.
        const int chunks = bucket->chunkCount.load();
        AutoLock lock(bucket->mutex);
        if (chunks == bucket->chunkCount.load() && !AddMoreBuckets(bucket))
            return nullptr;
    }
}

void BucketAllocator::ReturnChain(Bucket* bucket, void* first, int count)
{
    bucket->freeItems.Push(static_cast<AtomicNode*>(first));
    bucket->usedCount.fetch_sub(count);
}

void* BucketAllocator::AllocateFromShared(Bucket* bucket)
{
    int count = 0;
    void* first = TakeChain(bucket, count);
    if (first && count > 1)
        ReturnChain(bucket, ChainNext(first), count - 1);
    return first;
}

void* BucketAllocator::RefillThreadCache(BucketThreadCache* cache, int index)
{
    int count = 0;
    void* first = TakeChain(m_Buckets[index], count);
    if (!first)
        return nullptr;
    BucketThreadCache::FreeList& list = cache->lists[index];
    list.head = ChainNext(first);
    StoreCount(list.count, count - 1);
    return first;
}

inline BucketThreadCache* BucketAllocator::ThreadCacheForCaller()
{
    for (BucketThreadCache& place : t_ThreadCaches.places)
    {
        if (place.owner.load(std::memory_order_relaxed) == this)
            return &place;
    }
    return AttachThreadCache();
}

BucketThreadCache* BucketAllocator::AttachThreadCache()
{
    if (t_ThreadCaches.closed)
        return nullptr;
    // A thread whose places all serve other allocators uses this one uncached; it
    // must not take the registry lock for every request to find that out.
    bool anyFree = false;
    for (const BucketThreadCache& place : t_ThreadCaches.places)
        anyFree = anyFree || place.owner.load(std::memory_order_relaxed) == nullptr;
    if (!anyFree)
        return nullptr;
    AutoLock lock(RegistryLock());
    for (BucketThreadCache& place : t_ThreadCaches.places)
    {
        if (place.owner.load(std::memory_order_relaxed))
            continue;
        for (BucketThreadCache::FreeList& list : place.lists)
        {
            list.head = nullptr;
            StoreCount(list.count, 0);
        }
        place.prev = nullptr;
        place.next = m_ThreadCaches;
        if (m_ThreadCaches)
            m_ThreadCaches->prev = &place;
        m_ThreadCaches = &place;
        place.owner.store(this, std::memory_order_relaxed);
        if (!t_ThreadCaches.hooked)
        {
            // Touching the hook registers its destructor for this thread's exit.
            t_ThreadCaches.hooked = true;
            static_cast<void>(&t_ThreadCacheExitHook);
        }
        return &place;
    }
    return nullptr;
}

void BucketAllocator::DetachThreadCache(BucketThreadCache* cache, bool returnItems)
{
    for (int i = 0; i < kMaxCachedBuckets && i < m_BucketCount; ++i)
    {
        BucketThreadCache::FreeList& list = cache->lists[i];
        if (returnItems && list.head)
            ReturnChain(m_Buckets[i], list.head, LoadCount(list.count));
        list.head = nullptr;
        StoreCount(list.count, 0);
    }
    if (cache->prev)
        cache->prev->next = cache->next;
    else
        m_ThreadCaches = cache->next;
    if (cache->next)
        cache->next->prev = cache->prev;
    cache->prev = cache->next = nullptr;
    cache->owner.store(nullptr, std::memory_order_relaxed);
}

void BucketAllocator::FlushThreadCache()
{
    for (BucketThreadCache& place : t_ThreadCaches.places)
    {
        if (place.owner.load(std::memory_order_relaxed) != this)
            continue;
        for (int i = 0; i < kMaxCachedBuckets && i < m_BucketCount; ++i)
        {
            BucketThreadCache::FreeList& list = place.lists[i];
            if (!list.head)
                continue;
            void* first = list.head;
            const int count = LoadCount(list.count);
            list.head = nullptr;
            StoreCount(list.count, 0);
            ReturnChain(m_Buckets[i], first, count);
        }
    }
}

void BucketAllocator::ThreadCleanup()
{
    AutoLock lock(RegistryLock());
    for (BucketThreadCache& place : t_ThreadCaches.places)
    {
        if (place.owner.load(std::memory_order_relaxed) == this)
            DetachThreadCache(&place, true);
    }
}

int BucketAllocator::GetThreadCachedCount(size_t size) const
{
    if (size > m_MaxBucketSize || m_BucketCount == 0)
        return 0;
    const int index = BucketIndexForSize(size);
    if (index >= kMaxCachedBuckets)
        return 0;
    for (const BucketThreadCache& place : t_ThreadCaches.places)
    {
        if (place.owner.load(std::memory_order_relaxed) == this)
            return LoadCount(place.lists[index].count);
    }
    return 0;
}

bool BucketAllocator::AddMoreBuckets(Bucket* bucket)
{
    // The atomic add lets concurrent refills of different buckets claim different chunks.
    const uint32_t cursor = m_ChunkCursor.fetch_add(uint32_t(kChunkSize)) + uint32_t(kChunkSize);
    const uint32_t blockIndex = cursor & kBlockIndexMask;
    if (cursor < m_LargeBlockSize)
    {
        const LargeBlock& block = m_LargeBlocks[blockIndex];
        char* chunk = block.firstAlignedChunk + ((cursor - kChunkSize) & ~kBlockIndexMask);
        // A block whose size is not a multiple of the chunk size may end inside its
        // last chunk; that chunk is not used.
        if (chunk + kChunkSize <= block.end)
        {
            AddBlockToBuckets(bucket, chunk, kChunkSize);
            return true;
        }
    }
    // This block is used up.
    AutoLock lock(m_Mutex);
    if ((m_ChunkCursor.load() & kBlockIndexMask) != blockIndex)
        return true;  // another thread added a block meanwhile
    if (AddLargeBlock())
        return true;
    bucket->canGrow.store(0);
    return false;
}

size_t BucketAllocator::AddBlockToBuckets(Bucket* bucket, char* chunk, size_t chunkSize)
{
    bucket->chunkCount.fetch_add(1);
    // Written before the items are published: any thread that pops one reads it.
    const uint32_t itemSize = bucket->itemSize;
    memcpy(chunk, &itemSize, sizeof(itemSize));
    if (const LargeBlock* block = FindLargeBlock(chunk))
    {
        const size_t chunkIndex = size_t(chunk - block->firstAlignedChunk) / kChunkSize;
        __atomic_store_n(&block->chunkBuckets[chunkIndex], uint16_t(itemSize >> m_GranularityShift), __ATOMIC_RELAXED);
    }
    // The items become chains of one batch each, published in one push.
    AtomicNode* firstChain = nullptr;
    AtomicNode* lastChain = nullptr;
    void* previous = nullptr;
    int inBatch = 0;
    const size_t step = bucket->realItemSize;
    for (size_t offset = kChunkHeaderSize; offset + step <= chunkSize; offset += step)
    {
        AtomicNode* item = reinterpret_cast<AtomicNode*>(chunk + offset);
        SetChainNext(item, nullptr);
        if (inBatch == 0)
        {
            item->SetNext(nullptr);
            if (lastChain)
                lastChain->SetNext(item);
            else
                firstChain = item;
            lastChain = item;
        }
        else
            SetChainNext(previous, item);
        previous = item;
        inBatch = inBatch + 1 == kThreadCacheBatchSize ? 0 : inBatch + 1;
    }
    if (firstChain)
        bucket->freeItems.PushAll(firstChain, lastChain);
    return step;
}

bool BucketAllocator::AddLargeBlock()
{
    AutoLock lock(m_Mutex);
    const int index = m_LargeBlockCount.load();
    if (index >= m_MaxLargeBlockCount || !m_LargeBlocks)
        return false;
    char* memory = static_cast<char*>(MemoryManager::LowLevelAllocate(m_LargeBlockSize));
    if (!memory)
        return false;
    char* firstAlignedChunk =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + kChunkSize - 1) & ~uintptr_t(kChunkSize - 1));
    const size_t wholeChunks = firstAlignedChunk < memory + m_LargeBlockSize
                                   ? size_t(memory + m_LargeBlockSize - firstAlignedChunk) / kChunkSize : 0;
    // Zeroed: a stray pointer into a chunk never handed out is recognised as no block.
    uint16_t* chunkBuckets = static_cast<uint16_t*>(MemoryManager::LowLevelCAllocate(wholeChunks + 1, sizeof(uint16_t)));
    if (!chunkBuckets)
    {
        MemoryManager::LowLevelFree(memory, m_LargeBlockSize);
        return false;
    }
    LargeBlock& block = m_LargeBlocks[index];
    block.start = memory;
    block.end = memory + m_LargeBlockSize;
    block.firstAlignedChunk = firstAlignedChunk;
    block.chunkBuckets = chunkBuckets;
    // Counted before the cursor names it, so that Contains knows every item handed out.
    m_LargeBlockCount.fetch_add(1);
    const uint32_t cursor = uint32_t(index) | uint32_t(kChunkSize);
    uint32_t current = m_ChunkCursor.load();
    while (!m_ChunkCursor.compare_exchange_weak(current, cursor))
    {
    }
    return true;
}

inline const BucketAllocator::LargeBlock* BucketAllocator::FindLargeBlock(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const int count = m_LargeBlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (c >= m_LargeBlocks[i].start && c < m_LargeBlocks[i].end)
            return &m_LargeBlocks[i];
    }
    return nullptr;
}

bool BucketAllocator::Contains(const void* p) const
{
    return FindLargeBlock(p) != nullptr;
}

inline BucketAllocator::Bucket* BucketAllocator::ChunkBucket(const LargeBlock& block, const void* p) const
{
    const char* chunk = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkSize - 1));
    // Items never lie in the first aligned chunk nor in a chunk cut by the block's end.
    if (chunk < block.firstAlignedChunk + kChunkSize || chunk + kChunkSize > block.end)
        return nullptr;
    const size_t chunkIndex = size_t(chunk - block.firstAlignedChunk) / kChunkSize;
    const uint16_t entry = __atomic_load_n(&block.chunkBuckets[chunkIndex], __ATOMIC_RELAXED);
    return entry ? m_Buckets[entry - 1] : nullptr;
}

BucketAllocator::Bucket* BucketAllocator::BucketForItem(const void* p) const
{
    const LargeBlock* block = FindLargeBlock(p);
    return block ? BucketForItem(*block, p) : nullptr;
}

inline BucketAllocator::Bucket* BucketAllocator::BucketForItem(const LargeBlock& block, const void* p) const
{
    Bucket* bucket = ChunkBucket(block, p);
    if (!bucket)
        return nullptr;
    // Only the start of an item may go back on the free list: anything else would
    // hand out overlapping blocks later.
    const uint32_t offset = uint32_t(reinterpret_cast<uintptr_t>(p) & (kChunkSize - 1));
    if (offset < kChunkHeaderSize || !bucket->IsItemOffset(offset - uint32_t(kChunkHeaderSize)) ||
        offset + bucket->realItemSize > kChunkSize)
        return nullptr;
    return bucket;
}

size_t BucketAllocator::GetPtrSize(const void* p) const
{
    const LargeBlock* block = FindLargeBlock(p);
    const Bucket* bucket = block ? ChunkBucket(*block, p) : nullptr;
    return bucket ? bucket->itemSize : 0;
}

bool BucketAllocator::TryDeallocate(void* p)
{
    const LargeBlock* block = p ? FindLargeBlock(p) : nullptr;
    if (!block)
        return false;
    Bucket* bucket = BucketForItem(*block, p);
    if (!bucket)
    {
        // Inside our memory but not a block we handed out: nobody else owns it either.
        ErrorString("BucketAllocator: refusing to free a pointer that is not the start of a bucket block");
        return true;
    }
    const int index = int(bucket->itemSize >> m_GranularityShift) - 1;
    if (index < kMaxCachedBuckets)
    {
        if (BucketThreadCache* cache = ThreadCacheForCaller())
        {
            BucketThreadCache::FreeList& list = cache->lists[index];
            SetChainNext(p, list.head);
            list.head = p;
            int count = LoadCount(list.count) + 1;
            if (count > kThreadCacheLimit)
            {
                // Keep the most recently freed batch (likely still in this core's
                // cache) and give the older items back.
                void* last = p;
                for (int i = 1; i < kThreadCacheBatchSize; ++i)
                    last = ChainNext(last);
                void* older = ChainNext(last);
                SetChainNext(last, nullptr);
                ReturnChain(bucket, older, count - kThreadCacheBatchSize);
                count = kThreadCacheBatchSize;
            }
            StoreCount(list.count, count);
            return true;
        }
    }
    SetChainNext(p, nullptr);
    ReturnChain(bucket, p, 1);
    return true;
}

void BucketAllocator::Deallocate(void* p)
{
    if (p && !TryDeallocate(p))
        ErrorString("BucketAllocator: refusing to free a pointer outside its blocks");
}

void* BucketAllocator::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    const size_t oldSize = BucketForItem(p) ? GetPtrSize(p) : 0;
    if (oldSize == 0)
    {
        ErrorString("BucketAllocator: refusing to reallocate a pointer that is not a bucket block");
        return nullptr;
    }
    if (oldSize >= size && (align <= 16 || reinterpret_cast<uintptr_t>(p) % uintptr_t(align) == 0))
        return p;
    // Null keeps the old block: too large, too strictly aligned, or no free item.
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize);
    Deallocate(p);
    return moved;
}

// The items that thread caches hold are counted out again here, so the figure is
// exact whenever no thread is inside an allocation or a free of this allocator, in
// particular at frame maintenance (the main thread's cache is flushed there, every
// other cache subtracted) and after a thread's clean-up or end (its cache is given
// back then). It never lags behind a cache.
size_t BucketAllocator::GetAllocatedMemorySize() const
{
    AutoLock lock(RegistryLock());
    size_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
    {
        const Bucket* bucket = m_Buckets[i];
        int used = bucket->usedCount.load();
        if (i < kMaxCachedBuckets)
        {
            for (const BucketThreadCache* cache = m_ThreadCaches; cache; cache = cache->next)
                used -= LoadCount(cache->lists[i].count);
        }
        total += size_t(bucket->itemSize) * size_t(used > 0 ? used : 0);
    }
    return total;
}

size_t BucketAllocator::GetPeakAllocatedMemorySize() const
{
    size_t total = 0;
    for (const Bucket* bucket : m_Buckets)
        total += size_t(bucket->itemSize) * size_t(bucket->peakUsedCount.load());
    return total;
}

size_t BucketAllocator::GetReservedMemorySize() const
{
    return size_t(m_LargeBlockSize) * size_t(m_LargeBlockCount.load());
}
