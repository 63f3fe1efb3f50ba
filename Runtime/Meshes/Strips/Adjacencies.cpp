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
    if (!m_Triangles.resize_uninitialized(triangleCount))
    {
        Clear();
        return false;
    }
    m_TriangleCount = triangleCount;
    if (indices16 != nullptr)
        AddTriangles(indices16, triangleCount);
    else
        AddTriangles(indices32, triangleCount);
    const bool built = LinkAddedTriangles();
    m_Edges.clear_dealloc();
    m_EdgeCount = 0;
    if (!built)
        Clear();
    return built;
}

// What AddTriangle does for each triangle of the list, into the array made for
// the whole list, but without the edge list: the links are made from the
// triangles themselves (LinkAddedTriangles), which spares writing three edges
// a triangle and reading them back twice. Through locals, as stores through
// the array could otherwise change the count and bounds for all the optimiser
// knows.
template<class Index>
void Adjacencies::AddTriangles(const Index* indices, uint32_t triangleCount)
{
    AdjTriangle* triangles = m_Triangles.data() + m_AddedTriangles;
    uint32_t lowest = m_LowestRef0, highest = m_HighestRef0;
    for (uint32_t t = 0; t < triangleCount; ++t, indices += 3)
    {
        const uint32_t a = indices[0], b = indices[1], c = indices[2];
        AdjTriangle& triangle = triangles[t];
        triangle.VRef[0] = a;
        triangle.VRef[1] = b;
        triangle.VRef[2] = c;
        triangle.ATri[0] = triangle.ATri[1] = triangle.ATri[2] = kNoAdjacency;
        // The smaller references of the three edges: the triangle's smallest
        // and its middle one.
        const uint32_t least = std::min(a, std::min(b, c));
        const uint32_t middle = std::max(std::min(a, b), std::min(std::max(a, b), c));
        lowest = least < lowest ? least : lowest;
        highest = middle > highest ? middle : highest;
    }
    m_AddedTriangles += triangleCount;
    m_LowestRef0 = lowest;
    m_HighestRef0 = highest;
}

namespace
{
// An edge in its run, which gives its first reference: its second one, and its
// triangle with, in bits 30-31, the triangle's edge number when it is known
// (kEdgeToFind when the triangle's references must be searched for it).
struct RunEdge
{
    uint32_t ref1;
    uint32_t link;
};
constexpr uint32_t kEdgeToFind = 3;
}  // namespace

bool Adjacencies::CreateDatabase()
{
    const uint32_t count = m_EdgeCount;
    if (count == 0)
        return false;
    const Edge* edges = m_Edges.data();
    return LinkEdges(count, [edges, count](auto&& visit) {
        for (uint32_t i = 0; i < count; ++i)
            visit(edges[i].ref0, edges[i].ref1, MakeAdjacencyLink(edges[i].triangle, kEdgeToFind));
    });
}

bool Adjacencies::LinkAddedTriangles()
{
    const uint32_t count = m_AddedTriangles;
    if (count == 0)
        return false;
    const AdjTriangle* triangles = m_Triangles.data();
    const uint64_t range = uint64_t(m_HighestRef0) - m_LowestRef0 + 1;
    if (range > 3 * uint64_t(count) + 1024)
    {
        // Too wide to be counted: the edge list the sort by comparison walks.
        if (!m_Edges.resize_uninitialized(3 * size_t(count)))
            return false;
        m_EdgeCount = 0;
        for (uint32_t t = 0; t < count; ++t)
        {
            const uint32_t* v = triangles[t].VRef;
            if (!AddEdge(v[0], v[1], t) || !AddEdge(v[0], v[2], t) || !AddEdge(v[1], v[2], t))
                return false;
        }
        return LinkSortedEdges();
    }
    // Edge e of a triangle is the e-th pair the list gives it, so it is known
    // without a search; in a degenerate triangle two edges hold one pair, and
    // the search (which answers the first) decides as it does for any edge.
    return LinkEdges(3 * count, [triangles, count](auto&& visit) {
        for (uint32_t t = 0; t < count; ++t)
        {
            const uint32_t a = triangles[t].VRef[0], b = triangles[t].VRef[1], c = triangles[t].VRef[2];
            const bool degenerate = a == b || a == c || b == c;
            visit(a < b ? a : b, a < b ? b : a, MakeAdjacencyLink(t, degenerate ? kEdgeToFind : 0));
            visit(a < c ? a : c, a < c ? c : a, MakeAdjacencyLink(t, degenerate ? kEdgeToFind : 1));
            visit(b < c ? b : c, b < c ? c : b, MakeAdjacencyLink(t, degenerate ? kEdgeToFind : 2));
        }
    });
}

template<class EachEdge>
bool Adjacencies::LinkEdges(uint32_t count, EachEdge eachEdge)
{
    // Equal edges are found by grouping the list by first reference and then
    // matching second references within each group. A pair's link is the same
    // whichever of its two triangles comes first, so the order within a group,
    // and the order the groups are met in, change nothing: this links what
    // sorting the whole list by triangle, then by each reference, would, at a
    // fraction of the passes. The grouping is a counting sort over the first
    // references' range, a handful of edges per reference; references come
    // from files, and a range far wider than the list (sparse or hostile
    // indices) is sorted by comparison instead.
    const uint32_t lowest = m_LowestRef0;
    const uint64_t range = uint64_t(m_HighestRef0) - lowest + 1;
    if (range > uint64_t(count) + 1024)
        return LinkSortedEdges();

    dynamic_array<uint32_t> bounds(kMemTempAlloc);
    dynamic_array<RunEdge> runs(kMemTempAlloc);
    if (!bounds.resize_uninitialized(2 * size_t(range) + 1) || !runs.resize_uninitialized(count))
        return false;
    // The runs' starts (one more ends the last), then each run's fill position,
    // which the starts are copied into. Cleared in one go: a resize fills the
    // counts one by one.
    uint32_t* starts = bounds.data();
    memset(starts, 0, (size_t(range) + 1) * 4);
    uint32_t* fill = starts + range + 1;
    eachEdge([starts, lowest](uint32_t ref0, uint32_t, uint32_t) { ++starts[ref0 - lowest + 1]; });
    for (uint64_t r = 1; r <= range; ++r)
        starts[r] += starts[r - 1];
    memcpy(fill, starts, size_t(range) * 4);
    RunEdge* out = runs.data();
    eachEdge([out, fill, lowest](uint32_t ref0, uint32_t ref1, uint32_t link) { out[fill[ref0 - lowest]++] = RunEdge{ref1, link}; });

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
                if (next - i == 2 && !LinkPair(run[i].link, run[i + 1].link, ref0, run[i].ref1))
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
            if (!LinkPair(run[i].link, run[match].link, ref0, run[i].ref1))
                return false;
        }
    }
    return true;
}

// UpdateLink with the edge numbers the edges carry: only an edge without one
// is searched for in its triangle.
inline bool Adjacencies::LinkPair(uint32_t first, uint32_t second, uint32_t ref0, uint32_t ref1)
{
    const uint32_t a = AdjacencyTriangle(first), b = AdjacencyTriangle(second);
    if (a >= m_TriangleCount || b >= m_TriangleCount)
        return false;
    AdjTriangle& triangleA = m_Triangles[a];
    AdjTriangle& triangleB = m_Triangles[b];
    const uint32_t edgeA = AdjacencyEdge(first) != kEdgeToFind ? AdjacencyEdge(first) : triangleA.FindEdge(ref0, ref1);
    const uint32_t edgeB = AdjacencyEdge(second) != kEdgeToFind ? AdjacencyEdge(second) : triangleB.FindEdge(ref0, ref1);
    if (edgeA == kNoEdge || edgeB == kNoEdge)
        return false;
    triangleA.ATri[edgeA] = MakeAdjacencyLink(b, edgeB);
    triangleB.ATri[edgeB] = MakeAdjacencyLink(a, edgeA);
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
