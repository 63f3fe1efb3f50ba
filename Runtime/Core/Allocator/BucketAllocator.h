// A lock-free allocator for small blocks: requests up to the largest bucket size
// are served from per-size free lists carved out of a few large blocks taken
// from the system. Blocks carry no header: every 16 KB chunk of a large block
// serves one size, written in the chunk's first word.
//
// Every thread keeps a small cache of free items per bucket in front of the shared
// lock-free free lists, so that most requests and frees touch no shared memory
// at all: items move between a thread's cache and the shared lists in batches, one
// compare-and-swap per batch. The shared free lists therefore hold batches: each
// node is the first item of a chain of items linked through the item's second word.
// A cache is bounded (kThreadCacheLimit items per bucket), flushed at the main
// thread's frame maintenance and given back at thread clean-up and thread end. The
// allocated bytes count cached items as free, so they are exact at those points (and
// at any other quiet one); the peak counts items taken into caches as used.
#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct BucketThreadCache;

class BucketAllocator : public BaseAllocator
{
public:
    // Chunks are 16 KB and 16 KB-aligned so that any item finds its chunk header by masking.
    static constexpr size_t kChunkSize = 16 * 1024;
    // Items start after the 16 bytes that hold the chunk's item size, so that they stay
    // 16-byte aligned.
    static constexpr size_t kChunkHeaderSize = 16;
    // The chunk cursor keeps the index of the block being carved in its low 8 bits.
    static constexpr int kMaxLargeBlockCount = 256;
    // The cursor's offset bits are 32-bit as well; keep them far from wrapping.
    static constexpr size_t kMaxLargeBlockSize = size_t(1) << 30;
    // Items moved at once between a thread's cache and a bucket's shared free list.
    static constexpr int kThreadCacheBatchSize = 32;
    // A thread keeps at most this many free items per bucket: a free beyond it gives
    // one batch back, so items freed on one thread do not pile up there.
    static constexpr int kThreadCacheLimit = 2 * kThreadCacheBatchSize;
    // Only the first buckets are cached (the engine's instance has 8 in all).
    static constexpr int kMaxCachedBuckets = 8;

    BucketAllocator(const char* name, size_t bucketGranularity, int bucketCount, size_t largeBlockSize,
                    int maxLargeBlockCount);
    ~BucketAllocator() override;
    BucketAllocator(const BucketAllocator&) = delete;
    BucketAllocator& operator=(const BucketAllocator&) = delete;

    // Null when the request is too large, too strictly aligned or its bucket has no item.
    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    // The item size of a bucket block, 0 for anything else.
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override { return 0; }

    // The calling thread's cache goes back to the shared free lists and the thread
    // drops its place (a later request takes one again). Run when a thread ends.
    void ThreadCleanup() override;
    // Gives the calling thread's cached items back to the shared free lists.
    void FlushThreadCache();
    // Items the calling thread holds in its cache of the bucket serving this size.
    int GetThreadCachedCount(size_t size) const;

    // The largest request a bucket serves (granularity times bucket count).
    size_t GetMaxBucketSize() const { return m_MaxBucketSize; }
    size_t GetBucketGranularity() const { return m_BucketGranularity; }
    int GetBucketCount() const { return m_BucketCount; }
    int GetLargeBlockCount() const { return m_LargeBlockCount.load(std::memory_order_acquire); }
    // A size raised to a multiple of 16: the distance between two items of that size.
    static size_t GetRealBucketSize(size_t size) { return (size + 15) & ~size_t(15); }
    // Whether the bucket serving requests of this size may still take new chunks.
    bool CanBucketGrow(size_t size) const;

    bool AddLargeBlock();

private:
    friend struct BucketThreadCacheRegistry;
    struct Bucket;
    struct LargeBlock
    {
        char* start;
        char* end;
        char* firstAlignedChunk;
        // Per whole chunk from the first aligned one: its bucket's index + 1, or 0 while
        // the chunk is not handed out. Frees read this rather than the chunk's first
        // word, whose cache line the chunk's first items share: callers on other
        // threads write those items, and reading the word would then miss.
        uint16_t* chunkBuckets;
    };

    int BucketIndexForSize(size_t size) const;
    const LargeBlock* FindLargeBlock(const void* p) const;
    // The bucket of p's chunk; null where no chunk was handed out.
    Bucket* ChunkBucket(const LargeBlock& block, const void* p) const;
    // The bucket of the item starting at p, or null when p is not an item's start.
    Bucket* BucketForItem(const void* p) const;
    Bucket* BucketForItem(const LargeBlock& block, const void* p) const;
    bool AddMoreBuckets(Bucket* bucket);
    size_t AddBlockToBuckets(Bucket* bucket, char* chunk, size_t chunkSize);
    void CloseAllBuckets();

    // The calling thread's cache of this allocator, taking a free place on first use;
    // null when the thread has no place left (it then uses the shared lists directly).
    BucketThreadCache* ThreadCacheForCaller();
    BucketThreadCache* AttachThreadCache();
    // Under the registry lock: the thread's cached items go back (or, from a dying
    // allocator, are dropped) and the place is released.
    void DetachThreadCache(BucketThreadCache* cache, bool returnItems);
    void* AllocateFromShared(Bucket* bucket);
    void* RefillThreadCache(BucketThreadCache* cache, int index);
    void ReturnChain(Bucket* bucket, void* first, int count);
    // Takes a chain of free items from the shared list (refilling it from a new chunk
    // when empty); null when the bucket can give nothing.
    void* TakeChain(Bucket* bucket, int& count);

    uint32_t m_BucketGranularity;
    uint32_t m_GranularityShift;
    uint32_t m_MaxBucketSize;
    uint32_t m_LargeBlockSize;
    LargeBlock* m_LargeBlocks;
    std::atomic<int> m_LargeBlockCount;
    std::atomic<uint32_t> m_ChunkCursor;
    int m_MaxLargeBlockCount;
    dynamic_array<Bucket*> m_Buckets;
    int m_BucketCount;
    Mutex m_Mutex;
    // The thread caches of this allocator, guarded by the registry lock.
    BucketThreadCache* m_ThreadCaches;
};
