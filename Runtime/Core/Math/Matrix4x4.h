// 4x4 float matrix, column-major: element (row i, column j) at index j * 4 + i, the
// translation in 12, 13 and 14 and the bottom row in 3, 7, 11 and 15. Acts on column
// vectors: a transform applies as M * p, and in A * B the matrix B applies first.
#pragma once

#include <cstddef>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f;
struct Quaternionf;

// Classification by ComputeTransformType; other code adds flag bits on top.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& m);
    Matrix4x4f& operator=(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator()(int row, int column) { return Get(row, column); }
    const float& operator()(int row, int column) const { return Get(row, column); }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data + 0); }
    Vector3f GetAxisY() const { return Vector3f(m_Data + 4); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data + 8); }
    Vector3f GetPosition() const { return Vector3f(m_Data + 12); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector4f GetColumn(int column) const { return Vector4f(m_Data + column * 4); }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }

    // The affine part applied to a point (translation included) and to a direction.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // The full product with w = 1, divided by w; false (and output zero) when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const
    {
        Vector4f r = MultiplyVector4(Vector4f(v, 1.0f));
        if (r.w == 0.0f)
        {
            output.Set(0.0f, 0.0f, 0.0f);
            return false;
        }
        output = r.xyz() / r.w;
        return true;
    }

    static Matrix4x4f CreateIdentity();
    Matrix4x4f& SetIdentity();
    // Every element within threshold of the identity's; NaN gives false.
    bool IsIdentity(float threshold = Vector3f::epsilon) const;
    // Formed in double precision throughout.
    double GetDeterminant() const;
    // M := M * m.
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& scale);
    // M := M * diag(scale, 1).
    Matrix4x4f& Scale(const Vector3f& scale);
    // M := M * T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& SetTranslate(const Vector3f& t);

    Matrix4x4f& SetPerspective(float fovDegrees, float aspect, float zNear, float zFar);
    // Note the order: top comes before bottom here, unlike SetFrustum.
    Matrix4x4f& SetPerspective(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    Matrix4x4f& Transpose();
    Matrix4x4f& Copy(const Matrix4x4f& other);

    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // T * R, T * R * S and (T * R)^-1.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    static const Matrix4x4f identity;
};

// General inverse by Gauss-Jordan elimination; in and out may be the same storage.
// A singular matrix writes 16 zeros and returns false.
bool InvertMatrix4x4_Full(const float* in, float* out);
// Inverse of an affine matrix; never reads the input's bottom row and always writes
// 0, 0, 0, 1 there. Fails (16 zeros) when the 3x3 determinant squared is below 1e-25.
bool InvertMatrix4x4_General3D(const float* in, float* out);

TransformType ComputeTransformType(const Matrix4x4f& matrix, float epsilon = Vector3f::epsilon);
// The length of the first column.
float ComputeUniformScale(const Matrix4x4f& matrix);

// The upper 3x4 of lhs * rhs with both bottom rows taken as 0, 0, 0, 1.
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result);
void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result);
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
// Strides are in bytes.
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);

// Every element difference at most distance; NaN gives false.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float distance = Vector3f::epsilon);

// Plain element-by-element forms of the products the hot paths compute four-wide;
// the results are the same.
void CopyMatrixREF(const float* src, float* dst);
void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst);
// result must not share storage with either operand.
void MultiplyMatrices4x4REF(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result);
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
// The four-wide forms of the two array products.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
