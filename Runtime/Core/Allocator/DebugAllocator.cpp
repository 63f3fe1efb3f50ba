#include "Runtime/Core/Allocator/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

// Header, 12 bytes below every pointer P: the requested size, the offset of P from
// the start of its mapping (16 bits), the mapping size minus the requested size
// (16 bits), and the tag with the placement in bit 0 (1: against the end).
struct DebugAllocator::Header
{
    uint32_t size;
    uint16_t offset;
    uint16_t slack;
    uint32_t tag;
};

namespace
{
constexpr uint32_t kPlacedAtEnd = 1;
constexpr uint32_t kTagMask = ~0xFu;
constexpr uint64_t kMaxField16 = 0xFFFF;
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize((size_t)getpagesize())
    , m_AllocationCounter(1)
{
}

DebugAllocator::Header* DebugAllocator::HeaderOf(const void* p)
{
    static_assert(sizeof(Header) == kHeaderSize, "header layout");
    return (Header*)((char*)p - kHeaderSize);
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    if (align < 1)
        align = 1;
    const uint64_t page = m_PageSize;
    const uint64_t span = (uint64_t)size + align + (kHeaderSize - 1);
    const uint64_t mappingSize = span / page * page + 3 * page;
    // The header's 16-bit fields bound the placement; a block they cannot describe
    // could never be unmapped correctly.
    if (size > 0xFFFFFFFFu || mappingSize - size > kMaxField16)
    {
        ErrorString("DebugAllocator: the block cannot be described by its header (size or alignment too large)");
        return nullptr;
    }
    void* mapped = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* start = (char*)mapped;
    madvise(start, mappingSize, MADV_WILLNEED);

    const bool atEnd = (m_AllocationCounter.fetch_add(1) + 1) & 1;
    uintptr_t p;
    if (atEnd)
        p = ((uintptr_t)start + mappingSize - page - size) / align * align;  // last byte touches the guard page
    else
        p = ((uintptr_t)start + page + align - 1) / align * align;  // one page in (raised when the alignment exceeds a page)
    Header* header = HeaderOf((void*)p);
    header->size = (uint32_t)size;
    header->offset = (uint16_t)(p - (uintptr_t)start);
    header->slack = (uint16_t)(mappingSize - size);
    header->tag = kTag | (atEnd ? kPlacedAtEnd : 0);
    RegisterAllocation(header);

    // The first page holds the header of a start-placed block: readable, not writable.
    mprotect(start, page, PROT_READ);
    mprotect(start + mappingSize - page, page, PROT_NONE);
    return (void*)p;
}

void DebugAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    Header* header = HeaderOf(p);
    if ((header->tag & kTagMask) != kTag)
    {
        ErrorString("DebugAllocator: ignoring the free of a block it does not hold");
        return;
    }
    char* start = GetMappingStart(p);
    const size_t mappingSize = GetMappingSize(p);
    RegisterDeallocation(header);
    // The mapping is kept (and made inaccessible) so every later use faults.
    madvise(start, mappingSize, MADV_DONTNEED);
    mprotect(start, mappingSize, PROT_NONE);
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    void* moved = Allocate(size, align);
    if (!p || !moved)
        return moved;
    const size_t oldSize = GetPtrSize(p);
    memcpy(moved, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return moved;
}

bool DebugAllocator::Contains(const void* p) const
{
    return (HeaderOf(p)->tag & kTagMask) == kTag;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    return HeaderOf(p)->size;
}

char* DebugAllocator::GetMappingStart(const void* p) const
{
    return (char*)p - HeaderOf(p)->offset;
}

size_t DebugAllocator::GetMappingSize(const void* p) const
{
    const Header* header = HeaderOf(p);
    return (size_t)header->slack + header->size;
}

void DebugAllocator::RegisterAllocation(const Header* header)
{
    AutoLock lock(m_Mutex);
    const size_t mappingSize = (size_t)header->slack + header->size;
    m_TotalRequestedBytes += header->size;
    m_BookKeepingMemoryUsage += header->slack;
    m_TotalReservedBytes += mappingSize;
    UpdatePeak();
    m_NumAllocations++;
}

void DebugAllocator::RegisterDeallocation(const Header* header)
{
    AutoLock lock(m_Mutex);
    const size_t mappingSize = (size_t)header->slack + header->size;
    m_TotalRequestedBytes -= header->size;
    m_BookKeepingMemoryUsage -= header->slack;
    m_TotalReservedBytes -= mappingSize;
    m_NumAllocations--;
}
