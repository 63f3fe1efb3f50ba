/*
 * Tracks the largest squared length, so only one square root is needed.
 */
#include "Runtime/Core/Math/Sphere.h"

void Sphere::Set(const Vector3f* points, int count)
{
    m_Center.Set(0.0f, 0.0f, 0.0f);
    float sqrRadius = 0.0f;
    for (int i = 0; i < count; ++i)
        sqrRadius = Max(sqrRadius, SqrMagnitude(points[i]));
    m_Radius = std::sqrt(sqrRadius);
}
