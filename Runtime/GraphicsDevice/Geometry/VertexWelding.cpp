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

// ---- Welding over chosen channels ----

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
const float* FloatsOf(const WeldVerticesChannel& channel, uint32_t vertex)
{
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(channel.data) + size_t(vertex) * channel.stride);
}

const uint8_t* BytesOf(const WeldVerticesChannel& channel, uint32_t vertex) { return static_cast<const uint8_t*>(channel.data) + size_t(vertex) * channel.stride; }

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count)
{
    // A colour or a key is one word: compared as one, not through a call.
    if (count == 4)
    {
        uint32_t x, y;
        memcpy(&x, a, 4);
        memcpy(&y, b, 4);
        return x == y;
    }
    return memcmp(a, b, count) == 0;
}

bool ChannelsMatch(const WeldVerticesInput& input, uint32_t a, uint32_t b, bool& unsupportedLogged)
{
    for (const WeldVerticesChannel& channel : input.channels)
    {
        switch (channel.type)
        {
            case 0:
            {
                const float* x = FloatsOf(channel, a);
                const float* y = FloatsOf(channel, b);
                float sum = 0.0f;
                for (uint32_t c = 0; c < channel.count; ++c)
                {
                    float component;
                    float other;
                    memcpy(&component, x + c, 4);
                    memcpy(&other, y + c, 4);
                    sum += (component - other) * (component - other);
                }
                if (!(sum <= channel.tolerance * channel.tolerance))
                    return false;
                break;
            }
            case 1:   // half floats: their bits
                if (!SameBytes(BytesOf(channel, a), BytesOf(channel, b), size_t(channel.count) * 2))
                    return false;
                break;
            case 2:
            case 3:
                if (!SameBytes(BytesOf(channel, a), BytesOf(channel, b), channel.count))
                    return false;
                break;
            default:
                if (!unsupportedLogged)
                    ErrorString("Unsupported channel type in WeldVertices");
                unsupportedLogged = true;
                break;
        }
    }
    return true;
}

struct WeldKey
{
    float key;
    uint32_t vertex;
};

// The bits of a float as an unsigned number in the floats' order (NaN aside).
uint32_t WeldSortBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Orders the keys by value, ties by vertex, as a comparison sort of the pairs
// would: a stable radix sort (three passes of 11 bits) of keys that come in
// vertex order. -0 compares equal to 0, so it is made 0 first, or its bits
// would sort it apart. The keys hold no NaN.
void SortWeldKeys(std::vector<WeldKey>& keys)
{
    const size_t n = keys.size();
    std::vector<uint32_t> bits(n);
    std::vector<uint32_t> histograms(3 * 2048, 0);
    for (size_t i = 0; i < n; ++i)
    {
        keys[i].key += 0.0f;
        const uint32_t b = WeldSortBits(keys[i].key);
        bits[i] = b;
        ++histograms[b & 0x7FF];
        ++histograms[2048 + ((b >> 11) & 0x7FF)];
        ++histograms[4096 + (b >> 22)];
    }
    std::vector<WeldKey> scratch(n);
    std::vector<uint32_t> scratchBits(n);
    for (int pass = 0; pass < 3; ++pass)
    {
        uint32_t* histogram = histograms.data() + 2048 * pass;
        const int shift = 11 * pass;
        // A digit every key shares changes nothing.
        if (n == 0 || histogram[(bits[0] >> shift) & 0x7FF] == n)
            continue;
        // The counts become each digit's first slot.
        std::exclusive_scan(histogram, histogram + 2048, histogram, 0u);
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t slot = histogram[(bits[i] >> shift) & 0x7FF]++;
            scratch[slot] = keys[i];
            scratchBits[slot] = bits[i];
        }
        keys.swap(scratch);
        bits.swap(scratchBits);
    }
}
}  // namespace

void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output)
{
    if (input.channels.empty() || input.channels[0].type != 0 || input.channels[0].count != 3)
    {
        ErrorString("WeldVertices expects float3 positions as first channel");
        return;
    }
    const WeldVerticesChannel& positions = input.channels[0];
    const uint32_t n = input.vertexCount;
    std::vector<WeldKey> keys;
    keys.reserve(n);
    std::vector<uint32_t> unkeyed;   // a NaN key sorts nowhere: such vertices stay alone
    for (uint32_t v = 0; v < n; ++v)
    {
        float p[3];
        memcpy(p, FloatsOf(positions, v), sizeof(p));
        const float key = (p[0] * 0.5546361f + p[1] * 0.5866002f) + p[2] * 0.5901517f;
        if (std::isnan(key))
            unkeyed.push_back(v);
        else
            keys.push_back(WeldKey{key, v});
    }
    SortWeldKeys(keys);

    const uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> group(n, kNone);
    uint32_t groupCount = 0;
    bool unsupportedLogged = false;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const uint32_t first = keys[k].vertex;
        if (group[first] != kNone)
            continue;
        const uint32_t current = groupCount++;
        group[first] = current;
        for (size_t l = k + 1; l < keys.size() && keys[l].key - keys[k].key <= positions.tolerance; ++l)
        {
            const uint32_t other = keys[l].vertex;
            if (group[other] != current && ChannelsMatch(input, first, other, unsupportedLogged))
                group[other] = current;
        }
    }
    for (uint32_t v : unkeyed)
        group[v] = groupCount++;

    // Groups ordered by their smallest member; groups left empty by members
    // that moved on are dropped. Every vertex is in one group, so no two groups
    // share a smallest member, and walking the vertices in order meets each
    // group first at its smallest: that walk is the order.
    std::vector<uint32_t> position(groupCount, kNone);
    uint32_t kept = 0;
    for (uint32_t v = 0; v < n; ++v)
    {
        if (position[group[v]] == kNone)
            position[group[v]] = kept++;
    }
    output.keptVertices.resize_uninitialized(kept);
    output.remap.resize_uninitialized(n);
    kept = 0;
    for (uint32_t v = 0; v < n; ++v)
    {
        const uint32_t p = position[group[v]];
        output.remap[v] = p;
        if (p == kept)
            output.keptVertices[kept++] = v;
    }
}

float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<uint32_t>& triangles, dynamic_array<Vector3f>& positions)
{
    for (Vector3f& p : positions)
        p = matrix.MultiplyPoint3(p);
    if (triangles.size() < 3)
        return 0.0f;
    float area = 0.0f;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t i = triangles[t], j = triangles[t + 1], k = triangles[t + 2];
        if (i >= positions.size() || j >= positions.size() || k >= positions.size())
            continue;
        area += 0.5f * Magnitude(Cross(positions[j] - positions[i], positions[k] - positions[i]));
    }
    return area;
}
