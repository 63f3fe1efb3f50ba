// The general-purpose allocator of the engine's main labels: the main thread
// allocates from a heap of its own without locking, every other thread from a
// locked shared heap (which spreads them over arenas of its own, see
// DynamicHeapAllocator.h), and small requests go to the lock-free bucket allocator.
// A worker's free of a main-heap block is deferred to the main thread.
#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class BucketAllocator;

// Blocks of the main heap freed by other threads, waiting for the main thread.
class DelayedPointerDeletionManager
{
public:
    // mainHeap frees the pending blocks; sharedHeap holds the pending array itself.
    DelayedPointerDeletionManager(BaseAllocator* mainHeap, BaseAllocator* sharedHeap);
    ~DelayedPointerDeletionManager();
    DelayedPointerDeletionManager(const DelayedPointerDeletionManager&) = delete;
    DelayedPointerDeletionManager& operator=(const DelayedPointerDeletionManager&) = delete;

    // Any thread. False when the pending array could not grow (the block is then not queued).
    bool AddPointerToMainThreadDealloc(void* ptr);
    // Main thread: frees every pending block in the order queued.
    void CleanupPendingMainThreadPointers();
    // Releases the pending array (capacity 0).
    void DeallocateLocalMemory();
    // Read without the lock: lets the main thread skip it when nothing is pending.
    bool HasPending() const { return m_HasPending.load(std::memory_order_acquire) != 0; }
    uint32_t GetPendingCount() const { return m_Count; }

private:
    bool GrowPendingBuffer();

    void** m_Pending;
    uint32_t m_Count;
    uint32_t m_Capacity;
    std::atomic<int> m_HasPending;
    BaseAllocator* m_MainHeap;
    BaseAllocator* m_SharedHeap;
    Mutex m_Mutex;
};

class DualThreadAllocator : public BaseAllocator
{
public:
    // The heaps (DynamicHeapAllocators: main unlocked, shared locked) and the bucket
    // allocator (may be null) belong to the caller and must outlive this allocator.
    DualThreadAllocator(const char* name, BucketAllocator* bucket, BaseAllocator* mainHeap,
                        BaseAllocator* sharedHeap);
    // The heaps and the bucket allocator have owners of their own; only the pending
    // list is this allocator's.
    ~DualThreadAllocator() override;
    DualThreadAllocator(const DualThreadAllocator&) = delete;
    DualThreadAllocator& operator=(const DualThreadAllocator&) = delete;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The parts after the bucket allocator: what Allocate and TryDeallocate do when the
    // bucket allocator has no item or does not hold the block. The memory manager
    // asks the bucket allocator itself and then calls these, without a virtual call.
    void* AllocateFromHeaps(size_t size, int align);
    bool TryDeallocateFromHeaps(void* p);

    // The heap of the calling thread: the main heap on the main thread, else the shared heap.
    BaseAllocator* GetCurrentAllocator() const;
    BaseAllocator* GetMainHeap() const { return m_MainHeap; }
    BaseAllocator* GetSharedHeap() const { return m_SharedHeap; }
    BucketAllocator* GetBucketAllocator() const { return m_BucketAllocator; }
    // Null until the first cross-thread free of a main-heap block.
    DelayedPointerDeletionManager* GetDelayedDeletionManager() const
    {
        return m_DelayedDeletion.load(std::memory_order_acquire);
    }
    DelayedPointerDeletionManager* CreateDelayedDeletionManager();

private:
    BaseAllocator* GetOtherAllocator() const;
    bool IsBucketBlock(const void* p) const;
    void FreePendingOnMainThread();

    BucketAllocator* m_BucketAllocator;
    BaseAllocator* m_MainHeap;
    BaseAllocator* m_SharedHeap;
    std::atomic<DelayedPointerDeletionManager*> m_DelayedDeletion;
};
