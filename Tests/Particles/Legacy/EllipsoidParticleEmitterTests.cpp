// The ellipsoid emitter: shells by the inner range, tangential push, and the
// generator's exact draw count per particle.
#include <cmath>

#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"

namespace
{
class EllipsoidEmitterTest : public LegacyParticleTest
{
protected:
    // An emitter at the origin in local space whose particles start still.
    EllipsoidParticleEmitter& MakeStill(const Vector3f& ellipsoid, float minRange)
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("ellipsoid", Vector3f(0, 0, 0), false);
        emitter.m_Ellipsoid = ellipsoid;
        emitter.m_MinEmitterRange = minRange;
        return emitter;
    }

    static float EllipsoidRadius2(const Vector3f& p, const Vector3f& E)
    {
        return (p.x / E.x) * (p.x / E.x) + (p.y / E.y) * (p.y / E.y) + (p.z / E.z) * (p.z / E.z);
    }
};
}  // namespace

// Range 1 puts every particle on the surface; range 0.5 keeps them at least
// 0.5^(1/3) of the way out; range 0 fills the volume.
TEST_F(EllipsoidEmitterTest, InnerRangeShapesTheShell)
{
    const Vector3f E(2.0f, 1.0f, 0.5f);
    struct Case
    {
        float range, minRadius;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, std::cbrt(0.5f)}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        EllipsoidParticleEmitter& emitter = MakeStill(E, c.range);
        emitter.Emit(500u, 1.0f);
        float smallest = 2.0f, largest = 0.0f;
        for (const Particle& p : emitter.GetParticles())
        {
            const float r = std::sqrt(EllipsoidRadius2(p.position, E));
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
        }
        EXPECT_GE(smallest, c.minRadius - 1e-4f) << "range " << c.range;
        EXPECT_LE(largest, 1.0f + 1e-4f) << "range " << c.range;
        if (c.range == 0.0f)
        {
            EXPECT_LT(smallest, 0.3f);
        }
        scene.Destroy(emitter.GetGameObject());
    }
}

// A tangent velocity of (0, 0, 5) pushes straight outwards at speed 5; a
// zero ellipsoid puts every particle on the emitter path with none at all.
TEST_F(EllipsoidEmitterTest, OutwardTangentVelocityFollowsTheOffset)
{
    EllipsoidParticleEmitter& emitter = MakeStill(Vector3f(1, 1, 1), 0.5f);
    emitter.m_TangentVelocity = Vector3f(0, 0, 5);
    emitter.Emit(50u, 1.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_NEAR(5.0f, Magnitude(p.velocity), 1e-4f);
        EXPECT_NEAR(0.0f, Magnitude(Cross(p.velocity, p.position)), 1e-4f);
        EXPECT_GT(Dot(p.velocity, p.position), 0.0f);
    }
    EllipsoidParticleEmitter& centred = MakeStill(Vector3f(0, 0, 0), 0.0f);
    centred.m_TangentVelocity = Vector3f(3, 4, 5);
    centred.Emit(5u, 1.0f);
    for (const Particle& p : centred.GetParticles())
    {
        EXPECT_EQ(Vector3f(0, 0, 0), p.position);
        EXPECT_EQ(Vector3f(0, 0, 0), p.velocity);
    }
}

// Eleven draws a particle, twelve with random rotation; every particle is
// opaque white with its size between the settings.
TEST_F(EllipsoidEmitterTest, EachParticleTakesElevenOrTwelveDraws)
{
    for (bool rndRotation : {false, true})
    {
        EllipsoidParticleEmitter& emitter = MakeStill(Vector3f(1, 1, 1), 0.0f);
        emitter.m_RndRotation = rndRotation;
        emitter.m_MinSize = 0.2f;
        emitter.m_MaxSize = 0.4f;
        Rand copy = GetEllipsoidEmitterRand();
        emitter.Emit(3u, 1.0f);
        for (int i = 0; i < 3 * (rndRotation ? 12 : 11); ++i)
            copy.Get();
        EXPECT_EQ(copy.Get(), GetEllipsoidEmitterRand().Get()) << "random rotation " << rndRotation;
        for (const Particle& p : emitter.GetParticles())
        {
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), p.color);
            EXPECT_GE(p.size, 0.2f);
            EXPECT_LE(p.size, 0.4f);
            EXPECT_EQ(p.energy, p.startEnergy + 0.001f + ParticleEmitter::FrameDeltaTime());
        }
        scene.Destroy(emitter.GetGameObject());
    }
}
