// VezodEngine.DynamicGI and the realtime-GI debug overlay. This player has no
// realtime global-illumination runtime and no overlay, so every call that needs
// one returns quietly: getters give false or 0, setters and requests do
// nothing, and no argument is checked (scripts that tune GI run unchanged).
// The indirect scale and the update threshold live in the scene's GI settings
// and work without the runtime.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Lighting/LightmapSettings.h"

// --- DynamicGI

namespace
{
// Before a scene has brought its lightmap settings there are none: reads give
// the settings' defaults and writes have nowhere to go.
GISettings* CurrentGISettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}
}  // namespace

float DynamicGI_Get_Custom_PropIndirectScale()
{
    GISettings* settings = CurrentGISettings();
    return settings != nullptr ? settings->m_IndirectOutputScale : GISettings().m_IndirectOutputScale;
}

void DynamicGI_Set_Custom_PropIndirectScale(float value)
{
    if (GISettings* settings = CurrentGISettings())
        settings->m_IndirectOutputScale = value;
}

float DynamicGI_Get_Custom_PropUpdateThreshold()
{
    GISettings* settings = CurrentGISettings();
    return settings != nullptr ? settings->m_TemporalCoherenceThreshold : GISettings().m_TemporalCoherenceThreshold;
}

void DynamicGI_Set_Custom_PropUpdateThreshold(float value)
{
    if (GISettings* settings = CurrentGISettings())
        settings->m_TemporalCoherenceThreshold = value;
}

void DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive(MonoObject*, ColorRGBAf&) {}
void DynamicGI_CUSTOM_UpdateMaterialsForRenderer(MonoObject*) {}
void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(MonoObject*, Rectf&) {}
ScriptingBool DynamicGI_Get_Custom_PropSynchronousMode() { return 0; }
void DynamicGI_Set_Custom_PropSynchronousMode(ScriptingBool) {}

// --- GIDebugVisualisation

void GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures() {}
void GIDebugVisualisation_CUSTOM_PlayCycleMode() {}
void GIDebugVisualisation_CUSTOM_PauseCycleMode() {}
void GIDebugVisualisation_CUSTOM_StopCycleMode() {}
ScriptingBool GIDebugVisualisation_Get_Custom_PropCycleMode() { return 0; }
ScriptingBool GIDebugVisualisation_Get_Custom_PropPauseCycleMode() { return 0; }
int GIDebugVisualisation_Get_Custom_PropTexType() { return 0; }
void GIDebugVisualisation_Set_Custom_PropTexType(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int) {}
