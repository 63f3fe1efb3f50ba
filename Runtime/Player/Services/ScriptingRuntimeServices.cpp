/*
 * Holds one table of scripting function pointers and calls start, stop and the engine assembly
 * query through it, testing each pointer before its call. Hosts fill the table whole or set just
 * the start and stop pair.
 */
#include "Runtime/Player/Services/ScriptingRuntimeServices.h"

namespace
{
// Zero-filled before any static constructor runs, so a host may register from
// its own static initialisation.
ScriptingRuntimeServices s_RuntimeServices;
}

const ScriptingRuntimeServices& GetScriptingRuntimeServices()
{
    return s_RuntimeServices;
}

void RegisterScriptingRuntimeServices(const ScriptingRuntimeServices& services)
{
    // Replaces the whole table, so a member left null in the argument also clears a function
    // registered earlier.
    s_RuntimeServices = services;
}

void RegisterScriptingRuntime(bool (*initialize)(const std::vector<std::string>&, const std::string&, int, const char* const*),
                              void (*cleanup)())
{
    // The other members keep their values, so this may follow a full registration without losing
    // its functions.
    s_RuntimeServices.initialize = initialize;
    s_RuntimeServices.cleanup = cleanup;
}

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv)
{
    return s_RuntimeServices.initialize == nullptr || s_RuntimeServices.initialize(assemblyFolders, configFolder, argc, argv);
}

void CleanupScriptingRuntime()
{
    if (s_RuntimeServices.cleanup != nullptr)
        s_RuntimeServices.cleanup();
}

bool DidEngineAssemblyFail()
{
    return s_RuntimeServices.engineAssemblyFailed != nullptr && s_RuntimeServices.engineAssemblyFailed();
}
