/*
 * Cuts obstacles out of one navigation tile and writes the result as a new tile blob.
 * CarveNavMeshTile checks the source, moves its geometry to the tile's centre, turns each obstacle
 * record into a convex set of planes, and finds the footprint of that hull on the detail
 * triangles. DynamicMesh clips the polygons with the footprints; heights, neighbours and detail
 * triangles are then rebuilt for the changed polygons. Through all steps a polygon's m_Data entry
 * names its source polygon and m_Status tells whether it is unchanged (0) or changed (1), and
 * WriteBlob chooses its detail data by these. Geometry stays relative to the centre until the
 * output is made.
 */
#include "Runtime/AI/Carving/CarveNavMeshTile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/AI/Carving/DetailMesh.h"
#include "Runtime/AI/Carving/DynamicMesh.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

using Nav::dtDetailMesh;
using Nav::dtPoly;
using Nav::dtTileHeader;

namespace
{
// The shortest length that still gives a usable direction; anything at or below it is treated as
// zero.
const float kEpsilon = 1e-5f;
// 2^-14 of the tile size: the mesh's tolerance and the detail weld radius.
const float kToleranceScale = 0.00006103515625f;
// Polygons name their vertices with 16-bit indices.
const int kMaxTileVertices = 0xFFFF;
// Polygon index + 1 must stay clear of the border bit 0x8000.
const int kMaxTilePolygons = 0x7FFF;

// The source tile's arrays, laid out as the blob holds them.
struct SourceTile
{
    // The pointers lead into the caller's blob and copy nothing, so the blob must outlive this
    // struct.
    const dtTileHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtDetailMesh* detailMeshes;
    const float* detailVerts;
    // Four values per triangle: three corner indices and the edge flags. The indices are local to
    // the polygon: its own corners come first, its detail vertices after them.
    const uint16_t* detailTris;
};

bool FiniteFloats(const float* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Every index and range the carve follows must lie inside the blob: it comes
// from a scene file and is read on a worker thread.
bool ReadSource(SourceTile& tile, const unsigned char* blob, int size)
{
    // The size must cover the header before its counts may be read.
    if (blob == nullptr || size < static_cast<int>(sizeof(dtTileHeader)))
        return false;
    const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(blob);
    // Held in 64 bits so that the products below cannot overflow. Each polygon needs exactly one
    // detail record, as later code indexes both arrays with the same number.
    const int64_t V = header->vertCount, P = header->polyCount, D = header->detailMeshCount, DV = header->detailVertCount,
                  DT = header->detailTriCount, BV = header->bvNodeCount;
    if (V < 0 || P < 0 || D < 0 || DV < 0 || DT < 0 || BV < 0 || D != P)
        return false;
    // The factors are the byte sizes of one element of each array. Four vertices, one polygon with
    // its detail record and two detail triangles need 48 + 32 + 12 + 16 = 108 bytes after the
    // header. A larger blob is accepted, a smaller one is not.
    const int64_t needed = int64_t(sizeof(dtTileHeader)) + 12 * V + 32 * P + 12 * D + 12 * DV + 8 * DT + 16 * BV;
    if (needed > size)
        return false;
    const unsigned char* at = blob + sizeof(dtTileHeader);
    tile.header = header;
    tile.verts = reinterpret_cast<const float*>(at);
    at += 12 * V;
    tile.polys = reinterpret_cast<const dtPoly*>(at);
    at += 32 * P;
    tile.detailMeshes = reinterpret_cast<const dtDetailMesh*>(at);
    at += 12 * D;
    tile.detailVerts = reinterpret_cast<const float*>(at);
    at += 12 * DV;
    tile.detailTris = reinterpret_cast<const uint16_t*>(at);
    if (!FiniteFloats(header->bmin, 3) || !FiniteFloats(header->bmax, 3) || !FiniteFloats(tile.verts, 3 * V) ||
        !FiniteFloats(tile.detailVerts, 3 * DV))
        return false;
    for (int64_t p = 0; p < P; ++p)
    {
        const dtPoly& poly = tile.polys[p];
        // WriteBlob later shifts by the area number, so its range matters as much as the vertex
        // count that bounds the loops.
        if (poly.vertCount < 1 || poly.vertCount > Nav::DT_VERTS_PER_POLYGON || poly.area >= Nav::DT_MAX_AREAS)
            return false;
        for (int i = 0; i < poly.vertCount; ++i)
        {
            if (poly.verts[i] >= V)
                return false;
            // Neighbours are stored as polygon index + 1, with 0 for none, so the value P itself
            // is valid and means polygon P - 1. Values with the external-link bit do not index
            // this tile.
            const uint16_t neighbour = poly.edgeNeighbours[i];
            if (neighbour != 0 && (neighbour & Nav::DT_EXT_LINK) == 0 && neighbour > P)
                return false;
        }
        const dtDetailMesh& detail = tile.detailMeshes[p];
        // The sums are formed in 64 bits, so a huge first index cannot wrap round and pass the
        // test.
        if (int64_t(detail.firstDetailVert) + detail.vertCount > DV || int64_t(detail.firstDetailTri) + detail.triCount > DT)
            return false;
        // With 4 corners and 2 detail vertices, the local indices 0 to 5 are valid.
        const int limit = poly.vertCount + detail.vertCount;
        for (int t = 0; t < detail.triCount; ++t)
        {
            const uint16_t* tri = &tile.detailTris[4 * (int64_t(detail.firstDetailTri) + t)];
            if (tri[0] >= limit || tri[1] >= limit || tri[2] >= limit)
                return false;
        }
    }
    return true;
}

void BuildDetailMesh(DetailMesh& mesh, const SourceTile& tile, const Vector3f& centre)
{
    // Each polygon gets its own run of vertices, corners first and detail vertices next, so a
    // local triangle index only needs vertBase added. Corners shared by several polygons are
    // therefore stored once for each of them.
    const dtTileHeader& header = *tile.header;
    mesh.vertices.reserve(static_cast<size_t>(header.vertCount + header.detailVertCount));
    mesh.triangles.resize_initialized(static_cast<size_t>(4 * header.detailTriCount), 0);
    mesh.polys.resize_uninitialized(static_cast<size_t>(header.detailMeshCount));
    int treeTriangles = 0;
    for (int p = 0; p < header.polyCount; ++p)
    {
        const dtPoly& poly = tile.polys[p];
        const dtDetailMesh& detail = tile.detailMeshes[p];
        DetailMeshPoly& out = mesh.polys[static_cast<size_t>(p)];
        out.vertBase = static_cast<int>(mesh.vertices.size());
        out.vertCount = poly.vertCount + detail.vertCount;
        // Triangles keep the slots they have in the source, so the copy below uses the same offset
        // on both sides.
        out.triBase = static_cast<int>(detail.firstDetailTri);
        out.triCount = detail.triCount;
        // A node count of 0 means the polygon has no tree.
        out.nodeBase = 0;
        out.nodeCount = 0;
        for (int i = 0; i < poly.vertCount; ++i)
            mesh.vertices.push_back(Vector3f(&tile.verts[3 * poly.verts[i]]) - centre);
        for (int i = 0; i < detail.vertCount; ++i)
            mesh.vertices.push_back(Vector3f(&tile.detailVerts[3 * (int64_t(detail.firstDetailVert) + i)]) - centre);
        if (detail.triCount != 0)
            std::memcpy(&mesh.triangles[4 * static_cast<size_t>(detail.firstDetailTri)], &tile.detailTris[4 * static_cast<size_t>(detail.firstDetailTri)],
                        8 * static_cast<size_t>(detail.triCount));
        // Only polygons with more than 6 triangles get a tree; the loop below must use the same
        // limit for the reserved size to fit.
        if (detail.triCount > 6)
            treeTriangles += detail.triCount;
    }
    if (treeTriangles == 0)
        return;
    // A binary tree with one triangle per leaf has 2n - 1 nodes: 7 triangles give 13, within the
    // 14 reserved.
    mesh.nodes.reserve(static_cast<size_t>(2 * treeTriangles));
    dynamic_array<DetailMeshBVNode> items(kMemTempAlloc);
    for (DetailMeshPoly& poly : mesh.polys)
    {
        if (poly.triCount <= 6)
            continue;
        items.clear();
        for (int t = 0; t < poly.triCount; ++t)
        {
            DetailMeshBVNode item;
            const unsigned short* tri = &mesh.triangles[4 * static_cast<size_t>(poly.triBase + t)];
            for (int k = 0; k < 3; ++k)
            {
                // The box starts inside out, so the first vertex sets both of its ends.
                item.bmin[k] = FLT_MAX;
                item.bmax[k] = -FLT_MAX;
            }
            for (int j = 0; j < 3; ++j)
            {
                const Vector3f& v = mesh.vertices[static_cast<size_t>(poly.vertBase + tri[j])];
                for (int k = 0; k < 3; ++k)
                {
                    item.bmin[k] = std::min(item.bmin[k], v[k]);
                    item.bmax[k] = std::max(item.bmax[k], v[k]);
                }
            }
            // The triangle's number within its polygon, not its place in the whole array.
            item.i = t;
            items.push_back(item);
        }
        // Subdivide is given the shared node array, so the polygon's tree is whatever was added
        // from this position on.
        const size_t first = mesh.nodes.size();
        Subdivide(mesh.nodes, items, 0, static_cast<int>(items.size()));
        if (mesh.nodes.size() > first)
        {
            poly.nodeBase = static_cast<int>(first);
            poly.nodeCount = static_cast<int>(mesh.nodes.size() - first);
        }
    }
}

// One vertical plane per outline edge, normals outward (left of the edge in
// x-z), in outline order; edges shorter than 1e-5 give an all-zero plane.
void SidePlanes(dynamic_array<Plane>& planes, const dynamic_array<Vector2f>& outline)
{
    // The outline's y holds z. Planes are added to the list without clearing it, so a caller that
    // reuses the list has to clear it first.
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % n];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float length = std::sqrt(dz * dz + dx * dx);
        Vector3f normal(0.0f, 0.0f, 0.0f);
        if (length > kEpsilon)
            normal = Vector3f(-dz / length, 0.0f, dx / length);
        // The distance makes the plane zero on the edge and positive outside: the edge from (0, 3)
        // to (2, 3) gives normal (0, 0, 1) and distance -3, so a point at z = 5 measures 2.
        planes.push_back(Plane(normal, -(normal.x * a.x + normal.z * a.y)));
    }
}

// The footprints of one obstacle: where its hull meets the tile's detail
// triangles, per group of linked candidate polygons, as vertical planes that
// cut only that group's polygons.
void BuildDetailHulls(DynamicMesh::DetailHullList& footprints, const NavMeshCarveData& record, const dynamic_array<Plane>& hull, const DetailMesh& detail,
                      const SourceTile& tile, const Vector3f& centre, float height, float radius)
{
    // The hull is wider than the obstacle by the agent's radius and reaches down by its height, so
    // the record's bounds alone would miss polygons. The box grows sideways and downwards, but not
    // upwards: a radius of 0.5 adds 0.7075 on each side.
    Vector3f searchMin = record.bounds.GetMin() - centre;
    Vector3f searchMax = record.bounds.GetMax() - centre;
    searchMin.x -= 1.415f * radius;
    searchMin.z -= 1.415f * radius;
    searchMax.x += 1.415f * radius;
    searchMax.z += 1.415f * radius;
    searchMin.y -= 1.415f * height;
    const MinMaxAABB search(searchMin, searchMax);

    const int polyCount = tile.header->polyCount;
    // 0 is outside the search box, 1 a candidate without a group, 2 a candidate already in a
    // group.
    dynamic_array<unsigned char> marks(static_cast<size_t>(polyCount), 0, kMemTempAlloc);
    for (int p = 0; p < polyCount; ++p)
    {
        const DetailMeshPoly& poly = detail.polys[static_cast<size_t>(p)];
        MinMaxAABB box;
        for (int v = 0; v < poly.vertCount; ++v)
            box.Encapsulate(detail.vertices[static_cast<size_t>(poly.vertBase + v)]);
        if (poly.vertCount > 0 && IntersectAABBAABB(box, search))
            marks[static_cast<size_t>(p)] = 1;
    }

    DynamicMesh::DetailHullList groups;
    dynamic_array<int> stack(kMemTempAlloc);
    for (int p = 0; p < polyCount; ++p)
    {
        // Each remaining candidate starts a flood fill over the links between candidates. Surfaces
        // that are not linked there, such as a floor and a bridge above it, end up in different
        // groups, so the footprint on one does not cut the other.
        if (marks[static_cast<size_t>(p)] != 1)
            continue;
        groups.emplace_back();
        dynamic_array<int>& members = groups.back().m_Polys;
        // Marked when pushed, not when popped, so a polygon reachable over several edges enters
        // the group once.
        marks[static_cast<size_t>(p)] = 2;
        members.push_back(p);
        stack.clear();
        stack.push_back(p);
        while (!stack.empty())
        {
            const int q = stack.back();
            stack.pop_back();
            const dtPoly& poly = tile.polys[q];
            for (int e = 0; e < poly.vertCount; ++e)
            {
                const uint16_t entry = poly.edgeNeighbours[e];
                if (entry == 0 || (entry & Nav::DT_EXT_LINK) != 0)
                    continue;
                // The stored value is index + 1; ReadSource has checked that it lies inside the
                // tile.
                const int next = entry - 1;
                if (marks[static_cast<size_t>(next)] != 1)
                    continue;
                marks[static_cast<size_t>(next)] = 2;
                members.push_back(next);
                stack.push_back(next);
            }
        }
    }
    if (groups.empty())
        return;

    dynamic_array<Vector3f> points(kMemTempAlloc);
    dynamic_array<Vector2f> projected(kMemTempAlloc), outline(kMemTempAlloc), offset(kMemTempAlloc);
    for (DynamicMesh::DetailHull& group : groups)
    {
        points.clear();
        // Meeting points closer than 0.01 are merged, and the points of all members are collected
        // into one list for the group.
        VertexWelder<64> welder(&points, 0.01f);
        DetailHullPointsCallback callback(hull, welder);
        dynamic_array<int>& members = group.m_Polys;
        for (size_t i = 0; i < members.size();)
        {
            // Reset for each polygon, since the callback is shared by the whole group.
            callback.m_Found = false;
            QueryDetailBVTree(detail, detail.polys[static_cast<size_t>(members[i])], searchMin, searchMax, &callback);
            if (callback.m_Found)
            {
                ++i;
                continue;
            }
            // The polygon did not meet the hull. The last member takes its slot and i stays, so
            // that the moved one is tested too; the order of members is lost.
            members[i] = members.back();
            members.pop_back();
        }
        // No polygon met the hull: the group stays in the list without members or planes.
        if (points.empty())
        {
            members.clear();
            continue;
        }
        projected.clear();
        for (const Vector3f& v : points)
            projected.push_back(Vector2f(v.x, v.z));
        CalculateConvexHull(outline, projected);
        SimplifyPolyline(outline, 0.01f);
        // Points that lie in a line, or collapse to one or two, enclose no area and cannot make a
        // footprint.
        if (outline.size() <= 2)
        {
            members.clear();
            continue;
        }
        // The outline is pushed out by slightly more than the 0.01 used for merging and
        // simplifying above.
        OffsetPolygon(offset, outline, 0.011f);
        SidePlanes(group.m_Planes, offset);
    }
    // The caller's list gathers the groups of all obstacles, so footprints of earlier records must
    // stay in it.
    for (DynamicMesh::DetailHull& group : groups)
        footprints.push_back(std::move(group));
}

// Each vertex of a changed polygon takes the height of its source polygon's
// detail surface under it.
void PickDetailPolyHeight(DynamicMesh& mesh, const DetailMesh& detail)
{
    // -1 marks a vertex that no changed polygon uses; it keeps its height. A vertex shared by
    // several changed polygons takes the source of the last one visited.
    dynamic_array<int> sources(mesh.m_Vertices.size(), -1, kMemTempAlloc);
    for (size_t p = 0; p < mesh.m_Polygons.size(); ++p)
    {
        const DynamicMesh::Poly& poly = mesh.m_Polygons[p];
        if (poly.m_Status != 1)
            continue;
        for (int i = 0; i < poly.m_VertexCount; ++i)
            sources[poly.m_VertexIDs[i]] = mesh.m_Data[p];
    }
    for (size_t v = 0; v < mesh.m_Vertices.size(); ++v)
    {
        if (sources[v] == -1)
            continue;
        Vector3f& vertex = mesh.m_Vertices[v];
        DetailPickHeightCallback callback(vertex, vertex.y, FLT_MAX);
        // The query box reaches 0.1 to each side in x and z, so a vertex on the border of a
        // triangle is not missed through rounding.
        QueryDetailBVTree(detail, detail.polys[static_cast<size_t>(sources[v])], Vector3f(vertex.x - 0.1f, vertex.y, vertex.z - 0.1f),
                          Vector3f(vertex.x + 0.1f, vertex.y, vertex.z + 0.1f), &callback);
        vertex.y = callback.m_Height;
    }
}

struct ClippedMeshDeleter
{
    // Must use the same memory label as the allocation in ClipDetailMeshes.
    void operator()(ClippedDetailMesh* mesh) const { VEZOD_DELETE(mesh, kMemTempAlloc); }
};
typedef std::unique_ptr<ClippedDetailMesh, ClippedMeshDeleter> ClippedMeshPtr;

// A changed polygon whose source polygon has no detail vertices lies in the
// source's plane: its plain fan is exact. The others get the source's detail
// triangles clipped to them.
bool TakesPlainFan(const DynamicMesh& mesh, size_t polygon, const SourceTile& tile)
{
    return tile.detailMeshes[mesh.m_Data[polygon]].vertCount == 0;
}

void ClipDetailMeshes(std::vector<ClippedMeshPtr>& clipped, const DynamicMesh& mesh, const DetailMesh& detail, const SourceTile& tile,
                      const Vector3f& centre, float tileSize)
{
    // One entry for each mesh polygon. An entry stays null for an unchanged polygon, for one that
    // takes the plain fan and for one where clipping left nothing; WriteBlob tells these cases
    // apart by the status and this pointer.
    clipped.resize(mesh.m_Polygons.size());
    // For a tile size of 64 this is 64 / 16384 = 0.00390625.
    const float weld = tileSize * kToleranceScale;
    // Only gives the welder a list to start with; Reset points it at each polygon's own vertices
    // before use.
    dynamic_array<Vector3f> unused(kMemTempAlloc);
    VertexWelder<64> welder(&unused, weld);
    dynamic_array<Plane> planes(kMemTempAlloc);
    dynamic_array<Vector2f> outline(kMemTempAlloc);
    for (size_t i = 0; i < mesh.m_Polygons.size(); ++i)
    {
        const DynamicMesh::Poly& poly = mesh.m_Polygons[i];
        if (poly.m_Status != 1 || TakesPlainFan(mesh, i, tile))
            continue;
        outline.clear();
        MinMaxAABB box;
        for (int k = 0; k < poly.m_VertexCount; ++k)
        {
            const Vector3f& v = mesh.m_Vertices[poly.m_VertexIDs[k]];
            outline.push_back(Vector2f(v.x, v.z));
            box.Encapsulate(v);
        }
        planes.clear();
        SidePlanes(planes, outline);
        // Widened by twice the weld distance, so triangles that only touch the polygon's border
        // are still visited.
        Vector3f lo = box.GetMin(), hi = box.GetMax();
        lo.x -= 2.0f * weld;
        lo.z -= 2.0f * weld;
        hi.x += 2.0f * weld;
        hi.z += 2.0f * weld;
        ClippedDetailMesh* made = VEZOD_NEW_ALIGNED(ClippedDetailMesh, kMemTempAlloc, 16)();
        clipped[i].reset(made);
        made->polyIndex = static_cast<int>(i);
        welder.Reset(&made->vertices);
        DetailClipCallback callback(*made, planes, welder);
        QueryDetailBVTree(detail, detail.polys[static_cast<size_t>(mesh.m_Data[i])], lo, hi, &callback);
        // Only slivers met the polygon: the fan gives it a surface at least.
        if (made->indices.empty())
        {
            clipped[i].reset();
            continue;
        }
        // Back to world space, and only after clipping, since planes and detail mesh are relative
        // to the centre. WriteBlob adds the centre to the mesh's vertices but not to these.
        for (Vector3f& v : made->vertices)
            v += centre;
    }
}

// Bit j: the point lies on the polygon's edge j (within 1e-2 in x-z).
unsigned GetEdgeFlags(const Vector3f& point, const Vector3f* polygon, int count)
{
    // The square of 1e-2, as the distance it is compared with is squared too.
    static const float thrSqr = 1e-4f;
    unsigned mask = 0;
    // A point at a corner lies on two edges and sets two bits: the corner between edges 0 and 1
    // gives 3.
    for (int j = 0; j < count; ++j)
    {
        float t = 0.0f;
        if (Nav::dtDistancePtSegSqr2D(point.GetPtr(), polygon[j].GetPtr(), polygon[(j + 1) % count].GetPtr(), t) < thrSqr)
            mask |= 1u << j;
    }
    return mask;
}

bool Near(float a, float b, float value)
{
    // Both ends must be close to the value; an edge that merely touches the line with one end does
    // not count.
    return std::max(std::fabs(a - value), std::fabs(b - value)) < 0.01f;
}

int WriteBlob(unsigned char** outBlob, int* outSize, const DynamicMesh& mesh, const std::vector<ClippedMeshPtr>& clipped, const SourceTile& tile,
              const Vector3f& centre)
{
    const dtTileHeader& source = *tile.header;
    const int P = static_cast<int>(mesh.m_Polygons.size());
    const int V = static_cast<int>(mesh.m_Vertices.size());
    // A first pass only counts detail vertices and triangles so that the blob can be allocated in
    // one piece. The writing pass below must separate the same three cases, or its offsets would
    // leave the arrays.
    int64_t DV = 0, DT = 0;
    for (int p = 0; p < P; ++p)
    {
        const DynamicMesh::Poly& poly = mesh.m_Polygons[static_cast<size_t>(p)];
        if (poly.m_Status == 0)
        {
            const dtDetailMesh& m = tile.detailMeshes[mesh.m_Data[static_cast<size_t>(p)]];
            DV += m.vertCount;
            DT += m.triCount;
        }
        else if (const ClippedDetailMesh* k = clipped[static_cast<size_t>(p)].get())
        {
            // The record's 16-bit counts and the indices past the polygon's vertices.
            if (k->vertices.size() + poly.m_VertexCount > 0xFFFF || k->indices.size() / 3 > 0xFFFF)
                return kCarveStatusRestore;
            DV += static_cast<int64_t>(k->vertices.size());
            DT += static_cast<int64_t>(k->indices.size() / 3);
        }
        else
        {
            // A fan over n corners has n - 2 triangles and needs no detail vertices.
            DT += poly.m_VertexCount - 2;
        }
    }
    const int64_t size = int64_t(sizeof(dtTileHeader)) + 12 * int64_t(V) + 32 * int64_t(P) + 12 * int64_t(P) + 12 * DV + 8 * DT;
    // The size is returned as an int, so a larger result cannot be reported.
    if (size > 0x7FFFFFFF)
        return kCarveStatusRestore;
    unsigned char* blob = static_cast<unsigned char*>(Nav::dtAlloc(static_cast<int>(size)));
    if (blob == nullptr)
        return kCarveStatusCarved;
    // Bytes that no field below writes come out as zero and not as leftover memory.
    std::memset(blob, 0, static_cast<size_t>(size));
    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(blob);
    // Bounds and the other settings are taken over from the source; only the counts are replaced.
    std::memcpy(header, &source, sizeof(dtTileHeader));
    header->polyCount = P;
    header->vertCount = V;
    header->detailMeshCount = P;
    header->detailVertCount = static_cast<int32_t>(DV);
    header->detailTriCount = static_cast<int32_t>(DT);
    // The source's bounding-volume nodes describe the old polygons. None are written, and the size
    // above leaves no room for any.
    header->bvNodeCount = 0;
    unsigned char* at = blob + sizeof(dtTileHeader);
    float* verts = reinterpret_cast<float*>(at);
    at += 12 * static_cast<size_t>(V);
    dtPoly* polys = reinterpret_cast<dtPoly*>(at);
    at += 32 * static_cast<size_t>(P);
    dtDetailMesh* details = reinterpret_cast<dtDetailMesh*>(at);
    at += 12 * static_cast<size_t>(P);
    float* detailVerts = reinterpret_cast<float*>(at);
    at += 12 * static_cast<size_t>(DV);
    uint16_t* detailTris = reinterpret_cast<uint16_t*>(at);

    for (int v = 0; v < V; ++v)
    {
        // Written in world space, which the border test below depends on when it reads the
        // vertices back.
        const Vector3f world = mesh.m_Vertices[static_cast<size_t>(v)] + centre;
        verts[3 * v] = world.x;
        verts[3 * v + 1] = world.y;
        verts[3 * v + 2] = world.z;
    }
    for (int p = 0; p < P; ++p)
    {
        const DynamicMesh::Poly& poly = mesh.m_Polygons[static_cast<size_t>(p)];
        dtPoly& out = polys[p];
        for (int i = 0; i < Nav::DT_VERTS_PER_POLYGON; ++i)
        {
            out.verts[i] = poly.m_VertexIDs[i];
            out.edgeNeighbours[i] = poly.m_Neighbours[i];
        }
        const unsigned char area = tile.polys[mesh.m_Data[static_cast<size_t>(p)]].area;
        // The flags are one bit chosen by the area: area 3 gives 8.
        out.flags = 1u << area;
        out.vertCount = poly.m_VertexCount;
        out.area = area;
        for (int j = 0; j < poly.m_VertexCount; ++j)
        {
            // An edge without a neighbour becomes an external link only when it lies on the tile's
            // border and runs so that its outer side faces out of the tile. With bmax x = 10, the
            // edge from (10, 8) to (10, 5) in x-z gets 0x8000; the same edge run the other way
            // stays 0.
            if (out.edgeNeighbours[j] != 0)
                continue;
            const Vector3f va(&verts[3 * poly.m_VertexIDs[j]]);
            const Vector3f vb(&verts[3 * poly.m_VertexIDs[(j + 1) % poly.m_VertexCount]]);
            if (vb.z < va.z && Near(va.x, vb.x, source.bmax[0]))
                out.edgeNeighbours[j] = 0x8000;
            else if (vb.x > va.x && Near(va.z, vb.z, source.bmax[2]))
                out.edgeNeighbours[j] = 0x8002;
            else if (vb.z > va.z && Near(va.x, vb.x, source.bmin[0]))
                out.edgeNeighbours[j] = 0x8004;
            else if (vb.x < va.x && Near(va.z, vb.z, source.bmin[2]))
                out.edgeNeighbours[j] = 0x8006;
        }
    }

    // Next free place in the new detail arrays; each case below moves both on by what it wrote.
    uint32_t dv = 0, dt = 0;
    Vector3f corners[Nav::DT_VERTS_PER_POLYGON];
    for (int p = 0; p < P; ++p)
    {
        const DynamicMesh::Poly& poly = mesh.m_Polygons[static_cast<size_t>(p)];
        const int n = poly.m_VertexCount;
        dtDetailMesh& record = details[p];
        if (poly.m_Status == 0)
        {
            // An unchanged polygon takes its detail data over as it is: the vertices are in world
            // space already, and the local triangle indices still fit because the corner count is
            // the same as in the source.
            const dtDetailMesh& m = tile.detailMeshes[mesh.m_Data[static_cast<size_t>(p)]];
            record.firstDetailVert = dv;
            record.firstDetailTri = dt;
            record.vertCount = m.vertCount;
            record.triCount = m.triCount;
            std::memcpy(&detailVerts[3 * static_cast<size_t>(dv)], &tile.detailVerts[3 * static_cast<size_t>(m.firstDetailVert)], 12 * static_cast<size_t>(m.vertCount));
            std::memcpy(&detailTris[4 * static_cast<size_t>(dt)], &tile.detailTris[4 * static_cast<size_t>(m.firstDetailTri)], 8 * static_cast<size_t>(m.triCount));
            dv += m.vertCount;
            dt += m.triCount;
            continue;
        }
        if (const ClippedDetailMesh* k = clipped[static_cast<size_t>(p)].get())
        {
            const int kv = static_cast<int>(k->vertices.size());
            const int kt = static_cast<int>(k->indices.size() / 3);
            record.firstDetailVert = dv;
            record.firstDetailTri = dt;
            record.vertCount = static_cast<uint16_t>(kv);
            record.triCount = static_cast<uint16_t>(kt);
            // Taken from the written vertices, so they are in world space like the clipped ones
            // they are compared with.
            for (int i = 0; i < n; ++i)
                corners[i] = Vector3f(&verts[3 * poly.m_VertexIDs[i]]);
            dynamic_array<unsigned> masks(kMemTempAlloc);
            masks.reserve(static_cast<size_t>(kv));
            for (int i = 0; i < kv; ++i)
            {
                const Vector3f& v = k->vertices[static_cast<size_t>(i)];
                detailVerts[3 * (dv + i)] = v.x;
                detailVerts[3 * (dv + i) + 1] = v.y;
                detailVerts[3 * (dv + i) + 2] = v.z;
                masks.push_back(GetEdgeFlags(v, corners, n));
            }
            if (k->indices.size() >= 3)
            {
                for (int t = 0; t < kt; ++t)
                {
                    const unsigned short i0 = k->indices[3 * static_cast<size_t>(t)], i1 = k->indices[3 * static_cast<size_t>(t) + 1],
                                         i2 = k->indices[3 * static_cast<size_t>(t) + 2];
                    uint16_t* tri = &detailTris[4 * static_cast<size_t>(dt + t)];
                    // Clipped triangles use only detail vertices, which come after the polygon's n
                    // corners: with 5 corners, index 0 becomes 5.
                    tri[0] = static_cast<uint16_t>(n + i0);
                    tri[1] = static_cast<uint16_t>(n + i1);
                    tri[2] = static_cast<uint16_t>(n + i2);
                    uint16_t flags = 0;
                    // Two vertices that share a bit lie on the same polygon edge, so the triangle
                    // edge between them is part of the outline. Edges 0-1, 1-2 and 2-0 are
                    // recorded as 0x01, 0x04 and 0x10.
                    if ((masks[i0] & masks[i1]) != 0)
                        flags |= 0x01;
                    if ((masks[i1] & masks[i2]) != 0)
                        flags |= 0x04;
                    if ((masks[i2] & masks[i0]) != 0)
                        flags |= 0x10;
                    tri[3] = flags;
                }
            }
            dv += static_cast<uint32_t>(kv);
            dt += static_cast<uint32_t>(kt);
            continue;
        }
        record.firstDetailVert = 0;
        record.firstDetailTri = dt;
        record.vertCount = 0;
        record.triCount = static_cast<uint16_t>(n - 2);
        // Every triangle starts at corner 0, and its edge opposite that corner is always on the
        // outline. A quad gives (0, 1, 2) with flags 0x05 and (0, 2, 3) with 0x14; a lone triangle
        // has all three edges outside and gets 0x15.
        for (int k = 0; k + 2 < n; ++k)
        {
            uint16_t* tri = &detailTris[4 * static_cast<size_t>(dt + k)];
            tri[0] = 0;
            tri[1] = static_cast<uint16_t>(k + 1);
            tri[2] = static_cast<uint16_t>(k + 2);
            uint16_t flags = 0x04;
            if (k == 0)
                flags |= 0x01;
            if (k == n - 3)
                flags |= 0x10;
            tri[3] = flags;
        }
        dt += static_cast<uint32_t>(n - 2);
    }
    *outBlob = blob;
    *outSize = static_cast<int>(size);
    return kCarveStatusCarved;
}
}  // namespace

bool IsCarveDataFinite(const NavMeshCarveData& data)
{
    // A NaN fails every ordinary comparison and would spread through the planes unnoticed, so such
    // a record has to be found before a hull is built from it.
    return IsFinite(data.position) && IsFinite(data.extents) && IsFinite(data.axisX) && IsFinite(data.axisY) && IsFinite(data.axisZ) &&
           IsFinite(data.bounds.GetMin()) && IsFinite(data.bounds.GetMax());
}

bool CalculateCarveHullFromPoints(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius,
                                  const Vector3f* points, int count)
{
    // Planes face outwards, and a point is inside when it is on the negative side of all of them.
    // The side planes come first, from the points' outline seen from above, followed by the lower
    // and upper caps. On a false result the list is empty.
    planes.clear();
    dynamic_array<Vector2f> projected(kMemTempAlloc), hull(kMemTempAlloc), outline(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
        projected.push_back(Vector2f(points[i].x, points[i].z));
    CalculateConvexHull(hull, projected);
    // Corners that matter less than a tenth of the radius are dropped before the outline is grown
    // by the full radius: for a radius of 0.5, the tolerance is 0.05.
    SimplifyPolyline(hull, 0.1f * radius);
    OffsetPolygon(outline, hull, radius);
    if (outline.size() < 3)
        return false;
    SidePlanes(planes, outline);

    const Vector3f& e = data.extents;
    // Each axis is weighted by the larger of the other two extents and by its own y, so the widest
    // faces decide which way up points. The sign of an axis cancels out: a box turned upside down
    // gives the same up. Extents (1, 4, 1) give the weights 4, 1 and 4.
    const float wx = std::max(e.y, e.z), wy = std::max(e.x, e.z), wz = std::max(e.x, e.y);
    Vector3f up = data.axisX * (wx * data.axisX.y) + data.axisY * (wy * data.axisY.y) + data.axisZ * (wz * data.axisZ.y);
    const float length = Magnitude(up);
    up = length > kEpsilon ? up / length : Vector3f(0.0f, 0.0f, 0.0f);
    // Axes or extents of zero leave no direction, and the world's up is used instead.
    if (SqrMagnitude(up) <= 1e-10f)
        up = Vector3f::yAxis;
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (int i = 0; i < count; ++i)
    {
        // Finds how far the points reach along up; the caps are placed at these two ends.
        const float d = Dot(up, points[i]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // The lower cap is moved down by the walkable height, so ground is also cut where an agent
    // would not fit beneath the obstacle. With lo = 0, hi = 2 and a height of 1.8, the hull spans
    // -1.8 to 2 along up.
    planes.push_back(Plane(-up, lo - height));
    planes.push_back(Plane(up, -hi));
    // When up leans this far, slanted caps alone let the hull rise above the record's bounds or
    // sink below them near its sides. Two level planes limit it to the bounds, again with the
    // height added below.
    if (std::fabs(up.y) <= 0.9848077f)
    {
        planes.push_back(Plane(Vector3f(0.0f, -1.0f, 0.0f), data.bounds.GetMin().y - centre.y - height));
        planes.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), -(data.bounds.GetMax().y - centre.y)));
    }
    return true;
}

bool CalculateBoxHull(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius)
{
    Vector3f points[8];
    const Vector3f p = data.position - centre;
    for (int k = 0; k < 8; ++k)
    {
        // The low three bits of k choose the signs of x, y and z: k = 5 is the corner (+, -, +).
        const float sx = (k & 1) != 0 ? 1.0f : -1.0f, sy = (k & 2) != 0 ? 1.0f : -1.0f, sz = (k & 4) != 0 ? 1.0f : -1.0f;
        points[k] = p + data.axisX * (sx * data.extents.x) + data.axisY * (sy * data.extents.y) + data.axisZ * (sz * data.extents.z);
    }
    return CalculateCarveHullFromPoints(planes, data, centre, height, radius, points, 8);
}

bool CalculateCapsuleHull(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius)
{
    float r = 0.0f, h = 0.0f;
    FitCapsuleToExtents(&r, &h, data.extents.GetPtr());
    // Eight points on a ring of this radius form an octagon whose sides are r away from the axis,
    // so the hull encloses the round section instead of cutting into it.
    const float w = r * 1.0823922f;
    // Radius and extra height of the rings halfway up the round ends, at 45 degrees on the
    // enlarged sphere.
    const float q = r * 0.70710677f * 1.0823922f;
    const Vector3f p = data.position - centre;
    // Eight directions with four points each, and the two tips: 8 * 4 + 2 = 34.
    Vector3f points[34];
    int count = 0;
    for (int k = 0; k < 8; ++k)
    {
        // Steps of 45 degrees: k = 1 gives a quarter of pi.
        const float a = 2.0f * (static_cast<float>(k) * 0.125f * 3.1415927f);
        const Vector3f u = data.axisX * std::cos(a) + data.axisZ * std::sin(a);
        points[count++] = p + u * w - data.axisY * h;
        points[count++] = p + u * w + data.axisY * h;
        points[count++] = p + u * q - data.axisY * (h + q);
        points[count++] = p + u * q + data.axisY * (h + q);
    }
    points[count++] = p - data.axisY * (w + h);
    points[count++] = p + data.axisY * (w + h);
    return CalculateCarveHullFromPoints(planes, data, centre, height, radius, points, count);
}

void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& data, float height, float radius)
{
    // Built around a centre of zero, so the planes are in world space like data.position. A shape
    // that is neither box nor capsule adds no lines.
    dynamic_array<Plane> planes(kMemTempAlloc);
    const bool built = data.shape == kObstacleShapeBox ? CalculateBoxHull(planes, data, Vector3f::zero, height, radius)
                                                       : data.shape == kObstacleShapeCapsule && CalculateCapsuleHull(planes, data, Vector3f::zero, height, radius);
    if (!built)
        return;
    const float reach = 4.0f * Magnitude(data.bounds.GetMax() - data.bounds.GetMin());
    dynamic_array<Vector3f> square(kMemTempAlloc), clipped(kMemTempAlloc);
    for (size_t i = 0; i < planes.size(); ++i)
    {
        const Vector3f& n = planes[i].normal;
        // The obstacle's position moved along the normal onto the plane.
        const Vector3f base = data.position - n * (Dot(n, data.position) + planes[i].distance);
        const Vector3f t1 = Normalize(Cross(n, std::fabs(n.y) > std::fabs(n.z) ? Vector3f::xAxis : Vector3f::zAxis));
        const Vector3f t2 = Cross(n, t1);
        square.clear();
        square.push_back(base + t1 * reach + t2 * reach);
        square.push_back(base - t1 * reach + t2 * reach);
        square.push_back(base - t1 * reach - t2 * reach);
        square.push_back(base + t1 * reach - t2 * reach);
        bool dropped = false;
        for (size_t j = 0; j < planes.size() && !dropped; ++j)
        {
            if (j == i)
                continue;
            // A result of 1 drops the whole face, 0 continues with the clipped part, and any other
            // result leaves the polygon as it is.
            const int side = SplitPolyByPlane(clipped, square, planes[j]);
            if (side == 1)
                dropped = true;
            else if (side == 0)
                square.assign(clipped.begin(), clipped.end());
        }
        if (dropped)
            continue;
        // Each edge is added as a pair of points, the last one closing the loop: a face with 4
        // corners adds 8 points. Lines already in the list are kept.
        for (size_t k = 0; k < square.size(); ++k)
        {
            lines.push_back(square[k]);
            lines.push_back(square[(k + 1) % square.size()]);
        }
    }
}

int CarveNavMeshTile(unsigned char** outBlob, int* outSize, const unsigned char* sourceBlob, int sourceSize, unsigned long recordCount,
                     const NavMeshCarveData* records, float walkableHeight, float walkableRadius, float tileSize)
{
    *outBlob = nullptr;
    *outSize = 0;
    // Without obstacles there is nothing to cut, and the outputs stay null and 0.
    if (recordCount == 0)
        return kCarveStatusRestore;
    // Covers only the magic and version test that follows; ReadSource checks the size of the whole
    // header and of the arrays.
    if (sourceBlob == nullptr || sourceSize < 8)
        return kCarveStatusFailed;
    const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(sourceBlob);
    if (header->magic != Nav::DT_NAVMESH_MAGIC || header->version != Nav::DT_NAVMESH_VERSION)
        return kCarveStatusFailed;
    SourceTile tile;
    if (!ReadSource(tile, sourceBlob, sourceSize))
        return kCarveStatusFailed;
    // Floats are finer near zero, which the small tolerances need: at 10000 neighbouring floats
    // are about 0.001 apart, at 32 only about 0.000004.
    const Vector3f centre = (Vector3f(header->bmin) + Vector3f(header->bmax)) * 0.5f;

    DetailMesh detail;
    BuildDetailMesh(detail, tile, centre);

    DynamicMesh::DetailHullList footprints;
    dynamic_array<Plane> hull(kMemTempAlloc);
    hull.reserve(32);
    for (unsigned long r = 0; r < recordCount; ++r)
    {
        const NavMeshCarveData& record = records[r];
        // One unusable record is skipped, and the remaining obstacles are still carved.
        if (!IsCarveDataFinite(record))
            continue;
        // Stays false for other shapes. The hull list is reused, as each build clears it first.
        bool built = false;
        if (record.shape == kObstacleShapeBox)
            built = CalculateBoxHull(hull, record, centre, walkableHeight, walkableRadius);
        else if (record.shape == kObstacleShapeCapsule)
            built = CalculateCapsuleHull(hull, record, centre, walkableHeight, walkableRadius);
        if (built)
            BuildDetailHulls(footprints, record, hull, detail, tile, centre, walkableHeight, walkableRadius);
    }

    DynamicMesh mesh(tileSize * kToleranceScale);
    mesh.Reserve(header->vertCount, header->polyCount);
    // Vertices go in before the polygons and in source order, because the polygons name them by
    // source index. The p given to AddPolygon is the source index that later steps find in m_Data.
    for (int v = 0; v < header->vertCount; ++v)
        mesh.AddVertex(Vector3f(&tile.verts[3 * v]) - centre);
    for (int p = 0; p < header->polyCount; ++p)
        mesh.AddPolygon(tile.polys[p].verts, p, tile.polys[p].vertCount);

    // No polygon was cut, so no new blob is made.
    if (!mesh.ClipPolys(footprints))
        return kCarveStatusRestore;
    // Clipping adds vertices and polygons and may pass what 16-bit indices can hold; no blob is
    // written then.
    if (mesh.Overflowed() || mesh.m_Vertices.size() > static_cast<size_t>(kMaxTileVertices) ||
        mesh.m_Polygons.size() > static_cast<size_t>(kMaxTilePolygons))
        return kCarveStatusRestore;
    // The obstacles cover the whole tile: it counts as carved, but the blob stays null.
    if (mesh.m_Polygons.empty())
        return kCarveStatusCarved;
    PickDetailPolyHeight(mesh, detail);
    mesh.FindNeighbors();
    // Tested again, because FindNeighbors can remove polygons that its clean-up collapses.
    if (mesh.m_Polygons.empty())
        return kCarveStatusCarved;
    // A polygon taken over whose vertex list the clean-up shortened (an edge of
    // a neighbour collapsed onto it) no longer matches its source's detail
    // triangles: it gets detail of its own.
    for (size_t p = 0; p < mesh.m_Polygons.size(); ++p)
    {
        // A quad's first detail vertex has local index 4. Were the polygon cut down to 3 corners
        // and its triangles copied unchanged, 4 would mean the second detail vertex. This must
        // happen before ClipDetailMeshes, which skips polygons with status 0.
        DynamicMesh::Poly& poly = mesh.m_Polygons[p];
        if (poly.m_Status == 0 && poly.m_VertexCount != tile.polys[mesh.m_Data[p]].vertCount)
            poly.m_Status = 1;
    }
    std::vector<ClippedMeshPtr> clipped;
    ClipDetailMeshes(clipped, mesh, detail, tile, centre, tileSize);
    return WriteBlob(outBlob, outSize, mesh, clipped, tile, centre);
}
