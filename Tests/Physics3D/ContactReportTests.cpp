// Contact and trigger reports turned into messages, and the materials that
// decide how contacts respond: resting, bouncing and sliding against analytic
// answers, trigger enters and exits, ignored pairs, and handlers that destroy.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kGravity = 9.81f;
constexpr float kStep = 0.02f;

// Records the messages of a test and stops recording at its end.
class MessageLog
{
public:
    MessageLog() { SetPhysicsMessageLog(&lines); }
    ~MessageLog()
    {
        SetPhysicsMessageLog(nullptr);
        SetPhysicsMessageHook(nullptr);
    }
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    std::vector<std::string> lines;
};

Vezod::GameObject& MakeFloor(PhysicsScene& scene, PhysicMaterial* material = nullptr)
{
    // The top face at y = 0.
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
    BoxCollider& box = scene.AddBoxCollider(floor, Vector3f(40, 1, 40));
    if (material != nullptr)
        box.SetMaterial(PPtr<Object>(material));
    return floor;
}

// A material destroyed with its holder, so a failed assertion leaks nothing.
class TestMaterial
{
public:
    TestMaterial(float friction, float bounciness, int frictionCombine = 0, int bounceCombine = 0)
        : m_Material(static_cast<PhysicMaterial*>(Object::Produce(kPhysicMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault)))
    {
        m_Material->Reset();
        m_Material->SetName("test");
        m_Material->SetDynamicFriction(friction);
        m_Material->SetStaticFriction(friction);
        m_Material->SetBounciness(bounciness);
        m_Material->SetFrictionCombine(frictionCombine);
        m_Material->SetBounceCombine(bounceCombine);
        m_Material->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~TestMaterial() { DestroySingleObject(m_Material); }
    TestMaterial(const TestMaterial&) = delete;
    TestMaterial& operator=(const TestMaterial&) = delete;
    PhysicMaterial& operator*() { return *m_Material; }
    PhysicMaterial* operator->() { return m_Material; }
    PhysicMaterial* get() { return m_Material; }

private:
    PhysicMaterial* m_Material;
};

// A stored material of an older version, which named the bounciness "bouncyness".
struct StoredOldMaterial
{
    float dynamicFriction = 0.3f;
    float staticFriction = 0.4f;
    float bouncyness = 0.5f;
    static const char* GetTypeString() { return "PhysicMaterial"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bouncyness, "bouncyness");
    }
};
}  // namespace

// A box at rest on the floor: its height is the geometry's, and the floor
// carries it with normal impulses of m g dt each step.
TEST(ContactReports, ABoxRestsOnTheFloorWithImpulsesOfItsWeight)
{
    PhysicsScene scene;
    MakeFloor(scene);
    Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0, 1.0f, 0));
    Rigidbody& body = scene.AddBody(crate);
    body.SetMass(3.0f);
    scene.AddBoxCollider(crate, Vector3f(1, 1, 1));
    scene.HandleMessages(crate, 1);
    MessageLog log;
    for (int i = 0; i < 150; ++i)
        scene.Step();
    EXPECT_NEAR(0.5f, body.GetPosition().y, 1e-3f);
    // The first touch, then a stay each step.
    ASSERT_GE(log.Count("OnCollisionEnter to crate: other floor normal (0, 1, 0)"), 1) << log.lines.front();
    EXPECT_EQ(1, log.Count("OnCollisionEnter to floor: other crate"));
    EXPECT_EQ(0, log.Count("OnCollisionExit"));
    log.lines.clear();
    scene.Step();
    ASSERT_EQ(2, log.Count("OnCollisionStay"));
    const std::vector<PhysicsManager*> unused;
    // The impulse line of the crate's stay: its length is m g dt.
    const std::string& line = log.lines[0].find("to crate") != std::string::npos ? log.lines[0] : log.lines[1];
    float ix = 0, iy = 0, iz = 0;
    ASSERT_EQ(3, std::sscanf(line.c_str() + line.find("impulse (") + 9, "%f, %f, %f", &ix, &iy, &iz)) << line;
    EXPECT_NEAR(3.0f * kGravity * kStep, std::sqrt(ix * ix + iy * iy + iz * iz), 0.01f) << line;
}

// Reports follow what the pair asks for now, not what it asked for when the
// touch began: a crate resting on the floor unheard starts hearing its stays
// once it handles them, and stops again (the touch itself never ends).
TEST(ContactReports, APairThatKeepsTouchingReportsAsItsFlagsChange)
{
    PhysicsScene scene;
    MakeFloor(scene);
    Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0, 0.5f, 0));
    scene.AddBody(crate);
    scene.AddBoxCollider(crate, Vector3f(1, 1, 1));
    MessageLog log;
    for (int i = 0; i < 10; ++i)
        scene.Step();
    EXPECT_TRUE(log.lines.empty());
    scene.HandleMessages(crate, 1);
    scene.Step();
    scene.Step();
    EXPECT_EQ(2, log.Count("OnCollisionStay to crate: other floor"));
    scene.HandleMessages(crate, 0);
    log.lines.clear();
    scene.Step();
    scene.Step();
    EXPECT_EQ(0, log.Count("OnCollisionStay"));
    EXPECT_EQ(0, log.Count("OnCollisionExit"));
}

// The same box dropped on the same floor in a plain Bullet world, with the
// solver settings and the combined friction of our scene, stays within 1e-4.
TEST(ContactReports, ABoxOnAFloorFollowsPlainBullet)
{
    PhysicsScene scene;
    MakeFloor(scene);
    Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0, 2, 0));
    Rigidbody& body = scene.AddBody(crate);
    body.SetAngularDrag(0.0f);
    scene.AddBoxCollider(crate, Vector3f(1, 1, 1));

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -kGravity, 0));
    world.getSolverInfo().m_numIterations = body.GetSolverIterationCount();
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    world.getSolverInfo().m_splitImpulse = 1;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = FLT_MAX;
    world.getSolverInfo().m_restitutionVelocityThreshold = scene.Manager().GetBounceThreshold();
    btBoxShape floorShape(btVector3(20, 0.5f, 20));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btTransform pose;
    pose.setIdentity();
    pose.setOrigin(btVector3(0, -0.5f, 0));
    btRigidBody floor(0.0f, nullptr, &floorShape);
    floor.setWorldTransform(pose);
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    btRigidBody box(1.0f, nullptr, &boxShape, inertia);
    pose.setOrigin(btVector3(0, 2, 0));
    box.setWorldTransform(pose);
    box.setActivationState(DISABLE_DEACTIVATION);
    // Bullet multiplies the two frictions: each side gets the root of 0.6.
    floor.setFriction(std::sqrt(0.6f));
    box.setFriction(std::sqrt(0.6f));
    world.addRigidBody(&floor);
    world.addRigidBody(&box);
    float largest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        scene.Step();
        world.stepSimulation(kStep, 0, kStep);
        const btVector3 plain = box.getWorldTransform().getOrigin();
        const Vector3f ours = body.GetPosition();
        largest = std::max(largest, std::max(std::fabs(plain.y() - ours.y), std::max(std::fabs(plain.x() - ours.x), std::fabs(plain.z() - ours.z))));
    }
    EXPECT_LT(largest, 1e-4f);
    EXPECT_NEAR(0.5f, body.GetPosition().y, 1e-3f);
    world.removeRigidBody(&box);
    world.removeRigidBody(&floor);
}

// Restitution: above the bounce threshold a sphere comes back with e times its
// speed, so to e squared of its height; below it, it does not bounce.
TEST(ContactReports, BouncesFollowTheRestitutionAboveTheThresholdOnly)
{
    PhysicsScene scene;
    TestMaterial bouncy(0.6f, 0.5f);
    MakeFloor(scene, bouncy.get());
    struct Case
    {
        float drop;
        float minimumRatio, maximumRatio;
    };
    const Case cases[] = {{5.0f, 0.2f, 0.3f}, {0.1f, 0.0f, 0.02f}};
    for (const Case& c : cases)
    {
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 0.5f + c.drop, 0));
        Rigidbody& body = scene.AddBody(ball);
        scene.AddSphereCollider(ball, 0.5f).SetMaterial(PPtr<Object>(bouncy.get()));
        // The highest point after the fall has stopped.
        bool touched = false;
        float highest = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            const float before = body.GetVelocity().y;
            scene.Step();
            const float height = body.GetPosition().y - 0.5f;
            if (!touched)
                touched = before < 0.0f && body.GetVelocity().y >= 0.0f;
            else
                highest = std::max(highest, height);
        }
        ASSERT_TRUE(touched) << c.drop;
        EXPECT_GE(highest / c.drop, c.minimumRatio) << c.drop;
        EXPECT_LE(highest / c.drop, c.maximumRatio) << c.drop;
        scene.Destroy(ball);
    }
}

// Each pair of combine modes uses the higher one: average < minimum <
// multiply < maximum (stored numbering).
TEST(ContactReports, TheHigherCombineModeOfTheTwoMaterialsDecides)
{
    struct Case
    {
        int ballMode, floorMode;  // script numbering: 0 average, 1 multiply, 2 minimum, 3 maximum
        float expected;           // of 0.2 against 0.8
    };
    const Case cases[] = {{0, 0, 0.5f}, {2, 0, 0.2f}, {1, 2, 0.16f}, {3, 1, 0.8f}, {0, 3, 0.8f}};
    for (const Case& c : cases)
    {
        PhysicsScene scene;
        scene.Manager().SetBounceThreshold(0.5f);
        TestMaterial floorMaterial(0.6f, 0.8f, 0, c.floorMode);
        TestMaterial ballMaterial(0.6f, 0.2f, 0, c.ballMode);
        MakeFloor(scene, floorMaterial.get());
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 3.0f, 0));
        Rigidbody& body = scene.AddBody(ball);
        scene.AddSphereCollider(ball, 0.5f).SetMaterial(PPtr<Object>(ballMaterial.get()));
        float approach = 0.0f, rebound = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            const float before = body.GetVelocity().y;
            scene.Step();
            const float after = body.GetVelocity().y;
            if (before < 0.0f && after > 0.0f && approach == 0.0f)
            {
                approach = -before;
                rebound = after;
            }
        }
        ASSERT_GT(approach, 0.0f) << c.ballMode << " " << c.floorMode;
        EXPECT_NEAR(c.expected, rebound / approach, 0.06f) << c.ballMode << " " << c.floorMode;
    }
}

// On an incline a box holds while tan(angle) is below the static friction and
// slides with g (sin - mu cos) above it.
TEST(ContactReports, AnInclineHoldsBelowTheFrictionAngleAndSlidesAbove)
{
    const float mu = 0.5f;
    for (float degrees : {20.0f, 40.0f})
    {
        PhysicsScene scene;
        TestMaterial material(mu, 0.0f);
        const float angle = degrees * 3.14159265f / 180.0f;
        const Quaternionf tilt(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2));
        Vezod::GameObject& ramp = scene.MakeObject("ramp", Vector3f(0, 0, 0));
        TransformOfObject(ramp).SetRotation(tilt);
        scene.AddBoxCollider(ramp, Vector3f(40, 1, 10)).SetMaterial(PPtr<Object>(material.get()));
        // On the ramp's top face, turned with it.
        const Vector3f up = RotateVectorByQuat(tilt, Vector3f(0, 1, 0));
        const Vector3f downhill = RotateVectorByQuat(tilt, Vector3f(-1, 0, 0));
        Vezod::GameObject& box = scene.MakeObject("box", up * 1.0f);
        TransformOfObject(box).SetRotation(tilt);
        Rigidbody& body = scene.AddBody(box);
        scene.AddBoxCollider(box, Vector3f(1, 1, 1)).SetMaterial(PPtr<Object>(material.get()));
        for (int i = 0; i < 10; ++i)
            scene.Step();
        const Vector3f start = body.GetPosition();
        const int steps = 50;
        for (int i = 0; i < steps; ++i)
            scene.Step();
        const float travelled = Dot(body.GetPosition() - start, downhill);
        if (std::tan(angle) < mu)
        {
            EXPECT_NEAR(0.0f, travelled, 2e-3f) << degrees;
        }
        else
        {
            // Started with the speed of the first ten steps.
            const float a = kGravity * (std::sin(angle) - mu * std::cos(angle));
            const float t0 = 10 * kStep, t1 = (10 + steps) * kStep;
            const float expected = 0.5f * a * (t1 * t1 - t0 * t0);
            EXPECT_NEAR(expected, travelled, 0.1f * expected) << degrees;
        }
    }
}

// Two bodies meeting: each hears the other, with the normals of the two views
// opposite; the pair's exit follows when they part.
TEST(ContactReports, BothSidesHearTheCollisionFromTheirOwnPointOfView)
{
    PhysicsScene scene;
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Vezod::GameObject& left = scene.MakeObject("left", Vector3f(-2, 0, 0));
    Vezod::GameObject& right = scene.MakeObject("right", Vector3f(2, 0, 0));
    Rigidbody& a = scene.AddBody(left);
    Rigidbody& b = scene.AddBody(right);
    scene.AddBoxCollider(left, Vector3f(1, 1, 1));
    scene.AddBoxCollider(right, Vector3f(1, 1, 1));
    scene.HandleMessages(left, 2);
    MessageLog log;
    a.SetVelocity(Vector3f(5, 0, 0));
    b.SetVelocity(Vector3f(-5, 0, 0));
    for (int i = 0; i < 40; ++i)
        scene.Step();
    EXPECT_EQ(1, log.Count("OnCollisionEnter to left: other right normal (-1, ")) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(1, log.Count("OnCollisionEnter to right: other left normal (1, "));
    EXPECT_EQ(0, log.Count("OnCollisionStay"));
}

// Trigger pairs: both sides hear the enter and the exit; a late stay handler
// starts the stays from the next step; a trigger child of a body is heard on
// its own object and on the body's.
TEST(TriggerReports, EnterAndExitReachBothSidesAndLateStaysStart)
{
    PhysicsScene scene;
    Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 0, 0));
    BoxCollider& trigger = scene.AddBoxCollider(zone, Vector3f(2, 2, 2), Vector3f(0, 0, 0), true);
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 3, 0));
    scene.AddBody(ball);
    scene.AddSphereCollider(ball, 0.25f);
    MessageLog log;
    int enteredAt = -1, exitedAt = -1, firstStay = -1;
    for (int i = 0; i < 60; ++i)
    {
        const size_t before = log.lines.size();
        scene.Step();
        for (size_t line = before; line < log.lines.size(); ++line)
        {
            if (log.lines[line] == "OnTriggerEnter to zone: other ball" && enteredAt < 0)
            {
                enteredAt = i;
                // A handler for the stays arrives while the ball is inside.
                scene.HandleMessages(zone, 0x200);
            }
            if (log.lines[line] == "OnTriggerExit to zone: other ball")
                exitedAt = i;
            if (log.lines[line] == "OnTriggerStay to zone: other ball" && firstStay < 0)
                firstStay = i;
        }
    }
    ASSERT_GE(enteredAt, 0);
    EXPECT_EQ(1, log.Count("OnTriggerEnter to ball: other zone"));
    EXPECT_EQ(enteredAt + 1, firstStay);
    EXPECT_GT(exitedAt, firstStay);
    EXPECT_EQ(1, log.Count("OnTriggerExit to ball: other zone"));
    // One stay per step in between, none after the exit.
    EXPECT_EQ(exitedAt - firstStay, log.Count("OnTriggerStay to zone"));
    EXPECT_TRUE(scene.Manager().GetTriggerStayStates().empty());
    (void)trigger;

    log.lines.clear();
    Vezod::GameObject& carrier = scene.MakeObject("carrier", Vector3f(10, 0, 0));
    Rigidbody& body = scene.AddBody(carrier);
    body.SetUseGravity(false);
    Vezod::GameObject& sensor = scene.MakeObject("sensor", Vector3f(10, 0, 0), &carrier);
    scene.AddSphereCollider(sensor, 1.0f, Vector3f(0, 0, 0), true);
    Vezod::GameObject& wall = scene.MakeObject("wall", Vector3f(10, 0, 0));
    scene.AddBoxCollider(wall, Vector3f(1, 1, 1));
    scene.Step();
    EXPECT_EQ(1, log.Count("OnTriggerEnter to sensor: other wall"));
    EXPECT_EQ(1, log.Count("OnTriggerEnter to carrier: other wall"));
    EXPECT_EQ(1, log.Count("OnTriggerEnter to wall: other sensor"));
}

// Disabling a collider inside an enter handler releases its shape: the later
// records of the step that name it are skipped.
TEST(TriggerReports, ADisabledColliderIsSkippedForTheRestOfTheStep)
{
    PhysicsScene scene;
    for (const char* name : {"first", "second"})
    {
        Vezod::GameObject& zone = scene.MakeObject(name, Vector3f(0, 0, 0));
        scene.AddBoxCollider(zone, Vector3f(4, 4, 4), Vector3f(0, 0, 0), true);
    }
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 0, 0));
    scene.AddBody(ball).SetUseGravity(false);
    scene.AddSphereCollider(ball, 0.5f);
    MessageLog log;
    SetPhysicsMessageHook([](Vezod::GameObject& receiver, const char*) {
        if (std::string(receiver.GetName()) == "ball")
            static_cast<Collider*>(receiver.QueryComponentImplementation(kColliderClassID))->SetEnabled(false);
    });
    scene.Step();
    // The first record reaches both sides; the ball's collider is gone for the second.
    ASSERT_EQ(2u, log.lines.size()) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(1, log.Count("OnTriggerEnter to ball: other "));
}

// Immediate destruction inside handlers is refused with the object model's
// message; the deliveries go on.
TEST(TriggerReports, ImmediateDestructionInHandlersIsRefused)
{
    PhysicsScene scene;
    Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 0, 0));
    scene.AddBoxCollider(zone, Vector3f(4, 4, 4), Vector3f(0, 0, 0), true);
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 0, 0));
    scene.AddBody(ball).SetUseGravity(false);
    scene.AddSphereCollider(ball, 0.5f);
    MessageLog log;
    SetPhysicsMessageHook([](Vezod::GameObject& receiver, const char*) {
        // Immediate destruction is refused while messages are delivered.
        DestroyObjectHighLevel(&receiver, true);
    });
    LogCapture capture;
    scene.Step();
    EXPECT_TRUE(capture.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact"));
    EXPECT_EQ(1, log.Count("OnTriggerEnter to zone: other ball"));
    EXPECT_EQ(1, log.Count("OnTriggerEnter to ball: other zone"));
    EXPECT_NE(nullptr, zone.GetComponentPtrAtIndex(0));
}

// Ignoring a pair of colliders or two layers lets a box fall through the
// floor; restoring them makes it land; inactive colliders are refused.
TEST(ContactFiltering, IgnoredPairsAndLayersPassThroughAndAreRestored)
{
    struct Case
    {
        bool byLayers;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        PhysicsScene scene;
        Vezod::GameObject& floor = MakeFloor(scene);
        floor.SetLayer(8);
        Collider& floorCollider = *static_cast<Collider*>(floor.QueryComponentImplementation(kColliderClassID));
        floorCollider.SetupLayer();
        Vezod::GameObject& box = scene.MakeObject("box", Vector3f(0, 2, 0));
        box.SetLayer(9);
        Rigidbody& body = scene.AddBody(box);
        BoxCollider& collider = scene.AddBoxCollider(box, Vector3f(1, 1, 1));
        if (c.byLayers)
            scene.Manager().IgnoreCollision(8, 9, true);
        else
            scene.Manager().IgnoreCollision(floorCollider, collider, true);
        for (int i = 0; i < 50; ++i)
            scene.Step();
        EXPECT_LT(body.GetPosition().y, -1.0f) << c.byLayers;
        body.SetPosition(Vector3f(0, 2, 0));
        body.SetVelocity(Vector3f(0, 0, 0));
        if (c.byLayers)
            scene.Manager().IgnoreCollision(8, 9, false);
        else
            scene.Manager().IgnoreCollision(floorCollider, collider, false);
        for (int i = 0; i < 100; ++i)
            scene.Step();
        EXPECT_NEAR(0.5f, body.GetPosition().y, 1e-2f) << c.byLayers;
    }
    PhysicsScene scene;
    Vezod::GameObject& a = scene.MakeObject("a", Vector3f(0, 0, 0));
    Vezod::GameObject& b = scene.MakeObject("b", Vector3f(0, 0, 0));
    BoxCollider& first = scene.AddBoxCollider(a, Vector3f(1, 1, 1));
    BoxCollider& second = scene.AddBoxCollider(b, Vector3f(1, 1, 1));
    second.SetEnabled(false);
    LogCapture capture;
    scene.Manager().IgnoreCollision(first, second, true);
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Ignore collision failed. Both colliders need to be activated when calling IgnoreCollision", capture.Errors()[0]);
    EXPECT_FALSE(first.ShouldIgnoreCollision(&second));
}

// Changing a game object's layer changes what its colliders meet at once: a
// box of a layer the floor's ignores, falling, lands as soon as it moves to
// another layer; resting on the floor, it falls through as soon as it moves
// back (and is awake).
TEST(ContactFiltering, ALayerChangeTakesEffectAtTheNextStep)
{
    PhysicsScene scene;
    Vezod::GameObject& floor = MakeFloor(scene);
    floor.SetLayer(8);
    // The box starts sunk 5 cm into the floor, which it does not meet.
    Vezod::GameObject& box = scene.MakeObject("box", Vector3f(0, 0.45f, 0));
    box.SetLayer(9);
    Rigidbody& body = scene.AddBody(box);
    scene.AddBoxCollider(box, Vector3f(1, 1, 1));
    scene.Manager().IgnoreCollision(8, 9, true);
    for (int i = 0; i < 3; ++i)
        scene.Step();
    ASSERT_LT(body.GetPosition().y, 0.45f);
    ASSERT_GT(body.GetPosition().y, 0.3f);
    box.SetLayer(10);
    for (int i = 0; i < 50; ++i)
        scene.Step();
    EXPECT_NEAR(0.5f, body.GetPosition().y, 0.05f);
    // It has gone to sleep there: the change does not wake it (nor does the
    // kit's filter data), so it is woken here. Its old contacts with the
    // floor must not hold it up.
    ASSERT_TRUE(body.IsSleeping());
    box.SetLayer(9);
    body.WakeUp();
    for (int i = 0; i < 30; ++i)
        scene.Step();
    EXPECT_LT(body.GetPosition().y, -0.5f);
}

// A pair ignored with IgnoreCollision collides again once either collider has
// been deactivated and activated: the box passes through the floor while the
// pair is ignored and lands after its own object, or the floor's, went off
// and on again.
TEST(ContactFiltering, ReactivatingEitherColliderEndsItsIgnoredPairs)
{
    for (const bool boxSide : {true, false})
    {
        PhysicsScene scene;
        Vezod::GameObject& floor = MakeFloor(scene);
        Collider& floorCollider = *static_cast<Collider*>(floor.QueryComponentImplementation(kColliderClassID));
        Vezod::GameObject& box = scene.MakeObject("box", Vector3f(0, 2, 0));
        Rigidbody& body = scene.AddBody(box);
        BoxCollider& collider = scene.AddBoxCollider(box, Vector3f(1, 1, 1));
        scene.Manager().IgnoreCollision(floorCollider, collider, true);
        for (int i = 0; i < 50; ++i)
            scene.Step();
        ASSERT_LT(body.GetPosition().y, -1.0f) << boxSide;
        Vezod::GameObject& cycled = boxSide ? box : floor;
        cycled.SetSelfActive(false);
        cycled.SetSelfActive(true);
        EXPECT_FALSE(floorCollider.ShouldIgnoreCollision(&collider)) << boxSide;
        EXPECT_FALSE(collider.ShouldIgnoreCollision(&floorCollider)) << boxSide;
        body.SetPosition(Vector3f(0, 2, 0));
        body.SetVelocity(Vector3f(0, 0, 0));
        for (int i = 0; i < 100; ++i)
            scene.Step();
        EXPECT_NEAR(0.5f, body.GetPosition().y, 1e-2f) << boxSide;
    }
}

TEST(PhysicMaterials, DefaultsScriptNumberingAndChecks)
{
    EnsurePhysicsEngine();
    TestMaterial held(0.6f, 0.0f);
    PhysicMaterial& material = *held;
    EXPECT_FLOAT_EQ(0.6f, material.GetDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, material.GetStaticFriction());
    const struct
    {
        int script, stored, readBack;
    } combines[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : combines)
    {
        material.SetFrictionCombine(c.script);
        EXPECT_EQ(c.stored, material.GetStoredFrictionCombine()) << c.script;
        EXPECT_EQ(c.readBack, material.GetFrictionCombine()) << c.script;
        EXPECT_EQ(c.stored, static_cast<int>(material.GetPxMaterial()->getFrictionCombineMode())) << c.script;
    }
    {
        LogCapture capture;
        material.SetBounciness(1.5f);
        material.SetDynamicFriction(-1.0f);
        ASSERT_EQ(2u, capture.Errors().size());
        EXPECT_EQ("Physics material test cannot have bounciness = 1.500000", capture.Errors()[0]);
        EXPECT_EQ("Physics material test cannot have dynamicFriction = -1.000000", capture.Errors()[1]);
    }
    EXPECT_FLOAT_EQ(1.0f, material.GetBounciness());
    EXPECT_FLOAT_EQ(0.0f, material.GetDynamicFriction());
    EXPECT_FLOAT_EQ(0.0f, material.GetPxMaterial()->getDynamicFriction());

    // An instance belongs to its owner; asked again it is the same one.
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(&material, material);
    EXPECT_STREQ("test (Instance)", instance->GetName());
    EXPECT_EQ(instance, PhysicMaterial::GetInstantiatedMaterial(instance, material));
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, material);
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_FLOAT_EQ(0.6f, fresh->GetStaticFriction());

    // Older files named the bounciness "bouncyness".
    TestMaterial loaded(0.6f, 0.0f);
    StoredOldMaterial stored;
    ReadVersionOne(stored, *loaded);
    EXPECT_FLOAT_EQ(0.5f, loaded->GetBounciness());
    EXPECT_FLOAT_EQ(0.4f, loaded->GetStaticFriction());
    for (PhysicMaterial* made : {instance, fresh})
        DestroySingleObject(made);
}

// A collider inside a trigger whose stays are handled, destroyed or disabled
// between steps: its stay entry goes with its shape, so the next steps neither
// read the freed collider nor send it stays; the trigger's other stays go on.
TEST(TriggerReports, ARemovedColliderLeavesTheStayStates)
{
    enum class Removal { kDestroyBall, kDisableBall, kDestroyZone, kDisableZone };
    for (Removal removal : {Removal::kDestroyBall, Removal::kDisableBall, Removal::kDestroyZone, Removal::kDisableZone})
    {
        PhysicsScene scene;
        Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 0, 0));
        BoxCollider& trigger = scene.AddBoxCollider(zone, Vector3f(4, 4, 4), Vector3f(0, 0, 0), true);
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0, 0, 0));
        scene.AddBody(ball).SetUseGravity(false);
        SphereCollider& sphere = scene.AddSphereCollider(ball, 0.5f);
        Vezod::GameObject& stone = scene.MakeObject("stone", Vector3f(1, 0, 0));
        scene.AddBody(stone).SetUseGravity(false);
        scene.AddSphereCollider(stone, 0.25f);
        MessageLog log;
        scene.Step();
        // The stays start once the trigger handles them.
        scene.HandleMessages(zone, 0x200);
        scene.Step();
        scene.Step();
        ASSERT_EQ(2, log.Count("OnTriggerStay to zone: other ball")) << static_cast<int>(removal);
        ASSERT_EQ(2u, scene.Manager().GetTriggerStayStates().size());
        switch (removal)
        {
            case Removal::kDestroyBall: scene.Destroy(ball); break;
            case Removal::kDisableBall: sphere.SetEnabled(false); break;
            case Removal::kDestroyZone: scene.Destroy(zone); break;
            case Removal::kDisableZone: trigger.SetEnabled(false); break;
        }
        log.lines.clear();
        scene.Step();
        scene.Step();
        const bool zoneRemains = removal == Removal::kDestroyBall || removal == Removal::kDisableBall;
        EXPECT_EQ(0, log.Count("OnTriggerStay to zone: other ball")) << static_cast<int>(removal);
        EXPECT_EQ(zoneRemains ? 2 : 0, log.Count("OnTriggerStay to zone: other stone")) << static_cast<int>(removal);
        EXPECT_EQ(zoneRemains ? 1u : 0u, scene.Manager().GetTriggerStayStates().size()) << static_cast<int>(removal);
    }
}

namespace
{
// Whether an entry of a trigger map names the collider at this address (only
// compared, never read: the collider may be gone).
bool TriggerMapNames(const TriggerStayMap& map, const Collider* collider)
{
    return std::any_of(map.begin(), map.end(), [collider](const TriggerStayMap::value_type& entry) {
        return entry.second.trigger == collider || entry.second.other == collider;
    });
}

std::vector<int> g_DestroyOnStay;
void WantDestroyOnStay(Vezod::GameObject& receiver, const char* message)
{
    if (std::string(message) == "OnTriggerStay" && std::string(receiver.GetName()) == "ball")
        g_DestroyOnStay.push_back(receiver.GetInstanceID());
}
}  // namespace

// A ball destroyed because of its "OnTriggerStay" (deferred, as a script's
// Destroy is, to after the step): once it is gone, neither trigger map names
// its collider, whether the zone's or the ball's side handles the stays, and
// a ball made at once in its place (the allocator hands out the freed memory
// again) gets its own "OnTriggerEnter" in the next step, then its stays.
TEST(TriggerReports, ADestroyedColliderLeavesBothTriggerMapsAtOnce)
{
    for (const bool zoneStays : {true, false})
    {
        PhysicsScene scene;
        Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0, 0, 0));
        scene.AddBoxCollider(zone, Vector3f(4, 4, 4), Vector3f(0, 0, 0), true);
        auto makeBall = [&scene](const char* name) -> Vezod::GameObject& {
            Vezod::GameObject& ball = scene.MakeObject(name, Vector3f(0, 0, 0));
            scene.AddBody(ball).SetUseGravity(false);
            scene.AddSphereCollider(ball, 0.5f);
            return ball;
        };
        Vezod::GameObject& ball = makeBall("ball");
        const Collider* collider = static_cast<Collider*>(ball.QueryComponentImplementation(kColliderClassID));
        MessageLog log;
        scene.Step();
        ASSERT_EQ(1, log.Count("OnTriggerEnter to ball")) << zoneStays;
        // The stays start once one side handles them.
        scene.HandleMessages(zoneStays ? zone : ball, 0x200);
        g_DestroyOnStay.clear();
        SetPhysicsMessageHook(&WantDestroyOnStay);
        scene.Step();
        SetPhysicsMessageHook(nullptr);
        ASSERT_FALSE(g_DestroyOnStay.empty()) << zoneStays;
        ASSERT_TRUE(TriggerMapNames(scene.Manager().GetTriggerStayStates(), collider)) << zoneStays;
        scene.Destroy(ball);
        EXPECT_FALSE(TriggerMapNames(scene.Manager().GetTriggerStayStates(), collider)) << zoneStays;
        EXPECT_FALSE(TriggerMapNames(scene.Manager().GetTriggerEnterCache(), collider)) << zoneStays;

        Vezod::GameObject& next = makeBall("next");
        log.lines.clear();
        scene.Step();
        EXPECT_EQ(1, log.Count("OnTriggerEnter to next: other zone")) << zoneStays;
        EXPECT_EQ(1, log.Count("OnTriggerEnter to zone: other next")) << zoneStays;
        EXPECT_EQ(0, log.Count("OnTriggerStay")) << zoneStays;
        scene.HandleMessages(zoneStays ? zone : next, 0x200);
        log.lines.clear();
        scene.Step();
        EXPECT_EQ(1, log.Count("OnTriggerStay to zone: other next")) << zoneStays;
        EXPECT_EQ(1u, scene.Manager().GetTriggerStayStates().size()) << zoneStays;
    }
}
