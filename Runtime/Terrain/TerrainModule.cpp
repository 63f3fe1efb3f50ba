// The terrain module: registers the terrain data class and its internal
// calls, and runs the drawing half's steps when that half is linked (the
// drawing half registers the terrain and tree components).
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Terrain/TerrainBindings.h"

void RegisterClass_TerrainData();

namespace
{
// Empty until the drawing half's static initialiser fills it.
TerrainDrawingModule s_Drawing;

void RegisterModuleClasses_Terrain(ClassRegistrationContext&)
{
    RegisterClass_TerrainData();
    if (s_Drawing.registerClasses != nullptr)
        s_Drawing.registerClasses();
}

void RegisterModuleICalls_Terrain()
{
    if (s_Drawing.registerICalls != nullptr)
        s_Drawing.registerICalls();
    ExportTerrainDataBindings();
}

void InitializeModule_Terrain()
{
    if (s_Drawing.initialize != nullptr)
        s_Drawing.initialize();
}

void CleanupModule_Terrain()
{
    if (s_Drawing.cleanup != nullptr)
        s_Drawing.cleanup();
}

void RegisterModule_Terrain()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Terrain, &RegisterModuleICalls_Terrain, &InitializeModule_Terrain, &CleanupModule_Terrain);
}

StaticModuleRegistration s_TerrainModuleRegistration(kModuleTerrain, &RegisterModule_Terrain);
}  // namespace

void SetTerrainDrawingModule(const TerrainDrawingModule& module)
{
    s_Drawing = module;
}
