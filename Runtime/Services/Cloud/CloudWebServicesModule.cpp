// The cloud web services module: the class of the global manager (which, once
// loaded, runs its handlers' per-frame work from the early frame hook) and the
// scripts' calls.
#include "Runtime/Services/Generated/ExportCloudServiceHandlerBindings.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"

namespace
{
void RegisterModuleClasses_CloudWebServices(ClassRegistrationContext&)
{
    RegisterClass_CloudWebServicesManager();
}
void RegisterModuleICalls_CloudWebServices()
{
    ExportCloudServiceHandlerBindings();
}

// The manager is an object of the data folder: nothing to start or stop here.
void InitializeModule_CloudWebServices() {}
void CleanupModule_CloudWebServices() {}

void RegisterModule_CloudWebServices()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_CloudWebServices, &RegisterModuleICalls_CloudWebServices,
                                   &InitializeModule_CloudWebServices, &CleanupModule_CloudWebServices);
}

StaticModuleRegistration s_CloudWebServicesModuleRegistration(kModuleCloudWebServices, &RegisterModule_CloudWebServices);
}  // namespace
