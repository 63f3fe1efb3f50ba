// The sound manager's watchdog ends the process with exit code 1 once a guarded
// loop has run for more than 15 seconds, naming the loop's place; a loop that
// finishes in time is left alone. The clock is a test clock, so no test waits 15 s.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Audio/sound/SoundTypes.h"

namespace
{
double s_TestNow = 0.0;
double TestNow() { return s_TestNow; }

// A loop that never finishes by itself, each pass one second of the test clock.
[[noreturn]] void RunStuckLoop()
{
    // The console line goes to standard output; the death test reads standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    SetTimeSinceStartupRawClock(&TestNow);
    SoundManagerWatchDog watchdog;
    for (;;)
    {
        s_TestNow += 1.0;
        watchdog.Update("Runtime/Audio/sound/SoundManager", 1234);
    }
}

TEST(SoundManagerWatchDogDeathTest, AStuckLoopEndsTheProcessAfterFifteenSeconds)
{
    std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(RunStuckLoop(), ::testing::ExitedWithCode(1), "Stuck in loop at Runtime/Audio/sound/SoundManager line 1234");
    ::testing::FLAGS_gtest_death_test_style = style;
}

TEST(SoundManagerWatchDog, ALoopOfFifteenSecondsIsLeftAlone)
{
    SetTimeSinceStartupRawClock(&TestNow);
    s_TestNow = 100.0;
    SoundManagerWatchDog watchdog;
    s_TestNow += 15.0;
    watchdog.Update("here", 1);  // exactly 15 s: not more than the limit
    SetTimeSinceStartupRawClock(nullptr);
    SUCCEED();
}
}
