/*
 * Sends messages through the logging functions and compares what each kind of receiver gets: the
 * console printer, the cleaned-log handlers, the script callback and the hooks. The handlers are
 * plain functions, so the fixture records into static vectors that are emptied before each test.
 * Handlers and hooks are registered for the whole process; the fixture takes its own away
 * afterwards, and a test that adds other cleaned-log handlers must remove them itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
struct Record
{
    LogType type;
    std::string text;
};

// The first vsnprintf only measures and uses up its argument list, hence the copy. The second may
// write size() + 1 characters because the string has room for the final zero: "%s-%d" with
// "direct" and 3 measures 8 and writes 9. A failed measurement (negative length) gives an empty
// text.
std::string FormatAll(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? length : 0, '\0');
    vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

// The texts are copied into strings, so a record stays readable after the log call that passed the
// pointers has returned.
struct HookCall
{
    std::string message;
    int errorNum;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int identifier;
};

// Records what the console printer and the cleaned-log handlers receive; the
// entry handler answers false, so nothing reaches the real console.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The vectors are static and still hold the records of the test before.
        Clear();
        SetLogEntryHandler(OnPrint);
        AddCleanLogEntryHandler(OnCleaned);
    }

    // Clears every hook a test may have set, whether it did or not. The stack trace type must go
    // back to none as well, because most tests compare exact text and a trace would change it.
    void TearDown() override
    {
        SetLogEntryHandler(nullptr);
        RemoveCleanLogEntryHandler(OnCleaned);
        RegisterLogCallback(nullptr, false);
        RegisterLogPreprocessor(nullptr);
        RegisterLogToConsole(nullptr);
        RegisterRemoveImportErrorFromConsole(nullptr);
        RegisterShowErrorWithMode(nullptr);
        SetStackTraceLogType(kStackTraceLogNone);
    }

    // Static because the log takes a plain function pointer. The lock is needed since some tests
    // log from other threads.
    static bool OnPrint(LogType type, const char* format, va_list args)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Printed.push_back({type, FormatAll(format, args)});
        return false;
    }

    static bool OnCleaned(LogType type, const char* format, va_list args)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Cleaned.push_back({type, FormatAll(format, args)});
        return true;
    }

    // Message and trace are joined with "|", so an empty trace shows as "worker|".
    static void OnCallback(const char* message, const char* stackTrace, LogType type)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Callbacks.push_back({type, std::string(message) + "|" + stackTrace});
    }

    // Takes no lock, so tests that register it log from the main thread alone.
    static void OnHook(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                       int identifier, LogEntryCallback)
    {
        s_Hooks.push_back({message, errorNum, file, line, mode, instanceID, identifier});
    }

    static void Clear()
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Printed.clear();
        s_Cleaned.clear();
        s_Callbacks.clear();
        s_Hooks.clear();
    }

    // Guards the records while handlers run. Most tests read them without it, which works because
    // the log call has returned or the logging thread has been joined by then.
    static std::mutex s_Lock;
    static std::vector<Record> s_Printed;
    static std::vector<Record> s_Cleaned;
    static std::vector<Record> s_Callbacks;
    static std::vector<HookCall> s_Hooks;
};

std::mutex LogAssertTest::s_Lock;
std::vector<Record> LogAssertTest::s_Printed;
std::vector<Record> LogAssertTest::s_Cleaned;
std::vector<Record> LogAssertTest::s_Callbacks;
std::vector<HookCall> LogAssertTest::s_Hooks;

// One mode value is classified twice, once for the callbacks and cleaned log and once for the
// console printer, and the two results may differ.
struct ModeCase
{
    int mode;
    LogType callbackType;
    LogType printerType;
};

TEST_F(LogAssertTest, BothClassificationsOfEveryModeInUse)
{
    // In the console column bit 4 wins over the error bits beside it: 0x804 is 0x800 + 4 and
    // 0x20104 contains 4, so both print as a log line while the callbacks see an error and an
    // exception. Modes without a bit the console knows, such as 0, 0x1000 and 0x20000, print as
    // errors.
    const ModeCase cases[] = {
        {1, LogType_Error, LogType_Error},
        {2, LogType_Assert, LogType_Assert},
        {4, LogType_Log, LogType_Log},
        {0x200, LogType_Warning, LogType_Warning},
        {0x11, LogType_Error, LogType_Error},
        {0x8011, LogType_Error, LogType_Error},
        {0x40001, LogType_Error, LogType_Error},
        {0x804, LogType_Error, LogType_Log},       // error for the callbacks, a log line on the console
        {0x44, LogType_Error, LogType_Log},
        {0x40200, LogType_Warning, LogType_Warning},
        {0x4400, LogType_Log, LogType_Log},
        {0x4200, LogType_Warning, LogType_Warning},
        {0x4100, LogType_Error, LogType_Error},
        {0x204000, LogType_Assert, LogType_Assert},
        {0x20000, LogType_Exception, LogType_Error},  // an exception prints as an error line
        {0x20104, LogType_Exception, LogType_Log},
        {0, LogType_Log, LogType_Error},
        {0x1000, LogType_Warning, LogType_Error},
    };
    RegisterLogCallback(OnCallback, false);
    for (const ModeCase& c : cases)
    {
        // Each case starts from empty records, so the size checks below also show that every
        // receiver is called exactly once per message.
        Clear();
        DebugStringToFile("m", 0, "f.cpp", 1, c.mode);
        ASSERT_EQ(s_Printed.size(), 1u);
        ASSERT_EQ(s_Cleaned.size(), 1u);
        ASSERT_EQ(s_Callbacks.size(), 1u);
        EXPECT_EQ(s_Cleaned[0].type, c.callbackType) << std::hex << c.mode;
        EXPECT_EQ(s_Callbacks[0].type, c.callbackType) << std::hex << c.mode;
        EXPECT_EQ(s_Printed[0].type, c.printerType) << std::hex << c.mode;
        // The two functions must agree with what DebugStringToFile really delivered for the same
        // mode.
        EXPECT_EQ(LogTypeFromMode(c.mode), c.callbackType);
        EXPECT_EQ(ConsoleLogTypeFromMode(c.mode), c.printerType);
    }
}

struct FormatCase
{
    const char* message;
    int errorNum;
    const char* console;
    const char* cleaned;
};

TEST_F(LogAssertTest, OneLineAndSeveralLinesFormats)
{
    // A line feed anywhere in the message, even as its last character, selects the several-lines
    // form. The cleaned text does not depend on that: it is the message, "(Error: n)" for any
    // non-zero number including negative ones, and two line feeds.
    const FormatCase cases[] = {
        {"plain", 0, "plain (Filename: File.cpp Line: 12)\n", "plain\n\n"},
        {"numbered", 5, "numbered (Error: 5 Filename: File.cpp Line: 12)\n", "numbered (Error: 5)\n\n"},
        {"two\nlines", 0, "two\nlines \n(Filename: File.cpp Line: 12)\n\n", "two\nlines\n\n"},
        {"two\nlines", -3, "two\nlines \n(Error: -3 Filename: File.cpp Line: 12)\n\n", "two\nlines (Error: -3)\n\n"},
        {"ends with a line feed\n", 0, "ends with a line feed\n \n(Filename: File.cpp Line: 12)\n\n", "ends with a line feed\n\n\n"},
        {"100% sure %s", 0, "100% sure %s (Filename: File.cpp Line: 12)\n", "100% sure %s\n\n"},  // never a format
    };
    for (const FormatCase& c : cases)
    {
        Clear();
        DebugStringToFile(c.message, c.errorNum, "File.cpp", 12, 1);
        ASSERT_EQ(s_Printed.size(), 1u);
        EXPECT_EQ(s_Printed[0].text, c.console);
        ASSERT_EQ(s_Cleaned.size(), 1u);
        EXPECT_EQ(s_Cleaned[0].text, c.cleaned);
    }
}

TEST_F(LogAssertTest, NullMessageAndFileAreEmptyTexts)
{
    DebugStringToFile(nullptr, 0, nullptr, 0, 1);
    ASSERT_EQ(s_Printed.size(), 1u);
    EXPECT_EQ(s_Printed[0].text, " (Filename:  Line: 0)\n");
    // The second entry point, which takes its traces ready made, must accept nulls in the same
    // way.
    DebugStringToFilePostprocessedStacktrace(nullptr, nullptr, nullptr, 0, nullptr, 0, 4);
    EXPECT_EQ(s_Printed.back().text, " (Filename:  Line: 0)\n");
}

TEST_F(LogAssertTest, FullStackTraceGoesToConsoleAndCallbackButNotCleanedLog)
{
    RegisterLogCallback(OnCallback, false);
    SetStackTraceLogType(kStackTraceLogFull);
    DebugStringToFile("traced", 0, "T.cpp", 3, 4);
    SetStackTraceLogType(kStackTraceLogNone);

    ASSERT_EQ(s_Printed.size(), 1u);
    const std::string& console = s_Printed[0].text;
    // The message has no line feed of its own, but an appended trace is enough to select the
    // several-lines form.
    const std::string tail = " \n(Filename: T.cpp Line: 3)\n\n";
    ASSERT_EQ(console.rfind("traced\n", 0), 0u) << console;
    // Keeps the subtraction below from wrapping around when the text is shorter than the expected
    // ending.
    ASSERT_GT(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
    // Cuts off "traced\n", which is 7 characters, at the front and the position lines at the end;
    // what is left is the trace.
    std::string trace = console.substr(7, console.size() - 7 - tail.size());
    // The walk reaches the C library's start code below main.
    EXPECT_NE(trace.find("libc.so"), std::string::npos) << trace;

    ASSERT_EQ(s_Callbacks.size(), 1u);
    // With no preprocessor registered, the callback gets the same trace text as the console.
    EXPECT_EQ(s_Callbacks[0].text, "traced|" + trace);
    EXPECT_EQ(s_Cleaned[0].text, "traced\n\n");
}

TEST_F(LogAssertTest, LongMessagesReachEveryHandlerWhole)
{
    // As long as the memory manager's out-of-memory report can get.
    std::string message(30720, 'm');
    // One line feed near the start selects the several-lines form, so the long text passes through
    // that format.
    message[100] = '\n';
    DebugStringToFile(message.c_str(), 0, "", 980, 0x8011);
    ASSERT_EQ(s_Printed.size(), 1u);
    EXPECT_EQ(s_Printed[0].text, message + " \n(Filename:  Line: 980)\n\n");
    EXPECT_EQ(s_Cleaned[0].text, message + "\n\n");

    // With a stack trace appended the text is assembled in scratch memory.
    SetStackTraceLogType(kStackTraceLogFull);
    DebugStringToFile(message.c_str(), 0, "", 980, 0x8011);
    ASSERT_EQ(s_Printed.size(), 2u);
    // Only the first 30721 characters, the message and its line feed, are compared, because the
    // frames after them depend on the build.
    EXPECT_EQ(s_Printed[1].text.compare(0, message.size() + 1, message + "\n"), 0);
}

// Fills its reference and pointer parameters. The two traces differ so that the test can tell
// which receiver got which, and the file and line replace the ones given by the caller.
void SetsFileAndTraces(const char*, std::string& script, std::string& console, int, std::string& file, int* line, int, int)
{
    script = "script frame";
    console = "console frame";
    file = "Assets/Script.cs";
    *line = 77;
}

TEST_F(LogAssertTest, PreprocessorSuppliesTracesAndSourcePosition)
{
    RegisterLogCallback(OnCallback, false);
    RegisterLogPreprocessor(SetsFileAndTraces);
    RegisterLogToConsole(OnHook);
    DebugStringToFile("from script", 9, "Native.cpp", 5, 0x4100, 1234, 55);

    ASSERT_EQ(s_Printed.size(), 1u);
    // The console gets the console trace, and the position comes from the preprocessor:
    // "Native.cpp" and 5 are gone. The callback gets the script trace as a separate argument, the
    // hook gets it appended to the message, and the cleaned log gets neither.
    EXPECT_EQ(s_Printed[0].text, "from script\nconsole frame \n(Error: 9 Filename: Assets/Script.cs Line: 77)\n\n");
    ASSERT_EQ(s_Callbacks.size(), 1u);
    EXPECT_EQ(s_Callbacks[0].text, "from script|script frame");
    EXPECT_EQ(s_Cleaned[0].text, "from script (Error: 9)\n\n");

    ASSERT_EQ(s_Hooks.size(), 1u);
    const HookCall& hook = s_Hooks[0];
    EXPECT_EQ(hook.message, "from script\nscript frame");
    EXPECT_EQ(hook.errorNum, 9);
    EXPECT_EQ(hook.file, "Assets/Script.cs");
    EXPECT_EQ(hook.line, 77);
    // The hook receives the raw mode bits, not a type worked out from them.
    EXPECT_EQ(hook.mode, 0x4100);
    EXPECT_EQ(hook.instanceID, 1234);
    EXPECT_EQ(hook.identifier, 55);
}

// Without a guard this would never end: "outer" would log "inner of outer", which would log "inner
// of inner of outer", and so on.
void LogsAgain(const char* message, const char*, LogType)
{
    DebugStringToFile((std::string("inner of ") + message).c_str(), 0, "", 0, 1);
}

void HookLogsAgain(const char*, int, const char*, int, int, int, int, LogEntryCallback)
{
    DebugStringToFile("inner of hook", 0, "", 0, 1);
}

TEST_F(LogAssertTest, MessagesLoggedFromInsideTheLogAreDropped)
{
    RegisterLogCallback(LogsAgain, false);
    RegisterLogToConsole(HookLogsAgain);
    DebugStringToFile("outer", 0, "", 0, 1);
    // One record means that both inner messages, from the callback and from the hook, were dropped
    // whole and not put off until later.
    ASSERT_EQ(s_Cleaned.size(), 1u);
    EXPECT_EQ(s_Cleaned[0].text, "outer\n\n");
    EXPECT_EQ(s_Printed.size(), 1u);

    // The guard is released afterwards: the next message logs normally.
    RegisterLogCallback(nullptr, false);
    DebugStringToFile("next", 0, "", 0, 1);
    // The hook is still registered and logs again here, so going from 1 to 2 shows both that
    // "next" got through and that its inner message was dropped.
    EXPECT_EQ(s_Cleaned.size(), 2u);
}

TEST_F(LogAssertTest, ScriptCallbackRunsOffTheMainThreadOnlyWhenThreadSafe)
{
    RegisterLogCallback(OnCallback, false);
    // Joining before the checks makes sure that the worker's records are complete.
    std::thread([] { DebugStringToFile("worker", 0, "", 0, 1); }).join();
    EXPECT_TRUE(s_Callbacks.empty());
    EXPECT_EQ(s_Cleaned.size(), 1u);  // the rest of the log still happens

    // Registering again replaces the earlier setting; the second argument is what allows calls
    // from other threads.
    RegisterLogCallback(OnCallback, true);
    std::thread([] { DebugStringToFile("worker", 0, "", 0, 1); }).join();
    ASSERT_EQ(s_Callbacks.size(), 1u);
    EXPECT_EQ(s_Callbacks[0].text, "worker|");
}

void OtherHook(const char*, int, const char*, int, int, int, int, LogEntryCallback) {}

TEST_F(LogAssertTest, UnregisterLogToConsoleClearsOnlyItsOwnHook)
{
    RegisterLogToConsole(OnHook);
    // The function passed in is compared with the registered one, so taking away a hook that is
    // not set leaves the current one in place.
    UnregisterLogToConsole(OtherHook);
    DebugStringToFile("kept", 0, "", 0, 4);
    EXPECT_EQ(s_Hooks.size(), 1u);
    UnregisterLogToConsole(OnHook);
    DebugStringToFile("gone", 0, "", 0, 4);
    EXPECT_EQ(s_Hooks.size(), 1u);
}

TEST_F(LogAssertTest, AssertionHookLogsTheConditionAsAnAssert)
{
    // The function name, the third argument, does not show up in the logged text; only the
    // condition, file and line do.
    __msl_assertion_failed("index < size", "Vector.h", "operator[]", 40);
    ASSERT_EQ(s_Printed.size(), 1u);
    EXPECT_EQ(s_Printed[0].type, LogType_Assert);
    EXPECT_EQ(s_Printed[0].text, "index < size (Filename: Vector.h Line: 40)\n");
    EXPECT_EQ(s_Cleaned[0].type, LogType_Assert);
}

// printf_console_log takes a va_list, which only a function with variable arguments can build.
void PrintLogList(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_console_log(format, args);
    va_end(args);
}

TEST_F(LogAssertTest, ConsolePrintersPassTheirTypesToTheEntryHandler)
{
    // Plain printf_console counts as debug output, a type of its own, while the printer that takes
    // an argument list logs as LogType_Log.
    printf_console("%s %d", "debug", 1);
    PrintLogList("%s", "log list");
    InternalLogConsole("%s", "log");
    InternalWarningConsole("%s", "warning");
    InternalAssertConsole("%s", "assert");
    InternalErrorConsole("%s", "error");
    const Record expected[] = {{LogType_Debug, "debug 1"}, {LogType_Log, "log list"}, {LogType_Log, "log"},
                               {LogType_Warning, "warning"}, {LogType_Assert, "assert"}, {LogType_Error, "error"}};
    // Has to be a fatal check: the loop below reads six records by index.
    ASSERT_EQ(s_Printed.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(s_Printed[i].type, expected[i].type);
        EXPECT_EQ(s_Printed[i].text, expected[i].text);
    }
    EXPECT_TRUE(s_Cleaned.empty());  // console prints are no log messages
}

bool SecondCleaned(LogType, const char*, va_list)
{
    return true;
}

TEST_F(LogAssertTest, CleanedLogHandlersRemovalAndRelease)
{
    // Removal drops every entry equal to the handler.
    AddCleanLogEntryHandler(OnCleaned);
    // The handler is in the list twice at this point, once from SetUp, so a removal that stopped
    // at the first match would still record the message.
    RemoveCleanLogEntryHandler(OnCleaned);
    DebugStringToFile("after removal", 0, "", 0, 1);
    EXPECT_TRUE(s_Cleaned.empty());

    AddCleanLogEntryHandler(OnCleaned);
    AddCleanLogEntryHandler(SecondCleaned);
    CleanLogHandler(LogType_Warning, "%s-%d", "direct", 3);
    ASSERT_EQ(s_Cleaned.size(), 1u);
    EXPECT_EQ(s_Cleaned[0].text, "direct-3");
    EXPECT_EQ(s_Cleaned[0].type, LogType_Warning);

    // Empties the whole list, so neither handler needs its own removal. The count below stays at 1
    // because "after release" reaches nobody.
    ReleaseLogHandlers();
    DebugStringToFile("after release", 0, "", 0, 1);
    EXPECT_EQ(s_Cleaned.size(), 1u);
    AddCleanLogEntryHandler(OnCleaned);  // what TearDown removes
}

std::atomic<int> s_CountedCalls{0};
bool CountingCleaned(LogType, const char*, va_list)
{
    s_CountedCalls.fetch_add(1);
    return true;
}

TEST_F(LogAssertTest, TheCleanedLogHandlerListGrowsBeyondThirtyTwo)
{
    // With the fixture's handler this makes 41 entries. Adding the same function again is not
    // ignored: 40 entries mean 40 calls for one message.
    const int kHandlers = 40;
    for (int i = 0; i < kHandlers; ++i)
        AddCleanLogEntryHandler(CountingCleaned);
    s_CountedCalls = 0;
    DebugStringToFile("to every handler", 0, "", 0, 1);
    EXPECT_EQ(s_CountedCalls.load(), kHandlers);
    // The fixture's own handler, added first, still runs.
    EXPECT_EQ(s_Cleaned.size(), 1u);
    // One call removes all 40 entries. TearDown removes only OnCleaned, so leaving this out would
    // carry the counting handler into later tests.
    RemoveCleanLogEntryHandler(CountingCleaned);
    s_CountedCalls = 0;
    DebugStringToFile("after removal", 0, "", 0, 1);
    EXPECT_EQ(s_CountedCalls.load(), 0);
}

// A handler that hands work to another thread which logs, and waits for it: the
// other thread's log call must not wait for the handler's log call to end.
std::atomic<bool> s_OtherThreadLogged{false};
// The text comparison picks out only the message "outer". The second thread's message comes
// through this handler too; without the early return it would start another thread, and so on
// without end.
bool LogFromAnotherThreadAndWait(LogType, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const char* message = va_arg(copy, const char*);
    va_end(copy);
    if (strcmp(format, "%s\n\n") != 0 || strcmp(message, "outer") != 0)
        return true;
    // Shared with the thread, which outlives this call when it is stuck (it is
    // then left to finish once the log call returns, rather than joined forever).
    struct Done
    {
        std::mutex lock;
        std::condition_variable signal;
        bool finished = false;
    };
    // The thread captures the pointer by value and so holds its own reference; a detached thread
    // can still use the lock and the flag after this function has returned.
    std::shared_ptr<Done> done = std::make_shared<Done>();
    std::thread other([done] {
        DebugStringToFile("from the other thread", 0, "", 0, 1);
        std::lock_guard<std::mutex> lock(done->lock);
        done->finished = true;
        done->signal.notify_one();
    });
    bool finished;
    {
        std::unique_lock<std::mutex> lock(done->lock);
        // The condition covers a thread that finished before the wait began, as well as wake-ups
        // without a signal. The time limit turns a deadlock into a failed test instead of a hang.
        finished = done->signal.wait_for(lock, std::chrono::seconds(60), [&] { return done->finished; });
    }
    s_OtherThreadLogged = finished;
    if (finished)
        other.join();
    else
        other.detach();
    return true;
}

TEST_F(LogAssertTest, NoLockIsHeldWhileACleanedLogHandlerRuns)
{
    s_OtherThreadLogged = false;
    AddCleanLogEntryHandler(LogFromAnotherThreadAndWait);
    DebugStringToFile("outer", 0, "", 0, 1);
    RemoveCleanLogEntryHandler(LogFromAnotherThreadAndWait);
    EXPECT_TRUE(s_OtherThreadLogged.load()) << "the other thread's log call waited for the handler";
    // Needed here although the log call is over: after a timeout the detached thread may still be
    // adding its record.
    std::lock_guard<std::mutex> lock(s_Lock);
    bool seen = false;
    for (const Record& record : s_Cleaned)
        seen = seen || record.text == "from the other thread\n\n";
    EXPECT_TRUE(seen);
}

// A handler may change the list while it runs: the call in progress keeps the
// list it started with, the next call sees the change.
bool RemovesItself(LogType, const char*, va_list);
// Counts its own call, then swaps itself for CountingCleaned in the list that is being run
// through.
bool RemovesItself(LogType, const char*, va_list)
{
    s_CountedCalls.fetch_add(1);
    RemoveCleanLogEntryHandler(RemovesItself);
    AddCleanLogEntryHandler(CountingCleaned);
    return true;
}

TEST_F(LogAssertTest, AHandlerThatChangesTheListAffectsOnlyLaterCalls)
{
    s_CountedCalls = 0;
    AddCleanLogEntryHandler(RemovesItself);
    DebugStringToFile("first", 0, "", 0, 1);
    // The added handler counts too, so a call that picked up the change at once would give 2 here.
    EXPECT_EQ(s_CountedCalls.load(), 1);
    DebugStringToFile("second", 0, "", 0, 1);
    EXPECT_EQ(s_CountedCalls.load(), 2);  // the counting handler it added
    RemoveCleanLogEntryHandler(CountingCleaned);
}

int s_RemovedIdentifier = 0;
int s_ShownMode = 0;
void RemoveLog(int identifier) { s_RemovedIdentifier = identifier; }
void ShowMode(int mode) { s_ShownMode = mode; }

// Calls both functions first without hooks, where nothing may happen, and then with them, where
// the value must arrive unchanged.
TEST_F(LogAssertTest, RemoveAndShowHooksForwardOnlyWhenSet)
{
    RemoveErrorWithIdentifierFromConsole(3);
    ShowErrorWithMode(4);
    EXPECT_EQ(s_RemovedIdentifier, 0);
    EXPECT_EQ(s_ShownMode, 0);
    RegisterRemoveImportErrorFromConsole(RemoveLog);
    RegisterShowErrorWithMode(ShowMode);
    RemoveErrorWithIdentifierFromConsole(3);
    ShowErrorWithMode(4);
    EXPECT_EQ(s_RemovedIdentifier, 3);
    EXPECT_EQ(s_ShownMode, 4);
}
}
