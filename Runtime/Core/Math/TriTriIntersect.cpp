/*
 * Decides whether two triangles meet, and where. The corners of each are first measured against
 * the other's plane, which rejects pairs with all corners strictly on one side. Otherwise each
 * triangle is cut by the line where the planes meet, giving an interval on one coordinate axis and
 * its two end points in space; the triangles intersect when the intervals overlap, and the ends of
 * the overlap become the segment. A triangle lying in the other's plane has no such interval and
 * goes to a 2D test.
 */
#include "Runtime/Core/Math/TriTriIntersect.h"

#include <cmath>

namespace
{
// Distances this small are float noise from the plane computation: treating them
// as exact zeros keeps touching and nearly coplanar configurations stable.
const double kPlaneEpsilon = 0.000001;

inline void Sub(float out[3], const float a[3], const float b[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Copy(float out[3], const float a[3])
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

// After snapping, a distance is either exactly 0 or at least about 1e-6 in size, so products of
// two distances keep a reliable sign and do not underflow to 0.
inline float SnapToPlane(float distance)
{
    return std::fabs((double)distance) < kPlaneEpsilon ? 0.0f : distance;
}

// Signed distances (unnormalised) of a, b, c to the plane through p0, p1, p2;
// returns false when all three lie strictly on one side.
bool PlaneDistances(const float p0[3], const float p1[3], const float p2[3],
                    const float a[3], const float b[3], const float c[3],
                    float normal[3], float d[3], float& d0d1, float& d0d2)
{
    float e1[3], e2[3];
    Sub(e1, p1, p0);
    Sub(e2, p2, p0);
    Cross(normal, e1, e2);
    float offset = -Dot(normal, p0);
    d[0] = SnapToPlane(Dot(normal, a) + offset);
    d[1] = SnapToPlane(Dot(normal, b) + offset);
    d[2] = SnapToPlane(Dot(normal, c) + offset);
    d0d1 = d[0] * d[1];
    d0d2 = d[0] * d[2];
    // Both products are positive only when all three distances share one sign. A corner on the
    // plane makes a product 0, so touching triangles go on to the interval test.
    return !(d0d1 > 0.0f && d0d2 > 0.0f);
}

// The lone corner v0 lies on the other side of the plane from v1 and v2: the two
// edges leaving it cross the plane at the returned parameters and points.
void CrossingPoints(const float v0[3], const float v1[3], const float v2[3],
                    float p0, float p1, float p2, float d0, float d1, float d2,
                    float& t0, float& t1, float point0[3], float point1[3])
{
    float diff[3];
    // The distance changes linearly along the edge, so d0 = 2 and d1 = -1 cross at s = 2/3.
    // Callers pick v0 so that d0 differs from d1 and d2, which keeps both divisions defined.
    float s = d0 / (d0 - d1);
    t0 = p0 + (p1 - p0) * s;
    Sub(diff, v1, v0);
    for (int i = 0; i < 3; ++i)
        point0[i] = v0[i] + diff[i] * s;
    s = d0 / (d0 - d2);
    t1 = p0 + (p2 - p0) * s;
    Sub(diff, v2, v0);
    for (int i = 0; i < 3; ++i)
        point1[i] = v0[i] + diff[i] * s;
}

// Interval of one triangle on the line where the two planes meet; true when the
// triangle lies in the other's plane.
bool ComputeIntervalsIsectLine(const float v0[3], const float v1[3], const float v2[3],
                               const float p[3], const float d[3], float d0d1, float d0d2,
                               float& t0, float& t1, float point0[3], float point1[3])
{
    // Picks the corner that is alone on its side. Distances (2, -1, 3) give d0d1 = -2 and d0d2 =
    // 6, so v1 is alone. The last two tests run with d[0] at 0; if only d[2] is nonzero, both
    // crossings land on v0 and v1, the edge lying in the plane.
    if (d0d1 > 0.0f)
        CrossingPoints(v2, v0, v1, p[2], p[0], p[1], d[2], d[0], d[1], t0, t1, point0, point1);
    else if (d0d2 > 0.0f)
        CrossingPoints(v1, v0, v2, p[1], p[0], p[2], d[1], d[0], d[2], t0, t1, point0, point1);
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        CrossingPoints(v0, v1, v2, p[0], p[1], p[2], d[0], d[1], d[2], t0, t1, point0, point1);
    else if (d[1] != 0.0f)
        CrossingPoints(v1, v0, v2, p[1], p[0], p[2], d[1], d[0], d[2], t0, t1, point0, point1);
    else if (d[2] != 0.0f)
        CrossingPoints(v2, v0, v1, p[2], p[0], p[1], d[2], d[0], d[1], t0, t1, point0, point1);
    else
        return true;
    return false;
}

// 2D tests on the projection that drops the normal's largest axis.
struct Planar
{
    int i0, i1;

    // Solves for the crossing by Cramer's rule without dividing: d / f is the position along the
    // edge from v0, e / f the one along u0-u1, and both must lie in 0..1. From (0,0) along (2,0)
    // against (1,-1)-(1,1), f = 4, d = 2 and e = 2, so they meet halfway. Parallel edges give f =
    // 0 and report false.
    bool EdgeEdge(const float v0[3], float ax, float ay, const float u0[3], const float u1[3]) const
    {
        float bx = u0[i0] - u1[i0];
        float by = u0[i1] - u1[i1];
        float cx = v0[i0] - u0[i0];
        float cy = v0[i1] - u0[i1];
        float f = ay * bx - ax * by;
        float d = by * cx - bx * cy;
        if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
        {
            float e = ax * cy - ay * cx;
            if (f > 0.0f)
                return e >= 0.0f && e <= f;
            return e <= 0.0f && e >= f;
        }
        return false;
    }

    bool EdgeAgainstTriangleEdges(const float v0[3], const float v1[3],
                                  const float u0[3], const float u1[3], const float u2[3]) const
    {
        float ax = v1[i0] - v0[i0];
        float ay = v1[i1] - v0[i1];
        return EdgeEdge(v0, ax, ay, u0, u1) || EdgeEdge(v0, ax, ay, u1, u2) || EdgeEdge(v0, ax, ay, u2, u0);
    }

    // Line equation of a-b evaluated at p: 0 on the line, with opposite signs on its two sides.
    float EdgeSide(const float p[3], const float a[3], const float b[3]) const
    {
        float ea = b[i1] - a[i1];
        float eb = -(b[i0] - a[i0]);
        float ec = -ea * a[i0] - eb * a[i1];
        return ea * p[i0] + eb * p[i1] + ec;
    }

    // Compares signs only, so either winding works. A point on an edge line yields 0 and counts as
    // outside.
    bool PointInTriangle(const float p[3], const float u0[3], const float u1[3], const float u2[3]) const
    {
        float d0 = EdgeSide(p, u0, u1);
        float d1 = EdgeSide(p, u1, u2);
        float d2 = EdgeSide(p, u2, u0);
        return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
    }
};

// Dropping the axis where the normal is largest keeps the projected triangles from collapsing to a
// line. A normal of (0, 0, 5) keeps x and y.
int CoplanarTriTri(const float n[3], const float v0[3], const float v1[3], const float v2[3],
                   const float u0[3], const float u1[3], const float u2[3])
{
    float a0 = std::fabs(n[0]), a1 = std::fabs(n[1]), a2 = std::fabs(n[2]);
    Planar planar;
    if (a0 > a1)
    {
        if (a0 > a2) { planar.i0 = 1; planar.i1 = 2; }
        else { planar.i0 = 0; planar.i1 = 1; }
    }
    else
    {
        if (a2 > a1) { planar.i0 = 0; planar.i1 = 1; }
        else { planar.i0 = 0; planar.i1 = 2; }
    }
    if (planar.EdgeAgainstTriangleEdges(v0, v1, u0, u1, u2) ||
        planar.EdgeAgainstTriangleEdges(v1, v2, u0, u1, u2) ||
        planar.EdgeAgainstTriangleEdges(v2, v0, u0, u1, u2))
        return 1;
    // No edges cross: either one triangle holds the other or they are apart.
    if (planar.PointInTriangle(v0, u0, u1, u2) || planar.PointInTriangle(u0, v0, v1, v2))
        return 1;
    return 0;
}

// Reports the swap so that the caller can exchange the matching end points too.
inline bool Sort2(float& a, float& b)
{
    if (a > b)
    {
        float t = a;
        a = b;
        b = t;
        return true;
    }
    return false;
}

// Ties keep the lower index, and a zero vector gives 0.
int LargestAxis(const float d[3])
{
    float m = std::fabs(d[0]), b = std::fabs(d[1]), c = std::fabs(d[2]);
    int index = 0;
    if (b > m) { m = b; index = 1; }
    if (c > m) index = 2;
    return index;
}
} // namespace

int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
                                     const float U0[3], const float U1[3], const float U2[3],
                                     int* coplanar, float start[3], float end[3])
{
    float n1[3], n2[3], du[3], dv[3], du0du1, du0du2, dv0dv1, dv0dv2;
    *coplanar = 0;
    if (!PlaneDistances(V0, V1, V2, U0, U1, U2, n1, du, du0du1, du0du2))
        return 0;
    if (!PlaneDistances(U0, U1, U2, V0, V1, V2, n2, dv, dv0dv1, dv0dv2))
        return 0;

    // Project onto the axis along which the intersection line varies most.
    float lineDirection[3];
    Cross(lineDirection, n1, n2);
    int axis = LargestAxis(lineDirection);
    // Points on the line keep their order, possibly reversed, when reduced to this one coordinate,
    // so plain corner coordinates can stand in for true line parameters.
    float vp[3] = {V0[axis], V1[axis], V2[axis]};
    float up[3] = {U0[axis], U1[axis], U2[axis]};

    float isect1[2], isect2[2], a1[3], a2[3], b1[3], b2[3];
    if (ComputeIntervalsIsectLine(V0, V1, V2, vp, dv, dv0dv1, dv0dv2, isect1[0], isect1[1], a1, a2))
    {
        *coplanar = 1;
        return CoplanarTriTri(n1, V0, V1, V2, U0, U1, U2);
    }
    ComputeIntervalsIsectLine(U0, U1, U2, up, du, du0du1, du0du2, isect2[0], isect2[1], b1, b2);

    // Only the interval values are sorted; the points stay in place and the flags record which one
    // is the low end.
    bool swapped1 = Sort2(isect1[0], isect1[1]);
    bool swapped2 = Sort2(isect2[0], isect2[1]);
    // The comparisons are strict, so intervals that share just an end point still intersect.
    if (isect1[1] < isect2[0] || isect2[1] < isect1[0])
        return 0;

    // The overlap of the two intervals: pick the matching crossing points.
    const float* low1 = swapped1 ? a2 : a1;
    const float* high1 = swapped1 ? a1 : a2;
    const float* low2 = swapped2 ? b2 : b1;
    const float* high2 = swapped2 ? b1 : b2;
    // The segment runs from the larger low end to the smaller high end. Intervals 1..4 and 2..6
    // take low2 at 2 and high1 at 4.
    if (isect2[0] < isect1[0])
    {
        Copy(start, low1);
        Copy(end, isect2[1] < isect1[1] ? high2 : high1);
    }
    else
    {
        Copy(start, low2);
        Copy(end, isect2[1] > isect1[1] ? high1 : high2);
    }
    return 1;
}
