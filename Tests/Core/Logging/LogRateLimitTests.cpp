/*
 * Drives a rate limiter with made-up times, so the results don't depend on the clock. A call that
 * is let through takes over the count of those held back since the last one, and the logging
 * helpers append that count to the text. The last test calls Admit directly from several threads
 * to check that the count stays exact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Tests/Support/LogCapture.h"

namespace
{
TEST(LogRateLimit, AFloodLogsOncePerIntervalWithTheCountOfWhatWasHeldBack)
{
    LogCapture log;
    LogRateLimiter limiter(1.0);
    // 10,000 refusals within the first second, then one more after it.
    for (int i = 0; i < 10000; ++i)
        LogRateLimited(limiter, 100.0 + i * 0.00005, "no free events for message", "", 0, kLog);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "no free events for message");
    EXPECT_EQ(log.Entries()[0].type, LogType_Log);

    // The loop held back 9,999 calls, the last at 100.49995; this one makes the 10,000 reported
    // below.
    LogRateLimited(limiter, 100.9999, "no free events for message", "", 0, kLog);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Exactly one interval after the entry at 100.0: the boundary itself is let through.
    LogRateLimited(limiter, 101.0, "no free events for message", "", 0, kLog);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message,
              "no free events for message (10000 more like it were not logged; this message is logged at most once every 1 s)");

    // A quiet spell leaves nothing to report: the next one goes out as it is.
    LogRateLimited(limiter, 105.0, "no free events for message", "", 0, kLog);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[2].message, "no free events for message");
}

TEST(LogRateLimit, ConsoleLinesKeepTheirLineEndLast)
{
    EXPECT_EQ(RateLimitedText("Error: insufficient buffers\n", 0, 1.0), "Error: insufficient buffers\n");
    // The note goes in before the final newline, so the console line still ends with it.
    EXPECT_EQ(RateLimitedText("Error: insufficient buffers\n", 3, 0.5),
              "Error: insufficient buffers (3 more like it were not logged; this message is logged at most once every 0.5 s)\n");
    LogCapture log;
    LogRateLimiter limiter(1.0);
    PrintConsoleRateLimited(limiter, 0.0, "Error: insufficient buffers\n");
    PrintConsoleRateLimited(limiter, 0.5, "Error: insufficient buffers\n");
    EXPECT_EQ(log.Console(), "Error: insufficient buffers\n");
}

TEST(LogRateLimit, ThreadsThatComeAtOnceLogOnceAndCountTheRest)
{
    // The threads all pass the time 1.0, so with this interval a second admission could come only
    // from a race.
    LogRateLimiter limiter(1000.0);
    std::atomic<int> admitted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                uint32_t suppressed = 0;
                if (limiter.Admit(1.0, suppressed))
                    ++admitted;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(admitted.load(), 1);
    uint32_t suppressed = 0;
    ASSERT_TRUE(limiter.Admit(1001.0, suppressed));
    // 4 threads x 5,000 calls = 20,000, less the one admitted. The call at 1001.0 reports the rest
    // and is not counted itself.
    EXPECT_EQ(suppressed, 19999u);
}
}  // namespace
