#include "Runtime/Core/Allocator/TLSAllocator.h"

#include <atomic>
#include <new>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// The calling thread's stack allocator. One slot per thread for the whole process,
// which is why only one TLSAllocator instance is meaningful.
thread_local StackAllocator* s_UniqueThreadAllocator = nullptr;

std::atomic<int> s_NumberOfInstances(0);

// Guards every instance's table. Built on first use and never destroyed: threads
// may clean up while static destructors run.
Mutex& AllocatorTableLock()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}
}

TLSAllocator::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    if (s_NumberOfInstances.fetch_add(1) > 0)
        DebugStringToFile("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, __FILE__, __LINE__, kError);
    for (StackAllocator*& entry : m_ThreadTempAllocators)
        entry = nullptr;
}

TLSAllocator::~TLSAllocator()
{
    s_NumberOfInstances.fetch_sub(1);
}

StackAllocator* TLSAllocator::GetCurrentAllocator() const
{
    return s_UniqueThreadAllocator;
}

bool TLSAllocator::IsAssigned() const
{
    return s_UniqueThreadAllocator != nullptr;
}

void TLSAllocator::ThreadInitialize(BaseAllocator* allocator)
{
    StackAllocator* stack = static_cast<StackAllocator*>(allocator);
    s_UniqueThreadAllocator = stack;
    AutoLock lock(AllocatorTableLock());
    // With every entry taken the thread still uses its allocator; it is only
    // missing from the statistics.
    for (StackAllocator*& entry : m_ThreadTempAllocators)
    {
        if (!entry)
        {
            entry = stack;
            return;
        }
    }
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* stack = s_UniqueThreadAllocator;
    s_UniqueThreadAllocator = nullptr;
    if (!stack)
        return;
    AutoLock lock(AllocatorTableLock());
    for (StackAllocator*& entry : m_ThreadTempAllocators)
    {
        if (entry == stack)
            entry = nullptr;
    }
    VEZOD_DELETE(stack, kMemManager);
}

void* TLSAllocator::Allocate(size_t size, int align)
{
    StackAllocator* stack = GetCurrentAllocator();
    return stack ? stack->Allocate(size, align) : nullptr;
}

void* TLSAllocator::Reallocate(void* p, size_t size, int align)
{
    StackAllocator* stack = GetCurrentAllocator();
    return stack ? stack->Reallocate(p, size, align) : nullptr;
}

void TLSAllocator::Deallocate(void* p)
{
    if (StackAllocator* stack = GetCurrentAllocator())
        stack->TryDeallocate(p);
}

bool TLSAllocator::TryDeallocate(void* p)
{
    StackAllocator* stack = GetCurrentAllocator();
    return stack && stack->TryDeallocate(p);
}

bool TLSAllocator::Contains(const void* p) const
{
    StackAllocator* stack = GetCurrentAllocator();
    return stack && stack->Contains(p);
}

size_t TLSAllocator::GetPtrSize(const void* p) const
{
    // The thread's stack allocator also knows the size of its overflow blocks,
    // which carry another header.
    if (StackAllocator* stack = GetCurrentAllocator())
        return stack->GetPtrSize(p);
    return StackAllocator::GetBlockPtrSize(p);
}

void TLSAllocator::FrameMaintenance(bool cleanup)
{
    if (StackAllocator* stack = GetCurrentAllocator())
        stack->FrameMaintenance(cleanup);
}

// The sums hold the table lock: a thread ending at the same time destroys its
// allocator, and reading it afterwards would touch freed memory.
size_t TLSAllocator::SumOverThreads(size_t (BaseAllocator::*statistic)() const) const
{
    AutoLock lock(AllocatorTableLock());
    size_t total = 0;
    for (StackAllocator* entry : m_ThreadTempAllocators)
    {
        if (entry)
            total += (entry->*statistic)();
    }
    return total;
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    return SumOverThreads(&BaseAllocator::GetAllocatedMemorySize);
}

size_t TLSAllocator::GetReservedMemorySize() const
{
    return SumOverThreads(&BaseAllocator::GetReservedMemorySize);
}

size_t TLSAllocator::GetBookKeepingMemorySize() const
{
    return SumOverThreads(&BaseAllocator::GetBookKeepingMemorySize);
}
