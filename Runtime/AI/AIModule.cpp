// The navigation module "AI": registers its seven classes in the module's
// order (the scene's navigation settings, whose class initialisation starts
// the navigation manager, among them), its internal calls, and the scene-load
// hook that merges the navigation data of an additively loaded scene into the
// navigation already running.
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"

void RegisterClass_NavMeshAreas();
void RegisterClass_NavMeshData();
void RegisterClass_NavMeshObsolete();
void RegisterClass_NavMeshAgent();
void RegisterClass_NavMeshSettings();
void RegisterClass_OffMeshLink();
void RegisterClass_NavMeshObstacle();

void RegisterModuleClasses_AI(ClassRegistrationContext&)
{
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshObsolete();
    RegisterClass_NavMeshAgent();
    RegisterClass_NavMeshSettings();
    RegisterClass_OffMeshLink();
    RegisterClass_NavMeshObstacle();
}

// The internal calls' exporters (generated from the signature tables).
void ExportNavMeshBindings();
void ExportNavMeshPathBindings();
void ExportNavMeshAgentBindings();
void ExportNavMeshObstacleBindings();
void ExportOffMeshLinkBindings();

void RegisterModuleICalls_AI()
{
    ExportNavMeshBindings();
    ExportNavMeshPathBindings();
    ExportNavMeshAgentBindings();
    ExportNavMeshObstacleBindings();
    ExportOffMeshLinkBindings();
}

// The hook runs once a loaded scene's objects are awake: the awake pass reads
// every queued object back from its file when it is not in memory, so a
// settings object destroyed before it would come back to life.
void InitializeModule_AI()
{
    GlobalCallbacks::Get().afterSceneAwake.Register(&PostLoadSceneAdditiveStatic);
}

void CleanupModule_AI() {}

namespace
{
void RegisterModule_AI()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_AI, &RegisterModuleICalls_AI, &InitializeModule_AI, &CleanupModule_AI);
}

StaticModuleRegistration s_AIModuleRegistration(kModuleAI, &RegisterModule_AI);
}  // namespace
