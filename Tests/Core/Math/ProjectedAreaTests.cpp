#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ProjectedArea.h"

TEST(ProjectedArea, TriangleAreas)
{
    EXPECT_EQ(-0.5f, SignedTriangleArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)));
    EXPECT_EQ(0.5f, SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)));
    const Vector3f points[3] = { Vector3f(0, 0, 5), Vector3f(2, 0, -3), Vector3f(0, 2, 9) };
    EXPECT_EQ(-2.0f, SignedTriangleArea2D(points)) << "z is ignored";
    EXPECT_FLOAT_EQ(6.0f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 0, 4)));
}

TEST(ProjectedArea, BoxAreaSeenAlongZ)
{
    Vector3f corners[8];
    AABB(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)).CalculateVertices(corners);
    EXPECT_EQ(2.0f, CalculateProjectedBoxArea2D(corners));
    AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 7)).CalculateVertices(corners);
    EXPECT_EQ(16.0f, CalculateProjectedBoxArea2D(corners));
}

TEST(ProjectedArea, RadialFrustumScalesByDistance)
{
    // A unit square facing the viewer at distance d: the radial form divides x and y by
    // d * a + b, so with a = 1, b = 0 and c = 1 the area falls with 1 / d^2.
    Vector3f corners[8];
    AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0)).CalculateVertices(corners);
    float near = CalculateBoxAreaRadialFrustum2(corners, 1, 0, 1);
    AABB(Vector3f(0, 0, 20), Vector3f(0.5f, 0.5f, 0)).CalculateVertices(corners);
    float far = CalculateBoxAreaRadialFrustum2(corners, 1, 0, 1);
    EXPECT_NEAR(4.0f, near / far, 0.02f);

    // The projection form with these numbers is the same scaling with
    // a = (n + f) / (f - n), b = 2 n f / (f - n) and c = cot(fov / 2) * size / 2.
    float n = 0.5f, f = 100.0f, size = 512.0f;
    double g = (n + f) / (f - n), h = 2.0 * n * f / (f - n), c = 1.0 / std::tan(60.0 * 0.5 * M_PI / 180.0) * size * 0.5;
    EXPECT_NEAR(CalculateBoxAreaRadialFrustum2(corners, (float)g, (float)h, (float)c),
                CalculateBoxAreaRadialFrustum(corners, 60.0f, n, f, size), 1e-3f);

    const Vector3f triangle[3] = { Vector3f(0, 0, 10), Vector3f(1, 0, 10), Vector3f(0, 1, 10) };
    // The first corner maps to the origin, the others to 1 / sqrt(101) on their axis.
    float s1 = 1.0f / std::sqrt(101.0f);
    EXPECT_NEAR(0.5f * s1 * s1, CalculateTriangleAreaRadialFrustum2(triangle, 1, 0, 1), 1e-7f);
    EXPECT_NEAR(CalculateTriangleAreaRadialFrustum2(triangle, (float)g, (float)h, (float)c),
                CalculateTriangleAreaRadialFrustum(triangle, 60.0f, n, f, size), 1e-2f);
}

TEST(ProjectedArea, RotationlessTriangleArea)
{
    const Vector3f triangle[3] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0) };
    Vector3f centroid(2.0f / 3, 2.0f / 3, 0);
    float k = std::sin(30.0f * 3.1415927f / 180.0f);
    // Viewed face-on from 10 units: area 2 * k^2 * a * b / 10.
    float faceOn = CalculateTriangleAreaRotationless(triangle, 60.0f, 3, 4, centroid + Vector3f(0, 0, 10));
    EXPECT_NEAR(2.0f * k * k * 12.0f / 10.0f, faceOn, 1e-5f);
    // From behind the same; edge-on nothing.
    EXPECT_NEAR(faceOn, CalculateTriangleAreaRotationless(triangle, 60.0f, 3, 4, centroid - Vector3f(0, 0, 10)), 1e-5f);
    EXPECT_NEAR(0.0f, CalculateTriangleAreaRotationless(triangle, 60.0f, 3, 4, centroid + Vector3f(10, 0, 0)), 1e-6f);
}

TEST(ProjectedArea, RotationlessDegenerateInputStaysFinite)
{
    // A collapsed triangle has no normal: area 0, not NaN. A viewer on the triangle
    // sees it fill the view.
    const Vector3f line[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0) };
    EXPECT_EQ(0.0f, CalculateTriangleAreaRotationless(line, 60.0f, 1, 1, Vector3f(0, 5, 0)));
    const Vector3f triangle[3] = { Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 3, 0) };
    float onTriangle = CalculateTriangleAreaRotationless(triangle, 60.0f, 1, 1, Vector3f(1, 1, 0));
    EXPECT_TRUE(std::isinf(onTriangle) && onTriangle > 0);
}
