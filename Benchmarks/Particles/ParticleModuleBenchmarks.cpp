/*
 * Times the particle system's CPU work and, beside most measurements, an "anchor" that does
 * comparable bare work without the engine's own code around it. The pairs cover a step with every
 * simulation module on, world collision, plane cache lookups, and copying particle records out.
 * Each benchmark builds its scene or tables before the timed loop, and where a run changes its
 * input, a fresh copy is restored while the clock is paused. Both sides of a pair share the
 * constants and input builders here, so a changed setting has to reach both for their figures to
 * stay comparable.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Benchmarks/Particles/ParticleStepTiming.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Tools/ParticleDump/ParticleScene.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kCount = 100000;
constexpr float kStep = 0.02f;
const Vector3f kVelocity(0.5f, 0.25f, 0.0f);
const Vector3f kForce(0.0f, -9.81f, 0.0f);
constexpr float kSpin = 1.5f;
constexpr float kSpinBySpeed = 0.5f;
constexpr float kLimit = 4.0f;
constexpr float kDampen = 0.5f;

// Sets a curve to one fixed value. RebuildOptimized comes last, after the state and the scalar are
// in place, so that whatever it derives comes from the new value.
void Constant(MinMaxCurve& curve, float value)
{
    curve.SetState(kMMCScalar);
    curve.scalar = value;
    curve.RebuildOptimized();
}

// Ages spread over the first half of a 10 s life: nothing dies in the step.
void Fill(ParticleSystemParticles& p)
{
    // A source that uses rotational speed must have SetUsesRotationalSpeed called before it is
    // passed in, because the loop below writes that array for every particle.
    p.array_resize(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        p.position[i] = Vector3f(static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100));
        // The speeds are mixed so that the clamp takes both of its paths. With the force and
        // animated velocity added, a y speed of 3 gives a magnitude of about 3.25, under kLimit,
        // while 4 gives about 4.2, over it; so three of every seven particles are slowed.
        p.velocity[i] = Vector3f(0.0f, static_cast<float>(i % 7), 1.0f);
        p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        p.rotation[i] = 0.0f;
        p.rotationalSpeed[i] = 0.0f;
        p.size[i] = 1.0f;
        p.color[i] = ColorRGBA32(255, 255, 255, 255);
        p.randomSeed[i] = static_cast<uint32_t>(i);
        p.invStartLifetime[i] = 0.1f;
        // Ages run from 0 to 49 percent. A step adds 100 * 0.02 * 0.1 = 0.2 percent, so the oldest
        // particle ends at 49.2.
        p.agePercent[i] = static_cast<float>(i % 50);
    }
}

// One step of 100,000 particles with every simulation module on (constant
// settings, no wind zones listed, world space).
void BM_StepWithEverySimulationModule(benchmark::State& state)
{
    ParticleScene scene;
    ParticleSystem& system = scene.MakeSystem("bench");
    system.Pause();
    system.GetReadOnlyState().moveWithTransform = false;
    // With no gravity, the force module alone changes the particles' own velocity before the
    // clamp; the anchor uses a zero gravity vector to match.
    system.GetInitialModule().gravityModifier = 0.0f;
    system.SetUsesRotationalSpeed();
    system.GetRotationModule().enabled = true;
    Constant(system.GetRotationModule().curve, kSpin);
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    velocity.inWorldSpace = true;
    Constant(velocity.x, kVelocity.x);
    Constant(velocity.y, kVelocity.y);
    Constant(velocity.z, kVelocity.z);
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.inWorldSpace = true;
    Constant(force.x, kForce.x);
    Constant(force.y, kForce.y);
    Constant(force.z, kForce.z);
    system.GetExternalForcesModule().enabled = true;
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    clamp.enabled = true;
    clamp.dampen = kDampen;
    Constant(clamp.magnitude, kLimit);
    system.GetRotationBySpeedModule().enabled = true;
    Constant(system.GetRotationBySpeedModule().curve, kSpinBySpeed);
    ParticleSystemParticles source;
    // The source needs the same optional array as the system, since it is copied over the system's
    // particles before every timed step.
    source.SetUsesRotationalSpeed();
    Fill(source);
    TimeIncrementalModuleSteps(state, system, source, kStep, kCount);
}
BENCHMARK(BM_StepWithEverySimulationModule)->Unit(benchmark::kMicrosecond);

// Anchor: the same arithmetic as one plain loop per module over plain vectors.
void BM_StepWithEverySimulationModuleAnchor(benchmark::State& state)
{
    ParticleSystemParticles filled;
    filled.SetUsesRotationalSpeed();
    Fill(filled);
    // The start values are kept apart from the working vectors, because the loops change those in
    // place and each iteration must begin from the same state.
    const std::vector<Vector3f> position0(filled.position.begin(), filled.position.end());
    const std::vector<Vector3f> velocity0(filled.velocity.begin(), filled.velocity.end());
    const std::vector<float> age0(filled.agePercent.begin(), filled.agePercent.end());
    const std::vector<float> inv0(filled.invStartLifetime.begin(), filled.invStartLifetime.end());
    std::vector<Vector3f> position, velocity, animated(kCount);
    std::vector<float> age, inv, rotation(kCount), spin(kCount);
    // Turns the dampen setting, which applies in full over 1/30 s, into a share for this step. The
    // exponent is 30 * 0.02 = 0.6, so d = 1 - 0.5^0.6, about 0.34; a step of 1/30 s would give
    // exactly 0.5.
    const float d = 1.0f - std::pow(1.0f - kDampen, 30.0f * kStep);
    for (auto _ : state)
    {
        state.PauseTiming();
        position = position0;
        velocity = velocity0;
        age = age0;
        inv = inv0;
        // Only rotation needs clearing here: animated and spin are reset by the first timed loop,
        // as part of the work being measured.
        std::fill(rotation.begin(), rotation.end(), 0.0f);
        state.ResumeTiming();
        const Vector3f gravity(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < kCount; ++i)
        {
            velocity[i] += gravity * kStep;
            animated[i] = Vector3f(0.0f, 0.0f, 0.0f);
            spin[i] = 0.0f;
        }
        for (int i = 0; i < kCount; ++i)
            spin[i] += kSpin;
        for (int i = 0; i < kCount; ++i)
            animated[i] += kVelocity;
        const Vector3f force = kForce * kStep;
        for (int i = 0; i < kCount; ++i)
            velocity[i] += force;
        for (int i = 0; i < kCount; ++i)
        {
            // The limit applies to the sum of both velocities. Subtracting the animated part again
            // afterwards leaves the whole correction in velocity, so that the later sum velocity +
            // animated is the limited vector.
            const Vector3f v = velocity[i] + animated[i];
            const float m = Magnitude(v);
            // A particle that barely moves gets a zero direction instead of a division by a length
            // near zero.
            const Vector3f dir = m > 0.00001f ? v / m : Vector3f(0.0f, 0.0f, 0.0f);
            // Speed above the limit is blended towards it, not cut off: at m = 6 and d = 0.34 the
            // result is 4 * 0.34 + 6 * 0.66 = 5.32.
            const float limited = m > kLimit ? kLimit * d + m * (1.0f - d) : m;
            velocity[i] = dir * limited - animated[i];
        }
        for (int i = 0; i < kCount; ++i)
            spin[i] += kSpinBySpeed;
        for (int i = 0; i < kCount; ++i)
            age[i] += 100.0f * kStep * inv[i];
        // Movement has to come after the clamp loop, or the particles would travel at the speed
        // they had before the limit.
        for (int i = 0; i < kCount; ++i)
            position[i] += (velocity[i] + animated[i]) * kStep;
        // Spin is now 1.5 + 0.5 = 2, so each rotation grows by 2 * 0.02 = 0.04.
        for (int i = 0; i < kCount; ++i)
            rotation[i] += spin[i] * kStep;
        // Handing out the pointers keeps the compiler from dropping loops whose results are not
        // otherwise read.
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(rotation.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StepWithEverySimulationModuleAnchor)->Unit(benchmark::kMicrosecond);

// 10,000 particles falling through a floor, every one casting its ray.
constexpr int kRays = 10000;

// Shared by the collision benchmark and its anchor, so that both cast against the same floor from
// the same particles. The loops read this set or copy it, and never change it.
struct FloorWorld
{
    FloorWorld()
    {
        // The box is 1 high and centred at y = -0.5, which puts its top face at y = 0.
        Vezod::GameObject& floor = physics.MakeObject("floor", Vector3f(0.0f, -0.5f, 0.0f));
        physics.AddBoxCollider(floor, Vector3f(400.0f, 1.0f, 400.0f));
        particles.array_resize(kRays);
        for (int i = 0; i < kRays; ++i)
        {
            // Particles are placed where the step has already taken them. At -10 a step of 0.02
            // covers 0.2, so each came from y = 0.15 and its path crosses the floor's top. The
            // grid runs from -100 to 98 in x and z, well inside the floor's 200 to either side.
            particles.position[i] = Vector3f(static_cast<float>(i % 100) * 2.0f - 100.0f, -0.05f, static_cast<float>(i / 100) * 2.0f - 100.0f);
            particles.velocity[i] = Vector3f(0.0f, -10.0f, 0.0f);
            particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.agePercent[i] = 10.0f;
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i);
        }
    }
    PhysicsScene physics;
    ParticleSystemParticles particles;
};

void BM_WorldCollisionQualityZero(benchmark::State& state)
{
    FloorWorld world;
    ParticleSystemReadOnlyState roState;
    roState.moveWithTransform = false;
    ParticleSystemState particleState;
    CollisionModule module;
    module.enabled = true;
    module.type = CollisionModule::kWorldCollision;
    ParticleSystemParticles particles;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A bounce changes the velocities, so without a fresh copy the next update would start
        // with particles already moving up.
        particles.array_assign(world.particles);
        // The budget is set anew for every update and equals the particle count, so it allows one
        // ray for each.
        particleState.rayBudget = kRays;
        state.ResumeTiming();
        module.Update(roState, particleState, particles, 0, kStep);
        benchmark::DoNotOptimize(particles.velocity.data());
    }
    // Counted after timing, from the particles the last iteration left behind. All start with y =
    // -10, so a positive y means that the particle was turned back by the floor.
    int bounced = 0;
    for (size_t i = 0; i < particles.array_size(); ++i)
        bounced += particles.velocity[i].y > 0.0f ? 1 : 0;
    // Every particle must have hit the floor, or the figure measures misses.
    state.counters["hits"] = bounced;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_WorldCollisionQualityZero)->Unit(benchmark::kMicrosecond);

// Anchor: the ray caster called directly with the same rays.
void BM_WorldCollisionAnchorBatchIntersect(benchmark::State& state)
{
    FloorWorld world;
    IRaycast* raycast = GetRaycastInterface();
    dynamic_array<BatchedRaycast> rays(kMemTempAlloc);
    for (int i = 0; i < kRays; ++i)
    {
        BatchedRaycast ray;
        ray.tag = static_cast<uint32_t>(i);
        ray.to = world.particles.position[i];
        // The ray runs from where the particle stood before the step to where it is now.
        ray.from = ray.to - world.particles.velocity[i] * kStep;
        rays.push_back(ray);
    }
    dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
    // The caster writes into this array, so it gets one slot for each ray before the loop and no
    // allocation for it is timed.
    results.resize_uninitialized(kRays);
    uint32_t hits = 0;
    for (auto _ : state)
    {
        hits = raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_WorldCollisionAnchorBatchIntersect)->Unit(benchmark::kMicrosecond);

// Plane cache hits: 10,000 lookups of filled voxels.
constexpr int kLookups = 10000;

// Points lie one unit apart in x and z, shifted by 0.25 so that none falls on a whole number,
// where rounding could decide the cell.
std::vector<Vector3f> LookupPoints()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < kLookups; ++i)
        points.push_back(Vector3f(static_cast<float>(i % 100) + 0.25f, 0.5f, static_cast<float>(i / 100) + 0.25f));
    return points;
}

void BM_PlaneCacheHits(benchmark::State& state)
{
    PlaneColliderCache_dense_hashmap cache;
    const std::vector<Vector3f> points = LookupPoints();
    const Vector3f step(0.0f, -1.0f, 0.0f);
    // The cache is filled with the same points, step and last argument that the timed lookups use;
    // a lookup that differed in one of them might not find its entry.
    for (const Vector3f& p : points)
        cache.Replace(p, step, Plane(Vector3f(0.0f, 1.0f, 0.0f), 0.0f), 1, 1, 1.0f);
    for (auto _ : state)
    {
        int found = 0;
        for (const Vector3f& p : points)
        {
            Plane plane;
            int collider;
            int component;
            found += cache.Find(p, step, plane, collider, component, 1.0f) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PlaneCacheHits)->Unit(benchmark::kMicrosecond);

// Anchor: lookups alone in the same table kind, with the keys made beforehand.
void BM_PlaneCacheAnchorDenseHashMap(benchmark::State& state)
{
    google::dense_hash_map<uint64_t, PlaneData, PlaneColliderCache_dense_hashmap::UInt64HashFunctor> map(32);
    // dense_hash_map needs its empty key set before the first insert, and that key can then never
    // be stored. All bits set is the value given up for this.
    map.set_empty_key(~0ull);
    std::vector<uint64_t> keys;
    const Vector3f step(0.0f, -1.0f, 0.0f);
    for (const Vector3f& p : LookupPoints())
    {
        uint64_t key;
        // Keys are built here, outside the timed loop, so that the anchor leaves out the cost of
        // making them, which the cache's Find takes as a point and a step.
        PlaneColliderCache_dense_hashmap::MakeKey(p, step, 1.0f, key);
        keys.push_back(key);
        map[key] = PlaneData{Plane(Vector3f(0.0f, 1.0f, 0.0f), 0.0f), 1, 1};
    }
    for (auto _ : state)
    {
        int found = 0;
        for (uint64_t key : keys)
            found += map.find(key) != map.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PlaneCacheAnchorDenseHashMap)->Unit(benchmark::kMicrosecond);

// The particle exchange with scripts: 10,000 records out of the storage.
constexpr int kExchange = 10000;

void BM_GetParticles(benchmark::State& state)
{
    ParticleScene scene;
    ParticleSystem& system = scene.MakeSystem("exchange");
    system.Pause();
    ParticleScene::PutParticles(system, kExchange, 5.0f);
    // Sized for all records up front, since GetParticlesExternal is given a raw pointer and a
    // count and cannot grow the vector.
    std::vector<ParticleSystemParticle> out(kExchange);
    for (auto _ : state)
    {
        system.GetParticlesExternal(out.data(), kExchange);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts 84 bytes a record, 840,000 an iteration, the same figure as the memcpy anchor, so the
    // two byte rates can be compared directly.
    state.SetBytesProcessed(state.iterations() * kExchange * 84);
}
BENCHMARK(BM_GetParticles)->Unit(benchmark::kMicrosecond);

// Anchor: one block copy of the same number of bytes, with no work per record or field. Both
// buffers are written when constructed, so the first touch of their memory is not timed.
void BM_GetParticlesAnchorMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kExchange * 84, 1);
    std::vector<uint8_t> to(kExchange * 84);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kExchange * 84);
}
BENCHMARK(BM_GetParticlesAnchorMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
