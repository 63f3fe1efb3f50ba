// Two-component float vector.
#pragma once

#include <cmath>

#include "Runtime/Core/Math/MathUtility.h"

// Plain value type whose two floats also serve as an array through GetPtr and operator[], so x and
// y must stay adjacent and in this order.
struct Vector2f
{
    float x, y;

    // Leaves x and y uninitialised when declared without braces; use zero or the two-value
    // constructor for a defined start.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}
    explicit Vector2f(const float* v) : x(v[0]), y(v[1]) {}

    void Set(float inX, float inY) { x = inX; y = inY; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // The index is not range checked: 0 is x and 1 is y.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    // Exact comparison, so rounding differences count and a NaN component makes a vector unequal
    // to itself. CompareApproximately allows a tolerance.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const float epsilon;
    static const float infinity;
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
// Does not test the length: a zero vector divides 0 by 0 and yields NaN components. NormalizeSafe
// covers that case.
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f(0.0f, 0.0f))
{
    float len = Magnitude(v);
    return len > Vector2f::epsilon ? v / len : fallback;
}
// t is not clamped, so values outside 0..1 extrapolate beyond a or b.
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t) { return a + (b - a) * t; }
// Works per component, so the result can differ from both inputs: (1, 5) and (3, 2) give (1, 2).
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(Min(a.x, b.x), Min(a.y, b.y)); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(Max(a.x, b.x), Max(a.y, b.y)); }
inline Vector2f Abs(const Vector2f& v) { return Vector2f(Abs(v.x), Abs(v.y)); }
// Compares squared distances, which saves the square root; a distance equal to maxDistance passes.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float maxDistance = Vector2f::epsilon)
{
    return SqrMagnitude(b - a) <= maxDistance * maxDistance;
}
