// Small vector helpers and the geometry routines every navigation class shares.
// Positions are three floats (x, y, z) with y up; "2D" routines work on x and z
// only. Polygons are arrays of such positions, edge j running from vertex j to
// vertex j + 1 and the last edge back to vertex 0. No state.
#pragma once

#include <cmath>

namespace Nav
{
template<class T> inline T dtMin(T a, T b) { return a < b ? a : b; }
template<class T> inline T dtMax(T a, T b) { return a > b ? a : b; }
template<class T> inline T dtClamp(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }
template<class T> inline T dtSqr(T a) { return a * a; }

inline void dtVcopy(float* dest, const float* a) { dest[0] = a[0]; dest[1] = a[1]; dest[2] = a[2]; }
inline void dtVset(float* dest, float x, float y, float z) { dest[0] = x; dest[1] = y; dest[2] = z; }
inline void dtVadd(float* dest, const float* a, const float* b) { dest[0] = a[0] + b[0]; dest[1] = a[1] + b[1]; dest[2] = a[2] + b[2]; }
inline void dtVsub(float* dest, const float* a, const float* b) { dest[0] = a[0] - b[0]; dest[1] = a[1] - b[1]; dest[2] = a[2] - b[2]; }
inline void dtVscale(float* dest, const float* v, float s) { dest[0] = v[0] * s; dest[1] = v[1] * s; dest[2] = v[2] * s; }
inline void dtVmad(float* dest, const float* a, const float* b, float s)
{
    dest[0] = a[0] + b[0] * s;
    dest[1] = a[1] + b[1] * s;
    dest[2] = a[2] + b[2] * s;
}
inline void dtVlerp(float* dest, const float* a, const float* b, float t)
{
    dest[0] = a[0] + (b[0] - a[0]) * t;
    dest[1] = a[1] + (b[1] - a[1]) * t;
    dest[2] = a[2] + (b[2] - a[2]) * t;
}
inline void dtVmin(float* mn, const float* v) { mn[0] = dtMin(mn[0], v[0]); mn[1] = dtMin(mn[1], v[1]); mn[2] = dtMin(mn[2], v[2]); }
inline void dtVmax(float* mx, const float* v) { mx[0] = dtMax(mx[0], v[0]); mx[1] = dtMax(mx[1], v[1]); mx[2] = dtMax(mx[2], v[2]); }
inline float dtVdot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dtVdistSqr(const float* a, const float* b) { return dtSqr(b[0] - a[0]) + dtSqr(b[1] - a[1]) + dtSqr(b[2] - a[2]); }
inline float dtVdist(const float* a, const float* b) { return std::sqrt(dtVdistSqr(a, b)); }
inline float dtVdist2DSqr(const float* a, const float* b) { return dtSqr(b[0] - a[0]) + dtSqr(b[2] - a[2]); }
inline float dtVdist2D(const float* a, const float* b) { return std::sqrt(dtVdist2DSqr(a, b)); }
inline float dtVdot2D(const float* a, const float* b) { return a[0] * b[0] + a[2] * b[2]; }
inline float dtVperp2D(const float* u, const float* v) { return u[2] * v[0] - u[0] * v[2]; }
// Points closer than this (squared, 3D) count as the same point.
inline bool dtVequal(const float* a, const float* b) { return dtVdistSqr(a, b) < 1.0f / 268435456.0f; }
// Twice the signed x/z area of the triangle a, b, c.
inline float dtTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}
inline bool dtOverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2] ||
             amax[2] < bmin[2]);
}
inline bool dtOverlapQuantBounds(const unsigned short* amin, const unsigned short* amax, const unsigned short* bmin,
                                 const unsigned short* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2] ||
             amax[2] < bmin[2]);
}

void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// Inline: the path search runs these for every polygon it reaches.
inline float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0.0f)
        t /= d;
    else
        t = 0.0f;
    t = dtClamp(t, 0.0f, 1.0f);
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}
inline float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t)
{
    float pq[3], d[3];
    dtVsub(pq, q, p);
    dtVsub(d, pt, p);
    const float len = dtVdot(pq, pq);
    t = dtVdot(pq, d);
    if (len > 0.0f)
        t /= len;
    else
        t = 0.0f;
    t = dtClamp(t, 0.0f, 1.0f);
    float closest[3];
    dtVmad(closest, p, pq, t);
    return dtVdistSqr(closest, pt);
}
bool dtPointInPolygon(const float* pt, const float* verts, int nverts);
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et);
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin, float& tmax, int& segMin,
                              int& segMax);
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb);
// The side number (0-7) of a point outside a tile's x/z bounds, 0xFF inside.
unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax);
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax);
// Corner k = centre + X(±ex) + Y(±ey) + Z(±ez), + where bit 0, 1, 2 of k is set.
void CalculateOrientedBoxCorners(float* corners, const float* centre, const float* extents, const float* xAxis, const float* yAxis,
                                 const float* zAxis);
}  // namespace Nav
