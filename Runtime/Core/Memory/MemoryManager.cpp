/*
 * Routes labelled allocations, reallocations and frees to the allocator mapped to each label, and
 * builds and tears down those allocators. The first call that needs the manager creates it in the
 * static block with all labels on a fallback heap. ThreadInitialize on the main thread then builds
 * the allocator set and fills the label map. Dual-thread labels try a short path before the full
 * one, and a free whose label does not lead to the block searches for its holder. When the main
 * thread cleans up, the labels return to the fallback heap, so labelled calls keep working.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"

// ---------------------------------------------------------------------------
// The static block. The manager and its built-in allocators live here, never on a
// heap: memory management has to work before any heap exists (static
// constructors allocate) and must not take its own bookkeeping from the heaps it
// manages.
namespace
{
// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16 and 17 gives 32.
constexpr size_t RoundTo16(size_t size) { return (size + 15) & ~(size_t)15; }

// Has to cover every PlaceInStaticBlock call, since running out aborts the process. Five
// dual-thread allocators with two heaps each, plus the fallback heap, make the eleven heaps; one
// more dual-thread allocator would add two heaps and one DualThreadAllocator to the sum.
constexpr size_t kStaticBlockSize =
    RoundTo16(sizeof(MemoryManager)) +
    RoundTo16(sizeof(Mutex)) +
    RoundTo16(sizeof(DynamicHeapAllocator)) * 11 +  // the fallback heap and ten heaps of the set
    RoundTo16(sizeof(BucketAllocator)) +
    RoundTo16(sizeof(DualThreadAllocator)) * 5 +
    RoundTo16(sizeof(TLSAllocator)) +
    RoundTo16(sizeof(ThreadsafeLinearAllocator));

// Pieces start at multiples of 16, so only the first one, which holds the manager itself, is
// certain of the 64-byte alignment.
alignas(64) char s_StaticBlock[kStaticBlockSize];
// Grows with each placement and moves back only when the set is torn down. Its initial value is a
// constant, so it is valid before static constructors run.
size_t s_StaticBlockUsed = 0;
// Where the built-in set begins in the static block: its tear-down gives these
// places back, so that a later start of the main thread builds it there again.
size_t s_StaticBlockSetStart = 0;
// Stays null until the first GetMemoryManager call has built the manager. Tearing down the
// allocator set does not reset it, so the manager outlives its set.
MemoryManager* s_MemoryManager = nullptr;

// Objects made here belong to no heap: they are ended by an explicit destructor call, never by
// delete.
template<class T, class... Args>
T* PlaceInStaticBlock(Args&&... args)
{
    return new (GetPreallocatedMemory(sizeof(T))) T(std::forward<Args>(args)...);
}

inline int RaiseAlignment(int align)
{
    // The result is at least 16 and a multiple of 16: 4 gives 16, 20 gives 32 and 64 stays 64.
    return align <= 16 ? 16 : ((align + 15) & ~15);
}

// Sanitizer builds hand every fixed-label block to the system allocator so the
// sanitizer sees each one; the allocator set is still built so routing answers stay.
void* SystemAllocate(size_t size, int align)
{
    // aligned_alloc expects a size that is a multiple of the alignment, so 100 bytes at 16 become
    // 112. The mask is right only when align is a power of two.
    return aligned_alloc((size_t)align, (size + (size_t)align - 1) & ~((size_t)align - 1));
}

// Moves the block instead of calling realloc, which does not promise to keep a larger alignment.
// If no new block can be had, the old one stays valid and null is returned.
void* SystemReallocate(void* ptr, size_t size, int align)
{
    void* fresh = SystemAllocate(size, align);
    if (fresh && ptr)
    {
        // The new block may be smaller than the old one, so the lesser size bounds the copy.
        size_t old = malloc_usable_size(ptr);
        memcpy(fresh, ptr, old < size ? old : size);
        free(ptr);
    }
    return fresh;
}
}

// Takes the next piece of the static block. There is no lock, so placements must not run at the
// same time, and no release of single pieces.
void* GetPreallocatedMemory(size_t size)
{
    size = RoundTo16(size);
    if (s_StaticBlockUsed + size > kStaticBlockSize)
    {
        // The manager may be only half built at this point, so the message must not pass through
        // anything that makes a labelled allocation.
        fputs("The memory manager's static block is too small for its allocators.\n", stderr);
        abort();
    }
    void* p = s_StaticBlock + s_StaticBlockUsed;
    s_StaticBlockUsed += size;
    return p;
}

// Only writes the labels; the manager itself is still created by the first call to
// GetMemoryManager.
void InitializeMemory()
{
    InitializeMemoryLabels();
}

namespace
{
// Out of line, so that the labelled calls that reach the manager stay short.
__attribute__((noinline)) MemoryManager& CreateMemoryManager()
{
    InitializeMemoryLabels();
    // The pointer is stored after the constructor has returned. Nothing in that constructor may
    // make a labelled call, because it would find the pointer null and start a second creation. No
    // lock guards this step either, so the first call has to finish before other threads make
    // theirs.
    s_MemoryManager = PlaceInStaticBlock<MemoryManager>();
    return *s_MemoryManager;
}
}

MemoryManager& GetMemoryManager()
{
    // Every labelled call passes through here, so the usual case is kept to one predicted test.
    if (__builtin_expect(s_MemoryManager != nullptr, 1))
        return *s_MemoryManager;
    return CreateMemoryManager();
}

// ---------------------------------------------------------------------------
// Construction and the allocator set

bool MemoryManager::UsesSystemAllocator()
{
#if VEZOD_MEMORY_SYSTEM_ALLOCATOR
    return true;
#else
    // An undefined macro counts as 0 in #if, so builds that do not set it use the manager's own
    // allocators.
    return false;
#endif
}

// Leaves the manager usable but inactive: every label leads to the fallback heap until the main
// thread builds the set.
MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_LogAllocations(false)
    , m_IsInitializedMainThread(false)
    , m_IsActive(false)
    , m_TempAllocator(nullptr)
    , m_BucketAllocator(nullptr)
    , m_InitialFallbackAllocator(nullptr)
    , m_CustomAllocatorMutex(nullptr)
    , m_NextFreeCustomAllocatorIndex(0)
    , m_LogAllocationsThreshold(0)
{
    memset(m_Allocators, 0, sizeof(m_Allocators));
    memset(m_MainAllocators, 0, sizeof(m_MainAllocators));
    memset(m_ThreadAllocators, 0, sizeof(m_ThreadAllocators));
    m_CustomAllocatorMutex = PlaceInStaticBlock<Mutex>();
    // Lives as long as the manager and is not part of the set, so the tear-down can map all labels
    // back to it.
    m_InitialFallbackAllocator = PlaceInStaticBlock<DynamicHeapAllocator>(1024 * 1024, 0, true, nullptr, "ALLOC_FALLBACK");
    // Chains the free slots: each holds the index of the next, so slot 0 holds 1 and the last
    // holds kMaxCustomAllocators, the end mark. A value up to kMaxCustomAllocators is thus a link,
    // and anything larger is the address of a registered allocator.
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);
    MapAllLabels(m_InitialFallbackAllocator);
}

// Also clears the flags and the cached heap pointers. The short paths test only dualThread, so
// clearing it is what keeps them from reaching allocators that are out of service.
void MemoryManager::MapAllLabels(BaseAllocator* allocator)
{
    for (uint32_t i = 0; i < kMemLabelCount; ++i)
    {
        m_AllocatorMap[i].allocator = allocator;
        m_AllocatorMap[i].flags = 0;
        m_AllocatorMap[i].dualThread = nullptr;
        m_AllocatorMap[i].mainHeap = nullptr;
        m_AllocatorMap[i].sharedHeap = nullptr;
    }
}

void MemoryManager::StaticInitialize()
{
    // Zero selects the default temp size. On the main thread this also builds the allocator set.
    ThreadInitialize(0);
}

// Builds the set in the static block and routes the labels. The manager stays inactive throughout,
// so a labelled allocation made by one of these constructors comes from the fallback heap.
void MemoryManager::InitializeMainThreadAllocators()
{
    const size_t MB = 1024 * 1024;
    // Taken before the first placement of the set, so that the tear-down rewinds to just behind
    // the manager, its mutex and the fallback heap.
    s_StaticBlockSetStart = s_StaticBlockUsed;
    // One bucket allocator is shared by all five dual-thread allocators. It is not entered in
    // m_Allocators, so cleanup and statistics have to name it separately.
    m_BucketAllocator = PlaceInStaticBlock<BucketAllocator>("ALLOC_BUCKET", 16, 8, 4 * MB, 1);

    struct DualThreadSpec
    {
        const char* mainName;
        size_t mainPool;
        const char* threadName;
        size_t threadPool;
        const char* name;
        size_t smallLimit;
    };

    // Enters the allocator and its two heaps under the same index in three parallel arrays; the
    // count goes up only with the last store. The main heap is built with false and the shared
    // heap with true as third argument.
    auto buildDualThread = [&](const DualThreadSpec& spec) {
        DynamicHeapAllocator* mainHeap = PlaceInStaticBlock<DynamicHeapAllocator>(spec.mainPool, spec.smallLimit, false, nullptr, spec.mainName);
        DynamicHeapAllocator* threadHeap = PlaceInStaticBlock<DynamicHeapAllocator>(spec.threadPool, spec.smallLimit, true, nullptr, spec.threadName);
        DualThreadAllocator* allocator = PlaceInStaticBlock<DualThreadAllocator>(spec.name, m_BucketAllocator, mainHeap, threadHeap);
        m_MainAllocators[m_NumAllocators] = mainHeap;
        m_ThreadAllocators[m_NumAllocators] = threadHeap;
        m_Allocators[m_NumAllocators++] = allocator;
        return allocator;
    };

    DualThreadAllocator* defaultAllocator = buildDualThread({"ALLOC_DEFAULT_MAIN", 4 * MB, "ALLOC_DEFAULT_THREAD", 1 * MB, "ALLOC_DEFAULT", 1024});
    // Index 0 is right only because "ALLOC_DEFAULT" is the first allocator built.
    DynamicHeapAllocator* defaultThreadHeap = m_ThreadAllocators[0];
    // Has to come before the single routes below, since it overwrites the whole map, flags
    // included.
    MapAllLabels(defaultAllocator);

    // Kept out of m_Allocators, like the bucket allocator, and handled by name wherever all
    // allocators are visited.
    m_TempAllocator = PlaceInStaticBlock<TLSAllocator>("ALLOC_TEMP_THREAD");
    m_AllocatorMap[kMemTempAllocId].allocator = m_TempAllocator;
    m_AllocatorMap[kMemTempAllocId].flags = kTemporaryLabelFlag;

    ThreadsafeLinearAllocator* tempJob = PlaceInStaticBlock<ThreadsafeLinearAllocator>(1 * MB, 64, "ALLOC_TEMP_JOB");
    // Has no entry in the two heap arrays, so they stay null at this index; later loops use that
    // null to tell it from the dual-thread allocators.
    m_Allocators[m_NumAllocators++] = tempJob;
    m_AllocatorMap[kMemTempJobAllocId].allocator = tempJob;
    m_AllocatorMap[kMemTempJobAllocId].flags = kTemporaryLabelFlag;
    // Only the flag is set: the label keeps the default allocator it was given above.
    m_AllocatorMap[kMemTempOverflowId].flags = kTemporaryLabelFlag;

    DualThreadAllocator* gfx = buildDualThread({"ALLOC_GFX_MAIN", 4 * MB, "ALLOC_GFX_THREAD", 1 * MB, "ALLOC_GFX", 0});
    DynamicHeapAllocator* gfxThreadHeap = m_ThreadAllocators[m_NumAllocators - 1];
    DualThreadAllocator* cache = buildDualThread({"ALLOC_CACHEOBJECTS_MAIN", 8 * MB, "ALLOC_CACHEOBJECTS_THREAD", 2 * MB, "ALLOC_CACHEOBJECTS", 0});
    DualThreadAllocator* typeTree = buildDualThread({"ALLOC_TYPETREE_MAIN", 4 * MB, "ALLOC_TYPETREE_THREAD", 1 * MB, "ALLOC_TYPETREE", 0});
    DualThreadAllocator* profiler = buildDualThread({"ALLOC_PROFILER_MAIN", 4 * MB, "ALLOC_PROFILER_THREAD", 4 * MB, "ALLOC_PROFILER", 0});

    // The remaining routes; every other label stays on "ALLOC_DEFAULT".
    m_AllocatorMap[kMemThreadId].allocator = defaultThreadHeap;
    // Only the allocator is replaced here; the cached heap pointers follow in the loop at the end.
    for (uint32_t label : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        m_AllocatorMap[label].allocator = gfx;
    // A heap on its own is not in m_Allocators, so this label gets no cached dual-thread pointer
    // and its calls take the full path.
    m_AllocatorMap[kMemGfxThreadId].allocator = gfxThreadHeap;
    for (uint32_t label : {kMemTextureCacheId, kMemSerializationId, kMemFileId})
        m_AllocatorMap[label].allocator = cache;
    m_AllocatorMap[kMemTypeTreeId].allocator = typeTree;
    for (uint32_t label : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        m_AllocatorMap[label].allocator = profiler;
    // Caches the dual-thread allocator and its heaps in each label's entry, so that the short
    // paths need no search and no virtual call.
    for (LabelInfo& info : m_AllocatorMap)
    {
        for (int i = 0; i < m_NumAllocators; ++i)
        {
            // The null test skips the linear allocator at index 1, and so guards the cast below:
            // only dual-thread entries have a main heap.
            if (info.allocator != m_Allocators[i] || !m_MainAllocators[i])
                continue;
            info.dualThread = static_cast<DualThreadAllocator*>(m_Allocators[i]);
            info.mainHeap = m_MainAllocators[i];
            info.sharedHeap = m_ThreadAllocators[i];
        }
    }

    // Both flags come last, when the map is complete.
    m_IsInitializedMainThread = true;
    m_IsActive = true;
}

void MemoryManager::DestroyMainThreadAllocators()
{
    // Out of service first, destroyed second: a free made while the set is destroyed
    // (an allocator's destructor releasing its own bookkeeping) then meets an
    // inactive manager whose labels all lead to the fallback heap, never an entry
    // that is destroyed already or half destroyed. A block of the set freed that way
    // is ignored; its memory goes back to the system with its allocator.
    const int count = m_NumAllocators;
    // Local copies, because the members are cleared before the destructors run and the destructors
    // still need the addresses.
    BaseAllocator* allocators[kMaxAllocators];
    DynamicHeapAllocator* mainHeaps[kMaxAllocators];
    DynamicHeapAllocator* sharedHeaps[kMaxAllocators];
    for (int i = 0; i < count; ++i)
    {
        allocators[i] = m_Allocators[i];
        mainHeaps[i] = m_MainAllocators[i];
        sharedHeaps[i] = m_ThreadAllocators[i];
        m_Allocators[i] = nullptr;
        m_MainAllocators[i] = nullptr;
        m_ThreadAllocators[i] = nullptr;
    }
    TLSAllocator* temp = m_TempAllocator;
    BucketAllocator* bucket = m_BucketAllocator;
    m_NumAllocators = 0;
    m_TempAllocator = nullptr;
    m_BucketAllocator = nullptr;
    m_IsActive = false;
    MapAllLabels(m_InitialFallbackAllocator);

    // Everything lives in the static block: run the destructors, never free.
    temp->~TLSAllocator();
    // Runs in reverse order of construction, and each dual-thread allocator goes before the two
    // heaps it refers to. The bucket allocator follows after the loop because all of them share
    // it.
    for (int i = count - 1; i >= 0; --i)
    {
        // Called through the base class, so it depends on a virtual destructor to reach the real
        // type.
        allocators[i]->~BaseAllocator();
        if (mainHeaps[i])
            mainHeaps[i]->~DynamicHeapAllocator();
        if (sharedHeaps[i])
            sharedHeaps[i]->~DynamicHeapAllocator();
    }
    if (bucket)
        bucket->~BucketAllocator();
    // Gives back everything placed since the set was begun. Anything else put in the static block
    // after that point would be overwritten by the next build.
    s_StaticBlockUsed = s_StaticBlockSetStart;
}

// ---------------------------------------------------------------------------
// Threads

void MemoryManager::ThreadInitialize(size_t tempSize)
{
    bool mainThread = CurrentThread::IsMainThread();
    if (mainThread && !m_IsInitializedMainThread)
        InitializeMainThreadAllocators();
    // A thread that starts before the main thread has built the set gets no temp stack.
    if (!m_TempAllocator)
        return;
    // A size of 0 means the default, which differs between the main thread and workers.
    size_t size = tempSize ? tempSize : (mainThread ? kMainThreadTempAllocatorSize : kWorkerThreadTempAllocatorSize);
    StackAllocator* stack = VEZOD_NEW(StackAllocator, kMemManager)(size, "ALLOC_TEMP_THREAD");
    if (stack)
        m_TempAllocator->ThreadInitialize(stack);
}

// A worker gives up only its own share of the allocators, while the main thread takes the whole
// set down. Other threads must therefore be done with the set before the main thread calls this.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();

    if (!CurrentThread::IsMainThread())
    {
        if (m_BucketAllocator)
            m_BucketAllocator->ThreadCleanup();
        if (m_TempAllocator)
            m_TempAllocator->ThreadCleanup();
        return;
    }

    // Shutdown of the main thread: back to the fallback heap for the rest of the process.
    if (m_TempAllocator)
    {
        // The thread's temp cleanup runs first, while the labels still lead to live allocators.
        m_TempAllocator->ThreadCleanup();
        DestroyMainThreadAllocators();
    }
    // Lets a later ThreadInitialize on the main thread build the set again.
    m_IsInitializedMainThread = false;
}

// Visits the temp allocator, the set and the fallback heap; the last is named separately because
// it is not in m_Allocators.
void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
    // Frees that other threads queued for the fallback heap's arenas.
    m_InitialFallbackAllocator->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(false);
}

void MemoryManager::SetTempAllocatorSize(size_t size)
{
    if (!m_TempAllocator)
        return;
    // Without a current stack there is nothing to resize and the call has no effect.
    if (StackAllocator* stack = static_cast<StackAllocator*>(m_TempAllocator->GetCurrentAllocator()))
        stack->SetBlockSize(size);
}

// ---------------------------------------------------------------------------
// Lookup

bool MemoryManager::IsTemporaryLabel(MemLabelId label) const
{
    // The range test comes first because custom numbers would index past the map. With the set in
    // place this is true for 97, 99 and 100; on the fallback heap it is false for every label,
    // since no flags are set.
    return label.identifier < kMemLabelCount && (m_AllocatorMap[label.identifier].flags & kTemporaryLabelFlag) != 0;
}

unsigned MemoryManager::GetLabelFlags(MemLabelId label) const
{
    return label.identifier < kMemLabelCount ? m_AllocatorMap[label.identifier].flags : 0;
}

// Fixed labels are read from the map, custom ones from their slot: 115 is slot 0. Null means a
// number out of range or a free slot. The mutex is not taken here, so GetCustomAllocator can call
// this while holding it.
BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    if (label.identifier < kMemLabelCount)
        return m_AllocatorMap[label.identifier].allocator;
    uint32_t slot = label.identifier - kMemLabelCount;
    if (slot >= (uint32_t)kMaxCustomAllocators || m_CustomAllocators[slot] <= (uintptr_t)kMaxCustomAllocators)
        return nullptr;
    return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[slot]);
}

// Asks one allocator after another, so it costs far more than a free with the right label. Null
// means that none of them holds the address.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(ptr))
            return m_Allocators[i];
    if (m_InitialFallbackAllocator->Contains(ptr))
        return m_InitialFallbackAllocator;
    if (BaseAllocator* custom = FindCustomAllocatorContaining(ptr))
        return custom;
    if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

// Calls Contains with the mutex held, so a custom allocator must not register or remove allocators
// from inside it. The result is used after the lock is released, so the allocator has to stay
// registered meanwhile.
BaseAllocator* MemoryManager::FindCustomAllocatorContaining(const void* ptr)
{
    AutoLock lock(*m_CustomAllocatorMutex);
    for (int i = 0; i < kMaxCustomAllocators; ++i)
    {
        if (m_CustomAllocators[i] > (uintptr_t)kMaxCustomAllocators)
        {
            BaseAllocator* custom = reinterpret_cast<BaseAllocator*>(m_CustomAllocators[i]);
            if (custom->Contains(ptr))
                return custom;
        }
    }
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr;
}

int MemoryManager::GetAllocatorIndex(const BaseAllocator* allocator) const
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i] == allocator)
            return i;
    // One past the last index means not found, and GetAllocatorName turns exactly that value into
    // "Custom".
    return m_NumAllocators;
}

const char* MemoryManager::GetAllocatorName(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index]->GetName() : "Custom";
}

const char* MemoryManager::GetMemcatName(MemLabelId label)
{
    return label.identifier < kMemLabelCount ? MemLabelName[label.identifier] : "Custom";
}

BaseAllocator* MemoryManager::GetInitialAllocator() const { return m_InitialFallbackAllocator; }
BaseAllocator* MemoryManager::GetTempAllocator() const { return m_TempAllocator; }

// ---------------------------------------------------------------------------
// Custom allocators

MemLabelId MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    AutoLock lock(*m_CustomAllocatorMutex);
    int slot = m_NextFreeCustomAllocatorIndex;
    if (slot >= kMaxCustomAllocators)
    {
        ErrorString("Too many custom allocators are registered at once.");
        // One past the last custom number: GetAllocator answers null for it and
        // RemoveCustomAllocator ignores it.
        return MemLabelId(kMemLabelCount + kMaxCustomAllocators);
    }
    m_NextFreeCustomAllocatorIndex = (int)m_CustomAllocators[slot];
    m_CustomAllocators[slot] = reinterpret_cast<uintptr_t>(allocator);
    return MemLabelId(kMemLabelCount + (uint32_t)slot);
}

BaseAllocator* MemoryManager::GetCustomAllocator(MemLabelId label) const
{
    AutoLock lock(*m_CustomAllocatorMutex);
    return label.identifier >= kMemLabelCount ? GetAllocator(label) : nullptr;
}

// Puts the slot at the head of the chain, so the next registration reuses the same number. Labels
// still held for the removed allocator would then name the new one. The allocator itself is not
// destroyed.
void MemoryManager::RemoveCustomAllocator(MemLabelId label)
{
    AutoLock lock(*m_CustomAllocatorMutex);
    uint32_t slot = label.identifier - kMemLabelCount;
    if (label.identifier < kMemLabelCount || slot >= (uint32_t)kMaxCustomAllocators || m_CustomAllocators[slot] <= (uintptr_t)kMaxCustomAllocators)
        return;  // not a registered custom label: linking it again would corrupt the free list
    m_CustomAllocators[slot] = (uintptr_t)m_NextFreeCustomAllocatorIndex;
    m_NextFreeCustomAllocatorIndex = (int)slot;
}

// ---------------------------------------------------------------------------
// Allocation paths

// The common path of a dual-thread label comes first: its bucket allocator, asked
// directly, then the calling thread's heap, as that allocator does. Everything else,
// and a bucket without a free item, takes the full path.
void* MemoryManager::Allocate(size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    // Size 0 and larger alignments are left to the full path, which adjusts them. An inactive
    // manager ends up there as well, because no label then has a dual-thread pointer.
    if (!UsesSystemAllocator() && label.identifier < kMemLabelCount && size != 0 && align <= 16)
    {
        if (DualThreadAllocator* dual = m_AllocatorMap[label.identifier].dualThread)
        {
            BucketAllocator* bucket = dual->GetBucketAllocator();
            if (bucket && size <= bucket->GetMaxBucketSize())
            {
                if (void* p = bucket->Allocate(size, 16))
                    return p;
            }
            else
                return AllocateFromLabelHeaps(*dual, size, label, options, file, line);
        }
    }
    return AllocateFullPath(size, align, label, options, file, line);
}

// Out of line, so that the bucket path above saves no more registers than it needs.
__attribute__((noinline)) void* MemoryManager::AllocateFromLabelHeaps(DualThreadAllocator& dual, size_t size, MemLabelId label, int options, const char* file, int line)
{
    // The label and the source position serve only the report; the heaps themselves were chosen
    // through dual.
    void* p = dual.AllocateFromHeaps(size, 16);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, 16, label, line, file);
    return p;
}

void* MemoryManager::AllocateFullPath(size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    // A request for nothing still gets a real block that can be freed.
    if (size == 0)
        size = 1;
    align = RaiseAlignment(align);

    // Custom labels are included: until the set exists, every request is met by the fallback heap,
    // and a failure returns null without a report.
    if (!m_IsActive)
    {
        if (UsesSystemAllocator())
            return SystemAllocate(size, align);
        return m_InitialFallbackAllocator->Allocate(size, align);
    }

    void* p;
    // Custom labels go on to their own allocators even in system-allocator builds.
    if (UsesSystemAllocator() && label.identifier < kMemLabelCount)
    {
        p = SystemAllocate(size, align);
        if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, align, label, line, file);
        return p;
    }
    if (label.identifier < kMemLabelCount)
    {
        // What the label's dual-thread allocator does, without the virtual call.
        if (DualThreadAllocator* dual = m_AllocatorMap[label.identifier].dualThread)
        {
            BucketAllocator* bucket = dual->GetBucketAllocator();
            // Asked again when the short path found no free item; the heaps below are the next
            // resort.
            if (bucket && size <= bucket->GetMaxBucketSize() && align <= 16 && (p = bucket->Allocate(size, align)))
                return p;
            p = dual->AllocateFromHeaps(size, align);
            if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                OutOfMemoryError(size, align, label, line, file);
            return p;
        }
    }
    if (label.identifier == kMemTempAllocId)
    {
        p = m_TempAllocator->Allocate(size, align);
        // The temp allocator had no block, so the request is repeated under kMemDefault, with the
        // same options. The caller still frees with kMemTempAlloc, which the free path allows for.
        if (!p)
            return Allocate(size, align, kMemDefault, options, file, line);
        return p;
    }
    // Reached by labels routed to a single heap, the temp job label and custom labels. A custom
    // label without an allocator is handled like a failed allocation.
    BaseAllocator* allocator = GetAllocator(label);
    p = allocator ? allocator->Allocate(size, align) : nullptr;
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, align, label, line, file);
    return p;
}

// As for Allocate: the bucket allocator of a dual-thread label first, then a block of
// either of its heaps found with one lookup (as the full path does first).
void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (!UsesSystemAllocator() && label.identifier < kMemLabelCount)
    {
        if (DualThreadAllocator* dual = m_AllocatorMap[label.identifier].dualThread)
        {
            BucketAllocator* bucket = dual->GetBucketAllocator();
            if (bucket && bucket->TryDeallocate(ptr))
                return;
            DeallocateFromLabelHeaps(ptr, label);
            return;
        }
    }
    DeallocateFullPath(ptr, label);
}

// Out of line, so that the bucket path above saves no more registers than it needs.
__attribute__((noinline)) void MemoryManager::DeallocateFromLabelHeaps(void* ptr, MemLabelId label)
{
    if (!FreeInLabelHeaps(ptr, m_AllocatorMap[label.identifier]))
        DeallocateFullPath(ptr, label);
}

// A shared-heap block is freed there from any thread, a main-heap block here only on
// the main thread (the dual-thread allocator queues the others for it).
inline bool MemoryManager::FreeInLabelHeaps(void* ptr, const LabelInfo& info)
{
    // Finds the owning heap from the address alone. False leaves the block untouched, and the
    // caller must then free it in another way.
    DynamicHeapAllocator::PoolElement* pool = DynamicHeapAllocator::FindPoolOfAnyHeap(ptr);
    if (!pool)
        return false;
    DynamicHeapAllocator* owner = pool->arena->heap;
    if (owner != info.sharedHeap && (owner != info.mainHeap || !CurrentThread::IsMainThread()))
        return false;
    owner->DeallocatePoolBlock(pool, ptr);
    return true;
}

// Tries what the label suggests first and searches all allocators only when that does not hold the
// block, so a block freed under another label than its own usually still reaches its holder.
void MemoryManager::DeallocateFullPath(void* ptr, MemLabelId label)
{
    if (!ptr)
        return;
    if (UsesSystemAllocator() && label.identifier < kMemLabelCount)
    {
        free(ptr);
        return;
    }
    if (m_IsActive)
    {
        // The label's dual-thread allocator, without the virtual call (Deallocate asked
        // its bucket allocator already). A block it refuses is freed by the allocator
        // that holds it; under label 100 (one of them) the temporary path below
        // reports it instead.
        DualThreadAllocator* dual = label.identifier < kMemLabelCount ? m_AllocatorMap[label.identifier].dualThread : nullptr;
        if (dual)
        {
            if (FreeInLabelHeaps(ptr, m_AllocatorMap[label.identifier]) || dual->TryDeallocateFromHeaps(ptr))
                return;
            if (!IsTemporaryLabel(label))
            {
                Deallocate(ptr);
                return;
            }
        }
        if (IsTemporaryLabel(label))
        {
            if (label.identifier == kMemTempAllocId)
            {
                // A block refused here was taken under kMemDefault when the temp allocator had no
                // room, so it is freed under that label.
                if (!m_TempAllocator->TryDeallocate(ptr))
                    Deallocate(ptr, kMemDefault);
            }
            else
                m_AllocatorMap[label.identifier].allocator->Deallocate(ptr);
            return;
        }
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator && allocator->TryDeallocate(ptr))
            return;
    }
    Deallocate(ptr);
}

// Finds the holder by address, for frees without a label and for blocks their label did not lead
// to. When nothing holds the block, an active manager passes it to the system; an inactive one
// ignores it, except in system-allocator builds.
void MemoryManager::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    BaseAllocator* allocator = UsesSystemAllocator() ? FindCustomAllocatorContaining(ptr) : GetAllocatorContainingPtr(ptr);
    if (allocator)
    {
        allocator->Deallocate(ptr);
        return;
    }
    // Nothing of ours holds it: it came from the system allocator (in sanitizer
    // builds every fixed-label block does).
    if (m_IsActive || UsesSystemAllocator())
        free(ptr);
}

// Behaves like realloc at the edges: a null pointer allocates, and size 0 frees and returns null.
// Otherwise the label's allocator resizes a block it holds, and a block held elsewhere is moved to
// that allocator.
void* MemoryManager::Reallocate(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    if (!ptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    align = RaiseAlignment(align);

    if (UsesSystemAllocator() && label.identifier < kMemLabelCount)
    {
        if (!FindCustomAllocatorContaining(ptr))
        {
            void* p = SystemReallocate(ptr, size, align);
            if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                OutOfMemoryError(size, align, label, line, file);
            return p;
        }
        // A block of a custom allocator moves to the system allocator below.
    }
    else if (!m_IsActive)
        return m_InitialFallbackAllocator->Reallocate(ptr, size, align);
    else if (IsTemporaryLabel(label))
    {
        BaseAllocator* allocator = m_AllocatorMap[label.identifier].allocator;
        void* p = allocator->Reallocate(ptr, size, align);
        // The label's allocator could not resize the block, so it moves under kMemDefault: that
        // call finds the block outside its own allocator, allocates, copies and frees the old one.
        if (!p)
            return Reallocate(ptr, size, align, kMemDefault, options, file, line);
        return p;
    }
    else
    {
        BaseAllocator* allocator = GetAllocator(label);
        // An allocator can resize only its own blocks, hence the check before the call.
        if (allocator && allocator->Contains(ptr))
        {
            void* p = allocator->Reallocate(ptr, size, align);
            if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                OutOfMemoryError(size, align, label, line, file);
            return p;
        }
    }

    // The block is held elsewhere: it moves to the new label's allocator.
    void* fresh = Allocate(size, align, label, options, file, line);
    // The old block has not been touched yet and still belongs to the caller.
    if (!fresh)
        return nullptr;
    BaseAllocator* owner = UsesSystemAllocator() ? FindCustomAllocatorContaining(ptr) : GetAllocatorContainingPtr(ptr);
    // The copy is limited to the smaller size: growing 64 to 256 bytes copies 64, and so does
    // shrinking 256 to 64. Without an owner the block came from the system allocator, which is
    // asked for its size.
    size_t oldSize = owner ? owner->GetPtrSize(ptr) : malloc_usable_size(ptr);
    memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    if (owner)
        owner->Deallocate(ptr);
    else if (m_IsActive || UsesSystemAllocator())
        free(ptr);
    return fresh;
}

// ---------------------------------------------------------------------------
// Statistics

size_t MemoryManager::GetTotalAllocatedMemory()
{
    // The temp and bucket allocators are added by name because they are not in m_Allocators. The
    // fallback heap is not part of this sum.
    size_t total = m_TempAllocator ? m_TempAllocator->GetAllocatedMemorySize() : 0;
    if (m_BucketAllocator)
        total += m_BucketAllocator->GetAllocatedMemorySize();
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetAllocatedMemorySize();
    AutoLock lock(*m_CustomAllocatorMutex);
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kMaxCustomAllocators)
            total += reinterpret_cast<BaseAllocator*>(m_CustomAllocators[i])->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = m_TempAllocator ? m_TempAllocator->GetReservedMemorySize() : 0;
    if (m_BucketAllocator)
        total += m_BucketAllocator->GetReservedMemorySize();
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetReservedMemorySize();
    AutoLock lock(*m_CustomAllocatorMutex);
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kMaxCustomAllocators)
            total += reinterpret_cast<BaseAllocator*>(m_CustomAllocators[i])->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    // Two separate passes over the allocators, so the figure is approximate while other threads
    // allocate.
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTotalProfilerMemory()
{
    // Measures the whole allocator behind the label. Before the set is built that is the fallback
    // heap with everything in it.
    BaseAllocator* allocator = GetAllocator(kMemProfiler);
    return allocator ? allocator->GetAllocatedMemorySize() : 0;
}

void MemoryManager::StartLoggingAllocations(size_t threshold)
{
    m_LogAllocations = true;
    m_LogAllocationsThreshold = threshold;
}

void MemoryManager::StopLoggingAllocations()
{
    m_LogAllocations = false;
}

// ---------------------------------------------------------------------------
// System memory

void* MemoryManager::LowLevelAllocate(size_t size) { return malloc(size); }
void* MemoryManager::LowLevelCAllocate(size_t count, size_t size) { return calloc(count, size); }
// The third argument is not needed here, as the system allocator keeps track of block sizes
// itself.
void* MemoryManager::LowLevelReallocate(void* ptr, size_t size, size_t) { return realloc(ptr, size); }
void MemoryManager::LowLevelFree(void* ptr, size_t)
{
    if (ptr)
        free(ptr);
}

// Returns zero-filled pages from the system at the given alignment, which must be a power of two.
// Null is returned for size 0, for a size too large to round or pad, and when the mapping fails.
void* MemoryManager::LowLevelMapPages(size_t size, size_t alignment)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (alignment < page)
        alignment = page;
    size = (size + page - 1) & ~(page - 1);
    // Rounding a size close to SIZE_MAX wraps to 0, so the first test catches that too. The second
    // keeps the padded size from overflowing.
    if (size == 0 || size > SIZE_MAX - alignment)
        return nullptr;
    // Mapped with room to spare, then cut to the aligned part.
    const size_t spare = alignment - page;
    void* mapped = mmap(nullptr, size + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    // With 4096-byte pages, 100000 bytes at 65536 round to 102400 and map 163840. If the mapping
    // starts 12288 past a boundary, the aligned part begins 53248 further on; that much is cut in
    // front and the remaining 8192 behind.
    const uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const size_t after = spare - (aligned - start);
    if (after > 0)
        munmap(reinterpret_cast<void*>(aligned + size), after);
    return reinterpret_cast<void*>(aligned);
}

void MemoryManager::LowLevelUnmapPages(void* ptr, size_t size)
{
    if (!ptr)
        return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Repeats the rounding of LowLevelMapPages, so the same size must be passed again: 100000
    // releases 102400 bytes. The cut ends were returned when the pages were mapped.
    munmap(ptr, (size + page - 1) & ~(page - 1));
}

// ---------------------------------------------------------------------------
// Reports

namespace
{
// Appends to a fixed buffer: the report is built while memory is short.
struct ReportBuffer
{
    char* text;
    size_t capacity;
    size_t length;

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Only the place of the terminating zero is left, so further text is dropped.
        if (length + 1 >= capacity)
            return;
        va_list args;
        va_start(args, format);
        int written = vsnprintf(text + length, capacity - length, format, args);
        va_end(args);
        // vsnprintf returns the length the text would have needed. With 2 places left and 10
        // characters to write, one is stored and length grows by 1, so it never passes the
        // terminating zero. A negative result leaves length alone.
        if (written > 0)
            length += (size_t)written < capacity - length ? (size_t)written : capacity - length - 1;
    }
};

void AppendMemoryOverview(ReportBuffer& report)
{
    MemoryManager& manager = GetMemoryManager();
    report.Append("Memory overview\n\n");
    // Lists the set only, so no lines follow the heading while the manager runs on the fallback
    // heap.
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAtIndex(i);
        report.Append("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                      allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                      allocator->GetReservedMemorySize());
    }
}

constexpr size_t kOutOfMemoryReportSize = 30720;
char s_EmergencyReport[kOutOfMemoryReportSize];
}

void PrintShortMemoryStats(std::string& text, MemLabelId /*label*/)
{
    // The report is built on the stack and appended in one step, so growing the string cannot
    // change the figures being listed. Text beyond 8191 characters is cut off.
    char buffer[8192];
    ReportBuffer report = {buffer, sizeof(buffer), 0};
    buffer[0] = 0;
    AppendMemoryOverview(report);
    text.append(buffer, report.length);
}

// Reports and returns; the failed call then hands null to its caller. The report's own buffer is
// requested with the quiet option, without which a second failure would call this function again.
void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file)
{
    // The whole report is reserved in one step; when even that fails, a static
    // buffer serves (it is only ever needed while memory is exhausted).
    char* text = static_cast<char*>(malloc_internal(kOutOfMemoryReportSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    bool ownsText = text != nullptr;
    if (!text)
        text = s_EmergencyReport;
    ReportBuffer report = {text, kOutOfMemoryReportSize, 0};
    text[0] = 0;
    report.Append("Could not allocate memory: System out of memory!\n");
    report.Append("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align, MemoryManager::GetMemcatName(label));
    report.Append("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    AppendMemoryOverview(report);
    // Printed through "%s" so that a percent sign in a path or name is not taken for a format.
    printf_console("%s", text);
    DebugStringToFile(text, 0, "", 980, 0x8011);
    // The static buffer must never reach the free call.
    if (ownsText)
        free_alloc_internal(text, kMemTempAlloc);
}

bool ValidateAllocatorIntegrity(MemLabelId label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    // False can mean a failed check or a label without an allocator. The check covers the whole
    // allocator, including blocks of other labels that share it.
    return allocator ? allocator->CheckIntegrity() : false;
}

size_t GetUsedHeapSize()
{
    return GetMemoryManager().GetTotalAllocatedMemory();
}

// ---------------------------------------------------------------------------
// The labelled calls

void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    // Refuses a product that does not fit: 2^61 items of 16 bytes would wrap to 0 and yield a tiny
    // block. Testing size first avoids a division by zero.
    if (size != 0 && count > SIZE_MAX / size)
    {
        // The true size cannot be expressed, so the report shows SIZE_MAX.
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(SIZE_MAX, align, label, line, file);
        return nullptr;
    }
    void* p = GetMemoryManager().Allocate(count * size, align, label, options, file, line);
    // Blocks may be reused ones with old contents, so they are cleared here.
    if (p)
        memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void free_alloc_internal(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

void free_internal(void* ptr)
{
    // Without a label every free has to search for the holder, so free_alloc_internal is the
    // cheaper call when the label is known.
    GetMemoryManager().Deallocate(ptr);
}
