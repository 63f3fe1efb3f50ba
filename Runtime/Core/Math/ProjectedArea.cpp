/*
 * Estimates how much of the view a box or triangle covers by adding up flat polygon areas. The
 * radial estimates first scale the x and y of the corners by their distance from the origin in
 * ScaleByDistance, then pass the scaled corners to the plain x-y area functions. The forms ending
 * in 2 take the three scale constants ready made, while the others derive them with
 * RadialConstants. The rotationless estimate skips this path and works from the 3D area, the
 * viewing angle and the distance.
 */
#include "Runtime/Core/Math/ProjectedArea.h"

#include <cmath>
#include <limits>

namespace
{
// Corners run around the edge of each face, as the sum in QuadArea2D needs. Seen from outside the
// box the winding differs between faces, so that sum is made absolute.
const int kBoxFaces[6][4] = {
    { 0, 4, 6, 2 }, { 1, 5, 7, 3 }, { 0, 1, 5, 4 }, { 4, 5, 7, 6 }, { 0, 1, 3, 2 }, { 2, 3, 7, 6 } };

float QuadArea2D(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3)
{
    // Shoelace sum, twice the signed area: the unit square gives 0 + 1 + 1 + 0 = 2, so an area of
    // 1.
    float twice = (p0.x * p1.y - p1.x * p0.y) + (p1.x * p2.y - p2.x * p1.y) + (p2.x * p3.y - p3.x * p2.y) +
        (p3.x * p0.y - p0.x * p3.y);
    return Abs(twice) * 0.5f;
}

// Projection factor of the perspective used by the area estimates: cot(fov/2) of the
// degree field of view, formed in double.
double CotHalfFov(float fieldOfView)
{
    // 60 degrees gives half = pi / 6 and a cotangent of about 1.732.
    float half = fieldOfView * 0.5f / 360.0f * 2.0f * kPI;
    return std::cos((double)half) / std::sin((double)half);
}

template<int kCount>
void ScaleByDistance(const Vector3f* in, Vector3f* out, double a, double b, double c)
{
    for (int i = 0; i < kCount; ++i)
    {
        // The whole vector length sets the scale, and z is copied unscaled because the area sums
        // read only x and y.
        float scale = (float)(c / ((double)Magnitude(in[i]) * a + b));
        out[i].Set(in[i].x * scale, in[i].y * scale, in[i].z);
    }
}

// The radial-frustum constants: x and y scaled by cot * size * 0.5 / (d g + h).
void RadialConstants(float fieldOfView, float zNear, float zFar, float size, double& g, double& h, double& c)
{
    // zNear 1 and zFar 3 give g = 2 and h = 3; the two must differ or both divide by zero.
    g = ((double)zNear + zFar) / ((double)zFar - zNear);
    h = 2.0 * zNear * zFar / ((double)zFar - zNear);
    c = CotHalfFov(fieldOfView) * size * 0.5;
}
}

float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    // Adds signed trapezoids between each edge and the x axis: (0,0), (1,0), (0,1) gives 0.5 * (0
    // - 1 + 0) = -0.5.
    return 0.5f * ((b.x - a.x) * (b.y + a.y) + (c.x - b.x) * (c.y + b.y) + (a.x - c.x) * (a.y + c.y));
}

float SignedTriangleArea2D(const Vector3f points[3])
{
    return SignedTriangleArea2D(Vector2f(points[0].x, points[0].y), Vector2f(points[1].x, points[1].y),
                                Vector2f(points[2].x, points[2].y));
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

float CalculateProjectedBoxArea2D(const Vector3f corners[8])
{
    // A unit cube aligned with the axes adds 1 for each of its two z faces and 0 for the four
    // edge-on ones, giving 2.
    float sum = 0.0f;
    for (const int* f : kBoxFaces)
        sum += QuadArea2D(corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]);
    return sum;
}

float CalculateBoxAreaRadialFrustum(const Vector3f corners[8], float fieldOfView, float zNear, float zFar, float size)
{
    double g, h, c;
    RadialConstants(fieldOfView, zNear, zFar, size, g, h, c);
    Vector3f scaled[8];
    ScaleByDistance<8>(corners, scaled, g, h, c);
    return CalculateProjectedBoxArea2D(scaled);
}

float CalculateBoxAreaRadialFrustum2(const Vector3f corners[8], float a, float b, float c)
{
    Vector3f scaled[8];
    ScaleByDistance<8>(corners, scaled, a, b, c);
    return CalculateProjectedBoxArea2D(scaled);
}

float CalculateTriangleAreaRadialFrustum(const Vector3f points[3], float fieldOfView, float zNear, float zFar, float size)
{
    double g, h, c;
    RadialConstants(fieldOfView, zNear, zFar, size, g, h, c);
    Vector3f scaled[3];
    ScaleByDistance<3>(points, scaled, g, h, c);
    return Abs(SignedTriangleArea2D(scaled));
}

float CalculateTriangleAreaRadialFrustum2(const Vector3f points[3], float a, float b, float c)
{
    Vector3f scaled[3];
    ScaleByDistance<3>(points, scaled, a, b, c);
    return Abs(SignedTriangleArea2D(scaled));
}

float CalculateTriangleAreaRotationless(const Vector3f points[3], float fieldOfView, float a, float b, const Vector3f& viewer)
{
    float area = TriangleArea3D(points[0], points[1], points[2]);
    // A degenerate triangle has no normal; it covers nothing.
    if (area == 0.0f)
        return 0.0f;
    Vector3f centroid = (points[0] + points[1] + points[2]) / 3.0f;
    Vector3f toViewer = viewer - centroid;
    float distance = Magnitude(toViewer);
    // A viewer on the triangle sees it fill the view.
    if (distance == 0.0f)
        return std::numeric_limits<float>::infinity();
    Vector3f normal = Normalize(Cross(points[1] - points[0], points[2] - points[0]));
    float cosAngle = Dot(toViewer / distance, normal);
    float k = std::sin(Deg2Rad(fieldOfView * 0.5f));
    // Abs makes both sides of the triangle count alike. Area 2 seen face on from 5 away, with a 60
    // degree view (k = 0.5) and a = b = 1, gives 2 * 0.25 / 5 = 0.1.
    return area * k * k * a * b * Abs(cosAngle) / distance;
}
