/*
 * Times the legacy particle components against plain code doing similar work: an emitter and
 * animator frame against a hand-written loop, the renderer's sort against std::stable_sort of the
 * keys, and the world collider against direct ray casts. Small builders set up the scenes, so both
 * sides of a pair start from the same kind of particles. The frame pair lets its particles evolve
 * from one iteration to the next, while the sort and bounce benchmarks that change their input
 * restore it each time.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Physics3D/Collider.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kFrame = 0.02f;

// Adds a component to the object and returns it as its real type. The cast is unchecked, so
// T::kClassID must be the id of T itself, and the result is dereferenced at once, so the component
// must have been created.
template<class T>
T& AddTo(Vezod::GameObject& object)
{
    return *static_cast<T*>(AddComponent(object, T::kClassID, nullptr, nullptr));
}

// A looping emitter whose population stays at the cap: long lives, a rate
// that refills what the frame's ageing cannot kill.
EllipsoidParticleEmitter& MakeFullEffect(PhysicsScene& scene)
{
    Vezod::GameObject& object = scene.MakeObject("smoke", Vector3f(0, 0, 0));
    EllipsoidParticleEmitter& emitter = AddTo<EllipsoidParticleEmitter>(object);
    // A frame takes 0.02 from the energy, so a life of 1000 lasts about 50,000 frames.
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 1000.0f;
    emitter.m_MinEmission = emitter.m_MaxEmission = 1000.0f;
    emitter.m_RndVelocity = Vector3f(1, 1, 1);
    // These settings are repeated as literals in the plain loop below (0.1 growth appears there as
    // 1.1); a change here must be made there too.
    ParticleAnimator& animator = AddTo<ParticleAnimator>(object);
    animator.m_Force = Vector3f(0, 1, 0);
    animator.m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
    animator.m_Damping = 0.9f;
    animator.m_SizeGrow = 0.1f;
    animator.m_LocalRotationAxis = Vector3f(0, 0.5f, 0);
    // Fills the emitter to the cap in one call, so the first timed frame already has the full
    // population.
    emitter.Emit(kMaxLegacyParticles, 1.0f);
    return emitter;
}

// The emitter's frame: emission (nothing to add at the cap), then the
// animator's ageing, colour, forces, damping, rotation, motion and bounds.
void BM_LegacyEmitterWithAnimatorFrame(benchmark::State& state)
{
    PhysicsScene scene;
    SetIsWorldPlaying(true);
    EllipsoidParticleEmitter& emitter = MakeFullEffect(scene);
    for (auto _ : state)
    {
        emitter.UpdateParticleSystem(kFrame);
        benchmark::DoNotOptimize(emitter.GetParticles().data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxLegacyParticles);
}
BENCHMARK(BM_LegacyEmitterWithAnimatorFrame)->Unit(benchmark::kMicrosecond);

// The anchor: the same per-particle arithmetic in a plain loop over the
// same records (the colour keys, three draws, the axis, the bounds).
void BM_PlainLoopOfTheSameArithmetic(benchmark::State& state)
{
    PhysicsScene scene;
    EllipsoidParticleEmitter& emitter = MakeFullEffect(scene);
    // Works on a copy, so the loop ages and moves its own records and leaves the emitter's alone.
    std::vector<Particle> particles(emitter.GetParticles().begin(), emitter.GetParticles().end());
    const ColorRGBA32 R[5] = {ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 255),
                              ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 10)};
    Rand rand(2);
    for (auto _ : state)
    {
        const float dt = kFrame;
        // Everything proportional to time is scaled once for the frame, outside the particle loop.
        const Vector3f F = Vector3f(0, 1, 0) * dt, Q = Vector3f(0.5f, 0.5f, 0.5f) * dt, A = Vector3f(0, 0.5f, 0) * dt;
        // Damping and growth are factors for a whole second, so a frame takes their power:
        // 0.9^0.02 is about 0.9979 and 1.1^0.02 about 1.0019.
        const float D = std::pow(0.9f, dt), G = std::pow(1.1f, dt);
        MinMaxAABB box;
        for (Particle& p : particles)
        {
            p.energy -= dt;
            // Maps the remaining energy onto the five colour keys, from key 4 at full energy down
            // to key 0 at none. The upper bound just under 4 keeps i at 3 or less, so that R[i +
            // 1] exists even for a new particle.
            float n = std::min(4.0f - 0.00001f, p.energy * 4.0f / p.startEnergy);
            const int i = static_cast<int>(n);
            const int w = static_cast<int>((n - i) * 255.0f + 0.5f);
            // With 600 of 1000 energy left, n = 2.4, i = 2 and w = 102. Alpha then goes from 255
            // towards 180: -75 * 102 / 256 is -29.9, floored to -30, giving 225. The floor matters
            // for falling channels, as a plain cast would round towards zero.
            for (int c = 0; c < 4; ++c)
                p.color[c] = static_cast<uint8_t>(R[i][c] + static_cast<int>(std::floor((R[i + 1][c] - R[i][c]) * w / 256.0f)));
            Vector3f v = p.velocity;
            for (int c = 0; c < 3; ++c)
            {
                const float u = rand.GetFloat();
                // The two Q terms add up to Q * (1 - 2u), a random push between +Q and -Q; u =
                // 0.25 gives half of Q. Each axis draws its own u.
                v[c] = v[c] * D + F[c] + (1.0f - u) * Q[c] - u * Q[c];
            }
            // The cross product is taken from the complete damped velocity before anything is
            // added, so all three axes have to be finished first.
            v += Cross(A, v);
            p.velocity = v;
            // Uses the new velocity, and the box below takes in the moved position.
            p.position += v * dt;
            p.size *= G;
            box.Encapsulate(p.position);
            p.rotation += p.angularVelocity * dt;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * kMaxLegacyParticles);
}
BENCHMARK(BM_PlainLoopOfTheSameArithmetic)->Unit(benchmark::kMicrosecond);

// The sorted mode's order on 16,250 particles stored near to far.
void BM_LegacySortOfReversedParticles(benchmark::State& state)
{
    ParticleArray particles(kMemParticles);
    std::vector<float> source(kMaxLegacyParticles), keys;
    // Keys fall from 0 downwards, so an ascending sort has to reverse the whole array.
    for (uint32_t i = 0; i < kMaxLegacyParticles; ++i)
        source[i] = -static_cast<float>(i);
    Particle zero;
    memset(&zero, 0, sizeof(zero));
    for (auto _ : state)
    {
        state.PauseTiming();
        particles.resize_initialized(kMaxLegacyParticles, zero);
        // The records differ only in z, so writing z again undoes the previous iteration's sort.
        for (uint32_t i = 0; i < kMaxLegacyParticles; ++i)
            particles[i].position.z = source[i];
        // Restored together with the particles, so that keys[i] again belongs to particles[i] when
        // the sort starts.
        keys = source;
        state.ResumeTiming();
        ParticleRenderer::SortParticlesByKey(particles, keys.data());
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxLegacyParticles);
}
BENCHMARK(BM_LegacySortOfReversedParticles)->Unit(benchmark::kMicrosecond);

// Anchor: sorts the same descending keys on their own, with no particle records to move. The copy
// is refreshed each time, or every iteration after the first would sort keys already in order.
void BM_StableSortOfTheKeys(benchmark::State& state)
{
    std::vector<float> source(kMaxLegacyParticles), keys;
    for (uint32_t i = 0; i < kMaxLegacyParticles; ++i)
        source[i] = -static_cast<float>(i);
    for (auto _ : state)
    {
        state.PauseTiming();
        keys = source;
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxLegacyParticles);
}
BENCHMARK(BM_StableSortOfTheKeys)->Unit(benchmark::kMicrosecond);

constexpr int kBounces = 1000;

// A floor, an emitter with a world collider, and a template set of falling particles. The two
// pointers refer to components on an object in scene, so they are valid only as long as this
// struct's scene.
struct BounceScene
{
    PhysicsScene scene;
    EllipsoidParticleEmitter* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
    std::vector<Particle> falling;

    BounceScene()
    {
        Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        scene.AddBoxCollider(floor, Vector3f(100, 1, 100));
        Vezod::GameObject& object = scene.MakeObject("smoke", Vector3f(0, 2, 0));
        emitter = &AddTo<EllipsoidParticleEmitter>(object);
        // The emitter only supplies the particle array and its settings; the benchmarks place the
        // particles themselves.
        emitter->m_Emit = false;
        // The positions below are world positions, though the object itself stands at y = 2.
        emitter->GetPrivateInfo().useWorldSpace = true;
        collider = &AddTo<WorldParticleCollider>(object);
        for (int i = 0; i < kBounces; ++i)
        {
            Particle p;
            // Clears every field first, so those not set below start at zero instead of holding
            // leftover memory.
            memset(&p, 0, sizeof(p));
            // The floor's top is at y = 0. A frame at -3 covers 0.06, so each particle came from y
            // = 0.01 and has just passed through it.
            p.position = Vector3f(static_cast<float>(i % 40) - 20.0f, -0.05f, static_cast<float>(i / 40) - 12.0f);
            p.velocity = Vector3f(0.5f, -3.0f, 0.0f);
            p.energy = p.startEnergy = 5.0f;
            p.size = 0.1f;
            falling.push_back(p);
        }
    }
};

// 1,000 particles that each crossed the floor in the frame.
void BM_LegacyBouncesOffTheWorld(benchmark::State& state)
{
    BounceScene bounce;
    ParticleArray& particles = bounce.emitter->GetParticles();
    for (auto _ : state)
    {
        // The collider changes the particles, so they are replaced every time. This copy is timed,
        // and so is the one in the anchor.
        particles.assign(bounce.falling.begin(), bounce.falling.end());
        bounce.collider->UpdateParticleCollider(particles, bounce.emitter->GetPrivateInfo(), kFrame);
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * kBounces);
}
BENCHMARK(BM_LegacyBouncesOffTheWorld)->Unit(benchmark::kMicrosecond);

// The anchor: the same rays cast through the ray interface directly, from a
// copy of the same particles.
void BM_RaycastInterfaceCalledDirectly(benchmark::State& state)
{
    BounceScene bounce;
    IRaycast* raycast = GetRaycastInterface();
    std::vector<Particle> particles;
    for (auto _ : state)
    {
        particles = bounce.falling;
        int hits = 0;
        for (const Particle& p : particles)
        {
            const Vector3f step = p.velocity * kFrame;
            const float length = Magnitude(step);
            RaycastHit hit;
            // The ray starts where the particle was a frame ago and reaches half its size past its
            // present position: about 0.061 + 0.05 = 0.111. Dividing by length relies on the
            // particles moving, which BounceScene ensures.
            hits += raycast->Raycast(Ray(p.position - step, step / length), length + p.size * 0.5f, -1, 0, hit) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kBounces);
}
BENCHMARK(BM_RaycastInterfaceCalledDirectly)->Unit(benchmark::kMicrosecond);
}  // namespace
