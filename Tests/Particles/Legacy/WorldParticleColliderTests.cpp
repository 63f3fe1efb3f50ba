// The world particle collider against a floor of the physics world: bounces
// placed where the ray interface called directly says, removal by energy and
// speed, local space, and collision messages sent after the walk, in order,
// to handlers that may destroy the emitter.
#include <string>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics3D/Collider.h"
#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"

namespace
{
std::vector<std::string>* g_CollisionLog = nullptr;
std::string g_DestroyOnMessageTo;
Vezod::GameObject* g_Victim = nullptr;
PhysicsScene* g_Scene = nullptr;

void RecordParticleCollision(void* receiver, int, MessageData& data)
{
    Vezod::GameObject& self = static_cast<Vezod::Component*>(static_cast<Object*>(receiver))->GetGameObject();
    Vezod::GameObject* other = data.GetPointer<Vezod::GameObject>();
    if (g_CollisionLog != nullptr)
        g_CollisionLog->push_back(self.GetName() + std::string(" hit ") + (other != nullptr ? other->GetName() : "?"));
    if (g_Scene != nullptr && g_Victim != nullptr && self.GetName() == g_DestroyOnMessageTo)
    {
        Vezod::GameObject* victim = g_Victim;
        g_Victim = nullptr;
        g_Scene->Destroy(*victim);
    }
}

class WorldColliderTest : public LegacyParticleTest
{
protected:
    static void SetUpTestSuite()
    {
        EnsurePhysicsEngine();
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, kParticleCollisionEvent, &RecordParticleCollision, kGameObjectClassID);
        Vezod::GameObject::InitializeMessageHandlers();
    }

    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        floor = &scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        scene.AddBoxCollider(*floor, Vector3f(20, 1, 20));
        emitter = &MakeEmitter<EllipsoidParticleEmitter>("smoke", Vector3f(0, 3, 0));
        emitter->m_Emit = false;
        collider = &AddPartner<WorldParticleCollider>(*emitter);
        // As the emitter's frame sets it before the collider runs.
        emitter->GetPrivateInfo().useWorldSpace = true;
        g_Scene = &scene;
    }

    void TearDown() override
    {
        g_CollisionLog = nullptr;
        g_DestroyOnMessageTo.clear();
        g_Victim = nullptr;
        g_Scene = nullptr;
    }

    ParticleArray& Particles() { return emitter->GetParticles(); }

    Vezod::GameObject* floor = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
};
}  // namespace

// A particle that crossed the floor in this frame comes back above it: at the
// hit point the ray interface gives, 0.51 × its size off the surface, with its
// velocity mirrored and scaled by the bounce factor.
TEST_F(WorldColliderTest, BounceLandsWhereTheRayInterfaceSays)
{
    const float dt = 0.1f;
    struct Case
    {
        Vector3f position, velocity;
        float size, bounce;
    };
    const Case cases[] = {
        {Vector3f(0, -0.2f, 0), Vector3f(0, -4, 0), 0.2f, 1.0f},
        {Vector3f(1, -0.1f, 2), Vector3f(3, -4, 0), 0.5f, 0.5f},
        {Vector3f(0, 0.05f, 0), Vector3f(0, -1, 0), 0.4f, 0.8f},  // reaches the floor by half its size
    };
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(nullptr, raycast);
    for (const Case& c : cases)
    {
        collider->m_BounceFactor = c.bounce;
        Particles().clear();
        Particles().push_back(MakeParticle(c.position, c.velocity, 5.0f, c.size));
        const Vector3f step = c.velocity * dt;
        RaycastHit expected;
        ASSERT_TRUE(raycast->Raycast(Ray(c.position - step, step / Magnitude(step)), Magnitude(step) + c.size * 0.5f, -1, 0, expected));
        collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), dt);
        ASSERT_EQ(1u, Particles().size());
        const Particle& p = Particles()[0];
        const Vector3f w = c.velocity * c.bounce;
        const Vector3f reflected = w - expected.normal * (2.0f * Dot(w, expected.normal));
        EXPECT_NEAR(0.0f, Magnitude(p.position - (expected.point + expected.normal * (0.51f * c.size))), 1e-5f);
        EXPECT_NEAR(0.0f, Magnitude(p.velocity - reflected), 1e-5f);
        EXPECT_NEAR(0.51f * c.size, p.position.y, 1e-4f);
    }
}

// Energy reaching exactly 0 removes a particle, as does a speed below the kill
// speed; the last particle takes the slot and is tested in the same pass; with
// no loss and no kill speed nothing is ever removed.
TEST_F(WorldColliderTest, RemovalByEnergyAndSpeed)
{
    collider->m_CollisionEnergyLoss = 2.0f;
    Particles().push_back(MakeParticle(Vector3f(0, -0.1f, 0), Vector3f(0, -2, 0), 2.0f));   // energy to 0: removed
    Particles().push_back(MakeParticle(Vector3f(5, 5, 5), Vector3f(0, 0, 0), 1.0f));         // still: untested
    Particles().push_back(MakeParticle(Vector3f(1, -0.1f, 0), Vector3f(0, -2, 0), 1.5f));   // removed, moved into slot 0
    collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), 0.1f);
    ASSERT_EQ(1u, Particles().size());
    EXPECT_EQ(Vector3f(5, 5, 5), Particles()[0].position);

    collider->m_CollisionEnergyLoss = 0.0f;
    collider->m_BounceFactor = 0.0f;
    collider->m_MinKillVelocity = 0.01f;
    Particles().push_back(MakeParticle(Vector3f(0, -0.1f, 0), Vector3f(0, -2, 0), 2.0f));
    collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), 0.1f);
    EXPECT_EQ(1u, Particles().size());

    collider->m_MinKillVelocity = 0.0f;
    Particles().push_back(MakeParticle(Vector3f(0, -0.1f, 0), Vector3f(0, -2, 0), 2.0f));
    collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), 0.1f);
    EXPECT_EQ(2u, Particles().size());
}

// In local space the particle's own motion, rotated to world space, is traced
// and the result comes back in the emitter's space.
TEST_F(WorldColliderTest, LocalSpaceParticlesBounceInWorldSpace)
{
    emitter->m_UseWorldSpace = false;
    emitter->GetPrivateInfo().useWorldSpace = false;
    collider->m_BounceFactor = 1.0f;
    // Local y is 3 above the world: a local position of -3.1 lies below the floor.
    Particles().push_back(MakeParticle(Vector3f(0, -3.1f, 0), Vector3f(0, -2, 0), 5.0f, 0.2f));
    collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), 0.1f);
    ASSERT_EQ(1u, Particles().size());
    EXPECT_NEAR(0.51f * 0.2f - 3.0f, Particles()[0].position.y, 1e-4f);
    EXPECT_NEAR(2.0f, Particles()[0].velocity.y, 1e-5f);
}

// Messages go out after the walk, two a bounce in bounce order (the emitter's
// object first); the emitter's own handler destroying the emitter's object
// (with its collider) at its first message stops the rest without touching
// freed memory.
TEST_F(WorldColliderTest, MessagesFollowTheWalkAndSurviveDestruction)
{
    std::vector<std::string> log;
    g_CollisionLog = &log;
    collider->m_SendCollisionMessage = true;
    for (int i = 0; i < 3; ++i)
        Particles().push_back(MakeParticle(Vector3f(float(i), -0.1f, 0), Vector3f(0, -2, 0), 5.0f));
    collider->UpdateParticleCollider(Particles(), emitter->GetPrivateInfo(), 0.1f);
    const std::vector<std::string> expected = {"smoke hit floor", "floor hit smoke", "smoke hit floor", "floor hit smoke",
                                               "smoke hit floor", "floor hit smoke"};
    EXPECT_EQ(expected, log);

    log.clear();
    g_DestroyOnMessageTo = "smoke";
    g_Victim = &emitter->GetGameObject();
    for (Particle& p : Particles())
        p.position.y = -0.1f, p.velocity = Vector3f(0, -2, 0);
    emitter->GetPrivateInfo().useWorldSpace = true;
    emitter->UpdateParticleSystem(0.1f);
    const std::vector<std::string> first = {"smoke hit floor"};
    EXPECT_EQ(first, log);
}
