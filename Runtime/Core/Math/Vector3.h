// Three-component float vector and the vector functions built on it.
#pragma once

#include <cmath>

#include "Runtime/Core/Math/MathUtility.h"

// A forward declaration is enough, since this header only takes the matrix by reference.
class Matrix3x3f;

// Plain value type whose floats double as a three-element array through GetPtr and operator[]; the
// members must stay adjacent and in x, y, z order.
struct Vector3f
{
    float x, y, z;

    // Leaves the components uninitialised when declared without braces.
    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    void Set(const float* v) { x = v[0]; y = v[1]; z = v[2]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // The index is not range checked; 0, 1 and 2 select x, y and z.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // No test for zero: dividing by 0 gives infinities or NaN, so callers check the length first
    // where it may vanish.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    // Exact comparison; use CompareApproximately for computed values.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    // Lengths below epsilon count as zero in the vector and rotation functions.
    static const float epsilon;
    static const float infinity;
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: xAxis with yAxis gives zAxis, and swapping the arguments negates the result.
// Parallel inputs give the zero vector, which has no direction to normalise.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
// A zero vector yields NaN components here; NormalizeSafe returns its fallback instead.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// The fallback replaces vectors too short to give a direction.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f(0.0f, 0.0f, 0.0f))
{
    float len = Magnitude(v);
    return len > Vector3f::epsilon ? v / len : fallback;
}
// t is not clamped, and the length shrinks between vectors of different direction; Slerp blends
// the length separately.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
inline Vector3f Min(const Vector3f& a, const Vector3f& b) { return Vector3f(Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)); }
inline Vector3f Max(const Vector3f& a, const Vector3f& b) { return Vector3f(Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }
// Both sides are squared to avoid the root, so the sign of maxDistance has no effect.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDistance = Vector3f::epsilon)
{
    return SqrMagnitude(b - a) <= maxDistance * maxDistance;
}
inline bool IsNormalized(const Vector3f& v, float epsilon = Vector3f::epsilon)
{
    return CompareApproximately(SqrMagnitude(v), 1.0f, epsilon);
}
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Works in place. e1 keeps its direction, or becomes the x axis when too short; e2 is bent to be
// perpendicular, or replaced when nothing is left of it.
void OrthoNormalize(Vector3f* e1, Vector3f* e2);
// Earlier vectors take priority over later ones. An e3 that lies in the plane of the other two is
// replaced by their cross product.
void OrthoNormalize(Vector3f* e1, Vector3f* e2, Vector3f* e3);
// No degenerate handling: the inputs must span three dimensions.
void OrthoNormalizeFast(Vector3f* e1, Vector3f* e2, Vector3f* e3);
// Orthonormalises the three columns in column order.
void OrthoNormalize(Matrix3x3f& matrix);

// Moves in a straight line by at most maxStep.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxStep);
// Turns by at most maxAngle radians and changes length by at most maxLengthStep, each limited
// independently. Very short or nearly parallel inputs use MoveTowards with maxLengthStep instead.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxLengthStep);
// Follows the arc at a constant rate of angle and blends the lengths; nearly parallel or very
// short inputs are blended linearly. t is not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// Normalisation that neither overflows for huge vectors nor underflows for tiny ones;
// the zero vector becomes (0, 1, 0).
Vector3f NormalizeRobust(const Vector3f& v);
// invLength receives the reciprocal of the length, or 0 when the fallback direction is returned.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
// Gives the reciprocal length in two factors: invScaledLength / largestComponent. Keeping them
// apart leaves the division to the caller.
Vector3f NormalizeRobust(const Vector3f& v, float& invScaledLength, float& largestComponent);
