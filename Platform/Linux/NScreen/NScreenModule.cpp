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
NScreenBridge* s_Bridge = nullptr;

void NScreenUpdate()
{
    if (s_Bridge != nullptr)
        s_Bridge->Update();
}

void ShutdownAtPlayerQuit()
{
    if (s_Bridge != nullptr)
        s_Bridge->Shutdown();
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
    s_Bridge = static_cast<NScreenBridge*>(object);
    s_Bridge->Reset();
    s_Bridge->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_Bridge->SetHideFlags(NScreenBridge::kHideFlags);
    s_Bridge->InitClient(id);
    gPlayerLoopCallbacks.NScreenUpdate = &NScreenUpdate;
    GlobalCallbacks::Get().playerQuit.Register(&ShutdownAtPlayerQuit);
}

void CleanupModule_NScreen()
{
    if (s_Bridge == nullptr)
        return;
    gPlayerLoopCallbacks.NScreenUpdate = nullptr;
    GlobalCallbacks::Get().playerQuit.Unregister(&ShutdownAtPlayerQuit);
    s_Bridge->Shutdown();
    DestroySingleObject(s_Bridge);
    s_Bridge = nullptr;
}

void RegisterModule_NScreen()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_NScreen, &RegisterModuleICalls_NScreen, &InitializeModule_NScreen, &CleanupModule_NScreen);
}

StaticModuleRegistration s_NScreenModuleRegistration(kModuleNScreen, &RegisterModule_NScreen);
}  // namespace

NScreenBridge* GetNScreenBridge()
{
    return s_Bridge;
}
