/*
 * Feeds argument lists to SetupArgv and checks the option lookups, the flags derived from them,
 * the stack trace setting and the batch mode failure path. The parsed arguments are global state
 * that the next SetupArgv call replaces, so the tests set their own list first, and several clear
 * it afterwards. The failure path ends the process and therefore runs as a death test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// "-x" is followed directly by another option and so has no values. The log file option appears
// twice in different case; lookups answer from the first one, so "second" is not returned.
const char* const kArguments[] = {"player", "-BatchMode", "-logFile", "out.txt", "extra", "-x", "-LOGFILE", "second"};

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { SetupArgv(8, kArguments); }
    void TearDown() override { SetupArgv(0, nullptr); }
};
}

TEST_F(CommandLineTest, OptionNamesIgnoreCaseAndValuesRunToTheNextOption)
{
    EXPECT_TRUE(HasARGV("batchmode"));
    EXPECT_TRUE(HasARGV("BATCHMODE"));
    EXPECT_FALSE(HasARGV("batch"));
    EXPECT_FALSE(HasARGV("player"));  // no "-"
    EXPECT_EQ(GetValuesForARGV("logfile"), (std::vector<std::string>{"out.txt", "extra"}));
    EXPECT_EQ(GetFirstValueForARGV("logfile"), "out.txt");
    EXPECT_TRUE(GetValuesForARGV("x").empty());
    EXPECT_EQ(GetFirstValueForARGV("screen-width"), "");
    // Eight arguments less the program name.
    EXPECT_EQ(GetAllArguments().size(), 7u);
    EXPECT_EQ(GetAllArguments().front(), "-BatchMode");
}

TEST_F(CommandLineTest, FlagsAreReadOnceAtSetup)
{
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
    EXPECT_FALSE(IsRunningUnitTests());

    const char* const automated[] = {"player", "-automated", "-runUnitTests"};
    SetupArgv(3, automated);
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
    EXPECT_TRUE(IsRunningUnitTests());

    const char* const plain[] = {"player"};
    SetupArgv(1, plain);
    EXPECT_TRUE(IsHumanControllingUs());
    // The setter takes effect without a new SetupArgv call, and IsHumanControllingUs follows it.
    SetIsBatchmode(true);
    EXPECT_FALSE(IsHumanControllingUs());
}

TEST(CommandLine, StackTraceValuesAreCaseSensitive)
{
    // The mode is global, so it is put back after the loop for the tests that follow.
    const StackTraceLogType previous = GetStackTraceLogType();
    struct Case
    {
        const char* value;
        // The numeric StackTraceLogType, or -1 for a value that is not recognised; -1 is also the
        // answer when the option is absent.
        int expected;
    } cases[] = {{"None", 0}, {"ScriptOnly", 1}, {"Full", 2}, {"full", -1}, {"FULL", -1}, {"Everything", -1}};
    for (const Case& c : cases)
    {
        // Every case starts from the same mode, so a change by an unknown value would show.
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        const char* const arguments[] = {"player", "-stacktracelogtype", c.value};
        SetupArgv(3, arguments);
        EXPECT_EQ(GetStackTraceLogTypeFromCommandLine(), c.expected) << c.value;
        // An unknown value leaves the mode unchanged.
        EXPECT_EQ(GetStackTraceLogType(), c.expected >= 0 ? (StackTraceLogType)c.expected : kStackTraceLogScriptOnly) << c.value;
    }
    SetStackTraceLogType(previous);
    const char* const none[] = {"player"};
    SetupArgv(1, none);
    EXPECT_EQ(GetStackTraceLogTypeFromCommandLine(), -1);
}

TEST(CommandLine, RelaunchArgumentsAreStored)
{
    EXPECT_TRUE(GetRelaunchApplicationArguments().empty());
    SetRelaunchApplicationArguments({"-screen-width", "640"});
    EXPECT_EQ(GetRelaunchApplicationArguments(), (std::vector<std::string>{"-screen-width", "640"}));
    SetRelaunchApplicationArguments({});
}

TEST(CommandLine, BatchModeErrorOutsideBatchModeOnlyLogs)
{
    const char* const plain[] = {"player"};
    SetupArgv(1, plain);
    LogCapture log;
    CheckBatchModeErrorString("");
    EXPECT_TRUE(log.Errors().empty());
    CheckBatchModeErrorString("the build failed");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("the build failed"));
    SetupArgv(0, nullptr);
}

namespace
{
void FailInBatchMode()
{
    static const char* const batch[] = {"player", "-batchmode"};
    SetupArgv(2, batch);
    dup2(2, 1);  // the message goes to standard output; the death test reads standard error
    CheckBatchModeErrorString("the build failed");
}
}

TEST(CommandLineDeathTest, BatchModeErrorExitsWithStatusOne)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so neither the exit nor its argument list and
    // redirected output reach this one.
    EXPECT_EXIT(FailInBatchMode(), ::testing::ExitedWithCode(1), "Aborting batchmode due to failure:\nthe build failed");
}
