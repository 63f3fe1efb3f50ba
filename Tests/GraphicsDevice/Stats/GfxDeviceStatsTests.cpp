/*
 * Checks the frame statistics: screen memory, draw and batch counters, and frame times. Most
 * counting through the device depends on an active frame, which BeginFrameStats starts, and the
 * counters then add up until they are reset. Times come from a replaceable clock, so the tests
 * move time by hand and expect exact differences. Saving and restoring brings the counters and the
 * render time back to an earlier state.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Stats/GfxDeviceStats.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"

namespace
{
    // Keeps its value from one test to the next, so each test that uses the clock sets it before
    // starting a frame.
    double s_Now = 0.0;
    double FakeClock() { return s_Now; }

    // Installs the fake clock for the lifetime of the object. The destructor removes it even when
    // a test returns early, so later tests do not read a frozen time.
    class FakeTime
    {
    public:
        FakeTime() { GfxDeviceStats::SetTimeSource(&FakeClock); }
        ~FakeTime() { GfxDeviceStats::SetTimeSource(nullptr); }
    };
}

TEST(GfxDeviceStats, ScreenMemoryCountsSamplesAndKeepsNegativeValues)
{
    GfxDeviceStats stats;
    EXPECT_EQ(64, stats.GetScreenWidth());
    EXPECT_EQ(49152u, stats.GetScreenBytes());
    // The last argument is the sample count. It multiplies two of the three byte sizes, and the
    // third is counted once: 800 x 600 x (4 x 8 + 4) = 17280000.
    stats.SetScreenParams(800, 600, 4, 4, 4, 4);
    EXPECT_EQ(17280000u, stats.GetScreenBytes());
    // A value of -1 keeps the earlier setting, so just the width and height change and each pixel
    // still takes 36 bytes.
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(1024u * 768u * (4u * 8u + 4u), stats.GetScreenBytes());
    // No multisampling counts one sample.
    stats.SetScreenParams(100, 100, 4, 4, 4, 0);
    EXPECT_EQ(100u * 100u * 12u, stats.GetScreenBytes());
    // 64 bits: 16384 x 16384 with 8 samples of 16 + 16 bytes passes 4 GiB.
    stats.SetScreenParams(16384, 16384, 16, 16, 16, 8);
    EXPECT_EQ(16384ull * 16384ull * (8ull * 32ull + 16ull), stats.GetScreenBytes());
}

class GfxDeviceStatsOnDevice : public GfxDeviceTest
{
};

TEST_F(GfxDeviceStatsOnDevice, InactiveStatisticsCountOnlySetPassCalls)
{
    RecordingGfxDevice& device = MakeDevice();
    const GfxDeviceStats& stats = device.GetFrameStats();
    // The arguments are triangles, vertices and draw calls, in that order, and the static version
    // takes them the same way.
    device.AddBatchingStats(10, 30, 3);
    device.AddStaticBatchStats(4, 8, 2);
    device.AddSetPassStat();
    EXPECT_EQ(0u, stats.GetDrawStats().dynamicBatches);
    EXPECT_EQ(0u, stats.GetDrawStats().staticBatches);
    EXPECT_EQ(1u, stats.GetDrawStats().setPassCalls);

    device.BeginFrameStats();
    device.AddBatchingStats(10, 30, 3);
    device.AddStaticBatchStats(4, 8, 2);
    device.AddSetPassStat();
    const GfxDeviceStats::DrawStats& draw = stats.GetDrawStats();
    EXPECT_EQ(1u, draw.dynamicBatches);
    EXPECT_EQ(3u, draw.dynamicBatchedDrawCalls);
    EXPECT_EQ(10u, draw.dynamicBatchedTriangles);
    EXPECT_EQ(30u, draw.dynamicBatchedVertices);
    EXPECT_EQ(1u, draw.staticBatches);
    EXPECT_EQ(2u, draw.staticBatchedDrawCalls);
    EXPECT_EQ(4u, draw.staticBatchedTriangles);
    EXPECT_EQ(8u, draw.staticBatchedVertices);
    // One call from before the frame began and one from within it: starting a frame does not clear
    // the counters.
    EXPECT_EQ(2u, draw.setPassCalls);

    device.ResetFrameStats();
    EXPECT_EQ(0u, stats.GetDrawStats().setPassCalls);
    EXPECT_EQ(0u, stats.GetDrawStats().dynamicBatches);
}

TEST_F(GfxDeviceStatsOnDevice, FrameTimesAccumulateBetweenBeginAndEnd)
{
    FakeTime time;
    RecordingGfxDevice& device = MakeDevice();
    GfxDeviceStats& stats = device.GetFrameStats();
    s_Now = 10.0;
    device.BeginFrameStats();
    EXPECT_TRUE(stats.IsActive());
    EXPECT_EQ(10.0, stats.GetFrameStartTime());
    s_Now = 10.25;
    device.EndFrameStats();
    EXPECT_FALSE(stats.IsActive());
    // The client time is 10.25 - 10.0 = 0.25. The render time below is measured by a separate end
    // call, from 11.0 to 11.5.
    EXPECT_FLOAT_EQ(0.25f, stats.GetClientFrameTime());
    s_Now = 11.0;
    stats.BeginFrameStats();
    s_Now = 11.5;
    stats.EndRenderFrameStats();
    EXPECT_FLOAT_EQ(0.5f, stats.GetRenderFrameTime());
    // Clears the client time but must leave the render time as it was.
    stats.ResetClientStats();
    EXPECT_EQ(0.0f, stats.GetClientFrameTime());
    EXPECT_FLOAT_EQ(0.5f, stats.GetRenderFrameTime());
}

TEST_F(GfxDeviceStatsOnDevice, RestoreAfterSaveTakesBackTheDrawsInBetween)
{
    FakeTime time;
    RecordingGfxDevice& device = MakeDevice();
    GfxDeviceStats& stats = device.GetFrameStats();
    s_Now = 1.0;
    stats.BeginFrameStats();
    stats.AddDrawCall(12, 36);
    stats.AddRenderTargetChange();
    s_Now = 1.5;
    stats.EndRenderFrameStats();
    stats.BeginFrameStats();
    // Saves one draw, one render target change and 0.5 seconds of render time. A new frame is
    // already running, so what follows still counts.
    device.SaveDrawStats();

    stats.AddDrawCall(100, 300, 2);
    device.AddBatchingStats(5, 5, 5);
    stats.AddRenderTargetChange();
    s_Now = 3.0;
    stats.EndRenderFrameStats();
    // The third argument of 2 does not add to drawCalls: one earlier call and this one make 2.
    EXPECT_EQ(2u, stats.GetDrawStats().drawCalls);
    // Render time adds up over frames: 0.5 from the first plus 3.0 - 1.5 from the second.
    EXPECT_FLOAT_EQ(2.0f, stats.GetRenderFrameTime());

    device.RestoreDrawStats();
    const GfxDeviceStats::DrawStats& draw = stats.GetDrawStats();
    EXPECT_EQ(1u, draw.drawCalls);
    EXPECT_EQ(1u, draw.drawRanges);
    EXPECT_EQ(12u, draw.triangles);
    EXPECT_EQ(12u, draw.primitives);
    EXPECT_EQ(36u, draw.vertices);
    EXPECT_EQ(0u, draw.dynamicBatches);
    // Restoring covers the state counters as well as the draws, so the second target change is
    // taken back.
    EXPECT_EQ(1u, stats.GetStateStats().renderTargetChanges);
    EXPECT_FLOAT_EQ(0.5f, stats.GetRenderFrameTime());
}

TEST_F(GfxDeviceStatsOnDevice, DeviceDrawsCountWhileActive)
{
    gGraphicsCaps.immediateUsesDynamicVBO = true;
    RecordingGfxDevice& device = MakeDevice();
    // Drawn before the frame begins, so it must leave the draw count at 0.
    device.ImmediateShape(0, 0, 0, 1, GfxDevice::kShapeSphere);
    EXPECT_EQ(0u, device.GetFrameStats().GetDrawStats().drawCalls);
    device.BeginFrameStats();
    device.ImmediateShape(0, 0, 0, 1, GfxDevice::kShapeSphere);
    EXPECT_EQ(1u, device.GetFrameStats().GetDrawStats().drawCalls);
    EXPECT_EQ(36u, device.GetFrameStats().GetDrawStats().triangles);
    // Three vertices for each of the 36 triangles, so the shape's triangles share none in this
    // count.
    EXPECT_EQ(108u, device.GetFrameStats().GetDrawStats().vertices);
}
