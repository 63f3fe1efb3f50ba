/*
 * Answers geometric questions about points, segments, triangles, polygons and boxes given as float
 * triples, writing results through out parameters and keeping no state. The triangle height and
 * polygon routines look at x and z alone, while the closest-point and box-distance routines use
 * all three axes. Several polygon tests rely on convex input, and the point and segment tests on
 * one winding as well.
 */
#include "Runtime/AI/Detour/DetourCommon.h"

namespace Nav
{
// Finds which region of the triangle p projects to: a corner, an edge or the interior. The dot
// products d1 to d6 place p along ab and ac as seen from a, b and c, and the early returns rule
// the regions out one by one.
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    dtVsub(ab, b, a);
    dtVsub(ac, c, a);
    dtVsub(ap, p, a);
    const float d1 = dtVdot(ab, ap);
    const float d2 = dtVdot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        dtVcopy(closest, a);
        return;
    }
    float bp[3];
    dtVsub(bp, p, b);
    const float d3 = dtVdot(ab, bp);
    const float d4 = dtVdot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        dtVcopy(closest, b);
        return;
    }
    // vc is the unnormalised weight of corner c; zero or less means p lies beyond edge ab. With a
    // (0,0,0), b (4,0,0), c (0,0,4) and p (1,0,-2), d1 = 4, d3 = -12 and vc = -128, so v = 4 / 16
    // and the closest point is (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        dtVmad(closest, a, ab, v);
        return;
    }
    float cp[3];
    dtVsub(cp, p, c);
    const float d5 = dtVdot(ab, cp);
    const float d6 = dtVdot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        dtVcopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        dtVmad(closest, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        dtVsub(bc, c, b);
        dtVmad(closest, b, bc, w);
        return;
    }
    // Only the interior is left here, so the three weights are scaled to add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Solves for p's barycentric coordinates in x and z, u weighing c and v weighing b, then blends
// the corner heights with them. h is written only when the result is true.
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    float v0[3], v1[3], v2[3];
    dtVsub(v0, c, a);
    dtVsub(v1, b, a);
    dtVsub(v2, p, a);
    const float dot00 = dtVdot2D(v0, v0);
    const float dot01 = dtVdot2D(v0, v1);
    const float dot02 = dtVdot2D(v0, v2);
    const float dot11 = dtVdot2D(v1, v1);
    const float dot12 = dtVdot2D(v1, v2);
    const float denom = dot00 * dot11 - dot01 * dot01;
    // A degenerate triangle has no barycentric coordinates.
    if (denom == 0.0f)
        return false;
    const float u = (dot11 * dot02 - dot01 * dot12) / denom;
    const float v = (dot00 * dot12 - dot01 * dot02) / denom;
    // The tolerance lets a point on an edge shared by two triangles pass despite rounding.
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1.0f + eps)
    {
        h = a[1] + v0[1] * u + v1[1] * v;
        return true;
    }
    return false;
}

// Needs a convex polygon wound like (0,0), (0,1), (1,1), (1,0) in x/z; the opposite winding
// rejects interior points. The comparison is strict, so a point exactly on an edge counts as
// inside.
bool dtPointInPolygon(const float* pt, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((vi[0] - vj[0]) * (pt[2] - vj[2]) > (vi[2] - vj[2]) * (pt[0] - vj[0]))
            return false;
    }
    return true;
}

// Fills ed[j] and et[j] with the squared distance to edge j and the position along it, and returns
// whether pt is inside. Inside is decided by counting edge crossings, so neither convexity nor
// winding matters.
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et)
{
    bool c = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The first half demands different z values at the two ends, which keeps the division
        // below from dividing by zero.
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) && (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            c = !c;
        ed[j] = dtDistancePtSegSqr2D(pt, vj, vi, et[j]);
    }
    return c;
}

// Clips the segment against each edge of a convex polygon, narrowing [tmin, tmax]. For (0,0),
// (0,1), (1,1), (1,0) and a segment from (-1,0.5) to (3,0.5), edge 0 gives tmin = 0.25 and edge 2
// gives tmax = 0.5. segMin or segMax stays -1 when that end of the segment lies inside.
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin, float& tmax, int& segMin,
                              int& segMax)
{
    const float eps = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    float dir[3];
    dtVsub(dir, p1, p0);
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        float edge[3], diff[3];
        dtVsub(edge, &verts[i * 3], &verts[j * 3]);
        dtVsub(diff, p0, &verts[j * 3]);
        const float n = dtVperp2D(edge, diff);
        const float d = dtVperp2D(dir, edge);
        // Parallel to this edge: the segment is either wholly outside it, which is a miss, or the
        // edge sets no limit.
        if (std::fabs(d) < eps)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / d;
        if (d < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

namespace
{
void ProjectPoly(const float* axis, const float* poly, int npoly, float& rmin, float& rmax)
{
    rmin = rmax = dtVdot2D(axis, &poly[0]);
    for (int i = 1; i < npoly; ++i)
    {
        const float d = dtVdot2D(axis, &poly[i * 3]);
        rmin = dtMin(rmin, d);
        rmax = dtMax(rmax, d);
    }
}

// Tries the normal of each edge of axisSource as a separating axis. The normals aren't scaled to
// unit length, so eps grows or shrinks in effect with the edge, and polygons that merely touch
// count as separated.
bool Separated(const float* polya, int npolya, const float* polyb, int npolyb, const float* axisSource, int naxis)
{
    const float eps = 1e-4f;
    for (int i = 0, j = naxis - 1; i < naxis; j = i++)
    {
        const float* va = &axisSource[j * 3];
        const float* vb = &axisSource[i * 3];
        const float n[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly(n, polya, npolya, amin, amax);
        ProjectPoly(n, polyb, npolyb, bmin, bmax);
        if (bmax < amin + eps || bmin > amax - eps)
            return true;
    }
    return false;
}
}  // namespace

// Two convex polygons are apart exactly when an edge normal of one of them separates them, so the
// edges of both have to be tried.
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb)
{
    if (Separated(polya, npolya, polyb, npolyb, polya, npolya))
        return false;
    return !Separated(polya, npolya, polyb, npolyb, polyb, npolyb);
}

unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax)
{
    // Each bit stands for one side passed, and two bits make a corner. With bounds 0 to 10, the
    // point x = 10, z = 12 gives 1 | 2 = 3, which is side 1. The upper bounds are exclusive: a
    // point exactly on bmax is already outside.
    int outcode = 0;
    outcode |= pt[0] >= bmax[0] ? 1 : 0;
    outcode |= pt[2] >= bmax[2] ? 2 : 0;
    outcode |= pt[0] < bmin[0] ? 4 : 0;
    outcode |= pt[2] < bmin[2] ? 8 : 0;
    switch (outcode)
    {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        case 6: return 3;
        case 4: return 4;
        case 12: return 5;
        case 8: return 6;
        case 9: return 7;
        default: return 0xff;
    }
}

// Clamping pt into the box gives the nearest point of the box, so a point inside is at distance 0.
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax)
{
    float d = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float c = dtClamp(pt[i], bmin[i], bmax[i]);
        d += dtSqr(pt[i] - c);
    }
    return std::sqrt(d);
}

void CalculateOrientedBoxCorners(float* corners, const float* centre, const float* extents, const float* xAxis, const float* yAxis,
                                 const float* zAxis)
{
    // Corner 5 is binary 101, so it takes +x, -y and +z.
    for (int k = 0; k < 8; ++k)
    {
        const float sx = (k & 1) ? extents[0] : -extents[0];
        const float sy = (k & 2) ? extents[1] : -extents[1];
        const float sz = (k & 4) ? extents[2] : -extents[2];
        float* out = &corners[k * 3];
        for (int i = 0; i < 3; ++i)
            out[i] = centre[i] + xAxis[i] * sx + yAxis[i] * sy + zAxis[i] * sz;
    }
}
}  // namespace Nav
