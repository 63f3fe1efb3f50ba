// VezodEngine.DynamicGI and the realtime-GI debug overlay. This player has no
// realtime global-illumination runtime and no overlay, so every call that needs
// one returns quietly: getters give false or 0, setters and requests do
// nothing, and no argument is checked (scripts that tune GI run unchanged).
#include "Runtime/Bindings/Generated/BindingPrototypes.h"

// --- DynamicGI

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
