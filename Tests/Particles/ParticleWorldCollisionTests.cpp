// World collision through the physics module's ray caster: the module's
// responses and events held against the ray caster called directly with the
// same rays, the windowed qualities served from the plane cache, particles
// with non-finite positions kept out of the batch, and the collision messages
// sent once per body hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

// Particle scenes and physics scenes in one process, the particle scene
// first (as a process that starts with particles meets them; the first test
// of the file, so a run of the whole binary keeps that order): each physics
// scene finds its floor, also one made after a second particle scene.
TEST(WorldCollisionAfterParticleScenes, APhysicsSceneMadeAfterAParticleSceneFindsItsColliders)
{
    auto particleFrame = [] {
        ParticleScene scene;
        ParticleSystem& system = scene.MakeSystem("smoke");
        ParticleScene::PutParticles(system, 10, 5.0f);
        scene.RunFrame(0.02f);
    };
    auto floorHits = [] {
        PhysicsScene physics;
        Vezod::GameObject& floor = physics.MakeObject("floor", Vector3f(0.0f, -0.5f, 0.0f));
        physics.AddBoxCollider(floor, Vector3f(40.0f, 1.0f, 40.0f));
        IRaycast* raycast = GetRaycastInterface();
        if (raycast == nullptr)
            return -1;
        dynamic_array<BatchedRaycast> rays(kMemTempAlloc);
        for (int i = 0; i < 4; ++i)
        {
            BatchedRaycast ray;
            ray.tag = static_cast<uint32_t>(i);
            ray.from = Vector3f(static_cast<float>(i), 1.0f, 0.0f);
            ray.to = Vector3f(static_cast<float>(i), -0.2f, 0.0f);
            rays.push_back(ray);
        }
        dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
        results.resize_uninitialized(rays.size());
        return static_cast<int>(raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0));
    };
    LogCapture log;
    particleFrame();
    EXPECT_EQ(4, floorHits());
    particleFrame();
    EXPECT_EQ(4, floorHits());
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

namespace
{
constexpr float kDt = 0.02f;

std::vector<std::string>* g_CollisionMessages = nullptr;

void RecordParticleCollision(void* receiver, int, MessageData& data)
{
    Vezod::GameObject& self = static_cast<Vezod::Component*>(static_cast<Object*>(receiver))->GetGameObject();
    Vezod::GameObject* other = data.GetPointer<Vezod::GameObject>();
    if (g_CollisionMessages != nullptr)
        g_CollisionMessages->push_back(self.GetName() + std::string(" hit ") + (other != nullptr ? other->GetName() : "?"));
}

class WorldCollisionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsurePhysicsEngine();
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, kParticleCollisionEvent, &RecordParticleCollision, kGameObjectClassID);
        Vezod::GameObject::InitializeMessageHandlers();
    }
    void TearDown() override { g_CollisionMessages = nullptr; }

    void SetUp() override
    {
        Vezod::GameObject& floor = physics.MakeObject("floor", Vector3f(0.0f, -0.5f, 0.0f));
        floorCollider = &physics.AddBoxCollider(floor, Vector3f(40.0f, 1.0f, 40.0f));
        raycast = GetRaycastInterface();
        roState.moveWithTransform = false;
        module.enabled = true;
        module.type = CollisionModule::kWorldCollision;
        module.collisionMessages = true;
    }

    // count particles falling through the floor at x = 0, 1, 2, ...: 0.05
    // below it, having come from 0.15 above it in the last step.
    void Fall(size_t count)
    {
        particles.array_resize(0);
        for (size_t i = 0; i < count; ++i)
            particles.AddParticle(ParticleScene::MakeParticle(Vector3f(static_cast<float>(i), -0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f),
                                                              0.9f, 1.0f));
    }

    PhysicsScene physics;
    Collider* floorCollider = nullptr;
    IRaycast* raycast = nullptr;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles particles;
    CollisionModule module;
};
}  // namespace

TEST_F(WorldCollisionTest, QualityZeroMatchesTheRayCasterCalledDirectly)
{
    ASSERT_NE(nullptr, raycast);
    Fall(10);
    dynamic_array<BatchedRaycast> rays(kMemTempAlloc);
    for (size_t i = 0; i < 10; ++i)
    {
        BatchedRaycast ray;
        ray.tag = static_cast<uint32_t>(i);
        ray.to = particles.position[i];
        ray.from = ray.to - particles.velocity[i] * kDt;
        rays.push_back(ray);
    }
    dynamic_array<BatchedRaycastResult> direct(kMemTempAlloc);
    direct.resize_uninitialized(rays.size());
    ASSERT_EQ(10u, raycast->BatchIntersect(rays, direct, 0xFFFFFFFFu, false, 0));

    state.rayBudget = 10000;
    module.Update(roState, state, particles, 0, kDt);
    ASSERT_EQ(10u, particles.array_size());
    EXPECT_EQ(10000 - 10, state.rayBudget);
    particles.collisionEvents.SwapCollisionEventArrays();
    const auto& events = particles.collisionEvents.GetCollisionEventScriptArray();
    ASSERT_EQ(10u, events.size());
    for (size_t i = 0; i < 10; ++i)
    {
        const BatchedRaycastResult& hit = direct[i];
        ExpectVector(Vector3f(0.0f, 10.0f, 0.0f), particles.velocity[i]);
        // Mirrored about the floor through the hit: 0.05 above it.
        ExpectVector(Vector3f(static_cast<float>(i), 0.05f, 0.0f), particles.position[i], 1e-4f);
        ExpectVector(hit.normal, events[i].normal);
        EXPECT_EQ(hit.colliderID, events[i].colliderInstanceID);
        EXPECT_EQ(floorCollider->GetInstanceID(), events[i].colliderInstanceID);
        EXPECT_EQ(hit.bodyID, events[i].componentInstanceID);
    }
    // The events are sorted by body, not by particle: look each up by its point.
    for (size_t i = 0; i < 10; ++i)
    {
        bool found = false;
        for (const ParticleCollisionEvent& event : events)
            found = found || (std::fabs(event.intersection.x - direct[i].point.x) < 1e-4f &&
                              std::fabs(event.intersection.y - direct[i].point.y) < 1e-4f);
        EXPECT_TRUE(found) << i;
        EXPECT_EQ(Vector3f(0.0f, -10.0f, 0.0f), events[i].velocity);
    }
}

TEST_F(WorldCollisionTest, WindowedQualityServesTheRestFromTheCache)
{
    module.quality = 1;
    Fall(8);
    // No budget and an empty cache: nothing is cast and nothing collides.
    state.rayBudget = 0;
    state.raycastCursor = 0;
    module.Update(roState, state, particles, 0, kDt);
    for (size_t i = 0; i < 8; ++i)
        ExpectVector(Vector3f(0.0f, -10.0f, 0.0f), particles.velocity[i]);
    EXPECT_EQ(0u, module.GetPlaneCache().size());

    // A budget of 4 casts particles 0-3 and fills their voxels (one metre
    // apart, so each has its own).
    state.rayBudget = 4;
    module.voxelSize = 0.5f;
    module.Update(roState, state, particles, 0, kDt);
    EXPECT_EQ(4u, module.GetPlaneCache().size());
    EXPECT_EQ(4, state.raycastCursor);
    EXPECT_EQ(0, state.rayBudget);
    for (size_t i = 0; i < 4; ++i)
        ExpectVector(Vector3f(0.0f, 10.0f, 0.0f), particles.velocity[i]);

    // With no budget left the same voxels answer from the cache.
    Fall(8);
    state.rayBudget = 0;
    state.raycastCursor = 4;
    module.Update(roState, state, particles, 0, kDt);
    for (size_t i = 0; i < 8; ++i)
        ExpectVector(Vector3f(0.0f, i < 4 ? 10.0f : -10.0f, 0.0f), particles.velocity[i]);
}

TEST_F(WorldCollisionTest, NonFiniteParticlesStayOutOfTheBatch)
{
    for (int quality : {0, 1})
    {
        module.quality = quality;
        Fall(3);
        particles.position[1] = Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
        state.rayBudget = 100;
        state.raycastCursor = 0;
        module.Update(roState, state, particles, 0, kDt);
        ExpectVector(Vector3f(0.0f, 10.0f, 0.0f), particles.velocity[0]);
        ExpectVector(Vector3f(0.0f, 10.0f, 0.0f), particles.velocity[2]);
        EXPECT_EQ(Vector3f(0.0f, -10.0f, 0.0f), particles.velocity[1]) << quality;
    }
}

// Ten particles hit the floor and three a crate whose two colliders share one
// rigidbody: the system's object and each body's object get one
// "OnParticleCollision" each, in the order of the bodies' instance IDs, while
// the events of each body all stay readable.
TEST_F(WorldCollisionTest, EachBodyHitHearsOneMessageAndTheSystemOnePerBody)
{
    Rigidbody& crate = physics.MakeBody("crate", Vector3f(30.0f, 0.0f, 0.0f));
    crate.SetIsKinematic(true);
    physics.AddBoxCollider(crate.GetGameObject(), Vector3f(2.0f, 1.0f, 2.0f), Vector3f(-1.5f, 0.0f, 0.0f));
    Vezod::GameObject& lid = physics.MakeObject("lid", Vector3f(31.5f, 0.0f, 0.0f), &crate.GetGameObject());
    physics.AddBoxCollider(lid, Vector3f(2.0f, 1.0f, 2.0f));
    Vezod::GameObject& emitter = physics.MakeObject("emitter", Vector3f(0.0f, 5.0f, 0.0f));
    Fall(10);
    // Over the crate: 0.05 below its top at 0.5, from 0.15 above it.
    for (float x : {28.5f, 31.0f, 31.5f})
        particles.AddParticle(ParticleScene::MakeParticle(Vector3f(x, 0.45f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f), 0.9f, 1.0f));
    state.rayBudget = 1000;
    module.Update(roState, state, particles, 0, kDt);
    particles.collisionEvents.SwapCollisionEventArrays();
    ASSERT_EQ(13, particles.collisionEvents.GetCollisionEventCount());

    std::vector<std::string> messages;
    g_CollisionMessages = &messages;
    particles.collisionEvents.SendCollisionEvents(TransformOfObject(emitter));
    std::vector<std::string> expected = {"emitter hit floor", "floor hit emitter", "emitter hit crate", "crate hit emitter"};
    if (crate.GetInstanceID() < floorCollider->GetInstanceID())
        std::rotate(expected.begin(), expected.begin() + 2, expected.end());
    EXPECT_EQ(expected, messages);

    std::vector<MonoParticleCollisionEvent> out(16);
    EXPECT_EQ(10, particles.collisionEvents.GetCollisionEvents(floorCollider->GetGameObject().GetInstanceID(), out.data(), 16));
    EXPECT_EQ(3, particles.collisionEvents.GetCollisionEvents(crate.GetGameObject().GetInstanceID(), out.data(), 16));
}
