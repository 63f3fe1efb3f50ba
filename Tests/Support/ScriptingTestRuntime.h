// The engine and the managed runtime for the test binaries that host scripts.
#pragma once

#include <string>

class MonoManager;

// Registers and initialises every class as start-up does, makes the data
// folder the application path and the current folder, starts the managed
// runtime over its Managed folder and loads the engine assembly and
// "Assembly-CSharp.dll" there with a script manager of its own, which it puts
// in the manager context and answers. beforeLoad (when given) runs between the
// runtime's start and the load: the internal calls the tests' scripts call
// are registered there. The file system is started unless it is mounted.
// Once per process, as the runtime cannot start twice; null, with a test
// failure, when the runtime does not start or the assemblies do not load.
MonoManager* StartScriptingTestRuntime(const std::string& dataFolder, void (*beforeLoad)() = nullptr);
