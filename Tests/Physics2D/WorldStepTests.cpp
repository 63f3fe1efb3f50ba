// The world and its fixed step: free flight against closed forms, a resting
// pile against the same scene stepped in a plain Box2D world with the mass
// rule applied by hand, the write-back in hierarchy order, and the repairs of
// a body whose pose stops being finite.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The mass rule by hand: the body weighs its rigid body's mass; the fixtures
// (density 1) place the centre and shape the inertia, scaled to that mass.
void ApplyMassRuleByHand(b2Body& body, float mass)
{
    float summed = 0.0f, inertia = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f);
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        b2MassData data;
        fixture->GetShape()->ComputeMass(&data, fixture->GetDensity());
        summed += data.mass;
        weighted += data.mass * data.center;
        inertia += data.I;
    }
    const b2Vec2 center = (1.0f / summed) * weighted;
    const float centred = inertia - summed * b2Dot(center, center);
    b2MassData result;
    result.mass = mass;
    result.center = center;
    result.I = centred * mass / summed + mass * b2Dot(center, center);
    body.SetMassData(&result);
}

struct PlainBox
{
    b2Vec2 position;
    b2Vec2 size;
    bool dynamic;
};

// The same scene in a plain world: boxes as the collider makes them (corners
// in its order, friction 0.4, density 1, the polygon radius of the settings).
void AddPlainBox(b2World& world, b2Body*& ground, const PlainBox& box, std::vector<b2Body*>& bodies)
{
    b2Body* body = ground;
    if (box.dynamic)
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position = box.position;
        definition.angularDamping = 0.05f;
        body = world.CreateBody(&definition);
    }
    const float hw = box.size.x * 0.5f, hh = box.size.y * 0.5f;
    const b2Vec2 origin = box.dynamic ? b2Vec2(0.0f, 0.0f) : box.position;
    const b2Vec2 corners[4] = {origin + b2Vec2(-hw, -hh), origin + b2Vec2(hw, -hh), origin + b2Vec2(hw, hh), origin + b2Vec2(-hw, hh)};
    b2PolygonShape shape;
    shape.Set(corners, 4);
    shape.m_radius = 0.01f;
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.4f;
    fixture.density = 1.0f;
    fixture.restitutionThreshold = 1.0f;
    body->CreateFixture(&fixture);
    if (box.dynamic)
    {
        ApplyMassRuleByHand(*body, 1.0f);
        bodies.push_back(body);
    }
}
}  // namespace

// Semi-implicit Euler under (0, -9.81): y_n = y0 - g dt^2 n(n+1)/2, and with
// linear damping c each step scales the new velocity by 1 / (1 + c dt).
TEST(Physics2DWorldStep, FreeFallAndDampingFollowTheClosedForms)
{
    struct Case
    {
        float drag;
        float gravityScale;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {2.0f, 0.5f}, {0.0f, -1.0f}};
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("faller", Vector3f(1.0f, 50.0f, 3.0f));
        Rigidbody2D& body = scene.AddBody(object);
        scene.AddCircle(object, 0.5f);
        body.SetDrag(c.drag);
        body.SetGravityScale(c.gravityScale);
        body.SetSleepMode(kRigidbodySleepMode2DNeverSleep);
        const double dt = 0.02, g = -9.81 * c.gravityScale, k = 1.0 / (1.0 + c.drag * dt);
        double v = 0.0, y = 50.0;
        for (int n = 1; n <= 150; ++n)
        {
            scene.Step();
            v = (v + g * dt) * k;
            y += v * dt;
            const Vector3f written = TransformOf2D(object).GetPosition();
            ASSERT_NEAR(y, written.y, 2e-5 * n) << "drag " << c.drag << " step " << n;
            ASSERT_NEAR(v, body.GetVelocity().y, 1e-5 * n) << "drag " << c.drag << " step " << n;
            // x stays, and z is never touched by the write-back.
            ASSERT_EQ(1.0f, written.x);
            ASSERT_EQ(3.0f, written.z);
        }
    }
}

// Boxes falling into a pile on a static box: every step's poses equal those
// of the same scene in a plain Box2D world, bit for bit. The filter, the
// listener, the sensor pass and the mass rule change nothing in a plain pile.
TEST(Physics2DWorldStep, APileMatchesAPlainWorldBitForBit)
{
    const std::vector<PlainBox> boxes = {
        {b2Vec2(0.0f, -0.5f), b2Vec2(20.0f, 1.0f), false}, {b2Vec2(0.0f, 1.0f), b2Vec2(1.0f, 1.0f), true},
        {b2Vec2(0.3f, 2.5f), b2Vec2(1.0f, 0.5f), true},    {b2Vec2(-0.2f, 4.0f), b2Vec2(0.8f, 1.2f), true},
        {b2Vec2(0.1f, 6.0f), b2Vec2(2.0f, 0.4f), true},
    };
    Physics2DScene scene;
    std::vector<Rigidbody2D*> ours;
    for (const PlainBox& box : boxes)
    {
        Vezod::GameObject& object = scene.MakeObject(box.dynamic ? "box" : "ground", Vector3f(box.position.x, box.position.y, 0.0f));
        if (box.dynamic)
            ours.push_back(&scene.AddBody(object));
        scene.AddBox(object, Vector2f(box.size.x, box.size.y));
    }

    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);
    std::vector<b2Body*> plain;
    for (const PlainBox& box : boxes)
        AddPlainBox(world, ground, box, plain);

    ASSERT_EQ(plain.size(), ours.size());
    for (int step = 1; step <= 300; ++step)
    {
        scene.Step();
        world.Step(0.02f, 8, 3);
        for (size_t i = 0; i < plain.size(); ++i)
        {
            const b2Body& mine = *ours[i]->GetBody();
            ASSERT_EQ(Bits(plain[i]->GetPosition().x), Bits(mine.GetPosition().x)) << "body " << i << " step " << step;
            ASSERT_EQ(Bits(plain[i]->GetPosition().y), Bits(mine.GetPosition().y)) << "body " << i << " step " << step;
            ASSERT_EQ(Bits(plain[i]->GetAngle()), Bits(mine.GetAngle())) << "body " << i << " step " << step;
            ASSERT_EQ(plain[i]->IsAwake(), mine.IsAwake()) << "body " << i << " step " << step;
        }
    }
    // The pile has come to rest: every box asleep on the ground.
    for (Rigidbody2D* body : ours)
        EXPECT_TRUE(body->IsSleeping());
}

TEST(Physics2DWorldStep, TheWriteBackReplacesOnlyTheTurnAboutZ)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("tilted", Vector3f(0.0f, 5.0f, 0.0f));
    // Tilted 30 degrees about x, then turned 40 about z.
    const Quaternionf tilt(std::sin(0.2617994f), 0.0f, 0.0f, std::cos(0.2617994f));
    const Quaternionf turn(0.0f, 0.0f, std::sin(0.3490659f), std::cos(0.3490659f));
    TransformOf2D(object).SetRotation(turn * tilt);
    Rigidbody2D& body = scene.AddBody(object);
    scene.AddBox(object, Vector2f(1.0f, 1.0f));
    body.GetBody()->SetAngularVelocity(1.0f);
    body.SetAngularDrag(0.0f);
    scene.Step();
    const float angle = body.GetBody()->GetAngle();
    const Quaternionf written = TransformOf2D(object).GetRotation();
    const Quaternionf expected = Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)) * tilt;
    EXPECT_NEAR(expected.x, written.x, 1e-5f);
    EXPECT_NEAR(expected.y, written.y, 1e-5f);
    EXPECT_NEAR(expected.z, written.z, 1e-5f);
    EXPECT_NEAR(expected.w, written.w, 1e-5f);
    EXPECT_NEAR(0.6981317f + 0.02f, angle, 1e-5f);
}

// A child body under a moving parent body ends each step at its own body's
// pose: the parent is written first.
TEST(Physics2DWorldStep, ParentsAreWrittenBeforeTheirChildren)
{
    Physics2DScene scene;
    Vezod::GameObject& parent = scene.MakeObject("parent", Vector3f(0.0f, 10.0f, 0.0f));
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(2.0f, 10.0f, 0.0f), &parent);
    // The child made first: insertion order alone would write it first.
    Rigidbody2D& childBody = scene.AddBody(child);
    Rigidbody2D& parentBody = scene.AddBody(parent);
    scene.AddBox(parent, Vector2f(1.0f, 1.0f));
    scene.AddBox(child, Vector2f(1.0f, 1.0f));
    parentBody.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    childBody.GetBody()->SetLinearVelocity(b2Vec2(-1.0f, 0.0f));
    for (int i = 0; i < 20; ++i)
    {
        scene.Step();
        const b2Vec2 own = childBody.GetBody()->GetPosition();
        const Vector3f written = TransformOf2D(child).GetPosition();
        ASSERT_NEAR(own.x, written.x, 1e-5f) << "step " << i;
        ASSERT_NEAR(own.y, written.y, 1e-5f) << "step " << i;
    }
}

// A body whose pose stops being finite is put back at the origin before its
// pose is written: no NaN or infinity ever reaches a transform.
TEST(Physics2DWorldStep, ANonFinitePoseIsCorrectedBeforeTheWriteBack)
{
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float value : bad)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("runaway", Vector3f(4.0f, 4.0f, 1.0f));
        Rigidbody2D& body = scene.AddBody(object);
        scene.AddBox(object, Vector2f(1.0f, 1.0f));
        body.GetBody()->SetLinearVelocity(b2Vec2(value, 0.0f));
        body.GetBody()->SetAngularVelocity(value);
        scene.Step();
        const Vector3f written = TransformOf2D(object).GetPosition();
        EXPECT_EQ(0.0f, written.x);
        EXPECT_EQ(0.0f, written.y);
        EXPECT_EQ(1.0f, written.z);
        EXPECT_TRUE(std::isfinite(TransformOf2D(object).GetRotation().w));
        EXPECT_EQ(0.0f, body.GetBody()->GetLinearVelocity().x);
        // Later steps go on from the origin.
        scene.Step();
        EXPECT_TRUE(std::isfinite(TransformOf2D(object).GetPosition().y));
    }
}

TEST(Physics2DWorldStep, ANonFiniteTransformStartsItsBodyAtTheOrigin)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("lost", Vector3f(NAN, 1e30f, 0.0f));
    Rigidbody2D& body = scene.AddBody(object);
    ASSERT_NE(nullptr, body.GetBody());
    EXPECT_EQ(0.0f, body.GetBody()->GetPosition().x);
    EXPECT_EQ(0.0f, body.GetBody()->GetPosition().y);
    // Its own collider keeps only the body-relative matrix, which is finite.
    BoxCollider2D& own = scene.AddBox(object, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(1, own.GetShapeCount());
    // A collider scaled by NaN cannot be built: no fixture, error state 1.
    for (const Vector3f& scale : {Vector3f(NAN, 1.0f, 1.0f), Vector3f(1.0f, INFINITY, 1.0f)})
    {
        Vezod::GameObject& wall = scene.MakeObject("wall", Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf2D(wall).SetLocalScale(scale);
        BoxCollider2D& box = scene.AddBox(wall, Vector2f(1.0f, 1.0f));
        EXPECT_EQ(0, box.GetShapeCount());
        EXPECT_EQ(Collider2D::kErrorNoShape, box.GetErrorState());
        CircleCollider2D& circle = scene.AddCircle(wall, 1.0f);
        EXPECT_EQ(0, circle.GetShapeCount());
        EXPECT_EQ(Collider2D::kErrorNoShape, circle.GetErrorState());
    }
    scene.Step();
}

TEST(Physics2DWorldStep, RecreatingTheWorldLeavesAWorldThatHoldsAnything)
{
    Physics2DScene scene;
    b2World* before = GetPhysicsWorld2D();
    {
        Vezod::GameObject& wall = scene.MakeObject("wall", Vector3f(0.0f, 0.0f, 0.0f));
        scene.AddBox(wall, Vector2f(1.0f, 1.0f));
        RecreatePhysicsWorld2D();
        EXPECT_EQ(before, GetPhysicsWorld2D());
        scene.Destroy(wall);
    }
    Vezod::GameObject& faller = scene.MakeObject("faller", Vector3f(0.0f, 0.0f, 0.0f));
    scene.AddBody(faller);
    RecreatePhysicsWorld2D();
    EXPECT_EQ(before, GetPhysicsWorld2D());
    scene.Destroy(faller);
    // Empty: a fresh world with the settings' gravity.
    scene.Settings().SetGravity(Vector2f(1.0f, -2.0f));
    RecreatePhysicsWorld2D();
    EXPECT_EQ(1.0f, GetPhysicsWorld2D()->GetGravity().x);
    EXPECT_EQ(-2.0f, GetPhysicsWorld2D()->GetGravity().y);
    EXPECT_EQ(1, GetPhysicsWorld2D()->GetBodyCount());
}

// The step turns the colliders' transform message off while it writes and
// back on after; with no interpolated body the frame update touches nothing.
TEST(Physics2DWorldStep, MessageBitsAreRestoredAfterTheStepAndUntouchedByAnIdleFrame)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("box", Vector3f(0.0f, 3.0f, 0.0f));
    scene.AddBody(object);
    scene.AddBox(object, Vector2f(1.0f, 1.0f));
    MessageHandler& handler = Vezod::GameObject::GetMessageHandler();
    const int id = kTransformChanged.messageID;
    ASSERT_TRUE(handler.HasMessageCallback(id, kBoxCollider2DClassID));
    scene.Step();
    EXPECT_TRUE(handler.HasMessageCallback(id, kBoxCollider2DClassID));
    EXPECT_TRUE(handler.HasMessageCallback(id, kRigidbody2DClassID));
    // Turned off by hand, an idle frame update leaves it off.
    handler.SetMessageCallbackEnabled(id, kRigidbody2DClassID, false);
    GetIPhysics2D()->DynamicUpdate();
    EXPECT_FALSE(handler.HasMessageCallback(id, kRigidbody2DClassID));
    handler.SetMessageCallbackEnabled(id, kRigidbody2DClassID, true);
}

TEST(Physics2DWorldStep, InterpolationBlendsTheLastTwoStepsAndExtrapolationRunsAhead)
{
    Physics2DScene scene(0.02f, 100);
    Vezod::GameObject& smooth = scene.MakeObject("smooth", Vector3f(0.0f, 0.0f, 0.0f));
    Vezod::GameObject& ahead = scene.MakeObject("ahead", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D& smoothBody = scene.AddBody(smooth);
    Rigidbody2D& aheadBody = scene.AddBody(ahead);
    for (Rigidbody2D* body : {&smoothBody, &aheadBody})
    {
        body->SetGravityScale(0.0f);
        body->SetSleepMode(kRigidbodySleepMode2DNeverSleep);
        body->GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    }
    smoothBody.SetInterpolation(kRigidbodyInterpolation2DInterpolate);
    aheadBody.SetInterpolation(kRigidbodyInterpolation2DExtrapolate);
    // Frames at 100 per second: every second frame runs no fixed step and
    // lands half way between two steps.
    int halfFrames = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        const int steps = scene.RunFrame();
        const RigidbodyMovementState2D& state = smoothBody.GetMovementState();
        if (steps != 0 || !state.m_InterpolationValid)
            continue;
        ++halfFrames;
        const float elapsed = static_cast<float>(scene.Time().GetCurTime()) - static_cast<float>(scene.Time().GetFixedTime());
        const float t = std::min(1.0f, elapsed / 0.02f);
        const float expected = state.m_PreviousPosition.x * (1.0f - t) + state.m_StepPosition.x * t;
        EXPECT_NEAR(expected, TransformOf2D(smooth).GetPosition().x, 1e-4f) << "frame " << frame;
        const float extrapolated = aheadBody.GetMovementState().m_StepPosition.x + 10.0f * elapsed;
        EXPECT_NEAR(extrapolated, TransformOf2D(ahead).GetPosition().x, 1e-4f) << "frame " << frame;
        // The simulation itself is not moved by the blend.
        EXPECT_NEAR(state.m_StepPosition.x, smoothBody.GetBody()->GetPosition().x, 1e-5f);
    }
    EXPECT_GT(halfFrames, 5);
}
// Bodies heaped at one point pair with every other: two thousand make two
// million contacts. A step makes no more than its bound and logs what it left
// out, once a step; the next steps make at most their own share, and the
// scene of that many contacts unloads.
TEST(Physics2DWorld, AHeapAtOnePointMakesItsContactsWithinTheBoundOfEachStep)
{
    constexpr int kBodies = 2000;
    constexpr int kBound = ContactFilter2D::kMaxContactsPerStep;
    static_assert(kBodies * (kBodies - 1) / 2 > 3 * kBound, "the heap has more pairs than three steps make");
    Physics2DScene scene;
    SetPhysics2DMessageRecording(false);
    std::vector<Rigidbody2D*> bodies;
    for (int i = 0; i < kBodies; ++i)
    {
        Vezod::GameObject& object = scene.MakeObject("grain", Vector3f(0.0f, 0.0f, 0.0f));
        bodies.push_back(&scene.AddBody(object));
        bodies.back()->SetGravityScale(0.0f);
        scene.AddCircle(object, 0.5f);
    }
    const b2World& world = *g_Physics2DState->world;
    {
        LogCapture log;
        scene.Step();
        EXPECT_EQ(kBound, world.GetContactCount());
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(0u, log.Errors()[0].find("Physics2D: one step makes at most 65536 contacts; ")) << log.Errors()[0];
    }
    // Each later step adds at most its bound.
    for (int step = 2; step <= 10; ++step)
    {
        LogCapture log;
        const int before = world.GetContactCount();
        scene.Step();
        EXPECT_LE(world.GetContactCount(), before + kBound) << step;
        EXPECT_LE(log.Errors().size(), 1u) << step;
    }
    for (Rigidbody2D* body : bodies)
    {
        const b2Vec2 p = body->GetBody()->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    SetPhysics2DMessageRecording(true);
}
