/*
 * Builds NUL-terminated text in the inline array and moves it to a larger temporary block when
 * Append finds no room; m_Data points at whichever holds it.
 */
#include "Runtime/Core/Logging/LogTextBuffer.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

LogTextBuffer::LogTextBuffer() : m_Data(m_Inline), m_Length(0), m_Capacity(kInlineBytes)
{
    m_Inline[0] = '\0';
}

LogTextBuffer::~LogTextBuffer()
{
    if (m_Data != m_Inline)
        free_alloc_internal(m_Data, kMemTempAlloc);
}

bool LogTextBuffer::Grow(size_t needed)
{
    size_t capacity = m_Capacity * 2;
    while (capacity < needed)
        capacity *= 2;
    char* data = static_cast<char*>(malloc_internal(capacity, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (!data)
        return false;
    // Length + 1 takes the terminator along; the old block is freed only after the copy.
    memcpy(data, m_Data, m_Length + 1);
    if (m_Data != m_Inline)
        free_alloc_internal(m_Data, kMemTempAlloc);
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

void LogTextBuffer::Append(const char* text, size_t length)
{
    // If growing fails, only what fits is added: with 510 of 512 bytes used, one more character.
    if (m_Length + length + 1 > m_Capacity && !Grow(m_Length + length + 1))
        length = m_Capacity - 1 - m_Length;
    memcpy(m_Data + m_Length, text, length);
    m_Length += length;
    m_Data[m_Length] = '\0';
}

void LogTextBuffer::Append(const char* text)
{
    Append(text, strlen(text));
}

void LogTextBuffer::Clear()
{
    m_Length = 0;
    m_Data[0] = '\0';
}
