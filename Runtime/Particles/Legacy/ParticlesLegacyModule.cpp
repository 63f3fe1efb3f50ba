// The module "ParticlesLegacy": registers the six legacy particle classes and
// their internal calls, and fills the legacy frame hook, which also runs once
// after every scene load.
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"

#include "Runtime/Particles/Generated/ExportParticlesLegacyBindings.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

void RegisterClass_ParticleAnimator();
void RegisterClass_EllipsoidParticleEmitter();
void RegisterClass_ParticleRenderer();
void RegisterClass_WorldParticleCollider();
void RegisterClass_MeshParticleEmitter();
void RegisterClass_ParticleEmitter();

namespace
{
// Set by the first InitializeModule_ParticlesLegacy and not cleared anywhere here, so the module
// manager and a tool can both make that call.
bool s_Initialized = false;

void ParticlesLegacyUpdateAllParticleSystems()
{
    ParticleEmitter::UpdateAllParticleSystems();
}

void ParticlesLegacyUpdateAfterLoad()
{
    ParticleEmitter::UpdateAllParticleSystems();
}

void RegisterModuleClasses_ParticlesLegacy(ClassRegistrationContext&)
{
    RegisterClass_ParticleAnimator();
    RegisterClass_EllipsoidParticleEmitter();
    RegisterClass_ParticleRenderer();
    RegisterClass_WorldParticleCollider();
    RegisterClass_MeshParticleEmitter();
    RegisterClass_ParticleEmitter();
}

void RegisterModuleICalls_ParticlesLegacy()
{
    ExportParticlesLegacyBindings();
}

void CleanupModule_ParticlesLegacy()
{
}

void RegisterModule_ParticlesLegacy()
{
    // The third argument is the same function the header offers to tools, so both routes meet the
    // s_Initialized guard.
    ModuleManager::Get().AddModule(&RegisterModuleClasses_ParticlesLegacy, &RegisterModuleICalls_ParticlesLegacy,
                                   &InitializeModule_ParticlesLegacy, &CleanupModule_ParticlesLegacy);
}

// Constructing this namespace-scope object passes on the address of
// RegisterModule_ParticlesLegacy. Nothing else here refers to that function, so without the object
// the module would not reach the ModuleManager.
StaticModuleRegistration s_ParticlesLegacyModuleRegistration(kModuleParticlesLegacy, &RegisterModule_ParticlesLegacy);
}  // namespace

void InitializeModule_ParticlesLegacy()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    // The hook is a plain pointer, so assigning it twice would change nothing. The guard matters
    // for the Register call below, where a repeat could run the update twice after a load.
    gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems = &ParticlesLegacyUpdateAllParticleSystems;
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&ParticlesLegacyUpdateAfterLoad);
}
