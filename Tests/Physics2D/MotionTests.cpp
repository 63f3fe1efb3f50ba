// The 2D body's motion interface: one-step moves and what they save, the
// short way round, teleports and their clamps, forces against the impulse
// arithmetic done by hand, frame conversions, root motion, and the blends of
// the interpolation.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
struct FloatingBody
{
    explicit FloatingBody(Physics2DScene& scene, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
        : object(scene.MakeObject("body", position)), body(scene.AddBody(object))
    {
        scene.AddBox(object, Vector2f(1.0f, 1.0f));
        body.SetGravityScale(0.0f);
        body.SetAngularDrag(0.0f);
        body.SetSleepMode(kRigidbodySleepMode2DNeverSleep);
    }
    Vezod::GameObject& object;
    Rigidbody2D& body;
};

float Degrees(const b2Body& body)
{
    return body.GetAngle() * kRadiansToDegrees2D;
}
}  // namespace

TEST(Physics2DMotion, TwoMovesBeforeOneStepEndAtTheSecondTargetAndGiveBackTheFirstVelocity)
{
    Physics2DScene scene;
    FloatingBody f(scene);
    f.body.SetDrag(0.5f);
    f.body.SetVelocity(Vector2f(1.0f, 2.0f));
    f.body.MovePosition(Vector2f(3.0f, 0.0f));
    f.body.MovePosition(Vector2f(0.4f, -0.2f));
    // The script's velocity is the saved one while the move is pending; the
    // body moves without damping.
    EXPECT_EQ(Vector2f(1.0f, 2.0f), f.body.GetVelocity());
    EXPECT_EQ(0.0f, f.body.GetBody()->GetLinearDamping());
    f.body.SetVelocity(Vector2f(-1.0f, 0.0f));
    EXPECT_EQ(Vector2f(-1.0f, 0.0f), f.body.GetVelocity());
    EXPECT_NEAR(0.4f / 0.02f, f.body.GetBody()->GetLinearVelocity().x, 1e-3f);
    scene.Step();
    EXPECT_NEAR(0.4f, f.body.GetBody()->GetPosition().x, 1e-5f);
    EXPECT_NEAR(-0.2f, f.body.GetBody()->GetPosition().y, 1e-5f);
    EXPECT_NEAR(0.4f, TransformOf2D(f.object).GetPosition().x, 1e-5f);
    // The velocity set while the move was pending reaches the body only now.
    EXPECT_FALSE(f.body.GetMovementState().m_LinearMoveActive);
    EXPECT_EQ(b2Vec2(-1.0f, 0.0f), f.body.GetBody()->GetLinearVelocity());
    EXPECT_EQ(0.5f, f.body.GetBody()->GetLinearDamping());
}

TEST(Physics2DMotion, AKinematicBodyMovedEveryStepStopsWhenTheCallsStop)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("platform", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(object);
    body.SetIsKinematic(true);
    for (int step = 1; step <= 5; ++step)
    {
        body.MovePosition(Vector2f(0.1f * step, 0.0f));
        scene.Step();
        EXPECT_NEAR(0.1f * step, body.GetBody()->GetPosition().x, 1e-5f) << step;
    }
    scene.Step();
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body.GetBody()->GetLinearVelocity());
    EXPECT_NEAR(0.5f, body.GetBody()->GetPosition().x, 1e-5f);
}

TEST(Physics2DMotion, MoveRotationTakesTheShortWayRound)
{
    // The library turns a body by at most a quarter turn a step, so a move of
    // more than 90 degrees shows in the velocity it sets and in the sign of
    // the step's turn.
    const struct
    {
        float target;
        float turn;  // degrees, the short way
        float afterStep;
    } cases[] = {{370.0f, 10.0f, 10.0f}, {190.0f, -170.0f, -90.0f}, {-350.0f, 10.0f, 10.0f}, {45.0f, 45.0f, 45.0f}};
    for (const auto& c : cases)
    {
        Physics2DScene scene;
        FloatingBody f(scene);
        f.body.SetAngularVelocity(30.0f);
        f.body.MoveRotation(c.target);
        EXPECT_NEAR(c.turn / 0.02f, f.body.GetBody()->GetAngularVelocity() * kRadiansToDegrees2D, 0.05f) << c.target;
        EXPECT_EQ(0.0f, f.body.GetBody()->GetAngularDamping());
        EXPECT_NEAR(30.0f, f.body.GetAngularVelocity(), 1e-4f) << c.target;
        scene.Step();
        EXPECT_NEAR(c.afterStep, Degrees(*f.body.GetBody()), 1e-3f) << c.target;
        // Given back: 30 degrees per second, and the stored angular drag.
        EXPECT_NEAR(30.0f, f.body.GetBody()->GetAngularVelocity() * kRadiansToDegrees2D, 1e-3f) << c.target;
    }
}

TEST(Physics2DMotion, AnAngularVelocitySetDuringAMoveRotationTurnsTheBodyAfterTheStep)
{
    Physics2DScene scene;
    FloatingBody f(scene);
    f.body.MoveRotation(10.0f);
    f.body.SetAngularVelocity(90.0f);
    EXPECT_NEAR(90.0f, f.body.GetAngularVelocity(), 1e-4f);
    scene.Step();
    const float after = Degrees(*f.body.GetBody());
    EXPECT_NEAR(10.0f, after, 1e-3f);
    scene.Step();
    EXPECT_NEAR(after + 90.0f * 0.02f, Degrees(*f.body.GetBody()), 1e-3f);
}

TEST(Physics2DMotion, RotationsAccumulateTurnsAndTeleportsClamp)
{
    Physics2DScene scene;
    FloatingBody f(scene, Vector3f(1.0f, 2.0f, 3.0f));
    // Two full turns at 360 degrees a second: whole turns are kept.
    f.body.SetAngularVelocity(360.0f);
    for (int step = 0; step < 100; ++step)
        scene.Step();
    EXPECT_NEAR(720.0f, f.body.GetRotation(), 0.05f);

    f.body.SetRotation(2000000.0f);
    EXPECT_EQ(17453.293f, f.body.GetBody()->GetAngle());
    f.body.SetRotation(-2000000.0f);
    EXPECT_EQ(-17453.293f, f.body.GetBody()->GetAngle());
    f.body.SetRotation(NAN);
    EXPECT_EQ(-17453.293f, f.body.GetBody()->GetAngle());

    // A teleport leaves the transform alone until the next step writes back.
    f.body.SetAngularVelocity(0.0f);
    f.body.SetRotation(0.0f);
    const Vector3f before = TransformOf2D(f.object).GetPosition();
    f.body.SetPosition(Vector2f(5.0f, 3e6f));
    EXPECT_EQ(before, TransformOf2D(f.object).GetPosition());
    EXPECT_EQ(b2Vec2(5.0f, 1000000.0f), f.body.GetBody()->GetPosition());
    EXPECT_FALSE(f.body.GetMovementState().m_InterpolationValid);
    f.body.SetPosition(Vector2f(2.0f, 4.0f));
    scene.Step();
    EXPECT_NEAR(2.0f, TransformOf2D(f.object).GetPosition().x, 1e-4f);
    EXPECT_NEAR(4.0f, TransformOf2D(f.object).GetPosition().y, 1e-4f);
    EXPECT_EQ(3.0f, TransformOf2D(f.object).GetPosition().z);
    // A pending move is ended by a teleport: its saved velocity comes back.
    f.body.SetVelocity(Vector2f(0.5f, 0.0f));
    f.body.MovePosition(Vector2f(9.0f, 9.0f));
    f.body.SetPosition(Vector2f(0.0f, 0.0f));
    EXPECT_FALSE(f.body.GetMovementState().m_LinearMoveActive);
    EXPECT_EQ(b2Vec2(0.5f, 0.0f), f.body.GetBody()->GetLinearVelocity());
}

TEST(Physics2DMotion, ForcesAndImpulsesFollowTheArithmetic)
{
    Physics2DScene scene;
    FloatingBody f(scene, Vector3f(1.0f, 1.0f, 0.0f));
    f.body.SetMass(2.0f);
    b2Body& b2 = *f.body.GetBody();
    const float inverseInertia = 1.0f / f.body.GetInertia();

    // An impulse at the centre changes no spin; the same away from it does.
    f.body.AddForce(Vector2f(4.0f, 0.0f), 1);
    EXPECT_NEAR(2.0f, b2.GetLinearVelocity().x, 1e-6f);
    EXPECT_EQ(0.0f, b2.GetAngularVelocity());
    f.body.AddForceAtPosition(Vector2f(0.0f, 2.0f), Vector2f(1.5f, 1.0f), 1);
    EXPECT_NEAR(1.0f, b2.GetLinearVelocity().y, 1e-6f);
    EXPECT_NEAR(inverseInertia * (0.5f * 2.0f), b2.GetAngularVelocity(), 1e-4f);
    f.body.AddTorque(1.0f, 1);
    EXPECT_NEAR(inverseInertia * 2.0f, b2.GetAngularVelocity(), 1e-4f);

    // Forces wait in the accumulators until the step.
    b2.SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    b2.SetAngularVelocity(0.0f);
    f.body.SetRotation(90.0f);
    f.body.AddRelativeForce(Vector2f(10.0f, 0.0f), 0);
    EXPECT_NEAR(0.0f, b2.GetLinearVelocity().y, 1e-6f);
    f.body.AddForce(Vector2f(NAN, 0.0f), 0);
    f.body.AddTorque(INFINITY, 0);
    f.body.AddForceAtPosition(Vector2f(1.0f, 0.0f), Vector2f(0.0f, NAN), 1);
    scene.Step();
    // A relative push along x on a body turned by 90 degrees goes to world +y.
    EXPECT_NEAR(0.0f, b2.GetLinearVelocity().x, 1e-4f);
    EXPECT_NEAR(10.0f / 2.0f * 0.02f, b2.GetLinearVelocity().y, 1e-5f);
    EXPECT_NEAR(0.0f, b2.GetAngularVelocity(), 1e-6f);

    // Kinematic bodies take no force; a sleeping dynamic body is woken.
    f.body.SetSleepMode(kRigidbodySleepMode2DStartAwake);
    f.body.SetSleeping(true);
    EXPECT_TRUE(f.body.IsSleeping());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), b2.GetLinearVelocity());
    f.body.AddForce(Vector2f(0.0f, 1.0f), 0);
    EXPECT_FALSE(f.body.IsSleeping());
    f.body.SetIsKinematic(true);
    f.body.AddForce(Vector2f(0.0f, 100.0f), 1);
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), b2.GetLinearVelocity());
}

TEST(Physics2DMotion, RefusedTargetsLeaveTheBodyAlone)
{
    Physics2DScene scene;
    FloatingBody f(scene, Vector3f(1.0f, 1.0f, 0.0f));
    f.body.MovePosition(Vector2f(NAN, 0.0f));
    f.body.MovePosition(Vector2f(0.0f, INFINITY));
    f.body.MoveRotation(NAN);
    f.body.SetPosition(Vector2f(NAN, 1.0f));
    EXPECT_FALSE(f.body.GetMovementState().m_LinearMoveActive);
    EXPECT_FALSE(f.body.GetMovementState().m_AngularMoveActive);
    scene.Step();
    EXPECT_EQ(b2Vec2(1.0f, 1.0f), f.body.GetBody()->GetPosition());
}

TEST(Physics2DMotion, ConversionsUseTheBodyOriginAndTheCentreOfMass)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("body", Vector3f(2.0f, 1.0f, 0.0f), nullptr, 90.0f);
    // No body yet: conversions answer zero, position and rotation come from
    // the transform.
    Rigidbody2D& body = *static_cast<Rigidbody2D*>(Object::Produce(kRigidbody2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetRelativePoint(Vector2f(1.0f, 2.0f)));
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
    DestroySingleObject(&body);

    Rigidbody2D& rigid = scene.AddBody(object);
    scene.AddBox(object, Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f));
    rigid.SetGravityScale(0.0f);
    EXPECT_NEAR(90.0f, rigid.GetRotation(), 1e-4f);
    const Vector2f world = rigid.GetRelativePoint(Vector2f(1.0f, 0.0f));
    EXPECT_NEAR(2.0f, world.x, 1e-5f);
    EXPECT_NEAR(2.0f, world.y, 1e-5f);
    const Vector2f back = rigid.GetPoint(world);
    EXPECT_NEAR(1.0f, back.x, 1e-5f);
    EXPECT_NEAR(0.0f, back.y, 1e-5f);
    const Vector2f v = rigid.GetRelativeVector(Vector2f(0.0f, 1.0f));
    EXPECT_NEAR(-1.0f, v.x, 1e-6f);
    EXPECT_NEAR(0.0f, rigid.GetVector(v).x, 1e-6f);
    // Spinning at 1 radian a second about the centre of mass (2, 2): the
    // body's own origin moves along +x.
    rigid.GetBody()->SetAngularVelocity(1.0f);
    const Vector2f atOrigin = rigid.GetPointVelocity(Vector2f(2.0f, 1.0f));
    EXPECT_NEAR(1.0f, atOrigin.x, 1e-5f);
    EXPECT_NEAR(0.0f, atOrigin.y, 1e-5f);
    const Vector2f relative = rigid.GetRelativePointVelocity(Vector2f(0.0f, 0.0f));
    EXPECT_NEAR(atOrigin.x, relative.x, 1e-5f);
}

TEST(Physics2DMotion, RootMotionCancelsTheGravityShareItStandsIn)
{
    const struct
    {
        float gravityWeight;
        float fallVelocity;  // after one step from rest, gravity (0, -10)
    } cases[] = {{1.0f, -10.0f * 0.02f}, {0.0f, 0.0f}, {0.5f, -5.0f * 0.02f}};
    for (const auto& c : cases)
    {
        Physics2DScene scene;
        scene.Settings().SetGravity(Vector2f(0.0f, -10.0f));
        Vezod::GameObject& object = scene.MakeObject("walker", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(object);
        scene.AddBox(object, Vector2f(1.0f, 1.0f));
        body.SetMass(3.0f);
        scene.RunFrame();
        ASSERT_GT(scene.Time().GetDeltaTime(), 0.0f);
        body.GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        RootMotionData motion{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), c.gravityWeight, false};
        body.ApplyRootMotionBuiltin(&motion);
        EXPECT_TRUE(motion.didApply);
        scene.Step();
        EXPECT_NEAR(c.fallVelocity, body.GetBody()->GetLinearVelocity().y, 1e-5f) << c.gravityWeight;
        // Applied once: a second component sees the flag.
        const b2Vec2 position = body.GetBody()->GetPosition();
        motion.deltaPosition = Vector3f(5.0f, 0.0f, 0.0f);
        body.ApplyRootMotionBuiltin(&motion);
        scene.Step();
        EXPECT_GT(0.1f, std::fabs(body.GetBody()->GetPosition().x - position.x));
    }
}

TEST(Physics2DMotion, RootMotionMovesKinematicBodiesAndSkipsFramesWithoutTime)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("walker", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(object);
    body.SetIsKinematic(true);
    const float half = 30.0f * kDegreesToRadians2D * 0.5f;
    RootMotionData motion{Vector3f(0.5f, 0.25f, 7.0f), Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)), 1.0f, false};
    body.ApplyRootMotionBuiltin(&motion);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(1.5f, body.GetBody()->GetPosition().x, 1e-6f);
    EXPECT_NEAR(0.25f, body.GetBody()->GetPosition().y, 1e-6f);
    EXPECT_NEAR(30.0f, body.GetRotation(), 1e-4f);

    // A dynamic body in a frame whose delta time is 0 (time stands still)
    // would get 1/0 as its velocity: nothing is applied.
    Vezod::GameObject& other = scene.MakeObject("dynamic", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D& dynamic = scene.AddBody(other);
    scene.Time().SetTimeScale(0.0f);
    scene.RunFrame();
    ASSERT_EQ(0.0f, scene.Time().GetDeltaTime());
    RootMotionData still{Vector3f(1.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, false};
    dynamic.ApplyRootMotionBuiltin(&still);
    EXPECT_FALSE(still.didApply);
    scene.Step();
    EXPECT_NEAR(5.0f, dynamic.GetBody()->GetPosition().y, 0.05f);
    EXPECT_EQ(0.0f, dynamic.GetBody()->GetPosition().x);
}

TEST(Physics2DMotion, InterpolationBlendsAtTheStartTheMiddleAndTheEnd)
{
    Physics2DScene scene(0.02f, 100);
    FloatingBody f(scene);
    f.body.SetInterpolation(kRigidbodyInterpolation2DInterpolate);
    f.body.SetVelocity(Vector2f(10.0f, 0.0f));
    f.body.SetAngularVelocity(90.0f);
    RigidbodyMovementState2D& state = f.body.GetMovementState();
    for (int i = 0; i < 6; ++i)
        scene.RunFrame();
    ASSERT_TRUE(state.m_InterpolationValid);
    TimeManager& time = scene.Time();
    // Poses by hand: (0.2, 0) and 18 degrees before, (0.4, 0) and 36 after.
    state.m_PreviousPosition = Vector3f(0.2f, 0.0f, 0.0f);
    state.m_StepPosition = Vector3f(0.4f, 0.0f, 0.0f);
    const float a = 18.0f * kDegreesToRadians2D * 0.5f, b = 36.0f * kDegreesToRadians2D * 0.5f;
    state.m_PreviousRotation = Quaternionf(0.0f, 0.0f, std::sin(a), std::cos(a));
    state.m_StepRotation = Quaternionf(0.0f, 0.0f, std::sin(b), std::cos(b));
    const double fixedTime = time.GetFixedTime();
    const struct
    {
        double offset;
        float x;
        float degrees;
    } cases[] = {{0.0, 0.2f, 18.0f}, {0.01, 0.3f, 27.0f}, {0.02, 0.4f, 36.0f}, {0.05, 0.4f, 36.0f}, {-0.01, 0.2f, 18.0f}};
    for (const auto& c : cases)
    {
        time.SetTime(fixedTime + c.offset);
        GetIPhysics2D()->DynamicUpdate();
        Vector3f position;
        Quaternionf rotation;
        TransformOf2D(f.object).GetPositionAndRotation(position, rotation);
        EXPECT_NEAR(c.x, position.x, 1e-4f) << c.offset;
        EXPECT_NEAR(c.degrees, ZAngleOf(rotation) * kRadiansToDegrees2D, 1e-3f) << c.offset;
    }
}

// A velocity that is not finite is refused with a message naming the body and
// the value, whether it would reach the body now or after a pending move; the
// body keeps its velocity and a finite value still goes through.
TEST(Physics2DMotion, NonFiniteVelocitiesAreRefusedWithAMessage)
{
    struct Case
    {
        const char* name;
        Vector2f linear;
        float angular;
        bool pendingMoves;
    };
    const Case cases[] = {
        {"NaN x", Vector2f(NAN, 0.0f), 0.0f, false},
        {"infinite y", Vector2f(0.0f, INFINITY), 0.0f, false},
        {"negative infinity", Vector2f(-INFINITY, 1.0f), 0.0f, false},
        {"NaN angular", Vector2f(0.0f, 0.0f), NAN, false},
        {"infinite angular", Vector2f(0.0f, 0.0f), -INFINITY, false},
        {"NaN during moves", Vector2f(NAN, NAN), NAN, true},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        FloatingBody f(scene);
        f.body.SetVelocity(Vector2f(1.0f, 2.0f));
        f.body.SetAngularVelocity(30.0f);
        if (c.pendingMoves)
        {
            f.body.MovePosition(Vector2f(0.1f, 0.0f));
            f.body.MoveRotation(5.0f);
        }
        LogCapture log;
        const bool linearBad = !std::isfinite(c.linear.x) || !std::isfinite(c.linear.y);
        const bool angularBad = !std::isfinite(c.angular);
        if (linearBad)
            f.body.SetVelocity(c.linear);
        if (angularBad)
            f.body.SetAngularVelocity(c.angular);
        const std::vector<std::string> errors = log.Errors();
        ASSERT_EQ((linearBad ? 1u : 0u) + (angularBad ? 1u : 0u), errors.size()) << c.name;
        if (linearBad)
        {
            EXPECT_EQ(0u, errors[0].find("Rigidbody2D.velocity assign attempt for 'body' is not valid. Input is (")) << errors[0];
        }
        if (angularBad)
        {
            EXPECT_EQ(0u, errors.back().find("Rigidbody2D.angularVelocity assign attempt for 'body' is not valid. Input is ")) << errors.back();
        }
        EXPECT_EQ(Vector2f(1.0f, 2.0f), f.body.GetVelocity()) << c.name;
        EXPECT_NEAR(30.0f, f.body.GetAngularVelocity(), 1e-4f) << c.name;
        scene.Step();
        const b2Body& b2 = *f.body.GetBody();
        EXPECT_TRUE(std::isfinite(b2.GetPosition().x) && std::isfinite(b2.GetPosition().y) && std::isfinite(b2.GetAngle())) << c.name;
        EXPECT_NEAR(1.0f, b2.GetLinearVelocity().x, 1e-5f) << c.name;
        EXPECT_NEAR(30.0f * kDegreesToRadians2D, b2.GetAngularVelocity(), 1e-5f) << c.name;
    }
    // The largest finite values are velocities too.
    Physics2DScene scene;
    FloatingBody f(scene);
    LogCapture log;
    f.body.SetVelocity(Vector2f(3.0e38f, -3.0e38f));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(Vector2f(3.0e38f, -3.0e38f), f.body.GetVelocity());
}
