#include "Runtime/Core/Math/AABB.h"

#include <limits>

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
Vector3f RotateExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = Abs(m(i, 0) * extent.x) + Abs(m(i, 1) * extent.y) + Abs(m(i, 2) * extent.z);
    return r;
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
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Encapsulate(matrix.MultiplyPoint3(corners[i]));
    result = bounds;
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    Vector3f extent = RotateExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyPoint3(box.m_Center - position);
    result.m_Extent = extent;
}
