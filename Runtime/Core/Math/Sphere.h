// Sphere given by centre and radius.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() = default;
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    void Set(const Vector3f& center, float radius) { m_Center = center; m_Radius = radius; }
    // Centred at the origin, not at the points: the radius is the largest distance of a
    // point from the origin (0 for no points). Callers rely on the origin centre.
    void Set(const Vector3f* points, int count);
};
