// Native plug-ins: libraries of the game that the engine loads by name (the
// build settings' preloaded plug-ins, libraries that scripts call, the VR
// plug-in "OVRPlugin", native audio effects), each found once per name, opened,
// its optional entry points resolved, and kept in a registry that forwards
// graphics-device events, render events and audio-effect queries to them.
//
// Names come from game data and scripts, so a library is looked for only inside
// the bundle's Contents/Plugins (FindPluginExecutable): a name with "/" or ".."
// is refused with a logged error, and a name that finds nothing is never handed
// to the system's library search.
//
// The name map is locked (look-ups come from the loading and scripting threads
// too); the registry changes on the main thread only.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Engine/Plugins/Interfaces/IVezodGraphics.h"

struct VezodAudioEffectDefinition;

// The entry points of one library, each null when the library lacks it.
struct VezodPluginFunctions
{
    typedef void (*SetGraphicsDeviceFunc)(void* device, int deviceType, int eventType);
    typedef void (*RenderEventFunc)(int eventID);
    typedef int (*GetAudioEffectDefinitionsFunc)(VezodAudioEffectDefinition*** definitions);
    typedef VezodPluginLoadFunc PluginLoadFunc;
    typedef void (*PluginUnloadFunc)();

    SetGraphicsDeviceFunc setGraphicsDevice = nullptr;
    RenderEventFunc renderEvent = nullptr;
    GetAudioEffectDefinitionsFunc getAudioEffectDefinitions = nullptr;
    PluginLoadFunc pluginLoad = nullptr;
    PluginUnloadFunc pluginUnload = nullptr;
};

// The renderer type the preloaded plug-ins are told about before a device exists.
constexpr int kPreloadedPluginRenderer = 4;

// The path found for the name (kept by the name map), or "" when nothing was
// found or the name was refused. A found library is opened and registered.
const char* FindAndLoadVezodPlugin(const char* name);
// Ignores a handle already registered; calls the load entry point, and tells the
// library about an existing device.
void RegisterPlugin(void* handle, const VezodPluginFunctions& functions);
void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType);
void PluginsRenderMarker(int eventID);
void UnloadAllPlugins();
int PluginsGetCount();
// True when the address lies in the code or data of a registered library:
// callbacks that scripts hand over by address are called only then.
bool IsAddressInLoadedPlugin(const void* address);
// 0 for an index beyond the registry (the out value untouched) or a library
// without the entry point.
int GetAudioEffectDefinitions(unsigned index, VezodAudioEffectDefinition*** definitions);
// Loads the build settings' preloaded plug-ins (nothing without build settings).
void PluginsInitializePreloadedPlugins();
// The same for an explicit list: each name in order; every library a name newly
// registers is told once about renderer 4 (no device, event 0).
void PluginsLoadPreloadedPlugins(const std::vector<std::string>& names);
// The handle of "OVRPlugin" (looked for once), or null.
void* GetOVRPluginHandle();
// The renderer type of the last initialise event; 4 ("Null") before any.
int GetPluginGraphicsRenderer();

// The device-event callbacks of plug-ins (the engine's list of 32): called with
// the event type by every device event, before the libraries' own entry points.
// Registered and called under the registry's lock, since a plug-in registers
// from its load entry point on whatever thread loads it.
typedef void (*PluginDeviceEventCallback)(int eventType);
// A full list logs "Callback registration failed. Increase kMaxCallback." and
// drops the callback.
void PluginsRegisterDeviceEventCallback(PluginDeviceEventCallback callback);
// Removes the first copy; nothing when the callback is not registered.
void PluginsUnregisterDeviceEventCallback(PluginDeviceEventCallback callback);
