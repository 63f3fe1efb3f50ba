#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
uint32_t WeldFloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bits of -0 fall out of the sum (each coefficient is odd, so each
// sign bit lands on bit 31, which the mask drops): 0 and -0 share a bucket, as
// they must since they compare equal.
uint32_t WeldHash(const Vector3f& p, uint32_t mask)
{
    uint32_t h = (WeldFloatBits(p.x) + 11u * WeldFloatBits(p.y) - 17u * WeldFloatBits(p.z)) & 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

bool SameInfluence(const BoneInfluence& a, const BoneInfluence& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a.weight[i] - b.weight[i]) > 0.000001f || a.boneIndex[i] != b.boneIndex[i])
            return false;
    }
    return true;
}

bool IsWeldable(const dynamic_array<Vector3f>& positions, const dynamic_array<BoneInfluence>& influences,
                const dynamic_array<uint16_t>& triangles)
{
    const size_t n = positions.size();
    if (n > kMaxWeldVertexCount)
    {
        ErrorString(Format("Vertex welding refused: %zu positions, more than 16-bit indices reach (%zu)", n,
                           kMaxWeldVertexCount).c_str());
        return false;
    }
    if (!influences.empty() && influences.size() != n)
    {
        ErrorString(Format("Vertex welding refused: %zu bone influences for %zu positions", influences.size(), n).c_str());
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        if (std::isnan(positions[i].x) || std::isnan(positions[i].y) || std::isnan(positions[i].z))
        {
            ErrorString(Format("Vertex welding refused: position %zu is not a number", i).c_str());
            return false;
        }
    }
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        if (triangles[i] >= n)
        {
            ErrorString(Format("Vertex welding refused: triangle index %u at %zu is not below the position count %zu",
                               static_cast<unsigned>(triangles[i]), i, n).c_str());
            return false;
        }
    }
    return true;
}
}  // namespace

bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& influences,
                     dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap)
{
    if (!IsWeldable(positions, influences, triangles))
    {
        remap.clear();
        return false;
    }
    const size_t n = positions.size();
    const bool hasInfluences = !influences.empty();
    size_t tableSize = 1;
    while (tableSize < n)
        tableSize <<= 1;
    const uint32_t mask = static_cast<uint32_t>(tableSize - 1);

    // One allocation: the bucket heads, then one chain link per unique vertex.
    dynamic_array<int32_t> table(kMemTempAlloc);
    if (!table.resize_uninitialized(tableSize + n) || !remap.resize_uninitialized(n))
    {
        ErrorString(Format("Vertex welding failed: no memory for %zu positions", n).c_str());
        remap.clear();
        return false;
    }
    int32_t* buckets = table.data();
    int32_t* links = buckets + tableSize;
    for (size_t i = 0; i < tableSize; ++i)
        buckets[i] = -1;

    int32_t unique = 0;
    for (size_t j = 0; j < n; ++j)
    {
        // Slot `unique` may be j itself: read before compacting.
        const Vector3f position = positions[j];
        const uint32_t h = WeldHash(position, mask);
        int32_t match = -1;
        for (int32_t u = buckets[h]; u != -1; u = links[u])
        {
            if (positions[u] == position && (!hasInfluences || SameInfluence(influences[u], influences[j])))
            {
                match = u;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = static_cast<uint16_t>(match);
            continue;
        }
        positions[unique] = position;
        if (hasInfluences)
            influences[unique] = influences[j];
        remap[j] = static_cast<uint16_t>(unique);
        links[unique] = buckets[h];
        buckets[h] = unique;
        ++unique;
    }
    table.clear_dealloc();

    if (static_cast<size_t>(unique) == n)
        return false;
    positions.resize_uninitialized(unique);
    if (hasInfluences)
        influences.resize_uninitialized(unique);
    for (size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = remap[triangles[i]];
    return true;
}

bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap)
{
    dynamic_array<BoneInfluence> noInfluences(kMemTempAlloc);
    return WeldVertexArray(positions, noInfluences, triangles, remap);
}
