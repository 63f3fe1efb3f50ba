#include "Runtime/Engine/Plugins/PluginInterfaces.h"

#include <map>
#include <mutex>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Objects/LabelAllocator.h"

bool VezodInterfaceGUIDLess(const VezodInterfaceGUID& a, const VezodInterfaceGUID& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    return a.low < b.low;
}

namespace
{
struct InterfaceGUIDLess
{
    bool operator()(const VezodInterfaceGUID& a, const VezodInterfaceGUID& b) const { return VezodInterfaceGUIDLess(a, b); }
};

typedef std::map<VezodInterfaceGUID, IVezodInterface*, InterfaceGUIDLess,
                 LabelAllocator<std::pair<const VezodInterfaceGUID, IVezodInterface*>, kMemPermanentId> >
    InterfaceRegistry;

// Plug-ins are loaded on whatever thread first needs them (scripts' native
// calls) and may look interfaces up from the render thread's render events, so
// the map has a lock although registration normally happens on the main thread.
InterfaceRegistry* s_VezodInterfaceRegistry;
std::mutex s_VezodInterfaceRegistryLock;

IVezodInterface* GetInterfaceImpl(VezodInterfaceGUID guid)
{
    std::lock_guard<std::mutex> lock(s_VezodInterfaceRegistryLock);
    if (s_VezodInterfaceRegistry == nullptr)
        return nullptr;
    InterfaceRegistry::const_iterator it = s_VezodInterfaceRegistry->find(guid);
    return it != s_VezodInterfaceRegistry->end() ? it->second : nullptr;
}

void RegisterInterfaceImpl(VezodInterfaceGUID guid, IVezodInterface* ptr)
{
    std::lock_guard<std::mutex> lock(s_VezodInterfaceRegistryLock);
    if (s_VezodInterfaceRegistry != nullptr)
        s_VezodInterfaceRegistry->insert(InterfaceRegistry::value_type(guid, ptr));
}

VezodGfxRenderer GetRendererImpl()
{
    return static_cast<VezodGfxRenderer>(GetPluginGraphicsRenderer());
}

// The engine's device-event list takes functions of an int; a function of the
// 32-bit event enumeration is called the same way on this platform.
void RegisterDeviceEventCallbackImpl(IVezodGraphicsDeviceEventCallback callback)
{
    PluginsRegisterDeviceEventCallback(reinterpret_cast<PluginDeviceEventCallback>(callback));
}

void UnregisterDeviceEventCallbackImpl(IVezodGraphicsDeviceEventCallback callback)
{
    PluginsUnregisterDeviceEventCallback(reinterpret_cast<PluginDeviceEventCallback>(callback));
}

// Constant-initialised, so a table handed out before start-up (or after
// shutdown) has its functions and answers null rather than crashing.
IVezodInterfaces s_VezodInterfaces = {&GetInterfaceImpl, &RegisterInterfaceImpl};
IVezodGraphics s_VezodGraphics = {&GetRendererImpl, &RegisterDeviceEventCallbackImpl, &UnregisterDeviceEventCallbackImpl};

void StaticInitializeIVezodInterfaces(void*)
{
    {
        std::lock_guard<std::mutex> lock(s_VezodInterfaceRegistryLock);
        if (s_VezodInterfaceRegistry == nullptr)
            s_VezodInterfaceRegistry = new InterfaceRegistry();
    }
}

void StaticCleanupIVezodInterfaces(void*)
{
    std::lock_guard<std::mutex> lock(s_VezodInterfaceRegistryLock);
    delete s_VezodInterfaceRegistry;
    s_VezodInterfaceRegistry = nullptr;
}

void StaticInitializeIVezodGraphics(void*)
{
    s_VezodInterfaces.RegisterInterface(IVezodGraphicsGUID(), &s_VezodGraphics);
}

// The registry must exist before anything registers in it, the graphics
// interface among the first.
RegisterRuntimeInitializeAndCleanup s_IVezodInterfacesInitialization(&StaticInitializeIVezodInterfaces,
                                                                     &StaticCleanupIVezodInterfaces, -1);
RegisterRuntimeInitializeAndCleanup s_IVezodGraphicsInitialization(&StaticInitializeIVezodGraphics, nullptr, 0);
}  // namespace

IVezodInterfaces* GetVezodInterfaces()
{
    return &s_VezodInterfaces;
}
