// The particle system module: registers the particle system class and the
// module's internal calls, publishes IParticleSystem and fills the two frame
// hooks (begin after the legacy network update, end after skinned cloth), and
// runs one complete update of all listed systems after every scene load.
#include "Runtime/Particles/ParticleSystemModule.h"

#include "Runtime/Particles/Generated/ExportParticleSystemBindings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystem.h"

void RegisterClass_ParticleSystem();
void RegisterClass_ParticleSystemRenderer();

namespace
{
class ParticlesModule : public IParticleSystem
{
public:
    virtual ~ParticlesModule() {}
    void SyncJobs() override { ParticleSystem::SyncJobs(); }
};

ParticlesModule* s_ParticlesModule = nullptr;

void ParticleSystemBeginUpdateAll()
{
    ParticleSystem::BeginUpdateAll();
}

void ParticleSystemEndUpdateAll()
{
    ParticleSystem::EndUpdateAll();
}

void cleanupAfterLoad()
{
    ParticleSystemCleanupAfterLoad();
}

// The renderer registers after the system it draws.
void RegisterModuleClasses_ParticleSystem(ClassRegistrationContext&)
{
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
}

void RegisterModuleICalls_ParticleSystem()
{
    ExportParticleSystemBindings();
}

}  // namespace

void InitializeModule_ParticleSystem()
{
    if (s_ParticlesModule != nullptr)
        return;
    s_ParticlesModule = VEZOD_NEW(ParticlesModule, kMemParticles)();
    SetIParticleSystem(s_ParticlesModule);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = &ParticleSystemBeginUpdateAll;
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = &ParticleSystemEndUpdateAll;
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&cleanupAfterLoad);
}

// The frame hooks stay set: they do nothing without listed systems.
void CleanupModule_ParticleSystem()
{
    if (s_ParticlesModule == nullptr)
        return;
    GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&cleanupAfterLoad);
    SetIParticleSystem(nullptr);
    VEZOD_DELETE(s_ParticlesModule, kMemParticles);
}

namespace
{
void RegisterModule_ParticleSystem()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_ParticleSystem, &RegisterModuleICalls_ParticleSystem,
                                   &InitializeModule_ParticleSystem, &CleanupModule_ParticleSystem);
}

StaticModuleRegistration s_ParticleSystemModuleRegistration(kModuleParticleSystem, &RegisterModule_ParticleSystem);
}  // namespace
