#include "Runtime/Core/Misc/GrowableBuffer.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// Cache-line alignment: callers stream serialized data through these buffers.
constexpr int kGrowableBufferAlignment = 64;
}

GrowableBuffer::GrowableBuffer(size_t initialCapacity, size_t growStep)
    : m_Data(nullptr), m_Capacity(0), m_Used(0), m_GrowStep(growStep)
{
    m_Data = static_cast<char*>(malloc_internal(initialCapacity, kGrowableBufferAlignment, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Data != nullptr)
        m_Capacity = initialCapacity;
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_Data != nullptr)
        free_alloc_internal(m_Data, kMemUtility);
}

void GrowableBuffer::EnlargeBuffer(size_t used, size_t needed)
{
    size_t missing = needed > used ? needed - used : 0;
    size_t grow = missing > m_GrowStep ? missing : m_GrowStep;
    size_t capacity = m_Capacity + grow;
    char* data = static_cast<char*>(realloc_internal(m_Data, capacity, kGrowableBufferAlignment, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    if (data == nullptr)
        return;
    m_Data = data;
    m_Capacity = capacity;
}
