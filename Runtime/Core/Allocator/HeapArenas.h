// What a locked heap needs to spread the threads that use it over arenas of its own:
//  - every thread takes a slot, the same in every heap, the first time it uses a
//    locked heap: a slot of its own while one is free, afterwards the slot the fewest
//    threads share. A heap's arena N serves the threads of slot N;
//  - the lock of an arena, which its threads take on every operation; other threads
//    take it only where they cannot hand their work to the arena's threads;
//  - the list of locked heaps, which a thread visits as it ends (also a thread the
//    engine did not start), so that the frees it left queued are carried out. The
//    blocks it still holds stay in its arena, which goes to the next thread that
//    takes the slot; until then whoever frees one of them takes the arena's lock.
#pragma once

#include <atomic>

class BaseAllocator;

namespace HeapArenaSlots
{
    constexpr int kCount = 16;

    // The calling thread's slot, taken on first use.
    int Acquire();
    // The calling thread's slot, or -1 when it has taken none.
    int Peek();
    // Whether any live thread holds the slot.
    bool HasThreads(int slot);
}

// An arena's lock: one compare-and-swap to take it and a plain store to release it.
// Its own threads take it on every operation and others rarely, so it is almost
// never contended; a thread that finds it held spins briefly, then yields until it is
// free. (A lock that puts waiters to sleep needs a second atomic operation in every
// release to learn whether anybody sleeps, which cost an eighth of an 8-thread run's
// time.) Not recursive: no heap operation takes its arena's lock twice.
class HeapArenaLock
{
public:
    void Lock()
    {
        int expected = 0;
        if (__builtin_expect(m_Held.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed), 1))
            return;
        LockContended();
    }
    bool TryLock()
    {
        int expected = 0;
        return m_Held.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void Unlock() { m_Held.store(0, std::memory_order_release); }

private:
    void LockContended();

    std::atomic<int> m_Held{0};
};

class HeapArenaLockGuard
{
public:
    HeapArenaLockGuard(HeapArenaLock& lock, bool take) : m_Lock(take ? &lock : nullptr)
    {
        if (m_Lock)
            m_Lock->Lock();
    }
    ~HeapArenaLockGuard()
    {
        if (m_Lock)
            m_Lock->Unlock();
    }
    HeapArenaLockGuard(const HeapArenaLockGuard&) = delete;
    HeapArenaLockGuard& operator=(const HeapArenaLockGuard&) = delete;

private:
    HeapArenaLock* m_Lock;
};

namespace LockedHeapRegistry
{
    // A thread that ends runs ThreadCleanup on every registered heap, then gives its
    // slot back.
    void Add(BaseAllocator* heap);
    void Remove(BaseAllocator* heap);
}
