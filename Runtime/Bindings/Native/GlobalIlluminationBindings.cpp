// VezodEngine.DynamicGI and the realtime-GI debug overlay. DynamicGI's
// requests go to the realtime-GI runtime manager, and do nothing without it;
// the overlay's go to its manager (getters give false or 0 without one). The
// indirect scale and the update threshold live in the scene's GI settings and
// work without the runtime; a value that is not finite is refused, since the
// solver would never settle on it.
#include <cmath>

#include "Runtime/Bindings/Generated/ExportDynamicGIBindings.h"
#include "Runtime/Bindings/Generated/ExportGIDebugVisualisationBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/OverlayManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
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

// A terrain without a chunk grid (the only kind without a terrain module)
// falls back to the renderer schedule.
void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(ReadOnlyScriptingObjectOfType<Terrain> terrain, Rectf& uvBounds)
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    Object* target = Bindings::CachedPtrOf(terrain.GetScriptingObject());
    if (manager && target)
        manager->ScheduleTerrainMaterialUpdate(target->GetInstanceID(), uvBounds);
}

// The scene's ambient probe is rebuilt from its skybox, then the runtime sends
// the environment again. Before any scene brought render settings there is
// nothing to update.
void DynamicGI_CUSTOM_UpdateEnvironment()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->CalculateAmbientProbeFromSkybox();
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->ScheduleEnvironmentUpdate();
}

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
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().ResetTextures();
}

void GIDebugVisualisation_CUSTOM_PlayCycleMode()
{
    if (!OverlayManager::IsAvailable())
        return;
    OverlayManager::Get().SetCycleMode(true);
    OverlayManager::Get().SetPaused(false);
}

void GIDebugVisualisation_CUSTOM_PauseCycleMode()
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().SetPaused(true);
}

void GIDebugVisualisation_CUSTOM_StopCycleMode()
{
    if (!OverlayManager::IsAvailable())
        return;
    OverlayManager::Get().SetCycleMode(false);
    OverlayManager::Get().SetPaused(false);
}

ScriptingBool GIDebugVisualisation_Get_Custom_PropCycleMode()
{
    return OverlayManager::IsAvailable() && OverlayManager::Get().GetCycleMode() ? 1 : 0;
}

ScriptingBool GIDebugVisualisation_Get_Custom_PropPauseCycleMode()
{
    return OverlayManager::IsAvailable() && OverlayManager::Get().GetPaused() ? 1 : 0;
}

int GIDebugVisualisation_Get_Custom_PropTexType() { return OverlayManager::IsAvailable() ? OverlayManager::Get().GetTextureType() : 0; }

void GIDebugVisualisation_Set_Custom_PropTexType(int type)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().SetTextureType(type);
}

void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int skip)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().DoCycleSkipInstances(skip);
}

void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int skip)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().DoCycleSkipSystems(skip);
}
