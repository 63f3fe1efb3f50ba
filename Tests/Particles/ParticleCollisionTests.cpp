// Collision with user planes against hand-computed responses, the plane
// cache's keys and bounds, and the collision events scripts read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Collide runs the module in the order it needs: settings checked, planes gathered into the state,
// then the update that uses them. The state and the module live as long as the fixture, so
// settings and gathered planes carry over from one Collide to the next within a test.
class PlaneCollisionTest : public ParticleTest
{
protected:
    // A floor at y = 0 (a transform's +y), in a world-space system.
    void SetUp() override
    {
        ParticleTest::SetUp();
        // The plane needs nothing but a transform, so an idle particle system's object serves as
        // its holder.
        ParticleSystem& floorHolder = MakeIdleSystem("floor");
        floor = QueryTransform(ParticleScene::GameObjectOf(floorHolder));
        floor->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        roState.moveWithTransform = false;
        module.enabled = true;
        module.type = CollisionModule::kPlaneCollision;
        module.planes[0] = PPtr<Transform>(floor);
    }
    // AllocateAndCache leaves its data in the state, and FreeCache is what releases it.
    void TearDown() override { CollisionModule::FreeCache(state); }

    // One particle at the position with the velocity, at 10 % of a 1 s life.
    void Collide(const Vector3f& position, const Vector3f& velocity, float dt = 0.02f)
    {
        // Emptied first, so the particle under test is at index 0 however often a test calls this.
        particles.array_resize(0);
        particles.AddParticle(ParticleScene::MakeParticle(position, velocity, 0.9f, 1.0f));
        module.CheckConsistency();
        module.AllocateAndCache(roState, state);
        module.Update(roState, state, particles, 0, dt);
    }

    Transform* floor = nullptr;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles particles;
    CollisionModule module;
};
}  // namespace

TEST_F(PlaneCollisionTest, BounceOneMirrorsTheVelocity)
{
    // The position is where the step ends. Going back 0.02 s gives (-0.02, 0.045, 0), above the
    // floor, and the band at y = 0.01 is crossed 0.0025 s before the end. Those 0.0025 s run again
    // with the velocity (1, 2, 0) lead from (-0.0025, 0.01, 0) to (0, 0.015, 0).
    Collide(Vector3f(0.0f, 0.005f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f));
    ASSERT_EQ(1u, particles.array_size());
    ExpectVector(Vector3f(1.0f, 2.0f, 0.0f), particles.velocity[0]);
    // The hit lies on the radius-0.01 band at (-0.0025, 0.01, 0); the position
    // is mirrored about the floor through it.
    ExpectVector(Vector3f(0.0f, 0.015f, 0.0f), particles.position[0]);
    EXPECT_EQ(0, particles.collisionEvents.GetCollisionEventCount());
}

TEST_F(PlaneCollisionTest, ResponseSettings)
{
    struct Case
    {
        float bounce;
        float dampen;
        float minKillSpeed;
        float energyLoss;
        bool survives;
        // Compared only for particles that survive; rows with a removed particle leave it at zero.
        Vector3f velocity;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, true, Vector3f(1.0f, 0.0f, 0.0f)},    // the normal component goes
        {1.0f, 0.5f, 0.0f, 0.0f, true, Vector3f(0.5f, 1.0f, 0.0f)},    // half the speed
        {1.0f, 1.0f, 0.1f, 0.0f, false, Vector3f(0.0f, 0.0f, 0.0f)},   // stopped, then too slow
        {1.0f, 0.0f, 0.0f, 1.0f, false, Vector3f(0.0f, 0.0f, 0.0f)},   // the whole lifetime lost
        {1.0f, 0.0f, 2.5f, 0.0f, false, Vector3f(0.0f, 0.0f, 0.0f)},   // slower than the kill speed
    };
    for (const Case& c : cases)
    {
        // The module keeps its settings between rows, so all four are set each time. The incoming
        // speed is the square root of 5, about 2.24, which is why a kill speed of 2.5 removes a
        // particle even though its bounce loses nothing.
        module.bounce = c.bounce;
        module.dampen = c.dampen;
        module.minKillSpeed = c.minKillSpeed;
        module.energyLossOnCollision = c.energyLoss;
        Collide(Vector3f(0.0f, 0.005f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f));
        // An ASSERT, since reading velocity[0] below is valid only if the particle is still there.
        ASSERT_EQ(c.survives ? 1u : 0u, particles.array_size()) << c.bounce << " " << c.dampen;
        if (c.survives)
            ExpectVector(c.velocity, particles.velocity[0]);
    }
}

TEST_F(PlaneCollisionTest, OnlyParticlesWithinTheRadiusCollide)
{
    // Exactly the radius away collides; just beyond it does not; without a
    // resolvable plane nothing does.
    Collide(Vector3f(0.0f, 0.01f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    // Distance 0.01 equals the radius, so the comparison has to include the bound; 0.0101 in the
    // next call falls outside it.
    ExpectVector(Vector3f(0.0f, 1.0f, 0.0f), particles.velocity[0]);
    Collide(Vector3f(0.0f, 0.0101f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    ExpectVector(Vector3f(0.0f, -1.0f, 0.0f), particles.velocity[0]);
    // The state still holds the floor gathered by the calls above. Dropping it makes the next
    // AllocateAndCache start from nothing and find no plane.
    CollisionModule::FreeCache(state);
    module.planes[0] = PPtr<Transform>();
    Collide(Vector3f(0.0f, -5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(0, state.numCollisionPlanes);
    ExpectVector(Vector3f(0.0f, -1.0f, 0.0f), particles.velocity[0]);
}

TEST_F(PlaneCollisionTest, TiltedPlaneInALocalSystem)
{
    // A floor turned 90 degrees about z faces -x: a wall at x = 2.
    floor->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // The plane's normal is the transform's +y, and a quarter turn about z takes +y to -x.
    floor->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 3.14159265f / 2.0f));
    // The particles are now in the system's own space, so the world-space wall has to be brought
    // into it before distances are taken.
    roState.moveWithTransform = true;
    state.localToWorld.SetIdentity();
    state.localToWorld.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // Set by hand as the inverse of localToWorld; the two have to agree, or the plane and the
    // particles end up in different spaces.
    state.worldToLocal.SetIdentity();
    state.worldToLocal.SetPosition(Vector3f(-1.0f, 0.0f, 0.0f));
    // Local x 0.995 is world x 1.995: within the radius of the wall.
    Collide(Vector3f(0.995f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f));
    ASSERT_EQ(1, state.numCollisionPlanes);
    ExpectVector(Vector3f(-1.0f, 0.0f, 0.0f), state.collisionPlanes[0].normal);
    // The system stands at x = 1, so the wall at world x = 2 is at local x = 1. With normal -x,
    // the plane equation -x + d = 0 gives d = 1. The particle at 0.995 is then 0.005 away, inside
    // the radius of 0.01.
    EXPECT_NEAR(1.0f, state.collisionPlanes[0].distance, 1e-5f);
    ExpectVector(Vector3f(-3.0f, 0.0f, 0.0f), particles.velocity[0]);
}

TEST(PlaneColliderCache, KeysByVoxelAndDirection)
{
    PlaneColliderCache_dense_hashmap cache;
    const Plane floor(Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    const Plane wall(Vector3f(1.0f, 0.0f, 0.0f), 3.0f);
    // The last argument is the cell size. With 0.5, x = 0.1 and x = 0.4 both fall in cell 0 while
    // 0.6 falls in cell 1; in y the cells are 2 tall, so 1.9 is still in cell 0.
    ASSERT_TRUE(cache.Replace(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f), floor, 7, 8, 0.5f));
    Plane found;
    int collider = 0;
    int component = 0;
    // Same voxel (cells are four times taller in y), same dominant direction.
    ASSERT_TRUE(cache.Find(Vector3f(0.4f, 1.9f, 0.3f), Vector3f(0.2f, -3.0f, 0.0f), found, collider, component, 0.5f));
    EXPECT_EQ(7, collider);
    EXPECT_EQ(8, component);
    EXPECT_EQ(floor.normal, found.normal);
    EXPECT_FALSE(cache.Find(Vector3f(0.4f, 1.9f, 0.3f), Vector3f(0.0f, 1.0f, 0.0f), found, collider, component, 0.5f))
        << "the opposite direction is another entry";
    // Only x has left the cell, which is enough to miss.
    EXPECT_FALSE(cache.Find(Vector3f(0.6f, 0.1f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f), found, collider, component, 0.5f));
    ASSERT_TRUE(cache.Replace(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f), wall, 9, 9, 0.5f));
    ASSERT_TRUE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f), found, collider, component, 0.5f));
    EXPECT_EQ(9, collider) << "a later hit replaces the plane";
    // The second Replace used the same cell and direction, so it overwrote the entry instead of
    // adding one.
    EXPECT_EQ(1u, cache.size());
}

TEST(PlaneColliderCache, HostileCellsStayOutAndTheTableIsBounded)
{
    PlaneColliderCache_dense_hashmap cache;
    const Plane floor(Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    // The first three have cells that are NaN or far outside the range of an int. In the last one
    // each axis divides to exactly -2147483648, which an int can hold, yet the cell is refused
    // too.
    for (const Vector3f& from : {Vector3f(nan, 0.0f, 0.0f), Vector3f(0.0f, huge, 0.0f), Vector3f(-huge, -huge, -huge),
                                 Vector3f(-2147483648.0f * 0.5f, -2147483648.0f * 2.0f, -2147483648.0f * 0.5f)})
        EXPECT_FALSE(cache.Replace(from, Vector3f(0.0f, -1.0f, 0.0f), floor, 1, 1, 0.5f));
    // The cell is fine here; the NaN in the plane's normal is what refuses the entry.
    EXPECT_FALSE(cache.Replace(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Plane(Vector3f(nan, 1.0f, 0.0f), 0.0f), 1, 1, 0.5f));
    EXPECT_EQ(0u, cache.size());
    // Three times the bound of distinct cells never hold more than the bound.
    const int cells = 3 * static_cast<int>(PlaneColliderCache_dense_hashmap::kMaxEntries);
    // The remainder becomes x and the quotient z. At cell size 1 each pair of whole numbers is its
    // own cell, so no two insertions share a key.
    for (int i = 0; i < cells; ++i)
        cache.Replace(Vector3f(static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)), Vector3f(0.0f, -1.0f, 0.0f), floor, 1, 1,
                      1.0f);
    EXPECT_LE(cache.size(), PlaneColliderCache_dense_hashmap::kMaxEntries);
    // Whatever the cache drops to stay within its bound, it must not end up empty.
    EXPECT_GT(cache.size(), 0u);
}

TEST_F(ParticleTest, CollisionEventsAreReadPerGameObject)
{
    ParticleSystem& system = MakeIdleSystem("system");
    ParticleSystem& bodyA = MakeIdleSystem("body a");
    ParticleSystem& bodyB = MakeIdleSystem("body b");
    CollisionEvents& events = system.GetParticles().collisionEvents;
    auto add = [&](ParticleSystem& body, float x) {
        ParticleCollisionEvent event;
        event.intersection = Vector3f(x, 0.0f, 0.0f);
        event.normal = Vector3f(0.0f, 1.0f, 0.0f);
        event.velocity = Vector3f(0.0f, -1.0f, 0.0f);
        // The event stores the IDs of the body's component, whereas the queries below pass the ID
        // of its game object. GetCollisionEvents has to match one to the other.
        event.colliderInstanceID = body.GetInstanceID();
        event.componentInstanceID = body.GetInstanceID();
        events.AddEvent(event);
    };
    // Ten events for one body and one for the other, told apart by x: 0 to 9 against 100.
    for (int i = 0; i < 10; ++i)
        add(bodyA, static_cast<float>(i));
    add(bodyB, 100.0f);
    // Events are sorted on the job's side before they are swapped over to the side that scripts
    // read.
    events.SortCollisionEventThreadArray();
    EXPECT_EQ(0, events.GetCollisionEventCount()) << "the job's events reach scripts at the swap";
    events.SwapCollisionEventArrays();
    EXPECT_EQ(11, events.GetCollisionEventCount());

    std::vector<MonoParticleCollisionEvent> out(16);
    const int idA = ParticleScene::GameObjectOf(bodyA).GetInstanceID();
    EXPECT_EQ(10, events.GetCollisionEvents(idA, out.data(), 16));
    // The last argument caps the result: ten events match, three are written and three reported.
    EXPECT_EQ(3, events.GetCollisionEvents(idA, out.data(), 3));
    EXPECT_EQ(1, events.GetCollisionEvents(ParticleScene::GameObjectOf(bodyB).GetInstanceID(), out.data(), 16));
    EXPECT_EQ(100.0f, out[0].intersection.x);
    // What comes back holds the component's ID, not the game object's ID used to ask.
    EXPECT_EQ(bodyB.GetInstanceID(), out[0].colliderInstanceID);
    // The system owns the events but is not a body that was hit, so asking for its own object
    // finds nothing.
    EXPECT_EQ(0, events.GetCollisionEvents(ParticleScene::GameObjectOf(system).GetInstanceID(), out.data(), 16));

    // A destroyed body's events are not returned.
    scene.Destroy(ParticleScene::GameObjectOf(bodyB));
    EXPECT_EQ(0, events.GetCollisionEvents(idA + 1000000, out.data(), 16));
    // Losing one body leaves the other's events readable. The reference bodyB must not be used
    // after the Destroy above.
    EXPECT_EQ(10, events.GetCollisionEvents(idA, out.data(), 16));
    // The next swap starts the frame's events afresh.
    events.SwapCollisionEventArrays();
    EXPECT_EQ(0, events.GetCollisionEventCount());
}
