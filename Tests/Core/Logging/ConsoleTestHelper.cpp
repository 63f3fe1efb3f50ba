// A child process for the console tests: redirecting standard output and
// standard error inside the test runner would eat its own output, so each
// scenario runs here and the test reads the files and the output it leaves.
//
//   ConsoleTestHelper <scenario> <report file> [engine command line...]
//
// The report file receives what the callbacks saw; the exit code is 0 when the
// scenario's own checks held.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/Debugger.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Tests/Support/TestRuntime.h"

namespace
{
FILE* s_Report = nullptr;
PlayerLogSetting s_Setting = kPlayerLogToFile;

PlayerLogSetting QuerySetting() { return s_Setting; }

const char* TypeName(LogType type)
{
    static const char* const kNames[] = {"error", "assert", "warning", "log", "exception", "debug"};
    return kNames[type];
}

void RecordCallback(const char* message, const char* stackTrace, LogType type)
{
    fprintf(s_Report, "callback %s [%s] trace=%d\n", TypeName(type), message, *stackTrace ? 1 : 0);
}

bool RecordCleaned(LogType type, const char* format, va_list args)
{
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    // Line feeds escaped, so each message stays one report line.
    std::string escaped;
    for (const char* p = text; *p; ++p)
        escaped += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    fprintf(s_Report, "cleaned %s [%s]\n", TypeName(type), escaped.c_str());
    return true;
}

int CountOpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Every mode word of the vocabulary, one console line each.
void LogEachMode()
{
    DebugStringToFile("an error", 0, "Errors.cpp", 11, 1);
    DebugStringToFile("an assert", 0, "Asserts.cpp", 12, 2);
    DebugStringToFile("a log", 0, "Logs.cpp", 13, 4);
    DebugStringToFile("a warning", 0, "Warnings.cpp", 14, 0x200);
    DebugStringToFile("numbered", 42, "Numbered.cpp", 15, 1);
    DebugStringToFile("first\nsecond", 0, "Lines.cpp", 16, 4);
    DebugStringToFile("first\nsecond", 7, "Lines.cpp", 17, 1);
    DebugStringToFile("an exception", 0, "", 0, 0x20000);
    DebugStringToFile("error as log", 0, "Mixed.cpp", 18, 0x804);
    printf_console("plain %d\n", 5);
}

// The default file in the user log folder; the callbacks see each message.
int ScenarioModes()
{
    RegisterPlayerLogSettingQuery(QuerySetting);
    RegisterLogCallback(RecordCallback, false);
    AddCleanLogEntryHandler(RecordCleaned);
    LogEachMode();
    // Raw writes to the standard streams land in the same file, in order.
    printf("raw stdout\n");
    fflush(stdout);
    fprintf(stderr, "raw stderr\n");
    DebugStringToFile("after raw", 0, "After.cpp", 19, 4);
    fprintf(s_Report, "path %s\n", GetConsoleLogPath());
    return 0;
}

// Before the player settings exist the console is standard output, and the
// file is chosen at the first print after they appear.
int ScenarioSettingsLater()
{
    s_Setting = kPlayerSettingsMissing;
    RegisterPlayerLogSettingQuery(QuerySetting);
    printf_console("before settings\n");
    fflush(stdout);
    s_Setting = kPlayerLogToFile;
    printf_console("after settings\n");
    return 0;
}

// usePlayerLog false: standard output, no file.
int ScenarioStandardOutput()
{
    s_Setting = kPlayerLogToStandardOutput;
    RegisterPlayerLogSettingQuery(QuerySetting);
    DebugStringToFile("to stdout", 0, "Out.cpp", 3, 4);
    fprintf(s_Report, "path [%s]\n", GetConsoleLogPath());
    return 0;
}

// A console file that cannot be opened loses the prints, leaks nothing, and is
// opened by the first print after it became possible.
int ScenarioUnopenable(const char* folder)
{
    RegisterPlayerLogSettingQuery(QuerySetting);
    int before = CountOpenDescriptors();
    for (int i = 0; i < 300; ++i)
        DebugStringToFile("lost", 0, "Lost.cpp", i, 4);
    int after = CountOpenDescriptors();
    fprintf(s_Report, "descriptors %d %d\n", before, after);
    if (mkdir(folder, 0755) != 0)
        return 3;
    DebugStringToFile("kept", 0, "Kept.cpp", 1, 4);
    return before == after ? 0 : 2;
}

// No user folder at all: nothing is printed, nowhere.
int ScenarioNoHome()
{
    RegisterPlayerLogSettingQuery(QuerySetting);
    DebugStringToFile("nowhere", 0, "Nowhere.cpp", 1, 4);
    fprintf(s_Report, "path [%s]\n", GetConsoleLogPath());
    return OpenConsole() == nullptr ? 0 : 2;
}

// "-logfile" and "-cleanedLogFile" from the command line, then ResetStdout.
int ScenarioCommandLine(int argc, char** argv)
{
    SetupArgv(argc, argv);
    InitializeConsoleFromCommandLine();
    printf_console("console one\n");
    printf("raw stdout\n");
    fflush(stdout);
    if (write(STDOUT_FILENO, "raw write\n", 10) != 10)
        return 2;
    fprintf(stderr, "raw stderr\n");
    DebugStringToFile("logged", 3, "Cmd.cpp", 4, 1);
    ResetStdout();
    printf("back on stdout\n");
    fflush(stdout);
    printf_console("console two\n");
    fprintf(s_Report, "stacktrace %d\n", GetStackTraceLogType());
    return 0;
}

// A message that ends the process: to the console and to the standard error
// the process was started with.
int ScenarioFatal(int argc, char** argv)
{
    SetupArgv(argc, argv);
    InitializeConsoleFromCommandLine();
    printf_console("console line\n");
    WriteToConsoleAndStandardError("fatal line\n");
    return 0;
}

// The console file handed to the desktop's viewer.
int ScenarioViewer()
{
    RegisterPlayerLogSettingQuery(QuerySetting);
    printf_console("shown\n");
    DeveloperConsole_OpenConsoleFile();
    fprintf(s_Report, "path %s\n", GetConsoleLogPath());
    return 0;
}

int ScenarioDebugger()
{
    return IsDebuggerPresent() ? 10 : 11;
}
}

int main(int argc, char** argv)
{
    // The same start-up as every test binary (main thread, memory manager).
    InitializeTestRuntime();
    if (argc < 3)
        return 100;
    s_Report = fopen(argv[2], "w");
    if (!s_Report)
        return 101;
    setvbuf(s_Report, nullptr, _IONBF, 0);

    std::string scenario = argv[1];
    int result = 102;
    if (scenario == "modes") result = ScenarioModes();
    else if (scenario == "settings-later") result = ScenarioSettingsLater();
    else if (scenario == "stdout") result = ScenarioStandardOutput();
    else if (scenario == "unopenable" && argc > 3) result = ScenarioUnopenable(argv[3]);
    else if (scenario == "nohome") result = ScenarioNoHome();
    else if (scenario == "command-line") result = ScenarioCommandLine(argc - 2, argv + 2);
    else if (scenario == "viewer") result = ScenarioViewer();
    else if (scenario == "fatal") result = ScenarioFatal(argc - 2, argv + 2);
    else if (scenario == "debugger") result = ScenarioDebugger();
    fclose(s_Report);
    return result;
}
