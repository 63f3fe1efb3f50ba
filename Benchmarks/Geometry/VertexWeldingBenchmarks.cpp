// Welding 100,000 positions against meshopt_generateVertexRemap on the same
// positions. The welder's triangles and remap are 16-bit, so 100,000 positions
// are welded as two meshes of 50,000 (the anchor runs both as the same two
// halves and as one call over all of them); 65,536, the most one weld takes,
// runs in one call on both sides.
//
// Two kinds of input: the corners of an unindexed grid of quads (six corners a
// quad, so most positions weld) and positions that are all different.
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <random>
#include <vector>

#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"

namespace
{
std::vector<Vector3f> WeldBenchPositions(size_t count, bool grid)
{
    std::vector<Vector3f> positions;
    positions.reserve(count);
    if (!grid)
    {
        std::mt19937 random(100);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        while (positions.size() < count)
            positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        return positions;
    }
    const int width = 200;
    for (int quad = 0; positions.size() < count; ++quad)
    {
        const float x = float(quad % width), y = float(quad / width);
        const Vector3f corners[6] = {{x, y, 0}, {x, y + 1, 0}, {x + 1, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}};
        for (int i = 0; i < 6 && positions.size() < count; ++i)
            positions.push_back(corners[i]);
    }
    return positions;
}

// Arguments: position count, meshes it is split into, grid (1) or all different (0).
void WeldBenchArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"positions", "meshes", "grid"});
    for (int grid : {1, 0})
    {
        b->Args({100000, 2, grid});
        b->Args({65536, 1, grid});
    }
    b->Unit(benchmark::kMicrosecond);
}

void BM_WeldVertexArray(benchmark::State& state)
{
    const size_t meshes = size_t(state.range(1));
    const size_t perMesh = size_t(state.range(0)) / meshes;
    const std::vector<Vector3f> source = WeldBenchPositions(perMesh * meshes, state.range(2) != 0);
    std::vector<dynamic_array<Vector3f> > positions(meshes);
    dynamic_array<uint16_t> triangles, remap;
    size_t unique = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t m = 0; m < meshes; ++m)
            positions[m].assign(source.begin() + m * perMesh, source.begin() + (m + 1) * perMesh);
        state.ResumeTiming();
        unique = 0;
        for (size_t m = 0; m < meshes; ++m)
        {
            WeldVertexArray(positions[m], triangles, remap);
            unique += positions[m].size();
        }
        benchmark::DoNotOptimize(remap.data());
    }
    state.counters["unique"] = double(unique);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_WeldVertexArray)->Apply(WeldBenchArguments);

// The anchor: the remap alone (meshoptimizer leaves the positions in place).
void BM_MeshoptGenerateVertexRemap(benchmark::State& state)
{
    const size_t meshes = size_t(state.range(1));
    const size_t perMesh = size_t(state.range(0)) / meshes;
    const std::vector<Vector3f> source = WeldBenchPositions(perMesh * meshes, state.range(2) != 0);
    std::vector<unsigned int> remap(source.size());
    size_t unique = 0;
    for (auto _ : state)
    {
        unique = 0;
        for (size_t m = 0; m < meshes; ++m)
            unique += meshopt_generateVertexRemap(remap.data() + m * perMesh, nullptr, perMesh, source.data() + m * perMesh,
                                                  perMesh, sizeof(Vector3f));
        benchmark::DoNotOptimize(remap.data());
    }
    state.counters["unique"] = double(unique);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MeshoptGenerateVertexRemap)->Apply(WeldBenchArguments);
// All 100,000 in one call, which meshoptimizer's 32-bit remap allows.
BENCHMARK(BM_MeshoptGenerateVertexRemap)->ArgNames({"positions", "meshes", "grid"})->Args({100000, 1, 1})->Args({100000, 1, 0})->Unit(benchmark::kMicrosecond);

// What the weld does in full: the remap, then the positions compacted.
void BM_MeshoptRemapAndCompact(benchmark::State& state)
{
    const size_t meshes = size_t(state.range(1));
    const size_t perMesh = size_t(state.range(0)) / meshes;
    const std::vector<Vector3f> source = WeldBenchPositions(perMesh * meshes, state.range(2) != 0);
    std::vector<unsigned int> remap(perMesh);
    std::vector<Vector3f> compacted(perMesh);
    for (auto _ : state)
    {
        for (size_t m = 0; m < meshes; ++m)
        {
            const Vector3f* positions = source.data() + m * perMesh;
            meshopt_generateVertexRemap(remap.data(), nullptr, perMesh, positions, perMesh, sizeof(Vector3f));
            meshopt_remapVertexBuffer(compacted.data(), positions, perMesh, sizeof(Vector3f), remap.data());
        }
        benchmark::DoNotOptimize(compacted.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MeshoptRemapAndCompact)->Apply(WeldBenchArguments);
}  // namespace
