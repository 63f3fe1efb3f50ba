// Cuts obstacles out of one navigation tile: each obstacle becomes a convex
// hull of planes widened by the agent radius, the places where a hull meets
// the tile's detail surface become vertical footprints, the footprints are cut
// out of the tile's polygons, and a complete new "DNAV" blob is written with
// heights, neighbour and border links and detail triangles for what is left.
// The source blob is only read. Runs on a job thread over its own data.
#pragma once

#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

enum CarveStatus
{
    // The carved tile; the blob may be absent (nothing left, or no memory for
    // it), and then the tile goes.
    kCarveStatusCarved = 0,
    // Nothing to cut: the baked tile stays or comes back.
    kCarveStatusRestore = 1,
    // Not a tile blob this carving reads: the tile goes.
    kCarveStatusFailed = 2
};

// On kCarveStatusCarved with a blob, *outBlob holds a block from dtAlloc of
// *outSize bytes that the caller owns; otherwise both are cleared. The source
// is checked against sourceSize and its own counts first (indices, neighbour
// entries, detail ranges, areas): a blob that fails is kCarveStatusFailed. A
// carve that would need more vertices or polygons than a tile's 16-bit
// references name keeps the baked tile (kCarveStatusRestore).
int CarveNavMeshTile(unsigned char** outBlob, int* outSize, const unsigned char* sourceBlob, int sourceSize, unsigned long recordCount,
                     const NavMeshCarveData* records, float walkableHeight, float walkableRadius, float tileSize);

// The planes of an obstacle's carve hull, positions relative to centre: the
// footprint outline widened by the radius, a bottom one walkable height below
// the obstacle and a top along its up direction, and level caps when that
// direction leans more than 10 degrees. False when the outline has fewer than
// three points.
bool CalculateBoxHull(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius);
bool CalculateCapsuleHull(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius);
bool CalculateCarveHullFromPoints(dynamic_array<Plane>& planes, const NavMeshCarveData& data, const Vector3f& centre, float height, float radius,
                                  const Vector3f* points, int count);
// The carve hull's edges in world space as pairs of points, for drawing.
void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& data, float height, float radius);
// Whether a carve record's values are all finite (records of obstacles on a
// NaN transform are not carved).
bool IsCarveDataFinite(const NavMeshCarveData& data);
