// The joint base: the connected body, anchors and axis turned into the kit's
// two local frames, the shared half of creation, clean-up and the break
// settings; and the fixed joint, which adds nothing but its own creation.
#include "Runtime/Physics3D/Joint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/JointTransfer.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

// Keeps one kit joint in step with the component's fields. A subclass's Create makes m_Joint if
// there is none, then FinalizeCreate pushes the settings, sees to the actors on both sides and has
// SetupAxes write the two local frames. Setters store their field first, then pass it to a live
// m_Joint or call ApplySetupAxesToDesc with flag bits: 1 for the frames' rotations, 2 for their
// positions. Cleanup releases the joint and clears the state, so Create can follow it again.
float JointDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.14159274f;
}

namespace
{
// Needs a component that has a game object, which is why callers test GetGameObjectPtr on the
// connected body first.
Transform& TransformOfComponent(const Vezod::Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().QueryComponentTransform());
}

// The rotation whose matrix has the columns a, n and a × n, normalised.
physx::PxQuat RotationFromColumns(const Vector3f& a, const Vector3f& n)
{
    // The third column completes a right-handed basis, so a and n must be perpendicular unit
    // vectors, as CalculateGlobalHingeSpace prepares them. With a = (1, 0, 0) and n = (0, 1, 0), c
    // is (0, 0, 1), the trace is 3, s is 2 and the result is (0, 0, 0, 1).
    const Vector3f c = Cross(a, n);
    const float m00 = a.x, m10 = a.y, m20 = a.z;
    const float m01 = n.x, m11 = n.y, m21 = n.z;
    const float m02 = c.x, m12 = c.y, m22 = c.z;
    physx::PxQuat q;
    const float trace = m00 + m11 + m22;
    // Each branch solves first for a quaternion component that is large enough to divide by; for a
    // proper rotation s is then at least 1, apart from rounding. A half turn about x has the
    // diagonal 1, -1, -1 and the trace -1, where the first formula would divide by zero; the
    // second gives s = 2 and (1, 0, 0, 0).
    if (trace >= 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        const float h = 0.5f / s;
        q = physx::PxQuat((m21 - m12) * h, (m02 - m20) * h, (m10 - m01) * h, 0.5f * s);
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        const float s = std::sqrt(m00 - m11 - m22 + 1.0f);
        const float h = 0.5f / s;
        q = physx::PxQuat(0.5f * s, (m01 + m10) * h, (m20 + m02) * h, (m21 - m12) * h);
    }
    else if (m11 >= m22)
    {
        const float s = std::sqrt(m11 - m00 - m22 + 1.0f);
        const float h = 0.5f / s;
        q = physx::PxQuat((m01 + m10) * h, 0.5f * s, (m12 + m21) * h, (m02 - m20) * h);
    }
    else
    {
        const float s = std::sqrt(m22 - m00 - m11 + 1.0f);
        const float h = 0.5f / s;
        q = physx::PxQuat((m20 + m02) * h, (m12 + m21) * h, 0.5f * s, (m10 - m01) * h);
    }
    // Takes out rounding error. A length of zero or NaN fails the comparison and gives a default
    // quaternion instead of a division.
    const float length = std::sqrt(q.magnitudeSquared());
    return length > 0.0f ? physx::PxQuat(q.x / length, q.y / length, q.z / length, q.w / length) : physx::PxQuat();
}
}  // namespace

namespace Vezod
{
VEZOD_IMPLEMENT_OBJECT_CLASS(Joint, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(FixedJoint, kObjectClassSealed)

Joint::Joint(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Anchor(0.0f, 0.0f, 0.0f),
      m_ConnectedAnchor(0.0f, 0.0f, 0.0f),
      m_Axis(1.0f, 0.0f, 0.0f),
      m_BreakForce(INFINITY),
      m_BreakTorque(INFINITY)
{
}

Joint::~Joint() = default;

// Turns an infinite limit into the largest finite float, for the kit's break settings. NaN fails
// the comparison too and becomes that same value, while finite values pass unchanged.
float Joint::ToNovodexInfinity(float value)
{
    return value < INFINITY ? value : 3.4028235e38f;
}

Rigidbody* Joint::GetOwnBody() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(kRigidbodyClassID));
}

// An inactive connected body counts as none here, so FinalizeCreate ties that side of the joint to
// the world until the body is active and Create runs again.
Rigidbody* Joint::GetActiveConnectedBody() const
{
    Rigidbody* body = m_ConnectedBody;
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
        return nullptr;
    return body;
}

physx::PxRigidActor* Joint::OwnActor() const
{
    Rigidbody* body = GetOwnBody();
    return body != nullptr ? body->GetActor() : nullptr;
}

// Unlike GetActiveConnectedBody this doesn't ask whether the body is active. FinalizeCreate
// compares the joint's actors with the active body's and rebinds them if they differ.
physx::PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = m_ConnectedBody;
    return body != nullptr ? body->GetActor() : nullptr;
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // Puts the anchor at the top of the local bounds, on the object's own y axis: a centre y of
    // 0.5 and an extent y of 1 give (0, 1.5, 0). The centre's x and z are not used.
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    // SetConnectedBody refuses a joint from a body to itself; this clears such a reference when it
    // came in by another way.
    Rigidbody* connected = m_ConnectedBody;
    if (connected != nullptr && connected == GetOwnBody())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
    else
        Cleanup();
}

void Joint::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Cleanup();
    Super::Deactivate(operation);
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body != m_ConnectedBody)
    {
        Rigidbody* own = GetOwnBody();
        Rigidbody* wanted = body;
        // A refused body leaves the previous connection in place. Create below still runs for an
        // active object, and with a live joint it refreshes that joint.
        if (wanted != nullptr && wanted == own)
            DebugStringToFile("It is illegal for a joint to connect a rigid body to itself.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        else
            m_ConnectedBody = body;
    }
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // Rotations only; the anchors keep their places in both frames.
    ApplySetupAxesToDesc(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplySetupAxesToDesc(2);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    // With auto configuration on and a live joint, SetupAxes works this anchor out again from
    // m_Anchor, so the value just stored is replaced.
    ApplySetupAxesToDesc(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    // Turning the option on overwrites the connected anchor through SetupAxes; turning it off
    // keeps the last computed one as the starting value.
    ApplySetupAxesToDesc(3);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so each of the two setters sends the other's stored
    // value along.
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, value);
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (m_Joint == nullptr)
        return;
    // The kit's flag has the opposite sense, hence the negation. FinalizeCreate sets the same flag
    // and threshold for a new joint, so the two places must change together.
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
    m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    physx::PxVec3 linear, angular;
    m_Joint->getConstraint()->getForce(linear, angular);
    force = ToVector3f(linear);
    torque = ToVector3f(angular);
}

void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f localAxis = m_Axis;
    // Written as a negated comparison so that a NaN axis falls back to x as well as one shorter
    // than about 0.003.
    if (!(SqrMagnitude(localAxis) >= 1e-5f))
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    // The normal is square to both axis and anchor: axis (1, 0, 0) and anchor (0, 1, 0) give (0,
    // 0, 1). An anchor that is zero or lies along the axis gives a zero vector, which leaves the
    // choice of normal to OrthoNormalize.
    Vector3f localNormal = Cross(localAxis, m_Anchor);
    OrthoNormalize(&localAxis, &localNormal);
    const Transform& transform = TransformOfComponent(*this);
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

Vector3f Joint::CalculateGlobalConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = m_ConnectedBody;
    Transform* other = connected != nullptr && connected->GetGameObjectPtr() != nullptr ? &TransformOfComponent(*connected) : nullptr;
    // Auto configuration writes m_ConnectedAnchor as well as returning the world point. With this
    // object at x = 2, anchor (0, 1, 0), and the other at x = 5, both unrotated and unscaled, the
    // world point is (2, 1, 0) and the stored anchor (-3, 1, 0).
    if (autoConfigure)
    {
        const Vector3f global = TransformOfComponent(*this).TransformPoint(m_Anchor);
        if (other != nullptr)
        {
            m_ConnectedAnchor = other->InverseTransformPoint(global);
            return other->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = global;
        return global;
    }
    // Without a connected body the stored anchor is itself a world point.
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::SetupAxes(int flags)
{
    if (m_Joint == nullptr)
        return;
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateGlobalConnectedAnchor(m_AutoConfigureConnectedAnchor);
    const Transform& own = TransformOfComponent(*this);
    Rigidbody* connected = m_ConnectedBody;
    const Transform* other = connected != nullptr && connected->GetGameObjectPtr() != nullptr ? &TransformOfComponent(*connected) : nullptr;

    // The own side sits at the own body's actor index (1 with swapped bodies).
    const physx::PxJointActorIndex::Enum ownIndex = m_OwnIndex == 1 ? physx::PxJointActorIndex::eACTOR1 : physx::PxJointActorIndex::eACTOR0;
    const physx::PxJointActorIndex::Enum otherIndex = m_OwnIndex == 1 ? physx::PxJointActorIndex::eACTOR0 : physx::PxJointActorIndex::eACTOR1;
    // A connected body that holds no actor of the joint (inactive, or not
    // created) leaves the joint on the world: that side's frame is a world pose.
    physx::PxRigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    if (actors[otherIndex] == nullptr)
        other = nullptr;

    // The present pose is read first so that the half whose flag is not set goes back unchanged.
    physx::PxTransform frame0 = m_Joint->getLocalPose(ownIndex);
    // The body's position is already subtracted, so the offset is turned into body space as a
    // direction; as a point it would lose the position twice.
    if ((flags & 2) != 0)
        frame0.p = ToPxVec3(own.InverseTransformDirection(anchor - own.GetPosition()));
    if ((flags & 1) != 0)
        frame0.q = RotationFromColumns(own.InverseTransformDirection(axis), own.InverseTransformDirection(normal));
    m_Joint->setLocalPose(ownIndex, frame0);

    physx::PxTransform frame1 = m_Joint->getLocalPose(otherIndex);
    if (other != nullptr)
    {
        if ((flags & 2) != 0)
            frame1.p = ToPxVec3(other->InverseTransformDirection(connectedAnchor - other->GetPosition()));
        // Both frames get their rotation from the same world axis and normal, so the way the
        // bodies stand at this call becomes the joint's zero rotation.
        if ((flags & 1) != 0)
            frame1.q = RotationFromColumns(other->InverseTransformDirection(axis), other->InverseTransformDirection(normal));
    }
    else
    {
        if ((flags & 2) != 0)
            frame1.p = ToPxVec3(connectedAnchor);
        if ((flags & 1) != 0)
            frame1.q = RotationFromColumns(axis, normal);
    }
    m_Joint->setLocalPose(otherIndex, frame1);
}

void Joint::FinalizeCreate(bool swapBodies)
{
    if (m_Joint == nullptr)
        return;
    m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
    m_Joint->userData = this;
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eDISABLE_PREPROCESSING, !m_EnablePreprocessing);
    m_Joint->getConstraint()->setMinResponseThreshold(m_EnablePreprocessing ? 0.0f : 1e-8f);
    m_Joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);

    Rigidbody* own = GetOwnBody();
    physx::PxRigidActor* ownActor = nullptr;
    if (own != nullptr)
    {
        // SetupAxes works from the transforms, so each body is created and takes its pose from its
        // transform before the frames are written. The actor is read only afterwards, since Create
        // may have made it.
        own->Create(true);
        own->FetchPoseFromTransform();
        ownActor = own->GetActor();
    }
    physx::PxRigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    const int ownIndex = swapBodies ? 1 : 0;
    const bool indexChanged = m_OwnIndex != ownIndex;
    // Stored before the SetupAxes calls, which read it to tell the own side from the connected
    // one. With swapBodies the own actor is at 1 and the connected one at 0.
    m_OwnIndex = ownIndex;
    bool changed = false;
    if (actors[ownIndex] != ownActor)
    {
        actors[ownIndex] = ownActor;
        changed = true;
    }
    physx::PxRigidActor* connectedActor = nullptr;
    if (Rigidbody* connected = GetActiveConnectedBody())
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        connectedActor = connected->GetActor();
    }
    if (actors[1 - ownIndex] != connectedActor || changed)
    {
        actors[1 - ownIndex] = connectedActor;
        // Both actors go over in one call, and SetupAxes must come after it because it reads them
        // back from the joint to decide whether the other frame is a world pose.
        m_Joint->setActors(actors[0], actors[1]);
        SetupAxes(3);
    }
    else if (indexChanged)
    {
        SetupAxes(3);
    }
    // A joint created with the right actors passes both tests above unchanged and would keep the
    // default frames from its creation, so the first pass always writes them.
    if (!m_FramesSetUp)
    {
        SetupAxes(3);
        m_FramesSetUp = true;
    }
}

void Joint::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    // The null pointer makes a second Cleanup harmless, as when Deactivate is followed by
    // MainThreadCleanup, and clearing m_FramesSetUp makes the next joint get its frames.
    m_Joint = nullptr;
    m_FramesSetUp = false;
    // Bodies at rest are woken so that they react to the loss of the joint.
    if (Rigidbody* connected = m_ConnectedBody)
        connected->WakeUp();
    if (Rigidbody* own = GetOwnBody())
        own->WakeUp();
}

void Joint::WakeActors()
{
    if (m_Joint == nullptr)
        return;
    physx::PxRigidActor* actor0 = nullptr;
    physx::PxRigidActor* actor1 = nullptr;
    m_Joint->getActors(actor0, actor1);
    Rigidbody::WakeupPxActorIfPossible(actor0);
    Rigidbody::WakeupPxActorIfPossible(actor1);
}

// ---------------------------------------------------------------------------
// Fixed joint

FixedJoint::FixedJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

FixedJoint::~FixedJoint() = default;

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    // Calls Component directly, past Joint, so what is stored of the joint itself comes from the
    // two calls below.
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointRecordFieldFlags);
    JointTransferPost(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::Reset()
{
    Joint::Reset();
    // Has to follow the base Reset, which would otherwise put the anchor back at the top of the
    // bounds.
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

void FixedJoint::Create()
{
    // An existing joint is kept and only brought up to date by FinalizeCreate. Without an SDK or
    // an own Rigidbody nothing is made and m_Joint stays null.
    if (m_Joint == nullptr)
    {
        physx::PxPhysics* sdk = GetDynamicsSDK();
        physx::PxRigidActor* own = OwnActor();
        Rigidbody* ownBody = GetOwnBody();
        if (sdk == nullptr || ownBody == nullptr)
            return;
        if (own == nullptr)
        {
            ownBody->Create(true);
            own = ownBody->GetActor();
        }
        // The identity of the two sides matters here, not their frames: own actor first, matching
        // the false passed to FinalizeCreate, which has the real frames written.
        m_Joint = physx::PxFixedJointCreate(*sdk, own, physx::PxTransform(), ConnectedActor(), physx::PxTransform());
    }
    FinalizeCreate(false);
}

void FixedJoint::ApplySetupAxesToDesc(int flags)
{
    // When this does nothing the setter has still stored its field, and the next joint made by
    // Create picks it up.
    if (IsActiveWithJoint())
        SetupAxes(flags);
}
}  // namespace Vezod

void RegisterClass_Joint()
{
    RegisterInitializeClassCallback(kJointClassID, &Vezod::Joint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_FixedJoint()
{
    RegisterInitializeClassCallback(kFixedJointClassID, &Vezod::FixedJoint::RegisterClass, nullptr, nullptr, nullptr);
}
