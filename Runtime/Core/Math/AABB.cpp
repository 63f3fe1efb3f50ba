/*
 * Point tests, corner lists and transforms for both box forms. The fast transforms map the centre
 * as a point and the extent through RotateExtent, whose absolute values keep the half sizes from
 * turning negative. The slow ones map eight corners and wrap a fresh MinMaxAABB around them.
 * Either way the result is axis-aligned again, so it can be larger than the turned box it
 * encloses.
 */
#include "Runtime/Core/Math/AABB.h"

#include <limits>

#include <emmintrin.h>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

bool AABB::IsInside(const Vector3f& p) const
{
    Vector3f lo = GetMin(), hi = GetMax();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void AABB::CalculateVertices(Vector3f out[8]) const
{
    // For example, i = 5 (bits 0 and 2) is the corner at +x, -y, +z.
    for (int i = 0; i < 8; ++i)
    {
        out[i].Set(i & 1 ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                   i & 2 ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                   i & 4 ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

void MinMaxAABB::Init()
{
    const float inf = std::numeric_limits<float>::infinity();
    m_Min.Set(inf, inf, inf);
    m_Max.Set(-inf, -inf, -inf);
}

bool MinMaxAABB::IsInside(const Vector3f& p) const
{
    return p.x >= m_Min.x && p.x <= m_Max.x && p.y >= m_Min.y && p.y <= m_Max.y && p.z >= m_Min.z && p.z <= m_Max.z;
}

void MinMaxAABB::CalculateVertices(Vector3f out[8]) const
{
    const Vector3f& lo = m_Min;
    const Vector3f& hi = m_Max;
    // This order differs from the AABB version: corner 2 is (max, max, min) here and (min, max,
    // min) there, so corner indices cannot be carried from one to the other.
    out[0].Set(lo.x, lo.y, lo.z);
    out[1].Set(hi.x, lo.y, lo.z);
    out[2].Set(hi.x, hi.y, lo.z);
    out[3].Set(lo.x, hi.y, lo.z);
    out[4].Set(lo.x, lo.y, hi.z);
    out[5].Set(hi.x, lo.y, hi.z);
    out[6].Set(hi.x, hi.y, hi.z);
    out[7].Set(lo.x, hi.y, hi.z);
}

void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    // Works relative to the centre and clamps each axis to the extent, adding up the squared
    // excess. For a box at the origin with extent 1, the point (3, 0.5, -2) has excesses 2 and -1,
    // so the squared distance is 5 and the closest point (1, 0.5, -1).
    Vector3f offset = point - box.m_Center;
    sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float e = box.m_Extent[i];
        if (offset[i] < -e)
        {
            float excess = offset[i] + e;
            sqrDistance += excess * excess;
            offset[i] = -e;
        }
        else if (offset[i] > e)
        {
            float excess = offset[i] - e;
            sqrDistance += excess * excess;
            offset[i] = e;
        }
    }
    // A point inside is returned as given, without the rounding of subtracting and re-adding the
    // centre.
    closest = sqrDistance == 0.0f ? point : offset + box.m_Center;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    Vector3f closest;
    float sqrDistance;
    CalculateClosestPoint(point, box, closest, sqrDistance);
    return sqrDistance;
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    return true;
}

namespace
{
// Extent of the box after the linear map m: on axis i the sum of |m(i, j)| * extent_j.
// The three rows at once, column by column: Abs(m(i, 0) x) + Abs(m(i, 1) y)
// + Abs(m(i, 2) z) in that order, with Abs's own rule (only a value below
// zero has its sign flipped, so -0 and NaN pass as they are). Every bounds
// update of a moved renderer comes here; the branch of each Abs was most of
// its cost.
Vector3f RotateExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    const float* d = m.m_Data;
    // m_Data is laid out column by column. A quarter turn about z takes the extent (2, 1, 1) to
    // (1, 2, 1).
    const __m128 column0 = _mm_setr_ps(d[0], d[1], d[2], 0.0f);
    const __m128 column1 = _mm_setr_ps(d[3], d[4], d[5], 0.0f);
    const __m128 column2 = _mm_setr_ps(d[6], d[7], d[8], 0.0f);
    const __m128 zero = _mm_setzero_ps();
    // -0.0f has only its sign bit set, so the mask picks that bit in the negative lanes and the
    // xor clears it.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const auto abs = [&](__m128 v) { return _mm_xor_ps(v, _mm_and_ps(_mm_cmplt_ps(v, zero), sign)); };
    const __m128 sum = _mm_add_ps(_mm_add_ps(abs(_mm_mul_ps(column0, _mm_set1_ps(extent.x))), abs(_mm_mul_ps(column1, _mm_set1_ps(extent.y)))),
                                  abs(_mm_mul_ps(column2, _mm_set1_ps(extent.z))));
    float lanes[4];
    _mm_storeu_ps(lanes, sum);
    return Vector3f(lanes[0], lanes[1], lanes[2]);
}
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    Vector3f extent = RotateExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyPoint3(box.m_Center) + position;
    result.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& result)
{
    Vector3f extent = RotateExtent(Matrix3x3f(matrix), box.m_Extent);
    result.m_Center = matrix.MultiplyPoint3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix, AABB& result)
{
    MinMaxAABB bounds;
    TransformAABBSlow(MinMaxAABB(box), matrix, bounds);
    result = bounds;
}

void TransformAABBSlow(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& result)
{
    Vector3f corners[8];
    box.CalculateVertices(corners);
    // Starts empty, so the first corner sets both ends. The result is written last, after the
    // corners were copied, so box and result may be the same object.
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Encapsulate(matrix.MultiplyPoint3(corners[i]));
    result = bounds;
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    // The conjugate is the inverse only of a unit quaternion. The position comes off before the
    // rotation, undoing TransformAABB's steps in reverse order.
    QuaternionToMatrix(Conjugate(rotation), m);
    Vector3f extent = RotateExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyPoint3(box.m_Center - position);
    result.m_Extent = extent;
}
