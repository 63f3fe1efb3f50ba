#include "Runtime/Core/Allocator/HeapArenas.h"

#include <sched.h>

#include <new>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// An arena's lock is held for one pool operation at a time, far shorter than putting
// the waiting thread to sleep and waking it again: spin briefly first.
constexpr int kLockSpins = 100;

std::atomic<int> s_SlotThreads[HeapArenaSlots::kCount];

struct SlotLockTag;
struct RegistryLockTag;

// Zero-initialised thread storage with no constructor: the heap paths read it with
// one thread-relative load. slot is the slot + 1 (0: none taken yet).
struct ThreadSlot
{
    int slot;
    // The thread's exit hook ran: the slot is given back, and the thread (still
    // running its last destructors) uses the arena without holding the slot.
    bool released;
    bool hooked;
};
thread_local ThreadSlot t_Slot;

// The locked heaps, in a fixed array: the registry must not allocate from the heaps
// it lists. Heaps beyond its size are simply not visited at thread end (their queued
// frees are then carried out at the next operation on the arena or at frame
// maintenance).
constexpr int kMaxRegisteredHeaps = 256;
BaseAllocator* s_Heaps[kMaxRegisteredHeaps];
int s_HeapCount = 0;

struct ThreadExitHook
{
    ~ThreadExitHook();
};
thread_local ThreadExitHook t_ExitHook;

ThreadExitHook::~ThreadExitHook()
{
    {
        AutoLock lock(ImmortalMutex<RegistryLockTag>());
        for (int i = 0; i < s_HeapCount; ++i)
            s_Heaps[i]->ThreadCleanup();
    }
    if (t_Slot.slot > 0 && !t_Slot.released)
    {
        t_Slot.released = true;
        s_SlotThreads[t_Slot.slot - 1].fetch_sub(1, std::memory_order_acq_rel);
    }
}

__attribute__((noinline)) int TakeSlot()
{
    int chosen = 0;
    {
        AutoLock lock(ImmortalMutex<SlotLockTag>());
        int fewest = s_SlotThreads[0].load(std::memory_order_relaxed);
        for (int i = 1; i < HeapArenaSlots::kCount && fewest > 0; ++i)
        {
            const int threads = s_SlotThreads[i].load(std::memory_order_relaxed);
            if (threads < fewest)
            {
                fewest = threads;
                chosen = i;
            }
        }
        s_SlotThreads[chosen].fetch_add(1, std::memory_order_acq_rel);
    }
    t_Slot.slot = chosen + 1;
    if (!t_Slot.hooked)
    {
        // Touching the hook registers its destructor for this thread's exit.
        t_Slot.hooked = true;
        static_cast<void>(&t_ExitHook);
    }
    return chosen;
}
}

int HeapArenaSlots::Acquire()
{
    if (__builtin_expect(t_Slot.slot > 0, 1))
        return t_Slot.slot - 1;
    return TakeSlot();
}

int HeapArenaSlots::Peek()
{
    return t_Slot.slot - 1;
}

bool HeapArenaSlots::HasThreads(int slot)
{
    return s_SlotThreads[slot].load(std::memory_order_acquire) > 0;
}

void HeapArenaLock::LockContended()
{
    for (int attempt = 0;; ++attempt)
    {
        int expected = 0;
        if (m_Held.load(std::memory_order_relaxed) == 0 &&
            m_Held.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // The holder runs one pool operation: spin for about that long, then let it
        // run (it may have been preempted).
        if (attempt < kLockSpins)
            __builtin_ia32_pause();
        else
            sched_yield();
    }
}

void LockedHeapRegistry::Add(BaseAllocator* heap)
{
    AutoLock lock(ImmortalMutex<RegistryLockTag>());
    if (s_HeapCount < kMaxRegisteredHeaps)
        s_Heaps[s_HeapCount++] = heap;
}

void LockedHeapRegistry::Remove(BaseAllocator* heap)
{
    AutoLock lock(ImmortalMutex<RegistryLockTag>());
    for (int i = 0; i < s_HeapCount; ++i)
    {
        if (s_Heaps[i] == heap)
        {
            s_Heaps[i] = s_Heaps[--s_HeapCount];
            return;
        }
    }
}
