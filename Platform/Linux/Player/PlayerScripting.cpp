// The scripting host as the player starts and stops it: the managed runtime,
// the initialise-on-load methods around the first scene, the managed calls of
// the frame, and the engine's plug-in finder for scripts' native libraries.
#include <string>
#include <vector>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"

namespace
{
bool StartManagedRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                         const char* const* argv)
{
    return InitializeMonoFromMain(assemblyFolders, configFolder, argc, const_cast<const char**>(argv));
}

void ExecuteInitializeOnLoad(int loadType)
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(loadType);
}

void Invoke(ScriptingMethodMono method, bool withInt, int value)
{
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    if (withInt)
        invocation.arguments.AddInt(value);
    invocation.Invoke();
}

// Both calls need the script manager's classes: nothing before it is loaded.
void SendMouseEvents(int skipRTCameras)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        Invoke(manager->GetCommonClasses().doSendMouseEvents, true, skipRTCameras);
}

void NetworkStaticUpdate()
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        Invoke(manager->GetCommonClasses().networkIdentityVNetStaticUpdate, false, 0);
}

bool EngineAssemblyFailed()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetLastReloadResult() == MonoManager::kFailedLoadingEngineOrEditorAssemblies;
}

// The managed runtime goes first; the coroutines its script objects still
// held are then freed, as nothing can release them any more.
void CleanupScripting()
{
    CleanupMono();
    Coroutine::ReleaseManagedOwnedCoroutines();
}

class PlayerScriptingRuntimeHost : public IScriptingRuntimeHost
{
public:
    bool Initialize(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                    const char* const* argv) override
    {
        return StartManagedRuntime(assemblyFolders, configFolder, argc, argv);
    }
    void Cleanup() override { CleanupScripting(); }
    void ExecuteInitializeOnLoad(int loadType) override { ::ExecuteInitializeOnLoad(loadType); }
    void SendMouseEvents(int skipRTCameras) override { ::SendMouseEvents(skipRTCameras); }
    void NetworkStaticUpdate() override { ::NetworkStaticUpdate(); }
    bool EngineAssemblyFailed() override { return ::EngineAssemblyFailed(); }
};
PlayerScriptingRuntimeHost s_ScriptingRuntimeHost;

void RegisterScriptingHost(void*)
{
    SetScriptingRuntimeHost(&s_ScriptingRuntimeHost);
    SetNativePluginFinder(&FindAndLoadVezodPlugin);
}

void UnregisterScriptingHost(void*)
{
    SetScriptingRuntimeHost(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_ScriptingHostRegistration(&RegisterScriptingHost, &UnregisterScriptingHost);
}
