// The module "VNET": no classes and no frame hooks; its internal calls are the
// transport's script calls.
#include "Runtime/Transport/Generated/ExportVNETworkingBindings.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Transport/Scripting/VNETManager.h"

void RegisterModuleClasses_VNET(ClassRegistrationContext&)
{
}

void RegisterModuleICalls_VNET()
{
    ExportVNETworkingBindings();
}

void InitializeModule_VNET()
{
}

void CleanupModule_VNET()
{
    // A library a script left running would keep its reactor thread going
    // into the process's exit.
    VNETManager::Cleanup();
}

void RegisterModule_VNET()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_VNET, &RegisterModuleICalls_VNET, &InitializeModule_VNET, &CleanupModule_VNET);
}

namespace
{
StaticModuleRegistration s_VNETModuleRegistration(kModuleVNET, &RegisterModule_VNET);
}  // namespace
