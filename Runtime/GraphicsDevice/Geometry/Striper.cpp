#include "Runtime/GraphicsDevice/Geometry/Striper.h"

#include <algorithm>

namespace
{
// A triangle's directed edge a -> b (its vertices in order a, b, c or a
// rotation of it), sorted for look-up by the edge.
struct StriperDirectedEdge
{
    uint32_t from, to, triangle;
    bool operator<(const StriperDirectedEdge& other) const
    {
        if (from != other.from)
            return from < other.from;
        if (to != other.to)
            return to < other.to;
        return triangle < other.triangle;
    }
};

typedef std::vector<StriperDirectedEdge, LabelAllocator<StriperDirectedEdge, kMemTempAllocId> > StriperEdges;
typedef std::vector<bool, LabelAllocator<bool, kMemTempAllocId> > StriperFlags;

bool IsDegenerateTriangle(const uint32_t* v)
{
    return v[0] == v[1] || v[1] == v[2] || v[0] == v[2];
}

// The first unused triangle holding the directed edge from -> to, and the
// vertex it adds; false when there is none.
bool FindNextTriangle(const StriperEdges& edges, const StriperFlags& used, const uint32_t* triangles, uint32_t from,
                      uint32_t to, uint32_t& triangle, uint32_t& vertex)
{
    StriperDirectedEdge key = {from, to, 0};
    for (StriperEdges::const_iterator it = std::lower_bound(edges.begin(), edges.end(), key);
         it != edges.end() && it->from == from && it->to == to; ++it)
    {
        if (used[it->triangle])
            continue;
        const uint32_t* v = triangles + 3 * it->triangle;
        triangle = it->triangle;
        vertex = v[0] != from && v[0] != to ? v[0] : (v[1] != from && v[1] != to ? v[1] : v[2]);
        return true;
    }
    return false;
}
}  // namespace

bool Striper::Init(const STRIPERCREATE& create)
{
    m_Ready = false;
    m_Triangles.clear();
    m_Lengths.clear();
    m_Strip.clear();
    if (create.triangleCount != 0 && create.indices16 == nullptr && create.indices32 == nullptr)
        return false;
    m_Triangles.reserve(3 * size_t(create.triangleCount));
    for (size_t i = 0; i < 3 * size_t(create.triangleCount); ++i)
        m_Triangles.push_back(create.indices16 != nullptr ? create.indices16[i] : create.indices32[i]);
    m_Ready = true;
    return true;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    result = STRIPERRESULT();
    if (!m_Ready)
        return false;
    const size_t triangleCount = m_Triangles.size() / 3;
    const uint32_t* triangles = m_Triangles.data();

    StriperEdges edges;
    edges.reserve(3 * triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t* v = triangles + 3 * t;
        if (IsDegenerateTriangle(v))
            continue;
        edges.push_back({v[0], v[1], t});
        edges.push_back({v[1], v[2], t});
        edges.push_back({v[2], v[0], t});
    }
    std::sort(edges.begin(), edges.end());

    // Each strip starts at an even position of the joined strip, so its own
    // parity is the one that keeps the windings.
    StriperFlags used(triangleCount, false);
    Indices strip;
    for (uint32_t start = 0; start < triangleCount; ++start)
    {
        const uint32_t* v = triangles + 3 * start;
        if (used[start] || IsDegenerateTriangle(v))
            continue;
        used[start] = true;
        strip.assign(v, v + 3);
        // The triangle at an even position k is (s_k, s_k+1, s_k+2), at an odd
        // one (s_k+1, s_k, s_k+2): the next one holds the last edge forwards
        // after an odd position and backwards after an even one.
        for (;;)
        {
            const size_t n = strip.size();
            const bool nextIsOdd = (n - 2) % 2 == 1;
            uint32_t from = nextIsOdd ? strip[n - 1] : strip[n - 2];
            uint32_t to = nextIsOdd ? strip[n - 2] : strip[n - 1];
            uint32_t triangle, vertex;
            if (!FindNextTriangle(edges, used, triangles, from, to, triangle, vertex))
                break;
            used[triangle] = true;
            strip.push_back(vertex);
        }

        // Joined to the strip so far by repeating its last vertex and this
        // strip's first; one more copy of the first when this strip would
        // otherwise start at an odd position.
        if (!m_Strip.empty())
        {
            const bool odd = m_Strip.size() % 2 == 1;
            const uint32_t last = m_Strip.back();
            m_Strip.push_back(last);
            m_Strip.push_back(strip[0]);
            if (odd)
                m_Strip.push_back(strip[0]);
        }
        m_Strip.insert(m_Strip.end(), strip.begin(), strip.end());
    }
    if (!m_Strip.empty())
    {
        m_Lengths.assign(1, static_cast<uint32_t>(m_Strip.size()));
        result.stripCount = 1;
        result.stripLengths = m_Lengths.data();
        result.strips = m_Strip.data();
    }
    return true;
}
