// Ray from an origin along a direction. The sphere tests expect a unit direction;
// the box test and SqrDistToPoint accept any length.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Ray
{
public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() = default;
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& origin) { m_Origin = origin; }
    void SetDirection(const Vector3f& direction) { m_Direction = direction; }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

    // Squared distance from the point to the infinite line (the parameter is not clamped).
    float SqrDistToPoint(const Vector3f& point) const;
};
