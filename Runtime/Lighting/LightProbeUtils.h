// Utilities on light probe positions: the barycentric coordinates of a point in
// a triangle (the interpolation's outer cells use them) and the removal of
// duplicate probe positions.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

namespace LightProbeUtils
{
// Coordinates of the point in the triangle's plane, projected onto the axis
// plane the triangle faces most; the first belongs to corner 0. The distance
// from the plane does not count.
Vector3f BarycentricCoordinates3DTriangle(const Vector3f* corners, const Vector3f& point);

// Keeps the first of every run of positions closer than 0.05 to an earlier
// one (kept or not), in input order; the output is emptied first.
void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f>& output);
}
