// A behaviour that pushes its game object's Rigidbody every fixed step with a
// world force, a body-space force, a world torque and a body-space torque.
#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class ConstantForce : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce(MemLabelId label, ObjectCreationMode mode);
    ~ConstantForce() override;

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    BehaviourListNode m_FixedUpdateNode;
};
