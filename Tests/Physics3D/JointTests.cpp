// The joints: frames against GLM, the records the kit receives, pendulum and
// spring periods, motors, limits, breaks under load, the same hinge in a plain
// Bullet world, and the bad input of scripts and stored data.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

using Vezod::CharacterJoint;
using Vezod::ConfigurableJoint;
using Vezod::FixedJoint;
using Vezod::HingeJoint;
using Vezod::SpringJoint;

namespace
{
constexpr float kJointNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;

template<class T>
T& AddJointTo(Rigidbody& body, const char* className)
{
    std::string error;
    Vezod::Component* component = AddComponent(body.GetGameObject(), className, &error);
    EXPECT_NE(nullptr, component) << error;
    return *static_cast<T*>(component);
}

// A joint outside any scene, as the loader makes one before reading its data;
// the classes are registered first, so that the test runs on its own too.
template<class T>
T* ProduceLooseJoint(int classID)
{
    EnsurePhysicsEngine();
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

Rigidbody& MakeBoxBody(PhysicsScene& scene, const char* name, const Vector3f& position, float halfExtent = 0.05f)
{
    Rigidbody& body = scene.MakeBody(name, position);
    scene.AttachBox(body, Vector3f(halfExtent, halfExtent, halfExtent));
    body.SetAngularDrag(0.0f);
    return body;
}

// Times between successive upward crossings of zero, interpolated within a step.
std::vector<double> Periods(const std::vector<double>& samples, double dt)
{
    std::vector<double> crossings, periods;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0 && samples[i] >= 0.0)
            crossings.push_back(dt * (static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i])));
    }
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    return periods;
}

// A character joint's limits as version 1 stored them.
struct CharacterJointVersionOne
{
    SoftJointLimitOld low, high, swing1, swing2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(low, "m_LowTwistLimit");
        transfer.Transfer(high, "m_HighTwistLimit");
        transfer.Transfer(swing1, "m_Swing1Limit");
        transfer.Transfer(swing2, "m_Swing2Limit");
    }
    static const char* GetTypeString() { return "CharacterJoint"; }
};

// A hinge's limits as older data stored them (a bounce per side), and a
// version-1 drive.
struct OldJointLimits
{
    float min = -10.0f, max = 20.0f, minBounce = 0.25f, maxBounce = 0.75f, bounceMinVelocity = 0.2f, contactDistance = 0.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
        transfer.Transfer(contactDistance, "contactDistance");
    }
    static const char* GetTypeString() { return "JointLimits"; }
};

struct HingeWithOldLimits
{
    OldJointLimits limits;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limits, "m_Limits");
    }
    static const char* GetTypeString() { return "HingeJoint"; }
};

struct OldJointDrive
{
    int mode = 1;
    float positionSpring = 5.0f, positionDamper = 1.0f, maximumForce = 20.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
    }
    static const char* GetTypeString() { return "JointDrive"; }
};

struct ConfigurableWithOldDrives
{
    OldJointDrive x, y;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "m_XDrive");
        transfer.Transfer(y, "m_YDrive");
    }
    static const char* GetTypeString() { return "ConfigurableJoint"; }
};

bool JointAlive(int instanceID)
{
    return PPtr<Vezod::Joint>(instanceID).GetIfLoaded() != nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Frames

TEST(JointFrames, ScaledAnchorAndRotatedBodyGiveTheFramesGlmComputes)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "scaled", Vector3f(1.0f, 2.0f, 3.0f));
    Transform& transform = TransformOfObject(body.GetGameObject());
    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    FixedJoint& joint = AddJointTo<FixedJoint>(body, "FixedJoint");
    joint.SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    const physx::PxTransform own = joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    EXPECT_NEAR(0.0f, own.p.x, 1e-6f);
    EXPECT_NEAR(2.0f, own.p.y, 1e-6f);
    EXPECT_NEAR(0.0f, own.p.z, 1e-6f);

    // A rotated body: the own frame is the axis and normal in body space, the
    // world frame the same axes in world space, at the world anchor.
    const glm::quat rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, -0.5f)));
    Rigidbody& turned = MakeBoxBody(scene, "turned", Vector3f(-2.0f, 1.0f, 0.5f));
    TransformOfObject(turned.GetGameObject()).SetRotation(Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w));
    HingeJoint& hinge = AddJointTo<HingeJoint>(turned, "HingeJoint");
    // The anchor first: the normal (axis × anchor) is read when the axis is set.
    hinge.SetAnchor(Vector3f(1.0f, 0.0f, 0.0f));
    hinge.SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
    const glm::vec3 axis(0, 0, 1), anchor(1, 0, 0);
    glm::vec3 normal = glm::normalize(glm::cross(axis, anchor) - axis * glm::dot(axis, glm::cross(axis, anchor)));
    const glm::quat localFrame = glm::quat_cast(glm::mat3(axis, normal, glm::cross(axis, normal)));
    const glm::quat worldFrame = rotation * localFrame;
    const glm::vec3 worldAnchor = glm::vec3(-2.0f, 1.0f, 0.5f) + rotation * anchor;
    physx::PxTransform frame0 = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    physx::PxTransform frame1 = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    const float sign0 = frame0.q.w * localFrame.w >= 0.0f ? 1.0f : -1.0f;
    EXPECT_NEAR(localFrame.x, sign0 * frame0.q.x, 1e-5f);
    EXPECT_NEAR(localFrame.y, sign0 * frame0.q.y, 1e-5f);
    EXPECT_NEAR(localFrame.z, sign0 * frame0.q.z, 1e-5f);
    EXPECT_NEAR(localFrame.w, sign0 * frame0.q.w, 1e-5f);
    const float sign1 = frame1.q.w * worldFrame.w >= 0.0f ? 1.0f : -1.0f;
    EXPECT_NEAR(worldFrame.x, sign1 * frame1.q.x, 1e-5f);
    EXPECT_NEAR(worldFrame.w, sign1 * frame1.q.w, 1e-5f);
    EXPECT_NEAR(worldAnchor.x, frame1.p.x, 1e-5f);
    EXPECT_NEAR(worldAnchor.y, frame1.p.y, 1e-5f);
    EXPECT_NEAR(worldAnchor.z, frame1.p.z, 1e-5f);
    // Without a connected body the automatic connected anchor is the world anchor.
    EXPECT_NEAR(worldAnchor.x, hinge.GetConnectedAnchor().x, 1e-5f);
}

TEST(JointFrames, AnchorChangesKeepRotationsAndAxisChangesKeepPositions)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "body", Vector3f(0, 0, 0));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 1, 0));
    const physx::PxTransform before = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    hinge.SetAnchor(Vector3f(0.5f, 0, 0));
    const physx::PxTransform moved = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    EXPECT_TRUE(before.q == moved.q);
    EXPECT_FLOAT_EQ(0.5f, moved.p.x);
    hinge.SetAxis(Vector3f(1, 0, 0));
    const physx::PxTransform turned = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    EXPECT_TRUE(turned.p == moved.p);
    EXPECT_FALSE(turned.q == moved.q);
    // Degenerate and NaN axes act as x.
    for (const Vector3f& axis : {Vector3f(0, 0, 0), Vector3f(kJointNaN, 0, 0)})
    {
        LogCapture capture;
        hinge.SetAxis(axis);
        EXPECT_TRUE(capture.Errors().empty());
        EXPECT_TRUE(hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0).isValid());
    }
}

// ---------------------------------------------------------------------------
// Records as the kit receives them

TEST(JointRecords, HingeLimitsAndMotorReachTheKitClamped)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "door", Vector3f(0, 0, 0));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    ASSERT_EQ(physx::PxJointConcreteType::eREVOLUTE, hinge.GetPxJoint()->getConcreteType());
    auto revolute = [&hinge] { return static_cast<physx::PxRevoluteJoint*>(hinge.GetPxJoint()); };

    struct Case
    {
        float min, max, bounciness, contactDistance;
        float storedMin, storedMax, upper, lower, kitContact;
    };
    const Case cases[] = {
        {30, -30, 0, 0, -30, 30, 0.5235988f, -0.5235988f, 0.2f},
        {0, 90, 0, 0, 0, 90, 0.0f, -1.5707964f, 0.2f},
        {0, 90, 0.5f, 0, 0, 90, 0.0f, -1.5707964f, 1e-5f},
        {200, 200, 0, 0, 200, 200, -3.0892327f, -3.0892327f, 0.2f},
        {kJointNaN, 10, 0, 0, -3.40282326e38f, 10, 3.0892327f, -0.17453294f, 0.2f},
    };
    for (const Case& c : cases)
    {
        JointLimits limits;
        limits.min = c.min;
        limits.max = c.max;
        limits.bounciness = c.bounciness;
        limits.contactDistance = c.contactDistance;
        hinge.SetLimits(limits);
        EXPECT_FLOAT_EQ(c.storedMin, hinge.GetLimits().min) << c.min;
        EXPECT_FLOAT_EQ(c.storedMax, hinge.GetLimits().max) << c.max;
        const physx::PxJointAngularLimitPair pair = revolute()->getLimit();
        EXPECT_NEAR(c.upper, pair.upper, 1e-6f) << c.min;
        EXPECT_NEAR(c.lower, pair.lower, 1e-6f) << c.min;
        EXPECT_FLOAT_EQ(c.kitContact, pair.contactDistance) << c.min;
    }
    // A negative target velocity is stored and sent as 0; the force as given.
    JointMotor motor;
    motor.targetVelocity = -50.0f;
    motor.force = 12.0f;
    motor.freeSpin = 1;
    hinge.SetMotor(motor);
    EXPECT_EQ(0.0f, hinge.GetMotor().targetVelocity);
    EXPECT_EQ(0.0f, revolute()->getDriveVelocity());
    EXPECT_EQ(12.0f, revolute()->getDriveForceLimit());
    EXPECT_NE(0, revolute()->getRevoluteJointFlags() & physx::PxRevoluteJointFlag::eDRIVE_FREESPIN);
}

TEST(JointRecords, HingeSwitchesBetweenRevoluteAndSpringDriveKeepingFrames)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "flap", Vector3f(0, 0, 0));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetAnchor(Vector3f(0.25f, 0, 0));
    hinge.SetBreakForce(500.0f);
    const physx::PxTransform frame = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    const physx::PxU32 joints = physx::PxGetNbJoints();
    hinge.SetUseSpring(true);
    ASSERT_EQ(physx::PxJointConcreteType::eD6, hinge.GetPxJoint()->getConcreteType());
    EXPECT_TRUE(hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0).p == frame.p);
    float force = 0, torque = 0;
    hinge.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(500.0f, force);
    EXPECT_EQ(joints, physx::PxGetNbJoints());
    hinge.SetUseMotor(true);
    EXPECT_EQ(physx::PxJointConcreteType::eREVOLUTE, hinge.GetPxJoint()->getConcreteType());
    hinge.SetUseMotor(false);
    ASSERT_EQ(physx::PxJointConcreteType::eD6, hinge.GetPxJoint()->getConcreteType());
    // Spring off with the motor off keeps the D6 with a zero drive.
    hinge.SetUseSpring(false);
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(hinge.GetPxJoint());
    ASSERT_EQ(physx::PxJointConcreteType::eD6, d6->getConcreteType());
    EXPECT_EQ(0.0f, d6->getDrive(physx::PxD6Drive::eTWIST).stiffness);
    // Limits on a D6 hinge switch the twist limit on; equal limits lock it.
    JointLimits limits;
    limits.min = limits.max = 20.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(physx::PxD6Motion::eLOCKED, d6->getMotion(physx::PxD6Axis::eTWIST));
    EXPECT_EQ(joints, physx::PxGetNbJoints());
}

TEST(JointRecords, ConfigurableJointSendsThePartsNumbers)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "six", Vector3f(0, 0, 0));
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    ASSERT_NE(nullptr, d6);
    // Reset values with every motion limited: everything locks.
    for (int i = 0; i < 6; ++i)
        joint.SetMotion(i, 1);
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(physx::PxD6Motion::eLOCKED, d6->getMotion(static_cast<physx::PxD6Axis::Enum>(axis))) << axis;
    EXPECT_FLOAT_EQ(1.57079637f, d6->getSwingLimit().yAngle);

    SoftJointLimit limit;
    limit.limit = 30.0f;
    joint.SetAngularYLimit(limit);
    limit.limit = 45.0f;
    joint.SetAngularZLimit(limit);
    EXPECT_FLOAT_EQ(0.52359879f, d6->getSwingLimit().yAngle);
    EXPECT_FLOAT_EQ(0.785398185f, d6->getSwingLimit().zAngle);
    EXPECT_FLOAT_EQ(0.2f, d6->getSwingLimit().contactDistance);
    limit.limit = 70.0f;
    joint.SetHighAngularXLimit(limit);
    limit.limit = -20.0f;
    limit.contactDistance = 30.0f;
    joint.SetLowAngularXLimit(limit);
    EXPECT_FLOAT_EQ(-0.34906587f, d6->getTwistLimit().lower);
    EXPECT_FLOAT_EQ(1.22173059f, d6->getTwistLimit().upper);
    EXPECT_FLOAT_EQ(0.52359879f, d6->getTwistLimit().contactDistance);
    EXPECT_EQ(physx::PxD6Motion::eLIMITED, d6->getMotion(physx::PxD6Axis::eTWIST));

    struct LinearCase
    {
        float limit, bounciness, contactDistance, stored, kitContact;
    };
    for (const LinearCase& c : {LinearCase{1, 0, 0, 1, 0.2f}, LinearCase{1, 0.5f, 0, 1, 9.99999975e-06f}, LinearCase{1, 0, 0.5f, 1, 0.5f},
                                LinearCase{-1, 0, 0, 0.001f, 0.2f}})
    {
        SoftJointLimit linear;
        linear.limit = c.limit;
        linear.bounciness = c.bounciness;
        linear.contactDistance = c.contactDistance;
        joint.SetLinearLimit(linear);
        EXPECT_FLOAT_EQ(c.stored, joint.GetLinearLimit().limit);
        EXPECT_FLOAT_EQ(c.kitContact, d6->getLinearLimit().contactDistance) << c.limit << " " << c.bounciness;
    }

    JointDrive drive;
    drive.mode = 2;
    drive.positionSpring = 100.0f;
    drive.positionDamper = 5.0f;
    drive.maximumForce = 50.0f;
    joint.SetDrive(0, drive);
    EXPECT_EQ(0.0f, d6->getDrive(physx::PxD6Drive::eX).stiffness);
    EXPECT_EQ(5.0f, d6->getDrive(physx::PxD6Drive::eX).damping);
    EXPECT_EQ(50.0f, d6->getDrive(physx::PxD6Drive::eX).forceLimit);
    // The slerp drive goes only in slerp mode; the twist drive already sent stays.
    JointDrive twist;
    twist.mode = 1;
    twist.positionSpring = 7.0f;
    joint.SetDrive(3, twist);
    JointDrive slerp;
    slerp.mode = 3;
    slerp.positionSpring = 9.0f;
    joint.SetDrive(5, slerp);
    EXPECT_EQ(0.0f, d6->getDrive(physx::PxD6Drive::eSLERP).stiffness);
    joint.SetRotationDriveMode(1);
    EXPECT_EQ(9.0f, d6->getDrive(physx::PxD6Drive::eSLERP).stiffness);
    EXPECT_EQ(7.0f, d6->getDrive(physx::PxD6Drive::eTWIST).stiffness);

    joint.SetProjectionMode(1);
    EXPECT_EQ(physx::PxConstraintFlag::ePROJECTION, joint.GetPxJoint()->getConstraintFlags() & physx::PxConstraintFlag::ePROJECTION);
    EXPECT_FLOAT_EQ(3.14159274f, d6->getProjectionAngularTolerance());
    joint.SetProjectionMode(2);
    EXPECT_EQ(0, joint.GetPxJoint()->getConstraintFlags() & physx::PxConstraintFlag::ePROJECTION);
    joint.SetProjectionAngle(270.0f);
    EXPECT_EQ(180.0f, joint.GetProjectionAngle());
    joint.SetProjectionDistance(-2.0f);
    EXPECT_EQ(0.0f, joint.GetProjectionDistance());

    // A NaN target rotation becomes the identity; position and velocity setters
    // keep the other half of the kit's drive pose and velocities.
    joint.SetTargetRotation(Quaternionf(kJointNaN, 0, 0, 1));
    EXPECT_EQ(0.0f, joint.GetTargetRotation().x);
    EXPECT_EQ(1.0f, d6->getDrivePosition().q.w);
    joint.SetTargetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    joint.SetTargetPosition(Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(0.70710677f, d6->getDrivePosition().q.y);
    joint.SetTargetAngularVelocity(Vector3f(0, 4, 0));
    joint.SetTargetVelocity(Vector3f(1, 0, 0));
    physx::PxVec3 linear, angular;
    d6->getDriveVelocity(linear, angular);
    EXPECT_EQ(4.0f, angular.y);
    EXPECT_EQ(1.0f, linear.x);

    // Motions other than locked and limited are kept and act as free.
    for (int motion : {3, -1})
    {
        joint.SetMotion(0, motion);
        EXPECT_EQ(motion, joint.GetMotion(0));
        EXPECT_EQ(motion, d6->getMotion(physx::PxD6Axis::eX));
    }
}

TEST(JointRecords, CharacterJointClampsAndCombinesWithTheNewJointsDefaults)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "limb", Vector3f(0, 0, 0));
    CharacterJoint& joint = AddJointTo<CharacterJoint>(body, "CharacterJoint");
    EXPECT_EQ(-20.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(70.0f, joint.GetHighTwistLimit().limit);
    EXPECT_EQ(40.0f, joint.GetSwing1Limit().limit);
    EXPECT_EQ(0.1f, joint.GetProjectionDistance());
    EXPECT_EQ(180.0f, joint.GetProjectionAngle());
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    EXPECT_FLOAT_EQ(-0.34906587f, d6->getTwistLimit().lower);
    EXPECT_FLOAT_EQ(1.22173059f, d6->getTwistLimit().upper);
    EXPECT_EQ(physx::PxD6Motion::eLOCKED, d6->getMotion(physx::PxD6Axis::eX));

    SoftJointLimit limit;
    limit.limit = 100.0f;
    joint.SetLowTwistLimit(limit);
    EXPECT_EQ(70.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(physx::PxD6Motion::eLOCKED, d6->getMotion(physx::PxD6Axis::eTWIST));
    struct SwingCase
    {
        float limit, stored, kitAngle;
        physx::PxD6Motion::Enum motion;
    };
    for (const SwingCase& c : {SwingCase{1, 3, 0.05235988f, physx::PxD6Motion::eLIMITED}, SwingCase{-10, 3, 0.05235988f, physx::PxD6Motion::eLIMITED},
                               SwingCase{200, 177, 3.0892327f, physx::PxD6Motion::eLIMITED}, SwingCase{0, 0, 1.5707964f, physx::PxD6Motion::eLOCKED}})
    {
        limit.limit = c.limit;
        joint.SetSwing1Limit(limit);
        EXPECT_EQ(c.stored, joint.GetSwing1Limit().limit);
        EXPECT_FLOAT_EQ(c.kitAngle, d6->getSwingLimit().yAngle);
        EXPECT_EQ(c.motion, d6->getMotion(physx::PxD6Axis::eSWING1));
    }
    limit.limit = 30.0f;
    limit.bounciness = 0.5f;
    joint.SetSwing2Limit(limit);
    EXPECT_FLOAT_EQ(1e-5f, d6->getSwingLimit().contactDistance);
    // A first write of a low twist above the kit's default upper end keeps the
    // pair ordered: the high write then sets the upper end.
    CharacterJoint& second = AddJointTo<CharacterJoint>(MakeBoxBody(scene, "second", Vector3f(3, 0, 0)), "CharacterJoint");
    second.Cleanup();
    SoftJointLimit high;
    high.limit = 150.0f;
    second.SetHighTwistLimit(high);
    SoftJointLimit low;
    low.limit = 120.0f;
    second.SetLowTwistLimit(low);
    LogCapture capture;
    second.Create();
    EXPECT_TRUE(capture.Errors().empty()) << (capture.Errors().empty() ? "" : capture.Errors()[0]);
    physx::PxD6Joint* secondD6 = static_cast<physx::PxD6Joint*>(second.GetPxJoint());
    EXPECT_FLOAT_EQ(JointDegreesToRadians(120.0f), secondD6->getTwistLimit().lower);
    EXPECT_FLOAT_EQ(JointDegreesToRadians(150.0f), secondD6->getTwistLimit().upper);
}

TEST(JointRecords, SpringJointSendsItsDistancesSortedWithAllFlags)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "spring", Vector3f(0, 0, 0));
    SpringJoint& joint = AddJointTo<SpringJoint>(body, "SpringJoint");
    EXPECT_EQ(10.0f, joint.GetSpring());
    EXPECT_EQ(0.2f, joint.GetDamper());
    physx::PxDistanceJoint* distance = static_cast<physx::PxDistanceJoint*>(joint.GetPxJoint());
    EXPECT_EQ(0xE, distance->getDistanceJointFlags() & 0xE);
    joint.SetMinDistance(0.5f);
    joint.SetMaxDistance(2.0f);
    EXPECT_EQ(0.5f, distance->getMinDistance());
    EXPECT_EQ(2.0f, distance->getMaxDistance());
    // A minimum above the maximum reaches the kit in order.
    joint.SetMinDistance(5.0f);
    EXPECT_EQ(2.0f, distance->getMinDistance());
    EXPECT_EQ(5.0f, distance->getMaxDistance());
    joint.SetSpring(-1.0f);
    EXPECT_EQ(0.0f, distance->getStiffness());
    joint.SetMaxDistance(-3.0f);
    EXPECT_EQ(0.0f, joint.GetMaxDistance());
}

TEST(JointRecords, CharacterJointVersionOneTakesTheLargerSprings)
{
    CharacterJointVersionOne stored;
    stored.low = SoftJointLimitOld{-30, 0.25f, 5, 1};
    stored.high = SoftJointLimitOld{60, 0, 2, 3};
    stored.swing1 = SoftJointLimitOld{20, 0, 1, 8};
    stored.swing2 = SoftJointLimitOld{25, 0, 4, 2};
    CharacterJoint* joint = ProduceLooseJoint<CharacterJoint>(kCharacterJointClassID);
    ASSERT_NE(nullptr, joint);
    ReadVersionOne(stored, *joint);
    EXPECT_EQ(5.0f, joint->GetTwistLimitSpring().spring);
    EXPECT_EQ(3.0f, joint->GetTwistLimitSpring().damper);
    EXPECT_EQ(-30.0f, joint->GetLowTwistLimit().limit);
    EXPECT_EQ(0.25f, joint->GetLowTwistLimit().bounciness);
    EXPECT_EQ(0.0f, joint->GetLowTwistLimit().contactDistance);
    EXPECT_EQ(4.0f, joint->GetSwingLimitSpring().spring);
    EXPECT_EQ(8.0f, joint->GetSwingLimitSpring().damper);
    DestroySingleObject(joint);
}

TEST(JointRecords, OlderLimitsAndDrivesAreConverted)
{
    HingeWithOldLimits hingeData;
    HingeJoint* hinge = ProduceLooseJoint<HingeJoint>(kHingeJointClassID);
    ASSERT_NE(nullptr, hinge);
    ReadVersionOne(hingeData, *hinge);
    EXPECT_EQ(-10.0f, hinge->GetLimits().min);
    EXPECT_EQ(20.0f, hinge->GetLimits().max);
    EXPECT_EQ(0.75f, hinge->GetLimits().bounciness);
    DestroySingleObject(hinge);

    ConfigurableWithOldDrives driveData;
    driveData.y.mode = 3;
    ConfigurableJoint* joint = ProduceLooseJoint<ConfigurableJoint>(kConfigurableJointClassID);
    ASSERT_NE(nullptr, joint);
    ReadVersionOne(driveData, *joint);
    // A position drive of version 1 had no force limit; other modes keep theirs.
    EXPECT_EQ(3.40282347e38f, joint->GetDrive(0).maximumForce);
    EXPECT_EQ(5.0f, joint->GetDrive(0).positionSpring);
    EXPECT_EQ(20.0f, joint->GetDrive(1).maximumForce);
    DestroySingleObject(joint);
}

TEST(JointRecords, StoredJointsReadBackAsWritten)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "stored", Vector3f(0, 0, 0));
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
    joint.SetMotion(1, 1);
    SoftJointLimit limit;
    limit.limit = 25.0f;
    limit.bounciness = 0.5f;
    joint.SetAngularYLimit(limit);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 4.0f;
    joint.SetDrive(5, drive);
    joint.SetTargetRotation(Quaternionf(0, 0, 0.6f, 0.8f));
    joint.SetBreakTorque(12.0f);
    joint.SetSwapBodies(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        joint.VirtualRedirectTransfer(transfer);
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    ConfigurableJoint* copy = static_cast<ConfigurableJoint*>(Object::Produce(kConfigurableJointClassID, 0, kMemBaseObject, kCreateObjectDefault));
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, copy->GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
        EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
        copy->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    EXPECT_EQ(1, copy->GetMotion(1));
    EXPECT_EQ(25.0f, copy->GetAngularYLimit().limit);
    EXPECT_EQ(0.5f, copy->GetAngularYLimit().bounciness);
    EXPECT_EQ(4.0f, copy->GetDrive(5).positionSpring);
    EXPECT_EQ(0.6f, copy->GetTargetRotation().z);
    EXPECT_EQ(12.0f, copy->GetBreakTorque());
    EXPECT_TRUE(copy->GetSwapBodies());
    DestroySingleObject(copy);
}

// ---------------------------------------------------------------------------
// Motion

// A body whose centre of mass is off its origin: the joint's frames go through
// the mass frame, and a later mass-frame change keeps the anchor in place.
TEST(JointMotion, FramesFollowTheMassFrame)
{
    PhysicsScene scene(100, 0.01f);
    Rigidbody& body = scene.MakeBody("offset", Vector3f(0, 0, 0));
    scene.AttachBox(body, Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.6f, 0.0f, 0.0f));
    ASSERT_NEAR(0.6f, body.GetActor()->getCMassLocalPose().p.x, 1e-5f);
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(0, 0, 0));
    const physx::PxTransform frame = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    float lowest = 0.0f;
    for (int step = 0; step < 100; ++step)
    {
        scene.Step();
        if (step == 50)
            body.SetCenterOfMass(Vector3f(0.3f, 0.0f, 0.0f));
        lowest = std::min(lowest, body.GetWorldCenterOfMass().y);
    }
    const physx::PxVec3 anchor = body.GetActor()->getGlobalPose().transform(frame.p);
    EXPECT_NEAR(0.0f, anchor.magnitude(), 1e-3f);
    // It swung: the centre of mass fell below the hinge.
    EXPECT_LT(lowest, -0.25f);
}

// A ball joint (all linear axes locked, the angular ones free) against the
// same six-axis constraint in a plain world.
TEST(JointMotion, BallJointMatchesTheSameConstraintInPlainBullet)
{
    const float dt = 0.01f;
    PhysicsScene scene(100, dt);
    Rigidbody& bob = MakeBoxBody(scene, "ball", Vector3f(0.6f, -0.8f, 0.0f), 0.1f);
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(bob, "ConfigurableJoint");
    for (int i = 0; i < 3; ++i)
        joint.SetMotion(i, 0);
    joint.SetAnchor(Vector3f(-0.6f, 0.8f, 0.0f));
    // Plain Bullet solves the rows as they come: ours too, without preprocessing.
    joint.SetEnablePreprocessing(false);
    bob.SetVelocity(Vector3f(0, 0, 1.0f));

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getSolverInfo().m_numIterations = 6;
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    btBoxShape box(btVector3(0.1f, 0.1f, 0.1f));
    const physx::PxVec3 inertia = bob.GetActor()->getMassSpaceInertiaTensor();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, btVector3(inertia.x, inertia.y, inertia.z));
    btRigidBody plain(info);
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(0.6f, -0.8f, 0.0f));
    plain.setWorldTransform(start);
    plain.setLinearVelocity(btVector3(0, 0, 1.0f));
    plain.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&plain);
    btRigidBody fixed(0.0f, nullptr, nullptr);
    btTransform frameOwn, frameWorld;
    frameOwn.setIdentity();
    frameOwn.setOrigin(btVector3(-0.6f, 0.8f, 0.0f));
    frameWorld.setIdentity();
    btGeneric6DofSpring2Constraint point(plain, fixed, frameOwn, frameWorld, RO_XYZ);
    for (int axis = 0; axis < 3; ++axis)
        point.setLimit(axis, 0.0f, 0.0f);
    for (int axis = 3; axis < 6; ++axis)
        point.setLimit(axis, 1.0f, -1.0f);
    world.addConstraint(&point, false);
    double largest = 0.0;
    for (int step = 0; step < 200; ++step)
    {
        scene.Step();
        world.stepSimulation(dt, 0, dt);
        const Vector3f ours = bob.GetPosition();
        const btVector3& theirs = plain.getWorldTransform().getOrigin();
        largest = std::max(largest, static_cast<double>((btVector3(ours.x, ours.y, ours.z) - theirs).length()));
    }
    EXPECT_LT(largest, 1e-3);
    world.removeConstraint(&point);
    world.removeRigidBody(&plain);
}

TEST(JointMotion, SmallAnglePendulumHasThePeriodOfTheClosedForm)
{
    const double dt = 0.005, g = 9.81, length = 1.0, theta0 = 0.05;
    PhysicsScene scene(200, static_cast<float>(dt));
    Rigidbody& bob = MakeBoxBody(scene, "bob", Vector3f(static_cast<float>(length * std::sin(theta0)), static_cast<float>(-length * std::cos(theta0)), 0), 0.02f);
    HingeJoint& hinge = AddJointTo<HingeJoint>(bob, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(static_cast<float>(-length * std::sin(theta0)), static_cast<float>(length * std::cos(theta0)), 0));
    EXPECT_EQ(0.0f, hinge.GetAngle());
    std::vector<double> x;
    float largest = 0.0f;
    for (int step = 0; step < 1200; ++step)
    {
        scene.Step();
        // Slow near its turning points, but never asleep there.
        ASSERT_FALSE(bob.IsSleeping()) << step;
        x.push_back(bob.GetPosition().x);
        largest = std::max(largest, hinge.GetAngle());
    }
    const std::vector<double> periods = Periods(x, dt);
    ASSERT_GE(periods.size(), 2u);
    const double expected = kTwoPi * std::sqrt(length / g);
    for (double period : periods)
        EXPECT_NEAR(expected, period, 0.01 * expected);
    // The angle is unsigned and swings up to twice the start.
    EXPECT_NEAR(2.0 * theta0 * 180.0 / 3.14159265, largest, 0.3);
}

// The same pendulum through Bullet's own hinge in a plain world.
TEST(JointMotion, PendulumMatchesAPlainBulletHinge)
{
    const float dt = 0.01f;
    PhysicsScene scene(100, dt);
    Rigidbody& bob = MakeBoxBody(scene, "bob", Vector3f(0.6f, -0.8f, 0.0f), 0.1f);
    HingeJoint& hinge = AddJointTo<HingeJoint>(bob, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(-0.6f, 0.8f, 0.0f));

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getSolverInfo().m_numIterations = 6;
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    btBoxShape box(btVector3(0.1f, 0.1f, 0.1f));
    const physx::PxVec3 inertia = bob.GetActor()->getMassSpaceInertiaTensor();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, btVector3(inertia.x, inertia.y, inertia.z));
    btRigidBody plain(info);
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(0.6f, -0.8f, 0.0f));
    plain.setWorldTransform(start);
    plain.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&plain);
    btHingeConstraint plainHinge(plain, btVector3(-0.6f, 0.8f, 0.0f), btVector3(0, 0, 1));
    // No collision switch: Bullet's shared fixed body keeps no reference then.
    world.addConstraint(&plainHinge, false);
    double largest = 0.0;
    for (int step = 0; step < 300; ++step)
    {
        scene.Step();
        world.stepSimulation(dt, 0, dt);
        const Vector3f ours = bob.GetPosition();
        const btVector3& theirs = plain.getWorldTransform().getOrigin();
        largest = std::max(largest, static_cast<double>((btVector3(ours.x, ours.y, ours.z) - theirs).length()));
    }
    EXPECT_LT(largest, 1e-3);
    world.removeConstraint(&plainHinge);
    world.removeRigidBody(&plain);
}

TEST(JointMotion, MotorReachesItsVelocityAndAcceleratesAtTheForceLimit)
{
    const float dt = 0.01f;
    PhysicsScene scene(100, dt);
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& wheel = scene.MakeBody("wheel", Vector3f(0, 0, 0));
    scene.AttachBox(wheel, Vector3f(0.5f, 0.1f, 0.1f));
    wheel.SetAngularDrag(0.0f);
    HingeJoint& hinge = AddJointTo<HingeJoint>(wheel, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 1, 0));
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 1000.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    for (int step = 0; step < 20; ++step)
        scene.Step();
    EXPECT_NEAR(90.0f, hinge.GetVelocity(), 0.9f);

    // Held at a small force limit: ω̇ = T / I about the axis.
    Rigidbody& slow = scene.MakeBody("slow", Vector3f(5, 0, 0));
    scene.AttachBox(slow, Vector3f(0.5f, 0.1f, 0.1f));
    slow.SetAngularDrag(0.0f);
    HingeJoint& held = AddJointTo<HingeJoint>(slow, "HingeJoint");
    held.SetAxis(Vector3f(0, 1, 0));
    motor.targetVelocity = 300.0f;
    motor.force = 0.5f;
    held.SetMotor(motor);
    held.SetUseMotor(true);
    const float inertia = slow.GetActor()->getMassSpaceInertiaTensor().y;
    const int steps = 50;
    for (int step = 0; step < steps; ++step)
        scene.Step();
    const double expected = motor.force / inertia * steps * dt * 180.0 / 3.14159265;
    EXPECT_NEAR(expected, held.GetVelocity(), 0.01 * expected);
}

TEST(JointMotion, LimitedDoorRestsAtItsLimit)
{
    PhysicsScene scene(100, 0.01f);
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& door = scene.MakeBody("door", Vector3f(0.5f, 0, 0));
    scene.AttachBox(door, Vector3f(0.5f, 1.0f, 0.05f));
    door.SetAngularDrag(0.0f);
    HingeJoint& hinge = AddJointTo<HingeJoint>(door, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 1, 0));
    hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
    JointLimits limits;
    limits.min = -40.0f;
    limits.max = 40.0f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = 120.0f;
    motor.force = 50.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    for (int step = 0; step < 200; ++step)
        scene.Step();
    EXPECT_NEAR(40.0f, hinge.GetAngle(), 1.5f);
    EXPECT_NEAR(0.0f, hinge.GetVelocity(), 1.0f);
}

TEST(JointMotion, SpringJointOscillatesWithThePeriodOfItsSpring)
{
    const double dt = 0.005, mass = 2.0, stiffness = 50.0;
    PhysicsScene scene(200, static_cast<float>(dt));
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& weight = MakeBoxBody(scene, "weight", Vector3f(0, 0, 0));
    weight.SetMass(static_cast<float>(mass));
    weight.SetDrag(0.0f);
    SpringJoint& spring = AddJointTo<SpringJoint>(weight, "SpringJoint");
    spring.SetSpring(static_cast<float>(stiffness));
    spring.SetDamper(0.0f);
    // The rest point is where the anchor was set up; start half a metre off.
    weight.SetPosition(Vector3f(0.5f, 0, 0));
    std::vector<double> x;
    for (int step = 0; step < 1600; ++step)
    {
        scene.Step();
        x.push_back(weight.GetPosition().x);
    }
    // The kit's tolerance of 0.025 is a band about the rest point without
    // pull: the weight swings about the band's edge on each side (amplitude
    // A - b) and coasts across it at the speed it had there, so a cycle takes
    // (2 pi + 4 b / (A - b)) / omega, A that cycle's amplitude.
    const double omega = std::sqrt(stiffness / mass), band = 0.025;
    std::vector<size_t> starts;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            starts.push_back(i);
    }
    const std::vector<double> periods = Periods(x, dt);
    ASSERT_GE(periods.size(), 2u);
    for (size_t cycle = 0; cycle < periods.size(); ++cycle)
    {
        double high = 0.0, low = 0.0;
        for (size_t i = starts[cycle]; i < starts[cycle + 1]; ++i)
        {
            high = std::max(high, x[i]);
            low = std::min(low, x[i]);
        }
        const double amplitude = 0.5 * (high - low);
        const double expected = (kTwoPi + 4.0 * band / (amplitude - band)) / omega;
        EXPECT_NEAR(expected, periods[cycle], 0.003 * expected) << cycle << " " << amplitude;
    }
}

// The spring joint's distance tolerance (the kit's 0.025, which the component
// leaves): a weight hanging from a spring sags m g / k and the tolerance more;
// within the tolerance it is not pulled at all.
TEST(JointMotion, TheSpringJointsToleranceIsADeadBand)
{
    const float mass = 2.0f, stiffness = 50.0f, g = 9.81f;
    PhysicsScene scene(100, 0.01f);
    Rigidbody& weight = MakeBoxBody(scene, "weight", Vector3f(0, 0, 0));
    weight.SetMass(mass);
    SpringJoint& spring = AddJointTo<SpringJoint>(weight, "SpringJoint");
    spring.SetSpring(stiffness);
    spring.SetDamper(20.0f);
    ASSERT_FLOAT_EQ(0.025f, static_cast<physx::PxDistanceJoint*>(spring.GetPxJoint())->getTolerance());
    for (int step = 0; step < 600; ++step)
        scene.Step();
    EXPECT_NEAR(-(mass * g / stiffness + 0.025f), weight.GetPosition().y, 2e-3f);

    // Without gravity: 0.02 off stays; 0.1 off comes back to the band's edge.
    for (const float start : {0.02f, 0.1f})
    {
        PhysicsScene still(100, 0.01f);
        still.Manager().SetGravity(Vector3f(0, 0, 0));
        Rigidbody& body = MakeBoxBody(still, "weight", Vector3f(0, 0, 0));
        body.SetMass(mass);
        SpringJoint& held = AddJointTo<SpringJoint>(body, "SpringJoint");
        held.SetSpring(stiffness);
        held.SetDamper(20.0f);
        body.SetPosition(Vector3f(start, 0, 0));
        for (int step = 0; step < 300; ++step)
            still.Step();
        EXPECT_NEAR(std::min(start, 0.025f), body.GetPosition().x, 2e-3f) << start;
    }
}

TEST(JointMotion, CharacterJointHoldsTheLimbWithinItsCone)
{
    PhysicsScene scene(100, 0.01f);
    Rigidbody& upper = MakeBoxBody(scene, "upper", Vector3f(0, 0, 0), 0.1f);
    upper.SetIsKinematic(true);
    Rigidbody& lower = scene.MakeBody("lower", Vector3f(0.5f, 0, 0));
    scene.AttachBox(lower, Vector3f(0.25f, 0.05f, 0.05f));
    CharacterJoint& joint = AddJointTo<CharacterJoint>(lower, "CharacterJoint");
    joint.SetAnchor(Vector3f(-0.25f, 0, 0));
    joint.SetConnectedBody(&upper);
    SoftJointLimit swing;
    swing.limit = 30.0f;
    joint.SetSwing1Limit(swing);
    joint.SetSwing2Limit(swing);
    double lowest = 0.0;
    for (int step = 0; step < 300; ++step)
    {
        scene.Step();
        lowest = std::min(lowest, static_cast<double>(lower.GetPosition().y));
    }
    // Gravity swings the limb down to the cone and no further; the anchor holds.
    const double limit = -0.25 * std::sin(30.0 * 3.14159265 / 180.0);
    EXPECT_LT(lowest, limit * 0.8);
    EXPECT_GT(lowest, limit * 1.2 - 0.01);
    physx::PxTransform frame0 = joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    const physx::PxVec3 anchor = lower.GetActor()->getGlobalPose().transform(frame0.p);
    EXPECT_NEAR(0.0f, (anchor - physx::PxVec3(0.25f, 0, 0)).magnitude(), 0.01f);
}

namespace
{
// A free body at the origin turned about x by its joint to the world (no
// gravity): its rotation about x in degrees after it has settled, with a
// constant torque about x pushing it (0: none).
struct TwistRig
{
    TwistRig() : scene(100, 0.01f), body(scene.MakeBody("limb", Vector3f(0, 0, 0)))
    {
        scene.Manager().SetGravity(Vector3f(0, 0, 0));
        scene.AttachBox(body, Vector3f(0.5f, 0.2f, 0.2f));
        body.SetAngularDrag(0.5f);
    }
    float Turn(float torque)
    {
        for (int step = 0; step < 300; ++step)
        {
            if (torque != 0.0f)
                body.GetActor()->addTorque(physx::PxVec3(torque, 0, 0));
            scene.Step();
        }
        const physx::PxQuat q = body.GetActor()->getGlobalPose().q;
        return static_cast<float>(2.0 * std::atan2(q.x, q.w) * 180.0 / 3.14159265);
    }
    PhysicsScene scene;
    Rigidbody& body;
};

SoftJointLimit Limit(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

void HingeWithLimits(Rigidbody& body, bool springForm, const JointSpring& spring = JointSpring(), const JointMotor& motor = JointMotor())
{
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetAxis(Vector3f(1, 0, 0));
    JointLimits limits;
    limits.min = -30.0f;
    limits.max = 60.0f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    if (springForm)
    {
        hinge.SetSpring(spring);
        hinge.SetUseSpring(true);
    }
    else
    {
        hinge.SetMotor(motor);
        hinge.SetUseMotor(true);
    }
    ASSERT_EQ(springForm ? physx::PxJointConcreteType::eD6 : physx::PxJointConcreteType::eREVOLUTE, hinge.GetPxJoint()->getConcreteType());
}

// Twist limits [0, 60] as the kit's pair: the body may turn 0 to 60 degrees
// relative to the connected side (the world).
ConfigurableJoint& ConfigurableWithTwist(Rigidbody& body)
{
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
    for (int i = 0; i < 6; ++i)
        joint.SetMotion(i, i == 3 ? 1 : 0);
    joint.SetLowAngularXLimit(Limit(0.0f));
    joint.SetHighAngularXLimit(Limit(60.0f));
    return joint;
}

// The same joint driven (spring 20, damper 2) towards a target rotation of
// the given degrees about x: the world's turn relative to the body, so the
// body turns towards the target's negation.
void ConfigurableDrivenTo(Rigidbody& body, float degrees)
{
    ConfigurableJoint& joint = ConfigurableWithTwist(body);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 20.0f;
    drive.positionDamper = 2.0f;
    joint.SetDrive(3, drive);
    const float half = 0.5f * degrees / 180.0f * 3.14159265f;
    joint.SetTargetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
}
}  // namespace

// Asymmetric twist limits keep the same side in every form of joint. A
// hinge's limits [-30, 60] bound its angle in the sense of its motor, its
// spring's target and its velocity (the world's turn relative to the body,
// so the body turns -60 to 30), alike with a motor (a revolute joint) and
// with a spring (a six-axis joint); the configurable and the character
// joint's twist pair [0, 60] bounds the body's own turn. The drives agree
// with the hinge's limits: a motor rests at the limit it turns towards, a
// spring on its target inside them. A configurable joint's target rotation
// is the world's turn relative to the body: the body is turned to a target
// of -45 inside its pair, stops at the pair's high end for a target of -80
// and at its low end for one of 45.
TEST(JointMotion, AsymmetricTwistLimitsKeepTheirSideInEveryForm)
{
    struct Case
    {
        const char* name;
        void (*make)(Rigidbody&);
        float lowest, highest;  // the body's turn about x, degrees
    };
    const Case cases[] = {
        {"hinge with a motor", [](Rigidbody& body) { HingeWithLimits(body, false); }, -60.0f, 30.0f},
        {"hinge with a spring", [](Rigidbody& body) { HingeWithLimits(body, true); }, -60.0f, 30.0f},
        {"configurable joint", [](Rigidbody& body) { ConfigurableWithTwist(body); }, 0.0f, 60.0f},
        {"character joint",
         [](Rigidbody& body) {
             CharacterJoint& joint = AddJointTo<CharacterJoint>(body, "CharacterJoint");
             joint.SetSwing1Limit(Limit(0.0f));
             joint.SetSwing2Limit(Limit(0.0f));
             joint.SetLowTwistLimit(Limit(0.0f));
             joint.SetHighTwistLimit(Limit(60.0f));
         },
         0.0f, 60.0f},
    };
    for (const Case& c : cases)
    {
        for (const float torque : {-3.0f, 3.0f})
        {
            TwistRig rig;
            c.make(rig.body);
            const float turned = rig.Turn(torque);
            EXPECT_NEAR(torque < 0.0f ? c.lowest : c.highest, turned, 2.5f) << c.name << ", torque " << torque;
        }
    }

    // Drives against the same limits.
    struct Drive
    {
        const char* name;
        void (*make)(Rigidbody&);
        float rest;
    };
    const Drive drives[] = {
        // The motor turns the world positively relative to the body, towards
        // the hinge's max: the body negatively.
        {"hinge motor",
         [](Rigidbody& body) {
             JointMotor motor;
             motor.targetVelocity = 90.0f;
             motor.force = 20.0f;
             HingeWithLimits(body, false, JointSpring(), motor);
         },
         -60.0f},
        {"hinge spring to 20",
         [](Rigidbody& body) {
             JointSpring spring;
             spring.spring = 20.0f;
             spring.damper = 2.0f;
             spring.targetPosition = 20.0f;
             HingeWithLimits(body, true, spring);
         },
         -20.0f},
        {"configurable target -45 inside", [](Rigidbody& body) { ConfigurableDrivenTo(body, -45.0f); }, 45.0f},
        {"configurable target -80 beyond", [](Rigidbody& body) { ConfigurableDrivenTo(body, -80.0f); }, 60.0f},
        {"configurable target 45 beyond the low end", [](Rigidbody& body) { ConfigurableDrivenTo(body, 45.0f); }, 0.0f},
    };
    for (const Drive& d : drives)
    {
        TwistRig rig;
        d.make(rig.body);
        EXPECT_NEAR(d.rest, rig.Turn(0.0f), 2.5f) << d.name;
    }
}

// Preprocessing makes a joint's rows independent: with one solver iteration a
// box hanging from a fixed joint at its corner keeps its anchor far better
// with it than without. Rows whose response (the velocity an impulse of 1
// gives them) is below the joint's minimum response are not solved: a box of
// 10 t (linear response 1e-4, angular 6e-4) falls out of its joint with a
// threshold of 1e-3 and is held with 0 and with the 1e-8 that disabling
// preprocessing sets. (Bullet's solver never solves rows below 1.2e-7.)
TEST(JointMotion, PreprocessingAndTheMinimumResponse)
{
    auto anchorDrift = [](bool preprocessing) {
        PhysicsScene scene(100, 0.01f);
        Rigidbody& box = MakeBoxBody(scene, "box", Vector3f(0, 0, 0), 0.5f);
        box.SetSolverIterationCount(1);
        FixedJoint& joint = AddJointTo<FixedJoint>(box, "FixedJoint");
        joint.SetAnchor(Vector3f(0.5f, 0.5f, 0.5f));
        joint.SetEnablePreprocessing(preprocessing);
        EXPECT_EQ(preprocessing ? 0.0f : 1e-8f, joint.GetPxJoint()->getConstraint()->getMinResponseThreshold());
        float largest = 0.0f;
        for (int step = 0; step < 100; ++step)
        {
            scene.Step();
            const physx::PxTransform pose = box.GetActor()->getGlobalPose();
            largest = std::max(largest, (pose.transform(physx::PxVec3(0.5f, 0.5f, 0.5f)) - physx::PxVec3(0.5f, 0.5f, 0.5f)).magnitude());
        }
        return largest;
    };
    const float with = anchorDrift(true), without = anchorDrift(false);
    EXPECT_LT(with * 3.0f, without) << with << " " << without;

    for (const float threshold : {0.0f, 1e-8f, 1e-3f})
    {
        PhysicsScene scene(100, 0.01f);
        Rigidbody& heavy = MakeBoxBody(scene, "heavy", Vector3f(0, 0, 0), 0.5f);
        heavy.SetMass(1e4f);
        FixedJoint& joint = AddJointTo<FixedJoint>(heavy, "FixedJoint");
        joint.SetEnablePreprocessing(threshold == 0.0f);
        joint.GetPxJoint()->getConstraint()->setMinResponseThreshold(threshold);
        for (int step = 0; step < 50; ++step)
            scene.Step();
        const float fallen = -heavy.GetPosition().y;
        if (threshold < 1e-4f)
            EXPECT_LT(fallen, 1e-3f) << threshold;
        else
            EXPECT_NEAR(0.5f * 9.81f * 0.5f * 0.5f, fallen, 0.05f) << threshold;
    }
}

namespace
{
// The body of a rig turned by a constant torque (world axes) until it has
// settled: the angle of its whole rotation in degrees.
float TurnUnder(TwistRig& rig, const physx::PxVec3& torque)
{
    for (int step = 0; step < 300; ++step)
    {
        rig.body.GetActor()->addTorque(torque);
        rig.scene.Step();
    }
    const physx::PxQuat q = rig.body.GetActor()->getGlobalPose().q;
    return static_cast<float>(2.0 * std::acos(std::min(1.0, std::fabs(static_cast<double>(q.w)))) * 180.0 / 3.14159265);
}

ConfigurableJoint& ConfigurableWithSwings(Rigidbody& body, float y, float z)
{
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
    for (int i = 0; i < 6; ++i)
        joint.SetMotion(i, i >= 4 ? 1 : 0);
    joint.SetAngularYLimit(Limit(y));
    joint.SetAngularZLimit(Limit(z));
    return joint;
}
}  // namespace

// With both swings limited the body's axis stays within an elliptical cone of
// the two angles: pushed along a diagonal it stops at the cone's edge, not in
// the corner of a box of the two bounds.
TEST(JointMotion, TheSwingConeIsAnEllipseNotABox)
{
    const float diagonal = 0.70710677f;
    {
        TwistRig rig;
        ConfigurableWithSwings(rig.body, 30.0f, 30.0f);
        EXPECT_NEAR(30.0f, TurnUnder(rig, physx::PxVec3(0, 3.0f * diagonal, 3.0f * diagonal)), 1.5f);
    }
    struct Case
    {
        physx::PxVec3 torque;
        float expected;
    } cases[] = {{physx::PxVec3(0, 3.0f, 0), 20.0f}, {physx::PxVec3(0, 0, -3.0f), 40.0f}};
    for (const Case& c : cases)
    {
        TwistRig rig;
        ConfigurableWithSwings(rig.body, 20.0f, 40.0f);
        EXPECT_NEAR(c.expected, TurnUnder(rig, c.torque), 1.5f) << c.expected;
    }
}

// A soft limit (a stiffness) gives way: a constant torque T holds the body
// T / k beyond it, in every form: the revolute joint (through the kit's
// limit record), the configurable joint's twist and cone, the character
// joint's twist. Without the stiffness the same torque stops at the limit.
TEST(JointMotion, SoftLimitsGiveWayToTheirSpring)
{
    const float torque = 5.0f, stiffness = 20.0f;
    const float beyond = 30.0f + torque / stiffness * 180.0f / 3.14159265f;
    SoftJointLimitSpring spring;
    spring.spring = stiffness;
    spring.damper = 2.0f;
    struct Case
    {
        const char* name;
        void (*make)(Rigidbody&, const SoftJointLimitSpring&);
        physx::PxVec3 axis;
    } cases[] = {
        {"revolute joint",
         [](Rigidbody& body, const SoftJointLimitSpring& spring) {
             HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
             hinge.SetAxis(Vector3f(1, 0, 0));
             JointLimits limits;
             limits.min = -30.0f;
             limits.max = 30.0f;
             hinge.SetLimits(limits);
             hinge.SetUseLimits(true);
             ASSERT_EQ(physx::PxJointConcreteType::eREVOLUTE, hinge.GetPxJoint()->getConcreteType());
             physx::PxRevoluteJoint* revolute = static_cast<physx::PxRevoluteJoint*>(hinge.GetPxJoint());
             physx::PxJointAngularLimitPair pair = revolute->getLimit();
             pair.stiffness = spring.spring;
             pair.damping = spring.damper;
             revolute->setLimit(pair);
         },
         physx::PxVec3(1, 0, 0)},
        {"configurable twist",
         [](Rigidbody& body, const SoftJointLimitSpring& spring) {
             ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
             for (int i = 0; i < 6; ++i)
                 joint.SetMotion(i, i == 3 ? 1 : 0);
             joint.SetLowAngularXLimit(Limit(-30.0f));
             joint.SetHighAngularXLimit(Limit(30.0f));
             joint.SetAngularXLimitSpring(spring);
         },
         physx::PxVec3(1, 0, 0)},
        {"configurable cone",
         [](Rigidbody& body, const SoftJointLimitSpring& spring) {
             ConfigurableWithSwings(body, 30.0f, 30.0f).SetAngularYZLimitSpring(spring);
         },
         physx::PxVec3(0, 1, 0)},
        {"character twist",
         [](Rigidbody& body, const SoftJointLimitSpring& spring) {
             CharacterJoint& joint = AddJointTo<CharacterJoint>(body, "CharacterJoint");
             joint.SetSwing1Limit(Limit(0.0f));
             joint.SetSwing2Limit(Limit(0.0f));
             joint.SetLowTwistLimit(Limit(-30.0f));
             joint.SetHighTwistLimit(Limit(30.0f));
             joint.SetTwistLimitSpring(spring);
         },
         physx::PxVec3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        for (const bool soft : {true, false})
        {
            TwistRig rig;
            SoftJointLimitSpring used = spring;
            if (!soft)
                used = SoftJointLimitSpring();
            c.make(rig.body, used);
            EXPECT_NEAR(soft ? beyond : 30.0f, TurnUnder(rig, c.axis * torque), 1.5f) << c.name << (soft ? ", soft" : ", hard");
        }
    }
}

// A drive with the acceleration flag pulls per unit of effective mass: bodies
// of 1 and 10 kg on the same linear drive, and on the same twist drive,
// swing with one period, 2 pi / sqrt(k); without the flag the heavier swings
// slower.
TEST(JointMotion, AccelerationDrivesActAlikeOnEveryMass)
{
    const double dt = 0.005, stiffness = 100.0;
    auto period = [&](float mass, bool angular, bool acceleration) {
        PhysicsScene scene(200, static_cast<float>(dt));
        scene.Manager().SetGravity(Vector3f(0, 0, 0));
        Rigidbody& body = MakeBoxBody(scene, "weight", Vector3f(0, 0, 0), 0.2f);
        body.SetMass(mass);
        body.SetDrag(0.0f);
        ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
        physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
        const physx::PxD6Axis::Enum axis = angular ? physx::PxD6Axis::eTWIST : physx::PxD6Axis::eX;
        d6->setMotion(axis, physx::PxD6Motion::eFREE);
        d6->setDrive(angular ? physx::PxD6Drive::eTWIST : physx::PxD6Drive::eX,
                     physx::PxD6JointDrive(static_cast<float>(stiffness), 0.0f, 3.40282347e38f, acceleration));
        if (angular)
            body.GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(std::sin(0.1f), 0, 0, std::cos(0.1f))));
        else
            body.SetPosition(Vector3f(0.1f, 0, 0));
        std::vector<double> x;
        for (int step = 0; step < 800; ++step)
        {
            scene.Step();
            const physx::PxTransform pose = body.GetActor()->getGlobalPose();
            x.push_back(angular ? 2.0 * std::atan2(pose.q.x, pose.q.w) : pose.p.x);
        }
        const std::vector<double> periods = Periods(x, dt);
        return periods.empty() ? 0.0 : periods.back();
    };
    const double expected = kTwoPi / std::sqrt(stiffness);
    for (const bool angular : {false, true})
    {
        for (const float mass : {1.0f, 10.0f})
            EXPECT_NEAR(expected, period(mass, angular, true), 0.02 * expected) << (angular ? "twist" : "linear") << ", mass " << mass;
        EXPECT_GT(period(10.0f, angular, false), 2.0 * period(1.0f, angular, false)) << (angular ? "twist" : "linear");
    }
}

// A locked six-axis joint whose body is moved off its anchor: with projection
// the body ends the step within the tolerance; without it the solver only
// corrects part of the error per step.
TEST(JointMotion, ProjectionPullsTheBodyBackWithinItsTolerance)
{
    float errors[2] = {0.0f, 0.0f};
    for (int projection = 0; projection < 2; ++projection)
    {
        PhysicsScene scene(100, 0.01f);
        Rigidbody& body = MakeBoxBody(scene, "yanked", Vector3f(0, 0, 0), 0.1f);
        ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
        for (int i = 0; i < 6; ++i)
            joint.SetMotion(i, 0);
        joint.SetProjectionMode(projection);
        joint.SetProjectionDistance(0.01f);
        joint.SetProjectionAngle(2.0f);
        body.GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0.5f, 0, 0), physx::PxQuat(0, 0, 0.258819f, 0.9659258f)));
        scene.Step();
        errors[projection] = Magnitude(body.GetPosition());
    }
    EXPECT_GT(errors[0], 0.1f);
    EXPECT_LE(errors[1], 0.0101f);
}

// ---------------------------------------------------------------------------
// Breaks

TEST(JointBreaks, HangingMassBreaksJustAboveItsWeight)
{
    const float g = 9.81f, mass = 3.0f;
    for (float factor : {1.05f, 0.95f})
    {
        PhysicsScene scene;
        std::vector<std::string> log;
        SetPhysicsMessageLog(&log);
        Rigidbody& weight = MakeBoxBody(scene, "weight", Vector3f(0, 5, 0), 0.2f);
        weight.SetMass(mass);
        FixedJoint& joint = AddJointTo<FixedJoint>(weight, "FixedJoint");
        joint.SetBreakForce(factor * mass * g);
        const int id = joint.GetInstanceID();
        for (int step = 0; step < 30; ++step)
            scene.Step();
        SetPhysicsMessageLog(nullptr);
        if (factor > 1.0f)
        {
            EXPECT_TRUE(JointAlive(id));
            EXPECT_TRUE(log.empty());
            EXPECT_NEAR(5.0f, weight.GetPosition().y, 1e-3f);
        }
        else
        {
            EXPECT_FALSE(JointAlive(id));
            ASSERT_EQ(1u, log.size());
            EXPECT_EQ(0u, log[0].find("OnJointBreak to weight: force 29.4")) << log[0];
            EXPECT_LT(weight.GetPosition().y, 4.0f);
        }
    }
}

TEST(JointBreaks, ADestroyInTheHandlerAndOnInactiveObjectsIsSafe)
{
    PhysicsScene scene;
    static int s_Destroyed = 0;
    s_Destroyed = 0;
    SetPhysicsMessageHook([](Vezod::GameObject& receiver, const char* message) {
        if (std::string(message) != "OnJointBreak")
            return;
        // A deferred destroy of the whole object from the handler.
        DestroyObjectHighLevel(&receiver, false);
        ++s_Destroyed;
    });
    Rigidbody& first = MakeBoxBody(scene, "first", Vector3f(0, 5, 0));
    FixedJoint& a = AddJointTo<FixedJoint>(first, "FixedJoint");
    a.SetBreakForce(1.0f);
    FixedJoint& b = AddJointTo<FixedJoint>(first, "FixedJoint");
    b.SetBreakForce(1.0f);
    scene.Step();
    scene.Step();
    SetPhysicsMessageHook(nullptr);
    EXPECT_GE(s_Destroyed, 1);
}

// Two joints break in one step; the first one's handler deactivates the
// second's game object, whose joint is then destroyed without a message.
TEST(JointBreaks, AJointOnAnInactiveObjectIsDestroyedWithoutAMessage)
{
    PhysicsScene scene;
    std::vector<std::string> log;
    SetPhysicsMessageLog(&log);
    static Vezod::GameObject* s_Second = nullptr;
    Rigidbody& first = MakeBoxBody(scene, "first", Vector3f(0, 5, 0));
    Rigidbody& second = MakeBoxBody(scene, "second", Vector3f(3, 5, 0));
    s_Second = &second.GetGameObject();
    FixedJoint& a = AddJointTo<FixedJoint>(first, "FixedJoint");
    a.SetBreakForce(1.0f);
    FixedJoint& b = AddJointTo<FixedJoint>(second, "FixedJoint");
    b.SetBreakForce(1.0f);
    const int secondID = b.GetInstanceID();
    SetPhysicsMessageHook([](Vezod::GameObject& receiver, const char* message) {
        if (std::string(message) == "OnJointBreak" && &receiver != s_Second)
            s_Second->Deactivate(Vezod::kNormalDeactivate);
    });
    scene.Step();
    SetPhysicsMessageHook(nullptr);
    SetPhysicsMessageLog(nullptr);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log[0].find("OnJointBreak to first")) << log[0];
    EXPECT_FALSE(JointAlive(secondID));
}

// ---------------------------------------------------------------------------
// Bad input and lifetimes

// A joint added to an object without a Rigidbody brings one (the object
// model's required component) and holds it; a joint produced without one
// makes no kit joint and only stores.
TEST(JointBadInput, AJointWithoutARigidbodyMakesNoKitJoint)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("bare", Vector3f(0, 0, 0));
    std::string error;
    HingeJoint* added = static_cast<HingeJoint*>(AddComponent(object, "HingeJoint", &error));
    ASSERT_NE(nullptr, added) << error;
    ASSERT_NE(nullptr, object.QueryComponentExactTypeImplementation(kRigidbodyClassID));
    EXPECT_NE(nullptr, added->GetPxJoint());

    HingeJoint* loose = static_cast<HingeJoint*>(Object::Produce(kHingeJointClassID, 0, kMemBaseObject, kCreateObjectDefault));
    loose->Reset();
    loose->Create();
    EXPECT_EQ(nullptr, loose->GetPxJoint());
    JointLimits limits;
    limits.min = 10.0f;
    limits.max = -10.0f;
    loose->SetLimits(limits);
    loose->SetUseMotor(true);
    EXPECT_EQ(-10.0f, loose->GetLimits().min);
    EXPECT_EQ(0.0f, loose->GetAngle());
    EXPECT_EQ(0.0f, loose->GetVelocity());
    DestroySingleObject(loose);
    scene.Step();
}

TEST(JointBadInput, OwnBodyAsConnectedBodyIsRefusedWithTheMessage)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "self", Vector3f(0, 0, 0));
    Rigidbody& other = MakeBoxBody(scene, "other", Vector3f(2, 0, 0));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetConnectedBody(&other);
    LogCapture capture;
    hinge.SetConnectedBody(&body);
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("It is illegal for a joint to connect a rigid body to itself.", capture.Errors()[0]);
    EXPECT_EQ(other.GetInstanceID(), hinge.GetConnectedBody().GetInstanceID());
    ASSERT_NE(nullptr, hinge.GetPxJoint());
}

// A new connected body gets frames of its own: the connected frame is the
// anchor in the new body's space, not the previous body's.
TEST(JointFrames, HingeRederivesItsFramesForANewConnectedBody)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "door", Vector3f(0, 0, 0));
    Rigidbody& first = MakeBoxBody(scene, "first", Vector3f(0, 3, 0));
    Rigidbody& second = MakeBoxBody(scene, "second", Vector3f(5, -2, 1));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetAnchor(Vector3f(0, 0.5f, 0));
    hinge.SetConnectedBody(&first);
    EXPECT_NEAR(-2.5f, hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p.y, 1e-5f);
    hinge.SetConnectedBody(&second);
    const physx::PxVec3 frame = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p;
    EXPECT_NEAR(-5.0f, frame.x, 1e-5f);
    EXPECT_NEAR(2.5f, frame.y, 1e-5f);
    EXPECT_NEAR(-1.0f, frame.z, 1e-5f);
    scene.Step();
    EXPECT_NEAR(0.0f, Magnitude(body.GetPosition()), 0.01f);
}

TEST(JointBadInput, ReleasedAndInactiveBodiesLeaveNoDanglingConstraint)
{
    PhysicsScene scene;
    const physx::PxU32 before = physx::PxGetNbJoints();
    Rigidbody& body = MakeBoxBody(scene, "hanging", Vector3f(0, 0, 0));
    Rigidbody& anchor = MakeBoxBody(scene, "anchor", Vector3f(0, 1, 0));
    HingeJoint& hinge = AddJointTo<HingeJoint>(body, "HingeJoint");
    hinge.SetConnectedBody(&anchor);
    physx::PxRigidActor* actor0 = nullptr;
    physx::PxRigidActor* actor1 = nullptr;
    hinge.GetPxJoint()->getActors(actor0, actor1);
    EXPECT_EQ(anchor.GetActor(), actor1);
    // The connected body goes away: the joint holds to where it was.
    scene.Destroy(anchor.GetGameObject());
    hinge.GetPxJoint()->getActors(actor0, actor1);
    EXPECT_EQ(nullptr, actor1);
    for (int step = 0; step < 5; ++step)
        scene.Step();

    // An inactive connected body makes the joint hold to the world.
    Rigidbody& sleeper = MakeBoxBody(scene, "sleeper", Vector3f(3, 1, 0));
    sleeper.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    const Vector3f resting = body.GetPosition();
    hinge.SetConnectedBody(&sleeper);
    hinge.GetPxJoint()->getActors(actor0, actor1);
    EXPECT_EQ(nullptr, actor1);
    // Held where it is: the world side's frame is the anchor's world point.
    const physx::PxVec3 held = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p;
    const Vector3f point = TransformOfObject(body.GetGameObject()).TransformPoint(hinge.GetAnchor());
    EXPECT_NEAR(point.x, held.x, 1e-5f);
    EXPECT_NEAR(point.y, held.y, 1e-5f);
    scene.Step();
    EXPECT_NEAR(0.0f, Magnitude(body.GetPosition() - resting), 0.01f);
    scene.Destroy(body.GetGameObject());
    EXPECT_EQ(before, physx::PxGetNbJoints());
}

TEST(JointBadInput, SwappedBodiesCreatedTwiceKeepOneSwap)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "own", Vector3f(0, 0, 0));
    Rigidbody& other = MakeBoxBody(scene, "other", Vector3f(0, 2, 0));
    ConfigurableJoint& joint = AddJointTo<ConfigurableJoint>(body, "ConfigurableJoint");
    joint.SetAnchor(Vector3f(0, 1, 0));
    joint.SetConnectedBody(&other);
    const physx::PxTransform own = joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    const physx::PxTransform connected = joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    for (int round = 0; round < 2; ++round)
    {
        joint.SetSwapBodies(true);
        physx::PxRigidActor* actor0 = nullptr;
        physx::PxRigidActor* actor1 = nullptr;
        joint.GetPxJoint()->getActors(actor0, actor1);
        EXPECT_EQ(other.GetActor(), actor0) << round;
        EXPECT_EQ(body.GetActor(), actor1) << round;
        EXPECT_TRUE(joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p == own.p) << round;
        EXPECT_TRUE(joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0).p == connected.p) << round;
    }
    // An anchor change afterwards writes the own side at the own body's index.
    joint.SetAnchor(Vector3f(0, 0.5f, 0));
    EXPECT_FLOAT_EQ(0.5f, joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p.y);
}

TEST(JointBadInput, AThousandJointsOnOneBodyStepAndRelease)
{
    PhysicsScene scene;
    const physx::PxU32 before = physx::PxGetNbJoints();
    Rigidbody& body = MakeBoxBody(scene, "crowded", Vector3f(0, 0, 0));
    for (int i = 0; i < 1000; ++i)
        AddJointTo<FixedJoint>(body, "FixedJoint");
    EXPECT_EQ(before + 1000, physx::PxGetNbJoints());
    for (int step = 0; step < 3; ++step)
        scene.Step();
    EXPECT_NEAR(0.0f, body.GetPosition().y, 1e-4f);
    scene.Destroy(body.GetGameObject());
    EXPECT_EQ(before, physx::PxGetNbJoints());
}

TEST(JointBadInput, KitRefusesInvalidJointInputThroughTheErrorCallback)
{
    PhysicsScene scene;
    Rigidbody& body = MakeBoxBody(scene, "kit", Vector3f(0, 0, 0));
    LogCapture capture;
    EXPECT_EQ(nullptr, physx::PxFixedJointCreate(*GetDynamicsSDK(), nullptr, physx::PxTransform(), nullptr, physx::PxTransform()));
    EXPECT_EQ(nullptr, physx::PxFixedJointCreate(*GetDynamicsSDK(), body.GetActor(), physx::PxTransform(), body.GetActor(), physx::PxTransform()));
    physx::PxRevoluteJoint* joint = physx::PxRevoluteJointCreate(*GetDynamicsSDK(), body.GetActor(), physx::PxTransform(), nullptr, physx::PxTransform());
    ASSERT_NE(nullptr, joint);
    const size_t refusedCreates = capture.Errors().size();
    EXPECT_EQ(2u, refusedCreates);
    joint->setLocalPose(physx::PxJointActorIndex::eACTOR0, physx::PxTransform(physx::PxVec3(kJointNaN, 0, 0)));
    joint->setBreakForce(-1.0f, 1.0f);
    physx::PxJointAngularLimitPair reversed(1.0f, -1.0f);
    joint->setLimit(reversed);
    EXPECT_EQ(refusedCreates + 3, capture.Errors().size());
    EXPECT_TRUE(joint->getLocalPose(physx::PxJointActorIndex::eACTOR0).isValid());
    joint->release();
}

// A spring joint's minimum distance pushes the bodies apart when they are
// closer than it (to the distance less the kit's tolerance at most), and
// keeps them from coming closer again.
TEST(JointMotion, TheSpringJointsMinimumDistancePushesApart)
{
    PhysicsScene scene(100, 0.01f);
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& a = MakeBoxBody(scene, "a", Vector3f(0, 0, 0));
    Rigidbody& b = MakeBoxBody(scene, "b", Vector3f(0, 0, 0));
    SpringJoint& spring = AddJointTo<SpringJoint>(a, "SpringJoint");
    spring.SetConnectedBody(&b);
    spring.SetSpring(50.0f);
    spring.SetDamper(5.0f);
    spring.SetMinDistance(1.0f);
    spring.SetMaxDistance(3.0f);
    a.SetPosition(Vector3f(0.3f, 0, 0));
    // Pushed out within half a second; from then on the bodies keep to the
    // range (they drift in it, where the spring does not act, and the spring
    // lets them overshoot its far end a little).
    float nearest = 1e9f, farthest = 0.0f;
    for (int step = 0; step < 300; ++step)
    {
        scene.Step();
        const float apart = Magnitude(a.GetPosition() - b.GetPosition());
        if (step >= 50)
        {
            nearest = std::min(nearest, apart);
            farthest = std::max(farthest, apart);
        }
    }
    EXPECT_GT(nearest, 1.0f - 0.025f - 0.01f);
    EXPECT_LT(farthest, 3.5f);
}

// Joint.enableCollision: a box thrown at the box it is joined to (by a spring
// joint that pulls with no force within its range) passes through it while
// the switch is off and strikes it when on.
TEST(JointMotion, EnableCollisionDecidesWhetherTheJoinedBodiesCollide)
{
    for (const bool collide : {false, true})
    {
        PhysicsScene scene(100, 0.01f);
        scene.Manager().SetGravity(Vector3f(0, 0, 0));
        Rigidbody& still = MakeBoxBody(scene, "still", Vector3f(0, 0, 0), 0.5f);
        Rigidbody& thrown = MakeBoxBody(scene, "thrown", Vector3f(3, 0, 0), 0.5f);
        SpringJoint& joint = AddJointTo<SpringJoint>(still, "SpringJoint");
        joint.SetConnectedBody(&thrown);
        joint.SetSpring(0.0f);
        joint.SetDamper(0.0f);
        joint.SetMaxDistance(20.0f);
        joint.SetEnableCollision(collide);
        thrown.SetVelocity(Vector3f(-4, 0, 0));
        for (int step = 0; step < 150; ++step)
            scene.Step();
        if (collide)
        {
            EXPECT_GT(thrown.GetPosition().x, still.GetPosition().x + 0.9f);
        }
        else
        {
            EXPECT_LT(thrown.GetPosition().x, -2.0f);
            EXPECT_NEAR(0.0f, still.GetPosition().x, 1e-4f);
        }
    }
}


namespace
{
// A door 1 m wide and 2 m high on a vertical hinge at its edge, limits [0, 60]
// unless given and no gravity, at 100 steps a second.
struct Door
{
    explicit Door(float mass, float min = 0.0f, float max = 60.0f, const Vector3f& hingeAxis = Vector3f(0, 1, 0))
        : scene(100, 0.01f), body(scene.MakeBody("door", Vector3f(0.5f, 0, 0))), axis(hingeAxis)
    {
        scene.Manager().SetGravity(Vector3f(0, 0, 0));
        scene.AttachBox(body, Vector3f(0.5f, 1.0f, 0.05f));
        body.SetMass(mass);
        hinge = &AddJointTo<HingeJoint>(body, "HingeJoint");
        hinge->SetAxis(axis);
        hinge->SetAnchor(Vector3f(-0.5f, 0, 0));
        JointLimits limits;
        limits.min = min;
        limits.max = max;
        hinge->SetLimits(limits);
        hinge->SetUseLimits(true);
    }
    void Motor(float velocity, float force)
    {
        JointMotor motor;
        motor.targetVelocity = velocity;
        motor.force = force;
        hinge->SetMotor(motor);
        hinge->SetUseMotor(true);
    }
    void Spring(float spring, float damper, float target)
    {
        JointSpring drive;
        drive.spring = spring;
        drive.damper = damper;
        drive.targetPosition = target;
        hinge->SetSpring(drive);
        hinge->SetUseSpring(true);
    }
    // The door's angle in the hinge's sense, signed, in degrees: the world's
    // turn relative to the door about the axis (the sense of the motor, of the
    // spring's target and of the velocity the hinge reads). The door starts
    // unturned, so its axis in the world is the hinge's.
    float SignedAngle() const
    {
        const physx::PxQuat q = body.GetActor()->getGlobalPose().q;
        const double along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
        return static_cast<float>(-2.0 * std::atan2(along, static_cast<double>(q.w)) * 180.0 / 3.14159265);
    }
    PhysicsScene scene;
    Rigidbody& body;
    Vector3f axis;
    HingeJoint* hinge = nullptr;
};

// The body's turn about x in degrees (the twist rig's measure).
float TurnAboutX(Rigidbody& body)
{
    const physx::PxQuat q = body.GetActor()->getGlobalPose().q;
    return static_cast<float>(2.0 * std::atan2(q.x, q.w) * 180.0 / 3.14159265);
}
}  // namespace

// A door on a hinge limited to [0, 60] with no gravity: a motor of 120
// degrees/s with a force of 50 opens it to its limit, and a spring of 50 with
// a damper of 5 turns it to its target of 45 inside the limits, the drives
// turning the way the limits are measured. A heavy door on the same spring
// swings slowly about its target: it is kept awake while it swings (the sleep
// test alone put it to sleep at a turning point, 3 degrees short) and rests
// on the target.
TEST(JointMotion, DrivenHingeOpensTheDoorWithinAsymmetricLimits)
{
    struct Case
    {
        const char* name;
        float mass;
        bool motor;
        int steps;
        float expected, tolerance;
    };
    const Case cases[] = {
        {"motor", 1.0f, true, 300, 60.0f, 1.0f},
        {"spring", 1.0f, false, 300, 45.0f, 1.0f},
        {"heavy door on the spring", 40.0f, false, 3000, 45.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Door door(c.mass);
        if (c.motor)
            door.Motor(120.0f, 50.0f);
        else
            door.Spring(50.0f, 5.0f, 45.0f);
        for (int step = 0; step < c.steps; ++step)
            door.scene.Step();
        EXPECT_NEAR(c.expected, door.hinge->GetAngle(), c.tolerance) << c.name;
        // It rests there: the drive holds it and it may sleep.
        for (int step = 0; step < 100; ++step)
            door.scene.Step();
        EXPECT_NEAR(c.expected, door.hinge->GetAngle(), c.tolerance) << c.name;
    }
}

// Drives of the configurable joint and the character joint's soft twist
// limit, with asymmetric twist limits, on a heavy limb pulled by weak springs
// (its motion is slow and turns back about the goal): each keeps the limb
// awake until it is there. The configurable joint's target of -45 is reached
// inside the pair [0, 60] (the limb turns to 45); the character joint's limb,
// started beyond its soft limit of the pair [-20, 70], comes back to it.
// A limb put to sleep wakes when its joint is given a new target.
TEST(JointMotion, DrivesAndSoftLimitsKeepAHeavyLimbAwakeUntilItArrives)
{
    // The limb of the twist rig, 100 kg.
    auto heavy = [](TwistRig& rig) {
        rig.body.SetMass(100.0f);
        rig.body.SetAngularDrag(0.0f);
    };
    {
        TwistRig rig;
        heavy(rig);
        ConfigurableJoint& joint = ConfigurableWithTwist(rig.body);
        JointDrive drive;
        drive.mode = 3;
        drive.positionSpring = 20.0f;
        drive.positionDamper = 4.0f;
        joint.SetDrive(3, drive);
        const float half = 0.5f * -45.0f / 180.0f * 3.14159265f;
        joint.SetTargetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        for (int step = 0; step < 4000; ++step)
            rig.scene.Step();
        EXPECT_NEAR(45.0f, TurnAboutX(rig.body), 1.0f) << "configurable drive";

        // Asleep, given a new target inside the limits: it wakes and goes there.
        for (int step = 0; step < 200 && !rig.body.IsSleeping(); ++step)
            rig.scene.Step();
        rig.body.Sleep();
        const float quarter = 0.5f * -15.0f / 180.0f * 3.14159265f;
        joint.SetTargetRotation(Quaternionf(std::sin(quarter), 0, 0, std::cos(quarter)));
        for (int step = 0; step < 4000; ++step)
            rig.scene.Step();
        EXPECT_NEAR(15.0f, TurnAboutX(rig.body), 1.0f) << "configurable drive, new target";
    }
    {
        TwistRig rig;
        heavy(rig);
        CharacterJoint& joint = AddJointTo<CharacterJoint>(rig.body, "CharacterJoint");
        joint.SetSwing1Limit(Limit(0.0f));
        joint.SetSwing2Limit(Limit(0.0f));
        joint.SetLowTwistLimit(Limit(-20.0f));
        joint.SetHighTwistLimit(Limit(70.0f));
        // So weak that the limb, at rest beyond the limit, creeps away from it.
        SoftJointLimitSpring spring;
        spring.spring = 0.2f;
        joint.SetTwistLimitSpring(spring);
        // Turned 30 degrees beyond the side where it may turn 70.
        const float half = 0.5f * 100.0f / 180.0f * 3.14159265f;
        rig.body.SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        int step = 0;
        for (; step < 2000 && TurnAboutX(rig.body) > 70.0f; ++step)
            rig.scene.Step();
        EXPECT_LE(TurnAboutX(rig.body), 70.0f) << "character joint's soft twist limit, after " << step << " steps";
    }
}

// A door on a hinge limited to [-20, 70] keeps each limit on its side under
// its drives, about either sense of its axis. A motor of 120 degrees/s (force
// 50) opens it to 70; a torque of 60 against the motor (whose target
// velocity cannot be negative) pushes it back to -20. A spring of 50 (damper
// 5) rests on a target inside the limits on either side of 0, and at the
// nearer limit for a target beyond them. On the way the signed angle never
// leaves the limits, and the hinge's own angle reads its size.
TEST(JointMotion, AHingesAsymmetricLimitsKeepTheirSidesUnderItsDrives)
{
    const Vector3f up(0, 1, 0), down(0, -1, 0);
    struct Case
    {
        const char* name;
        Vector3f axis;
        bool motor;
        float target;  // the spring's
        float against;  // torque against the motor about the axis, N m
        float rest;
    };
    const Case cases[] = {
        {"motor", up, true, 0.0f, 0.0f, 70.0f},
        {"motor about the reversed axis", down, true, 0.0f, 0.0f, 70.0f},
        {"motor overpowered", up, true, 0.0f, 60.0f, -20.0f},
        {"spring to 30", up, false, 30.0f, 0.0f, 30.0f},
        {"spring to -10", up, false, -10.0f, 0.0f, -10.0f},
        {"spring to -10 about the reversed axis", down, false, -10.0f, 0.0f, -10.0f},
        {"spring to 100, beyond the max", up, false, 100.0f, 0.0f, 70.0f},
        {"spring to -40, beyond the min", up, false, -40.0f, 0.0f, -20.0f},
    };
    for (const Case& c : cases)
    {
        Door door(1.0f, -20.0f, 70.0f, c.axis);
        if (c.motor)
            door.Motor(120.0f, 50.0f);
        else
            door.Spring(50.0f, 5.0f, c.target);
        ASSERT_EQ(c.motor ? physx::PxJointConcreteType::eREVOLUTE : physx::PxJointConcreteType::eD6, door.hinge->GetPxJoint()->getConcreteType());
        // The world's turn relative to the door is the door's own negated.
        const physx::PxVec3 torque = physx::PxVec3(c.axis.x, c.axis.y, c.axis.z) * c.against;
        float lowest = 0.0f, highest = 0.0f;
        for (int step = 0; step < 300; ++step)
        {
            if (c.against != 0.0f)
                door.body.GetActor()->addTorque(torque);
            door.scene.Step();
            lowest = std::min(lowest, door.SignedAngle());
            highest = std::max(highest, door.SignedAngle());
        }
        EXPECT_NEAR(c.rest, door.SignedAngle(), 1.0f) << c.name;
        EXPECT_NEAR(std::fabs(door.SignedAngle()), door.hinge->GetAngle(), 0.1f) << c.name;
        EXPECT_GE(lowest, -21.0f) << c.name;
        EXPECT_LE(highest, 71.0f) << c.name;
    }
}

// The kit's sense of turn: its drives turn actor 1 relative to actor 0, its
// angular limits bound actor 0's turn relative to actor 1. A body (actor 0)
// held to the world about x with the pair [-0.3, 1.0] radians: a revolute
// drive of +2 rad/s, or a D6 twist drive towards a target of +0.5, turns the
// world positively relative to the body, the body towards the pair's lower
// bound, where it rests; driven the other way it rests at the upper bound,
// and a D6 target whose negation lies inside the pair is reached. The
// revolute joint's angle is the bounded turn; free of its limit, its velocity
// reads the drive's while its angle goes the other way.
TEST(JointMotion, TheKitsLimitsBoundTheTurnOppositeToItsDrives)
{
    struct Case
    {
        const char* name;
        bool revolute;
        float drive;  // the revolute's velocity (rad/s) or the D6's twist target (rad)
        float rest;  // the body's turn about x, rad
    };
    const Case cases[] = {
        {"revolute, positive drive", true, 2.0f, -0.3f},
        {"revolute, negative drive", true, -2.0f, 1.0f},
        {"D6, target 0.5", false, 0.5f, -0.3f},
        {"D6, target -0.5", false, -0.5f, 0.5f},
        {"D6, target -1.5", false, -1.5f, 1.0f},
    };
    const physx::PxJointAngularLimitPair pair(-0.3f, 1.0f, 0.05f);
    const float degrees = 180.0f / 3.14159265f;
    for (const Case& c : cases)
    {
        TwistRig rig;
        physx::PxRigidActor* actor = rig.body.GetActor();
        physx::PxJoint* joint = nullptr;
        physx::PxRevoluteJoint* revolute = nullptr;
        if (c.revolute)
        {
            revolute = physx::PxRevoluteJointCreate(*GetDynamicsSDK(), actor, physx::PxTransform(), nullptr, physx::PxTransform());
            ASSERT_NE(nullptr, revolute);
            revolute->setLimit(pair);
            revolute->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eLIMIT_ENABLED, true);
            revolute->setDriveVelocity(c.drive);
            revolute->setDriveForceLimit(5.0f);
            revolute->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, true);
            joint = revolute;
        }
        else
        {
            physx::PxD6Joint* d6 = physx::PxD6JointCreate(*GetDynamicsSDK(), actor, physx::PxTransform(), nullptr, physx::PxTransform());
            ASSERT_NE(nullptr, d6);
            d6->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
            d6->setTwistLimit(pair);
            d6->setDrive(physx::PxD6Drive::eTWIST, physx::PxD6JointDrive(20.0f, 2.0f, 3.40282347e38f));
            d6->setDrivePosition(
                physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(std::sin(0.5f * c.drive), 0, 0, std::cos(0.5f * c.drive))));
            joint = d6;
        }
        const float turned = rig.Turn(0.0f) / degrees;
        EXPECT_NEAR(c.rest, turned, 0.03f) << c.name;
        if (revolute != nullptr)
        {
            EXPECT_NEAR(turned, revolute->getAngle(), 1e-3f) << c.name;
        }
        joint->release();
    }

    TwistRig rig;
    physx::PxRevoluteJoint* revolute =
        physx::PxRevoluteJointCreate(*GetDynamicsSDK(), rig.body.GetActor(), physx::PxTransform(), nullptr, physx::PxTransform());
    ASSERT_NE(nullptr, revolute);
    revolute->setDriveVelocity(2.0f);
    revolute->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    for (int step = 0; step < 20; ++step)
        rig.scene.Step();
    EXPECT_NEAR(2.0f, revolute->getVelocity(), 0.02f);
    EXPECT_LT(revolute->getAngle(), -0.2f);
    revolute->release();
}
