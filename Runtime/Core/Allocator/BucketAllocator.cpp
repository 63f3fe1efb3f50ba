#include "Runtime/Core/Allocator/BucketAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include <cstring>

// One bucket: the free items of one size. Allocation and free only touch the
// lock-free stack and the atomic counters; the mutex serialises refills.
struct alignas(16) BucketAllocator::Bucket
{
    explicit Bucket(uint32_t size) : itemSize(size), realItemSize(uint32_t(GetRealBucketSize(size))) {}

    AtomicStack freeItems;
    std::atomic<int> usedCount{0};
    std::atomic<int> chunkCount{0};
    std::atomic<int> peakUsedCount{0};
    // Cleared for good once no chunk can be had; the free items stay usable.
    std::atomic<int> canGrow{1};
    uint32_t itemSize;
    uint32_t realItemSize;
    Mutex mutex;
};

namespace
{
    const uint32_t kBlockIndexMask = 0xFF;

    bool IsPowerOfTwo(size_t value) { return value != 0 && (value & (value - 1)) == 0; }

    uint32_t Log2(size_t value)
    {
        uint32_t shift = 0;
        while ((size_t(1) << shift) < value)
            ++shift;
        return shift;
    }
}

BucketAllocator::BucketAllocator(const char* name, size_t bucketGranularity, int bucketCount, size_t largeBlockSize,
                                 int maxLargeBlockCount)
    : BaseAllocator(name),
      m_BucketGranularity(0), m_GranularityShift(0), m_MaxBucketSize(0),
      m_LargeBlockSize(uint32_t(largeBlockSize < kMaxLargeBlockSize ? largeBlockSize : kMaxLargeBlockSize)),
      m_LargeBlocks(nullptr), m_LargeBlockCount(0), m_ChunkCursor(0),
      m_MaxLargeBlockCount(maxLargeBlockCount < 0 ? 0
                           : maxLargeBlockCount > kMaxLargeBlockCount ? kMaxLargeBlockCount : maxLargeBlockCount),
      m_Buckets(kMemDynamicArray), m_BucketCount(0)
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
        Bucket* bucket = VEZOD_NEW_ALIGNED(Bucket, kMemDefault, 16)(uint32_t((i + 1) * bucketGranularity));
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
    for (Bucket* bucket : m_Buckets)
        VezodDelete(bucket, kMemDefault);
    m_Buckets.clear();
    const int count = m_LargeBlockCount.load();
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(m_LargeBlocks[i].start, m_LargeBlockSize);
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
    Bucket* bucket = m_Buckets[BucketIndexForSize(size)];
    for (;;)
    {
        if (AtomicNode* item = bucket->freeItems.Pop())
        {
            const int used = bucket->usedCount.fetch_add(1) + 1;
            int peak = bucket->peakUsedCount.load();
            while (used > peak && !bucket->peakUsedCount.compare_exchange_weak(peak, used))
            {
            }
            return item;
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
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    const size_t step = bucket->realItemSize;
    for (size_t offset = kChunkHeaderSize; offset + step <= chunkSize; offset += step)
    {
        AtomicNode* item = reinterpret_cast<AtomicNode*>(chunk + offset);
        item->m_Next = nullptr;
        if (last)
            last->m_Next = item;
        else
            first = item;
        last = item;
    }
    if (first)
        bucket->freeItems.PushAll(first, last);
    return step;
}

bool BucketAllocator::AddLargeBlock()
{
    AutoLock lock(m_Mutex);
    const int index = m_LargeBlockCount.load();
    if (index >= m_MaxLargeBlockCount || !m_LargeBlocks)
        return false;
    // Zeroed, so that the header word of a chunk never handed out reads 0 and a
    // stray pointer into it is recognised as no block.
    char* memory = static_cast<char*>(MemoryManager::LowLevelCAllocate(1, m_LargeBlockSize));
    if (!memory)
        return false;
    LargeBlock& block = m_LargeBlocks[index];
    block.start = memory;
    block.end = memory + m_LargeBlockSize;
    block.firstAlignedChunk =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + kChunkSize - 1) & ~uintptr_t(kChunkSize - 1));
    // Counted before the cursor names it, so that Contains knows every item handed out.
    m_LargeBlockCount.fetch_add(1);
    const uint32_t cursor = uint32_t(index) | uint32_t(kChunkSize);
    uint32_t current = m_ChunkCursor.load();
    while (!m_ChunkCursor.compare_exchange_weak(current, cursor))
    {
    }
    return true;
}

const BucketAllocator::LargeBlock* BucketAllocator::FindLargeBlock(const void* p) const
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

uint32_t BucketAllocator::ChunkItemSize(const LargeBlock& block, const void* p) const
{
    char* chunk = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkSize - 1));
    // Items never lie in the first aligned chunk nor in a chunk cut by the block's
    // end; reading a header there would read outside the block.
    if (chunk < block.firstAlignedChunk + kChunkSize || chunk + kChunkSize > block.end)
        return 0;
    uint32_t itemSize;
    memcpy(&itemSize, chunk, sizeof(itemSize));
    if (itemSize == 0 || itemSize % m_BucketGranularity != 0 || itemSize > m_MaxBucketSize)
        return 0;
    return itemSize;
}

BucketAllocator::Bucket* BucketAllocator::BucketForItem(const void* p) const
{
    const LargeBlock* block = FindLargeBlock(p);
    if (!block)
        return nullptr;
    const uint32_t itemSize = ChunkItemSize(*block, p);
    if (itemSize == 0)
        return nullptr;
    Bucket* bucket = m_Buckets[itemSize / m_BucketGranularity - 1];
    // Only the start of an item may go back on the free list: anything else would
    // hand out overlapping blocks later.
    const uintptr_t offset = (reinterpret_cast<uintptr_t>(p) & (kChunkSize - 1));
    if (offset < kChunkHeaderSize || (offset - kChunkHeaderSize) % bucket->realItemSize != 0 ||
        offset + bucket->realItemSize > kChunkSize)
        return nullptr;
    return bucket;
}

size_t BucketAllocator::GetPtrSize(const void* p) const
{
    const LargeBlock* block = FindLargeBlock(p);
    return block ? ChunkItemSize(*block, p) : 0;
}

bool BucketAllocator::TryDeallocate(void* p)
{
    if (!p || !FindLargeBlock(p))
        return false;
    Bucket* bucket = BucketForItem(p);
    if (!bucket)
    {
        // Inside our memory but not a block we handed out: nobody else owns it either.
        ErrorString("BucketAllocator: refusing to free a pointer that is not the start of a bucket block");
        return true;
    }
    bucket->freeItems.Push(static_cast<AtomicNode*>(p));
    bucket->usedCount.fetch_sub(1);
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

size_t BucketAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    for (const Bucket* bucket : m_Buckets)
        total += size_t(bucket->itemSize) * size_t(bucket->usedCount.load() > 0 ? bucket->usedCount.load() : 0);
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
