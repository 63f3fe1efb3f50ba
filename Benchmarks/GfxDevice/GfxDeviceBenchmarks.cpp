// The graphics device layer's hot paths against their anchors, in one run:
// - texture ID map lookups against std::unordered_map holding the same entries;
// - one dynamic-geometry chunk cycle (get, write, release, draw) against memcpy of
//   the same bytes into a plain buffer;
// - ImmediateVertex (through the device's virtual call) against writing the same
//   88-byte vertices into an array in a loop.
// The recording device does not copy geometry here: a draw only counts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
    // Texture IDs as the device hands them out (consecutive from 11), looked up in
    // a shuffled order.
    std::vector<uint32_t> TextureIDs(size_t count)
    {
        std::vector<uint32_t> ids(count);
        for (size_t i = 0; i < count; ++i)
            ids[i] = static_cast<uint32_t>(11 + i);
        return ids;
    }

    std::vector<uint32_t> LookupOrder(const std::vector<uint32_t>& ids)
    {
        std::vector<uint32_t> order(ids);
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        return order;
    }

    void TextureIdMapFind(benchmark::State& state)
    {
        const std::vector<uint32_t> ids = TextureIDs(static_cast<size_t>(state.range(0)));
        const std::vector<uint32_t> order = LookupOrder(ids);
        TextureIdMap::Initialize();
        for (uint32_t id : ids)
            TextureIdMap::UpdateTexture(TextureID(id), static_cast<intptr_t>(id) * 3);
        size_t next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(TextureIdMap::QueryNativeTexture(TextureID(order[next])));
            next = next + 1 == order.size() ? 0 : next + 1;
        }
        state.SetItemsProcessed(state.iterations());
        TextureIdMap::Cleanup();
    }

    void UnorderedMapFind(benchmark::State& state)
    {
        const std::vector<uint32_t> ids = TextureIDs(static_cast<size_t>(state.range(0)));
        const std::vector<uint32_t> order = LookupOrder(ids);
        std::unordered_map<uint32_t, intptr_t> map;
        for (uint32_t id : ids)
            map[id] = static_cast<intptr_t>(id) * 3;
        size_t next = 0;
        for (auto _ : state)
        {
            auto it = map.find(order[next]);
            benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
            next = next + 1 == order.size() ? 0 : next + 1;
        }
        state.SetItemsProcessed(state.iterations());
    }

    constexpr uint32_t kChunkStride = 32;
    constexpr int kChunksPerFrame = 64;

    void ChunkCycle(benchmark::State& state, GfxBufferMode mode)
    {
        const uint32_t vertices = static_cast<uint32_t>(state.range(0));
        const std::vector<uint8_t> source(static_cast<size_t>(vertices) * kChunkStride, 0x5A);
        gGraphicsCaps.hasNativeQuad = false;
        RecordingGfxDevice::Options options;
        options.dynamicBufferMode = mode;
        options.captureGeometry = false;
        RecordingGfxDevice device(options);
        DynamicVBO& vbo = device.GetDynamicVBO();
        ChannelAssigns channels;
        int inFrame = 0;
        for (auto _ : state)
        {
            DynamicVBOChunkHandle handle;
            if (vbo.GetChunk(kChunkStride, vertices, 0, kPrimitiveTriangles, &handle))
            {
                memcpy(handle.vbPtr, source.data(), source.size());
                vbo.ReleaseChunk(handle, vertices, 0);
                vbo.DrawChunk(handle, channels, nullptr);
            }
            if (++inFrame == kChunksPerFrame)
            {
                device.SwapDynamicVBOBuffers();
                inFrame = 0;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    }

    void ChunkCycleSystemMemory(benchmark::State& state) { ChunkCycle(state, kGfxBufferModeSystemMemory); }
    void ChunkCyclePacked(benchmark::State& state) { ChunkCycle(state, kGfxBufferModeStream); }

    void MemcpySameBytes(benchmark::State& state)
    {
        const size_t bytes = static_cast<size_t>(state.range(0)) * kChunkStride;
        const std::vector<uint8_t> source(bytes, 0x5A);
        // One frame's worth of destinations, as the chunks of a frame are.
        std::vector<uint8_t> destination(bytes * kChunksPerFrame);
        int inFrame = 0;
        for (auto _ : state)
        {
            memcpy(destination.data() + static_cast<size_t>(inFrame) * bytes, source.data(), bytes);
            benchmark::ClobberMemory();
            if (++inFrame == kChunksPerFrame)
                inFrame = 0;
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    }

    constexpr int kPrimitiveVertices = 3 * 256 * 4;   // four full immediate buffers per primitive

    void ImmediateVertices(benchmark::State& state)
    {
        gGraphicsCaps.immediateUsesDynamicVBO = state.range(0) != 0;
        RecordingGfxDevice::Options options;
        options.captureGeometry = false;
        // The test device's call log (a formatted line per buffer map and draw,
        // kept for the whole run) is no part of the immediate path.
        options.logCalls = false;
        RecordingGfxDevice device(options);
        SetGfxDevice(&device);
        GfxDevice& gfx = device;
        for (auto _ : state)
        {
            gfx.ImmediateBegin(kPrimitiveTriangles, nullptr);
            for (int i = 0; i < kPrimitiveVertices; ++i)
                gfx.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
            gfx.ImmediateEnd();
            device.SwapDynamicVBOBuffers();
        }
        SetGfxDevice(nullptr);
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPrimitiveVertices);
    }

    void WriteVertexStructs(benchmark::State& state)
    {
        std::vector<DrawImmediate::ImmediateVert> buffer(DrawImmediate::kMaxVertices);
        DrawImmediate::ImmediateVert current;
        memset(&current, 0, sizeof(current));
        current.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (auto _ : state)
        {
            DrawImmediate::ImmediateVert* write = buffer.data();
            for (int i = 0; i < kPrimitiveVertices; ++i)
            {
                current.vertex.Set(static_cast<float>(i), 1.0f, 2.0f);
                *write++ = current;
                if (write == buffer.data() + buffer.size())
                {
                    benchmark::ClobberMemory();
                    write = buffer.data();
                }
            }
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPrimitiveVertices);
    }
}

BENCHMARK(TextureIdMapFind)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(UnorderedMapFind)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(ChunkCycleSystemMemory)->Arg(4)->Arg(64)->Arg(768);
BENCHMARK(ChunkCyclePacked)->Arg(4)->Arg(64)->Arg(768);
BENCHMARK(MemcpySameBytes)->Arg(4)->Arg(64)->Arg(768);
// 1: into the dynamic geometry buffer, 0: into the immediate mode's own buffer.
BENCHMARK(ImmediateVertices)->Arg(1)->Arg(0);
BENCHMARK(WriteVertexStructs);
