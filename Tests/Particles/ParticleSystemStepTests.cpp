// The time stepping of one system against a brute-force integrator in double
// precision: sub-step lengths, kills, the start delay, cycles and catch-up of
// large jumps; new particles of a moving emitter, the bounds margin; and the
// step's guards against hostile times and speeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// One particle integrated alone: it moves along y at speed v for as long as
// its age stays at or below 100 percent, in sub-steps of exactly dt / n.
struct BruteParticle
{
    double x, y, v, lifetime, age;
    bool alive;
};

void BruteFrame(std::vector<BruteParticle>& particles, double dt)
{
    const int n = dt <= 0.03 ? 1 : static_cast<int>(std::ceil(dt / 0.03));
    const double s = dt / n;
    for (int k = 0; k < n; ++k)
        for (BruteParticle& p : particles)
        {
            if (!p.alive)
                continue;
            p.age += 100.0 * s / p.lifetime;
            if (p.age > 100.0)
                p.alive = false;
            else
                p.y += p.v * s;
        }
}

class ParticleStepTest : public ParticleTest
{
protected:
    // count particles with lifetimes 0.31 + 0.07 i s (none on a step boundary).
    ParticleSystem& MakeMovingSystem(int count, std::vector<BruteParticle>& brute)
    {
        ParticleSystem& system = MakeIdleSystem("moving");
        ParticleScene::PutParticles(system, count, 0.31f, 0.07f);
        for (int i = 0; i < count; ++i)
            brute.push_back({static_cast<double>(i), 0.0, 1.0 + i % 3, 0.31 + 0.07 * i, 0.0, true});
        system.Play();
        return system;
    }
};
}  // namespace

TEST_F(ParticleStepTest, FramesMatchTheBruteForceIntegrator)
{
    std::vector<BruteParticle> brute;
    ParticleSystem& system = MakeMovingSystem(12, brute);
    const float frames[] = {0.1f, 0.03f, 0.1f, 0.017f, 0.1f, 0.25f, 0.1f, 0.1f, 0.1f};
    for (float dt : frames)
    {
        scene.RunFrame(dt);
        BruteFrame(brute, dt);
        int alive = 0;
        for (const BruteParticle& p : brute)
            alive += p.alive ? 1 : 0;
        ASSERT_EQ(alive, system.GetParticleCount()) << "after a frame of " << dt;
        // Particles are swap-removed: match them by their starting x.
        const ParticleSystemParticles& particles = system.GetParticles();
        for (int i = 0; i < system.GetParticleCount(); ++i)
        {
            const BruteParticle& p = brute[static_cast<int>(particles.position[i].x + 0.5f)];
            EXPECT_TRUE(p.alive);
            EXPECT_NEAR(p.y, particles.position[i].y, 1e-4) << "particle " << p.x;
        }
    }
}

TEST_F(ParticleStepTest, SubStepLengths)
{
    struct Case
    {
        float dt;
        int steps;
        float step;
    };
    const Case cases[] = {{0.1f, 4, 0.025f}, {0.03f, 1, 0.03f}, {0.02f, 1, 0.02f}, {0.5f, 17, 0.5f / 17.0f}};
    ParticleSystem& system = MakeIdleSystem("steps");
    ParticleScene::PutParticles(system, 1, 1000.0f);
    system.Play();
    for (const Case& c : cases)
    {
        system.GetState().accumulatedDt = 0.0f;
        ParticleSystem::Update1(system, system.GetParticles(), c.dt, false, false, 0);
        EXPECT_EQ(c.steps, system.GetLastSubStepCount()) << c.dt;
        EXPECT_FLOAT_EQ(c.step, system.GetLastLargestSubStep()) << c.dt;
    }
}

TEST_F(ParticleStepTest, ZeroSpeedNeitherSimulatesNorUpdatesTheBounds)
{
    ParticleSystem& system = MakeIdleSystem("still");
    ParticleScene::PutParticles(system, 3, 10.0f);
    system.Play();
    system.SetPlaybackSpeed(0.0f);
    system.GetState().bounds = MinMaxAABB(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    const float before = system.GetParticles().position[0].y;
    ParticleSystem::Update1(system, system.GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(before, system.GetParticles().position[0].y);
    EXPECT_EQ(Vector3f(7, 7, 7), system.GetState().bounds.m_Min) << "no bounds update in that call";
}

TEST_F(ParticleStepTest, StartDelayIsConsumedBeforeSimulating)
{
    ParticleSystem& system = MakeIdleSystem("delayed");
    system.SetStartDelay(1.0f);
    ParticleScene::PutParticles(system, 1, 100.0f);
    system.Play();
    for (int frame = 0; frame < 2; ++frame)
    {
        scene.RunFrame(0.4f);
        EXPECT_EQ(0.0f, system.GetParticles().position[0].y) << "frame " << frame;
        EXPECT_EQ(0.0f, system.GetSecPosition());
    }
    scene.RunFrame(0.4f);
    // The third frame owes the 0.2 s the delay left: what it simulated plus the
    // remainder below one sub-step that it carries to the next frame.
    const float simulated = system.GetSecPosition();
    EXPECT_NEAR(0.2f, simulated + system.GetState().accumulatedDt, 1e-4);
    EXPECT_GT(simulated, 0.15f);
    EXPECT_NEAR(simulated, system.GetParticles().position[0].y, 1e-5);
}

TEST_F(ParticleStepTest, CyclesWrapAndNonLoopingSystemsStopEmittingAtTheirDuration)
{
    ParticleSystem& looping = MakeIdleSystem("looping", 5.0f);
    ParticleScene::PutParticles(looping, 1, 100.0f);
    looping.Play();
    looping.SetSecPosition(4.99f);
    ParticleSystem::Update1(looping, looping.GetParticles(), 0.03f, false, false, 0);
    EXPECT_NEAR(0.02f, looping.GetSecPosition(), 1e-5);
    EXPECT_EQ(1, looping.GetState().numLoops);

    ParticleSystem& once = MakeIdleSystem("once", 0.25f);
    once.SetLoop(false);
    ParticleScene::PutParticles(once, 1, 100.0f);
    once.Play();
    scene.RunFrame(0.2f);
    EXPECT_FALSE(once.GetState().stopEmitting);
    scene.RunFrame(0.2f);
    EXPECT_TRUE(once.GetState().stopEmitting);
    EXPECT_TRUE(once.GetState().restartPending);
    EXPECT_EQ(0.25f, once.GetSecPosition()) << "clamped to the duration";
    EXPECT_NEAR(0.4f, once.GetParticles().position[0].y, 1e-4) << "its particles keep simulating";

    // A cycle that reaches its duration exactly has not wrapped yet: it
    // wraps in the step that passes it, by the duration.
    ParticleSystem& exact = MakeIdleSystem("exact", 1.0f);
    ParticleScene::PutParticles(exact, 1, 100.0f);
    exact.Play();
    exact.SetSecPosition(0.96875f);
    // Two sub-steps of 1/64 s, all exact in binary.
    ParticleSystem::Update1(exact, exact.GetParticles(), 0.03125f, false, false, 0);
    ASSERT_EQ(2, exact.GetLastSubStepCount());
    EXPECT_EQ(1.0f, exact.GetSecPosition());
    EXPECT_EQ(0, exact.GetState().numLoops);
    ParticleSystem::Update1(exact, exact.GetParticles(), 0.03125f, false, false, 0);
    EXPECT_EQ(0.03125f, exact.GetSecPosition());
    EXPECT_EQ(1, exact.GetState().numLoops);
}

// An emitter moving in world space: each new particle starts where the
// emitter was when it was emitted within the frame (its age back along the
// path, across the frame's sub-steps), and takes the emitter's velocity
// times the inherit factor, with its sign.
TEST_F(ParticleStepTest, NewParticlesOfAMovingEmitterLieAlongItsPathAndInheritItsVelocity)
{
    struct Case
    {
        float inherit;
        float velocityX;  // of the new particles
        float gap;        // between neighbours, 0.01 s of emission apart
    };
    // The emitter moves 3 units in a frame of 0.1 s: 30 units a second.
    const Case cases[] = {{0.0f, 0.0f, 0.3f}, {0.5f, 15.0f, 0.15f}, {-1.0f, -30.0f, 0.6f}};
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeIdleSystem("trail");
        system.SetSimulationSpace(1);
        system.GetShapeModule().enabled = false;
        system.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(100.0f);
        system.GetInitialModule().startSpeed.SetScalar(0.0f);
        system.GetInitialModule().startLifetime.SetScalar(100.0f);
        system.GetInitialModule().inheritVelocity = c.inherit;
        system.Play();
        scene.RunFrame(0.1f);
        const size_t before = system.GetParticles().array_size();
        QueryTransform(ParticleScene::GameObjectOf(system))->SetPosition(Vector3f(3, 0, 0));
        scene.RunFrame(0.1f);
        ExpectVector(Vector3f(30, 0, 0), system.GetState().emitterVelocity, 1e-3f);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_GE(p.array_size(), before + 9) << c.inherit;
        std::vector<float> xs;
        for (size_t i = before; i < p.array_size(); ++i)
        {
            ExpectVector(Vector3f(c.velocityX, 0, 0), p.velocity[i], 1e-3f);
            xs.push_back(p.position[i].x);
        }
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(3.0f, xs.back(), 1e-3f) << c.inherit << ": the newest particle is at the emitter";
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(c.gap, xs[i] - xs[i - 1], 2e-3f) << c.inherit << ": particles " << i - 1 << " and " << i;
        scene.Destroy(ParticleScene::GameObjectOf(system));
    }
}

// The bounds grow on every side by the largest start size times 0.71, times
// the size modules' largest factors when they are enabled, and by at least
// the largest size a script set.
TEST_F(ParticleStepTest, TheBoundsMarginFollowsTheLargestSize)
{
    struct Case
    {
        float size;        // size module factor, 0: disabled
        float sizeBySpeed; // size-by-speed factor, 0: disabled
        float maxSize;
        float margin;
    };
    const Case cases[] = {
        {0, 0, 0, 1.42f}, {3, 0, 0, 4.26f}, {3, 0.5f, 0, 2.13f}, {0, 0.5f, 0, 0.71f}, {0, 0, 10, 10}, {0, 0.25f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeIdleSystem("bounded");
        // Two particles, at the origin and at (1, 0, 0).
        ParticleScene::PutParticles(system, 2, 10.0f);
        system.GetInitialModule().startSize.SetScalar(2.0f);
        system.GetSizeModule().enabled = c.size != 0;
        system.GetSizeModule().curve.SetScalar(c.size);
        system.GetSizeBySpeedModule().enabled = c.sizeBySpeed != 0;
        system.GetSizeBySpeedModule().curve.SetScalar(c.sizeBySpeed);
        system.GetState().maxSize = c.maxSize;
        ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
        const float m = c.margin;
        ExpectVector(Vector3f(-m, -m, -m), system.GetState().bounds.m_Min, 1e-5f);
        ExpectVector(Vector3f(1 + m, m, m), system.GetState().bounds.m_Max, 1e-5f);
        scene.Destroy(ParticleScene::GameObjectOf(system));
    }
}

TEST_F(ParticleStepTest, LongJumpsCatchUpInLargerSteps)
{
    ParticleSystem& system = MakeIdleSystem("catch-up", 0.5f);
    ParticleScene::PutParticles(system, 1, 10000.0f);
    system.Play();
    system.GetState().accumulatedDt = 250.0f;
    ParticleSystem::Update1(system, system.GetParticles(), 0.02f, true, false, 0);
    // 250.02 s owed: steps of 0.5 while more than 100 remain (301 of them),
    // then fixed steps of 0.02 for the 99.52 left.
    EXPECT_EQ(0.5f, system.GetLastLargestSubStep());
    EXPECT_NEAR(301 + 4976, system.GetLastSubStepCount(), 2);
    EXPECT_LT(system.GetState().accumulatedDt, 0.02f);
    const double simulated = 250.02 - system.GetState().accumulatedDt;
    // 5,000 float additions to a position near 250 drift by up to a few hundredths.
    EXPECT_NEAR(simulated, system.GetParticles().position[0].y, 0.1);

    system.GetState().accumulatedDt = 1500.0f;
    system.GetReadOnlyState().lengthInSec = 50.0f;
    ParticleSystem::Update1(system, system.GetParticles(), 0.02f, true, false, 0);
    EXPECT_EQ(10.0f, system.GetLastLargestSubStep()) << "above 1000 s owed the steps are min(duration, 10)";
}

TEST_F(ParticleStepTest, AgeOverAHundredPercentIsRemovedBeforeIntegration)
{
    ParticleSystem& system = MakeIdleSystem("old");
    ParticleSystemParticle p = ParticleScene::MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.001f, 1.0f);
    system.SetParticlesExternal(&p, 1);
    ASSERT_EQ(1, system.GetParticleCount());
    ASSERT_NEAR(99.9f, system.GetParticles().agePercent[0], 1e-3);
    system.Play();
    ParticleSystem::Update1(system, system.GetParticles(), 0.02f, false, false, 0);
    EXPECT_EQ(0, system.GetParticleCount());
    EXPECT_EQ(Vector3f(0, 0, 0), system.GetState().bounds.m_Min) << "no particles: a zero box at the origin";
    EXPECT_EQ(Vector3f(0, 0, 0), system.GetState().bounds.m_Max);
}

TEST_F(ParticleStepTest, ParticlesWhoseAgeTurnsNaNAreKilled)
{
    // A lifetime that is NaN in storage (from a file or a script, past the
    // entry checks) makes the age NaN: it counts as dead, where a plain
    // "over 100" test would keep it for ever.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleSystem& system = MakeIdleSystem("nan");
    ParticleScene::PutParticles(system, 3, 10.0f);
    system.GetParticles().invStartLifetime[1] = nan;
    system.Play();
    ParticleSystem::Update1(system, system.GetParticles(), 0.02f, false, false, 0);
    ASSERT_EQ(2, system.GetParticleCount());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(std::isnan(system.GetParticles().agePercent[i]));
}

TEST_F(ParticleStepTest, HostileTimesAndSpeedsStayBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float speed;
        float dt;
    };
    const Case cases[] = {{nan, 0.1f}, {1.0f, nan}, {1e6f, 0.02f}, {1e30f, 0.02f}, {inf, 0.02f}, {-5.0f, 0.1f}};
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeIdleSystem("hostile", 0.1f);
        ParticleScene::PutParticles(system, 4, 1e9f);
        system.Play();
        system.SetPlaybackSpeed(c.speed);
        ParticleSystem::Update1(system, system.GetParticles(), c.dt, false, false, 0);
        EXPECT_LE(system.GetLastSubStepCount(), ParticleSystem::kMaxSubStepsPerUpdate) << c.speed << " " << c.dt;
        EXPECT_EQ(4, system.GetParticleCount());
        EXPECT_FALSE(std::isnan(system.GetSecPosition())) << c.speed << " " << c.dt;
        scene.Destroy(ParticleScene::GameObjectOf(system));
    }
}

namespace
{
// The system a stored file could hold that stalled its player: a looping,
// prewarmed system whose particles live 48.65 s in a 5 s cycle, 1000 of
// them at 50 a second plus a burst, in world space, with plane collisions
// and a child at the birth, collision and death of every particle. Its
// prewarm simulates one lifetime, 2,432 fixed steps of up to 1,000 particles,
// each asking the child for an emission.
struct HeavySystem
{
    ParticleSystem* system;
    ParticleSystem* child;
};

HeavySystem MakeHeavySystem(ParticleScene& scene, bool subEmittersAndCollisions)
{
    ParticleSystem& system = scene.MakeSystem("heavy", Vector3f(0, 2, 0), 7);
    ParticleSystem& child = scene.MakeSystem("heavy child", Vector3f(0, 2, 0), 7);
    QueryTransform(child.GetGameObject())->SetParent(QueryTransform(system.GetGameObject()));
    ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ro.lengthInSec = 5.0f;
    ro.looping = true;
    ro.prewarm = true;
    ro.playOnAwake = true;
    system.SetSimulationSpace(1);
    system.GetInitialModule().startLifetime.SetScalar(48.65f);
    system.GetInitialModule().maxNumParticles = 1000;
    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionDataRef();
    emission.rate.SetScalar(50.0f);
    emission.m_BurstCount = 1;
    emission.burstParticleCount[0] = 5;
    if (subEmittersAndCollisions)
    {
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kPlaneCollision;
        collision.planes[0] = PPtr<Transform>(QueryTransform(system.GetGameObject()));
        SubModule& sub = system.GetSubModule();
        sub.enabled = true;
        sub.subEmitterBirth = PPtr<ParticleSystem>(&child);
        sub.subEmitterCollision = PPtr<ParticleSystem>(&child);
        sub.subEmitterDeath = PPtr<ParticleSystem>(&child);
    }
    child.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(20.0f);
    child.GetInitialModule().startLifetime.SetScalar(0.2f);
    system.CheckConsistency();
    return {&system, &child};
}

int WorkBoundErrors(const LogCapture& log)
{
    int errors = 0;
    for (const std::string& error : log.Errors())
        errors += error.find("owes more particle work than one update may do") != std::string::npos ? 1 : 0;
    return errors;
}
}  // namespace

TEST_F(ParticleStepTest, AnUpdateStaysWithinTheParticleWorkBoundAndSaysSoOnce)
{
    LogCapture log;
    HeavySystem heavy = MakeHeavySystem(scene, true);
    ParticleSystem& system = *heavy.system;
    // The awake plays it, and playing prewarms it; then a script restarts it.
    system.AwakeFromLoad(kDidLoadFromDisk);
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_LE(system.GetLastParticleWork(), ParticleSystem::kMaxParticleWorkPerUpdate) << pass;
        EXPECT_GT(system.GetLastSubStepCount(), 100) << pass;
        EXPECT_LT(system.GetLastSubStepCount(), 2400) << "the prewarm ran its whole lifetime: " << pass;
        EXPECT_LT(system.GetState().accumulatedDt, 0.02f) << "the time beyond the bound is dropped, not carried: " << pass;
        system.Simulate(1.0f, true);
    }
    system.Play();
    for (int frame = 0; frame < 3; ++frame)
        scene.RunFrame(0.02f);
    EXPECT_GT(system.GetParticleCount(), 0);
    const std::string expected = "Particle System 'heavy' owes more particle work than one update may do; the time beyond it is dropped.";
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_EQ(1, WorkBoundErrors(log)) << "one error per system, not one per update";
}

// Honest systems never meet the bound: the most particles an update may
// start, through frames up to the longest the time manager lets through;
// the prewarm of a system with a birth sub-emitter; the catch-up of a
// system brought back after 30 s culled.
TEST_F(ParticleStepTest, HonestSystemsAreNotCutByTheWorkBound)
{
    LogCapture log;
    ParticleSystem& large = MakeIdleSystem("large");
    ParticleScene::PutParticles(large, static_cast<int>(ParticleSystem::kMaxNewParticlesPerUpdate), 100.0f);
    large.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(0.0f);
    large.Play();
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 3.0f})
    {
        const float owed = large.GetState().accumulatedDt + dt;
        ParticleSystem::Update1(large, large.GetParticles(), dt, false, false, 0);
        // The float remainder may leave the last step for the next frame; none of the time is dropped.
        const int steps = large.GetLastSubStepCount();
        EXPECT_NEAR(std::ceil(dt / 0.03f), steps, 1) << dt;
        EXPECT_NEAR(owed, steps * large.GetLastLargestSubStep() + large.GetState().accumulatedDt, 1e-5f) << dt;
        EXPECT_EQ(static_cast<int>(ParticleSystem::kMaxNewParticlesPerUpdate), large.GetParticleCount()) << dt;
    }

    HeavySystem prewarmed = MakeHeavySystem(scene, true);
    prewarmed.system->GetInitialModule().startLifetime.SetScalar(5.0f);
    prewarmed.system->GetEmissionModule().GetEmissionDataRef().rate.SetScalar(200.0f);
    prewarmed.system->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_NEAR(250, prewarmed.system->GetLastSubStepCount(), 1) << "a prewarm of one 5 s lifetime in steps of 0.02 s";
    EXPECT_EQ(1000, prewarmed.system->GetParticleCount());

    HeavySystem culled = MakeHeavySystem(scene, false);
    culled.system->GetReadOnlyState().prewarm = false;
    culled.system->GetInitialModule().startLifetime.SetScalar(20.0f);
    culled.system->Simulate(30.0f, true);
    EXPECT_NEAR(1000, culled.system->GetLastSubStepCount(), 1) << "a catch-up of one 20 s lifetime in steps of 0.02 s";
    EXPECT_EQ(1000, culled.system->GetParticleCount());
    EXPECT_EQ(0, WorkBoundErrors(log));
}
