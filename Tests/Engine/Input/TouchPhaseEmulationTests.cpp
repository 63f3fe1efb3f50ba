#include "Runtime/Engine/Input/TouchPhaseEmulation.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tests/Support/LogCapture.h"

namespace
{
// One density for the whole binary: the multi-tap radius is fixed by the
// first emulation of a process. 100 dpi gives 100 x 0.4 x 0.393701 = 15.748 px.
constexpr float kTouchDensity = 100.0f;
constexpr float kTapRadius = 15.748f;

class TouchEmulationTest : public ::testing::Test
{
protected:
    explicit TouchEmulationTest(bool singleTouch = false) : m_Touches(kTouchDensity, singleTouch) { m_Touches.PreprocessTouches(); }

    void Event(int pointer, float x, float y, int phase, int64_t microseconds)
    {
        m_Touches.AddTouchEvent(pointer, x, y, phase, microseconds, TouchPhaseEmulation::kMicroseconds);
    }
    // The end of one frame and the start of the next.
    void NextFrame()
    {
        m_Touches.PostprocessTouches();
        m_Touches.PreprocessTouches();
    }
    std::vector<Touch> Reported() const
    {
        std::vector<Touch> touches;
        Touch touch;
        for (int i = 0; m_Touches.GetTouch(i, touch); ++i)
            touches.push_back(touch);
        EXPECT_EQ(static_cast<int>(touches.size()), m_Touches.GetTouchCount());
        return touches;
    }
    // The tap count of a touch that begins after a first tap at (100, 100):
    // down at 0, up 50 ms later in the next frame, then the second down
    // "gap" microseconds after the up, "offset" pixels to the right.
    int SecondTapCount(int64_t gap, float offset)
    {
        Event(0, 100, 100, kTouchBegan, 1000);
        NextFrame();
        Event(0, 100, 100, kTouchEnded, 51000);
        NextFrame();
        Event(0, 100 + offset, 100, kTouchBegan, 51000 + gap);
        const std::vector<Touch> touches = Reported();
        if (touches.size() != 1 || touches[0].phase != kTouchBegan)
        {
            ADD_FAILURE() << "expected one began touch, got " << touches.size();
            return -1;
        }
        return touches[0].tapCount;
    }

    TouchPhaseEmulation m_Touches;
};

class SingleTouchEmulationTest : public TouchEmulationTest
{
protected:
    SingleTouchEmulationTest() : TouchEmulationTest(true) {}
};
}  // namespace

TEST_F(TouchEmulationTest, ARadiusOfFourMillimetresAtTheScreensDensity)
{
    EXPECT_NEAR(GetMultiTapRadius(kTouchDensity), kTapRadius, 1e-3f);
    EXPECT_NEAR(GetMultiTapRadiusSquared(kTouchDensity), kTapRadius * kTapRadius, 1e-2f);
}

// Down and up within one frame: began in that frame, ended in the next, then
// no longer reported.
TEST_F(TouchEmulationTest, ATouchEndingInItsFirstFrameIsReportedAsBeganThenEnded)
{
    Event(0, 10, 20, kTouchBegan, 1000);
    Event(0, 10, 20, kTouchEnded, 2000);
    std::vector<Touch> touches = Reported();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].tapCount, 1);
    EXPECT_EQ(m_Touches.GetActiveTouchCount(), 1);

    NextFrame();
    touches = Reported();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchEnded);
    EXPECT_EQ(m_Touches.GetActiveTouchCount(), 0);

    NextFrame();
    EXPECT_TRUE(Reported().empty());
}

// The repeated-tap rules: a second touch within 149,999 us of the first's
// last event and inside the 0.4 cm radius continues its taps; one more
// microsecond, or one pixel beyond the radius, starts again at 1.
TEST_F(TouchEmulationTest, RepeatedTapsNeedBothTheTimeAndTheRadius)
{
    struct Case
    {
        int64_t gap;
        float offset;
        int tapCount;
    };
    const Case cases[] = {
        {100000, 0.0f, 2},   // 0.1 s apart
        {200000, 0.0f, 1},   // 0.2 s apart
        {149999, 0.0f, 2},   // the last microsecond that counts
        {150000, 0.0f, 1},
        {100000, 15.0f, 2},  // inside the radius
        {100000, 16.0f, 1},  // outside it
    };
    for (const Case& c : cases)
    {
        m_Touches.InitTouches();
        m_Touches.PreprocessTouches();
        EXPECT_EQ(SecondTapCount(c.gap, c.offset), c.tapCount) << "gap " << c.gap << " us, offset " << c.offset << " px";
    }
}

// A third quick tap counts 3; the ended slot of the second is reused.
TEST_F(TouchEmulationTest, TapCountsKeepRising)
{
    int64_t t = 1000;
    for (int tap = 1; tap <= 3; ++tap)
    {
        Event(0, 50, 50, kTouchBegan, t);
        const std::vector<Touch> touches = Reported();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].tapCount, tap);
        EXPECT_EQ(touches[0].fingerId, 0);
        NextFrame();
        Event(0, 50, 50, kTouchEnded, t + 30000);
        NextFrame();
        t += 90000;
    }
}

// Four pointers down, the second lifted and expired: the next pointer down
// takes its finger id.
TEST_F(TouchEmulationTest, AFreedFingerIdIsTheNextOneGiven)
{
    for (int pointer = 0; pointer < 4; ++pointer)
        Event(pointer, 10.0f + 40 * pointer, 10, kTouchBegan, 1000);
    NextFrame();
    Event(1, 50, 10, kTouchEnded, 10000);
    NextFrame();
    // Long after the end, in a later frame: the ended touch is freed first.
    Event(7, 300, 300, kTouchBegan, 10000 + 150001);
    bool found = false;
    for (const Touch& touch : Reported())
    {
        if (touch.phase == kTouchBegan)
        {
            EXPECT_EQ(touch.fingerId, 1);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 0xFu);
}

// A stationary touch moved by less than half a pixel stays stationary (its
// delta is still updated); by more, it moves. A drag reports its delta and
// the time since the previous event.
TEST_F(TouchEmulationTest, MovesBelowHalfAPixelStayStationary)
{
    struct Case
    {
        float dx;
        int phase;
    };
    const Case cases[] = {{0.3f, kTouchStationary}, {0.6f, kTouchMoved}};
    for (const Case& c : cases)
    {
        m_Touches.InitTouches();
        m_Touches.PreprocessTouches();
        Event(0, 100, 100, kTouchBegan, 1000);
        NextFrame();
        ASSERT_EQ(Reported().at(0).phase, kTouchStationary);
        Event(0, 100 + c.dx, 100, kTouchMoved, 17000);
        const Touch touch = Reported().at(0);
        EXPECT_EQ(touch.phase, c.phase) << c.dx;
        EXPECT_NEAR(touch.deltaPosition.x, c.dx, 1e-4f);
        EXPECT_FLOAT_EQ(touch.deltaTime, 0.016f);
        EXPECT_FLOAT_EQ(touch.rawPosition.x, 100.0f);
    }
}

TEST_F(TouchEmulationTest, ADragAcrossFrames)
{
    Event(0, 10, 10, kTouchBegan, 1000);
    NextFrame();
    Event(0, 30, 15, kTouchMoved, 21000);
    Touch touch = Reported().at(0);
    EXPECT_EQ(touch.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(touch.deltaPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(touch.deltaPosition.y, 5.0f);
    EXPECT_FLOAT_EQ(touch.deltaTime, 0.02f);
    NextFrame();
    // No event in this frame: stationary, no delta.
    touch = Reported().at(0);
    EXPECT_EQ(touch.phase, kTouchStationary);
    EXPECT_FLOAT_EQ(touch.deltaPosition.x, 0.0f);
    Event(0, 35, 15, kTouchEnded, 61000);
    touch = Reported().at(0);
    EXPECT_EQ(touch.phase, kTouchEnded);
    EXPECT_FLOAT_EQ(touch.position.x, 35.0f);
    EXPECT_FLOAT_EQ(touch.rawPosition.x, 10.0f);
    // Moves of a pointer whose touch ended are dropped.
    NextFrame();
    Event(0, 80, 80, kTouchMoved, 62000);
    EXPECT_TRUE(Reported().empty());
}

// Time stamps in other units are made microseconds: milliseconds multiply,
// nanoseconds divide; a unit of 0 or below is dropped.
TEST_F(TouchEmulationTest, TimeStampsOfOtherUnits)
{
    struct Case
    {
        TouchPhaseEmulation::TimeUnit unit;
        int64_t first, second;
        float deltaTime;
    };
    const Case cases[] = {{1000, 5, 21, 0.016f}, {1000000000, 5000000, 21000000, 0.016f}, {1000000, 5000, 21000, 0.016f}};
    for (const Case& c : cases)
    {
        m_Touches.InitTouches();
        m_Touches.PreprocessTouches();
        m_Touches.AddTouchEvent(0, 1, 1, kTouchBegan, c.first, c.unit);
        NextFrame();
        m_Touches.AddTouchEvent(0, 5, 1, kTouchMoved, c.second, c.unit);
        EXPECT_FLOAT_EQ(Reported().at(0).deltaTime, c.deltaTime) << c.unit;
    }
    m_Touches.InitTouches();
    m_Touches.AddTouchEvent(0, 1, 1, kTouchBegan, 5, 0);
    m_Touches.AddTouchEvent(0, 1, 1, kTouchBegan, 5, -1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 0);
}

// Bad events from a broken source: the empty slots' own pointer id and
// phases outside the five are dropped, leaving every slot as it was.
TEST_F(TouchEmulationTest, EventsOfNoPointerOrNoPhaseAreDropped)
{
    LogCapture log;
    Event(-1, 1, 1, kTouchBegan, 1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 0);
    Event(-1, 1, 1, kTouchMoved, 2000);
    Event(0, 1, 1, 5, 3000);
    Event(0, 1, 1, -1, 4000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 0);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 0u);
    EXPECT_TRUE(log.Errors().empty());
    for (int i = 0; i < TouchPhaseEmulation::kMaxTouchCount; ++i)
        EXPECT_EQ(m_Touches.GetSlot(i).pointerId, -1);
}

TEST_F(SingleTouchEmulationTest, OnlyPointerZeroCountsWhileMultiTouchIsOff)
{
    EXPECT_FALSE(m_Touches.IsMultiTouchEnabled());
    m_Touches.SetMultiTouchEnabled(true);
    EXPECT_FALSE(m_Touches.IsMultiTouchEnabled()) << "locked to single touch";
    Event(1, 10, 10, kTouchBegan, 1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 0);
    Event(0, 10, 10, kTouchBegan, 1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 1);
}

TEST_F(TouchEmulationTest, MultiTouchCanBeSwitchedOffWhenNotLocked)
{
    m_Touches.SetMultiTouchEnabled(false);
    Event(1, 10, 10, kTouchBegan, 1000);
    Event(0, 10, 10, kTouchBegan, 1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 1);
    m_Touches.SetMultiTouchEnabled(true);
    Event(1, 60, 10, kTouchBegan, 1000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 2);
}

// A cancel ends every other active touch too, at the end of the frame.
TEST_F(TouchEmulationTest, ACancelCancelsEveryOtherActiveTouch)
{
    for (int pointer = 0; pointer < 3; ++pointer)
        Event(pointer, 10.0f + 40 * pointer, 10, kTouchBegan, 1000);
    NextFrame();
    Event(2, 90, 10, kTouchCanceled, 5000);
    std::vector<Touch> touches = Reported();
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].phase, kTouchStationary);
    EXPECT_EQ(touches[2].phase, kTouchCanceled);
    NextFrame();
    touches = Reported();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchCanceled);
    EXPECT_EQ(touches[1].phase, kTouchCanceled);
    EXPECT_EQ(m_Touches.GetActiveTouchCount(), 0);
}

// 32 touches at once: finger ids 0-31; the 33rd is dropped until one frees.
TEST_F(TouchEmulationTest, ThirtyThreeSimultaneousTouches)
{
    for (int pointer = 0; pointer < 33; ++pointer)
        Event(pointer, 10.0f * pointer, 0, kTouchBegan, 1000);
    std::vector<Touch> touches = Reported();
    ASSERT_EQ(touches.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(touches[i].fingerId, i);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 0xFFFFFFFFu);
    EXPECT_FALSE(m_Touches.IsExistingTouch(32));
    EXPECT_EQ(m_Touches.AllocateNew(), nullptr);
    // The 33rd pointer's moves and end are dropped too.
    Event(32, 1, 1, kTouchMoved, 2000);
    Event(32, 1, 1, kTouchEnded, 3000);
    EXPECT_EQ(m_Touches.GetTouchCount(), 32);

    NextFrame();
    Event(5, 50, 0, kTouchEnded, 10000);
    NextFrame();
    Event(32, 320, 0, kTouchBegan, 10000 + 150001);
    touches = Reported();
    bool began = false;
    for (const Touch& touch : touches)
        if (touch.phase == kTouchBegan)
            began = touch.fingerId == 5;
    EXPECT_TRUE(began);
}

// A quick second tap that begins in the frame the first one ended in: only
// the second is reported, with tap count 2 and the first one's finger id.
TEST_F(TouchEmulationTest, ADoubleTapWithinOneFrameReportsOnlyTheSecond)
{
    Event(0, 100, 100, kTouchBegan, 1000);
    Event(0, 100, 100, kTouchEnded, 20000);
    Event(0, 101, 100, kTouchBegan, 40000);
    m_Touches.PreprocessTouches();
    const std::vector<Touch> touches = Reported();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].tapCount, 2);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 1u);
}

TEST_F(TouchEmulationTest, ExpiringAnEmptySlotIsAnError)
{
    LogCapture log;
    TouchImpl empty;
    m_Touches.ExpireOld(empty);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Trying to expire empty touch slot!"), std::string::npos);
}

TEST_F(TouchEmulationTest, CompactingMovesAFingerIdToTheLowestFreeOne)
{
    TouchImpl* slots[4];
    for (TouchImpl*& slot : slots)
        ASSERT_NE(slot = m_Touches.AllocateNew(), nullptr);
    // Free ids 0 and 2: 3 moves to 0, then 1 stays.
    m_Touches.ExpireOld(*slots[0]);
    m_Touches.ExpireOld(*slots[2]);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 0xAu);
    EXPECT_EQ(m_Touches.CompactFingerID(3), 0);
    EXPECT_EQ(m_Touches.GetFingerIdMask(), 0x3u);
    EXPECT_EQ(m_Touches.CompactFingerID(1), 1);
}
