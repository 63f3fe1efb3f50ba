// VezodEngine.DynamicGI.UpdateEnvironment: the scene's ambient probe is rebuilt
// from its skybox first; the realtime-GI runtime, which would then send the new
// environment to its systems, is not part of this player, so that half is
// absent. Before any scene brought render settings there is nothing to update.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Lighting/RenderSettings.h"

void DynamicGI_CUSTOM_UpdateEnvironment()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->CalculateAmbientProbeFromSkybox();
}
