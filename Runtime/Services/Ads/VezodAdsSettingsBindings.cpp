// VezodEngine.Advertisements.VezodAdsManager over the ads settings. Without
// settings loaded the calls read false or empty and change nothing.
#include "Runtime/Services/Generated/ExportVezodAdsBindings.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Services/Ads/VezodAdsSettings.h"

ScriptingBool VezodAdsManager_Get_Custom_PropEnabled()
{
    const VezodAdsSettings* settings = GetVezodAdsSettingsPtr();
    return settings != nullptr && settings->GetEnabled();
}

void VezodAdsManager_Set_Custom_PropEnabled(ScriptingBool value)
{
    if (VezodAdsSettings* settings = GetVezodAdsSettingsPtr())
        settings->SetEnabled(value != 0);
}

ScriptingBool VezodAdsManager_CUSTOM_IsPlatformEnabled(int platform)
{
    const VezodAdsSettings* settings = GetVezodAdsSettingsPtr();
    return settings != nullptr && settings->IsPlatformEnabled(platform);
}

void VezodAdsManager_CUSTOM_SetPlatformEnabled(int platform, ScriptingBool value)
{
    if (VezodAdsSettings* settings = GetVezodAdsSettingsPtr())
        settings->SetPlatformEnabled(platform, value != 0);
}

ScriptingBool VezodAdsManager_Get_Custom_PropInitializeOnStartup()
{
    const VezodAdsSettings* settings = GetVezodAdsSettingsPtr();
    return settings != nullptr && settings->GetInitializeOnStartup();
}

void VezodAdsManager_Set_Custom_PropInitializeOnStartup(ScriptingBool value)
{
    if (VezodAdsSettings* settings = GetVezodAdsSettingsPtr())
        settings->SetInitializeOnStartup(value != 0);
}

ScriptingBool VezodAdsManager_Get_Custom_PropTestMode()
{
    const VezodAdsSettings* settings = GetVezodAdsSettingsPtr();
    return settings != nullptr && settings->GetTestMode();
}

void VezodAdsManager_Set_Custom_PropTestMode(ScriptingBool value)
{
    if (VezodAdsSettings* settings = GetVezodAdsSettingsPtr())
        settings->SetTestMode(value != 0);
}

MonoString* VezodAdsManager_CUSTOM_GetGameId(int platform)
{
    const VezodAdsSettings* settings = GetVezodAdsSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->GetGameId(platform) : std::string());
}

void VezodAdsManager_CUSTOM_SetGameId(int platform, ICallString gameId)
{
    if (VezodAdsSettings* settings = GetVezodAdsSettingsPtr())
        settings->SetGameId(platform, gameId.AsUTF8());
}
