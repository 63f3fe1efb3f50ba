/*
 * Builds the inputs of the carving tests and turns tile blobs back into plain polygons that can be
 * measured. Box and Capsule fill a carve record whose world bounds are computed from its axes, so
 * Axes has to run before the extents are taken. GridBlob writes source tiles in the same binary
 * layout that Read decodes. Read copies out all it returns, so its result outlives the blob, and
 * its outlines can go straight to Area and ConvexClockwise, which look at x and z only.
 */
#include "Tests/AI/Carving/CarvingTestSupport.h"

#include <cmath>
#include <cstring>

#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace CarveTest
{
namespace
{
const float kDegrees = 3.14159265f / 180.0f;

void Axes(NavMeshCarveData& data, float yawDegrees, float tiltDegrees)
{
    // Turned about y by yaw, then tilted about its own x axis.
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::yAxis, yawDegrees * kDegrees) * AxisAngleToQuaternion(Vector3f::xAxis, tiltDegrees * kDegrees);
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    // The tilt turns about x itself, so axisX follows the yaw alone and stays level; only axisY
    // and axisZ lean.
    data.axisX = m.GetColumn(0);
    data.axisY = m.GetColumn(1);
    data.axisZ = m.GetColumn(2);
}
}  // namespace

NavMeshCarveData Box(const Vector3f& position, const Vector3f& extents, float yawDegrees, float tiltDegrees)
{
    NavMeshCarveData data;
    data.shape = kObstacleShapeBox;
    data.position = position;
    data.extents = extents;
    Axes(data, yawDegrees, tiltDegrees);
    Vector3f half;
    CalcBoxWorldExtents(half.GetPtr(), extents.GetPtr(), data.axisX.GetPtr(), data.axisY.GetPtr(), data.axisZ.GetPtr());
    data.bounds = MinMaxAABB(position - half, position + half);
    return data;
}

NavMeshCarveData Capsule(const Vector3f& position, const Vector3f& extents, float tiltDegrees)
{
    NavMeshCarveData data;
    data.shape = kObstacleShapeCapsule;
    data.position = position;
    data.extents = extents;
    Axes(data, 0.0f, tiltDegrees);
    Vector3f half;
    CalcCapsuleWorldExtents(half.GetPtr(), extents.GetPtr(), data.axisX.GetPtr(), data.axisY.GetPtr(), data.axisZ.GetPtr());
    data.bounds = MinMaxAABB(position - half, position + half);
    return data;
}

std::vector<unsigned char> GridBlob(int x, int y, int cells, float tileSize, float lift, float height)
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.tileY = y;
    spec.cells = cells;
    spec.tileSize = tileSize;
    spec.height = [height](float, float) { return height; };
    NavBuild::TileSource tile = NavBuild::MakeGridTile(spec);
    if (lift != 0.0f)
    {
        // A raised centre per cell: four triangles round a detail vertex.
        for (size_t p = 0; p < tile.polys.size(); ++p)
        {
            const NavBuild::TilePolygon& poly = tile.polys[p];
            float c[3] = {0, 0, 0};
            // Each cell has four corners, so a quarter of each adds up to their mean.
            for (uint16_t v : poly.verts)
                for (int k = 0; k < 3; ++k)
                    c[k] += tile.verts[3 * v + k] * 0.25f;
            NavBuild::TileDetail& detail = tile.details[p];
            detail.verts = {c[0], c[1] + lift, c[2]};
            // Indices 0 to 3 are the polygon's own corners and 4 is the first detail vertex, the
            // raised centre.
            detail.tris = {{0, 1, 4, 0}, {1, 2, 4, 0}, {2, 3, 4, 0}, {3, 0, 4, 0}};
        }
        // The bounds must reach the raised centres: height 0 and lift 0.5 give a top of 0.6.
        tile.bmax[1] = height + lift + 0.1f;
    }
    return NavBuild::WriteTileBlob(tile);
}

CarvedTile Read(const unsigned char* blob, int size)
{
    CarvedTile tile;
    std::memcpy(&tile.header, blob, sizeof(tile.header));
    const Nav::dtTileHeader& h = tile.header;
    const unsigned char* at = blob + sizeof(Nav::dtTileHeader);
    const float* verts = reinterpret_cast<const float*>(at);
    // The header's counts alone place each array, so the blob must be whole, and these byte
    // strides must match the record sizes of the tile format.
    at += 12 * h.vertCount;
    const Nav::dtPoly* polys = reinterpret_cast<const Nav::dtPoly*>(at);
    at += 32 * h.polyCount;
    const Nav::dtDetailMesh* details = reinterpret_cast<const Nav::dtDetailMesh*>(at);
    at += 12 * h.detailMeshCount;
    at += 12 * h.detailVertCount;
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(at);
    (void)size;
    for (int p = 0; p < h.polyCount; ++p)
    {
        CarvedPoly poly;
        for (int i = 0; i < polys[p].vertCount; ++i)
        {
            poly.verts.push_back(Vector3f(&verts[3 * polys[p].verts[i]]));
            poly.neighbours.push_back(polys[p].edgeNeighbours[i]);
        }
        poly.flags = polys[p].flags;
        poly.area = polys[p].area;
        poly.detailVerts = details[p].vertCount;
        poly.detailTris = details[p].triCount;
        for (int t = 0; t < details[p].triCount; ++t)
        {
            // firstDetailTri counts triangles of four values each in an array shared by the whole
            // tile: first 10 and t 2 start at value 48.
            const uint16_t* tri = &tris[4 * (details[p].firstDetailTri + t)];
            poly.tris.push_back({tri[0], tri[1], tri[2], tri[3]});
        }
        tile.polys.push_back(poly);
    }
    return tile;
}

double Area(const std::vector<Vector3f>& outline)
{
    double sum = 0.0;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& a = outline[i];
        const Vector3f& b = outline[(i + 1) % n];
        // For the square (0,0), (0,1), (1,1), (1,0) in x-z the terms are 0, 1, 1, 0, giving an
        // area of 1; the opposite winding gives -1.
        sum += double(b.x) * a.z - double(a.x) * b.z;
    }
    return 0.5 * sum;
}

bool ConvexClockwise(const std::vector<Vector3f>& outline)
{
    const size_t n = outline.size();
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = outline[(i + n - 1) % n];
        const Vector3f& q = outline[i];
        const Vector3f& r = outline[(i + 1) % n];
        const double turn = (double(r.x) - p.x) * (double(q.z) - p.z) - (double(r.z) - p.z) * (double(q.x) - p.x);
        // Written as a negation so that a NaN turn fails too; three collinear vertices give 0 and
        // also fail.
        if (!(turn > 0.0))
            return false;
    }
    return true;
}
}  // namespace CarveTest
