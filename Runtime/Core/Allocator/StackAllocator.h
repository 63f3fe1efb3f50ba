// Per-thread stack for short-lived memory: one block carved from the bottom up and
// given back in reverse order. Requests that do not fit spill into the overflow
// allocator (the job-temporary allocator) and are remembered as a shortfall, so the
// next maintenance of an empty stack can regrow the block to fit them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"

class StackAllocator : public BaseAllocator
{
public:
    // overflow: the allocator that takes what the block cannot; null means the
    // memory manager's job-temporary allocator, looked up at each use.
    StackAllocator(size_t blockSize, const char* name, BaseAllocator* overflow = nullptr);
    ~StackAllocator() override;
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;

    // Resizes the block; only while the stack holds no allocation.
    void SetBlockSize(size_t size);
    void UpdateShortFall(int64_t delta);
    bool IsOverflowAllocation(const void* p) const;
    // Regrows an empty block so the peak shortfall since the last regrow fits.
    void ManageSize();
    // The block size the regrow picks for a block and a peak shortfall.
    static size_t RegrowSize(size_t blockSize, int64_t peakShortFall);

    // The header size word shifted right: the requested size of a block allocation.
    static size_t GetBlockPtrSize(const void* p);

    bool IsEmpty() const { return m_Top == nullptr; }
    bool InBlock(const void* p) const;
    const char* GetTop() const { return m_Top; }
    const char* GetBlock() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    int64_t GetShortFall() const { return m_ShortFall; }
    int64_t GetPeakShortFall() const { return m_PeakShortFall; }
    BaseAllocator* GetOverflowAllocator() const;

    // The bookkeeping word pair below every block pointer.
    struct Header;

private:
    static Header* HeaderOf(const void* p);
    char* FreeTop() const;
    size_t HeaderSpace(int align) const;
    size_t FreeAboveTop(size_t align) const;
    bool IsLiveBlockAllocation(const char* p) const;
    void* AllocateOverflow(size_t size, int align);
    void* ReallocateOverflow(void* p, size_t size, int align);
    void ReleaseBlockAllocation(char* p);

    char* m_Block;
    uint32_t m_BlockSize;
    char* m_Top;
    int64_t m_ShortFall;
    int64_t m_PeakShortFall;
    BaseAllocator* m_Overflow;
};
