/*
 * Pushes the Rigidbody of the same game object with four stored vectors on every FixedUpdate call.
 * AddToManager links m_FixedUpdateNode into the fixed behaviour manager and RemoveFromManager
 * unlinks it. The body is looked up afresh in each call and never kept, so it may be added,
 * replaced or removed between steps.
 */
#include "Runtime/Physics3D/ConstantForce.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics3D/Rigidbody.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ConstantForce, kObjectClassFlagsNone)

void RegisterClass_ConstantForce()
{
    RegisterInitializeClassCallback(kConstantForceClassID, &ConstantForce::RegisterClass, nullptr, nullptr, nullptr);
}

ConstantForce::ConstantForce(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Force(0.0f, 0.0f, 0.0f),
      m_RelativeForce(0.0f, 0.0f, 0.0f),
      m_Torque(0.0f, 0.0f, 0.0f),
      m_RelativeTorque(0.0f, 0.0f, 0.0f),
      m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // Unlinks the node before its memory goes, so that no list is left pointing into a destroyed
    // component.
    m_FixedUpdateNode.RemoveFromList();
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // The lookup is by exact class, and without a body each call logs the error again and applies
    // nothing.
    Rigidbody* body = static_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(kRigidbodyClassID));
    if (body == nullptr)
    {
        DebugStringToFile("ConstantForce requires a Rigidbody component, but non is present.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // The vectors go out as they are, with no scaling by the step length here; all four use the
    // plain force mode.
    body->AddForce(m_Force, kForceModeForce);
    body->AddRelativeForce(m_RelativeForce, kForceModeForce);
    body->AddTorque(m_Torque, kForceModeForce);
    body->AddRelativeTorque(m_RelativeTorque, kForceModeForce);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}
