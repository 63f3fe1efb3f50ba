// What the Animator's and the controller playable's natives share: the
// parameter records and clip information made for scripts, and the refusal of
// values that are not finite numbers.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class AnimatorControllerParameter;
struct AnimatorClipInfo;

namespace animationbindings
{
// A new managed AnimatorControllerParameter holding the native one's fields;
// null without the engine assembly.
MonoObject* NewParameterObject(const AnimatorControllerParameter& parameter);
// A new managed AnimatorClipInfo array, one element per entry.
MonoArray* NewClipInfoArray(const dynamic_array<AnimatorClipInfo>& clips);
// False, after a warning naming the call, for a value that is not a finite number.
bool AcceptFinite(float value, const char* what);
}  // namespace animationbindings
