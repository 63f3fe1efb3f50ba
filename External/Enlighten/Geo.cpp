/*
 * Formats identifiers, routes allocations and log messages through replaceable hooks, moves bytes
 * through a memory stream and decodes UTF-8. Both hooks are process-wide. A block is freed by
 * whichever allocator is installed at that moment, so change the allocator only while no block is
 * outstanding.
 */
#include "External/Enlighten/Geo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Geo
{
const GeoGuid GeoGuid::Invalid = {~0ull, ~0ull};

uint32_t GeoGuid::Word(int i) const
{
    uint32_t words[4];
    memcpy(words, this, 16);
    return words[i & 3];
}

std::string GeoGuid::ToString() const
{
    char text[40];
    snprintf(text, sizeof(text), "%016llx%016llx", (unsigned long long)A, (unsigned long long)B);
    return text;
}

void* AnsiAllocator::AlignedMalloc(size_t size, size_t alignment, const char*)
{
    if (alignment < 16)
        alignment = 16;
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    // A size near the top of the range wraps in the rounding and comes out smaller than it went
    // in; that request gets null, not a short block.
    if (rounded < size)
        return nullptr;
    return aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void AnsiAllocator::AlignedFree(void* block) { free(block); }

namespace
{
AnsiAllocator gBuiltIn;
IGeoAllocator* gAllocator = nullptr;
}

void SetMemoryAllocator(IGeoAllocator* allocator) { gAllocator = allocator; }

namespace
{
std::atomic<LogHandler> gLogHandler{nullptr};
}

void SetLogHandler(LogHandler handler) { gLogHandler.store(handler); }
void Log(int level, const char* message)
{
    if (LogHandler handler = gLogHandler.load())
        handler(level, message);
}
IGeoAllocator* GetMemoryAllocator() { return gAllocator ? gAllocator : &gBuiltIn; }
void* AlignedMalloc(size_t size, size_t alignment, const char* description) { return GetMemoryAllocator()->AlignedMalloc(size, alignment, description); }
void AlignedFree(void* block)
{
    if (block)
        GetMemoryAllocator()->AlignedFree(block);
}

uint32_t MemoryStream::Write(const void* source, uint32_t size, uint32_t count)
{
    uint64_t n = uint64_t(size) * count;
    if (m_Data.size() < m_Position + n)
        m_Data.resize(m_Position + n);
    memcpy(&m_Data[0] + m_Position, source, n);
    m_Position += n;
    return count;
}

uint32_t MemoryStream::Read(void* destination, uint32_t size, uint32_t count)
{
    if (size == 0 || count == 0)
        return 0;
    uint64_t left = m_Position < m_Data.size() ? m_Data.size() - m_Position : 0;
    uint64_t want = uint64_t(size) * count;
    // Only whole elements are delivered: with 10 bytes left, 3 elements of 4 bytes give 2, and the
    // last 2 bytes stay unread.
    uint64_t whole = want <= left ? count : left / size;
    memcpy(destination, m_Data.data() + m_Position, whole * size);
    m_Position += whole * size;
    if (whole != count)
        m_Ok = false;
    return uint32_t(whole);
}

template<>
GeoString<wchar_t> GeoString<wchar_t>::FromUtf8(const char* text)
{
    std::wstring out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p)
    {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && extra == 0)
        {
            out.push_back(0xFFFD);
            continue;
        }
        // Keeps the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for 1, 2 and 3
        // continuation bytes.
        if (extra)
            c &= 0x3F >> extra;
        bool bad = false;
        for (int i = 0; i < extra; ++i)
        {
            if ((*p & 0xC0) != 0x80)
            {
                // The byte that broke the sequence is not consumed, so it is decoded next as a
                // character of its own; if it is the terminating zero, the outer loop ends there.
                bad = true;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        out.push_back(bad ? wchar_t(0xFFFD) : wchar_t(c));
    }
    return GeoString<wchar_t>(out);
}
}  // namespace Geo
