// Forces in the four modes, relative forces and torques, explosions, the
// closest point on a body's bounds, teleports with their unit checks, the
// constant force, and the kit's refusal of non-finite forces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/ConstantForce.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kForceStep = 0.02f;

// A weightless unit box of the given mass, in the scene.
Rigidbody& FloatingBox(PhysicsScene& scene, const Vector3f& position, float mass)
{
    Vezod::GameObject& object = scene.MakeObject("box", position);
    Rigidbody& body = scene.AddBody(object);
    body.SetUseGravity(false);
    scene.AddBoxCollider(object, Vector3f(1, 1, 1));
    body.SetMass(mass);
    return body;
}
}  // namespace

// Velocity change and acceleration scale forces by the stored mass; modes 3, 4
// and unknown values act as a plain force; torques use the kit's modes.
TEST(RigidbodyForces, EachModeChangesTheVelocityAsItShould)
{
    struct Case
    {
        int mode;
        float expectedSpeed;  // after one step, of a push of 1 on mass 4
    };
    const Case cases[] = {
        {kForceModeForce, 1.0f / 4.0f * kForceStep}, {kForceModeImpulse, 0.25f},  {kForceModeVelocityChange, 1.0f},
        {kForceModeAcceleration, kForceStep},        {3, 1.0f / 4.0f * kForceStep},    {4, 1.0f / 4.0f * kForceStep},
        {99, 1.0f / 4.0f * kForceStep},
    };
    for (const Case& c : cases)
    {
        PhysicsScene scene;
        Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 4.0f);
        body.AddForce(Vector3f(1, 0, 0), c.mode);
        scene.Step();
        EXPECT_NEAR(c.expectedSpeed, body.GetVelocity().x, 1e-5f) << c.mode;
        EXPECT_NEAR(0.0f, Magnitude(body.GetAngularVelocity()), 1e-6f) << c.mode;
    }
    // A velocity-change torque gives 1 rad/s whatever the inertia.
    PhysicsScene scene;
    Rigidbody& spinner = FloatingBox(scene, Vector3f(0, 0, 0), 4.0f);
    spinner.SetAngularDrag(0.0f);
    spinner.AddTorque(Vector3f(0, 1, 0), kForceModeVelocityChange);
    scene.Step();
    EXPECT_NEAR(1.0f, spinner.GetAngularVelocity().y, 1e-4f);
}

TEST(RigidbodyForces, ZeroForcesWakeNothingAndNonFiniteOnesAreRefused)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 1.0f);
    body.Sleep();
    body.AddForce(Vector3f(0, 0, -0.0f), kForceModeForce);
    EXPECT_TRUE(body.IsSleeping());
    body.AddForce(Vector3f(0, 1e-30f, 0), kForceModeForce);
    EXPECT_FALSE(body.IsSleeping());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        LogCapture capture;
        body.AddForce(Vector3f(nan, 0, 0), kForceModeImpulse);
        body.AddTorque(Vector3f(0, nan, 0), kForceModeImpulse);
        EXPECT_EQ(2u, capture.Errors().size());
    }
    body.AddForce(Vector3f(2, 0, 0), kForceModeVelocityChange);
    scene.Step();
    // The refused pushes left nothing behind; the good one is whole.
    EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-5f);
    EXPECT_TRUE(std::isfinite(body.GetAngularVelocity().y));

    // A kinematic body takes no force and logs nothing.
    body.SetIsKinematic(true);
    LogCapture capture;
    body.AddForce(Vector3f(5, 0, 0), kForceModeImpulse);
    EXPECT_TRUE(capture.Errors().empty());
}

TEST(RigidbodyForces, RelativeForcesFollowTheBodyAndDoNotSpinIt)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 2.0f);
    // A quarter turn about y: the body's x axis points along world -z.
    body.SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    body.AddRelativeForce(Vector3f(1, 0, 0), kForceModeVelocityChange);
    body.AddRelativeTorque(Vector3f(1, 0, 0), kForceModeVelocityChange);
    scene.Step();
    EXPECT_NEAR(0.0f, body.GetVelocity().x, 1e-5f);
    EXPECT_NEAR(-1.0f, body.GetVelocity().z, 1e-5f);
    EXPECT_NEAR(-1.0f, body.GetAngularVelocity().z, 1e-3f);
    EXPECT_NEAR(0.0f, body.GetAngularVelocity().x, 1e-3f);
    // A point one unit along world x from the body (the offset is not turned)
    // moves with the spin about -z.
    const Vector3f relative = body.GetRelativePointVelocity(Vector3f(1, 0, 0));
    const Vector3f world = body.GetPointVelocity(body.GetPosition() + Vector3f(1, 0, 0));
    EXPECT_NEAR(world.y, relative.y, 1e-5f);
    EXPECT_NEAR(-1.0f, relative.y, 1e-3f);
}

// Explosions against hand computations: the falloff with the distance to the
// bounds, no push beyond the radius, the full push from inside, straight up
// from the centre of mass.
TEST(RigidbodyForces, ExplosionsPushFromTheClosestPointWithTheirFalloff)
{
    struct Case
    {
        Vector3f explosion;
        float radius;
        float upwards;
        Vector3f expected;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), 0.0f, 0.0f, Vector3f(10, 0, 0)},  // radius 0: full force at any distance
        {Vector3f(0, 0, 0), 2.0f, 0.0f, Vector3f(0, 0, 0)},   // the bounds lie 4.5 away
        {Vector3f(0, 0, 0), 9.0f, 0.0f, Vector3f(5, 0, 0)},   // half way: half the force
        {Vector3f(5, 0, 0), 1.0f, 0.0f, Vector3f(0, 10, 0)},  // at the centre of mass: up
        {Vector3f(5.2f, 0, 0), 1.0f, 0.0f, Vector3f(-10, 0, 0)},  // inside: towards the centre
        {Vector3f(5, 2, 0), 0.0f, 2.0f, Vector3f(0, 10, 0)},  // lowered by 2 to the centre: up
    };
    for (const Case& c : cases)
    {
        PhysicsScene scene;
        Rigidbody& body = FloatingBox(scene, Vector3f(5, 0, 0), 1.0f);
        body.AddExplosionForce(10.0f, c.explosion, c.radius, c.upwards, kForceModeVelocityChange);
        scene.Step();
        const Vector3f v = body.GetVelocity();
        EXPECT_NEAR(c.expected.x, v.x, 1e-4f) << FormatVector(c.explosion) << " " << c.radius;
        EXPECT_NEAR(c.expected.y, v.y, 1e-4f) << FormatVector(c.explosion) << " " << c.radius;
        EXPECT_NEAR(c.expected.z, v.z, 1e-4f) << FormatVector(c.explosion) << " " << c.radius;
    }
}

TEST(RigidbodyQueries, ClosestPointOnBoundsWithAndWithoutColliders)
{
    PhysicsScene scene;
    Rigidbody& bare = scene.MakeBody("bare", Vector3f(1, 2, 3));
    Vector3f closest;
    float sqrDistance = 0.0f;
    bare.ClosestPointOnBounds(Vector3f(1, 2, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(1, 2, 3), closest);
    EXPECT_FLOAT_EQ(9.0f, sqrDistance);

    Rigidbody& box = FloatingBox(scene, Vector3f(0, 0, 0), 1.0f);
    box.ClosestPointOnBounds(Vector3f(2, 0.25f, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0), closest);
    EXPECT_FLOAT_EQ(2.25f, sqrDistance);
    box.ClosestPointOnBounds(Vector3f(0.1f, 0, 0), closest, sqrDistance);
    EXPECT_FLOAT_EQ(0.0f, sqrDistance);
}

TEST(RigidbodyMotion, RotationsMustBeUnitAndKinematicMovesSetTargets)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 1.0f);
    {
        LogCapture capture;
        body.SetRotation(Quaternionf(0, 0, 0, 1.005f));
        EXPECT_TRUE(capture.Errors().empty());
        body.SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
        body.SetRotation(Quaternionf(0, 0, 0, 1.02f));
        body.MoveRotation(Quaternionf(0, 0, 0, 1.02f));
        ASSERT_EQ(2u, capture.Errors().size());
        EXPECT_EQ("Rotation quaternions must be unit length.", capture.Errors()[0]);
    }
    EXPECT_NEAR(0.70710677f, body.GetRotation().y, 1e-6f);

    body.SetIsKinematic(true);
    body.MovePosition(Vector3f(0, 1, 0));
    // The actor waits for its target until the step.
    EXPECT_EQ(0.0f, body.GetPosition().y);
    scene.Step();
    EXPECT_NEAR(1.0f, body.GetPosition().y, 1e-6f);
    EXPECT_NEAR(1.0f, TransformOfObject(body.GetGameObject()).GetPosition().y, 1e-6f);

    // A teleport of a dynamic body moves it at once and keeps its speed.
    body.SetIsKinematic(false);
    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(3.0f, body.GetPosition().x);
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetVelocity());
    // Frozen position axes drop out of a velocity.
    body.SetConstraints(kFreezePositionY);
    body.SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 0, 3), body.GetVelocity());
}

// The constant force pushes its own body each fixed step while enabled.
TEST(ConstantForces, PushTheOwnBodyEveryFixedStep)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 2.0f);
    std::string error;
    ConstantForce& force = *static_cast<ConstantForce*>(AddComponent(body.GetGameObject(), "ConstantForce", &error));
    force.m_Force = Vector3f(2, 0, 0);
    // The fixed behaviour manager calls it before each step, as the player loop does.
    for (int i = 0; i < 10; ++i)
    {
        GetFixedBehaviourManager().Update();
        scene.Step();
    }
    // a = F / m = 1 for 10 steps.
    EXPECT_NEAR(10 * kForceStep, body.GetVelocity().x, 1e-5f);

    // With every vector zero a sleeping body stays asleep.
    force.m_Force = Vector3f(0, 0, 0);
    body.Sleep();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(body.IsSleeping());
    // Disabled, it leaves the manager.
    force.m_Force = Vector3f(2, 0, 0);
    force.SetEnabled(false);
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(body.IsSleeping());
}

// Other subsystems reach physics through IPhysics while the module is up.
TEST(PhysicsModuleInterface, RegisteredByTheModuleAndForwardingToTheBodies)
{
    PhysicsScene scene;
    InitializePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 1.0f);
    IPhysics::RigidBodyState state{Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 0, 0), Vector3f(0, 1, 0)};
    physics->SetRigidBodyState(body, state);
    IPhysics::RigidBodyState read;
    physics->GetRigidBodyState(body, read);
    EXPECT_EQ(Vector3f(1, 2, 3), read.position);
    EXPECT_EQ(Vector3f(4, 0, 0), physics->GetRigidBodyVelocity(body));
    EXPECT_EQ(Vector3f(0, -9.81f, 0), physics->GetGravity());
    Vezod::GameObject& pill = scene.MakeObject("pill", Vector3f(0, 0, 0));
    CapsuleCollider& capsule = scene.AddCapsuleCollider(pill, 0.5f, 1.0f, 1);
    physics->CapsuleColliderSetHeight(capsule, 3.0f);
    EXPECT_EQ(3.0f, capsule.GetHeight());
    // The parts not built yet answer null.
    EXPECT_EQ(nullptr, physics->CreateNxMeshFromNxStream(true, "bytes", 5));
    CleanupPhysicsModule();
    EXPECT_EQ(nullptr, GetIPhysics());
}

// The relative torque of a constant force turns a rotated body about its own
// axis: a box turned a quarter about z (its x axis along world y) spins about
// world y under a relative torque about x, and not about world x.
TEST(ConstantForces, TheRelativeTorqueTurnsTheBodyAboutItsOwnAxis)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 2.0f);
    body.SetAngularDrag(0.0f);
    body.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    std::string error;
    ConstantForce& force = *static_cast<ConstantForce*>(AddComponent(body.GetGameObject(), "ConstantForce", &error));
    force.m_RelativeTorque = Vector3f(0.5f, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        GetFixedBehaviourManager().Update();
        scene.Step();
    }
    const Vector3f spin = body.GetAngularVelocity();
    EXPECT_GT(spin.y, 0.05f);
    EXPECT_NEAR(0.0f, spin.x, 1e-4f * std::fabs(spin.y));
    EXPECT_NEAR(0.0f, spin.z, 1e-4f * std::fabs(spin.y));
}

// Switching gravity on wakes a sleeping body, which then falls; switching it
// off leaves a sleeping body asleep.
TEST(RigidbodyForces, GravitySwitchedOnWakesASleepingBody)
{
    PhysicsScene scene;
    Rigidbody& body = FloatingBox(scene, Vector3f(0, 5, 0), 1.0f);
    body.Sleep();
    ASSERT_TRUE(body.IsSleeping());
    body.SetUseGravity(false);
    EXPECT_TRUE(body.IsSleeping());
    body.SetUseGravity(true);
    EXPECT_FALSE(body.IsSleeping());
    scene.Step();
    EXPECT_LT(body.GetVelocity().y, -0.1f);
    EXPECT_LT(body.GetPosition().y, 5.0f);
}

// Drag slows the motion and angular drag the spin, each alone: a body that
// both moves and spins keeps its spin under drag 5 with angular drag 0, and
// its motion under angular drag 5 with drag 0, whichever is set first.
TEST(RigidbodyForces, DragAndAngularDragActApart)
{
    for (const int run : {0, 1, 2, 3})
    {
        const bool linear = run < 2, dragFirst = (run & 1) == 0;
        PhysicsScene scene;
        Rigidbody& body = FloatingBox(scene, Vector3f(0, 0, 0), 1.0f);
        if (dragFirst)
            body.SetDrag(linear ? 5.0f : 0.0f);
        body.SetAngularDrag(linear ? 0.0f : 5.0f);
        if (!dragFirst)
            body.SetDrag(linear ? 5.0f : 0.0f);
        body.SetVelocity(Vector3f(2, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 3, 0));
        for (int i = 0; i < 25; ++i)
            scene.Step();
        // Half a second of a drag of 5 takes most of a speed away.
        if (linear)
        {
            EXPECT_LT(body.GetVelocity().x, 1.0f) << run;
            EXPECT_NEAR(3.0f, body.GetAngularVelocity().y, 1e-4f) << run;
        }
        else
        {
            EXPECT_LT(body.GetAngularVelocity().y, 1.5f) << run;
            EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-4f) << run;
        }
    }
}

// A box dropped 14 m onto a floor lands sunk into it and is pushed out over
// the next steps, a motion the split impulse gives without velocity: it stays
// awake while it moves out and falls asleep resting on the floor's top.
TEST(RigidbodySleep, ABodyPushedOutOfTheFloorSleepsOnlyOnceOut)
{
    PhysicsScene scene;
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -5, 0));
    scene.AddBoxCollider(floor, Vector3f(20, 0.2f, 20), Vector3f(0, -0.1f, 0));
    Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0, 10, 0));
    Rigidbody& body = scene.AddBody(crate);
    body.SetMass(2.0f);
    scene.AddBoxCollider(crate, Vector3f(1, 1, 1));
    float landed = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        scene.Step();
        if (landed == 0.0f && body.GetPosition().y < -4.49f)
            landed = body.GetPosition().y;
    }
    // It landed deep (over 10 cm down) and has come out.
    EXPECT_LT(landed, -4.6f);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_NEAR(-4.5f, body.GetPosition().y, 0.001f);
}
