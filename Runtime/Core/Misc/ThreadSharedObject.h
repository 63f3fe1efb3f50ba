// Base of reference-counted objects shared between threads: the count starts at 1 and
// changes by atomic adds; the holder that brings it to 0 destroys the object and frees
// it under the label it was allocated with.
#pragma once

#include <atomic>

#include "Runtime/Core/Memory/MemoryMacros.h"

class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_RefCount(1), m_Label(label) {}
    virtual ~ThreadSharedObject() {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            MemLabelId label = m_Label;
            this->~ThreadSharedObject();
            free_alloc_internal(this, label);
        }
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // Whether the caller holds the only reference. Acquire, so that what other
    // holders read before they released their references happens before the
    // caller's changes to the object.
    bool IsUniquelyOwned() const { return m_RefCount.load(std::memory_order_acquire) == 1; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    std::atomic<int> m_RefCount;
    MemLabelId m_Label;
};
