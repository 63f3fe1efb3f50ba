/*
 * Builds live Box2D joints from stored 2D joint settings and keeps the two in step. Each concrete
 * class fills a joint definition in its Create and passes it to FinalizeCreateJoint, which finds
 * the two bodies and sets m_Joint; Cleanup destroys that joint and clears the pointer. The
 * settings outlive the joint, so m_Joint may be null at any time and code that touches the live
 * joint tests it first. Setters store the value, then either patch the live joint or tear it down
 * and build it again. Angles are stored in degrees and handed to the library in radians.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Joint2D, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(AnchoredJoint2D, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(DistanceJoint2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(SpringJoint2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(HingeJoint2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(SliderJoint2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(WheelJoint2D, kObjectClassSealed)

namespace
{
using Physics2DStoredForm::ClampJoint;
using Physics2DStoredForm::ClampMotor;
constexpr float kMinDistance = Physics2DStoredForm::kMinJointDistance;
constexpr float kMaxJointValue = Physics2DStoredForm::kMaxJointValue;

// NaN comes out as low, because the comparison inside std::max is false for it; infinities land on
// the nearer bound. SetLimits and SetAngle turn NaN away before they call this, so a bad input
// leaves the old setting in place instead of becoming the lower bound.
float JointRangeClamp(float value, float low, float high)
{
    return std::min(high, std::max(low, value));
}

bool FiniteJointAnchor(const Vector2f& v)
{
    return Physics2DStoredForm::FiniteVector(v);
}

// The library does not wake bodies when a joint is created, and sleeping bodies are not solved.
// Without this a new joint between two resting bodies would have no effect until something else
// disturbed them.
void WakeJointBody(b2Body* body)
{
    if (body != nullptr && !body->IsAwake())
        body->SetAwake(true);
}

// Speed and force are accepted or refused together, so a setter never takes half of a motor.
bool FiniteMotor(const JointMotor2D& motor)
{
    return std::isfinite(motor.m_MotorSpeed) && std::isfinite(motor.m_MaximumMotorForce);
}

// The spring of a frequency and damping ratio between two bodies, as the
// library computes it from their masses.
void SpringStiffness(float frequency, float ratio, const b2Body* a, const b2Body* b, float& stiffness, float& damping)
{
    // The stiffness grows with mass and with the square of the frequency. Two bodies of mass 2
    // have a combined mass of 1; at frequency 1 and ratio 0.5 that gives a stiffness of about 39.5
    // and a damping of about 6.28.
    b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
}

// The limit state as reported by the 2.3 library, which kept it per step.
int JointLimitState(bool enabled, float lower, float upper, float value, float slop)
{
    if (!enabled)
        return kJointLimitInactive;
    // This has to come before the two bound tests. With limits 0 and 0 and a value of 0, the lower
    // test would also hold and the state would be reported as lower instead of equal.
    if (std::fabs(upper - lower) < 2.0f * slop)
        return kJointLimitEqual;
    if (value <= lower)
        return kJointLimitLower;
    if (value >= upper)
        return kJointLimitUpper;
    // Strictly between the bounds neither limit is acting, so the answer is the same as for
    // disabled limits. With limits 0 and 1, a value of 0.5 ends here, while 1.2 has already been
    // reported as upper.
    return kJointLimitInactive;
}
}  // namespace

// Version 1 data held the suspension direction as a vector; this turns it into the angle in
// degrees used now. An axis of (0, 1) has an atan2 of pi/2, which becomes 90. Later versions leave
// the suspension untouched.
void Physics2DStoredForm::ReadOldSuspensionAxis(SafeBinaryRead& transfer, JointSuspension2D& suspension)
{
    if (!transfer.IsVersionSmallerOrEqual(1))
        return;
    Vector2f axis(0.0f, 0.0f);
    transfer.Transfer(axis, "m_LocalAxis");
    // A missing or non-finite axis falls back to 90 degrees, which is a vertical suspension. The
    // finite test matters because atan2 would pass a NaN on into the stored angle.
    if (transfer.DidReadLastProperty() && std::isfinite(axis.x) && std::isfinite(axis.y))
        suspension.m_Angle = std::atan2(axis.y, axis.x) * 0.5f / 3.1415927f * 360.0f;
    else
        suspension.m_Angle = 90.0f;
}

// Works in place, so the angle and the motor must already have been read when this is called.
void Physics2DStoredForm::ConvertOldSlider(SafeBinaryRead& transfer, float& angle, JointMotor2D& motor)
{
    // Version 1 measured the axis from y; versions up to 2 stored the motor
    // speed in radians.
    if (transfer.IsVersionSmallerOrEqual(1))
        angle -= 90.0f;
    // Not an alternative to the step above: version 1 data takes both. A version 1 slider with
    // angle 90 and speed 1 comes out with angle 0 and speed of about 57.3.
    if (transfer.IsVersionSmallerOrEqual(2))
        motor.m_MotorSpeed *= kRadiansToDegrees2D;
}

void RegisterClass_Joint2D()
{
    // The only registration here with initialize and cleanup callbacks. The rename set up in
    // InitializeClass is registered for derived types as well, so the concrete joints pass null.
    RegisterInitializeClassCallback(kJoint2DClassID, &Joint2D::RegisterClass, &Joint2D::InitializeClass, nullptr, &Joint2D::CleanupClass);
}

void RegisterClass_AnchoredJoint2D()
{
    RegisterInitializeClassCallback(kAnchoredJoint2DClassID, &AnchoredJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_DistanceJoint2D()
{
    RegisterInitializeClassCallback(kDistanceJoint2DClassID, &DistanceJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SpringJoint2D()
{
    RegisterInitializeClassCallback(kSpringJoint2DClassID, &SpringJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_HingeJoint2D()
{
    RegisterInitializeClassCallback(kHingeJoint2DClassID, &HingeJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SliderJoint2D()
{
    RegisterInitializeClassCallback(kSliderJoint2DClassID, &SliderJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_WheelJoint2D()
{
    RegisterInitializeClassCallback(kWheelJoint2DClassID, &WheelJoint2D::RegisterClass, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Joint2D

void Joint2D::InitializeClass()
{
    // The renames are keyed by the concrete class a field is read under.
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnected", "m_EnableCollision");
}

Joint2D::Joint2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_EnableCollision(false)
{
}

Joint2D::~Joint2D() = default;

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    // Base fields are transferred before a class's own, and each derived Transfer below keeps that
    // order. Moving the call would change the field order of the stored data.
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferJointFields(transfer, m_EnableCollision, m_ConnectedRigidBody);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)

void Joint2D::Reset()
{
    Super::Reset();
    m_EnableCollision = false;
    // An empty reference is a valid setting: FetchBodyB then joins the body to the ground body.
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
}

// The gate for building from this side of the joint only. The state of the connected object is
// tested separately by CheckConnectedBody.
bool Joint2D::CanCreate() const
{
    const Vezod::GameObject* object = GetGameObjectPtr();
    return object != nullptr && object->IsActive() && GetEnabled();
}

// The flag is meant for the Cleanup overrides. With false a hinge or slider carries its reference
// angle over to the new joint; with true the new joint measures the bodies afresh.
void Joint2D::ReCreate(bool destroying)
{
    Cleanup(destroying);
    if (CanCreate())
        Create();
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In other modes nothing is built here and the joint is left to AddToManager. Where it does
    // build, the cleanup comes first so that a joint made from earlier settings is replaced.
    if (mode == 0 || (mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
    {
        Cleanup(false);
        if (CanCreate())
            Create();
    }
}

void Joint2D::Deactivate(Vezod::DeactivateOperation operation)
{
    // Operations 1 and 2 count as teardown for good, which drops a kept reference angle. After any
    // other operation the angle survives, and the next Create uses it again.
    Cleanup(operation == 1 || operation == 2);
    Super::Deactivate(operation);
}

void Joint2D::AddToManager()
{
    // Clearing first makes a repeated call harmless: overwriting m_Joint while it was still set
    // would leave the old joint acting in the world with nothing pointing to it.
    Cleanup(false);
    if (CanCreate())
        Create();
}

void Joint2D::RemoveFromManager()
{
    Cleanup(false);
}

// The flag is unused at this level; HingeJoint2D and SliderJoint2D read it before they call down
// to here. With no live joint this does nothing, so it can be called repeatedly.
void Joint2D::Cleanup(bool)
{
    if (m_Joint == nullptr)
        return;
    b2Joint* joint = m_Joint;
    // Cleared before the joint is destroyed, so nothing that runs during the destruction can reach
    // it through this component.
    m_Joint = nullptr;
    // If the world is already gone its joints went with it, and dropping the pointer is all that
    // is left to do.
    if (g_Physics2DState != nullptr && g_Physics2DState->world != nullptr)
        g_Physics2DState->world->DestroyJoint(joint);
}

void Joint2D::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    // The library takes the collision flag only when a joint is created, so a live joint has to be
    // rebuilt for the change to count.
    Cleanup(false);
    if (CanCreate())
        Create();
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    m_ConnectedRigidBody = body;
    // True, unlike in SetEnableCollision: a reference angle measured against the former body means
    // nothing for the new one, so it is dropped, even if no joint is live.
    Cleanup(true);
    if (CanCreate())
        Create();
}

// Having no connected body is a pass, with connected set to null; the caller then builds against
// the ground. The check fails only when a body is named but its game object is absent or inactive.
bool Joint2D::CheckConnectedBody(Rigidbody2D*& connected) const
{
    connected = m_ConnectedRigidBody;
    if (connected == nullptr)
        return true;
    const Vezod::GameObject* object = connected->GetGameObjectPtr();
    return object != nullptr && object->IsActive();
}

b2Body* Joint2D::FetchBodyA() const
{
    Vezod::Component* component = GetGameObject().QueryComponentExactTypeImplementation(kRigidbody2DClassID);
    if (component == nullptr)
        return nullptr;
    Rigidbody2D& body = *static_cast<Rigidbody2D*>(component);
    // The body is made on demand, so building a joint does not depend on the rigid body component
    // having been set up before it.
    body.Create();
    return body.GetBody();
}

b2Body* Joint2D::FetchBodyB() const
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody)
    {
        connected->Create();
        return connected->GetBody();
    }
    return GetPhysicsGroundBody2D();
}

// Each early return leaves m_Joint as it was, which is null because the callers' paths clean up
// first. Code that follows this call in a Create must therefore cope with a joint that was not
// made.
void Joint2D::FinalizeCreateJoint(b2JointDef& definition)
{
    const Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr || !object->IsActive() || g_Physics2DState == nullptr || g_Physics2DState->world == nullptr)
        return;
    b2Body* bodyA = FetchBodyA();
    if (bodyA == nullptr)
        return;
    b2Body* bodyB = FetchBodyB();
    if (bodyB == nullptr)
        return;
    // This happens when the connected body is the rigid body on the joint's own game object. The
    // library requires two different bodies, so the case is reported and ends before CreateJoint.
    if (bodyA == bodyB)
    {
        const std::string message = "Cannot create 2D joint on '" + std::string(object->GetName()) + "' as it connects to itself.\n";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kWarning, GetInstanceID());
        return;
    }
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = m_EnableCollision;
    // Leads from the library's joint back to this component. It is a raw pointer, so the joint
    // must not outlive the component.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = g_Physics2DState->world->CreateJoint(&definition);
    WakeJointBody(bodyA);
    WakeJointBody(bodyB);
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    // The library wants the inverse of the step, and the step is checked before the division. With
    // a step of 0.02 the factor is 50, so an impulse of 0.2 in that step is reported as a force of
    // 10.
    if (m_Joint == nullptr || !ValidTimeStep(timeStep))
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (m_Joint == nullptr || !ValidTimeStep(timeStep))
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / timeStep);
}

// ---------------------------------------------------------------------------
// AnchoredJoint2D

AnchoredJoint2D::AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode) : Joint2D(label, mode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

AnchoredJoint2D::~AnchoredJoint2D() = default;

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferAnchoredFields(transfer, m_Anchor, m_ConnectedAnchor);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes the fields directly and so bypasses the checks in the setters; the rules are
    // applied to the stored values here. The other CheckConsistency methods follow the same
    // pattern, base class first.
    Physics2DStoredForm::RepairAnchors(m_Anchor, m_ConnectedAnchor);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    // A non-finite anchor would reach the solver as a non-finite arm.
    if (!FiniteJointAnchor(anchor))
        return;
    m_Anchor = anchor;
    // Without a live joint the stored anchor simply waits for the next Create. The false keeps the
    // reference angle, so moving an anchor does not shift the zero angle of a hinge or slider.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    if (!FiniteJointAnchor(anchor))
        return;
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        ReCreate(false);
}

bool AnchoredJoint2D::ReferenceAngle(bool kept, float keptAngle, float& angle) const
{
    if (kept)
    {
        angle = keptAngle;
        return true;
    }
    // Body B first, then body A: each makes sure its rigid body has a body.
    b2Body* bodyB = FetchBodyB();
    b2Body* bodyA = FetchBodyA();
    if (bodyA == nullptr || bodyB == nullptr)
        return false;
    angle = bodyB->GetAngle() - bodyA->GetAngle();
    return true;
}

// Must run before the base Cleanup, which clears m_Joint. When nothing is being destroyed and no
// joint is live, both outputs stay as they are, so a second Cleanup(false) in a row does not lose
// the angle kept by the first.
void AnchoredJoint2D::KeepReferenceAngle(bool destroying, float liveAngle, bool& kept, float& keptAngle) const
{
    // A rebuild keeps the angle of the live joint; a joint torn down for good
    // lets the next one measure the bodies as they are then.
    if (destroying)
    {
        kept = false;
    }
    else if (m_Joint != nullptr)
    {
        keptAngle = liveAngle;
        kept = true;
    }
}

b2Vec2 AnchoredJoint2D::LocalAnchorA() const
{
    const Vector3f scale = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetWorldScaleLossy();
    return b2Vec2(m_Anchor.x * scale.x, m_Anchor.y * scale.y);
}

b2Vec2 AnchoredJoint2D::LocalAnchorB(const Rigidbody2D* connected) const
{
    // The ground body has no transform to take a scale from, so the anchor is used as stored.
    if (connected == nullptr)
        return b2Vec2(m_ConnectedAnchor.x, m_ConnectedAnchor.y);
    const Vector3f scale = connected->GetTransform().GetWorldScaleLossy();
    return b2Vec2(m_ConnectedAnchor.x * scale.x, m_ConnectedAnchor.y * scale.y);
}

// ---------------------------------------------------------------------------
// DistanceJoint2D

DistanceJoint2D::DistanceJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_MaxDistanceOnly(false)
{
}

DistanceJoint2D::~DistanceJoint2D() = default;

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferDistanceFields(transfer, m_Distance, m_MaxDistanceOnly);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairDistance(m_Distance);
}

void DistanceJoint2D::Create()
{
    Rigidbody2D* connected = nullptr;
    // On success connected may still be null, meaning the ground; LocalAnchorB accepts that.
    if (!CanCreate() || !CheckConnectedBody(connected))
        return;
    // The library has no rope joint: a distance joint without a spring and
    // with only its longest length set is one.
    const float distance = ClampJoint(m_Distance, kMinDistance, kMaxJointValue);
    b2DistanceJointDef definition;
    definition.localAnchorA = LocalAnchorA();
    definition.localAnchorB = LocalAnchorB(connected);
    definition.length = distance;
    // With a distance of 3 the allowed range is 0 to 3 for a rope and 3 to 3 for a rigid rod. The
    // mode lives entirely in this lower end.
    definition.minLength = m_MaxDistanceOnly ? 0.0f : distance;
    definition.maxLength = distance;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    FinalizeCreateJoint(definition);
}

void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJoint(distance, kMinDistance, kMaxJointValue);
    if (m_Joint == nullptr)
        return;
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(m_Joint);
    if (m_MaxDistanceOnly)
    {
        // The lower end was built at 0 in this mode, so only the upper end has to follow.
        joint->SetLength(m_Distance);
        joint->SetMaxLength(m_Distance);
        return;
    }
    // Rigid: both ends of the range move to the length, in the order the
    // library's clamps allow.
    joint->SetLength(m_Distance);
    // The library holds the minimum at or below the current maximum and the maximum at or above
    // the current minimum. Growing from 2 to 5, a minimum set first would be held at 2, so the
    // maximum goes first. Shrinking from 5 to 2, a maximum set first would be held at 5, so the
    // minimum goes first.
    if (m_Distance > joint->GetMaxLength())
    {
        joint->SetMaxLength(m_Distance);
        joint->SetMinLength(m_Distance);
    }
    else
    {
        joint->SetMinLength(m_Distance);
        joint->SetMaxLength(m_Distance);
    }
}

void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    // An unchanged value returns early and spares a live joint the rebuild.
    if (maxOnly == m_MaxDistanceOnly)
        return;
    m_MaxDistanceOnly = maxOnly;
    if (m_Joint != nullptr)
        ReCreate(false);
}

void DistanceJoint2D::AutoCalculateDistance()
{
    // This default stays when there is no connected body, since there is no second transform to
    // measure to.
    m_Distance = 1.0f;
    Rigidbody2D* connected = GetConnectedBody();
    if (connected == nullptr)
        return;
    const Vector2f& anchor = GetAnchor();
    const Vector2f& connectedAnchor = GetConnectedAnchor();
    const Vector3f a = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformPoint(Vector3f(anchor.x, anchor.y, 0.0f));
    const Vector3f b = connected->GetTransform().TransformPoint(Vector3f(connectedAnchor.x, connectedAnchor.y, 0.0f));
    // The distance is taken between the anchors in world space with z ignored: (1, 2) and (4, 6)
    // give 5. Only the field is written; the value is clamped when Create uses it.
    m_Distance = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// ---------------------------------------------------------------------------
// SpringJoint2D

SpringJoint2D::SpringJoint2D(MemLabelId label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_DampingRatio(0.0f), m_Frequency(1.0f)
{
}

SpringJoint2D::~SpringJoint2D() = default;

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferSpringFields(transfer, m_Distance, m_DampingRatio, m_Frequency);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairSpring(m_Distance, m_DampingRatio, m_Frequency);
}

void SpringJoint2D::Create()
{
    Rigidbody2D* connected = nullptr;
    if (!CanCreate() || !CheckConnectedBody(connected))
        return;
    b2DistanceJointDef definition;
    definition.localAnchorA = LocalAnchorA();
    definition.localAnchorB = LocalAnchorB(connected);
    definition.length = ClampJoint(m_Distance, kMinDistance, kMaxJointValue);
    definition.minLength = definition.length;
    definition.maxLength = definition.length;
    FinalizeCreateJoint(definition);
    // Has to follow FinalizeCreateJoint: the spring is computed from the masses of the joint's two
    // bodies, which are known only once the joint exists. Until then equal minimum and maximum
    // lengths make the joint rigid.
    ApplySpring();
}

// Derives the live spring from the stored fields alone, so it can be called again after any
// change. It does nothing if the joint was not built.
void SpringJoint2D::ApplySpring()
{
    if (m_Joint == nullptr)
        return;
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(m_Joint);
    const float frequency = ClampJoint(m_Frequency, 0.0f, kMaxJointValue);
    const float ratio = ClampJoint(m_DampingRatio, 0.0f, 1.0f);
    if (frequency == 0.0f)
    {
        // No spring: as rigid as a distance joint.
        joint->SetStiffness(0.0f);
        joint->SetDamping(0.0f);
        joint->SetMinLength(joint->GetLength());
        joint->SetMaxLength(joint->GetLength());
        return;
    }
    // The library's spring takes the bodies' masses, not the effective mass
    // along the joint, so it is computed again whenever a mass changes.
    float stiffness = 0.0f, damping = 0.0f;
    SpringStiffness(frequency, ratio, joint->GetBodyA(), joint->GetBodyB(), stiffness, damping);
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
    // Opening the range is what lets the spring act. While the minimum and maximum are equal the
    // library solves the length as rigid and ignores the stiffness.
    joint->SetMaxLength(FLT_MAX);
    joint->SetMinLength(0.0f);
}

// Keeps the frequency true to its setting: if both masses double, the stiffness must double as
// well, or the spring would swing more slowly than asked.
void SpringJoint2D::BodyMassChanged()
{
    ApplySpring();
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJoint(distance, kMinDistance, kMaxJointValue);
    if (m_Joint == nullptr)
        return;
    static_cast<b2DistanceJoint*>(m_Joint)->SetLength(m_Distance);
    if (m_Frequency == 0.0f)
        ApplySpring();
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJoint(ratio, 0.0f, 1.0f);
    ApplySpring();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJoint(frequency, 0.0f, kMaxJointValue);
    // Crossing zero switches between the rigid and the springy form on the live joint, with no
    // rebuild.
    ApplySpring();
}

// ---------------------------------------------------------------------------
// HingeJoint2D

HingeJoint2D::HingeJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_UseMotor(false), m_UseLimits(false)
{
}

HingeJoint2D::~HingeJoint2D() = default;

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferHingeFields(transfer, m_UseMotor, m_Motor, m_UseLimits, m_AngleLimits);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairHinge(m_Motor, m_AngleLimits);
}

void HingeJoint2D::Create()
{
    Rigidbody2D* connected = nullptr;
    if (!CanCreate() || !CheckConnectedBody(connected))
        return;
    float referenceAngle = 0.0f;
    // Failing here leaves the component without a joint. The settings are untouched, so a later
    // Create can try again.
    if (!ReferenceAngle(m_HasReferenceAngle, m_ReferenceAngle, referenceAngle))
        return;
    const JointMotor2D motor = ClampMotor(m_Motor);
    const float lower = m_AngleLimits.m_LowerAngle * kDegreesToRadians2D, upper = m_AngleLimits.m_UpperAngle * kDegreesToRadians2D;
    b2RevoluteJointDef definition;
    definition.localAnchorA = LocalAnchorA();
    definition.localAnchorB = LocalAnchorB(connected);
    definition.referenceAngle = referenceAngle;
    definition.enableLimit = m_UseLimits;
    // The stored limits may be in either order. Stored as 30 and -10 degrees, they reach the
    // library as about -0.175 and 0.524 radians.
    definition.lowerAngle = std::min(lower, upper);
    definition.upperAngle = std::max(lower, upper);
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = motor.m_MotorSpeed * kDegreesToRadians2D;
    // Only the speed is converted from degrees; the maximum force field is used directly as a
    // torque.
    definition.maxMotorTorque = motor.m_MaximumMotorForce;
    FinalizeCreateJoint(definition);
}

void HingeJoint2D::Cleanup(bool destroying)
{
    // The live angle is read before the base class destroys the joint. The null test is needed
    // because the argument is evaluated even when there is no joint.
    KeepReferenceAngle(destroying, m_Joint != nullptr ? Revolute()->GetReferenceAngle() : 0.0f, m_HasReferenceAngle, m_ReferenceAngle);
    Super::Cleanup(destroying);
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        Revolute()->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        Revolute()->EnableLimit(use);
}

// Setting a motor also switches it on; a caller that wants it configured but idle must call
// SetUseMotor(false) afterwards. A refused motor changes nothing, including that switch. A speed
// of 90 degrees per second reaches the library as about 1.571 radians per second.
void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!FiniteMotor(motor))
        return;
    m_Motor = ClampMotor(motor);
    m_UseMotor = true;
    if (m_Joint == nullptr)
        return;
    Revolute()->EnableMotor(true);
    Revolute()->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians2D);
    Revolute()->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    // The library asserts the limits are ordered; NaN is never ordered.
    if (!std::isfinite(limits.m_LowerAngle) || !std::isfinite(limits.m_UpperAngle))
        return;
    // The fields keep the caller's order even when it is reversed. Only the values handed to the
    // live joint are sorted, as they are in Create.
    m_AngleLimits.m_LowerAngle = JointRangeClamp(limits.m_LowerAngle, -kMaxJointValue, kMaxJointValue);
    m_AngleLimits.m_UpperAngle = JointRangeClamp(limits.m_UpperAngle, -kMaxJointValue, kMaxJointValue);
    m_UseLimits = true;
    if (m_Joint == nullptr)
        return;
    const float lower = m_AngleLimits.m_LowerAngle * kDegreesToRadians2D, upper = m_AngleLimits.m_UpperAngle * kDegreesToRadians2D;
    Revolute()->EnableLimit(true);
    Revolute()->SetLimits(std::min(lower, upper), std::max(lower, upper));
}

int HingeJoint2D::GetLimitState() const
{
    if (m_Joint == nullptr)
        return kJointLimitInactive;
    const b2RevoluteJoint& joint = *Revolute();
    // Everything compared here is in radians, the unit of the angular slop. That slop is 2
    // degrees, so limits less than 4 degrees apart, such as 10 and 13, are reported as equal.
    return JointLimitState(joint.IsLimitEnabled(), joint.GetLowerLimit(), joint.GetUpperLimit(), joint.GetJointAngle(), b2_angularSlop);
}

// Reads the live joint only: without one the result is 0, even while an angle is being kept for
// the next build.
float HingeJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? Revolute()->GetReferenceAngle() * kRadiansToDegrees2D : 0.0f;
}

float HingeJoint2D::GetJointAngle() const
{
    return m_Joint != nullptr ? Revolute()->GetJointAngle() * kRadiansToDegrees2D : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? Revolute()->GetJointSpeed() * kRadiansToDegrees2D : 0.0f;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    if (m_Joint == nullptr || !ValidTimeStep(timeStep))
        return 0.0f;
    return Revolute()->GetMotorTorque(1.0f / timeStep);
}

// ---------------------------------------------------------------------------
// SliderJoint2D

SliderJoint2D::SliderJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_Angle(0.0f), m_UseMotor(false), m_UseLimits(false)
{
}

SliderJoint2D::~SliderJoint2D() = default;

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferSliderFields(transfer, m_Angle, m_UseMotor, m_Motor, m_UseLimits, m_TranslationLimits);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairSlider(m_Angle, m_Motor, m_TranslationLimits);
}

void SliderJoint2D::Create()
{
    Rigidbody2D* connected = nullptr;
    if (!CanCreate() || !CheckConnectedBody(connected))
        return;
    float referenceAngle = 0.0f;
    if (!ReferenceAngle(m_HasReferenceAngle, m_ReferenceAngle, referenceAngle))
        return;
    const JointMotor2D motor = ClampMotor(m_Motor);
    const float a = ClampJoint(m_Angle, -kMaxJointValue, kMaxJointValue) * kDegreesToRadians2D;
    const float lower = m_TranslationLimits.m_LowerTranslation, upper = m_TranslationLimits.m_UpperTranslation;
    b2PrismaticJointDef definition;
    definition.localAnchorA = LocalAnchorA();
    definition.localAnchorB = LocalAnchorB(connected);
    // The cosine and sine give a unit axis in the space of body A: 0 degrees slides along x, and
    // 90 degrees along y.
    definition.localAxisA.Set(std::cos(a), std::sin(a));
    definition.referenceAngle = referenceAngle;
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation = std::min(lower, upper);
    definition.upperTranslation = std::max(lower, upper);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = motor.m_MaximumMotorForce;
    // A slider's motor speed is linear, so unlike the hinge's it is passed on without conversion
    // from degrees.
    definition.motorSpeed = motor.m_MotorSpeed;
    FinalizeCreateJoint(definition);
}

void SliderJoint2D::Cleanup(bool destroying)
{
    // As with the hinge, the angle has to be taken while the joint still exists.
    KeepReferenceAngle(destroying, m_Joint != nullptr ? Prismatic()->GetReferenceAngle() : 0.0f, m_HasReferenceAngle, m_ReferenceAngle);
    Super::Cleanup(destroying);
}

void SliderJoint2D::SetAngle(float angle)
{
    // Only NaN is refused. An infinite angle passes and is clamped to the largest allowed value.
    if (std::isnan(angle))
        return;
    m_Angle = JointRangeClamp(angle, -kMaxJointValue, kMaxJointValue);
    // True here, unlike for an anchor change: the reference angle is dropped and measured again
    // from the bodies as they stand.
    if (m_Joint != nullptr)
        ReCreate(true);
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        Prismatic()->EnableMotor(use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        Prismatic()->EnableLimit(use);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!FiniteMotor(motor))
        return;
    m_Motor = ClampMotor(motor);
    m_UseMotor = true;
    if (m_Joint == nullptr)
        return;
    Prismatic()->EnableMotor(true);
    Prismatic()->SetMotorSpeed(m_Motor.m_MotorSpeed);
    Prismatic()->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    if (!std::isfinite(limits.m_LowerTranslation) || !std::isfinite(limits.m_UpperTranslation))
        return;
    m_TranslationLimits.m_LowerTranslation = JointRangeClamp(limits.m_LowerTranslation, -kMaxJointValue, kMaxJointValue);
    // A reversed pair is not swapped as in the hinge: the upper limit is raised to the lower one.
    // Limits of 5 and 2 are stored as 5 and 5, so the pair can go to the library without sorting.
    m_TranslationLimits.m_UpperTranslation =
        std::max(m_TranslationLimits.m_LowerTranslation, JointRangeClamp(limits.m_UpperTranslation, -kMaxJointValue, kMaxJointValue));
    m_UseLimits = true;
    if (m_Joint == nullptr)
        return;
    Prismatic()->EnableLimit(true);
    Prismatic()->SetLimits(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
}

int SliderJoint2D::GetLimitState() const
{
    if (m_Joint == nullptr)
        return kJointLimitInactive;
    const b2PrismaticJoint& joint = *Prismatic();
    // Compared in units of length, hence the linear slop where the hinge uses the angular one.
    return JointLimitState(joint.IsLimitEnabled(), joint.GetLowerLimit(), joint.GetUpperLimit(), joint.GetJointTranslation(), b2_linearSlop);
}

float SliderJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? Prismatic()->GetReferenceAngle() * kRadiansToDegrees2D : 0.0f;
}

float SliderJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? Prismatic()->GetJointTranslation() : 0.0f;
}

float SliderJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? Prismatic()->GetJointSpeed() : 0.0f;
}

float SliderJoint2D::GetMotorForce(float timeStep) const
{
    if (m_Joint == nullptr || !ValidTimeStep(timeStep))
        return 0.0f;
    return Prismatic()->GetMotorForce(1.0f / timeStep);
}

// ---------------------------------------------------------------------------
// WheelJoint2D

WheelJoint2D::WheelJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_UseMotor(false)
{
}

WheelJoint2D::~WheelJoint2D() = default;

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferWheelFields(transfer, m_Suspension, m_UseMotor, m_Motor);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    Physics2DStoredForm::RepairWheel(m_Suspension, m_Motor);
}

void WheelJoint2D::Create()
{
    // A wheel needs a connected rigid body; it is never put on the world.
    Rigidbody2D* connected = nullptr;
    if (!CanCreate() || !CheckConnectedBody(connected) || connected == nullptr)
        return;
    // Degrees to radians, the reverse of the conversion in ReadOldSuspensionAxis: 90 becomes pi/2
    // and the axis points along y.
    const float a = ClampJoint(m_Suspension.m_Angle, -kMaxJointValue, kMaxJointValue) / 360.0f * 2.0f * 3.1415927f;
    const JointMotor2D motor = ClampMotor(m_Motor);
    b2WheelJointDef definition;
    definition.localAnchorA = LocalAnchorA();
    definition.localAnchorB = LocalAnchorB(connected);
    definition.localAxisA.Set(std::cos(a), std::sin(a));
    // With no travel limit, the spring set in ApplySuspension is what holds the wheel along the
    // axis.
    definition.enableLimit = false;
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = motor.m_MaximumMotorForce;
    definition.motorSpeed = motor.m_MotorSpeed * kDegreesToRadians2D;
    FinalizeCreateJoint(definition);
    ApplySuspension();
}

void WheelJoint2D::ApplySuspension()
{
    if (m_Joint == nullptr)
        return;
    // Clamped on the way in: a damping ratio above 1 or a negative frequency
    // from a script would make the spring unstable.
    const float frequency = ClampJoint(m_Suspension.m_Frequency, 0.0f, kMaxJointValue);
    const float ratio = ClampJoint(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    float stiffness = 0.0f, damping = 0.0f;
    // A frequency of 0 leaves stiffness and damping at 0, so the wheel moves freely along its
    // axis. This is the opposite of SpringJoint2D, where 0 means rigid.
    if (frequency > 0.0f)
        SpringStiffness(frequency, ratio, m_Joint->GetBodyA(), m_Joint->GetBodyB(), stiffness, damping);
    Wheel()->SetStiffness(stiffness);
    Wheel()->SetDamping(damping);
}

void WheelJoint2D::ApplyMotor()
{
    if (m_Joint == nullptr)
        return;
    // The clamp is needed on each use because SetMotor stores this joint's motor as given. The
    // field keeps the caller's numbers, and only this copy is limited.
    const JointMotor2D motor = ClampMotor(m_Motor);
    Wheel()->EnableMotor(m_UseMotor);
    Wheel()->SetMotorSpeed(motor.m_MotorSpeed * kDegreesToRadians2D);
    Wheel()->SetMaxMotorTorque(motor.m_MaximumMotorForce);
}

void WheelJoint2D::BodyMassChanged()
{
    // The spring constants depend on the body masses, so a mass change makes the current ones
    // stale.
    ApplySuspension();
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    // The library fixes the wheel's axis at creation, so a new suspension angle needs a rebuild.
    // The frequency and damping ratio are applied again on the way, through Create.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        Wheel()->EnableMotor(use);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    if (!FiniteMotor(motor))
        return;
    m_Motor = motor;
    m_UseMotor = true;
    // Pushes the switch as well as the speed and torque, so a motor that was off starts with the
    // new values.
    ApplyMotor();
}

float WheelJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? Wheel()->GetJointTranslation() : 0.0f;
}

float WheelJoint2D::GetJointSpeed() const
{
    // This is the spin of the wheel in degrees per second, not the rate of the travel that
    // GetJointTranslation reports.
    return m_Joint != nullptr ? Wheel()->GetJointAngularSpeed() * kRadiansToDegrees2D : 0.0f;
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    if (m_Joint == nullptr || !ValidTimeStep(timeStep))
        return 0.0f;
    return Wheel()->GetMotorTorque(1.0f / timeStep);
}
