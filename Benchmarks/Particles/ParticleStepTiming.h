#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>

#include "Runtime/Particles/ParticleSystem.h"

// Times the system's incremental module update over a fresh copy of source in
// every iteration; the copy itself is left out of the time, so only the
// modules' per-particle work is measured.
inline void TimeIncrementalModuleSteps(benchmark::State& state, ParticleSystem& system, const ParticleSystemParticles& source, float step, int64_t particleCount)
{
    ParticleSystemParticles& particles = system.GetParticles();
    for (auto _ : state)
    {
        state.PauseTiming();
        particles.array_assign(source);
        state.ResumeTiming();
        ParticleSystem::UpdateModulesIncremental(system, system.GetReadOnlyState(), system.GetState(), particles, 0, step);
        benchmark::DoNotOptimize(particles.position.data());
    }
    state.SetItemsProcessed(state.iterations() * particleCount);
}
