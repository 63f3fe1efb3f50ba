// The fixed step, the write-back and the per-frame interpolation, against
// closed forms computed in double and against plain Bullet worlds.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
Transform& TransformOfBody(Rigidbody& body)
{
    return *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}  // namespace

TEST(PhysicsFixedStep, FreeFallFollowsTheClosedFormAndIsWrittenBack)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("faller", Vector3f(0.0f, 10.0f, 0.0f));
    const double g = 9.81, dt = 0.02, y0 = 10.0;
    for (int n = 1; n <= 100; ++n)
    {
        scene.Step();
        const double expected = y0 - g * dt * dt * n * (n + 1) / 2.0;
        const Vector3f position = body.GetPosition();
        ASSERT_NEAR(expected, position.y, 2e-6 * std::fabs(y0) * n) << "step " << n;
        // The Transform carries exactly the simulated pose.
        const Vector3f written = TransformOfBody(body).GetPosition();
        ASSERT_EQ(Bits(position.y), Bits(written.y)) << "step " << n;
    }
    EXPECT_DOUBLE_EQ(100 * static_cast<double>(0.02f), scene.Manager().GetSimulationTime());
}

// The same free bodies in a plain Bullet world, stepped the same way, give the
// same bits: the layer adds nothing to free flight.
TEST(PhysicsFixedStep, FreeBodiesMatchAPlainBulletWorldBitForBit)
{
    struct Start
    {
        Vector3f position, velocity, angular;
    };
    const Start starts[] = {
        {Vector3f(0, 10, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(5, 2, -3), Vector3f(1.5f, 4.0f, -0.25f), Vector3f(0.5f, 1.0f, -2.0f)},
        {Vector3f(-8, 30, 12), Vector3f(-3.0f, 0.0f, 2.0f), Vector3f(3.0f, 0.0f, 0.5f)},
    };
    PhysicsScene scene;
    std::vector<Rigidbody*> bodies;
    for (const Start& start : starts)
    {
        Rigidbody& body = scene.MakeBody("free", start.position);
        scene.AttachBox(body, Vector3f(0.5f, 0.25f, 1.0f));
        body.SetAngularDrag(0.0f);
        body.GetActor()->setLinearVelocity(physx::PxVec3(start.velocity.x, start.velocity.y, start.velocity.z));
        body.GetActor()->setAngularVelocity(physx::PxVec3(start.angular.x, start.angular.y, start.angular.z));
        bodies.push_back(&body);
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    btBoxShape box(btVector3(0.5f, 0.25f, 1.0f));
    std::vector<std::unique_ptr<btRigidBody>> plain;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        physx::PxRigidDynamic& actor = *bodies[i]->GetActor();
        const physx::PxVec3 inertia = actor.getMassSpaceInertiaTensor();
        btRigidBody::btRigidBodyConstructionInfo info(actor.getMass(), nullptr, &box, btVector3(inertia.x, inertia.y, inertia.z));
        plain.emplace_back(new btRigidBody(info));
        btTransform transform;
        transform.setIdentity();
        transform.setOrigin(btVector3(starts[i].position.x, starts[i].position.y, starts[i].position.z));
        plain.back()->setWorldTransform(transform);
        plain.back()->setLinearVelocity(btVector3(starts[i].velocity.x, starts[i].velocity.y, starts[i].velocity.z));
        plain.back()->setAngularVelocity(btVector3(starts[i].angular.x, starts[i].angular.y, starts[i].angular.z));
        plain.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(plain.back().get());
    }
    for (int step = 0; step < 60; ++step)
    {
        scene.Step();
        world.stepSimulation(0.02f, 0, 0.02f);
    }
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const physx::PxTransform ours = bodies[i]->GetActor()->getGlobalPose();
        const btTransform& theirs = plain[i]->getWorldTransform();
        const btQuaternion rotation = theirs.getRotation();
        EXPECT_EQ(Bits(theirs.getOrigin().x()), Bits(ours.p.x)) << i;
        EXPECT_EQ(Bits(theirs.getOrigin().y()), Bits(ours.p.y)) << i;
        EXPECT_EQ(Bits(theirs.getOrigin().z()), Bits(ours.p.z)) << i;
        EXPECT_EQ(Bits(rotation.x()), Bits(ours.q.x)) << i;
        EXPECT_EQ(Bits(rotation.w()), Bits(ours.q.w)) << i;
        EXPECT_EQ(Bits(plain[i]->getAngularVelocity().y()), Bits(bodies[i]->GetActor()->getAngularVelocity().y)) << i;
    }
    for (auto& body : plain)
        world.removeRigidBody(body.get());
}

namespace
{
// Boxes stacked on a static floor beside free ones.
uint64_t RunStackScene(int workers, int steps)
{
    if (workers >= 0)
        CreateJobQueue(workers);
    uint64_t hash = 0;
    {
        PhysicsScene scene;
        scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
        for (int i = 0; i < 6; ++i)
        {
            Rigidbody& body = scene.MakeBody("stacked", Vector3f(0.05f * i, 0.5f + 1.02f * i, 0));
            scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f));
        }
        for (int i = 0; i < 4; ++i)
        {
            Rigidbody& body = scene.MakeBody("free", Vector3f(5.0f + i, 3.0f, 0));
            scene.AttachBox(body, Vector3f(0.25f, 0.25f, 0.25f));
            body.GetActor()->setAngularVelocity(physx::PxVec3(0.3f * i, 1.0f, 0.0f));
        }
        for (int step = 0; step < steps; ++step)
            scene.Step();
        hash = scene.Hash();
    }
    if (workers >= 0)
        DestroyJobQueue();
    return hash;
}
}  // namespace

TEST(PhysicsFixedStep, StacksHashEqualAcrossRunsAndWorkerCounts)
{
    const uint64_t reference = RunStackScene(-1, 120);
    EXPECT_EQ(reference, RunStackScene(-1, 120)) << "second run";
    for (int workers : {0, 1, 3})
        EXPECT_EQ(reference, RunStackScene(workers, 120)) << workers << " workers";
}

TEST(PhysicsFixedStep, TheDispatcherReportsTheJobQueueWorkers)
{
    EnsurePhysicsEngine();
    for (int workers : {0, 2})
    {
        CreateJobQueue(workers);
        EXPECT_EQ(static_cast<physx::PxU32>(workers), gPhysicsScene->getSceneDesc().cpuDispatcher->getWorkerCount());
        DestroyJobQueue();
    }
}

// Frames at twice the fixed rate: every other frame runs no step and stands
// half a step after the last one.
TEST(PhysicsFixedStep, InterpolatedAndExtrapolatedBodiesAtHalfSteps)
{
    PhysicsScene scene(100, 0.02f);
    Rigidbody& interpolated = scene.MakeBody("interpolated", Vector3f(0, 20, 0));
    Rigidbody& extrapolated = scene.MakeBody("extrapolated", Vector3f(3, 20, 0));
    interpolated.SetInterpolation(kInterpolate);
    extrapolated.SetInterpolation(kExtrapolate);
    extrapolated.GetActor()->setAngularVelocity(physx::PxVec3(0.0f, 2.0f, 0.0f));
    interpolated.GetActor()->setAngularVelocity(physx::PxVec3(0.0f, 0.0f, 1.5f));

    physx::PxTransform before = interpolated.GetActor()->getGlobalPose();
    physx::PxTransform after = before;
    int halfFrames = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        const physx::PxTransform previous = interpolated.GetActor()->getGlobalPose();
        const int steps = scene.RunFrame();
        if (steps > 0)
        {
            before = previous;
            after = interpolated.GetActor()->getGlobalPose();
        }
        const double d = static_cast<float>(scene.Time().GetFrameTime() - scene.Time().GetFixedTime());
        double t = d / 0.02f;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        if (frame < 2 || steps > 0 || d <= 0.0)
            continue;
        ++halfFrames;
        EXPECT_NEAR(0.5, t, 1e-4);
        // Interpolation: between the pose before the last step and after it.
        const Vector3f drawn = TransformOfBody(interpolated).GetPosition();
        EXPECT_NEAR(after.p.y * t + before.p.y * (1.0 - t), drawn.y, 1e-5) << frame;
        const Quaternionf rotation = TransformOfBody(interpolated).GetRotation();
        // Both rotations turn about z only, so the slerp is the mean angle.
        const double angleBefore = 2.0 * std::atan2(before.q.z, before.q.w);
        const double angleAfter = 2.0 * std::atan2(after.q.z, after.q.w);
        EXPECT_NEAR(angleBefore + (angleAfter - angleBefore) * t, 2.0 * std::atan2(rotation.z, rotation.w), 1e-5) << frame;

        // Extrapolation: ahead of the last pose by d, rotated by ω·d in world space.
        const physx::PxTransform pose = extrapolated.GetActor()->getGlobalPose();
        const physx::PxVec3 v = extrapolated.GetActor()->getLinearVelocity();
        const Vector3f ahead = TransformOfBody(extrapolated).GetPosition();
        EXPECT_NEAR(pose.p.y + v.y * d, ahead.y, 1e-5) << frame;
        const double spin = extrapolated.GetActor()->getAngularVelocity().y;
        const double angle = 2.0 * std::atan2(pose.q.y, pose.q.w) + spin * d;
        const Quaternionf turned = TransformOfBody(extrapolated).GetRotation();
        EXPECT_NEAR(std::remainder(angle, 2.0 * M_PI), std::remainder(2.0 * std::atan2(turned.y, turned.w), 2.0 * M_PI), 1e-5) << frame;
    }
    EXPECT_GE(halfFrames, 15);
}

// After a teleport the next frame does not interpolate across it; a sleeping
// body is neither written back nor interpolated.
TEST(PhysicsFixedStep, TeleportsAndSleepingBodiesAreNotInterpolated)
{
    PhysicsScene scene(100, 0.02f);
    Rigidbody& body = scene.MakeBody("teleported", Vector3f(0, 5, 0));
    body.SetInterpolation(kInterpolate);
    for (int frame = 0; frame < 6; ++frame)
        scene.RunFrame();
    TransformOfBody(body).SetPosition(Vector3f(100.0f, 5.0f, 0.0f));
    EXPECT_EQ(1, body.GetInterpolationNode()->disabled);
    scene.Manager().Update();
    EXPECT_FLOAT_EQ(100.0f, TransformOfBody(body).GetPosition().x);

    body.Sleep();
    ASSERT_TRUE(body.IsSleeping());
    TransformOfBody(body).SetPositionWithoutNotification(Vector3f(-7.0f, 1.0f, 0.0f));
    for (int frame = 0; frame < 4; ++frame)
        scene.RunFrame();
    EXPECT_FLOAT_EQ(-7.0f, TransformOfBody(body).GetPosition().x);
}

// Depth lists: from depth 63 the body logs once per registration and is written
// after the shallower ones; a parent is written before its child.
TEST(PhysicsFixedStep, DeepHierarchiesAndParentsBeforeChildren)
{
    PhysicsScene scene;
    Vezod::GameObject* parent = &scene.MakeObject("root", Vector3f(0, 0, 0));
    Vezod::GameObject* depth62 = nullptr;
    for (int depth = 1; depth <= 63; ++depth)
    {
        parent = &scene.MakeObject("link", Vector3f(0, 0, 0), parent);
        if (depth == 62)
            depth62 = parent;
    }
    Rigidbody* body62 = nullptr;
    Rigidbody* deepestBody = nullptr;
    {
        LogCapture capture;
        body62 = &scene.AddBody(*depth62);
        EXPECT_TRUE(capture.Errors().empty());
        deepestBody = &scene.AddBody(*parent);
        EXPECT_FALSE(capture.Errors().empty());
    }
    Rigidbody& deepest = *deepestBody;
    // One message per registration, and only from depth 63.
    LogCapture capture;
    body62->UpdateSortedBody();
    EXPECT_TRUE(capture.Errors().empty());
    deepest.UpdateSortedBody();
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", capture.Errors()[0]);
    EXPECT_EQ(1, scene.Manager().GetDepthList(63).Count());
    EXPECT_EQ(1, scene.Manager().GetDepthList(62).Count());
    EXPECT_TRUE(deepest.GetDepthNode().IsInList());

    // Parent and child both falling: the child ends at its own simulated pose.
    Rigidbody& top = scene.MakeBody("parent", Vector3f(0, 10, 0));
    Rigidbody& child = scene.AddBody(scene.MakeObject("child", Vector3f(1, 12, 0), &top.GetGameObject()));
    child.GetActor()->setLinearVelocity(physx::PxVec3(0.0f, 3.0f, 0.0f));
    for (int step = 0; step < 10; ++step)
        scene.Step();
    const physx::PxVec3 simulated = child.GetActor()->getGlobalPose().p;
    const Vector3f written = TransformOfBody(child).GetPosition();
    EXPECT_NEAR(simulated.y, written.y, 1e-5);
    EXPECT_NEAR(simulated.x, written.x, 1e-5);
}

TEST(PhysicsFixedStep, FrozenAxesPinTheCentreOfMassAndLockPrincipalAxes)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("frozen", Vector3f(0, 4, 0));
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.0f, 0.25f, 0.0f));
    body.GetActor()->setLinearVelocity(physx::PxVec3(1.0f, 2.0f, 0.0f));
    body.SetConstraints(kFreezePositionY);
    for (int step = 0; step < 20; ++step)
    {
        scene.Step();
        EXPECT_FLOAT_EQ(4.0f, TransformOfBody(body).GetPosition().y) << step;
        EXPECT_EQ(0.0f, body.GetVelocity().y) << step;
    }
    EXPECT_NEAR(20 * 0.02f, body.GetPosition().x, 1e-5);

    // Rotation about the first principal axis of a turned inertia frame.
    Rigidbody& spinner = scene.MakeBody("spinner", Vector3f(10, 4, 0));
    spinner.GetActor()->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, true);
    const float s = std::sqrt(0.5f);
    spinner.SetInertiaTensorRotation(Quaternionf(0.0f, 0.0f, s, s));  // principal x = world y
    spinner.SetInertiaTensor(Vector3f(1.0f, 2.0f, 3.0f));
    spinner.GetActor()->setAngularVelocity(physx::PxVec3(0.5f, 1.5f, 0.0f));
    spinner.SetAngularDrag(0.0f);
    spinner.SetConstraints(kFreezeRotationX);
    // An explicit distribution is enforced by the next step.
    EXPECT_FLOAT_EQ(1.0f, spinner.GetInertiaTensor().x);
    scene.Step();
    EXPECT_EQ(0.0f, spinner.GetInertiaTensor().x);
    EXPECT_FLOAT_EQ(2.0f, spinner.GetInertiaTensor().y);
    // No spin is left about the first principal axis, some about the others.
    const physx::PxTransform pose = spinner.GetActor()->getGlobalPose();
    const physx::PxQuat principal = pose.q * spinner.GetActor()->getCMassLocalPose().q;
    const physx::PxVec3 local = principal.rotateInv(spinner.GetActor()->getAngularVelocity());
    EXPECT_NEAR(0.0f, local.x, 1e-6);
    EXPECT_GT(std::fabs(local.y), 0.1f);
}

TEST(PhysicsFixedStep, ConstraintsWakeOnlyWhenReleased)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("sleeper", Vector3f(0, 1, 0));
    body.Sleep();
    body.SetConstraints(kFreezePositionX | kFreezeRotation);
    EXPECT_TRUE(body.IsSleeping());
    body.SetConstraints(kFreezePositionX | kFreezeRotation);
    EXPECT_TRUE(body.IsSleeping());
    body.SetConstraints(kFreezeRotation);
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_TRUE(body.GetFreezeRotation());
}

// A resting box falls asleep and is then left alone by the write-back.
TEST(PhysicsFixedStep, RestingBodiesFallAsleep)
{
    PhysicsScene scene;
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(10, 0.5f, 10));
    Rigidbody& body = scene.MakeBody("rest", Vector3f(0, 0.55f, 0));
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f));
    int steps = 0;
    while (!body.IsSleeping() && steps < 400)
    {
        scene.Step();
        ++steps;
    }
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_GT(steps, 20);  // the wake counter runs 0.4 s
    EXPECT_NEAR(0.5f, body.GetPosition().y, 2e-2);
}

// Values outside the enumerations: an interpolation mode of 7 keeps a record
// but moves nothing; constraints 0xFFFF freeze every axis and ignore the rest.
TEST(PhysicsFixedStep, UnknownInterpolationModesAndStrayConstraintBits)
{
    PhysicsScene scene(100, 0.02f);
    Rigidbody& odd = scene.MakeBody("mode 7", Vector3f(0, 10, 0));
    odd.SetInterpolation(static_cast<RigidbodyInterpolation>(7));
    ASSERT_NE(nullptr, odd.GetInterpolationNode());
    Rigidbody& frozen = scene.MakeBody("all bits", Vector3f(5, 10, 0));
    scene.AttachBox(frozen, Vector3f(0.5f, 0.5f, 0.5f));
    frozen.GetActor()->setAngularVelocity(physx::PxVec3(1.0f, 2.0f, 3.0f));
    frozen.SetConstraints(0xFFFF);
    for (int frame = 0; frame < 20; ++frame)
    {
        const int steps = scene.RunFrame();
        if (steps == 0)
        {
            // Between steps the Transform keeps the written-back pose.
            EXPECT_EQ(odd.GetPosition().y, TransformOfBody(odd).GetPosition().y) << frame;
        }
    }
    EXPECT_LT(odd.GetPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(10.0f, frozen.GetPosition().y);
    EXPECT_FLOAT_EQ(5.0f, frozen.GetPosition().x);
    EXPECT_NEAR(0.0f, Magnitude(frozen.GetAngularVelocity()), 1e-6);
    EXPECT_EQ(0xFFFF, frozen.GetConstraints());
}

namespace
{
// The write-back's walk while a velocity handler (the message of the first
// body) takes a body out: deactivates or destroys the next body, or
// deactivates the handled body itself. The body after them is still written
// back.
Vezod::GameObject* s_Victim = nullptr;
bool s_DestroyVictim = false;
}  // namespace

TEST(PhysicsFixedStep, AVelocityHandlerTakingBodiesOutKeepsTheWriteBackWalking)
{
    struct Case
    {
        const char* name;
        int victim;  // 0 the handled body, 1 the next one
        bool destroy;
    };
    // (A handler does not destroy its own object at once: the message's send
    // still reads the object after the handler returns.)
    const Case cases[] = {{"next deactivated", 1, false}, {"next destroyed", 1, true}, {"itself deactivated", 0, false}};
    for (const Case& c : cases)
    {
        PhysicsScene scene;
        Rigidbody* bodies[3];
        const char* names[3] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i)
        {
            bodies[i] = &scene.MakeBody(names[i], Vector3f(3.0f * i, 10.0f, 0.0f));
            scene.AttachBox(*bodies[i], Vector3f(0.5f, 0.5f, 0.5f));
        }
        scene.HandleMessages(bodies[0]->GetGameObject(), 0x20);
        s_Victim = &bodies[c.victim]->GetGameObject();
        s_DestroyVictim = c.destroy;
        std::vector<std::string> log;
        SetPhysicsMessageLog(&log);
        SetPhysicsMessageHook([](Vezod::GameObject& receiver, const char* message) {
            if (std::string(message) != "OnDidVelocityChange" || s_Victim == nullptr || std::string(receiver.GetName()) != "first")
                return;
            Vezod::GameObject* victim = s_Victim;
            s_Victim = nullptr;
            if (s_DestroyVictim)
                DestroyObjectHighLevel(victim, true);
            else
                victim->SetSelfActive(false);
        });
        scene.Step();
        SetPhysicsMessageHook(nullptr);
        SetPhysicsMessageLog(nullptr);
        ASSERT_EQ(1u, log.size()) << c.name;
        // The third body fell one step and its transform shows it.
        const float expected = 10.0f - 9.81f * 0.02f * 0.02f;
        EXPECT_NEAR(expected, bodies[2]->GetActor()->getGlobalPose().p.y, 1e-5f) << c.name;
        EXPECT_NEAR(expected, TransformOfObject(bodies[2]->GetGameObject()).GetPosition().y, 1e-5f) << c.name;
        scene.Step();
        EXPECT_LT(TransformOfObject(bodies[2]->GetGameObject()).GetPosition().y, expected) << c.name;
    }
}

// A cube tilted 60 degrees about x and spinning about world y: between fixed
// steps (frames at quarters of a step) the interpolated one shows the
// rotation at that fraction of the last step, Ry(ω t dt) q_before, and the
// extrapolated one the last rotation turned on by the time since, Ry(ω d) q.
TEST(PhysicsFixedStep, TiltedSpinningBodiesShowTheRotationAtTheFraction)
{
    const float dt = 0.02f, omega = 2.0f;
    PhysicsScene scene(200, dt);
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    const physx::PxQuat tilt(std::sin(0.5f * 1.0471976f), 0.0f, 0.0f, std::cos(0.5f * 1.0471976f));
    Rigidbody* bodies[2];
    const RigidbodyInterpolation modes[2] = {kInterpolate, kExtrapolate};
    for (int i = 0; i < 2; ++i)
    {
        bodies[i] = &scene.MakeBody(i == 0 ? "interpolated" : "extrapolated", Vector3f(3.0f * i, 0, 0));
        scene.AttachBox(*bodies[i], Vector3f(0.5f, 0.5f, 0.5f));
        bodies[i]->SetAngularDrag(0.0f);
        bodies[i]->SetInterpolation(modes[i]);
        bodies[i]->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(3.0f * i, 0, 0), tilt));
        bodies[i]->GetActor()->setAngularVelocity(physx::PxVec3(0.0f, omega, 0.0f));
    }
    // The angle between two rotations, from the vector part of a* b (an
    // arccosine of their dot product would lose small angles to rounding).
    auto apart = [](const physx::PxQuat& a, const Quaternionf& b) {
        const double aw = a.w, ax = -a.x, ay = -a.y, az = -a.z;
        const double w = aw * b.w - ax * b.x - ay * b.y - az * b.z;
        const double x = aw * b.x + ax * b.w + ay * b.z - az * b.y;
        const double y = aw * b.y - ax * b.z + ay * b.w + az * b.x;
        const double z = aw * b.z + ax * b.y - ay * b.x + az * b.w;
        return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w));
    };
    auto turnedAboutY = [](double angle, const physx::PxQuat& q) {
        return physx::PxQuat(0.0f, float(std::sin(0.5 * angle)), 0.0f, float(std::cos(0.5 * angle))) * q;
    };
    physx::PxQuat before = tilt;
    int checked[2] = {0, 0};
    for (int frame = 0; frame < 60; ++frame)
    {
        const physx::PxQuat previous = bodies[0]->GetActor()->getGlobalPose().q;
        const int steps = scene.RunFrame();
        if (steps > 0)
            before = previous;
        const double d = static_cast<float>(scene.Time().GetFrameTime() - scene.Time().GetFixedTime());
        const double t = std::min(1.0, std::max(0.0, d / dt));
        if (frame < 2 || d <= 1e-6 || t >= 1.0 - 1e-6)
            continue;
        // The body spins at a constant ω (a cube's inertia is the same about every axis).
        const physx::PxQuat atFraction = turnedAboutY(omega * t * dt, before);
        EXPECT_LT(apart(atFraction, TransformOfBody(*bodies[0]).GetRotation()), 1e-4) << frame << " t " << t;
        ++checked[0];
        const physx::PxQuat ahead = turnedAboutY(omega * d, bodies[1]->GetActor()->getGlobalPose().q);
        EXPECT_LT(apart(ahead, TransformOfBody(*bodies[1]).GetRotation()), 1e-4) << frame << " d " << d;
        ++checked[1];
    }
    EXPECT_GE(checked[0], 30);
}
