#include "Runtime/Player/Services/ScriptingRuntimeServices.h"

namespace
{
// Zero-filled before any static constructor runs, so a host may register from
// its own static initialisation.
ScriptingRuntimeServices s_Services;
}

const ScriptingRuntimeServices& GetScriptingRuntimeServices()
{
    return s_Services;
}

void RegisterScriptingRuntimeServices(const ScriptingRuntimeServices& services)
{
    s_Services = services;
}

void RegisterScriptingRuntime(bool (*initialize)(const std::vector<std::string>&, const std::string&, int, const char* const*),
                              void (*cleanup)())
{
    s_Services.initialize = initialize;
    s_Services.cleanup = cleanup;
}

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv)
{
    return s_Services.initialize == nullptr || s_Services.initialize(assemblyFolders, configFolder, argc, argv);
}

void CleanupScriptingRuntime()
{
    if (s_Services.cleanup != nullptr)
        s_Services.cleanup();
}
