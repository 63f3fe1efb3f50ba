// The ads module: the ads settings class, and its internal calls (the ads
// runtime's, then the settings'), registered from the module's callback after
// the core registration table, never from the table itself.
#include "Runtime/Services/Generated/ExportVezodAdsBindings.h"
#include "Runtime/Services/Generated/ExportVezodAdsInternalBindings.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Services/Ads/VezodAdsModule.h"
#include "Runtime/Services/Ads/VezodAdsSettings.h"

void RegisterModuleICalls_VezodAds()
{
    ExportVezodAdsInternalBindings();
    ExportVezodAdsBindings();
}

namespace
{
void RegisterModuleClasses_VezodAds(ClassRegistrationContext&)
{
    RegisterClass_VezodAdsSettings();
}
// The module's lists call every entry: it has nothing to start or stop.
void InitializeModule_VezodAds() {}
void CleanupModule_VezodAds() {}

void RegisterModule_VezodAds()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_VezodAds, &RegisterModuleICalls_VezodAds, &InitializeModule_VezodAds,
                                   &CleanupModule_VezodAds);
}

StaticModuleRegistration s_VezodAdsModuleRegistration(kModuleVezodAds, &RegisterModule_VezodAds);
}  // namespace
