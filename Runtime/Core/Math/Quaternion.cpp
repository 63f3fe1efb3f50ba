/*
 * Converts rotations between quaternions, matrices, Euler angles, axis-angle pairs and pairs of
 * directions, and builds transform matrices from them. The element formulas fill a plain
 * row-column array first, which is then copied into the column-major matrix types. Conversions
 * without a direct formula go through a 3x3 matrix: quaternion to Euler angles, look rotations and
 * from-to rotations all do. Most inputs are taken to be unit length and are not checked, so
 * callers must normalise first, except where a function does it itself. No state is kept between
 * calls.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
const float kHalfPI = 1.5707964f;
// The same angle as -pi/2, written inside the folded range.
const float kThreeHalfPI = 4.712389f;
// Angles are folded into [-0.0001, 2pi - 0.0001]: the small margin keeps angles that
// come out a hair below zero (or a hair below 2pi) where they are.
const float kFoldLow = -0.0001f;
const float kFoldHigh = 6.2830853f;
// asin(0.999) is about 87.4 degrees, so an X angle within about 2.6 degrees of a quarter turn is
// handled as gimbal lock.
const float kGimbalThreshold = 0.999f;

// Adds or removes a single turn, which is enough because asin and atan2 stay within -pi to pi:
// -pi/2 becomes 3pi/2, while -0.00005 is kept.
float FoldAngle(float angle)
{
    if (angle < kFoldLow)
        return angle + k2PI;
    if (angle > kFoldHigh)
        return angle - k2PI;
    return angle;
}

// The nine elements (row, column) of the rotation of a unit quaternion.
inline void QuaternionToRows(const Quaternionf& q, float m[3][3])
{
    // Holds only for a unit quaternion; any other length skews the result. (0, 0, 0.7071, 0.7071)
    // gives m[1][0] = 1 and m[0][1] = -1, a quarter turn taking +X to +Y.
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[0][1] = 2.0f * x * y - 2.0f * w * z;
    m[0][2] = 2.0f * x * z + 2.0f * w * y;
    m[1][0] = 2.0f * x * y + 2.0f * w * z;
    m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[1][2] = 2.0f * y * z - 2.0f * w * x;
    m[2][0] = 2.0f * x * z - 2.0f * w * y;
    m[2][1] = 2.0f * y * z + 2.0f * w * x;
    m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void AxisAngleRows(const Vector3f& axis, float angle, float m[3][3])
{
    float k = std::cos(angle), s = std::sin(angle), t = 1.0f - k;
    float x = axis.x, y = axis.y, z = axis.z;
    m[0][0] = x * x * t + k;     m[0][1] = x * y * t - s * z; m[0][2] = x * z * t + s * y;
    m[1][0] = x * y * t + s * z; m[1][1] = y * y * t + k;     m[1][2] = y * z * t - s * x;
    m[2][0] = x * z * t - s * y; m[2][1] = y * z * t + s * x; m[2][2] = z * z * t + k;
}

void RowsToMatrix(const float m[3][3], Matrix3x3f& out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.Get(i, j) = m[i][j];
}
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float m[3][3];
    AxisAngleRows(axis, angle, m);
    RowsToMatrix(m, *this);
    return *this;
}

void GetRotMatrixNormVec(float* matrix, const float* axis, float angle)
{
    float m[3][3];
    AxisAngleRows(Vector3f(axis), angle, m);
    // The indices swap on the way out: row 1, column 0 lands in matrix[1], row 0, column 1 in
    // matrix[3].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            matrix[j * 3 + i] = m[i][j];
}

void fromToRotation(const float from[3], const float to[3], float mtx[3][3])
{
    Vector3f f(from), t(to);
    float e = Dot(f, t);
    // Nearly parallel: the cross product below would be almost zero and h would divide by it, so
    // the identity is used.
    if ((double)e > 0.999999)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mtx[i][j] = i == j ? 1.0f : 0.0f;
        return;
    }
    if ((double)e < -0.999999)
    {
        // Nearly opposite: half a turn about an axis perpendicular to from; to is
        // not needed any more.
        Vector3f a = (double)(f.y * f.y + f.z * f.z) < 1e-6 ? Vector3f(-f.z, 0.0f, f.x) : Vector3f(0.0f, f.z, -f.y);
        // a is perpendicular to f. The choice above avoids a near-zero vector when f lies close to
        // the X axis.
        a *= 1.0f / std::sqrt(SqrMagnitude(a));
        // u, a and f are mutually perpendicular, and the matrix keeps u while negating f and a, a
        // half turn about u. For f = +X, a is +Z, u is +Y and the result is diag(-1, 1, -1).
        Vector3f u = Cross(a, f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mtx[i][j] = u[i] * u[j] - f[i] * f[j] - a[i] * a[j];
        return;
    }
    Vector3f v = Cross(f, t);
    // Equals 1 / (1 + e), since Dot(v, v) is 1 - e * e for unit vectors. From +X to +Y gives e =
    // 0, v = +Z and h = 1, so mtx[1][0] = 1 and mtx[0][1] = -1.
    float h = (1.0f - e) / Dot(v, v);
    mtx[0][0] = e + h * v.x * v.x;
    mtx[0][1] = h * v.x * v.y - v.z;
    mtx[0][2] = h * v.x * v.z + v.y;
    mtx[1][0] = h * v.x * v.y + v.z;
    mtx[1][1] = e + h * v.y * v.y;
    mtx[1][2] = h * v.y * v.z - v.x;
    mtx[2][0] = h * v.x * v.z - v.y;
    mtx[2][1] = h * v.y * v.z + v.x;
    mtx[2][2] = e + h * v.z * v.z;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float m[3][3];
    fromToRotation(from.GetPtr(), to.GetPtr(), m);
    RowsToMatrix(m, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    *this = m;
    return *this;
}

// The product Ry * Rx * Rz written out. Element (1, 2) is -sin(x) alone, which is what lets
// MatrixToEuler recover x first.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& matrix)
{
    float sx = std::sin(euler.x), cx = std::cos(euler.x);
    float sy = std::sin(euler.y), cy = std::cos(euler.y);
    float sz = std::sin(euler.z), cz = std::cos(euler.z);
    float m[3][3] = {
        { cy * cz + sx * sy * sz, sx * sy * cz - cy * sz, cx * sy },
        { cx * sz, cx * cz, -sx },
        { sx * cy * sz - sy * cz, sy * sz + sx * cy * cz, cx * cy } };
    RowsToMatrix(m, matrix);
}

bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& euler)
{
    const Matrix3x3f& m = matrix;
    float m12 = m(1, 2);
    if (m12 < kGimbalThreshold && m12 > -kGimbalThreshold)
    {
        euler.x = FoldAngle(std::asin(-m12));
        // Both arguments carry the factor cos(x), which is positive here and cancels in atan2.
        // Near gimbal lock it approaches zero, hence the separate branch.
        euler.y = FoldAngle(std::atan2(m(0, 2), m(2, 2)));
        euler.z = FoldAngle(std::atan2(m(1, 0), m(1, 1)));
        return true;
    }
    // Gimbal lock: X is a quarter turn, the Y and Z rotations fold into y.
    if (m12 <= -kGimbalThreshold)
    {
        euler.x = kHalfPI;
        // With sin(x) = 1 only the difference y - z can be recovered: y = 30 and z = 10 degrees
        // come back as y = 20, z = 0, the same rotation.
        euler.y = FoldAngle(std::atan2(m(0, 1), m(0, 0)));
    }
    else
    {
        euler.x = kThreeHalfPI;
        // With sin(x) = -1 the elements hold the sum y + z instead, and the sine has the opposite
        // sign.
        euler.y = FoldAngle(std::atan2(-m(0, 1), m(0, 0)));
    }
    euler.z = 0.0f;
    return false;
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    // The order must match EulerToMatrix: the rightmost factor, Z, acts first.
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    // The result can be ignored because all three angles are written in the gimbal-lock cases too.
    MatrixToEuler(m, euler);
    return euler;
}

// Every transform matrix and rotated box starts here: the elements go
// straight to their column-major slots, with the 4x4 form's last row and
// column written beside them rather than an identity stored first and
// overwritten.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& matrix)
{
    float m[3][3];
    QuaternionToRows(q, m);
    float* d = matrix.m_Data;
    d[0] = m[0][0]; d[1] = m[1][0]; d[2] = m[2][0];
    d[3] = m[0][1]; d[4] = m[1][1]; d[5] = m[2][1];
    d[6] = m[0][2]; d[7] = m[1][2]; d[8] = m[2][2];
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& matrix)
{
    float m[3][3];
    QuaternionToRows(q, m);
    float* d = matrix.m_Data;
    d[0] = m[0][0]; d[1] = m[1][0]; d[2] = m[2][0]; d[3] = 0.0f;
    d[4] = m[0][1]; d[5] = m[1][1]; d[6] = m[2][1]; d[7] = 0.0f;
    d[8] = m[0][2]; d[9] = m[1][2]; d[10] = m[2][2]; d[11] = 0.0f;
    d[12] = 0.0f; d[13] = 0.0f; d[14] = 0.0f; d[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a rotation matrix trace + 1 is 4 * w * w, so r is 2 * w. A positive trace keeps r above
    // 1 and the division well conditioned; the identity gives r = 2, f = 0.25, w = 1.
    if (trace > 0.0f)
    {
        float r = std::sqrt(trace + 1.0f);
        float f = 0.5f / r;
        q.Set((m(2, 1) - m(1, 2)) * f, (m(0, 2) - m(2, 0)) * f, (m(1, 0) - m(0, 1)) * f, r * 0.5f);
    }
    else
    {
        // Largest diagonal element first; ties keep the lower index.
        int i = 0;
        if (m(1, 1) > m(0, 0))
            i = 1;
        if (m(2, 2) > m(i, i))
            i = 2;
        // j and k follow i cyclically, which keeps the sign of w right in all three cases. A half
        // turn about X, diag(1, -1, -1), gives r = 2 and q = (1, 0, 0, 0).
        int j = (i + 1) % 3, k = (i + 2) % 3;
        float r = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        float f = 0.5f / r;
        q[i] = r * 0.5f;
        q[j] = (m(j, i) + m(i, j)) * f;
        q[k] = (m(k, i) + m(i, k)) * f;
        q.w = (m(k, j) - m(j, k)) * f;
    }
    // Removes the length error left by a matrix that is only approximately orthonormal.
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* matrix)
{
    float forwardLength = Magnitude(forward);
    if (forwardLength < Vector3f::epsilon)
    {
        matrix->SetIdentity();
        return false;
    }
    Vector3f zAxis = forward / forwardLength;
    // Zero when up is parallel to forward, so the next test catches that case as well as a zero
    // up.
    Vector3f xAxis = Cross(up, zAxis);
    float xLength = Magnitude(xAxis);
    if (xLength < Vector3f::epsilon)
    {
        matrix->SetIdentity();
        return false;
    }
    xAxis /= xLength;
    Vector3f yAxis = Cross(zAxis, xAxis);
    // This exit leaves the matrix unwritten, while the two above store the identity, so check the
    // result before reading it.
    if (Abs(SqrMagnitude(yAxis) - 1.0f) > 1e-6f)
        return false;
    matrix->SetBasis(xAxis, yAxis, zAxis);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q)
{
    // Built in a local matrix so that a failure cannot touch q.
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

// Both vectors must be unit length; FromToQuaternionSafe normalises them and returns the identity
// if either is too short.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from), toLength = Magnitude(to);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf end = b;
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping one end takes the shorter arc.
    if (d < 0.0f)
    {
        end = -end;
        d = -d;
    }
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float s = std::sin(angle);
        // t is not clamped. Halfway from the identity to 90 degrees about Z, angle is pi/4 and
        // both weights are 0.3827 / 0.7071 = 0.541, giving 45 degrees about Z.
        float wa = std::sin((1.0f - t) * angle), wb = std::sin(t * angle);
        return (a * wa + end * wb) / s;
    }
    // Nearly parallel: sin(angle) is too small to divide by, so blend and renormalise.
    return Normalize(a + (end - a) * t);
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The dot product is the cosine of half the angle, hence the factor 2. Abs treats q and -q as
    // equal, and Min stops rounding above 1 from making acos return NaN. The result lies in 0 to
    // pi.
    return 2.0f * std::acos(Min(Abs(Dot(a, b)), 1.0f));
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // Must come before the position, because it writes all sixteen elements, the translation
    // column included.
    QuaternionToMatrix(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix(rotation, *this);
    // Scaling the columns applies the scale before the rotation, along the local axes.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse moves by -position first and then rotates back. The conjugate undoes the
    // rotation only for a unit quaternion.
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}
