/*
 * Accumulates draw, batch and render-target counters together with client and render frame times.
 * BeginFrameStats raises the active flag and notes the start time; the Add methods defined here
 * count just while that flag is up; EndClientFrameStats or EndRenderFrameStats lowers it and adds
 * the elapsed time to its own side. The two Copy methods split a record between the sides, so a
 * client record can take over the render side's draw counters and keep its own values. The times
 * come from one replaceable clock held in an atomic pointer.
 */
#include "Runtime/GraphicsDevice/Stats/GfxDeviceStats.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Utilities/Timebase.h"

namespace
{
    double MonotonicSecondsSinceFirstUse()
    {
        // Fixed by the first call, so that call returns a value close to 0; the division by 1e9
        // turns nanoseconds into seconds.
        static const uint64_t start = GetProfileTime(GetAbsoluteTime());
        return static_cast<double>(GetProfileTime(GetAbsoluteTime()) - start) / 1e9;
    }

    std::atomic<GfxDeviceStats::TimeSource> s_TimeSource{&MonotonicSecondsSinceFirstUse};
}

void GfxDeviceStats::SetTimeSource(TimeSource source)
{
    // Null puts the default clock back, so the pointer is never null and GetTime can call it
    // unchecked.
    s_TimeSource.store(source ? source : &MonotonicSecondsSinceFirstUse, std::memory_order_relaxed);
}

double GfxDeviceStats::GetTime()
{
    return s_TimeSource.load(std::memory_order_relaxed)();
}

// The screen defaults agree with the formula in SetScreenParams: 64 x 64 pixels x (1 x (4 + 4) +
// 4) bytes = 49152.
GfxDeviceStats::GfxDeviceStats()
    : m_State(), m_Draw(), m_Client(), m_ScreenWidth(64), m_ScreenHeight(64), m_ScreenSingleSampleBytes(4),
      m_ScreenFirstPerSampleBytes(4), m_ScreenSecondPerSampleBytes(4), m_ScreenSamples(0), m_ScreenBytes(49152),
      m_Reserved(), m_Counters64(), m_FrameStartTime(0.0), m_ClientFrameTime(0.0f), m_RenderFrameTime(0.0f), m_StatsActive(false)
{
}

void GfxDeviceStats::SetScreenParams(int width, int height, int firstPerSampleBytes, int singleSampleBytes, int secondPerSampleBytes, int samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (firstPerSampleBytes >= 0)
        m_ScreenFirstPerSampleBytes = firstPerSampleBytes;
    if (singleSampleBytes >= 0)
        m_ScreenSingleSampleBytes = singleSampleBytes;
    if (secondPerSampleBytes >= 0)
        m_ScreenSecondPerSampleBytes = secondPerSampleBytes;
    if (samples >= 0)
        m_ScreenSamples = samples;
    const int64_t sampleFactor = m_ScreenSamples > 1 ? m_ScreenSamples : 1;
    // With 4 samples, 4 + 4 bytes per sample and 4 single-sample bytes this gives 4 x 8 + 4 = 36
    // bytes per pixel.
    const int64_t bytesPerPixel = sampleFactor * (static_cast<int64_t>(m_ScreenFirstPerSampleBytes) + m_ScreenSecondPerSampleBytes) + m_ScreenSingleSampleBytes;
    // A negative size counts as 0 pixels here, and the cast keeps the product in 64 bits.
    const int64_t pixels = static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    m_ScreenBytes = static_cast<uint64_t>(pixels * bytesPerPixel);
}

void GfxDeviceStats::ResetFrame()
{
    m_State.Reset();
    m_Draw.Reset();
    m_Client.Reset();
    memset(m_Counters64, 0, sizeof(m_Counters64));
}

void GfxDeviceStats::ResetClientStats()
{
    m_Client.Reset();
    m_ClientFrameTime = 0.0f;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_StatsActive = true;
    m_FrameStartTime = GetTime();
}

void GfxDeviceStats::EndClientFrameStats()
{
    m_StatsActive = false;
    // Added, not assigned: several Begin/End pairs sum up until ResetClientStats. The difference
    // is taken in double, before rounding to float could swallow a short frame.
    m_ClientFrameTime += static_cast<float>(GetTime() - m_FrameStartTime);
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_StatsActive = false;
    m_RenderFrameTime += static_cast<float>(GetTime() - m_FrameStartTime);
}

void GfxDeviceStats::CopyAllDrawStats(const GfxDeviceStats& other)
{
    m_State = other.m_State;
    m_Draw = other.m_Draw;
    memcpy(m_Counters64, other.m_Counters64, sizeof(m_Counters64));
    m_RenderFrameTime = other.m_RenderFrameTime;
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    m_Client = other.m_Client;
    m_ClientFrameTime = other.m_ClientFrameTime;
}

void GfxDeviceStats::AddDrawCall(uint32_t primitives, uint32_t vertices, uint32_t ranges)
{
    if (!m_StatsActive)
        return;
    ++m_Draw.drawCalls;
    m_Draw.drawRanges += ranges;
    m_Draw.triangles += primitives;
    m_Draw.primitives += primitives;
    m_Draw.vertices += vertices;
}

namespace
{
    // Batch, piece, primitive and vertex counters of one kind of batch.
    void AddBatch(uint32_t& batches, uint32_t& drawCalls, uint32_t& triangles, uint32_t& vertexCount, uint32_t primitives, uint32_t vertices,
                  uint32_t pieces)
    {
        ++batches;
        // A batch made of 5 pieces adds 1 to batches and 5 to drawCalls.
        drawCalls += pieces;
        triangles += primitives;
        vertexCount += vertices;
    }
}

void GfxDeviceStats::AddDynamicBatch(uint32_t primitives, uint32_t vertices, uint32_t objects)
{
    if (m_StatsActive)
        AddBatch(m_Draw.dynamicBatches, m_Draw.dynamicBatchedDrawCalls, m_Draw.dynamicBatchedTriangles, m_Draw.dynamicBatchedVertices, primitives,
                 vertices, objects);
}

void GfxDeviceStats::AddDynamicBatchingTime(uint64_t nanoseconds)
{
    if (m_StatsActive)
        m_Draw.dynamicBatchingTime += nanoseconds;
}

void GfxDeviceStats::AddStaticBatch(uint32_t primitives, uint32_t vertices, uint32_t pieces)
{
    if (m_StatsActive)
        AddBatch(m_Draw.staticBatches, m_Draw.staticBatchedDrawCalls, m_Draw.staticBatchedTriangles, m_Draw.staticBatchedVertices, primitives,
                 vertices, pieces);
}

void GfxDeviceStats::AddRenderTargetChange()
{
    if (m_StatsActive)
        ++m_State.renderTargetChanges;
}
