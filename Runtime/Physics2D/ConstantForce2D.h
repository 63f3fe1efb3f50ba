// The 2D components that act once per fixed step before the 2D step, and the
// constant force: a world force, a body-space force and a torque added to the
// game object's own 2D rigid body every fixed step.
#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

class PhysicsUpdateBehaviour2D : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour)

public:
    PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsUpdateBehaviour2D() override;

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    BehaviourListNode m_FixedUpdateNode;
};

class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    VEZOD_DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce2D(MemLabelId label, ObjectCreationMode mode);
    ~ConstantForce2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    const Vector2f& GetForce() const { return m_Force; }
    const Vector2f& GetRelativeForce() const { return m_RelativeForce; }
    float GetTorque() const { return m_Torque; }
    // Values that are not finite are refused: pushed every step, they would
    // reset the body to the origin every step.
    void SetForce(const Vector2f& force);
    void SetRelativeForce(const Vector2f& force);
    // Degrees; turned into radians before it reaches the body.
    void SetTorque(float torque);

private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};
