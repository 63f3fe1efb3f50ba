// The command line, stored once at start and queried by option name: an option is
// "-" followed by its name, matched ignoring ASCII case; its values are the arguments
// that follow it up to the next one beginning with "-". Lookups never fail: an absent
// option is false or empty.
#pragma once

#include <string>
#include <vector>

void SetupArgv(int argc, const char* const* argv);
bool HasARGV(const std::string& name);
// The values after the first occurrence of the option (a second occurrence is ignored).
std::vector<std::string> GetValuesForARGV(const std::string& name);
std::string GetFirstValueForARGV(const std::string& name);

int GetArgc();
const char* const* GetArgv();
// Every argument but the program path.
std::vector<std::string> GetAllArguments();
void PrintARGV();

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
// Neither batch mode nor "-automated".
bool IsHumanControllingUs();
bool IsRunningUnitTests();

void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments);
const std::vector<std::string>& GetRelaunchApplicationArguments();

// An empty error does nothing; otherwise it is logged, and in batch mode the process
// prints "Aborting batchmode due to failure" with it and exits with status 1.
void CheckBatchModeErrorString(const std::string& error);

// The stack trace mode named by "-stackTraceLogType" ("None" 0, "ScriptOnly" 1,
// "Full" 2, compared case-sensitively); -1 when the option is absent or unknown.
int GetStackTraceLogTypeFromCommandLine();

// The player runs no unit tests of its own.
inline bool IsExecutingUnitTests() { return false; }
inline int RunUnitTests() { return 0; }
inline int RunUnitTests(const std::vector<std::string>&) { return 0; }
inline void RunUnitTestsIfRequiredAndExit() {}
inline void ExpectLogMessageTriggeredByTest(int, const char*) {}
inline bool IsGearVRApplication() { return false; }
