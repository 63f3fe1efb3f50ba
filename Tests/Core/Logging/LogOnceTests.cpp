/*
 * Checks that a repeated message is logged once, keyed by its text and both numbers, until the
 * remembered set is cleared. The fixture runs the start-up initialisers once for the suite, then
 * clears the set around each test so that no message carries over. LogCapture holds what came out.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class LogOnceTest : public ::testing::Test
{
protected:
    // The remembered set is a start-up singleton, made as the player's start-up does.
    static void SetUpTestSuite() { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void SetUp() override { ClearRepeatingLogMessageState(); }
    void TearDown() override { ClearRepeatingLogMessageState(); }
};

TEST_F(LogOnceTest, SameTripleLogsOnceUntilCleared)
{
    LogCapture log;
    LogRepeatingStringWithFlags("shader missing", 0x200, 10);
    LogRepeatingStringWithFlags("shader missing", 0x200, 10);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
    EXPECT_EQ(log.Entries()[0].message, "shader missing");

    // Any part of the triple that differs makes a new message.
    LogRepeatingStringWithFlags("shader missing", 0x200, 12);
    LogRepeatingStringWithFlags("shader missing", 1, 10);
    LogRepeatingStringWithFlags("shader missing!", 0x200, 10);
    // One entry from the repeated pair plus one for each of the three changed triples: 1 + 3 = 4.
    EXPECT_EQ(log.Entries().size(), 4u);

    ClearRepeatingLogMessageState();
    LogRepeatingStringWithFlags("shader missing", 0x200, 10);
    EXPECT_EQ(log.Entries().size(), 5u);
}

TEST_F(LogOnceTest, PrintsWithoutFileOrLine)
{
    LogCapture log;
    LogRepeatingStringWithFlags("once", 4, 0);
    // With no file name, two spaces stay between "Filename:" and "Line:".
    EXPECT_EQ(log.Console(), "once (Filename:  Line: 0)\n");
}
}
