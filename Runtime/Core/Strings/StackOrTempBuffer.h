// Scratch memory for short string results: a 16-byte-aligned stack buffer, or a
// block from the calling thread's temporary allocator when the result would not
// fit. Short texts (the common case) then cost no allocation at all.
#pragma once

#include <cstddef>

class StackOrTempBuffer
{
public:
    // The stack part; a request whose size plus 15 bytes of alignment slack exceeds
    // it takes a temporary block.
    static constexpr size_t kStackBytes = 2000;

    explicit StackOrTempBuffer(size_t size);
    ~StackOrTempBuffer();
    StackOrTempBuffer(const StackOrTempBuffer&) = delete;
    StackOrTempBuffer& operator=(const StackOrTempBuffer&) = delete;

    // Null only when the temporary block could not be had.
    char* Data() { return m_Data; }
    bool OnStack() const { return m_Data == m_Stack; }

private:
    alignas(16) char m_Stack[kStackBytes];
    char* m_Data;
};
