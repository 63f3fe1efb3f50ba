// The module "NScreen": with the option "-nscreenid N" it makes the
// remote-screen bridge, attaches it to the host's segment and puts its
// exchange into the frame; without the option it does nothing.
#include "Platform/Linux/NScreen/NScreenBridge.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Strings/StringUtility.h"

namespace
{
// The bridge by its instance ID: the engine's cleanup destroys every object,
// the bridge too, before the modules clean up.
int s_BridgeInstanceID = 0;

NScreenBridge* FindBridge()
{
    if (s_BridgeInstanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(s_BridgeInstanceID);
    return object != nullptr && object->Is<NScreenBridge>() ? static_cast<NScreenBridge*>(object) : nullptr;
}

void NScreenUpdate()
{
    if (NScreenBridge* bridge = FindBridge())
        bridge->Update();
}

void ShutdownAtPlayerQuit()
{
    if (NScreenBridge* bridge = FindBridge())
        bridge->Shutdown();
}

void RegisterModuleClasses_NScreen(ClassRegistrationContext&)
{
    RegisterClass_NScreenBridge();
}

void RegisterModuleICalls_NScreen() {}

void InitializeModule_NScreen()
{
    if (!HasARGV("nscreenid"))
        return;
    const int id = static_cast<int>(StringToInt(GetFirstValueForARGV("nscreenid")));
    Object* object = Object::Produce(kNScreenBridgeClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return;
    NScreenBridge* bridge = static_cast<NScreenBridge*>(object);
    s_BridgeInstanceID = bridge->GetInstanceID();
    bridge->Reset();
    bridge->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    bridge->SetHideFlags(NScreenBridge::kHideFlags);
    bridge->InitClient(id);
    gPlayerLoopCallbacks.NScreenUpdate = &NScreenUpdate;
    GlobalCallbacks::Get().playerQuit.Register(&ShutdownAtPlayerQuit);
}

void CleanupModule_NScreen()
{
    if (s_BridgeInstanceID == 0)
        return;
    gPlayerLoopCallbacks.NScreenUpdate = nullptr;
    GlobalCallbacks::Get().playerQuit.Unregister(&ShutdownAtPlayerQuit);
    if (NScreenBridge* bridge = FindBridge())
    {
        bridge->Shutdown();
        DestroySingleObject(bridge);
    }
    s_BridgeInstanceID = 0;
}

void RegisterModule_NScreen()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_NScreen, &RegisterModuleICalls_NScreen, &InitializeModule_NScreen, &CleanupModule_NScreen);
}

StaticModuleRegistration s_NScreenModuleRegistration(kModuleNScreen, &RegisterModule_NScreen);
}  // namespace

NScreenBridge* GetNScreenBridge()
{
    return FindBridge();
}
