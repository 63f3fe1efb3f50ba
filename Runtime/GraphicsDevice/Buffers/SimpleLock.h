// A lock for short critical sections with rare contention: an atomic counter
// decides, and only a contended lock waits on the semaphore. Not recursive.
#pragma once

#include <atomic>

#include "Runtime/Core/Threads/PlatformSemaphore.h"

class SimpleLock
{
public:
    // Made as a static object: its semaphore exists before any code can lock it.
    SimpleLock() { m_Semaphore.Create(); }
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) != 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) != 1)
            m_Semaphore.Signal();
    }

    // BasicLockable, for std::lock_guard.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::atomic<int> m_Count{0};
    PlatformSemaphore m_Semaphore;
};
