// The single front end of every labelled allocation: maps each fixed label to an
// allocator of the built-in set, gives every engine thread its own temporary stack
// allocator, serves custom allocators on labels from 115, sums statistics and
// reports out-of-memory conditions.
#pragma once

#include <cstddef>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"

class BaseAllocator;
class BucketAllocator;
class DynamicHeapAllocator;
class DualThreadAllocator;
class StackAllocator;
class TLSAllocator;
class Mutex;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    // Label-map flag: the label's allocator owns every block made under it.
    static constexpr unsigned kTemporaryLabelFlag = 2;
    static constexpr size_t kMainThreadTempAllocatorSize = 512 * 1024;
    static constexpr size_t kWorkerThreadTempAllocatorSize = 64 * 1024;

    MemoryManager();

    void* Allocate(size_t size, int align, MemLabelId label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void* Reallocate(void* ptr, size_t size, int align, MemLabelId label, int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void Deallocate(void* ptr, MemLabelId label);
    void Deallocate(void* ptr);

    // Process start: per-thread set-up of the calling (main) thread, which builds the set.
    void StaticInitialize();
    // Process end: the manager stays in its static block, so nothing to do.
    void StaticDestroy() {}
    void InitializeMainThreadAllocators();

    void ThreadInitialize(size_t tempSize = 0);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadTempAllocFrameMaintenance();
    void SetTempAllocatorSize(size_t size);

    BaseAllocator* GetAllocator(MemLabelId label) const;
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAtIndex(int index) const;
    int GetAllocatorIndex(const BaseAllocator* allocator) const;
    const char* GetAllocatorName(int index) const;
    static const char* GetMemcatName(MemLabelId label);
    unsigned GetLabelFlags(MemLabelId label) const;
    BaseAllocator* GetInitialAllocator() const;
    BaseAllocator* GetTempAllocator() const;
    BucketAllocator* GetBucketAllocator() const { return m_BucketAllocator; }
    bool IsActive() const { return m_IsActive; }

    MemLabelId AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetCustomAllocator(MemLabelId label) const;
    void RemoveCustomAllocator(MemLabelId label);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetTotalProfilerMemory();
    // Per-label statistics are not kept.
    size_t GetAllocatedMemory(MemLabelId) const { return 0; }
    int GetAllocCount(MemLabelId) const { return 0; }
    size_t GetLargestAlloc(MemLabelId) const { return 0; }

    void StartLoggingAllocations(size_t threshold = 0);
    void StopLoggingAllocations();
    void DisallowAllocationsOnThisThread() {}
    void ReallowAllocationsOnThisThread() {}

    // Every allocator takes its backing memory from the system through these.
    static void* LowLevelAllocate(size_t size);
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* ptr, size_t size, size_t oldSize);
    static void LowLevelFree(void* ptr, size_t size);
    // Whole pages at a multiple of alignment (a power of two), for the heaps' pools:
    // unmapping gives them back to the system at once, whatever the system allocator
    // would keep.
    static void* LowLevelMapPages(size_t size, size_t alignment);
    static void LowLevelUnmapPages(void* ptr, size_t size);

    // Whether this build routes every label to the system allocator (sanitizer builds).
    static bool UsesSystemAllocator();

private:
    struct LabelInfo
    {
        BaseAllocator* allocator;
        unsigned flags;
        // The label's allocator when it is a dual-thread allocator (null otherwise). The
        // manager then asks its bucket allocator and its heaps itself: the small-block
        // path costs no virtual call, and no block is looked up in the buckets twice.
        DualThreadAllocator* dualThread;
        // That allocator's two heaps (the built-in set's own): a free finds which one
        // holds a block with one lookup in the pools' address index.
        DynamicHeapAllocator* mainHeap;
        DynamicHeapAllocator* sharedHeap;
    };

    void* AllocateFullPath(size_t size, int align, MemLabelId label, int options, const char* file, int line);
    void DeallocateFullPath(void* ptr, MemLabelId label);
    bool FreeInLabelHeaps(void* ptr, const LabelInfo& info);
    void DeallocateFromLabelHeaps(void* ptr, MemLabelId label);
    void* AllocateFromLabelHeaps(DualThreadAllocator& dual, size_t size, MemLabelId label, int options, const char* file, int line);
    bool IsTemporaryLabel(MemLabelId label) const;
    BaseAllocator* FindCustomAllocatorContaining(const void* ptr);
    void MapAllLabels(BaseAllocator* allocator);
    void DestroyMainThreadAllocators();

    int m_NumAllocators;
    bool m_LogAllocations;
    bool m_IsInitializedMainThread;
    bool m_IsActive;
    TLSAllocator* m_TempAllocator;
    BucketAllocator* m_BucketAllocator;
    DynamicHeapAllocator* m_InitialFallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    DynamicHeapAllocator* m_MainAllocators[kMaxAllocators];
    DynamicHeapAllocator* m_ThreadAllocators[kMaxAllocators];
    Mutex* m_CustomAllocatorMutex;
    // A free slot holds the index of the next free slot (1..512); an allocator otherwise.
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    int m_NextFreeCustomAllocatorIndex;
    size_t m_LogAllocationsThreshold;
    LabelInfo m_AllocatorMap[kMemLabelCount];
};

MemoryManager& GetMemoryManager();

// Places size bytes (raised to a multiple of 16) in the static block that holds the
// manager and its built-in allocators; stops the process when the block is full.
void* GetPreallocatedMemory(size_t size);
void InitializeMemory();
void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file);
// Appends the memory overview to text.
void PrintShortMemoryStats(std::string& text, MemLabelId label);
bool ValidateAllocatorIntegrity(MemLabelId label);
size_t GetUsedHeapSize();
