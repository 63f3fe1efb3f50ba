// The build settings' preloaded plug-ins, loaded when the engine's start without
// graphics runs its initializedPreloadedPlugins callbacks.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Settings/BuildSettings.h"

void PluginsInitializePreloadedPlugins()
{
    if (!PlayerManagers::HasBuildSettings())
        return;
    PluginsLoadPreloadedPlugins(PlayerManagers::GetPreloadedPlugins());
}

namespace
{
void InstallPreloadedPluginsInitializer(void*)
{
    SetPreloadedPluginsInitializer(&PluginsInitializePreloadedPlugins);
}

void RemovePreloadedPluginsInitializer(void*)
{
    SetPreloadedPluginsInitializer(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_PreloadedPluginsRegistration(&InstallPreloadedPluginsInitializer, &RemovePreloadedPluginsInitializer);
}
