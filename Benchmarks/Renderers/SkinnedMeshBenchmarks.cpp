// The frame's skinning of 1,000 visible skinned mesh renderers of 2,000
// vertices each (the two-bone arm of the tests as 100 rings of 20, with
// normals and tangents, 4 bones per vertex), through UpdateAllSkinnedMeshes on
// the recording device (geometry jobs writing into its buffers) and waiting
// for the jobs at the frame's end, with 0, 1, 2 and 4 job workers (or as many as fit); beside it, the
// anchor: the vector kernels alone over the same vertices on one thread, into
// one buffer and into a buffer per renderer as the frame writes them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Renderers/Support/SkinnedArm.h"
#include "Benchmarks/Support/InTurn.h"

namespace
{
constexpr int kRenderers = 1000;

void EnsureSkinningClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
}

// The device, the job queue of the wanted size, the mesh and the arms.
struct SkinnedScene
{
    std::unique_ptr<RecordingGfxDevice> device;
    Mesh* mesh = nullptr;
    std::vector<skinnedarm::Arm> arms;

    explicit SkinnedScene(int workers)
    {
        EnsureSkinningClasses();
        RecordingGfxDevice::Options options;
        options.captureGeometry = false;
        options.logCalls = false;
        device.reset(new RecordingGfxDevice(options));
        SetGfxDevice(device.get());
        if (JobQueueCreated())
            DestroyJobQueue();
        CreateJobQueue(workers);
        skinnedarm::ArmShape shape;
        shape.rings = 100;
        shape.sides = 20;
        mesh = skinnedarm::MakeArmMesh(shape);
        arms.reserve(kRenderers);
        for (int i = 0; i < kRenderers; ++i)
        {
            arms.push_back(skinnedarm::MakeArm(mesh));
            arms.back().renderer->SetQuality(4);
            skinnedarm::Pose(arms.back(), i % 10, 10);
        }
        // The first frame makes and sizes every skinned buffer; the frames
        // measured only write them.
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        device->EndGeometryJobFrame();
    }

    ~SkinnedScene()
    {
        device->EndGeometryJobFrame();
        for (skinnedarm::Arm& arm : arms)
            skinnedarm::DestroyArm(arm);
        DestroySingleObject(mesh);
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        device.reset();
        DestroyJobQueue();
    }
};

void BM_UpdateAllSkinnedMeshes(benchmark::State& state)
{
    SkinnedScene scene(int(state.range(0)));
    for (auto _ : state)
    {
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        // The frame's end: every job finished and every buffer unmapped.
        scene.device->EndGeometryJobFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers * int64_t(scene.mesh->GetVertexCount()));
}
BENCHMARK(BM_UpdateAllSkinnedMeshes)->ArgName("workers")->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {0, 1, 2, 4}); })->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor's work item: the mesh's vertices, normals and tangents with 4
// bones per vertex, skinned by the given matrices; no output yet.
SkinMeshInfo MakeAnchorItem(Mesh& mesh, std::vector<Matrix4x4f>& poses)
{
    const VertexData& vertices = mesh.GetVertexData();
    SkinMeshInfo item = {};
    item.bonesPerVertex = 4;
    item.influences = mesh.GetSkinInfluence(4);
    item.boneCount = int32_t(poses.size());
    item.inVertices = vertices.GetStreamDataPtr(0);
    item.inStride = item.outStride = vertices.GetStream(0).stride;
    item.normalOffset = vertices.GetChannel(kShaderChannelNormal).offset;
    item.tangentOffset = vertices.GetChannel(kShaderChannelTangent).offset;
    item.skinNormals = item.skinTangents = true;
    item.vertexCount = int32_t(mesh.GetVertexCount());
    item.poseMatrices = poses.data();
    return item;
}

void BM_UpdateAllSkinnedMeshesAnchorKernels(benchmark::State& state)
{
    SkinnedScene scene(0);
    Mesh& mesh = *scene.mesh;
    std::vector<Matrix4x4f> poses(2, Matrix4x4f::CreateIdentity());
    SkinMeshInfo item = MakeAnchorItem(mesh, poses);
    std::vector<uint8_t> out(size_t(item.outStride) * mesh.GetVertexCount());
    item.outVertices = out.data();
    for (auto _ : state)
        for (int r = 0; r < kRenderers; ++r)
        {
            SkinMeshMathLib(item);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers * int64_t(mesh.GetVertexCount()));
}
BENCHMARK(BM_UpdateAllSkinnedMeshesAnchorKernels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same kernels writing each renderer's vertices into a buffer of its own,
// as the frame does (80 MB a frame instead of one 80 KB buffer that stays in
// the cache): what the memory traffic alone adds.
void BM_UpdateAllSkinnedMeshesAnchorKernelsOwnBuffers(benchmark::State& state)
{
    SkinnedScene scene(0);
    Mesh& mesh = *scene.mesh;
    std::vector<Matrix4x4f> poses(2, Matrix4x4f::CreateIdentity());
    SkinMeshInfo item = MakeAnchorItem(mesh, poses);
    std::vector<std::vector<uint8_t>> outputs(kRenderers, std::vector<uint8_t>(size_t(item.outStride) * mesh.GetVertexCount()));
    for (auto _ : state)
        for (int r = 0; r < kRenderers; ++r)
        {
            item.outVertices = outputs[size_t(r)].data();
            SkinMeshMathLib(item);
            benchmark::DoNotOptimize(item.outVertices);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers * int64_t(mesh.GetVertexCount()));
}
BENCHMARK(BM_UpdateAllSkinnedMeshesAnchorKernelsOwnBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's own work done plainly: each renderer's bone matrices from its
// bones, then the vector kernel into a buffer of its own, one after another on
// this thread. Checked to write the vertices the frame wrote.
struct SameWork
{
    std::vector<std::vector<Matrix4x4f>> poses;
    std::vector<SkinMeshInfo> items;
    std::vector<std::vector<uint8_t>> outputs;

    explicit SameWork(SkinnedScene& scene)
    {
        Mesh& mesh = *scene.mesh;
        const size_t bones = mesh.GetBindposes().size();
        poses.assign(scene.arms.size(), std::vector<Matrix4x4f>(bones));
        outputs.assign(scene.arms.size(), std::vector<uint8_t>(size_t(mesh.GetVertexData().GetStream(0).stride) * mesh.GetVertexCount()));
        for (size_t r = 0; r < scene.arms.size(); ++r)
        {
            items.push_back(MakeAnchorItem(mesh, poses[r]));
            items.back().outVertices = outputs[r].data();
        }
    }

    void Run(SkinnedScene& scene)
    {
        for (size_t r = 0; r < scene.arms.size(); ++r)
        {
            SkinnedMeshRenderer& renderer = *scene.arms[r].renderer;
            renderer.CalculateSkinningMatrices(renderer.GetActualRootBone().GetWorldToLocalMatrixNoScale(), poses[r].data(), int(poses[r].size()));
            SkinMeshMathLib(items[r]);
        }
    }

    // Whether every renderer's skinned buffer holds what this wrote for it.
    bool MatchesTheFrame(SkinnedScene& scene) const
    {
        for (size_t r = 0; r < scene.arms.size(); ++r)
        {
            const RecordingVertexBuffer* buffer = static_cast<const RecordingVertexBuffer*>(scene.arms[r].renderer->GetSkinnedVertexBuffer());
            if (buffer == nullptr || buffer->data.size() < outputs[r].size() || memcmp(buffer->data.data(), outputs[r].data(), outputs[r].size()) != 0)
                return false;
        }
        return true;
    }
};

void BM_UpdateAllSkinnedMeshesAnchorSameWork(benchmark::State& state)
{
    SkinnedScene scene(0);
    SameWork plain(scene);
    plain.Run(scene);
    if (!plain.MatchesTheFrame(scene))
    {
        state.SkipWithError("the plain kernels did not write the frame's vertices");
        return;
    }
    for (auto _ : state)
    {
        plain.Run(scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers * int64_t(scene.mesh->GetVertexCount()));
}
BENCHMARK(BM_UpdateAllSkinnedMeshesAnchorSameWork)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with no workers and its two anchors taken in turn inside every
// iteration of one process: the frame, the same work plainly, the kernel into
// one cached buffer. The machine's drift and the heap's layout then weigh on
// all three alike; the counters are the medians of the per-iteration ratios
// of this thread's processor time (with no workers all three run here).
void BM_SkinningFrameInTurnWithItsAnchors(benchmark::State& state)
{
    SkinnedScene scene(0);
    SameWork plain(scene);
    std::vector<Matrix4x4f> identity(2, Matrix4x4f::CreateIdentity());
    SkinMeshInfo cached = MakeAnchorItem(*scene.mesh, identity);
    std::vector<uint8_t> one(size_t(cached.outStride) * scene.mesh->GetVertexCount());
    cached.outVertices = one.data();
    std::vector<double> overSameWork, overOneBuffer;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        scene.device->EndGeometryJobFrame();
        const double frameEnd = ThreadCpuSeconds();
        plain.Run(scene);
        benchmark::ClobberMemory();
        const double sameEnd = ThreadCpuSeconds();
        for (int r = 0; r < kRenderers; ++r)
        {
            SkinMeshMathLib(cached);
            benchmark::DoNotOptimize(one.data());
        }
        const double oneEnd = ThreadCpuSeconds();
        overSameWork.push_back((frameEnd - start) / (sameEnd - frameEnd));
        overOneBuffer.push_back((frameEnd - start) / (oneEnd - sameEnd));
    }
    if (!plain.MatchesTheFrame(scene))
    {
        state.SkipWithError("the plain kernels did not write the frame's vertices");
        return;
    }
    state.counters["frame_over_same_work"] = MedianRatio(overSameWork);
    state.counters["frame_over_one_buffer"] = MedianRatio(overOneBuffer);
}
BENCHMARK(BM_SkinningFrameInTurnWithItsAnchors)->Unit(benchmark::kMillisecond)->UseRealTime();
}
