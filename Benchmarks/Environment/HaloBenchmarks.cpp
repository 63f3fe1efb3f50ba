#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Environment/Halo.h"

namespace
{
// The most halos one draw takes, spread in front of a camera that looks down
// the world's -z from the origin after a small turn, all on rendered layers.
HaloManager& FullManager()
{
    static HaloManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        s_Manager = new HaloManager();
        for (int i = 0; i < HaloManager::kMaxHalos; ++i)
        {
            const Vector3f position(float(i % 60) - 30.0f, float(i / 60) - 26.0f, -40.0f - float(i % 7));
            s_Manager->UpdateHalo(s_Manager->AddHalo(), position, ColorRGBA32(200, 180, 90, 255), 1.5f, 1, nullptr);
        }
    }
    return *s_Manager;
}

Matrix4x4f TurnedView()
{
    Matrix4x4f view;
    view.SetTRInverse(Vector3f(0.5f, -0.25f, 2.0f), EulerToQuaternion(Vector3f(0.05f, -0.1f, 0.0f)));
    return view;
}

// Building the strip of 3120 halos (65,520 vertices) as a camera draws it.
void BM_HaloVertices_3120(benchmark::State& state)
{
    HaloManager& manager = FullManager();
    const Matrix4x4f view = TurnedView();
    std::vector<HaloVertex> vertices(size_t(HaloManager::kMaxHalos) * HaloManager::kVerticesPerHalo);
    int written = 0;
    for (auto _ : state)
    {
        written = manager.WriteVertices(view, ~0u, false, false, vertices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = written;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written) * int64_t(sizeof(HaloVertex)));
}
BENCHMARK(BM_HaloVertices_3120);

// The floor: copying the same 65,520 vertices already built.
void BM_HaloVerticesMemcpy_3120(benchmark::State& state)
{
    const size_t count = size_t(HaloManager::kMaxHalos) * HaloManager::kVerticesPerHalo;
    std::vector<HaloVertex> source(count), destination(count);
    FullManager().WriteVertices(TurnedView(), ~0u, false, false, source.data());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), count * sizeof(HaloVertex));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * sizeof(HaloVertex)));
}
BENCHMARK(BM_HaloVerticesMemcpy_3120);
}  // namespace
