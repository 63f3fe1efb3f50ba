#include "Runtime/Meshes/Strips/Adjacencies.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Vezod
{
void Adjacencies::Clear()
{
    m_TriangleCount = 0;
    m_Triangles.clear_dealloc();
    m_Edges.clear_dealloc();
    m_EdgeCount = 0;
    m_LowestRef0 = 0xFFFFFFFFu;
    m_HighestRef0 = 0;
    m_AddedTriangles = 0;
}

bool Adjacencies::Init(const uint16_t* indices16, const uint32_t* indices32, uint32_t triangleCount)
{
    Clear();
    if (triangleCount == 0 || triangleCount > kMaxTriangles || (indices16 == nullptr && indices32 == nullptr))
        return false;
    if (!m_Triangles.resize_uninitialized(triangleCount) || !m_Edges.resize_uninitialized(3 * size_t(triangleCount)))
    {
        Clear();
        return false;
    }
    m_TriangleCount = triangleCount;
    if (indices16 != nullptr)
        AddTriangles(indices16, triangleCount);
    else
        AddTriangles(indices32, triangleCount);
    const bool built = CreateDatabase();
    m_Edges.clear_dealloc();
    m_EdgeCount = 0;
    if (!built)
        Clear();
    return built;
}

// What AddTriangle does for each triangle of the list, into the arrays made for
// the whole list: through locals, as stores through the arrays could otherwise
// change the counts and bounds for all the optimiser knows.
template<class Index>
void Adjacencies::AddTriangles(const Index* indices, uint32_t triangleCount)
{
    AdjTriangle* triangles = m_Triangles.data() + m_AddedTriangles;
    Edge* edges = m_Edges.data() + m_EdgeCount;
    uint32_t lowest = m_LowestRef0, highest = m_HighestRef0;
    const uint32_t first = m_AddedTriangles;
    for (uint32_t t = 0; t < triangleCount; ++t, indices += 3, edges += 3)
    {
        const uint32_t a = indices[0], b = indices[1], c = indices[2];
        AdjTriangle& triangle = triangles[t];
        triangle.VRef[0] = a;
        triangle.VRef[1] = b;
        triangle.VRef[2] = c;
        triangle.ATri[0] = triangle.ATri[1] = triangle.ATri[2] = kNoAdjacency;
        WriteEdge(edges[0], a, b, first + t);
        WriteEdge(edges[1], a, c, first + t);
        WriteEdge(edges[2], b, c, first + t);
        // The smaller references of the three edges: the triangle's smallest
        // and its middle one.
        const uint32_t least = std::min(a, std::min(b, c));
        const uint32_t middle = std::max(std::min(a, b), std::min(std::max(a, b), c));
        lowest = least < lowest ? least : lowest;
        highest = middle > highest ? middle : highest;
    }
    m_AddedTriangles += triangleCount;
    m_EdgeCount += 3 * triangleCount;
    m_LowestRef0 = lowest;
    m_HighestRef0 = highest;
}

namespace
{
// An edge in its run, which gives its first reference.
struct RunEdge
{
    uint32_t ref1;
    uint32_t triangle;
};
}  // namespace

bool Adjacencies::CreateDatabase()
{
    const uint32_t count = m_EdgeCount;
    if (count == 0)
        return false;

    // Equal edges are found by grouping the list by first reference and then
    // matching second references within each group. A pair's link is the same
    // whichever of its two triangles comes first, so the order within a group,
    // and the order the groups are met in, change nothing: this links what
    // sorting the whole list by triangle, then by each reference, would, at a
    // fraction of the passes. The grouping is a counting sort over the first
    // references' range, a handful of edges per reference; references come
    // from files, and a range far wider than the list (sparse or hostile
    // indices) is sorted by comparison instead.
    const Edge* edges = m_Edges.data();
    const uint32_t lowest = m_LowestRef0;
    const uint64_t range = uint64_t(m_HighestRef0) - lowest + 1;
    if (range > uint64_t(count) + 1024)
        return LinkSortedEdges();

    dynamic_array<uint32_t> bounds(kMemTempAlloc);
    dynamic_array<RunEdge> runs(kMemTempAlloc);
    if (!bounds.resize_initialized(2 * size_t(range) + 1, 0) || !runs.resize_uninitialized(count))
        return false;
    // The runs' starts (one more ends the last), then each run's fill position.
    uint32_t* starts = bounds.data();
    uint32_t* fill = starts + range + 1;
    for (uint32_t i = 0; i < count; ++i)
        ++starts[edges[i].ref0 - lowest + 1];
    for (uint64_t r = 1; r <= range; ++r)
        starts[r] += starts[r - 1];
    memcpy(fill, starts, size_t(range) * 4);
    RunEdge* out = runs.data();
    for (uint32_t i = 0; i < count; ++i)
        out[fill[edges[i].ref0 - lowest]++] = RunEdge{edges[i].ref1, edges[i].triangle};

    for (uint64_t r = 0; r < range; ++r)
    {
        RunEdge* run = out + starts[r];
        const uint32_t length = starts[r + 1] - starts[r];
        const uint32_t ref0 = lowest + uint32_t(r);
        if (length > 32)
        {
            // A fan around one vertex: a long run, which must not cost its square.
            std::sort(run, run + length, [](const RunEdge& a, const RunEdge& b) { return a.ref1 < b.ref1; });
            for (uint32_t i = 0; i < length;)
            {
                uint32_t next = i + 1;
                while (next < length && run[next].ref1 == run[i].ref1)
                    ++next;
                if (next - i > 2)
                    return false;
                if (next - i == 2 && !UpdateLink(run[i].triangle, run[i + 1].triangle, ref0, run[i].ref1))
                    return false;
                i = next;
            }
            continue;
        }
        // Each edge against the later ones: few compare equal, so the scan
        // rarely branches the other way, where a sort of the run would on every
        // other comparison.
        uint32_t paired = 0;
        for (uint32_t i = 0; i + 1 < length; ++i)
        {
            if (paired & (1u << i))
                continue;
            uint32_t match = 0, matches = 0;
            for (uint32_t j = i + 1; j < length; ++j)
            {
                if (run[j].ref1 == run[i].ref1)
                {
                    match = j;
                    ++matches;
                }
            }
            if (matches == 0)
                continue;
            // A third triangle on one edge: not a surface.
            if (matches > 1)
                return false;
            paired |= 1u << match;
            if (!UpdateLink(run[i].triangle, run[match].triangle, ref0, run[i].ref1))
                return false;
        }
    }
    return true;
}

bool Adjacencies::LinkSortedEdges()
{
    Edge* edges = m_Edges.data();
    const uint32_t count = m_EdgeCount;
    std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.ref0 != b.ref0 ? a.ref0 < b.ref0 : a.ref1 < b.ref1; });
    for (uint32_t i = 0; i < count;)
    {
        uint32_t next = i + 1;
        while (next < count && edges[next].ref1 == edges[i].ref1 && edges[next].ref0 == edges[i].ref0)
            ++next;
        // A third triangle on one edge: not a surface.
        if (next - i > 2)
            return false;
        if (next - i == 2 && !UpdateLink(edges[i].triangle, edges[i + 1].triangle, edges[i].ref0, edges[i].ref1))
            return false;
        i = next;
    }
    return true;
}

bool Adjacencies::UpdateLink(uint32_t first, uint32_t second, uint32_t ref0, uint32_t ref1)
{
    if (first >= m_TriangleCount || second >= m_TriangleCount)
        return false;
    AdjTriangle& a = m_Triangles[first];
    AdjTriangle& b = m_Triangles[second];
    const uint8_t edgeA = a.FindEdge(ref0, ref1);
    const uint8_t edgeB = b.FindEdge(ref0, ref1);
    if (edgeA == kNoEdge || edgeB == kNoEdge)
        return false;
    a.ATri[edgeA] = MakeAdjacencyLink(second, edgeB);
    b.ATri[edgeB] = MakeAdjacencyLink(first, edgeA);
    return true;
}
}  // namespace Vezod
