// The player's seam to the scripting host: the managed runtime's start and stop
// and the few managed calls the player's own code makes. The scripting host
// registers its functions when it is linked in; with none registered the player
// runs without scripts, and every call here does nothing.
#pragma once

#include <string>
#include <vector>

struct ScriptingRuntimeServices
{
    // Starts the managed runtime with the assembly folders, the runtime's
    // configuration folder and the command line; its answer is reported, not
    // acted on.
    bool (*initialize)(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                       const char* const* argv);
    void (*cleanup)();
    // The initialise-on-load script methods: 1 before the first scene loads, 0 after.
    void (*executeInitializeOnLoad)(int loadType);
    // The managed mouse-event dispatch of the frame (argument 1).
    void (*sendMouseEvents)(int skipRTCameras);
    // The transport layer's managed per-frame update; set only when the engine
    // assembly defines it.
    void (*networkStaticUpdate)();
    // True when the game's script manager could not load the engine assembly
    // (then none of the game's scripts can run).
    bool (*engineAssemblyFailed)();
};

// The registered functions; every member may be null.
const ScriptingRuntimeServices& GetScriptingRuntimeServices();
void RegisterScriptingRuntimeServices(const ScriptingRuntimeServices& services);
// Just the start and stop pair.
void RegisterScriptingRuntime(bool (*initialize)(const std::vector<std::string>&, const std::string&, int, const char* const*),
                              void (*cleanup)());

// What the player calls; each does nothing without a registered function.
// InitializeScriptingRuntime answers true when no runtime is registered.
bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                                const char* const* argv);
void CleanupScriptingRuntime();
// False without a registered function.
bool DidEngineAssemblyFail();
