// The character controller: a collider that moves its game object as an
// upright capsule through the kit's capsule controller, sliding along walls,
// climbing steps and walkable slopes, never pushed by the simulation. Every
// collider a move touches is reported to the object's scripts with
// "OnControllerColliderHit". Main thread only.
#pragma once

#include "Runtime/Physics3D/Collider.h"

struct RootMotionData;

// The moves' pre-filter: never the controller's own shape, nor shapes of
// layers that do not collide with it, ignored pairs, or colliders on the
// controller's own object and its descendants.
class ControllerContactFilter : public physx::PxQueryFilterCallback
{
public:
    explicit ControllerContactFilter(const physx::PxShape* shape = nullptr) : m_Shape(shape) {}
    void setCharacterControllerShape(const physx::PxShape* shape) { m_Shape = shape; }
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& queryFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override
    {
        return physx::PxQueryHitType::eBLOCK;
    }

private:
    const physx::PxShape* m_Shape;
};

class CharacterController : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CharacterController(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass() {}
    // The process-wide controller manager, tied to the physics scene.
    static void CreateControllerManager();
    static void CleanupControllerManager();
    static void UpdateControllerManager();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void SetIsTrigger(bool trigger) override;
    ColliderBounds GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;

    // Answers the collision flags (1 sides, 2 above, 4 below); 0 without a
    // controller or for a non-finite displacement.
    int Move(const Vector3f& displacement);
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float limit);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    void ApplyRootMotionBuiltin(RootMotionData* data);
    bool ArePropertiesValidExplainErrors() const;

    // (scaled radius, scaled cylinder height) from the lossy world scale.
    Vector3f GetGlobalExtents() const;
    Vector3f GetWorldCenterPosition() const;
    physx::PxCapsuleController* GetController() const;

private:
    // The controller, unless the manager that made it is gone (a new scene).
    physx::PxCapsuleController* LiveController();
    void ApplyScale();

    physx::PxCapsuleController* m_Controller = nullptr;
    unsigned m_ControllerGeneration = 0;
    // The centre the controller was made with: the write-back places the
    // transform by it, whatever a hit handler has set since.
    Vector3f m_ControllerCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Moves in progress (hit handlers may move again). A rebuild asked for
    // meanwhile waits for the outermost move's write-back, which still reads
    // the controller that moved.
    int m_MoveDepth = 0;
    bool m_RebuildAfterMove = false;
    void RebuildOrDefer();
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_LastSimpleMoveVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    int m_CollisionFlags = 0;
    double m_LastMoveTime = 0.0;
};
