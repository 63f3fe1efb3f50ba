/*
 * Passes the player's scripting calls on to the host held in s_Host, testing for null before every
 * call.
 */
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IScriptingRuntimeHost, s_Host, GetScriptingRuntimeHost, SetScriptingRuntimeHost);

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv)
{
    // A missing host counts as success; with one, its own answer is returned.
    return s_Host == nullptr || s_Host->Initialize(assemblyFolders, configFolder, argc, argv);
}

void CleanupScriptingRuntime()
{
    if (s_Host != nullptr)
        s_Host->Cleanup();
}

bool DidEngineAssemblyFail()
{
    return s_Host != nullptr && s_Host->EngineAssemblyFailed();
}
