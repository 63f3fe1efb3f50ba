// A long run of frames behind the render thread, against the same frames run
// directly: the ring wraps many times, large uploads stream past its size,
// fences cross the 32-bit wrap and the device is lent to the main thread now and
// then. The sanitizer builds run it too.
#include <gtest/gtest.h>

#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"

using namespace ThreadedTest;

namespace Stress
{
    constexpr int kFrames = 48;
    constexpr int kDrawsPerFrame = 40;

    struct Totals
    {
        std::vector<std::string> calls;
        int foreignThreadCalls = 0;
        uint32_t lastFence = 0;
        uint32_t drawCalls = 0;
    };

    void RunFrames(GfxDevice& d, Totals& totals)
    {
        std::vector<uint8_t> inlineUpload(1024 * 1024);
        std::vector<uint8_t> streamedUpload(4 * 1024 * 1024 + 512 * 1024);
        const uint8_t vertices[12 * 4] = {};
        VertexBuffer* vb = d.CreateVertexBuffer();
        d.UpdateVertexBuffer(vb, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
        VertexStreamSource stream(vb, 12);
        DrawBuffersRange range;
        range.vertexCount = 3;
        // Setting the counters waits for the render thread to finish; the direct
        // device finishes at the same point, so both logs hold the same calls.
        if (GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&d))
            client->SetCPUFenceCounters(0xFFFFFFF0u);
        else
            d.FinishRendering();
        uint32_t previousFence = d.GetNextCPUFence() - 1;
        d.BeginFrameStats();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            d.BeginFrame();
            for (int draw = 0; draw < kDrawsPerFrame; ++draw)
            {
                Matrix4x4f world;
                world.SetIdentity();
                world.Get(0, 3) = static_cast<float>(frame * 100 + draw);
                d.SetWorldMatrix(world);
                range.firstVertex = static_cast<uint32_t>(draw % 2);
                d.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ChannelAssigns());
            }
            for (size_t i = 0; i < inlineUpload.size(); i += 4096)
                inlineUpload[i] = static_cast<uint8_t>(frame + i / 4096);
            d.UploadTexture2D(TextureID(100 + frame), kTexDim2D, inlineUpload.data(), static_cast<int>(inlineUpload.size()), 512, 512,
                              static_cast<TextureFormat>(4), 1, 0, static_cast<TextureUsageMode>(0), static_cast<TextureColorSpace>(0));
            if (frame % 4 == 0)
            {
                streamedUpload[frame] = static_cast<uint8_t>(frame);
                d.UploadTexture2D(TextureID(200 + frame), kTexDim2D, streamedUpload.data(), static_cast<int>(streamedUpload.size()), 1024, 1152,
                                  static_cast<TextureFormat>(4), 1, 0, static_cast<TextureUsageMode>(0), static_cast<TextureColorSpace>(0));
            }
            if (frame % 10 == 5)
            {
                // The main thread borrows the device and draws itself.
                d.AcquireThreadOwnership();
                d.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ChannelAssigns());
                d.ReleaseThreadOwnership();
            }
            // The previous frame's fence has passed by the time this frame is recorded.
            d.WaitOnCPUFence(previousFence);
            previousFence = d.InsertCPUFence();
            d.EndFrame();
            d.PresentFrame();
        }
        d.EndFrameStats();
        d.DeleteVertexBuffer(vb);
        d.WaitOnCPUFence(previousFence);
        d.FinishRendering();
        d.SynchronizeStats();
        d.FinishRendering();
        d.SynchronizeStats();
        totals.lastFence = previousFence;
        totals.drawCalls = d.GetFrameStats().GetDrawStats().drawCalls;
    }

    Totals Run(uint32_t flags)
    {
        RecordingGfxDevice::Options options;
        options.captureGeometry = false;
        RecordingDeviceCreators creators(options);
        Totals totals;
        GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
        if (!device)
            return totals;
        SetGfxDevice(device);
        RunFrames(*device, totals);
        totals.calls = creators.Last()->calls;
        totals.foreignThreadCalls = creators.Last()->foreignThreadCalls.load();
        VezodDelete(device, kMemGfxDevice);
        SetGfxDevice(nullptr);
        return totals;
    }
}

TEST(GfxDeviceStress, FramesBehindTheRenderThreadReachTheDeviceAsDirectFramesDo)
{
    const Stress::Totals direct = Stress::Run(kGfxCreateNoClient);
    const Stress::Totals threaded = Stress::Run(kGfxCreateThreaded);
    ASSERT_EQ(direct.calls.size(), threaded.calls.size());
    for (size_t i = 0; i < direct.calls.size(); ++i)
        ASSERT_EQ(direct.calls[i], threaded.calls[i]) << "call " << i;
    EXPECT_EQ(0, threaded.foreignThreadCalls);
    // 0xFFFFFFF0 plus one fence a frame: the counters wrapped.
    EXPECT_EQ(0xFFFFFFF0u + Stress::kFrames, threaded.lastFence);
    EXPECT_LT(threaded.lastFence, 0xFFFFFFF0u);
    EXPECT_EQ(direct.drawCalls, threaded.drawCalls);
    EXPECT_EQ(static_cast<uint32_t>(Stress::kFrames * Stress::kDrawsPerFrame + Stress::kFrames / 10 + 1), threaded.drawCalls);
}
