// A byte buffer that grows in steps; the owner keeps the used size.
#pragma once

#include <cstddef>

class GrowableBuffer
{
public:
    GrowableBuffer(size_t initialCapacity, size_t growStep);
    ~GrowableBuffer();
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    // Grows the capacity by the larger of the grow step and needed - used. On a failed
    // reallocation the old block and capacity stay (the memory manager reported it).
    void EnlargeBuffer(size_t used, size_t needed);

    char* m_Data;
    size_t m_Capacity;
    size_t m_Used;
    size_t m_GrowStep;
};
