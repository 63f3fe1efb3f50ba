/*
 * Implements the script-facing getters of a motion and the pair of tables that binds them by name.
 * Each getter that reads the motion resolves the managed receiver first and falls back to a
 * neutral answer when there is none; two others answer with a constant. Registration hands both
 * tables over together, so they are matched by position alone.
 */
#include "Runtime/Animator/Bindings/MotionBindings.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"

float Motion_Get_Custom_PropAverageDuration(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    // A receiver that resolves to null yields 0 here instead of raising an error; the boolean
    // getters answer false in the same way.
    return motion != nullptr ? motion->GetAverageDuration() : 0.0f;
}

float Motion_Get_Custom_PropAverageAngularSpeed(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    return motion != nullptr ? motion->GetAverageAngularSpeed() : 0.0f;
}

void Motion_CUSTOM_INTERNAL_get_averageSpeed(ReadOnlyScriptingObjectOfType<Motion> self, Vector3f& value)
{
    // The vector comes back through the reference, and without a motion it is not written: the
    // caller keeps whatever it passed in.
    if (const Motion* motion = Bindings::Resolve(self))
        value = motion->GetAverageSpeed();
}

float Motion_Get_Custom_PropApparentSpeed(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    return motion != nullptr ? motion->GetApparentSpeed() : 0.0f;
}

ScriptingBool Motion_Get_Custom_PropIsLooping(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    return motion != nullptr && motion->IsLooping();
}

ScriptingBool Motion_Get_Custom_PropLegacy(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    return motion != nullptr && motion->IsLegacy();
}

ScriptingBool Motion_Get_Custom_PropIsHumanMotion(ReadOnlyScriptingObjectOfType<Motion> self)
{
    const Motion* motion = Bindings::Resolve(self);
    return motion != nullptr && motion->IsHumanMotion();
}

ScriptingBool Motion_CUSTOM_ValidateIfRetargetable(ReadOnlyScriptingObjectOfType<Motion>, ScriptingBool)
{
    return false;
}

ScriptingBool Motion_Get_Custom_PropIsAnimatorMotion(ReadOnlyScriptingObjectOfType<Motion>)
{
    return false;
}

// Entry i names the function at entry i of the next table, so a call is added, removed or moved in
// both at once.
const char* const s_Motion_IcallNames[] = {
    "VezodEngine.Motion::get_averageDuration",
    "VezodEngine.Motion::get_averageAngularSpeed",
    "VezodEngine.Motion::INTERNAL_get_averageSpeed",
    "VezodEngine.Motion::get_apparentSpeed",
    "VezodEngine.Motion::get_isLooping",
    "VezodEngine.Motion::get_legacy",
    "VezodEngine.Motion::get_isHumanMotion",
    "VezodEngine.Motion::ValidateIfRetargetable",
    "VezodEngine.Motion::get_isAnimatorMotion",
    nullptr};

// The casts erase the signatures, so the compiler cannot notice a function standing beside the
// wrong name.
const void* const s_Motion_IcallFuncs[] = {
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropAverageDuration),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropAverageAngularSpeed),
    reinterpret_cast<const void*>(&Motion_CUSTOM_INTERNAL_get_averageSpeed),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropApparentSpeed),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropIsLooping),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropLegacy),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropIsHumanMotion),
    reinterpret_cast<const void*>(&Motion_CUSTOM_ValidateIfRetargetable),
    reinterpret_cast<const void*>(&Motion_Get_Custom_PropIsAnimatorMotion),
};

void ExportMotionBindings()
{
    // No count is passed: the null that closes the name table marks the end for both.
    RegisterInternalCalls(s_Motion_IcallNames, s_Motion_IcallFuncs);
}
