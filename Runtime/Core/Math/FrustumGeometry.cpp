#include "Runtime/Core/Math/FrustumGeometry.h"

#include <cmath>

#include "Runtime/Core/Math/Intersection.h"

namespace
{
const float kMinW = 1e-7f;

const float kClipCorners[8][3] = {
    { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 },
    { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f r = m.MultiplyVector4(Vector4f(p, 1.0f));
    if (Abs(r.w) <= kMinW)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return r.xyz() / r.w;
}

// Polygons stored one after another with a parallel list of vertex counts.
struct PolygonList
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<int> counts;

    PolygonList() : vertices(kMemTempAlloc), counts(kMemTempAlloc) {}
    void Clear()
    {
        vertices.clear();
        counts.clear();
    }
};

void ClipList(const PolygonList& in, const Plane& plane, PolygonList& out, dynamic_array<Vector3f>& crossings)
{
    out.Clear();
    size_t offset = 0;
    for (size_t i = 0; i < in.counts.size(); ++i)
    {
        int count = in.counts[i];
        int outCount = 0;
        if (ClipPolysByPlane(count, in.vertices.data() + offset, plane, &outCount, out.vertices, crossings))
            out.counts.push_back(outCount);
        offset += count;
    }
}

// Exit point of the ray v + t d (t >= 0) from the box, by the parametric slab rule;
// false when the ray misses the box.
bool ClipRayToBounds(const Vector3f& v, const Vector3f& d, const MinMaxAABB& b, Vector3f& exitPoint)
{
    const float pq[6][2] = {
        { -d.z, v.z - b.m_Min.z }, { d.z, b.m_Max.z - v.z },
        { -d.y, v.y - b.m_Min.y }, { d.y, b.m_Max.y - v.y },
        { -d.x, v.x - b.m_Min.x }, { d.x, b.m_Max.x - v.x } };
    float t0 = 0.0f, t1 = 1e30f;
    for (int i = 0; i < 6; ++i)
    {
        float p = pq[i][0], q = pq[i][1];
        if (p < -1e-10f)
        {
            float r = q / p;
            if (r > t1)
                return false;
            t0 = Max(t0, r);
        }
        else if (p > 1e-10f)
        {
            float r = q / p;
            if (r < t0)
                return false;
            t1 = Min(t1, r);
        }
        else if (q < 0.0f)
        {
            return false;
        }
    }
    exitPoint = v + d * t1;
    return true;
}
}

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f points[8])
{
    for (int i = 0; i < 8; ++i)
        points[i] = ProjectPoint(clipToWorld, Vector3f(kClipCorners[i]));
}

void GetFrustumPortion(const Vector3f points[8], float nearFraction, float farFraction, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        Vector3f depth = points[i + 4] - points[i];
        out[i] = points[i] + depth * nearFraction;
        out[i + 4] = points[i] + depth * farFraction;
    }
}

bool ClipPolysByPlane(int count, const Vector3f* vertices, const Plane& plane, int* outCount,
                      dynamic_array<Vector3f>& outVertices, dynamic_array<Vector3f>& crossings)
{
    *outCount = 0;
    if (count < 3)
        return false;

    // Classify every vertex once so that an edge's two ends never disagree.
    const int kInlineCount = 64;
    bool inlineBehind[kInlineCount];
    dynamic_array<bool> heapBehind(kMemTempAlloc);
    bool* behind = inlineBehind;
    if (count > kInlineCount)
    {
        heapBehind.resize_initialized(count);
        behind = heapBehind.data();
    }
    for (int i = 0; i < count; ++i)
        behind[i] = plane.GetDistanceToPoint(vertices[i]) < 0.0f;

    size_t first = outVertices.size();
    for (int i = 0; i < count; ++i)
    {
        int next = i + 1 < count ? i + 1 : 0;
        if (behind[i] != behind[next])
        {
            // A crossing that rounding puts just outside the edge is skipped.
            Vector3f crossing;
            if (IntersectSegmentPlane(vertices[i], vertices[next], plane, &crossing))
            {
                outVertices.push_back(crossing);
                crossings.push_back(crossing);
            }
        }
        if (!behind[next])
            outVertices.push_back(vertices[next]);
    }
    *outCount = (int)(outVertices.size() - first);
    return *outCount > 0;
}

void CalcHullBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    dynamic_array<Vector3f> crossings(kMemTempAlloc);
    // Reserved once: light culling calls this for every visible light, on jobs.
    int vertexCount = 0;
    for (int i = 0; i < polygonCount; ++i)
        vertexCount += counts[i];
    clipped.reserve(vertexCount + 2 * polygonCount);
    crossings.reserve(2 * polygonCount);
    for (int i = 0; i < polygonCount; ++i)
    {
        int outCount = 0;
        ClipPolysByPlane(counts[i], vertices, plane, &outCount, clipped, crossings);
        vertices += counts[i];
    }
    for (size_t i = 0; i < clipped.size(); ++i)
        bounds.Encapsulate(ProjectPoint(matrix, clipped[i]));

    bounds.m_Min.x = Max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = Max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = Min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = Min(bounds.m_Max.y, 1.0f);
}

void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                               dynamic_array<Vector3f>& points)
{
    const Vector3f& lo = sceneBounds.m_Min;
    const Vector3f& hi = sceneBounds.m_Max;
    const Plane planes[6] = {
        Plane(0, 1, 0, -lo.y), Plane(0, -1, 0, hi.y), Plane(1, 0, 0, -lo.x),
        Plane(-1, 0, 0, hi.x), Plane(0, 0, 1, -lo.z), Plane(0, 0, -1, hi.z) };
    const int kFaces[6][4] = {
        { 0, 1, 2, 3 }, { 7, 6, 5, 4 }, { 0, 3, 7, 4 }, { 1, 5, 6, 2 }, { 4, 5, 1, 0 }, { 6, 7, 3, 2 } };

    // Two growable lists used in turn, so no clip step can overflow a fixed buffer.
    PolygonList lists[2];
    for (int f = 0; f < 6; ++f)
    {
        for (int k = 0; k < 4; ++k)
            lists[0].vertices.push_back(frustum[kFaces[f][k]]);
        lists[0].counts.push_back(4);
    }

    dynamic_array<Vector3f> crossings(kMemTempAlloc);
    int current = 0;
    for (int p = 0; p < 6; ++p)
    {
        crossings.clear();
        PolygonList& out = lists[1 - current];
        ClipList(lists[current], planes[p], out, crossings);
        if (p < 5 && !crossings.empty())
        {
            // The cut face: its points in the order they were produced.
            for (size_t i = 0; i < crossings.size(); ++i)
                out.vertices.push_back(crossings[i]);
            out.counts.push_back((int)crossings.size());
        }
        current = 1 - current;
    }

    const PolygonList& hull = lists[current];
    Vector3f towardsLight = -lightDirection;
    for (size_t i = 0; i < hull.vertices.size(); ++i)
    {
        const Vector3f& v = hull.vertices[i];
        points.push_back(v);
        Vector3f exitPoint;
        if (ClipRayToBounds(v, towardsLight, sceneBounds, exitPoint))
            points.push_back(exitPoint);
    }
}

void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& center, float& radius)
{
    const Vector3f& p0 = points[0];
    const Vector3f& p3 = points[3];
    const Vector3f& p5 = points[5];
    const Vector3f& p7 = points[7];

    // A sphere centred in the far face covers the slice when the near corners fit.
    Vector3f farCenter = (p5 + p7) * 0.5f;
    float farRadiusSqr = SqrMagnitude(p5 - farCenter);
    if (farRadiusSqr >= SqrMagnitude(p0 - farCenter) && farRadiusSqr >= SqrMagnitude(p3 - farCenter))
    {
        center = farCenter;
        radius = std::sqrt(farRadiusSqr);
        return;
    }
    Vector3f nearCenter = (p0 + p3) * 0.5f;
    float nearRadiusSqr = SqrMagnitude(p0 - nearCenter);
    if (nearRadiusSqr >= SqrMagnitude(p5 - nearCenter) && nearRadiusSqr >= SqrMagnitude(p7 - nearCenter))
    {
        center = nearCenter;
        radius = std::sqrt(nearRadiusSqr);
        return;
    }
    const Vector3f four[4] = { p0, p3, p5, p7 };
    CalculateSphereFrom4Points(four, center, radius);
}

namespace
{
double Determinant(const double rows[4][4])
{
    Matrix4x4f m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.Get(i, j) = (float)rows[i][j];
    return m.GetDeterminant();
}

// Centre at the points' mean, radius to the farthest of them: a sphere that still
// holds all four points.
void SphereAroundCentroid(const Vector3f points[4], Vector3f& center, float& radius)
{
    center = (points[0] + points[1] + points[2] + points[3]) * 0.25f;
    float sqrRadius = 0.0f;
    for (int i = 0; i < 4; ++i)
        sqrRadius = Max(sqrRadius, SqrMagnitude(points[i] - center));
    radius = std::sqrt(sqrRadius);
}
}

void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& center, float& radius)
{
    double a[4][4], dx[4][4], dy[4][4], dz[4][4], c[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        float s = p.x * p.x + p.y * p.y + p.z * p.z;
        const double rowA[4] = { p.x, p.y, p.z, 1.0 }, rowX[4] = { s, p.y, p.z, 1.0 };
        const double rowY[4] = { p.x, s, p.z, 1.0 }, rowZ[4] = { p.x, p.y, s, 1.0 };
        const double rowC[4] = { s, p.x, p.y, p.z };
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = rowA[j]; dx[i][j] = rowX[j]; dy[i][j] = rowY[j]; dz[i][j] = rowZ[j]; c[i][j] = rowC[j];
        }
    }
    double detA = Determinant(a);
    // Coplanar points have no sphere through them (detA is 0, and a division would
    // give infinities or NaN). They get the sphere around their centroid instead,
    // which still bounds them; so does any other input whose result is not finite.
    if (detA != 0.0)
    {
        Vector3f result((float)(Determinant(dx) * 0.5 / detA), (float)(Determinant(dy) * 0.5 / detA),
                        (float)(Determinant(dz) * 0.5 / detA));
        double radicand = (double)SqrMagnitude(result) - Determinant(c) / detA;
        float r = (float)std::sqrt(radicand);
        if (IsFinite(result) && IsFinite(r))
        {
            center = result;
            radius = r;
            return;
        }
    }
    SphereAroundCentroid(points, center, radius);
}

void CalculateSpotLightBounds(float range, float cotHalfAngle, const Matrix4x4f& lightMatrix, SpotLightBounds& bounds)
{
    float s = range / cotHalfAngle;
    bounds.points[0] = lightMatrix.GetPosition();
    bounds.points[1] = lightMatrix.MultiplyPoint3(Vector3f(-s, -s, range));
    bounds.points[2] = lightMatrix.MultiplyPoint3(Vector3f(s, -s, range));
    bounds.points[3] = lightMatrix.MultiplyPoint3(Vector3f(s, s, range));
    bounds.points[4] = lightMatrix.MultiplyPoint3(Vector3f(-s, s, range));
}

namespace
{
const float kOnPlaneTolerance = 0.001f;

Vector3f PlaneCrossing(const Vector3f& u, const Vector3f& v, float du, float dv)
{
    return u + (v - u) * (du / (du - dv));
}
}

int ClipPolygonAgainstPlane(int count, const Vector3f* vertices, const Plane& plane, int8_t* classes, Vector3f* outVertices)
{
    if (count <= 0)
        return count;

    bool anyBehind = false, anyFront = false;
    for (int i = 0; i < count; ++i)
    {
        float d = plane.GetDistanceToPoint(vertices[i]);
        classes[i] = d > kOnPlaneTolerance ? 1 : (d < -kOnPlaneTolerance ? -1 : 0);
        anyBehind |= classes[i] < 0;
        anyFront |= classes[i] > 0;
    }
    if (!anyBehind)
    {
        for (int i = 0; i < count; ++i)
            outVertices[i] = vertices[i];
        return count;
    }
    if (!anyFront)
        return 0;

    int outCount = 0;
    int previous = count - 1;
    for (int i = 0; i < count; ++i)
    {
        int8_t cls = classes[i], previousCls = classes[previous];
        // Only edges from one strict side to the other cross; on-plane vertices are
        // kept as they are.
        if (cls * previousCls < 0)
        {
            float du = plane.GetDistanceToPoint(vertices[previous]);
            float dv = plane.GetDistanceToPoint(vertices[i]);
            outVertices[outCount++] = PlaneCrossing(vertices[previous], vertices[i], du, dv);
        }
        if (cls >= 0)
            outVertices[outCount++] = vertices[i];
        previous = i;
    }
    return outCount;
}
