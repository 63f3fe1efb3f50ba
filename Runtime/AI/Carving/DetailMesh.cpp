/*
 * Builds and walks a bounding box tree over the triangles of a detail mesh polygon, and clips
 * those triangles against the planes of a convex hull. Subdivide lays the tree out as a flat
 * array, and QueryDetailBVTree scans that array and hands matching triangles in batches to a
 * callback. The callbacks collect clipped triangles, clipped points or a height, and keep their
 * results in members from one batch to the next. Two clip through HullPolygonIntersection, which
 * applies SplitPolyByPlane once per plane. SimplifyPolyline and OffsetPolygon work separately, on
 * closed 2D outlines.
 */
#include "Runtime/AI/Carving/DetailMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/AI/Detour/DetourCommon.h"

namespace
{
const int kBatch = 32;
const int kMaxSplitVertices = 32;

// The three sorters order boxes by their centre on one axis; Subdivide picks the one for the
// longest axis.
struct DetailNodeXSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const { return (a.bmin[0] + a.bmax[0]) * 0.5f < (b.bmin[0] + b.bmax[0]) * 0.5f; }
};
struct DetailNodeYSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const { return (a.bmin[1] + a.bmax[1]) * 0.5f < (b.bmin[1] + b.bmax[1]) * 0.5f; }
};
struct DetailNodeZSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const { return (a.bmin[2] + a.bmax[2]) * 0.5f < (b.bmin[2] + b.bmax[2]) * 0.5f; }
};

// Positive in front of the plane, which the clipping below treats as outside the hull; a true
// distance only for a unit normal.
float Distance(const Plane& plane, const Vector3f& p)
{
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.distance;
}

// Squared distance from p to the segment a-b, the parameter clamped to 0..1;
// to a when the two coincide.
float SqrDistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = 0.0f;
    if (length > 0.0f)
        t = std::min(std::max(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f), 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// The triangle's three vertices as a polygon.
void LoadTriangle(dynamic_array<Vector3f>& polygon, const DetailMesh& mesh, const DetailMeshPoly& poly, int t)
{
    polygon.clear();
    // Triangles take four entries each, of which the first three are vertex numbers relative to
    // the polygon's vertBase.
    for (int j = 0; j < 3; ++j)
        polygon.push_back(mesh.vertices[static_cast<size_t>(poly.vertBase + mesh.triangles[static_cast<size_t>(4 * t + j)])]);
}
}  // namespace

// Appends the tree for items[first, end) in depth-first order, a parent directly before its first
// child. The range must hold at least one item, and its items get reordered. A leaf keeps its
// item's i, which has to be zero or more, because the query tells leaves from inner nodes by the
// sign.
void Subdivide(dynamic_array<DetailMeshBVNode>& nodes, dynamic_array<DetailMeshBVNode>& items, int first, int end)
{
    const size_t index = nodes.size();
    DetailMeshBVNode node;
    for (int k = 0; k < 3; ++k)
    {
        node.bmin[k] = items[static_cast<size_t>(first)].bmin[k];
        node.bmax[k] = items[static_cast<size_t>(first)].bmax[k];
    }
    for (int i = first + 1; i < end; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[static_cast<size_t>(i)].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[static_cast<size_t>(i)].bmax[k]);
        }
    node.i = 0;
    // The node goes in before its children and is later reached by index, since the recursion can
    // grow the array and move its elements.
    nodes.push_back(node);
    if (end - first <= 1)
    {
        nodes[index].i = items[static_cast<size_t>(first)].i;
        return;
    }
    const float ex = node.bmax[0] - node.bmin[0], ey = node.bmax[1] - node.bmin[1], ez = node.bmax[2] - node.bmin[2];
    int axis = ey > ex ? 1 : 0;
    if (ez > (axis == 0 ? ex : ey))
        axis = 2;
    DetailMeshBVNode* begin = items.data() + first;
    DetailMeshBVNode* stop = items.data() + end;
    if (axis == 0)
        std::sort(begin, stop, DetailNodeXSorter());
    else if (axis == 1)
        std::sort(begin, stop, DetailNodeYSorter());
    else
        std::sort(begin, stop, DetailNodeZSorter());
    // Halving by count rather than by position keeps both sides non-empty even when all centres
    // coincide: 5 items split into 2 and 3.
    const int mid = first + (end - first) / 2;
    Subdivide(nodes, items, first, mid);
    Subdivide(nodes, items, mid, end);
    // An inner node stores its number of descendants, negated. Two leaves make three nodes, with
    // -2 in the root.
    nodes[index].i = -static_cast<int>(nodes.size() - index - 1);
}

// Reports triangles whose boxes overlap the query box in x and z; height is ignored and touching
// counts as overlap. The callback can run several times or not at all: 70 hits arrive as 32, 32
// and 6.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& boxMin, const Vector3f& boxMax,
                       QueryDetailBVTreeCallback* callback)
{
    int batch[kBatch];
    int count = 0;
    const auto add = [&](int t) {
        if (count == kBatch)
        {
            callback->process(mesh, poly, batch, count);
            count = 0;
        }
        batch[count++] = t;
    };
    // Without a tree every triangle is reported, with no box test, so callbacks can't assume that
    // a triangle lies near the box.
    if (poly.nodeCount <= 0)
    {
        for (int t = 0; t < poly.triCount; ++t)
            add(poly.triBase + t);
    }
    else
    {
        for (int k = 0; k < poly.nodeCount;)
        {
            const DetailMeshBVNode& node = mesh.nodes[static_cast<size_t>(poly.nodeBase + k)];
            const bool overlap = !(boxMin.x > node.bmax[0] || node.bmin[0] > boxMax.x || boxMin.z > node.bmax[2] || node.bmin[2] > boxMax.z);
            const bool leaf = node.i >= 0;
            if (overlap && leaf)
                add(poly.triBase + node.i);
            // A missed inner node jumps by its descendant count, which lands on the last leaf of
            // its subtree. That leaf's box lies inside the missed one, so it misses too and the
            // scan steps on to the next subtree.
            k += (overlap || leaf) ? 1 : -node.i;
        }
    }
    if (count > 0)
        callback->process(mesh, poly, batch, count);
}

// Keeps the part of a convex polygon on or behind the plane. Returns -1 when nothing lies in front
// (also for an empty polygon), 1 when all of it does, and 0 when out holds the cut result; out is
// untouched otherwise. Because the vertices are copied first, out may be the polygon itself.
int SplitPolyByPlane(dynamic_array<Vector3f>& out, const dynamic_array<Vector3f>& polygon, const Plane& plane)
{
    const int n = static_cast<int>(polygon.size());
    // More vertices than the distances are kept for: treated as outside.
    if (n > kMaxSplitVertices)
        return 1;
    float d[kMaxSplitVertices];
    Vector3f p[kMaxSplitVertices];
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int i = 0; i < n; ++i)
    {
        p[i] = polygon[static_cast<size_t>(i)];
        d[i] = Distance(plane, p[i]);
        lo = std::min(lo, d[i]);
        hi = std::max(hi, d[i]);
    }
    if (hi <= 0.0f)
        return -1;
    if (lo > 0.0f)
        return 1;
    out.clear();
    for (int i = 0; i < n; ++i)
    {
        const int prev = i == 0 ? n - 1 : i - 1;
        // Both branches interpolate from the vertex behind the plane, so an edge shared by two
        // triangles gives the same point whichever way it is walked. Distances -1 and 3 give t =
        // 0.25. A vertex exactly on the plane adds no crossing, only itself.
        if (d[i] < 0.0f && d[prev] > 0.0f)
        {
            const float t = -d[i] / (d[prev] - d[i]);
            out.push_back(p[i] * (1.0f - t) + p[prev] * t);
        }
        else if (d[i] > 0.0f && d[prev] < 0.0f)
        {
            const float t = -d[prev] / (d[i] - d[prev]);
            out.push_back(p[prev] * (1.0f - t) + p[i] * t);
        }
        if (d[i] <= 0.0f)
            out.push_back(p[i]);
    }
    return 0;
}

// Leaves the part of the polygon inside all planes, or an empty one. A polygon that merely touches
// a plane from outside shrinks to the touching one or two points, so callers must expect fewer
// than three.
void HullPolygonIntersection(dynamic_array<Vector3f>& polygon, const dynamic_array<Plane>& planes, dynamic_array<Vector3f>& scratch)
{
    for (const Plane& plane : planes)
    {
        const int side = SplitPolyByPlane(scratch, polygon, plane);
        if (side == 1)
        {
            polygon.clear();
            return;
        }
        if (side == 0 && &scratch != &polygon)
            polygon.assign(scratch.begin(), scratch.end());
    }
}

// Treats the points as a closed ring and drops those closer than the tolerance to the segment
// between their current neighbours. After a removal the same index is tested again, as it now
// holds the next point. At least two points remain, and a zero tolerance removes nothing.
void SimplifyPolyline(dynamic_array<Vector2f>& points, float tolerance)
{
    if (points.size() <= 2)
        return;
    const float r2 = tolerance * tolerance;
    for (size_t i = 0; i < points.size();)
    {
        const size_t n = points.size();
        const Vector2f& prev = points[(i + n - 1) % n];
        const Vector2f& next = points[(i + 1) % n];
        const float d2 = SqrDistanceToSegment(points[i], prev, next);
        if (r2 > d2)
        {
            const bool wasLast = i == n - 1;
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
            if (wasLast || points.size() <= 2)
                return;
        }
        else
        {
            ++i;
        }
    }
}

// Moves each edge to its left by distance, so a ring that runs clockwise, with x right and y up,
// grows. The output must be a different array from the input, as it is cleared first.
void OffsetPolygon(dynamic_array<Vector2f>& out, const dynamic_array<Vector2f>& in, float distance)
{
    out.clear();
    const size_t n = in.size();
    out.reserve(n);
    const auto unit = [](float x, float y) {
        const float length = std::sqrt(x * x + y * y);
        return length > 1e-5f ? Vector2f(x / length, y / length) : Vector2f(0.0f, 0.0f);
    };
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& w = in[i];
        const Vector2f& p = in[(i + n - 1) % n];
        const Vector2f& q = in[(i + 1) % n];
        const Vector2f e0 = unit(w.x - p.x, w.y - p.y);
        const Vector2f e1 = unit(q.x - w.x, q.y - w.y);
        const float dot = e0.x * e1.x + e0.y * e1.y;
        // A turn sharper than a right angle gets two points instead of one long spike. The corner
        // first moves ahead along the incoming edge, by a quarter of the distance up to all of it.
        // For a full reversal at (0, 0) coming along +x with distance 1, the points are (1, 1) and
        // (1, -1).
        if (dot < -1e-4f)
        {
            const float k = 0.25f + 0.75f * std::fabs(dot);
            const Vector2f moved(w.x + k * distance * e0.x, w.y + k * distance * e0.y);
            out.push_back(Vector2f(moved.x + distance * -e0.y, moved.y + distance * e0.x));
            out.push_back(Vector2f(moved.x + distance * -e1.y, moved.y + distance * e1.x));
        }
        else
        {
            // Dividing the averaged normal by its squared length puts the point at the full
            // distance from both edges. At a square corner (0.5, 0.5) becomes (1, 1).
            Vector2f m((-e0.y - e1.y) * 0.5f, (e0.x + e1.x) * 0.5f);
            const float length2 = m.x * m.x + m.y * m.y;
            if (length2 > 0.0f)
                m = Vector2f(m.x * (1.0f / length2), m.y * (1.0f / length2));
            out.push_back(Vector2f(w.x + distance * m.x, w.y + distance * m.y));
        }
    }
}

// ---------------------------------------------------------------------------
// Callbacks

void DetailClipCallback::process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count)
{
    for (int n = 0; n < count; ++n)
    {
        LoadTriangle(m_Polygon, mesh, poly, indices[n]);
        HullPolygonIntersection(m_Polygon, m_Planes, m_Scratch);
        if (m_Polygon.size() < 2)
            continue;
        const int w0 = m_Welder.AddUnique(m_Polygon[0]);
        int previous = m_Welder.AddUnique(m_Polygon[1]);
        // The clipped triangle is still convex, so a fan from its first vertex covers it.
        // Triangles whose corners were welded together are left out.
        for (size_t k = 2; k < m_Polygon.size(); ++k)
        {
            const int wk = m_Welder.AddUnique(m_Polygon[k]);
            if (w0 != previous && previous != wk && w0 != wk)
            {
                m_Mesh->indices.push_back(static_cast<unsigned short>(w0));
                m_Mesh->indices.push_back(static_cast<unsigned short>(previous));
                m_Mesh->indices.push_back(static_cast<unsigned short>(wk));
            }
            previous = wk;
        }
    }
}

void DetailHullPointsCallback::process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count)
{
    for (int n = 0; n < count; ++n)
    {
        LoadTriangle(m_Polygon, mesh, poly, indices[n]);
        HullPolygonIntersection(m_Polygon, m_Planes, m_Scratch);
        for (const Vector3f& v : m_Polygon)
            m_Welder.AddUnique(v);
        // Stays set once any triangle has reached the hull, even if later batches miss it.
        m_Found = m_Found || !m_Polygon.empty();
    }
}

void DetailPickHeightCallback::process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* indices, int count)
{
    for (int n = 0; n < count; ++n)
    {
        const int t = indices[n];
        const Vector3f& a = mesh.vertices[static_cast<size_t>(poly.vertBase + mesh.triangles[static_cast<size_t>(4 * t)])];
        const Vector3f& b = mesh.vertices[static_cast<size_t>(poly.vertBase + mesh.triangles[static_cast<size_t>(4 * t + 1)])];
        const Vector3f& c = mesh.vertices[static_cast<size_t>(poly.vertBase + mesh.triangles[static_cast<size_t>(4 * t + 2)])];
        float h = 0.0f;
        // A triangle that contains the point settles the height and sets m_Best to zero, which
        // turns off the edge fallback for the rest. If several contain it, the last one processed
        // wins.
        if (Nav::dtClosestHeightPointTriangle(m_Point.GetPtr(), a.GetPtr(), b.GetPtr(), c.GetPtr(), h))
        {
            m_Height = h;
            m_Best = 0.0f;
            continue;
        }
        if (!(m_Best > 0.0f))
            continue;
        const Vector3f* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
        float nearest = FLT_MAX, candidate = 0.0f;
        bool any = false;
        for (const auto& edge : edges)
        {
            float s = 0.0f;
            const float d = Nav::dtDistancePtSegSqr2D(m_Point.GetPtr(), edge[0]->GetPtr(), edge[1]->GetPtr(), s);
            if ((!any && d < FLT_MAX) || (any && d < nearest))
            {
                any = true;
                nearest = d;
                candidate = edge[0]->y + (edge[1]->y - edge[0]->y) * s;
            }
        }
        // m_Best is a squared horizontal distance, so its starting value limits how far away an
        // edge may be. The height is interpolated along the nearest edge: ends at 2 and 4 with s =
        // 0.25 give 2.5.
        if (any && nearest < m_Best)
        {
            m_Height = candidate;
            m_Best = nearest;
        }
    }
}
