/*
 * Times particle stepping, whole-frame updates, curve evaluation and cone emission, each beside
 * plainer code for the same job. Inputs come from index arithmetic or fixed seeds and are built
 * outside the timed part, so both sides of a pair work on matching data. Steps remove particles,
 * so the plain step restores its arrays before each iteration, with the clock paused. The frame
 * benchmark needs its job queue created before the scene and destroyed after it. The curve
 * benchmarks share one curve and one list of times through a common summing loop.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/Particles/ParticleStepTiming.h"
#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/ParticleDump/ParticleScene.h"

namespace
{
constexpr int kStepParticles = 100000;
constexpr float kStep = 0.02f;

// Lifetimes from 0.5 s to 50 s: about one particle in fifty dies in a step.
float LifetimeOf(int i)
{
    return 0.5f + static_cast<float>(i % 100) * 0.5f;
}

void FillStorage(ParticleSystemParticles& p)
{
    p.array_resize(kStepParticles);
    for (int i = 0; i < kStepParticles; ++i)
    {
        p.position[i] = Vector3f(static_cast<float>(i), 0.0f, 0.0f);
        p.velocity[i] = Vector3f(0.0f, 1.0f, 0.0f);
        p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        p.rotation[i] = 0.0f;
        p.size[i] = 1.0f;
        p.color[i] = ColorRGBA32(255, 255, 255, 255);
        p.randomSeed[i] = static_cast<uint32_t>(i);
        p.invStartLifetime[i] = 1.0f / LifetimeOf(i);
        // Puts particle i about i % 50 steps short of the end of its life. For i = 3 the lifetime
        // is 2 s, a step adds 1 percent and the age starts at 97. Where i % 50 is 0 the age starts
        // at 100 and the first step kills the particle.
        p.agePercent[i] = 100.0f - 100.0f * kStep * p.invStartLifetime[i] * static_cast<float>(i % 50);
    }
}

// The step's own per-particle work: the initial module's clear, then ageing
// with swap-removal of the dead and integration, over one storage.
void BM_StepOfOneHundredThousandParticles(benchmark::State& state)
{
    ParticleScene scene;
    ParticleSystem& system = scene.MakeSystem("bench");
    system.Pause();
    ParticleSystemParticles source;
    FillStorage(source);
    TimeIncrementalModuleSteps(state, system, source, kStep, kStepParticles);
}
BENCHMARK(BM_StepOfOneHundredThousandParticles)->Unit(benchmark::kMicrosecond);

// Anchor: the same work as plain vectors and loops.
void BM_StepAnchorPlainArrays(benchmark::State& state)
{
    ParticleSystemParticles filled;
    FillStorage(filled);
    const std::vector<Vector3f> position0(filled.position.begin(), filled.position.end());
    const std::vector<Vector3f> velocity0(filled.velocity.begin(), filled.velocity.end());
    const std::vector<float> age0(filled.agePercent.begin(), filled.agePercent.end());
    const std::vector<float> inv0(filled.invStartLifetime.begin(), filled.invStartLifetime.end());
    std::vector<Vector3f> position, velocity, animated;
    std::vector<float> age, inv, rotation, size;
    std::vector<ColorRGBA32> color;
    std::vector<uint32_t> seed;
    for (auto _ : state)
    {
        // The previous iteration moved and dropped particles, so each array is refilled from the
        // saved copies. Without this, later iterations would have ever fewer particles to age.
        state.PauseTiming();
        position = position0;
        velocity = velocity0;
        animated.assign(kStepParticles, Vector3f(0, 0, 0));
        age = age0;
        inv = inv0;
        rotation.assign(kStepParticles, 0.0f);
        size.assign(kStepParticles, 1.0f);
        color.assign(kStepParticles, ColorRGBA32(255, 255, 255, 255));
        seed.assign(kStepParticles, 0u);
        state.ResumeTiming();
        size_t count = position.size();
        for (size_t i = 0; i < count; ++i)
            animated[i] = Vector3f(0, 0, 0);
        for (size_t i = 0; i < count;)
        {
            age[i] += 100.0f * kStep * inv[i];
            // Written as a negated comparison so that a NaN age also counts as dead.
            if (!(age[i] <= 100.0f))
            {
                // The last live particle fills the gap and i stays put, because the one moved in
                // has not been aged yet. With count 5 and i = 1, element 4 is copied to 1, count
                // becomes 4 and index 1 is processed next.
                --count;
                position[i] = position[count];
                velocity[i] = velocity[count];
                animated[i] = animated[count];
                rotation[i] = rotation[count];
                size[i] = size[count];
                color[i] = color[count];
                seed[i] = seed[count];
                age[i] = age[count];
                inv[i] = inv[count];
            }
            else
                ++i;
        }
        // Runs after the removals, so only survivors are moved.
        for (size_t i = 0; i < count; ++i)
            position[i] += (velocity[i] + animated[i]) * kStep;
        benchmark::DoNotOptimize(position.data());
    }
    state.SetItemsProcessed(state.iterations() * kStepParticles);
}
BENCHMARK(BM_StepAnchorPlainArrays)->Unit(benchmark::kMicrosecond);

constexpr int kSystems = 100;
constexpr int kSystemParticles = 1000;

void MakeSystems(ParticleScene& scene, std::vector<ParticleSystem*>& systems)
{
    for (int i = 0; i < kSystems; ++i)
    {
        ParticleSystem& system = scene.MakeSystem("bench");
        system.Stop();
        // Emptied first, so each system holds just the particles put in next; Play comes last,
        // once they are in place.
        system.Clear(true);
        ParticleScene::PutParticles(system, kSystemParticles, 1e9f);
        system.Play();
        systems.push_back(&system);
    }
}

// The frame update of 100 systems with the begin hook's jobs on N workers
// (argument; -1: no job queue at all, the jobs run as they are scheduled).
void BM_FrameOfHundredSystems(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    if (workers >= 0)
        CreateJobQueue(workers);
    {
        // The enclosing block destroys the scene before DestroyJobQueue is called, so no system
        // outlives the queue its jobs were scheduled on.
        ParticleScene scene;
        std::vector<ParticleSystem*> systems;
        MakeSystems(scene, systems);
        for (auto _ : state)
            scene.RunFrame(0.1f);
        state.SetItemsProcessed(state.iterations() * kSystems * kSystemParticles);
    }
    if (workers >= 0)
        DestroyJobQueue();
}
// Real time is used because the default CPU time covers the main thread only and would leave out
// work done by the workers.
BENCHMARK(BM_FrameOfHundredSystems)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 0, 1, 2, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// Anchor: the same systems updated one after another on the main thread.
void BM_FrameAnchorSerial(benchmark::State& state)
{
    ParticleScene scene;
    std::vector<ParticleSystem*> systems;
    MakeSystems(scene, systems);
    for (auto _ : state)
    {
        for (ParticleSystem* system : systems)
            ParticleSystem::Update(*system, 0.1f, false, false, 0);
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kSystemParticles);
}
BENCHMARK(BM_FrameAnchorSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int kEvaluations = 100000;

MinMaxCurve ThreeKeyCurve()
{
    MinMaxCurve curve;
    curve.SetState(kMMCCurve);
    KeyframeFloat keys[3] = {KeyframeFloat(0.0f, 0.0f), KeyframeFloat(0.4f, 2.0f), KeyframeFloat(1.0f, 0.5f)};
    keys[0].outSlope = 3.0f;
    keys[2].inSlope = -1.0f;
    curve.GetMaxCurve().Assign(keys, 3);
    // Must follow the key assignment: the polynomial segments that the optimized and Horner
    // benchmarks read are derived from the keys.
    curve.RebuildOptimized();
    return curve;
}

std::vector<float> Times()
{
    std::vector<float> times(kEvaluations);
    for (int i = 0; i < kEvaluations; ++i)
        times[i] = static_cast<float>((i * 7919) % kEvaluations) / kEvaluations;
    return times;
}

// Sums one evaluation per time, every iteration.
template<class Evaluate>
void SumOverTimes(benchmark::State& state, Evaluate&& evaluate)
{
    const std::vector<float> times = Times();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += evaluate(t);
        // Uses the sum, without which the compiler could drop the evaluations.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_CurveOptimized(benchmark::State& state)
{
    const MinMaxCurve curve = ThreeKeyCurve();
    // The mode is a template argument, so it is fixed at compile time and not chosen per call.
    SumOverTimes(state, [&](float t) { return EvaluateInMode<kEMOptimized>(curve, t, 0.0f); });
}
BENCHMARK(BM_CurveOptimized)->Unit(benchmark::kMicrosecond);

// Anchor: Horner on the same two segments, written out.
void BM_CurveAnchorHorner(benchmark::State& state)
{
    const MinMaxCurve curve = ThreeKeyCurve();
    const float* a = curve.polyCurves.max.segments[0].coeff;
    const float* b = curve.polyCurves.max.segments[1].coeff;
    const float split = curve.polyCurves.max.timeValue;
    SumOverTimes(state, [&](float t) {
        const float* c = t > split ? b : a;
        // The second segment's polynomial counts time from the split, not from zero: with a split
        // at 0.4, t = 0.7 evaluates segment b at 0.3, while t = 0.4 itself still belongs to
        // segment a. Coefficients run from the cubic term down to the constant.
        const float x = t > split ? t - split : t;
        return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
    });
}
BENCHMARK(BM_CurveAnchorHorner)->Unit(benchmark::kMicrosecond);

// Anchor: the key-frame curve itself.
void BM_CurveAnchorKeyFrames(benchmark::State& state)
{
    const MinMaxCurve curve = ThreeKeyCurve();
    SumOverTimes(state, [&](float t) { return curve.GetMaxCurve().Evaluate(t); });
}
BENCHMARK(BM_CurveAnchorKeyFrames)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace
{
constexpr int kConeParticles = 100000;

void FillStarted(ParticleSystemParticles& p)
{
    p.array_reserve(kConeParticles);
    p.array_resize(kConeParticles);
    for (int i = 0; i < kConeParticles; ++i)
    {
        p.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        // Unit speed along z; the anchor keeps this length and replaces only the direction.
        p.velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
    }
}
}  // namespace

// The cone-base shape placing 100,000 freshly started particles, under a
// turned emission matrix.
void BM_ConeEmission(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillStarted(p);
    ShapeModule shape;
    shape.ResetSeed(7);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState st;
    st.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Matrix4x4f m = Matrix4x4f::identity;
    // A quarter turn about z in column-major order: x maps to y, and y to minus x.
    m[0] = 0.0f;
    m[1] = 1.0f;
    m[4] = -1.0f;
    m[5] = 0.0f;
    for (auto _ : state)
    {
        shape.Start(ro, st, p, m, 0);
        benchmark::DoNotOptimize(p.position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kConeParticles);
}
BENCHMARK(BM_ConeEmission)->Unit(benchmark::kMicrosecond);

// The anchor: the same disc point, cone direction, normalisation, matrix and
// speed written out in one plain loop over the same arrays.
void BM_ConeEmissionAnchorPlainLoop(benchmark::State& state)
{
    ParticleSystemParticles p;
    FillStarted(p);
    Rand random(7);
    const float a = 25.0f / 360.0f * 6.2831855f;
    const float sA = std::sin(a);
    const float cA = std::cos(a);
    Matrix4x4f m = Matrix4x4f::identity;
    m[0] = 0.0f;
    m[1] = 1.0f;
    m[4] = -1.0f;
    m[5] = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kConeParticles; ++i)
        {
            const float t = (1.0f - random.GetFloat()) * 6.2831855f;
            // The square root spreads points evenly over the disc's area: a quarter of them fall
            // within half the radius, as sqrt(0.25) = 0.5. Without it they would crowd the centre.
            const float q = std::sqrt(1.0f - random.GetFloat());
            const float dx = q * std::cos(t);
            const float dy = std::sin(t) * q;
            // The tilt grows with the distance from the axis: the centre points straight along z,
            // and the rim, where q is 1, leans by the full 25 degrees.
            Vector3f dir(dx * sA, dy * sA, cA);
            const float len = Magnitude(dir);
            dir = len > 0.00001f ? dir / len : Vector3f(0.0f, 0.0f, 0.0f);
            // Adds to the position, which is not reset between iterations, so offsets build up;
            // the work for each particle stays the same.
            p.position[i] += m.MultiplyVector3(Vector3f(dx, dy, 0.0f));
            p.velocity[i] = m.MultiplyVector3(dir * Magnitude(p.velocity[i]));
        }
        benchmark::DoNotOptimize(p.position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kConeParticles);
}
BENCHMARK(BM_ConeEmissionAnchorPlainLoop)->Unit(benchmark::kMicrosecond);
