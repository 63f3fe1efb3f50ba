#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Player/Time/TimeManager.h"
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
    int FixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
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
    time->Sync(60.0f);
    double first = time->GetLastSyncEnd();
    time->Sync(60.0f);
    double second = time->GetLastSyncEnd();
    EXPECT_EQ(second, first + frameTime);
    // The call returned only once the frame was due.
    EXPECT_GE(GetTimeSinceStartup(), first + frameTime);
    SetIsBatchmode(false);
}

TEST(TimeManagerPacing, HumanCallsInTheSameInstantAreNotHeld)
{
    ContextManager<TimeManager> time(ManagerContext::kTimeManager);
    ManualClock clock;
    time->Sync(60.0f);
    double before = time->GetLastSyncEnd();
    // The manual clock has not moved: the same instant. With a human at the
    // controls there is no wait (a wait here would give up on the stopped clock
    // and still set the same value, so the grid step tells them apart).
    time->Sync(60.0f);
    EXPECT_EQ(time->GetLastSyncEnd(), before);
    EXPECT_NE(time->GetLastSyncEnd(), before + (1.0 / 60.0 - 0.0001));
}
