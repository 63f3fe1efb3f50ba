// The sixteen modules of a particle system as the simulation step sees them.
//
// Each module has an enabled flag; the step calls a module only when it is
// set (the initial module always runs). The modules' own settings and
// arithmetic arrive module by module: until a module's code lands it is a
// disabled default that the step skips, and the initial module, which always
// runs, does only its per-step part of clearing the step's animated velocity
// and rotational speed. The settings other code reads already (start values,
// the emission rate and bursts, the collision kind) live here.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"

class ParticleSystemParticles;

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool isEnabled = false) : enabled(isEnabled) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool isEnabled) { enabled = isEnabled; }

    bool enabled;
};

// The emission module's carry-over between steps.
struct ParticleSystemEmissionState
{
    float emitSpacing = 0.0f;
    float emitCarry = 0.0f;

    void Clear()
    {
        emitSpacing = 0.0f;
        emitCarry = 0.0f;
    }
};
static_assert(sizeof(ParticleSystemEmissionState) == 8, "the emission state is two floats");

// The emission settings (also copied for sub-emitters).
struct ParticleSystemEmissionData
{
    static constexpr int kMaxNumBursts = 4;

    ParticleSystemEmissionData();

    int32_t m_Type;  // 0 over time, 1 over distance
    MinMaxCurve rate;
    float burstTime[kMaxNumBursts];
    uint16_t burstParticleCount[kMaxNumBursts];
    uint8_t m_BurstCount;
};

class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule() : ParticleSystemModule(true) {}

    // The particle amount of the interval [fromTime, toTime] of a cycle of the
    // given length and the continuous part of it; updates the emission state.
    // The emission rule arrives with the emission module: until then nothing
    // is emitted over time or distance.
    static uint32_t Emit(ParticleSystemEmissionState& state, uint32_t& numContinuous, const ParticleSystemEmissionData& data,
                         const Vector3f& velocity, float fromTime, float toTime, float dt, float length);

    const ParticleSystemEmissionData& GetEmissionDataRef() const { return m_EmissionData; }
    ParticleSystemEmissionData& GetEmissionDataRef() { return m_EmissionData; }

    ParticleSystemEmissionData m_EmissionData;
};

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // Clears the step's animated velocity and rotational speed of [from, to).
    void Update(ParticleSystemParticles& particles, size_t from, size_t to, float dt) const;
    // Gives the particles of [from, end) defined start values. The start rules
    // (lifetime, speed, size, rotation, colour from their curves) arrive with
    // the initial module; until then a new particle is born at the origin at
    // rest, white, of size 1 and with a one-second life.
    void Start(ParticleSystemParticles& particles, size_t from);
    // Procedural regeneration of an emission record: appends nothing until the
    // start rules land, so the step drops every record.
    void GenerateProcedural(ParticleSystemParticles& particles, uint32_t count) const { (void)particles; (void)count; }
    // Gravity times gravityModifier; zero until the start rules land.
    Vector3f GetGravity() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    void ResetSeed(uint32_t seed) { random.SetSeed(seed); }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier;
    float inheritVelocity;
    int32_t maxNumParticles;
    Rand random;
};

class ShapeModule : public ParticleSystemModule
{
public:
    void ResetSeed(uint32_t seed) { random.SetSeed(seed); }
    Rand random;
};

class SizeModule : public ParticleSystemModule {};
class RotationModule : public ParticleSystemModule {};
class ColorModule : public ParticleSystemModule {};
class UVModule : public ParticleSystemModule {};
class VelocityModule : public ParticleSystemModule {};
class ForceModule : public ParticleSystemModule {};
class ExternalForcesModule : public ParticleSystemModule {};
class ClampVelocityModule : public ParticleSystemModule {};
class SizeBySpeedModule : public ParticleSystemModule {};
class RotationBySpeedModule : public ParticleSystemModule {};
class ColorBySpeedModule : public ParticleSystemModule {};

class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kPlaneCollision = 0,
        kWorldCollision = 1
    };
    int32_t type = kPlaneCollision;
    int32_t quality = 0;  // world collision quality, 0 to 2
    bool collisionMessages = false;
};

class SubModule : public ParticleSystemModule
{
public:
    // Birth sub-emitters in use (0 to 2); filled with the sub-emitter module.
    int GetSubEmitterCount(int type) const
    {
        (void)type;
        return 0;
    }
};
