// The natives of VezodEngine.Motion, the managed base of animation clips:
// each getter asks the motion's own virtual operation. The player does not
// register them (the managed Motion declares none of these members), so a
// script reaches a clip's figures through the clip's own calls; a host that
// binds them uses ExportMotionBindings.
#pragma once

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Math/Vector3.h"

class Motion;

float Motion_Get_Custom_PropAverageDuration(ReadOnlyScriptingObjectOfType<Motion> self);
float Motion_Get_Custom_PropAverageAngularSpeed(ReadOnlyScriptingObjectOfType<Motion> self);
void Motion_CUSTOM_INTERNAL_get_averageSpeed(ReadOnlyScriptingObjectOfType<Motion> self, Vector3f& value);
float Motion_Get_Custom_PropApparentSpeed(ReadOnlyScriptingObjectOfType<Motion> self);
ScriptingBool Motion_Get_Custom_PropIsLooping(ReadOnlyScriptingObjectOfType<Motion> self);
ScriptingBool Motion_Get_Custom_PropLegacy(ReadOnlyScriptingObjectOfType<Motion> self);
ScriptingBool Motion_Get_Custom_PropIsHumanMotion(ReadOnlyScriptingObjectOfType<Motion> self);
// Both answer false without looking at the receiver.
ScriptingBool Motion_CUSTOM_ValidateIfRetargetable(ReadOnlyScriptingObjectOfType<Motion> self, ScriptingBool showWarning);
ScriptingBool Motion_Get_Custom_PropIsAnimatorMotion(ReadOnlyScriptingObjectOfType<Motion> self);

// The unit's names, in its order, null-terminated, and the natives beside them.
extern const char* const s_Motion_IcallNames[];
extern const void* const s_Motion_IcallFuncs[];
// Registers the unit's calls under their names.
void ExportMotionBindings();
