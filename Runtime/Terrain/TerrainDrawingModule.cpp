// The terrain module's drawing half: registers the terrain and tree components and the
// terrain and tree calls and, while the module is initialised, the terrain
// manager behind ITerrainManager.
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"

void RegisterClass_Terrain();
void RegisterClass_Tree();

namespace
{
TerrainManager* s_Manager;

void RegisterDrawingClasses()
{
    RegisterClass_Terrain();
    RegisterClass_Tree();
}

void RegisterDrawingICalls()
{
    ExportTerrainsBindings();
}

void InitializeDrawing()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTerrain, sizeof(TerrainManager), 16);
    s_Manager = new (memory) TerrainManager();
    SetITerrainManager(s_Manager);
}

void CleanupDrawing()
{
    if (s_Manager == nullptr)
        return;
    if (GetITerrainManager() == s_Manager)
        SetITerrainManager(nullptr);
    s_Manager->~TerrainManager();
    VEZOD_FREE(kMemTerrain, s_Manager);
    s_Manager = nullptr;
}

struct DrawingRegistration
{
    DrawingRegistration()
    {
        const TerrainDrawingModule module = {&RegisterDrawingClasses, &RegisterDrawingICalls, &InitializeDrawing, &CleanupDrawing};
        SetTerrainDrawingModule(module);
    }
} s_DrawingRegistration;
}  // namespace
