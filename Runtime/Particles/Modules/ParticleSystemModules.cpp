#include "Runtime/Particles/Modules/ParticleSystemModules.h"

#include <algorithm>

#include "Runtime/Particles/ParticleSystemParticles.h"

ParticleSystemEmissionData::ParticleSystemEmissionData() : m_Type(0), m_BurstCount(0)
{
    // The default rate is the MinMaxCurve default: constant 1.
    std::fill(burstTime, burstTime + kMaxNumBursts, 0.0f);
    std::fill(burstParticleCount, burstParticleCount + kMaxNumBursts, static_cast<uint16_t>(30));
}

uint32_t EmissionModule::Emit(ParticleSystemEmissionState& state, uint32_t& numContinuous, const ParticleSystemEmissionData& data,
                              const Vector3f& velocity, float fromTime, float toTime, float dt, float length)
{
    (void)state;
    (void)data;
    (void)velocity;
    (void)fromTime;
    (void)toTime;
    (void)dt;
    (void)length;
    numContinuous = 0;
    return 0;
}

InitialModule::InitialModule()
    : ParticleSystemModule(true), gravityModifier(0.0f), inheritVelocity(0.0f), maxNumParticles(1000), random(0)
{
}

void InitialModule::Update(ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    (void)dt;
    std::fill(particles.animatedVelocity.begin() + from, particles.animatedVelocity.begin() + to, Vector3f(0.0f, 0.0f, 0.0f));
    if (particles.usesRotationalSpeed)
        std::fill(particles.rotationalSpeed.begin() + from, particles.rotationalSpeed.begin() + to, 0.0f);
}

void InitialModule::Start(ParticleSystemParticles& particles, size_t from)
{
    const size_t count = particles.array_size();
    for (size_t i = from; i < count; ++i)
    {
        particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.rotation[i] = 0.0f;
        if (particles.usesRotationalSpeed)
            particles.rotationalSpeed[i] = 0.0f;
        if (particles.usesAxisOfRotation)
            particles.axisOfRotation[i] = Vector3f(0.0f, 1.0f, 0.0f);
        particles.size[i] = 1.0f;
        particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        particles.randomSeed[i] = random.Get();
        particles.agePercent[i] = 0.0f;
        particles.invStartLifetime[i] = 1.0f;
        for (int k = 0; k < particles.numEmitAccumulators; ++k)
            particles.emitAccumulator[k][i] = 0.0f;
    }
}
