// Links across tile borders. Tiles are cut on straight grid lines but the
// surface is not flat, so border edges are matched by their detail profiles
// (the height lines the detail triangles give along the edge), and each link
// records the part of the edge that actually connects.
#include <cmath>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace Nav
{
namespace
{
// The capacity of every profile buffer here, so a profile handed to findConnectingPolys may hold
// at most this many points. Edges gather up to kMaxGatheredPoints first and are then thinned to
// this size.
const int kMaxProfilePoints = 16;
const int kMaxGatheredPoints = 64;
const int kMaxConnectionsPerEdge = 4;

// Flattens a profile into (u, y) pairs with u ascending: u is z for sides 0 and
// 4, x for sides 2 and 6.
void makeDetailEdgeSlabs(float* slabs, const float* points, int count, int side)
{
    const int axis = (side == 0 || side == 4) ? 2 : 0;
    // An edge runs in its polygon's winding order, which may go down the axis. Comparing the two
    // ends is enough to pick the direction, and SlabsConnect needs u ascending for its overlap
    // test.
    const bool reverse = points[(count - 1) * 3 + axis] < points[axis];
    for (int i = 0; i < count; ++i)
    {
        const float* p = &points[(reverse ? count - 1 - i : i) * 3];
        slabs[i * 2 + 0] = p[axis];
        slabs[i * 2 + 1] = p[1];
    }
}

// Linear height at u on one profile segment: from (2, 1) to (4, 3), u = 3 gives 1 + 2 * 1 / 2 = 2.
// A segment with no extent in u yields its first height instead of dividing by zero.
float HeightAt(const float* a0, const float* a1, float u)
{
    const float du = a1[0] - a0[0];
    return du != 0.0f ? a0[1] + (a1[1] - a0[1]) * (u - a0[0]) / du : a0[1];
}

// Tries each segment pair of the two profiles and accepts on the first one that overlaps in u and
// comes within climb in height. One close stretch is therefore enough to connect two whole edges.
bool SlabsConnect(const float* a, int na, const float* b, int nb, float climb)
{
    const float climbSqr = climb * climb;
    for (int i = 0; i + 1 < na; ++i)
    {
        const float* a0 = &a[i * 2];
        const float* a1 = &a[(i + 1) * 2];
        for (int j = 0; j + 1 < nb; ++j)
        {
            const float* b0 = &b[j * 2];
            const float* b1 = &b[(j + 1) * 2];
            // Shrinking the overlap by 0.01 at both ends rejects spans shorter than about 0.02, so
            // edges that merely touch at a corner do not connect.
            const float lo = dtMax(a0[0], b0[0]) + 0.01f;
            const float hi = dtMin(a1[0], b1[0]) - 0.01f;
            if (lo > hi)
                continue;
            const float dlo = HeightAt(b0, b1, lo) - HeightAt(a0, a1, lo);
            const float dhi = HeightAt(b0, b1, hi) - HeightAt(a0, a1, hi);
            // Both segments are straight, so their height gap changes linearly and is smallest at
            // an end unless it changes sign. A negative product means the profiles cross: gaps of
            // 1 and -1 connect even with a climb of 0.2.
            if (dlo * dhi < 0.0f || dlo * dlo <= climbSqr || dhi * dhi <= climbSqr)
                return true;
        }
    }
    return false;
}

unsigned char QuantiseEdgeFraction(float t)
{
    // Written as a negated comparison so that NaN also ends up as 0, not in the cast below.
    if (!(t >= 0.0f))
        return 0;
    if (t > 1.0f)
        return 255;
    return static_cast<unsigned char>(t * 255.0f);
}
}  // namespace

// Starts from the two polygon corners, inserts the detail vertices lying on the edge in order of
// distance from the first corner, then thins the result. The corners always survive, so points
// needs room for two even when maxPoints is smaller.
dtStatus dtNavMesh::getPolyEdgeDetailPoints(const dtMeshTile* tile, int polyIndex, int edge, float* points, int* count,
                                             int maxPoints) const
{
    const dtPoly& poly = tile->polys[polyIndex];
    const dtDetailMesh& dm = tile->detailMeshes[polyIndex];
    const float* va = &tile->verts[poly.verts[edge] * 3];
    const float* vb = &tile->verts[poly.verts[(edge + 1) % poly.vertCount] * 3];
    float pts[kMaxGatheredPoints * 3];
    float params[kMaxGatheredPoints];
    int n = 2;
    dtVcopy(&pts[0], va);
    dtVcopy(&pts[3], vb);
    params[0] = 0.0f;
    params[1] = 1.0f;
    const float length = dtVdist2D(va, vb);
    // An edge without horizontal length gets 0 here, which makes t 0 for every detail vertex and
    // leaves just the two corners.
    const float invLength = length > 0.0f ? 1.0f / length : 0.0f;
    for (int i = 0; i < dm.vertCount; ++i)
    {
        const float* v = &tile->detailVerts[(dm.firstDetailVert + i) * 3];
        float t;
        // The test ignores height, since detail vertices may lie above or below the straight edge.
        // The limit is squared: 0.0001 accepts points within 0.01.
        if (dtDistancePtSegSqr2D(v, va, vb, t) >= 0.0001f)
            continue;
        t = dtVdist2D(va, v) * invLength;
        if (t < 0.0001f || t > 0.9999f || n >= kMaxGatheredPoints)
            continue;
        int at = 0;
        // Since t lies strictly between 0 and 1, the scan stops after the first corner and no
        // later than the last, so both keep their places.
        while (at < n && params[at] < t)
            ++at;
        for (int k = n; k > at; --k)
        {
            params[k] = params[k - 1];
            dtVcopy(&pts[k * 3], &pts[(k - 1) * 3]);
        }
        params[at] = t;
        dtVcopy(&pts[at * 3], v);
        ++n;
    }
    // Drop the least significant inner points until the profile fits.
    while (n > maxPoints && n > 2)
    {
        int worst = 1;
        float worstDistance = 0.0f;
        for (int k = 1; k + 1 < n; ++k)
        {
            float t;
            // Significance is the 3D distance to the line between the point's current neighbours,
            // measured again after each removal; a point on that line scores 0 and goes first.
            const float d = dtDistancePtSegSqr(&pts[k * 3], &pts[(k - 1) * 3], &pts[(k + 1) * 3], t);
            if (k == 1 || d < worstDistance)
            {
                worst = k;
                worstDistance = d;
            }
        }
        for (int k = worst; k + 1 < n; ++k)
            dtVcopy(&pts[k * 3], &pts[(k + 1) * 3]);
        --n;
    }
    for (int i = 0; i < n; ++i)
        dtVcopy(&points[i * 3], &pts[i * 3]);
    *count = n;
    return DT_SUCCESS;
}

// Here side is the border of the searched tile, not of the profile's owner. Returns the number of
// matches stored; those beyond maxcon are dropped.
int dtNavMesh::findConnectingPolys(const float* profile, int npoints, const dtMeshTile* tile, int side, dtPolyRef* con, float* conarea,
                                   int maxcon) const
{
    if (tile == nullptr || npoints < 2)
        return 0;
    float slabs[kMaxProfilePoints * 2];
    makeDetailEdgeSlabs(slabs, profile, npoints, side);
    const int boundaryAxis = (side == 0 || side == 4) ? 0 : 2;
    const unsigned short want = static_cast<unsigned short>(DT_EXT_LINK | side);
    const dtPolyRef base = getPolyRefBase(tile);
    int n = 0;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly& poly = tile->polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.edgeNeighbours[j] != want)
                continue;
            const float* v0 = &tile->verts[poly.verts[j] * 3];
            // Both edges must lie on the same border line, so positions across the border may
            // differ by 0.01 at most.
            if (std::fabs(profile[boundaryAxis] - v0[boundaryAxis]) > 0.01f)
                continue;
            float edgePoints[kMaxProfilePoints * 3];
            int edgeCount = 0;
            getPolyEdgeDetailPoints(tile, i, j, edgePoints, &edgeCount, kMaxProfilePoints);
            float edgeSlabs[kMaxProfilePoints * 2];
            makeDetailEdgeSlabs(edgeSlabs, edgePoints, edgeCount, side);
            if (!SlabsConnect(slabs, npoints, edgeSlabs, edgeCount, m_params.cellSize))
                continue;
            if (n < maxcon)
            {
                // The recorded range is the overlap of the two whole profiles, not of the segments
                // that matched: 0 to 10 against 4 to 16 gives 4 to 10.
                conarea[n * 2 + 0] = dtMax(slabs[0], edgeSlabs[0]);
                conarea[n * 2 + 1] = dtMin(slabs[(npoints - 1) * 2], edgeSlabs[(edgeCount - 1) * 2]);
                con[n] = base | static_cast<dtPolyRef>(i);
                ++n;
            }
            // A polygon is reported once at most, whichever of its edges matched first.
            break;
        }
    }
    return n;
}

// Adds links from tile into target only; the way back takes a second call with the tiles swapped
// and the opposite side. The failed flag is set but never cleared here, so the caller initialises
// it, and links made before a failure stay in their lists.
void dtNavMesh::connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side, bool& failed)
{
    // The format puts portals on straight sides only; diagonal sides would need
    // sub-edges that no tile produces.
    if (tile == nullptr || target == nullptr || tile->surfaceID != target->surfaceID || (side & 1) != 0)
        return;
    const unsigned short want = static_cast<unsigned short>(DT_EXT_LINK | side);
    // Sides are numbered around the tile in eighths, so the facing one is four further on: 0 gives
    // 4, and 6 gives 2.
    const int oppositeSide = (side + 4) & 7;
    const int axis = (side == 0 || side == 4) ? 2 : 0;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const int nv = tile->polys[i].vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if (tile->polys[i].edgeNeighbours[j] != want)
                continue;
            float profile[kMaxProfilePoints * 3];
            int count = 0;
            getPolyEdgeDetailPoints(tile, i, j, profile, &count, kMaxProfilePoints);
            dtPolyRef refs[kMaxConnectionsPerEdge];
            float areas[kMaxConnectionsPerEdge * 2];
            const int found = findConnectingPolys(profile, count, target, oppositeSide, refs, areas, kMaxConnectionsPerEdge);
            const dtPoly& poly = tile->polys[i];
            const float va = tile->verts[poly.verts[j] * 3 + axis];
            const float vb = tile->verts[poly.verts[(j + 1) % nv] * 3 + axis];
            for (int k = 0; k < found; ++k)
            {
                const int index = allocLink();
                if (index == -1)
                {
                    failed = true;
                    return;
                }
                dtLink& link = m_links[index];
                link.ref = refs[k];
                link.edge = static_cast<uint8_t>(j);
                link.side = static_cast<uint8_t>(side);
                if (vb != va)
                {
                    // Turns the overlap into fractions from the edge's first vertex. An edge
                    // running down the axis swaps them, hence the min and max: va = 8, vb = 0 and
                    // an overlap of 2 to 8 give 0.75 and 0, stored as bmin 0 and bmax 191.
                    const float t1 = (areas[k * 2 + 0] - va) / (vb - va);
                    const float t2 = (areas[k * 2 + 1] - va) / (vb - va);
                    link.bmin = QuantiseEdgeFraction(dtMin(t1, t2));
                    link.bmax = QuantiseEdgeFraction(dtMax(t1, t2));
                }
                else
                {
                    link.bmin = 0;
                    link.bmax = 255;
                }
                // The new link goes to the front of the polygon's list, ahead of the links it
                // already has.
                link.next = tile->linkHeads[i];
                tile->linkHeads[i] = index;
            }
        }
    }
}
}  // namespace Nav
