/*
 * Builds, scales, multiplies and inverts 3x3 matrices, mostly in place, with the mutating
 * operators and setters returning the matrix for chaining. Conversion from a 4x4 keeps only its
 * upper-left part, and inversion borrows the 4x4 routine through that conversion.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include <utility>

#include "Runtime/Core/Math/Matrix4x4.h"

// The constexpr constructor makes these constant-initialised, so other static initialisers can
// already use them.
const Matrix3x3f Matrix3x3f::identity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Matrix3x3f Matrix3x3f::zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    *this = m;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

// The vectors become rows, so for orthonormal vectors this is the inverse of what SetBasis builds.
Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* rows[3] = { &x, &y, &z };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = (*rows[row])[column];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    // Clears the off-diagonal elements, which are not written below.
    SetZero();
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    return *this;
}

bool Matrix3x3f::IsIdentity(float threshold) const
{
    // Written as "not above" so that a NaN element fails.
    for (int i = 0; i < 9; ++i)
        if (!(Abs(m_Data[i] - identity.m_Data[i]) <= threshold))
            return false;
    return true;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    // Multiplies whole columns, so the scale acts on a vector before the existing matrix does.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    // Rule of Sarrus: three products along the falling diagonals minus three along the rising
    // ones.
    const Matrix3x3f& m = *this;
    return m(0, 0) * m(1, 1) * m(2, 2) + m(0, 1) * m(1, 2) * m(2, 0) + m(0, 2) * m(1, 0) * m(2, 1)
        - m(0, 2) * m(1, 1) * m(2, 0) - m(0, 0) * m(1, 2) * m(2, 1) - m(0, 1) * m(1, 0) * m(2, 2);
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The 3x3 goes through the general 4x4 inverse; whatever it produces, success or
    // the all-zero failure output, is copied back.
    Matrix4x4f m(*this);
    // Input and output may be the same array because the routine loads all elements before it
    // stores any.
    bool success = InvertMatrix4x4_Full(m.GetPtr(), m.GetPtr());
    *this = m;
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    // A failure leaves zeros, which the transpose does not change, so the caller still gets the
    // zero matrix and false.
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] *= s;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    // Collected in a temporary because each element needs whole rows and columns of the old
    // values; this also allows m *= m.
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r(row, column) = Get(row, 0) * other(0, column) + Get(row, 1) * other(1, column) + Get(row, 2) * other(2, column);
    *this = r;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& other)
{
    return *this *= Matrix3x3f(other);
}
