// Areas of triangles and boxes, and estimates of their projected size on screen.
// Box corners are in the AABB::CalculateVertices order (bit 0 +x, bit 1 +y, bit 2 +z).
#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// Negative for counter-clockwise order with y up, positive for clockwise.
float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
// The same over the x and y of three points.
float SignedTriangleArea2D(const Vector3f points[3]);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Sum of the absolute x-y areas of the six faces: twice the projected outline's area
// for a convex box.
float CalculateProjectedBoxArea2D(const Vector3f corners[8]);

// Screen-size estimates that project by distance from the viewer at the origin
// instead of by depth, so they do not change as the camera turns. fieldOfView is in
// degrees.
float CalculateBoxAreaRadialFrustum(const Vector3f corners[8], float fieldOfView, float zNear, float zFar, float size);
// Each corner's x and y scaled by c / (distance * a + b).
float CalculateBoxAreaRadialFrustum2(const Vector3f corners[8], float a, float b, float c);
float CalculateTriangleAreaRadialFrustum(const Vector3f points[3], float fieldOfView, float zNear, float zFar, float size);
float CalculateTriangleAreaRadialFrustum2(const Vector3f points[3], float a, float b, float c);
// Area scaled by the viewing angle and distance; fieldOfView in degrees.
float CalculateTriangleAreaRotationless(const Vector3f points[3], float fieldOfView, float a, float b, const Vector3f& viewer);
