// The 2D queries: ray hits against the analytic ray-box and ray-circle
// crossings, casts against the library's time of impact called directly, the
// normals' direction, the start-inside and trigger settings, depth order and
// the overlap forms with their refusals.
#include <gtest/gtest.h>

#include <box2d/b2_time_of_impact.h>

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
constexpr int kAll = -1;
constexpr float kLow = -INFINITY;
constexpr float kHigh = INFINITY;

Vector2f Unit(float x, float y)
{
    const float l = std::sqrt(x * x + y * y);
    return Vector2f(x / l, y / l);
}

// The time of impact of a circle moving from start to end against a fixture,
// straight from the library.
float DirectTimeOfImpact(float radius, const Vector2f& start, const Vector2f& end, const b2Fixture& fixture)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    b2TOIInput input;
    input.proxyA.Set(&circle, 0);
    input.proxyB.Set(fixture.GetShape(), 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.Set(start.x, start.y);
    input.sweepA.c.Set(end.x, end.y);
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    const b2Body& body = *fixture.GetBody();
    input.sweepB.localCenter = body.GetLocalCenter();
    input.sweepB.c0 = input.sweepB.c = body.GetWorldCenter();
    input.sweepB.a0 = input.sweepB.a = body.GetAngle();
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    EXPECT_EQ(b2TOIOutput::e_touching, output.state);
    return output.t;
}
}  // namespace

TEST(Physics2DQueries, RaysMeetBoxesAndCirclesWhereTheAnalyticCrossingsAre)
{
    Physics2DScene scene;
    Vezod::GameObject& boxObject = scene.MakeObject("box", Vector3f(4.0f, 0.0f, 0.0f));
    BoxCollider2D& box = scene.AddBox(boxObject, Vector2f(2.0f, 2.0f));
    Vezod::GameObject& circleObject = scene.MakeObject("circle", Vector3f(0.0f, 6.0f, 0.0f));
    CircleCollider2D& circle = scene.AddCircle(circleObject, 1.5f);
    Physics2DManager& manager = scene.Manager();

    struct Case
    {
        const char* name;
        Vector2f origin;
        Vector2f direction;
        Collider2D* collider;
    };
    const Case cases[] = {
        {"box face", Vector2f(0.0f, 0.0f), Unit(1.0f, 0.2f), &box},
        {"box corner side", Vector2f(0.0f, -3.0f), Unit(1.0f, 0.9f), &box},
        {"circle", Vector2f(0.5f, 0.0f), Unit(0.1f, 1.0f), &circle},
        {"circle grazing", Vector2f(-1.2f, 0.0f), Unit(0.0f, 1.0f), &circle},
    };
    for (const Case& c : cases)
    {
        // The analytic crossing.
        float t = 0.0f;
        Vector2f normal;
        if (c.collider == &box)
        {
            // Slabs of the box [3, 5] x [-1, 1].
            const float tx0 = (3.0f - c.origin.x) / c.direction.x, tx1 = (5.0f - c.origin.x) / c.direction.x;
            const float ty0 = (-1.0f - c.origin.y) / c.direction.y, ty1 = (1.0f - c.origin.y) / c.direction.y;
            const float nearX = std::min(tx0, tx1), nearY = std::min(ty0, ty1);
            t = std::max(nearX, nearY);
            normal = nearX > nearY ? Vector2f(-1.0f, 0.0f) : Vector2f(0.0f, c.direction.y > 0.0f ? -1.0f : 1.0f);
        }
        else
        {
            const Vector2f m(c.origin.x - 0.0f, c.origin.y - 6.0f);
            const float b = m.x * c.direction.x + m.y * c.direction.y;
            const float k = m.x * m.x + m.y * m.y - 1.5f * 1.5f;
            t = -b - std::sqrt(b * b - k);
            normal = Unit(c.origin.x + c.direction.x * t, c.origin.y + c.direction.y * t - 6.0f);
        }
        const float distance = 20.0f;
        RaycastHit2D hits[4];
        ASSERT_EQ(1, manager.Raycast(c.origin, c.direction, distance, kAll, kLow, kHigh, false, hits, 4)) << c.name;
        const RaycastHit2D& hit = hits[0];
        EXPECT_EQ(c.collider, hit.collider) << c.name;
        EXPECT_NEAR(c.origin.x + c.direction.x * t, hit.point.x, 1e-4f) << c.name;
        EXPECT_NEAR(c.origin.y + c.direction.y * t, hit.point.y, 1e-4f) << c.name;
        EXPECT_EQ(hit.point, hit.centroid) << c.name;
        EXPECT_NEAR(normal.x, hit.normal.x, 1e-4f) << c.name;
        EXPECT_NEAR(normal.y, hit.normal.y, 1e-4f) << c.name;
        EXPECT_NEAR(t, hit.distance, 1e-4f) << c.name;
        EXPECT_NEAR(t / distance, hit.fraction, 1e-5f) << c.name;
        // An infinite ray reads its fraction as the distance.
        ASSERT_EQ(1, manager.Raycast(c.origin, c.direction, INFINITY, kAll, kLow, kHigh, false, hits, 4)) << c.name;
        EXPECT_NEAR(t, hits[0].fraction, 2e-3f) << c.name;
    }
    // A line through both reports them nearest first, each once; capacity 0
    // asks nothing.
    dynamic_array<RaycastHit2D> all;
    EXPECT_EQ(2, manager.LinecastAll(Vector2f(4.0f, -3.0f), Vector2f(0.0f, 9.0f), kAll, kLow, kHigh, false, all));
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(&box, all[0].collider);
    EXPECT_EQ(&circle, all[1].collider);
    EXPECT_EQ(0, manager.Linecast(Vector2f(4.0f, -3.0f), Vector2f(0.0f, 9.0f), kAll, kLow, kHigh, false, nullptr, 0));
    // Non-finite ends and a zero direction ask nothing of the library.
    RaycastHit2D hit;
    EXPECT_EQ(0, manager.Linecast(Vector2f(NAN, 0.0f), Vector2f(1.0f, 0.0f), kAll, kLow, kHigh, false, &hit, 1));
    EXPECT_EQ(0, manager.Raycast(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), 10.0f, kAll, kLow, kHigh, false, &hit, 1));
    // A length that is not a number becomes the long ray.
    ASSERT_EQ(1, manager.Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), NAN, kAll, kLow, kHigh, false, &hit, 1));
    EXPECT_EQ(&box, hit.collider);
}

TEST(Physics2DQueries, StartInsideTriggersLayersAndPiecesDecideWhatIsHit)
{
    Physics2DScene scene;
    Vezod::GameObject& wall = scene.MakeObject("wall", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D& box = scene.AddBox(wall, Vector2f(2.0f, 2.0f));
    Vezod::GameObject& gate = scene.MakeObject("gate", Vector3f(5.0f, 0.0f, 0.0f));
    scene.AddBox(gate, Vector2f(1.0f, 4.0f), Vector2f(0.0f, 0.0f), true);
    // An L of several convex pieces.
    Vezod::GameObject& ell = scene.MakeObject("ell", Vector3f(10.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = scene.AddPolygon(ell, {{Vector2f(-1, -2), Vector2f(1, -2), Vector2f(1, -1), Vector2f(0, -1), Vector2f(0, 2), Vector2f(-1, 2)}});
    ASSERT_GT(polygon.GetShapeCount(), 1);
    Physics2DManager& manager = scene.Manager();
    Physics2DSettings& settings = scene.Settings();

    struct Case
    {
        bool startInside;
        bool hitTriggers;
        int expected;  // hits along the line from inside the wall through the L
    };
    for (const Case c : {Case{false, false, 1}, Case{true, false, 2}, Case{true, true, 3}, Case{false, true, 2}})
    {
        settings.SetQueriesStartInColliders(c.startInside);
        settings.SetQueriesHitTriggers(c.hitTriggers);
        dynamic_array<RaycastHit2D> hits;
        manager.LinecastAll(Vector2f(0.0f, 0.0f), Vector2f(12.0f, 0.0f), kAll, kLow, kHigh, false, hits);
        ASSERT_EQ(static_cast<size_t>(c.expected), hits.size()) << c.startInside << c.hitTriggers;
        if (c.startInside)
        {
            EXPECT_EQ(&box, hits[0].collider);
            EXPECT_EQ(0.0f, hits[0].fraction);
            EXPECT_EQ(Vector2f(-1.0f, 0.0f), hits[0].normal);
        }
        // The L is met once, at its nearest crossing (its left face at x 9).
        EXPECT_EQ(&polygon, hits.back().collider);
        EXPECT_NEAR(9.0f, hits.back().point.x, 1e-4f);
        dynamic_array<Collider2D*> inGate;
        EXPECT_EQ(c.hitTriggers ? 1 : 0, manager.OverlapPointAll(Vector2f(5.0f, 1.5f), kAll, kLow, kHigh, inGate));
    }
    // A layer outside the mask is not seen.
    wall.SetLayer(3);
    EXPECT_EQ(nullptr, manager.OverlapPoint(Vector2f(0.0f, 0.0f), ~(1 << 3), kLow, kHigh));
    EXPECT_EQ(&box, manager.OverlapPoint(Vector2f(0.0f, 0.0f), 1 << 3, kLow, kHigh));
}

TEST(Physics2DQueries, OverlapsAnswerTheShallowestColliderAndRefuseBadAreas)
{
    Physics2DScene scene;
    Vezod::GameObject& back = scene.MakeObject("back", Vector3f(0.0f, 0.0f, 5.0f));
    BoxCollider2D& far = scene.AddBox(back, Vector2f(2.0f, 2.0f));
    Vezod::GameObject& front = scene.MakeObject("front", Vector3f(0.5f, 0.0f, -1.0f));
    CircleCollider2D& near = scene.AddCircle(front, 1.0f);
    Physics2DManager& manager = scene.Manager();

    EXPECT_EQ(&near, manager.OverlapPoint(Vector2f(0.2f, 0.0f), kAll, kLow, kHigh));
    EXPECT_EQ(&far, manager.OverlapPoint(Vector2f(0.2f, 0.0f), kAll, 0.0f, kHigh));
    // The ends of the depth range come in either order.
    EXPECT_EQ(&far, manager.OverlapPoint(Vector2f(0.2f, 0.0f), kAll, 10.0f, 0.0f));
    dynamic_array<Collider2D*> found;
    EXPECT_EQ(2, manager.OverlapCircleAll(Vector2f(-1.5f, 0.0f), 1.1f, kAll, kLow, kHigh, found));
    EXPECT_EQ(&near, found[0]);
    EXPECT_EQ(1, manager.OverlapCircleAll(Vector2f(-1.5f, 0.0f), 0.6f, kAll, kLow, kHigh, found));
    EXPECT_EQ(&far, found[0]);
    EXPECT_EQ(0, manager.OverlapCircleAll(Vector2f(-1.5f, 0.0f), 0.4f, kAll, kLow, kHigh, found));
    EXPECT_EQ(&near, manager.OverlapArea(Vector2f(1.2f, 0.5f), Vector2f(1.4f, -0.5f), kAll, kLow, kHigh));
    EXPECT_EQ(2, manager.OverlapAreaAll(Vector2f(-3.0f, -3.0f), Vector2f(3.0f, 3.0f), kAll, kLow, kHigh, found));
    // A rectangle the library would weld into a line, or one with a
    // non-finite corner, answers nothing (and aborts nothing).
    EXPECT_EQ(nullptr, manager.OverlapArea(Vector2f(0.0f, 0.0f), Vector2f(0.001f, 1.0f), kAll, kLow, kHigh));
    EXPECT_EQ(nullptr, manager.OverlapArea(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), kAll, kLow, kHigh));
    EXPECT_EQ(nullptr, manager.OverlapArea(Vector2f(NAN, 0.0f), Vector2f(1.0f, 1.0f), kAll, kLow, kHigh));
    EXPECT_EQ(0, manager.OverlapAreaAll(Vector2f(-INFINITY, 0.0f), Vector2f(1.0f, 1.0f), kAll, kLow, kHigh, found));
    EXPECT_EQ(nullptr, manager.OverlapCircle(Vector2f(0.0f, 0.0f), NAN, kAll, kLow, kHigh));
}

TEST(Physics2DQueries, CastsStopWhereTheTimeOfImpactSaysWithNormalsOutOfTheHitCollider)
{
    Physics2DScene scene;
    Vezod::GameObject& wallObject = scene.MakeObject("wall", Vector3f(4.0f, 0.0f, 0.0f));
    BoxCollider2D& wall = scene.AddBox(wallObject, Vector2f(2.0f, 2.0f));
    Vezod::GameObject& ballObject = scene.MakeObject("ball", Vector3f(0.0f, 5.0f, 0.0f));
    CircleCollider2D& ball = scene.AddCircle(ballObject, 1.0f);
    Physics2DManager& manager = scene.Manager();

    struct Case
    {
        const char* name;
        Vector2f origin;
        Vector2f direction;
        Collider2D* collider;
        Vector2f normal;
    };
    // A circle cast shape against a box puts the box first in the library's
    // contact, against a circle the cast shape first: both normals must still
    // point out of the hit collider.
    const Case cases[] = {
        {"at the box", Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), &wall, Vector2f(-1.0f, 0.0f)},
        {"down on the box", Vector2f(4.0f, 3.2f), Vector2f(0.0f, -1.0f), &wall, Vector2f(0.0f, 1.0f)},
        {"at the ball", Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), &ball, Vector2f(0.0f, -1.0f)},
    };
    for (const Case& c : cases)
    {
        const float radius = 0.5f, distance = 10.0f;
        RaycastHit2D hit;
        ASSERT_EQ(1, manager.CircleCast(c.origin, radius, c.direction, distance, kAll, kLow, kHigh, &hit, 1)) << c.name;
        const Vector2f end(c.origin.x + c.direction.x * distance, c.origin.y + c.direction.y * distance);
        const float t = DirectTimeOfImpact(radius, c.origin, end, *c.collider->GetFixtures()[0]);
        EXPECT_EQ(c.collider, hit.collider) << c.name;
        EXPECT_FLOAT_EQ(t, hit.fraction) << c.name;
        EXPECT_NEAR(t * distance, hit.distance, 1e-4f) << c.name;
        EXPECT_NEAR(c.origin.x + c.direction.x * t * distance, hit.centroid.x, 1e-4f) << c.name;
        EXPECT_NEAR(c.origin.y + c.direction.y * t * distance, hit.centroid.y, 1e-4f) << c.name;
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-4f) << c.name;
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-4f) << c.name;
    }
    // A box of (2, 1) turned by 90 degrees sweeps the footprint of (1, 2).
    RaycastHit2D turned, upright;
    ASSERT_EQ(1, manager.BoxCast(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 1.0f), 90.0f, Vector2f(1.0f, 0.0f), 10.0f, kAll, kLow, kHigh, &turned, 1));
    ASSERT_EQ(1, manager.BoxCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 2.0f), 0.0f, Vector2f(1.0f, 0.0f), 10.0f, kAll, kLow, kHigh, &upright, 1));
    EXPECT_NEAR(upright.fraction, turned.fraction, 1e-5f);
    // The library stops the cores at its target separation, 0.005.
    EXPECT_NEAR(2.5f - 0.005f, upright.centroid.x, 0.002f);
    EXPECT_NEAR(-1.0f, upright.normal.x, 1e-4f);
    // Shapes too small to cast ask nothing.
    RaycastHit2D none;
    EXPECT_EQ(0, manager.CircleCast(Vector2f(0.0f, 0.0f), 0.0001f, Vector2f(1.0f, 0.0f), 10.0f, kAll, kLow, kHigh, &none, 1));
    EXPECT_EQ(0, manager.BoxCast(Vector2f(0.0f, 0.0f), Vector2f(0.0001f, 1.0f), 0.0f, Vector2f(1.0f, 0.0f), 10.0f, kAll, kLow, kHigh, &none, 1));
    // A cast that starts overlapping is answered only with the setting.
    scene.Settings().SetQueriesStartInColliders(false);
    EXPECT_EQ(0, manager.CircleCast(Vector2f(4.0f, 0.0f), 0.5f, Vector2f(1.0f, 0.0f), 1.0f, kAll, kLow, kHigh, &none, 1));
    scene.Settings().SetQueriesStartInColliders(true);
    ASSERT_EQ(1, manager.CircleCast(Vector2f(4.0f, 0.0f), 0.5f, Vector2f(1.0f, 0.0f), 1.0f, kAll, kLow, kHigh, &none, 1));
    EXPECT_EQ(0.0f, none.fraction);
    // Infinite casts read their fractions as distances.
    dynamic_array<RaycastHit2D> all;
    ASSERT_EQ(1, manager.CircleCastAll(Vector2f(0.0f, 0.0f), 0.5f, Vector2f(1.0f, 0.0f), INFINITY, kAll, kLow, kHigh, all));
    EXPECT_NEAR(2.5f, all[0].fraction, 0.02f);
}

TEST(Physics2DQueries, TheThreeDimensionalRayFindsTheNearestDepthFirstEitherWay)
{
    Physics2DScene scene;
    Vezod::GameObject& near = scene.MakeObject("near", Vector3f(0.0f, 0.0f, 1.0f));
    BoxCollider2D& nearBox = scene.AddBox(near, Vector2f(2.0f, 2.0f));
    Vezod::GameObject& far = scene.MakeObject("far", Vector3f(0.0f, 0.0f, 4.0f));
    BoxCollider2D& farBox = scene.AddBox(far, Vector2f(4.0f, 2.0f));
    // Beside the ray's footprint at its depth: crossed in 2D, missed in 3D.
    Vezod::GameObject& aside = scene.MakeObject("aside", Vector3f(3.0f, 0.0f, 2.0f));
    scene.AddBox(aside, Vector2f(1.0f, 1.0f));
    Physics2DManager& manager = scene.Manager();

    dynamic_array<RaycastHit2D> hits;
    const Vector3f direction(0.2f, 0.0f, 1.0f);
    ASSERT_EQ(2, manager.GetRayIntersectionAll(Vector3f(0.0f, 0.0f, -2.0f), direction, 20.0f, kAll, hits));
    EXPECT_EQ(&nearBox, hits[0].collider);
    EXPECT_EQ(&farBox, hits[1].collider);
    const float length = std::sqrt(0.2f * 0.2f + 1.0f);
    EXPECT_NEAR(3.0f * length / 20.0f, hits[0].fraction, 1e-5f);
    EXPECT_NEAR(0.6f, hits[0].point.x, 1e-5f);
    // From the other side the far one comes first.
    ASSERT_EQ(2, manager.GetRayIntersectionAll(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), INFINITY, kAll, hits));
    EXPECT_EQ(&farBox, hits[0].collider);
    EXPECT_NEAR(6.0f, hits[0].distance, 1e-4f);
    // A ray that does not move along z meets nothing.
    EXPECT_EQ(0, manager.GetRayIntersectionAll(Vector3f(-5.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f), 20.0f, kAll, hits));
    // The camera's slot: the first hit, and the object that owns it.
    RaycastHit2D hit;
    ASSERT_TRUE(GetIPhysics2D()->Raycast(Ray(Vector3f(0.0f, 0.0f, -2.0f), Vector3f(0.0f, 0.0f, 1.0f)), 100.0f, kAll, hit));
    EXPECT_EQ(&nearBox, hit.collider);
    EXPECT_EQ(&near, GetIPhysics2D()->GetGameObjectForRaycastHit(hit));
    Rigidbody2D& body = scene.AddBody(far);
    body.SetGravityScale(0.0f);
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(0.0f, 0.0f, 6.0f), &far);
    scene.AddCircle(child, 0.5f);
    ASSERT_EQ(3, manager.GetRayIntersectionAll(Vector3f(0.0f, 0.0f, -2.0f), Vector3f(0.0f, 0.0f, 1.0f), 100.0f, kAll, hits));
    EXPECT_EQ(&far, GetIPhysics2D()->GetGameObjectForRaycastHit(hits[2]));
}
