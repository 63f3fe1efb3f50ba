// The component: playback states, simulate and prewarm, culling with
// catch-up, direct emission, the particle exchange with scripts and the
// accessors with side effects; and the seeds unseeded systems draw.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Builds systems in the fixture's scene, drives them by direct calls and by scene.RunFrame, and
// then reads flags, clock, particle count and manager index. MakeIdleSystem gives a stopped, empty
// system where a test needs a known start. A manager index of -1 marks a system that is out of the
// frame updates, as after pausing or culling. The last tests flood a system without a particle
// limit, the second of them in a forked child with little memory.
class ParticleSystemTest : public ParticleTest
{
};
}  // namespace

TEST_F(ParticleSystemTest, PlayStopPauseStates)
{
    ParticleSystem& system = MakeIdleSystem("states");
    EXPECT_TRUE(system.IsStopped());
    system.Play();
    // Moves the clock off zero by hand, so that the zero read after the second Play can only come
    // from a restart.
    system.SetSecPosition(1.5f);
    system.Play();
    EXPECT_EQ(0.0f, system.GetSecPosition()) << "a second Play restarts while the restart is pending";
    EXPECT_TRUE(system.IsPlaying());

    scene.RunFrame(0.1f);
    system.Pause();
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(-1, system.GetManagerIndex());
    const float paused = system.GetSecPosition();
    system.Play();
    EXPECT_EQ(paused, system.GetSecPosition()) << "Pause then Play continues";

    system.SetStartDelay(0.3f);
    system.Stop();
    system.Play();
    EXPECT_EQ(0.0f, system.GetSecPosition()) << "Stop then Play restarts";
    EXPECT_EQ(0.3f, system.GetState().remainingStartDelay);
}

TEST_F(ParticleSystemTest, StoppedSystemIsDroppedOnceItsParticlesAreGone)
{
    ParticleSystem& system = MakeIdleSystem("stopping");
    // A lifetime of 0.15 s lies between one and two frames of 0.1 s: both particles survive the
    // first frame and are gone after the second.
    ParticleScene::PutParticles(system, 2, 0.15f);
    system.Play();
    // Stop ends emission but leaves the particles, so the system keeps its manager index while
    // they still need updating.
    system.Stop();
    scene.RunFrame(0.1f);
    EXPECT_TRUE(system.IsAlive());
    EXPECT_GE(system.GetManagerIndex(), 0);
    scene.RunFrame(0.1f);
    EXPECT_EQ(0, system.GetParticleCount());
    EXPECT_EQ(-1, system.GetManagerIndex()) << "dropped at the end phase";
    EXPECT_TRUE(system.IsStopped());
    EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticleSystemTest, EmitCountsAndTheirStates)
{
    ParticleSystem& system = MakeIdleSystem("emit");
    for (int count : {0, -3})
    {
        system.Emit(count);
        EXPECT_EQ(0, system.GetParticleCount());
        EXPECT_FALSE(system.IsPlaying());
    }
    system.Emit(10);
    EXPECT_EQ(10, system.GetParticleCount());
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopEmitting) << "emitting makes a stopped system stopping";
    for (int frame = 0; frame < 12; ++frame)
        scene.RunFrame(0.1f);
    EXPECT_EQ(0, system.GetParticleCount());
    EXPECT_TRUE(system.IsStopped());

    system.SetMaxNumParticles(-5);
    system.Emit(1000000);
    EXPECT_EQ(0, system.GetParticleCount()) << "a negative maximum allows none";
    system.SetMaxNumParticles(7);
    system.Emit(1000000);
    EXPECT_EQ(7, system.GetParticleCount());
    // Seven particles round up to one block of 64: the capacity follows the clamped count, not the
    // million asked for.
    EXPECT_EQ(64u, system.GetParticles().array_capacity()) << "storage grows in multiples of 64";

    ParticleSystem& playing = scene.MakeSystem("playing");
    ASSERT_TRUE(playing.IsPlaying());
    ASSERT_FALSE(playing.GetState().stopEmitting);
    playing.Emit(10);
    EXPECT_TRUE(playing.GetState().stopEmitting) << "Emit ends the system's own emission";
}

TEST_F(ParticleSystemTest, SetParticlesDropsTheDeadAndClampsLifetimes)
{
    ParticleSystem& system = MakeIdleSystem("exchange");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first and third survive and close up to indexes 0 and 1 in their old order. The second
    // has lived 3 s of its 2 s, hence 150 %; the third has more left than its start lifetime.
    std::vector<ParticleSystemParticle> in = {
        ParticleScene::MakeParticle(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0.5f, 2.0f),
        ParticleScene::MakeParticle(Vector3f(2, 0, 0), Vector3f(0, 0, 0), -1.0f, 2.0f),  // age 150 %
        ParticleScene::MakeParticle(Vector3f(3, 0, 0), Vector3f(0, 0, 0), 9.0f, 2.0f),   // clamped to 2
        ParticleScene::MakeParticle(Vector3f(4, 0, 0), Vector3f(0, 0, 0), nan, 2.0f),    // never dies: dropped
    };
    in[2].size = 6.0f;
    system.SetParticlesExternal(in.data(), static_cast<int>(in.size()));
    ASSERT_EQ(2, system.GetParticleCount());
    EXPECT_EQ(6.0f, system.GetState().maxSize);
    EXPECT_TRUE(system.GetState().proceduralInvalidated);
    std::vector<ParticleSystemParticle> out(2);
    system.GetParticlesExternal(out.data(), 2);
    EXPECT_EQ(1.0f, out[0].position.x);
    EXPECT_FLOAT_EQ(0.5f, out[0].lifetime);
    EXPECT_EQ(3.0f, out[1].position.x);
    EXPECT_FLOAT_EQ(2.0f, out[1].lifetime);

    // NaN compares false with everything, so a plain test for an age above 100 % would let this
    // particle in.
    ParticleSystemParticle dead = ParticleScene::MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), nan, 1.0f);
    system.EmitParticleExternal(dead);
    EXPECT_EQ(2, system.GetParticleCount()) << "a NaN lifetime is not emitted";
    ParticleSystemParticle live = ParticleScene::MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f);
    system.EmitParticleExternal(live);
    EXPECT_EQ(3, system.GetParticleCount());
}

TEST_F(ParticleSystemTest, SimulateRunsFixedStepsAndLeavesThePausedState)
{
    ParticleSystem& looping = MakeIdleSystem("simulate", 5.0f);
    // With a lifetime of 1 s, particles born before time 1 are dead by time 2, so only the last
    // second needs to be simulated.
    looping.SetStartLifeTime(1.0f);
    looping.Simulate(2.0f, true);
    EXPECT_TRUE(looping.IsPaused());
    EXPECT_EQ(-1, looping.GetManagerIndex());
    EXPECT_NEAR(2.0f, looping.GetSecPosition(), 0.021f) << "from cycle time 1 for the last second";

    ParticleSystem& once = MakeIdleSystem("once", 5.0f);
    once.SetLoop(false);
    once.Emit(3);
    once.Simulate(100.0f, true);
    EXPECT_EQ(0, once.GetParticleCount());
    EXPECT_TRUE(once.IsPaused() || once.IsStopped());
    EXPECT_FALSE(once.IsPlaying());
}

TEST_F(ParticleSystemTest, PrewarmPrecisionProblemsAreReported)
{
    ParticleSystem& system = MakeIdleSystem("precision", 100000.0f);
    system.GetReadOnlyState().prewarm = true;
    // Floats near 1e9 are 64 apart, so adding a fraction of a second to such a time leaves it
    // unchanged and stepping gets nowhere.
    system.SetStartLifeTime(1e9f);
    LogCapture log;
    system.Simulate(0.0f, true);
    EXPECT_TRUE(log.Contains("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."));
    EXPECT_EQ(0, system.GetParticleCount());
    EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, CulledSystemCatchesUpWhenVisibleAgain)
{
    ParticleSystem& system = MakeIdleSystem("culled", 5.0f);
    system.Play();
    scene.RunFrame(0.1f);
    const float before = system.GetSecPosition();
    // The frames below pass without updating the culled system; RendererBecameVisible then makes
    // up the missed time in one go.
    system.Cull();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.GetManagerIndex());
    // Three seconds pass while the system is invisible.
    for (int frame = 0; frame < 150; ++frame)
        scene.RunFrame(0.02f);
    system.RendererBecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    // About 0.1 s before culling plus 150 frames of 0.02 s gives 3.1 s, inside the 5 s duration,
    // so the clock has not wrapped.
    EXPECT_NEAR(before + 3.0f, system.GetSecPosition(), 0.05f);
    EXPECT_GE(system.GetManagerIndex(), 0);
}

TEST_F(ParticleSystemTest, StartColorIsClampedToBytes)
{
    ParticleSystem& system = MakeIdleSystem("colour");
    // One channel per case: 1.2 stops at 255, 0.5 gives 127.5 and rounds up to 128, and -1 stops
    // at 0.
    system.SetStartColor(ColorRGBAf(1.2f, 0.5f, -1.0f, 1.0f));
    const ColorRGBA32 stored = system.GetInitialModule().startColor.maxColor;
    EXPECT_EQ(255, stored.r);
    EXPECT_EQ(128, stored.g);
    EXPECT_EQ(0, stored.b);
    EXPECT_EQ(255, stored.a);
    // Converting NaN to an integer is undefined in C++, so it has to become 0 before the
    // conversion.
    system.SetStartColor(ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0));
    EXPECT_EQ(0, system.GetInitialModule().startColor.maxColor.r);
}

TEST_F(ParticleSystemTest, UnseededSystemsDrawFromTheSeedCounterInLoadOrder)
{
    ParticleSystem& first = scene.MakeSystem("first", Vector3f(0, 0, 0), 0);
    ParticleSystem& second = scene.MakeSystem("second", Vector3f(0, 0, 0), 0);
    ParticleSystem& seeded = scene.MakeSystem("seeded", Vector3f(0, 0, 0), 1234);
    // As the loader awakes them, in load order.
    ResetGlobalRandomSeed();
    first.AwakeFromLoad(kDidLoadFromDisk);
    second.AwakeFromLoad(kDidLoadFromDisk);
    seeded.AwakeFromLoad(kDidLoadFromDisk);
    // Each unseeded system takes two consecutive values, first for the initial module and then for
    // the shape module; another order would change the seeds.
    EXPECT_EQ(0x1338u, first.GetInitialModule().random.x);
    EXPECT_EQ(0x1339u, first.GetShapeModule().random.x);
    EXPECT_EQ(0x133Au, second.GetInitialModule().random.x);
    EXPECT_EQ(0x133Bu, second.GetShapeModule().random.x);
    EXPECT_EQ(1234u, seeded.GetInitialModule().random.x) << "a set seed is used as it is";
    // Four draws used 0x1338 to 0x133B; that 0x133C comes next shows that the seeded system took
    // none.
    EXPECT_EQ(0x133Cu, GetGlobalRandomSeed());
}

TEST_F(ParticleSystemTest, MovingTheEmitterRefreshesItsMatricesOncePerFrame)
{
    ParticleSystem& system = scene.MakeSystem("moving");
    system.SetSimulationSpace(1);
    Transform& transform = *QueryTransform(ParticleScene::GameObjectOf(system));
    scene.RunFrame(0.1f);
    transform.SetPosition(Vector3f(1, 0, 0));
    // A second move in one frame must not push the first into the previous matrix: the previous
    // position would then read 1, and the velocity 10 instead of 2 / 0.1 = 20.
    transform.SetPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(Vector3f(2, 0, 0), system.GetState().localToWorld.GetPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), system.GetState().previousLocalToWorld.GetPosition()) << "the previous matrix spans the frame";
    scene.RunFrame(0.1f);
    EXPECT_NEAR(20.0f, system.GetState().emitterVelocity.x, 1e-3);
}

TEST_F(ParticleSystemTest, BadSettingsAreHeldSound)
{
    ParticleSystem& system = MakeIdleSystem("bad");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float length;
        float expected;
    };
    // The length is held between 0.1 and 100000; NaN, which is neither below nor above a bound,
    // becomes 0.1.
    for (const Case& c : {Case{0.0f, 0.1f}, Case{200000.0f, 100000.0f}, Case{nan, 0.1f}})
    {
        system.GetReadOnlyState().lengthInSec = c.length;
        // Set again in each round, because CheckConsistency has replaced it with 0.
        system.GetReadOnlyState().speed = -3.0f;
        system.CheckConsistency();
        EXPECT_EQ(c.expected, system.GetLengthInSec());
        EXPECT_EQ(0.0f, system.GetPlaybackSpeed());
    }
    // Curves from files and scripts: the reservation estimate stays a finite count.
    for (float lifetime : {nan, 1e30f, -1.0f, std::numeric_limits<float>::infinity()})
    {
        system.SetStartLifeTime(lifetime);
        // At a lifetime of 1e30 the plain product with this rate would be 1e60, beyond the range
        // of a float, so the estimate must cope with overflow.
        system.GetEmissionModule().m_EmissionData.rate.SetScalar(1e30f);
        const float estimate = system.CalculateMaxActiveParticles();
        EXPECT_FALSE(std::isnan(estimate)) << lifetime;
        system.Play();
        EXPECT_LE(system.GetParticles().array_capacity(), 1000u) << "at most maxNumParticles reserved";
        system.Pause();
    }
}

namespace
{
// A system without a particle limit that asks for a billion particles a
// second, which live long.
ParticleSystem& MakeFlood(ParticleScene& scene)
{
    ParticleSystem& system = scene.MakeSystem("flood");
    system.GetInitialModule().maxNumParticles = std::numeric_limits<int>::max();
    // The flood tests simulate at most 60 frames of 0.02 s, or 1.2 s, so no particle dies of age
    // and the count should never fall.
    system.SetStartLifeTime(100.0f);
    system.GetEmissionModule().m_EmissionData.rate.SetScalar(1e9f);
    system.Play();
    return system;
}

bool ArraysOfOneLength(const ParticleSystemParticles& p)
{
    // One index names the same particle in all these parallel arrays; if a growth failed halfway,
    // the shorter ones would be read past their end.
    const size_t n = p.array_size();
    bool same = p.velocity.size() == n && p.animatedVelocity.size() == n && p.rotation.size() == n && p.size.size() == n &&
                p.color.size() == n && p.randomSeed.size() == n && p.agePercent.size() == n && p.invStartLifetime.size() == n;
    if (p.usesRotationalSpeed)
        same = same && p.rotationalSpeed.size() == n;
    if (p.usesAxisOfRotation)
        same = same && p.axisOfRotation.size() == n;
    for (int k = 0; k < p.numEmitAccumulators; ++k)
        same = same && p.emitAccumulator[k].size() == n;
    return same;
}
}  // namespace

// Without a particle limit a system grows by at most one update's budget a
// frame, whatever its rate and however long the frame: each frame ends, and a
// script's emission in the same frame waits for the next.
TEST_F(ParticleSystemTest, AnUnlimitedSystemGrowsByAtMostOneBudgetAFrame)
{
    ParticleSystem& system = MakeFlood(scene);
    const size_t budget = ParticleSystem::kMaxNewParticlesPerUpdate;
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        // The second frame asks for some 333 million particles instead of 20 million, yet may add
        // no more than the others.
        scene.RunFrame(frame == 2 ? 1.0f / 3.0f : 0.02f);
        EXPECT_EQ(frame * budget, system.GetParticles().array_size()) << frame;
    }
    // The third frame has spent the budget, so this adds nothing. Adding the largest int to the
    // present count would also overflow an int.
    system.Emit(std::numeric_limits<int>::max());
    EXPECT_EQ(3 * budget, system.GetParticles().array_size());
    EXPECT_TRUE(ArraysOfOneLength(system.GetParticles()));
    // A system within the budget emits all it asks for.
    ParticleSystem& modest = scene.MakeSystem("modest");
    modest.GetInitialModule().maxNumParticles = std::numeric_limits<int>::max();
    modest.Emit(100000);
    EXPECT_EQ(100000u, modest.GetParticles().array_size());
}

#if !defined(VEZOD_THREAD_SANITIZER) && !defined(VEZOD_ADDRESS_SANITIZER)
// The same system in a child whose address space is capped a little above
// what it uses (the sanitizers reserve terabytes of shadow memory, so they
// cannot run capped): when its storage cannot grow, it says so once, keeps
// its particles in arrays of one length, and the frames go on.
TEST_F(ParticleSystemTest, AStorageThatCannotGrowKeepsItsParticlesAndSaysSoOnce)
{
    // The limit holds for a whole process, so a child takes it and the test process keeps its
    // memory.
    pid_t child = fork();
    ASSERT_NE(-1, child);
    // Expectations that fail in the child would be recorded only in its own copy of the test
    // state, so it answers by exit code.
    if (child == 0)
    {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The present size in bytes plus 256 MiB; statm counts in pages, and its first field is
        // the total size.
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        rlimit limit = {room, room};
        // Without a known size or a limit in force the run would prove nothing. Code 2 tells this
        // apart from the result codes below, which are 0 or odd. _exit skips the exit handlers and
        // buffered output inherited from the parent.
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        ParticleSystem& system = MakeFlood(scene);
        LogCapture log;
        size_t largest = 0;
        int frames = 0;
        for (; frames < 60; ++frames)
        {
            scene.RunFrame(0.02f);
            largest = std::max(largest, system.GetParticles().array_size());
        }
        int saidSo = 0;
        for (const std::string& error : log.Errors())
            saidSo += error.find("Particle System 'flood' could not get the memory for ") == 0 ? 1 : 0;
        const ParticleSystemParticles& particles = system.GetParticles();
        // It stopped short of sixty budgets, kept its largest count, and
        // still simulates: the particles aged.
        const bool kept = largest < 60u * ParticleSystem::kMaxNewParticlesPerUpdate && particles.array_size() == largest &&
                          particles.array_size() > 0 && particles.agePercent[0] > 0.0f;
        // On failure the code starts at 1, plus 2 if the message came exactly once and 4 if the
        // particles were kept. So 3 means lost particles, 5 a missing or repeated message, and 7
        // arrays of different lengths.
        _exit(frames == 60 && saidSo == 1 && kept && ArraysOfOneLength(particles) ? 0 : 1 + (saidSo == 1 ? 2 : 0) + (kept ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child ended by a signal, as after an uncaught std::bad_alloc, has no exit code, so this
    // comes before reading one.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
#endif
