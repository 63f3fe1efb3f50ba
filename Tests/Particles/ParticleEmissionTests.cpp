// The emission counts (over time, over distance, bursts at the cycle's wrap)
// worked out by hand, and the start values of new particles against a
// generator stepped here on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Sets only the rate; the type and the bursts keep their defaults, which emit over time and
// without bursts.
ParticleSystemEmissionData TimeData(float rate)
{
    ParticleSystemEmissionData data;
    data.rate.SetScalar(rate);
    return data;
}

// One key at time 0 is all the two-constants state looks at, since it uses the first key of each
// curve.
void SetKeys(AnimationCurve& curve, float value)
{
    const KeyframeFloat key(0.0f, value);
    curve.Assign(&key, 1);
}

// Turns a raw draw into a float from 0 to 1: the low 23 bits times the generator's unit.
float FloatForm(uint32_t w)
{
    return static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f;
}

// Reserves before resizing, so the arrays have room for the new count.
void Resize(ParticleSystemParticles& p, size_t count)
{
    p.array_reserve(count);
    p.array_resize(count);
}
}  // namespace

TEST(EmissionModule, RateOverTimeCarriesFractions)
{
    ParticleSystemEmissionData data = TimeData(10.0f);
    ParticleSystemEmissionState state;
    // x = 0.3, 0.6, 0.9, 1.2 (carry 0.2), 0.5, 0.8, 1.1, ...
    const uint32_t expected[] = {0, 0, 0, 1, 0, 0, 1, 0, 0};
    float t = 0.0f;
    for (uint32_t want : expected)
    {
        // Starts at a value Emit would not give here, so an output left unwritten shows up.
        uint32_t continuous = 99;
        const uint32_t total = EmissionModule::Emit(state, continuous, data, Vector3f(0, 0, 0), t, t + 0.03f, 0.03f, 5.0f);
        EXPECT_EQ(want, total) << "at " << t;
        EXPECT_EQ(total, continuous);
        EXPECT_GE(state.emitCarry, 0.0f);
        EXPECT_LT(state.emitCarry, 1.0f);
        // Each step adds 10 x 0.03 = 0.3 particles, and the spacing is the reciprocal, 3.33 steps
        // per particle, whether or not this step emitted one.
        EXPECT_NEAR(1.0f / 0.3f, state.emitSpacing, 1e-4);
        t += 0.03f;
    }
}

TEST(EmissionModule, BurstWindows)
{
    struct Case
    {
        const char* name;
        // The window runs from "from" up to but not including "to". When from is larger than to,
        // the step has passed the end of the 5 s cycle and covers the end of one cycle and the
        // start of the next.
        float from, to;
        float times[4];
        uint8_t count;
        // A burst is 30 particles. In the last row the window from 4 to 1 takes the bursts at 4.5,
        // 0.5 and 0 but not the one at 2, hence 3 x 30 = 90.
        uint32_t expected;
    };
    const Case cases[] = {
        {"a burst at 0 fires in the first step", 0.0f, 0.03f, {0, 0, 0, 0}, 1, 30},
        {"and again in the step that wraps", 4.98f, 0.01f, {0, 0, 0, 0}, 1, 30},
        {"a burst at the cycle's end fires in the wrapping step", 4.98f, 0.01f, {5.0f, 0, 0, 0}, 1, 30},
        {"a system whose time stops at its end never fires it", 4.98f, 5.0f, {5.0f, 0, 0, 0}, 1, 0},
        {"windows are half open", 1.0f, 2.0f, {2.0f, 1.0f, 1.5f, 0.5f}, 4, 60},
        {"bursts past the count never fire", 0.0f, 1.0f, {0.5f, 5.0f, 0.5f, 0.5f}, 2, 30},
        {"a hostile count reads as four", 0.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f}, 200, 120},
        {"an empty window emits nothing", 0.5f, 0.5f, {0.5f, 0, 0, 0}, 1, 0},
        {"a wrapping window covers both pieces once", 4.0f, 1.0f, {0.5f, 4.5f, 2.0f, 0.0f}, 4, 90},
    };
    for (const Case& c : cases)
    {
        // Rate 0 leaves the bursts as the only source, so the total can be compared exactly.
        ParticleSystemEmissionData data = TimeData(0.0f);
        // Fills all four slots whatever the count is, so a burst past the count would be noticed
        // if it fired.
        for (int b = 0; b < 4; ++b)
            data.burstTime[b] = c.times[b];
        data.m_BurstCount = c.count;
        ParticleSystemEmissionState state;
        uint32_t continuous = 99;
        // The step length stays 0.03 even for rows with windows of a second: from and to alone
        // choose the bursts.
        EXPECT_EQ(c.expected, EmissionModule::Emit(state, continuous, data, Vector3f(0, 0, 0), c.from, c.to, 0.03f, 5.0f)) << c.name;
        EXPECT_EQ(0u, continuous) << c.name << ": bursts are never continuous";
    }
}

TEST(EmissionModule, WrappingStepTakesTheRateAtTheEndOfEachPiece)
{
    // Rate rises linearly 0 -> 10 over the cycle: the piece [4.5, 5) runs at
    // rate(1) = 10, the piece [0, 0.5) at rate(0.1) = 1.
    ParticleSystemEmissionData data;
    data.rate.SetState(kMMCCurve);
    KeyframeFloat keys[] = {KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.0f, 1.0f)};
    // Slopes of 1 make the rise between the two keys a straight line.
    for (KeyframeFloat& key : keys)
        key.inSlope = key.outSlope = 1.0f;
    data.rate.GetMaxCurve().Assign(keys, 2);
    data.rate.SetScalar(10.0f);
    // The keys were changed through GetMaxCurve, behind the back of the optimized form, so it is
    // rebuilt explicitly once keys and scalar are final.
    data.rate.RebuildOptimized();
    ParticleSystemEmissionState state;
    uint32_t continuous = 0;
    // Each piece takes the rate at its own end, at 5 / 5 = 1 and 0.5 / 5 = 0.1 of the cycle. Of
    // the 5.5 particles 5 are emitted and the half is carried.
    EXPECT_EQ(5u, EmissionModule::Emit(state, continuous, data, Vector3f(0, 0, 0), 4.5f, 0.5f, 1.0f, 5.0f));
    EXPECT_NEAR(0.5f, state.emitCarry, 1e-4) << "1 x 0.5 + 10 x 0.5 = 5.5";
}

TEST(EmissionModule, DistanceAndRandomRatesAndTinyAmounts)
{
    ParticleSystemEmissionData distance = TimeData(2.0f);
    distance.m_Type = 1;
    distance.m_BurstCount = 1;  // a burst at 0 is ignored over distance
    ParticleSystemEmissionState state;
    uint32_t continuous = 0;
    // Speed 3 for 1 s at 2 particles per unit of length gives 6. The burst at 0 lies in the window
    // and would have made it 36.
    EXPECT_EQ(6u, EmissionModule::Emit(state, continuous, distance, Vector3f(0, 3, 0), 0.0f, 1.0f, 1.0f, 5.0f));
    EXPECT_EQ(6u, continuous);
    state.emitCarry = 0.25f;
    EXPECT_EQ(0u, EmissionModule::Emit(state, continuous, distance, Vector3f(0, 0, 0), 1.0f, 2.0f, 1.0f, 5.0f));
    EXPECT_EQ(0.25f, state.emitCarry) << "a resting emitter keeps its carry";
    // With no distance covered there is no amount to take the reciprocal of, so the spacing falls
    // back to 1.
    EXPECT_EQ(1.0f, state.emitSpacing);

    ParticleSystemEmissionData random;
    random.rate.SetState(kMMCTwoConstants);
    SetKeys(random.rate.GetMaxCurve(), 5.0f);
    SetKeys(random.rate.GetMinCurve(), 1.0f);
    random.rate.SetScalar(2.0f);
    ParticleSystemEmissionState fresh;
    // The upper constant is 5 x 2 = 10. A random pick between the constants could have given
    // anything from 2 to 10.
    EXPECT_EQ(10u, EmissionModule::Emit(fresh, continuous, random, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f)) << "the upper constant";

    ParticleSystemEmissionData tiny = TimeData(0.00005f);
    ParticleSystemEmissionState small;
    EXPECT_EQ(0u, EmissionModule::Emit(small, continuous, tiny, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f));
    // The amount 0.00005 is too small for its reciprocal to be used, so the spacing is 1 rather
    // than 20000. The carry still grows, so very slow rates add up over many steps.
    EXPECT_EQ(1.0f, small.emitSpacing);
    EXPECT_FLOAT_EQ(0.00005f, small.emitCarry);
}

TEST(EmissionModule, HostileRatesStayInRange)
{
    const float rates[] = {-4.0f, 1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float rate : rates)
    {
        ParticleSystemEmissionData data = TimeData(rate);
        ParticleSystemEmissionState state;
        uint32_t continuous = 0;
        const uint32_t total = EmissionModule::Emit(state, continuous, data, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f);
        EXPECT_EQ(total, continuous) << rate;
        // Written as a negation so that NaN, for which every comparison is false, is held to 0
        // along with the negative rate; "rate <= 0" would let it through.
        if (!(rate > 0.0f))
        {
            EXPECT_EQ(0u, total) << rate;
        }
        // The carry feeds the next step, so it has to stay a fraction even after an infinite or
        // NaN rate. A NaN carry fails both comparisons.
        EXPECT_TRUE(state.emitCarry >= 0.0f && state.emitCarry < 1.0f) << rate;
    }
}

TEST(EmissionModule, ConsistencyClampsRateBurstTimesAndCount)
{
    EmissionModule module;
    // A reference to the module's own data, so the changes below are what CheckConsistency sees
    // and corrects.
    ParticleSystemEmissionData& data = module.GetEmissionDataRef();
    data.rate.SetScalar(-4.0f);
    data.burstTime[0] = -1.0f;
    // The last slot, so a clamp that stops early would be noticed.
    data.burstTime[3] = -2.0f;
    data.m_BurstCount = 9;
    module.CheckConsistency();
    EXPECT_EQ(0.0f, data.rate.GetScalar());
    EXPECT_EQ(0.0f, Evaluate(data.rate, 0.5f, 1.0f)) << "the optimized form follows the clamp";
    EXPECT_EQ(4, data.m_BurstCount);
    EXPECT_EQ(0.0f, data.burstTime[0]);
    EXPECT_EQ(0.0f, data.burstTime[3]);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class InitialModuleTest : public ParticleTest
{
};

TEST_F(InitialModuleTest, StartValuesFollowTheSeededStream)
{
    InitialModule module;
    module.startSize.SetState(kMMCTwoConstants);
    SetKeys(module.startSize.GetMaxCurve(), 3.0f);
    SetKeys(module.startSize.GetMinCurve(), 1.0f);
    module.startSize.SetScalar(1.0f);
    module.startLifetime.SetState(kMMCTwoConstants);
    SetKeys(module.startLifetime.GetMaxCurve(), 4.0f);
    SetKeys(module.startLifetime.GetMinCurve(), 2.0f);
    module.startLifetime.SetScalar(1.0f);
    module.startRotation.SetScalar(0.5f);
    module.startColor.minMaxState = kMMGTwoColors;
    module.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    module.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    // Fixes the stream, so that the reference generator below can repeat it from the same seed.
    module.ResetSeed(1234);

    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles p;
    Resize(p, 3);
    // Switches on the optional axis array before Start fills it; the test reads axisOfRotation
    // further down.
    p.SetUsesAxisOfRotation();
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetPosition(Vector3f(1, 2, 3));
    // Elements 8 to 10 are the third column of the column-major matrix. Its length is 2, so a
    // normalized direction would give a velocity of 1 instead of 2.
    m[8] = 0.0f;
    m[9] = 2.0f;
    m[10] = 0.0f;
    module.Start(ro, state, p, m, 0, 1.0f);

    Rand reference(1234);
    for (size_t i = 0; i < 3; ++i)
    {
        // Kept as raw bits, because the color takes a byte from it rather than a float.
        const uint32_t w1 = reference.Get();
        const float r2 = FloatForm(reference.Get());
        const float r3 = FloatForm(reference.Get());
        // Has to be drawn even though nothing here checks its value; without it the fifth draw,
        // the seed, would be off by one.
        reference.Get();
        const uint32_t seed = reference.Get();
        // Takes the top 8 of the low 23 bits and scales them by 255 / 256, so a byte of 128
        // becomes 127. The tolerance of 1 below allows for rounding in the blend.
        const uint8_t grey = static_cast<uint8_t>(((w1 >> 15) & 0xFF) * 255 / 256);
        EXPECT_FLOAT_EQ(1.0f + 2.0f * r2, p.size[i]) << i;
        // The lifetime lies between 2 and 4 and is stored as its reciprocal, so r3 = 0 gives 0.5
        // and r3 = 1 gives 0.25.
        EXPECT_FLOAT_EQ(1.0f / (2.0f + 2.0f * r3), p.invStartLifetime[i]) << i;
        EXPECT_EQ(0.5f, p.rotation[i]);
        EXPECT_EQ(seed, p.randomSeed[i]) << i << ": the fifth draw";
        EXPECT_NEAR(grey, p.color[i].r, 1) << i;
        EXPECT_NEAR(grey, p.color[i].a, 1) << i;
        EXPECT_EQ(Vector3f(1, 2, 3), p.position[i]);
        EXPECT_EQ(Vector3f(0, 2, 0), p.velocity[i]) << "the matrix's third column, unnormalized";
        EXPECT_EQ(Vector3f(0, 0, 1), p.axisOfRotation[i]);
        EXPECT_EQ(0.0f, p.agePercent[i]);
    }
    // Equal state words show that Start took exactly the fifteen draws made here, five for each of
    // three particles. One more or fewer would shift the particles emitted next.
    EXPECT_EQ(reference.w, module.GetRandom().w);
}

TEST_F(InitialModuleTest, EqualSeedsGiveEqualParticlesAndSeedZeroDoesNot)
{
    auto emit = [&](uint32_t seed, const char* name) {
        ParticleSystem& system = MakeIdleSystem(name);
        // The seed and the size range are in place before AwakeFromLoad, which has to bring the
        // seed into use for the emission that follows.
        system.GetReadOnlyState().randomSeed = seed;
        InitialModule& initial = system.GetInitialModule();
        initial.startSize.SetState(kMMCTwoConstants);
        SetKeys(initial.startSize.GetMaxCurve(), 3.0f);
        SetKeys(initial.startSize.GetMinCurve(), 1.0f);
        system.AwakeFromLoad(kDefaultAwakeFromLoad);
        system.Emit(8);
        const ParticleSystemParticles& p = system.GetParticles();
        return std::vector<float>(p.size.begin(), p.size.begin() + p.array_size());
    };
    const std::vector<float> a = emit(1234, "a");
    const std::vector<float> b = emit(1234, "b");
    ASSERT_EQ(8u, a.size());
    EXPECT_EQ(a, b);
    // Seed 0 asks for a seed that differs from system to system, so two such systems with equal
    // settings must differ.
    EXPECT_NE(emit(0, "c"), emit(0, "d"));
}

TEST_F(InitialModuleTest, GravityScaledRotatedAndWarnedOnce)
{
    ASSERT_EQ(nullptr, GetIPhysics()) << "these tests run without the physics module";
    InitialModule module;
    ParticleSystemReadOnlyState world;
    world.moveWithTransform = false;
    ParticleSystemState state;
    ParticleSystemParticles p;
    Resize(p, 2);
    p.velocity[0] = Vector3f(1, 0, 0);
    p.velocity[1] = Vector3f(0, 0, 0);
    // Any non-zero value will do; the update must clear it even when gravity adds nothing.
    p.animatedVelocity[0] = Vector3f(5, 5, 5);

    module.Update(world, state, p, 0, 2, 0.02f);
    EXPECT_EQ(Vector3f(1, 0, 0), p.velocity[0]) << "modifier 0 changes nothing";
    EXPECT_EQ(Vector3f(0, 0, 0), p.animatedVelocity[0]) << "but the animated velocity is cleared";

    module.gravityModifier = 2.0f;
    // Capturing starts before the first update with a non-zero modifier. The warning comes once
    // per process, so an earlier test that updates with gravity would use it up and this count
    // would be 0.
    LogCapture log;
    module.Update(world, state, p, 0, 2, 0.02f);
    // The range now ends before particle 1. Particle 0 gets two steps of 2 x -9.81 x 0.02 =
    // -0.3924 and particle 1 only one.
    module.Update(world, state, p, 0, 1, 0.02f);
    EXPECT_NEAR(-0.7848f, p.velocity[0].y, 1e-5) << "two steps of -0.3924";
    EXPECT_NEAR(-0.3924f, p.velocity[1].y, 1e-5);
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.message ==
                    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
                    "Disable stripping in Player Settings to fix this.";
    EXPECT_EQ(1, warnings) << "once per process";

    // Local simulation space under a transform turned +90 degrees about z.
    ParticleSystemReadOnlyState local;
    state.localToWorld = Matrix4x4f::identity;
    state.localToWorld[0] = 0.0f;
    state.localToWorld[1] = 1.0f;
    state.localToWorld[4] = -1.0f;
    state.localToWorld[5] = 0.0f;
    const Vector3f g = module.GetGravity(local, state);
    // World gravity 2 x (0, -9.81, 0) goes through the inverse rotation. Local x points along
    // world +y, so all of it lands on -x; rotating the wrong way would give +19.62.
    EXPECT_NEAR(-19.62f, g.x, 1e-4);
    EXPECT_NEAR(0.0f, g.y, 1e-5);
}

TEST_F(InitialModuleTest, ConsistencyAndDegenerateLifetimes)
{
    struct Case
    {
        float lifetime, size;
        int maxParticles;
        float expectedLifetime, expectedSize;
        int expectedMax;
    };
    // The lifetime is held between 0.05 and 100000, size and particle count at 0 or above. NaN
    // ends at the lower bound instead of passing through.
    const Case cases[] = {{0.0f, -2.0f, -5, 0.05f, 0.0f, 0},
                          {200000.0f, 3.0f, 7, 100000.0f, 3.0f, 7},
                          {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0, 0.05f, 0.0f, 0}};
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startLifetime.SetScalar(c.lifetime);
        module.startSize.SetScalar(c.size);
        module.maxNumParticles = c.maxParticles;
        module.CheckConsistency();
        EXPECT_EQ(c.expectedLifetime, module.startLifetime.GetScalar()) << c.lifetime;
        EXPECT_EQ(c.expectedSize, module.startSize.GetScalar()) << c.size;
        EXPECT_EQ(c.expectedMax, module.maxNumParticles);
    }

    // Unchecked settings (a script may set them) still give safe particles.
    InitialModule module;
    module.startLifetime.SetScalar(-1.0f);
    module.startSize.SetScalar(-3.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles p;
    Resize(p, 1);
    module.Start(ro, state, p, Matrix4x4f::identity, 0, 0.0f);
    // The lifetime of -1 is treated as 0.00001 s, whose reciprocal is 100000, so the stored value
    // is never negative or infinite.
    EXPECT_EQ(100000.0f, p.invStartLifetime[0]) << "dies in its first step";
    EXPECT_EQ(0.0f, p.size[0]);
}

TEST_F(InitialModuleTest, ReplayOfDeadParticlesAppendsNothing)
{
    InitialModule module;
    module.ResetSeed(7);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles p;
    // The braces zero the fields not set below, so the first replay has no continuous particles
    // and no spacing.
    ParticleSystemEmitReplay replay{};
    replay.time = 0.0f;
    replay.age = 2.0f;  // older than the one-second lifetime
    replay.count = 5;
    module.GenerateProcedural(ro, state, p, replay);
    EXPECT_EQ(0u, p.array_size());
    Rand reference(7);
    // Five dead particles at four draws each. The fifth draw, the seed of a living particle, is
    // not made for them, yet the other four are, so the stream moves on although nothing is
    // stored.
    for (int i = 0; i < 20; ++i)
        reference.Get();
    EXPECT_EQ(reference.w, module.GetRandom().w) << "four draws per dead particle";

    // Living continuous particles are spread by the spacing step.
    replay.age = 0.25f;
    replay.count = 3;
    replay.continuousCount = 2;
    // Each continuous particle i is older by (carry + i) x step: 0.25 + 0.05 = 0.3 and 0.25 + 0.15
    // = 0.4. The third is beyond continuousCount and keeps the plain age of 0.25. With a lifetime
    // of 1 s these are percentages.
    replay.carry = 0.5f;
    replay.spacingStep = 0.1f;
    module.GenerateProcedural(ro, state, p, replay);
    ASSERT_EQ(3u, p.array_size());
    const float expectedAges[] = {30.0f, 40.0f, 25.0f};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(expectedAges[i], p.agePercent[i], 1e-4) << i;
}

TEST_F(InitialModuleTest, PlayingSystemsEmitByRateBurstAndDistance)
{
    // A cone fountain: rate 10 and a burst of 30 at 0, frames of 0.1 s.
    ParticleSystem& fountain = MakeIdleSystem("fountain");
    fountain.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(10.0f);
    fountain.GetEmissionModule().GetEmissionDataRef().m_BurstCount = 1;
    // Longer than the second simulated below, so no particle dies and the counts are pure
    // emission.
    fountain.GetInitialModule().startLifetime.SetScalar(3.0f);
    fountain.Play();
    scene.RunFrame(0.1f);
    const int first = fountain.GetParticleCount();
    // One frame adds 10 x 0.1 = 1 particle to the burst, but float rounding may leave the sum just
    // short of 1 and carry it over; hence 30 or 31, and 39 or 40 after ten frames.
    EXPECT_GE(first, 30);
    EXPECT_LE(first, 31);
    for (int frame = 1; frame < 10; ++frame)
        scene.RunFrame(0.1f);
    EXPECT_GE(fountain.GetParticleCount(), 39) << "ten a second besides the burst";
    EXPECT_LE(fountain.GetParticleCount(), 40);
    const ParticleSystemParticles& p = fountain.GetParticles();
    for (size_t i = 0; i < p.array_size(); ++i)
    {
        // Started on the unit disc and moving up the cone at the start speed 1:
        // traced back over its age, each particle meets the disc.
        const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
        const Vector3f born = p.position[i] - p.velocity[i] * age;
        EXPECT_NEAR(0.0f, born.z, 1e-3f);
        EXPECT_LE(std::hypot(born.x, born.y), 1.0f + 1e-3f);
        EXPECT_NEAR(1.0f, Magnitude(p.velocity[i]), 1e-4f);
        // The cone opens 25 degrees from its axis, so at speed 1 the part along z is at least
        // cos(25 degrees), about 0.906.
        EXPECT_GE(p.velocity[i].z, std::cos(25.0f / 180.0f * 3.14159265f) - 1e-4f);
    }

    // Over distance: 2 per unit, the emitter moving 3 units in one frame.
    ParticleSystem& trail = MakeIdleSystem("trail");
    trail.SetSimulationSpace(1);
    trail.GetEmissionModule().GetEmissionDataRef().m_Type = 1;
    trail.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(2.0f);
    trail.Play();
    // This frame also settles the emitter's starting position, so the move below is measured from
    // rest.
    scene.RunFrame(0.02f);
    EXPECT_EQ(0, trail.GetParticleCount()) << "an emitter at rest emits nothing";
    // 3 units in 0.02 s is a speed of 150; times the step and the rate of 2 that makes 6
    // particles, whatever the frame length.
    QueryTransform(ParticleScene::GameObjectOf(trail))->SetPosition(Vector3f(3, 0, 0));
    scene.RunFrame(0.02f);
    EXPECT_EQ(6, trail.GetParticleCount());
    // Left where it is, the emitter no longer moves.
    for (int frame = 0; frame < 5; ++frame)
        scene.RunFrame(0.02f);
    EXPECT_EQ(6, trail.GetParticleCount()) << "an emitter at rest after moving emits nothing";
    // The velocity has to be worked out anew each frame; one left over from the move would keep
    // emitting.
    ExpectVector(Vector3f(0, 0, 0), trail.GetState().emitterVelocity);
}

TEST_F(InitialModuleTest, TheSystemsCheckReachesItsModules)
{
    ParticleSystem& system = MakeIdleSystem("checked");
    // One value out of range in each of three modules. A single call on the system must correct
    // all of them, raising the radius from 0 to 0.01 and cutting the burst count to the four slots
    // there are.
    system.GetInitialModule().maxNumParticles = -5;
    system.GetShapeModule().radius = 0.0f;
    system.GetEmissionModule().GetEmissionDataRef().m_BurstCount = 9;
    system.CheckConsistency();
    EXPECT_EQ(0, system.GetInitialModule().maxNumParticles);
    EXPECT_EQ(0.01f, system.GetShapeModule().radius);
    EXPECT_EQ(4, system.GetEmissionModule().GetEmissionDataRef().m_BurstCount);
}
