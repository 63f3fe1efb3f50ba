// Text assembled while logging (a message with its stack trace). Short texts stay
// in the inline part on the stack; longer ones grow into the calling thread's
// temporary memory, never the main heaps, so the log keeps working while the
// memory manager reports that it is out of memory. When even temporary memory
// cannot be had the text is cut, never lost entirely.
#pragma once

#include <cstddef>

class LogTextBuffer
{
public:
    static constexpr size_t kInlineBytes = 512;

    LogTextBuffer();
    ~LogTextBuffer();
    LogTextBuffer(const LogTextBuffer&) = delete;
    LogTextBuffer& operator=(const LogTextBuffer&) = delete;

    void Append(const char* text, size_t length);
    void Append(const char* text);
    // Empties the text; keeps the memory for the next one.
    void Clear();
    // Always NUL-terminated.
    const char* CStr() const { return m_Data; }
    size_t Length() const { return m_Length; }
    bool Empty() const { return m_Length == 0; }

private:
    bool Grow(size_t needed);

    char m_Inline[kInlineBytes];
    char* m_Data;
    size_t m_Length;
    size_t m_Capacity;
};
