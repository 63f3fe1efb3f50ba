#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Timebase.h"

namespace
{
// Puts the system's ratio back after a test replaced it.
class TimebaseFixture : public ::testing::Test
{
protected:
    void SetUp() override { GetAbsoluteTimebase(m_Numerator, m_Denominator); }
    void TearDown() override { SetAbsoluteTimebase(m_Numerator, m_Denominator); }

    uint32_t m_Numerator = 1;
    uint32_t m_Denominator = 1;
};
}

TEST_F(TimebaseFixture, SystemClockCountsNanoseconds)
{
    EXPECT_EQ(1u, m_Numerator);
    EXPECT_EQ(1u, m_Denominator);
    uint64_t start = GetAbsoluteTime();
    Thread::Sleep(0.01);
    uint64_t elapsed = GetProfileTime(SubtractAbsoluteTimeClamp(GetAbsoluteTime(), start));
    EXPECT_GE(elapsed, 10000000u);
    EXPECT_LT(elapsed, 5000000000u);
}

TEST_F(TimebaseFixture, ConversionsFollowTheRatio)
{
    SetAbsoluteTimebase(125, 3);
    EXPECT_EQ(125u, GetProfileTime(3));
    EXPECT_EQ(3u, ProfileTimeToAbsoluteTime(125));
    EXPECT_EQ(41u, GetProfileTime(1));  // truncated
    // A product beyond 64 bits still converts exactly.
    EXPECT_EQ(12500000000000000000u, GetProfileTime(300000000000000000u));
    // 3,000 ticks are 125,000 ns; half of that is 62,500 ns, 1,500 ticks.
    EXPECT_EQ(1500u, DivideAbsoluteTime(3000, 2));
    EXPECT_EQ(0u, DivideAbsoluteTime(3000, 0));

    // A ratio with a zero part would divide by zero: it is ignored.
    SetAbsoluteTimebase(0, 3);
    EXPECT_EQ(125u, GetProfileTime(3));
}

TEST(Timebase, SubtractAbsoluteTimeClampNeverWrapsBelowZero)
{
    struct Case
    {
        uint64_t a;
        uint64_t b;
        uint64_t expected;
    };
    const Case cases[] = {
        {5, 7, 0},
        {7, 5, 2},
        {5, 5, 0},
        {UINT64_MAX, 0, UINT64_MAX},
        {0, UINT64_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SubtractAbsoluteTimeClamp(c.a, c.b)) << c.a << " - " << c.b;
}
