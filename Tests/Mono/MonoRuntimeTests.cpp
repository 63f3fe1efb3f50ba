// Starting and stopping the runtime, crash signals, the native-library fallback,
// the platform-code test and the symbol-file names.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Starts and stops the runtime itself instead of going through StartMonoForTests, so its caller
// runs it in a fresh process. Everything read from the path container has to be checked before
// CleanupMono, which leaves GetMonoPaths null.
bool StartPrintsTheFoldersAndStopRestoresTheCrashSignals()
{
    FileSystem::Start();
    // Second.dll is only in the second folder (the first holds the engine
    // assembly alone): found only when the search path joins both.
    std::string data = MonoTestFolder("DataMinimalEngine");
    std::string second = MonoTestFolder("DataNoEngine");
    // Capturing has to begin before the start, because the path and config lines are printed while
    // the runtime initializes.
    LogCapture capture;
    CHECK_IN_CHILD(InitializeMonoFromMain({data + "/Managed", second + "/Managed"}, "/config/folder", 0, nullptr));
    CHECK_IN_CHILD(IsMonoRunning());
    CHECK_IN_CHILD(capture.Console().find("Mono path[0] = '" + data + "/Managed'\n") != std::string::npos);
    CHECK_IN_CHILD(capture.Console().find("Mono path[1] = '" + second + "/Managed'\n") != std::string::npos);
    CHECK_IN_CHILD(capture.Console().find("Mono config path = '/config/folder'\n") != std::string::npos);
    // Both folders are searched: Second.dll exists only in the second one.
    // The runtime's own search first (references between assemblies resolve
    // through it), before anything loaded the assembly.
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    CHECK_IN_CHILD(mono_assembly_load_with_partial_name("Second", &status) != nullptr);
    CHECK_IN_CHILD(mono_load_assembly_from_any_monopath("Second.dll") != nullptr);
    CHECK_IN_CHILD(MonoPathContainer::GetMonoPaths() != nullptr && MonoPathContainer::GetMonoPaths()->size() == 2);
    CHECK_IN_CHILD(strcmp(mono_vezod_get_embeddinghostname(), "Vezod") == 0);
    CHECK_IN_CHILD(strcmp(mono_domain_get_friendly_name(mono_get_root_domain()), "Vezod Root Domain") == 0);

    CleanupMono();
    CHECK_IN_CHILD(!IsMonoRunning());
    CHECK_IN_CHILD(MonoPathContainer::GetMonoPaths() == nullptr);
    struct sigaction action;
    // With a null new action, sigaction just reports the current handler and changes nothing.
    // SIG_DFL here means that a crash after the stop no longer enters a handler belonging to the
    // stopped runtime.
    sigaction(SIGSEGV, nullptr, &action);
    CHECK_IN_CHILD(action.sa_handler == SIG_DFL);
    sigaction(SIGABRT, nullptr, &action);
    CHECK_IN_CHILD(action.sa_handler == SIG_DFL);
    return true;
}

bool ACrashInNativeCodePrintsTheStackAndAborts()
{
    StartMonoForTests();
    // The volatile keeps the compiler from dropping or reshaping the store through null, so the
    // fault really happens at run time.
    volatile int* nothing = nullptr;
    *nothing = 1;
    // Reached only if the process survives the store. A death-test statement that returns counts
    // as a failure to die, so the test would then fail.
    return false;
}

void CrashInNative()
{
    volatile int* nothing = nullptr;
    *nothing = 2;
}

// Constructed during static initialization, before any test body runs. The string pairs the
// managed method with the native function, which is passed as an untyped address, so the signature
// has to be kept in step by hand.
TestInternalCall s_CrashInNative("Game.NativeCalls::CrashInNative", reinterpret_cast<const void*>(&CrashInNative));

// Puts a managed frame between the test and the fault: Invoke enters the script method, which
// calls back into CrashInNative. The crash print must then name both native and managed frames.
void ACrashUnderAScriptCall()
{
    LoadTestScripts();
    ScriptingInvocation(GameMethod("NativeCalls", "CallCrashInNative")).Invoke();
}
}  // namespace

TEST(ManagedRuntime, StartsWithItsFoldersAndStopsOnce)
{
    EXPECT_IN_FRESH_PROCESS(StartPrintsTheFoldersAndStopRestoresTheCrashSignals);
}

TEST(ManagedRuntime, ANativeCrashPrintsTheFaultingStackAndAborts)
{
    // The threadsafe style runs the test binary anew for the child instead of continuing in a
    // plain fork, so the child does not inherit a process whose other threads have vanished.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fault raises SIGSEGV, yet the expected end is SIGABRT: the handler prints the stack
    // first and then aborts. The pattern is matched against the child's stderr, with the frame
    // count and address left open because they vary between runs.
    EXPECT_EXIT(ACrashInNativeCodePrintsTheStackAndAborts(), ::testing::KilledBySignal(SIGABRT),
                "Receiving unhandled NULL exception\nObtained [0-9]+ stack frames.\n#0  0x[0-9a-f]+ in .*\\(Unknown\\)");
}

namespace
{
void AnExceptionEscapesAScriptThread()
{
    LoadTestScripts();
    // The process has to end before this function returns, since a death-test statement that runs
    // to its end is a failure.
    ScriptingInvocation(GameMethod("ScriptThreads", "ThrowOnThread")).Invoke();
}
}  // namespace

TEST(ManagedRuntime, AnExceptionThatEscapesAScriptThreadEndsTheProcessAfterItIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Receives the raw wait status. WEXITSTATUS means something only after WIFEXITED holds, hence
    // the order. An exit with code 1 passes, while an exit with code 0 or a death by SIGABRT does
    // not.
    auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(AnExceptionEscapesAScriptThread(), failed, "escaped a script thread");
}

TEST(ManagedRuntime, TheCrashPrintNamesTheManagedCaller)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The .* has to cover the frame-count line and all of frame #0, so the pattern relies on a dot
    // that also matches line breaks, as in POSIX extended expressions.
    EXPECT_EXIT(ACrashUnderAScriptCall(), ::testing::KilledBySignal(SIGABRT),
                "Receiving unhandled NULL exception\n.*#1  0x[0-9a-f]+ in Game.NativeCalls:CrashInNative\n");
}

TEST(ManagedRuntime, WithoutArgumentsTheScriptsSeeOneEmptyArgument)
{
    LoadTestScripts();
    ScriptingArguments none;
    EXPECT_EQ("1:", InvokeGameString("Invocations", "CommandLine", none));
}

TEST(ManagedRuntime, PlatformCodeIsCodeFromASearchFolder)
{
    StartMonoForTests();
    std::string managed = MonoTestFolder("Data") + "/Managed";
    // One link per process: the binary's shards and the collector run share the fixtures.
    std::string link = MonoTestFolder("ManagedLink") + std::to_string(getpid());
    // Clears a link left by an earlier run that had the same process id; symlink would otherwise
    // fail because the name exists. Usually there is nothing to remove, so the result is ignored.
    unlink(link.c_str());
    ASSERT_EQ(0, symlink(managed.c_str(), link.c_str()));
    std::string backslashed = managed + "/Game.dll";
    // Turns /a/Game.dll into \a\Game.dll. On a POSIX system a backslash is an ordinary file-name
    // character, so the expected true requires the callback to treat it as a separator.
    for (char& c : backslashed)
    {
        if (c == '/')
            c = '\\';
    }

    struct Case
    {
        std::string path;
        bool platform;
    };
    const Case cases[] = {
        {managed + "/Game.dll", true},
        {link + "/Game.dll", true},  // one folder reached through a link
        {MonoTestFolder("DataNoEngine") + "/Managed/Game.dll", false},
        {MonoTestFolder("NoSuchFolder") + "/Game.dll", false},
        {backslashed, true},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.platform, isPlatformCodeCallback(c.path.c_str())) << c.path;
        // The message repeats the path exactly as it was passed in, so the link and the
        // backslashes must show up unresolved.
        std::string expected = std::string(c.platform ? "Platform assembly: " : "Non platform assembly: ") + c.path + " (this message is harmless)\n";
        EXPECT_NE(std::string::npos, capture.Console().find(expected)) << capture.Console();
    }
    // IsPlatformPath takes the folder itself and refuses the path of a file inside it, whereas
    // isPlatformCodeCallback above takes the assembly's path.
    EXPECT_TRUE(IsPlatformPath(managed));
    EXPECT_FALSE(IsPlatformPath(managed + "/Assembly-CSharp.dll"));
    unlink(link.c_str());
}

TEST(ManagedRuntime, PlatformCallsFindTheGamesPluginOnlyInThePluginFolder)
{
    LoadTestScripts();
    EXPECT_EQ(MonoTestFolder("Bundle") + "/Contents/Plugins", GetNativeLibsDir());
    ScriptingArguments none;
    EXPECT_EQ(42, InvokeGameInt("NativeCalls", "PluginAnswer", none));
    // A name that climbs out of the folder is refused even where the file exists.
    EXPECT_EQ(0u, InvokeGameString("NativeCalls", "CallEscapingPlugin", none).find("System.DllNotFoundException"));
}

TEST(ManagedRuntime, TheFallbackRefusesAbsoluteAndEscapingNames)
{
    StartMonoForTests();
    // The player's plug-in finder, linked into this binary, would answer first.
    struct NoFinder
    {
        NoFinder() { mono_set_find_plugin_callback(nullptr); }
        // Restoring in the destructor also covers the ASSERT lines below, which return from the
        // test early.
        ~NoFinder() { mono_set_find_plugin_callback(GetNativePluginFinder()); }
    } noFinder;
    SetNativeLibsDir(MonoTestFolder("Bundle") + "/Contents/Plugins");
    char* error = nullptr;
    // This file exists, and the "../Plugins/" name below leads back to it. The null results
    // therefore show that the form of the name is refused, not that a file is missing.
    std::string absolute = MonoTestFolder("Bundle") + "/Contents/Plugins/libVezodTestPlugin.so";
    EXPECT_EQ(nullptr, mono_fallback_dlopen(absolute.c_str(), 0, &error, nullptr));
    EXPECT_EQ(nullptr, mono_fallback_dlopen("../Plugins/libVezodTestPlugin.so", 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, mono_fallback_dlopen("..", 0, nullptr, nullptr));
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, mono_fallback_dlopen("libMissing.so", 0, &error, nullptr));
        EXPECT_NE(std::string::npos, capture.Console().find("Fallback handler could not load library " +
                                                             MonoTestFolder("Bundle") + "/Contents/Plugins/libMissing.so\n"));
    }
    EXPECT_EQ(nullptr, error) << "the error text slot is never written";
    void* plugin = mono_fallback_dlopen("libVezodTestPlugin.so", 0, nullptr, nullptr);
    ASSERT_NE(nullptr, plugin);
    typedef int (*Answer)();
    // The look-up returns an untyped address, so the cast must match the plugin function's real
    // signature. The pointer is good only while the library stays loaded, which is why it is
    // called before the close.
    Answer answer = reinterpret_cast<Answer>(mono_fallback_lookup_symbol(plugin, "VezodTestPluginAnswer", nullptr, nullptr));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    LogCapture capture;
    EXPECT_EQ(nullptr, mono_fallback_lookup_symbol(plugin, "NoSuchSymbol", &error, nullptr));
    EXPECT_NE(std::string::npos, capture.Console().find("Fallback handler could not load symbol NoSuchSymbol\n"));
    EXPECT_EQ(nullptr, mono_fallback_close(plugin, nullptr));
}

namespace
{
// Names in the order the finder was asked for them, emptied by the test before its first load.
std::vector<std::string> s_FinderAsked;

const char* FindTestPlugin(const char* name)
{
    s_FinderAsked.push_back(name);
    // Static so that the returned pointer outlives the call. The next call assigns the string
    // again, so a caller must be done with the pointer by then.
    static std::string path;
    path = MonoTestFolder("Bundle") + "/Contents/Plugins/libVezodTestPlugin.so";
    return std::string(name) == "VezodTestPluginByFinder" ? path.c_str() : nullptr;
}
}  // namespace

TEST(ManagedRuntime, ThePluginFinderIsAskedBeforeThePluginFolder)
{
    StartMonoForTests();
    // With a folder that does not exist, a successful load can come only from the finder.
    SetNativeLibsDir(MonoTestFolder("NoSuchFolder"));
    mono_set_find_plugin_callback(FindTestPlugin);
    s_FinderAsked.clear();
    void* plugin = mono_fallback_dlopen("VezodTestPluginByFinder", 0, nullptr, nullptr);
    void* unknown = mono_fallback_dlopen("libUnknown.so", 0, nullptr, nullptr);
    void* escaping = mono_fallback_dlopen("../VezodTestPluginByFinder", 0, nullptr, nullptr);
    // The finder and the folder are put back before the first ASSERT. An early return would
    // otherwise leave later tests in this process with the test finder and a missing folder.
    mono_set_find_plugin_callback(GetNativePluginFinder());
    SetNativeLibsDir(MonoTestFolder("Bundle") + "/Contents/Plugins");
    ASSERT_NE(nullptr, plugin);
    EXPECT_NE(nullptr, mono_fallback_lookup_symbol(plugin, "VezodTestPluginAnswer", nullptr, nullptr));
    mono_fallback_close(plugin, nullptr);
    EXPECT_EQ(nullptr, unknown);
    EXPECT_EQ(nullptr, escaping);
    EXPECT_EQ((std::vector<std::string>{"VezodTestPluginByFinder", "libUnknown.so"}), s_FinderAsked) << "a refused name never reaches the finder";
}

TEST(ManagedRuntime, SymbolFileNames)
{
    struct Case
    {
        const char* assembly;
        const char* mdb;
        const char* pdb;
    };
    // The mdb name appends to the whole file name. The pdb name cuts from ".dll" onward, so
    // "Plugins/a.dll.bytes" gives "Plugins/a.pdb"; a name without ".dll", such as "a.exe", keeps
    // everything and gets ".pdb" appended.
    const Case cases[] = {
        {"Foo.dll", "Foo.dll.mdb", "Foo.pdb"},
        {"Plugins/a.dll.bytes", "Plugins/a.dll.bytes.mdb", "Plugins/a.pdb"},
        {"a.exe", "a.exe.mdb", "a.exe.pdb"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.mdb, MdbFile(c.assembly));
        EXPECT_EQ(c.pdb, PdbFile(c.assembly));
    }
}
