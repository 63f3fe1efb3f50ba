// Wheel colliders, the vehicle registry and our vehicle model: the tire
// function's cases, sprung masses, slots and rebuilds, the registry's totals
// and stamps, the suspension rays' filter, and cars driving on the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Vehicles.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct TireOutputs
{
    float torque = 0.0f, longitudinal = 0.0f, lateral = 0.0f, align = 0.0f;
};

TireOutputs RunTire(const WheelFrictionCurve (&curves)[2], float longSlip, float latSlip, float load, float radius)
{
    TireOutputs out;
    VehicleComputeTireForce(curves, 1.0f, longSlip, latSlip, 0.0f, 0.0f, radius, 1.0f / radius, load, 1.0f, load, 9.81f, 1.0f / 9.81f,
                            out.torque, out.longitudinal, out.lateral, out.align);
    return out;
}

WheelFrictionCurve Curve(int type)
{
    WheelFrictionCurve curve;
    curve.SetToDefault(type);
    return curve;
}

// A car: a 1000 kg body with a chassis box and four wheels on children at the
// corners of a centred rectangle, 0.3 below the body's centre.
struct Car
{
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};
};

Car MakeCar(PhysicsScene& scene, const Vector3f& position, float mass = 1000.0f)
{
    Car car;
    Vezod::GameObject& root = scene.MakeObject("car", position);
    car.body = &scene.AddBody(root);
    scene.AddBoxCollider(root, Vector3f(2.0f, 0.5f, 4.0f));
    car.body->SetMass(mass);
    const Vector3f corners[4] = {Vector3f(-0.9f, -0.3f, 1.5f), Vector3f(0.9f, -0.3f, 1.5f), Vector3f(-0.9f, -0.3f, -1.5f),
                                 Vector3f(0.9f, -0.3f, -1.5f)};
    for (int i = 0; i < 4; ++i)
    {
        Vezod::GameObject& child = scene.MakeObject("wheel", position + corners[i], &root);
        car.wheels[i] = &scene.AddWheelCollider(child);
    }
    return car;
}

void StepFor(PhysicsScene& scene, int steps)
{
    for (int i = 0; i < steps; ++i)
        scene.Step();
}
}  // namespace

// The engine's tire function against the curve's closed form.
TEST(WheelTireFunction, TheCurveCasesAndTheCombinedSlip)
{
    const WheelFrictionCurve curves[2] = {Curve(0), Curve(1)};
    const float load = 2500.0f, radius = 0.4f;
    struct Case
    {
        const char* name;
        float longSlip, latSlip;
        float longitudinal, lateral;
    };
    const float s2 = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"no slip", 0.0f, 0.0f, 0.0f, 0.0f},
        {"forward extremum", 0.4f, 0.0f, load, 0.0f},
        {"backward extremum", -0.4f, 0.0f, -load, 0.0f},
        {"at the asymptote", 0.8f, 0.0f, 0.5f * load, 0.0f},
        {"past the asymptote", 3.0f, 0.0f, 0.5f * load, 0.0f},
        // k = 2: both forces are divided by the square root of 2.
        {"both at their extremum", 0.4f, 0.2f, load * s2, -load * s2},
        {"lateral +0.2", 0.0f, 0.2f, 0.0f, -load},
        {"lateral -0.2", 0.0f, -0.2f, 0.0f, load},
        // Half-way up the first segment: u + u² − u³ at u = 0.5.
        {"rising", 0.2f, 0.0f, 0.625f * load, 0.0f},
    };
    for (const Case& c : cases)
    {
        const TireOutputs out = RunTire(curves, c.longSlip, c.latSlip, load, radius);
        EXPECT_NEAR(c.longitudinal, out.longitudinal, 1e-3f) << c.name;
        EXPECT_NEAR(c.lateral, out.lateral, 1e-3f) << c.name;
        EXPECT_NEAR(-c.longitudinal * radius, out.torque, 1e-3f) << c.name;
        EXPECT_EQ(0.0f, out.align) << c.name;
    }
}

TEST(WheelTireFunction, StiffnessScalesAndAZeroExtremumLeavesItsTermOut)
{
    WheelFrictionCurve curves[2] = {Curve(0), Curve(1)};
    curves[0].m_Stiffness = 2.0f;
    curves[1].m_Stiffness = 0.5f;
    TireOutputs out = RunTire(curves, 0.4f, 0.0f, 1000.0f, 0.5f);
    EXPECT_NEAR(2000.0f, out.longitudinal, 1e-3f);

    // An extremum slip of 0 skips the first segment: a small slip already
    // falls towards the asymptote.
    curves[0] = Curve(0);
    curves[0].m_ExtremumSlip = 0.0f;
    out = RunTire(curves, 0.0f, 0.0f, 1000.0f, 0.5f);
    EXPECT_NEAR(1000.0f, out.longitudinal, 1e-3f);

    // Extremum values of 0: finite forces, no division by 0. The forward curve
    // gives nothing below its asymptote; the sideways one still acts alone.
    curves[0] = Curve(0);
    curves[1] = Curve(1);
    curves[0].m_ExtremumValue = 0.0f;
    out = RunTire(curves, 0.2f, 0.2f, 1000.0f, 0.5f);
    EXPECT_TRUE(std::isfinite(out.longitudinal) && std::isfinite(out.lateral));
    EXPECT_NEAR(0.0f, out.longitudinal, 1e-3f);
    EXPECT_NEAR(-1000.0f, out.lateral, 1e-3f);
    curves[1].m_ExtremumValue = 0.0f;
    out = RunTire(curves, 1.0f, 1.0f, 1000.0f, 0.5f);
    EXPECT_NEAR(500.0f, out.longitudinal, 1e-3f);
    EXPECT_NEAR(-750.0f, out.lateral, 1e-3f);

    // NaN slips count as negative and give the asymptote: finite, never NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const WheelFrictionCurve defaults[2] = {Curve(0), Curve(1)};
    out = RunTire(defaults, nan, nan, 1000.0f, 0.5f);
    EXPECT_TRUE(std::isfinite(out.longitudinal) && std::isfinite(out.lateral) && std::isfinite(out.torque));
}

TEST(WheelFrictionCurve, DefaultsByType)
{
    WheelFrictionCurve curve = Curve(0);
    EXPECT_EQ(0.4f, curve.m_ExtremumSlip);
    EXPECT_EQ(0.5f, curve.m_AsymptoteValue);
    curve = Curve(1);
    EXPECT_EQ(0.2f, curve.m_ExtremumSlip);
    EXPECT_EQ(0.75f, curve.m_AsymptoteValue);
    const WheelFrictionCurve before = curve;
    curve.SetToDefault(7);
    EXPECT_TRUE(curve == before);
}

TEST(VehicleSprungMasses, ExactForFewPointsAndEvenForACentredRectangle)
{
    float masses[4];
    const physx::PxVec3 rectangle[4] = {physx::PxVec3(-1, 0, 2), physx::PxVec3(1, 0, 2), physx::PxVec3(-1, 0, -2), physx::PxVec3(1, 0, -2)};
    ASSERT_TRUE(physx::PxVehicleComputeSprungMasses(4, rectangle, physx::PxVec3(0, 0, 0), 1000.0f, 1, masses));
    for (float m : masses)
        EXPECT_NEAR(250.0f, m, 1e-3f);

    // Two points: the lever rule along their line.
    const physx::PxVec3 pair[2] = {physx::PxVec3(0, 0, 3), physx::PxVec3(0, 0, -1)};
    ASSERT_TRUE(physx::PxVehicleComputeSprungMasses(2, pair, physx::PxVec3(0, 0, 0), 100.0f, 1, masses));
    EXPECT_NEAR(25.0f, masses[0], 1e-4f);
    EXPECT_NEAR(75.0f, masses[1], 1e-4f);

    // Three points: the exact balance of the moments.
    const physx::PxVec3 three[3] = {physx::PxVec3(0, 0, 2), physx::PxVec3(-1, 0, -1), physx::PxVec3(1, 0, -1)};
    ASSERT_TRUE(physx::PxVehicleComputeSprungMasses(3, three, physx::PxVec3(0, 0, 0), 90.0f, 1, masses));
    EXPECT_NEAR(30.0f, masses[0], 1e-4f);
    EXPECT_NEAR(30.0f, masses[1], 1e-4f);
    EXPECT_NEAR(30.0f, masses[2], 1e-4f);
    double mz = 0.0;
    for (int i = 0; i < 3; ++i)
        mz += masses[i] * three[i].z;
    EXPECT_NEAR(0.0, mz, 1e-3);
}

TEST(VehicleRegistry, RoundedWheelTotalsCapacityAndTheMoveOnRemoval)
{
    PhysicsScene scene;
    physx::PxVehicleNoDrive* three = physx::PxVehicleNoDrive::allocate(3);
    physx::PxVehicleNoDrive* four = physx::PxVehicleNoDrive::allocate(4);
    physx::PxVehicleNoDrive* five = physx::PxVehicleNoDrive::allocate(5);
    EXPECT_EQ(0u, AddVehicle(three, 3, nullptr));
    EXPECT_EQ(4u, GetNumVehicleWheels());
    EXPECT_EQ(1u, AddVehicle(four, 4, nullptr));
    EXPECT_EQ(8u, GetNumVehicleWheels());
    EXPECT_EQ(2u, AddVehicle(five, 5, nullptr));
    EXPECT_EQ(16u, GetNumVehicleWheels());
    // Removing vehicle 0 moves the last one into its place.
    RemoveVehicle(three, 0);
    EXPECT_EQ(12u, GetNumVehicleWheels());
    EXPECT_EQ(2u, GetRegisteredVehicleCount());
    EXPECT_EQ(five, GetRegisteredVehicle(0));
    // The moved vehicle is stamped with its new index at the next update.
    scene.Step();
    EXPECT_EQ(1u << 16, five->mWheelsSimData.getSceneQueryFilterData(4).word2);
    EXPECT_EQ(2u << 16, four->mWheelsSimData.getSceneQueryFilterData(0).word2);

    // 132 rounded wheels outgrow the first 128 rays: 164 after the next update.
    EXPECT_EQ(128u, GetVehicleRayCapacity());
    std::vector<physx::PxVehicleNoDrive*> more;
    while (GetNumVehicleWheels() < 132)
    {
        more.push_back(physx::PxVehicleNoDrive::allocate(4));
        AddVehicle(more.back(), 4, nullptr);
    }
    EXPECT_EQ(132u, GetNumVehicleWheels());
    EXPECT_EQ(128u, GetVehicleRayCapacity());
    scene.Step();
    EXPECT_EQ(164u, GetVehicleRayCapacity());

    for (size_t i = more.size(); i-- > 0;)
    {
        RemoveVehicle(more[i], GetRegisteredVehicleCount() - 1);
        more[i]->free();
    }
    RemoveVehicle(four, 1);
    RemoveVehicle(five, 0);
    EXPECT_EQ(0u, GetRegisteredVehicleCount());
    EXPECT_EQ(0u, GetNumVehicleWheels());
    three->free();
    four->free();
    five->free();
}

// The stamp has 16 bits: the 65,536th vehicle is refused with an error.
TEST(VehicleRegistry, RefusesVehiclesPastTheStampRange)
{
    PhysicsScene scene;
    physx::PxVehicleNoDrive* vehicle = physx::PxVehicleNoDrive::allocate(1);
    for (unsigned i = 0; i < kMaxVehicleCount; ++i)
        ASSERT_EQ(i, AddVehicle(vehicle, 1, nullptr));
    LogCapture capture;
    EXPECT_EQ(kNoVehicle, AddVehicle(vehicle, 1, nullptr));
    EXPECT_TRUE(capture.Contains("at most 65535 vehicles"));
    EXPECT_EQ(kMaxVehicleCount, GetRegisteredVehicleCount());
    for (unsigned i = kMaxVehicleCount; i-- > 0;)
        RemoveVehicle(vehicle, i);
    EXPECT_EQ(0u, GetRegisteredVehicleCount());
    vehicle->free();
}

TEST(VehicleRayFilter, OwnShapesTriggersIgnoredLayersAndFreeSlots)
{
    PhysicsScene scene;
    Vezod::GameObject& groundObject = scene.MakeObject("ground", Vector3f(0, -5, 0));
    BoxCollider& ground = scene.AddBoxCollider(groundObject, Vector3f(10, 1, 10));
    BoxCollider& trigger = scene.AddBoxCollider(scene.MakeObject("trigger", Vector3f(0, -2, 0)), Vector3f(1, 1, 1), Vector3f(0, 0, 0), true);
    Car car = MakeCar(scene, Vector3f(0, 40, 0));
    WheelCollider& wheel = *car.wheels[0];
    scene.Step();
    const physx::PxFilterData ray = car.body->GetVehicle()->mWheelsSimData.getSceneQueryFilterData(0);
    EXPECT_EQ(1u << 16, ray.word2);
    EXPECT_NE(0u, ray.word1);
    // The chassis carries the same stamp after the update.
    physx::PxShape* chassis = nullptr;
    car.body->GetActor()->getShapes(&chassis, 1, 0);
    EXPECT_EQ(1u << 16, chassis->getQueryFilterData().word2 & 0xFFFF0000u);
    physx::PxU32 flags = 0;
    const physx::PxFilterData groundData = ground.GetShape()->getQueryFilterData();
    EXPECT_EQ(2u, VehicleWheelRaycastPreFilter(ray, groundData, nullptr, 0, flags));
    // The same stamp: the ray's own vehicle.
    physx::PxFilterData stamped = groundData;
    stamped.word2 = 1u << 16;
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(ray, stamped, nullptr, 0, flags));
    // A free slot's ray names no wheel.
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(physx::PxFilterData(0, 0, 1u << 16, 0), groundData, nullptr, 0, flags));
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(ray, trigger.GetShape()->getQueryFilterData(), nullptr, 0, flags));
    // The no-collision bit on either side.
    physx::PxFilterData off = groundData;
    off.word2 |= 0x10;
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(ray, off, nullptr, 0, flags));
    // Layers the matrix keeps apart.
    scene.Manager().IgnoreCollision(0, 5, true);
    physx::PxFilterData layered = groundData;
    layered.word0 = (layered.word0 & ~0xFFu) | 5u;
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(ray, layered, nullptr, 0, flags));
    scene.Manager().IgnoreCollision(0, 5, false);
    // A layer above 31 is reported and passes the layer test.
    {
        LogCapture capture;
        layered.word0 = (layered.word0 & ~0xFFu) | 40u;
        EXPECT_EQ(2u, VehicleWheelRaycastPreFilter(ray, layered, nullptr, 0, flags));
        EXPECT_TRUE(capture.Contains("layer numbers must be between 0 and 31"));
    }
    // Colliders told to ignore the wheel.
    wheel.IgnoreCollision(&ground, true);
    EXPECT_EQ(0u, VehicleWheelRaycastPreFilter(ray, groundData, nullptr, 0, flags));
}

TEST(WheelColliderAttach, WithoutABodyItOnlyStores)
{
    PhysicsScene scene;
    LogCapture capture;
    WheelCollider& wheel = scene.AddWheelCollider(scene.MakeObject("lonely", Vector3f(0, 1, 0)));
    EXPECT_TRUE(capture.Contains("WheelCollider requires an attached Rigidbody to function."));
    EXPECT_EQ(-1, wheel.GetWheelIndex());
    wheel.SetMotorTorque(100.0f);
    wheel.SetSteerAngle(30.0f);
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    EXPECT_EQ(0.0f, wheel.GetRpm());
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    hit.force = 42.0f;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(42.0f, hit.force);
    // No slot: the pose is left as it was.
    Vector3f position(7, 7, 7);
    Quaternionf rotation(0, 0, 0, 1);
    wheel.GetWorldPose(&position, &rotation);
    EXPECT_EQ(7.0f, position.x);
    wheel.SetRadius(0.7f);
    EXPECT_EQ(0.7f, wheel.GetRadius());
}

TEST(WheelColliderAttach, SlotsRebuildsReuseAndRemoval)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 2, 0));
    ASSERT_NE(nullptr, car.body->GetVehicle());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, car.wheels[i]->GetWheelIndex());
    EXPECT_EQ(4u, car.body->GetVehicle()->getNbWheels());
    EXPECT_EQ(1u, GetRegisteredVehicleCount());
    EXPECT_EQ(4u, GetNumVehicleWheels());

    // Each slot set-up sets the whole vehicle's sub-steps back.
    car.wheels[0]->ConfigureVehicleSubsteps(10.0f, 8, 2);
    EXPECT_EQ(8u, car.body->GetVehicle()->mWheelsSimData.getSubStepsBelow());
    {
        LogCapture capture;
        car.wheels[0]->ConfigureVehicleSubsteps(10.0f, 0, 2);
        car.wheels[0]->ConfigureVehicleSubsteps(-1.0f, 3, 2);
        EXPECT_EQ(2u, capture.Errors().size());
        EXPECT_TRUE(capture.Contains("Invalid configuration of vehicle substeps."));
    }
    EXPECT_EQ(8u, car.body->GetVehicle()->mWheelsSimData.getSubStepsBelow());

    // A rebuild keeps rotation speeds but drops the other wheels' torques.
    car.wheels[2]->SetMotorTorque(50.0f);
    car.body->GetVehicle()->mWheelsDynData.setWheelRotationSpeed(2, 3.0f);
    Vezod::GameObject& fifthObject = scene.MakeObject("fifth", Vector3f(0, 2, 0), &car.body->GetGameObject());
    WheelCollider& fifth = scene.AddWheelCollider(fifthObject);
    EXPECT_EQ(4, fifth.GetWheelIndex());
    EXPECT_EQ(0.0f, car.wheels[2]->GetMotorTorque());
    EXPECT_EQ(3.0f, car.body->GetVehicle()->mWheelsDynData.getWheelRotationSpeed(2));
    EXPECT_EQ(5u, car.body->GetVehicle()->mWheelsSimData.getSubStepsBelow());

    // A removed slot is reused without a rebuild.
    physx::PxVehicleNoDrive* vehicle = car.body->GetVehicle();
    car.wheels[1]->SetEnabled(false);
    EXPECT_EQ(-1, car.wheels[1]->GetWheelIndex());
    EXPECT_TRUE(vehicle->mWheelsSimData.getIsWheelDisabled(1));
    EXPECT_EQ(physx::PxFilterData(), vehicle->mWheelsSimData.getSceneQueryFilterData(1));
    car.wheels[1]->SetEnabled(true);
    EXPECT_EQ(1, car.wheels[1]->GetWheelIndex());
    EXPECT_EQ(vehicle, car.body->GetVehicle());

    // Removing every wheel frees the vehicle.
    for (WheelCollider* wheel : car.wheels)
        wheel->SetEnabled(false);
    fifth.SetEnabled(false);
    EXPECT_EQ(nullptr, car.body->GetVehicle());
    EXPECT_EQ(-1, car.body->GetVehicleIndex());
    EXPECT_EQ(0u, GetRegisteredVehicleCount());
}

TEST(WheelColliderAttach, TheTwentyFirstWheelIsRefused)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("bus", Vector3f(0, 5, 0));
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 20; ++i)
        wheels.push_back(&scene.AddWheelCollider(scene.MakeObject("w", Vector3f(i * 0.1f, 5, 0), &body.GetGameObject())));
    EXPECT_EQ(19, wheels.back()->GetWheelIndex());
    LogCapture capture;
    WheelCollider& extra = scene.AddWheelCollider(scene.MakeObject("w21", Vector3f(0, 5, 0), &body.GetGameObject()));
    EXPECT_TRUE(capture.Contains("Could not create wheel collider.  Maximum number of wheels per actor is 20."));
    EXPECT_EQ(-1, extra.GetWheelIndex());
    EXPECT_EQ(20u, body.GetVehicle()->getNbWheels());
}

TEST(WheelColliderSettings, ClampsAndSteering)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 2, 0));
    WheelCollider& wheel = *car.wheels[0];
    wheel.SetMass(0.0f);
    EXPECT_EQ(1e-5f, wheel.GetMass());
    wheel.SetWheelDampingRate(0.0f);
    EXPECT_EQ(0.001f, wheel.GetWheelDampingRate());
    EXPECT_EQ(0.001f, car.body->GetVehicle()->mWheelsSimData.getWheelData(0).mDampingRate);
    struct Steer
    {
        float in, out;
    };
    const Steer steers[] = {{30.0f, 30.0f}, {400.0f, 360.0f}, {-400.0f, -360.0f}, {5e-6f, 0.0f},
                            {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Steer& s : steers)
    {
        wheel.SetSteerAngle(s.in);
        EXPECT_NEAR(s.out, wheel.GetSteerAngle(), 1e-3f) << s.in;
    }
    // A target position of 1.5 from data becomes 1: no compression travel.
    wheel.SetSuspensionSpring(JointSpring(35000.0f, 4500.0f, 1.5f));
    wheel.CheckConsistency();
    EXPECT_EQ(1.0f, wheel.GetSuspensionSpring().targetPosition);
    wheel.SetSuspensionSpring(wheel.GetSuspensionSpring());
    const physx::PxVehicleSuspensionData& data = car.body->GetVehicle()->mWheelsSimData.getSuspensionData(0);
    EXPECT_EQ(0.0f, data.mMaxCompression);
    EXPECT_NEAR(0.3f, data.mMaxDroop, 1e-6f);
}

// A lossy y scale of −2 doubles the radius and the travel.
TEST(WheelColliderSettings, NegativeScaleUsesTheAbsoluteValue)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("body", Vector3f(0, 3, 0));
    Vezod::GameObject& child = scene.MakeObject("wheel", Vector3f(0, 3, 0), &body.GetGameObject());
    TransformOfObject(child).SetLocalScale(Vector3f(1.0f, -2.0f, 1.0f));
    WheelCollider& wheel = scene.AddWheelCollider(child);
    EXPECT_NEAR(1.0f, wheel.GetGlobalRadius(), 1e-6f);
    EXPECT_NEAR(0.6f, wheel.GetGlobalSuspensionDistance(), 1e-6f);
    EXPECT_NEAR(1.0f, body.GetVehicle()->mWheelsSimData.getWheelData(0).mRadius, 1e-6f);
}

// In the air a driven wheel spins up as ω̇ = T / I.
TEST(VehicleModel, AWheelInTheAirSpinsUpByTorqueOverInertia)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 50, 0));
    WheelCollider& wheel = *car.wheels[0];
    wheel.SetWheelDampingRate(0.001f);
    wheel.SetMotorTorque(100.0f);
    scene.Step();
    const float inertia = 0.5f * 20.0f * 0.5f * 0.5f;
    const double expected = 100.0 * 0.02 / inertia;
    EXPECT_NEAR(expected, car.body->GetVehicle()->mWheelsDynData.getWheelRotationSpeed(0), expected * 1e-3);
    EXPECT_NEAR(expected / 6.2831854820251465 * 60.0, wheel.GetRpm(), 1e-2);
    EXPECT_FALSE(wheel.IsGrounded());
    // The other wheels stay still.
    EXPECT_EQ(0.0f, car.wheels[1]->GetRpm());
}

// At rest each wheel carries M/4 and its spring is compressed by that weight
// over its strength.
TEST(VehicleModel, RestCompressionIsSprungWeightOverStrength)
{
    PhysicsScene scene;
    scene.MakeStaticBox(Vector3f(0, -1, 0), Vector3f(50, 1, 50));
    Car car = MakeCar(scene, Vector3f(0, 1.1f, 0));
    StepFor(scene, 250);
    for (WheelCollider* wheel : car.wheels)
    {
        EXPECT_NEAR(250.0f, wheel->GetSprungMass(), 0.5f);
        ASSERT_TRUE(wheel->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(250.0f * 9.81f, hit.force, 250.0f * 9.81f * 0.01f);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
        EXPECT_NEAR(0.0f, hit.point.y, 1e-4f);
        // The wheel's bottom sits on the ground: centre one radius above it.
        Vector3f position;
        Quaternionf rotation;
        wheel->GetWorldPose(&position, &rotation);
        EXPECT_NEAR(0.5f, position.y, 2e-3f);
    }
    // compression = m g / k from full droop; the centre sits that far above it.
    const physx::PxWheelQueryResult& result = car.body->GetWheelQueryResults()[0];
    const float compression = result.suspJounce + 0.15f;
    EXPECT_NEAR(250.0f * 9.81f / 35000.0f, compression, 1e-3f);
    EXPECT_NEAR(0.0f, car.body->GetVelocity().y, 1e-3f);
}

// Accelerating, braking and steering on flat ground.
TEST(VehicleModel, DrivesBrakesAndTurns)
{
    PhysicsScene scene;
    scene.MakeStaticBox(Vector3f(0, -1, 0), Vector3f(500, 1, 500));
    Car car = MakeCar(scene, Vector3f(0, 1.05f, 0));
    StepFor(scene, 50);
    for (int i = 2; i < 4; ++i)
        car.wheels[i]->SetMotorTorque(400.0f);
    StepFor(scene, 100);
    const float speed = car.body->GetVelocity().z;
    EXPECT_GT(speed, 2.0f);
    EXPECT_GT(car.wheels[2]->GetRpm(), 0.0f);
    // The driven wheels roll close to the ground speed: small positive slip.
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.0f);
    EXPECT_LT(hit.forwardSlip, 0.4f);

    for (WheelCollider* wheel : car.wheels)
    {
        wheel->SetMotorTorque(0.0f);
        wheel->SetBrakeTorque(1500.0f);
    }
    StepFor(scene, 200);
    EXPECT_LT(std::fabs(car.body->GetVelocity().z), 0.05f);
    EXPECT_NEAR(0.0f, car.wheels[0]->GetRpm(), 1e-3f);

    for (WheelCollider* wheel : car.wheels)
        wheel->SetBrakeTorque(0.0f);
    car.wheels[0]->SetSteerAngle(20.0f);
    car.wheels[1]->SetSteerAngle(20.0f);
    for (int i = 2; i < 4; ++i)
        car.wheels[i]->SetMotorTorque(300.0f);
    StepFor(scene, 150);
    // Steering right (about +y) turns the car towards +x.
    EXPECT_GT(car.body->GetPosition().x, 0.2f);
    EXPECT_GT(car.body->GetAngularVelocity().y, 0.0f);
}

// A wheel never stands on its own body, and forgets a collider whose shape goes.
TEST(VehicleModel, GroundContactForgetsADestroyedCollider)
{
    PhysicsScene scene;
    Vezod::GameObject& groundObject = scene.MakeObject("ground", Vector3f(0, -1, 0));
    BoxCollider& ground = scene.AddBoxCollider(groundObject, Vector3f(100, 2, 100));
    Car car = MakeCar(scene, Vector3f(0, 1.05f, 0));
    StepFor(scene, 20);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(&ground, hit.collider);
    ground.SetEnabled(false);
    EXPECT_FALSE(car.wheels[0]->IsGrounded());
    EXPECT_FALSE(car.wheels[0]->GetGroundHit(hit));
    scene.Step();
    EXPECT_FALSE(car.wheels[0]->IsGrounded());
}

// A body that loses its actor takes its wheels along: they move to the next
// body up or report the missing body.
TEST(VehicleModel, DestroyingTheBodyReleasesTheVehicle)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 2, 0));
    EXPECT_EQ(1u, GetRegisteredVehicleCount());
    scene.Destroy(car.body->GetGameObject());
    EXPECT_EQ(0u, GetRegisteredVehicleCount());
    scene.Step();
}

// The stored form: the component's fields, then the wheel's in order (no
// material or trigger flag), and every value back through a tolerant read.
TEST(WheelColliderStoredForm, TheWheelsFieldsInOrderAndARoundTrip)
{
    PhysicsScene scene;
    LogCapture capture;  // neither wheel finds a body
    WheelCollider& stored = scene.AddWheelCollider(scene.MakeObject("stored", Vector3f(0, 0, 0)), 0.75f, 0.4f);
    stored.SetCenter(Vector3f(1, 2, 3));
    stored.SetSuspensionSpring(JointSpring(20000.0f, 3000.0f, 0.25f));
    stored.SetMass(15.0f);
    WheelFrictionCurve curve = Curve(1);
    curve.m_Stiffness = 2.0f;
    stored.SetSidewaysFriction(curve);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        stored.VirtualRedirectTransfer(transfer);
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    stored.VirtualRedirectTransfer(proxy);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    const std::vector<std::string> wheelFields = {"m_Center", "m_Radius", "m_SuspensionSpring", "m_SuspensionDistance", "m_ForceAppPointDistance",
                                                  "m_Mass", "m_WheelDampingRate", "m_ForwardFriction", "m_SidewaysFriction", "m_Enabled"};
    ASSERT_GE(names.size(), wheelFields.size());
    EXPECT_EQ(wheelFields, std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(wheelFields.size()), names.end()));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "m_Material"));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "m_IsTrigger"));

    WheelCollider& read = scene.AddWheelCollider(scene.MakeObject("read", Vector3f(0, 0, 0)));
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    read.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    EXPECT_EQ(Vector3f(1, 2, 3), read.GetCenter());
    EXPECT_EQ(0.75f, read.GetRadius());
    EXPECT_EQ(0.4f, read.GetSuspensionDistance());
    EXPECT_TRUE(read.GetSuspensionSpring() == JointSpring(20000.0f, 3000.0f, 0.25f));
    EXPECT_EQ(15.0f, read.GetMass());
    EXPECT_TRUE(read.GetSidewaysFriction() == curve);
    EXPECT_TRUE(read.GetForwardFriction() == Curve(0));
}

// "ForceRecreateCollider" attaches an enabled wheel again but leaves a
// disabled one off its body.
TEST(WheelColliderAttach, TheRecreateMessageSkipsADisabledWheel)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 2, 0));
    car.wheels[3]->SetEnabled(false);
    ASSERT_EQ(-1, car.wheels[3]->GetWheelIndex());
    MessageData data;
    TransformOfObject(car.body->GetGameObject()).BroadcastMessageAny(kForceRecreateCollider, data);
    EXPECT_EQ(-1, car.wheels[3]->GetWheelIndex());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(-1, car.wheels[i]->GetWheelIndex()) << i;
    EXPECT_EQ(1u, GetRegisteredVehicleCount());
}

// The world pose of a steered wheel on a turned car body: the body's rotation
// first, then the wheel's own (its steer about the body's up axis); its centre
// is the body's point. A wheel in the air does not spin, so the steer is its
// whole rotation.
TEST(VehicleModel, TheWorldPoseTurnsByTheBodyThenByTheWheel)
{
    PhysicsScene scene;
    Car car = MakeCar(scene, Vector3f(0, 50, 0));
    car.body->SetUseGravity(false);
    // 70 degrees about (1, 1, 0) / sqrt 2: no rotation about y alone.
    const float half = 0.5f * 70.0f * 3.14159265f / 180.0f;
    const Quaternionf turned(0.70710677f * std::sin(half), 0.70710677f * std::sin(half), 0.0f, std::cos(half));
    car.body->SetRotation(turned);
    car.wheels[0]->SetSteerAngle(30.0f);
    StepFor(scene, 2);
    Vector3f position;
    Quaternionf rotation;
    car.wheels[0]->GetWorldPose(&position, &rotation);
    const float steer = 0.5f * 30.0f * 3.14159265f / 180.0f;
    const Quaternionf expected = car.body->GetRotation() * Quaternionf(0.0f, std::sin(steer), 0.0f, std::cos(steer));
    const float dot = std::fabs(expected.x * rotation.x + expected.y * rotation.y + expected.z * rotation.z + expected.w * rotation.w);
    EXPECT_NEAR(1.0f, dot, 1e-5f) << rotation.x << " " << rotation.y << " " << rotation.z << " " << rotation.w;
    // The centre: the body's pose applied to the wheel's point in the body.
    Vector3f localPosition;
    Quaternionf localRotation;
    car.wheels[0]->GetLocalPose(localPosition, localRotation);
    const Vector3f world = TransformOfObject(car.body->GetGameObject()).GetLocalToWorldMatrixNoScale().MultiplyPoint3(localPosition);
    EXPECT_NEAR(world.x, position.x, 1e-4f);
    EXPECT_NEAR(world.y, position.y, 1e-4f);
    EXPECT_NEAR(world.z, position.z, 1e-4f);
}
