/*
 * Pushes a game object's own 2D rigidbody with a constant force and torque.
 * PhysicsUpdateBehaviour2D enters a behaviour into the fixed behaviour manager through its own
 * list node, and ConstantForce2D, listed that way, applies its three values in FixedUpdate. Values
 * come in through the setters, which refuse non-finite numbers, or through Transfer, which hands
 * over the fields directly and leaves their repair to CheckConsistency.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics2D/Physics2DStoredForm.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PhysicsUpdateBehaviour2D, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(ConstantForce2D, kObjectClassSealed)

namespace
{
constexpr float kTorqueDegreesToRadians = 0.0174532924f;

bool FiniteForce(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

void RegisterClass_PhysicsUpdateBehaviour2D()
{
    RegisterInitializeClassCallback(kPhysicsUpdateBehaviour2DClassID, &PhysicsUpdateBehaviour2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_ConstantForce2D()
{
    RegisterInitializeClassCallback(kConstantForce2DClassID, &ConstantForce2D::RegisterClass, nullptr, nullptr, nullptr);
}

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedUpdateNode(this)
{
}

PhysicsUpdateBehaviour2D::~PhysicsUpdateBehaviour2D()
{
    // The node is a member and dies with this object; a list still holding it would point into
    // freed memory.
    m_FixedUpdateNode.RemoveFromList();
}

void PhysicsUpdateBehaviour2D::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

ConstantForce2D::ConstantForce2D(MemLabelId label, ObjectCreationMode mode)
    : PhysicsUpdateBehaviour2D(label, mode), m_Force(0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f), m_Torque(0.0f)
{
}

ConstantForce2D::~ConstantForce2D() = default;

template<class TransferFunction>
void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferConstantForceFields(transfer, m_Force, m_RelativeForce, m_Torque);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)

void ConstantForce2D::Reset()
{
    Super::Reset();
    m_Force = Vector2f(0.0f, 0.0f);
    m_RelativeForce = Vector2f(0.0f, 0.0f);
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairConstantForce(m_Force, m_RelativeForce, m_Torque);
}

void ConstantForce2D::SetForce(const Vector2f& force)
{
    // One bad component refuses the whole vector: (1, NaN) leaves the earlier force in place, both
    // x and y.
    if (FiniteForce(force))
        m_Force = force;
}

void ConstantForce2D::SetRelativeForce(const Vector2f& force)
{
    if (FiniteForce(force))
        m_RelativeForce = force;
}

void ConstantForce2D::SetTorque(float torque)
{
    if (std::isfinite(torque))
        m_Torque = torque;
}

void ConstantForce2D::FixedUpdate()
{
    // Only a rigid body on this very object (not a parent's, not a subclass).
    Vezod::Component* component = GetGameObject().QueryComponentExactTypeImplementation(kRigidbody2DClassID);
    if (component == nullptr)
        return;
    // The exact-type query above is what makes this static cast valid. The body is looked up again
    // in every step, so one added or removed later is noticed.
    Rigidbody2D& body = *static_cast<Rigidbody2D*>(component);
    body.AddForce(m_Force, 0);
    body.AddRelativeForce(m_RelativeForce, 0);
    // The field is in degrees: 90 becomes 90 * 0.0174532924, about 1.5708 radians.
    body.AddTorque(m_Torque * kTorqueDegreesToRadians, 0);
}
