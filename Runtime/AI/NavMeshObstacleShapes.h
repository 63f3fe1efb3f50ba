// Flat footprints of navigation obstacles (oriented boxes and capsules) and
// their overlap with an agent's upright cylinder. World y is up; a footprint
// point holds world (x, z) in its (x, y). Hulls run clockwise seen from above.
// Every function is pure and may run on any job thread.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// The 12 edges of a box whose corner k has bit 0/1/2 set for +x/+y/+z: edge i
// joins first[i] and second[i].
void GetBoxEdgeVertices(const int** first, const int** second);

void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ);
void CalcCapsuleWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ);
void FitCapsuleToExtents(float* radius, float* halfHeight, const float* extents);

bool CompareVertices(const Vector2f& a, const Vector2f& b);
void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& points, const dynamic_array<Vector3f>& corners, float yMin, float yMax);
// Sorts points in place.
void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points);
int CalculateClippedBoxConvexHull(float* out, const float* corners, float yMin, float yMax);
int CalculateExpandedClippedBoxConvexHull(float* outEdges, float* outVerts, const float* corners, float yMin, float yMax, float expand);
bool CircleHullOverlap(float* depth, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius);
bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* position, float radius, float yMin, float yMax);
int CalculateClippedCapsule(float* outPoints, float* outRadius, const float* position, const float* extents, const float* axisY, float yMin,
                            float yMax);
bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* position, const float* extents, const float* axisY,
                                            const float* cylinderPosition, float radius, float yMin, float yMax);
