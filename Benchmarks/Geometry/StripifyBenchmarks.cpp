// Stripify of a grid of quads (two triangles each) against meshopt_stripify of
// the same list, joined with degenerate triangles as ours are (no restart
// index). The counter "indicesPerTriangle" is the strip's length over the
// triangle count: what the strip saves over a list (3).
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Strips/TriStripUtility.h"

namespace
{
std::vector<uint32_t> StripBenchGrid(uint32_t side)
{
    std::vector<uint32_t> grid;
    grid.reserve(size_t(side) * side * 6);
    for (uint32_t y = 0; y < side; ++y)
    {
        for (uint32_t x = 0; x < side; ++x)
        {
            const uint32_t v = y * (side + 1) + x;
            grid.insert(grid.end(), {v, v + side + 1, v + 1, v + 1, v + side + 1, v + side + 2});
        }
    }
    return grid;
}

void BM_Stripify(benchmark::State& state)
{
    const std::vector<uint32_t> grid = StripBenchGrid(static_cast<uint32_t>(state.range(0)));
    TempIndexVector<uint32_t> strip;
    for (auto _ : state)
    {
        if (!Stripify(grid.data(), static_cast<int>(grid.size()), strip))
            state.SkipWithError("Stripify failed");
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["indicesPerTriangle"] = double(strip.size()) / double(grid.size() / 3);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(grid.size() / 3));
}

void BM_MeshoptStripify(benchmark::State& state)
{
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    const std::vector<uint32_t> grid = StripBenchGrid(side);
    std::vector<uint32_t> strip(meshopt_stripifyBound(grid.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        length = meshopt_stripify(strip.data(), grid.data(), grid.size(), size_t(side + 1) * (side + 1), 0);
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["indicesPerTriangle"] = double(length) / double(grid.size() / 3);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(grid.size() / 3));
}
}  // namespace

BENCHMARK(BM_Stripify)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshoptStripify)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
