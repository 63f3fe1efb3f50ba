// The cloud web services module: the manager lives from engine start-up to
// cleanup and runs its handlers' per-frame work from the early frame hook.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"

namespace
{
void RegisterClasses_CloudWebServices(ClassRegistrationContext&) {}
void RegisterModuleICalls_CloudWebServices()
{
    ExportCloudServiceHandlerBindings();
}

void InitializeModule_CloudWebServices()
{
    CreateCloudWebServicesManager();
    gPlayerLoopCallbacks.CloudWebServicesUpdate = &CloudWebServicesUpdate;
}

void CleanupModule_CloudWebServices()
{
    if (gPlayerLoopCallbacks.CloudWebServicesUpdate == &CloudWebServicesUpdate)
        gPlayerLoopCallbacks.CloudWebServicesUpdate = nullptr;
    DestroyCloudWebServicesManager();
}

void RegisterModule_CloudWebServices()
{
    ModuleManager::Get().AddModule(&RegisterClasses_CloudWebServices, &RegisterModuleICalls_CloudWebServices,
                                   &InitializeModule_CloudWebServices, &CleanupModule_CloudWebServices);
}

StaticModuleRegistration s_CloudWebServicesModuleRegistration(kModuleCloudWebServices, &RegisterModule_CloudWebServices);
}  // namespace
