#include "Runtime/Core/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Below every pointer handed out from the block: the previous top and the
// requested size × 2 with bit 0 set once freed. A pointer plus a 32-bit word is 12
// bytes on 64-bit; it is padded to 16 so the header space at the usual alignment of
// 16 is unchanged and the pointer field stays aligned.
struct StackAllocator::Header
{
    char* previousTop;
    uint32_t sizeWord;
    uint32_t unused;
};
static_assert(sizeof(void*) != 8 || sizeof(StackAllocator::Header) == 16, "header layout");

namespace
{
constexpr size_t kStackHeaderSize = 16;
constexpr uint32_t kFreedBit = 1;
constexpr uint64_t kMegabyte = 1024 * 1024;
// The size word keeps size × 2 in 32 bits and the block size is 32 bits, so no
// block allocation may reach 2 GiB and the block never grows past 2 GiB.
constexpr uint64_t kMaxBlockSize = 2048 * kMegabyte;
constexpr size_t kMaxBlockAllocation = 0x7FFFFFFF;

inline uint64_t RoundUp(uint64_t value, uint64_t align) { return (value + align - 1) / align * align; }

// The header holds a pointer, so block starts are kept at least pointer-aligned.
inline size_t StackAlign(int align) { return align < 8 ? 8 : (size_t)align; }

// The overflow allocator is asked for at least the manager's minimum alignment.
inline int OverflowAlign(int align) { return align <= 16 ? 16 : (int)RoundUp((uint64_t)align, 16); }

inline size_t ClampBlockSize(size_t size) { return size > kMaxBlockSize ? (size_t)kMaxBlockSize : size; }
}

StackAllocator::StackAllocator(size_t blockSize, const char* name, BaseAllocator* overflow)
    : BaseAllocator(name)
    , m_Block(nullptr)
    , m_BlockSize(0)
    , m_Top(nullptr)
    , m_ShortFall(0)
    , m_PeakShortFall(0)
    , m_Overflow(overflow)
{
    blockSize = ClampBlockSize(blockSize);
    m_Block = blockSize ? (char*)MemoryManager::LowLevelAllocate(blockSize) : nullptr;
    // Without a block every request goes to the overflow allocator.
    m_BlockSize = m_Block ? (uint32_t)blockSize : 0;
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

StackAllocator::Header* StackAllocator::HeaderOf(const void* p)
{
    return (Header*)((char*)p - kStackHeaderSize);
}

size_t StackAllocator::GetBlockPtrSize(const void* p)
{
    return HeaderOf(p)->sizeWord >> 1;
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return m_Overflow ? m_Overflow : GetMemoryManager().GetAllocator(kMemTempJobAlloc);
}

bool StackAllocator::InBlock(const void* p) const
{
    const char* c = (const char*)p;
    return m_Block && c >= m_Block && c < m_Block + m_BlockSize;
}

char* StackAllocator::FreeTop() const
{
    return m_Top ? m_Top + GetBlockPtrSize(m_Top) : m_Block;
}

size_t StackAllocator::HeaderSpace(int align) const
{
    return (size_t)RoundUp(kStackHeaderSize, StackAlign(align));
}

void* StackAllocator::Allocate(size_t size, int align)
{
    const size_t a = StackAlign(align);
    const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
    const uintptr_t start = (uintptr_t)RoundUp((uintptr_t)FreeTop(), a);
    if (size <= kMaxBlockAllocation && m_Block && start < blockEnd
        && blockEnd - start >= RoundUp((uint64_t)size + HeaderSpace(align), a))
    {
        char* p = (char*)start + HeaderSpace(align);
        Header* header = HeaderOf(p);
        header->previousTop = m_Top;
        header->sizeWord = (uint32_t)(size * 2);
        m_Top = p;
        m_TotalRequestedBytes += size;
        m_BookKeepingMemoryUsage += kStackHeaderSize;
        UpdatePeak();
        m_NumAllocations++;
        return p;
    }
    return AllocateOverflow(size, align);
}

void* StackAllocator::AllocateOverflow(size_t size, int align)
{
    BaseAllocator* overflow = GetOverflowAllocator();
    if (!overflow)
        return nullptr;
    void* p = overflow->Allocate(size, OverflowAlign(align));
    if (p)
        UpdateShortFall((int64_t)overflow->GetPtrSize(p));
    return p;
}

void StackAllocator::ReleaseBlockAllocation(char* p)
{
    Header* header = HeaderOf(p);
    m_TotalRequestedBytes -= header->sizeWord >> 1;
    m_BookKeepingMemoryUsage -= kStackHeaderSize;
    m_NumAllocations--;
    header->sizeWord |= kFreedBit;
}

bool StackAllocator::IsLiveBlockAllocation(const char* p) const
{
    // Everything live lies at or below the top; a pointer above it, or any pointer
    // while the stack is empty, is a stale or doubly freed one.
    return m_Top && p <= m_Top && !(HeaderOf(p)->sizeWord & kFreedBit);
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    char* c = (char*)p;
    if (InBlock(c))
    {
        if (!IsLiveBlockAllocation(c))
        {
            // Freeing it again would corrupt the statistics or pop live blocks.
            ErrorString("StackAllocator: ignoring the free of a block that is not live");
            return true;
        }
        ReleaseBlockAllocation(c);
        if (c == m_Top)
        {
            // Pop the top and every freed block directly below it.
            char* top = m_Top;
            do
                top = HeaderOf(top)->previousTop;
            while (top && (HeaderOf(top)->sizeWord & kFreedBit));
            m_Top = top;
        }
        return true;
    }
    // Every other pointer is one of the overflow blocks.
    BaseAllocator* overflow = GetOverflowAllocator();
    if (!overflow)
        return false;
    UpdateShortFall(-(int64_t)overflow->GetPtrSize(p));
    overflow->Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    char* c = (char*)p;
    if (!InBlock(c))
        return ReallocateOverflow(p, size, align);
    if (!IsLiveBlockAllocation(c))
    {
        ErrorString("StackAllocator: cannot reallocate a block that is not live");
        return nullptr;
    }
    Header* header = HeaderOf(c);
    const size_t oldSize = header->sizeWord >> 1;
    const size_t a = StackAlign(align);
    const bool aligned = (uintptr_t)c % a == 0;
    if (aligned && (c == m_Top || size <= oldSize) && oldSize + FreeAboveTop(a) > size)
    {
        header->sizeWord = (uint32_t)(size * 2) | (header->sizeWord & kFreedBit);
        m_TotalRequestedBytes = m_TotalRequestedBytes - oldSize + size;
        UpdatePeak();
        return p;
    }
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    TryDeallocate(p);
    return moved;
}

size_t StackAllocator::FreeAboveTop(size_t align) const
{
    const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
    const uintptr_t start = (uintptr_t)RoundUp((uintptr_t)FreeTop(), align);
    return start < blockEnd ? blockEnd - start : 0;
}

void* StackAllocator::ReallocateOverflow(void* p, size_t size, int align)
{
    BaseAllocator* overflow = GetOverflowAllocator();
    if (!overflow)
        return nullptr;
    const size_t oldSize = overflow->GetPtrSize(p);
    void* moved = overflow->Reallocate(p, size, OverflowAlign(align));
    if (moved)
        UpdateShortFall((int64_t)overflow->GetPtrSize(moved) - (int64_t)oldSize);
    return moved;
}

bool StackAllocator::Contains(const void* p) const
{
    if (m_Top && (p == m_Top || InBlock(p)))
        return true;
    return IsOverflowAllocation(p);
}

bool StackAllocator::IsOverflowAllocation(const void* p) const
{
    BaseAllocator* overflow = GetOverflowAllocator();
    return overflow && overflow->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return GetBlockPtrSize(p);
    // An overflow block carries the overflow allocator's header, not ours.
    BaseAllocator* overflow = GetOverflowAllocator();
    return overflow ? overflow->GetPtrSize(p) : 0;
}

void StackAllocator::FrameMaintenance(bool)
{
    ManageSize();
}

void StackAllocator::UpdateShortFall(int64_t delta)
{
    m_ShortFall += delta;
    if (m_ShortFall > m_PeakShortFall)
        m_PeakShortFall = m_ShortFall;
}

void StackAllocator::SetBlockSize(size_t size)
{
    if (m_Top)
    {
        // Moving the block would leave every live allocation dangling.
        ErrorString("StackAllocator: the block size cannot change while the stack holds allocations");
        return;
    }
    size = ClampBlockSize(size);
    if (size == 0)
    {
        MemoryManager::LowLevelFree(m_Block, m_BlockSize);
        m_Block = nullptr;
    }
    else
    {
        char* block = (char*)MemoryManager::LowLevelReallocate(m_Block, size, m_BlockSize);
        if (!block)
            return;  // the old block stays
        m_Block = block;
    }
    m_BlockSize = (uint32_t)size;
    m_TotalReservedBytes = size;
}

size_t StackAllocator::RegrowSize(size_t blockSize, int64_t peakShortFall)
{
    // Powers of two up to 2 MB, then 1 MB steps: large stacks grow by a bounded amount.
    const uint64_t needed = (uint64_t)blockSize + (uint64_t)peakShortFall;
    uint64_t size = 1;
    while (size < needed && size < kMaxBlockSize)
        size = size <= kMegabyte ? size * 2 : size + kMegabyte;
    return (size_t)(size < kMaxBlockSize ? size : kMaxBlockSize);
}

void StackAllocator::ManageSize()
{
    if (m_Top || m_ShortFall != 0 || m_PeakShortFall <= 0)
        return;
    const size_t newSize = RegrowSize(m_BlockSize, m_PeakShortFall);
    if (newSize > m_BlockSize)
    {
        // The new block is taken before the old one goes, so a refusal keeps a
        // working stack (the regrow is tried again at the next maintenance).
        char* block = (char*)MemoryManager::LowLevelAllocate(newSize);
        if (!block)
            return;
        MemoryManager::LowLevelFree(m_Block, m_BlockSize);
        m_Block = block;
        m_BlockSize = (uint32_t)newSize;
        m_TotalReservedBytes = newSize;
    }
    m_ShortFall = 0;
    m_PeakShortFall = 0;
}
