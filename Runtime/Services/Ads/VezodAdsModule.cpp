// The ads module: its internal calls register from the module's callback, after
// the core registration table, never from the table itself.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Services/Ads/VezodAdsModule.h"

void RegisterModuleICalls_VezodAds()
{
    ExportVezodAdsInternalBindings();
}

namespace
{
// The module's lists call every entry: it has no classes of its own in this
// player and nothing to start or stop.
void RegisterClasses_VezodAds(ClassRegistrationContext&) {}
void InitializeModule_VezodAds() {}
void CleanupModule_VezodAds() {}

void RegisterModule_VezodAds()
{
    ModuleManager::Get().AddModule(&RegisterClasses_VezodAds, &RegisterModuleICalls_VezodAds, &InitializeModule_VezodAds,
                                   &CleanupModule_VezodAds);
}

StaticModuleRegistration s_VezodAdsModuleRegistration(kModuleVezodAds, &RegisterModule_VezodAds);
}  // namespace
