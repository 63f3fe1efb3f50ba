// Gradient evaluation from the keys against the baked table, for 2 and 8 keys of
// each set.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Math/Gradient.h"

namespace
{
// Both key sets are built in ascending time. With 2 keys the colors sit at 0 and 1, the alphas at
// 0 and 1 - 0.5 / 2 = 0.75.
GradientNEW MakeGradient(int keys)
{
    std::vector<GradientNEW::ColorKey> colors;
    std::vector<GradientNEW::AlphaKey> alphas;
    for (int i = 0; i < keys; ++i)
    {
        // A single key would divide by zero, so it goes to time 0.
        float t = keys > 1 ? (float)i / (float)(keys - 1) : 0.0f;
        colors.push_back(GradientNEW::ColorKey(ColorRGBAf(t, 1.0f - t, (float)(i % 2), 1.0f), t));
        // Alpha keys at other times, so the baked table merges up to 2 * keys entries.
        alphas.push_back(GradientNEW::AlphaKey((float)((i * 3) % 4) / 3.0f, i == 0 ? 0.0f : t - 0.5f / (float)keys));
    }
    GradientNEW gradient;
    gradient.SetKeys(colors.data(), keys, alphas.data(), keys);
    return gradient;
}

std::vector<float> Times()
{
    std::vector<float> times(4096);
    uint32_t state = 3;
    for (float& t : times)
    {
        // Unsigned overflow wraps, and the fixed seed gives every run the same times.
        state = state * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat with short periods in such a generator; 0 to
        // 65535 then maps onto 0 to 1, both ends included.
        t = (float)((state >> 8) % 65536) / 65535.0f;
    }
    return times;
}

void BM_GradientEvaluate(benchmark::State& state)
{
    GradientNEW gradient = MakeGradient((int)state.range(0));
    std::vector<float> times = Times();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gradient.Evaluate(times[i]));
        // The mask wraps the index only because Times returns 4096 entries, a power of two.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OptimizedGradientEvaluate(benchmark::State& state)
{
    GradientNEW gradient = MakeGradient((int)state.range(0));
    OptimizedGradient baked;
    // Baked once before the loop, so only the lookups are timed.
    gradient.InitializeOptimized(baked);
    std::vector<float> floatTimes = Times();
    // The baked table's users hold times on the 16-bit scale already.
    std::vector<uint32_t> times;
    // Adding 0.5 rounds to nearest, since the cast alone would cut a product just under a whole
    // number down by one.
    for (float t : floatTimes)
        times.push_back((uint32_t)(t * 65535.0f + 0.5f));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(baked.Evaluate(times[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GradientBake(benchmark::State& state)
{
    GradientNEW gradient = MakeGradient((int)state.range(0));
    for (auto _ : state)
    {
        // A new table each round, so its construction is timed with the bake.
        OptimizedGradient baked;
        gradient.InitializeOptimized(baked);
        benchmark::DoNotOptimize(baked.count);
    }
}
} // namespace

BENCHMARK(BM_GradientEvaluate)->Arg(2)->Arg(8);
BENCHMARK(BM_OptimizedGradientEvaluate)->Arg(2)->Arg(8);
BENCHMARK(BM_GradientBake)->Arg(2)->Arg(8);
