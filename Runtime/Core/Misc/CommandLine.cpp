/*
 * Keeps the process's argument array and answers option queries by scanning it afresh on each
 * call. SetupArgv must run first: it stores the array and then derives the cached flags and the
 * stack trace mode from it. Until then the array is empty and the flags are false. The state is
 * plain file-level data without locking. CheckBatchModeErrorString uses the batch flag to decide
 * whether an error ends the process.
 */
#include "Runtime/Core/Misc/CommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

namespace
{
int s_Argc = 0;
// The array is borrowed, not copied, so it must outlive every later lookup.
const char* const* s_Argv = nullptr;
bool s_IsBatchmode = false;
bool s_IsAutomated = false;
bool s_IsRunningUnitTests = false;
int s_StackTraceLogTypeFromCommandLine = -1;

std::vector<std::string>& RelaunchArguments()
{
    // Built on first use, so the list is also usable while other files' globals are still being
    // initialised.
    static std::vector<std::string> s_Arguments;
    return s_Arguments;
}

// Option names fold only ASCII letters; no locale is consulted.
bool IsOption(const char* argument, const std::string& name)
{
    // The name is passed without its dash: "batchmode" matches "-batchmode" and "-BatchMode", but
    // not "--batchmode".
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name.c_str()) == 0;
}

int ParseStackTraceLogType(const std::string& value)
{
    if (value == "None") return 0;
    if (value == "ScriptOnly") return 1;
    if (value == "Full") return 2;
    return -1;
}
}

void SetupArgv(int argc, const char* const* argv)
{
    // Stored before the HasARGV calls below, which read both.
    s_Argc = argc;
    s_Argv = argv;
    s_IsBatchmode = HasARGV("batchmode");
    s_IsAutomated = HasARGV("automated");
    s_IsRunningUnitTests = HasARGV("runUnitTests");
    // Reset so that a repeated call does not keep the mode of an earlier command line. An option
    // given without a value parses as "" and also yields -1.
    s_StackTraceLogTypeFromCommandLine = -1;
    if (HasARGV("stackTraceLogType"))
        s_StackTraceLogTypeFromCommandLine = ParseStackTraceLogType(GetFirstValueForARGV("stackTraceLogType"));
    // An unknown value (the comparison is case-sensitive) leaves the mode as it was.
    if (s_StackTraceLogTypeFromCommandLine >= 0)
        SetStackTraceLogType(static_cast<StackTraceLogType>(s_StackTraceLogTypeFromCommandLine));
}

bool HasARGV(const std::string& name)
{
    for (int i = 0; i < s_Argc; ++i)
        if (IsOption(s_Argv[i], name))
            return true;
    return false;
}

std::vector<std::string> GetValuesForARGV(const std::string& name)
{
    std::vector<std::string> values;
    for (int i = 0; i < s_Argc; ++i)
    {
        if (!IsOption(s_Argv[i], name))
            continue;
        // For "-a x y -b z", the option "a" gives x and y. A negative number such as "-5" ends the
        // list too, while an empty argument is kept as a value.
        for (int k = i + 1; k < s_Argc && s_Argv[k] != nullptr && s_Argv[k][0] != '-'; ++k)
            values.emplace_back(s_Argv[k]);
        break;
    }
    return values;
}

std::string GetFirstValueForARGV(const std::string& name)
{
    std::vector<std::string> values = GetValuesForARGV(name);
    return values.empty() ? std::string() : values.front();
}

int GetArgc()
{
    return s_Argc;
}

const char* const* GetArgv()
{
    return s_Argv;
}

std::vector<std::string> GetAllArguments()
{
    std::vector<std::string> arguments;
    // A null entry becomes "" rather than being skipped, so element i always matches argument i +
    // 1.
    for (int i = 1; i < s_Argc; ++i)
        arguments.emplace_back(s_Argv[i] != nullptr ? s_Argv[i] : "");
    return arguments;
}

void PrintARGV()
{
    for (int i = 0; i < s_Argc; ++i)
        printf_console("%s\n", s_Argv[i] != nullptr ? s_Argv[i] : "");
}

bool IsBatchmode()
{
    return s_IsBatchmode;
}

void SetIsBatchmode(bool batchmode)
{
    // Replaces the value taken from the command line until SetupArgv runs again;
    // HasARGV("batchmode") is not affected.
    s_IsBatchmode = batchmode;
}

bool IsHumanControllingUs()
{
    return !(s_IsBatchmode || s_IsAutomated);
}

bool IsRunningUnitTests()
{
    return s_IsRunningUnitTests;
}

void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments)
{
    RelaunchArguments() = arguments;
}

const std::vector<std::string>& GetRelaunchApplicationArguments()
{
    return RelaunchArguments();
}

int GetStackTraceLogTypeFromCommandLine()
{
    return s_StackTraceLogTypeFromCommandLine;
}

void CheckBatchModeErrorString(const std::string& error)
{
    if (error.empty())
        return;
    ErrorString(error.c_str());
    if (!IsBatchmode())
        return;
    // Standard output is given back first, so the message reaches whoever started the
    // batch run even when the console went to the log file.
    ResetStdout();
    printf("\nAborting batchmode due to failure:\n%s\n\n", error.c_str());
    fflush(stdout);
    exit(1);
}
