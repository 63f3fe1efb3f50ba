// Intersection tests between rays, segments, triangles, spheres, boxes and plane
// sets. Exclusive tests do not count touching as intersecting, inclusive ones do;
// every plane test treats a signed distance of exactly 0 as inside. All functions
// are pure and safe on worker threads.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Core/Math/Vector4.h"

// Two-sided; t is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);

// The direction must have unit length. A tangent ray hits; t0 is negative when the
// origin lies inside.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1);

// Slab test; tEnter is negative when the origin lies inside.
bool IntersectRayAABB(const Ray& ray, const AABB& box);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter, float* tExit);

bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Inclusive: false only when the boxes are apart on some axis.
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// As above; on overlap out receives the common box.
bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// box is in the local space of matrix, sphere in world space; transformType is the
// matrix's ComputeTransformType classification.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int transformType, const Sphere& sphere);

// Plane k is tested when bit k of mask is set (bits 0 to 30).
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
// The scripts' plane-set test; a count of 0 or less gives true.
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Packs planes four at a time (x of the four normals, then y, z and the distances),
// repeating the last plane to fill the final group. packed needs room for
// PackedPlaneFloatCount(count) floats. Returns count rounded up to a multiple of 4,
// the count to pass to the optimized tests.
int PrepareOptimizedPlanes(const Plane* planes, int count, float* packed);
inline int PackedPlaneFloatCount(int count) { return count > 0 ? (count + 3) / 4 * 16 : 0; }
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const float* packed, int packedCount);
// sphere is (centre x, y, z, radius).
bool IntersectSpherePlaneBoundsOptimized(const Vector4f& sphere, const float* packed, int packedCount);

// 0 inside every plane; otherwise the magnitude of the negative signed distance
// nearest to zero.
float PointDistanceToFrustum(const Vector3f& point, const Plane* planes, int count);

// Triangle against triangle; on a crossing that is not coplanar, start and end
// receive the shared segment.
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
                     const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
                     Vector3f* start, Vector3f* end, bool* coplanar);

// t is written unless the ray is parallel; the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point);
// Inclusive.
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);
