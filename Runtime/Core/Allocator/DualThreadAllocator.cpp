#include "Runtime/Core/Allocator/DualThreadAllocator.h"

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include <cstring>
#include <new>

// Guards the creation of every dual-thread allocator's pending list. Built by a
// static constructor and never destroyed: the allocators outlive the static
// destructors of the process.
alignas(Mutex) static unsigned char s_CreateLockStorage[sizeof(Mutex)];
static Mutex& g_CreateDelayedDeletionManagerLock = *new (s_CreateLockStorage) Mutex();

namespace
{
    const uint32_t kMinPendingCapacity = 128;
}

// ---------------------------------------------------------------------------
// DelayedPointerDeletionManager

DelayedPointerDeletionManager::DelayedPointerDeletionManager(BaseAllocator* mainHeap, BaseAllocator* sharedHeap)
    : m_Pending(nullptr), m_Count(0), m_Capacity(0), m_HasPending(0), m_MainHeap(mainHeap), m_SharedHeap(sharedHeap)
{
}

DelayedPointerDeletionManager::~DelayedPointerDeletionManager()
{
    AutoLock lock(m_Mutex);
    m_SharedHeap->Deallocate(m_Pending);
}

bool DelayedPointerDeletionManager::GrowPendingBuffer()
{
    const uint32_t capacity = m_Capacity * 2 > kMinPendingCapacity ? m_Capacity * 2 : kMinPendingCapacity;
    void** grown = static_cast<void**>(m_SharedHeap->Reallocate(m_Pending, capacity * sizeof(void*), 16));
    if (!grown)
        return false;
    m_Pending = grown;
    m_Capacity = capacity;
    return true;
}

bool DelayedPointerDeletionManager::AddPointerToMainThreadDealloc(void* ptr)
{
    AutoLock lock(m_Mutex);
    if (m_Count + 1 > m_Capacity && !GrowPendingBuffer())
        return false;
    m_Pending[m_Count++] = ptr;
    m_HasPending.store(1, std::memory_order_release);
    return true;
}

void DelayedPointerDeletionManager::CleanupPendingMainThreadPointers()
{
    if (!HasPending())
        return;
    AutoLock lock(m_Mutex);
    m_HasPending.store(0, std::memory_order_relaxed);
    for (uint32_t i = 0; i < m_Count; ++i)
        m_MainHeap->Deallocate(m_Pending[i]);
    m_Count = 0;
}

void DelayedPointerDeletionManager::DeallocateLocalMemory()
{
    AutoLock lock(m_Mutex);
    // A block queued since the last cleanup keeps the array: dropping it would leak it.
    if (m_Count > 0)
        return;
    m_SharedHeap->Deallocate(m_Pending);
    m_Pending = nullptr;
    m_Capacity = 0;
}

// ---------------------------------------------------------------------------
// DualThreadAllocator

DualThreadAllocator::DualThreadAllocator(const char* name, BucketAllocator* bucket, BaseAllocator* mainHeap,
                                         BaseAllocator* sharedHeap)
    : BaseAllocator(name), m_BucketAllocator(bucket), m_MainHeap(mainHeap), m_SharedHeap(sharedHeap),
      m_DelayedDeletion(nullptr)
{
}

DualThreadAllocator::~DualThreadAllocator()
{
    // The memory manager runs ThreadCleanup first; this only catches an owner that did not.
    ThreadCleanup();
}

BaseAllocator* DualThreadAllocator::GetCurrentAllocator() const
{
    return CurrentThread::IsMainThread() ? m_MainHeap : m_SharedHeap;
}

BaseAllocator* DualThreadAllocator::GetOtherAllocator() const
{
    return CurrentThread::IsMainThread() ? m_SharedHeap : m_MainHeap;
}

bool DualThreadAllocator::IsBucketBlock(const void* p) const
{
    return m_BucketAllocator && m_BucketAllocator->Contains(p);
}

void DualThreadAllocator::FreePendingOnMainThread()
{
    DelayedPointerDeletionManager* manager = GetDelayedDeletionManager();
    if (manager && manager->HasPending())
        manager->CleanupPendingMainThreadPointers();
}

void* DualThreadAllocator::Allocate(size_t size, int align)
{
    if (m_BucketAllocator && align <= 16 && size <= m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* block = m_BucketAllocator->Allocate(size, align))
            return block;
    }
    return AllocateFromHeaps(size, align);
}

void* DualThreadAllocator::AllocateFromHeaps(size_t size, int align)
{
    if (CurrentThread::IsMainThread())
    {
        FreePendingOnMainThread();
        return m_MainHeap->Allocate(size, align);
    }
    return m_SharedHeap->Allocate(size, align);
}

DelayedPointerDeletionManager* DualThreadAllocator::CreateDelayedDeletionManager()
{
    if (DelayedPointerDeletionManager* manager = GetDelayedDeletionManager())
        return manager;
    AutoLock lock(g_CreateDelayedDeletionManagerLock);
    DelayedPointerDeletionManager* manager = GetDelayedDeletionManager();
    if (!manager)
    {
        manager = VEZOD_NEW_ALIGNED(DelayedPointerDeletionManager, kMemManager, 16)(m_MainHeap, m_SharedHeap);
        m_DelayedDeletion.store(manager, std::memory_order_release);
    }
    return manager;
}

bool DualThreadAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    // A pointer inside the bucket allocator's memory is its business (one lookup).
    if (m_BucketAllocator && m_BucketAllocator->TryDeallocate(p))
        return true;
    return TryDeallocateFromHeaps(p);
}

bool DualThreadAllocator::TryDeallocateFromHeaps(void* p)
{
    if (CurrentThread::IsMainThread())
        return m_MainHeap->TryDeallocate(p) || m_SharedHeap->TryDeallocate(p);
    if (m_SharedHeap->TryDeallocate(p))
        return true;
    // Only the main thread may touch the main heap, so its blocks wait for it. A block
    // the main heap does not own is refused here, so that the caller finds the
    // allocator that owns it instead of queueing a free that would never happen.
    if (!m_MainHeap->Contains(p))
        return false;
    DelayedPointerDeletionManager* manager = CreateDelayedDeletionManager();
    if (!manager || !manager->AddPointerToMainThreadDealloc(p))
        ErrorString("DualThreadAllocator: out of memory while deferring a free to the main thread; the block is kept");
    return true;
}

void DualThreadAllocator::Deallocate(void* p)
{
    if (!TryDeallocate(p))
        ErrorString("DualThreadAllocator: refusing to free a block that neither of its heaps owns");
}

void* DualThreadAllocator::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    const size_t bucketSize = m_BucketAllocator ? m_BucketAllocator->GetPtrSize(p) : 0;
    if (bucketSize != 0)
    {
        if (align <= 16 && size <= m_BucketAllocator->GetMaxBucketSize())
        {
            if (void* block = m_BucketAllocator->Reallocate(p, size, align))
                return block;
        }
        void* moved = Allocate(size, align);
        if (!moved)
            return nullptr;
        // The new block may be smaller than the old item (a stricter alignment sends
        // even a shrinking request to a heap).
        memcpy(moved, p, bucketSize < size ? bucketSize : size);
        m_BucketAllocator->Deallocate(p);
        return moved;
    }
    BaseAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return current->Reallocate(p, size, align);
    BaseAllocator* other = GetOtherAllocator();
    if (!other->Contains(p))
    {
        ErrorString("DualThreadAllocator: refusing to reallocate a block that neither of its heaps owns");
        return nullptr;
    }
    void* moved = current->Allocate(size, align);
    if (!moved)
        return nullptr;
    const size_t oldSize = other->GetPtrSize(p);
    memcpy(moved, p, oldSize < size ? oldSize : size);
    Deallocate(p);  // a main-heap block freed from another thread is queued
    return moved;
}

bool DualThreadAllocator::Contains(const void* p) const
{
    return IsBucketBlock(p) || GetCurrentAllocator()->Contains(p) || GetOtherAllocator()->Contains(p);
}

size_t DualThreadAllocator::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator)
    {
        if (size_t size = m_BucketAllocator->GetPtrSize(p))
            return size;
    }
    BaseAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return current->GetPtrSize(p);
    BaseAllocator* other = GetOtherAllocator();
    return other->Contains(p) ? other->GetPtrSize(p) : 0;
}

bool DualThreadAllocator::CheckIntegrity()
{
    bool valid = m_SharedHeap->CheckIntegrity();
    if (CurrentThread::IsMainThread())
        valid = m_MainHeap->CheckIntegrity() && valid;
    return valid;
}

size_t DualThreadAllocator::GetAllocatedMemorySize() const
{
    return m_MainHeap->GetAllocatedMemorySize() + m_SharedHeap->GetAllocatedMemorySize();
}

size_t DualThreadAllocator::GetReservedMemorySize() const
{
    return m_MainHeap->GetReservedMemorySize() + m_SharedHeap->GetReservedMemorySize();
}

size_t DualThreadAllocator::GetBookKeepingMemorySize() const
{
    return m_MainHeap->GetBookKeepingMemorySize() + m_SharedHeap->GetBookKeepingMemorySize();
}

void DualThreadAllocator::ThreadCleanup()
{
    // Blocks this thread freed for other threads of the shared heap are freed now,
    // so that the statistics hold nothing of it queued.
    m_SharedHeap->ThreadCleanup();
    if (!CurrentThread::IsMainThread())
        return;
    m_MainHeap->ThreadCleanup();
    // The main thread's cached bucket items go back to the shared lists, so the
    // bucket statistics hold no cache of this thread afterwards.
    if (m_BucketAllocator)
        m_BucketAllocator->FlushThreadCache();
    AutoLock lock(g_CreateDelayedDeletionManagerLock);
    DelayedPointerDeletionManager* manager = m_DelayedDeletion.exchange(nullptr);
    if (!manager)
        return;
    manager->CleanupPendingMainThreadPointers();
    VEZOD_DELETE(manager, kMemManager);
}

void DualThreadAllocator::FrameMaintenance(bool cleanup)
{
    // Pending blocks belong to the main heap: only the main thread may free them.
    if (!CurrentThread::IsMainThread())
        return;
    // Items the main thread freed into its bucket cache become available to every
    // thread again once a frame.
    if (m_BucketAllocator)
        m_BucketAllocator->FlushThreadCache();
    // Frees other threads queued for the shared heap's arenas, whose threads may not
    // have run since.
    m_SharedHeap->FrameMaintenance(cleanup);
    m_MainHeap->FrameMaintenance(cleanup);
    if (DelayedPointerDeletionManager* manager = GetDelayedDeletionManager())
    {
        manager->CleanupPendingMainThreadPointers();
        if (cleanup)
            manager->DeallocateLocalMemory();
    }
    if (cleanup)
        ThreadCleanup();
}
