// The terrain-physics module: the terrain collider's class, its two internal
// calls, and ITerrainPhysics, through which the terrain system gives every
// terrain game object it creates its collider.
#include <new>

#include "Runtime/Terrain/Generated/ExportTerrainPhysicsBindings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"

void RegisterClass_TerrainCollider();

namespace
{
class TerrainPhysicsModule : public ITerrainPhysics
{
public:
    void AttachTerrainCollider(Vezod::GameObject& gameObject, TerrainData& terrainData) override
    {
        Vezod::Component* component = AddComponent(gameObject, "TerrainCollider", nullptr);
        if (component != nullptr && component->IsDerivedFrom(kTerrainColliderClassID))
            static_cast<TerrainCollider*>(component)->SetTerrainData(PPtr<TerrainData>(&terrainData));
    }
};

TerrainPhysicsModule* s_Module;

void RegisterModuleClasses_TerrainPhysics(ClassRegistrationContext&)
{
    RegisterClass_TerrainCollider();
}
}  // namespace

void SetupTerrainPhysicsModule()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTerrainPhysics, sizeof(TerrainPhysicsModule), 16);
    s_Module = new (memory) TerrainPhysicsModule();
    SetITerrainPhysics(s_Module);
}

// The module holds no state, so it is freed without a destructor call.
void CleanupTerrainPhysicsModule()
{
    if (s_Module != nullptr)
        VEZOD_FREE(kMemTerrainPhysics, s_Module);
    s_Module = nullptr;
    SetITerrainPhysics(nullptr);
}

void RegisterModule_TerrainPhysics()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_TerrainPhysics, &ExportTerrainPhysicsBindings, &SetupTerrainPhysicsModule,
                                   &CleanupTerrainPhysicsModule);
}

namespace
{
StaticModuleRegistration s_TerrainPhysicsModuleRegistration(kModuleTerrainPhysics, &RegisterModule_TerrainPhysics);
}  // namespace
