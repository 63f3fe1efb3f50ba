// An allocator over a caller's buffer: blocks are bumped through it at their
// alignment, and null comes back once it is full. Nothing is ever given back;
// the buffer's owner releases it as a whole. The Animator's playback copies a
// recorded controller memory into the block of its current one this way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace memory
{
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size) : m_Begin(static_cast<uint8_t*>(buffer)), m_End(m_Begin + (buffer ? size : 0)), m_Next(m_Begin) {}

    void* Allocate(unsigned long size, unsigned long alignment) override
    {
        if (alignment == 0 || (alignment & (alignment - 1)) != 0)
            return nullptr;
        const uintptr_t next = reinterpret_cast<uintptr_t>(m_Next);
        const uintptr_t start = (next + alignment - 1) & ~uintptr_t(alignment - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_End);
        if (start < next || start > end || size > end - start)
            return nullptr;
        m_Next = reinterpret_cast<uint8_t*>(start + size);
        return reinterpret_cast<void*>(start);
    }
    void Deallocate(void*) override {}

    size_t GetUsedSize() const { return size_t(m_Next - m_Begin); }

private:
    uint8_t* m_Begin;
    uint8_t* m_End;
    uint8_t* m_Next;
};
}  // namespace memory
}  // namespace kinetra
