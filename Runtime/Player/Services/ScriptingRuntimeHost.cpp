#include "Runtime/Player/Services/ScriptingRuntimeHost.h"

namespace
{
IScriptingRuntimeHost* s_Host = nullptr;
}

IScriptingRuntimeHost* GetScriptingRuntimeHost()
{
    return s_Host;
}

void SetScriptingRuntimeHost(IScriptingRuntimeHost* host)
{
    s_Host = host;
}

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv)
{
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
