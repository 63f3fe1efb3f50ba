// The edge collider: the weld of its mapped points, the error states, heap
// scratch for long strips, edges that hold bodies and stop rays from both
// sides, bodies crossing a long chain as smoothly as on the library's own
// chain, and chain ends that collide.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
int ChainChildren(const EdgeCollider2D& edge)
{
    if (edge.GetShapeCount() != 1)
        return -1;
    return edge.GetFixtures()[0]->GetShape()->GetChildCount();
}

// A copy of one of our bodies in a plain world: the same pose, velocity,
// damping, mass data and fixture.
b2Body* PlainCopy(b2World& world, const b2Body& ours)
{
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position = ours.GetPosition();
    definition.angle = ours.GetAngle();
    definition.linearVelocity = ours.GetLinearVelocity();
    definition.angularVelocity = ours.GetAngularVelocity();
    definition.linearDamping = ours.GetLinearDamping();
    definition.angularDamping = ours.GetAngularDamping();
    b2Body* body = world.CreateBody(&definition);
    const b2Fixture& source = *ours.GetFixtureList();
    b2FixtureDef fixture;
    fixture.shape = source.GetShape();
    fixture.density = source.GetDensity();
    fixture.friction = source.GetFriction();
    fixture.restitution = source.GetRestitution();
    fixture.restitutionThreshold = source.GetRestitutionThreshold();
    body->CreateFixture(&fixture);
    b2MassData mass;
    ours.GetMassData(&mass);
    body->SetMassData(&mass);
    return body;
}
}  // namespace

TEST(Physics2DEdge, MappedPointsAreWeldedAndTooFewGiveNoShape)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        float scaleX;
        int children;  // -1: no fixture
    };
    std::vector<Vector2f> strip;
    for (int i = 0; i < 300; ++i)
        strip.push_back(Vector2f(0.1f * i, std::sin(0.1f * i)));
    const Case cases[] = {
        {"weld drops the near second point", {Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(1, 0)}, 1.0f, 1},
        {"a strip may come back", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 0)}, 1.0f, 2},
        {"two identical points", {Vector2f(2, 2), Vector2f(2, 2)}, 1.0f, -1},
        {"a stored point that is not finite", {Vector2f(0, 0), Vector2f(NAN, 1), Vector2f(1, 0)}, 1.0f, 1},
        {"300 points through heap scratch", strip, 1.0f, 299},
        {"no width on x", {Vector2f(-1, 0), Vector2f(0, 0), Vector2f(1, 0)}, 0.0f, -1},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("edge", Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf2D(object).SetLocalScale(Vector3f(c.scaleX, 1.0f, 1.0f));
        EdgeCollider2D& edge = scene.AddEdge(object, c.points);
        EXPECT_EQ(static_cast<int>(c.points.size()), edge.GetPointCount()) << c.name;
        EXPECT_EQ(c.children, ChainChildren(edge)) << c.name;
        EXPECT_EQ(c.children < 0 ? Collider2D::kErrorNoShape : Collider2D::kErrorNone, edge.GetErrorState()) << c.name;
    }
}

TEST(Physics2DEdge, SetPointsNeedsTwoAndResetGivesTheDefaultPair)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("edge", Vector3f(1.0f, 0.0f, 0.0f));
    EdgeCollider2D& edge = scene.AddEdge(object, {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2)});
    b2Fixture* fixture = edge.GetFixtures()[0];
    const Vector2f one(5.0f, 5.0f);
    EXPECT_FALSE(edge.SetPoints(&one, 1));
    EXPECT_EQ(3, edge.GetPointCount());
    EXPECT_EQ(fixture, edge.GetFixtures()[0]);
    EXPECT_EQ(2, edge.GetEdgeCount());
    edge.Reset();
    ASSERT_EQ(2, edge.GetPointCount());
    EXPECT_EQ(Vector2f(-0.5f, 0.0f), edge.GetPoints()[0]);
    EXPECT_EQ(Vector2f(0.5f, 0.0f), edge.GetPoints()[1]);
    // The chain's points are in body space: the ground body sits at the origin.
    const b2ChainShape& chain = *static_cast<const b2ChainShape*>(fixture->GetShape());
    EXPECT_EQ(b2Vec2(1.0f, 0.0f), chain.m_vertices[0]);
    EXPECT_EQ(b2Vec2(3.0f, 2.0f), chain.m_vertices[2]);
    EXPECT_EQ(GetPhysics2DPolygonRadius(), chain.m_radius);
}

TEST(Physics2DEdge, AnEdgeHoldsBodiesAndStopsRaysFromBothSides)
{
    for (const float side : {1.0f, -1.0f})
    {
        Physics2DScene scene;
        scene.Settings().SetGravity(Vector2f(0.0f, -10.0f * side));
        Vezod::GameObject& ground = scene.MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
        // Left to right: the library's own chain would meet only what comes
        // from below.
        EdgeCollider2D& edge = scene.AddEdge(ground, {Vector2f(-5, 0), Vector2f(0, 0), Vector2f(5, 0)});
        Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0.0f, 2.0f * side, 0.0f));
        scene.AddBody(crate);
        scene.AddBox(crate, Vector2f(1.0f, 1.0f));
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(3.0f, 2.0f * side, 0.0f));
        scene.AddBody(ball);
        scene.AddCircle(ball, 0.5f);
        for (int step = 0; step < 100; ++step)
            scene.Step();
        EXPECT_NEAR(0.5f * side, TransformOf2D(crate).GetPosition().y, 0.03f) << side;
        EXPECT_NEAR(0.5f * side, TransformOf2D(ball).GetPosition().y, 0.03f) << side;
        RaycastHit2D hit;
        ASSERT_EQ(1, scene.Manager().Raycast(Vector2f(-2.0f, 3.0f * side), Vector2f(0.0f, -side), 10.0f, -1, -INFINITY, INFINITY, false, &hit, 1)) << side;
        EXPECT_EQ(&edge, hit.collider);
        EXPECT_NEAR(0.0f, hit.point.y, 1e-5f);
        EXPECT_NEAR(side, hit.normal.y, 1e-5f);
        RaycastHit2D cast;
        ASSERT_EQ(1, scene.Manager().CircleCast(Vector2f(-2.0f, 3.0f * side), 0.5f, Vector2f(0.0f, -side), 10.0f, -1, -INFINITY, INFINITY, &cast, 1)) << side;
        EXPECT_NEAR(side, cast.normal.y, 1e-4f) << side;
    }
}

// A circle rolling and a box sliding at 6 m/s land on a flat chain of 200
// pieces and cross it step for step as on the library's own chain. Our contacts replace the
// library's chain contacts in the whole process, so the plain world is built
// from what the library's chain hands its contacts: one-sided edges with their
// neighbours' vertices, here facing up. Our chain runs either way; a body on
// top of a left-to-right chain meets the side the library leaves open.
TEST(Physics2DEdge, BodiesCrossALongChainAsOnThePlainLibrarysChain)
{
    constexpr int kPieces = 200;
    constexpr float kPiece = 0.25f;
    std::vector<Vector2f> points;
    for (int i = 0; i <= kPieces; ++i)
        points.push_back(Vector2f(-25.0f + kPiece * i, 0.0f));
    struct Case
    {
        const char* name;
        bool box;
        bool leftToRight;
    };
    const Case cases[] = {{"circle, chain left to right", false, true},
                          {"circle, chain right to left", false, false},
                          {"box, chain left to right", true, true},
                          {"box, chain right to left", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DScene scene;
        Vezod::GameObject& ground = scene.MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
        std::vector<Vector2f> ordered = points;
        if (!c.leftToRight)
            ordered.assign(points.rbegin(), points.rend());
        EdgeCollider2D& edge = scene.AddEdge(ground, ordered);
        ASSERT_EQ(kPieces, ChainChildren(edge));
        const b2Fixture& chain = *edge.GetFixtures()[0];
        const float skin = chain.GetShape()->m_radius;
        // Half a metre above the chain, 20 m before its end: it lands at
        // speed, sinks into the chain's skin and is carried along it.
        const float height = c.box ? 0.25f + 0.01f : 0.5f;
        Vezod::GameObject& mover = scene.MakeObject("mover", Vector3f(-20.0f, height + skin + 0.5f, 0.0f));
        Rigidbody2D& body = scene.AddBody(mover);
        if (c.box)
            scene.AddBox(mover, Vector2f(1.0f, 0.5f));
        else
            scene.AddCircle(mover, 0.5f);
        body.SetVelocity(Vector2f(6.0f, 0.0f));
        // The circle already rolls, and nothing damps its turning: it keeps
        // its speed on smooth ground.
        if (!c.box)
        {
            body.SetAngularDrag(0.0f);
            body.SetAngularVelocity(-6.0f / 0.5f * 57.29578f);
        }
        const b2Body& ours = *body.GetBody();

        const Vector2f gravity = scene.Settings().GetGravity();
        b2World world(b2Vec2(gravity.x, gravity.y));
        b2BodyDef groundDefinition;
        b2Body* plainGround = world.CreateBody(&groundDefinition);
        // One piece per child of ours, in the same order (the solver's order
        // of contacts), each running right to left so that it faces up, with
        // the points beside it as neighbours; the chain's ends have none.
        for (int child = 0; child < kPieces; ++child)
        {
            const int a = c.leftToRight ? child : kPieces - child;
            const int b = c.leftToRight ? child + 1 : kPieces - child - 1;
            const int right = std::max(a, b), left = std::min(a, b);
            const b2Vec2 v1(points[right].x, 0.0f), v2(points[left].x, 0.0f);
            const b2Vec2 v0 = right < kPieces ? b2Vec2(points[right + 1].x, 0.0f) : v1;
            const b2Vec2 v3 = left > 0 ? b2Vec2(points[left - 1].x, 0.0f) : v2;
            b2EdgeShape piece;
            piece.SetOneSided(v0, v1, v2, v3);
            piece.m_radius = skin;
            b2FixtureDef fixture;
            fixture.shape = &piece;
            fixture.friction = chain.GetFriction();
            fixture.restitution = chain.GetRestitution();
            fixture.restitutionThreshold = chain.GetRestitutionThreshold();
            plainGround->CreateFixture(&fixture);
        }
        b2Body* plain = PlainCopy(world, ours);

        float lowest = INFINITY, highest = -INFINITY;
        for (int step = 1; step <= 250; ++step)
        {
            scene.Step();
            world.Step(0.02f, 8, 3);
            // The same floats: the same contacts solved in the same order.
            ASSERT_EQ(plain->GetPosition().x, ours.GetPosition().x) << "step " << step;
            ASSERT_EQ(plain->GetPosition().y, ours.GetPosition().y) << "step " << step;
            ASSERT_EQ(plain->GetLinearVelocity().x, ours.GetLinearVelocity().x) << "step " << step;
            ASSERT_EQ(plain->GetLinearVelocity().y, ours.GetLinearVelocity().y) << "step " << step;
            ASSERT_EQ(plain->GetAngle(), ours.GetAngle()) << "step " << step;
            // Landed by then: from here on it only crosses vertices.
            if (step > 60)
            {
                lowest = std::min(lowest, ours.GetPosition().y);
                highest = std::max(highest, ours.GetPosition().y);
            }
        }
        // Smooth: no hop at any of the vertices crossed. The circle rolls on at
        // its speed; the box has slid to a stop under its friction.
        EXPECT_LT(highest - lowest, 0.005f);
        EXPECT_NEAR(height + skin, lowest, 0.01f);
        if (c.box)
            EXPECT_NEAR(0.0f, ours.GetLinearVelocity().x, 1e-3f);
        else
            EXPECT_NEAR(6.0f, ours.GetLinearVelocity().x, 0.02f);
    }
}

// A chain's ends have no neighbour to hand a body to: a ball coming down just
// past the last point meets that point and is pushed off outwards, from
// either side of the chain, as by a single edge's end.
TEST(Physics2DEdge, TheEndsOfAChainMeetBodiesFromOutside)
{
    for (const float side : {1.0f, -1.0f})
    {
        Physics2DScene scene;
        scene.Settings().SetGravity(Vector2f(0.0f, -10.0f * side));
        Vezod::GameObject& ground = scene.MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
        scene.AddEdge(ground, {Vector2f(-5, 0), Vector2f(0, 0), Vector2f(5, 0)});
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(5.3f, 2.0f * side, 0.0f));
        Rigidbody2D& body = scene.AddBody(ball);
        scene.AddCircle(ball, 0.5f);
        float pushed = 0.0f;
        for (int step = 0; step < 100; ++step)
        {
            scene.Step();
            pushed = std::max(pushed, body.GetVelocity().x);
        }
        EXPECT_GT(pushed, 0.5f) << side;
        EXPECT_GT(TransformOf2D(ball).GetPosition().x, 5.5f) << side;
    }
}
