// The functions of every statically linked module: class registration,
// internal-call registration, module initialise and module cleanup, collected
// once on the first Load() in the fixed module order.
#pragma once

#include "Runtime/Core/Startup/CallbackArray.h"

struct ClassRegistrationContext;

// The statically linked modules in the order RegisterStaticallyLinkedModules
// registers them. Class registration, initialisation and cleanup all walk the
// module lists in this order, so it decides which module's classes and hooks
// come first.
enum StaticModule
{
    kModuleUI,
    kModuleVNET,
    kModuleNScreen,
    kModuleVezodWebRequest,
    kModuleAnimation,
    kModuleParticleSystem,
    kModuleParticlesLegacy,
    kModuleTerrain,
    kModuleAI,
    kModuleTerrainPhysics,
    kModulePhysics,
    kModulePhysics2D,
    kModuleVezodAds,
    kModuleCloudWebServices,
    kModuleVezodAnalytics,
    kModuleAudio,
    kModuleTextRendering,
    kModuleUmbra,
    kModuleVR,
    kModuleIMGUI,
    kStaticModuleCount
};

const char* GetStaticModuleName(StaticModule module);

typedef void (*ModuleRegistrationFunction)();

// How a module links itself in: its source file defines
//   static StaticModuleRegistration s_Registration(kModulePhysics, RegisterModule_Physics);
// and RegisterModule_Physics appends its four functions with
// ModuleManager::Get().AddModule(...). A module that is not linked leaves its slot
// empty and is skipped, so the order of the others is kept.
struct StaticModuleRegistration
{
    StaticModuleRegistration(StaticModule module, ModuleRegistrationFunction registerModule);
};
void SetStaticModuleRegistration(StaticModule module, ModuleRegistrationFunction registerModule);
ModuleRegistrationFunction GetStaticModuleRegistration(StaticModule module);

// Calls the registration function of every linked module in the fixed order.
void RegisterStaticallyLinkedModules();

class ModuleManager
{
public:
    typedef void (*ModuleFunction)();
    typedef void (*ClassRegistrationFunction)(ClassRegistrationContext& context);
    typedef void (*InitCallback)(ModuleManager& manager);

    // Created zeroed on first use; destroyed by the static cleanup.
    static ModuleManager& Get();

    // Once: registers the linked modules, runs the static initialisers not yet run,
    // then every init callback with this manager.
    void Load();
    bool IsLoaded() const { return m_Loaded; }
    void AddInitCallback(InitCallback callback);

    // Appends one module's four functions to the four lists; a module with a
    // null function is refused with a logged error.
    void AddModule(ClassRegistrationFunction registerClasses, ModuleFunction registerICalls, ModuleFunction initialize, ModuleFunction cleanup);

    // The lists the class registry, the internal-call registration, engine start-up
    // and engine cleanup walk after Load().
    CallbackArray<>& GetInitializeModuleList() { return m_InitializeModule; }
    CallbackArray<ClassRegistrationContext&>& GetClassRegistrationList() { return m_RegisterClasses; }
    CallbackArray<>& GetICallRegistrationList() { return m_RegisterICalls; }
    CallbackArray<>& GetCleanupModuleList() { return m_CleanupModule; }

private:
    CallbackArray<> m_InitializeModule;
    CallbackArray<ClassRegistrationContext&> m_RegisterClasses;
    CallbackArray<> m_RegisterICalls;
    CallbackArray<> m_CleanupModule;
    CallbackArray<ModuleManager&> m_InitCallbacks;
    bool m_Loaded;
};
