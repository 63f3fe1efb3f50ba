// The managed runtime for vezod-director-graph and the director benchmarks:
// the engine assembly and the director probe scripts of a data folder, with
// the managers the bindings reach, started once per process.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

// False (with the reason in error) when the runtime or the assemblies fail.
bool StartDirectorScripting(const std::string& dataFolder, std::string& error);
// A static method of DirectorProbes.Calls; null when it threw (the exception's
// text goes to exception when given).
MonoObject* CallDirectorProbe(const char* method, std::vector<void*> arguments = {}, std::string* exception = nullptr);
MonoClass* DirectorProbeClass(const char* name);
std::string ManagedText(MonoObject* text);
// The script playables' journal, taken and cleared.
std::string TakeDirectorJournal();
