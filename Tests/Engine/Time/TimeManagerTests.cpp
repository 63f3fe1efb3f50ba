#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class TimeManagerTest : public ::testing::Test
{
protected:
    TimeManagerTest() : m_Time(ManagerContext::kTimeManager) {}

    // A frame of the given real duration.
    void Frame(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
    }
    // Stops counting at the limit: a loop that would not end fails instead of hanging.
    int FixedSteps(int limit = 1000000)
    {
        int steps = 0;
        while (steps < limit && m_Time->StepFixedTime())
            ++steps;
        return steps;
    }

    ManualClock m_Clock;
    ContextManager<TimeManager> m_Time;
};
}

TEST_F(TimeManagerTest, FirstFramesAfterAResetAndTheFirstFixedStep)
{
    const float scales[] = {1.0f, 0.5f, 3.0f};
    for (float scale : scales)
    {
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);
        Frame(0.5);
        EXPECT_EQ(m_Time->GetCurTime(), 0.0) << scale;
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        // The first fixed step runs at fixed time 0.
        ASSERT_TRUE(m_Time->StepFixedTime());
        EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
        EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
        EXPECT_FALSE(m_Time->StepFixedTime());
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
        Frame(0.5);
        EXPECT_EQ(m_Time->GetCurTime(), static_cast<double>(static_cast<float>(scale * 0.02f))) << scale;
        EXPECT_EQ(m_Time->GetRenderFrameCount(), 2);
    }
}

// A first frame after a reset that already moves the clock by several fixed
// steps (a capture frame rate set after the reset, or a clock set ahead) still
// runs its first fixed step at fixed time 0; the steps after it advance.
TEST_F(TimeManagerTest, FirstFixedStepAfterAResetIsAtZeroEvenWhenTheFrameMovesFurther)
{
    struct Case
    {
        const char* name;
        bool capture;  // else SetTime
    };
    for (const Case& c : {Case{"capture frame rate 10", true}, Case{"clock set to 0.1", false}})
    {
        SCOPED_TRACE(c.name);
        m_Time->ResetTime(true);
        if (c.capture)
        {
            m_Time->SetCaptureFramerate(10);
            Frame(0.01);
        }
        else
        {
            Frame(0.01);
            m_Time->SetTime(0.1);
        }
        ASSERT_NEAR(m_Time->GetFrameTime(), 0.1, 1e-6);
        std::vector<double> stepTimes;
        while (stepTimes.size() < 100 && m_Time->StepFixedTime())
            stepTimes.push_back(m_Time->GetFixedTime());
        ASSERT_EQ(stepTimes.size(), 6u) << "one at 0, then 0.02 to 0.1";
        EXPECT_EQ(stepTimes[0], 0.0);
        for (size_t i = 1; i < stepTimes.size(); ++i)
            EXPECT_NEAR(stepTimes[i], 0.02 * static_cast<double>(i), 1e-6) << i;
        m_Time->SetCaptureFramerate(0);
    }
}

// A frame's fixed steps are bounded by the maximum timestep whatever the clock
// says: a clock set far ahead (here so far that a step of 0.02 no longer moves
// the fixed clock at all) runs at most one frame's worth of steps, the fixed
// clock catches up, and the next frame steps normally again.
TEST_F(TimeManagerTest, FixedStepsOfOneFrameAreBoundedByTheMaximumTimestep)
{
    const double jumps[] = {1e6, 1e30};
    for (double jump : jumps)
    {
        SCOPED_TRACE(jump);
        m_Time->ResetTime(true);
        Frame(0.01);
        EXPECT_EQ(FixedSteps(), 1);
        Frame(0.01);
        EXPECT_EQ(FixedSteps(), 1);
        // 1/3 / 0.02 = 16.7 steps, rounded up, and one more.
        EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), 18);
        m_Time->SetTime(jump);
        int steps = FixedSteps(100000);
        EXPECT_LE(steps, 18);
        EXPECT_GE(steps, 17);
        EXPECT_EQ(m_Time->GetFixedTime(), m_Time->GetFrameTime()) << "the fixed clock caught up";
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
        if (jump < 1e9)
        {
            Frame(0.05);
            EXPECT_EQ(FixedSteps(), 2);
        }
    }
    // The bound follows the frame's largest advance: a faster scale, a lower
    // capture frame rate, a smaller fixed step.
    m_Time->SetTimeScale(2.0f);
    EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), 35);
    m_Time->SetTimeScale(1.0f);
    m_Time->SetCaptureFramerate(1);
    // 1 / 0.02f is a little above 50 (0.02 as a float is a little below 0.02).
    EXPECT_EQ(m_Time->GetMaximumFixedStepsPerFrame(), 52);
    m_Time->SetCaptureFramerate(0);
}

// A frame that took 2 seconds advances time by the maximum timestep only, which
// bounds the fixed steps of the next frame: 16 here, 17 with another carry.
TEST_F(TimeManagerTest, LongFrameIsClampedAndBoundsTheFixedSteps)
{
    m_Time->ResetTime(true);
    Frame(0.01);
    EXPECT_EQ(FixedSteps(), 1);
    Frame(0.01);
    EXPECT_EQ(FixedSteps(), 1);
    double before = m_Time->GetCurTime();
    Frame(2.0);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 1.0 / 3.0, 1e-6);
    EXPECT_EQ(FixedSteps(), 16);

    // Carrying less fixed time into the long frame gives one step more.
    m_Time->ResetTime(true);
    Frame(0.01);
    EXPECT_EQ(FixedSteps(), 1);
    Frame(0.01);
    Frame(2.0);
    EXPECT_EQ(FixedSteps(), 17);
}

TEST_F(TimeManagerTest, ScaledAndUnscaledAdvance)
{
    m_Time->ResetTime(true);
    Frame(0.1);
    Frame(0.1);  // the first after the reset's pause: 0.02 * scale
    double base = m_Time->GetCurTime();
    m_Time->SetTimeScale(0.5f);
    Frame(0.1);
    EXPECT_NEAR(m_Time->GetCurTime() - base, 0.05, 1e-7);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.05f, 1e-7f);
    EXPECT_NEAR(m_Time->GetRealtimeDeltaTime(), 0.1, 1e-9);

    // Scale 1 is exact real time since the clock's zero.
    m_Time->SetTimeScale(1.0f);
    Frame(0.123);
    double afterScaled = m_Time->GetCurTime();
    Frame(0.2);
    // Exact in double precision: no rounding through single precision (about 1e-8 here).
    EXPECT_NEAR(m_Time->GetCurTime(), afterScaled + 0.2, 1e-11);
}

TEST_F(TimeManagerTest, CaptureFramerateIgnoresRealTime)
{
    m_Time->ResetTime(true);
    m_Time->SetTimeScale(2.0f);
    m_Time->SetCaptureFramerate(25);
    for (int frame = 0; frame < 4; ++frame)
    {
        double before = m_Time->GetCurTime();
        Frame(frame * 0.7);
        EXPECT_NEAR(m_Time->GetCurTime() - before, 0.08, 1e-6) << frame;
    }
}

TEST_F(TimeManagerTest, TimeScaleRange)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {{101.0f, false}, {-0.5f, false}, {NAN, false}, {0.0f, true}, {100.0f, true}, {0.25f, true}};
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(3.0f);
        LogCapture log;
        m_Time->SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.scale);
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 3.0f) << c.scale;
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_EQ(log.Errors()[0], "Time.timeScale is out of range. Needs to be between 0 and 100.");
        }
    }
}

TEST_F(TimeManagerTest, FixedAndMaximumTimestepClamps)
{
    struct Case
    {
        float fixed;
        float expectedFixed;
        float expectedMaximum;
    };
    const Case cases[] = {
        {0.0f, 0.0001f, 1.0f / 3.0f}, {-1.0f, 0.0001f, 1.0f / 3.0f}, {20.0f, 10.0f, 10.0f}, {0.05f, 0.05f, 1.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        m_Time->Reset();
        m_Time->SetFixedDeltaTime(c.fixed);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed) << c.fixed;
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum) << c.fixed;
    }
    m_Time->Reset();
    m_Time->SetMaximumDeltaTime(0.001f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    EXPECT_EQ(CalcInvDeltaTime(1e-6f), 1.0f);
    EXPECT_EQ(CalcInvDeltaTime(0.02f), 50.0f);
}

// Stored values out of range (a hand-edited or damaged file) are clamped when
// the manager checks its consistency after loading.
TEST_F(TimeManagerTest, LoadedValuesAreClampedAndDerived)
{
    TimeManager& time = *m_Time;
    const float stored[3] = {25.0f, 0.5f, 1.0f};
    std::vector<uint8_t> bytes(sizeof(stored));
    memcpy(bytes.data(), stored, sizeof(stored));
    StreamedReadOutcome result = ReadStored(time, bytes, false);
    EXPECT_FALSE(result.outOfBounds);
    time.CheckConsistency();
    time.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(time.GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f);
}

// A stored time scale gets the setter's range check when the manager checks
// its consistency after loading: one out of range (not a number, negative,
// huge) becomes 1 with a warning; one in range stays, without a word.
TEST_F(TimeManagerTest, StoredTimeScaleGetsTheSettersCheck)
{
    struct Case
    {
        float stored;
        float expected;
        bool warned;
    };
    const Case cases[] = {{NAN, 1.0f, true},  {-1.0f, 1.0f, true}, {1e30f, 1.0f, true}, {INFINITY, 1.0f, true},
                          {100.5f, 1.0f, true}, {0.0f, 0.0f, false}, {100.0f, 100.0f, false}, {2.5f, 2.5f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TimeManager& time = *m_Time;
        const float stored[3] = {0.02f, 1.0f / 3.0f, c.stored};
        std::vector<uint8_t> bytes(sizeof(stored));
        memcpy(bytes.data(), stored, sizeof(stored));
        LogCapture log;
        ReadStored(time, bytes, false);
        time.CheckConsistency();
        EXPECT_EQ(time.GetTimeScale(), c.expected);
        bool warned = false;
        for (const CapturedLog& entry : log.Entries())
            warned = warned || (entry.type == LogType_Warning && entry.message.find("The stored time scale") == 0 &&
                                entry.message.find("Needs to be between 0 and 100") != std::string::npos);
        EXPECT_EQ(warned, c.warned);
        EXPECT_EQ(log.Entries().size(), c.warned ? 1u : 0u);
    }
}

// The stored form: three floats in field order, byte-swapped in big-endian data.
TEST_F(TimeManagerTest, StoredFormInBothByteOrders)
{
    TimeManager& time = *m_Time;
    time.Reset();
    time.SetFixedDeltaTime(0.05f);
    time.SetTimeScale(2.0f);
    std::vector<uint8_t> little = WriteStored(time, false);
    std::vector<uint8_t> big = WriteStored(time, true);
    const float expected[3] = {0.05f, 1.0f / 3.0f, 2.0f};
    ASSERT_EQ(little.size(), sizeof(expected));
    EXPECT_EQ(memcmp(little.data(), expected, sizeof(expected)), 0);
    ASSERT_EQ(big.size(), little.size());
    for (size_t i = 0; i < big.size(); ++i)
        EXPECT_EQ(big[i], little[(i / 4) * 4 + 3 - i % 4]) << i;

    ContextManager<TimeManager> other(ManagerContext::kTimeManager);
    ReadStored(*other, big, true);
    EXPECT_EQ(other->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(other->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(other->GetTimeScale(), 2.0f);
}

TEST_F(TimeManagerTest, FramesAfterASceneLoad)
{
    m_Time->ResetTime(true);
    Frame(0.1);
    Frame(0.1);
    Frame(0.1);
    double loadedAt = m_Time->GetCurTime();
    m_Time->DidFinishLoadingScene();
    Frame(0.3);
    EXPECT_EQ(m_Time->GetCurTime(), loadedAt);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    Frame(0.3);
    EXPECT_NEAR(m_Time->GetCurTime() - loadedAt, 0.02, 1e-7);
}

// Pacing never waits on a clock that does not move.
TEST_F(TimeManagerTest, SyncGivesUpOnAStoppedClock)
{
    m_Time->Sync(60.0f);
    m_Clock.Advance(0.001);
    // The manual clock never reaches the deadline; the wait ends anyway and the
    // next frame is measured from now.
    m_Time->Sync(60.0f);
    EXPECT_NEAR(m_Time->GetLastSyncEnd(), 0.001, 1e-11);
}

// On the real clock: a late frame restarts the grid; the next one waits and is
// scheduled exactly one frame time (less the 0.1 ms margin) later. In batch
// mode: with a human at the controls, a call in the same microsecond as the
// last is let through at once.
TEST(TimeManagerPacing, FramesSitOnAFixedGrid)
{
    SetIsBatchmode(true);
    ContextManager<TimeManager> time(ManagerContext::kTimeManager);
    const double frameTime = 1.0 / 60.0 - 0.0001;
    // A loaded machine can hold this thread between the two calls past the
    // frame's time: that frame is late and rightly restarts the grid. So the
    // pair is tried again until one second frame came in time, which a clock
    // that never keeps the grid cannot give.
    bool onGrid = false;
    for (int attempt = 0; attempt < 50 && !onGrid; ++attempt)
    {
        time->Sync(60.0f);
        const double first = time->GetLastSyncEnd();
        time->Sync(60.0f);
        const double second = time->GetLastSyncEnd();
        // The call returned only once the frame was due, on the grid or later.
        EXPECT_GE(GetTimeSinceStartup(), first + frameTime);
        EXPECT_GE(second, first + frameTime);
        onGrid = second == first + frameTime;
    }
    EXPECT_TRUE(onGrid) << "no frame was scheduled exactly one frame time after the last";
    SetIsBatchmode(false);
}

namespace
{
// A clock that never moves and counts how often it is read: a call that waits
// polls it a thousand times before it gives up, one that does not wait reads it twice.
int s_StoppedClockReads = 0;
double StoppedClock()
{
    ++s_StoppedClockReads;
    return 5.0;
}
}  // namespace

// Called again in the same instant as the last paced frame: with a human at
// the controls (not in batch mode) the call returns at once; in batch mode it
// waits for the frame (and gives up only on the stopped clock).
TEST(TimeManagerPacing, HumanCallsInTheSameInstantAreNotHeld)
{
    struct Case
    {
        bool batchMode;
        bool waits;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.batchMode ? "batch mode" : "a human at the controls");
        SetIsBatchmode(c.batchMode);
        SetTimeSinceStartupRawClock(&StoppedClock);
        {
            ContextManager<TimeManager> time(ManagerContext::kTimeManager);
            time->Sync(60.0f);
            double before = time->GetLastSyncEnd();
            s_StoppedClockReads = 0;
            time->Sync(60.0f);
            EXPECT_EQ(time->GetLastSyncEnd(), before);
            if (c.waits)
                EXPECT_GE(s_StoppedClockReads, 1000);
            else
                EXPECT_LE(s_StoppedClockReads, 2);
        }
        SetTimeSinceStartupRawClock(nullptr);
        SetIsBatchmode(false);
    }
}
