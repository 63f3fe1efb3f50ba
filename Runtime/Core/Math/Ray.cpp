/*
 * Projects the point onto the ray's line and measures the squared gap.
 */
#include "Runtime/Core/Math/Ray.h"

float Ray::SqrDistToPoint(const Vector3f& point) const
{
    Vector3f toPoint = point - m_Origin;
    // The direction must not be zero.
    float t = Dot(toPoint, m_Direction) / Dot(m_Direction, m_Direction);
    return SqrMagnitude(point - (m_Origin + m_Direction * t));
}
