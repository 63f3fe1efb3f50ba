// The legacy emitter: emission counts worked out by hand (the carried
// fraction, one-shot bursts, the 16,250 cap), the reserve target of hostile
// settings, the particle exchange with its range checks and dropped records,
// the frame threshold and the active list.
#include <cmath>
#include <limits>
#include <vector>

#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ParticleEmitterTest : public LegacyParticleTest
{
};

SimpleParticle MakeRecord(float energy, float x)
{
    SimpleParticle s;
    memset(&s, 0, sizeof(s));
    s.position = Vector3f(x, 0, 0);
    s.energy = s.startEnergy = energy;
    s.color = ColorRGBAf(1, 1, 1, 1);
    return s;
}
}  // namespace

// 60 particles a second at 100 frames a second: the carried fraction runs
// 0.6, 0.2, 0.8, 0.4, ... and the births 0, 1, 0, 1, ..., not 0.6 lost a
// frame; a second of frames gives the 60 (one may still be carried).
TEST_F(ParticleEmitterTest, CarriedFractionGivesWholeBirthsAtLowRates)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("sixty");
    emitter.m_MinEmission = emitter.m_MaxEmission = 60.0f;
    emitter.m_MaxEnergy = emitter.m_MinEnergy = 3.0f;
    const float fractions[] = {0.6f, 0.2f, 0.8f, 0.4f};
    uint32_t before = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        emitter.TimedEmit(0.01f);
        const uint32_t births = emitter.GetParticleCount() - before;
        before = emitter.GetParticleCount();
        if (frame < 4)
        {
            EXPECT_EQ(uint32_t(frame % 2), births) << "frame " << frame;
        }
        if (frame < 4)
        {
            EXPECT_NEAR(fractions[frame], emitter.GetEmissionFraction(), 1e-4f) << "frame " << frame;
        }
    }
    EXPECT_GE(emitter.GetParticleCount(), 59u);
    EXPECT_LE(emitter.GetParticleCount(), 60u);
    // The store reserved the expected population, 60 × 3 (one more: the
    // rounding-up constant is added in single precision).
    EXPECT_GE(emitter.GetParticles().capacity(), 181u);
}

// A one-shot emitter bursts its whole count into an empty store, then waits
// for every particle to die.
TEST_F(ParticleEmitterTest, OneShotBurstsOnlyIntoAnEmptyStore)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("burst");
    emitter.m_OneShot = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 20.0f;
    emitter.TimedEmit(0.02f);
    EXPECT_EQ(20u, emitter.GetParticleCount());
    emitter.TimedEmit(0.02f);
    EXPECT_EQ(20u, emitter.GetParticleCount());
    emitter.ClearParticles();
    emitter.TimedEmit(0.02f);
    EXPECT_EQ(20u, emitter.GetParticleCount());
}

// Births by count and the single-particle form stop at 16,250.
TEST_F(ParticleEmitterTest, StoreStopsAtSixteenThousandTwoHundredFifty)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("full");
    emitter.Emit(20000u, 1.0f);
    EXPECT_EQ(kMaxLegacyParticles, emitter.GetParticleCount());
    emitter.Emit(1u, 1.0f);
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4), 0.0f, 0.0f);
    EXPECT_EQ(kMaxLegacyParticles, emitter.GetParticleCount());
    // Every particle the counted form appended was set up (a life of three seconds).
    for (const Particle& p : emitter.GetParticles())
        ASSERT_GT(p.energy, 0.0f);
}

// The reserve target of loaded settings: negative and NaN products count as
// 0, huge ones stop at the cap, and the rest round up to whole particles (in
// single precision, where adding the largest float below 1 to a whole number
// from 1 on already reaches the next one).
TEST_F(ParticleEmitterTest, ReserveTargetOfHostileSettingsStaysInRange)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("reserve");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        bool oneShot;
        float maxEmission, maxEnergy;
        uint32_t target;
    };
    const Case cases[] = {
        {false, 0.0f, 3.0f, 0},        {false, 0.5f, 1.0f, 1},      {false, 60.0f, 3.0f, 181},  {false, -5.0f, 3.0f, 0},
        {false, nan, 3.0f, 0},         {false, 3.0f, nan, 0},       {false, 1e30f, 1e30f, kMaxLegacyParticles + 1},
        {false, inf, inf, kMaxLegacyParticles + 1}, {false, -inf, inf, 0}, {true, 20.0f, 0.0f, 20}, {true, 19.6f, 0.0f, 20},
        {true, -1.0f, 3.0f, 0},        {true, nan, 3.0f, 0},        {true, 1e9f, 3.0f, kMaxLegacyParticles},
    };
    for (const Case& c : cases)
    {
        emitter.m_OneShot = c.oneShot;
        emitter.m_MaxEmission = c.maxEmission;
        emitter.m_MaxEnergy = c.maxEnergy;
        EXPECT_EQ(c.target, emitter.ReserveTarget()) << c.oneShot << " " << c.maxEmission << " " << c.maxEnergy;
    }
    // A product of 0.5 a second emits at most one particle at a time.
    emitter.m_OneShot = false;
    emitter.m_MinEmission = emitter.m_MaxEmission = 0.5f;
    emitter.m_MaxEnergy = 1.0f;
    for (int i = 0; i < 10; ++i)
        emitter.TimedEmit(1.0f);
    EXPECT_EQ(1u, emitter.GetParticleCount());
}

// Reading checks its range in 64 bits and refuses negative counts; an
// out-of-range read logs the error once and leaves the output unwritten.
TEST_F(ParticleEmitterTest, ReadingOutOfRangeFailsWithTheMessage)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("read");
    emitter.Emit(3u, 1.0f);
    std::vector<SimpleParticle> out(4);
    EXPECT_TRUE(emitter.ReadParticles(out.data(), 0, 3));
    struct Case
    {
        int start, count;
    };
    const Case refused[] = {{1, 3}, {-1, 1}, {0, -1}, {std::numeric_limits<int>::max(), 2}, {2, std::numeric_limits<int>::max()}};
    for (const Case& c : refused)
    {
        LogCapture log;
        SimpleParticle sentinel = MakeRecord(42.0f, 42.0f);
        out.assign(4, sentinel);
        EXPECT_FALSE(emitter.ReadParticles(out.data(), c.start, c.count));
        ASSERT_EQ(1u, log.Errors().size()) << c.start << " " << c.count;
        EXPECT_TRUE(log.Contains("Reading out of bounds particles"));
        EXPECT_EQ(42.0f, out[0].energy);
    }
}

// Assigning drops records with no energy left and keeps the order of the rest;
// rotations cross as degrees and come back unchanged.
TEST_F(ParticleEmitterTest, AssigningDropsDeadRecordsAndRoundTrips)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("write");
    SimpleParticle records[] = {MakeRecord(1.0f, 1.0f), MakeRecord(0.0f, 2.0f), MakeRecord(-1.0f, 3.0f), MakeRecord(2.0f, 4.0f)};
    records[0].rotation = 90.0f;
    records[0].angularVelocity = -45.0f;
    records[3].color = ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
    emitter.WriteParticles(records, 4);
    ASSERT_EQ(2u, emitter.GetParticleCount());
    EXPECT_EQ(1.0f, emitter.GetParticles()[0].position.x);
    EXPECT_EQ(4.0f, emitter.GetParticles()[1].position.x);
    EXPECT_NEAR(3.14159265f / 2.0f, emitter.GetParticles()[0].rotation, 1e-6f);
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), emitter.GetParticles()[1].color);
    // The bounds grew by every record, the dropped ones included.
    EXPECT_EQ(1.0f, emitter.GetPrivateInfo().aabb.GetMin().x);
    EXPECT_EQ(4.0f, emitter.GetPrivateInfo().aabb.GetMax().x);

    SimpleParticle back[2];
    ASSERT_TRUE(emitter.ReadParticles(back, 0, 2));
    EXPECT_NEAR(90.0f, back[0].rotation, 1e-4f);
    EXPECT_NEAR(-45.0f, back[0].angularVelocity, 1e-4f);
    back[1].color = ColorRGBAf(0, 0, 1, 1);
    emitter.WriteParticles(back, 2);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), emitter.GetParticles()[1].color);
    EXPECT_NEAR(3.14159265f / 2.0f, emitter.GetParticles()[0].rotation, 1e-6f);
}

TEST_F(ParticleEmitterTest, AssigningTooManyLogsAndKeepsTheCap)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("many");
    std::vector<SimpleParticle> records(20000, MakeRecord(1.0f, 0.0f));
    LogCapture log;
    emitter.WriteParticles(records.data(), static_cast<uint32_t>(records.size()));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
    EXPECT_EQ(kMaxLegacyParticles, emitter.GetParticleCount());
}

// A frame shorter than 0.0001 s leaves every effect untouched, ages included;
// a longer one runs emission and ageing on every listed emitter.
TEST_F(ParticleEmitterTest, FrameThresholdSkipsTheWholeUpdate)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("threshold");
    ParticleAnimator& animator = AddPartner<ParticleAnimator>(emitter);
    (void)animator;
    emitter.Emit(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    ASSERT_TRUE(emitter.IsListed());
    scene.Time().SetCaptureFramerate(20000);  // 0.00005 s a frame
    scene.Time().Update();
    ASSERT_LT(scene.Time().GetDeltaTime(), 0.0001f);
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_EQ(1u, emitter.GetParticleCount());
    EXPECT_EQ(2.0f, emitter.GetParticles()[0].energy);

    scene.Time().SetCaptureFramerate(10);
    scene.Time().Update();
    ASSERT_NEAR(0.1f, scene.Time().GetDeltaTime(), 1e-5f);
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_GT(emitter.GetParticleCount(), 1u);
    EXPECT_NEAR(1.9f, emitter.GetParticles()[0].energy, 1e-5f);
}

// Deactivation unlinks the emitter and keeps its particles; reactivation
// relinks it and clears a one-shot effect only.
TEST_F(ParticleEmitterTest, ReactivationClearsOnlyOneShotEffects)
{
    for (bool oneShot : {false, true})
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("toggle");
        emitter.m_OneShot = oneShot;
        emitter.Emit(5u, 1.0f);
        Vezod::GameObject& object = emitter.GetGameObject();
        object.Deactivate(Vezod::kNormalDeactivate);
        EXPECT_FALSE(emitter.IsListed());
        EXPECT_EQ(5u, emitter.GetParticleCount());
        object.Activate();
        EXPECT_TRUE(emitter.IsListed());
        EXPECT_EQ(oneShot ? 0u : 5u, emitter.GetParticleCount()) << "one-shot " << oneShot;
        scene.Destroy(object);
    }
}

// In local space the emitter's motion neither spreads nor speeds new particles.
TEST_F(ParticleEmitterTest, LocalSpaceIgnoresTheEmittersMotion)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("local", Vector3f(0, 0, 0), false);
    emitter.m_Ellipsoid = Vector3f(0, 0, 0);
    emitter.m_EmitterVelocityScale = 100.0f;
    TransformOfObject(emitter.GetGameObject()).SetPosition(Vector3f(50, 0, 0));
    emitter.Emit(4u, 100.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_EQ(Vector3f(0, 0, 0), p.position);
        EXPECT_EQ(Vector3f(0, 0, 0), p.velocity);
    }
}
