// Per-frame counters of what a device was asked to draw.
//
// Counting calls check the active flag first (only AddSetPassStat counts
// regardless), so a frame counts only between BeginFrameStats and the end of its
// statistics. Each record is written by the thread that owns its device.
#pragma once

#include <cstdint>

class GfxDeviceStats
{
public:
    struct StateStats
    {
        uint32_t renderTargetChanges;
        uint32_t unused[4];   // no operation of this player advances them

        void Reset() { *this = StateStats(); }
    };

    struct DrawStats
    {
        uint32_t drawCalls;
        uint32_t drawRanges;
        uint32_t triangles;
        uint32_t primitives;
        uint32_t vertices;
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedDrawCalls;
        uint32_t dynamicBatchedTriangles;
        uint32_t dynamicBatchedVertices;
        uint32_t staticBatches;
        uint32_t staticBatchedDrawCalls;
        uint32_t staticBatchedTriangles;
        uint32_t staticBatchedVertices;
        uint32_t setPassCalls;
        uint32_t unused14;
        uint32_t unused15;
        uint64_t dynamicBatchingTime;   // monotonic-clock nanoseconds
        uint32_t unused18;
        uint32_t unused19;

        void Reset() { *this = DrawStats(); }
    };

    struct ClientStats
    {
        uint32_t counters[5];   // kept and copied as a group

        void Reset() { *this = ClientStats(); }
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Negative byte or sample values keep the stored ones; the screen memory is
    // width x height x (max(samples, 1) x (first + second per-sample bytes) + single-sample bytes).
    virtual void SetScreenParams(int width, int height, int firstPerSampleBytes, int singleSampleBytes, int secondPerSampleBytes, int samples);
    virtual void AccumulateUsedTextureUsage() {}

    void ResetFrame();
    void ResetClientStats();
    void BeginFrameStats();
    void EndClientFrameStats();
    void EndRenderFrameStats();
    void CopyAllDrawStats(const GfxDeviceStats& other);
    void CopyClientStats(const GfxDeviceStats& other);

    // Called by devices for every drawn range.
    void AddDrawCall(uint32_t primitives, uint32_t vertices, uint32_t ranges = 1);
    void AddDynamicBatch(uint32_t primitives, uint32_t vertices, uint32_t objects);
    void AddDynamicBatchingTime(uint64_t nanoseconds);
    void AddStaticBatch(uint32_t primitives, uint32_t vertices, uint32_t pieces);
    void AddSetPassCall() { ++m_Draw.setPassCalls; }
    void AddRenderTargetChange();

    bool IsActive() const { return m_StatsActive; }
    const StateStats& GetStateStats() const { return m_State; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    const ClientStats& GetClientStats() const { return m_Client; }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    uint64_t GetScreenBytes() const { return m_ScreenBytes; }
    double GetFrameStartTime() const { return m_FrameStartTime; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    float GetRenderFrameTime() const { return m_RenderFrameTime; }
    // Time a side spent waiting on the other one is not its own frame time: the
    // threaded device takes its command stream's wait times off again.
    void SubtractClientFrameTime(double seconds) { m_ClientFrameTime -= static_cast<float>(seconds); }
    void SubtractRenderFrameTime(double seconds) { m_RenderFrameTime -= static_cast<float>(seconds); }

    // The clock the frame times read, in seconds since start-up. Replaced by the
    // player's time keeping (and by tests); defaults to the monotonic clock.
    typedef double (*TimeSource)();
    static void SetTimeSource(TimeSource source);
    static double GetTime();

private:
    StateStats m_State;
    DrawStats m_Draw;
    ClientStats m_Client;
    int m_ScreenWidth;
    int m_ScreenHeight;
    int m_ScreenSingleSampleBytes;
    int m_ScreenFirstPerSampleBytes;
    int m_ScreenSecondPerSampleBytes;
    int m_ScreenSamples;
    uint64_t m_ScreenBytes;   // 64 bits: large screens with many samples pass 4 GiB
    uint32_t m_Reserved[2];
    uint64_t m_Counters64[8]; // no operation of this player advances them
    double m_FrameStartTime;
    float m_ClientFrameTime;
    float m_RenderFrameTime;
    bool m_StatsActive;
};
