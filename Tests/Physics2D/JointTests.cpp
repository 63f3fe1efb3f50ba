// The 2D joints: building and rebuilding, anchors, the kept reference angle,
// limits and motors as the library gets them, the rope made of a distance
// joint, the spring's period, the wheel's suspension, the old stored forms,
// and the queries that take a time step.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
// T and className must name the same class, since static_cast does not check it. The error text is
// not reported, so a joint that cannot be added shows up only through the null pointer.
template<class T>
T& AddJoint(Vezod::GameObject& object, const char* className)
{
    std::string error;
    return *static_cast<T*>(AddComponent(object, className, &error));
}

// A body of mass 1 without gravity.
Rigidbody2D& FreeBody(Physics2DScene& scene, Vezod::GameObject& object)
{
    Rigidbody2D& body = scene.AddBody(object);
    scene.AddBox(object, Vector2f(0.5f, 0.5f));
    body.SetGravityScale(0.0f);
    // Drag would bleed off the spins, and a sleeping body is no longer simulated. Without either,
    // a test can step a slow or resting body and still see what the joint does to it.
    body.SetAngularDrag(0.0f);
    body.SetSleepMode(kRigidbodySleepMode2DNeverSleep);
    return body;
}

// Writes a slider record of a chosen version, so one test can feed the real joint's reader each
// stored form in turn. The field order here is the order in the record.
struct StoredSlider
{
    int version;
    float angle = 90.0f;
    JointMotor2D motor;
    static const char* GetTypeString() { return "SliderJoint2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the record itself; the reading joint decides from it which
        // conversions to apply.
        transfer.SetVersion(version);
        bool collide = true;
        transfer.Transfer(collide, "m_CollideConnected");
        // The bool takes a single byte, so the record is padded before the float that follows.
        transfer.Align();
        transfer.Transfer(angle, "m_Angle");
        transfer.Transfer(motor, "m_Motor");
    }
};

// The suspension as stored when its direction was a vector rather than an angle. With hasAxis
// false the field is left out of the record entirely, which is different from storing a zero
// vector.
struct StoredSuspensionVersion1
{
    bool hasAxis;
    Vector2f axis;
    static const char* GetTypeString() { return "JointSuspension2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The frequency of 3 is looked for after loading, to show that the plain fields still
        // arrive when the axis is converted.
        float ratio = 0.25f, frequency = 3.0f;
        transfer.Transfer(ratio, "m_DampingRatio");
        transfer.Transfer(frequency, "m_Frequency");
        if (hasAxis)
            transfer.Transfer(axis, "m_LocalAxis");
    }
};

// Wraps the old suspension in a wheel record. The wheel says version 3 while the nested suspension
// says version 1, so the axis conversion has to follow the suspension's own version and not the
// wheel's.
struct StoredWheel
{
    StoredSuspensionVersion1 suspension;
    static const char* GetTypeString() { return "WheelJoint2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(suspension, "m_Suspension");
    }
};
}  // namespace

// Takes one hinge through its whole life in sequence: world joint, disabled, self-connected,
// connected to another body, and back to the world. Each part relies on the state the one before
// it left behind.
TEST(Physics2DJoints, JointsAreBuiltRebuiltAndRefusedAsTheirBodiesSay)
{
    Physics2DScene scene;
    Vezod::GameObject& sign = scene.MakeObject("sign", Vector3f(0.0f, 0.0f, 0.0f));
    // The scale differs per axis, so a wrong or missing factor is visible: an anchor of (1, 0)
    // must reach the library as (2, 0).
    TransformOf2D(sign).SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    Rigidbody2D& body = FreeBody(scene, sign);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(sign, "HingeJoint2D");
    ASSERT_NE(nullptr, hinge.GetJoint());
    // No connected body: the ground body, with the connected anchor a world point.
    EXPECT_EQ(GetPhysicsGroundBody2D(), hinge.GetJoint()->GetBodyB());
    EXPECT_EQ(body.GetBody(), hinge.GetJoint()->GetBodyA());
    EXPECT_EQ(&hinge, reinterpret_cast<Joint2D*>(hinge.GetJoint()->GetUserData().pointer));
    // Anchors scale with the lossy world scale.
    hinge.SetAnchor(Vector2f(1.0f, 0.0f));
    // With no connected body there is no second scale to apply, so (4, 5) must arrive unchanged
    // even though the sign is scaled by (2, 3).
    hinge.SetConnectedAnchor(Vector2f(4.0f, 5.0f));
    b2RevoluteJoint& revolute = *static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_EQ(b2Vec2(2.0f, 0.0f), revolute.GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(4.0f, 5.0f), revolute.GetLocalAnchorB());

    // Disabled: no joint, every getter 0; enabled again: a new one.
    hinge.SetEnabled(false);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0.0f, hinge.GetJointAngle());
    EXPECT_EQ(0, hinge.GetLimitState());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetReactionForce(0.02f));
    // Setting a field on a disabled joint only stores it. The stored 0.5 shows up once the joint
    // is enabled, as 0.5 * 2 = 1 in the library.
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_EQ(nullptr, hinge.GetJoint());
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(b2Vec2(1.0f, 0.0f), static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetLocalAnchorA());

    // Connected to itself: a warning naming the object, and no joint.
    LogCapture log;
    hinge.SetConnectedBody(&body);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_TRUE(log.Contains("Cannot create 2D joint on 'sign' as it connects to itself.")) << log.Console();

    // A connected body on an inactive object makes no joint.
    Vezod::GameObject& post = scene.MakeObject("post", Vector3f(0.0f, 2.0f, 0.0f));
    Rigidbody2D& postBody = FreeBody(scene, post);
    hinge.SetConnectedBody(&postBody);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(postBody.GetBody(), hinge.GetJoint()->GetBodyB());
    post.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    // Changing the collision flag makes the joint try to build again; it must still be refused
    // while the other body's object is inactive.
    hinge.SetEnableCollision(true);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    post.Activate();
    // Re-activating the other body does not rebuild the joint by itself.
    EXPECT_EQ(nullptr, hinge.GetJoint());
    // The flag is already true here, yet the call must rebuild the joint: the setter may not
    // return early on an equal value, because this is how the test asks for a new attempt.
    hinge.SetEnableCollision(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_TRUE(hinge.GetJoint()->GetCollideConnected());

    // A joint never breaks, and its reaction queries need a real time step.
    hinge.SetConnectedBody(PPtr<Rigidbody2D>());
    // The hinge holds the sign to the world again, so gravity gives it a steady load and the
    // reaction force has something to report.
    body.SetGravityScale(1.0f);
    for (int step = 0; step < 10; ++step)
        scene.Step();
    // The force on body B (the world) holding the hanging body up.
    EXPECT_GT(std::fabs(hinge.GetReactionForce(0.02f).y), 1.0f);
    // The library's reaction queries multiply by the inverse of the step, so a zero, tiny or
    // negative step would give infinite, huge or reversed values. All three must give 0 instead.
    for (const float dt : {0.0f, 0.00005f, -1.0f})
    {
        EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetReactionForce(dt)) << dt;
        EXPECT_EQ(0.0f, hinge.GetReactionTorque(dt)) << dt;
        EXPECT_EQ(0.0f, hinge.GetMotorTorque(dt)) << dt;
    }
}

// The reference angle is body B's angle minus body A's when first measured, and joint angles are
// counted from it. The test turns a body, then sets limits and a motor against that fixed angle.
TEST(Physics2DJoints, TheHingeKeepsItsReferenceAngleAndGivesTheLibraryOrderedLimits)
{
    Physics2DScene scene;
    Vezod::GameObject& door = scene.MakeObject("door", Vector3f(0.0f, 0.0f, 0.0f), nullptr, 30.0f);
    FreeBody(scene, door);
    Vezod::GameObject& frame = scene.MakeObject("frame", Vector3f(1.0f, 0.0f, 0.0f), nullptr, 50.0f);
    Rigidbody2D& frameBody = FreeBody(scene, frame);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(door, "HingeJoint2D");
    hinge.SetConnectedBody(&frameBody);
    // Frame at 50 degrees minus door at 30.
    EXPECT_NEAR(20.0f, hinge.GetReferenceAngle(), 1e-3f);
    // A default hinge: limits 0 to 359, off.
    EXPECT_EQ(0.0f, hinge.GetLimits().m_LowerAngle);
    EXPECT_EQ(359.0f, hinge.GetLimits().m_UpperAngle);
    EXPECT_FALSE(hinge.GetUseLimits());
    EXPECT_EQ(kJointLimitInactive, hinge.GetLimitState());

    // Turning body A from outside rebuilds the joint with the kept angle.
    const float half = 80.0f * kDegreesToRadians2D * 0.5f;
    // A turn about z by 80 degrees, written as a quaternion: z is the sine and w the cosine of
    // half the angle, 40 degrees.
    TransformOf2D(door).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(20.0f, hinge.GetReferenceAngle(), 1e-3f);
    // 50 - 80 - 20.
    EXPECT_NEAR(-50.0f, hinge.GetJointAngle(), 1e-2f);

    // Limits given the wrong way round stay as given in the getters, while the library, which
    // requires lower <= upper, gets them swapped: 30 and -30 become -30 to 30. Setting limits also
    // switches them on.
    JointAngleLimits2D limits;
    limits.m_LowerAngle = 30.0f;
    limits.m_UpperAngle = -30.0f;
    hinge.SetLimits(limits);
    EXPECT_TRUE(hinge.GetUseLimits());
    EXPECT_EQ(30.0f, hinge.GetLimits().m_LowerAngle);
    EXPECT_EQ(-30.0f, hinge.GetLimits().m_UpperAngle);
    const b2RevoluteJoint& revolute = *static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    EXPECT_FLOAT_EQ(-30.0f * kDegreesToRadians2D, revolute.GetLowerLimit());
    EXPECT_FLOAT_EQ(30.0f * kDegreesToRadians2D, revolute.GetUpperLimit());
    // The joint angle (-50) is below the lower limit.
    EXPECT_EQ(kJointLimitLower, hinge.GetLimitState());
    // Limits one degree apart count as equal. That is decided before the angle is compared with
    // either side, since -50 would otherwise report the lower limit again.
    limits.m_LowerAngle = 10.0f;
    limits.m_UpperAngle = 11.0f;
    hinge.SetLimits(limits);
    EXPECT_EQ(kJointLimitEqual, hinge.GetLimitState());
    // Limits that are not numbers would abort the library: refused.
    limits.m_LowerAngle = NAN;
    hinge.SetLimits(limits);
    EXPECT_EQ(10.0f, hinge.GetLimits().m_LowerAngle);

    JointMotor2D motor;
    motor.m_MotorSpeed = 180.0f;
    // The force is clamped to 1000000 when stored. The speed is kept in degrees and handed to the
    // library in radians, so 180 becomes pi.
    motor.m_MaximumMotorForce = 2e6f;
    hinge.SetMotor(motor);
    EXPECT_TRUE(hinge.GetUseMotor());
    EXPECT_EQ(1000000.0f, hinge.GetMotor().m_MaximumMotorForce);
    EXPECT_EQ(3.1415927f, static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetMotorSpeed());
    // A speed that is not finite is refused and the earlier 180 stays.
    motor.m_MotorSpeed = INFINITY;
    hinge.SetMotor(motor);
    EXPECT_EQ(180.0f, hinge.GetMotor().m_MotorSpeed);

    // A new connected body measures the angle again.
    hinge.SetConnectedBody(PPtr<Rigidbody2D>());
    // The world counts as angle 0 and the door stands at 80, so the new reference is 0 - 80.
    EXPECT_NEAR(-80.0f, hinge.GetReferenceAngle(), 1e-3f);
}

// Turns the arm while it is inactive, so a kept reference angle (-40) and a newly measured one (0)
// cannot be confused when the joint returns.
TEST(Physics2DJoints, DestroyingABodyForgetsTheReferenceAngleDeactivatingKeepsIt)
{
    Physics2DScene scene;
    Vezod::GameObject& arm = scene.MakeObject("arm", Vector3f(0.0f, 0.0f, 0.0f), nullptr, 40.0f);
    Rigidbody2D& armBody = FreeBody(scene, arm);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(arm, "HingeJoint2D");
    EXPECT_NEAR(-40.0f, hinge.GetReferenceAngle(), 1e-3f);
    arm.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    // Done between deactivation and activation, when no joint exists: the rebuilt joint must use
    // the stored -40 and not measure 0 - 0.
    TransformOf2D(arm).SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    arm.Activate();
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(-40.0f, hinge.GetReferenceAngle(), 1e-3f);
    // The rigid body destroyed under the joint: it measures anew with a new body.
    DestroyObjectHighLevel(&armBody, true);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    FreeBody(scene, arm);
    // The value does not matter here; the call makes the joint build again on the new body. The
    // arm now stands at 0, so measuring anew gives 0.
    hinge.SetEnableCollision(false);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(0.0f, hinge.GetReferenceAngle(), 1e-3f);
}

// Checks the limits and the motion on a live slider, then reads records of versions 1, 2 and 3
// into separate joints that have no game object.
TEST(Physics2DJoints, TheSliderOrdersItsLimitsAndConvertsOldData)
{
    Physics2DScene scene;
    Vezod::GameObject& carriage = scene.MakeObject("carriage", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = FreeBody(scene, carriage);
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(carriage, "SliderJoint2D");
    JointTranslationLimits2D limits;
    // Unlike the hinge, the slider changes what it stores: an upper limit below the lower one is
    // raised to it, so 2 and 1 become 2 and 2.
    limits.m_LowerTranslation = 2.0f;
    limits.m_UpperTranslation = 1.0f;
    slider.SetLimits(limits);
    EXPECT_EQ(2.0f, slider.GetLimits().m_LowerTranslation);
    EXPECT_EQ(2.0f, slider.GetLimits().m_UpperTranslation);
    EXPECT_EQ(kJointLimitEqual, slider.GetLimitState());
    // Equal limits would lock the carriage in place, so they are switched off before it is set
    // moving.
    slider.SetUseLimits(false);
    // Moving along the axis at 2 units a second; the joint measures body B
    // (the world) from body A, so the world runs back.
    body.SetVelocity(Vector2f(2.0f, 0.0f));
    scene.Step();
    // One step of 0.02 at 2 units a second is 0.04 units, with the sign reversed.
    EXPECT_NEAR(-2.0f, slider.GetJointSpeed(), 1e-4f);
    EXPECT_NEAR(-0.04f, slider.GetJointTranslation(), 1e-4f);
    // A new angle rebuilds and measures again: the axis is now y.
    b2Joint* before = slider.GetJoint();
    slider.SetAngle(90.0f);
    ASSERT_NE(nullptr, slider.GetJoint());
    EXPECT_NEAR(0.0f, static_cast<b2PrismaticJoint*>(slider.GetJoint())->GetLocalAxisA().x, 1e-6f);
    (void)before;

    // Every record stores angle 90 and speed 1. Version 1 loads with angle 0, and versions 1 and 2
    // have their speed converted from radians to degrees (1 becomes 57.29578). Version 3 is taken
    // as it stands.
    const struct
    {
        int version;
        float angle;
        float speed;
    } cases[] = {{1, 0.0f, 57.29578f}, {2, 90.0f, 57.29578f}, {3, 90.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SliderJoint2D& loaded = *static_cast<SliderJoint2D*>(Object::Produce(kSliderJoint2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Defaults must be in place before the read, because the record holds only some of the
        // joint's fields.
        loaded.Reset();
        StoredSlider stored{c.version, 90.0f, JointMotor2D()};
        stored.motor.m_MotorSpeed = 1.0f;
        ReadVersionOne(stored, loaded);
        EXPECT_FLOAT_EQ(c.angle, loaded.GetAngle()) << c.version;
        EXPECT_FLOAT_EQ(c.speed, loaded.GetMotor().m_MotorSpeed) << c.version;
        // The old name of the collision field is read into the new one.
        EXPECT_TRUE(loaded.GetEnableCollision()) << c.version;
        DestroySingleObject(&loaded);
    }
}

TEST(Physics2DJoints, TheRopeHoldsOnlyTheLongestLengthAndDistancesClamp)
{
    Physics2DScene scene;
    Vezod::GameObject& weight = scene.MakeObject("weight", Vector3f(0.0f, -1.0f, 0.0f));
    Rigidbody2D& body = FreeBody(scene, weight);
    DistanceJoint2D& rope = AddJoint<DistanceJoint2D>(weight, "DistanceJoint2D");
    // Distances are clamped to 0.005 to 1000000, and NaN ends at the minimum. The valid 2 comes
    // last because the checks after the loop start from it.
    for (const auto& c : {std::make_pair(0.0f, 0.005f), std::make_pair(2e6f, 1e6f), std::make_pair(NAN, 0.005f), std::make_pair(2.0f, 2.0f)})
    {
        rope.SetDistance(c.first);
        EXPECT_EQ(c.second, rope.GetDistance()) << c.first;
    }
    const b2DistanceJoint* rigid = static_cast<b2DistanceJoint*>(rope.GetJoint());
    EXPECT_EQ(2.0f, rigid->GetMinLength());
    EXPECT_EQ(2.0f, rigid->GetMaxLength());
    rope.SetMaxDistanceOnly(true);
    // The joint is fetched again after the mode change; the earlier pointer need not name the live
    // joint any more.
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(rope.GetJoint());
    ASSERT_NE(nullptr, joint);
    EXPECT_GT(0.01f, joint->GetMinLength());
    EXPECT_EQ(2.0f, joint->GetMaxLength());
    // A new maximum reaches the live rope, which stays the same joint.
    rope.SetDistance(3.0f);
    EXPECT_EQ(joint, rope.GetJoint());
    EXPECT_EQ(3.0f, joint->GetMaxLength());
    // Closer is free; further is held at the rope's length.
    body.SetVelocity(Vector2f(0.0f, 1.0f));
    for (int step = 0; step < 10; ++step)
        scene.Step();
    // Ten steps of 0.02 at 1 unit a second move the weight up 0.2 from -1, with no pull from the
    // rope.
    EXPECT_NEAR(-1.0f + 0.2f, body.GetPosition().y, 1e-3f);
    // Unheld, 30 steps at 20 units a second would carry the weight 12 units down. It must stop 3
    // below the anchor.
    body.SetVelocity(Vector2f(0.0f, -20.0f));
    for (int step = 0; step < 30; ++step)
        scene.Step();
    EXPECT_NEAR(-3.0f, body.GetPosition().y, 0.02f);
    // Without a connected body the automatic distance is 1.
    rope.AutoCalculateDistance();
    EXPECT_EQ(1.0f, rope.GetDistance());
}

// Measures the period from the motion itself, so the frequency is checked through the solver as
// well as through the stiffness handed to the library.
TEST(Physics2DJoints, TheSpringSwingsAtItsFrequency)
{
    for (const float frequency : {0.5f, 1.0f, 2.0f})
    {
        // A finer step than the default, so the solver's error stays within the 3 percent allowed
        // on the period.
        Physics2DScene scene(0.005f);
        Vezod::GameObject& bob = scene.MakeObject("bob", Vector3f(0.0f, -1.5f, 0.0f));
        Rigidbody2D& body = FreeBody(scene, bob);
        body.SetMass(3.0f);
        SpringJoint2D& spring = AddJoint<SpringJoint2D>(bob, "SpringJoint2D");
        spring.SetDistance(1.0f);
        spring.SetDampingRatio(0.0f);
        spring.SetFrequency(frequency);
        // Upward crossings of the rest length, 1 below the anchor.
        float previous = body.GetPosition().y + 1.0f;
        std::vector<float> crossings;
        // The bob starts at its lowest point, so it first crosses after a quarter period. The
        // slowest case, period 2, has its third crossing near 0.5 + 2 * 2 = 4.5 seconds, well
        // within the 10 seconds that 2000 steps cover.
        for (int step = 1; step <= 2000 && crossings.size() < 3; ++step)
        {
            scene.Step();
            const float offset = body.GetPosition().y + 1.0f;
            // The crossing lies between two steps and is found by linear interpolation. From -0.01
            // to 0.03 it lies 0.03 / 0.04 of a step, 0.00375 seconds, before the step's end.
            if (previous < 0.0f && offset >= 0.0f)
                crossings.push_back(step * 0.005f - 0.005f * offset / (offset - previous));
            previous = offset;
        }
        ASSERT_EQ(3u, crossings.size()) << frequency;
        EXPECT_NEAR(1.0f / frequency, crossings[2] - crossings[1], 0.03f / frequency) << frequency;
        // A mass change keeps the frequency.
        body.SetMass(6.0f);
        // Stiffness is mass times the square of 2 * pi * frequency. The world adds no mass, so 6
        // at frequency 1 gives about 236.9, and a stiffness left from mass 3 would be half that.
        EXPECT_NEAR(6.0f * std::pow(2.0f * 3.1415927f * frequency, 2.0f), static_cast<b2DistanceJoint*>(spring.GetJoint())->GetStiffness(), 1e-2f);
    }
    Physics2DScene scene;
    Vezod::GameObject& bob = scene.MakeObject("bob", Vector3f(0.0f, 0.0f, 0.0f));
    FreeBody(scene, bob);
    SpringJoint2D& spring = AddJoint<SpringJoint2D>(bob, "SpringJoint2D");
    // The damping ratio is clamped to at most 1 and a negative frequency to 0, both already in the
    // stored values.
    spring.SetDampingRatio(1.5f);
    spring.SetFrequency(-1.0f);
    EXPECT_EQ(1.0f, spring.GetDampingRatio());
    EXPECT_EQ(0.0f, spring.GetFrequency());
    // Frequency 0: as rigid as a distance joint.
    const b2DistanceJoint& joint = *static_cast<b2DistanceJoint*>(spring.GetJoint());
    EXPECT_EQ(joint.GetMinLength(), joint.GetMaxLength());
}

TEST(Physics2DJoints, WheelsNeedABodyAndTheirSuspensionReachesTheLibraryClamped)
{
    Physics2DScene scene;
    Vezod::GameObject& cart = scene.MakeObject("cart", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody2D& cartBody = FreeBody(scene, cart);
    Vezod::GameObject& wheelObject = scene.MakeObject("wheel", Vector3f(1.0f, 0.5f, 0.0f));
    Rigidbody2D& wheelBody = FreeBody(scene, wheelObject);
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(cart, "WheelJoint2D");
    // A wheel is not tied to the world as the other joints are: without a connected body there is
    // no joint, and its queries give 0.
    EXPECT_EQ(nullptr, wheel.GetJoint());
    EXPECT_EQ(0.0f, wheel.GetJointSpeed());
    EXPECT_EQ(0.0f, wheel.GetMotorTorque(0.02f));
    wheel.SetConnectedBody(&wheelBody);
    ASSERT_NE(nullptr, wheel.GetJoint());
    const b2WheelJoint* joint = static_cast<b2WheelJoint*>(wheel.GetJoint());
    // The default suspension angle of 90 degrees gives the axis (0, 1).
    EXPECT_NEAR(0.0f, joint->GetLocalAxisA().x, 1e-6f);
    EXPECT_NEAR(1.0f, joint->GetLocalAxisA().y, 1e-6f);
    // Stiffness from the masses, as the library computes it (m = 1/2).
    const float omega = 2.0f * 3.1415927f * 2.0f;
    // Two bodies of mass 1 act as 1 * 1 / (1 + 1) = 0.5. At the default frequency of 2, omega is
    // about 12.57 and the stiffness about 79.
    EXPECT_NEAR(0.5f * omega * omega, joint->GetStiffness(), 1e-3f);

    JointSuspension2D suspension;
    // The suspension keeps the ratio 2 as given and clamps only what the library receives: the
    // damping is 2 * 0.5 * 1 * omega, about 12.57, and not twice that.
    suspension.m_DampingRatio = 2.0f;
    suspension.m_Frequency = 2.0f;
    wheel.SetSuspension(suspension);
    EXPECT_EQ(2.0f, wheel.GetSuspension().m_DampingRatio);
    joint = static_cast<b2WheelJoint*>(wheel.GetJoint());
    EXPECT_NEAR(2.0f * 0.5f * 1.0f * omega, joint->GetDamping(), 1e-3f);
    suspension.m_Frequency = -3.0f;
    wheel.SetSuspension(suspension);
    EXPECT_EQ(0.0f, static_cast<b2WheelJoint*>(wheel.GetJoint())->GetStiffness());

    JointMotor2D motor;
    // The motor speed follows the same rule: 2000000 is kept in the getter, and the library gets
    // 1000000 degrees a second in radians.
    motor.m_MotorSpeed = 2000000.0f;
    wheel.SetMotor(motor);
    EXPECT_EQ(2000000.0f, wheel.GetMotor().m_MotorSpeed);
    EXPECT_TRUE(wheel.GetUseMotor());
    EXPECT_FLOAT_EQ(1000000.0f * kDegreesToRadians2D, static_cast<b2WheelJoint*>(wheel.GetJoint())->GetMotorSpeed());
    (void)cartBody;

    // The old axis becomes the angle of its direction: (1, 0) gives 0 and (0, -1) gives -90. An
    // axis that is missing or not a number leaves the default of 90.
    const struct
    {
        bool hasAxis;
        Vector2f axis;
        float angle;
    } cases[] = {{true, Vector2f(1, 0), 0.0f}, {true, Vector2f(0, -1), -90.0f}, {false, Vector2f(0, 0), 90.0f}, {true, Vector2f(NAN, 1), 90.0f}};
    for (const auto& c : cases)
    {
        WheelJoint2D& loaded = *static_cast<WheelJoint2D*>(Object::Produce(kWheelJoint2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        loaded.Reset();
        StoredWheel stored{{c.hasAxis, c.axis}};
        ReadVersionOne(stored, loaded);
        EXPECT_FLOAT_EQ(c.angle, loaded.GetSuspension().m_Angle) << c.axis.x << " " << c.axis.y;
        EXPECT_FLOAT_EQ(3.0f, loaded.GetSuspension().m_Frequency);
        DestroySingleObject(&loaded);
    }
}
