// What tools, tests and benchmarks start of the engine once the memory manager
// and the static initialisers run.
#pragma once

#include <string>

class MonoManager;

// The file system, asynchronous reads and the class registry, and with them,
// when asked, the persistent manager. Runs once; later calls do nothing.
void StartEngineServicesForTools(bool withPersistentManager);

// The engine with its scripts, headless: the services above, the manager
// context's classes, the managed runtime over dataFolder's "Managed" folder
// (the current folder becomes dataFolder), the tag, delayed-call, time and
// input managers, and the script manager with the engine assembly and the
// game's "Assembly-CSharp.dll". dataFolder is also the application path.
// beforeLoad (when given) runs between the runtime's start and the assemblies'
// load: internal calls a caller's scripts need are registered there. Classes
// registered by the caller beforehand join the registry. Runs once (the managed
// runtime cannot start twice in a process): later calls return the same
// manager. Null, with the reason in error, when the runtime or the assemblies
// do not start.
MonoManager* StartScriptedEngineForTools(const std::string& dataFolder, std::string& error, void (*beforeLoad)() = nullptr);
