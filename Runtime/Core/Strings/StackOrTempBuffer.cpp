/*
 * Uses the stack array for requests of up to 1984 bytes and a temporary block above that, which
 * the destructor frees under the same label.
 */
#include "Runtime/Core/Strings/StackOrTempBuffer.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

StackOrTempBuffer::StackOrTempBuffer(size_t size) : m_Data(m_Stack)
{
    if (size + 15 > kStackBytes - 1)
        m_Data = static_cast<char*>(malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

StackOrTempBuffer::~StackOrTempBuffer()
{
    if (m_Data && m_Data != m_Stack)
        free_alloc_internal(m_Data, kMemTempAlloc);
}
