// The shared GPU-side utilities against their anchors, in one run:
// - a run of 1,000 small quads drawn as one dynamic batch against the same run
//   drawn one by one (1,000 draws);
// - geometry jobs writing into one dynamic chunk on the job workers against the
//   same jobs on one thread (a job queue without workers runs them at the put);
// - a temporary render texture taken from the pool and given back each frame
//   against the same frame loop where every request creates the texture (its
//   colour and depth surfaces through the device) and the collection destroys it.
// They draw through the recording test device, which only counts draws here, so
// the one-by-one anchor shows the layer's own cost per draw without a driver.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/GraphicsDevice/Support/TestMeshes.h"

namespace
{
    std::unique_ptr<RecordingGfxDevice> MakeCountingDevice()
    {
        gGraphicsCaps.hasNativeQuad = false;
        RecordingGfxDevice::Options options;
        options.captureGeometry = false;
        std::unique_ptr<RecordingGfxDevice> device(new RecordingGfxDevice(options));
        SetGfxDevice(device.get());
        return device;
    }

    // 1,000 quads, each its own mesh and renderer, placed on a 40 x 25 grid.
    struct QuadScene
    {
        explicit QuadScene(GfxDevice& device)
        {
            const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
            channels.Bind(kShaderChannelColor, kVertexCompColor);
            channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
            for (int i = 0; i < 1000; ++i)
            {
                meshes.emplace_back(new TestMesh(device, MakeQuadVertices(0.9f, ColorRGBA32(uint8_t(i), 128, 64, 255)), mask,
                                                 {MakeQuadSubMesh(kPrimitiveTriangles)}));
                renderers.emplace_back(new TestRenderer(meshes.back().get()));
                BatchInstanceData instance;
                instance.world.SetIdentity();
                instance.world.SetPosition(Vector3f(float(i % 40), float(i / 40), 0.0f));
                instance.renderer = renderers.back().get();
                instance.subMeshIndex = 0;
                instance.transformType = 0;
                instances.push_back(instance);
            }
        }
        ChannelAssigns channels;
        std::vector<std::unique_ptr<TestMesh>> meshes;
        std::vector<std::unique_ptr<TestRenderer>> renderers;
        std::vector<BatchInstanceData> instances;
    };

    void QuadRun(benchmark::State& state, bool batched)
    {
        std::unique_ptr<RecordingGfxDevice> device = MakeCountingDevice();
        {
            QuadScene scene(*device);
            RenderMultipleMeshData data;
            data.instances = scene.instances.data();
            data.count = uint32_t(scene.instances.size());
            data.allowDynamicBatching = batched;
            for (auto _ : state)
            {
                RenderMultipleMeshes(data, scene.channels);
                device->SwapDynamicVBOBuffers();
            }
            state.counters["draws/frame"] = benchmark::Counter(double(device->drawCallCount) / double(state.iterations()));
            state.SetItemsProcessed(state.iterations() * 1000);
        }
        device.reset();
        SetGfxDevice(nullptr);
    }

    void BatchOf1000Quads(benchmark::State& state)
    {
        QuadRun(state, true);
    }

    void OneByOne1000Quads(benchmark::State& state)
    {
        QuadRun(state, false);
    }

    // A job writes its vertices: positions on a wave, 32 bytes each.
    struct WaveJobData : GeometryJobData
    {
        float phase = 0.0f;
    };

    void WriteWave(GeometryJobData* base)
    {
        WaveJobData& data = static_cast<WaveJobData&>(*base);
        float* out = static_cast<float*>(data.vertexData);
        if (!out)
            return;
        for (uint32_t v = 0; v < data.vertexAmount; ++v)
        {
            const float x = float(v) * 0.01f + data.phase;
            out[v * 8 + 0] = x;
            out[v * 8 + 1] = std::sin(x) * std::cos(0.5f * x);
            out[v * 8 + 2] = std::cos(x);
            out[v * 8 + 3] = 1.0f;
            out[v * 8 + 4] = std::sin(2.0f * x);
            out[v * 8 + 5] = 0.0f;
            out[v * 8 + 6] = std::sqrt(x + 1.0f);
            out[v * 8 + 7] = 1.0f;
        }
    }

    // range(0) jobs of 2,048 vertices each, on range(1) workers.
    void GeometryJobs(benchmark::State& state)
    {
        const uint32_t jobCount = uint32_t(state.range(0));
        CreateJobQueue(int(state.range(1)));
        std::unique_ptr<RecordingGfxDevice> device = MakeCountingDevice();
        std::vector<WaveJobData> data(jobCount);
        std::vector<GeometryJobInstruction> instructions(jobCount);
        GeometryJobTasks& tasks = device->GetGeometryJobTasks();
        for (auto _ : state)
        {
            for (uint32_t i = 0; i < jobCount; ++i)
            {
                instructions[i] = GeometryJobInstruction();
                instructions[i].fence = 1;
                instructions[i].data = &data[i];
                instructions[i].vertexStride = 32;
                instructions[i].vertexCount = 2048;
                data[i].phase = float(i);
                data[i].vertexAmount = 2048;
            }
            DynamicVBOChunkHandle chunk;
            tasks.ScheduleDynamicVBOGeometryJobs(*device, &WriteWave, instructions.data(), jobCount, kPrimitivePoints, &chunk);
            tasks.PutGeometryJobFence(*device, 1);
            device->SwapDynamicVBOBuffers();
        }
        state.SetItemsProcessed(state.iterations() * jobCount * 2048);
        device.reset();
        SetGfxDevice(nullptr);
        DestroyJobQueue();
    }
}

namespace
{
    // The texture record the benchmark's texture operations keep: the pool's
    // description and the two surfaces made through the device.
    struct BenchTexture
    {
        int32_t instanceID;
        RenderTextureDescription description;
        RenderSurfaceHandle color;
        RenderSurfaceHandle depth;
    };
    std::unordered_map<int32_t, std::unique_ptr<BenchTexture>> s_BenchTextures;
    int32_t s_BenchNextID = 2;

    // The pool's textures as device surfaces of their own.
    class BenchTextures : public ITemporaryRenderTextures
    {
    public:
        RenderTexture* Create(const RenderTextureDescription& description, const char*) override
        {
            GfxDevice& device = *GetGfxDevice();
            std::unique_ptr<BenchTexture> texture(new BenchTexture());
            texture->instanceID = s_BenchNextID += 2;
            texture->description = description;
            const uint32_t createFlags = description.createFlag ? 0x20 : 0;
            texture->color = device.CreateRenderColorSurface(TextureID(), description.width, description.height, description.antiAliasing, 1,
                                                             description.dimension, description.colorFormat, createFlags);
            texture->depth = device.CreateRenderDepthSurface(TextureID(), description.width, description.height, description.antiAliasing,
                                                             description.dimension, description.depthFormat, createFlags);
            BenchTexture* result = texture.get();
            s_BenchTextures[result->instanceID] = std::move(texture);
            return reinterpret_cast<RenderTexture*>(result);
        }
        RenderTexture* Find(int32_t instanceID) override
        {
            auto found = s_BenchTextures.find(instanceID);
            return found == s_BenchTextures.end() ? nullptr : reinterpret_cast<RenderTexture*>(found->second.get());
        }
        int32_t GetInstanceID(RenderTexture* texture) override { return reinterpret_cast<BenchTexture*>(texture)->instanceID; }
        void GetDescription(RenderTexture* texture, RenderTextureDescription& description) override
        {
            description = reinterpret_cast<BenchTexture*>(texture)->description;
        }
        void PrepareForReuse(RenderTexture*, bool) override {}
        void Destroy(RenderTexture* texture) override
        {
            BenchTexture* bench = reinterpret_cast<BenchTexture*>(texture);
            GetGfxDevice()->DestroyRenderSurface(bench->color);
            GetGfxDevice()->DestroyRenderSurface(bench->depth);
            s_BenchTextures.erase(bench->instanceID);
        }
    };
    BenchTextures s_BenchTextureOperations;

    // One frame: take a 256 x 256 temporary, give it back, collect. With a
    // maximum age of 0 the collection destroys what was given back, so every
    // frame creates the texture again.
    void TemporaryTextureFrames(benchmark::State& state, int maxAge)
    {
        std::unique_ptr<RecordingGfxDevice> device = MakeCountingDevice();
        SetTemporaryRenderTextures(&s_BenchTextureOperations);
        RenderBufferManager::InitRenderBufferManager();
        RenderBufferManager& pool = GetRenderBufferManager();
        for (auto _ : state)
        {
            RenderTexture* texture = pool.GetTempBuffer(256, 256, kDepthFormat24, static_cast<RenderTextureFormat>(0), 0, kRTReadWriteLinear, 1);
            benchmark::DoNotOptimize(texture);
            pool.ReleaseTempBuffer(texture);
            pool.GarbageCollect(maxAge);
        }
        pool.Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        SetTemporaryRenderTextures(nullptr);
        device.reset();
        SetGfxDevice(nullptr);
    }

    void TemporaryTextureReuse(benchmark::State& state) { TemporaryTextureFrames(state, 15); }
    void TemporaryTextureCreation(benchmark::State& state) { TemporaryTextureFrames(state, 0); }
}

BENCHMARK(BatchOf1000Quads)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneByOne1000Quads)->Unit(benchmark::kMicrosecond);
// One thread (no workers) against three workers.
BENCHMARK(GeometryJobs)->ArgNames({"jobs", "workers"})->Apply([](benchmark::internal::Benchmark* b) {
    for (int jobs : {16, 64})
        for (int workers : WorkerCountsThatFit({0, 3}))
            b->Args({jobs, workers});
})->Unit(benchmark::kMicrosecond)->UseRealTime();
// Reuse from the pool against creating and destroying the texture every frame.
BENCHMARK(TemporaryTextureReuse);
BENCHMARK(TemporaryTextureCreation);
