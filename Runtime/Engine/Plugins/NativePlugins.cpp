#include "Runtime/Engine/Plugins/NativePlugins.h"

#include <dlfcn.h>

#include <atomic>

#include <map>
#include <mutex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Objects/LabelAllocator.h"

namespace
{
struct Plugin
{
    void* handle;
    VezodPluginFunctions functions;
};

typedef std::map<std::string, std::string, std::less<std::string>,
                 LabelAllocator<std::pair<const std::string, std::string>, kMemDefaultId> >
    PathNameMap;

// Created and destroyed by the static initialise/clean-up pair below.
//
// Scripts' native calls are resolved on whatever thread first makes them, and a
// library found then is registered right away, while the render thread may be
// walking the registry for a render event: the registry has a lock of its own
// (recursive, so a plug-in may call back into the engine from an entry point).
struct PluginState
{
    std::vector<Plugin> registry;
    Mutex registryLock;
    PathNameMap pathNames;
    std::mutex pathNamesLock;
    void* ovrPluginHandle = nullptr;
};

PluginState* s_State;
// Plug-ins asking for the renderer before any device was made hear "Null".
std::atomic<int> s_GraphicsRenderer{kPreloadedPluginRenderer};

void StaticInitializePlugins(void*)
{
    s_State = new PluginState();
}

void StaticCleanupPlugins(void*)
{
    delete s_State;
    s_State = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PluginsInitialization(&StaticInitializePlugins, &StaticCleanupPlugins);

PluginState& State()
{
    // Tests and tools that skip the runtime's start-up still get a registry.
    if (s_State == nullptr)
        s_State = new PluginState();
    return *s_State;
}

bool IsRefusedName(const std::string& name)
{
    return name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos;
}

template<class Function>
Function ResolveEntryPoint(void* handle, const char* name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// The caller holds the registry lock.
bool IsRegistered(void* handle)
{
    for (const Plugin& plugin : State().registry)
    {
        if (plugin.handle == handle)
            return true;
    }
    return false;
}

// Device events reach a library on the thread that owns the real device.
void TellPluginAboutDevice(const Plugin& plugin, PlayerGraphicsServices& graphics)
{
    PlayerGfxDevice* device = graphics.GetRealGfxDevice();
    if (device == nullptr || plugin.functions.setGraphicsDevice == nullptr)
        return;
    bool owner = graphics.IsRealGfxDeviceThreadOwner();
    if (!owner)
        device->AcquireThreadOwnership();
    plugin.functions.setGraphicsDevice(device->GetNativeGfxDevice(), device->GetRenderer(), kGfxDeviceEventInitialize);
    if (!owner)
        device->ReleaseThreadOwnership();
}
}  // namespace

// Answers whether the handle was new (and is now registered).
static bool RegisterPluginIfNew(void* handle, const VezodPluginFunctions& functions);

const char* FindAndLoadVezodPlugin(const char* name)
{
    PluginState& state = State();
    const std::string key = name != nullptr ? name : "";
    const std::string* path;
    {
        std::lock_guard<std::mutex> lock(state.pathNamesLock);
        PathNameMap::iterator it = state.pathNames.find(key);
        if (it == state.pathNames.end())
        {
            std::string found;
            if (IsRefusedName(key))
                DebugStringToFile(Format("Refused to load native plug-in \"%s\": plug-in names may not hold \"/\" or \"..\"",
                                         key.c_str()).c_str(), 0, __FILE__, __LINE__, kError);
            else
                found = FindPluginExecutable(key);
            it = state.pathNames.insert(PathNameMap::value_type(key, found)).first;
        }
        // Map nodes never move, so the text stays valid for the process.
        path = &it->second;
    }

    if (path->empty() || *path == key)
        return path->c_str();

    void* handle = dlopen(path->c_str(), RTLD_NOW);
    if (handle == nullptr)
    {
        const char* error = dlerror();
        DebugStringToFile(Format("Couldn't open %s, error: %s", path->c_str(), error != nullptr ? error : "").c_str(), 0,
                          __FILE__, __LINE__, kError);
    }
    if (key == "OVRPlugin")
    {
        AutoLock lock(state.registryLock);
        state.ovrPluginHandle = handle;
    }
    if (handle != nullptr)
    {
        VezodPluginFunctions functions;
        functions.setGraphicsDevice = ResolveEntryPoint<VezodPluginFunctions::SetGraphicsDeviceFunc>(handle, "VezodSetGraphicsDevice");
        functions.renderEvent = ResolveEntryPoint<VezodPluginFunctions::RenderEventFunc>(handle, "VezodRenderEvent");
        functions.getAudioEffectDefinitions =
            ResolveEntryPoint<VezodPluginFunctions::GetAudioEffectDefinitionsFunc>(handle, "VezodGetAudioEffectDefinitions");
        functions.pluginLoad = ResolveEntryPoint<VezodPluginFunctions::PluginLoadFunc>(handle, "VezodPluginLoad");
        functions.pluginUnload = ResolveEntryPoint<VezodPluginFunctions::PluginUnloadFunc>(handle, "VezodPluginUnload");
        // Opening a registered library again only counted up its references:
        // give the extra one back, so that unloading all plug-ins closes it.
        if (!RegisterPluginIfNew(handle, functions))
            dlclose(handle);
    }
    return path->c_str();
}

void RegisterPlugin(void* handle, const VezodPluginFunctions& functions)
{
    RegisterPluginIfNew(handle, functions);
}

static bool RegisterPluginIfNew(void* handle, const VezodPluginFunctions& functions)
{
    AutoLock lock(State().registryLock);
    if (IsRegistered(handle))
        return false;
    Plugin plugin = {handle, functions};
    State().registry.push_back(plugin);
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    if (functions.pluginLoad != nullptr)
        functions.pluginLoad(static_cast<IVezodInterfaces*>(graphics.GetVezodInterfaces()));
    TellPluginAboutDevice(plugin, graphics);
    return true;
}

void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    AutoLock lock(State().registryLock);
    if (eventType == kGfxDeviceEventInitialize)
        s_GraphicsRenderer = deviceType;
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(eventType);
    for (const Plugin& plugin : State().registry)
    {
        if (plugin.functions.setGraphicsDevice != nullptr)
            plugin.functions.setGraphicsDevice(device, deviceType, eventType);
    }
}

void PluginsRenderMarker(int eventID)
{
    PlayerGfxDevice* device = GetPlayerGraphicsServices().GetRealGfxDevice();
    if (device == nullptr)
        return;
    AutoLock lock(State().registryLock);
    for (const Plugin& plugin : State().registry)
    {
        if (plugin.functions.renderEvent == nullptr)
            continue;
        device->BeforePluginRender();
        plugin.functions.renderEvent(eventID);
        device->AfterPluginRender();
    }
}

void UnloadAllPlugins()
{
    PluginState& state = State();
    AutoLock registryLock(state.registryLock);
    for (const Plugin& plugin : state.registry)
    {
        if (plugin.functions.pluginUnload != nullptr)
            plugin.functions.pluginUnload();
        dlclose(plugin.handle);
    }
    state.registry.clear();
    state.ovrPluginHandle = nullptr;
    std::lock_guard<std::mutex> lock(state.pathNamesLock);
    state.pathNames.clear();
}

bool IsAddressInLoadedPlugin(const void* address)
{
    if (address == nullptr)
        return false;
    Dl_info info;
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The library that holds the address, only when it is already mapped.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    bool registered;
    {
        AutoLock lock(State().registryLock);
        registered = IsRegistered(handle);
    }
    dlclose(handle);
    return registered;
}

int PluginsGetCount()
{
    AutoLock lock(State().registryLock);
    return static_cast<int>(State().registry.size());
}

int GetAudioEffectDefinitions(unsigned index, VezodAudioEffectDefinition*** definitions)
{
    AutoLock lock(State().registryLock);
    const std::vector<Plugin>& registry = State().registry;
    if (index >= registry.size() || registry[index].functions.getAudioEffectDefinitions == nullptr)
        return 0;
    return registry[index].functions.getAudioEffectDefinitions(definitions);
}

void PluginsLoadPreloadedPlugins(const std::vector<std::string>& names)
{
    PluginState& state = State();
    AutoLock lock(state.registryLock);
    for (const std::string& name : names)
    {
        size_t before = state.registry.size();
        FindAndLoadVezodPlugin(name.c_str());
        if (state.registry.size() == before)
            continue;
        // Only the libraries this name brought in: one that loaded earlier was
        // already told, and repeating the initialise event for every later name
        // would make it set its graphics state up again.
        s_GraphicsRenderer = kPreloadedPluginRenderer;
        GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventInitialize);
        for (size_t i = before; i < state.registry.size(); ++i)
        {
            if (state.registry[i].functions.setGraphicsDevice != nullptr)
                state.registry[i].functions.setGraphicsDevice(nullptr, kPreloadedPluginRenderer, kGfxDeviceEventInitialize);
        }
    }
}

void* GetOVRPluginHandle()
{
    FindAndLoadVezodPlugin("OVRPlugin");
    AutoLock lock(State().registryLock);
    return State().ovrPluginHandle;
}

int GetPluginGraphicsRenderer()
{
    return s_GraphicsRenderer;
}

void PluginsRegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    AutoLock lock(State().registryLock);
    GlobalCallbacks::Get().gfxDeviceEvent.Register(callback);
}

void PluginsUnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    AutoLock lock(State().registryLock);
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(callback);
}
