// The surface of 2D colliders: a friction coefficient and a bounciness. The
// values reach fixtures when their collider is built or given a material.
#pragma once

#include "Runtime/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMaxValue = 100000.0f;

    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    void SetFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);

private:
    float m_Friction;
    float m_Bounciness;
};
