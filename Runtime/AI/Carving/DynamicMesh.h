// The editable polygon mesh one carve job rebuilds a tile in: the tile's
// vertices and convex polygons (at most 6 vertices, turns positive, that is
// clockwise seen from above) go in, obstacle hulls are cut out of them, the
// pieces are merged back into convex polygons, degenerate results removed,
// vertices compacted and neighbour links rebuilt. Each polygon carries an
// opaque data word (the carving stores its source polygon's index) and a
// status (0 taken over, 1 made by cutting or merging). Everything lives in the
// job's temporary memory.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AI/Carving/VertexWelder.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

// (R.x - P.x)(Q.z - P.z) - (R.z - P.z)(Q.x - P.x): positive for a clockwise
// turn seen from above.
inline float CarveTurn(const Vector3f& p, const Vector3f& q, const Vector3f& r)
{
    return (r.x - p.x) * (q.z - p.z) - (r.z - p.z) * (q.x - p.x);
}

class DynamicMesh
{
public:
    static const int kMaxPolyVertices = 6;
    // The clip buffers and the plane labels (bit 7 marks a plane).
    static const int kMaxClipVertices = 32;
    static const int kMaxHullPlanes = 128;

    struct Poly
    {
        uint16_t m_Neighbours[kMaxPolyVertices];
        uint16_t m_VertexIDs[kMaxPolyVertices];
        uint8_t m_VertexCount;
        uint8_t m_Status;
    };
    struct Edge
    {
        uint16_t m_Vertex[2];
        uint16_t m_Poly[2];
        uint16_t m_PolyEdge[2];
    };
    struct DetailHull
    {
        DetailHull() : m_Planes(kMemTempAlloc), m_Polys(kMemTempAlloc) {}
        dynamic_array<Plane> m_Planes;
        dynamic_array<int> m_Polys;
    };
    typedef dynamic_array<Vector3f> Polygon;
    typedef std::vector<Polygon> PolygonList;
    typedef std::vector<dynamic_array<Plane>> HullList;
    typedef std::vector<DetailHull> DetailHullList;

    explicit DynamicMesh(float tolerance);

    void Reserve(int vertexCount, int polygonCount);
    void AddVertex(const Vector3f& vertex);
    void AddPolygon(const unsigned short* indices, const int& data, unsigned long count);
    void AddPolygon(const Polygon& vertices, const int& data, unsigned int status = 0);
    Poly CreatePolygon(const Polygon& vertices, unsigned int status);

    void FromPoly(Polygon& out, const Poly& poly) const;
    // Replaces polygon by its part inside the hull; labels get one byte per
    // result vertex (below 0x80 an input edge, 0x80 | p plane p). False (and
    // an empty polygon) when the clip would outgrow its 32 vertices.
    bool Intersection(Polygon& polygon, const dynamic_array<Plane>& hull, Polygon& scratch, unsigned char* labels) const;
    void Subtract(PolygonList& pieces, const Polygon& outer, const Polygon& inner, Polygon& triangle, const unsigned char* labels,
                  const dynamic_array<Plane>& hull) const;
    bool MergePolygons(Polygon& out, const Polygon& a, const Polygon& b) const;
    void BuildEdgeConnections(dynamic_array<Edge>& edges) const;

    void MergePolygons(PolygonList& pieces) const;
    void MergePolygons();
    bool ClipPolys(const HullList& hulls);
    bool ClipPolys(const DetailHullList& hulls);
    void FindNeighbors();
    void RemoveDegeneratePolygons();
    void RemoveDegenerateEdges();
    void RemoveUnusedVertices();
    void ConnectPolygons();
    void CollapsePolygonUnordered(unsigned long index);
    void CollapseEdge(int from, int to);
    void RemovePolygonUnordered(unsigned long index);

    // More vertices than 16-bit IDs name were asked for: the mesh is not usable.
    bool Overflowed() const { return m_Overflow; }

    dynamic_array<Poly> m_Polygons;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int> m_Data;
    VertexWelder<2048> m_Welder;
    float m_Tolerance;

private:
    template<class HullAt>
    bool ClipPolysWith(size_t hullCount, HullAt hullAt);
    uint16_t VertexID(int index);

    bool m_Overflow;
};
