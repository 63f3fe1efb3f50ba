// Feeds fuzzer bytes to the index-list readers: as a position file that is
// then welded, as a 16-bit strip de-stripped against a vertex count and into a
// destination of some capacity, and as a 32-bit triangle list (free, or picked
// from a grid so that it is a surface) stripped and de-stripped again. Checks what an accepted input promises: every index
// written is in range, and a list survives the round trip through one strip.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"
#include "Tools/VertexWeld/PositionFile.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

void FuzzWeldPositionFile(const uint8_t* data, size_t size)
{
    PositionFile file;
    std::string error;
    if (!ParsePositionFile(reinterpret_cast<const char*>(data), size, file, error))
        return;
    const size_t before = file.positions.size();
    const size_t triangleCount = file.triangles.size();
    dynamic_array<uint16_t> remap;
    const bool welded = WeldVertexArray(file.positions, file.triangles, remap);
    Check(file.triangles.size() == triangleCount);
    if (remap.empty())
        return;
    Check(remap.size() == before);
    Check(welded == (file.positions.size() < before));
    for (uint16_t index : remap)
        Check(index < file.positions.size());
    for (uint16_t index : file.triangles)
        Check(index < file.positions.size());
}

void FuzzDestripify(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    uint16_t vertexCount, capacity;
    memcpy(&vertexCount, data, 2);
    memcpy(&capacity, data + 2, 2);
    std::vector<uint16_t> strip((size - 4) / 2);
    if (!strip.empty())
        memcpy(strip.data(), data + 4, strip.size() * 2);
    const int count = static_cast<int>(strip.size());

    TempIndexVector<uint16_t> appended;
    if (Destripify(strip.data(), count, appended, vertexCount))
    {
        Check(appended.size() == 3 * size_t(CountTrianglesInStrip(strip.data(), count)));
        for (uint16_t index : appended)
            Check(index < vertexCount);
    }
    // Exactly the capacity asked for: the sanitizer sees a write past it.
    std::vector<uint32_t> destination(capacity);
    if (Destripify(strip.data(), count, destination.data(), static_cast<int>(capacity), vertexCount))
        Check(3 * CountTrianglesInStrip(strip.data(), count) <= capacity);
}

std::vector<std::array<uint32_t, 3> > FuzzSortedTriangles(const uint32_t* list, size_t count)
{
    std::vector<std::array<uint32_t, 3> > triangles;
    for (size_t i = 0; i + 2 < count; i += 3)
    {
        uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // Rotated to start at the smallest index: the winding stays.
        while (a > b || a > c)
        {
            uint32_t t = a;
            a = b, b = c, c = t;
        }
        triangles.push_back({a, b, c});
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

void FuzzStripList(const std::vector<uint32_t>& list, uint32_t vertexCount)
{
    TempIndexVector<uint32_t> strip;
    if (!Stripify(list.data(), static_cast<int>(list.size()), strip))
    {
        Check(strip.empty());
        return;
    }
    TempIndexVector<uint32_t> triangles;
    Check(Destripify(strip.data(), static_cast<int>(strip.size()), triangles, vertexCount));
    Check(FuzzSortedTriangles(triangles.data(), triangles.size()) == FuzzSortedTriangles(list.data(), list.size()));
}

void FuzzStripify(const uint8_t* data, size_t size)
{
    // Few distinct vertices, so triangles share edges (and often three share
    // one, which the striper refuses).
    std::vector<uint32_t> list;
    for (size_t i = 0; i < size; ++i)
        list.push_back(data[i] % 32);
    FuzzStripList(list, 32);
}

// A surface the striper accepts: each byte keeps or drops one triangle of a
// 16-quad-wide grid, turns it over and rotates it, so the strips are long and
// meet windings of both kinds.
void FuzzStripifySurface(const uint8_t* data, size_t size)
{
    const uint32_t columns = 16;
    std::vector<uint32_t> list;
    for (size_t i = 0; i < size; ++i)
    {
        const uint32_t quad = uint32_t(i / 2), x = quad % columns, y = quad / columns;
        const uint32_t v = y * (columns + 1) + x;
        uint32_t t[3] = {v, v + columns + 1, v + 1};
        if (i & 1)
            t[0] = v + 1, t[1] = v + columns + 1, t[2] = v + columns + 2;
        if (data[i] & 1)
            continue;
        if (data[i] & 2)
            std::swap(t[1], t[2]);
        const uint32_t r = (data[i] >> 2) % 3;
        list.insert(list.end(), {t[r], t[(r + 1) % 3], t[(r + 2) % 3]});
    }
    FuzzStripList(list, uint32_t(size / 2 / columns + 2) * (columns + 1));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 4)
    {
        case 0: FuzzWeldPositionFile(data + 1, size - 1); break;
        case 1: FuzzDestripify(data + 1, size - 1); break;
        case 2: FuzzStripify(data + 1, size - 1); break;
        default: FuzzStripifySurface(data + 1, size - 1); break;
    }
    return 0;
}
