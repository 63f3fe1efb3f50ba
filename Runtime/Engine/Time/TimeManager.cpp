/*
 * Keeps a frame clock and a fixed clock and copies one of them into the active clock that scripts
 * read. Update moves the frame clock once per frame by real time, limited and scaled;
 * StepFixedTime then lets the fixed clock follow in equal steps and swaps the active copy until no
 * step is due. m_ZeroTime ties the frame clock to real time and is moved with it, so pauses and
 * hitches leave no debt behind. Sync is separate and only holds the caller until the next frame of
 * a target rate.
 */
#include "Runtime/Engine/Time/TimeManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TimeManager, kObjectClassFlagsNone)

void RegisterClass_TimeManager()
{
    RegisterInitializeClassCallback(kTimeManagerClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_TimeManagerRegistration(kTimeManagerClassID, RegisterClass_TimeManager);

namespace
{
// The delayed-call manager reads the clock of whichever time manager is in the
// context, so calls scheduled before the first scene see the loaded one.
class TimeManagerDelayedCallSource : public IDelayedCallTimeSource
{
public:
    // Without a time manager in the context each clock reads 0. The lookup is repeated on every
    // call, so this static object holds no pointer that could outlive a manager.
    double GetFixedTime() override { return Get() ? Get()->GetFixedTime() : 0.0; }
    double GetFrameTime() override { return Get() ? Get()->GetFrameTime() : 0.0; }
    double GetCurTime() override { return Get() ? Get()->GetCurTime() : 0.0; }
    int GetFrameCount() override { return Get() ? Get()->GetFrameCount() : 0; }

private:
    static TimeManager* Get() { return GetTimeManagerPtr(); }
};

TimeManagerDelayedCallSource s_DelayedCallSource;

constexpr float kSmoothingStep = 0.2f;
constexpr double kAdvanceAfterPause = 0.02;
constexpr double kMinimumFrameAdvance = 1e-5;
constexpr double kSyncEarlyMargin = 0.0001;
constexpr int kPollsPerClockCheck = 1000;
}

float CalcInvDeltaTime(float deltaTime)
{
    return deltaTime > 1e-5f ? 1.0f / deltaTime : 1.0f;
}

TimeManager& GetTimeManager()
{
    return *static_cast<TimeManager*>(GetManagerFromContext(ManagerContext::kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FirstFrameAfterReset(true)
    , m_FirstFrameAfterPause(true)
    , m_FirstFixedFrameAfterReset(true)
    , m_FixedStepsThisFrame(0)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_CaptureFramerate(0)
    , m_ZeroTime(0.0)
    , m_RealZeroTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_RealtimeStartOfFrame(0.0)
    , m_RealtimeDeltaTime(0.0)
    , m_InFixedTimeStep(false)
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(kDefaultMaximumTimestep)
    , m_LastSyncEnd(0.0)
{
    // The step has to be set before ResetTime, which divides by it; a fresh TimeHolder holds 0.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime(IsWorldPlaying());
    SetDelayedCallTimeSource(&s_DelayedCallSource);
}

TimeManager::~TimeManager()
{
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_FixedTime.m_SmoothDeltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float fixedStep = m_FixedTime.m_DeltaTime;
    // NaN compares false both ways: it becomes the smallest step.
    if (!(fixedStep >= kMinimumFixedTimestep))
        fixedStep = kMinimumFixedTimestep;
    if (fixedStep > kMaximumFixedTimestep)
        fixedStep = kMaximumFixedTimestep;
    m_FixedTime.m_DeltaTime = fixedStep;
    if (!(m_MaximumTimestep >= fixedStep))
        m_MaximumTimestep = fixedStep;
    // A stored scale gets the setter's check: a scale that is not a number
    // would stop every delayed call, coroutine and Start, a negative one runs
    // time backwards and a huge one makes the fixed steps of a frame endless.
    if (!IsAcceptedTimeScale(m_TimeScale))
    {
        WarningString(Format("The stored time scale %g is out of range. Needs to be between 0 and 100: the time scale is 1.", m_TimeScale).c_str());
        m_TimeScale = 1.0f;
    }
}

bool TimeManager::IsAcceptedTimeScale(float scale)
{
    return scale >= 0.0f && scale <= kMaximumTimeScale;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::ResetTime(bool worldPlaying)
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    // The first delta is made up, since no frame has been measured yet. The fixed step length and
    // the time scale survive a reset.
    m_DynamicTime.m_DeltaTime = worldPlaying ? 0.02f : 0.0f;
    m_DynamicTime.m_InvDeltaTime = worldPlaying ? 50.0f : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FixedStepsThisFrame = 0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    m_RealtimeStartOfFrame = 0.0;
    m_RealtimeDeltaTime = 0.0;

    m_ZeroTime = GetTimeSinceStartup();
    m_RealZeroTime = m_ZeroTime;
}

namespace
{
void AdvanceClock(TimeManager::TimeHolder& clock, double time)
{
    double previous = clock.m_CurFrameTime;
    clock.m_LastFrameTime = previous;
    clock.m_CurFrameTime = time;
    clock.m_DeltaTime = static_cast<float>(time - previous);
    clock.m_InvDeltaTime = CalcInvDeltaTime(clock.m_DeltaTime);
    clock.m_SmoothingWeight = clock.m_SmoothingWeight * (1.0f - kSmoothingStep) + kSmoothingStep;
    float share = kSmoothingStep / clock.m_SmoothingWeight;
    clock.m_SmoothDeltaTime = (1.0f - share) * clock.m_SmoothDeltaTime + clock.m_DeltaTime * share;
}
}

void TimeManager::Update()
{
    m_FixedStepsThisFrame = 0;
    ++m_FrameCount;
    ++m_RenderFrameCount;

    double now = GetTimeSinceStartup();
    double realtime = now - m_RealZeroTime;
    m_RealtimeDeltaTime = realtime - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = realtime;

    double current = m_DynamicTime.m_CurFrameTime;
    float scale = m_TimeScale;
    double time;
    // A capture rate ignores the measured time: 25 at scale 1 advances 0.04 however long the frame
    // took. It is tested first, so a pending reset flag stays set while capturing.
    if (m_CaptureFramerate > 0)
        time = current + static_cast<float>((1.0f / static_cast<float>(m_CaptureFramerate)) * scale);
    else if (m_FirstFrameAfterReset)
    {
        // The first frame after a reset keeps the clock where it is. The pause flag is left set,
        // so the next Update advances by 0.02 times the scale and only the one after that measures
        // real time.
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
        time = current + static_cast<float>(scale * 0.02f);
    else
    {
        // The real time since the clock was last set, as m_ZeroTime was chosen to make this
        // difference 0 then. With a maximum of 1/3 and a scale of 0.5, a hitch of 2 seconds
        // advances 1/6. A scale of 1 takes the real time directly and avoids the rounding of a
        // float delta.
        double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > m_MaximumTimestep)
            time = current + static_cast<float>(m_MaximumTimestep * scale);
        else if (elapsed < kMinimumFrameAdvance)
            time = current + static_cast<float>(scale * 1e-5f);
        else if (std::fabs(scale - 1.0f) < 1e-6f)
            time = now - m_ZeroTime;
        else
            time = current + static_cast<float>(scale * static_cast<float>(elapsed));
    }

    AdvanceClock(m_DynamicTime, time);
    m_ActiveTime = m_DynamicTime;
    // Moves the origin so that now reads as the new time; what the limit or the scale took away is
    // dropped, not caught up later. At now = 12 and time = 3 it becomes 9, and at 12.05 the next
    // elapsed is 3.05 - 3 = 0.05.
    m_ZeroTime = now - time;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

int TimeManager::GetMaximumFixedStepsPerFrame() const
{
    // The most one frame's clock may advance: the maximum timestep, the fixed
    // advance after a pause or the advance of a capture frame, times the scale
    // when it speeds time up. One step more covers the fixed time a frame
    // carries over and the first step after a reset, which does not advance.
    double advance = std::max(static_cast<double>(m_MaximumTimestep), kAdvanceAfterPause);
    if (m_CaptureFramerate > 0)
        advance = std::max(advance, 1.0 / m_CaptureFramerate);
    double scale = std::min(std::max(static_cast<double>(m_TimeScale), 1.0), static_cast<double>(kMaximumTimeScale));
    // With the default steps and scale, 1/3 / 0.02 = 16.7 rounds up to 17 and gives 18 steps.
    double steps = std::ceil(advance * scale / m_FixedTime.m_DeltaTime) + 1.0;
    return steps < static_cast<double>(INT_MAX) ? static_cast<int>(steps) : INT_MAX;
}

bool TimeManager::StepFixedTime()
{
    // With a step of 0.02 and the frame clock at 0.05 after a reset, the calls yield steps at 0,
    // 0.02 and 0.04 and then false; the remaining 0.01 waits for the next frame.
    bool due = m_DynamicTime.m_CurFrameTime >= m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    // Counted in steps, not in fixed time: far from zero a step may no longer
    // move the fixed clock at all. A clock that jumped further than a frame
    // may advance drops the rest of its fixed steps: the fixed clock catches
    // up with the frame instead of stepping for ever.
    if (due && m_FixedStepsThisFrame >= GetMaximumFixedStepsPerFrame())
    {
        m_FixedTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_FixedTime.m_CurFrameTime = m_DynamicTime.m_CurFrameTime;
        due = false;
        // Left set, this flag would turn the dropped step into a first step below instead of
        // ending the frame's steps.
        m_FirstFixedFrameAfterReset = false;
    }
    if (due)
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
    }
    else if (m_FirstFixedFrameAfterReset)
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    else
    {
        // Hands the active clock back to the frame clock; a caller that stops before false leaves
        // scripts reading fixed time.
        m_ActiveTime = m_DynamicTime;
        m_InFixedTimeStep = false;
        return false;
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedTimeStep = true;
    m_FirstFixedFrameAfterReset = false;
    ++m_FixedStepsThisFrame;
    return true;
}

void TimeManager::Sync(float targetFrameRate)
{
    double now = GetTimeSinceStartup();
    if (targetFrameRate <= 0.0f)
    {
        m_LastSyncEnd = now;
        return;
    }
    // Called again within the same instant: a human waits for nothing.
    if (std::fabs(static_cast<float>(now) - static_cast<float>(m_LastSyncEnd)) <= 1e-6f && IsHumanControllingUs())
    {
        m_LastSyncEnd = GetTimeSinceStartup();
        return;
    }
    double frameTime = 1.0 / targetFrameRate - kSyncEarlyMargin;
    double elapsed = now - m_LastSyncEnd;
    if (frameTime <= elapsed)
    {
        // A late frame starts a new grid at the present time; adding frameTime instead would let
        // the following frames hurry to make up the delay.
        m_LastSyncEnd = GetTimeSinceStartup();
        return;
    }

    // The sleep covers the bulk of the wait; the loop below polls for whatever remains if it ends
    // early.
    Thread::Sleep(frameTime - elapsed);
    double checkpoint = GetTimeSinceStartup();
    int polls = 0;
    for (;;)
    {
        now = GetTimeSinceStartup();
        if (now - m_LastSyncEnd >= frameTime)
            break;
        // A clock that does not move would hold the frame for ever.
        if (++polls == kPollsPerClockCheck)
        {
            if (now == checkpoint)
            {
                m_LastSyncEnd = GetTimeSinceStartup();
                return;
            }
            checkpoint = now;
            polls = 0;
        }
    }
    // Frames sit on a fixed grid, not on when the sleep happened to end.
    m_LastSyncEnd += frameTime;
}

void TimeManager::SetPause(bool)
{
    // The argument does not matter: entering and leaving a pause both make the next advance a
    // scaled 0.02 instead of the measured time, so the length of the pause stays out of the clock.
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTime(double time)
{
    // The distance jumped becomes the delta of the frame clock. The fixed clock is not moved;
    // after a jump forward StepFixedTime follows within its step budget and then skips the rest.
    AdvanceClock(m_DynamicTime, time);
    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = GetTimeSinceStartup() - time;
}

void TimeManager::SetDeltaTimeHack(float deltaTime)
{
    if (!(deltaTime >= 1e-5f))
        deltaTime = 1e-5f;
    // Only the active copy changes. The next copy from the frame or fixed clock overwrites it, and
    // neither of those clocks sees the value.
    m_ActiveTime.m_DeltaTime = deltaTime;
    m_ActiveTime.m_InvDeltaTime = CalcInvDeltaTime(deltaTime);
}

void TimeManager::SetFixedDeltaTime(float fixedStep)
{
    if (!(fixedStep >= kMinimumFixedTimestep))
        fixedStep = kMinimumFixedTimestep;
    if (fixedStep > kMaximumFixedTimestep)
        fixedStep = kMaximumFixedTimestep;
    m_FixedTime.m_DeltaTime = fixedStep;
    m_FixedTime.m_SmoothDeltaTime = fixedStep;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixedStep;
    if (!(m_MaximumTimestep >= fixedStep))
        m_MaximumTimestep = fixedStep;
}

void TimeManager::SetMaximumDeltaTime(float maximumStep)
{
    // A maximum below the fixed step, or a NaN, becomes the fixed step: 0.01 against 0.02 gives
    // 0.02.
    m_MaximumTimestep = maximumStep >= m_FixedTime.m_DeltaTime ? maximumStep : m_FixedTime.m_DeltaTime;
}

void TimeManager::SetTimeScale(float scale)
{
    if (IsAcceptedTimeScale(scale))
        m_TimeScale = scale;
    else
        DebugStringToFile("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, __FILE__, __LINE__, kError);
}

void TimeManager::DidFinishLoadingScene()
{
    // The offset makes the time since level load 0 at this moment: loaded at 12.5, a clock of 14
    // reads 1.5.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    // With both flags set the next Update does not advance and the one after advances a scaled
    // 0.02, so the loading time stays out of the clock.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}
