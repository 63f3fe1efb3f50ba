// A diagnostic allocator: every block gets its own memory mapping between
// protected pages, placed alternately against the start or the end of the usable
// pages, so overruns, underruns and any use after free fault at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kTag = 0xD09F00D0u;
    static constexpr size_t kHeaderSize = 12;

    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // The mapping that holds the block at p, and its size (for diagnostics and tests).
    char* GetMappingStart(const void* p) const;
    size_t GetMappingSize(const void* p) const;
    size_t GetPageSize() const { return m_PageSize; }

private:
    struct Header;
    static Header* HeaderOf(const void* p);
    void RegisterAllocation(const Header* header);
    void RegisterDeallocation(const Header* header);

    size_t m_PageSize;
    Mutex m_Mutex;
    std::atomic<int32_t> m_AllocationCounter;
};
