// The hinge, character, configurable and spring joints over the kit's
// revolute, D6 and distance joints.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/JointTransfer.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// The float one step below the largest: the upper bound of non-negative clamps.
constexpr float kMaxClamp = 3.40282326e38f;
// Force limit for the hinge spring, which in effect leaves the spring's torque unbounded, and
// upper bound for the character joint's projection distance.
constexpr float kLargestFloat = 3.4028235e38f;
// Ninety degrees in radians. It fills the cone angle of a swing whose limit is 0, so the kit is
// not handed a zero angle for an axis that gets locked instead.
constexpr float kHalfPi = 1.57079637f;
// Contact distance for any limit with bounciness above 0, in place of the configured distance.
constexpr float kBouncyContactDistance = 1e-5f;

// NaN needs its own test because comparisons with NaN are false: std::max and std::min would both
// hand it back unchanged. It becomes the low bound, so ClampJoint(NaN, 3, 177) gives 3. The caller
// must pass low no greater than high.
float ClampJoint(float value, float low, float high)
{
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

// Negative values and NaN become 0, and infinity becomes the largest value allowed, so the result
// is finite.
float ClampNonNegative(float value)
{
    return ClampJoint(value, 0.0f, kMaxClamp);
}

float Rad(float degrees)
{
    return JointDegreesToRadians(degrees);
}

// Clamps the two fields whose ranges are the same for every soft limit. The limit value itself is
// left to the caller, since linear, twist and swing limits each have a different range.
void ClampLimitFields(SoftJointLimit& limit)
{
    limit.bounciness = ClampJoint(limit.bounciness, 0.0f, 1.0f);
    limit.contactDistance = ClampNonNegative(limit.contactDistance);
}

// Swing limits: 0 stays 0 (locks); anything else within [3, 177].
float ClampSwing(float limit)
{
    // Tested before the clamp, which would otherwise turn a locked 0 into 3 degrees. A limit of 1
    // or -5 becomes 3, and 200 becomes 177.
    if (limit == 0.0f)
        return 0.0f;
    return ClampJoint(limit, 3.0f, 177.0f);
}

// The mode is a bit mask: bit 1 lets the spring through, bit 2 the damper. With spring 100, damper
// 5 and mode 1 the kit gets 100 and 0; with mode 3 it gets both; with mode 0 it gets neither,
// though the stored values remain for a later mode change.
physx::PxD6JointDrive ToKitDrive(const JointDrive& drive)
{
    return physx::PxD6JointDrive((drive.mode & 1) != 0 ? drive.positionSpring : 0.0f, (drive.mode & 2) != 0 ? drive.positionDamper : 0.0f,
                                 drive.maximumForce, false);
}

// The mode is left alone, as ToKitDrive looks at two of its bits and ignores the rest.
void ClampDrive(JointDrive& drive)
{
    drive.positionSpring = ClampNonNegative(drive.positionSpring);
    drive.positionDamper = ClampNonNegative(drive.positionDamper);
    drive.maximumForce = ClampNonNegative(drive.maximumForce);
}

void ClampSpring(SoftJointLimitSpring& spring)
{
    spring.spring = ClampNonNegative(spring.spring);
    spring.damper = ClampNonNegative(spring.damper);
}

// Bounds each component on its own, so an infinite component becomes a very large finite one.
Vector3f ClampVector(const Vector3f& v)
{
    return Vector3f(ClampJoint(v.x, -kMaxClamp, kMaxClamp), ClampJoint(v.y, -kMaxClamp, kMaxClamp), ClampJoint(v.z, -kMaxClamp, kMaxClamp));
}

// One NaN or infinite component is enough to fail. The length is not looked at, so a finite
// quaternion passes even when it is not normalized.
bool IsFiniteQuaternion(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Older limit records: the limit and bounciness, and the larger spring of a pair.
void ConvertOldPair(const SoftJointLimitOld& a, const SoftJointLimitOld& b, SoftJointLimit& outA, SoftJointLimit& outB,
                    SoftJointLimitSpring& spring)
{
    // The older record has no contact distance, so 0 is stored, which the senders take as not set.
    outA.limit = a.limit;
    outA.bounciness = a.bounciness;
    outA.contactDistance = 0.0f;
    outB.limit = b.limit;
    outB.bounciness = b.bounciness;
    outB.contactDistance = 0.0f;
    // Both limits of a pair now share one spring record, where each used to carry its own. Taking
    // the larger keeps the stiffer one: springs of 5 and 20 load as 20. Spring and damper are
    // chosen independently and may come from different limits.
    spring.spring = std::max(a.spring, b.spring);
    spring.damper = std::max(a.damper, b.damper);
}
}  // namespace

namespace Vezod
{
VEZOD_IMPLEMENT_OBJECT_CLASS(HingeJoint, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(CharacterJoint, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(ConfigurableJoint, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(SpringJoint, kObjectClassSealed)

// ---------------------------------------------------------------------------
// Hinge joint

HingeJoint::HingeJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

HingeJoint::~HingeJoint() = default;

// The order and names of these fields define the serialized layout, so a reorder or a rename
// changes how existing data is read. Each flag is followed by an Align before the next record.
template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    JointTransferPost(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

bool HingeJoint::IsD6() const
{
    // Kept as a query on the kit joint itself, not on m_SpringDrive, because the two differ for a
    // while: a setter updates m_SpringDrive first and then compares it with the present type to
    // decide on a rebuild.
    return m_Joint != nullptr && m_Joint->getConcreteType() == physx::PxJointConcreteType::eD6;
}

// Brings loaded records into the ranges that the setters apply, since loading writes the members
// directly.
void HingeJoint::ClampRecords()
{
    m_Motor.targetVelocity = ClampNonNegative(m_Motor.targetVelocity);
    m_Motor.force = ClampNonNegative(m_Motor.force);
    float low = ClampJoint(m_Limits.min, -kMaxClamp, kMaxClamp);
    float high = ClampJoint(m_Limits.max, -kMaxClamp, kMaxClamp);
    // Reversed limits are swapped, not rejected: a minimum of 30 with a maximum of -10 becomes -10
    // to 30. Later code relies on this order when it computes the range.
    m_Limits.min = std::min(low, high);
    m_Limits.max = std::max(low, high);
    m_Limits.bounciness = ClampNonNegative(m_Limits.bounciness);
    m_Limits.bounceMinVelocity = ClampNonNegative(m_Limits.bounceMinVelocity);
    m_Limits.contactDistance = ClampNonNegative(m_Limits.contactDistance);
    m_Spring.spring = ClampNonNegative(m_Spring.spring);
    m_Spring.damper = ClampNonNegative(m_Spring.damper);
    m_Spring.targetPosition = ClampJoint(m_Spring.targetPosition, -180.0f, 180.0f);
}

// The base clamps its own fields first; the hinge's records follow.
void HingeJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    ClampRecords();
}

void HingeJoint::ReleaseAndCreateJoint()
{
    // The pointer is cleared at once because the early return below would otherwise leave it aimed
    // at a released joint.
    if (m_Joint != nullptr)
    {
        m_Joint->release();
        m_Joint = nullptr;
    }
    physx::PxPhysics* sdk = GetDynamicsSDK();
    Rigidbody* ownBody = GetOwnBody();
    if (sdk == nullptr || ownBody == nullptr)
        return;
    // The kit joint needs the body's actor, which may not exist yet when the joint wakes before
    // its Rigidbody. The actor is then created here.
    if (ownBody->GetActor() == nullptr)
        ownBody->Create(true);
    physx::PxRigidActor* own = ownBody->GetActor();
    if (m_SpringDrive)
    {
        // The frames passed here are placeholders; WriteStateOnNewJoint sets the real ones
        // afterwards.
        physx::PxD6Joint* d6 = physx::PxD6JointCreate(*sdk, own, physx::PxTransform(), ConnectedActor(), physx::PxTransform());
        m_Joint = d6;
        if (d6 != nullptr)
        {
            // A D6 joint made to act as a hinge: everything is locked except the twist, which is
            // the hinge axis. The revolute joint needs no such setup.
            d6->setMotion(physx::PxD6Axis::eX, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eY, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eZ, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eTWIST, m_UseLimits ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eFREE);
            d6->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLOCKED);
            d6->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLOCKED);
        }
    }
    else
    {
        m_Joint = physx::PxRevoluteJointCreate(*sdk, own, physx::PxTransform(), ConnectedActor(), physx::PxTransform());
    }
    WakeActors();
}

// Used after both a full creation and a change of kit type. Drive and limit settings are written
// in the form the present kit type understands, so IsD6 is asked again at each step.
void HingeJoint::WriteStateOnNewJoint(const physx::PxTransform& frame0, const physx::PxTransform& frame1)
{
    if (m_Joint == nullptr)
        return;
    if (IsD6())
        static_cast<physx::PxD6Joint*>(m_Joint)->setMotion(physx::PxD6Axis::eTWIST, m_UseLimits ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eFREE);
    else
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeActors();
    // The limits are sent just when they are in use, because on a D6 joint WriteJointLimits itself
    // sets the twist to limited and would undo the free motion chosen above.
    if (m_UseLimits)
        WriteJointLimits();
    if (m_SpringDrive)
        WriteJointSpring();
    // On a new revolute joint the drive has to be switched on explicitly. Velocity and force go
    // across below even with the motor off, so switching it on later takes one flag.
    if (m_UseMotor && !IsD6())
    {
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        WakeActors();
    }
    if (!IsD6())
        WriteMotor();
    // Actor 0 is the own body and actor 1 the connected one, as in the create calls, so the frames
    // must not be exchanged.
    m_Joint->setLocalPose(physx::PxJointActorIndex::eACTOR0, frame0);
    m_Joint->setLocalPose(physx::PxJointActorIndex::eACTOR1, frame1);
    WakeActors();
}

// Converts the stored degrees to the kit's limit pair for either kit type.
void HingeJoint::WriteJointLimits()
{
    if (m_Joint == nullptr)
        return;
    // The stored limits may be far outside this range and are cut on the way to the kit alone:
    // GetLimits can return 200 while the kit works with 177.
    const float low = ClampJoint(m_Limits.min, -177.0f, 177.0f);
    const float high = ClampJoint(m_Limits.max, -177.0f, 177.0f);
    // Negated, so the hinge's minimum becomes the kit's upper bound: the kit
    // bounds the own body's turn relative to the connected one, the opposite
    // sense of its drives, in which the motor's velocity, the spring's target
    // and the hinge's velocity are given.
    physx::PxJointAngularLimitPair pair;
    // Negating both ends also exchanges them, so lower stays at or below upper. Limits of -30 and
    // 90 give an upper bound of 30 degrees (0.5236) and a lower bound of -90 degrees (-1.5708), a
    // range of 2.0944.
    pair.upper = -Rad(low);
    pair.lower = -Rad(high);
    const float range = pair.upper - pair.lower;
    pair.restitution = m_Limits.bounciness;
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    pair.stiffness = 0.0f;
    pair.damping = 0.0f;
    const float distance = m_Limits.contactDistance > 0.0f ? std::min(range, Rad(m_Limits.contactDistance)) : std::min(0.1f, 0.49f * range);
    // Bounciness overrides any configured distance. Otherwise the result is at least 0.2 radians:
    // a contact distance of 30 degrees (0.5236) is kept, while 5 degrees (0.0873) is raised to
    // 0.2.
    pair.contactDistance = m_Limits.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, distance);
    if (IsD6())
    {
        physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
        // Set to limited first, since an earlier call may have locked the twist. Equal limits then
        // lock it again below, as no range is left to move in.
        d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
        d6->setTwistLimit(pair);
        if (m_Limits.min == m_Limits.max)
            d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLOCKED);
    }
    else
    {
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setLimit(pair);
    }
    WakeActors();
}

// Does nothing on a revolute joint, which is why callers may call it without knowing the kit type
// in detail.
void HingeJoint::WriteJointSpring()
{
    if (!IsD6())
        return;
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(m_Joint);
    if (m_SpringDrive)
    {
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(m_Spring.spring, m_Spring.damper, kLargestFloat, false));
        const float t = Rad(m_Spring.targetPosition);
        // The target is a turn about the x axis, the D6 twist axis, written as a half-angle
        // quaternion. A target of 90 degrees gives t = 1.5708 and the quaternion (0.7071, 0, 0,
        // 0.7071).
        d6->setDrivePosition(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(std::sin(t * 0.5f), 0.0f, 0.0f, std::cos(t * 0.5f))));
    }
    else
    {
        // Reached when the spring was switched off but the D6 joint was kept. Zero stiffness and
        // damping leave the hinge without drive, which avoids a rebuild of the joint.
        d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(0.0f, 0.0f, kLargestFloat, false));
    }
    WakeActors();
}

// Applies to the revolute joint alone; a D6 hinge exists for the spring and carries no motor.
void HingeJoint::WriteMotor()
{
    if (m_Joint == nullptr || IsD6())
        return;
    physx::PxRevoluteJoint* revolute = static_cast<physx::PxRevoluteJoint*>(m_Joint);
    revolute->setDriveVelocity(Rad(m_Motor.targetVelocity));
    revolute->setDriveForceLimit(m_Motor.force);
    revolute->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    WakeActors();
}

// Rebuilds the kit joint from scratch, carries the old frames over where they still apply, and
// takes a new zero for GetAngle.
void HingeJoint::Create()
{
    // The motor wins when both are in use, so the spring drives the hinge only without a motor.
    // This must be settled before ReleaseAndCreateJoint picks the kit type.
    m_SpringDrive = !m_UseMotor && m_UseSpring;
    physx::PxTransform frame0, frame1;
    // Worked out before the release, because m_Joint refers to the new joint afterwards and no
    // longer shows whether there was an old one.
    const bool hadFrames = m_Joint != nullptr && m_FramesSetUp;
    if (m_Joint != nullptr)
    {
        // Read now, as the old joint and its frames are gone after the release.
        frame0 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR0);
        frame1 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    }
    ReleaseAndCreateJoint();
    if (m_Joint == nullptr)
        return;
    WriteStateOnNewJoint(frame0, frame1);
    FinalizeCreate(false);
    // A new connected body gets frames of its own, not the previous body's.
    const int connectedID = m_ConnectedBody.GetInstanceID();
    if (hadFrames && connectedID != m_FramesConnectedBody)
        SetupAxes(3);
    // Remembered on every completed creation, so the next one can tell a changed connected body
    // from a plain rebuild.
    m_FramesConnectedBody = connectedID;

    physx::PxQuat own, connected;
    physx::PxRigidActor* actor0 = nullptr;
    physx::PxRigidActor* actor1 = nullptr;
    m_Joint->getActors(actor0, actor1);
    if (actor0 != nullptr)
        own = actor0->getGlobalPose().q;
    Rigidbody* connectedBody = m_ConnectedBody;
    // Without a connected body or its actor, the default rotation stands for the world side.
    if (connectedBody != nullptr && connectedBody->GetActor() != nullptr)
        connected = connectedBody->GetActor()->getGlobalPose().q;
    // In GetAngle the own rotation times the inverse connected rotation is multiplied by this
    // value. With unchanged poses the product cancels to the identity, which reads as 0 degrees.
    m_AngleReference = ToQuaternionf(connected * own.getConjugate());
}

// Lighter than Create: it leaves m_AngleReference and m_FramesConnectedBody untouched. A hinge
// that has already turned 40 degrees thus still reports 40 after motor or spring is switched,
// where Create would start again at 0.
void HingeJoint::ReplaceKeepingFrames()
{
    if (m_Joint == nullptr)
        return;
    // Both frames are copied out before the release destroys the joint that holds them.
    const physx::PxTransform frame0 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    const physx::PxTransform frame1 = m_Joint->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    ReleaseAndCreateJoint();
    WriteStateOnNewJoint(frame0, frame1);
    FinalizeCreate(false);
}

// Switches the limit on the existing joint without a rebuild, as both kit types can do this in
// place.
void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    if (m_Joint == nullptr)
        return;
    if (IsD6())
        static_cast<physx::PxD6Joint*>(m_Joint)->setMotion(physx::PxD6Axis::eTWIST, value ? physx::PxD6Motion::eLIMITED : physx::PxD6Motion::eFREE);
    else
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eLIMIT_ENABLED, value);
    WakeActors();
}

void HingeJoint::SetUseMotor(bool value)
{
    // Stored first, because WriteStateOnNewJoint reads it during a replacement to decide on the
    // drive flag.
    m_UseMotor = value;
    if (m_Joint == nullptr)
        return;
    if (value)
    {
        // Cleared before the replacement so that ReleaseAndCreateJoint builds a revolute joint.
        // The motor takes over even when m_UseSpring remains set.
        m_SpringDrive = false;
        if (IsD6())
        {
            ReplaceKeepingFrames();
        }
        else
        {
            static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, true);
            WakeActors();
        }
        return;
    }
    // Motor off gives a waiting spring its turn. If the kit joint is a D6 already, there is no
    // motor drive on it to switch off.
    m_SpringDrive = m_UseSpring;
    if (IsD6())
        return;
    if (m_SpringDrive)
    {
        // The spring needs a D6 joint and the present one is revolute, so it is replaced;
        // m_SpringDrive above selects the type.
        ReplaceKeepingFrames();
    }
    else
    {
        static_cast<physx::PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, false);
        WakeActors();
    }
}

// Rebuilds just when the kit type no longer fits. Turning the spring on over a plain revolute
// hinge replaces it with a D6. Turning it off keeps the D6 and zeroes the drive. With the motor in
// use on a revolute joint the flag is stored and nothing else happens.
void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    if (m_Joint == nullptr)
        return;
    m_SpringDrive = !m_UseMotor && value;
    // The first comparison is true when exactly one of motor and spring drives the hinge. With
    // neither, both sides are false, so a D6 joint stays and falls through to the drive update.
    if (m_UseMotor != m_SpringDrive && IsD6() != m_SpringDrive)
        ReplaceKeepingFrames();
    else if (IsD6())
        WriteJointSpring();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor.targetVelocity = ClampNonNegative(motor.targetVelocity);
    m_Motor.force = ClampNonNegative(motor.force);
    m_Motor.freeSpin = motor.freeSpin;
    // On a D6 hinge the record is just stored; it reaches the kit when a revolute joint is next
    // built.
    if (m_Joint != nullptr && !IsD6())
        WriteMotor();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    const float low = ClampJoint(limits.min, -kMaxClamp, kMaxClamp);
    const float high = ClampJoint(limits.max, -kMaxClamp, kMaxClamp);
    // Sorted as in ClampRecords, so callers may pass the two ends in either order.
    m_Limits.min = std::min(low, high);
    m_Limits.max = std::max(low, high);
    m_Limits.bounciness = ClampNonNegative(limits.bounciness);
    m_Limits.bounceMinVelocity = ClampNonNegative(limits.bounceMinVelocity);
    m_Limits.contactDistance = ClampNonNegative(limits.contactDistance);
    if (m_Joint != nullptr)
        WriteJointLimits();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring.spring = ClampNonNegative(spring.spring);
    m_Spring.damper = ClampNonNegative(spring.damper);
    m_Spring.targetPosition = ClampJoint(spring.targetPosition, -180.0f, 180.0f);
    // IsD6 covers the null case too. If the spring is not driving at the moment, WriteJointSpring
    // writes a zero drive and the new values wait in m_Spring.
    if (IsD6())
        WriteJointSpring();
}

// Measures the turn from live actor poses, relative to the pose at the last Create. Returns 0
// without a kit joint.
float HingeJoint::GetAngle() const
{
    if (m_Joint == nullptr)
        return 0.0f;
    physx::PxQuat own, connected;
    physx::PxRigidActor* actor0 = nullptr;
    physx::PxRigidActor* actor1 = nullptr;
    m_Joint->getActors(actor0, actor1);
    if (actor0 != nullptr)
        own = actor0->getGlobalPose().q;
    if (actor1 != nullptr)
        connected = actor1->getGlobalPose().q;
    // Removes the connected body's rotation and then the starting offset, leaving the turn made
    // since creation. If both bodies rotate together, the result does not change.
    const physx::PxQuat q = own * connected.getConjugate() * ToPxQuat(m_AngleReference);
    const float vectorLength2 = q.x * q.x + q.y * q.y + q.z * q.z;
    // Near the identity the vector part is almost zero, so the angle is taken as exactly 0. The
    // next test handles a half turn, where w vanishes.
    if (vectorLength2 < 1e-16f)
        return 0.0f;
    if (std::fabs(q.w) < 1e-8f)
        return 180.0f;
    // The vector length is the sine and w the cosine of half the angle, hence the factor 2. For a
    // quarter turn both are 0.7071, atan2 gives 45 degrees and the result is 90.
    return 2.0f * std::atan2(std::sqrt(vectorLength2), q.w) * (180.0f / 3.14159274f);
}

// Relative spin in degrees per second: connected minus own, projected on the hinge axis. With 3
// and 1 radians per second along the axis the result is 2, or about 114.6 degrees.
float HingeJoint::GetVelocity() const
{
    if (m_Joint == nullptr)
        return 0.0f;
    physx::PxRigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    physx::PxVec3 spins[2];
    for (int i = 0; i < 2; ++i)
    {
        // Static actors have no angular velocity to ask for, and the cast below is valid for
        // dynamic ones alone.
        if (actors[i] != nullptr && actors[i]->getType() == physx::PxActorType::eRIGID_DYNAMIC)
            spins[i] = static_cast<physx::PxRigidDynamic*>(actors[i])->getAngularVelocity();
    }
    const physx::PxQuat own = actors[0] != nullptr ? actors[0]->getGlobalPose().q : physx::PxQuat();
    // The stored axis is in the own body's local space, while angular velocities are in world
    // space, so it is rotated before the projection.
    const physx::PxVec3 axis = own.rotate(ToPxVec3(m_Axis));
    return (spins[1] - spins[0]).dot(axis) * (180.0f / 3.14159274f);
}

// An axis or anchor change on an inactive hinge has no frames to update; the stored values are
// enough.
void HingeJoint::ApplySetupAxesToDesc(int flags)
{
    if (IsActiveWithJoint())
        SetupAxes(flags);
}

// ---------------------------------------------------------------------------
// Character joint

CharacterJoint::CharacterJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode), m_SwingAxis(0.0f, 1.0f, 0.0f) {}

CharacterJoint::~CharacterJoint() = default;

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    // The version has to be set before IsOldVersion is asked. Version 1 data uses the same field
    // names with the older limit layout.
    transfer.SetVersion(2);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    if (transfer.IsOldVersion(1))
    {
        // Older records go into temporaries and are then split into limits and a shared spring per
        // pair, low with high and swing 1 with swing 2.
        SoftJointLimitOld low, high, swing1, swing2;
        transfer.Transfer(low, "m_LowTwistLimit");
        transfer.Transfer(high, "m_HighTwistLimit");
        transfer.Transfer(swing1, "m_Swing1Limit");
        transfer.Transfer(swing2, "m_Swing2Limit");
        ConvertOldPair(low, high, m_LowTwistLimit, m_HighTwistLimit, m_TwistLimitSpring);
        ConvertOldPair(swing1, swing2, m_Swing1Limit, m_Swing2Limit, m_SwingLimitSpring);
    }
    else
    {
        transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    }
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    JointTransferPost(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_TwistLimitSpring = SoftJointLimitSpring();
    m_SwingLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = SoftJointLimit();
    // Negative because the twist range runs from low to high around the rest pose; the defaults
    // allow -20 to 70 degrees. Swing limits are symmetric and hold a single positive angle.
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70.0f;
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40.0f;
    m_Swing2Limit = SoftJointLimit();
    m_Swing2Limit.limit = 40.0f;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    const float low = ClampJoint(m_LowTwistLimit.limit, -177.0f, 177.0f);
    const float high = ClampJoint(m_HighTwistLimit.limit, -177.0f, 177.0f);
    // The high limit wins a conflict, unlike the hinge, which swaps its ends: a low of 80 with a
    // high of 30 becomes 30 and 30, which locks the twist.
    m_LowTwistLimit.limit = std::min(low, high);
    m_HighTwistLimit.limit = high;
    m_Swing1Limit.limit = ClampSwing(m_Swing1Limit.limit);
    m_Swing2Limit.limit = ClampSwing(m_Swing2Limit.limit);
    for (SoftJointLimit* limit : {&m_LowTwistLimit, &m_HighTwistLimit, &m_Swing1Limit, &m_Swing2Limit})
        ClampLimitFields(*limit);
    ClampSpring(m_TwistLimitSpring);
    ClampSpring(m_SwingLimitSpring);
    m_ProjectionDistance = ClampNonNegative(m_ProjectionDistance);
    m_ProjectionAngle = ClampJoint(m_ProjectionAngle, 0.0f, 180.0f);
}

// Builds the joint's world frame from the local axis and swing axis; the normal separates the two
// swing directions.
void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f localAxis = m_Axis;
    // Written as a negated comparison so that a NaN length also falls back to the x axis, along
    // with a zero or tiny one.
    if (!(SqrMagnitude(localAxis) >= 1e-5f))
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f localNormal = m_SwingAxis;
    // Works on local copies, so the stored axes keep the values the user set even if they are not
    // perpendicular.
    OrthoNormalize(&localAxis, &localNormal);
    const Transform& transform = *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

void CharacterJoint::Create()
{
    // An existing kit joint is reused and the code below sends its settings again.
    if (m_Joint == nullptr)
    {
        physx::PxPhysics* sdk = GetDynamicsSDK();
        Rigidbody* ownBody = GetOwnBody();
        if (sdk == nullptr || ownBody == nullptr)
            return;
        if (ownBody->GetActor() == nullptr)
            ownBody->Create(true);
        m_Joint = physx::PxD6JointCreate(*sdk, ownBody->GetActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
        if (m_Joint == nullptr)
            return;
    }
    physx::PxD6Joint* d6 = D6();
    d6->setMotion(physx::PxD6Axis::eX, physx::PxD6Motion::eLOCKED);
    d6->setMotion(physx::PxD6Axis::eY, physx::PxD6Motion::eLOCKED);
    d6->setMotion(physx::PxD6Axis::eZ, physx::PxD6Motion::eLOCKED);
    d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
    d6->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLIMITED);
    d6->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLIMITED);
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Rad(m_ProjectionAngle));
    d6->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, m_EnableProjection);
    // The stored limits go through their own setters, which clamp and send them. Each argument is
    // the member itself, which works because a setter assigns it to itself before it writes the
    // clamped value.
    SetLowTwistLimit(m_LowTwistLimit);
    SetHighTwistLimit(m_HighTwistLimit);
    SetSwing1Limit(m_Swing1Limit);
    SetSwing2Limit(m_Swing2Limit);
    // The springs come after the limits, because the twist spring computes its contact distance
    // from the range and restitution that the kit joint holds by then.
    SetTwistLimitSpring(m_TwistLimitSpring);
    SetSwingLimitSpring(m_SwingLimitSpring);
    FinalizeCreate(false);
}

// The kit keeps both twist ends in one record, so the record is read back, one end replaced, and
// the rest, stiffness and damping included, returned as it was.
void CharacterJoint::SendTwist(bool low)
{
    physx::PxD6Joint* d6 = D6();
    physx::PxJointAngularLimitPair pair = d6->getTwistLimit();
    const SoftJointLimit& limit = low ? m_LowTwistLimit : m_HighTwistLimit;
    pair.restitution = limit.bounciness;
    if (low)
        pair.lower = Rad(limit.limit);
    else
        pair.upper = Rad(limit.limit);
    // The other end may still hold the kit's default: it never lies on the
    // wrong side of the end just written (its own write comes next).
    if (pair.upper < pair.lower)
    {
        // Collapsing to a zero range is temporary during creation: with a low of 20 written over a
        // smaller default upper end, upper becomes 20 until the high end follows.
        if (low)
            pair.upper = pair.lower;
        else
            pair.lower = pair.upper;
    }
    const float distance = limit.contactDistance > 0.0f ? Rad(limit.contactDistance) : std::min(0.1f, 0.49f * (pair.upper - pair.lower));
    pair.contactDistance = limit.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, distance);
    // Limited motion comes first to lift a lock from an earlier equal range; the test below sets
    // the lock again if the ends still coincide.
    d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
    d6->setTwistLimit(pair);
    if (pair.upper == pair.lower)
        d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLOCKED);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    // The stored high limit is clamped again for the comparison, as loading may have left it
    // outside the range.
    const float high = ClampJoint(m_HighTwistLimit.limit, -177.0f, 177.0f);
    m_LowTwistLimit = limit;
    m_LowTwistLimit.limit = std::min(ClampJoint(limit.limit, -177.0f, 177.0f), high);
    ClampLimitFields(m_LowTwistLimit);
    if (m_Joint != nullptr)
        SendTwist(true);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    // The mirror of the low setter: a high limit below the stored low one is raised to it, so a
    // high of 10 over a low of 20 becomes 20.
    m_HighTwistLimit.limit = std::max(ClampJoint(limit.limit, -177.0f, 177.0f), m_LowTwistLimit.limit);
    ClampLimitFields(m_HighTwistLimit);
    if (m_Joint != nullptr)
        SendTwist(false);
}

void CharacterJoint::SendSwing(int axis, const SoftJointLimit& limit)
{
    physx::PxD6Joint* d6 = D6();
    // One cone record holds both swing angles, so the other angle and the springs are read back
    // and preserved.
    physx::PxJointLimitCone cone = d6->getSwingLimit();
    cone.restitution = limit.bounciness;
    // A zero limit sends 90 degrees as a filler, and the axis is locked at the end. A limit of 40
    // sends 0.698.
    const float angle = limit.limit == 0.0f ? kHalfPi : Rad(limit.limit);
    if (axis == 1)
        cone.yAngle = angle;
    else
        cone.zAngle = angle;
    const float distance = limit.contactDistance > 0.0f ? Rad(limit.contactDistance) : std::min(0.1f, 0.49f * std::min(cone.yAngle, cone.zAngle));
    cone.contactDistance = limit.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, distance);
    const physx::PxD6Axis::Enum kitAxis = axis == 1 ? physx::PxD6Axis::eSWING1 : physx::PxD6Axis::eSWING2;
    // The motion is reset to limited so that a swing locked by an earlier 0 opens again when it
    // gets a real limit.
    d6->setMotion(kitAxis, physx::PxD6Motion::eLIMITED);
    d6->setSwingLimit(cone);
    if (limit.limit == 0.0f)
        d6->setMotion(kitAxis, physx::PxD6Motion::eLOCKED);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    // Zero passes through and locks the axis; any other value ends up between 3 and 177 degrees.
    m_Swing1Limit.limit = ClampSwing(limit.limit);
    ClampLimitFields(m_Swing1Limit);
    if (m_Joint != nullptr)
        SendSwing(1, m_Swing1Limit);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    m_Swing2Limit.limit = ClampSwing(limit.limit);
    ClampLimitFields(m_Swing2Limit);
    if (m_Joint != nullptr)
        SendSwing(2, m_Swing2Limit);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring)
{
    m_TwistLimitSpring = spring;
    ClampSpring(m_TwistLimitSpring);
    if (m_Joint == nullptr)
        return;
    physx::PxD6Joint* d6 = D6();
    physx::PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.stiffness = m_TwistLimitSpring.spring;
    pair.damping = m_TwistLimitSpring.damper;
    // The contact distance is worked out again from the low limit's setting, while the restitution
    // is the one the kit pair holds now.
    const float distance = m_LowTwistLimit.contactDistance > 0.0f ? Rad(m_LowTwistLimit.contactDistance) : std::min(0.1f, 0.49f * (pair.upper - pair.lower));
    pair.contactDistance = pair.restitution > 0.0f ? kBouncyContactDistance : std::max(0.2f, distance);
    d6->setTwistLimit(pair);
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring)
{
    m_SwingLimitSpring = spring;
    ClampSpring(m_SwingLimitSpring);
    if (m_Joint == nullptr)
        return;
    physx::PxD6Joint* d6 = D6();
    // Changes the two spring fields and leaves angles, restitution and contact distance as the
    // limit setters wrote them.
    physx::PxJointLimitCone cone = d6->getSwingLimit();
    cone.stiffness = m_SwingLimitSpring.spring;
    cone.damping = m_SwingLimitSpring.damper;
    d6->setSwingLimit(cone);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // An axis change affects rotations alone, so just bit 1 is passed and the anchors stay put.
    if (IsActiveWithJoint())
        SetupAxes(1);
}

void CharacterJoint::SetEnableProjection(bool value)
{
    m_EnableProjection = value;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, value);
}

// Stored and sent even with projection off; the tolerances take effect once the projection flag is
// set.
void CharacterJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = ClampJoint(distance, 0.0f, kLargestFloat);
    if (m_Joint != nullptr)
        D6()->setProjectionLinearTolerance(m_ProjectionDistance);
}

void CharacterJoint::SetProjectionAngle(float angle)
{
    m_ProjectionAngle = ClampJoint(angle, 0.0f, 180.0f);
    if (m_Joint != nullptr)
        D6()->setProjectionAngularTolerance(Rad(m_ProjectionAngle));
}

void CharacterJoint::ApplySetupAxesToDesc(int flags)
{
    if (IsActiveWithJoint())
        SetupAxes(flags);
}

// ---------------------------------------------------------------------------
// Configurable joint

ConfigurableJoint::ConfigurableJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode), m_TargetPosition(0, 0, 0), m_TargetVelocity(0, 0, 0), m_TargetAngularVelocity(0, 0, 0), m_SecondaryAxis(0, 1, 0)
{
}

ConfigurableJoint::~ConfigurableJoint() = default;

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    // The serialized names follow the motion index: 0 to 2 linear, 3 to 5 angular. Their order
    // must match the index use in SetupD6.
    static const char* const kMotionNames[6] = {"m_XMotion", "m_YMotion", "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_Motions[i], kMotionNames[i]);
    if (transfer.IsOldVersion(1))
    {
        SoftJointLimitOld linear, low, high, y, z;
        transfer.Transfer(linear, "m_LinearLimit");
        transfer.Transfer(low, "m_LowAngularXLimit");
        transfer.Transfer(high, "m_HighAngularXLimit");
        transfer.Transfer(y, "m_AngularYLimit");
        transfer.Transfer(z, "m_AngularZLimit");
        // The linear limit has no partner, so its spring is copied directly and not merged as for
        // the angular pairs below.
        m_LinearLimitSpring.spring = linear.spring;
        m_LinearLimitSpring.damper = linear.damper;
        m_LinearLimit.limit = linear.limit;
        m_LinearLimit.bounciness = linear.bounciness;
        m_LinearLimit.contactDistance = 0.0f;
        ConvertOldPair(low, high, m_LowAngularXLimit, m_HighAngularXLimit, m_AngularXLimitSpring);
        ConvertOldPair(y, z, m_AngularYLimit, m_AngularZLimit, m_AngularYZLimitSpring);
    }
    else
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    // Two flags in a row share the single Align that follows them.
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    JointTransferPost(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

JointDrive* ConfigurableJoint::Drive(int index)
{
    switch (index)
    {
        case 0: return &m_XDrive;
        case 1: return &m_YDrive;
        case 2: return &m_ZDrive;
        case 3: return &m_AngularXDrive;
        case 4: return &m_AngularYZDrive;
        default: return &m_SlerpDrive;
    }
}

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    // In the kit's numbering 2 is free, so a reset joint does not hold its bodies until a motion
    // is restricted.
    for (int& motion : m_Motions)
        motion = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularXDrive = m_AngularYZDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    ClampSpring(m_LinearLimitSpring);
    ClampSpring(m_AngularXLimitSpring);
    ClampSpring(m_AngularYZLimitSpring);
    // Zero is kept, as it stands for a lock; anything else is at least 0.001, so -4 becomes 0.001.
    if (m_LinearLimit.limit != 0.0f)
        m_LinearLimit.limit = ClampJoint(m_LinearLimit.limit, 0.001f, kMaxClamp);
    const float low = ClampJoint(m_LowAngularXLimit.limit, -177.0f, 177.0f);
    const float high = ClampJoint(m_HighAngularXLimit.limit, -177.0f, 177.0f);
    // A low limit above the high one is cut to it, as in the setter. Low 50 and high 20 give 20
    // and 20.
    m_LowAngularXLimit.limit = std::min(low, high);
    m_HighAngularXLimit.limit = std::max(m_LowAngularXLimit.limit, high);
    m_AngularYLimit.limit = ClampSwing(m_AngularYLimit.limit);
    m_AngularZLimit.limit = ClampSwing(m_AngularZLimit.limit);
    for (SoftJointLimit* limit : {&m_LinearLimit, &m_LowAngularXLimit, &m_HighAngularXLimit, &m_AngularYLimit, &m_AngularZLimit})
        ClampLimitFields(*limit);
    for (int i = 0; i < 6; ++i)
        ClampDrive(*Drive(i));
    m_ProjectionDistance = ClampNonNegative(m_ProjectionDistance);
    m_ProjectionAngle = ClampJoint(m_ProjectionAngle, 0.0f, 180.0f);
    m_TargetPosition = ClampVector(m_TargetPosition);
    m_TargetVelocity = ClampVector(m_TargetVelocity);
    m_TargetAngularVelocity = ClampVector(m_TargetAngularVelocity);
    // A broken rotation cannot be repaired per component, so the whole target falls back to no
    // rotation.
    if (!IsFiniteQuaternion(m_TargetRotation))
        m_TargetRotation = Quaternionf(0, 0, 0, 1);
}

void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f localAxis = m_Axis;
    if (!(SqrMagnitude(localAxis) >= 1e-5f))
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f localNormal = m_SecondaryAxis;
    OrthoNormalize(&localAxis, &localNormal);
    const Transform& transform = *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
    anchor = transform.TransformPoint(m_Anchor);
    // In world space mode the axes are taken as world directions and the object's rotation does
    // not touch them. The anchor is a local point in both modes.
    if (m_ConfiguredInWorldSpace)
    {
        axis = localAxis;
        normal = localNormal;
    }
    else
    {
        axis = transform.TransformDirection(localAxis);
        normal = transform.TransformDirection(localNormal);
    }
}

// Sends the complete configuration to the kit joint. Motions go first, as the zero-limit checks
// further down override some of them with locks. The frames are not touched here.
void ConfigurableJoint::SetupD6()
{
    physx::PxD6Joint* d6 = D6();
    auto motion = [](int value) { return static_cast<physx::PxD6Motion::Enum>(value); };
    // Index 3 is the twist and 4 and 5 are the swings, so the angular entries do not follow the
    // kit's order.
    d6->setMotion(physx::PxD6Axis::eX, motion(m_Motions[0]));
    d6->setMotion(physx::PxD6Axis::eY, motion(m_Motions[1]));
    d6->setMotion(physx::PxD6Axis::eZ, motion(m_Motions[2]));
    d6->setMotion(physx::PxD6Axis::eSWING1, motion(m_Motions[4]));
    d6->setMotion(physx::PxD6Axis::eSWING2, motion(m_Motions[5]));
    d6->setMotion(physx::PxD6Axis::eTWIST, motion(m_Motions[3]));

    if (m_LinearLimit.limit == 0.0f)
    {
        const physx::PxD6Axis::Enum axes[3] = {physx::PxD6Axis::eX, physx::PxD6Axis::eY, physx::PxD6Axis::eZ};
        for (int i = 0; i < 3; ++i)
        {
            // Free axes stay free: a zero limit locks just the axes set to limited. With motions
            // limited, free, locked and a limit of 0, x becomes locked and y remains free.
            if (m_Motions[i] == physx::PxD6Motion::eLIMITED)
                d6->setMotion(axes[i], physx::PxD6Motion::eLOCKED);
        }
    }
    else
    {
        physx::PxJointLinearLimit linear;
        linear.value = m_LinearLimit.limit;
        linear.restitution = m_LinearLimit.bounciness;
        linear.bounceThreshold = 0.0f;
        linear.stiffness = m_LinearLimitSpring.spring;
        linear.damping = m_LinearLimitSpring.damper;
        // The linear distance is used as it stands, without a conversion from degrees.
        const float base = m_LinearLimit.contactDistance > 0.0f ? m_LinearLimit.contactDistance : 0.01f;
        linear.contactDistance = m_LinearLimit.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, base);
        d6->setLinearLimit(linear);
    }

    physx::PxJointLimitCone cone;
    cone.yAngle = m_AngularYLimit.limit != 0.0f ? Rad(m_AngularYLimit.limit) : kHalfPi;
    cone.zAngle = m_AngularZLimit.limit != 0.0f ? Rad(m_AngularZLimit.limit) : kHalfPi;
    // The cone has one restitution and one contact distance for both swings. The Y limit supplies
    // them; the Z limit contributes its angle alone.
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    const float coneBase = m_AngularYLimit.contactDistance > 0.0f ? Rad(m_AngularYLimit.contactDistance) : std::min(0.1f, 0.49f * std::min(cone.yAngle, cone.zAngle));
    cone.contactDistance = m_AngularYLimit.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, coneBase);
    d6->setSwingLimit(cone);
    // A swing with a zero limit got the filler angle above, so it has to be locked here. The test
    // on the motion leaves a free swing free.
    if (m_AngularYLimit.limit == 0.0f && m_Motions[4] == physx::PxD6Motion::eLIMITED)
        d6->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0.0f && m_Motions[5] == physx::PxD6Motion::eLIMITED)
        d6->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLOCKED);

    physx::PxJointAngularLimitPair twist;
    twist.lower = Rad(m_LowAngularXLimit.limit);
    twist.upper = Rad(m_HighAngularXLimit.limit);
    const float range = twist.upper - twist.lower;
    // As with the cone, one record serves both twist ends, and the low limit supplies bounciness
    // and contact distance.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    const float twistBase =
        m_LowAngularXLimit.contactDistance > 0.0f ? std::min(range, Rad(m_LowAngularXLimit.contactDistance)) : std::min(0.1f, 0.49f * range);
    twist.contactDistance = m_LowAngularXLimit.bounciness > 0.0f ? kBouncyContactDistance : std::max(0.2f, twistBase);
    d6->setTwistLimit(twist);
    // Equal ends leave no room to turn, so a limited twist becomes a lock. With low -20 and high
    // 70 the range is 90 degrees and the motion stays limited.
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_Motions[3] == physx::PxD6Motion::eLIMITED)
        d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLOCKED);

    d6->setDrive(physx::PxD6Drive::eX, ToKitDrive(m_XDrive));
    d6->setDrive(physx::PxD6Drive::eY, ToKitDrive(m_YDrive));
    d6->setDrive(physx::PxD6Drive::eZ, ToKitDrive(m_ZDrive));
    // The slerp drive turns all three angular axes together; the other branch drives twist and
    // swing separately.
    if (m_RotationDriveMode != 0)
    {
        d6->setDrive(physx::PxD6Drive::eSLERP, ToKitDrive(m_SlerpDrive));
    }
    else
    {
        d6->setDrive(physx::PxD6Drive::eTWIST, ToKitDrive(m_AngularXDrive));
        d6->setDrive(physx::PxD6Drive::eSWING, ToKitDrive(m_AngularYZDrive));
    }
    d6->setDrivePosition(physx::PxTransform(ToPxVec3(m_TargetPosition), ToPxQuat(m_TargetRotation)));
    d6->setDriveVelocity(ToPxVec3(m_TargetVelocity), ToPxVec3(m_TargetAngularVelocity));
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Rad(m_ProjectionAngle));
    d6->setConstraintFlag(physx::PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

// Also serves as the refresh for an existing kit joint, which is how
// ApplyRebuildConfigurationSpace uses it. The settings go in before FinalizeCreate, and the frames
// come last.
void ConfigurableJoint::Create()
{
    if (m_Joint == nullptr)
    {
        physx::PxPhysics* sdk = GetDynamicsSDK();
        Rigidbody* ownBody = GetOwnBody();
        if (sdk == nullptr || ownBody == nullptr)
            return;
        if (ownBody->GetActor() == nullptr)
            ownBody->Create(true);
        m_Joint = physx::PxD6JointCreate(*sdk, ownBody->GetActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
        if (m_Joint == nullptr)
            return;
    }
    SetupD6();
    FinalizeCreate(m_SwapBodies);
    // Both frames are derived again on every creation, the own side at the own
    // body's index: swapped bodies swap the frames exactly once, and the world
    // space switch reaches the frames.
    SetupAxes(3);
}

// Does nothing without a kit joint, so the setters may call it at any time; their values are
// stored by then.
void ConfigurableJoint::Reapply()
{
    if (m_Joint != nullptr)
        SetupD6();
}

void ConfigurableJoint::SetMotion(int index, int motion)
{
    if (index < 0 || index >= 6)
        return;
    // SetupD6 casts the value to the kit's enum as it is, so it has to be one of the kit's motion
    // numbers. An index outside 0 to 5 is ignored.
    m_Motions[index] = motion;
    Reapply();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = limit;
    // A limit of 0 bypasses the clamp and locks the limited axes on the next line of work in
    // SetupD6.
    if (m_LinearLimit.limit != 0.0f)
        m_LinearLimit.limit = ClampJoint(limit.limit, 0.001f, kMaxClamp);
    ClampLimitFields(m_LinearLimit);
    Reapply();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    m_LowAngularXLimit = limit;
    // Capped by the stored high limit, so when both ends move upwards the high one has to be set
    // first. When both move down, the low one goes first.
    m_LowAngularXLimit.limit = std::min(ClampJoint(limit.limit, -177.0f, 177.0f), ClampJoint(m_HighAngularXLimit.limit, -177.0f, 177.0f));
    ClampLimitFields(m_LowAngularXLimit);
    Reapply();
}

void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    m_HighAngularXLimit = limit;
    m_HighAngularXLimit.limit = std::max(ClampJoint(m_LowAngularXLimit.limit, -177.0f, 177.0f), ClampJoint(limit.limit, -177.0f, 177.0f));
    ClampLimitFields(m_HighAngularXLimit);
    Reapply();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    m_AngularYLimit = limit;
    m_AngularYLimit.limit = ClampSwing(limit.limit);
    ClampLimitFields(m_AngularYLimit);
    Reapply();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    m_AngularZLimit = limit;
    m_AngularZLimit.limit = ClampSwing(limit.limit);
    ClampLimitFields(m_AngularZLimit);
    Reapply();
}

void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& spring)
{
    m_LinearLimitSpring = spring;
    ClampSpring(m_LinearLimitSpring);
    Reapply();
}

void ConfigurableJoint::SetAngularXLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularXLimitSpring = spring;
    ClampSpring(m_AngularXLimitSpring);
    Reapply();
}

void ConfigurableJoint::SetAngularYZLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularYZLimitSpring = spring;
    ClampSpring(m_AngularYZLimitSpring);
    Reapply();
}

void ConfigurableJoint::SetDrive(int index, const JointDrive& drive)
{
    if (index < 0 || index >= 6)
        return;
    // Drive returns the member itself, so the copy and the clamp act directly on the stored
    // record.
    JointDrive& stored = *Drive(index);
    stored = drive;
    ClampDrive(stored);
    Reapply();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    Reapply();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    Reapply();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = ClampNonNegative(distance);
    Reapply();
}

void ConfigurableJoint::SetProjectionAngle(float angle)
{
    // Kept in degrees; SetupD6 converts it to radians.
    m_ProjectionAngle = ClampJoint(angle, 0.0f, 180.0f);
    Reapply();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = ClampVector(position);
    if (m_Joint == nullptr)
        return;
    // The kit holds position and rotation targets in one pose. Reading it first keeps the rotation
    // while the position is replaced, without sending the whole configuration again.
    physx::PxTransform pose = D6()->getDrivePosition();
    pose.p = ToPxVec3(m_TargetPosition);
    D6()->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // A rotation with a NaN or infinite component is replaced by the identity before it is stored,
    // so the getter returns the identity as well.
    m_TargetRotation = IsFiniteQuaternion(rotation) ? rotation : Quaternionf(0, 0, 0, 1);
    if (m_Joint == nullptr)
        return;
    physx::PxTransform pose = D6()->getDrivePosition();
    pose.q = ToPxQuat(m_TargetRotation);
    D6()->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = ClampVector(velocity);
    if (m_Joint == nullptr)
        return;
    // Linear and angular targets are set by one kit call, so the angular part is read back and
    // passed through.
    physx::PxVec3 linear, angular;
    D6()->getDriveVelocity(linear, angular);
    D6()->setDriveVelocity(ToPxVec3(m_TargetVelocity), angular);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = ClampVector(velocity);
    if (m_Joint == nullptr)
        return;
    physx::PxVec3 linear, angular;
    // Counterpart of SetTargetVelocity: here the linear part is carried over.
    D6()->getDriveVelocity(linear, angular);
    D6()->setDriveVelocity(linear, ToPxVec3(m_TargetAngularVelocity));
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    // The axes change their meaning between local and world space, so new settings are not enough
    // and the frames are derived again.
    ApplyRebuildConfigurationSpace();
}

void ConfigurableJoint::SetSwapBodies(bool value)
{
    m_SwapBodies = value;
    // Swapping changes which actor index the own body's frame belongs to, which FinalizeCreate and
    // the frame setup in Create work out together.
    ApplyRebuildConfigurationSpace();
}

void ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    Reapply();
}

void ConfigurableJoint::ApplyRebuildConfigurationSpace()
{
    // Only an active game object holds a kit joint, as when it wakes.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // The secondary axis fixes the rotation around the main axis and has no effect on the anchors,
    // so bit 1 is enough.
    if (IsActiveWithJoint())
        SetupAxes(1);
}

void ConfigurableJoint::ApplySetupAxesToDesc(int flags)
{
    if (IsActiveWithJoint())
        SetupAxes(flags);
}

// ---------------------------------------------------------------------------
// Spring joint

SpringJoint::SpringJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

SpringJoint::~SpringJoint() = default;

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // The spring stores no axis, hence the variant without one.
    JointTransferPreNoAxis(transfer);
    transfer.Transfer(m_Spring, "m_Spring", kJointRecordFieldFlags);
    transfer.Transfer(m_Damper, "m_Damper", kJointRecordFieldFlags);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kJointRecordFieldFlags);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kJointRecordFieldFlags);
    JointTransferPost(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.0f;
    m_Spring = 10.0f;
    m_Damper = 0.2f;
}

// The two distances are clamped but not sorted here, as SendDistances sorts them on each write.
void SpringJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_Spring = ClampNonNegative(m_Spring);
    m_Damper = ClampNonNegative(m_Damper);
    m_MinDistance = ClampNonNegative(m_MinDistance);
    m_MaxDistance = ClampNonNegative(m_MaxDistance);
}

void SpringJoint::SendDistances()
{
    // Sorted, so the kit's minimum never lies above its maximum.
    Distance()->setMinDistance(std::min(m_MinDistance, m_MaxDistance));
    Distance()->setMaxDistance(std::max(m_MinDistance, m_MaxDistance));
}

void SpringJoint::Create()
{
    if (m_Joint == nullptr)
    {
        physx::PxPhysics* sdk = GetDynamicsSDK();
        Rigidbody* ownBody = GetOwnBody();
        if (sdk == nullptr || ownBody == nullptr)
            return;
        if (ownBody->GetActor() == nullptr)
            ownBody->Create(true);
        m_Joint = physx::PxDistanceJointCreate(*sdk, ownBody->GetActor(), physx::PxTransform(), ConnectedActor(), physx::PxTransform());
        if (m_Joint == nullptr)
            return;
    }
    Distance()->setStiffness(m_Spring);
    Distance()->setDamping(m_Damper);
    SendDistances();
    // The bits are added to the flags already on the joint, so whatever else is set there remains.
    Distance()->setDistanceJointFlags(static_cast<physx::PxDistanceJointFlags>(Distance()->getDistanceJointFlags() | 0xE));
    FinalizeCreate(false);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = ClampNonNegative(spring);
    // Stiffness can change on the live joint; no rebuild is needed.
    if (m_Joint != nullptr)
        Distance()->setStiffness(m_Spring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = ClampNonNegative(damper);
    if (m_Joint != nullptr)
        Distance()->setDamping(m_Damper);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = ClampNonNegative(distance);
    // Both distances are sent again, because a new minimum may have crossed the maximum and
    // changed which member serves as which bound.
    if (m_Joint != nullptr)
        SendDistances();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = ClampNonNegative(distance);
    // With a stored minimum of 3, setting the maximum to 1 sends 1 as the kit's minimum and 3 as
    // its maximum.
    if (m_Joint != nullptr)
        SendDistances();
}

void SpringJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}
}  // namespace Vezod

void RegisterClass_HingeJoint()
{
    RegisterInitializeClassCallback(kHingeJointClassID, &Vezod::HingeJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_CharacterJoint()
{
    RegisterInitializeClassCallback(kCharacterJointClassID, &Vezod::CharacterJoint::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SpringJoint()
{
    RegisterInitializeClassCallback(kSpringJointClassID, &Vezod::SpringJoint::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// Empty callbacks: the class needs no work at start-up or shutdown, but its registration passes
// these two where the other joints pass null.
void ConfigurableJointInitializeClass() {}
void ConfigurableJointCleanupClass() {}
}  // namespace

void RegisterClass_ConfigurableJoint()
{
    RegisterInitializeClassCallback(kConfigurableJointClassID, &Vezod::ConfigurableJoint::RegisterClass, &ConfigurableJointInitializeClass,
                                    nullptr, &ConfigurableJointCleanupClass);
}
