// The carving's working copy of a tile's detail triangles: per source polygon
// its vertices (polygon vertices first, then detail vertices, in the tile's
// frame), its triangles and, for polygons of 7 triangles or more, a flat
// bounding-volume tree over them. The operations clip polygons and triangles
// by planes, find the triangles under a box in batches of 32, and turn point
// footprints into outlines (simplified, then offset outward).
#pragma once

#include "Runtime/AI/Carving/VertexWelder.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

struct DetailMeshPoly
{
    int vertBase;
    int vertCount;
    int triBase;
    int triCount;
    int nodeBase;
    int nodeCount;
};

struct DetailMeshBVNode
{
    float bmin[3];
    float bmax[3];
    // A leaf's triangle (relative to its polygon's triBase); below 0 an inner
    // node: minus the number of nodes below it.
    int i;
};

struct DetailMesh
{
    DetailMesh() : vertices(kMemTempAlloc), triangles(kMemTempAlloc), polys(kMemTempAlloc), nodes(kMemTempAlloc) {}
    dynamic_array<Vector3f> vertices;
    // Four values a triangle: three indices relative to its polygon's vertBase, the edge flags.
    dynamic_array<unsigned short> triangles;
    dynamic_array<DetailMeshPoly> polys;
    dynamic_array<DetailMeshBVNode> nodes;
};

struct ClippedDetailMesh
{
    ClippedDetailMesh() : polyIndex(-1), vertices(kMemTempAlloc), indices(kMemTempAlloc) {}
    int polyIndex;
    dynamic_array<Vector3f> vertices;
    dynamic_array<unsigned short> indices;
};

class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() {}
    // indices: absolute triangle indices (triBase added).
    virtual void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count) = 0;
};

// Appends the tree over items[first, end) to nodes, depth first; reorders the items.
void Subdivide(dynamic_array<DetailMeshBVNode>& nodes, dynamic_array<DetailMeshBVNode>& items, int first, int end);
// The polygon's triangles whose leaves overlap the box in x and z.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& boxMin, const Vector3f& boxMax,
                       QueryDetailBVTreeCallback* callback);
// -1 all inside (out untouched), 1 all outside (out untouched; also for a
// polygon of more than 32 vertices, which is not clipped), 0 out = the part inside.
int SplitPolyByPlane(dynamic_array<Vector3f>& out, const dynamic_array<Vector3f>& polygon, const Plane& plane);
void HullPolygonIntersection(dynamic_array<Vector3f>& polygon, const dynamic_array<Plane>& planes, dynamic_array<Vector3f>& scratch);
void SimplifyPolyline(dynamic_array<Vector2f>& points, float tolerance);
void OffsetPolygon(dynamic_array<Vector2f>& out, const dynamic_array<Vector2f>& in, float distance);

// The three triangle callbacks of the carving.
class DetailClipCallback : public QueryDetailBVTreeCallback
{
public:
    DetailClipCallback(ClippedDetailMesh& mesh, const dynamic_array<Plane>& planes, VertexWelder<64>& welder)
        : m_Mesh(&mesh), m_Planes(planes), m_Welder(welder), m_Polygon(kMemTempAlloc), m_Scratch(kMemTempAlloc)
    {
    }
    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count) override;
    ClippedDetailMesh* m_Mesh;
    const dynamic_array<Plane>& m_Planes;
    VertexWelder<64>& m_Welder;
    dynamic_array<Vector3f> m_Polygon;
    dynamic_array<Vector3f> m_Scratch;
};

class DetailHullPointsCallback : public QueryDetailBVTreeCallback
{
public:
    DetailHullPointsCallback(const dynamic_array<Plane>& planes, VertexWelder<64>& welder)
        : m_Planes(planes), m_Welder(welder), m_Polygon(kMemTempAlloc), m_Scratch(kMemTempAlloc), m_Found(false)
    {
    }
    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count) override;
    const dynamic_array<Plane>& m_Planes;
    VertexWelder<64>& m_Welder;
    dynamic_array<Vector3f> m_Polygon;
    dynamic_array<Vector3f> m_Scratch;
    bool m_Found;
};

class DetailPickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    DetailPickHeightCallback(const Vector3f& point, float height, float best) : m_Point(point), m_Height(height), m_Best(best) {}
    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count) override;
    Vector3f m_Point;
    float m_Height;
    float m_Best;
};
