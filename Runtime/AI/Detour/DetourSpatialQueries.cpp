// The geometric questions of the query: nearest polygon, closest points and
// heights, the raycast, the surface walk, the local neighbourhood, wall
// segments and the distance to the nearest wall.
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/Detour/DetourNode.h"

namespace Nav
{
namespace
{
// The starting bound for nearest-so-far searches, and also the height that getPolyHeight reports
// for a polygon without detail triangles.
const float kLargestFloat = 3.4028235e38f;
// Length of the queues on the stack in the two local searches. It is below the 64 nodes of the
// tiny pool, so the queue can fill up first and each push has to check for room.
const int kLocalQueueSize = 48;
// An edge on a tile border can touch several polygons. The neighbours of edge j are in slots j * 4
// to j * 4 + 3, and 0 marks an unused slot.
const int kNeighboursPerEdge = 4;

void PolyVerts(const dtMeshTile* tile, const dtPoly* poly, float* verts)
{
    for (int i = 0; i < poly->vertCount; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
}

// Detail triangles number the polygon's own corners first and the extra vertices after them. In a
// polygon with 6 vertices, index 2 is its third corner and index 8 is the detail vertex at
// firstDetailVert + 2.
const float* DetailVertex(const dtMeshTile* tile, const dtPoly* poly, const dtDetailMesh& dm, uint16_t index)
{
    return index < poly->vertCount ? &tile->verts[poly->verts[index] * 3]
                                   : &tile->detailVerts[(dm.firstDetailVert + (index - poly->vertCount)) * 3];
}

// The searches below need polygon edges, and an off-mesh connection has only two end points, so it
// is refused here. Passing this test is also what allows the unchecked lookups that follow it.
bool IsGroundRef(const dtNavMesh* nav, dtPolyRef ref)
{
    return ref != 0 && !dtNavMesh::isOffMeshRef(ref) && nav->isValidPolyRef(ref);
}

// The mesh hands over the polygons of a tile in batches. This base drops those the filter refuses,
// so that a derived class sees only usable ones in process. It keeps the mesh and filter by
// address and is meant to live for a single query.
class FilteredPolyCallback : public dtQueryCallback
{
public:
    FilteredPolyCallback(const dtNavMesh& nav, const dtQueryFilter* filter) : m_nav(nav), m_filter(filter) {}
    void processPolygons(const dtMeshTile* tile, const dtPolyRef* refs, const dtPoly** polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_filter->passFilter(polys[i]->flags))
                process(tile, polys[i], refs[i]);
        }
    }
    virtual void process(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref) = 0;

protected:
    const dtNavMesh& m_nav;
    const dtQueryFilter* m_filter;
};
}  // namespace

// ---------------------------------------------------------------------------
// Closest points and heights

// The path search's estimate runs this for every polygon it reaches. The
// crossing test and edge distances are dtDistancePtPolyEdgesSqr's (edge j from
// vertex j), worked out four edges at a time: packed single precision
// operations round as the scalar ones do, so the nearest edge and its point
// are the same to the bit. The crossing parity does not depend on the order
// the edges are tested in.
void dtNavMeshQuery::pointOnPoly2D(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const
{
    // Room for two blocks of four edges, aligned because _mm_store_ps needs 16-byte addresses.
    alignas(16) float edged[8], edget[8];
    const int nv = poly->vertCount;
    // The mesh refuses tiles with other vertex counts.
    if (nv <= 0 || nv > DT_VERTS_PER_POLYGON)
    {
        dtVcopy(closest, pos);
        return;
    }
    const float* verts = tile->verts;
    // Vertex j and, past the last, vertex 0 again: edge j runs from v[j] to
    // v[j + 1], and the unused lanes hold edges of no length whose crossings
    // are masked out. The lanes are filled from the tile's own memory (values
    // stored just before as scalars would stall a packed load).
    const float* v[9];
    for (int j = 0; j < nv; ++j)
        v[j] = &verts[poly->verts[j] * 3];
    for (int j = nv; j < 9; ++j)
        v[j] = v[0];
    const __m128 ptx = _mm_set1_ps(pos[0]);
    const __m128 ptz = _mm_set1_ps(pos[2]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    // Lanes of vertices 0-3 and 4-7, and the lanes one vertex on (the edges'
    // far ends) shuffled from them and vertex 8.
    const __m128 x0 = _mm_set_ps(v[3][0], v[2][0], v[1][0], v[0][0]);
    const __m128 z0 = _mm_set_ps(v[3][2], v[2][2], v[1][2], v[0][2]);
    const bool twoBlocks = nv > 4;
    // With four vertices or fewer v[4] is vertex 0 again, and that is all the first block needs
    // from the next one: the far end of its last edge.
    const __m128 x1 = twoBlocks ? _mm_set_ps(v[7][0], v[6][0], v[5][0], v[4][0]) : _mm_set1_ps(v[4][0]);
    const __m128 z1 = twoBlocks ? _mm_set_ps(v[7][2], v[6][2], v[5][2], v[4][2]) : _mm_set1_ps(v[4][2]);
    const __m128 x2 = _mm_set1_ps(v[8][0]);
    const __m128 z2 = _mm_set1_ps(v[8][2]);
    int crossings = 0;
    for (int k = 0; k < nv; k += 4)
    {
        const __m128 ax = k == 0 ? x0 : x1;
        const __m128 az = k == 0 ? z0 : z1;
        const __m128 nx = k == 0 ? x1 : x2;
        const __m128 nz = k == 0 ? z1 : z2;
        // The inner shuffle makes (a3, a3, n0, n0) and the outer one picks a1, a2, a3, n0, which
        // is each lane's following vertex.
        const __m128 bx = _mm_shuffle_ps(ax, _mm_shuffle_ps(ax, nx, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
        const __m128 bz = _mm_shuffle_ps(az, _mm_shuffle_ps(az, nz, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
        // Edge from a to b, tested as the pair (b, a): it straddles the
        // point's z and passes to the right of it.
        const __m128 straddles = _mm_xor_ps(_mm_cmpgt_ps(bz, ptz), _mm_cmpgt_ps(az, ptz));
        // An edge of constant z divides by zero here. It cannot straddle the point's z, so the
        // mask drops whatever comes out.
        const __m128 atX = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_sub_ps(ax, bx), _mm_sub_ps(ptz, bz)), _mm_sub_ps(az, bz)), bx);
        // Masks out the lanes past the last edge: with 6 vertices the second block has 2 real
        // edges, and the mask is 0x3.
        const int lanes = nv - k >= 4 ? 0xf : (1 << (nv - k)) - 1;
        // 0x6996 holds the parity of each 4-bit mask.
        crossings ^= (0x6996 >> (_mm_movemask_ps(_mm_and_ps(straddles, _mm_cmplt_ps(ptx, atX))) & lanes)) & 1;

        const __m128 pqx = _mm_sub_ps(bx, ax);
        const __m128 pqz = _mm_sub_ps(bz, az);
        const __m128 dx = _mm_sub_ps(ptx, ax);
        const __m128 dz = _mm_sub_ps(ptz, az);
        const __m128 d = _mm_add_ps(_mm_mul_ps(pqx, pqx), _mm_mul_ps(pqz, pqz));
        __m128 t = _mm_add_ps(_mm_mul_ps(pqx, dx), _mm_mul_ps(pqz, dz));
        // t / d where d > 0, else 0; then clamped to [0, 1] with a NaN kept,
        // as dtClamp does.
        t = _mm_and_ps(_mm_cmpgt_ps(d, zero), _mm_div_ps(t, d));
        // The comparison is false for NaN, so a NaN passes through both clamping steps, while 1.5
        // becomes 1 and -0.5 becomes 0.
        const __m128 above = _mm_cmpgt_ps(t, one);
        t = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, t));
        t = _mm_andnot_ps(_mm_cmplt_ps(t, zero), t);
        const __m128 ex = _mm_sub_ps(_mm_add_ps(ax, _mm_mul_ps(t, pqx)), ptx);
        const __m128 ez = _mm_sub_ps(_mm_add_ps(az, _mm_mul_ps(t, pqz)), ptz);
        // Squared distances in x and z only; height plays no part in choosing the edge.
        _mm_store_ps(edged + k, _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ez, ez)));
        _mm_store_ps(edget + k, t);
    }
    // An odd number of crossings means that the point is inside. It is returned as it is, with its
    // own y and not the polygon's.
    if ((crossings & 1) != 0)
    {
        dtVcopy(closest, pos);
        return;
    }
    // The first of equal distances; a NaN is never taken over.
    int imin = 0;
    // The scan stops at nv, so the filler lanes past the last edge cannot win.
    float dmin = edged[0];
    for (int i = 1; i < nv; ++i)
    {
        const bool nearer = edged[i] < dmin;
        imin = nearer ? i : imin;
        dmin = nearer ? edged[i] : dmin;
    }
    // v[nv] is vertex 0, so imin + 1 is also right for the closing edge. All three coordinates are
    // interpolated, which gives an outside point the height of the edge.
    dtVlerp(closest, v[imin], v[imin + 1], edget[imin]);
}

// Picks the nearer of the two attached ends, the second one on a tie. The status for an unknown
// connection is passed in, because the two callers report it differently.
dtStatus dtNavMeshQuery::offMeshClosest(dtPolyRef ref, const float* pos, float* closest, dtStatus missing) const
{
    const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
    if (con == nullptr)
        return missing;
    const float* a = con->endPoints[0].attachedPos;
    const float* b = con->endPoints[1].attachedPos;
    dtVcopy(closest, dtVdistSqr(pos, a) < dtVdistSqr(pos, b) ? a : b);
    return DT_SUCCESS;
}

void dtNavMeshQuery::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, const float* pos,
                                              float* closest) const
{
    pointOnPoly2D(tile, poly, pos, closest);
    float h;
    // The height lookup uses the x and z found just before. If it fails, y stays as pointOnPoly2D
    // left it.
    if (dtStatusSucceed(getPolyHeight(ref, closest, &h)))
        closest[1] = h;
}

dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const
{
    if (dtNavMesh::isOffMeshRef(ref))
        return offMeshClosest(ref, pos, closest, DT_FAILURE);
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    closestPointOnPolyInTile(tile, poly, ref, pos, closest);
    return DT_SUCCESS;
}

dtStatus dtNavMeshQuery::closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const
{
    if (dtNavMesh::isOffMeshRef(ref))
        return offMeshClosest(ref, pos, closest, DT_FAILURE | DT_INVALID_PARAM);
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    // A position inside the polygon comes back unchanged and is not moved to an edge. Unlike
    // closestPointOnPoly, this takes no height from the detail mesh.
    pointOnPoly2D(tile, poly, pos, closest);
    return DT_SUCCESS;
}

dtStatus dtNavMeshQuery::getPolyHeight(dtPolyRef ref, const float* pos, float* height) const
{
    if (dtNavMesh::isOffMeshRef(ref))
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (con == nullptr)
            return DT_FAILURE | DT_INVALID_PARAM;
        // Along a connection the height is weighted by the distances to both ends: with end
        // heights 0 and 4 and a position 1 from the first and 3 from the second, it is 4 * 1 / 4 =
        // 1. Two distances of 0 would divide by zero, so the first end's height is used then.
        const float* a = con->endPoints[0].attachedPos;
        const float* b = con->endPoints[1].attachedPos;
        const float da = dtVdist(pos, a);
        const float db = dtVdist(pos, b);
        *height = da + db > 0.0f ? a[1] + (b[1] - a[1]) * da / (da + db) : a[1];
        return DT_SUCCESS;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    // Detail meshes are stored in the order of the polygons, so the polygon's offset in its tile
    // is the index.
    const dtDetailMesh& dm = tile->detailMeshes[poly - tile->polys];
    for (int j = 0; j < dm.triCount; ++j)
    {
        // Each triangle takes four entries, of which the first three are its vertex indices.
        const uint16_t* t = &tile->detailTris[(dm.firstDetailTri + j) * 4];
        float h;
        if (dtClosestHeightPointTriangle(pos, DetailVertex(tile, poly, dm, t[0]), DetailVertex(tile, poly, dm, t[1]),
                                         DetailVertex(tile, poly, dm, t[2]), h))
        {
            *height = h;
            return DT_SUCCESS;
        }
    }
    // A polygon without detail triangles succeeds with the largest float as its height, so callers
    // cannot tell this case by the status.
    if (dm.triCount == 0)
    {
        *height = kLargestFloat;
        return DT_SUCCESS;
    }
    // Just outside every triangle: the height of the nearest triangle edge.
    float best = kLargestFloat;
    float bestHeight = 0.0f;
    bool found = false;
    for (int j = 0; j < dm.triCount; ++j)
    {
        const uint16_t* t = &tile->detailTris[(dm.firstDetailTri + j) * 4];
        const float* v[3] = {DetailVertex(tile, poly, dm, t[0]), DetailVertex(tile, poly, dm, t[1]), DetailVertex(tile, poly, dm, t[2])};
        const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (int e = 0; e < 3; ++e)
        {
            const float* a = v[order[e][0]];
            const float* b = v[order[e][1]];
            float s;
            const float d = dtDistancePtSegSqr2D(pos, a, b, s);
            // The first edge is taken whatever its distance, so a height is available after the
            // loop. Later edges have to be strictly nearer.
            if (!found || d < best)
            {
                best = d;
                bestHeight = a[1] + (b[1] - a[1]) * s;
                found = true;
            }
        }
    }
    *height = bestHeight;
    return DT_SUCCESS;
}

// ---------------------------------------------------------------------------
// Box searches

dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* nearestRef,
                                         float* nearestPt) const
{
    // Keeps the best candidate so far while the mesh feeds it polygons. m_ref 0 means that there
    // is none yet.
    class Nearest : public FilteredPolyCallback
    {
    public:
        Nearest(const dtNavMeshQuery& query, const dtNavMesh& nav, const dtQueryFilter* filter, const float* center)
            : FilteredPolyCallback(nav, filter), m_query(query), m_center(center)
        {
        }
        void process(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref) override
        {
            float closest[3];
            // Measured to the surface point with its detail height, so of two floors above each
            // other the one nearer in height wins.
            m_query.closestPointOnPolyInTile(tile, poly, ref, m_center, closest);
            const float d = dtVdistSqr(m_center, closest);
            if (m_ref == 0 || d < m_distance)
            {
                m_ref = ref;
                m_distance = d;
                dtVcopy(m_point, closest);
            }
        }
        const dtNavMeshQuery& m_query;
        const float* m_center;
        dtPolyRef m_ref = 0;
        float m_distance = 0.0f;
        float m_point[3] = {0.0f, 0.0f, 0.0f};
    };
    Nearest callback(*this, *m_nav, filter, center);
    const dtStatus status = m_nav->queryPolygons(center, extents, &callback);
    // If nothing in the box passed the filter, the reference is 0 and the point is the origin. The
    // status is the mesh query's own, so callers should look at the reference.
    if (nearestRef != nullptr)
        *nearestRef = callback.m_ref;
    if (nearestPt != nullptr)
        dtVcopy(nearestPt, callback.m_point);
    return status;
}

dtStatus dtNavMeshQuery::queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* polys,
                                       int* polyCount, int maxPolys) const
{
    // Polygons beyond m_max are dropped and the status does not mention it. A count equal to
    // maxPolys can mean that there were more.
    class Collect : public FilteredPolyCallback
    {
    public:
        Collect(const dtNavMesh& nav, const dtQueryFilter* filter, dtPolyRef* out, int max)
            : FilteredPolyCallback(nav, filter), m_out(out), m_max(max)
        {
        }
        void process(const dtMeshTile*, const dtPoly*, dtPolyRef ref) override
        {
            if (m_count < m_max)
                m_out[m_count++] = ref;
        }
        dtPolyRef* m_out;
        int m_max;
        int m_count = 0;
    };
    Collect callback(*m_nav, filter, polys, maxPolys);
    const dtStatus status = m_nav->queryPolygons(center, extents, &callback);
    *polyCount = callback.m_count;
    return status;
}

// ---------------------------------------------------------------------------
// Raycast

dtStatus dtNavMeshQuery::raycast(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                                 dtRaycastResult* hit, dtPolyRef* path, int* pathCount, int maxPath) const
{
    // Clears the normal as well, which stays zero unless the ray ends at an edge.
    memset(hit, 0, sizeof(*hit));
    if (pathCount != nullptr)
        *pathCount = 0;
    if (!IsGroundRef(m_nav, startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    dtStatus status = DT_SUCCESS;
    dtPolyRef curRef = startRef;
    dtPolyRef prevRef = startRef;
    // How far along the ray we are, from 0 at startPos to 1 at endPos. It only grows.
    float t = 0.0f;
    float costSum = 0.0f;
    int n = 0;
    float verts[DT_VERTS_PER_POLYGON * 3];
    // Steps that did not move along the ray: a few where it passes a vertex
    // many polygons share, without end where malformed polygons hand the ray
    // back and forth; past the bound the ray stops there as at a wall.
    const int kMaxStepsInPlace = 256;
    int stepsInPlace = 0;
    while (curRef != 0)
    {
        const dtMeshTile* tile;
        const dtPoly* poly;
        m_nav->getTileAndPolyByRefUnsafe(curRef, &tile, &poly);
        const int nv = poly->vertCount;
        PolyVerts(tile, poly, verts);
        float tmin, tmax;
        int segMin, segMax;
        // tmax is the fraction at which the ray leaves this polygon and segMax the edge it leaves
        // by, with -1 when it ends inside.
        const bool inside = dtIntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax);
        // The negated comparison also counts a NaN tmax as a step that made no progress.
        if (!(tmax > t) && ++stepsInPlace > kMaxStepsInPlace)
        {
            hit->t = t;
            hit->lastRef = curRef;
            hit->nextRef = 0;
            break;
        }
        // The ray misses the polygon that the last link led to. It stops there, with the previous
        // polygon as the last one reached.
        if (!inside && segMax != -1)
        {
            hit->t = t;
            hit->lastRef = prevRef;
            hit->nextRef = curRef;
            break;
        }
        if (tmax > t)
        {
            // Adds the polygon's share of the ray times its area cost. A quarter of the ray at
            // cost 1 and the rest at cost 2 sum to 1.75, and the full length is multiplied in at
            // the end.
            costSum += (tmax - t) * filter->getCost(poly->area);
            t = tmax;
            stepsInPlace = 0;
        }
        // The flag is raised when the path array is full and also when none was passed. The ray
        // itself goes on in both cases.
        if (n < maxPath && path != nullptr)
            path[n++] = curRef;
        else
            status |= DT_BUFFER_TOO_SMALL;
        // The ray ends inside this polygon: t is 1, and nextRef equals lastRef.
        if (segMax == -1)
        {
            hit->t = 1.0f;
            hit->lastRef = curRef;
            hit->nextRef = curRef;
            break;
        }
        const float* va = &verts[segMax * 3];
        const float* vb = &verts[((segMax + 1) % nv) * 3];
        dtPolyRef nextRef = 0;
        for (const dtLink* link = m_nav->getFirstLink(curRef); link != nullptr; link = m_nav->getNextLink(link))
        {
            if (link->edge != segMax || dtNavMesh::isOffMeshRef(link->ref))
                continue;
            // An internal link, or one over the whole border edge, needs no check of where the ray
            // crosses.
            if (link->side == DT_LINK_INTERNAL_SIDE || (link->bmin == 0 && link->bmax == 255))
            {
                nextRef = link->ref;
                break;
            }
            // Borders on sides 0 and 4 run along z, those on 2 and 6 along x. A partial link on
            // another side is passed over.
            const int axis = (link->side == 0 || link->side == 4) ? 2 : ((link->side == 2 || link->side == 6) ? 0 : -1);
            if (axis < 0)
                continue;
            const float s = link->bmin / 255.0f;
            const float e = link->bmax / 255.0f;
            // Turns the link's range into world coordinates on that axis: for an edge from 10 to
            // 20, bmin 51 and bmax 153 give 12 to 16. The edge may also run downwards, so the two
            // values are put in order next.
            const float lo0 = va[axis] + (vb[axis] - va[axis]) * s;
            const float lo1 = va[axis] + (vb[axis] - va[axis]) * e;
            const float lo = dtMin(lo0, lo1);
            const float hi = dtMax(lo0, lo1);
            const float crossing = startPos[axis] + (endPos[axis] - startPos[axis]) * t;
            if (crossing >= lo && crossing <= hi)
            {
                nextRef = link->ref;
                break;
            }
        }
        // prevRef is kept for the case where the next polygon turns out to be missed by the ray.
        if (nextRef != 0 && filter->passFilter(m_nav->getPolyFlags(nextRef)))
        {
            prevRef = curRef;
            curRef = nextRef;
            continue;
        }
        hit->t = t;
        hit->lastRef = curRef;
        // 0 for an edge with no neighbour at the crossing, otherwise the polygon that the filter
        // refused.
        hit->nextRef = nextRef;
        const float dx = vb[0] - va[0];
        const float dz = vb[2] - va[2];
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length > 0.0f)
        {
            // The edge direction turned by a right angle in the ground plane. Index 0 holds x and
            // index 1 holds z: an edge along +x gives (0, -1). An edge of no length leaves the
            // normal at zero.
            hit->normal[0] = dz / length;
            hit->normal[1] = -dx / length;
        }
        break;
    }
    hit->pathCost = dtVdist(startPos, endPos) * costSum;
    if (pathCount != nullptr)
        *pathCount = n;
    return status;
}

// ---------------------------------------------------------------------------
// Bounded local searches

dtStatus dtNavMeshQuery::moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                                          float* resultPos, dtPolyRef* visited, int* visitedCount, int maxVisitedSize) const
{
    *visitedCount = 0;
    if (!IsGroundRef(m_nav, startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!filter->passFilter(m_nav->getPolyFlags(startRef)))
        return DT_FAILURE;
    dtStatus status = DT_SUCCESS;
    // Starts a breadth-first search in the tiny pool, which discards what an earlier local search
    // left there.
    m_tinyNodePool->clear();
    dtNode* queue[kLocalQueueSize];
    int nqueue = 0;
    dtNode* start = m_tinyNodePool->getNode(startRef);
    // Closed means queued or already handled in this search. Setting it when a polygon enters the
    // queue lets it in only once.
    start->pidxAndFlags = DT_NODE_CLOSED;
    queue[nqueue++] = start;
    float bestPos[3];
    dtVcopy(bestPos, startPos);
    float bestDist = kLargestFloat;
    dtNode* bestNode = nullptr;
    float searchPos[3];
    // The search stays in a circle around the middle of the move, with half its length plus 0.001
    // as radius: a move of 4 units gives 2.001. Edges outside that circle are not crossed.
    dtVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadSqr = dtSqr(dtVdist(startPos, endPos) / 2.0f + 0.001f);
    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kNeighboursPerEdge];
    while (nqueue > 0)
    {
        // Takes the front and shifts the rest down, so polygons are handled in the order in which
        // they were found.
        dtNode* cur = queue[0];
        for (int i = 0; i + 1 < nqueue; ++i)
            queue[i] = queue[i + 1];
        --nqueue;
        const int nv = m_nav->getPolyGeometry(cur->id, verts, neis, kNeighboursPerEdge);
        if (nv == 0)
            continue;
        // The end lies over this polygon, so the move succeeds in full and no wall point can be
        // better.
        if (dtPointInPolygon(endPos, verts, nv))
        {
            bestNode = cur;
            dtVcopy(bestPos, endPos);
            break;
        }
        // j trails i by one, so edge j runs from vertex j to vertex i and the first round takes
        // the closing edge.
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            // Stays false if no neighbour across this edge can be entered now, which includes
            // those already visited. Such an edge is treated as a wall, and its nearest point to
            // endPos competes for the result.
            bool counted = false;
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyRef nei = neis[j * kNeighboursPerEdge + k];
                if (nei == 0)
                    continue;
                dtNode* node = m_tinyNodePool->getNode(nei);
                if (node == nullptr || node->isClosed() || !filter->passFilter(m_nav->getPolyFlags(nei)))
                    continue;
                float tseg;
                if (dtDistancePtSegSqr2D(searchPos, vj, vi, tseg) > searchRadSqr)
                    continue;
                counted = true;
                // When the queue is full the neighbour is left unmarked, so it can still be
                // entered from another polygon later.
                if (nqueue < kLocalQueueSize)
                {
                    node->pidxAndFlags |= DT_NODE_CLOSED;
                    node->setParentIndex(m_tinyNodePool->getNodeIdx(cur));
                    queue[nqueue++] = node;
                }
            }
            if (!counted)
            {
                float tseg;
                const float d = dtDistancePtSegSqr2D(endPos, vj, vi, tseg);
                if (d < bestDist)
                {
                    dtVlerp(bestPos, vj, vi, tseg);
                    bestDist = d;
                    bestNode = cur;
                }
            }
        }
    }
    // The height is that of endPos, of the wall edge, or of startPos if nothing better was found.
    // It is not read from the detail mesh.
    dtVcopy(resultPos, bestPos);
    int n = 0;
    if (bestNode != nullptr)
    {
        // The chain cannot be longer than the tiny pool's 64 nodes. It is gathered from the end
        // back to the start and written out in reverse.
        const dtNode* chain[64];
        int count = 0;
        for (const dtNode* node = bestNode; node != nullptr && count < 64; node = m_tinyNodePool->getNodeAtIdx(node->parentIndex()))
            chain[count++] = node;
        for (int i = count - 1; i >= 0; --i)
        {
            if (n >= maxVisitedSize)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
            visited[n++] = chain[i]->id;
            // As with paths, filling the array exactly also raises the flag.
            if (n >= maxVisitedSize)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    *visitedCount = n;
    return status;
}

dtStatus dtNavMeshQuery::findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius, const dtQueryFilter* filter,
                                                dtPolyRef* resultRef, dtPolyRef* resultParent, int* resultCount, int maxResult) const
{
    *resultCount = 0;
    if (!IsGroundRef(m_nav, startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    // Collects polygons near the centre that do not lie over one another when seen from above, so
    // that the result can be treated as one flat patch.
    m_tinyNodePool->clear();
    dtNode* queue[kLocalQueueSize];
    int nqueue = 0;
    dtNode* start = m_tinyNodePool->getNode(startRef);
    start->pidxAndFlags = DT_NODE_CLOSED;
    queue[nqueue++] = start;
    dtStatus status = DT_SUCCESS;
    int n = 0;
    if (maxResult > 0)
    {
        // The start polygon comes first with parent 0. It is not put to the filter.
        resultRef[n] = startRef;
        if (resultParent != nullptr)
            resultParent[n] = 0;
        ++n;
    }
    else
    {
        status |= DT_BUFFER_TOO_SMALL;
    }
    const float radiusSqr = dtSqr(radius);
    float pa[DT_VERTS_PER_POLYGON * 3];
    float pb[DT_VERTS_PER_POLYGON * 3];
    while (nqueue > 0)
    {
        dtNode* cur = queue[0];
        for (int i = 0; i + 1 < nqueue; ++i)
            queue[i] = queue[i + 1];
        --nqueue;
        const dtPolyRef curRef = cur->id;
        for (const dtLink* link = m_nav->getFirstLink(curRef); link != nullptr; link = m_nav->getNextLink(link))
        {
            const dtPolyRef neighbourRef = link->ref;
            if (neighbourRef == 0 || dtNavMesh::isOffMeshRef(neighbourRef))
                continue;
            dtNode* node = m_tinyNodePool->getNode(neighbourRef);
            if (node == nullptr || node->isClosed())
                continue;
            if (!filter->passFilter(m_nav->getPolyFlags(neighbourRef)))
                continue;
            float left[3], right[3];
            if (dtStatusFailed(portalBetween(curRef, neighbourRef, left, right)))
                continue;
            float tseg;
            // Measured to the portal and not to the polygon: a neighbour is reached only if the
            // opening to it lies within the radius.
            if (dtDistancePtSegSqr2D(centerPos, left, right, tseg) > radiusSqr)
                continue;
            // Marked before the overlap test, so a polygon refused for overlap is not tried again
            // from another side.
            node->pidxAndFlags |= DT_NODE_CLOSED;
            node->setParentIndex(m_tinyNodePool->getNodeIdx(cur));

            const int npa = m_nav->getPolyGeometry(neighbourRef, pa, nullptr, 0);
            bool overlap = false;
            for (int j = 0; j < n && !overlap; ++j)
            {
                const dtPolyRef pastRef = resultRef[j];
                bool connected = false;
                // Result polygons linked to the current one are left out of the overlap test. The
                // others are compared with the newcomer one by one.
                for (const dtLink* k = m_nav->getFirstLink(curRef); k != nullptr; k = m_nav->getNextLink(k))
                {
                    if (k->ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                }
                if (connected)
                    continue;
                const int npb = m_nav->getPolyGeometry(pastRef, pb, nullptr, 0);
                if (npa > 0 && npb > 0 && dtOverlapPolyPoly2D(pa, npa, pb, npb))
                    overlap = true;
            }
            if (overlap)
                continue;
            // A full result array does not stop the search, but newly found polygons are then only
            // flagged and not stored.
            if (n < maxResult)
            {
                resultRef[n] = neighbourRef;
                if (resultParent != nullptr)
                    resultParent[n] = curRef;
                ++n;
            }
            else
            {
                status |= DT_BUFFER_TOO_SMALL;
            }
            if (nqueue < kLocalQueueSize)
                queue[nqueue++] = node;
        }
    }
    *resultCount = n;
    return status;
}

// ---------------------------------------------------------------------------
// Walls

dtStatus dtNavMeshQuery::getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts, dtPolyRef* segmentRefs,
                                             int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    if (!IsGroundRef(m_nav, ref))
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtMeshTile* tile;
    const dtPoly* poly;
    m_nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    // Neighbours in the same tile are stored as indices. Combined with this base they become full
    // references.
    const dtPolyRef base = m_nav->getPolyRefBase(tile);
    dtStatus status = DT_SUCCESS;
    int n = 0;
    // Each segment takes six floats, its start and then its end. Segments that do not fit are
    // dropped and flagged.
    auto emit = [&](const float* a, const float* b, dtPolyRef segRef) {
        if (n >= maxSegments)
        {
            status |= DT_BUFFER_TOO_SMALL;
            return;
        }
        dtVcopy(&segmentVerts[n * 6], a);
        dtVcopy(&segmentVerts[n * 6 + 3], b);
        if (segmentRefs != nullptr)
            segmentRefs[n] = segRef;
        ++n;
    };
    // A stretch of a border edge in 255ths of its length, together with the polygon behind it. A
    // ref of 0 marks the two end stops.
    struct Interval
    {
        int tmin, tmax;
        dtPolyRef ref;
    };
    const int kMaxIntervals = 16;
    const int nv = poly->vertCount;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const uint16_t nei = poly->edgeNeighbours[j];
        if ((nei & DT_EXT_LINK) == 0)
        {
            // Internal neighbours are stored plus one, so that 0 can mean a wall: the value 5
            // names polygon 4 of this tile.
            const dtPolyRef neighbourRef = nei != 0 ? (base | static_cast<dtPolyRef>(nei - 1)) : 0;
            // A caller that asks for references gets each internal edge with its neighbour,
            // whatever the filter says. Without references only the edges that block movement are
            // returned.
            if (segmentRefs != nullptr)
                emit(vj, vi, neighbourRef);
            else if (neighbourRef == 0 || !filter->passFilter(m_nav->getPolyFlags(neighbourRef)))
                emit(vj, vi, 0);
            continue;
        }
        Interval ints[kMaxIntervals];
        int nints = 0;
        auto insert = [&](int tmin, int tmax, dtPolyRef r) {
            if (nints >= kMaxIntervals)
                return;
            // Goes before the first interval that starts at or after the new one's end, which
            // keeps separate intervals sorted along the edge.
            int at = 0;
            while (at < nints && tmax > ints[at].tmin)
                ++at;
            for (int k = nints; k > at; --k)
                ints[k] = ints[k - 1];
            ints[at] = Interval{tmin, tmax, r};
            ++nints;
        };
        for (const dtLink* link = m_nav->getFirstLink(ref); link != nullptr; link = m_nav->getNextLink(link))
        {
            if (link->edge != j || link->ref == 0 || dtNavMesh::isOffMeshRef(link->ref))
                continue;
            if (filter->passFilter(m_nav->getPolyFlags(link->ref)))
                insert(link->bmin, link->bmax, link->ref);
        }
        // End stops just outside the edge make the gaps at both ends come out like those in the
        // middle. A single link over 64 to 128 leaves walls at 0 to 64 and 128 to 255, and an edge
        // without usable links is one wall from 0 to 255.
        insert(-1, 0, 0);
        insert(255, 256, 0);
        for (int k = 1; k < nints; ++k)
        {
            if (segmentRefs != nullptr && ints[k].ref != 0)
            {
                float a[3], b[3];
                dtVlerp(a, vj, vi, ints[k].tmin / 255.0f);
                dtVlerp(b, vj, vi, ints[k].tmax / 255.0f);
                emit(a, b, ints[k].ref);
            }
            const int imin = ints[k - 1].tmax;
            const int imax = ints[k].tmin;
            // The space between two neighbouring intervals has no polygon to walk into, so it is a
            // wall with reference 0. Intervals that touch leave none.
            if (imin != imax)
            {
                float a[3], b[3];
                dtVlerp(a, vj, vi, imin / 255.0f);
                dtVlerp(b, vj, vi, imax / 255.0f);
                emit(a, b, 0);
            }
        }
    }
    *segmentCount = n;
    return status;
}

dtStatus dtNavMeshQuery::findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter, float* hitDist,
                                            float* hitPos, float* hitNormal, unsigned int* hitFlags) const
{
    if (!IsGroundRef(m_nav, startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    // Uses the main pool and open list, not the tiny pool, and so discards the nodes of a sliced
    // path search. It must not be called between initSlicedFindPath and getPath.
    m_nodePool->clear();
    m_openList->clear();
    dtNode* start = m_nodePool->getNode(startRef);
    dtVcopy(start->pos, centerPos);
    start->cost = 0.0f;
    start->total = 0.0f;
    start->pidxAndFlags = DT_NODE_OPEN;
    m_openList->push(start);
    // No limit at first. Each nearer wall lowers it, and that in turn limits which polygons are
    // still worth entering.
    float radiusSqr = kLargestFloat;
    bool found = false;
    dtStatus status = DT_SUCCESS;
    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kNeighboursPerEdge];
    while (!m_openList->empty())
    {
        dtNode* best = m_openList->pop();
        best->pidxAndFlags &= ~DT_NODE_OPEN;
        best->pidxAndFlags |= DT_NODE_CLOSED;
        const int nv = m_nav->getPolyGeometry(best->id, verts, neis, kNeighboursPerEdge);
        if (nv == 0)
            continue;
        const dtNode* parent = m_nodePool->getNodeAtIdx(best->parentIndex());
        const dtPolyRef parentRef = parent != nullptr ? parent->id : 0;
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            bool passable = false;
            // The used slots of an edge come first, so the loop can stop at the first 0. One
            // neighbour that may be entered is enough for the edge not to be a wall.
            for (int k = 0; k < kNeighboursPerEdge && neis[j * kNeighboursPerEdge + k] != 0; ++k)
            {
                if (filter->passFilter(m_nav->getPolyFlags(neis[j * kNeighboursPerEdge + k])))
                {
                    passable = true;
                    break;
                }
            }
            if (passable)
                continue;
            float tseg;
            const float d = dtDistancePtSegSqr2D(centerPos, vj, vi, tseg);
            if (d > radiusSqr)
                continue;
            // Done for all edges of this polygon before its neighbours are looked at, so that the
            // loop below already works with the smaller radius.
            radiusSqr = d;
            found = true;
            dtVlerp(hitPos, vj, vi, tseg);
            if (hitFlags != nullptr)
                *hitFlags = m_nav->getPolyFlags(best->id);
        }
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyRef nei = neis[j * kNeighboursPerEdge + k];
                if (nei == 0 || nei == parentRef || dtNavMesh::isOffMeshRef(nei))
                    continue;
                float tseg;
                // An edge further away than the nearest wall so far cannot lead to a nearer one.
                if (dtDistancePtSegSqr2D(centerPos, vj, vi, tseg) > radiusSqr)
                    continue;
                if (!filter->passFilter(m_nav->getPolyFlags(nei)))
                    continue;
                dtNode* node = m_nodePool->getNode(nei);
                if (node == nullptr)
                {
                    // The search goes on without this polygon, so the reported wall may not be the
                    // nearest one. The flag tells the caller.
                    status |= DT_OUT_OF_NODES;
                    continue;
                }
                if (node->isClosed())
                    continue;
                // The node sits at the middle of the edge it was first reached through. Later
                // visits keep that position and compare totals against it.
                if (!node->isOpen())
                    dtVlerp(node->pos, vj, vi, 0.5f);
                const float total = best->total + dtVdist(best->pos, node->pos);
                // An open polygon keeps its entry unless the new way is strictly shorter. Closed
                // ones were left out above and are not reopened.
                if (node->isOpen() && !(total < node->total))
                    continue;
                node->id = nei;
                node->total = total;
                node->setParentIndex(m_nodePool->getNodeIdx(best));
                if (node->isOpen())
                {
                    m_openList->modify(node);
                }
                else
                {
                    node->pidxAndFlags |= DT_NODE_OPEN;
                    m_openList->push(node);
                }
            }
        }
    }
    *hitDist = std::sqrt(radiusSqr);
    // Without a wall, hitPos and hitFlags have not been written and hitDist is about 1.8e19, the
    // root of the largest float.
    hitNormal[0] = hitNormal[1] = hitNormal[2] = 0.0f;
    if (found)
    {
        // A centre lying on the wall gives no direction: the normal stays zero.
        const float dx = centerPos[0] - hitPos[0];
        const float dz = centerPos[2] - hitPos[2];
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length > 0.0f)
        {
            // The normal is level and points from the wall to the centre: an offset of 3 in x and
            // 4 in z gives (0.6, 0, 0.8).
            hitNormal[0] = dx / length;
            hitNormal[2] = dz / length;
        }
    }
    return status;
}
}  // namespace Nav
