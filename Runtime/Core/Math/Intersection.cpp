/*
 * Answers hit and overlap queries by comparing signed distances, squared distances and parameter
 * ranges, and keeps no state between calls. Short ray overloads forward to the fullest one, and
 * the scalar box-against-planes tests share one distance helper. A plane set can also be packed by
 * PrepareOptimizedPlanes and then tested four planes at a time, which needs that layout and the
 * returned count. A box under a matrix is tested in its local space unless the scale is
 * non-uniform. Sphere against triangle reduces to a point-to-triangle distance, minimised region
 * by region.
 */
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/SimdUtility.h"

#include <cmath>
#include <limits>
#include <xmmintrin.h>

#include "Runtime/Core/Math/TriTriIntersect.h"

namespace
{
// Compared with a determinant that grows with the edge lengths and the direction's length, so this
// is an absolute limit, not an angle.
const float kTriangleDeterminantEpsilon = 1e-6f;
const float kPlaneParallelEpsilon = 1e-6f;
// Largest absolute cosine between two axes that still counts as perpendicular, about 0.006 degrees
// off a right angle.
const float kSkewEpsilon = 1e-4f;

// Signed distance of the box's far corner along the plane normal: below zero means
// the whole box is outside. One dot product instead of eight corners.
inline float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    float centerDistance = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + p.distance;
    // Half the box's size along the normal; the absolute values pick the furthest corner on each
    // axis. With normal (1, 0, 0), plane distance 0, centre x -3 and extent 2 the result is -3 + 2
    // = -1, outside. Centre x -2 gives 0, which is not outside.
    float reach = Abs(n.x) * box.m_Extent.x + Abs(n.y) * box.m_Extent.y + Abs(n.z) * box.m_Extent.z;
    return centerDistance + reach;
}
}

// Solves origin + t * direction = a + u * e1 + v * e2 by Cramer's rule and leaves as soon as one
// unknown is out of range. With a (0, 0, 0), b (1, 0, 0), c (0, 1, 0), origin (0.25, 0.25, -2) and
// direction (0, 0, 1), det is -1, u and v are 0.25 and t is 2.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    Vector3f e1 = b - a, e2 = c - a;
    Vector3f p = Cross(ray.m_Direction, e2);
    float det = Dot(e1, p);
    // Near zero means that the ray is parallel to the triangle or that the triangle has almost no
    // area, and the reciprocal below would blow up. Abs lets both facings through.
    if (Abs(det) < kTriangleDeterminantEpsilon)
        return false;
    float invDet = 1.0f / det;
    Vector3f s = ray.m_Origin - a;
    float u = Dot(s, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vector3f q = Cross(s, e1);
    float v = Dot(ray.m_Direction, q) * invDet;
    // Together with u >= 0 this bounds the point by all three edges; a point exactly on an edge is
    // a hit.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // Measured in lengths of the direction vector, so it is a distance only when the direction has
    // unit length.
    float hit = Dot(e2, q) * invDet;
    if (hit < 0.0f)
        return false;
    if (t != nullptr)
        *t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

namespace
{
// d: the centre's projection on the ray; q: squared distance origin to centre.
bool RaySphereTerms(const Ray& ray, const Sphere& sphere, float& d, float& q, float& rr)
{
    Vector3f toCenter = sphere.m_Center - ray.m_Origin;
    d = Dot(toCenter, ray.m_Direction);
    q = SqrMagnitude(toCenter);
    rr = sphere.m_Radius * sphere.m_Radius;
    // The centre is behind an origin outside the sphere, so nothing lies ahead. An origin inside
    // goes on, because the exit point is still ahead.
    if (d < 0.0f && q > rr)
        return false;
    // By Pythagoras q - d * d is the squared distance from the centre to the ray's line, which
    // relies on the unit direction.
    return !(rr < q - d * d);
}
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    float d, q, rr;
    return RaySphereTerms(ray, sphere, d, q, rr);
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1)
{
    float d, q, rr;
    if (!RaySphereTerms(ray, sphere, d, q, rr))
        return false;
    // Half the chord; the terms check has already ruled out a negative root. For origin 0,
    // direction +z, centre z 5 and radius 2: d = 5, q = 25, rr = 4, half = 2, so t0 = 3 and t1 =
    // 7.
    float half = std::sqrt(rr - (q - d * d));
    *t0 = d - half;
    *t1 = d + half;
    return true;
}

// Narrows one range of t by the range between each pair of faces; what remains after three axes
// lies inside the box. The outputs are optional and stay untouched on a miss.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter, float* tExit)
{
    float start = -std::numeric_limits<float>::infinity();
    float end = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        float lo = box.m_Center[i] - ray.m_Origin[i] - box.m_Extent[i];
        float hi = box.m_Center[i] - ray.m_Origin[i] + box.m_Extent[i];
        float direction = ray.m_Direction[i];
        if (direction == 0.0f)
        {
            // Parallel to this slab. Dividing would give 0 * infinity = NaN for an
            // origin exactly on a face, so decide directly: the slab holds the ray
            // for every t when the origin lies between its faces (faces included),
            // and never otherwise.
            if (lo > 0.0f || hi < 0.0f)
                return false;
            // This axis puts no limit on t, so a zero direction inside the box ends with minus and
            // plus infinity.
            continue;
        }
        float inv = 1.0f / direction;
        // A negative direction swaps entry and exit, hence the Min and Max below. For a face pair
        // at -1 and 1 and an origin at -3, direction 1 gives 2 and 4, while direction -1 gives -2
        // and -4, behind the origin.
        float t1 = lo * inv, t2 = hi * inv;
        start = Max(start, Min(t1, t2));
        end = Min(end, Max(t1, t2));
        // The range only ever shrinks, so once it is empty or wholly behind the origin no later
        // axis can restore it.
        if (start > end || end < 0.0f)
            return false;
    }
    if (tEnter != nullptr)
        *tEnter = start;
    if (tExit != nullptr)
        *tExit = end;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tEnter)
{
    return IntersectRayAABB(ray, box, tEnter, nullptr);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    return IntersectRayAABB(ray, box, nullptr, nullptr);
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    // Comparing squares saves the root. Radii adding up to 3 with centres 3 apart give 9 > 9, so
    // touching is no overlap here, but it is in the inclusive version.
    return r * r > SqrMagnitude(a.m_Center - b.m_Center);
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    return r * r >= SqrMagnitude(a.m_Center - b.m_Center);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] > Abs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] >= Abs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    return true;
}

bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out)
{
    if (!IntersectAABBAABB(a, b))
        return false;
    // The larger minimum and the smaller maximum: x ranges 0 to 2 and 1 to 3 give 1 to 2. Boxes
    // that only touch give a box of zero thickness, and out keeps its old value when there is no
    // overlap.
    out->m_Min = Max(a.m_Min, b.m_Min);
    out->m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return sphere.m_Radius * sphere.m_Radius > CalculateSqrDistance(sphere.m_Center, box);
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return sphere.m_Radius * sphere.m_Radius >= CalculateSqrDistance(sphere.m_Center, box);
}

namespace
{
// Non-uniformly scaled boxes: the gap between the sphere centre and the box along
// each box axis (or, for skewed axes, along each face normal).
bool ScaledBoxSphere(const AABB& box, const Matrix4x4f& matrix, const Sphere& sphere)
{
    Vector3f d = sphere.m_Center - matrix.MultiplyPoint3(box.m_Center);
    float rr = sphere.m_Radius * sphere.m_Radius;
    // The sphere contains the box's centre, so no axis work is needed.
    if (rr > SqrMagnitude(d))
        return true;

    Vector3f columns[3] = { matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ() };
    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(columns[i]);
        // The check keeps a zero-length axis from being divided into NaN.
        axes[i] = lengths[i] > 0.0f ? columns[i] / lengths[i] : columns[i];
    }
    // The largest absolute cosine between any two axes; 0 means that all three are perpendicular.
    float skew = Max(Max(0.0f, Abs(Dot(axes[0], axes[2]))), Max(Abs(Dot(axes[1], axes[2])), Abs(Dot(axes[0], axes[1]))));

    if (skew <= kSkewEpsilon)
    {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // How far the centre lies beyond the face on this axis, in world units. A scale of 2
            // and an extent of 1 reach 2, so a projection of 5 leaves a gap of 3.
            float gap = Max(0.0f, Abs(Dot(d, axes[i])) - Abs(lengths[i] * box.m_Extent[i]));
            // Squares may be added because the axes are perpendicular here: gaps of 3 and 4 make
            // 25, and a radius of 5 merely touches, which is not an overlap.
            sum += gap * gap;
        }
        return sum < rr;
    }

    // Skewed axes: measure along the face normals, each perpendicular to the other
    // two axes (the columns of the inverse transpose).
    Matrix4x4f basis, inverse;
    basis.SetBasis(axes[0], axes[1], axes[2]);
    InvertMatrix4x4_General3D(basis.GetPtr(), inverse.GetPtr());
    inverse.Transpose();
    float largestGap = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        Vector3f n = inverse.GetColumn(i).xyz();
        float length = Magnitude(n);
        // A failed inversion leaves zeros, so the normal stays zero and its gap is 0 instead of
        // NaN.
        n = length > Vector3f::epsilon ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
        // The other two columns are perpendicular to n, so this column alone gives the half
        // thickness along it.
        float gap = Max(0.0f, Abs(Dot(d, n)) - Abs(box.m_Extent[i] * Dot(columns[i], n)));
        // Face normals of a skewed box are not perpendicular to each other, so the gaps cannot be
        // summed; the largest one is a lower bound of the distance.
        largestGap = Max(largestGap, gap);
    }
    return sphere.m_Radius > largestGap;
}
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int transformType, const Sphere& sphere)
{
    if (transformType & kNonUniformScaleTransform)
        return ScaledBoxSphere(box, matrix, sphere);

    // Rotation with at most a uniform scale: bring the sphere into the box's space.
    float s = transformType != kNoScaleTransform ? 1.0f / Magnitude(matrix.GetAxisX()) : 1.0f;
    Vector3f offset = sphere.m_Center - matrix.GetPosition();
    Vector3f local(Dot(matrix.GetAxisX(), offset), Dot(matrix.GetAxisY(), offset), Dot(matrix.GetAxisZ(), offset));
    // The axes carry the scale, so the dot products hold the local position times the scale
    // squared; s * s removes both factors. The radius is a length and needs s only once.
    local *= s * s;
    float radius = s * sphere.m_Radius;
    return CalculateSqrDistance(local, box) < radius * radius;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bit 31 is dropped, so k never goes past plane 30. The loop ends once no set bits are left,
    // and an empty mask gives true.
    mask &= 0x7FFFFFFFu;
    for (int k = 0; mask != 0; ++k, mask >>= 1)
        if ((mask & 1) && BoxPlaneDistance(box, planes[k]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int k = 0; k < count; ++k)
        if (BoxPlaneDistance(box, planes[k]) < 0.0f)
            return false;
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count <= 0)
        return true;
    // The mask covers at most 31 planes; longer sets are tested plane by plane so
    // that no plane is skipped.
    if (count > 31)
        return IntersectAABBPlaneBounds(box, planes, count);
    // One bit per plane, for example 4 planes give 15. A shift by 32 would be undefined, which the
    // branch above also rules out.
    uint32_t mask = count == 6 ? 63u : (1u << count) - 1u;
    return IntersectAABBFrustum(box, planes, mask);
}

int PrepareOptimizedPlanes(const Plane* planes, int count, float* packed)
{
    if (count <= 0)
        return 0;
    int groups = (count + 3) / 4;
    for (int g = 0; g < groups; ++g)
    {
        float* group = packed + g * 16;
        for (int lane = 0; lane < 4; ++lane)
        {
            int index = g * 4 + lane;
            // Spare lanes repeat the last plane, which cannot change a result, while unwritten
            // lanes could reject at random. Five planes fill two groups, with lanes 5 to 7 copying
            // plane 4, and 8 is returned.
            const Plane& p = planes[index < count ? index : count - 1];
            group[lane] = p.normal.x;
            group[4 + lane] = p.normal.y;
            group[8 + lane] = p.normal.z;
            group[12 + lane] = p.distance;
        }
    }
    return groups * 4;
}


bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const float* packed, int packedCount)
{
    // Same operation order as the scalar test, lane by lane, so both agree exactly.
    __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    __m128 zero = _mm_setzero_ps();
    for (int k = 0; k < packedCount; k += 4, packed += 16)
    {
        __m128 nx = _mm_loadu_ps(packed), ny = _mm_loadu_ps(packed + 4);
        __m128 nz = _mm_loadu_ps(packed + 8), d = _mm_loadu_ps(packed + 12);
        __m128 dist = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(AbsPs(nx), ex), _mm_mul_ps(AbsPs(ny), ey)), _mm_mul_ps(AbsPs(nz), ez));
        // One lane below zero is enough to reject, since the box is then wholly outside that
        // plane.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(dist, reach), zero)) != 0)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const Vector4f& sphere, const float* packed, int packedCount)
{
    __m128 cx = _mm_set1_ps(sphere.x), cy = _mm_set1_ps(sphere.y), cz = _mm_set1_ps(sphere.z);
    __m128 negRadius = _mm_set1_ps(-sphere.w);
    for (int k = 0; k < packedCount; k += 4, packed += 16)
    {
        __m128 nx = _mm_loadu_ps(packed), ny = _mm_loadu_ps(packed + 4);
        __m128 nz = _mm_loadu_ps(packed + 8), d = _mm_loadu_ps(packed + 12);
        __m128 dist = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        // The sphere is outside when its centre is more than a radius behind a plane: with radius
        // 2, a distance of -2 passes and -2.5 rejects.
        if (_mm_movemask_ps(_mm_cmplt_ps(dist, negRadius)) != 0)
            return false;
    }
    return true;
}

float PointDistanceToFrustum(const Vector3f& point, const Plane* planes, int count)
{
    float nearestOutside = -std::numeric_limits<float>::infinity();
    bool outside = false;
    for (int k = 0; k < count; ++k)
    {
        float distance = planes[k].GetDistanceToPoint(point);
        if (distance < 0.0f)
        {
            outside = true;
            // The larger negative value is the one nearer zero, so distances -1 and -5 give a
            // result of 1.
            nearestOutside = Max(nearestOutside, distance);
        }
    }
    // Without the flag a point inside would return the negated start value, infinity.
    return outside ? -nearestOutside : 0.0f;
}

// Adapts the vector types and int flags of the C-style routine. start, end and coplanar must all
// point to valid objects, and coplanar is written even when there is no hit.
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
                     const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
                     Vector3f* start, Vector3f* end, bool* coplanar)
{
    int isCoplanar = 0;
    int hit = tri_tri_intersect_with_isectline(a0.GetPtr(), a1.GetPtr(), a2.GetPtr(), b0.GetPtr(), b1.GetPtr(), b2.GetPtr(),
                                               &isCoplanar, start->GetPtr(), end->GetPtr());
    *coplanar = isCoplanar != 0;
    return hit != 0;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    float denominator = Dot(plane.normal, ray.m_Direction);
    if (Abs(denominator) <= kPlaneParallelEpsilon)
        return false;
    *t = -(Dot(plane.normal, ray.m_Origin) + plane.distance) / denominator;
    // An origin on the plane gives 0 and counts as a miss, and a plane behind gives a negative t.
    // For the plane y = 2 (distance -2), origin y 5 and direction y -1, t is -(5 - 2) / -1 = 3.
    return *t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point)
{
    Vector3f ab = b - a;
    float denominator = Dot(plane.normal, ab);
    if (Abs(denominator) <= kPlaneParallelEpsilon)
        return false;
    // The fraction of the way from a to b, both ends included. Signed distances 3 at a and -1 at b
    // give -3 / -4 = 0.75. point is written only on a hit.
    float t = -(Dot(plane.normal, a) + plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    *point = a + ab * t;
    return true;
}

namespace
{
// Closest point on the edge s in [0, 1] of q(s) = a s^2 + 2 b s + c: the squared
// distance at the minimum.
float EdgeMinimum(float a, float b, float c)
{
    // The unclamped minimum is at s = -b / a, so b >= 0 clamps to s = 0 and -b >= a to s = 1.
    // Between them a is positive and the division is defined: a = 4, b = -2, c = 5 gives s = 0.5
    // and the value 4.
    if (b >= 0.0f)
        return c;
    if (-b >= a)
        return a + 2.0f * b + c;
    return b * (-b / a) + c;
}

float Quadratic(float s, float t, float a00, float a01, float a11, float b0, float b1, float c)
{
    return s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c;
}

// Minimum on the edge s + t = 1, parametrised by s in [0, 1].
float HypotenuseMinimum(float numer, float a00, float a01, float a11, float b0, float b1, float c)
{
    // The squared length of the third edge. If it is 0, one of the two clamps below returns first,
    // so the division never sees a zero.
    float denom = a00 - 2.0f * a01 + a11;
    if (numer <= 0.0f)
        return a11 + 2.0f * b1 + c;
    if (numer >= denom)
        return a00 + 2.0f * b0 + c;
    float s = numer / denom;
    return Quadratic(s, 1.0f - s, a00, a01, a11, b0, b1, c);
}

// Squared distance from the point to the triangle by minimising
// q(s, t) = |D + s e0 + t e1|^2 over the triangle; the region of the unconstrained
// minimum decides which edge or vertex holds the answer.
float SqrDistancePointTriangle(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    Vector3f e0 = b - a, e1 = c - a, D = a - point;
    float a00 = Dot(e0, e0), a01 = Dot(e0, e1), a11 = Dot(e1, e1);
    float b0 = Dot(e0, D), b1 = Dot(e1, D), cc = Dot(D, D);
    float det = a00 * a11 - a01 * a01;
    // s and t are still multiplied by det, so the region can be chosen before any division.
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;

    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            if (t < 0.0f && b0 < 0.0f)
                return EdgeMinimum(a00, b0, cc);        // vertex a region, along e0
            return EdgeMinimum(a11, b1, cc);            // edge t (s = 0)
        }
        if (t < 0.0f)
            return EdgeMinimum(a00, b0, cc);            // edge s (t = 0)
        if (det == 0.0f)
            return 3.4028235e38f;                       // degenerate: counts as far away
        float invDet = 1.0f / det;
        return Quadratic(s * invDet, t * invDet, a00, a01, a11, b0, b1, cc);
    }
    if (s < 0.0f)
    {
        // Beyond the third edge with s negative, the answer is on that edge or on s = 0. The two
        // slopes at the corner t = 1 decide: tmp1 > tmp0 means the distance falls along the third
        // edge.
        float tmp0 = a01 + b0, tmp1 = a11 + b1;
        if (tmp1 > tmp0)
            return HypotenuseMinimum(tmp1 - tmp0, a00, a01, a11, b0, b1, cc);
        if (tmp1 <= 0.0f)
            return a11 + 2.0f * b1 + cc;
        return EdgeMinimum(a11, b1, cc);
    }
    if (t < 0.0f)
    {
        float tmp0 = a01 + b1, tmp1 = a00 + b0;
        if (tmp1 > tmp0)
        {
            // Hypotenuse parametrised by t: swap the roles of the two edges.
            return HypotenuseMinimum(tmp1 - tmp0, a11, a01, a00, b1, b0, cc);
        }
        if (tmp1 <= 0.0f)
            return a00 + 2.0f * b0 + cc;
        return EdgeMinimum(a00, b0, cc);
    }
    // Only the third edge faces the point here. The numerator is where the derivative along s + t
    // = 1 vanishes, before dividing by the edge's squared length.
    return HypotenuseMinimum(a11 + b1 - a01 - b0, a00, a01, a11, b0, b1, cc);
}
}

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float rr = sphere.m_Radius * sphere.m_Radius;
    // A corner within the radius settles it cheaply, and also lets a triangle without area be hit
    // at its corners.
    if (SqrMagnitude(b - sphere.m_Center) <= rr || SqrMagnitude(c - sphere.m_Center) <= rr ||
        SqrMagnitude(a - sphere.m_Center) <= rr)
        return true;
    // Rounding can push a distance close to zero slightly negative, hence Abs.
    return rr >= Abs(SqrDistancePointTriangle(sphere.m_Center, a, b, c));
}
