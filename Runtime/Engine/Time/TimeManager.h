// The player's clocks: the scaled frame time scripts see, the fixed-rate time
// physics and FixedUpdate step with, real time since start-up, frame counts, and
// the frame pacing that sleeps when neither vSync nor the display holds the rate.
//
// A global manager stored in "mainData" (context slot 7). The player loop calls
// Sync and Update once per frame and StepFixedTime until it answers false. Real
// time comes from GetTimeSinceStartup. Main thread only.
#pragma once

#include "Runtime/Objects/GameManager.h"

class TimeManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    // One clock.
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    TimeManager(MemLabelId label, ObjectCreationMode mode);
    ~TimeManager() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Restarts every clock; the world-playing flag decides the first delta.
    void ResetTime(bool worldPlaying);
    // Advances the dynamic clock once per frame.
    virtual void Update();
    // True when one more fixed step is due; the active clock is the fixed clock
    // until it answers false. One frame (between two Updates) runs at most
    // GetMaximumFixedStepsPerFrame steps; when more are due the fixed clock
    // drops them and catches up with the frame clock.
    bool StepFixedTime();
    int GetMaximumFixedStepsPerFrame() const;
    // Sleeps until the next frame of the target rate (frames per second) is due.
    void Sync(float targetFrameRate);
    void SetPause(bool pause);
    void SetTime(double time);
    void SetDeltaTimeHack(float deltaTime);
    void SetFixedDeltaTime(float fixedStep);
    void SetMaximumDeltaTime(float maximumStep);
    // 0 to 100; anything else is refused with a logged error. A stored scale
    // out of range is replaced by 1 with a warning when the manager checks its
    // consistency after loading.
    void SetTimeScale(float scale);
    static bool IsAcceptedTimeScale(float scale);
    void DidFinishLoadingScene();
    // Real seconds since the last reset.
    double GetRealtime() const;

    // What scripts read.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetFrameTime() const { return m_DynamicTime.m_CurFrameTime; }
    double GetRealtimeStartOfFrame() const { return m_RealtimeStartOfFrame; }
    double GetRealtimeDeltaTime() const { return m_RealtimeDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_InFixedTimeStep; }
    double GetLastSyncEnd() const { return m_LastSyncEnd; }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FixedStepsThisFrame;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_RealtimeStartOfFrame;
    double m_RealtimeDeltaTime;
    bool m_InFixedTimeStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastSyncEnd;
};

// 1/x for x above 1e-5, else 1.
float CalcInvDeltaTime(float deltaTime);

// The manager of context slot 7; GetTimeManager requires it to exist.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
