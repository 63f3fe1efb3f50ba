// The allocator blob owners hand to their readers and keep their blocks with:
// an abstract interface, and the one that allocates under an engine memory
// label.
#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace kinetra
{
namespace memory
{
class Allocator
{
public:
    virtual ~Allocator() {}
    // A block of size bytes at the alignment, or null.
    virtual void* Allocate(unsigned long size, unsigned long alignment) = 0;
    // Takes a block Allocate returned; null is ignored.
    virtual void Deallocate(void* block) = 0;
};

class KinetraAllocator : public Allocator
{
public:
    explicit KinetraAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(unsigned long size, unsigned long alignment) override
    {
        return malloc_internal(size, int(alignment < 4 ? 4 : alignment), m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    void Deallocate(void* block) override
    {
        if (block)
            free_alloc_internal(block, m_Label);
    }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};
}
}
