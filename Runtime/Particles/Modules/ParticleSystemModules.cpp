/*
 * Turns elapsed time into particle counts and fills in the start state of the new particles. The
 * emission half works out how many particles a step owes, keeping the unspent fraction in the
 * emission state, so steps must be run in order. The initial half writes the new slots, either at
 * the end of arrays that are already resized or by replaying a past emission and appending the
 * particles still alive. Both ways draw from the module's one generator, so the order of draws
 * decides what each particle looks like. The per-step update then adds gravity and clears the
 * values that are rebuilt every step.
 */
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

ParticleSystemEmissionData::ParticleSystemEmissionData() : m_Type(0), m_BurstCount(0)
{
    // The default rate is the MinMaxCurve default: constant 1.
    std::fill(burstTime, burstTime + kMaxNumBursts, 0.0f);
    std::fill(burstParticleCount, burstParticleCount + kMaxNumBursts, static_cast<uint16_t>(30));
}

namespace
{
float Rate(const MinMaxCurve& rate, float t)
{
    // A random rate takes its upper curve: the count must not depend on a draw.
    return std::max(0.0f, Evaluate(rate, t, 1.0f));
}

// Each channel of a moves b / 256 of the way to e, two channels per multiply.
ColorRGBA32 BlendColor(const ColorRGBA32& a, const ColorRGBA32& e, uint32_t b)
{
    uint32_t av;
    uint32_t ev;
    std::memcpy(&av, &a, 4);
    std::memcpy(&ev, &e, 4);
    // The channel differences may wrap as unsigned values; the masks drop what spills into
    // neighbouring channels. A channel going from 0 to 200 with b = 128 gives 25600 >> 8 = 100. As
    // b stops at 255, 0 to 255 ends at 254, just short of the target.
    const uint32_t hi = ((av & 0xFF00FF00u) + ((((ev >> 8) & 0x00FF00FFu) - ((av & 0xFF00FF00u) >> 8)) * b)) & 0xFF00FF00u;
    const uint32_t lo = ((av & 0x00FF00FFu) + ((((ev & 0x00FF00FFu) - (av & 0x00FF00FFu)) * b) >> 8)) & 0x00FF00FFu;
    const uint32_t r = hi | lo;
    ColorRGBA32 out;
    std::memcpy(&out, &r, 4);
    return out;
}

float DrawFloat(uint32_t w)
{
    // The low 23 bits scale to the range 0 to 1: 0x400000 gives about 0.5.
    return static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f;
}

// The start colour of one particle at normalized time tau for random byte b.
ColorRGBA32 StartColor(const MinMaxGradient& gradient, float tau, uint32_t b)
{
    // Only the two random states use b; the others ignore it.
    switch (gradient.minMaxState)
    {
        case kMMGGradient: return gradient.maxGradient.Evaluate(tau);
        case kMMGTwoColors: return BlendColor(gradient.minColor, gradient.maxColor, b);
        case kMMGTwoGradients: return BlendColor(gradient.minGradient.Evaluate(tau), gradient.maxGradient.Evaluate(tau), b);
        default: return gradient.maxColor;
    }
}

struct StartDraws
{
    ColorRGBA32 color;
    float r2, r3, r4;
};

StartDraws DrawStart(Rand& random, const MinMaxGradient& startColor, float tau)
{
    StartDraws d;
    // The colour word is drawn whatever the gradient's state, so changing the colour mode doesn't
    // shift the size, lifetime and rotation draws after it.
    const uint32_t w1 = random.Get();
    d.r2 = DrawFloat(random.Get());
    d.r3 = DrawFloat(random.Get());
    d.r4 = DrawFloat(random.Get());
    // Bits 15 to 22 are the top eight of the 23 bits DrawFloat would use, so the byte is that same
    // draw in 256 steps.
    d.color = StartColor(startColor, tau, (w1 >> 15) & 0xFFu);
    return d;
}

// One new particle's start values; the random seed is its fifth draw.
void WriteStart(ParticleSystemParticles& particles, size_t i, const Vector3f& position, const Vector3f& direction, const StartDraws& d,
                float agePercent, float invLifetime, float size0, float rotation0, uint32_t seed)
{
    particles.position[i] = position;
    particles.velocity[i] = direction;
    particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.agePercent[i] = agePercent;
    particles.invStartLifetime[i] = invLifetime;
    particles.size[i] = std::max(size0, 0.0f);
    particles.rotation[i] = rotation0;
    if (particles.usesRotationalSpeed)
        particles.rotationalSpeed[i] = 0.0f;
    particles.color[i] = d.color;
    particles.randomSeed[i] = seed;
    if (particles.usesAxisOfRotation)
        particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.numEmitAccumulators; ++k)
        particles.emitAccumulator[k][i] = 0.0f;
}

void ClampScalar(MinMaxCurve& curve, float low, float high)
{
    // The argument order matters: std::max returns low when the scalar is NaN, so a NaN ends up at
    // the lower bound.
    curve.SetScalar(std::min(high, std::max(low, curve.GetScalar())));
    curve.RebuildOptimized();
}

bool g_GravityWarningLogged = false;
}  // namespace

uint32_t EmissionModule::Emit(ParticleSystemEmissionState& state, uint32_t& numContinuous, const ParticleSystemEmissionData& data,
                              const Vector3f& velocity, float fromTime, float toTime, float dt, float length)
{
    // Time before zero emits nothing. A step wholly before zero becomes 0 to 0, which has no
    // length and holds no burst. When from is greater than to, the system has looped, and the tail
    // and the head are added up: with length 5, a constant rate of 10 and a step from 4.9 to 0.1,
    // that is 1 + 1 = 2 particles.
    const float from = std::max(fromTime, 0.0f);
    const float to = std::max(toTime, 0.0f);
    const bool overTime = data.m_Type == 0;
    float amount;
    if (!overTime)
        amount = Magnitude(velocity) * Rate(data.rate, toTime / length) * dt;
    else if (from <= to)
        amount = Rate(data.rate, to / length) * (to - from);
    else
        amount = Rate(data.rate, to / length) * to + Rate(data.rate, 1.0f) * (length - from);

    // Spacing is the share of the step between two particles, so an amount of 4 gives 0.25. Tiny
    // or NaN amounts fall back to 1 instead of a huge or invalid quotient.
    state.emitSpacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // The fraction left over is kept for the next step: 2.7 plus a carry of 0.5 emits 3 and
    // carries 0.2. Without it, a low rate at short steps would never emit.
    const float x = amount + state.emitCarry;
    // A hostile rate must not overflow the conversion: the particle limit
    // caps what is emitted anyway.
    const float whole = std::isfinite(x) ? std::min(std::max(std::trunc(x), 0.0f), 4294967040.0f) : 0.0f;
    const uint32_t n = static_cast<uint32_t>(whole);
    state.emitCarry = std::isfinite(x) ? x - whole : 0.0f;
    // A capped or negative sum leaves a remainder outside 0 to 1, which must not leak into the
    // next step.
    if (!(state.emitCarry >= 0.0f && state.emitCarry < 1.0f))
        state.emitCarry = 0.0f;
    // Only the continuous share is reported here; the return value adds the bursts.
    numContinuous = n;
    uint64_t total = n;
    if (overTime)
    {
        const int bursts = std::min<int>(data.m_BurstCount, ParticleSystemEmissionData::kMaxNumBursts);
        for (int pass = 0; pass < (from <= to ? 1 : 2); ++pass)
        {
            const float low = from <= to ? from : (pass == 0 ? 0.0f : from);
            // Ranges are half open, so a burst on the boundary of two steps fires once. The small
            // margin past the length lets a burst placed exactly at the end fire before the loop
            // restarts.
            const float high = from <= to ? to : (pass == 0 ? to : length + 0.0001f);
            for (int b = 0; b < bursts; ++b)
            {
                const float t = data.burstTime[b];
                if (low <= t && t < high)
                    total += data.burstParticleCount[b];
            }
        }
    }
    // The sum is kept in 64 bits and saturates, since bursts on top of a capped continuous count
    // could wrap around 32 bits.
    return static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

void EmissionModule::CheckConsistency()
{
    ParticleSystemEmissionData& data = m_EmissionData;
    // The count is limited first because the loop below indexes burstTime with it.
    data.m_BurstCount = std::min<uint8_t>(data.m_BurstCount, ParticleSystemEmissionData::kMaxNumBursts);
    ClampScalar(data.rate, 0.0f, std::numeric_limits<float>::infinity());
    for (int b = 0; b < data.m_BurstCount; ++b)
        data.burstTime[b] = std::max(data.burstTime[b], 0.0f);
}

InitialModule::InitialModule()
    : ParticleSystemModule(true), gravityModifier(0.0f), inheritVelocity(0.0f), maxNumParticles(1000), random(0)
{
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    Vector3f g(0.0f, -9.81f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        g = physics->GetGravity();
    else if (gravityModifier != 0.0f && !g_GravityWarningLogged)
    {
        // One flag for the process; a race between two jobs logs twice at worst.
        g_GravityWarningLogged = true;
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
                      "Disable stripping in Player Settings to fix this.");
    }
    g = g * gravityModifier;
    if (roState.moveWithTransform)
    {
        // Particles that move with the transform are simulated in its space, so world gravity is
        // brought there. Scale counts too: under a uniform scale of 2, -9.81 becomes -4.905.
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), inverse.GetPtr());
        g = inverse.MultiplyVector3(g);
    }
    return g;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                           size_t from, size_t to, float dt) const
{
    const Vector3f dv = GetGravity(roState, state) * dt;
    float threshold;
    // The limit is compared with a squared length, which saves the square root.
    const uint32_t thresholdBits = 0x322BCC76u;
    std::memcpy(&threshold, &thresholdBits, 4);
    // A negligible step skips the loop; the negated test keeps a NaN step out.
    if (SqrMagnitude(dv) > threshold && from < to)
    {
        for (size_t i = from; i < to; ++i)
            particles.velocity[i] += dv;
    }
    // Unlike velocity, which accumulates gravity, these values start from zero each step, so last
    // step's contributions don't pile up.
    std::fill(particles.animatedVelocity.begin() + from, particles.animatedVelocity.begin() + to, Vector3f(0.0f, 0.0f, 0.0f));
    if (particles.usesRotationalSpeed)
        std::fill(particles.rotationalSpeed.begin() + from, particles.rotationalSpeed.begin() + to, 0.0f);
}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                          const Matrix4x4f& emissionMatrix, size_t from, float t)
{
    (void)state;
    const float tau = t / roState.lengthInSec;
    const Vector3f position = emissionMatrix.GetPosition();
    const Vector3f direction = emissionMatrix.GetAxisZ();
    // The caller must already have grown the arrays; every slot from the given index to the end is
    // overwritten.
    const size_t count = particles.array_size();
    for (size_t i = from; i < count; ++i)
    {
        const StartDraws d = DrawStart(random, startColor, tau);
        const float size0 = Evaluate(startSize, tau, d.r2);
        const float lifetime0 = Evaluate(startLifetime, tau, d.r3);
        const float rotation0 = Evaluate(startRotation, tau, d.r4);
        // The floor on the lifetime keeps its inverse finite, at most about 100000.
        WriteStart(particles, i, position, direction, d, 0.0f, 1.0f / std::max(lifetime0, 0.00001f), size0, rotation0, random.Get());
    }
}

void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                       ParticleSystemParticles& particles, const ParticleSystemEmitReplay& replay)
{
    // All particles of one replay share the emission time for their curves; they differ by their
    // draws and, for continuous ones, by age.
    const float tau = replay.time / roState.lengthInSec;
    const Matrix4x4f& m = roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f position = m.GetPosition();
    const Vector3f direction = m.GetAxisZ();
    for (uint32_t k = 0; k < replay.count; ++k)
    {
        const StartDraws d = DrawStart(random, startColor, tau);
        const float size0 = Evaluate(startSize, tau, d.r2);
        const float lifetime = std::max(0.0f, Evaluate(startLifetime, tau, d.r3));
        // Continuous particles were spread over the step, so each gets an extra age: k = 3, carry
        // 0.2 and spacing 0.1 give 0.32. Burst particles come after them in the count and get
        // none.
        const float extra = k < replay.continuousCount ? (static_cast<float>(k) + replay.carry) * replay.spacingStep : 0.0f;
        const float remaining = lifetime - replay.age - extra;
        // The negated test also drops a NaN lifetime.
        if (!(remaining > 0.0f))
            continue;
        const float rotation0 = Evaluate(startRotation, tau, d.r4);
        // How many particles survive is known only as the loop runs, so slots are added one at a
        // time, with capacity rounded to blocks of 64: a full array of 64 grows to 128.
        const size_t i = particles.array_size();
        if (i >= particles.array_capacity())
            particles.array_reserve((i + 64) / 64 * 64);
        // Without the memory the replay keeps the particles it made.
        if (!particles.array_resize(i + 1))
            break;
        // Age is a percentage of the lifetime: with 2.7 of 5 seconds remaining, it is 46.
        WriteStart(particles, i, position, direction, d, (1.0f - remaining * (1.0f / lifetime)) * 100.0f, 1.0f / lifetime, size0, rotation0,
                   random.Get());
    }
}

void InitialModule::CheckConsistency()
{
    ClampScalar(startLifetime, 0.05f, 100000.0f);
    ClampScalar(startSize, 0.0f, std::numeric_limits<float>::infinity());
    // Zero is a valid limit; only negative values are raised.
    maxNumParticles = std::max(maxNumParticles, 0);
}
