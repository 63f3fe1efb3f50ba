// The component that makes its game object a simulated 2D body: it owns one
// Box2D body while its game object is active, builds it from its stored fields,
// forwards field changes to it, follows outside moves of its Transform and
// realises its position constraints with hidden joints to the ground body.
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics2D/RigidbodyMovementState2D.h"

class Collider2D;
class Transform;
struct RootMotionData;

enum RigidbodyInterpolation2D
{
    kRigidbodyInterpolation2DNone = 0,
    kRigidbodyInterpolation2DInterpolate = 1,
    kRigidbodyInterpolation2DExtrapolate = 2
};

enum RigidbodySleepMode2D
{
    kRigidbodySleepMode2DNeverSleep = 0,
    kRigidbodySleepMode2DStartAwake = 1,
    kRigidbodySleepMode2DStartAsleep = 2
};

class Rigidbody2D : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Rigidbody2D, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum RigidbodyConstraints
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };
    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxMass = 1000000.0f;

    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    // The body's life cycle.
    void Create();
    // operation: the deactivation's (0 the object deactivated, 1 this component
    // destroyed, 2 the whole game object destroyed).
    void Cleanup(int operation);
    b2Body* GetBody() const { return m_Body; }

    void TransformChanged(int mask);
    // Every joint component on the body builds its joint again.
    void RecreateJoints();
    void UpdateConstraints(bool removeOnly);
    // The mass rule: the body's mass is m_Mass; non-trigger fixtures place the
    // centre of mass and shape the inertia. Runs after every library call that
    // recomputes the mass data itself, then re-anchors the constraints.
    void ResetMassData();
    void CorrectBodyState();
    int GetAttachedColliders(std::vector<Collider2D*>& out) const;
    // The rigid body that owns the shapes of colliders on the object.
    static Rigidbody2D* FindRigidbody(const Vezod::GameObject* gameObject, const Rigidbody2D* ignore);
    void InformCollidersOfNewBody();

    // Stored fields.
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    int GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) != 0; }
    void SetFreezeRotation(bool freeze);

    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetCenterOfMass() const;
    Vector2f GetWorldCenterOfMass() const;
    void SetInertia(float inertia);
    float GetInertia() const;
    void SetSimulated(bool simulated);
    bool GetSimulated() const;
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }

    // Velocities (angular in degrees per second at this interface); a pending
    // move answers the velocity it saved.
    Vector2f GetVelocity() const;
    float GetAngularVelocityRadians() const;

    // The motion interface (angles in degrees, angular velocities in degrees
    // per second). Non-finite targets, forces and torques change nothing: the
    // library would otherwise carry them into the pose.
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    // mode: 0 a force accumulated until the step, anything else an impulse.
    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode);
    void AddTorque(float torque, int mode);
    void SetSleeping(bool sleeping);
    Vector2f GetPoint(const Vector2f& worldPoint) const;
    Vector2f GetRelativePoint(const Vector2f& bodyPoint) const;
    Vector2f GetVector(const Vector2f& worldVector) const;
    Vector2f GetRelativeVector(const Vector2f& bodyVector) const;
    Vector2f GetPointVelocity(const Vector2f& worldPoint) const;
    Vector2f GetRelativePointVelocity(const Vector2f& bodyPoint) const;
    void ApplyRootMotionBuiltin(RootMotionData* data);

    RigidbodyMovementState2D& GetMovementState() { return m_MovementState; }
    const RigidbodyMovementState2D& GetMovementState() const { return m_MovementState; }
    b2Joint* GetFreezePositionXJoint() const { return m_FreezePositionXJoint; }
    b2Joint* GetFreezePositionYJoint() const { return m_FreezePositionYJoint; }
    Transform& GetTransform() const;

    // The manager's place for the body (its depth list and index there).
    int m_DepthListIndex = -1;

private:
    void ApplyMassData();
    void ApplyFields();
    b2Joint* MakeFreezeJoint(const b2Vec2& axis);

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int m_Constraints;

    b2Body* m_Body = nullptr;
    b2Joint* m_FreezePositionXJoint = nullptr;
    b2Joint* m_FreezePositionYJoint = nullptr;
    Vector2f m_CustomCenterOfMass = Vector2f(0.0f, 0.0f);
    float m_CustomInertia = 1.0f;
    bool m_UseCustomCenterOfMass = false;
    bool m_UseCustomInertia = false;
    RigidbodyMovementState2D m_MovementState;
};

// The z angle of a rotation: 2·atan2(q.z, q.w).
float ZAngleOf(const Quaternionf& rotation);
