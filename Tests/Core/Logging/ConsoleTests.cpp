// The console file, standard-stream redirection and the debugger test, run in a
// child process (ConsoleTestHelper) so the test runner's own output stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Runtime/Core/Logging/Console.h"
#include "Tests/Core/Logging/ChildProcess.h"
#include "Tests/Support/LogCapture.h"

#ifndef VEZOD_CONSOLE_TEST_HELPER
#error "the build names the console test helper"
#endif

namespace
{
// Each test owns one temporary folder for the child's report, its user folders and its logs, so
// the checks for a file's presence or absence can't be upset by what another test wrote.
class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test builds
        // paths such as "/state" from an empty folder name.
        ASSERT_FALSE(m_Folder.empty());
        m_Report = m_Folder + "/report.txt";
    }

    void TearDown() override { RemoveFolder(m_Folder); }

    // A user folder inside the test's own folder; extra entries are appended.
    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const
    {
        // Both variables are set, and the tests that read DefaultLogPath() expect XDG_STATE_HOME
        // to win over HOME. RunChild hands over little beyond these entries, so PATH is absent
        // unless a test adds it.
        std::vector<std::string> environment = {"HOME=" + m_Folder + "/home", "XDG_STATE_HOME=" + m_Folder + "/state"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    ChildResult Run(const std::string& scenario, const std::vector<std::string>& environment,
                    std::vector<std::string> extra = {}, bool traced = false) const
    {
        // The order is what the helper's main expects: scenario, then report file. For
        // "command-line" and "fatal" the helper passes argv + 2 on, so the report path stands
        // where a program name would be and the first entry of extra is read as the first engine
        // option.
        std::vector<std::string> arguments = {VEZOD_CONSOLE_TEST_HELPER, scenario, m_Report};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunChild(arguments, environment, traced);
    }

    // Holds only for a child started with Environment(); tests that build their own list of
    // variables spell out the path they expect.
    std::string DefaultLogPath() const { return m_Folder + "/state/Vezod/Player.log"; }
    // The helper turns buffering off for its report, so the text written so far can be read here
    // even when the scenario ended early.
    std::string Report() const { return ReadWholeFile(m_Report); }

    std::string m_Folder;
    std::string m_Report;
};

TEST_F(ConsoleTest, EachModePrintsItsExactLineIntoTheDefaultFile)
{
    ChildResult child = Run("modes", Environment());
    ASSERT_TRUE(child.exited);
    // Codes 100 to 102 mean that no scenario ran: too few arguments, a report that could not be
    // opened, or an unknown scenario name.
    ASSERT_EQ(child.exitCode, 0);

    // A message without a line feed keeps its position on the same line. One with a line feed gets
    // the position on a line of its own, followed by an empty line. "Error: n" appears only for a
    // non-zero number: 42 is printed, 0 is left out. An empty file name leaves two spaces after
    // "Filename:".
    const char* expected =
        "an error (Filename: Errors.cpp Line: 11)\n"
        "an assert (Filename: Asserts.cpp Line: 12)\n"
        "a log (Filename: Logs.cpp Line: 13)\n"
        "a warning (Filename: Warnings.cpp Line: 14)\n"
        "numbered (Error: 42 Filename: Numbered.cpp Line: 15)\n"
        "first\nsecond \n(Filename: Lines.cpp Line: 16)\n\n"
        "first\nsecond \n(Error: 7 Filename: Lines.cpp Line: 17)\n\n"
        "an exception (Filename:  Line: 0)\n"
        "error as log (Filename: Mixed.cpp Line: 18)\n"
        "plain 5\n"
        "raw stdout\n"
        "raw stderr\n"
        "after raw (Filename: After.cpp Line: 19)\n";
    // The place of the raw lines rests on the helper's fflush after its printf; text still held in
    // the stdout buffer would reach the file after the lines logged later.
    EXPECT_EQ(ReadWholeFile(DefaultLogPath()), expected);
    // Everything the process printed went into the file.
    EXPECT_EQ(child.standardOutput, "");
    EXPECT_EQ(child.standardError, "");

    // For each message the callback runs before the cleaned handler. The callback gets the bare
    // text, while the cleaned text adds the error number and two line feeds but no file position.
    // "plain 5" and the raw lines are missing because console prints are not log messages. "error
    // as log" (mode 0x804) reaches both as an error.
    const char* report =
        "callback error [an error] trace=0\n"
        "cleaned error [an error\\n\\n]\n"
        "callback assert [an assert] trace=0\n"
        "cleaned assert [an assert\\n\\n]\n"
        "callback log [a log] trace=0\n"
        "cleaned log [a log\\n\\n]\n"
        "callback warning [a warning] trace=0\n"
        "cleaned warning [a warning\\n\\n]\n"
        "callback error [numbered] trace=0\n"
        "cleaned error [numbered (Error: 42)\\n\\n]\n"
        "callback log [first\nsecond] trace=0\n"
        "cleaned log [first\\nsecond\\n\\n]\n"
        "callback error [first\nsecond] trace=0\n"
        "cleaned error [first\\nsecond (Error: 7)\\n\\n]\n"
        "callback exception [an exception] trace=0\n"
        "cleaned exception [an exception\\n\\n]\n"
        "callback error [error as log] trace=0\n"
        "cleaned error [error as log\\n\\n]\n"
        "callback log [after raw] trace=0\n"
        "cleaned log [after raw\\n\\n]\n";
    EXPECT_EQ(Report(), std::string(report) + "path " + DefaultLogPath() + "\n");
}

TEST_F(ConsoleTest, EnvironmentVariableNamesTheFile)
{
    std::string custom = m_Folder + "/custom.log";
    ChildResult child = Run("modes", Environment({"VEZOD_LOG_FILE=" + custom}));
    ASSERT_EQ(child.exitCode, 0);
    std::string text = ReadWholeFile(custom);
    // rfind with position 0 can match only at the start, so this means "begins with" and does not
    // search the rest of the text.
    EXPECT_EQ(text.rfind("an error (Filename: Errors.cpp Line: 11)\n", 0), 0u) << text;
    // The user log folder is still created; the default file is not.
    EXPECT_TRUE(FileExists(m_Folder + "/state/Vezod"));
    EXPECT_FALSE(FileExists(DefaultLogPath()));
}

TEST_F(ConsoleTest, HomeGivesTheFolderWithoutXdgStateHome)
{
    // With XDG_STATE_HOME left out, the log goes below .local/state in HOME. Nothing here creates
    // that home folder, so the child has to create each missing level itself.
    ChildResult child = Run("modes", {"HOME=" + m_Folder + "/home"});
    ASSERT_EQ(child.exitCode, 0);
    std::string text = ReadWholeFile(m_Folder + "/home/.local/state/Vezod/Player.log");
    EXPECT_NE(text.find("after raw (Filename: After.cpp Line: 19)\n"), std::string::npos);
}

TEST_F(ConsoleTest, FileIsChosenAtTheFirstPrintAfterTheSettingsExist)
{
    ChildResult child = Run("settings-later", Environment());
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardOutput, "before settings\n");
    // The exact match shows that the earlier line is not copied into the file once it is chosen.
    // The helper flushes after its first print; text still buffered when standard output is
    // redirected would end up in the file instead.
    EXPECT_EQ(ReadWholeFile(DefaultLogPath()), "after settings\n");
}

TEST_F(ConsoleTest, UsePlayerLogFalseWritesToStandardOutputOnly)
{
    ChildResult child = Run("stdout", Environment());
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardOutput, "to stdout (Filename: Out.cpp Line: 3)\n");
    // Not even the folder may appear, unlike the case where VEZOD_LOG_FILE names the file.
    EXPECT_FALSE(FileExists(m_Folder + "/state/Vezod"));
    EXPECT_EQ(Report(), "path []\n");
}

TEST_F(ConsoleTest, UnopenableFileLosesPrintsWithoutLeakingAndIsRetried)
{
    std::string missing = m_Folder + "/missing";
    // The same folder is passed twice: inside the variable, where its absence makes every open
    // fail, and as an argument, so that the helper can create it after 300 lost prints. Exit code
    // 3 means that creating it failed.
    ChildResult child = Run("unopenable", Environment({"VEZOD_LOG_FILE=" + missing + "/Player.log"}), {missing});
    ASSERT_TRUE(child.exited);
    // 2: every failed attempt left a descriptor behind.
    EXPECT_EQ(child.exitCode, 0) << Report();
    // Lost prints do not fall back to standard output once a path was chosen.
    EXPECT_EQ(child.standardOutput, "");
    // Only the print made after the folder appeared is there; the 300 earlier ones were dropped,
    // not queued.
    EXPECT_EQ(ReadWholeFile(missing + "/Player.log"), "kept (Filename: Kept.cpp Line: 1)\n");
}

TEST_F(ConsoleTest, NoUserFolderPrintsNothing)
{
    // Neither HOME nor XDG_STATE_HOME is given. The helper returns 0 only if OpenConsole() gives
    // null, so the exit code covers the stream and the report covers the path.
    ChildResult child = Run("nohome", {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardOutput, "");
    EXPECT_EQ(Report(), "path []\n");
}

TEST_F(ConsoleTest, LogFileOptionKeepsEveryStreamInOrderAndResetRestoresStdout)
{
    std::string logFile = m_Folder + "/cmd.log";
    std::string cleaned = m_Folder + "/cleaned.log";
    // The capital F is deliberate input: this spelling has to work as well as the "-logfile" used
    // in the tests below.
    ChildResult child = Run("command-line", Environment(), {"-logFile", logFile, "-cleanedLogFile", cleaned});
    ASSERT_EQ(child.exitCode, 0);
    // Standard output and standard error share the console stream's offset: no
    // line overwrites another.
    EXPECT_EQ(ReadWholeFile(logFile),
              "console one\n"
              "raw stdout\n"
              "raw write\n"
              "raw stderr\n"
              "logged (Error: 3 Filename: Cmd.cpp Line: 4)\n"
              "console two\n");
    // Only the DebugStringToFile message belongs here; console prints and raw writes stay out.
    EXPECT_EQ(ReadWholeFile(cleaned), "logged (Error: 3)\n\n");
    // ResetStdout gives back the process's own standard output but does not move the console:
    // "console two", printed after it, is still expected in the log file above.
    EXPECT_EQ(child.standardOutput, "back on stdout\n");
    // 0 is the value without a -stackTraceLogType option; "Full" gives 2 in a later test.
    EXPECT_EQ(Report(), "stacktrace 0\n");
    // The option replaces the default file.
    EXPECT_FALSE(FileExists(DefaultLogPath()));
}

TEST_F(ConsoleTest, EmptyLogFileOptionMakesStandardOutputTheConsole)
{
    // The word after "-logfile" is another option, so it must not be taken as the file name; the
    // option then counts as given without a value.
    ChildResult child = Run("command-line", Environment(), {"-logfile", "-stackTraceLogType", "None"});
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardOutput,
              "console one\nraw stdout\nraw write\nlogged (Error: 3 Filename: Cmd.cpp Line: 4)\nback on stdout\nconsole two\n");
    // With no log file, standard error is not redirected and keeps its own line apart from the
    // console text.
    EXPECT_EQ(child.standardError, "raw stderr\n");
}

// A "-logfile" path that cannot be opened: the log goes to standard output,
// and standard error says so (a silent fall-back leaves the user looking for
// a file that was never written).
TEST_F(ConsoleTest, AnUnusableLogFileOptionSaysSoOnStandardError)
{
    // The parent folder is missing, so opening fails with the system's "No such file or
    // directory", which the expected notice quotes. The notice comes first because the options are
    // handled before the scenario prints.
    const std::string path = m_Folder + "/no-such-folder/player.log";
    ChildResult child = Run("command-line", Environment(), {"-logfile", path});
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardError, "Could not open the log file '" + path +
                                       "': No such file or directory. The log goes to standard output.\nraw stderr\n");
    EXPECT_EQ(child.standardOutput,
              "console one\nraw stdout\nraw write\nlogged (Error: 3 Filename: Cmd.cpp Line: 4)\nback on stdout\nconsole two\n");
    EXPECT_FALSE(FileExists(path));
    // The failed option does not bring the default file back either.
    EXPECT_FALSE(FileExists(DefaultLogPath()));
}

// Messages that end the process reach the standard error it was started with
// as well as the log: with the log in a file (standard error redirected into
// it) and with the log on standard output.
TEST_F(ConsoleTest, FatalMessagesGoToStandardErrorAsWellAsTheLog)
{
    const std::string logFile = m_Folder + "/fatal.log";
    ChildResult inFile = Run("fatal", Environment(), {"-logfile", logFile});
    ASSERT_EQ(inFile.exitCode, 0);
    // Exactly one copy may be in the log. Standard error points into this file by now, so writing
    // to the redirected stream as well as to the console would show the line twice; the second
    // copy has to go to the stream the process started with.
    EXPECT_EQ(ReadWholeFile(logFile), "console line\nfatal line\n");
    EXPECT_EQ(inFile.standardError, "fatal line\n");
    EXPECT_EQ(inFile.standardOutput, "");

    ChildResult onStdout = Run("fatal", Environment(), {"-logfile"});
    ASSERT_EQ(onStdout.exitCode, 0);
    EXPECT_EQ(onStdout.standardOutput, "console line\nfatal line\n");
    EXPECT_EQ(onStdout.standardError, "fatal line\n");
}

TEST_F(ConsoleTest, FullStackTracesUseTheSeveralLinesFormat)
{
    std::string logFile = m_Folder + "/full.log";
    std::string cleaned = m_Folder + "/cleaned.log";
    ChildResult child = Run("command-line", Environment(),
                            {"-logfile", logFile, "-cleanedLogFile", cleaned, "-stackTraceLogType", "Full"});
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(Report(), "stacktrace 2\n");

    std::string text = ReadWholeFile(logFile);
    // The trace is what lies between the message line and the position line. "logged\n" is 7
    // characters long: after the four lines printed before it, 12 + 11 + 10 + 11 = 44 characters,
    // the message begins at 44 and the trace at 51.
    size_t begin = text.find("logged\n");
    size_t end = text.find(" \n(Error: 3 Filename: Cmd.cpp Line: 4)\n\n");
    ASSERT_NE(begin, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    std::string trace = text.substr(begin + 7, end - begin - 7);
    // The frames are named through the dynamic symbol table.
    EXPECT_NE(trace.find("DebugStringToFile"), std::string::npos) << trace;
    // The " + " ties the match to a frame that has both a name and an offset, not to the word
    // "main" somewhere in a path.
    EXPECT_NE(trace.find("main + "), std::string::npos) << trace;
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 3) << trace;
    // Stack traces never reach the cleaned log.
    EXPECT_EQ(ReadWholeFile(cleaned), "logged (Error: 3)\n\n");
}

TEST_F(ConsoleTest, ViewerGetsThePathAsOneArgumentWithoutAShell)
{
    // A folder name a shell would split and expand.
    std::string state = m_Folder + "/state $(touch " + m_Folder + "/expanded); x";
    std::string bin = m_Folder + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::string viewer = bin + "/xdg-open";
    FILE* script = fopen(viewer.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The script writes its argument count and its first argument, one per line; the shell's
    // printf repeats the format for each value. Both are quoted, so the script itself does not
    // split the path.
    fputs("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$VIEWER_REPORT\"\n", script);
    fclose(script);
    // A file made with fopen has no execute permission, and without it the script could not be
    // started by name.
    ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);

    std::string viewerReport = m_Folder + "/viewer.txt";
    // VIEWER_REPORT reaches the script only by being inherited: from this list to the helper, and
    // from the helper to the viewer.
    ChildResult child = Run("viewer", {"XDG_STATE_HOME=" + state, "PATH=" + bin + ":/usr/bin:/bin", "VIEWER_REPORT=" + viewerReport});
    ASSERT_EQ(child.exitCode, 0);
    std::string path = state + "/Vezod/Player.log";
    EXPECT_EQ(ReadWholeFile(path), "shown\n");
    // The count shows that the path was not split at its spaces, and the second line that it
    // arrived unchanged. A shell on the way would also have run the touch command, which the next
    // check looks for.
    EXPECT_EQ(ReadWholeFile(viewerReport), "1\n" + path + "\n");
    EXPECT_FALSE(FileExists(m_Folder + "/expanded"));
}

TEST_F(ConsoleTest, DebuggerIsDetectedThroughTheTracer)
{
    ChildResult plain = Run("debugger", Environment());
    ASSERT_TRUE(plain.exited);
    // The scenario answers 11 for no debugger and 10 for a debugger, so neither a plain 0 nor one
    // of the helper's start-up codes can pass for an answer.
    EXPECT_EQ(plain.exitCode, 11);
    ChildResult traced = Run("debugger", Environment(), {}, true);
    ASSERT_TRUE(traced.exited);
    EXPECT_EQ(traced.exitCode, 10);
}

// Splits at each line feed and drops text after the last one: "a\n\nb" gives "a" and "". Empty
// lines are kept, so the tests below notice an empty line that should not have been printed.
std::vector<std::string> LinesPrinted(const std::string& console)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = console.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(console.substr(start, end - start));
    return lines;
}

TEST(ConsoleLineByLine, LongLinesAreCutAtTheMaximum)
{
    LogCapture log;
    // Without a given maximum a line is cut after 1023 characters: 2500 = 1023 + 1023 + 454.
    DebugTextLineByLine(std::string(2500, 'a').c_str());
    std::vector<std::string> lines = LinesPrinted(log.Console());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 1023u);
    EXPECT_EQ(lines[1].size(), 1023u);
    EXPECT_EQ(lines[2].size(), 454u);
}

TEST(ConsoleLineByLine, BreakRunsAreSkipped)
{
    // A run of \r and \n in any mix counts as one break, and breaks at the start print nothing. In
    // "ab\ncd" with a maximum of 2 the cut falls right before the break, and no empty line may
    // come between the two.
    const struct
    {
        const char* text;
        int maximum;
        std::vector<std::string> lines;
    } cases[] = {
        {"\r\n\nfirst\r\n\r\nsecond\n", -1, {"first", "second"}},
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"ab\ncd", 2, {"ab", "cd"}},
        {"\n\r", -1, {}},
        {"xyz", 0, {"xyz"}},  // a maximum of 0 would print empty lines forever
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        DebugTextLineByLine(c.text, c.maximum);
        EXPECT_EQ(LinesPrinted(log.Console()), c.lines) << c.text;
    }
}

TEST(ConsoleEnvironment, EmptyAndUnsetVariablesAreEmpty)
{
    setenv("VEZOD_TEST_SET", "value", 1);
    setenv("VEZOD_TEST_EMPTY", "", 1);
    unsetenv("VEZOD_TEST_UNSET");
    // A variable set to "" and one not set give the same result, so callers of GetStringFromEnv
    // cannot tell them apart.
    EXPECT_EQ(GetStringFromEnv("VEZOD_TEST_SET"), "value");
    EXPECT_EQ(GetStringFromEnv("VEZOD_TEST_EMPTY"), "");
    EXPECT_EQ(GetStringFromEnv("VEZOD_TEST_UNSET"), "");
    // The environment belongs to the whole test process, so the variables are taken out again for
    // the tests that follow.
    unsetenv("VEZOD_TEST_SET");
    unsetenv("VEZOD_TEST_EMPTY");
}
}
