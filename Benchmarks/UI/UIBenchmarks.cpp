// The canvas beside its anchors in the same run:
// - rebuilding a canvas of 1,000 and of 4,000 elements (the build scheduled, its jobs run,
//   the geometry written into the device buffer) on 0, 1 and 3 workers (or as many as fit),
//   against a plain loop writing the same vertices and indices;
// - the depth sort of 10,000 renderables, and of the rebuilt canvas's 1,000,
//   against the brute-force walk of its rules;
// - syncing 1,000 dirty renderers (a new mesh and colour each) against copying
//   their vertices.
// The device records nothing: buffers are plain memory.
#include <benchmark/benchmark.h>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Benchmarks/UI/CanvasBenchScene.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDepthSort.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/UI/Support/DepthSortReference.h"
#include "Tests/UI/Support/UITestData.h"

namespace
{
// ---- Rebuilding 1,000 elements ----

void RunCanvasRebuild(benchmark::State& state, int elements)
{
    const int workers = static_cast<int>(state.range(0));
    CreateJobQueue(workers);
    {
        CanvasBench bench(elements);
        for (auto _ : state)
        {
            bench.canvas->SetDirtyFlags(UI::kCanvasDataRebatch);
            bench.Build();
        }
        state.counters["batches"] = static_cast<double>(bench.canvas->GetBatches().batches.size());
    }
    DestroyJobQueue();
}

void BM_CanvasRebuild1000(benchmark::State& state)
{
    RunCanvasRebuild(state, 1000);
}
BENCHMARK(BM_CanvasRebuild1000)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {0, 1, 3}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// 16,000 vertices: the largest geometry still written by one thread, where
// the expansion's blocks matter most beside it.
void BM_CanvasRebuild4000(benchmark::State& state)
{
    RunCanvasRebuild(state, 4000);
}
BENCHMARK(BM_CanvasRebuild4000)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {0, 1, 3}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: the same 4,000 vertices transformed and tinted, and 6,000
// indices, written by one loop into a buffer of the same layout.
void BM_PlainQuadLoop1000(benchmark::State& state)
{
    struct Source
    {
        Vector3f positions[4];
        ColorRGBA32 color;
        Matrix4x4f matrix;
    };
    std::vector<Source> sources(1000);
    for (int i = 0; i < 1000; ++i)
    {
        const Rectf rect(float(i % 40) * 50, float(i / 40) * 30, 45, 25);
        sources[i] = {{Vector3f(rect.x, rect.y, 0), Vector3f(rect.x, rect.y + rect.height, 0), Vector3f(rect.x + rect.width, rect.y + rect.height, 0),
                       Vector3f(rect.x + rect.width, rect.y, 0)},
                      ColorRGBA32(uint8_t(i), 128, 255, 255),
                      Matrix4x4f::identity};
    }
    std::vector<UI::UIVertex> vertices(4000);
    std::vector<uint16_t> indices(6000);
    for (auto _ : state)
    {
        UI::UIVertex* v = vertices.data();
        uint16_t* index = indices.data();
        for (int i = 0; i < 1000; ++i)
        {
            const Source& s = sources[i];
            const uint16_t base = static_cast<uint16_t>(4 * i);
            for (int k = 0; k < 4; ++k, ++v)
            {
                v->position = s.matrix.MultiplyPoint3(s.positions[k]);
                v->normal = s.matrix.MultiplyVector3(Vector3f(0, 0, -1));
                v->color = s.color;
                v->uv0 = Vector2f(float(k & 1), float(k >> 1));
                v->uv1 = Vector2f(0, 0);
                v->tangent = Vector4f(1, 0, 0, -1);
            }
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3), base};
            std::memcpy(index, quad, sizeof(quad));
            index += 6;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainQuadLoop1000)->Unit(benchmark::kMicrosecond);

// ---- The depth sort of 10,000 renderables ----

std::vector<UI::RenderableUIInstruction> SortLayout()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, 1920), y(0, 1080), size(8, 160);
    std::vector<UI::RenderableUIInstruction> list;
    for (int i = 0; i < 10000; ++i)
    {
        list.push_back(uitest::MakeRenderable(Rectf(x(random), y(random), size(random), size(random)), 1 + int(random() % 3), random() % 2));
        list.back().index = i;
    }
    return list;
}

void BM_DepthSort10000(benchmark::State& state)
{
    const std::vector<UI::RenderableUIInstruction> list = SortLayout();
    std::vector<UI::RenderableUIInstruction> out(list.size());
    for (auto _ : state)
    {
        UI::SortForBatching(list.data(), static_cast<int>(list.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DepthSort10000)->Unit(benchmark::kMillisecond);

// The anchor: the rules walked directly, every earlier overlapping renderable
// of each cell scanned.
void RunBruteForceSort(benchmark::State& state, const std::vector<UI::RenderableUIInstruction>& list)
{
    for (auto _ : state)
    {
        std::vector<int> order = uitest::ReferenceOrder(list);
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_DepthSortBruteForce10000(benchmark::State& state)
{
    RunBruteForceSort(state, SortLayout());
}
BENCHMARK(BM_DepthSortBruteForce10000)->Unit(benchmark::kMillisecond);

// The sort of the rebuilt canvas's 1,000 renderables (rows of panels, each
// with a label of another material over it), alone, against the brute-force
// walk of the same list.
std::vector<UI::RenderableUIInstruction> ButtonsLayout()
{
    std::vector<UI::RenderableUIInstruction> list;
    for (int i = 0; i < 1000; ++i)
    {
        const int slot = i / 2;
        const Rectf rect = i % 2 == 1 ? Rectf(float(slot % 20) * 50 + 5, float(slot / 20) * 30 + 5, 30, 10)
                                      : Rectf(float(slot % 20) * 50, float(slot / 20) * 30, 45, 25);
        list.push_back(uitest::MakeRenderable(rect, 1 + i % 2));
        list.back().index = i;
    }
    return list;
}

void BM_DepthSortButtons1000(benchmark::State& state)
{
    const std::vector<UI::RenderableUIInstruction> list = ButtonsLayout();
    std::vector<uint32_t> order(list.size());
    for (auto _ : state)
    {
        UI::SortOrderForBatching(list.data(), static_cast<int>(list.size()), order.data());
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_DepthSortButtons1000)->Unit(benchmark::kMicrosecond);

void BM_DepthSortButtonsBruteForce1000(benchmark::State& state)
{
    RunBruteForceSort(state, ButtonsLayout());
}
BENCHMARK(BM_DepthSortButtonsBruteForce1000)->Unit(benchmark::kMicrosecond);

// ---- Syncing 1,000 dirty renderers ----

void BM_SyncDirtyRenderers1000(benchmark::State& state)
{
    CanvasBench bench(1000);
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    // Two meshes per renderer, taken in turn: every pass hands each a new one.
    std::vector<Mesh*> others = bench.MakeOtherMeshes();
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        bench.SetMeshesAndColours(others, flip);
        manager.UpdateDirtyRenderers(bench.canvas);
    }
    for (Mesh* mesh : others)
        DestroySingleObject(mesh);
}
BENCHMARK(BM_SyncDirtyRenderers1000)->Unit(benchmark::kMicrosecond);

// The anchor: the renderers' vertices (and indices) copied out of their meshes.
void BM_CopyVertices1000(benchmark::State& state)
{
    std::vector<SharedMeshData*> meshes;
    for (int i = 0; i < 1000; ++i)
        meshes.push_back(uitest::MakeQuadMeshData(Rectf(float(i), 0, 10, 10), ColorRGBA32(255, 0, 0, 255)));
    std::vector<uint8_t> vertexCopy(1000 * meshes[0]->m_VertexData.GetDataSize());
    std::vector<uint8_t> indexCopy(1000 * meshes[0]->m_IndexBuffer.size());
    for (auto _ : state)
    {
        uint8_t* v = vertexCopy.data();
        uint8_t* ix = indexCopy.data();
        for (SharedMeshData* mesh : meshes)
        {
            const size_t bytes = mesh->m_VertexData.GetDataSize();
            std::memcpy(v, mesh->m_VertexData.GetDataPtr(), bytes);
            v += bytes;
            std::memcpy(ix, mesh->m_IndexBuffer.data(), mesh->m_IndexBuffer.size());
            ix += mesh->m_IndexBuffer.size();
        }
        benchmark::DoNotOptimize(vertexCopy.data());
        benchmark::ClobberMemory();
    }
    for (SharedMeshData* mesh : meshes)
        mesh->Release();
}
BENCHMARK(BM_CopyVertices1000)->Unit(benchmark::kMicrosecond);
}  // namespace
