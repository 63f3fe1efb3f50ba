#include "Runtime/Meshes/Strips/Striper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Meshes/Strips/RadixSorter.h"

using Vezod::AdjTriangle;
using Vezod::kNoAdjacency;
using Vezod::kNoEdge;

BestStripCache::BestStripCache()
{
    for (int j = 0; j < 3; ++j)
    {
        vertices[j].set_memory_label(kMemTempAlloc);
        triangles[j].set_memory_label(kMemTempAlloc);
    }
    used.set_memory_label(kMemTempAlloc);
}

bool BestStripCache::Reserve(uint32_t triangleCount)
{
    // A strip has two vertices more than triangles, and one more when its
    // winding is fixed by repeating the first vertex.
    for (int j = 0; j < 3; ++j)
    {
        if (!vertices[j].resize_uninitialized(size_t(triangleCount) + 3) ||
            !triangles[j].resize_uninitialized(triangleCount))
            return false;
    }
    // Cleared in one go: a resize fills the flags one by one.
    if (!used.resize_uninitialized(triangleCount))
        return false;
    memset(used.data(), 0, triangleCount);
    return true;
}

Striper::~Striper()
{
    FreeUsedRam();
}

void Striper::FreeUsedRam()
{
    m_Adjacencies.Clear();
    m_Ready = false;
    m_Used.clear_dealloc();
    m_StripCount = 0;
    m_StripLengths.Clear();
    m_StripVertices.Clear();
    m_SingleStripLength = 0;
    m_SingleStrip.Clear();
}

bool Striper::Init(const STRIPERCREATE& create)
{
    FreeUsedRam();
    m_Ready = m_Adjacencies.Init(create.indices16, create.indices32, create.triangleCount);
    return m_Ready;
}

uint32_t Striper::TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* vertices,
                             uint32_t* triangles, bool* used, bool startParity) const
{
    const AdjTriangle* all = m_Adjacencies.GetTriangles();
    uint32_t length = 2;
    uint32_t triangleCount = 0;
    vertices[0] = oldest;
    vertices[1] = middle;
    bool parity = startParity;
    for (;;)
    {
        const AdjTriangle& current = all[triangle];
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        vertices[length++] = newest;
        triangles[triangleCount++] = triangle;
        used[triangle] = true;
        parity = !parity;

        // The next triangle lies across the edge of the last two vertices. At an
        // odd strip position it is drawn with its first two vertices swapped, so
        // it keeps the winding only when it runs that edge the other way.
        const uint8_t edge = current.FindEdge(middle, newest);
        if (edge == kNoEdge || current.ATri[edge] == kNoAdjacency)
            break;
        const uint32_t next = Vezod::AdjacencyTriangle(current.ATri[edge]);
        if (used[next] || all[next].FindEdgeDirectional(middle, newest, parity) == kNoEdge)
            break;
        triangle = next;
        oldest = middle;
        middle = newest;
    }
    return length;
}

uint32_t Striper::ComputeBestStrip(uint32_t start, BestStripCache& cache)
{
    const AdjTriangle& triangle = m_Adjacencies.GetTriangles()[start];
    // The start edges (v0, v1), (v2, v0), (v1, v2): each a rotation of the
    // triangle, so the start triangle keeps its winding at position 0.
    const uint32_t starts[3][2] = {{triangle.VRef[0], triangle.VRef[1]},
                                   {triangle.VRef[2], triangle.VRef[0]},
                                   {triangle.VRef[1], triangle.VRef[2]}};
    uint32_t lengths[3], forwardLengths[3];
    bool* used = cache.used.data();
    for (int j = 0; j < 3; ++j)
    {
        uint32_t* vertices = cache.vertices[j].data();
        uint32_t* triangles = cache.triangles[j].data();
        const uint32_t forward = TrackStrip(start, starts[j][0], starts[j][1], vertices, triangles, used, false);
        std::reverse(vertices, vertices + forward);
        std::reverse(triangles, triangles + forward - 2);
        // Grown backwards from the start triangle, which the reversed strip ends
        // with: tracking it again from its first two vertices rewrites its last
        // three and goes on past them.
        const uint32_t backward = TrackStrip(start, vertices[forward - 3], vertices[forward - 2], vertices + forward - 3,
                                             triangles + forward - 3, used, true);
        forwardLengths[j] = forward;
        lengths[j] = forward + backward - 3;
        // The working flags are the real ones again for the next candidate.
        for (uint32_t k = 0; k + 2 < lengths[j]; ++k)
            used[triangles[k]] = false;
    }

    int best = 0;
    for (int j = 1; j < 3; ++j)
    {
        if (lengths[j] > lengths[best])
            best = j;
    }
    uint32_t length = lengths[best];
    const uint32_t forward = forwardLengths[best];
    const uint32_t triangleCount = length - 2;
    uint32_t* vertices = cache.vertices[best].data();
    const uint32_t* triangles = cache.triangles[best].data();
    for (uint32_t k = 0; k < triangleCount; ++k)
    {
        m_Used[triangles[k]] = true;
        used[triangles[k]] = true;
    }

    // The reversed forward part puts the start triangle at position forward - 3:
    // when that is even, every triangle of the strip is drawn with the opposite
    // winding. Swapping two vertices mends a strip of one or two triangles;
    // reversing a longer strip flips it when its length is odd, and repeating the
    // first vertex shifts it by one position when it is even.
    if (forward & 1)
    {
        if (length == 3 || length == 4)
            std::swap(vertices[1], vertices[2]);
        else
        {
            std::reverse(vertices, vertices + length);
            if ((length - forward) & 1)
            {
                memmove(vertices + 1, vertices, size_t(length) * 4);
                ++length;
            }
        }
    }

    if (!m_StripLengths.StoreU32(length) || !m_StripVertices.StoreU32s(vertices, length))
        return 0;
    return triangleCount;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    result = STRIPERRESULT();
    if (!m_Ready)
        return false;
    const uint32_t count = m_Adjacencies.GetTriangleCount();
    const AdjTriangle* triangles = m_Adjacencies.GetTriangles();
    m_StripCount = 0;
    m_StripLengths.Clear();
    m_StripVertices.Clear();
    m_SingleStrip.Clear();
    m_SingleStripLength = 0;

    // Fewest neighbours first, ties in triangle order.
    dynamic_array<uint32_t> neighbours(kMemTempAlloc);
    if (!neighbours.resize_uninitialized(count))
        return false;
    for (uint32_t t = 0; t < count; ++t)
    {
        uint32_t n = 0;
        for (int e = 0; e < 3; ++e)
            n += triangles[t].ATri[e] != kNoAdjacency ? 1 : 0;
        neighbours[t] = n;
    }
    RadixSorter sorter;
    if (!sorter.Sort(neighbours.data(), count, true))
        return false;
    const uint32_t* order = sorter.GetRanks();

    BestStripCache cache;
    if (!cache.Reserve(count) || !m_Used.resize_uninitialized(count))
        return false;
    memset(m_Used.data(), 0, count);
    uint32_t stripped = 0;
    for (uint32_t i = 0; i < count && stripped < count; ++i)
    {
        const uint32_t start = order[i];
        if (m_Used[start])
            continue;
        const uint32_t added = ComputeBestStrip(start, cache);
        if (added == 0)
            return false;
        ++m_StripCount;
        stripped += added;
    }

    result.stripCount = m_StripCount;
    result.stripLengths = static_cast<const uint32_t*>(m_StripLengths.Collapse());
    result.strips = static_cast<const uint32_t*>(m_StripVertices.Collapse());
    if (result.stripLengths == nullptr || result.strips == nullptr || !ConnectAllStrips(result))
    {
        result = STRIPERRESULT();
        return false;
    }
    return true;
}

bool Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    // Already joined: the result reads from the joined strip this would free.
    if (result.stripLengths == &m_SingleStripLength)
        return true;
    m_SingleStrip.Clear();
    uint32_t length = 0;
    bool first = true;
    uint32_t previousLast = 0;
    const uint32_t* strip = result.strips;
    for (uint32_t k = 0; k < result.stripCount; ++k)
    {
        const uint32_t stripLength = result.stripLengths[k];
        const uint32_t* vertices = strip;
        uint32_t kept = stripLength;
        strip += stripLength;
        if (kept == 0)
            continue;
        if (!first)
        {
            // Two degenerate triangles from the last vertex to this strip's first.
            const bool odd = (length & 1) != 0;
            if (!m_SingleStrip.StoreU32(previousLast) || !m_SingleStrip.StoreU32(vertices[0]))
                return false;
            length += 2;
            // The strip must start at an even position to keep its windings:
            // one more copy of its first vertex does that, or, when the strip
            // already starts with a repeated vertex, one copy less.
            if (odd)
            {
                if (kept >= 2 && vertices[0] == vertices[1])
                {
                    ++vertices;
                    --kept;
                }
                else
                {
                    if (!m_SingleStrip.StoreU32(vertices[0]))
                        return false;
                    ++length;
                }
            }
        }
        if (!m_SingleStrip.StoreU32s(vertices, kept))
            return false;
        length += kept;
        previousLast = vertices[kept - 1];
        first = false;
    }
    m_SingleStripLength = length;
    result.stripCount = 1;
    result.stripLengths = &m_SingleStripLength;
    result.strips = static_cast<const uint32_t*>(m_SingleStrip.Collapse());
    return result.strips != nullptr || length == 0;
}
