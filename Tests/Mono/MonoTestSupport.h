// The managed runtime for the scripting-host tests, started once per process
// (the runtime cannot start again after a stop), and the fixtures the build lays
// out for it: data folders with assemblies compiled by mcs and a bundle folder
// holding the test plug-in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Invocation/ScriptingArguments.h"

class MonoManager;

// A folder below this binary's fixture folder: "Data" (engine, Assembly-CSharp,
// Second, Corrupt), "DataMinimalEngine", "DataNoEngine", "Bundle" (the
// application path, with Contents/Plugins).
std::string MonoTestFolder(const char* name);
// The C# sources of the test scripts.
std::string MonoTestScriptsSource(const char* relativePath);

// File system, classes, application path and current folder (the data folder),
// then the runtime with the data folder's Managed folder and the test internal
// calls. Once per process; later calls do nothing.
void StartMonoForTests(const std::string& dataFolder = MonoTestFolder("Data"));

// A script manager (class 116) with these assembly names, not yet loaded.
MonoManager* MakeMonoManager(const std::vector<std::string>& names);
// The standard names: the engine assembly, the unused engine slot,
// "Assembly-CSharp.dll" and "Second.dll".
std::vector<std::string> StandardAssemblyNames();

// The standard manager, reloaded on first use in the process, and what that
// reload printed and logged.
struct TestReload
{
    MonoManager* manager = nullptr;
    int result = -1;
    std::string console;
    std::vector<std::string> errors;
};
const TestReload& LoadTestScripts();
// Another script manager takes the context slot and clears the class tables;
// this puts the standard one back and rebuilds them.
void RestoreTestScriptManager();

MonoClass* GameClass(const char* name, const char* nameSpace = "Game");
ScriptingMethodMono GameMethod(const char* className, const char* methodName, const char* nameSpace = "Game");
// Invokes a static method of a test script and gives its string result ("<null>"
// for null, "<exception>" when it threw).
std::string InvokeGameString(const char* className, const char* methodName, ScriptingArguments& arguments);
int InvokeGameInt(const char* className, const char* methodName, ScriptingArguments& arguments);

// The line of a test script that ends in "// marker:<name>".
int LineOfMarker(const char* relativeSource, const char* marker);

// Test internal calls register themselves with a static of this type; the
// runtime start registers them all.
struct TestInternalCall
{
    TestInternalCall(const char* name, const void* function);
};

// Runs a check in a new process of this test binary (the runtime starts there
// from scratch); the check reports its failures on stderr and answers whether
// it passed.
#define EXPECT_IN_FRESH_PROCESS(check)                          \
    do                                                          \
    {                                                           \
        GTEST_FLAG_SET(death_test_style, "threadsafe");         \
        EXPECT_EXIT(                                            \
            {                                                   \
                bool passed = (check)();                        \
                fflush(stdout);                                 \
                fflush(stderr);                                 \
                std::_Exit(passed ? 0 : 1);                     \
            },                                                  \
            ::testing::ExitedWithCode(0), "");                  \
    } while (0)

// Inside a fresh-process check: reports a failed condition on stderr.
#define CHECK_IN_CHILD(condition)                                                   \
    do                                                                              \
    {                                                                               \
        if (!(condition))                                                           \
        {                                                                           \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            return false;                                                           \
        }                                                                           \
    } while (0)
