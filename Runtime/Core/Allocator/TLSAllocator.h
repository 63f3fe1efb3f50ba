// The one allocator object the memory manager sees for the temporary label: it
// forwards each call to the calling thread's stack allocator, found through a
// thread-local slot, and keeps a table of every thread's stack allocator so the
// statistics can be summed over threads.
#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/BaseAllocator.h"

class StackAllocator;

class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreadAllocators = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;
    TLSAllocator(const TLSAllocator&) = delete;
    TLSAllocator& operator=(const TLSAllocator&) = delete;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds allocator (a StackAllocator) to the calling thread and records it.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds the calling thread's stack allocator, destroys it and frees it under
    // label Manager (it must have been made with VEZOD_NEW under that label).
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    StackAllocator* GetCurrentAllocator() const;

private:
    size_t SumOverThreads(size_t (BaseAllocator::*statistic)() const) const;

    StackAllocator* m_ThreadTempAllocators[kMaxThreadAllocators];
};
