#include "Runtime/Core/Allocator/TLSF.h"
#include "Runtime/Core/Utilities/BitUtility.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Block sizes are multiples of 8: a pointer or size word must fit any block start.
constexpr int kAlignLog2 = 3;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
// 32 second-level lists per power of two keep the worst-case waste near 3%.
constexpr int kSlCountLog2 = 5;
constexpr int kSlCount = 1 << kSlCountLog2;
// Blocks stay below 2^30 bytes: a pool is never larger than a few megabytes.
constexpr int kFlIndexMax = 30;
// Below 256 bytes the first level would split into steps smaller than the block
// alignment, so those sizes share first-level list 0 in steps of 8.
constexpr int kFlShift = kSlCountLog2 + kAlignLog2;
constexpr int kFlCount = kFlIndexMax - kFlShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlShift;

// A block as seen from its header. The previous-block link is the boundary tag: it
// lies in the last word of the previous block and is valid only while that block is
// free. The free-list links exist only in free blocks; in a used block they are user
// data. The block's size counts the bytes from its user data to the size word of the
// next block, so a used block's payload also covers the next block's boundary tag.
struct BlockHeader
{
    BlockHeader* prevPhys;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagBits = kFreeBit | kPrevFreeBit;
// What a used block costs: its size word.
constexpr size_t kBlockOverhead = sizeof(size_t);
constexpr size_t kUserOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// A free block must hold its two list links and the next block's boundary tag.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
// Exclusive of 2^30 itself: a block of exactly 2^30 bytes would map to a first-level
// index past the end of the free-list table.
constexpr size_t kBlockSizeMax = (size_t(1) << kFlIndexMax) - kAlign;

struct Control
{
    // Terminates every free list, so list code needs no null checks.
    BlockHeader nullBlock;
    // The zero-sized used block that ends the pool; bounds the checking walks.
    BlockHeader* sentinel;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    BlockHeader* blocks[kFlCount][kSlCount];
};

static_assert(kFlCount == 23, "first-level classes 2^8 .. 2^29");
static_assert(kBlockSizeMin == 24, "smallest block on x86-64");
static_assert(sizeof(Control) == 32 + 8 + 4 + 23 * 4 + 23 * 32 * 8, "control layout has no padding");

// The helpers a request or a free runs through are forced inline: split into small
// functions for reading, they are one short path at run time (about a fifth of the
// time of a heap operation went to their calls).

// The pool's first block header starts one word before the end of the control
// structure: its boundary tag is never used, because nothing precedes it.
constexpr size_t kPoolOverhead = 2 * kBlockOverhead;
constexpr size_t kTotalOverhead = sizeof(Control) + kPoolOverhead;
constexpr size_t kPoolBytesMin = kTotalOverhead + kBlockSizeMin;
constexpr size_t kPoolBytesMax = kTotalOverhead + kBlockSizeMax;

int LowestBit(uint32_t x) { return __builtin_ctz(x); }
size_t AlignUp(size_t x, size_t align) { return (x + align - 1) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x & ~(align - 1); }
char* AlignPtr(char* p, size_t align)
{
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(p), align));
}

size_t BlockSize(const BlockHeader* b) { return b->size & ~kFlagBits; }
void SetSize(BlockHeader* b, size_t size) { b->size = size | (b->size & kFlagBits); }
bool IsFree(const BlockHeader* b) { return (b->size & kFreeBit) != 0; }
void SetFree(BlockHeader* b) { b->size |= kFreeBit; }
void SetUsed(BlockHeader* b) { b->size &= ~kFreeBit; }
bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
void SetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
void SetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

BlockHeader* BlockFromPtr(const void* p)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kUserOffset);
}
char* BlockToPtr(BlockHeader* b) { return reinterpret_cast<char*>(b) + kUserOffset; }
BlockHeader* OffsetToBlock(char* p, size_t offset) { return reinterpret_cast<BlockHeader*>(p + offset); }
BlockHeader* BlockNext(BlockHeader* b) { return OffsetToBlock(BlockToPtr(b), BlockSize(b) - kBlockOverhead); }

[[gnu::always_inline]] inline BlockHeader* LinkNext(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    next->prevPhys = b;
    return next;
}

[[gnu::always_inline]] inline void MarkAsFree(BlockHeader* b)
{
    BlockHeader* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}

[[gnu::always_inline]] inline void MarkAsUsed(BlockHeader* b)
{
    SetPrevUsed(BlockNext(b));
    SetUsed(b);
}

Control* ToControl(tlsf_t tlsf) { return static_cast<Control*>(tlsf); }

BlockHeader* FirstBlock(Control* c)
{
    return OffsetToBlock(reinterpret_cast<char*>(c), sizeof(Control) - kBlockOverhead);
}

[[gnu::always_inline]] inline void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = int(size / (kSmallBlockSize / kSlCount));
        return;
    }
    const int bit = HighestBit(size);
    sl = int((size >> (bit - kSlCountLog2)) ^ (size_t(1) << kSlCountLog2));
    fl = bit - (kFlShift - 1);
}

// Rounds the size up to the next list boundary so that any block of the list found
// is large enough (good fit instead of a search through one list).
[[gnu::always_inline]] inline void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (HighestBit(size) - kSlCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

// Requests aligned to 16 bytes (all the memory manager makes) keep a pool in a
// 16-byte layout: with every block size 8 more than a multiple of 16, each block's
// data starts 16 bytes after the previous block's end plus its size word, so every
// block of the pool (free parts included) starts at a 16-byte boundary when the first
// one does. Such requests then never need a leading gap cut off: finding and
// splitting a block is all they cost, and they leave no small fragments behind.
constexpr size_t kLayoutAlign = 16;

[[gnu::always_inline]] inline size_t KeepPoolLayout16(size_t size)
{
    return size && size % kLayoutAlign == 0 ? size + kAlign : size;
}

// 0 when the request cannot be served by any pool.
[[gnu::always_inline]] inline size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size > kBlockSizeMax)
        return 0;
    const size_t aligned = AlignUp(size, align);
    if (aligned > kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

[[gnu::always_inline]] inline BlockHeader* SearchSuitableBlock(Control* c, int& fl, int& sl)
{
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        const uint32_t flMap = c->flBitmap & (~0u << (fl + 1));
        if (!flMap)
            return nullptr;
        fl = LowestBit(flMap);
        slMap = c->slBitmap[fl];
    }
    sl = LowestBit(slMap);
    return c->blocks[fl][sl];
}

[[gnu::always_inline]] inline void RemoveFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* prev = b->prevFree;
    BlockHeader* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] != b)
        return;
    c->blocks[fl][sl] = next;
    if (next != &c->nullBlock)
        return;
    c->slBitmap[fl] &= ~(1u << sl);
    if (!c->slBitmap[fl])
        c->flBitmap &= ~(1u << fl);
}

[[gnu::always_inline]] inline void RemoveBlock(Control* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), fl, sl);
    RemoveFreeBlock(c, b, fl, sl);
}

[[gnu::always_inline]] inline void InsertBlock(Control* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), fl, sl);
    BlockHeader* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->nullBlock;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

[[gnu::always_inline]] inline bool CanSplit(const BlockHeader* b, size_t size) { return BlockSize(b) >= sizeof(BlockHeader) + size; }

// Cuts the block after size bytes; the tail becomes a free block (not yet listed).
[[gnu::always_inline]] inline BlockHeader* Split(BlockHeader* b, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(b), size - kBlockOverhead);
    remaining->size = BlockSize(b) - (size + kBlockOverhead);
    SetSize(b, size);
    MarkAsFree(remaining);
    return remaining;
}

[[gnu::always_inline]] inline BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b)
{
    prev->size += BlockSize(b) + kBlockOverhead;
    LinkNext(prev);
    return prev;
}

[[gnu::always_inline]] inline BlockHeader* MergePrev(Control* c, BlockHeader* b)
{
    if (!IsPrevFree(b))
        return b;
    BlockHeader* prev = b->prevPhys;
    RemoveBlock(c, prev);
    return Absorb(prev, b);
}

[[gnu::always_inline]] inline BlockHeader* MergeNext(Control* c, BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    if (!IsFree(next))
        return b;
    RemoveBlock(c, next);
    return Absorb(b, next);
}

[[gnu::always_inline]] inline void TrimFree(Control* c, BlockHeader* b, size_t size)
{
    if (!CanSplit(b, size))
        return;
    BlockHeader* remaining = Split(b, size);
    LinkNext(b);
    SetPrevFree(remaining);
    InsertBlock(c, remaining);
}

void TrimUsed(Control* c, BlockHeader* b, size_t size)
{
    if (!CanSplit(b, size))
        return;
    BlockHeader* remaining = Split(b, size);
    SetPrevUsed(remaining);
    remaining = MergeNext(c, remaining);
    InsertBlock(c, remaining);
}

// Gives the first gap bytes of a free block back to the free lists and answers the
// block that starts after them. The caller guarantees room for both.
BlockHeader* TrimFreeLeading(Control* c, BlockHeader* b, size_t gap)
{
    BlockHeader* remaining = Split(b, gap - kBlockOverhead);
    SetPrevFree(remaining);
    LinkNext(b);
    InsertBlock(c, b);
    return remaining;
}

[[gnu::always_inline]] inline BlockHeader* LocateFree(Control* c, size_t size)
{
    int fl, sl;
    MappingSearch(size, fl, sl);
    if (fl >= kFlCount)
        return nullptr;
    BlockHeader* b = SearchSuitableBlock(c, fl, sl);
    if (!b || b == &c->nullBlock)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

[[gnu::always_inline]] inline void* PrepareUsed(Control* c, BlockHeader* b, size_t size)
{
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return BlockToPtr(b);
}

// Resizes a block that already lies at the alignment: in place when it shrinks or
// its free successor makes room, else by moving it.
void* ResizeAligned(Control* c, void* ptr, size_t align, size_t size)
{
    BlockHeader* b = BlockFromPtr(ptr);
    BlockHeader* next = BlockNext(b);
    const size_t current = BlockSize(b);
    const size_t combined = current + BlockSize(next) + kBlockOverhead;
    const size_t adjust = align >= kLayoutAlign ? KeepPoolLayout16(AdjustRequestSize(size, kAlign)) : AdjustRequestSize(size, kAlign);
    if (!adjust)
        return nullptr;
    if (adjust > current && (!IsFree(next) || adjust > combined))
    {
        void* moved = tlsf_memalign(c, align, size);
        if (moved)
        {
            memcpy(moved, ptr, current < size ? current : size);
            tlsf_free(c, ptr);
        }
        return moved;
    }
    if (adjust > current)
    {
        MergeNext(c, b);
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    return ptr;
}

void PrintBlock(void* ptr, size_t size, int used, void*)
{
    printf_console("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", unsigned(size), static_cast<void*>(BlockFromPtr(ptr)));
}

// Whether a block header address is one a walk may read.
bool IsInPool(Control* c, uintptr_t address)
{
    return address >= reinterpret_cast<uintptr_t>(FirstBlock(c)) && address <= reinterpret_cast<uintptr_t>(c->sentinel) &&
           address % kAlign == 0;
}

// The physical successor, or null when the size word points outside the pool.
BlockHeader* CheckedNext(Control* c, BlockHeader* b)
{
    const uintptr_t next = reinterpret_cast<uintptr_t>(b) + BlockSize(b) + kBlockOverhead;
    if (next <= reinterpret_cast<uintptr_t>(b) || !IsInPool(c, next))
        return nullptr;
    return reinterpret_cast<BlockHeader*>(next);
}

int CheckFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
{
    int problems = 0;
    problems += !IsFree(b);
    // Neighbouring free blocks are always merged.
    problems += IsPrevFree(b);
    problems += BlockSize(b) < kBlockSizeMin;
    int blockFl, blockSl;
    MappingInsert(BlockSize(b), blockFl, blockSl);
    problems += blockFl != fl || blockSl != sl;
    BlockHeader* next = CheckedNext(c, b);
    if (!next)
        return problems + 1;
    problems += IsFree(next);
    problems += !IsPrevFree(next);
    problems += next->prevPhys != b;
    return problems;
}

int CheckFreeLists(Control* c, size_t& listedBlocks)
{
    int problems = 0;
    // More links than blocks fit in the pool means the list loops.
    const size_t maxBlocks = (reinterpret_cast<uintptr_t>(c->sentinel) - reinterpret_cast<uintptr_t>(FirstBlock(c))) / kBlockSizeMin + 1;
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        const bool flSet = (c->flBitmap >> fl) & 1;
        problems += flSet != (c->slBitmap[fl] != 0);
        for (int sl = 0; sl < kSlCount; ++sl)
        {
            BlockHeader* b = c->blocks[fl][sl];
            const bool slSet = (c->slBitmap[fl] >> sl) & 1;
            problems += slSet != (b != &c->nullBlock);
            size_t steps = 0;
            for (; b != &c->nullBlock; b = b->nextFree, ++listedBlocks)
            {
                if (!IsInPool(c, reinterpret_cast<uintptr_t>(b)) || b == c->sentinel || ++steps > maxBlocks)
                {
                    ++problems;
                    break;
                }
                problems += CheckFreeBlock(c, b, fl, sl);
            }
        }
    }
    return problems;
}

int CheckPhysicalBlocks(Control* c, size_t& freeBlocks)
{
    int problems = 0;
    BlockHeader* prev = nullptr;
    BlockHeader* b = FirstBlock(c);
    while (b != c->sentinel)
    {
        const bool prevFree = prev && IsFree(prev);
        problems += IsPrevFree(b) != prevFree;
        problems += prevFree && b->prevPhys != prev;
        problems += BlockSize(b) < kBlockSizeMin;
        if (IsFree(b))
        {
            ++freeBlocks;
            problems += prevFree;
        }
        BlockHeader* next = CheckedNext(c, b);
        if (!next)
            return problems + 1;
        prev = b;
        b = next;
    }
    problems += IsPrevFree(b) != (prev && IsFree(prev));
    problems += IsFree(b) || BlockSize(b) != 0;
    return problems;
}
}

tlsf_t tlsf_create(void* memory, size_t bytes)
{
    if (reinterpret_cast<uintptr_t>(memory) % kAlign != 0)
    {
        printf_console("tlsf_create: Memory must be aligned to %u bytes.\n", unsigned(kAlign));
        return nullptr;
    }
    if (!memory || bytes < kPoolBytesMin || bytes > kPoolBytesMax)
    {
        printf_console("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(kPoolBytesMin), unsigned(kPoolBytesMax));
        return nullptr;
    }
    Control* c = static_cast<Control*>(memory);
    c->nullBlock.prevPhys = nullptr;
    c->nullBlock.size = 0;
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->flBitmap = 0;
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        c->slBitmap[fl] = 0;
        for (int sl = 0; sl < kSlCount; ++sl)
            c->blocks[fl][sl] = &c->nullBlock;
    }

    BlockHeader* block = FirstBlock(c);
    block->size = AlignDown(bytes - kTotalOverhead, kAlign);
    SetFree(block);
    InsertBlock(c, block);
    BlockHeader* sentinel = LinkNext(block);
    sentinel->size = 0;
    SetPrevFree(sentinel);
    c->sentinel = sentinel;
    return c;
}

void tlsf_destroy(tlsf_t)
{
}

void* tlsf_malloc(tlsf_t tlsf, size_t bytes)
{
    Control* c = ToControl(tlsf);
    const size_t adjust = AdjustRequestSize(bytes, kAlign);
    if (!adjust)
        return nullptr;
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes)
{
    if (!IsPowerOfTwo(align) || align > kBlockSizeMax)
        return nullptr;
    if (align <= kAlign)
        return tlsf_malloc(tlsf, bytes);
    Control* c = ToControl(tlsf);
    const size_t adjust = KeepPoolLayout16(AdjustRequestSize(bytes, kAlign));
    if (!adjust)
        return nullptr;
    // Blocks of the 16-byte layout are aligned already: no gap to cut off, and the
    // search needs no room for one.
    if (align == kLayoutAlign)
    {
        if (BlockHeader* block = LocateFree(c, adjust))
        {
            if (reinterpret_cast<uintptr_t>(BlockToPtr(block)) % kLayoutAlign == 0)
                return PrepareUsed(c, block, adjust);
            InsertBlock(c, block);
        }
    }
    // The leading gap cut off to reach the alignment must itself be a valid free
    // block, so it is either 0 or at least one block header.
    const size_t gapMinimum = sizeof(BlockHeader);
    const size_t withGap = AdjustRequestSize(adjust + align + gapMinimum, align);
    if (!withGap)
        return nullptr;
    BlockHeader* block = LocateFree(c, withGap);
    if (!block)
        return nullptr;
    char* ptr = BlockToPtr(block);
    char* aligned = AlignPtr(ptr, align);
    size_t gap = size_t(aligned - ptr);
    if (gap && gap < gapMinimum)
    {
        const size_t gapRemain = gapMinimum - gap;
        const size_t offset = gapRemain > align ? gapRemain : align;
        aligned = AlignPtr(aligned + offset, align);
        gap = size_t(aligned - ptr);
    }
    if (gap)
        block = TrimFreeLeading(c, block, gap);
    return PrepareUsed(c, block, adjust);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    return tlsf_realloc_align(tlsf, ptr, kAlign, size);
}

void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size)
{
    Control* c = ToControl(tlsf);
    if (!ptr)
        return tlsf_memalign(c, align, size);
    if (size == 0)
    {
        tlsf_free(c, ptr);
        return nullptr;
    }
    if (!IsPowerOfTwo(align))
        return nullptr;
    if (reinterpret_cast<uintptr_t>(ptr) % align == 0)
        return ResizeAligned(c, ptr, align, size);
    void* moved = tlsf_memalign(c, align, size);
    if (moved)
    {
        const size_t current = tlsf_block_size(ptr);
        memcpy(moved, ptr, current < size ? current : size);
        tlsf_free(c, ptr);
    }
    return moved;
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Control* c = ToControl(tlsf);
    BlockHeader* b = BlockFromPtr(ptr);
    // A second free of the same block would link it twice and corrupt the lists.
    if (IsFree(b))
        return;
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    InsertBlock(c, b);
}

static_assert(kUserOffset == offsetof(BlockHeader, size) + sizeof(size_t) && kFlagBits == 3,
              "tlsf_block_size in the header reads the size word just before the data");

size_t tlsf_overhead()
{
    return kTotalOverhead;
}

size_t tlsf_pool_bytes_min()
{
    return kPoolBytesMin;
}

size_t tlsf_pool_bytes_max()
{
    return kPoolBytesMax;
}

int tlsf_check_heap(tlsf_t tlsf)
{
    Control* c = ToControl(tlsf);
    size_t listed = 0;
    size_t physical = 0;
    int problems = CheckFreeLists(c, listed);
    problems += CheckPhysicalBlocks(c, physical);
    // Every free block is in exactly one list.
    problems += listed != physical;
    return problems;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    Control* c = ToControl(tlsf);
    if (!walker)
        walker = PrintBlock;
    for (BlockHeader* b = FirstBlock(c); b && b != c->sentinel; b = CheckedNext(c, b))
        walker(BlockToPtr(b), BlockSize(b), !IsFree(b), user);
}
