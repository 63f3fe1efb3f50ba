// Axis-aligned boxes: AABB as centre and extent (half size), MinMaxAABB as corners.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;
class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);
    AABB& operator=(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    void FromMinMax(const Vector3f& min, const Vector3f& max)
    {
        m_Center = (min + max) * 0.5f;
        m_Extent = (max - min) * 0.5f;
    }
    // Grows the box to contain the point.
    void Encapsulate(const Vector3f& p);
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }

    // Faces count as inside.
    bool IsInside(const Vector3f& p) const;
    bool IsFinite() const { return ::IsFinite(m_Center) && ::IsFinite(m_Extent); }
    // Corner i takes +x for bit 0, +y for bit 1 and +z for bit 2 of i.
    void CalculateVertices(Vector3f outVertices[8]) const;

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // An empty box (min +infinity, max -infinity) that any Encapsulate replaces.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init();
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }
    // False for the empty box.
    bool IsValid() const { return !(m_Min.x > m_Max.x || m_Min.y > m_Max.y || m_Min.z > m_Max.z); }

    void Encapsulate(const Vector3f& p) { m_Min = Min(m_Min, p); m_Max = Max(m_Max, p); }
    void Encapsulate(const MinMaxAABB& box) { m_Min = Min(m_Min, box.m_Min); m_Max = Max(m_Max, box.m_Max); }
    void Expand(float amount)
    {
        Vector3f v(amount, amount, amount);
        m_Min -= v;
        m_Max += v;
    }

    // Faces count as inside.
    bool IsInside(const Vector3f& p) const;
    // Near face (min z) in the order (-,-), (+,-), (+,+), (-,+), then the far face.
    void CalculateVertices(Vector3f outVertices[8]) const;
};

inline AABB::AABB(const MinMaxAABB& box) { FromMinMax(box.m_Min, box.m_Max); }
inline AABB& AABB::operator=(const MinMaxAABB& box) { FromMinMax(box.m_Min, box.m_Max); return *this; }
inline void AABB::Encapsulate(const Vector3f& p)
{
    MinMaxAABB box(*this);
    box.Encapsulate(p);
    FromMinMax(box.m_Min, box.m_Max);
}

// Squared distance from the point to the box (0 inside); closest receives the
// nearest point of the box.
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance);
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// Touching faces count as contained.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);

// Fast bounds of the rotated box (no corner transforms).
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& result);
// Bounds of the eight transformed corners.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix, AABB& result);
void TransformAABBSlow(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& result);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);
