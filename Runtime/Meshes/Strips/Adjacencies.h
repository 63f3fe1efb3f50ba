// Edge adjacency of an indexed triangle list: for every edge of every triangle,
// the one other triangle that shares it. A mesh where three or more triangles
// share an edge is not a surface the striper can walk, and is refused.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace Vezod
{
// No neighbour across an edge.
constexpr uint32_t kNoAdjacency = 0xFFFFFFFFu;
// The edge number a look-up answers when the triangle lacks the edge.
constexpr uint8_t kNoEdge = 255;

// A link: the neighbour's triangle index in bits 0-29, and in bits 30-31 which
// of the neighbour's edges is the shared one.
inline uint32_t MakeAdjacencyLink(uint32_t triangle, uint32_t edge)
{
    return triangle | (edge << 30);
}
inline uint32_t AdjacencyTriangle(uint32_t link)
{
    return link & 0x3FFFFFFFu;
}
inline uint32_t AdjacencyEdge(uint32_t link)
{
    return link >> 30;
}

// One triangle: its vertex references and one link per edge. Edge 0 joins
// vertices 0 and 1, edge 1 vertices 0 and 2, edge 2 vertices 1 and 2.
struct AdjTriangle
{
    uint32_t VRef[3];
    uint32_t ATri[3];

    // The look-ups run for every step of every strip and every shared edge:
    // they are defined here so they inline.

    // The edge joining a and b in either direction, kNoEdge when absent.
    uint8_t FindEdge(uint32_t a, uint32_t b) const
    {
        if ((VRef[0] == a && VRef[1] == b) || (VRef[0] == b && VRef[1] == a))
            return 0;
        if ((VRef[0] == a && VRef[2] == b) || (VRef[0] == b && VRef[2] == a))
            return 1;
        if ((VRef[1] == a && VRef[2] == b) || (VRef[1] == b && VRef[2] == a))
            return 2;
        return kNoEdge;
    }
    // The edge running a -> b in the triangle's winding (b -> a with the flag
    // set): edge 0 runs v0 -> v1, edge 1 v2 -> v0, edge 2 v1 -> v2.
    uint8_t FindEdgeDirectional(uint32_t a, uint32_t b, bool reversed) const
    {
        const uint32_t from = reversed ? b : a, to = reversed ? a : b;
        if (VRef[0] == from && VRef[1] == to)
            return 0;
        if (VRef[2] == from && VRef[0] == to)
            return 1;
        if (VRef[1] == from && VRef[2] == to)
            return 2;
        return kNoEdge;
    }
    // The third vertex of the edge joining a and b, kNoAdjacency without that edge.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const
    {
        switch (FindEdge(a, b))
        {
            case 0: return VRef[2];
            case 1: return VRef[1];
            case 2: return VRef[0];
            default: return kNoAdjacency;
        }
    }
};
static_assert(sizeof(AdjTriangle) == 24, "the adjacency records are packed 24-byte triangles");

class Adjacencies
{
public:
    // Builds the database of count triangles from the 16-bit indices when
    // given, else the 32-bit ones. False, with an empty database, without
    // triangles or indices, with more triangles than a link can name, or when
    // an edge is shared by three or more triangles.
    bool Init(const uint16_t* indices16, const uint32_t* indices32, uint32_t triangleCount);

    // The building steps Init runs: add every triangle with its three edges,
    // then link the triangles that share an edge. The adding steps run per
    // triangle and edge, so they are defined below, where they inline.
    bool AddTriangle(uint32_t ref0, uint32_t ref1, uint32_t ref2);
    bool AddEdge(uint32_t ref0, uint32_t ref1, uint32_t triangle);
    bool CreateDatabase();
    // Links the two triangles across the edge ref0-ref1; false when either lacks it.
    bool UpdateLink(uint32_t first, uint32_t second, uint32_t ref0, uint32_t ref1);

    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const AdjTriangle* GetTriangles() const { return m_Triangles.data(); }
    void Clear();

    static constexpr uint32_t kMaxTriangles = 0x40000000u;

private:
    struct Edge
    {
        uint32_t ref0;  // the smaller vertex reference
        uint32_t ref1;
        uint32_t triangle;
    };

    // CreateDatabase for references too far apart to be counted: the edge
    // list sorted by both references and its groups walked.
    bool LinkSortedEdges();
    // Init's CreateDatabase, over the added triangles' edges without an edge list.
    bool LinkAddedTriangles();
    // The counting sort of count edges by first reference and the links of the
    // pairs in each run; eachEdge(visit) calls visit(ref0, ref1, link) for
    // every edge, the smaller reference first, in the same order each time.
    template<class EachEdge>
    bool LinkEdges(uint32_t count, EachEdge eachEdge);
    bool LinkPair(uint32_t first, uint32_t second, uint32_t ref0, uint32_t ref1);
    // One entry of the edge list, the smaller reference first.
    static void WriteEdge(Edge& edge, uint32_t ref0, uint32_t ref1, uint32_t triangle);
    // Init's AddTriangle over a whole list, without the edge list.
    template<class Index>
    void AddTriangles(const Index* indices, uint32_t triangleCount);

    uint32_t m_TriangleCount = 0;
    dynamic_array<AdjTriangle> m_Triangles{kMemTempAlloc};
    // Only while the database is built.
    dynamic_array<Edge> m_Edges{kMemTempAlloc};
    uint32_t m_EdgeCount = 0;
    // The bounds of the edges' first references, which size the counting sort.
    uint32_t m_LowestRef0 = 0xFFFFFFFFu;
    uint32_t m_HighestRef0 = 0;
    uint32_t m_AddedTriangles = 0;
};

inline bool Adjacencies::AddTriangle(uint32_t ref0, uint32_t ref1, uint32_t ref2)
{
    if (m_AddedTriangles >= m_TriangleCount)
        return false;
    const uint32_t t = m_AddedTriangles++;
    AdjTriangle& triangle = m_Triangles[t];
    triangle.VRef[0] = ref0;
    triangle.VRef[1] = ref1;
    triangle.VRef[2] = ref2;
    triangle.ATri[0] = triangle.ATri[1] = triangle.ATri[2] = kNoAdjacency;
    return AddEdge(ref0, ref1, t) && AddEdge(ref0, ref2, t) && AddEdge(ref1, ref2, t);
}

inline void Adjacencies::WriteEdge(Edge& edge, uint32_t ref0, uint32_t ref1, uint32_t triangle)
{
    edge.ref0 = ref0 < ref1 ? ref0 : ref1;
    edge.ref1 = ref0 < ref1 ? ref1 : ref0;
    edge.triangle = triangle;
}

inline bool Adjacencies::AddEdge(uint32_t ref0, uint32_t ref1, uint32_t triangle)
{
    if (m_EdgeCount >= m_Edges.size())
        return false;
    Edge& edge = m_Edges[m_EdgeCount++];
    WriteEdge(edge, ref0, ref1, triangle);
    m_LowestRef0 = edge.ref0 < m_LowestRef0 ? edge.ref0 : m_LowestRef0;
    m_HighestRef0 = edge.ref0 > m_HighestRef0 ? edge.ref0 : m_HighestRef0;
    return true;
}
}  // namespace Vezod
