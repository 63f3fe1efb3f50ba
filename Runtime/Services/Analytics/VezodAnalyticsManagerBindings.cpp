// VezodEngine.Analytics.VezodAnalyticsManager over the analytics settings.
// Without settings loaded the calls read false or empty and change nothing.
#include "Runtime/Services/Generated/ExportVezodAnalyticsManagerBindings.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Services/Analytics/VezodAnalyticsManager.h"

ScriptingBool VezodAnalyticsManager_Get_Custom_PropEnabled()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return manager != nullptr && manager->GetEnabled();
}

void VezodAnalyticsManager_Set_Custom_PropEnabled(ScriptingBool value)
{
    if (VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr())
        manager->SetEnabled(value != 0);
}

ScriptingBool VezodAnalyticsManager_Get_Custom_PropInitializeOnStartup()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return manager != nullptr && manager->GetInitializeOnStartup();
}

void VezodAnalyticsManager_Set_Custom_PropInitializeOnStartup(ScriptingBool value)
{
    if (VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr())
        manager->SetInitializeOnStartup(value != 0);
}

ScriptingBool VezodAnalyticsManager_Get_Custom_PropTestMode()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return manager != nullptr && manager->GetTestMode();
}

void VezodAnalyticsManager_Set_Custom_PropTestMode(ScriptingBool value)
{
    if (VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr())
        manager->SetTestMode(value != 0);
}

MonoString* VezodAnalyticsManager_Get_Custom_PropTestEventUrl()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetTestEventUrl() : std::string());
}

void VezodAnalyticsManager_Set_Custom_PropTestEventUrl(ICallString value)
{
    if (VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr())
        manager->SetTestEventUrl(value.AsUTF8());
}

MonoString* VezodAnalyticsManager_Get_Custom_PropTestConfigUrl()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetTestConfigUrl() : std::string());
}

void VezodAnalyticsManager_Set_Custom_PropTestConfigUrl(ICallString value)
{
    if (VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr())
        manager->SetTestConfigUrl(value.AsUTF8());
}

MonoString* VezodAnalyticsManager_Get_Custom_PropVezodAdsId()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    const char* id = manager != nullptr ? manager->GetVezodAdsId() : nullptr;
    return scripting_string_new(id != nullptr ? id : "");
}

ScriptingBool VezodAnalyticsManager_Get_Custom_PropVezodAdsTrackingEnabled()
{
    const VezodAnalyticsManager* manager = GetVezodAnalyticsManagerPtr();
    return manager != nullptr && manager->GetVezodAdsTrackingEnabled();
}

MonoString* VezodAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier()
{
    return scripting_string_new(VezodAnalyticsManager::GetDeviceUniqueIdentifier());
}
