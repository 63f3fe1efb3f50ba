// The per-particle modules against hand-computed figures: velocity, force,
// wind and the velocity limit in the step; rotation; the render-time size,
// colour and texture-sheet modules on the per-draw copies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// The vector is taken by value so that callers can pass a braced list of keys. Its size is
// narrowed to the int count that Assign takes.
void SetKeys(AnimationCurve& curve, std::vector<KeyframeFloat> keys)
{
    curve.Assign(keys.data(), static_cast<int>(keys.size()));
}

// Both tangents get the same slope, so the curve has no kink at the key. A slope of 0 makes it
// flat there.
KeyframeFloat Key(float time, float value, float slope)
{
    KeyframeFloat key(time, value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

// A curve from a at time 0 to b at time 1 along a straight line.
void MakeLine(MinMaxCurve& curve, float a, float b)
{
    // The keys lie one unit of time apart, so the chord between them has slope b - a. A cubic
    // segment whose two end tangents equal its chord is a straight line: from 1 to 0 the slope is
    // -1 and the value at 0.25 is 0.75.
    SetKeys(curve.GetMaxCurve(), {Key(0.0f, a, b - a), Key(1.0f, b, b - a)});
    curve.SetState(kMMCCurve);
    curve.scalar = 1.0f;
    // The rebuild comes last in each of these helpers, once the keys, the state and the scalar are
    // in place, since it derives its result from them.
    curve.RebuildOptimized();
}

// In the scalar state the value sits in the scalar field itself, so no keys are set.
void MakeConstant(MinMaxCurve& curve, float value)
{
    curve.SetState(kMMCScalar);
    curve.scalar = value;
    curve.RebuildOptimized();
}

// The two ends are held as single flat keys, high in the max curve and low in the min curve. The
// scalar of 1 leaves the key values unscaled. Equal ends, as in (0, 0), give a curve that is
// random in state but fixed in value.
void MakeTwoConstants(MinMaxCurve& curve, float low, float high)
{
    SetKeys(curve.GetMaxCurve(), {Key(0.0f, high, 0.0f)});
    SetKeys(curve.GetMinCurve(), {Key(0.0f, low, 0.0f)});
    curve.SetState(kMMCTwoConstants);
    curve.scalar = 1.0f;
    curve.RebuildOptimized();
}

// A storage of count particles with the given velocity, at the given age of
// a lifetime of startLifetime, seeds 1, 2, 3, ...
struct Storage
{
    // agePercent runs from 0 to 100 and is turned into the lifetime that remains: a startLifetime
    // of 2 at 50 percent leaves 2 * (1 - 0.5) = 1 second, so the particle has lived for 1 second.
    explicit Storage(size_t count, const Vector3f& velocity = Vector3f(0.0f, 0.0f, 0.0f), float startLifetime = 1.0f, float agePercent = 0.0f)
    {
        for (size_t i = 0; i < count; ++i)
        {
            ParticleSystemParticle record = ParticleScene::MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), velocity,
                                                                        startLifetime * (1.0f - agePercent * 0.01f), startLifetime);
            // Seeds are set by hand so that random draws repeat from run to run. Two storages of
            // the same size also hold the same seeds, which RandomRowStaysWithTheParticle relies
            // on to compare one particle at two ages.
            record.randomSeed = static_cast<uint32_t>(i + 1);
            record.color = ColorRGBA32(255, 255, 255, 255);
            record.size = 1.0f;
            particles.AddParticle(record);
        }
    }
    ParticleSystemParticles particles;
};

Matrix4x4f RotationAboutY(float degrees)
{
    Matrix4x4f m;
    // The axis-angle call takes radians, hence the conversion. A positive turn of 90 degrees about
    // y carries local +z to world +x and local +x to world -z; the expected vectors in the space
    // tests follow from this.
    QuaternionToMatrix(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f), m);
    return m;
}

// GoogleTest builds a new fixture object for each test, so a test may change these two states
// without affecting the next one. Tests that leave them alone run the modules on default states.
class ParticleModuleTest : public ParticleTest
{
protected:
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
};
}  // namespace

// Velocity over lifetime.

TEST_F(ParticleModuleTest, VelocityDefaultsAddOnesToAnimatedVelocityOnly)
{
    Storage s(3, Vector3f(0.0f, 2.0f, 0.0f));
    // The module is left as constructed, so the ones expected below come from its default curves.
    // The particles start with a velocity of 2 on y to show that the persistent velocity is
    // neither overwritten nor added to.
    VelocityModule module;
    module.Update(roState, state, s.particles, 0, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        ExpectVector(Vector3f(1.0f, 1.0f, 1.0f), s.particles.animatedVelocity[i]);
        ExpectVector(Vector3f(0.0f, 2.0f, 0.0f), s.particles.velocity[i]);
    }
}

TEST_F(ParticleModuleTest, VelocityRandomPathOnlyWhenAllAxesAreRandom)
{
    VelocityModule module;
    SetKeys(module.x.GetMaxCurve(), {Key(0.0f, 4.0f, 0.0f)});
    SetKeys(module.x.GetMinCurve(), {Key(0.0f, -4.0f, 0.0f)});
    module.x.SetState(kMMCTwoCurves);
    module.x.RebuildOptimized();
    // Only x is random here; y and z are plain curves. That makes the set a mixed one, for which x
    // is expected to give its upper value of 4 for all eight seeds instead of a value between -4
    // and 4.
    MakeLine(module.y, 0.0f, 1.0f);
    MakeLine(module.z, 0.0f, 1.0f);
    // The check stops the test if a curve was not optimized, because the results below would then
    // say nothing about the optimized path.
    ASSERT_TRUE(module.x.isOptimizedCurve && module.y.isOptimizedCurve && module.z.isOptimizedCurve);
    Storage a(8);
    module.Update(roState, state, a.particles, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(4.0f, a.particles.animatedVelocity[i].x, 1e-5f) << "a mixed set follows x's upper curve";

    // Copying x gives the three axes the same range of -4 to 4. A difference between x and y of
    // one particle can then come only from separate random draws, not from different curves.
    module.y = module.x;
    module.z = module.x;
    Storage b(8);
    module.Update(roState, state, b.particles, 0, 8);
    EXPECT_NE(b.particles.animatedVelocity[0].x, b.particles.animatedVelocity[1].x);
    EXPECT_NE(b.particles.animatedVelocity[0].x, b.particles.animatedVelocity[0].y) << "each axis has its own draw";
}

TEST_F(ParticleModuleTest, VelocityInWorldSpaceIsRotatedIntoALocalSystem)
{
    roState.moveWithTransform = true;
    state.localToWorld = RotationAboutY(90.0f);
    // The translation is there to be ignored. A velocity is a direction, so only the rotation may
    // act on it; if the position leaked in, the result would move away from the unit vector
    // expected below.
    state.localToWorld.SetPosition(Vector3f(5.0f, 6.0f, 7.0f));
    VelocityModule module;
    MakeConstant(module.x, 1.0f);
    MakeConstant(module.y, 0.0f);
    MakeConstant(module.z, 0.0f);
    module.inWorldSpace = true;
    Storage s(1);
    module.Update(roState, state, s.particles, 0, 1);
    // World +x seen from a system turned +90 degrees about y is local +z.
    ExpectVector(Vector3f(0.0f, 0.0f, 1.0f), s.particles.animatedVelocity[0]);
}

TEST_F(ParticleModuleTest, VelocityProceduralMovesByTheIntegral)
{
    VelocityModule module;
    MakeConstant(module.x, 3.0f);
    MakeConstant(module.y, 0.0f);
    MakeConstant(module.z, 0.0f);
    // A lifetime of 2 seconds at 50 percent means 1 second lived, so a constant speed of 3 gives a
    // distance of 3 * 1 = 3 from the origin. The animated velocity is expected to hold the speed
    // itself, which happens to be the same number.
    Storage s(1, Vector3f(0.0f, 0.0f, 0.0f), 2.0f, 50.0f);
    module.UpdateProcedural(roState, state, s.particles);
    ExpectVector(Vector3f(3.0f, 0.0f, 0.0f), s.particles.position[0]);
    ExpectVector(Vector3f(3.0f, 0.0f, 0.0f), s.particles.animatedVelocity[0]);
}

TEST_F(ParticleModuleTest, ProceduralBoundsOfVelocityAndForce)
{
    VelocityModule velocity;
    MakeConstant(velocity.x, 1.0f);
    MakeConstant(velocity.y, -2.0f);
    MakeConstant(velocity.z, 0.0f);
    MinMaxAABB box;
    // The box covers the whole path over 4 seconds, including the start at the origin: x runs from
    // 0 to 1 * 4 and y from -2 * 4 to 0. That is why the zero ends appear in both corners.
    velocity.CalculateProceduralBounds(box, Matrix4x4f::identity, 4.0f);
    ExpectVector(Vector3f(0.0f, -8.0f, 0.0f), box.m_Min);
    ExpectVector(Vector3f(4.0f, 0.0f, 0.0f), box.m_Max);

    ForceModule force;
    MakeConstant(force.x, 0.0f);
    MakeConstant(force.y, -2.0f);
    MakeConstant(force.z, 0.0f);
    // Under constant acceleration the distance is half of a * t * t, here 2 * 9 / 2 = 9 downwards.
    // The box still holds the velocity result on entry, and the expected x maximum of 0 instead of
    // 4 shows that the call replaces the old contents.
    force.CalculateProceduralBounds(box, Matrix4x4f::identity, 3.0f);
    ExpectVector(Vector3f(0.0f, -9.0f, 0.0f), box.m_Min, 1e-4f);
    ExpectVector(Vector3f(0.0f, 0.0f, 0.0f), box.m_Max, 1e-4f);
}

// Forces.

TEST_F(ParticleModuleTest, ForceAddsToVelocityInTheRightSpace)
{
    struct Case
    {
        bool systemInWorld;
        bool forceInWorld;
        Vector3f force;
        Vector3f expected;  // per second
    };
    const Case cases[] = {
        {true, true, Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)},
        // A local force on a world-space system turned +90 degrees about y.
        {true, false, Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f)},
    };
    // The turn applies to both cases. The first must not feel it, as the force and the system are
    // both in world space; the second must, since its local +z becomes world +x.
    state.localToWorld = RotationAboutY(90.0f);
    for (const Case& c : cases)
    {
        roState.moveWithTransform = !c.systemInWorld;
        ForceModule module;
        module.inWorldSpace = c.forceInWorld;
        MakeConstant(module.x, c.force.x);
        MakeConstant(module.y, c.force.y);
        MakeConstant(module.z, c.force.z);
        Storage s(2);
        module.Update(roState, state, s.particles, 0, 2, 0.5f);
        // The expected figure is a gain per second, so it is scaled by the step of 0.5. The second
        // particle is the one checked, which shows that the loop goes beyond the first.
        ExpectVector(c.expected * 0.5f, s.particles.velocity[1]);
        ExpectVector(Vector3f(0.0f, 0.0f, 0.0f), s.particles.animatedVelocity[1]);
    }
}

TEST_F(ParticleModuleTest, ForceRandomizedPerFrameChangesBetweenSteps)
{
    ForceModule module;
    MakeTwoConstants(module.x, -1.0f, 1.0f);
    // The idle axes get two constants as well, both 0, so that all three share one curve state
    // while only x can vary.
    MakeTwoConstants(module.y, 0.0f, 0.0f);
    MakeTwoConstants(module.z, 0.0f, 0.0f);
    // Each call starts a new particle with seed 1 and takes two steps of 1 second, so the gain in
    // a step equals the force. Velocity accumulates, so the gain of the second step is the new
    // value minus the first.
    auto stepGains = [&](bool perFrame) {
        module.randomizePerFrame = perFrame;
        Storage s(1);
        module.Update(roState, state, s.particles, 0, 1, 1.0f);
        const float first = s.particles.velocity[0].x;
        module.Update(roState, state, s.particles, 0, 1, 1.0f);
        return std::make_pair(first, s.particles.velocity[0].x - first);
    };
    const auto fixed = stepGains(false);
    EXPECT_FLOAT_EQ(fixed.first, fixed.second) << "the particle's own stream gives one value for its life";
    const auto randomized = stepGains(true);
    EXPECT_NE(randomized.first, randomized.second);
}

TEST_F(ParticleModuleTest, ForceProceduralIsTheClosedFormOfConstantAcceleration)
{
    ForceModule module;
    MakeConstant(module.x, 0.0f);
    MakeConstant(module.y, -4.0f);
    MakeConstant(module.z, 0.0f);
    // Lifetime 2 s at 30 %: 0.6 s alive.
    Storage s(1, Vector3f(0.0f, 0.0f, 0.0f), 2.0f, 30.0f);
    module.UpdateProcedural(roState, state, s.particles);
    // With no starting velocity, the speed is a * t = -4 * 0.6 = -2.4 and the offset is a * t * t
    // / 2 = -4 * 0.36 / 2 = -0.72.
    ExpectVector(Vector3f(0.0f, -4.0f * 0.6f, 0.0f), s.particles.velocity[0], 1e-4f);
    ExpectVector(Vector3f(0.0f, -4.0f * 0.36f / 2.0f, 0.0f), s.particles.position[0], 1e-4f);
}

// Wind.

// A wind zone component on the system's game object, as the player adds one:
// enabled on an active object, so it is listed at once.
WindZone& AddWindZone(ParticleSystem& system)
{
    std::string error;
    WindZone* zone = static_cast<WindZone*>(AddComponent(ParticleScene::GameObjectOf(system), kWindZoneClassID, nullptr, &error));
    EXPECT_NE(nullptr, zone) << error;
    return *zone;
}

TEST_F(ParticleModuleTest, WindZonesPushParticlesThroughTheFrameCache)
{
    ParticleSystem& target = MakeIdleSystem("target");
    ParticleSystem& sphereObject = MakeIdleSystem("sphere zone");
    ParticleSystem& arrowObject = MakeIdleSystem("directional zone");
    QueryTransform(ParticleScene::GameObjectOf(sphereObject))->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    QueryTransform(ParticleScene::GameObjectOf(arrowObject))->SetLocalScale(Vector3f(1.0f, 1.0f, 2.0f));
    WindZone& sphere = AddWindZone(sphereObject);
    sphere.SetMode(WindZone::Spherical);
    sphere.SetRadius(10.0f);
    sphere.SetWindMain(2.0f);
    sphere.SetWindPulseMagnitude(0.0f);
    WindZone& arrow = AddWindZone(arrowObject);
    arrow.SetWindPulseMagnitude(0.0f);
    // With the directional zone off, the first half of the test sees the sphere alone, and the
    // count of 1 below also proves that disabled zones are skipped.
    arrow.SetEnabled(false);

    // The read-only state is copied, so switching it to world space leaves the system's own
    // settings as they were. The state below is a reference, so the bounds and the wind cache are
    // written to the system itself.
    ParticleSystemReadOnlyState ro = target.GetReadOnlyState();
    ro.moveWithTransform = false;
    ParticleSystemState& st = target.GetState();
    // The bounds are set by hand because the particles go into a separate storage further down.
    // They take in x = 0, -5 and -10 and overlap the sphere, which reaches from -5 to 15.
    st.bounds = MinMaxAABB(Vector3f(-20.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    ExternalForcesModule::AllocateAndCache(ro, st);
    ASSERT_EQ(1, st.windZoneCount) << "a disabled zone is not listed";
    EXPECT_FLOAT_EQ(2.0f, st.windZones[0].strength) << "no pulse: the main strength";
    // At 5 from the centre of a radius-10 zone: 2 × (1 − 0.25) towards it; at 10 and 15 nothing.
    ParticleSystemParticles particles;
    for (float x : {0.0f, -5.0f, -10.0f})
        particles.AddParticle(ParticleScene::MakeParticle(Vector3f(x, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1.0f));
    ExternalForcesModule module;
    module.Update(ro, st, particles, 0, 3, 0.1f);
    // The falloff is 1 - (distance / radius) squared: at distance 5 it is 1 - 0.25 = 0.75, so the
    // gain is 2 * 0.75 * 0.1 = 0.15 along +x. At distance 10 the falloff has just reached 0.
    ExpectVector(Vector3f(0.15f, 0.0f, 0.0f), particles.velocity[0]);
    ExpectVector(Vector3f(0.0f, 0.0f, 0.0f), particles.velocity[1]);
    ExpectVector(Vector3f(0.0f, 0.0f, 0.0f), particles.velocity[2]);
    // The cache is released before the zones are changed and allocated again afterwards, so each
    // pass of AllocateAndCache, Update and FreeCache works on the zones enabled at that moment.
    ExternalForcesModule::FreeCache(st);
    sphere.SetEnabled(false);

    // A directional zone scaled by 2 along its forward axis blows twice as hard.
    arrow.SetEnabled(true);
    ExternalForcesModule::AllocateAndCache(ro, st);
    ASSERT_EQ(1, st.windZoneCount);
    module.multiplier = 3.0f;
    module.Update(ro, st, particles, 0, 1, 0.5f);
    // Only particle 0 takes this step. It keeps the 0.15 on x from the sphere and gains 3 on z: a
    // main strength of 1, left at its default, times the scale of 2, the multiplier of 3 and the
    // step of 0.5.
    ExpectVector(Vector3f(0.15f, 0.0f, 3.0f), particles.velocity[0]);
    ExternalForcesModule::FreeCache(st);
    arrow.SetEnabled(false);
    EXPECT_EQ(nullptr, st.windZones);
}

TEST_F(ParticleModuleTest, WindPulseAtTimeZeroNearlyDoublesTheStrength)
{
    ParticleSystem& target = MakeIdleSystem("target");
    ParticleSystem& holder = MakeIdleSystem("zone");
    WindZone& zone = AddWindZone(holder);
    zone.SetWindMain(3.0f);
    zone.SetWindPulseMagnitude(1.0f);
    ParticleSystemState st;
    // The cache goes into a local state, so this test leaves the target system's own state alone.
    // It must be freed through the same state before the second call fills it again.
    ExternalForcesModule::AllocateAndCache(target.GetReadOnlyState(), st);
    ASSERT_EQ(1, st.windZoneCount);
    // The scene clock has not moved, so the pulse is at its start.
    EXPECT_NEAR(1.999f * 3.0f, st.windZones[0].strength, 1e-5f);
    ExternalForcesModule::FreeCache(st);
    // Destroying the zone's object takes it off the list.
    scene.Destroy(ParticleScene::GameObjectOf(holder));
    ExternalForcesModule::AllocateAndCache(target.GetReadOnlyState(), st);
    EXPECT_EQ(0, st.windZoneCount);
}

// Velocity limit.

TEST_F(ParticleModuleTest, VelocityLimitRemovesTheExcessIndependentlyOfTheStep)
{
    struct Case
    {
        float dampen;
        float dt;
        float expectedSpeed;  // start 6 against the limit 2
    };
    // The excess over the limit is 6 - 2 = 4, and dampen is the share removed per 1/30 second. At
    // 0.5, one such span leaves 4 * 0.5 = 2, so the speed is 4; a step of 1/15 counts as two spans
    // and leaves 4 * 0.25 = 1, so the speed is 3. A dampen of 1 removes all of it even in a short
    // step, and 0 removes nothing.
    const Case cases[] = {
        {1.0f, 0.01f, 2.0f},
        {0.0f, 0.5f, 6.0f},
        {0.5f, 1.0f / 30.0f, 4.0f},
        {0.5f, 1.0f / 15.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule module;
        MakeConstant(module.magnitude, 2.0f);
        module.dampen = c.dampen;
        Storage s(1, Vector3f(0.0f, 6.0f, 0.0f));
        module.Update(roState, state, s.particles, 0, 1, c.dt);
        ExpectVector(Vector3f(0.0f, c.expectedSpeed, 0.0f), s.particles.velocity[0], 1e-4f);
    }
}

TEST_F(ParticleModuleTest, VelocityLimitWritesOnlyThePersistentVelocity)
{
    ClampVelocityModule module;
    MakeConstant(module.magnitude, 2.0f);
    Storage s(2, Vector3f(3.0f, 0.0f, 0.0f));
    // The limit applies to the sum of both velocities, but only the persistent part is written.
    // Here the sum is 3 + 1 = 4, cut to 2, and taking off the animated 1 leaves 1. The module's
    // default dampen removes the whole excess, although the step is only 0.02.
    s.particles.animatedVelocity[0] = Vector3f(1.0f, 0.0f, 0.0f);
    s.particles.velocity[1] = Vector3f(0.000001f, 0.0f, 0.0f);
    s.particles.animatedVelocity[1] = Vector3f(0.0f, 0.000002f, 0.0f);
    module.Update(roState, state, s.particles, 0, 2, 0.02f);
    ExpectVector(Vector3f(1.0f, 0.0f, 0.0f), s.particles.velocity[0]);
    // A near-still particle stops: its total becomes zero.
    ExpectVector(Vector3f(0.0f, -0.000002f, 0.0f), s.particles.velocity[1], 1e-9f);

    // Separate axes keep each component's sign.
    module.separateAxis = true;
    MakeConstant(module.x, 1.0f);
    MakeConstant(module.y, 5.0f);
    MakeConstant(module.z, 5.0f);
    // On x the size 3 is cut to 1 and the minus sign stays. On y 0.5 lies below the limit of 5 and
    // passes through unchanged.
    Storage t(1, Vector3f(-3.0f, 0.5f, 0.0f));
    module.Update(roState, state, t.particles, 0, 1, 0.02f);
    ExpectVector(Vector3f(-1.0f, 0.5f, 0.0f), t.particles.velocity[0]);
}

TEST_F(ParticleModuleTest, VelocityLimitConsistencyClampsDampenAndLimits)
{
    struct Case
    {
        float dampen;
        float scalar;
        float expectedDampen;
        float expectedScalar;
    };
    // Dampen is held within 0 to 1 and a negative limit becomes 0. NaN needs a row of its own
    // because it compares false with everything, so an ordinary range check can let it through; it
    // is expected to become 0.
    const Case cases[] = {{1.5f, 2.0f, 1.0f, 2.0f}, {-1.0f, -2.0f, 0.0f, 0.0f}, {NAN, 1.0f, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        ClampVelocityModule module;
        module.dampen = c.dampen;
        MakeConstant(module.magnitude, c.scalar);
        MakeConstant(module.x, c.scalar);
        module.CheckConsistency();
        EXPECT_EQ(c.expectedDampen, module.dampen);
        EXPECT_EQ(c.expectedScalar, module.magnitude.scalar);
        EXPECT_EQ(c.expectedScalar, module.x.scalar);
    }
}

// Rotation.

TEST_F(ParticleModuleTest, RotationSpeedsAddUpAndIntegrateInTheStep)
{
    ParticleSystem& system = MakeIdleSystem("spinner");
    system.GetRotationModule().enabled = true;
    MakeConstant(system.GetRotationModule().curve, 3.14159f);
    system.GetRotationBySpeedModule().enabled = true;
    MakeLine(system.GetRotationBySpeedModule().curve, 0.0f, 1.0f);
    // With a straight line from 0 to 1 over speeds 0 to 10, the added rotation speed is speed /
    // 10, held at the ends of the range.
    system.GetRotationBySpeedModule().range = Vector2f(0.0f, 10.0f);
    // This comes before the particles are added so that the storage carries the rotational-speed
    // array. Without that array the rotation modules do nothing, as the next test checks.
    system.SetUsesRotationalSpeed();
    // Gravity would change the speeds of 5 and 20 from which the by-speed figures are worked out.
    system.GetInitialModule().gravityModifier = 0.0f;
    ParticleSystemParticles& particles = system.GetParticles();
    particles.AddParticle(ParticleScene::MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 5.0f, 0.0f), 10.0f, 10.0f));
    particles.AddParticle(ParticleScene::MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 20.0f, 0.0f), 10.0f, 10.0f));
    ParticleSystem::UpdateModulesIncremental(system, system.GetReadOnlyState(), system.GetState(), particles, 0, 0.5f);
    // Speed 5 of (0, 10) maps to 0.5, speed 20 clamps to 1.
    EXPECT_NEAR(3.14159f + 0.5f, particles.rotationalSpeed[0], 1e-4f);
    EXPECT_NEAR(3.14159f + 1.0f, particles.rotationalSpeed[1], 1e-4f);
    // The rotation uses the sum of both modules' speeds, so the integration has to follow both of
    // them: 3.64159 * 0.5 = 1.8208.
    EXPECT_NEAR((3.14159f + 0.5f) * 0.5f, particles.rotation[0], 1e-4f);
}

TEST_F(ParticleModuleTest, RotationProceduralAndSpeedRangeConsistency)
{
    RotationModule module;
    MakeConstant(module.curve, 0.75f);
    // A lifetime of 4 seconds at 50 percent gives 2 seconds of turning at 0.75, which is 1.5 in
    // total.
    Storage s(1, Vector3f(0.0f, 0.0f, 0.0f), 4.0f, 50.0f);
    s.particles.rotation[0] = 0.0f;
    module.UpdateProcedural(state, s.particles);
    EXPECT_NEAR(2.0f * 0.75f, s.particles.rotation[0], 1e-5f);

    RotationBySpeedModule bySpeed;
    // The range is upside down. The check keeps the lower end and lifts the upper one to 0.001
    // above it, so the range never has zero width, which could not map a speed to a position on
    // the curve.
    bySpeed.range = Vector2f(5.0f, 2.0f);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(5.001f, bySpeed.range.y);
    // Without the rotational-speed array the modules leave the storage alone.
    Storage plain(1);
    ASSERT_FALSE(plain.particles.usesRotationalSpeed);
    module.Update(roState, state, plain.particles, 0, 1);
    bySpeed.Update(roState, state, plain.particles, 0, 1);
    EXPECT_TRUE(plain.particles.rotationalSpeed.empty());
}

// Render-time modules.

namespace
{
// Owns the arrays that temp points into, so a Draw must outlive each use of its temp. A copy would
// have a temp that still points at the arrays of the original.
struct Draw
{
    // The sheet starts at -1, which lies outside the valid 0 to 1. The sizes start at 0, so a
    // non-zero drawn size proves that the particle's own size was copied in before the modules
    // multiplied it.
    explicit Draw(size_t count) : colors(count), sizes(count), sheet(count, -1.0f)
    {
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.sheetIndex = sheet.data();
        temp.particleCount = static_cast<int32_t>(count);
    }
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<float> sheet;
    ParticleSystemParticlesTempData temp;
};
}  // namespace

TEST_F(ParticleModuleTest, SizeModulesMultiplyTheDrawnCopyOnly)
{
    ParticleSystem& system = MakeIdleSystem("sizes");
    system.GetSizeModule().enabled = true;
    MakeConstant(system.GetSizeModule().curve, 2.0f);
    system.GetSizeBySpeedModule().enabled = true;
    MakeConstant(system.GetSizeBySpeedModule().curve, 3.0f);
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleSystemParticle record = ParticleScene::MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 1.0f, 1.0f);
    record.size = 0.5f;
    particles.AddParticle(record);
    Draw draw(1);
    // Both modules act on the same drawn value, one after the other: 0.5 * 2 * 3 = 3. The stored
    // size must stay at 0.5, or the particle would grow again with each draw.
    ParticleSystem::UpdateModulesNonIncremental(system, particles, draw.temp, 0, 1);
    EXPECT_FLOAT_EQ(3.0f, draw.sizes[0]) << "six times the start size";
    EXPECT_FLOAT_EQ(0.5f, particles.size[0]);

    SizeModule negative;
    MakeConstant(negative.curve, -2.0f);
    // The drawn size is still 3 here, so the product would be -6. The module is expected to stop
    // at 0, as a size below zero has no meaning.
    negative.Update(particles, draw.sizes.data(), 0, 1);
    EXPECT_EQ(0.0f, draw.sizes[0]);
}

TEST_F(ParticleModuleTest, SizeOverLifetimeAndBySpeedFollowTheirCurves)
{
    SizeModule lifetime;
    MakeLine(lifetime.curve, 1.0f, 0.0f);
    Storage s(1, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 25.0f);
    float size = 2.0f;
    // At 25 percent of its life the falling line gives 0.75, and 2 * 0.75 = 1.5.
    lifetime.Update(s.particles, &size, 0, 1);
    EXPECT_NEAR(1.5f, size, 1e-5f);

    SizeBySpeedModule bySpeed;
    MakeLine(bySpeed.curve, 0.0f, 1.0f);
    // A range of zero width is opened by lowering x to 4.999; the rotation module raises y
    // instead. Speed 5 then sits at the top of the curve and speed 0 is held at its bottom.
    bySpeed.range = Vector2f(5.0f, 5.0f);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(4.999f, bySpeed.range.x);
    Storage fast(1, Vector3f(5.0f, 0.0f, 0.0f));
    Storage still(1);
    float sizes[2] = {1.0f, 1.0f};
    bySpeed.Update(fast.particles, &sizes[0], 0, 1);
    // Each storage holds one particle at index 0, so the call is handed the address of the slot
    // meant for it.
    bySpeed.Update(still.particles, &sizes[1], 0, 1);
    EXPECT_NEAR(1.0f, sizes[0], 1e-4f);
    EXPECT_NEAR(0.0f, sizes[1], 1e-4f);
}

TEST_F(ParticleModuleTest, ColourModulesModulateTheDrawnCopy)
{
    ParticleSystem& system = MakeIdleSystem("colours");
    ColorModule& colour = system.GetColorModule();
    colour.enabled = true;
    colour.gradient.minMaxState = kMMGColor;
    colour.gradient.maxColor = ColorRGBA32(255, 128, 0, 255);
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleSystemParticle record = ParticleScene::MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    record.color = ColorRGBA32(200, 200, 200, 255);
    particles.AddParticle(record);
    Draw draw(1);
    // The second pass shows that each draw starts from the particle's own colour. Green gives 200
    // * 128 / 255 = 100 both times; if the drawn copy were carried over, it would fall to 50 on
    // the second pass.
    for (int frame = 0; frame < 2; ++frame)
    {
        ParticleSystem::UpdateModulesNonIncremental(system, particles, draw.temp, 0, 1);
        EXPECT_EQ(ColorRGBA32(200, 100, 0, 255), draw.colors[0]);
        EXPECT_EQ(ColorRGBA32(200, 200, 200, 255), particles.color[0]) << "the particle's own colour stays";
    }
}

TEST_F(ParticleModuleTest, ColourGradientsAndRandomColours)
{
    ColorModule module;
    const GradientNEW::ColorKey keys[] = {GradientNEW::ColorKey(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f),
                                          GradientNEW::ColorKey(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f)};
    const GradientNEW::AlphaKey alphas[] = {GradientNEW::AlphaKey(1.0f, 0.0f), GradientNEW::AlphaKey(1.0f, 1.0f)};
    module.gradient.maxGradient.SetKeys(keys, 2, alphas, 2);
    module.gradient.minMaxState = kMMGGradient;
    Storage half(1, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 50.0f);
    // White is the neutral start for a multiplication, so the result is the gradient colour
    // itself. The middle of black to white is 127.5, which is expected as 127.
    ColorRGBA32 c(255, 255, 255, 255);
    module.Update(half.particles, &c, 0, 1);
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 255), c);

    // Two colours: a fixed grey per particle, different between particles.
    module.gradient.minMaxState = kMMGTwoColors;
    module.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
    module.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    Storage many(4);
    std::vector<ColorRGBA32> first(4, ColorRGBA32(255, 255, 255, 255));
    std::vector<ColorRGBA32> second = first;
    module.Update(many.particles, first.data(), 0, 4);
    module.Update(many.particles, second.data(), 0, 4);
    // Both passes begin with white and use the same seeds, so equal results show that the colour
    // depends on the particle and not on the number of draws.
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[1]);
    // Equal channels mean that one random factor blends the whole colour; a draw per channel would
    // give tints instead of greys.
    EXPECT_EQ(first[0].r, first[0].g);

    // By speed: range (0, 10), speed 5 is the middle of the gradient.
    ColorBySpeedModule bySpeed;
    // The copy brings along the black to white keys set above, so only the mode has to be switched
    // back from two colours to the gradient.
    bySpeed.gradient = module.gradient;
    bySpeed.gradient.minMaxState = kMMGGradient;
    bySpeed.range = Vector2f(0.0f, 10.0f);
    Storage moving(1, Vector3f(0.0f, 5.0f, 0.0f));
    c = ColorRGBA32(255, 255, 255, 255);
    bySpeed.Update(moving.particles, &c, 0, 1);
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 255), c);
    // For an upside-down range this module keeps the upper end and lowers x to 1 - 0.001 = 0.999.
    bySpeed.range = Vector2f(3.0f, 1.0f);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(0.999f, bySpeed.range.x);
}

TEST_F(ParticleModuleTest, SheetPositions)
{
    struct Case
    {
        int animationType;
        int tilesX;
        int tilesY;
        int rowIndex;
        float frame;
        float cycles;
        float expected;
    };
    // Type 0 runs over the whole sheet, so the position is frame * cycles = 0.25 * 2 = 0.5. Type 1
    // stays in one row: row 2 of 4 starts at 2 / 4, and half of a row adds 0.5 / 4, giving 0.625.
    // The last case gives the bare row start, whatever tilesX is.
    const Case cases[] = {
        {0, 4, 4, 0, 0.25f, 2.0f, 0.5f},
        {1, 1, 4, 2, 0.5f, 1.0f, 0.625f},  // row 2 spans 0.5 to 0.75
        {1, 4, 4, 2, 0.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        UVModule module;
        module.animationType = c.animationType;
        module.tilesX = c.tilesX;
        module.tilesY = c.tilesY;
        module.rowIndex = c.rowIndex;
        // The random choice has to be off, or the seed and not rowIndex would pick the row.
        module.randomRow = false;
        module.cycles = c.cycles;
        MakeConstant(module.frameOverTime, c.frame);
        Storage s(2, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 40.0f);
        float sheet[2] = {-1.0f, -1.0f};
        module.Update(s.particles, sheet, 0, 2);
        EXPECT_NEAR(c.expected, sheet[0], 1e-6f);
        EXPECT_NEAR(c.expected, sheet[1], 1e-6f);
    }
}

TEST_F(ParticleModuleTest, SheetConsistencyAndHostileTileCounts)
{
    struct Case
    {
        float cycles;
        float expected;
    };
    // Cycles are cut to a whole number of at least 1: 2.7 becomes 2 and 0.5 becomes 1. NaN and
    // 1e30 have no int value, and converting such a float to int is undefined in C++, so they are
    // expected to end at 1 too.
    for (const Case& c : {Case{2.7f, 2.0f}, Case{0.5f, 1.0f}, Case{-3.0f, 1.0f}, Case{NAN, 1.0f}, Case{1e30f, 1.0f}})
    {
        UVModule module;
        module.cycles = c.cycles;
        module.CheckConsistency();
        EXPECT_EQ(c.expected, module.cycles) << c.cycles;
    }
    UVModule module;
    // Each field is out of range by itself. The row is held at tilesY - 1 = 3, a tile count of 0
    // rises to 1, and the animation type is held at 1, the highest one.
    module.rowIndex = 7;
    module.tilesY = 4;
    module.tilesX = 0;
    module.animationType = 5;
    module.CheckConsistency();
    EXPECT_EQ(3, module.rowIndex);
    EXPECT_EQ(1, module.tilesX);
    EXPECT_EQ(1, module.animationType);

    // 65536 × 65536 wraps to 0 in 32 bits; the sheet stays finite and in range.
    module.tilesX = 65536;
    module.tilesY = 65536;
    module.randomRow = true;
    Storage s(16);
    // An entry that Update skipped would stay at -1 and fail the lower bound.
    std::vector<float> sheet(16, -1.0f);
    module.Update(s.particles, sheet.data(), 0, 16);
    for (float v : sheet)
    {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST_F(ParticleModuleTest, RandomRowStaysWithTheParticle)
{
    UVModule module;
    module.animationType = 1;
    module.tilesY = 8;
    module.randomRow = true;
    MakeLine(module.frameOverTime, 0.0f, 1.0f);
    // Both storages hold seeds 1 to 6, so index i is the same particle at 10 and at 90 percent of
    // its life.
    Storage young(6, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 10.0f);
    Storage old(6, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 90.0f);
    std::vector<float> a(6), b(6);
    module.Update(young.particles, a.data(), 0, 6);
    module.Update(old.particles, b.data(), 0, 6);
    bool rowsDiffer = false;
    for (size_t i = 0; i < 6; ++i)
    {
        // Each of the eight rows covers 1/8 of the sheet, so the whole part of position * 8 is the
        // row and the fraction is the place within it. Only the fraction may change with age.
        EXPECT_EQ(std::floor(a[i] * 8.0f), std::floor(b[i] * 8.0f)) << "one row for the whole life";
        // Comparing with the row of particle 0 guards against a module that puts all particles in
        // one row, which would pass the check above.
        rowsDiffer = rowsDiffer || std::floor(a[i] * 8.0f) != std::floor(a[0] * 8.0f);
    }
    EXPECT_TRUE(rowsDiffer);
}
