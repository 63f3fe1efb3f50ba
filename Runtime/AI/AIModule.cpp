// The navigation module "AI": registers the navigation areas, the navigation
// mesh asset and the scene's navigation settings (whose class initialisation
// starts the navigation manager). The navigation components join it with their
// own classes.
#include "Runtime/Core/Startup/ModuleManager.h"

void RegisterClass_NavMeshAreas();
void RegisterClass_NavMeshData();
void RegisterClass_NavMeshObsolete();
void RegisterClass_NavMeshSettings();

namespace
{
void RegisterModuleClasses_AI(ClassRegistrationContext&)
{
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshObsolete();
    RegisterClass_NavMeshSettings();
}

void RegisterModuleICalls_AI() {}
void InitializeModule_AI() {}
void CleanupModule_AI() {}

void RegisterModule_AI()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_AI, &RegisterModuleICalls_AI, &InitializeModule_AI, &CleanupModule_AI);
}

StaticModuleRegistration s_AIModuleRegistration(kModuleAI, &RegisterModule_AI);
}  // namespace
