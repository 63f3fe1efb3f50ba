// The analytics module: the analytics settings class and its internal calls.
#include "Runtime/Services/Generated/ExportVezodAnalyticsManagerBindings.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Services/Analytics/VezodAnalyticsManager.h"

namespace
{
void RegisterModuleClasses_VezodAnalytics(ClassRegistrationContext&)
{
    RegisterClass_VezodAnalyticsManager();
}
void RegisterModuleICalls_VezodAnalytics()
{
    ExportVezodAnalyticsManagerBindings();
}
// Nothing to start or stop.
void InitializeModule_VezodAnalytics() {}
void CleanupModule_VezodAnalytics() {}

void RegisterModule_VezodAnalytics()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_VezodAnalytics, &RegisterModuleICalls_VezodAnalytics, &InitializeModule_VezodAnalytics,
                                   &CleanupModule_VezodAnalytics);
}

StaticModuleRegistration s_VezodAnalyticsModuleRegistration(kModuleVezodAnalytics, &RegisterModule_VezodAnalytics);
}  // namespace
