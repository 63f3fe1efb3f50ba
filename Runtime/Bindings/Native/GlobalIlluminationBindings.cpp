// VezodEngine.DynamicGI and the realtime-GI debug overlay. DynamicGI's
// requests go to the realtime-GI runtime manager, and do nothing without it;
// the overlay is not built, so its calls return quietly (getters give false or
// 0). The indirect scale and the update threshold live in the scene's GI
// settings and work without the runtime; a value that is not finite is
// refused, since the solver would never settle on it.
#include <cmath>

#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingTypes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"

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
    if (!std::isfinite(value))
    {
        ErrorString("DynamicGI.indirectScale must be a finite number.");
        return;
    }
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
    if (!std::isfinite(value))
    {
        ErrorString("DynamicGI.updateThreshold must be a finite number.");
        return;
    }
    if (GISettings* settings = CurrentGISettings())
        settings->m_TemporalCoherenceThreshold = value;
}

void DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive(MonoObject* renderer, ColorRGBAf& color)
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    Renderer* target = dynamic_cast<Renderer*>(Bindings::CachedPtrOf(renderer));
    if (manager && target)
        manager->FastUpdateEmissive(target, color);
}

void DynamicGI_CUSTOM_UpdateMaterialsForRenderer(MonoObject* renderer)
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    Object* target = Bindings::CachedPtrOf(renderer);
    if (manager && target)
        manager->ScheduleMaterialUpdate(target->GetInstanceID());
}

// Terrains are not built: there is nothing to redraw.
void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(MonoObject*, Rectf&) {}

ScriptingBool DynamicGI_Get_Custom_PropSynchronousMode()
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    return manager && manager->GetSynchronousMode() ? 1 : 0;
}

void DynamicGI_Set_Custom_PropSynchronousMode(ScriptingBool mode)
{
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->SetSynchronousMode(mode != 0);
}

// --- GIDebugVisualisation

void GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures()
{
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->ClearAlbedoAndEmissiveInputs();
}
void GIDebugVisualisation_CUSTOM_PlayCycleMode() {}
void GIDebugVisualisation_CUSTOM_PauseCycleMode() {}
void GIDebugVisualisation_CUSTOM_StopCycleMode() {}
ScriptingBool GIDebugVisualisation_Get_Custom_PropCycleMode() { return 0; }
ScriptingBool GIDebugVisualisation_Get_Custom_PropPauseCycleMode() { return 0; }
int GIDebugVisualisation_Get_Custom_PropTexType() { return 0; }
void GIDebugVisualisation_Set_Custom_PropTexType(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int) {}
