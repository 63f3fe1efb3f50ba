/*
 * Turns a triangle list into one strip through a Striper, and reads strips back into lists. The
 * reading side checks the whole strip first, then counts its non-degenerate candidates, sizes or
 * measures the output from that count, and writes last. Counting and writing share one degenerate
 * test, so the number of indices written equals the number provided for.
 */
#include "Runtime/Meshes/Strips/TriStripUtility.h"

#include <cstdint>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Strips/Striper.h"

bool Stripify(const uint32_t* indices, int count, TempIndexVector<uint32_t>& strip)
{
    // Emptied only when there is no strip: the strip is assigned over what the
    // vector holds, which copies in one go where a cleared vector would
    // construct the indices one by one.
    STRIPERCREATE create;
    // Leftover indices are dropped: 8 indices give 2 triangles. The test keeps a negative count
    // from becoming a huge unsigned one.
    create.triangleCount = count > 0 ? static_cast<uint32_t>(count / 3) : 0;
    create.indices32 = indices;
    Striper striper;
    STRIPERRESULT result;
    // The order matters: Compute needs a successful Init, and the result is read after Compute has
    // filled it.
    if (count <= 0 || indices == nullptr || !striper.Init(create) || !striper.Compute(result) || result.stripCount != 1)
    {
        strip.clear();
        return false;
    }
    // The result points into the local striper's arrays, so the indices are copied out before it
    // is destroyed.
    strip.assign(result.strips, result.strips + result.stripLengths[0]);
    return true;
}

namespace
{
template<class T>
bool IsDegenerateCandidate(const T* s)
{
    return s[0] == s[1] || s[1] == s[2] || s[0] == s[2];
}

// For 0 1 2 3 3 4 4 5 6 there are 7 candidates, of which the four that touch a doubled 3 or 4 are
// skipped, leaving 3 triangles.
template<class T>
int CountStripTriangles(const T* strip, int count)
{
    if (strip == nullptr || count < 3)
        return 0;
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
        triangles += IsDegenerateCandidate(strip + i) ? 0 : 1;
    return triangles;
}

// Whether the strip can be read: a count of 0 to 2 has no triangles and is fine.
template<class T>
bool IsReadableStrip(const T* strip, int count, uint32_t vertexCount)
{
    if (count < 0 || (count > 0 && strip == nullptr))
    {
        ErrorString(Format("Triangle strip refused: %d indices at %p", count, static_cast<const void*>(strip)).c_str());
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        if (strip[i] >= vertexCount)
        {
            ErrorString(Format("Triangle strip refused: index %u at position %d is not below the vertex count %u",
                               static_cast<unsigned>(strip[i]), i, vertexCount).c_str());
            return false;
        }
    }
    return true;
}

// Writes without any bounds check: the caller has validated the strip and made room for three
// indices per counted triangle.
template<class Source, class Destination>
void WriteStripTriangles(const Source* strip, int count, Destination* out)
{
    for (int i = 0; i + 2 < count; ++i)
    {
        const Source* s = strip + i;
        if (IsDegenerateCandidate(s))
            continue;
        // Parity comes from the position in the strip, so skipped degenerates still count. In 5 6
        // 7 8 the second candidate is written as 7 6 8.
        const bool odd = (i & 1) != 0;
        *out++ = static_cast<Destination>(odd ? s[1] : s[0]);
        *out++ = static_cast<Destination>(odd ? s[0] : s[1]);
        *out++ = static_cast<Destination>(s[2]);
    }
}

template<class Source, class Destination>
bool AppendStripTriangles(const Source* strip, int count, TempIndexVector<Destination>& triangles, uint32_t vertexCount)
{
    if (!IsReadableStrip(strip, count, vertexCount))
        return false;
    const size_t start = triangles.size();
    // The start is kept as an index because resizing can move the vector's storage.
    triangles.resize(start + 3 * size_t(CountStripTriangles(strip, count)));
    WriteStripTriangles(strip, count, triangles.data() + start);
    return true;
}
}  // namespace

int CountTrianglesInStrip(const uint16_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

int CountTrianglesInStrip(const uint32_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

bool Destripify(const uint16_t* strip, int count, TempIndexVector<uint16_t>& triangles, uint32_t vertexCount)
{
    return AppendStripTriangles(strip, count, triangles, vertexCount);
}

bool Destripify(const uint16_t* strip, int count, TempIndexVector<uint32_t>& triangles, uint32_t vertexCount)
{
    return AppendStripTriangles(strip, count, triangles, vertexCount);
}

bool Destripify(const uint32_t* strip, int count, TempIndexVector<uint32_t>& triangles, uint32_t vertexCount)
{
    return AppendStripTriangles(strip, count, triangles, vertexCount);
}

template<class Source, class Destination>
bool Destripify(const Source* strip, int count, Destination* destination, int destinationCapacity, uint32_t vertexCount)
{
    if (!IsReadableStrip(strip, count, vertexCount))
        return false;
    // Computed in 64 bits, since three times a large strip's triangle count can exceed an int. A
    // strip without triangles needs no room, so it passes even with a null destination.
    const int64_t needed = 3 * int64_t(CountStripTriangles(strip, count));
    if (needed > 0 && (destination == nullptr || destinationCapacity < needed))
    {
        ErrorString(Format("Triangle strip refused: its %lld triangle indices do not fit a destination of %d",
                           static_cast<long long>(needed), destination != nullptr ? destinationCapacity : 0).c_str());
        return false;
    }
    WriteStripTriangles(strip, count, destination);
    return true;
}

// The template body is in this source file, so the forms that other files link against are
// instantiated here.
template bool Destripify<uint32_t, uint32_t>(const uint32_t*, int, uint32_t*, int, uint32_t);
template bool Destripify<uint16_t, uint32_t>(const uint16_t*, int, uint32_t*, int, uint32_t);
template bool Destripify<uint16_t, uint16_t>(const uint16_t*, int, uint16_t*, int, uint32_t);
