/*
 * Clips a box or capsule to a height slab, flattens what is left to (x, z) and measures how deep
 * an agent's circle reaches into it. A box goes through corner and edge clipping, a sort and a
 * monotone-chain hull, and the side tests and outward normals rely on that hull's clockwise order.
 * A capsule needs no hull: its footprint is one disc, or a disc swept along a segment, so overlap
 * becomes a point-to-segment distance. The dynamic_array functions share their helpers with the
 * raw-pointer ones, which work in fixed stack buffers.
 */
#include "Runtime/AI/NavMeshObstacleShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Edges 0-3 go round the face with bit 2 clear, 4-7 round the opposite face, and 8-11 join corner
// k to corner k + 4. Reordering the corners without this table would clip diagonals instead of
// edges.
const int kBoxEdgeFirst[12] = {0, 1, 3, 2, 4, 5, 7, 6, 0, 1, 2, 3};
const int kBoxEdgeSecond[12] = {1, 3, 2, 0, 5, 7, 6, 4, 4, 5, 6, 7};

// 8 corners and two crossings on each of the 12 edges.
const int kMaxBoxFootprintPoints = 8 + 2 * 12;
// The hull chains can briefly hold every point twice before the pops.
const int kMaxBoxHullPoints = 2 * kMaxBoxFootprintPoints + 1;

// A box's footprint in the slab, into a fixed buffer: the hot paths of the
// crowd and the carving run this per obstacle and agent and must not allocate.
int PointsFromClippedBox(Vector2f* out, const Vector3f* corners, float yMin, float yMax)
{
    int count = 0;
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f& c = corners[k];
        if (yMin < c.y && c.y < yMax)
            out[count++] = Vector2f(c.x, c.z);
    }
    for (int i = 0; i < 12; ++i)
    {
        const Vector3f* lower = &corners[kBoxEdgeFirst[i]];
        const Vector3f* upper = &corners[kBoxEdgeSecond[i]];
        if (lower->y > upper->y)
            std::swap(lower, upper);
        const float bounds[2] = {yMax, yMin};
        for (float bound : bounds)
        {
            // Strict tests make the divisor below positive; a level edge fails both. An edge from
            // y = 0 to y = 4 cut at 1 gives t = 0.25, a quarter of the way up.
            if (lower->y < bound && bound < upper->y)
            {
                const float t = (bound - lower->y) / (upper->y - lower->y);
                out[count++] = Vector2f((1.0f - t) * lower->x + t * upper->x, (1.0f - t) * lower->z + t * upper->z);
            }
        }
    }
    return count;
}

// Insertion sort: a NaN breaks the ordering's strictness, which std::sort may
// answer by walking off the array; this loop stays inside it whatever the
// comparisons say.
void SortVertices(Vector2f* points, int n)
{
    for (int i = 1; i < n; ++i)
    {
        const Vector2f p = points[i];
        int j = i;
        while (j > 0 && CompareVertices(p, points[j - 1]))
        {
            points[j] = points[j - 1];
            --j;
        }
        points[j] = p;
    }
}

// True unless a, b, p turn clockwise. With a = (0,0) and b = (0,1), p = (1,1) gives 1 and b stays.
// Zero also removes b, which drops collinear points and duplicates.
inline bool RemovesLast(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x) <= 0.0f;
}

// Monotone chain over sorted points; hull has room for 2n + 1 entries.
int HullOfSorted(Vector2f* hull, const Vector2f* points, int n)
{
    // Without this return an empty input would reach the end and answer -1.
    if (n == 0)
        return 0;
    int size = 0;
    for (int i = 0; i < n; ++i)
    {
        while (size >= 2 && RemovesLast(hull[size - 2], hull[size - 1], points[i]))
            --size;
        hull[size++] = points[i];
    }
    // The forward pass ended on the last sorted point. The way back may pop only entries above it,
    // so the turning point survives.
    const int lower = size;
    for (int i = n - 2; i >= 0; --i)
    {
        while (size >= lower + 1 && RemovesLast(hull[size - 2], hull[size - 1], points[i]))
            --size;
        hull[size++] = points[i];
    }
    // The backward pass ends by pushing the first point again, and the count leaves that copy out.
    // The unit square's corners give 5 entries and return 4: (0,0), (0,1), (1,1), (1,0). Points on
    // one line return 2, a lone point 0.
    return size - 1;
}

// Corners are 24 floats, read as 8 points in the edge table's order; hull needs room for
// kMaxBoxHullPoints entries.
int BoxHull(Vector2f* hull, const float* corners, float yMin, float yMax)
{
    Vector2f points[kMaxBoxFootprintPoints];
    const int n = PointsFromClippedBox(points, reinterpret_cast<const Vector3f*>(corners), yMin, yMax);
    SortVertices(points, n);
    return HullOfSorted(hull, points, n);
}

inline float Cross(const Vector2f& u, const Vector2f& v) { return u.x * v.y - u.y * v.x; }

// Picks the hull edge whose wedge, seen from the mean of the vertices, holds p, and measures depth
// against that edge alone. The hull must be clockwise, or both the wedge test and the inside test
// flip.
bool CircleHullOverlapRaw(float* depth, const Vector2f* hull, int n, const Vector2f& p, float radius)
{
    *depth = 0.0f;
    if (n == 0)
        return false;
    Vector2f g(0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
        g += hull[i];
    g *= 1.0f / static_cast<float>(n);
    const Vector2f pg = p - g;
    for (int i = 0; i < n; ++i)
    {
        // Starting with the last vertex covers the closing edge, so the hull need not repeat its
        // first point.
        const Vector2f& a = hull[i == 0 ? n - 1 : i - 1];
        const Vector2f& b = hull[i];
        if (!(Cross(a - g, pg) <= 0.0f && Cross(b - g, pg) >= 0.0f))
            continue;
        const Vector2f e = b - a;
        float dist2 = SqrMagnitude(p - a);
        const float e2 = SqrMagnitude(e);
        // A zero-length edge keeps the distance to a, which avoids dividing by zero.
        if (e2 != 0.0f)
        {
            const float t = Dot(p - a, e) / e2;
            if (t > 0.0f)
                dist2 = t >= 1.0f ? SqrMagnitude(p - b) : SqrMagnitude((1.0f - t) * a + t * b - p);
        }
        const float side = e.x * (p.y - a.y) - e.y * (p.x - a.x);
        // Negative means p lies inside, where the circle must travel to the edge and then its
        // radius beyond. With radius 0.5, a centre 0.3 inside gives 0.8, and one 0.3 outside gives
        // 0.2.
        if (side < 0.0f)
        {
            *depth = std::sqrt(dist2) + radius;
            return true;
        }
        if (dist2 >= radius * radius)
            return false;
        *depth = radius - std::sqrt(dist2);
        return true;
    }
    return false;
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : std::min(1.0f, v); }

// The segment parameter of a height on the capsule's segment. A horizontal
// segment has no height to divide by: the parameter is then the limit the
// quotient tends to, so no infinity or NaN reaches the footprint.
inline float SegmentParameter(float numerator, float height)
{
    if (height > 0.0f)
        return Clamp01(numerator / height);
    return numerator > 0.0f ? 1.0f : 0.0f;
}

// The y extent is half the full height, caps included. Extents (0.5, 1, 0.3) give r = 0.5 and h =
// 0.5; a y extent at or below r leaves h = 0, a sphere.
inline void CapsuleRadiusAndHalfHeight(const float* extents, float& r, float& h)
{
    r = std::max(extents[0], extents[2]);
    h = std::max(extents[1] - r, 0.0f);
}
}  // namespace

void GetBoxEdgeVertices(const int** first, const int** second)
{
    *first = kBoxEdgeFirst;
    *second = kBoxEdgeSecond;
}

// Sums each axis's absolute reach along a world direction, which gives the half size of the
// enclosing aligned box. A unit-extent cube turned 45 degrees about y reaches about 1.414 in x and
// z.
void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisX[i]) * extents[0] + std::fabs(axisY[i]) * extents[1] + std::fabs(axisZ[i]) * extents[2];
}

// Only the segment's direction matters, because the caps reach r every way.
void CalcCapsuleWorldExtents(float* out, const float* extents, const float*, const float* axisY, const float*)
{
    float r, h;
    CapsuleRadiusAndHalfHeight(extents, r, h);
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisY[i]) * h + r;
}

void FitCapsuleToExtents(float* radius, float* halfHeight, const float* extents)
{
    CapsuleRadiusAndHalfHeight(extents, *radius, *halfHeight);
}

bool CompareVertices(const Vector2f& a, const Vector2f& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& points, const dynamic_array<Vector3f>& corners, float yMin, float yMax)
{
    points.clear();
    points.reserve(12);
    if (corners.size() != 8)
        return;
    Vector2f buffer[kMaxBoxFootprintPoints];
    const int n = PointsFromClippedBox(buffer, corners.data(), yMin, yMax);
    points.assign(buffer, buffer + n);
}

// The hull is first sized for the chain's working room of 2n + 1, then cut to the real count.
// Insertion sort is quadratic, so larger inputs go to the library sort.
void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points)
{
    hull.clear();
    if (points.empty())
        return;
    const int n = static_cast<int>(points.size());
    if (n > 64)
        std::stable_sort(points.begin(), points.end(), CompareVertices);
    else
        SortVertices(points.data(), n);
    hull.resize_uninitialized(static_cast<size_t>(2 * n + 1));
    const int size = HullOfSorted(hull.data(), points.data(), n);
    hull.resize_uninitialized(static_cast<size_t>(size));
}

int CalculateClippedBoxConvexHull(float* out, const float* corners, float yMin, float yMax)
{
    Vector2f hull[kMaxBoxHullPoints];
    const int n = BoxHull(hull, corners, yMin, yMax);
    for (int i = 0; i < n; ++i)
    {
        out[3 * i + 0] = hull[i].x;
        out[3 * i + 1] = yMin;
        out[3 * i + 2] = hull[i].y;
    }
    return n;
}

// Moves each edge outward by expand and writes it as its own segment of 4 floats; neighbouring
// segments are not rejoined at the corners. outVerts gets the unmoved vertices, 2 floats each.
// Fewer than 3 hull points write nothing.
int CalculateExpandedClippedBoxConvexHull(float* outEdges, float* outVerts, const float* corners, float yMin, float yMax, float expand)
{
    Vector2f hull[kMaxBoxHullPoints];
    const int n = BoxHull(hull, corners, yMin, yMax);
    if (n < 3)
        return 0;
    for (int k = 0; k < n; ++k)
    {
        const Vector2f& a = hull[k];
        const Vector2f& b = hull[k + 1 == n ? 0 : k + 1];
        const Vector2f d = b - a;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // The left-hand normal points outward on a clockwise hull: edge (0,0) to (0,1) gives
        // (-1,0). An edge too short to normalise stays where it is.
        const Vector2f normal = len > Vector2f::epsilon ? Vector2f(-d.y / len, d.x / len) : Vector2f::zero;
        outEdges[4 * k + 0] = a.x + normal.x * expand;
        outEdges[4 * k + 1] = a.y + normal.y * expand;
        outEdges[4 * k + 2] = b.x + normal.x * expand;
        outEdges[4 * k + 3] = b.y + normal.y * expand;
        outVerts[2 * k + 0] = a.x;
        outVerts[2 * k + 1] = a.y;
    }
    return n;
}

bool CircleHullOverlap(float* depth, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius)
{
    return CircleHullOverlapRaw(depth, hull.data(), static_cast<int>(hull.size()), centre, radius);
}

bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* position, float radius, float yMin, float yMax)
{
    Vector2f hull[kMaxBoxHullPoints];
    const int n = BoxHull(hull, corners, yMin, yMax);
    // A footprint without area counts as no overlap here, whereas CircleHullOverlap also measures
    // against a point or a line.
    if (n <= 2)
    {
        *depth = 0.0f;
        return false;
    }
    return CircleHullOverlapRaw(depth, hull, n, Vector2f(position[0], position[2]), radius);
}

// Returns how many segment ends it wrote: 0 for no contact, 1 for a disc, 2 for a swept disc.
// outPoints needs 4 floats, and outRadius is left untouched when the result is 0.
int CalculateClippedCapsule(float* outPoints, float* outRadius, const float* position, const float* extents, const float* axisY, float yMin,
                            float yMax)
{
    float r, h;
    CapsuleRadiusAndHalfHeight(extents, r, h);
    Vector3f a(axisY);
    // Pointing the axis up makes lo the lower end, which the tests below depend on.
    if (a.y < 0.0f)
        a = -a;
    const Vector3f p(position);
    const Vector3f lo = p - h * a;
    const Vector3f top = p + h * a;
    // Slack for tilt: 0 when upright, r when level.
    const float s = (1.0f - a.y) * r;
    const float height = top.y - lo.y;
    // A capsule without a segment is a sphere: its footprint is one disc.
    const bool point = a.y > 0.99f || h == 0.0f;
    auto write = [outPoints](int index, const Vector3f& v) {
        outPoints[2 * index + 0] = v.x;
        outPoints[2 * index + 1] = v.z;
    };
    auto along = [&](float t) { return (1.0f - t) * lo + t * top; };

    if (lo.y > yMax)
    {
        // Only the lower cap can dip into the slab, and yMax slices it in a smaller disc: r = 0.5
        // and d = 0.3 give radius 0.4.
        const float d = lo.y - yMax;
        if (d > r)
            return 0;
        write(0, lo);
        *outRadius = std::sqrt(r * r - d * d);
        if (point)
            return 1;
        write(1, r > top.y - yMax ? top : along(SegmentParameter(s + d, height)));
        return 2;
    }
    // Mirror of the case above, with the upper cap reaching up to yMin.
    if (yMin > top.y)
    {
        const float d = yMin - top.y;
        if (d > r)
            return 0;
        write(0, top);
        *outRadius = std::sqrt(r * r - d * d);
        if (point)
            return 1;
        write(1, r > yMin - lo.y ? lo : along(SegmentParameter((yMin - lo.y) - s, height)));
        return 2;
    }
    *outRadius = r;
    if (h == 0.0f)
    {
        write(0, lo);
        return 1;
    }
    // The slack lengthens the kept part at both ends. With lo.y = -1, height 2 and s = 0.25, a
    // slab from 0 to 0.5 keeps t = 0.375 to 0.875 rather than 0.5 to 0.75.
    write(0, yMin <= lo.y ? lo : along(SegmentParameter((yMin - lo.y) - s, height)));
    write(1, yMax >= top.y ? top : along(SegmentParameter((yMax - lo.y) + s, height)));
    return 2;
}

bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* position, const float* extents, const float* axisY,
                                            const float* cylinderPosition, float radius, float yMin, float yMax)
{
    *depth = 0.0f;
    float points[4];
    float capsuleRadius = 0.0f;
    const int n = CalculateClippedCapsule(points, &capsuleRadius, position, extents, axisY, yMin, yMax);
    if (n == 0)
        return false;
    const Vector2f q(cylinderPosition[0], cylinderPosition[2]);
    const Vector2f p0(points[0], points[1]);
    float dist;
    if (n == 2)
    {
        Vector2f e = Vector2f(points[2], points[3]) - p0;
        const float len = Magnitude(e);
        if (len > Vector2f::epsilon)
            e /= len;
        const float v = Dot(q - p0, e);
        // e has unit length, so v is a distance along the segment and is clamped to its ends.
        const float w = v < 0.0f ? 0.0f : std::min(len, v);
        dist = Magnitude(p0 + w * e - q);
    }
    else
    {
        dist = Magnitude(q - p0);
    }
    // Negative g is the overlap: distance 0.7 with radii 0.5 and 0.4 gives depth 0.2. Exact
    // touching returns true with depth 0, while the hull test returns false for it.
    const float g = dist - capsuleRadius - radius;
    if (g > 0.0f)
        return false;
    *depth = -g;
    return true;
}
