/*
 * Implements the vector functions that need more than a line: building orthonormal axes, stepping
 * or interpolating between vectors, and normalising across a wide range of magnitudes. The
 * interpolating functions treat direction and length separately, rotating a unit vector through
 * Rotate and scaling it afterwards. Where an input is too short or two directions are too close to
 * define a rotation axis, they fall back to straight-line movement, and opposite directions borrow
 * an axis from OrthoNormalVectorFast.
 */
#include "Runtime/Core/Math/Vector3.h"

#include <limits>

#include "Runtime/Core/Math/Matrix3x3.h"

const float Vector3f::epsilon = 0.00001f;
const float Vector3f::infinity = std::numeric_limits<float>::infinity();
const Vector3f Vector3f::infinityVec(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity());
// A constexpr constructor with constant arguments means these values are set before any dynamic
// initialiser runs.
const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

namespace
{
const float kLengthEpsilon = 0.00001f;
// Cosines this close to +1 or -1 count as parallel or opposite.
const float kParallelDot = 0.99999f;
const float kInvSqrt2 = 0.70710677f;

// The axis is passed as a unit vector and the angle in radians, matching the acos results used
// below.
Vector3f Rotate(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(v);
}

// |current| stepped towards |target| by at most maxStep.
float StepLength(float current, float target, float maxStep)
{
    float delta = target - current;
    if (delta > 0.0f)
        return current + Min(maxStep, delta);
    return current - Min(maxStep, -delta);
}

void NormalizeInPlace(Vector3f* v, float length)
{
    *v /= length;
}
}

// Uses the two components whose squares sum to at least about 0.5 for a unit n, so the root stays
// well away from 0. For example, (0, 0, 1) gives (0, -1, 0) and (1, 0, 0) gives (0, 1, 0).
Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    if (Abs(n.z) > kInvSqrt2)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// Gram-Schmidt: e1 keeps its direction, and e2 loses its part along e1. That removal is only right
// once e1 has unit length, so the order matters.
void OrthoNormalize(Vector3f* e1, Vector3f* e2)
{
    float length = Magnitude(*e1);
    if (length > kLengthEpsilon)
        NormalizeInPlace(e1, length);
    else
        e1->Set(1.0f, 0.0f, 0.0f);

    *e2 = *e2 - *e1 * Dot(*e1, *e2);
    length = Magnitude(*e2);
    if (length < kLengthEpsilon)
        *e2 = OrthoNormalVectorFast(*e1);
    else
        NormalizeInPlace(e2, length);
}

void OrthoNormalize(Vector3f* e1, Vector3f* e2, Vector3f* e3)
{
    float length = Magnitude(*e1);
    if (length > kLengthEpsilon)
        NormalizeInPlace(e1, length);
    else
        e1->Set(1.0f, 0.0f, 0.0f);

    *e2 = *e2 - *e1 * Dot(*e1, *e2);
    length = Magnitude(*e2);
    if (length > kLengthEpsilon)
        NormalizeInPlace(e2, length);
    else
        *e2 = OrthoNormalVectorFast(*e1);

    // Both projections are measured before e3 changes; e1 and e2 are already perpendicular, so
    // they can be subtracted together.
    float dot23 = Dot(*e2, *e3);
    float dot13 = Dot(*e1, *e3);
    *e3 = *e3 - *e2 * dot23 - *e1 * dot13;
    length = Magnitude(*e3);
    if (length > kLengthEpsilon)
        NormalizeInPlace(e3, length);
    else
        *e3 = Cross(*e1, *e2);
}

void OrthoNormalizeFast(Vector3f* e1, Vector3f* e2, Vector3f* e3)
{
    NormalizeInPlace(e1, Magnitude(*e1));
    *e2 = *e2 - *e1 * Dot(*e1, *e2);
    NormalizeInPlace(e2, Magnitude(*e2));
    float dot23 = Dot(*e2, *e3);
    float dot13 = Dot(*e1, *e3);
    *e3 = *e3 - *e2 * dot23 - *e1 * dot13;
    NormalizeInPlace(e3, Magnitude(*e3));
}

void OrthoNormalize(Matrix3x3f& matrix)
{
    Vector3f x = matrix.GetColumn(0), y = matrix.GetColumn(1), z = matrix.GetColumn(2);
    OrthoNormalize(&x, &y, &z);
    matrix.SetBasis(x, y, z);
}

// Returns the target itself once it is within maxStep, so repeated calls arrive exactly instead of
// overshooting.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxStep)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    if (sqrDistance > maxStep * maxStep)
    {
        float distance = std::sqrt(sqrDistance);
        if (distance > kLengthEpsilon)
            return current + delta / distance * maxStep;
        return current;
    }
    return target;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxLengthStep)
{
    float currentLength = Magnitude(current);
    float targetLength = Magnitude(target);
    // Written as negated comparisons so that a NaN length also takes this branch.
    if (!(currentLength > kLengthEpsilon) || !(targetLength > kLengthEpsilon))
        return MoveTowards(current, target, maxLengthStep);

    Vector3f u = current / currentLength;
    Vector3f w = target / targetLength;
    float d = Dot(u, w);
    if (d > kParallelDot)
        return MoveTowards(current, target, maxLengthStep);

    // Opposite vectors have a cross product near zero, so any perpendicular axis serves. Otherwise
    // the angle is capped at the one remaining, which prevents turning past the target.
    Vector3f direction;
    if (d < -kParallelDot)
        direction = Rotate(u, OrthoNormalVectorFast(u), maxAngle);
    else
        direction = Rotate(u, Normalize(Cross(u, w)), Min(std::acos(d), maxAngle));
    return direction * StepLength(currentLength, targetLength, maxLengthStep);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float lengthA = Magnitude(a);
    float lengthB = Magnitude(b);
    if (lengthA < kLengthEpsilon || lengthB < kLengthEpsilon)
        return a * (1.0f - t) + b * t;

    float d = Dot(a, b) / (lengthA * lengthB);
    if (d > kParallelDot)
        return a * (1.0f - t) + b * t;

    // Length is blended linearly, apart from direction: halfway between (2, 0, 0) and (0, 4, 0)
    // the length is 3 and the turn 45 degrees.
    float length = (1.0f - t) * lengthA + t * lengthB;
    Vector3f unitA = a / lengthA;
    Vector3f direction;
    if (d < -kParallelDot)
        direction = Rotate(unitA, OrthoNormalVectorFast(unitA), t * kPI);
    else
        direction = Rotate(unitA, Normalize(Cross(a, b)), t * std::acos(d));
    return direction * length;
}

Vector3f NormalizeRobust(const Vector3f& v, float& invScaledLength, float& largestComponent)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (Abs(c[i]) <= kLengthEpsilon)
            c[i] = 0.0f;

    int largest = 0;
    if (Abs(c.y) > Abs(c[largest]))
        largest = 1;
    if (Abs(c.z) > Abs(c[largest]))
        largest = 2;
    float m = Abs(c[largest]);
    // Reached when every component was at most 1e-5 in size and was zeroed above. The outputs 0
    // and 1 make s / m come out as 0 in the overload below.
    if (m == 0.0f)
    {
        invScaledLength = 0.0f;
        largestComponent = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range for both
    // huge and tiny vectors.
    int i1 = largest == 0 ? 1 : 0;
    int i2 = largest == 2 ? 1 : 2;
    float p = c[i1] / m, q = c[i2] / m;
    float sum = 1.0f + p * p + q * q;
    float s = (float)(1.0 / std::sqrt((double)sum));

    Vector3f result;
    // m is positive, so p and q carry their own signs while the largest component needs its sign
    // restored. (3, 0, -4) has m = 4, p = 0.75 and s = 0.8, giving (0.6, 0, -0.8).
    result[largest] = c[largest] < 0.0f ? -s : s;
    result[i1] = p * s;
    result[i2] = q * s;
    invScaledLength = s;
    largestComponent = m;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    float s, m;
    Vector3f result = NormalizeRobust(v, s, m);
    // The true length is m / s, so for (3, 0, -4) this is 0.8 / 4 = 0.2.
    invLength = s / m;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float s, m;
    return NormalizeRobust(v, s, m);
}
