// Small builders shared by the math tests.
#pragma once

#include <cstring>
#include <random>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace MathTest
{
// Deterministic values in [lo, hi).
class Random
{
public:
    // The fixed default seed makes runs repeatable. All draws come from one engine, so an added or
    // removed draw changes every value drawn after it.
    explicit Random(unsigned seed = 12345) : m_Engine(seed) {}
    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    Vector3f Vector(float lo = -1.0f, float hi = 1.0f) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }
    Quaternionf Rotation()
    {
        Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
        return Normalize(q);
    }
    Matrix4x4f Matrix(float lo = -2.0f, float hi = 2.0f)
    {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = Range(lo, hi);
        return m;
    }
    // Rotation, scale in [0.5, 2) and translation.
    Matrix4x4f Affine()
    {
        Matrix4x4f m;
        m.SetTRS(Vector(-10, 10), Rotation(), Vector(0.5f, 2.0f));
        return m;
    }

private:
    std::mt19937 m_Engine;
};

// Stricter than operator== on floats: 0.0 and -0.0 count as different, while two NaNs with the
// same bits count as equal.
inline bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

inline bool SameBits(const Vector3f& a, const Vector3f& b)
{
    // This compares the whole object, so any padding in Vector3f would take part in the result.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    // Going through Get lets the literal read like written maths: rows[0][2] is row 0, column 2,
    // whatever the storage order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.Get(i, j) = rows[i][j];
    return m;
}
}
