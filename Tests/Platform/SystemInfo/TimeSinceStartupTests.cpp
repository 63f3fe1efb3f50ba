#include <gtest/gtest.h>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"

namespace
{
double s_RawNow = 0.0;
double RawClock() { return s_RawNow; }

class TimeSinceStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_RawNow = 1000.0;
        SetTimeSinceStartupRawClock(&RawClock);
    }
    void TearDown() override { SetTimeSinceStartupRawClock(nullptr); }
};
}

TEST(TimeSinceStartup, MonotonicClockNeverRunsBack)
{
    double previous = GetTimeSinceStartup();
    for (int i = 0; i < 10000; ++i)
    {
        double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST_F(TimeSinceStartupTest, CountsFromTheFirstReading)
{
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 0.0);
    s_RawNow += 2.5;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 2.5);
}

// A raw clock set back by 10 seconds (twice): the clock repeats its last value
// and then grows from it.
TEST_F(TimeSinceStartupTest, BackwardJumpContinuesFromTheLastValue)
{
    s_RawNow += 5.0;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 5.0);
    for (int jump = 0; jump < 2; ++jump)
    {
        double before = GetTimeSinceStartup();
        s_RawNow -= 10.0;
        EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), before);
        s_RawNow += 0.25;
        EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), before + 0.25);
    }
}

// Less than a second back is not a jump: the value is passed on.
TEST_F(TimeSinceStartupTest, SmallBackwardStepIsKept)
{
    s_RawNow += 3.0;
    GetTimeSinceStartup();
    s_RawNow -= 0.5;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 2.5);
}
