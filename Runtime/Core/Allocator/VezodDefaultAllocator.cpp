/*
 * Wraps each system block in a header and footer and records its user pointer in a tree of bits,
 * so that a free or resize can turn down an unknown pointer before reading its header. Allocation
 * writes the header first and records the pointer last; freeing erases the record first and
 * releases the block last. The tree has no lock of its own: the allocator holds m_Mutex around its
 * calls into it and updates the byte totals under the same lock. Tree nodes come straight from the
 * low-level allocator, and their bytes are added to the bookkeeping total.
 */
#include "Runtime/Core/Allocator/VezodDefaultAllocator.h"

#include <cstring>

#include "Runtime/Core/Allocator/LowLevelAllocator.h"

namespace
{
struct LevelBits
{
    int shift;
    int bits;
};

// Inner levels; the leaf takes bits 4-12 (8 words of 64 bits).
constexpr LevelBits kInnerLevels[] = {{38, 9}, {29, 9}, {20, 9}, {13, 7}};
constexpr int kInnerLevelCount = 4;
constexpr int kLeafWords = 8;
constexpr int kStepShift = 4;

static_assert(kInnerLevels[0].shift + kInnerLevels[0].bits == AllocationTable::kAddressBits, "the root covers the top address bit");

int EntryCount(int level)
{
    return level < kInnerLevelCount ? 1 << kInnerLevels[level].bits : kLeafWords;
}

// Picks the entry for an address within a node of the given level. For 0x12345670 the inner
// indices are 0, 0, 291 and 34, the leaf word is 5, and LeafBit then selects bit 39.
int EntryIndex(int level, uintptr_t address)
{
    if (level < kInnerLevelCount)
        return int((address >> kInnerLevels[level].shift) & ((uintptr_t(1) << kInnerLevels[level].bits) - 1));
    return int((address >> (kStepShift + 6)) & (kLeafWords - 1));
}

// The low four address bits are dropped, so all addresses within one 16-byte step share a bit.
uintptr_t LeafBit(uintptr_t address)
{
    return uintptr_t(1) << ((address >> kStepShift) & 63);
}

// The count word follows the entries.
uintptr_t& NodeCount(uintptr_t* node, int level)
{
    // Holds the number of set leaf bits below this node, not its number of children; 0 therefore
    // means that the whole subtree is empty.
    return node[EntryCount(level)];
}

uintptr_t* NewNode(int level, size_t& bookkeeping)
{
    const size_t bytes = AllocationTable::GetNodeSize(level);
    uintptr_t* node = static_cast<uintptr_t*>(LowLevelAllocator::Malloc(bytes));
    if (!node)
        return nullptr;
    // Zeroing makes every child absent, every leaf bit clear and the count 0.
    memset(node, 0, bytes);
    bookkeeping += bytes;
    return node;
}

void FreeNode(uintptr_t* node, int level, size_t& bookkeeping)
{
    const size_t bytes = AllocationTable::GetNodeSize(level);
    LowLevelAllocator::Free(node, bytes);
    bookkeeping -= bytes;
}

void FreeSubtree(uintptr_t* node, int level)
{
    // Leaf words are bit masks, not pointers, so the descent has to stop above them.
    if (level < kInnerLevelCount)
    {
        for (int i = 0; i < EntryCount(level); ++i)
        {
            if (node[i])
                FreeSubtree(reinterpret_cast<uintptr_t*>(node[i]), level + 1);
        }
    }
    LowLevelAllocator::Free(node, AllocationTable::GetNodeSize(level));
}

// Releases the nodes along a path whose count is 0, deepest first.
void PrunePath(uintptr_t** slots[], uintptr_t* nodes[], int depth, size_t& bookkeeping)
{
    for (int level = depth - 1; level >= 0; --level)
    {
        // Each ancestor's count includes this one, so the first non-zero count means that
        // everything above is in use too.
        if (NodeCount(nodes[level], level) != 0)
            return;
        // Going upwards keeps the parent alive while its slot, which lies inside it, is cleared;
        // at level 0 the slot is m_Root itself.
        FreeNode(nodes[level], level, bookkeeping);
        *slots[level] = nullptr;
    }
}
}

size_t AllocationTable::GetNodeSize(int level)
{
    return size_t(EntryCount(level) + 1) * sizeof(uintptr_t);
}

// Frees only the tree's nodes; the blocks whose addresses are still recorded are left alone.
AllocationTable::~AllocationTable()
{
    if (m_Root)
        FreeSubtree(m_Root, 0);
}

bool AllocationTable::Insert(const void* p, size_t& bookkeeping)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // The index masks would discard higher bits, so 2^47 + x would otherwise be taken for x.
    if (address >> kAddressBits)
        return false;
    uintptr_t** slots[kLevelCount];
    uintptr_t* nodes[kLevelCount];
    uintptr_t** slot = &m_Root;
    for (int level = 0; level < kLevelCount; ++level)
    {
        if (!*slot && !(*slot = NewNode(level, bookkeeping)))
        {
            // Nodes just created for this path still count 0 and are released again, while older
            // ones with entries stay, so a failed insert leaves the tree and the bookkeeping total
            // as they were.
            PrunePath(slots, nodes, level, bookkeeping);
            return false;
        }
        slots[level] = slot;
        nodes[level] = *slot;
        if (level < kInnerLevelCount)
            slot = reinterpret_cast<uintptr_t**>(&(*slot)[EntryIndex(level, address)]);
    }
    uintptr_t& word = nodes[kLevelCount - 1][EntryIndex(kLevelCount - 1, address)];
    // A repeated insert must not raise the counts, or a later erase would leave them above 0 and
    // the nodes would never be pruned.
    if (word & LeafBit(address))
        return true;
    word |= LeafBit(address);
    for (int level = 0; level < kLevelCount; ++level)
        ++NodeCount(nodes[level], level);
    return true;
}

bool AllocationTable::Erase(const void* p, size_t& bookkeeping)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address >> kAddressBits)
        return false;
    uintptr_t** slots[kLevelCount];
    uintptr_t* nodes[kLevelCount];
    uintptr_t** slot = &m_Root;
    for (int level = 0; level < kLevelCount; ++level)
    {
        if (!*slot)
            return false;
        slots[level] = slot;
        nodes[level] = *slot;
        if (level < kInnerLevelCount)
            slot = reinterpret_cast<uintptr_t**>(&(*slot)[EntryIndex(level, address)]);
    }
    uintptr_t& word = nodes[kLevelCount - 1][EntryIndex(kLevelCount - 1, address)];
    if (!(word & LeafBit(address)))
        return false;
    word &= ~LeafBit(address);
    for (int level = 0; level < kLevelCount; ++level)
        --NodeCount(nodes[level], level);
    // Erasing the last pointer releases the whole path, root included; the next insert builds it
    // again.
    PrunePath(slots, nodes, kLevelCount, bookkeeping);
    return true;
}

bool AllocationTable::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address >> kAddressBits)
        return false;
    const uintptr_t* node = m_Root;
    for (int level = 0; level < kInnerLevelCount && node; ++level)
        node = reinterpret_cast<const uintptr_t*>(node[EntryIndex(level, address)]);
    return node && (node[EntryIndex(kLevelCount - 1, address)] & LeafBit(address)) != 0;
}

template<class LLAllocator>
void* VezodDefaultAllocator<LLAllocator>::AddHeaderAndFooter(void* block, size_t size, int align) const
{
    return PaddedBlockHeader::Write(block, size, align);
}

template<class LLAllocator>
bool VezodDefaultAllocator<LLAllocator>::RegisterAllocation(const void* p)
{
    return RegisterAllocation(p, PaddedBlockHeader::GetSize(p));
}

// The overhead goes into both the bookkeeping and the reserved total: a request of 100 bytes adds
// 100 to requested and 100 + kOverheadSize to reserved. A failed insert changes none of the
// totals.
template<class LLAllocator>
bool VezodDefaultAllocator<LLAllocator>::RegisterAllocation(const void* p, size_t size)
{
    AutoLock lock(m_Mutex);
    if (!m_Table.Insert(p, m_BookKeepingMemoryUsage))
        return false;
    m_TotalRequestedBytes += size;
    m_BookKeepingMemoryUsage += kOverheadSize;
    m_TotalReservedBytes += size + kOverheadSize;
    UpdatePeak();
    ++m_NumAllocations;
    return true;
}

template<class LLAllocator>
bool VezodDefaultAllocator<LLAllocator>::RegisterDeallocation(const void* p)
{
    // Held across the lookup, the header read and the erase, so no other thread can unregister the
    // block in between. The overload called below locks m_Mutex again, so the mutex has to be
    // recursive.
    AutoLock lock(m_Mutex);
    if (!m_Table.Contains(p))
        return false;
    return RegisterDeallocation(p, PaddedBlockHeader::GetSize(p));
}

// Uses only the pointer's value: the block may already have moved.
template<class LLAllocator>
bool VezodDefaultAllocator<LLAllocator>::RegisterDeallocation(const void* p, size_t size)
{
    AutoLock lock(m_Mutex);
    if (!m_Table.Erase(p, m_BookKeepingMemoryUsage))
        return false;
    m_TotalRequestedBytes -= size;
    m_BookKeepingMemoryUsage -= kOverheadSize;
    m_TotalReservedBytes -= size + kOverheadSize;
    --m_NumAllocations;
    return true;
}

template<class LLAllocator>
void* VezodDefaultAllocator<LLAllocator>::Allocate(size_t size, int align)
{
    size_t total = 0;
    if (!PaddedBlockHeader::GetSystemBlockSize(size, align, total))
        return nullptr;
    void* block = LLAllocator::Malloc(total);
    if (!block)
        return nullptr;
    void* p = AddHeaderAndFooter(block, size, align);
    if (!RegisterAllocation(p, size))
    {
        LLAllocator::Free(block, total);
        return nullptr;
    }
    return p;
}

template<class LLAllocator>
void VezodDefaultAllocator<LLAllocator>::Deallocate(void* p)
{
    if (!p)
        return;
    // A pointer that is no live block of ours has no header to trust.
    if (!RegisterDeallocation(p))
        return;
    LLAllocator::Free(PaddedBlockHeader::GetSystemBlock(p), 0);
}

template<class LLAllocator>
void* VezodDefaultAllocator<LLAllocator>::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    size_t total = 0;
    // Contains comes before the header reads below, which are only meaningful for a recorded
    // block. Size 0 gets no special treatment here.
    if (!PaddedBlockHeader::GetSystemBlockSize(size, align, total) || !Contains(p))
        return nullptr;
    const size_t oldSize = PaddedBlockHeader::GetSize(p);
    char* oldBlock = static_cast<char*>(PaddedBlockHeader::GetSystemBlock(p));
    const size_t oldOffset = size_t(static_cast<char*>(p) - oldBlock);
    const size_t keep = oldSize < size ? oldSize : size;
    // The system keeps only the first total bytes; a block that sat behind a larger
    // pad than the new alignment allows would lose its tail, so it is copied instead.
    if (oldOffset + keep > total)
        return ReallocateByCopy(p, oldSize, size, align);

    char* block = static_cast<char*>(LLAllocator::Realloc(oldBlock, total, oldOffset + oldSize));
    if (!block)
        return nullptr;
    RegisterDeallocation(p, oldSize);
    // The pad depends on the block's address and the alignment, so the data may need to shift even
    // when the block has not moved.
    const size_t newOffset = PaddedBlockHeader::GetPadCount(block, align) + PaddedBlockHeader::kHeaderSize;
    if (newOffset != oldOffset)
        memmove(block + newOffset, block + oldOffset, keep);
    void* q = AddHeaderAndFooter(block, size, align);
    if (!RegisterAllocation(q, size))
    {
        // Only when the system cannot give the table a node: the block cannot be
        // recorded, so it cannot be handed out.
        LLAllocator::Free(block, total);
        return nullptr;
    }
    return q;
}

// Both blocks exist until the copy is done, so when the allocation fails the old one is still
// recorded and intact.
template<class LLAllocator>
void* VezodDefaultAllocator<LLAllocator>::ReallocateByCopy(void* p, size_t oldSize, size_t size, int align)
{
    void* q = Allocate(size, align);
    if (!q)
        return nullptr;
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

template<class LLAllocator>
bool VezodDefaultAllocator<LLAllocator>::Contains(const void* p) const
{
    AutoLock lock(m_Mutex);
    return m_Table.Contains(p);
}

// Reads the header without consulting the table, so p must be a live block from this allocator.
template<class LLAllocator>
size_t VezodDefaultAllocator<LLAllocator>::GetPtrSize(const void* p) const
{
    return PaddedBlockHeader::GetSize(p);
}

// The member definitions are visible only in this source file, so use with another low-level
// allocator needs its own instantiation here.
template class VezodDefaultAllocator<LowLevelAllocator>;
