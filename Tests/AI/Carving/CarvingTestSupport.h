// Helpers of the carving tests: carve records of boxes and capsules as the
// obstacle component makes them, square tiles, and the polygons of a carved
// blob read back for the geometry checks.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace CarveTest
{
// A box or capsule turned by yaw degrees about y (and tilt degrees about its x axis).
NavMeshCarveData Box(const Vector3f& position, const Vector3f& extents, float yawDegrees = 0.0f, float tiltDegrees = 0.0f);
NavMeshCarveData Capsule(const Vector3f& position, const Vector3f& extents, float tiltDegrees = 0.0f);

// A tile of cells x cells square polygons over [x, x + 1) x [y, y + 1) tiles;
// with a centre detail vertex per cell at the given lift when lift is not 0.
std::vector<unsigned char> GridBlob(int x, int y, int cells, float tileSize = 8.0f, float lift = 0.0f, float height = 0.0f);

struct CarvedPoly
{
    std::vector<Vector3f> verts;
    std::vector<uint16_t> neighbours;
    uint32_t flags;
    uint8_t area;
    int detailVerts;
    int detailTris;
    std::vector<std::array<uint16_t, 4>> tris;
};
struct CarvedTile
{
    Nav::dtTileHeader header;
    std::vector<CarvedPoly> polys;
};
CarvedTile Read(const unsigned char* blob, int size);

// Twice the signed area of an x-z outline (positive for the carving's
// clockwise-from-above winding), and whether every turn of it is positive.
double Area(const std::vector<Vector3f>& outline);
bool ConvexClockwise(const std::vector<Vector3f>& outline);
}  // namespace CarveTest
