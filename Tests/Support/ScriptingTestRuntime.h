// The engine and the managed runtime for the test binaries that host scripts.
#pragma once

#include <string>

class MonoManager;

// The tools' headless engine with its scripts (StartScriptedEngineForTools)
// over dataFolder, whose start is kept quiet; a start that fails is a test
// failure, with what the start logged, and answers null. beforeLoad (when
// given) registers the internal calls the tests' scripts call.
MonoManager* StartScriptingTestRuntime(const std::string& dataFolder, void (*beforeLoad)() = nullptr);
