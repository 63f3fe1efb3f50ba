// Plane with normal (a, b, c) and distance d: a point p has the signed distance
// a * p.x + b * p.y + c * p.z + d. The negative side is outside a plane set.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Plane
{
public:
    Vector3f normal;
    float distance;

    Plane() = default;
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    float& a() { return normal.x; }
    float& b() { return normal.y; }
    float& c() { return normal.z; }
    float& d() { return distance; }
    float a() const { return normal.x; }
    float b() const { return normal.y; }
    float c() const { return normal.z; }
    float d() const { return distance; }
    const Vector3f& GetNormal() const { return normal; }

    void SetABCD(float a, float b, float c, float d) { normal.Set(a, b, c); distance = d; }
    // Plane through the point with the given unit normal.
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        distance = -Dot(n, point);
    }
    // Plane through three points, normal (b - a) x (c - a) normalised.
    void Set3Points(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
    {
        normal = ::Normalize(Cross(p1 - p0, p2 - p0));
        distance = -Dot(normal, p0);
    }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) > 0.0f; }

    // Scales normal and distance to a unit normal.
    void Normalize()
    {
        float inv = 1.0f / Magnitude(normal);
        normal *= inv;
        distance *= inv;
    }
    // As Normalize, but a zero normal is left as it is.
    void NormalizeSafe()
    {
        float len = Magnitude(normal);
        if (len > 0.0f)
        {
            normal /= len;
            distance /= len;
        }
    }
};
