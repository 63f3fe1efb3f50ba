// Geometry of the shadow and light code: frustum corners and slices, the focused
// hull of a directional light, bounding spheres of frustum slices, spot-light
// pyramids and polygon clipping. Pure and safe on worker threads.
//
// Frustum corners: 0 to 3 the near face, 4 to 7 the far face, each face in the order
// (-,-), (+,-), (+,+), (-,+); corner i + 4 lies behind corner i.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"

// The order of the six planes of a world-to-clip matrix (as
// ExtractProjectionPlanes gives them).
enum FrustumPlaneIndex
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumCount
};

// The clip-space corners (x, y, z = -1 or +1, w = 1) through clipToWorld, divided by
// w; a corner whose w is within 1e-7 of zero becomes (0, 0, 0).
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f points[8]);
// The slice between the fractions nearFraction and farFraction of the depth range.
void GetFrustumPortion(const Vector3f points[8], float nearFraction, float farFraction, Vector3f out[8]);

// Clips one polygon to the side of the plane where the signed distance is >= 0,
// appending the kept polygon to outVertices (outCount receives its vertex count) and
// every plane crossing to crossings. True when any vertex remains; polygons of fewer
// than three vertices give nothing.
bool ClipPolysByPlane(int count, const Vector3f* vertices, const Plane& plane, int* outCount,
                      dynamic_array<Vector3f>& outVertices, dynamic_array<Vector3f>& crossings);

// Clips each polygon (vertices one polygon after another, counts per polygon) by the
// plane, projects what remains through matrix (divided by w) and grows bounds; x and
// y are finally limited to [-1, 1]. The caller initialises bounds.
void CalcHullBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds);

// Appends the frustum points inside the scene bounds, each followed by the point
// where a ray from it towards the light leaves the bounds.
void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                               dynamic_array<Vector3f>& points);

// A sphere around the slice, from its corners 0, 3, 5 and 7.
void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& center, float& radius);
// The sphere through four points.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& center, float& radius);

// Apex (the light's position) and the four corners of the base at distance range,
// in the order (-s, -s), (+s, -s), (+s, +s), (-s, +s) of the light's local x and y.
struct SpotLightBounds
{
    Vector3f points[5];
};
void CalculateSpotLightBounds(float range, float cotHalfAngle, const Matrix4x4f& lightMatrix, SpotLightBounds& bounds);

// Clips a polygon to the positive side of the plane with a tolerance of 0.001:
// vertices within it count as on the plane. classes is scratch for count entries;
// outVertices needs room for 2 * count vertices (each vertex emits at most itself and
// one crossing). Returns the output vertex count.
int ClipPolygonAgainstPlane(int count, const Vector3f* vertices, const Plane& plane, int8_t* classes, Vector3f* outVertices);
