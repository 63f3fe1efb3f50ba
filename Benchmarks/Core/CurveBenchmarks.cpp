// Curve evaluation through the cache (hit and miss) against the uncached form, for
// curves of 4, 16 and 64 keys.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"

namespace
{
AnimationCurve MakeCurve(int keys)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
    {
        KeyframeFloat key((float)i, (float)((i * 7) % 5) - 2.0f);
        key.inSlope = (float)(i % 3) - 1.0f;
        key.outSlope = key.inSlope * 0.5f;
        curve.AddKey(key);
    }
    curve.SetPostInfinity(2);  // repeat
    return curve;
}

// Times that land in a different segment on every call.
std::vector<float> ScatteredTimes(int keys)
{
    std::vector<float> times(4096);
    uint32_t state = 1;
    for (float& t : times)
    {
        state = state * 1664525u + 1013904223u;
        t = (float)((state >> 8) % 100000) / 100000.0f * (float)(keys - 1);
    }
    return times;
}

void BM_CurveEvaluateCacheHit(benchmark::State& state)
{
    int keys = (int)state.range(0);
    AnimationCurve curve = MakeCurve(keys);
    // Slowly advancing time inside one segment: every call after the first hits.
    float t = 1.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += 1e-6f;
        if (t >= 1.9f)
            t = 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurveEvaluateCacheMiss(benchmark::State& state)
{
    int keys = (int)state.range(0);
    AnimationCurve curve = MakeCurve(keys);
    std::vector<float> times = ScatteredTimes(keys);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurveEvaluateSequentialSweep(benchmark::State& state)
{
    int keys = (int)state.range(0);
    AnimationCurve curve = MakeCurve(keys);
    // A frame-rate-like step: many hits per segment, then a short hint search.
    float t = 0.0f, step = 1.0f / 60.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += step;
        if (t > (float)(keys - 1))
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    int keys = (int)state.range(0);
    AnimationCurve curve = MakeCurve(keys);
    std::vector<float> times = ScatteredTimes(keys);
    size_t i = 0;
    for (auto _ : state)
    {
        float out;
        curve.EvaluateWithoutCache(times[i], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_CurveEvaluateCacheHit)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_CurveEvaluateCacheMiss)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_CurveEvaluateSequentialSweep)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_CurveEvaluateWithoutCache)->Arg(4)->Arg(16)->Arg(64);
