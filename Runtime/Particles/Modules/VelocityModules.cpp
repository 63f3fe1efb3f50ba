// The modules that change how particles move in the step: velocity over
// lifetime (into the animated velocity), forces and wind (into the persistent
// velocity), and the velocity limit (which runs after all of them). Each picks
// its evaluation path once per call, so the per-particle loops carry no state
// tests.
#include <cmath>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ModuleCurveEvaluation.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
// Each ID is added to a particle's random seed, so a module gets the same draws for a particle on
// every call, while the modules differ from one another. The stepped and the procedural update of
// a module must share one ID, or a particle would follow a different curve between min and max in
// each. Changing a value changes the look of existing effects.
constexpr uint32_t kVelocityCurveID = 0xE0FBD834u;
constexpr uint32_t kForceCurveID = 0x12460F3Bu;
constexpr uint32_t kClampVelocityCurveID = 0x13371337u;
constexpr uint32_t kRotationCurveID = 0x6AED452Eu;
constexpr uint32_t kRotationBySpeedCurveID = 0xDEC4AEA1u;

// Particles that do not move with the transform are simulated in world space. The modules compare
// this with their own inWorldSpace setting to decide whether a curve's vector has to be
// transformed.
bool SystemInWorldSpace(const ParticleSystemReadOnlyState& roState)
{
    return !roState.moveWithTransform;
}

// The three curves of one particle at t with the stream's draws r, in mode.
template<ParticleSystemCurveEvalMode Mode>
Vector3f EvaluateAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float t, const Vector3f& r)
{
    return Vector3f(EvaluateInMode<Mode>(x, t, r.x), EvaluateInMode<Mode>(y, t, r.y), EvaluateInMode<Mode>(z, t, r.z));
}

// Adds the three curves' vector to out[i] (times scale) for [from, to).
template<ParticleSystemCurveEvalMode Mode>
void AddAxesTpl(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, const ParticleSystemParticles& particles,
                Vector3f* out, size_t from, size_t to, uint32_t curveID, bool transform, const Matrix4x4f& m, float scale)
{
    for (size_t i = from; i < to; ++i)
    {
        const float t = particles.agePercent[i] * 0.01f;
        // The scalar and single-curve modes have no min-max pair to blend, so the cost of three
        // draws is avoided. Mode is a template constant, which lets the test be settled at compile
        // time.
        const Vector3f r = Mode == kEMScalar || Mode == kEMOptimized ? Vector3f(0.0f, 0.0f, 0.0f)
                                                                     : RandomDraws3(particles.randomSeed[i] + curveID);
        Vector3f v = EvaluateAxes<Mode>(x, y, z, t, r);
        if (transform)
            v = m.MultiplyVector3(v);
        out[i] += v * scale;
    }
}

// Turns the run-time mode into one of the template loops. A caller passes scale 1 to add a
// velocity and dt to add an acceleration. m is read only when transform is true, so it may be left
// unset otherwise.
void AddAxes(ParticleSystemCurveEvalMode mode, const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
             const ParticleSystemParticles& particles, Vector3f* out, size_t from, size_t to, uint32_t curveID, bool transform,
             const Matrix4x4f& m, float scale)
{
    switch (mode)
    {
        case kEMScalar:
        {
            // With three constants the vector is the same for all particles, so it is transformed
            // and scaled once and the loop is a plain addition.
            Vector3f v(x.scalar, y.scalar, z.scalar);
            if (transform)
                v = m.MultiplyVector3(v);
            v *= scale;
            for (size_t i = from; i < to; ++i)
                out[i] += v;
            break;
        }
        case kEMOptimized: AddAxesTpl<kEMOptimized>(x, y, z, particles, out, from, to, curveID, transform, m, scale); break;
        case kEMOptimizedMinMax: AddAxesTpl<kEMOptimizedMinMax>(x, y, z, particles, out, from, to, curveID, transform, m, scale); break;
        default: AddAxesTpl<kEMSlow>(x, y, z, particles, out, from, to, curveID, transform, m, scale); break;
    }
}

// The box around min × T, max × T of the three ranges, in the system's axes.
void AxesBounds(MinMaxAABB& bounds, const Vector2f& rx, const Vector2f& ry, const Vector2f& rz, float scale, bool inWorldSpace,
                const Matrix4x4f& localToWorld)
{
    // The x of each range is its minimum and the y its maximum. A negative scale would swap the
    // corners, so scale must be zero or more; callers pass a lifetime or its square.
    bounds = MinMaxAABB(Vector3f(rx.x, ry.x, rz.x) * scale, Vector3f(rx.y, ry.y, rz.y) * scale);
    if (inWorldSpace)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(localToWorld.GetPtr(), inverse.GetPtr());
        // The ranges are displacements, not points, so the translation is cleared; otherwise the
        // box would shift with the system's place in the world.
        inverse.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        MinMaxAABB transformed;
        TransformAABBSlow(bounds, inverse, transformed);
        bounds = transformed;
    }
}

// Moves a magnitude above the limit toward it by the fraction d and leaves a smaller one alone.
// With m = 10, limit = 4 and d = 0.5 the result is 2 + 5 = 7; d = 1 gives the limit itself and d =
// 0 changes nothing.
float Limit(float m, float limit, float d)
{
    return m > limit ? limit * d + m * (1.0f - d) : m;
}

// Gives back the direction after Limit has worked on an absolute value: -10 limited fully to 4
// becomes -4. Zero counts as positive, so the factor is never 0.
float Sign(float u)
{
    return u < 0.0f ? -1.0f : 1.0f;
}

// Limits the length of the total velocity, persistent plus animated, but can write only the
// persistent part. It therefore stores the limited total minus the animated velocity. With 3
// persistent and 1 animated along x, a limit of 2 and d = 1, the total 4 becomes 2 and the stored
// velocity 1.
template<ParticleSystemCurveEvalMode Mode>
void MagnitudeUpdateTpl(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t from, size_t to, float d)
{
    for (size_t i = from; i < to; ++i)
    {
        const float r = Mode == kEMOptimizedMinMax || Mode == kEMSlow ? Random01(particles.randomSeed[i] + kClampVelocityCurveID) : 0.0f;
        const float limit = EvaluateInMode<Mode>(curve, particles.agePercent[i] * 0.01f, r);
        const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
        const float m = Magnitude(v);
        // Below this length a division would be unstable or by zero. The zero direction makes the
        // stored velocity the negative of the animated one, so the total comes to rest.
        const Vector3f dir = m > 0.00001f ? v / m : Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = dir * Limit(m, limit, d) - particles.animatedVelocity[i];
    }
}

// Adds the curve's value to the rotational speed, so several rotation modules can sum.
// speedMapping chooses the curve's input: null means age, otherwise the total speed mapped to
// 0..1.
template<ParticleSystemCurveEvalMode Mode>
void RotationUpdateTpl(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t from, size_t to, uint32_t curveID,
                       const Vector2f* speedMapping)
{
    for (size_t i = from; i < to; ++i)
    {
        float t;
        if (speedMapping != nullptr)
        {
            // x is the scale and y the offset. For speeds 2 to 6 these are 0.25 and -0.5, so speed
            // 3 reads the curve at 0.25; speeds outside the range are clamped to its ends.
            t = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]) * speedMapping->x + speedMapping->y;
            t = std::min(1.0f, std::max(0.0f, t));
        }
        else
            t = particles.agePercent[i] * 0.01f;
        const float r = Mode == kEMOptimized ? 0.0f : Random01(particles.randomSeed[i] + curveID);
        particles.rotationalSpeed[i] += EvaluateInMode<Mode>(curve, t, r);
    }
}

// A constant curve has the same value at any input, so that case needs neither speedMapping nor a
// random draw.
void RotationUpdate(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t from, size_t to, uint32_t curveID,
                    const Vector2f* speedMapping)
{
    switch (SingleEvalMode(curve))
    {
        case kEMScalar:
            for (size_t i = from; i < to; ++i)
                particles.rotationalSpeed[i] += curve.scalar;
            break;
        case kEMOptimized: RotationUpdateTpl<kEMOptimized>(curve, particles, from, to, curveID, speedMapping); break;
        case kEMOptimizedMinMax: RotationUpdateTpl<kEMOptimizedMinMax>(curve, particles, from, to, curveID, speedMapping); break;
        default: RotationUpdateTpl<kEMSlow>(curve, particles, from, to, curveID, speedMapping); break;
    }
}
}  // namespace

// Velocity over lifetime.

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                            size_t from, size_t to) const
{
    Matrix4x4f m;
    // m is filled in for use only when the result is true, that is, when the curves' space and the
    // simulation space differ.
    const bool transform = GetTransformationMatrix(m, SystemInWorldSpace(roState), inWorldSpace, state.localToWorld);
    AddAxes(TripleEvalMode(x, y, z), x, y, z, particles, particles.animatedVelocity.data(), from, to, kVelocityCurveID, transform, m, 1.0f);
}

// Computes the state at the current age directly instead of stepping: the curve's value becomes
// the animated velocity and its integral the displacement. Both are added, so position must
// already hold what the other contributions gave.
void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                      ParticleSystemParticles& particles) const
{
    Matrix4x4f m;
    const bool transform = GetTransformationMatrix(m, SystemInWorldSpace(roState), inWorldSpace, state.localToWorld);
    // One flag serves all three axes, so a single curve without an optimized form puts all of them
    // on the general path.
    const bool optimized = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    IntegratedCurvePair ix, iy, iz;
    ix.Build(x, optimized, false);
    iy.Build(y, optimized, false);
    iz.Build(z, optimized, false);
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = particles.agePercent[i] * 0.01f;
        // Drawn with the same ID as in Update, so a particle blends its min and max curves by the
        // same amounts in both.
        const Vector3f r = RandomDraws3(particles.randomSeed[i] + kVelocityCurveID);
        Vector3f v(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        const float lifetime = 1.0f / particles.invStartLifetime[i];
        // The integral runs over normalized age, so it has to be multiplied by the lifetime to
        // become a distance. A constant speed of 2 at half of a 4 s life integrates to 1, and 1 *
        // 4 = 4 units, the same as 2 s at speed 2.
        Vector3f d(ix.Integrated(t, r.x) * lifetime, iy.Integrated(t, r.y) * lifetime, iz.Integrated(t, r.z) * lifetime);
        if (transform)
        {
            v = m.MultiplyVector3(v);
            d = m.MultiplyVector3(d);
        }
        particles.position[i] += d;
        particles.animatedVelocity[i] += v;
    }
}

// The longest lifetime gives the furthest displacement, so the integrated ranges are scaled by it.
void VelocityModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float maxLifetime) const
{
    AxesBounds(bounds, x.FindMinMaxIntegrated(), y.FindMinMaxIntegrated(), z.FindMinMaxIntegrated(), maxLifetime, inWorldSpace, localToWorld);
}

// Forces.

float EvaluateDoubleIntegrated(const MinMaxPolyCurves& curves, float t, float r)
{
    return (1.0f - r) * curves.min.EvaluateDoubleIntegrated(t) + r * curves.max.EvaluateDoubleIntegrated(t);
}

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                         size_t from, size_t to, float dt) const
{
    Matrix4x4f m;
    const bool transform = GetTransformationMatrix(m, SystemInWorldSpace(roState), inWorldSpace, state.localToWorld);
    if (randomizePerFrame)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float t = particles.agePercent[i] * 0.01f;
            // Three separate statements fix the order in which the generator is read; as function
            // arguments the calls could run in any order and swap axes. The generator advances
            // with each particle, so the results depend on the order and number of particles
            // processed.
            const float rx = random.GetFloat();
            const float ry = random.GetFloat();
            const float rz = random.GetFloat();
            Vector3f f(Evaluate(x, t, rx), Evaluate(y, t, ry), Evaluate(z, t, rz));
            if (transform)
                f = m.MultiplyVector3(f);
            particles.velocity[i] += f * dt;
        }
        return;
    }
    // Without per-frame randomness the draws come from the seed, so a particle keeps its force
    // curve for life. Scaling by dt makes the force a change of the persistent velocity.
    AddAxes(TripleEvalMode(x, y, z), x, y, z, particles, particles.velocity.data(), from, to, kForceCurveID, transform, m, dt);
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles) const
{
    Matrix4x4f m;
    const bool transform = GetTransformationMatrix(m, SystemInWorldSpace(roState), inWorldSpace, state.localToWorld);
    const bool optimized = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    // The v pairs hold the single integral, for velocity, and the p pairs the double one, for
    // position. The last argument of Build must match the evaluation called in the loop.
    IntegratedCurvePair vx, vy, vz, px, py, pz;
    vx.Build(x, optimized, false);
    vy.Build(y, optimized, false);
    vz.Build(z, optimized, false);
    px.Build(x, optimized, true);
    py.Build(y, optimized, true);
    pz.Build(z, optimized, true);
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = particles.agePercent[i] * 0.01f;
        const float lifetime = 1.0f / particles.invStartLifetime[i];
        const Vector3f r = RandomDraws3(particles.randomSeed[i] + kForceCurveID);
        Vector3f dv(vx.Integrated(t, r.x), vy.Integrated(t, r.y), vz.Integrated(t, r.z));
        Vector3f dp(px.DoubleIntegrated(t, r.x), py.DoubleIntegrated(t, r.y), pz.DoubleIntegrated(t, r.z));
        // One factor of lifetime per integration over normalized age. A constant force of 2 at
        // half of a 4 s life gives a velocity of 1 * 4 = 4 and a displacement of 0.25 * 16 = 4,
        // which agrees with a * t and a * t * t / 2 for t = 2 s.
        dv *= lifetime;
        dp *= lifetime * lifetime;
        if (transform)
        {
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        particles.position[i] += dp;
        particles.velocity[i] += dv;
    }
}

// The displacement is a double integral, hence the squared lifetime: a constant force of 2 over 3
// s reaches 1 * 9 = 9 units.
void ForceModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float maxLifetime) const
{
    AxesBounds(bounds, x.FindMinMaxDoubleIntegrated(), y.FindMinMaxDoubleIntegrated(), z.FindMinMaxDoubleIntegrated(),
               maxLifetime * maxLifetime, inWorldSpace, localToWorld);
}

// Wind.

void ExternalForcesModule::AllocateAndCache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state)
{
    (void)roState;
    // Releasing an earlier cache first keeps a repeated call from leaking it, and leaves a null
    // pointer and a zero count for the early return on an empty zone list.
    FreeCache(state);
    const TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    const double now = time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0;
    const float tau = static_cast<float>(now) * 3.1415927f;
    const WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    if (zones.empty())
        return;
    const size_t listed = zones.size_slow();
    // Sized for all listed zones, though those without a game object or transform are skipped
    // below. Only the first count records are initialized, so readers must go by windZoneCount.
    ParticleSystemWindZoneRecord* records = static_cast<ParticleSystemWindZoneRecord*>(
        VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ParticleSystemWindZoneRecord) * listed, 16));
    int count = 0;
    for (const WindZone::WindZoneNode* node = zones.front(); node != zones.end(); node = node->GetNext())
    {
        const WindZone* zone = node->GetData();
        const Vezod::GameObject* object = zone->GetGameObjectPtr();
        const Transform* transform = object != nullptr ? QueryTransform(*object) : nullptr;
        if (transform == nullptr)
            continue;
        ParticleSystemWindZoneRecord& record = records[count++];
        record.position = transform->GetPosition();
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        // The third column of the matrix, the zone's local z axis in world space, is the direction
        // the wind blows in.
        record.direction = Vector3f(matrix.m_Data[8], matrix.m_Data[9], matrix.m_Data[10]);
        record.mode = zone->GetMode();
        record.radius = zone->GetRadius();
        const float a = tau * zone->GetWindPulseFrequency();
        // Three cosines of different speed make an irregular pulse, and 0.333 scales their sum to
        // about -1..1. At time 0 all are 1, so main 2 and pulse magnitude 0.5 give about (1 + 0.5)
        // * 2 = 3. Computing it here gives all particles of the step the same strength.
        record.strength = (1.0f + (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f * zone->GetWindPulseMagnitude()) *
                          zone->GetWindMain();
    }
    state.windZones = records;
    state.windZoneCount = count;
}

// May be called repeatedly, since the pointer is cleared after the release. The memory label must
// match the one used in AllocateAndCache.
void ExternalForcesModule::FreeCache(ParticleSystemState& state)
{
    if (state.windZones != nullptr)
        VEZOD_FREE(kMemTempAlloc, state.windZones);
    state.windZones = nullptr;
    state.windZoneCount = 0;
}

// Accelerates particles toward the centre when strength is positive and away from it when
// negative. The factor 1 - q * q falls from 1 at the centre to 0.75 at half the radius and to 0 at
// the radius and beyond.
void ApplyRadialForce(ParticleSystemParticles& particles, size_t from, size_t to, const Vector3f& centre, float radius, float strength,
                      float dt)
{
    for (size_t i = from; i < to; ++i)
    {
        const Vector3f d = centre - particles.position[i];
        const float l = Magnitude(d);
        // A particle on the centre has no direction to it and gets no push.
        const Vector3f dir = l > 0.00001f ? d / l : Vector3f(0.0f, 0.0f, 0.0f);
        const float q = std::min(1.0f, std::max(0.0f, l / radius));
        particles.velocity[i] += dir * (strength * (1.0f - q * q) * dt);
    }
}

// Uniform over all space, so the centre and radius are ignored and the change of velocity is
// worked out once for the whole range.
void ApplyDirectionalForce(ParticleSystemParticles& particles, size_t from, size_t to, const Vector3f& centre, const Vector3f& direction,
                           float radius, float strength, float dt)
{
    (void)centre;
    (void)radius;
    const Vector3f add = direction * (strength * dt);
    for (size_t i = from; i < to; ++i)
        particles.velocity[i] += add;
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    // The cached zones are in world space. Particles that move with the transform are stored in
    // local space, so the zones are brought there; for the others the identity leaves them
    // unchanged.
    Matrix4x4f m = Matrix4x4f::identity;
    if (roState.moveWithTransform)
        m = state.worldToLocal;
    const AABB box(state.bounds.GetCenter(), state.bounds.GetExtent());
    for (int k = 0; k < state.windZoneCount; ++k)
    {
        const ParticleSystemWindZoneRecord& zone = state.windZones[k];
        const float s = zone.strength * multiplier;
        if (zone.mode == 1)
        {
            const Vector3f centre = m.MultiplyPoint3(zone.position);
            // A zone whose sphere misses the system's bounds is skipped as a whole, which saves
            // the loop over the particles.
            if (IntersectAABBSphere(box, Sphere(centre, zone.radius)))
                ApplyRadialForce(particles, from, to, centre, zone.radius, s, dt);
        }
        else if (zone.mode == 0)
            ApplyDirectionalForce(particles, from, to, zone.position, m.MultiplyVector3(zone.direction), zone.radius, s, dt);
    }
}

// Velocity limit.

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    // Makes the damping independent of the frame rate by treating dampen as the fraction removed
    // in 1/30 s. With dampen 0.5, a step of 1/30 s gives 0.5 and one of 1/15 s gives 1 - 0.25 =
    // 0.75, the same as two short steps. dampen must lie in 0..1, which CheckConsistency ensures,
    // or pow could get a negative base.
    const float d = 1.0f - std::pow(1.0f - dampen, 30.0f * dt);
    if (!separateAxis)
    {
        switch (SingleEvalMode(magnitude))
        {
            case kEMScalar: MagnitudeUpdateTpl<kEMScalar>(magnitude, particles, from, to, d); break;
            case kEMOptimized: MagnitudeUpdateTpl<kEMOptimized>(magnitude, particles, from, to, d); break;
            case kEMOptimizedMinMax: MagnitudeUpdateTpl<kEMOptimizedMinMax>(magnitude, particles, from, to, d); break;
            default: MagnitudeUpdateTpl<kEMSlow>(magnitude, particles, from, to, d); break;
        }
        return;
    }
    Matrix4x4f a;
    Matrix4x4f b;
    const bool transform = GetTransformationMatrices(a, b, SystemInWorldSpace(roState), inWorldSpace, state.localToWorld);
    for (size_t i = from; i < to; ++i)
    {
        const float t = particles.agePercent[i] * 0.01f;
        const Vector3f r = RandomDraws3(particles.randomSeed[i] + kClampVelocityCurveID);
        const Vector3f limit(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        const Vector3f animated = particles.animatedVelocity[i];
        Vector3f w = particles.velocity[i] + animated;
        if (transform)
            w = a.MultiplyVector3(w);
        for (int axis = 0; axis < 3; ++axis)
            w[axis] = Sign(w[axis]) * Limit(std::fabs(w[axis]), limit[axis], d) - animated[axis];
        particles.velocity[i] = transform ? b.MultiplyVector3(w) : w;
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // The negated test also turns a NaN damping into 0: nothing is limited.
    dampen = dampen >= 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    MinMaxCurve* curves[] = {&x, &y, &z, &magnitude};
    for (MinMaxCurve* curve : curves)
    {
        // Limits are compared with magnitudes, so a negative one has no meaning and becomes 0. The
        // scalar is changed before RebuildOptimized so that the rebuilt form is based on the
        // corrected value.
        curve->scalar = std::max(curve->scalar, 0.0f);
        curve->RebuildOptimized();
    }
}

// Rotation.

void RotationModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                            size_t from, size_t to) const
{
    (void)roState;
    (void)state;
    // The rotational speed array is touched only when the particles use it; an empty range has
    // nothing to do.
    if (!particles.usesRotationalSpeed || from >= to)
        return;
    RotationUpdate(curve, particles, from, to, kRotationCurveID, nullptr);
}

// Sets the angle from the age alone, adding the integral of the angular speed to the rotation
// already there.
void RotationModule::UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles) const
{
    (void)state;
    IntegratedCurvePair integral;
    integral.Build(curve, curve.isOptimizedCurve, false);
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float r = Random01(particles.randomSeed[i] + kRotationCurveID);
        // Dividing by the inverse lifetime multiplies by the lifetime, which turns the integral
        // over normalized age into an angle: an integral of 1 with an inverse of 0.25 adds 4.
        particles.rotation[i] += integral.Integrated(particles.agePercent[i] * 0.01f, r) / particles.invStartLifetime[i];
    }
}

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles, size_t from, size_t to) const
{
    (void)roState;
    (void)state;
    if (!particles.usesRotationalSpeed || from >= to)
        return;
    // Worked out once per call, because range is the same for all particles. The local outlives
    // the call that takes its address.
    const Vector2f mapping = CalculateInverseLerpOffsetScale(range);
    RotationUpdate(curve, particles, from, to, kRotationBySpeedCurveID, &mapping);
}

void RotationBySpeedModule::CheckConsistency()
{
    // Keeps the range from being empty or reversed, since mapping speed to 0..1 divides by its
    // width. Both 5 to 5 and 5 to 2 become 5 to 5.001.
    range.y = std::max(range.y, range.x + 0.001f);
}
