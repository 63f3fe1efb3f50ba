// Scene queries: ray, capsule and sphere queries against analytic answers, the
// cast filter (layers, triggers, the swept body, ignored pairs), start
// overlaps, multi-result lists past the touch buffer, refused input, the hit
// sets against Bullet's own world queries, and the batched raycast interface.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysXRaycast.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kQueryUnbounded = std::numeric_limits<float>::infinity();
constexpr float kQueryNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kQueryAllLayers = -1;

void ExpectQueryNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

Collider& QueryBoxAt(PhysicsScene& scene, const Vector3f& position, const Vector3f& size, bool trigger = false, int layer = 0)
{
    Vezod::GameObject& object = scene.MakeObject("box", position);
    object.SetLayer(layer);
    return scene.AddBoxCollider(object, size, Vector3f(0, 0, 0), trigger);
}

std::vector<const Collider*> QueryCollidersOf(const std::vector<RaycastHit>& hits)
{
    std::vector<const Collider*> colliders;
    for (const RaycastHit& hit : hits)
        colliders.push_back(hit.collider);
    return colliders;
}
}  // namespace

// Distances and normals of rays on the three primitives, against the
// analytic answers; the triangle index of a primitive hit is none.
TEST(SceneQueries, RaysHitPrimitivesWhereTheGeometrySays)
{
    PhysicsScene scene;
    Collider& box = QueryBoxAt(scene, Vector3f(0, 0, 10), Vector3f(2, 2, 2));
    Vezod::GameObject& ballObject = scene.MakeObject("ball", Vector3f(10, 0, 0));
    Collider& ball = scene.AddSphereCollider(ballObject, 1.5f);
    Vezod::GameObject& pillObject = scene.MakeObject("pill", Vector3f(0, -10, 0));
    Collider& pill = scene.AddCapsuleCollider(pillObject, 0.5f, 3.0f, 0);  // along x

    struct Case
    {
        Vector3f origin, direction;
        const Collider* collider;
        float distance;
        Vector3f normal;
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), &box, 9.0f, Vector3f(0, 0, -1)},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), &ball, 8.5f, Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, -1, 0), &pill, 9.5f, Vector3f(0, 1, 0)},
        // The capsule's cap: a ray towards the centre of the hemisphere about
        // (1, -10, 0) from beyond the cylinder's end.
        {Vector3f(1.0f + 10.5f * diagonal, -10.0f + 10.5f * diagonal, 0), Vector3f(-diagonal, -diagonal, 0), &pill, 10.0f,
         Vector3f(diagonal, diagonal, 0)},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        Ray ray(c.origin, c.direction);
        ASSERT_TRUE(scene.Manager().Raycast(ray, kQueryUnbounded, hit, kQueryAllLayers, 0));
        EXPECT_EQ(c.collider, hit.collider);
        EXPECT_NEAR(c.distance, hit.distance, 1e-5f);
        ExpectQueryNear(c.normal, hit.normal, 1e-5f);
        ExpectQueryNear(c.origin + c.direction * c.distance, hit.point, 1e-4f);
        EXPECT_EQ(0xFFFFFFFFu, hit.triangleIndex);
        EXPECT_TRUE(scene.Manager().RaycastTest(ray, kQueryUnbounded, kQueryAllLayers, 0));
        // Just short of the surface: nothing.
        EXPECT_FALSE(scene.Manager().RaycastTest(ray, c.distance - 1e-3f, kQueryAllLayers, 0));
    }
}

// The filter: the layer bit of the mask, the trigger choice and the manager's
// default for it, and a mask of 0.
TEST(SceneQueries, LayersAndTriggerChoicesFilterHits)
{
    PhysicsScene scene;
    Collider& gate = QueryBoxAt(scene, Vector3f(0, 0, 5), Vector3f(4, 4, 0.2f), true);
    Collider& wall = QueryBoxAt(scene, Vector3f(0, 0, 10), Vector3f(4, 4, 0.2f), false, 8);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));

    struct Case
    {
        int mask, triggers;
        bool managerHitsTriggers;
        const Collider* first;
    };
    const Case cases[] = {
        {kQueryAllLayers, kQueryTriggersDefault, true, &gate},
        {kQueryAllLayers, kQueryTriggersDefault, false, &wall},
        {kQueryAllLayers, kQueryTriggersIgnored, true, &wall},
        {kQueryAllLayers, kQueryTriggersHit, false, &gate},
        {1 << 8, kQueryTriggersHit, true, &wall},   // the gate is on layer 0
        {~(1 << 8), kQueryTriggersIgnored, true, nullptr},
        {0, kQueryTriggersHit, true, nullptr},
        {kQueryAllLayers, 3, false, &wall},  // outside the enumeration: the manager's default
        {kQueryAllLayers, -1, true, &gate},
    };
    for (const Case& c : cases)
    {
        scene.Manager().SetQueriesHitTriggers(c.managerHitsTriggers);
        RaycastHit hit;
        const bool found = scene.Manager().Raycast(ray, 100.0f, hit, c.mask, c.triggers);
        EXPECT_EQ(c.first != nullptr, found) << c.mask << " " << c.triggers;
        if (found)
        {
            EXPECT_EQ(c.first, hit.collider);
        }
        const size_t expected = c.first == nullptr ? 0 : (c.first == &gate ? 2 : 1);
        EXPECT_EQ(expected, scene.Manager().RaycastAll(ray, 100.0f, c.mask, c.triggers).size());
    }
    scene.Manager().SetQueriesHitTriggers(true);
}

// A ray from inside a collider does not report it (distance 0 fails the
// post-filter); a capsule sweep that starts overlapping is reported at
// distance 0 by the multi-result cast only.
TEST(SceneQueries, StartingInsideFollowsThePostFilter)
{
    PhysicsScene scene;
    Collider& around = QueryBoxAt(scene, Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    Collider& ahead = QueryBoxAt(scene, Vector3f(0, 0, 10), Vector3f(2, 2, 2));
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    RaycastHit hit;
    ASSERT_TRUE(scene.Manager().Raycast(ray, kQueryUnbounded, hit, kQueryAllLayers, 0));
    EXPECT_EQ(&ahead, hit.collider);
    EXPECT_EQ(std::vector<const Collider*>{&ahead}, QueryCollidersOf(scene.Manager().RaycastAll(ray, kQueryUnbounded, kQueryAllLayers, 0)));

    const Vector3f p1(0, -0.5f, 0), p2(0, 0.5f, 0), down(0, 0, 1);
    ASSERT_TRUE(scene.Manager().CapsuleCast(p1, p2, 0.25f, down, 100.0f, hit, kQueryAllLayers, 0));
    EXPECT_EQ(&ahead, hit.collider);
    EXPECT_NEAR(8.75f, hit.distance, 1e-3f);
    std::vector<RaycastHit> all = scene.Manager().CapsuleCastAll(p1, p2, 0.25f, down, 100.0f, kQueryAllLayers, 0);
    std::sort(all.begin(), all.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(&around, all[0].collider);
    EXPECT_EQ(0.0f, all[0].distance);
    ExpectQueryNear(-down, all[0].normal, 0.0f);
    EXPECT_EQ(0.0f, all[0].barycentric[0]);
    EXPECT_EQ(&ahead, all[1].collider);
    // An unbounded sweep distance is kept as it is and still finds the box.
    EXPECT_TRUE(scene.Manager().CapsuleCast(p1, p2, 0.25f, down, kQueryUnbounded, hit, kQueryAllLayers, 0));
}

// Capsule sweeps against the analytic contact distances: a capsule falling
// onto a box, and one moving sideways onto a sphere.
TEST(SceneQueries, CapsuleSweepsStopAtContact)
{
    PhysicsScene scene;
    Collider& floor = QueryBoxAt(scene, Vector3f(0, -1, 0), Vector3f(20, 2, 20));
    Vezod::GameObject& ballObject = scene.MakeObject("ball", Vector3f(10, 3, 0));
    Collider& ball = scene.AddSphereCollider(ballObject, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(scene.Manager().CapsuleCast(Vector3f(0, 2, 0), Vector3f(0, 3, 0), 0.5f, Vector3f(0, -1, 0), 10.0f, hit, kQueryAllLayers, 0));
    EXPECT_EQ(&floor, hit.collider);
    EXPECT_NEAR(1.5f, hit.distance, 1e-4f);
    ExpectQueryNear(Vector3f(0, 1, 0), hit.normal, 1e-4f);
    ASSERT_TRUE(scene.Manager().CapsuleCast(Vector3f(0, 3, 0), Vector3f(0, 3, 0), 0.5f, Vector3f(1, 0, 0), 20.0f, hit, kQueryAllLayers, 0));
    EXPECT_EQ(&ball, hit.collider);
    EXPECT_NEAR(8.5f, hit.distance, 1e-4f);
    ExpectQueryNear(Vector3f(-1, 0, 0), hit.normal, 1e-3f);
    ExpectQueryNear(Vector3f(9, 3, 0), hit.point, 1e-3f);
}

// The capsule between two points against GLM's shortest-arc rotation of x.
TEST(SceneQueries, CapsulePlacementTurnsXOntoTheAxis)
{
    const Vector3f pairs[][2] = {
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0)}, {Vector3f(1, 2, 3), Vector3f(4, -1, 7)}, {Vector3f(0, 0, 0), Vector3f(-3, 0, 0)},
        {Vector3f(5, 5, 5), Vector3f(5, 5, 5)},
    };
    for (const auto& pair : pairs)
    {
        physx::PxCapsuleGeometry capsule;
        physx::PxTransform pose;
        ToPxCapsule(pair[0], pair[1], 0.7f, capsule, pose);
        const Vector3f d = pair[1] - pair[0];
        EXPECT_EQ(0.7f, capsule.radius);
        EXPECT_NEAR(0.5f * Magnitude(d), capsule.halfHeight, 1e-6f);
        ExpectQueryNear((pair[0] + pair[1]) * 0.5f, Vector3f(pose.p.x, pose.p.y, pose.p.z), 1e-6f);
        const float length = Magnitude(d);
        if (length + d.x < 0.0001f)
        {
            EXPECT_EQ(1.0f, pose.q.z);
            EXPECT_EQ(0.0f, pose.q.w);
            continue;
        }
        const glm::vec3 axis = glm::normalize(glm::vec3(d.x, d.y, d.z));
        const glm::quat expected =
            glm::angleAxis(std::acos(glm::dot(glm::vec3(1, 0, 0), axis)), glm::normalize(glm::cross(glm::vec3(1, 0, 0), axis)));
        EXPECT_NEAR(expected.x, pose.q.x, 1e-5f);
        EXPECT_NEAR(expected.y, pose.q.y, 1e-5f);
        EXPECT_NEAR(expected.z, pose.q.z, 1e-5f);
        EXPECT_NEAR(expected.w, pose.q.w, 1e-5f);
    }
}

// More hits than the 128-entry touch buffer all arrive; the list is the
// kit's order, not sorted by distance, and the overlap list is as long as the
// number of colliders overlapping.
TEST(SceneQueries, MultiResultListsGrowPastTheTouchBuffer)
{
    PhysicsScene scene;
    std::set<const Collider*> expected;
    for (int i = 0; i < 300; ++i)
        expected.insert(&QueryBoxAt(scene, Vector3f(0, 0, 2.0f + static_cast<float>(299 - i)), Vector3f(1, 1, 0.5f)));
    const std::vector<RaycastHit>& hits = scene.Manager().RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kQueryUnbounded, kQueryAllLayers, 0);
    ASSERT_EQ(300u, hits.size());
    const std::vector<const Collider*> colliders = QueryCollidersOf(hits);
    EXPECT_EQ(expected, std::set<const Collider*>(colliders.begin(), colliders.end()));
    const std::vector<Collider*>& overlapping = scene.Manager().OverlapSphere(Vector3f(0, 0, 100), 10.0f, kQueryAllLayers, 0);
    EXPECT_EQ(21u, overlapping.size());
    EXPECT_TRUE(scene.Manager().SphereTest(Vector3f(0, 0, 100), 0.1f, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().SphereTest(Vector3f(5, 0, 100), 0.1f, kQueryAllLayers, 0));
    EXPECT_TRUE(scene.Manager().CapsuleTest(Vector3f(-5, 0, 50), Vector3f(5, 0, 50), 0.3f, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().CapsuleTest(Vector3f(-5, 3, 50), Vector3f(5, 3, 50), 0.3f, kQueryAllLayers, 0));
}

// Non-finite origins, directions and distances, negative distances and radii
// find nothing and change nothing.
TEST(SceneQueries, NonFiniteInputFindsNothing)
{
    PhysicsScene scene;
    QueryBoxAt(scene, Vector3f(0, 0, 5), Vector3f(2, 2, 2));
    const Vector3f forward(0, 0, 1), bad(kQueryNaN, 0, 0), far(kQueryUnbounded, 0, 0);
    RaycastHit hit;
    hit.distance = 42.0f;
    const Ray rays[] = {Ray(bad, forward), Ray(far, forward), Ray(Vector3f(0, 0, 0), bad)};
    for (const Ray& ray : rays)
    {
        EXPECT_FALSE(scene.Manager().Raycast(ray, 10.0f, hit, kQueryAllLayers, 0));
        EXPECT_FALSE(scene.Manager().RaycastTest(ray, 10.0f, kQueryAllLayers, 0));
        EXPECT_TRUE(scene.Manager().RaycastAll(ray, 10.0f, kQueryAllLayers, 0).empty());
    }
    const Ray good(Vector3f(0, 0, 0), forward);
    EXPECT_FALSE(scene.Manager().Raycast(good, kQueryNaN, hit, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().Raycast(good, -1.0f, hit, kQueryAllLayers, 0));
    EXPECT_EQ(42.0f, hit.distance);
    EXPECT_FALSE(scene.Manager().CapsuleCast(bad, Vector3f(0, 1, 0), 0.5f, forward, 10.0f, hit, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.5f, bad, 10.0f, hit, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), kQueryNaN, forward, 10.0f, hit, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().SphereTest(Vector3f(0, 0, 5), -1.0f, kQueryAllLayers, 0));
    EXPECT_TRUE(scene.Manager().OverlapSphere(bad, 1.0f, kQueryAllLayers, 0).empty());
    EXPECT_EQ(42.0f, hit.distance);
}

// The rigid-body sweeps: never the body's own colliders nor a collider its
// collider ignores; the body's layer row is the mask, and a layer past 31
// tests all layers.
TEST(SceneQueries, RigidbodySweepsSkipTheBodyAndIgnoredPairs)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("mover", Vector3f(0, 0, 0));
    body.SetUseGravity(false);
    Collider& own = scene.AddBoxCollider(body.GetGameObject(), Vector3f(1, 1, 1));
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(0, 0, 3), &body.GetGameObject());
    Collider& childBall = scene.AddSphereCollider(child, 0.5f);
    Collider& near = QueryBoxAt(scene, Vector3f(0, 0, 6), Vector3f(2, 2, 0.5f), false, 9);
    Collider& far = QueryBoxAt(scene, Vector3f(0, 0, 10), Vector3f(2, 2, 0.5f));
    RaycastHit hit;
    ASSERT_TRUE(scene.Manager().SweepRigidbodyTest(body.GetActor(), Vector3f(0, 0, 1), 100.0f, hit, 0, 0));
    EXPECT_EQ(&near, hit.collider);
    EXPECT_NEAR(2.25f, hit.distance, 1e-3f);  // the child's sphere reaches it first
    std::set<const Collider*> all;
    for (const RaycastHit& h : scene.Manager().SweepRigidbodyTestAll(body.GetActor(), Vector3f(0, 0, 1), 100.0f, 0, 0))
        all.insert(h.collider);
    EXPECT_EQ((std::set<const Collider*>{&near, &far}), all);

    scene.Manager().IgnoreCollision(0, 9, true);
    ASSERT_TRUE(scene.Manager().SweepRigidbodyTest(body.GetActor(), Vector3f(0, 0, 1), 100.0f, hit, 0, 0));
    EXPECT_EQ(&far, hit.collider);
    ASSERT_TRUE(scene.Manager().SweepRigidbodyTest(body.GetActor(), Vector3f(0, 0, 1), 100.0f, hit, 40, 0));
    EXPECT_EQ(&near, hit.collider);
    scene.Manager().IgnoreCollision(0, 9, false);
    // An ignored pair counts only for its two colliders: the box's sweep passes
    // the near wall, the child's sphere does not.
    scene.Manager().IgnoreCollision(own, near, true);
    ASSERT_TRUE(scene.Manager().SweepRigidbodyTest(body.GetActor(), Vector3f(0, 0, 1), 100.0f, hit, 0, 0));
    EXPECT_EQ(&near, hit.collider);
    scene.Manager().IgnoreCollision(childBall, near, true);
    ASSERT_TRUE(scene.Manager().SweepRigidbodyTest(body.GetActor(), Vector3f(0, 0, 1), 100.0f, hit, 0, 0));
    EXPECT_EQ(&far, hit.collider);
    EXPECT_FALSE(scene.Manager().SweepRigidbodyTest(nullptr, Vector3f(0, 0, 1), 100.0f, hit, 0, 0));
    EXPECT_TRUE(scene.Manager().SweepRigidbodyTestAll(nullptr, Vector3f(0, 0, 1), 100.0f, 0, 0).empty());
}

// On a scene of mixed shapes, the set of colliders each ray and each capsule
// sweep reports is the set Bullet's own world queries report for the same
// shapes.
TEST(SceneQueries, HitSetsMatchBulletsWorldQueries)
{
    PhysicsScene scene;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f position(next() * 40.0f - 20.0f, next() * 40.0f - 20.0f, next() * 40.0f - 20.0f);
        Vezod::GameObject& object = scene.MakeObject("shape", position);
        const float size = 0.5f + next() * 2.0f;
        btCollisionShape* shape = nullptr;
        switch (i % 3)
        {
            case 0:
                scene.AddBoxCollider(object, Vector3f(size, size, size));
                shape = new btBoxShape(btVector3(size * 0.5f, size * 0.5f, size * 0.5f));
                break;
            case 1:
                scene.AddSphereCollider(object, size * 0.5f);
                shape = new btSphereShape(size * 0.5f);
                break;
            default:
                scene.AddCapsuleCollider(object, size * 0.25f, size * 2.0f, 0);
                shape = new btCapsuleShapeX(size * 0.25f, size * 1.5f);
                break;
        }
        shape->setUserIndex(i);
        shapes.emplace_back(shape);
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
        objects.back()->setUserIndex(object.GetInstanceID());
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    int rayHits = 0, sweepHits = 0;
    for (int r = 0; r < 100; ++r)
    {
        const Vector3f from(next() * 60.0f - 30.0f, next() * 60.0f - 30.0f, -30.0f);
        const Vector3f to(next() * 60.0f - 30.0f, next() * 60.0f - 30.0f, 30.0f);
        const Vector3f d = to - from;
        const float length = Magnitude(d);
        std::set<int> ours, theirs;
        for (const RaycastHit& hit : scene.Manager().RaycastAll(Ray(from, d / length), length, kQueryAllLayers, 0))
            ours.insert(hit.collider->GetGameObject().GetInstanceID());
        btCollisionWorld::AllHitsRayResultCallback all(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        world.rayTest(all.m_rayFromWorld, all.m_rayToWorld, all);
        for (int i = 0; i < all.m_collisionObjects.size(); ++i)
            theirs.insert(all.m_collisionObjects[i]->getUserIndex());
        EXPECT_EQ(theirs, ours) << "ray " << r;
        rayHits += static_cast<int>(ours.size());

        // A capsule sweep: the closest hit of each.
        const Vector3f p1 = from - Vector3f(0.5f, 0, 0), p2 = from + Vector3f(0.5f, 0, 0);
        RaycastHit hit;
        const bool found = scene.Manager().CapsuleCast(p1, p2, 0.4f, d / length, length, hit, kQueryAllLayers, 0);
        btCapsuleShapeX cast(0.4f, 1.0f);
        btCollisionWorld::ClosestConvexResultCallback closest(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        world.convexSweepTest(&cast, btTransform(btQuaternion::getIdentity(), closest.m_convexFromWorld),
                              btTransform(btQuaternion::getIdentity(), closest.m_convexToWorld), closest);
        EXPECT_EQ(closest.hasHit(), found) << "sweep " << r;
        if (found && closest.hasHit())
        {
            EXPECT_EQ(closest.m_hitCollisionObject->getUserIndex(), hit.collider->GetGameObject().GetInstanceID()) << "sweep " << r;
            // Bullet casts the whole path at once, which costs it some precision
            // on long sweeps; ours casts only the part that can reach the shape.
            EXPECT_NEAR(closest.m_closestHitFraction * length, hit.distance, 5e-3f) << "sweep " << r;
            ++sweepHits;
        }
    }
    EXPECT_GT(rayHits, 20);
    EXPECT_GT(sweepHits, 10);
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}

// The batched raycast interface: one result per segment that hits, in input
// order, never triggers, static only when asked, nothing for zero-length
// segments or an empty box, never more than the result array holds.
TEST(BatchedRaycasts, BatchIntersectReportsOneHitPerSegment)
{
    PhysicsScene scene;
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(nullptr, raycast);
    Collider& floor = QueryBoxAt(scene, Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    QueryBoxAt(scene, Vector3f(5, 1, 0), Vector3f(1, 1, 1), true);
    Rigidbody& body = scene.MakeBody("crate", Vector3f(-5, 1, 0));
    Collider& crate = scene.AddBoxCollider(body.GetGameObject(), Vector3f(1, 1, 1));

    dynamic_array<BatchedRaycast> rays;
    rays.push_back(BatchedRaycast{100, Vector3f(0, 3, 0), Vector3f(0, -3, 0)});
    rays.push_back(BatchedRaycast{101, Vector3f(5, 3, 0), Vector3f(5, -3, 0)});    // through the trigger onto the floor
    rays.push_back(BatchedRaycast{102, Vector3f(-5, 3, 0), Vector3f(-5, -3, 0)});  // the crate
    rays.push_back(BatchedRaycast{103, Vector3f(1, 3, 0), Vector3f(1, 3, 0)});     // no length
    rays.push_back(BatchedRaycast{104, Vector3f(1, 3, 0), Vector3f(1, 2, 0)});     // short of everything
    rays.push_back(BatchedRaycast{105, Vector3f(2, -0.5f, 0), Vector3f(2, -3, 0)});  // starts inside the floor
    dynamic_array<BatchedRaycastResult> results;
    results.resize_initialized(rays.size(), BatchedRaycastResult());
    for (int triggers : {0, 1, 2})
    {
        ASSERT_EQ(3u, raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, false, triggers));
        EXPECT_EQ(0u, results[0].rayIndex);
        EXPECT_EQ(floor.GetInstanceID(), results[0].colliderID);
        EXPECT_EQ(floor.GetInstanceID(), results[0].bodyID);
        ExpectQueryNear(Vector3f(0, 0, 0), results[0].point, 1e-5f);
        ExpectQueryNear(Vector3f(0, 1, 0), results[0].normal, 1e-6f);
        EXPECT_EQ(1u, results[1].rayIndex);
        EXPECT_EQ(floor.GetInstanceID(), results[1].colliderID);
        EXPECT_EQ(2u, results[2].rayIndex);
        EXPECT_EQ(crate.GetInstanceID(), results[2].colliderID);
        EXPECT_EQ(body.GetInstanceID(), results[2].bodyID);
        ExpectQueryNear(Vector3f(-5, 1.5f, 0), results[2].point, 1e-5f);
    }
    // Static only: the crate is no candidate, its segment reaches the floor.
    ASSERT_EQ(3u, raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, true, 0));
    EXPECT_EQ(floor.GetInstanceID(), results[2].colliderID);
    // A result array of two takes the first two.
    dynamic_array<BatchedRaycastResult> two;
    two.resize_initialized(2, BatchedRaycastResult());
    EXPECT_EQ(2u, raycast->BatchIntersect(rays, two, 0xFFFFFFFFu, false, 0));
    EXPECT_EQ(1u, two[1].rayIndex);
    // A batch far from everything, and an empty one.
    dynamic_array<BatchedRaycast> away;
    away.push_back(BatchedRaycast{0, Vector3f(100, 100, 100), Vector3f(101, 100, 100)});
    EXPECT_EQ(0u, raycast->BatchIntersect(away, results, 0xFFFFFFFFu, false, 0));
    EXPECT_EQ(0u, raycast->BatchIntersect(dynamic_array<BatchedRaycast>(), results, 0xFFFFFFFFu, false, 0));
    away.push_back(BatchedRaycast{0, Vector3f(kQueryNaN, 0, 0), Vector3f(0, -3, 0)});
    EXPECT_EQ(0u, raycast->BatchIntersect(away, results, 0xFFFFFFFFu, false, 0));

    // Single rays and the game object behind a hit: a child collider under a
    // body gives the body's object.
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(-5, 3, 0), &body.GetGameObject());
    scene.AddSphereCollider(child, 0.5f);
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(Ray(Vector3f(-5, 10, 0), Vector3f(0, -1, 0)), 100.0f, kQueryAllLayers, 0, hit));
    EXPECT_EQ(&child, hit.collider->GetGameObjectPtr());
    EXPECT_EQ(&body.GetGameObject(), raycast->GetGameObjectForRaycastHit(hit));
    EXPECT_EQ(nullptr, raycast->GetGameObjectForRaycastHit(RaycastHit()));
    dynamic_array<RaycastHit> all;
    all.push_back(RaycastHit());
    all.push_back(RaycastHit());
    raycast->RaycastAll(Ray(Vector3f(-5, 10, 0), Vector3f(0, -1, 0)), 100.0f, kQueryAllLayers, 0, all);
    ASSERT_EQ(5u, all.size());
    EXPECT_EQ(nullptr, all[1].collider);
    EXPECT_NE(nullptr, all[2].collider);
}

// Vertical segments far from the origin, where a small margin added to a
// coordinate rounds away: the batch box keeps a width, so the floor below is
// still found (a flat box is no geometry the overlap accepts).
TEST(BatchedRaycasts, AVerticalBatchFarFromTheOriginStillHits)
{
    PhysicsScene scene;
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(nullptr, raycast);
    Collider& floor = QueryBoxAt(scene, Vector3f(500, -0.55f, 0), Vector3f(4, 0.1f, 4));
    dynamic_array<BatchedRaycast> rays;
    rays.push_back(BatchedRaycast{7, Vector3f(500, 0, 0), Vector3f(500, -1, 0)});
    dynamic_array<BatchedRaycastResult> results;
    results.resize_initialized(1, BatchedRaycastResult());
    ASSERT_EQ(1u, raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0));
    EXPECT_EQ(floor.GetInstanceID(), results[0].colliderID);
    ExpectQueryNear(Vector3f(500, -0.5f, 0), results[0].point, 1e-4f);
}

// More candidates than the batch's cap: only the first 256 the overlap gives
// are tested, and every segment still gets at most one result.
TEST(BatchedRaycasts, TheCandidateCapBoundsTheBatch)
{
    PhysicsScene scene;
    for (int i = 0; i < 300; ++i)
        QueryBoxAt(scene, Vector3f(static_cast<float>(i), 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    dynamic_array<BatchedRaycast> rays;
    for (int i = 0; i < 300; ++i)
        rays.push_back(BatchedRaycast{static_cast<uint32_t>(i), Vector3f(static_cast<float>(i), 2, 0), Vector3f(static_cast<float>(i), -2, 0)});
    dynamic_array<BatchedRaycastResult> results;
    results.resize_initialized(rays.size(), BatchedRaycastResult());
    const uint32_t count = GetRaycastInterface()->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0);
    EXPECT_EQ(PhysXRaycast::kMaxCandidates, count);
    for (uint32_t i = 1; i < count; ++i)
        EXPECT_LT(results[i - 1].rayIndex, results[i].rayIndex);
}

// Sphere and capsule overlaps just inside and just outside each primitive.
TEST(SceneQueries, OverlapsAreExactAtTheSurface)
{
    PhysicsScene scene;
    QueryBoxAt(scene, Vector3f(0, 0, 0), Vector3f(2, 2, 2));  // faces at ±1
    Vezod::GameObject& ballObject = scene.MakeObject("ball", Vector3f(10, 0, 0));
    scene.AddSphereCollider(ballObject, 1.0f);
    Vezod::GameObject& pillObject = scene.MakeObject("pill", Vector3f(20, 0, 0));
    scene.AddCapsuleCollider(pillObject, 0.5f, 3.0f, 2);  // along z, segment z in [-1, 1]
    struct Case
    {
        Vector3f centre;
        float radius;
        bool overlaps;
    };
    const Case spheres[] = {
        {Vector3f(1.499f, 0, 0), 0.5f, true},         {Vector3f(1.501f, 0, 0), 0.5f, false},
        {Vector3f(1.35f, 1.35f, 0), 0.5f, true},      {Vector3f(1.36f, 1.36f, 0), 0.5f, false},  // the box's edge at √2 × 0.35 ≈ 0.495
        {Vector3f(11.999f, 0, 0), 1.0f, true},        {Vector3f(12.001f, 0, 0), 1.0f, false},
        {Vector3f(20, 0.999f, 1.0f), 0.5f, true},     {Vector3f(20, 1.001f, 1.0f), 0.5f, false},
        {Vector3f(20, 0, 1.999f), 0.5f, true},        {Vector3f(20, 0, 2.001f), 0.5f, false},
    };
    for (const Case& c : spheres)
    {
        EXPECT_EQ(c.overlaps, scene.Manager().SphereTest(c.centre, c.radius, kQueryAllLayers, 0)) << FormatVector(c.centre);
        EXPECT_EQ(c.overlaps ? 1u : 0u, scene.Manager().OverlapSphere(c.centre, c.radius, kQueryAllLayers, 0).size()) << FormatVector(c.centre);
    }
    // Capsules against the sphere and the capsule: segments' distances.
    EXPECT_TRUE(scene.Manager().CapsuleTest(Vector3f(11.499f, -3, 0), Vector3f(11.499f, 3, 0), 0.5f, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().CapsuleTest(Vector3f(11.501f, -3, 0), Vector3f(11.501f, 3, 0), 0.5f, kQueryAllLayers, 0));
    EXPECT_TRUE(scene.Manager().CapsuleTest(Vector3f(20.999f, -3, 0.5f), Vector3f(20.999f, 3, 0.5f), 0.5f, kQueryAllLayers, 0));
    EXPECT_FALSE(scene.Manager().CapsuleTest(Vector3f(21.001f, -3, 0.5f), Vector3f(21.001f, 3, 0.5f), 0.5f, kQueryAllLayers, 0));
}
