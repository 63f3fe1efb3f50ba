// The box, sphere and capsule colliders: a local centre, their dimensions, and
// the geometry each makes from the game object's lossy world scale.
#pragma once

#include "Runtime/Physics3D/Collider.h"

// Unlike the sphere and the capsule below, the box has no GetBounds override, so its bounds come
// from Collider.
class BoxCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose GetPositionAndRotation(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    void SetCenter(const Vector3f& center);
    // The reference points at the member itself, so it shows a later SetCenter and must not
    // outlive the collider.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    Vector3f GetGlobalExtents(const Vector3f& scale) const;
    Vector3f GetGlobalCenter() const;

private:
    Vector3f m_Size;
    Vector3f m_Center;
};

class SphereCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    ColliderBounds GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose GetPositionAndRotation(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    // One radius has to answer for three scale factors, because a PhysX sphere cannot be stretched
    // into an ellipsoid.
    float GetScaledRadius(const Vector3f& scale) const;
    Vector3f GetGlobalCenter() const;

private:
    float m_Radius;
    Vector3f m_Center;
};

// The size is held as radius, height and axis, while a PhysX capsule is given by its radius and
// half the length of its cylinder, without the round ends. Filling a geometry from these fields
// therefore takes a conversion.
class CapsuleCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    ColliderBounds GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose GetPositionAndRotation(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    // Directions outside 0 to 2 are clamped into that range.
    void SetDirection(int direction);
    int GetDirection() const { return m_Direction; }
    // (radius, cylinder length) of the geometry for an extra scale.
    Vector3f GetGlobalExtents(const Vector3f& scale) const;
    // A PhysX capsule lies along its local X axis, so a collider along another axis needs an extra
    // turn between its own pose and that of the shape.
    Quaternionf GetLocalRotation() const;
    Vector3f GetGlobalCenter() const;

private:
    // PxCapsuleGeometry wants half the cylinder length: radius 0.5 and cylinder length 3 give a
    // half height of 1.5, and a capsule 4 long from end to end.
    physx::PxCapsuleGeometry Geometry() const;

    float m_Radius;
    float m_Height;
    // An axis index, 0 to 2 once it has passed through SetDirection.
    int m_Direction;
    Vector3f m_Center;
};
