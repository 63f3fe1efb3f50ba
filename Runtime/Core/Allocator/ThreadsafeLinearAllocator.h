// Memory handed between jobs and threads for a short time: a set of large blocks,
// each filled from the bottom by one atomic bump and reset as a whole once every
// allocation in it has been freed. Requests it cannot place go to label
// TempOverflow.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kLiveTag = 0xCACEF00Du;
    static constexpr uint32_t kFreedTag = 0xCDCDCDCDu;
    static constexpr size_t kHeaderSize = 12;

    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;
    ThreadsafeLinearAllocator(const ThreadsafeLinearAllocator&) = delete;
    ThreadsafeLinearAllocator& operator=(const ThreadsafeLinearAllocator&) = delete;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    // Makes some block current; false when none can be had. Called with the mutex
    // held (and by the constructor).
    bool SelectFreeBlock();

    // Inspection for diagnostics and tests.
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetBlockCount() const { return m_NumBlocks.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    const char* GetBlockMemory(int index) const;
    int GetBlockUsed(int index) const;
    int GetBlockLiveCount(int index) const;

private:
    // Used bytes (low 40 bits) and live allocations (high 24 bits) share one word:
    // a block may be reset only while nothing lives in it, and a thread holding a
    // stale index can still place a small request into a block that is no longer
    // current. With two counters that placement could slip between the reset's
    // check and its clear, and the region would be handed out twice; one word lets
    // the reset compare and clear in one step, and lets the allocation count and
    // bump in one atomic add.
    struct Block
    {
        char* memory;
        std::atomic<uint64_t> state;
    };
    static constexpr int kLiveShift = 40;
    static constexpr uint64_t kLiveUnit = uint64_t(1) << kLiveShift;
    static int64_t UsedOf(uint64_t state) { return (int64_t)(state & (kLiveUnit - 1)); }
    static int32_t LiveOf(uint64_t state) { return (int32_t)(state >> kLiveShift); }
    // Clears an empty block's used bytes; false when something lives in it.
    bool TryReset(int index);

    void* AllocateOverflow(size_t size, int align);
    static void* WriteHeader(char* regionStart, size_t size, int align, uint32_t placement);

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_NumBlocks;
    std::atomic<int32_t> m_OverflowCount;
    uint32_t m_BlockSize;
    int32_t m_MaxBlocks;
    mutable Mutex m_Mutex;
};
