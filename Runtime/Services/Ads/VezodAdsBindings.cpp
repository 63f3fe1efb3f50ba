// VezodEngine.Advertisements.VezodAdsInternal: this player shows no ads, so
// every call is inert and nothing can be shown.
#include "Runtime/Services/Generated/ExportVezodAdsInternalBindings.h"

void VezodAdsInternal_CUSTOM_RegisterNative() {}
void VezodAdsInternal_CUSTOM_Init(ICallString, ScriptingBool, ScriptingBool, ICallString) {}
ScriptingBool VezodAdsInternal_CUSTOM_Show(ICallString, ICallString, ICallString) { return 0; }
ScriptingBool VezodAdsInternal_CUSTOM_CanShowAds(ICallString) { return 0; }
void VezodAdsInternal_CUSTOM_SetLogLevel(int) {}
void VezodAdsInternal_CUSTOM_SetCampaignDataURL(ICallString) {}
