// The joint components: the shared base (connected body, anchors, axis, break
// thresholds, the two kit frames) and the fixed, hinge, character, configurable
// and spring joints, each owning one joint of the kit. Main thread only.
//
// Without a kit joint (inactive, not awake yet, or no Rigidbody on the game
// object) the setters clamp and store; the values reach the kit at the next
// Create.
#pragma once

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics3D/JointRecords.h"

// Holds joint settings in serialized members and mirrors them into one physics kit joint per
// component. A setter stores its value, usually clamped, and passes it on when a kit joint exists.
// Create builds or refreshes the kit joint from the stored members, ends in FinalizeCreate, and
// SetupAxes writes the two local frames that place the joint on its bodies. The shared state is
// m_Joint: null means stored settings alone, and its concrete kit type decides which casts in the
// derived classes are valid.
class Rigidbody;
class Transform;

namespace Vezod
{
// Derived classes supply Create and ApplySetupAxesToDesc, while the base keeps the kit joint
// pointer, both anchors and the axis. A derived class may cast m_Joint to its own kit type because
// its own Create is what fills the pointer.
class Joint : public Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Joint, Component)

public:
    Joint(MemLabelId label, ObjectCreationMode mode);
    ~Joint() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    // World anchor, axis and normal of the own side.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Must cope with being called again while a kit joint exists. The character, configurable and
    // spring joints then keep the kit joint and send their settings again; the hinge releases it
    // and builds a new one. With no physics kit or no own body these return early and m_Joint
    // stays null.
    virtual void Create() = 0;
    // Entry point for rewriting the frames after an anchor or axis change, with the same flag bits
    // as SetupAxes: 1 for rotations, 2 for positions, 3 for both. The hinge, character,
    // configurable and spring versions do nothing on an inactive game object or without a kit
    // joint.
    virtual void ApplySetupAxesToDesc(int flags) = 0;

    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetBreakForce(float force);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakTorque(float torque);
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnablePreprocessing(bool value);
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    // The kit joint's last force and torque; the kit joint must exist.
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    // Writes the two kit frames: bit 1 the rotations, bit 2 the positions.
    void SetupAxes(int flags);
    // Last shared step of creation, called once m_Joint is set and holds its settings. The hinge,
    // character and spring joints pass false; the configurable joint passes its own swap setting.
    void FinalizeCreate(bool swapBodies);
    void Cleanup();

    physx::PxJoint* GetPxJoint() const { return m_Joint; }
    // The Rigidbody of the own game object, or null.
    Rigidbody* GetOwnBody() const;
    // The connected body when it resolves to a body on an active game object.
    Rigidbody* GetActiveConnectedBody() const;

    static float ToNovodexInfinity(float value);

protected:
    template<class TransferFunction>
    void JointTransferPre(TransferFunction& transfer);
    // Variant for a joint that has no use for an axis: the spring joint reads its shared fields
    // through this one, the hinge, character and configurable joints through JointTransferPre.
    template<class TransferFunction>
    void JointTransferPreNoAxis(TransferFunction& transfer);
    // Comes after the derived class has transferred its own fields, so those sit between the two
    // shared blocks in the serialized order.
    template<class TransferFunction>
    void JointTransferPost(TransferFunction& transfer);
    // Wakes both actors of the kit joint (after a write).
    void WakeActors();
    // The actors for a new kit joint: the own body's and the connected body's.
    physx::PxRigidActor* OwnActor() const;
    physx::PxRigidActor* ConnectedActor() const;
    // Guards frame updates: it needs a game object, that object active, and a kit joint. The null
    // test on the game object comes first because the next call dereferences it.
    bool IsActiveWithJoint() const { return GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr; }

    bool m_AutoConfigureConnectedAnchor = true;
    // Kit joint owned by this component. It is a D6 joint for character and configurable joints, a
    // distance joint for springs, and either a revolute or a D6 joint for a hinge, so hinge code
    // has to test the type before a cast.
    physx::PxJoint* m_Joint = nullptr;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    // Tells whether the kit joint's frames hold derived values yet. The hinge reads it on a
    // rebuild to tell real frames from the defaults of a fresh joint.
    bool m_FramesSetUp = false;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;
    // The actor index of the own body (1 with swapped bodies).
    int m_OwnIndex = 0;
};

// Adds no settings of its own; what it stores is what the base declares.
class FixedJoint : public Joint
{
    VEZOD_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    FixedJoint(MemLabelId label, ObjectCreationMode mode);
    ~FixedJoint() override;
    void Reset() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
};

// Turns about one axis, backed by one of two kit joints. A revolute joint serves the plain and the
// motor-driven hinge, a D6 joint serves the spring-driven one. Switching motor or spring can
// therefore replace the kit joint, so a pointer from GetPxJoint must not be kept across those
// setters.
class HingeJoint : public Joint
{
    VEZOD_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint(MemLabelId label, ObjectCreationMode mode);
    ~HingeJoint() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    void SetUseLimits(bool value);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseMotor(bool value);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseSpring(bool value);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetMotor(const JointMotor& motor);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetLimits(const JointLimits& limits);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetSpring(const JointSpring& spring);
    const JointSpring& GetSpring() const { return m_Spring; }
    float GetAngle() const;
    float GetVelocity() const;
    // False without a kit joint, so a true result also proves that m_Joint is not null.
    bool IsD6() const;

private:
    // Picks the kit type from m_SpringDrive, which has to be up to date before the call.
    void ReleaseAndCreateJoint();
    // Refills a new kit joint from the stored settings and gives it the two frames passed in.
    void WriteStateOnNewJoint(const physx::PxTransform& frame0, const physx::PxTransform& frame1);
    void WriteJointLimits();
    void WriteJointSpring();
    void WriteMotor();
    // Swaps the kit type while the joint stays where it is: frames and angle reference survive the
    // swap.
    void ReplaceKeepingFrames();
    void ClampRecords();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    // Connected rotation times the inverse of the own rotation, taken in Create. GetAngle measures
    // against it, so the pose at creation reads as zero degrees.
    Quaternionf m_AngleReference = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    // True when the spring drives the hinge, that is, the spring is in use and the motor is not.
    // It can be false while the kit joint is still a D6, after the spring was switched off.
    bool m_SpringDrive = false;
    // The connected body the frames were last derived for.
    int m_FramesConnectedBody = 0;
};

// Ragdoll-style joint on a D6: all three linear axes are locked, one twist axis runs between a low
// and a high limit, and two swing axes each have a symmetric limit. Angles are stored in degrees
// and converted when sent.
class CharacterJoint : public Joint
{
    VEZOD_DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CharacterJoint(MemLabelId label, ObjectCreationMode mode);
    ~CharacterJoint() override;
    void Reset() override;
    void CheckConsistency() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    // The stored low limit may not pass the high one; a larger value is cut to it. To move the
    // window from -20..70 up to 80..100, set the high limit first, or the low one stops at 70.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetTwistLimitSpring() const { return m_TwistLimitSpring; }
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetSwingLimitSpring() const { return m_SwingLimitSpring; }
    void SetEnableProjection(bool value);
    bool GetEnableProjection() const { return m_EnableProjection; }
    void SetProjectionDistance(float distance);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionAngle(float angle);
    float GetProjectionAngle() const { return m_ProjectionAngle; }

private:
    physx::PxD6Joint* D6() const { return static_cast<physx::PxD6Joint*>(m_Joint); }
    // Axis 1 writes the first swing angle; any other value writes the second.
    void SendSwing(int axis, const SoftJointLimit& limit);
    // True sends the low end of the twist range, false the high end. Both ends share one kit
    // record.
    void SendTwist(bool low);

    // Kept as given, not normalized or made perpendicular to the main axis;
    // CalculateGlobalHingeSpace does that on a copy.
    Vector3f m_SwingAxis;
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection = false;
    float m_ProjectionDistance = 0.0f;
    float m_ProjectionAngle = 0.0f;
};

// Exposes the D6 joint's six motions, its limits, drives, targets and projection. Most setters
// store and then send the whole set again through SetupD6, because motions and limits depend on
// each other. The target setters write just their own part.
class ConfigurableJoint : public Joint
{
    VEZOD_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ConfigurableJoint(MemLabelId label, ObjectCreationMode mode);
    ~ConfigurableJoint() override;
    void Reset() override;
    void CheckConsistency() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 x, 1 y, 2 z, 3 angular x, 4 angular y, 5 angular z.
    void SetMotion(int index, int motion);
    // The index is not checked here and must lie in 0 to 5.
    int GetMotion(int index) const { return m_Motions[index]; }
    void SetLinearLimit(const SoftJointLimit& limit);
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    void SetAngularYLimit(const SoftJointLimit& limit);
    void SetAngularZLimit(const SoftJointLimit& limit);
    void SetLinearLimitSpring(const SoftJointLimitSpring& spring);
    void SetAngularXLimitSpring(const SoftJointLimitSpring& spring);
    void SetAngularYZLimitSpring(const SoftJointLimitSpring& spring);
    // Drives: 0 x, 1 y, 2 z, 3 angular x, 4 angular yz, 5 slerp.
    void SetDrive(int index, const JointDrive& drive);
    const JointDrive& GetDrive(int index) const { return *Drive(index); }
    void SetRotationDriveMode(int mode);
    void SetProjectionMode(int mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float angle);
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    void SetConfiguredInWorldSpace(bool value);
    void SetSwapBodies(bool value);
    // Sends the settings again and leaves the frames as they are.
    void ApplyKeepConfigurationSpace();
    // Runs Create again, which also derives both frames anew. Needed for settings that change what
    // the frames mean.
    void ApplyRebuildConfigurationSpace();
    // Needs a kit joint; Reapply tests for it and Create makes sure of it.
    void SetupD6();

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    const SoftJointLimitSpring& GetLinearLimitSpring() const { return m_LinearLimitSpring; }
    const SoftJointLimitSpring& GetAngularXLimitSpring() const { return m_AngularXLimitSpring; }
    const SoftJointLimitSpring& GetAngularYZLimitSpring() const { return m_AngularYZLimitSpring; }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    int GetProjectionMode() const { return m_ProjectionMode; }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    bool GetSwapBodies() const { return m_SwapBodies; }

private:
    physx::PxD6Joint* D6() const { return static_cast<physx::PxD6Joint*>(m_Joint); }
    // Maps the drive index to its member. An index outside 0 to 4 gives the slerp drive, so
    // SetDrive checks the range before it asks.
    JointDrive* Drive(int index);
    const JointDrive* Drive(int index) const { return const_cast<ConfigurableJoint*>(this)->Drive(index); }
    void Reapply();

    // Held as the kit's motion numbers and cast straight to its enum. A new object starts at 0 and
    // Reset changes all six to 2.
    int m_Motions[6] = {0, 0, 0, 0, 0, 0};
    SoftJointLimitSpring m_LinearLimitSpring;
    // Shared by the three linear axes. A limit of 0 means that a limited axis is locked.
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    // Projection is on for the value 1 and off for any other.
    int m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    // Zero drives the rotation with the angular x and yz drives, non-zero with the slerp drive.
    int m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};

// Keeps two anchors within a distance range through a kit distance joint with stiffness and
// damping. It has no axis setting of its own.
class SpringJoint : public Joint
{
    VEZOD_DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint(MemLabelId label, ObjectCreationMode mode);
    ~SpringJoint() override;
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    void SetSpring(float spring);
    float GetSpring() const { return m_Spring; }
    void SetDamper(float damper);
    float GetDamper() const { return m_Damper; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    physx::PxDistanceJoint* Distance() const { return static_cast<physx::PxDistanceJoint*>(m_Joint); }
    void SendDistances();

    // The two distances are stored as set, in either order, and sorted when sent. With a minimum
    // of 5 and a maximum of 2 the getters still return 5 and 2, while the kit gets 2 and 5.
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Spring = 10.0f;
    float m_Damper = 0.2f;
};
}  // namespace Vezod

// Degrees to the kit's radians: d / 360 × 2 × π in single precision.
float JointDegreesToRadians(float degrees);
