// The player's way to the scripting host: the managed runtime's start and stop
// and the few managed calls the player's own code makes. The scripting host sets
// it at runtime start-up and clears it at runtime clean-up; while it is null the
// player runs without scripts, and every call here does nothing.
#pragma once

#include <string>
#include <vector>

class IScriptingRuntimeHost
{
public:
    virtual ~IScriptingRuntimeHost() {}
    // Starts the managed runtime with the assembly folders, the runtime's
    // configuration folder and the command line; its answer is reported, not
    // acted on.
    virtual bool Initialize(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                            const char* const* argv) = 0;
    virtual void Cleanup() = 0;
    // The initialise-on-load script methods: 1 before the first scene loads, 0 after.
    virtual void ExecuteInitializeOnLoad(int loadType) = 0;
    // The managed mouse-event dispatch of the frame (argument 1).
    virtual void SendMouseEvents(int skipRTCameras) = 0;
    // The transport layer's managed per-frame update; does nothing unless the
    // engine assembly defines it.
    virtual void NetworkStaticUpdate() = 0;
    // True when the game's script manager could not load the engine assembly
    // (then none of the game's scripts can run).
    virtual bool EngineAssemblyFailed() = 0;
};
IScriptingRuntimeHost* GetScriptingRuntimeHost();
void SetScriptingRuntimeHost(IScriptingRuntimeHost* host);

// What the player calls; each does nothing without a host.
// InitializeScriptingRuntime answers true when there is none.
bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv);
void CleanupScriptingRuntime();
// False without a host.
bool DidEngineAssemblyFail();
