/*
 * Two independent helpers over raw position arrays, with no state kept between calls: one turns a
 * point into the weights of a triangle's three corners, the other copies a list without its
 * near-duplicates.
 */
#include "Runtime/Lighting/LightProbeUtils.h"

#include <cmath>

namespace LightProbeUtils
{
Vector3f BarycentricCoordinates3DTriangle(const Vector3f* corners, const Vector3f& point)
{
    const Vector3f& q0 = corners[0];
    const Vector3f& q1 = corners[1];
    const Vector3f& q2 = corners[2];
    const Vector3f& p = point;
    const Vector3f n = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    float u, v, denominator;
    // The largest normal component becomes the divisor, which keeps it away from zero when the
    // triangle is edge-on to another axis. The corners must span an area, or all three components
    // are zero.
    if (ax >= ay && ax >= az)
    {
        u = (p.y - q1.y) * (q1.z - q2.z) - (p.z - q1.z) * (q1.y - q2.y);
        v = (p.y - q2.y) * (q2.z - q0.z) - (p.z - q2.z) * (q2.y - q0.y);
        denominator = n.x;
    }
    else if (ay >= ax && ay >= az)
    {
        u = (p.x - q1.x) * (q1.z - q2.z) - (p.z - q1.z) * (q1.x - q2.x);
        v = (p.x - q2.x) * (q2.z - q0.z) - (p.z - q2.z) * (q2.x - q0.x);
        denominator = -n.y;
    }
    else
    {
        // For corners (0,0,0), (1,0,0), (0,1,0) and point (0.25,0.5,0), u and v are both 0.25 and
        // n.z is 1, giving weights 0.25, 0.25, 0.5.
        u = (p.x - q1.x) * (q1.y - q2.y) - (p.y - q1.y) * (q1.x - q2.x);
        v = (p.x - q2.x) * (q2.y - q0.y) - (p.y - q2.y) * (q2.x - q0.x);
        denominator = n.z;
    }
    const float f = 1.0f / denominator;
    const float b0 = u * f, b1 = v * f;
    return Vector3f(b0, b1, 1.0f - b0 - b1);
}

void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f>& output)
{
    // 0.05 squared in single precision: one unit in the last place above the
    // float nearest 0.0025, so positions exactly 0.05 apart are both kept.
    const float tolerance = 0.05f;
    const float squaredTolerance = tolerance * tolerance;
    // The input must not lie in the output array, whose memory goes here before the first read.
    output.clear_dealloc();
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = positions[i];
        bool duplicate = false;
        // Compared with the input, not the output: of x = 0, 0.04 and 0.08 only the first stays.
        for (int j = 0; j < i && !duplicate; ++j)
        {
            const Vector3f& b = positions[j];
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            duplicate = (dx * dx + dy * dy) + dz * dz < squaredTolerance;
        }
        if (!duplicate)
            output.push_back(a);
    }
}
}  // namespace LightProbeUtils
