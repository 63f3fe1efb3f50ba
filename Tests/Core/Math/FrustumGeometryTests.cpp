/*
 * Checks the frustum, clipping and light-bounds helpers against shapes small enough to work out by
 * hand. Several tests use a box as the frustum: a helper turns its two corners into the eight
 * points the functions take, with the near face at 0 to 3 and the far face at 4 to 7, so point i +
 * 4 lies across from point i. Results come back through output arrays and references, and their
 * counts are asserted before the arrays are indexed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Tests/Core/Math/MathTestHelpers.h"

namespace
{
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The eight corners of a box in frustum order.
void BoxFrustum(const Vector3f& lo, const Vector3f& hi, Vector3f points[8])
{
    MinMaxAABB(lo, hi).CalculateVertices(points);
}

// True when at least one coordinate lies on a face plane of the box. The other two are not
// compared with the box, so a caller that needs the point to be inside has to check that as well.
bool OnBoundary(const Vector3f& p, const MinMaxAABB& b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - b.m_Min[i]) <= tolerance || std::fabs(p[i] - b.m_Max[i]) <= tolerance)
            return true;
    return false;
}
}

TEST(FrustumGeometry, PointsOfInversePerspectiveAreInCornerOrder)
{
    Matrix4x4f projection, clipToView;
    projection.SetPerspective(90.0f, 2.0f, 1.0f, 10.0f);
    // The corners come from carrying the clip cube back through this inverse, so a failed
    // inversion ends the test here.
    ASSERT_TRUE(InvertMatrix4x4_Full(projection.GetPtr(), clipToView.GetPtr()));
    Vector3f points[8];
    GetFrustumPoints(clipToView, points);
    // The camera looks down -z; tan(45 degrees) = 1, aspect 2.
    const Vector3f expected[8] = {
        Vector3f(-2, -1, -1), Vector3f(2, -1, -1), Vector3f(2, 1, -1), Vector3f(-2, 1, -1),
        Vector3f(-20, -10, -10), Vector3f(20, -10, -10), Vector3f(20, 10, -10), Vector3f(-20, 10, -10) };
    // Rounding error grows with the coordinates, so the tolerance grows with x: 6e-4 at the near
    // corners (x = 2) and 4.2e-3 at the far ones (x = 20).
    for (int i = 0; i < 8; ++i)
        ExpectVectorNear(expected[i], points[i], 2e-4f * (1 + std::fabs(expected[i].x)));
}

TEST(FrustumGeometry, CornerWithZeroWBecomesOrigin)
{
    // w = x + 1: the corners with clip x = -1 have w = 0.
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(3, 0) = 1.0f;
    Vector3f points[8];
    GetFrustumPoints(m, points);
    for (int i : { 0, 3, 4, 7 })
        EXPECT_EQ(Vector3f(0, 0, 0), points[i]) << i;
    // At clip x = 1, w is 2, so the corner (1, -1, -1) is halved.
    EXPECT_EQ(Vector3f(0.5f, -0.5f, -0.5f), points[1]);
}

TEST(FrustumGeometry, Portion)
{
    Vector3f points[8], out[8];
    BoxFrustum(Vector3f(-1, -1, 0), Vector3f(1, 1, 10), points);
    GetFrustumPortion(points, 0.0f, 1.0f, out);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(points[i], out[i]);
    // Both fractions are measured from the input's near face along the edges i to i + 4. With z
    // from 0 to 10, 0.25 puts the new near face at z = 2.5 and 0.5 puts the new far face at z = 5.
    GetFrustumPortion(points, 0.25f, 0.5f, out);
    EXPECT_EQ(Vector3f(-1, -1, 2.5f), out[0]);
    EXPECT_EQ(Vector3f(1, 1, 5), out[6]);
}

TEST(FrustumGeometry, ClipPolysByPlane)
{
    const Plane keepPositiveX(1, 0, 0, 0);
    const Vector3f triangle[3] = { Vector3f(1, 0, 0), Vector3f(-1, 1, 0), Vector3f(1, 2, 0) };
    dynamic_array<Vector3f> out(kMemTempAlloc), crossings(kMemTempAlloc);
    int count = -1;
    ASSERT_TRUE(ClipPolysByPlane(3, triangle, keepPositiveX, &count, out, crossings));
    ASSERT_EQ(4, count);
    ASSERT_EQ(2u, crossings.size());
    // Edge 0-1 leaves the kept side, edge 1-2 comes back, edge 2-0 stays.
    ExpectVectorNear(Vector3f(0, 0.5f, 0), out[0], 1e-6f);
    // Edge 1-2 runs from x = -1 to x = 1 and crosses halfway between y = 1 and y = 2. Kept
    // vertices are added as the end points of their edges, which is why triangle[0] comes last.
    ExpectVectorNear(Vector3f(0, 1.5f, 0), out[1], 1e-6f);
    EXPECT_EQ(triangle[2], out[2]);
    EXPECT_EQ(triangle[0], out[3]);
    EXPECT_EQ(out[0], crossings[0]);
    EXPECT_EQ(out[1], crossings[1]);

    // The crossing list is shared: a second polygon appends to it.
    const Vector3f behind[3] = { Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0) };
    // A polygon wholly behind the plane gives false and a count of 0, and adds to neither list:
    // the sizes checked below are still the 4 and 2 of the first call.
    EXPECT_FALSE(ClipPolysByPlane(3, behind, keepPositiveX, &count, out, crossings));
    EXPECT_EQ(0, count);
    // Two points are no polygon. These two lie on opposite sides of the plane, so the refusal
    // comes from the count and not from their position.
    EXPECT_FALSE(ClipPolysByPlane(2, triangle, keepPositiveX, &count, out, crossings));
    EXPECT_EQ(0, count);
    EXPECT_EQ(2u, crossings.size());
    EXPECT_EQ(4u, out.size());
}

TEST(FrustumGeometry, HullBoundsClipProjectAndLimitXY)
{
    const Vector3f square[4] = { Vector3f(-2, -2, 0.5f), Vector3f(2, -2, 0.5f), Vector3f(2, 2, 3), Vector3f(-2, 2, 3) };
    const uint8_t counts[1] = { 4 };
    MinMaxAABB bounds;
    CalcHullBounds(square, counts, 1, Plane(1, 0, 0, 0), Matrix4x4f::identity, bounds);
    // The plane cuts x to 0..2, then x and y are clamped as plain numbers. Cutting the polygon at
    // y = -1 instead would raise the lowest z to 1.125; the clamp leaves it at 0.5.
    EXPECT_EQ(Vector3f(0, -1, 0.5f), bounds.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 3), bounds.m_Max) << "x and y limited to [-1, 1], z not";
}

TEST(FrustumGeometry, HullBoundsHandleMorePolygonsAndVerticesThanTheWorkingLimits)
{
    // 100 polygons of 200 vertices each, far beyond 64 polygons and 128 vertices.
    const int kPolygons = 100, kVertices = 200;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint8_t> counts(kMemTempAlloc);
    for (int p = 0; p < kPolygons; ++p)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            float angle = 2.0f * kPI * v / kVertices;
            // The last polygon, p = 99, is alone in reaching z = 0.099, so the maximum z shows
            // that it was not dropped.
            vertices.push_back(Vector3f(0.5f * std::cos(angle), 0.5f * std::sin(angle), 0.001f * p));
        }
        counts.push_back((uint8_t)kVertices);
    }
    MinMaxAABB bounds;
    CalcHullBounds(vertices.data(), counts.data(), kPolygons, Plane(0, 1, 0, 0), Matrix4x4f::identity, bounds);
    EXPECT_NEAR(-0.5f, bounds.m_Min.x, 1e-4f);
    EXPECT_NEAR(0.5f, bounds.m_Max.x, 1e-4f);
    EXPECT_NEAR(0.0f, bounds.m_Min.y, 1e-6f);
    EXPECT_NEAR(0.5f, bounds.m_Max.y, 1e-4f);
    EXPECT_NEAR(0.099f, bounds.m_Max.z, 1e-6f);
}

TEST(FrustumGeometry, FocusedLightHull)
{
    const MinMaxAABB scene(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    const Vector3f light = Normalize(Vector3f(0.2f, -1, 0.3f));
    Vector3f frustum[8];
    dynamic_array<Vector3f> points(kMemTempAlloc);

    BoxFrustum(Vector3f(20, 20, 20), Vector3f(30, 30, 30), frustum);
    CalculateFocusedLightHull(frustum, light, scene, points);
    EXPECT_EQ(0u, points.size()) << "frustum outside the scene";

    BoxFrustum(Vector3f(-1, -2, -3), Vector3f(1, 2, 3), frustum);
    CalculateFocusedLightHull(frustum, light, scene, points);
    // The frustum lies wholly inside the scene, so no face is cut: 6 faces of 4 vertices give 24,
    // with shared corners repeated. The loop below reads pairs, so the size has to be right first.
    ASSERT_EQ(48u, points.size()) << "24 face vertices, each with its exit point";
    for (size_t i = 0; i < points.size(); i += 2)
    {
        const Vector3f& v = points[i];
        const Vector3f& exit = points[i + 1];
        EXPECT_TRUE(OnBoundary(exit, scene, 1e-4f));
        EXPECT_NEAR(0.0f, Magnitude(Cross(exit - v, -light)), 1e-3f) << "exit lies towards the light";
        // A zero cross product also fits the opposite direction; the sign of the dot product rules
        // that out.
        EXPECT_GT(Dot(exit - v, -light), 0.0f);
    }
}

TEST(FrustumGeometry, FocusedLightHullCutsAtTheSceneBounds)
{
    const MinMaxAABB scene(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    Vector3f frustum[8];
    // The scene face x = 10 cuts this box in the middle. The light points straight down, so the
    // exit rays go up and keep their x.
    BoxFrustum(Vector3f(5, -1, -1), Vector3f(15, 1, 1), frustum);
    dynamic_array<Vector3f> points(kMemTempAlloc);
    CalculateFocusedLightHull(frustum, Vector3f(0, -1, 0), scene, points);
    ASSERT_FALSE(points.empty());
    bool cutFace = false;
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_LE(points[i].x, 10.0f + 1e-4f);
        EXPECT_GE(points[i].x, 5.0f - 1e-4f);
        // Exit points end at y = 10, so the y limit leaves them out: the flag needs a vertex of
        // the cut frustum itself.
        cutFace |= std::fabs(points[i].x - 10.0f) < 1e-4f && std::fabs(points[i].y) < 1.0f + 1e-4f;
    }
    EXPECT_TRUE(cutFace) << "the points where the frustum crosses x = 10 are part of the hull";
}

TEST(FrustumGeometry, BoundingSphereOfSlice)
{
    // Far face much wider than the near face: the far-face candidate holds all.
    Vector3f points[8] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                           Vector3f(-10, -10, 2), Vector3f(10, -10, 2), Vector3f(10, 10, 2), Vector3f(-10, 10, 2) };
    Vector3f center;
    float radius;
    // From the far face's centre the far corners are sqrt(200) = 14.14 away and the near ones only
    // sqrt(6) = 2.45.
    CalculateBoundingSphereFromFrustumPoints(points, center, radius);
    EXPECT_EQ(Vector3f(0, 0, 2), center);
    EXPECT_FLOAT_EQ(std::sqrt(200.0f), radius);

    // A long thin slice: neither face centre works, the sphere passes through 0, 3, 5, 7.
    Vector3f slice[8] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0),
                          Vector3f(-1.5f, -1.5f, 20), Vector3f(1.5f, -1.5f, 20), Vector3f(1.5f, 1.5f, 20),
                          Vector3f(-1.5f, 1.5f, 20) };
    // By symmetry the centre is on the z axis, where 2 + z * z = 4.5 + (20 - z) * (20 - z) gives z
    // = 10.0625 and a radius of about 10.16.
    CalculateBoundingSphereFromFrustumPoints(slice, center, radius);
    for (int i : { 0, 3, 5, 7 })
        EXPECT_NEAR(radius, Magnitude(slice[i] - center), 1e-3f) << i;
}

TEST(FrustumGeometry, SphereFromFourPoints)
{
    const Vector3f c(1, 2, 3);
    const Vector3f points[4] = { c + Vector3f(5, 0, 0), c + Vector3f(0, -5, 0), c + Vector3f(0, 0, 5),
                                 c + Vector3f(3, 4, 0) };
    Vector3f center;
    float radius;
    CalculateSphereFrom4Points(points, center, radius);
    ExpectVectorNear(c, center, 1e-4f);
    EXPECT_NEAR(5.0f, radius, 1e-4f);
}

TEST(FrustumGeometry, CoplanarPointsGetTheSphereAroundTheirCentroid)
{
    // No sphere passes through four points of one plane; the fallback still holds them.
    const Vector3f points[4] = { Vector3f(0, 0, 1), Vector3f(4, 0, 1), Vector3f(4, 2, 1), Vector3f(0, 2, 1) };
    // Neither start value can be a correct result, so the checks show that the fallback writes
    // both outputs.
    Vector3f center(9, 9, 9);
    float radius = -1;
    CalculateSphereFrom4Points(points, center, radius);
    EXPECT_EQ(Vector3f(2, 1, 1), center);
    EXPECT_FLOAT_EQ(std::sqrt(5.0f), radius);

    const Vector3f same[4] = { Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1) };
    CalculateSphereFrom4Points(same, center, radius);
    EXPECT_EQ(Vector3f(1, 1, 1), center);
    EXPECT_EQ(0.0f, radius);
}

TEST(FrustumGeometry, SpotLightBounds)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    SpotLightBounds bounds;
    // Half the side of the far square is 10 / 2 = 5, and the square lies 10 along z. Moved by (1,
    // 2, 3), its corner (-5, -5, 10) becomes (-4, -3, 13).
    CalculateSpotLightBounds(10.0f, 2.0f, m, bounds);
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.points[0]);
    EXPECT_EQ(Vector3f(-4, -3, 13), bounds.points[1]);
    EXPECT_EQ(Vector3f(6, -3, 13), bounds.points[2]);
    EXPECT_EQ(Vector3f(6, 7, 13), bounds.points[3]);
    EXPECT_EQ(Vector3f(-4, 7, 13), bounds.points[4]);
}

TEST(FrustumGeometry, ClipPolygonAgainstPlane)
{
    const Plane plane(0, 0, 1, 0);
    int8_t classes[8];
    Vector3f out[16];
    struct Case
    {
        const char* name;
        Vector3f polygon[4];
        int expectedCount;
    };
    const Case cases[] = {
        { "within tolerance", { Vector3f(0, 0, 0.0009f), Vector3f(1, 0, -0.0009f), Vector3f(1, 1, 0), Vector3f(0, 1, 0) }, 4 },
        { "all in front", { Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 2), Vector3f(0, 1, 0) }, 4 },
        { "behind and on, none in front", { Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(1, 1, -2), Vector3f(0, 1, 0) }, 0 },
    };
    for (const Case& c : cases)
    {
        int count = ClipPolygonAgainstPlane(4, c.polygon, plane, classes, out);
        ASSERT_EQ(c.expectedCount, count) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(c.polygon[i], out[i]) << c.name;
    }
    // With a count of 0 the polygon may be null, so the call must return before it reads a vertex.
    EXPECT_EQ(0, ClipPolygonAgainstPlane(0, nullptr, plane, classes, out));

    // Two vertices behind: the crossings replace them, on the plane.
    const Vector3f quad[4] = { Vector3f(0, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 1, 3), Vector3f(0, 1, 3) };
    // From (0, 1, 3) to (0, 0, -1) z falls by 4 and reaches 0 after three quarters, at y = 0.25.
    // Edge 1-2 does the same at x = 1.
    int count = ClipPolygonAgainstPlane(4, quad, plane, classes, out);
    ASSERT_EQ(4, count);
    // The walk starts with the edge from the last vertex to the first.
    ExpectVectorNear(Vector3f(0, 0.25f, 0), out[0], 1e-6f);
    ExpectVectorNear(Vector3f(1, 0.25f, 0), out[1], 1e-6f);
    EXPECT_EQ(quad[2], out[2]);
    EXPECT_EQ(quad[3], out[3]);
    EXPECT_EQ(-1, classes[0]);
    EXPECT_EQ(1, classes[2]);

    // A vertex on the plane is kept and makes no crossing of its own.
    const Vector3f tri[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, -1), Vector3f(0, 1, 1) };
    // Edge 0-1 goes from the plane to behind it and adds nothing; edge 1-2 crosses halfway, at
    // (0.5, 0.5, 0).
    count = ClipPolygonAgainstPlane(3, tri, plane, classes, out);
    ASSERT_EQ(3, count);
    EXPECT_EQ(tri[0], out[0]);
    ExpectVectorNear(Vector3f(0.5f, 0.5f, 0), out[1], 1e-6f);
    EXPECT_EQ(tri[2], out[2]);
}
