// The terrain module: registers the terrain classes and, while the module is
// initialised, the terrain manager behind ITerrainManager and its part in
// releasing and re-creating device resources. The tree component registers
// with its own issue; until then the class table's entry stands for it.
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainManager.h"

void RegisterClass_TerrainData();
void RegisterClass_Terrain();

namespace
{
TerrainManager* s_Manager;

void UnloadTerrains()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->UnloadTerrainsFromGfxDevice();
}

void ReloadTerrains()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->ReloadTerrainsToGfxDevice();
}

void RegisterModuleClasses_Terrain(ClassRegistrationContext&)
{
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
}

void RegisterModuleICalls_Terrain()
{
    ExportTerrainsBindings();
    ExportTerrainDataBindings();
}

void InitializeModule_Terrain()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTerrain, sizeof(TerrainManager), 16);
    s_Manager = new (memory) TerrainManager();
    SetITerrainManager(s_Manager);
    GfxDeviceRecreationHooks& hooks = GetGfxDeviceRecreationHooks();
    hooks.unloadTerrains = &UnloadTerrains;
    hooks.reloadTerrains = &ReloadTerrains;
}

void CleanupModule_Terrain()
{
    GfxDeviceRecreationHooks& hooks = GetGfxDeviceRecreationHooks();
    if (hooks.unloadTerrains == &UnloadTerrains)
        hooks.unloadTerrains = nullptr;
    if (hooks.reloadTerrains == &ReloadTerrains)
        hooks.reloadTerrains = nullptr;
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
