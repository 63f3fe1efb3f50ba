#include "Runtime/Core/Utilities/StreamUtility.h"

#include <cstring>

namespace
{
// Grows by doubling so that many small appends stay linear, and answers false
// when the memory is not there: the array must not be resized past what it holds.
bool EnsureCapacity(dynamic_array<uint32_t>& stream, size_t needed)
{
    if (needed > stream.capacity())
        stream.reserve(needed > stream.capacity() * 2 ? needed : stream.capacity() * 2);
    return needed <= stream.capacity();
}
}

void WriteString(dynamic_array<uint32_t>& stream, const char* text)
{
    if (text == nullptr)
        text = "";
    size_t length = strlen(text);
    size_t start = stream.size();
    if (!EnsureCapacity(stream, start + length / 4 + 1))
        return;  // no memory: the memory manager has reported it
    stream.resize_initialized(start + length / 4 + 1, 0);
    memcpy(stream.data() + start, text, length);
}

void WriteIntArray(dynamic_array<uint32_t>& stream, const uint32_t* values, int count)
{
    if (count <= 0)
        return;
    size_t start = stream.size();
    if (!EnsureCapacity(stream, start + static_cast<size_t>(count)))
        return;
    stream.resize_uninitialized(start + static_cast<size_t>(count));
    memcpy(stream.data() + start, values, static_cast<size_t>(count) * sizeof(uint32_t));
}

void ReadIntArray(const uint32_t*& cursor, uint32_t* destination, int count)
{
    if (count <= 0)
        return;
    memcpy(destination, cursor, static_cast<size_t>(count) * sizeof(uint32_t));
    cursor += count;
}
