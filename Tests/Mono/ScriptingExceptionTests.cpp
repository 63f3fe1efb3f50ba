// Exceptions thrown from native code into scripts, and script exceptions
// logged with their message, trace and script location.
#include <mutex>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// ---- Internal calls of the test scripts ----

int Add(int a, int b)
{
    return a + b;
}

// The raisers unwind past this frame, so it holds nothing with a destructor.
void CopyText(MonoString* text, char* out, size_t size)
{
    // The std::string is destroyed when this function returns, before the caller raises, so the
    // raisers are left with a plain char array. snprintf cuts longer text at size - 1 bytes and
    // still terminates it.
    std::string utf8 = MonoStringToCpp(text);
    snprintf(out, size, "%s", utf8.c_str());
}

void RaiseNull(MonoString* message)
{
    char text[256];
    CopyText(message, text, sizeof(text));
    // The script's text goes through "%s" rather than being the format itself, so a percent sign
    // in it stays literal. The same holds for the other raisers here.
    Scripting::RaiseNullException("%s", text);
}

void RaiseEngineException(MonoString* message)
{
    char text[256];
    CopyText(message, text, sizeof(text));
    Scripting::RaiseMonoException("%s", text);
}

void RaiseIfNullCall(MonoObject* value)
{
    // Control comes back here for a non-null value, and the binding then returns to the script as
    // usual.
    Scripting::RaiseIfNull(value);
}

void RaiseLong(int length)
{
    // A static buffer needs no clean-up when the raise leaves this frame. It is shared between
    // calls, so the text is valid until the next call fills it again.
    static char text[8192];
    // Keeps one byte for the terminator: 6000 stays 6000, while 9000 becomes 8191. The length must
    // not be negative, since memset takes the count as an unsigned size.
    int count = length < static_cast<int>(sizeof(text)) - 1 ? length : static_cast<int>(sizeof(text)) - 1;
    memset(text, 'L', static_cast<size_t>(count));
    text[count] = '\0';
    Scripting::RaiseNullException("%s", text);
}

// Counts destructor runs across calls, so a test sets it back to zero before it measures.
int s_LocalsDestroyed = 0;
// RaisePendingWithLocals locks this during its call; the test then probes it from outside to see
// whether the guard was released.
std::mutex s_HeldDuringTheCall;

struct CountsDestruction
{
    ~CountsDestruction() { ++s_LocalsDestroyed; }
};

// A binding with C++ locals and a held lock: the pending style lets them go.
void RaisePendingWithLocals(MonoString* message)
{
    // Locals are destroyed in reverse order: the lock is released first, then the text, then this
    // counter runs its destructor.
    CountsDestruction local;
    std::string text = "pending: " + MonoStringToCpp(message);
    std::lock_guard<std::mutex> lock(s_HeldDuringTheCall);
    // Unlike the raisers above, this call returns, so the function ends normally and its
    // destructors run. The script sees the exception once the binding is done.
    Scripting::SetPendingArgumentException("%s", text.c_str());
}

MonoString* EchoThroughNative(MonoString* text)
{
    // Takes the string through ICallString and builds a new managed string for the result, so both
    // directions of the conversion are exercised.
    ICallString argument(text);
    return MonoStringNew(argument.AsUTF8() + "!");
}

// These objects have static storage, so they are constructed before LoadTestScripts runs for the
// suite. The cast to const void* drops the signature: the compiler cannot check that a function's
// parameters match the script's declaration, so change both together.
TestInternalCall s_Add("Game.NativeCalls::Add", reinterpret_cast<const void*>(&Add));
TestInternalCall s_RaiseNull("Game.NativeCalls::RaiseNull", reinterpret_cast<const void*>(&RaiseNull));
TestInternalCall s_RaiseEngine("Game.NativeCalls::RaiseEngineException", reinterpret_cast<const void*>(&RaiseEngineException));
TestInternalCall s_RaiseIfNull("Game.NativeCalls::RaiseIfNull", reinterpret_cast<const void*>(&RaiseIfNullCall));
TestInternalCall s_RaiseLong("Game.NativeCalls::RaiseLong", reinterpret_cast<const void*>(&RaiseLong));
TestInternalCall s_RaisePending("Game.NativeCalls::RaisePendingWithLocals", reinterpret_cast<const void*>(&RaisePendingWithLocals));
TestInternalCall s_Echo("Game.NativeCalls::EchoThroughNative", reinterpret_cast<const void*>(&EchoThroughNative));

// ---- What the log hands its console hook ----

struct LoggedEntry
{
    // The strings are owned copies, so an entry stays readable after the pointers given to the
    // hook have gone.
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
};
std::vector<LoggedEntry> s_Logged;

// The parameters without names are ignored. Both message and file must be non-null, because each
// is turned into a std::string.
void RecordConsoleEntry(const char* message, int, const char* file, int line, int mode, int instanceID, int, LogEntryCallback)
{
    s_Logged.push_back({message, file, line, mode, instanceID});
}

class ScriptingExceptions : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
    void SetUp() override
    {
        // Cleared before the hook is registered, so the tests can expect exact entry counts,
        // whatever an earlier test logged.
        s_Logged.clear();
        RegisterLogToConsole(RecordConsoleEntry);
    }
    // Must name the same function as SetUp, or the hook would go on recording for tests outside
    // this fixture.
    void TearDown() override { UnregisterLogToConsole(RecordConsoleEntry); }
};

// The named script method catches the exception itself and returns it as text, class name first.
// No exception therefore reaches the native caller, and the tests compare plain strings.
std::string CallCatching(const char* method, const char* text)
{
    ScriptingArguments arguments;
    arguments.AddString(text);
    return InvokeGameString("NativeCalls", method, arguments);
}
}  // namespace

TEST_F(ScriptingExceptions, RaisersThrowTheirClassIntoTheScript)
{
    EXPECT_EQ("System.NullReferenceException: gone", CallCatching("CatchRaiseNull", "gone"));
    EXPECT_EQ("VezodEngine.VezodException: engine says no", CallCatching("CatchRaiseEngineException", "engine says no"));
    ScriptingArguments nothing;
    nothing.AddObject(nullptr);
    EXPECT_EQ("System.NullReferenceException: (null)", InvokeGameString("NativeCalls", "CatchRaiseIfNull", nothing));
    ScriptingArguments something;
    // A managed string serves as the non-null object, since the binding tests the reference and
    // not its type.
    something.AddObject(reinterpret_cast<MonoObject*>(MonoStringNew("here")));
    EXPECT_EQ("", InvokeGameString("NativeCalls", "CatchRaiseIfNull", something)) << "a non-null argument returns normally";
}

TEST_F(ScriptingExceptions, AnExceptionClassTheRuntimeLacksBecomesAPlainException)
{
    // The runtime would end the process for a class it cannot find.
    MonoException* exception = Scripting::CreateManagedException("System", "NoSuchException", "kept %d", 7);
    ASSERT_NE(nullptr, exception);
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
    // mono_class_get_name leaves out the namespace; the next check covers it with the full
    // "System.Exception" prefix.
    EXPECT_STREQ("Exception", mono_class_get_name(klass));
    // Finding the text at index 0 means "starts with", so whatever follows the message is left
    // open. The 7 shows that the format arguments are still applied to the fallback class.
    EXPECT_EQ(0u, SimpleGetExceptionString(exception).find("System.Exception: kept 7"));
}

TEST_F(ScriptingExceptions, MessagesAreCutAt5119Bytes)
{
    // The lengths sit on both sides of the limit: 100 and 5119 arrive whole, 5120 and 6000 both
    // arrive as 5119. All fit the 8192-byte buffer of RaiseLong, so the cut cannot come from
    // there.
    for (int length : {100, 5119, 5120, 6000})
    {
        ScriptingArguments arguments;
        arguments.AddInt(length);
        EXPECT_EQ(std::min(length, 5119), InvokeGameInt("NativeCalls", "MessageLengthOfRaiseLong", arguments)) << length;
    }
}

TEST_F(ScriptingExceptions, ThePendingStyleRunsTheBindingsCleanUp)
{
    s_LocalsDestroyed = 0;
    EXPECT_EQ("System.ArgumentException: pending: careful", CallCatching("CatchRaisePending", "careful"));
    EXPECT_EQ(1, s_LocalsDestroyed);
    EXPECT_TRUE(s_HeldDuringTheCall.try_lock()) << "the lock guard let go";
    // A successful try_lock owns the mutex, so it is given back; otherwise the next
    // RaisePendingWithLocals would block on it.
    s_HeldDuringTheCall.unlock();
}

TEST_F(ScriptingExceptions, RawInternalCallsRunAndPassStrings)
{
    ScriptingArguments count;
    count.AddInt(100);
    // 4950 is 0 + 1 + ... + 99, the sum for a count of 100.
    EXPECT_EQ(4950, InvokeGameInt("NativeCalls", "SumThroughNative", count));
    ScriptingArguments text;
    // The two escaped bytes are one non-ASCII character in UTF-8, so a conversion that treated
    // bytes as characters would show up in the result.
    text.AddString("h\xC3\xA9");
    ScriptingInvocation echo(GameMethod("NativeCalls", "EchoThroughNative"));
    echo.arguments = text;
    EXPECT_EQ("h\xC3\xA9!", MonoStringToCpp(reinterpret_cast<MonoString*>(echo.Invoke())));
}

TEST_F(ScriptingExceptions, AScriptExceptionIsLoggedWithItsScriptLocation)
{
    ScriptingInvocation invocation(GameMethod("Thrower", "CallsThrow"));
    // An arbitrary ID, expected back unchanged in the logged entry's instanceID.
    invocation.objectInstanceIDContextForException = 1234;
    LogCapture capture;
    MonoException* exception = nullptr;
    // A call that throws returns null and hands the exception out through the pointer; it is
    // logged as well, because logException is left at its default.
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, invocation.lastException);

    ASSERT_EQ(1u, s_Logged.size());
    const LoggedEntry& entry = s_Logged[0];
    EXPECT_EQ(0x20104, entry.mode);
    EXPECT_EQ(1234, entry.instanceID);
    EXPECT_EQ("Assets/Scripts/Thrower.cs", entry.file);
    // The expected line is looked up from a marker in the script, so the script can be edited
    // without renumbering this test.
    EXPECT_EQ(LineOfMarker("Assets/Scripts/Thrower.cs", "throw"), entry.line);
    EXPECT_EQ(0u, entry.message.find("InvalidOperationException: thrown by a script\n"));
    std::string throwAt = "Game.Thrower:Throw () (at Assets/Scripts/Thrower.cs:" + std::to_string(LineOfMarker("Assets/Scripts/Thrower.cs", "throw")) + ")";
    std::string callAt = "Game.Thrower:CallsThrow () (at Assets/Scripts/Thrower.cs:" + std::to_string(LineOfMarker("Assets/Scripts/Thrower.cs", "call")) + ")";
    EXPECT_NE(std::string::npos, entry.message.find(throwAt)) << entry.message;
    EXPECT_LT(entry.message.find(throwAt), entry.message.find(callAt)) << "the throwing frame first";

    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(LogType_Exception, capture.Entries()[0].type);
    EXPECT_NE(std::string::npos, capture.Console().find("(Filename: Assets/Scripts/Thrower.cs Line: " +
                                                        std::to_string(LineOfMarker("Assets/Scripts/Thrower.cs", "throw")) + ")"));
}

TEST_F(ScriptingExceptions, TheRuntimesOwnMessageTextsAreLogged)
{
    ScriptingArguments none;
    // Fetches the text as the script sees it before the capture starts, to compare it below with
    // what the log receives for the same kind of exception.
    std::string ownText = InvokeGameString("Thrower", "NullDereferenceText", none);
    ASSERT_EQ("NullReferenceException: Object reference not set to an instance of an object", ownText);
    LogCapture capture;
    ScriptingInvocation(GameMethod("Thrower", "NullDereference")).Invoke();
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(ownText, capture.Entries()[0].message);
    ASSERT_EQ(1u, s_Logged.size());
    EXPECT_EQ(LineOfMarker("Assets/Scripts/Thrower.cs", "null"), s_Logged[0].line);
}

TEST_F(ScriptingExceptions, InnerExceptionsComeFirstAndAPrefixLeadsTheMessage)
{
    ScriptingInvocation invocation(GameMethod("Thrower", "Wrapped"));
    // With logging off, s_Logged stays empty, and the explicit LogException call further down can
    // be checked as the single entry.
    invocation.logException = false;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_TRUE(s_Logged.empty()) << "logging was off";

    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    EXPECT_EQ("ArgumentException: wrapped", info.message);
    EXPECT_NE(std::string::npos, info.stackTrace.find("Rethrow as ArgumentException: wrapped\n"));
    // The inner exception's frames precede the "Rethrow as" line that introduces the outer one.
    // The location follows the same order: info.line is that of the inner throw, while
    // info.message is the outer exception's.
    EXPECT_LT(info.stackTrace.find("Game.Thrower:Throw"), info.stackTrace.find("Rethrow as"));
    EXPECT_EQ(LineOfMarker("Assets/Scripts/Thrower.cs", "throw"), info.line);
    EXPECT_EQ(0, info.errorNum);

    LogCapture capture;
    Scripting::LogException(exception, 0, "While testing: ");
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("While testing: ArgumentException: wrapped", capture.Entries()[0].message);
    ASSERT_EQ(1u, s_Logged.size());
    EXPECT_EQ(0, s_Logged[0].instanceID) << "an entry that belongs to no object";
}

TEST_F(ScriptingExceptions, AThrowingStackTraceUtilityLeavesTheRecordUntouched)
{
    LogCapture capture;
    // A fresh record is expected to hold empty strings and line -1, and the checks below rely on
    // these values to show that nothing was written.
    StackTraceInfo info;
    // Not an exception: the utility refuses it with an exception of its own.
    scripting_stack_trace_info_for(reinterpret_cast<MonoException*>(MonoStringNew("not an exception")), info);
    EXPECT_EQ("", info.message);
    EXPECT_EQ("", info.stackTrace);
    EXPECT_EQ(-1, info.line);
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Couldn't extract exception string from exception (another exception of class 'ArgumentException' was thrown while "
              "processing the stack trace)",
              capture.Errors()[0]);
}

TEST_F(ScriptingExceptions, ToStringTextAndTheUnattachedThread)
{
    ScriptingInvocation invocation(GameMethod("Thrower", "Throw"));
    invocation.logException = false;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(0u, SimpleGetExceptionString(exception).find("System.InvalidOperationException: thrown by a script"));
    EXPECT_EQ("", SimpleGetExceptionString(nullptr));

    // The 1 asks for a pinned handle: the object is neither collected nor moved while the other
    // thread uses the raw pointer. It is freed after the join, when that use is over.
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(exception), 1);
    LogCapture capture;
    // Starts with a non-empty value so that the empty result proves the call returned and was
    // assigned.
    std::string fromOtherThread = "unset";
    std::thread other([&] { fromOtherThread = SimpleGetExceptionString(exception); });
    other.join();
    mono_gchandle_free(pin);
    EXPECT_EQ("", fromOtherThread);
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Thread is not attached to scripting runtime", capture.Errors()[0]);
}

TEST_F(ScriptingExceptions, PostprocessingStripsTheUtilityAndTheProjectFolder)
{
    std::string data = MonoTestFolder("Data");
    // One frame for each outcome: a path inside the data folder loses that prefix, the utility's
    // own frame is dropped, and a path outside the folder is kept as it is.
    std::string trace = "Game.Foo:Bar () (at " + data + "/Assets/Scripts/Foo.cs:3)\n"
                        "VezodEngine.StackTraceUtility:ExtractStackTrace () (at Elsewhere/StackTraceUtility.cs:9)\n"
                        "Game.Foo:Outside () (at /other/Foo.cs:4)\n";
    std::string out = "unchanged";
    PostprocessStacktrace(trace.c_str(), out);
    EXPECT_EQ("Game.Foo:Bar () (at Assets/Scripts/Foo.cs:3)\nGame.Foo:Outside () (at /other/Foo.cs:4)\n", out);

    LogCapture capture;
    std::string fromOtherThread = "unchanged";
    std::thread other([&] { PostprocessStacktrace(trace.c_str(), fromOtherThread); });
    other.join();
    EXPECT_EQ("", fromOtherThread) << "an unattached thread's call counts as a null string";
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Thread is not attached to scripting runtime", capture.Errors()[0]);
}

TEST_F(ScriptingExceptions, UnsupportedEnumFieldMessage)
{
    MonoClass* klass = GameClass("WithEnumField");
    EXPECT_EQ("Unsupported enum type 'Game.Fruit' used for field 'fruit' in class 'WithEnumField'",
              Scripting::ErrorMessageForUnsupportedEnumField(mono_class_get_field_from_name(klass, "fruit")));
}

TEST(ScriptingStackTraceLocations, FramesAreParsedUpToTheFirstColon)
{
    struct Case
    {
        std::string trace;
        bool found;
        const char* path;
        int line;
    };
    const Case cases[] = {
        {"Foo:Bar () (at Assets/Scripts/Foo.cs:42)\n", true, "Assets/Scripts/Foo.cs", 42},
        {"Foo:Bar () (at Assets\\Foo.cs:7)", true, "Assets/Foo.cs", 7},
        {"A () (at First.cs:1)\nB () (at Second.cs:2)\n", true, "First.cs", 1},
        {"Foo () (at Assets/Foo.cs:abc)", true, "Assets/Foo.cs", 0},
        // A drive-letter path ends at its first colon.
        {"Foo () (at C:\\dir\\File.cs:12)", true, "C", 0},
        {"Foo () without location", false, "", -1},
        {"Foo () (at no colon here", false, "", -1},
    };
    for (const Case& c : cases)
    {
        // All three outputs are reset for each case, so a failed parse can be told from one that
        // wrote something.
        unsigned long position = 0;
        int line = -1;
        std::string path;
        EXPECT_EQ(c.found, ExtractLineAndPath(c.trace, position, line, path)) << c.trace;
        EXPECT_EQ(c.path, path) << c.trace;
        EXPECT_EQ(c.line, line) << c.trace;
        // The 4 skips "(at " itself, so an earlier colon as in "Foo:Bar" is not taken. For "A ()
        // (at First.cs:1)" the marker is at 5, the path starts at 9 and the colon is at 17. When
        // nothing is found, the position stays 0.
        unsigned long colon = c.found ? c.trace.find(':', c.trace.find("(at ") + 4) : 0;
        EXPECT_EQ(colon, position) << "the position moves to the colon: " << c.trace;
    }
    std::string two = "A () (at First.cs:1)\nB () (at Second.cs:2)\n";
    // Index 17, the colon after First.cs. This is where a first call would have left the position,
    // so repeated calls can walk the trace frame by frame.
    unsigned long position = two.find(':');
    int line = 0;
    std::string path;
    EXPECT_TRUE(ExtractLineAndPath(two, position, line, path));
    EXPECT_EQ("Second.cs", path) << "the search starts at the position";
}

namespace
{
bool NoLocationBeforeTheFileSystemIsMounted()
{
    // Values that the parse would not produce for this trace, so the check after the refused call
    // can tell that neither output was touched.
    int line = 5;
    std::string path = "unchanged";
    CHECK_IN_CHILD(!FileSystemIsMounted());
    CHECK_IN_CHILD(!ExceptionToLineAndPath("Foo () (at Assets/Foo.cs:3)", line, path));
    CHECK_IN_CHILD(line == 5 && path == "unchanged");
    // The same trace is parsed again after this call, so the mounted file system is what makes the
    // difference between the two results.
    FileSystem::Start();
    CHECK_IN_CHILD(ExceptionToLineAndPath("Foo () (at Assets/Foo.cs:3)", line, path));
    CHECK_IN_CHILD(line == 3 && path == "Assets/Foo.cs");
    return true;
}
}  // namespace

TEST(ScriptingStackTraceLocations, NoneBeforeTheFileSystemIsMounted)
{
    // Needs a process in which nothing has mounted the file system yet, which cannot be assumed of
    // the one that runs the other tests.
    EXPECT_IN_FRESH_PROCESS(NoLocationBeforeTheFileSystemIsMounted);
}
