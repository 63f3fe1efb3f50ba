// The threaded device against its anchors, in one run:
// - commands written by the client (a world matrix and a draw, replayed by the
//   render thread) against memcpy of the same bytes into a buffer of the ring's size;
// - a 2,000-draw frame behind the render thread against the same frame on the
//   device directly (main-thread time per frame), on a device whose draws cost
//   nothing and on one whose draws cost a microsecond each;
// - a large upload streamed through the ring to the render thread against
//   memcpy of the same bytes;
// - a synchronous round trip to the render thread against a raw semaphore
//   ping-pong between two threads.
// The real device is the recording device with its log and geometry capture off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"

namespace
{
    RecordingGfxDevice::Options QuietDevice(double drawCostMicroseconds = 0.0)
    {
        RecordingGfxDevice::Options options;
        options.drawCostMicroseconds = drawCostMicroseconds;
        options.captureGeometry = false;
        options.logCalls = false;
        options.keepComputeData = false;
        return options;
    }

    // The device of a set-up: direct (flag 4) or behind the render thread (flag 1).
    class BenchDevice
    {
    public:
        explicit BenchDevice(uint32_t flags, double drawCostMicroseconds = 0.0) : m_Creators(QuietDevice(drawCostMicroseconds))
        {
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
            SetGfxDevice(m_Device);
            m_Buffer = m_Device->CreateVertexBuffer();
            const uint8_t vertices[36] = {};
            m_Device->UpdateVertexBuffer(m_Buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
            m_Range.vertexCount = 3;
        }
        ~BenchDevice()
        {
            m_Device->DeleteVertexBuffer(m_Buffer);
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
        }
        GfxDevice& Device() { return *m_Device; }
        void Draw(int index)
        {
            m_World.SetIdentity();
            m_World.Get(0, 3) = static_cast<float>(index);
            m_Device->SetWorldMatrix(m_World);
            const VertexStreamSource stream(m_Buffer, 12);
            m_Device->DrawBuffers(nullptr, &stream, 1, &m_Range, 1, nullptr, m_Channels);
        }

    private:
        RecordingDeviceCreators m_Creators;
        GfxDevice* m_Device;
        VertexBuffer* m_Buffer;
        DrawBuffersRange m_Range;
        ChannelAssigns m_Channels;
        Matrix4x4f m_World;
    };

    // Bytes the client writes for one Draw: identifier and matrix, identifier,
    // header at a multiple of 8, one stream and one range.
    constexpr size_t kDrawBytes = 4 + 64 + 4 + 4 + 64 + 16 + 28;

    void ClientCommands(benchmark::State& state)
    {
        BenchDevice bench(kGfxCreateThreaded);
        int index = 0;
        for (auto _ : state)
            bench.Draw(index++);
        bench.Device().FinishRendering();
        state.SetItemsProcessed(state.iterations() * 2);
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDrawBytes));
    }

    void MemcpyOfTheCommandBytes(benchmark::State& state)
    {
        std::vector<uint8_t> ring(GfxDeviceClient::kCommandQueueSize);
        uint8_t command[kDrawBytes] = {};
        size_t position = 0;
        for (auto _ : state)
        {
            if (position + kDrawBytes > ring.size())
                position = 0;
            command[0] = static_cast<uint8_t>(position);
            memcpy(ring.data() + position, command, kDrawBytes);
            benchmark::ClobberMemory();
            position += kDrawBytes;
        }
        state.SetItemsProcessed(state.iterations() * 2);
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDrawBytes));
    }

    void Frame(BenchDevice& bench, int draws)
    {
        GfxDevice& device = bench.Device();
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        for (int i = 0; i < draws; ++i)
            bench.Draw(i);
        device.EndFrame();
        device.PresentFrame();
    }

    // A device that draws in no time, and one whose every draw costs a
    // microsecond, as a driver's would.
    void DrawFrame(benchmark::State& state, uint32_t flags)
    {
        BenchDevice bench(flags, static_cast<double>(state.range(0)));
        for (auto _ : state)
            Frame(bench, 2000);
        bench.Device().FinishRendering();
        state.SetItemsProcessed(state.iterations() * 2000);
    }

    void DrawFrameThreaded(benchmark::State& state) { DrawFrame(state, kGfxCreateThreaded); }
    void DrawFrameDirect(benchmark::State& state) { DrawFrame(state, kGfxCreateNoClient); }

    void StreamedUpload(benchmark::State& state)
    {
        BenchDevice bench(kGfxCreateThreaded);
        const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
        for (auto _ : state)
        {
            bench.Device().SetComputeBufferData(ComputeBufferID(1), data.data(), data.size());
            // Until the render thread has the last byte.
            bench.Device().FinishRendering();
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }

    void MemcpyOfTheUpload(benchmark::State& state)
    {
        const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
        std::vector<uint8_t> destination(data.size());
        for (auto _ : state)
        {
            memcpy(destination.data(), data.data(), data.size());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }

    void RoundTrip(benchmark::State& state)
    {
        BenchDevice bench(kGfxCreateThreaded);
        for (auto _ : state)
            bench.Device().FinishRendering();
        state.SetItemsProcessed(state.iterations());
    }

    void SemaphorePingPong(benchmark::State& state)
    {
        PlatformSemaphore ping;
        PlatformSemaphore pong;
        ping.Create();
        pong.Create();
        bool stop = false;
        std::thread partner([&] {
            for (;;)
            {
                ping.WaitForSignal();
                if (stop)
                    return;
                pong.Signal();
            }
        });
        for (auto _ : state)
        {
            ping.Signal();
            pong.WaitForSignal();
        }
        stop = true;
        ping.Signal();
        partner.join();
        state.SetItemsProcessed(state.iterations());
    }
}

BENCHMARK(ClientCommands)->UseRealTime();
BENCHMARK(MemcpyOfTheCommandBytes);
BENCHMARK(DrawFrameThreaded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawFrameDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamedUpload)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyOfTheUpload)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SemaphorePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
