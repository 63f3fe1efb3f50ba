#include "Runtime/Meshes/Strips/Adjacencies.h"

#include <utility>

#include "Runtime/Meshes/Strips/RadixSorter.h"

namespace Vezod
{
uint8_t AdjTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    if ((VRef[0] == a && VRef[1] == b) || (VRef[0] == b && VRef[1] == a))
        return 0;
    if ((VRef[0] == a && VRef[2] == b) || (VRef[0] == b && VRef[2] == a))
        return 1;
    if ((VRef[1] == a && VRef[2] == b) || (VRef[1] == b && VRef[2] == a))
        return 2;
    return kNoEdge;
}

uint8_t AdjTriangle::FindEdgeDirectional(uint32_t a, uint32_t b, bool reversed) const
{
    if (reversed)
        std::swap(a, b);
    if (VRef[0] == a && VRef[1] == b)
        return 0;
    if (VRef[2] == a && VRef[0] == b)
        return 1;
    if (VRef[1] == a && VRef[2] == b)
        return 2;
    return kNoEdge;
}

uint32_t AdjTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    switch (FindEdge(a, b))
    {
        case 0: return VRef[2];
        case 1: return VRef[1];
        case 2: return VRef[0];
        default: return kNoAdjacency;
    }
}

void Adjacencies::Clear()
{
    m_TriangleCount = 0;
    m_Triangles.clear_dealloc();
    m_Edges.clear_dealloc();
    m_EdgeCount = 0;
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
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const size_t i = 3 * size_t(t);
        if (indices16 != nullptr)
            AddTriangle(indices16[i], indices16[i + 1], indices16[i + 2]);
        else
            AddTriangle(indices32[i], indices32[i + 1], indices32[i + 2]);
    }
    const bool built = CreateDatabase();
    m_Edges.clear_dealloc();
    m_EdgeCount = 0;
    if (!built)
        Clear();
    return built;
}

bool Adjacencies::AddTriangle(uint32_t ref0, uint32_t ref1, uint32_t ref2)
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

bool Adjacencies::AddEdge(uint32_t ref0, uint32_t ref1, uint32_t triangle)
{
    if (m_EdgeCount >= m_Edges.size())
        return false;
    Edge& edge = m_Edges[m_EdgeCount++];
    edge.ref0 = ref0 < ref1 ? ref0 : ref1;
    edge.ref1 = ref0 < ref1 ? ref1 : ref0;
    edge.triangle = triangle;
    return true;
}

bool Adjacencies::CreateDatabase()
{
    const uint32_t count = m_EdgeCount;
    if (count == 0)
        return false;
    dynamic_array<uint32_t> keys(kMemTempAlloc);
    if (!keys.resize_uninitialized(count))
        return false;

    // Three stable passes of one sorter: by triangle, then by first reference,
    // then by second, so equal edges end up together in triangle order.
    RadixSorter sorter;
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = m_Edges[i].triangle;
    if (!sorter.Sort(keys.data(), count, true))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = m_Edges[i].ref0;
    if (!sorter.Sort(keys.data(), count, true))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = m_Edges[i].ref1;
    if (!sorter.Sort(keys.data(), count, true))
        return false;
    const uint32_t* ranks = sorter.GetRanks();

    // Walk the groups of equal edges.
    uint32_t groupTriangles[2];
    uint32_t groupSize = 0;
    uint32_t last0 = m_Edges[ranks[0]].ref0, last1 = m_Edges[ranks[0]].ref1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Edge& edge = m_Edges[ranks[i]];
        if (edge.ref0 != last0 || edge.ref1 != last1)
        {
            if (groupSize == 2 && !UpdateLink(groupTriangles[0], groupTriangles[1], last0, last1))
                return false;
            groupSize = 0;
            last0 = edge.ref0;
            last1 = edge.ref1;
        }
        // A third triangle on one edge: not a surface.
        if (groupSize == 2)
            return false;
        groupTriangles[groupSize++] = edge.triangle;
    }
    return groupSize != 2 || UpdateLink(groupTriangles[0], groupTriangles[1], last0, last1);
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
