// The terrain module: registers the terrain data class and, while the module
// is initialised, the terrain manager behind ITerrainManager. The terrain and
// tree components and the terrain script bindings join it with their own
// issues; until then the class table's placeholders stand for those classes.
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Terrain/TerrainManager.h"

void RegisterClass_TerrainData();

namespace
{
TerrainManager* s_Manager;

void RegisterModuleClasses_Terrain(ClassRegistrationContext&)
{
    RegisterClass_TerrainData();
}

void RegisterModuleICalls_Terrain() {}

void InitializeModule_Terrain()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTerrain, sizeof(TerrainManager), 16);
    s_Manager = new (memory) TerrainManager();
    SetITerrainManager(s_Manager);
}

void CleanupModule_Terrain()
{
    if (s_Manager == nullptr)
        return;
    if (GetITerrainManager() == s_Manager)
        SetITerrainManager(nullptr);
    s_Manager->~TerrainManager();
    VEZOD_FREE(kMemTerrain, s_Manager);
    s_Manager = nullptr;
}

void RegisterModule_Terrain()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Terrain, &RegisterModuleICalls_Terrain, &InitializeModule_Terrain, &CleanupModule_Terrain);
}

StaticModuleRegistration s_TerrainModuleRegistration(kModuleTerrain, &RegisterModule_Terrain);
}  // namespace
