#include "Runtime/Core/Startup/ModuleManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"

namespace
{
const char* const kModuleNames[kStaticModuleCount] = {
    "UI", "VNET", "NScreen", "VezodWebRequest", "Animation", "ParticleSystem", "ParticlesLegacy",
    "Terrain", "AI", "TerrainPhysics", "Physics", "Physics2D", "VezodAds", "CloudWebServices",
    "VezodAnalytics", "Audio", "TextRendering", "Umbra", "VR", "IMGUI",
};

// Zero-filled static storage: modules fill their slots from static constructors.
ModuleRegistrationFunction s_ModuleRegistrations[kStaticModuleCount];

// No start-up initialiser: the manager is made by its first Get(), which may come
// from the class registry before the static initialisers ran.
RuntimeStatic<ModuleManager> s_ModuleManager(kMemManager, "ModuleManager", false);

bool IsValid(StaticModule module) { return module >= 0 && module < kStaticModuleCount; }
}

const char* GetStaticModuleName(StaticModule module)
{
    return IsValid(module) ? kModuleNames[module] : "";
}

StaticModuleRegistration::StaticModuleRegistration(StaticModule module, ModuleRegistrationFunction registerModule)
{
    SetStaticModuleRegistration(module, registerModule);
}

void SetStaticModuleRegistration(StaticModule module, ModuleRegistrationFunction registerModule)
{
    if (IsValid(module))
        s_ModuleRegistrations[module] = registerModule;
}

ModuleRegistrationFunction GetStaticModuleRegistration(StaticModule module)
{
    return IsValid(module) ? s_ModuleRegistrations[module] : nullptr;
}

void RegisterStaticallyLinkedModules()
{
    for (int i = 0; i < kStaticModuleCount; ++i)
        if (s_ModuleRegistrations[i])
            s_ModuleRegistrations[i]();
}

ModuleManager& ModuleManager::Get()
{
    return *s_ModuleManager.GetOrCreate();
}

void ModuleManager::Load()
{
    if (m_Loaded)
        return;
    // Marked first: an init callback that calls Load() again must not register
    // every module a second time.
    m_Loaded = true;
    RegisterStaticallyLinkedModules();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    m_InitCallbacks.Invoke(*this);
}

void ModuleManager::AddInitCallback(InitCallback callback)
{
    m_InitCallbacks.Register(callback);
}

void ModuleManager::AddModule(ClassRegistrationFunction registerClasses, ModuleFunction registerICalls, ModuleFunction initialize, ModuleFunction cleanup)
{
    // The lists are walked without a test, so a null function would be called:
    // the whole module is refused, which also keeps its four entries together.
    const char* missing = registerClasses == nullptr ? "class registration"
                          : registerICalls == nullptr ? "internal-call registration"
                          : initialize == nullptr     ? "initialise"
                          : cleanup == nullptr        ? "cleanup"
                                                      : nullptr;
    if (missing != nullptr)
    {
        ErrorString(Format("ModuleManager::AddModule: the module's %s function is null; the module is not added.", missing).c_str());
        return;
    }
    m_RegisterClasses.Register(registerClasses);
    m_RegisterICalls.Register(registerICalls);
    m_InitializeModule.Register(initialize);
    m_CleanupModule.Register(cleanup);
}
