#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SimdUtility.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <emmintrin.h>

#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
const float kIdentityData[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// One result column: the left matrix's columns weighted by one right column, summed
// in column order so that the four-wide result equals the element-by-element one.
inline __m128 CombineColumns(__m128 c0, __m128 c1, __m128 c2, __m128 c3, const float* weights)
{
    __m128 r = _mm_mul_ps(c0, _mm_set1_ps(weights[0]));
    r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(weights[1])));
    r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(weights[2])));
    return _mm_add_ps(r, _mm_mul_ps(c3, _mm_set1_ps(weights[3])));
}

inline void Multiply4x4Simd(const float* lhs, const float* rhs, float* result)
{
    __m128 c0 = _mm_loadu_ps(lhs), c1 = _mm_loadu_ps(lhs + 4);
    __m128 c2 = _mm_loadu_ps(lhs + 8), c3 = _mm_loadu_ps(lhs + 12);
    // All four columns are formed before any is stored, so result may alias an operand.
    __m128 r0 = CombineColumns(c0, c1, c2, c3, rhs);
    __m128 r1 = CombineColumns(c0, c1, c2, c3, rhs + 4);
    __m128 r2 = CombineColumns(c0, c1, c2, c3, rhs + 8);
    __m128 r3 = CombineColumns(c0, c1, c2, c3, rhs + 12);
    _mm_storeu_ps(result, r0);
    _mm_storeu_ps(result + 4, r1);
    _mm_storeu_ps(result + 8, r2);
    _mm_storeu_ps(result + 12, r3);
}
}

const Matrix4x4f Matrix4x4f::identity(kIdentityData);

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    *this = m;
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& m)
{
    SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix4x4f Matrix4x4f::CreateIdentity()
{
    return Matrix4x4f(kIdentityData);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, kIdentityData, sizeof(m_Data));
    return *this;
}

bool Matrix4x4f::IsIdentity(float threshold) const
{
    return CompareApproximately(*this, identity, threshold);
}

double Matrix4x4f::GetDeterminant() const
{
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = m_Data[i];
    // Expansion along the first two columns: 2x2 minors of columns 0-1 times the
    // complementary minors of columns 2-3 (element (i, j) is m[j * 4 + i]).
    double a01 = m[0] * m[5] - m[1] * m[4], a02 = m[0] * m[6] - m[2] * m[4];
    double a03 = m[0] * m[7] - m[3] * m[4], a12 = m[1] * m[6] - m[2] * m[5];
    double a13 = m[1] * m[7] - m[3] * m[5], a23 = m[2] * m[7] - m[3] * m[6];
    double b01 = m[8] * m[13] - m[9] * m[12], b02 = m[8] * m[14] - m[10] * m[12];
    double b03 = m[8] * m[15] - m[11] * m[12], b12 = m[9] * m[14] - m[10] * m[13];
    double b13 = m[9] * m[15] - m[11] * m[13], b23 = m[10] * m[15] - m[11] * m[14];
    return a01 * b23 - a02 * b13 + a03 * b12 + a12 * b03 - a13 * b02 + a23 * b01;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    Multiply4x4Simd(m_Data, m.m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndOrthoNormalBasis(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* rows[3] = { &x, &y, &z };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = (*rows[row])[column];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[4] = { &x, &y, &z, &position };
    for (int column = 0; column < 4; ++column)
    {
        m_Data[column * 4 + 0] = columns[column]->x;
        m_Data[column * 4 + 1] = columns[column]->y;
        m_Data[column * 4 + 2] = columns[column]->z;
        m_Data[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int row = 0; row < 4; ++row)
        Get(row, 3) = Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z + Get(row, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    float halfAngle = fovDegrees * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float left, float right, float top, float bottom, float zNear, float zFar)
{
    return SetFrustum(left, right, bottom, top, zNear, zFar);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

Matrix4x4f& Matrix4x4f::Copy(const Matrix4x4f& other)
{
    CopyMatrixREF(other.m_Data, m_Data);
    return *this;
}

namespace
{
// Gauss-Jordan elimination held in registers: work row i is l<i> (the matrix row)
// and r<i> (the identity row). Every step works on whole four-float halves; lanes of
// the left half at or below the pivot column are updated too, although they are never
// read again, so every value that is read is the one the column-at-a-time
// elimination computes. The steps are written out because loops over the rows would
// keep them in memory.
template<int kLane>
inline __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}


inline void SwapWhere(__m128 mask, __m128& a, __m128& b)
{
    __m128 diff = _mm_and_ps(mask, _mm_xor_ps(a, b));
    a = _mm_xor_ps(a, diff);
    b = _mm_xor_ps(b, diff);
}

// The lower row moves up only when its column-k value is strictly larger in absolute
// value (a NaN never wins), so ties keep the upper row.
template<int k>
inline void PivotCompare(__m128& upperLeft, __m128& upperRight, __m128& lowerLeft, __m128& lowerRight)
{
    __m128 moveUp = _mm_cmpgt_ps(AbsPs(Broadcast<k>(lowerLeft)), AbsPs(Broadcast<k>(upperLeft)));
    SwapWhere(moveUp, upperLeft, lowerLeft);
    SwapWhere(moveUp, upperRight, lowerRight);
}

// Subtracts the pivot row times (column-k value / pivot). In the identity half a
// pivot-row entry of exactly zero contributes nothing: its product is masked, so even
// an infinite factor cannot turn it into NaN and signed zeros stay as they are.
template<int k>
inline void EliminateRow(__m128 pivot, __m128 pivotLeft, __m128 pivotRight, __m128 rightMask, __m128& left, __m128& right)
{
    __m128 factor = _mm_div_ps(Broadcast<k>(left), pivot);
    left = _mm_sub_ps(left, _mm_mul_ps(factor, pivotLeft));
    right = _mm_sub_ps(right, _mm_and_ps(_mm_mul_ps(factor, pivotRight), rightMask));
}

inline __m128 NonZeroMask(__m128 v)
{
    return _mm_cmpneq_ps(v, _mm_setzero_ps());
}

// Row k divided by its pivot, as a multiplication by the reciprocal.
template<int k>
inline void ScaleByPivot(__m128 left, __m128& right)
{
    right = _mm_mul_ps(right, _mm_div_ps(_mm_set1_ps(1.0f), Broadcast<k>(left)));
}

// Removes the finished row k from a row above.
template<int k>
inline void RemoveRow(__m128 rowRight, __m128 left, __m128& right)
{
    right = _mm_sub_ps(right, _mm_mul_ps(rowRight, Broadcast<k>(left)));
}

inline bool IsZeroLane0(__m128 v)
{
    return _mm_cvtss_f32(v) == 0.0f;
}
}

bool InvertMatrix4x4_Full(const float* in, float* out)
{
    // Columns in, transposed to rows.
    __m128 l0 = _mm_loadu_ps(in), l1 = _mm_loadu_ps(in + 4), l2 = _mm_loadu_ps(in + 8), l3 = _mm_loadu_ps(in + 12);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    __m128 r0 = _mm_set_ps(0, 0, 0, 1), r1 = _mm_set_ps(0, 0, 1, 0);
    __m128 r2 = _mm_set_ps(0, 1, 0, 0), r3 = _mm_set_ps(1, 0, 0, 0);

    // Column 0: pivot among all four rows, pairwise from the last row upwards.
    PivotCompare<0>(l2, r2, l3, r3);
    PivotCompare<0>(l1, r1, l2, r2);
    PivotCompare<0>(l0, r0, l1, r1);
    __m128 pivot = Broadcast<0>(l0);
    if (IsZeroLane0(pivot))
        goto singular;
    {
        __m128 mask = NonZeroMask(r0);
        EliminateRow<0>(pivot, l0, r0, mask, l1, r1);
        EliminateRow<0>(pivot, l0, r0, mask, l2, r2);
        EliminateRow<0>(pivot, l0, r0, mask, l3, r3);
    }

    PivotCompare<1>(l2, r2, l3, r3);
    PivotCompare<1>(l1, r1, l2, r2);
    pivot = Broadcast<1>(l1);
    if (IsZeroLane0(pivot))
        goto singular;
    {
        __m128 mask = NonZeroMask(r1);
        EliminateRow<1>(pivot, l1, r1, mask, l2, r2);
        EliminateRow<1>(pivot, l1, r1, mask, l3, r3);
    }

    PivotCompare<2>(l2, r2, l3, r3);
    pivot = Broadcast<2>(l2);
    if (IsZeroLane0(pivot))
        goto singular;
    EliminateRow<2>(pivot, l2, r2, NonZeroMask(r2), l3, r3);

    if (IsZeroLane0(Broadcast<3>(l3)))
        goto singular;

    ScaleByPivot<3>(l3, r3);
    RemoveRow<3>(r3, l2, r2);
    RemoveRow<3>(r3, l1, r1);
    RemoveRow<3>(r3, l0, r0);
    ScaleByPivot<2>(l2, r2);
    RemoveRow<2>(r2, l1, r1);
    RemoveRow<2>(r2, l0, r0);
    ScaleByPivot<1>(l1, r1);
    RemoveRow<1>(r1, l0, r0);
    ScaleByPivot<0>(l0, r0);

    // The identity half now holds the inverse's rows; stored by column.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
    return true;

singular:
    std::memset(out, 0, 16 * sizeof(float));
    return false;
}

namespace
{
inline __m128 LoadXYZ(const float* p)
{
    // The fourth float is ignored: the bottom row of the input does not count.
    return _mm_and_ps(_mm_loadu_ps(p), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

// a x b, lane by lane (y z x and z x y rotations); the fourth lane stays 0.
inline __m128 Cross3(__m128 a, __m128 b)
{
    __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

// Adds lanes 0, 1 and 2 of v to sum, in that order.
inline __m128 AddLanesInOrder(__m128 sum, __m128 v)
{
    sum = _mm_add_ss(sum, v);
    sum = _mm_add_ss(sum, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_add_ss(sum, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
}

// The determinant of the upper 3x3 from its six triple products m00 m11 m22,
// m10 m21 m02, m20 m01 m12, -m20 m11 m02, -m10 m01 m22, -m00 m21 m12: the products that
// are not negative are summed into one accumulator and the negative ones into
// another, in that order, to limit cancellation. Without branches: a product that
// does not belong to an accumulator adds +0 to it, which changes nothing.
float AffineDeterminant(__m128 c0, __m128 c1, __m128 c2)
{
    // Lanes hold (row 0, row 1, row 2) of each column.
    __m128 first = _mm_mul_ps(_mm_mul_ps(c0, _mm_shuffle_ps(c1, c1, _MM_SHUFFLE(3, 0, 2, 1))),
                              _mm_shuffle_ps(c2, c2, _MM_SHUFFLE(3, 1, 0, 2)));
    // first = (m00 m11 m22, m10 m21 m02, m20 m01 m12, 0)
    __m128 negC0 = _mm_xor_ps(c0, _mm_set1_ps(-0.0f));
    __m128 second = _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(negC0, negC0, _MM_SHUFFLE(3, 0, 1, 2)),
                                          _mm_shuffle_ps(c1, c1, _MM_SHUFFLE(3, 2, 0, 1))),
                               _mm_shuffle_ps(c2, c2, _MM_SHUFFLE(3, 1, 2, 0)));
    // second = (-m20 m11 m02, -m10 m01 m22, -m00 m21 m12, 0)
    __m128 zero = _mm_setzero_ps();
    __m128 firstMask = _mm_cmpge_ps(first, zero), secondMask = _mm_cmpge_ps(second, zero);
    __m128 positive = AddLanesInOrder(zero, _mm_and_ps(firstMask, first));
    positive = AddLanesInOrder(positive, _mm_and_ps(secondMask, second));
    __m128 negative = AddLanesInOrder(zero, _mm_andnot_ps(firstMask, first));
    negative = AddLanesInOrder(negative, _mm_andnot_ps(secondMask, second));
    return _mm_cvtss_f32(_mm_add_ss(positive, negative));
}
}

bool InvertMatrix4x4_General3D(const float* in, float* out)
{
    // Everything is read before anything is written: in and out may be the same.
    __m128 c0 = LoadXYZ(in), c1 = LoadXYZ(in + 4), c2 = LoadXYZ(in + 8), t = LoadXYZ(in + 12);
    float det = AffineDeterminant(c0, c1, c2);
    float detSquared = det * det;
    if ((double)detSquared < 1e-25)
    {
        std::memset(out, 0, 16 * sizeof(float));
        return false;
    }
    // The rows of the adjugate are the cross products of the columns.
    __m128 s = _mm_set1_ps(1.0f / det);
    __m128 r0 = _mm_mul_ps(Cross3(c1, c2), s);
    __m128 r1 = _mm_mul_ps(Cross3(c2, c0), s);
    __m128 r2 = _mm_mul_ps(Cross3(c0, c1), s);
    __m128 r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    // Now r0..r2 are the inverse's columns with a 0 bottom entry; the translation is
    // -(inverse * t), summed in column order.
    __m128 translation = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, _mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 0, 0))),
                                               _mm_mul_ps(r1, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1)))),
                                    _mm_mul_ps(r2, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 2, 2, 2))));
    translation = _mm_xor_ps(translation, _mm_set1_ps(-0.0f));
    // Bottom entry 1 (the negated sum left -0 there).
    translation = _mm_or_ps(_mm_and_ps(translation, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))),
                            _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, translation);
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& matrix, float epsilon)
{
    float sx = Magnitude(matrix.GetAxisX());
    float sy = Magnitude(matrix.GetAxisY());
    float sz = Magnitude(matrix.GetAxisZ());
    float minScale = Min(sx, Min(sy, sz));
    float maxScale = Max(sx, Max(sy, sz));

    double e = epsilon;
    if (!(1.0 - e > (double)minScale || (double)maxScale > 1.0 + e))
        return kNoScaleTransform;
    if (minScale != 0.0f && 1.0 + e > (double)(maxScale / minScale))
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

float ComputeUniformScale(const Matrix4x4f& matrix)
{
    return Magnitude(matrix.GetAxisX());
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result)
{
    Matrix4x4f r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.Get(i, j) = lhs.Get(i, 0) * rhs.Get(0, j) + lhs.Get(i, 1) * rhs.Get(1, j) + lhs.Get(i, 2) * rhs.Get(2, j);
        r.Get(i, 3) = lhs.Get(i, 0) * rhs.Get(0, 3) + lhs.Get(i, 1) * rhs.Get(1, 3) + lhs.Get(i, 2) * rhs.Get(2, 3) + lhs.Get(i, 3);
    }
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    result = r;
}

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result)
{
    Multiply4x4Simd(lhs->m_Data, rhs->m_Data, result->m_Data);
}

namespace
{
// Four points per step, as structure of arrays: the twelve floats (x0 y0 z0 x1 | y1
// z1 x2 y2 | z2 x3 y3 z3) become x, y and z vectors, each output component is formed
// with the matrix elements broadcast, and the result is packed back. Each lane adds in
// the order of MultiplyPoint3, so the results equal the one-point form exactly. All
// four points are read before any is written, so in and out may be the same array.
struct BroadcastMatrix
{
    __m128 m[12];
    explicit BroadcastMatrix(const float* data)
    {
        const int kIndices[12] = { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14 };
        for (int i = 0; i < 12; ++i)
            m[i] = _mm_set1_ps(data[kIndices[i]]);
    }
};

inline void LoadPoints4(const float* p, __m128& x, __m128& y, __m128& z)
{
    __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    __m128 x01y1x2 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 3, 0));
    __m128 x2z2x3 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 2));
    x = _mm_shuffle_ps(x01y1x2, x2z2x3, _MM_SHUFFLE(3, 0, 1, 0));
    __m128 y01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
    __m128 y23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
    y = _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0));
    __m128 z01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
    __m128 z23 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
    z = _mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0));
}

inline void StorePoints4(float* p, __m128 x, __m128 y, __m128 z)
{
    __m128 x0y0 = _mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0));
    __m128 y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 x2y2 = _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2));
    __m128 z2x3 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2));
    __m128 y3z3 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(p, _mm_shuffle_ps(x0y0, z0x1, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(p + 4, _mm_shuffle_ps(y1z1, x2y2, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(p + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
}

template<bool kTranslate>
inline __m128 Component(const BroadcastMatrix& b, int row, __m128 x, __m128 y, __m128 z)
{
    __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.m[row], x), _mm_mul_ps(b.m[3 + row], y)), _mm_mul_ps(b.m[6 + row], z));
    return kTranslate ? _mm_add_ps(r, b.m[9 + row]) : r;
}

template<bool kTranslate>
void TransformPointsSimd(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    BroadcastMatrix b(matrix.GetPtr());
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 x, y, z;
        LoadPoints4(in[i].GetPtr(), x, y, z);
        __m128 ox = Component<kTranslate>(b, 0, x, y, z);
        __m128 oy = Component<kTranslate>(b, 1, x, y, z);
        __m128 oz = Component<kTranslate>(b, 2, x, y, z);
        StorePoints4(out[i].GetPtr(), ox, oy, oz);
    }
    for (; i < count; ++i)
        out[i] = kTranslate ? matrix.MultiplyPoint3(in[i]) : matrix.MultiplyVector3(in[i]);
}

template<bool kTranslate>
void TransformPointsStrided(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    const char* src = reinterpret_cast<const char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        std::memcpy(&p, src, sizeof(p));
        p = kTranslate ? matrix.MultiplyPoint3(p) : matrix.MultiplyVector3(p);
        std::memcpy(dst, &p, sizeof(p));
    }
}
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    TransformPointsSimd<false>(matrix, in, out, count);
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    TransformPointsSimd<true>(matrix, in, out, count);
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPointsStrided<false>(matrix, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformPointsStrided<true>(matrix, in, inStride, out, outStride, count);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float distance)
{
    // Written as "not above" so that a NaN difference fails.
    for (int i = 0; i < 16; ++i)
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) <= distance))
            return false;
    return true;
}

void CopyMatrixREF(const float* src, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = src[i];
}

void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst)
{
    Matrix4x4f t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.Get(i, j) = src->Get(j, i);
    *dst = t;
}

void MultiplyMatrices4x4REF(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result->Get(i, j) = lhs->Get(i, 0) * rhs->Get(0, j) + lhs->Get(i, 1) * rhs->Get(1, j)
                + lhs->Get(i, 2) * rhs->Get(2, j) + lhs->Get(i, 3) * rhs->Get(3, j);
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4REF(a + i, b + i, result + i);
}

void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f baseA;
        MultiplyMatrices4x4REF(base, a + i, &baseA);
        MultiplyMatrices4x4REF(&baseA, b + i, result + i);
    }
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Multiply4x4Simd(a[i].m_Data, b[i].m_Data, result[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float baseA[16];
        Multiply4x4Simd(base->m_Data, a[i].m_Data, baseA);
        Multiply4x4Simd(baseA, b[i].m_Data, result[i].m_Data);
    }
}
