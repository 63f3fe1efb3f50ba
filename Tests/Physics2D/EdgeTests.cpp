// The edge collider: the weld of its mapped points, the error states, heap
// scratch for long strips, and edges that hold bodies and stop rays from both
// sides.
#include <gtest/gtest.h>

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
