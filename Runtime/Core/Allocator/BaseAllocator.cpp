#include "Runtime/Core/Allocator/BaseAllocator.h"

namespace
{
// Identifiers come from a process-wide counter; the first allocator built gets 17.
std::atomic<int> s_AllocatorIdentifierCounter(16);
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(++s_AllocatorIdentifierCounter)
    , m_NumAllocations(0)
    , m_TotalRequestedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakRequestedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}
