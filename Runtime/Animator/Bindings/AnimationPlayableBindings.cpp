// The natives of the four animation playables' internal calls
// (ExportAnimationPlayableBindings, ExportAnimationMixerPlayableBindings,
// ExportAnimationClipPlayableBindings and
// ExportAnimatorControllerPlayableBindings). Each managed playable owns one
// native node through its pointer field, made by its InstantiateEnginePlayable
// call; a null field (never made, or released) raises "GetRef". The
// controller playable's calls mirror the Animator's but talk to the node
// directly; parameter failures go to its validation and never throw.
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animator/Bindings/AnimationBindingHelpers.h"
#include "Runtime/Animator/Generated/ExportAnimationClipPlayableBindings.h"
#include "Runtime/Animator/Generated/ExportAnimationMixerPlayableBindings.h"
#include "Runtime/Animator/Generated/ExportAnimationPlayableBindings.h"
#include "Runtime/Animator/Generated/ExportAnimatorControllerPlayableBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Lets scripts create and drive native animation playables: an instantiate call builds a node and
// AdoptNode stores it in the managed object, then the later calls read that node back through
// Resolve and forward to it. Instantiation therefore has to come before the other calls on the
// same object. Parameter calls take a longer path: the string forms hash the name, a small lambda
// performs the access, and a result code other than success goes on to the node's validation.
// Calls that read from a node fall back to zero, null, -1 or a default record when there is none.
typedef ScriptingObjectWithIntPtrField<AnimatorControllerPlayable> ControllerPlayableArgument;

// Stores the new node in the managed object's field. A node the object held
// already goes to the director's destruction, which also lets go of its hold
// on the managed object.
void AdoptNode(MonoObject* self, Playable* node)
{
    // The old pointer has to be read before the store below overwrites it. On a first
    // instantiation the field is null and there is nothing to schedule. The new node already
    // exists at this point, since the callers construct it as the argument.
    if (Playable* previous = static_cast<Playable*>(Bindings::IntPtrFieldOf(self)))
        previous->ScheduleForDestruction();
    // From here on Resolve finds the new node, which the clip and controller creation calls depend
    // on right after adopting.
    Bindings::SetIntPtrFieldOf(self, node);
}

// The length is passed in bytes, not characters, so a single accented letter in UTF-8 can count as
// 2. An empty text is still handed on to be made into a string, whereas the callers return null
// when the playable is missing.
MonoString* PlayableString(const std::string& text)
{
    return scripting_string_new(text.c_str(), static_cast<unsigned>(text.size()));
}

// Success returns before the name is converted for validation, so that conversion is only done for
// failures. The node is looked up again rather than passed in: the accessor has run in between,
// and nothing here may depend on it having left the node alive.
void ValidatePlayableByName(const ControllerPlayableArgument& self, int result, const ICallString& name)
{
    if (result == kGetSetSuccess)
        return;
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->ValidateParameterString(result, name.AsUTF8());
}

// Serves the callers that hold only a hash. With no text at hand, the number itself is what the
// validation gets to identify the parameter.
void ValidatePlayableByID(const ControllerPlayableArgument& self, int result, int id)
{
    if (result == kGetSetSuccess)
        return;
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->ValidateParameterID(result, id);
}

// Runs one access addressed by name: resolve the node, hash the name, call the accessor with both,
// then pass its result code to ValidatePlayableByName. The accessor must return one of the kGetSet
// codes. Setters and getters both come through here; a getter's lambda writes into a local of its
// caller, and because the lambda is not called without a node, that local then keeps its starting
// value.
template<class Accessor>
void PlayableByName(const ControllerPlayableArgument& self, const ICallString& name, Accessor access)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return;
    ValidatePlayableByName(self, access(*playable, Animator::ScriptingStringToCRC32(name)), name);
}

// Uses the caller's id as it stands, with no hashing. An id taken from StringToHash reaches the
// same parameter as the string form, because both use the same hash function.
template<class Accessor>
void PlayableByID(const ControllerPlayableArgument& self, int id, Accessor access)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return;
    ValidatePlayableByID(self, access(*playable, id), id);
}

// Turns a result code into a yes or no. The controlled-by-curve code is an answer here, not an
// error, so it has to be tested before validation, which would otherwise be told of a failure.
// Success means the parameter was found and no curve drives it; any other code is reported and
// also gives 0.
ScriptingBool PlayableControlledByCurve(const ControllerPlayableArgument& self, int id, const ICallString* name)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return 0;
    const int result = playable->ParameterControlledByCurve(id);
    if (result == kGetSetParameterControlledByCurve)
        return 1;
    if (result == kGetSetSuccess)
        return 0;
    // The name is a pointer so that the ID form can pass null. When the text is known it is
    // preferred, since it tells more in a report than a hash does.
    if (name != nullptr)
        ValidatePlayableByName(self, result, *name);
    else
        ValidatePlayableByID(self, result, id);
    return 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation

void AnimationPlayable_CUSTOM_InstantiateEnginePlayable(ScriptingObjectWithIntPtrField<AnimationPlayable> self)
{
    // Without a managed object there is no field to keep a node in, so the call returns before
    // allocating one that nobody would own.
    if (self.GetScriptingObject() == nullptr)
        return;
    // The managed object is used twice: the node's constructor receives it, and AdoptNode writes
    // the node into its field.
    AdoptNode(self.GetScriptingObject(), VEZOD_NEW(AnimationPlayable, kMemDirector)(self.GetScriptingObject()));
}

void AnimationMixerPlayable_CUSTOM_InstantiateEnginePlayable(ScriptingObjectWithIntPtrField<AnimationMixerPlayable> self)
{
    // The same guard as for the plain playable, and again before the allocation. No inputs are
    // connected here; the mixer only comes into being.
    if (self.GetScriptingObject() == nullptr)
        return;
    AdoptNode(self.GetScriptingObject(), VEZOD_NEW(AnimationMixerPlayable, kMemDirector)(self.GetScriptingObject()));
}

void AnimationClipPlayable_CUSTOM_InstantiateEnginePlayable(ScriptingObjectWithIntPtrField<AnimationClipPlayable> self,
                                                            ReadOnlyScriptingObjectOfType<AnimationClip> clip)
{
    // A null object skips the creation but not the rest: Resolve below still runs and decides how
    // the missing node is reported, where the two calls above return early.
    if (self.GetScriptingObject() != nullptr)
        AdoptNode(self.GetScriptingObject(), VEZOD_NEW(AnimationClipPlayable, kMemDirector)(self.GetScriptingObject()));
    // Resolve reads back the field that AdoptNode has just filled, so the clip lands on the new
    // node. Instantiating the same object twice gives it a fresh node with the second clip, while
    // the first node is scheduled for destruction.
    if (AnimationClipPlayable* playable = Resolve(self))
        playable->SetClip(clip.GetPtr());
}

void AnimatorControllerPlayable_CUSTOM_InstantiateEnginePlayable(ControllerPlayableArgument self,
                                                                 ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> controller)
{
    // The node has to be adopted before the controller is assigned, because the assignment finds
    // the node through the managed object's field and not through the pointer made here.
    if (self.GetScriptingObject() != nullptr)
        AdoptNode(self.GetScriptingObject(), VEZOD_NEW(AnimatorControllerPlayable, kMemDirector)(self.GetScriptingObject()));
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->SetAnimatorController(controller.GetPtr());
}

// ---------------------------------------------------------------------------
// AnimationClipPlayable

MonoObject* AnimationClipPlayable_Get_Custom_PropClip(ScriptingObjectWithIntPtrField<AnimationClipPlayable> self)
{
    // Null has two meanings here: there is no node, or the node has no clip. Only the first comes
    // with a pending exception.
    AnimationClipPlayable* playable = Resolve(self);
    AnimationClip* clip = playable != nullptr ? playable->GetClip() : nullptr;
    return clip != nullptr ? Scripting::ScriptingWrapperFor(clip) : nullptr;
}

float AnimationClipPlayable_Get_Custom_PropSpeed(ScriptingObjectWithIntPtrField<AnimationClipPlayable> self)
{
    AnimationClipPlayable* playable = Resolve(self);
    // Zero is also a legal clip speed, so a script can tell a missing node from a stopped clip
    // only by the exception.
    return playable != nullptr ? playable->GetClipSpeed() : 0.0f;
}

// Any finite speed is stored as given, negative ones too.
void AnimationClipPlayable_Set_Custom_PropSpeed(ScriptingObjectWithIntPtrField<AnimationClipPlayable> self, float value)
{
    AnimationClipPlayable* playable = Resolve(self);
    // The node is tested first, so a missing one is reported by itself, without a second message
    // about the value.
    if (playable != nullptr && animationbindings::AcceptFinite(value, "AnimationClipPlayable.speed"))
        playable->SetClipSpeed(value);
}

// ---------------------------------------------------------------------------
// AnimatorControllerPlayable: layers and states

MonoObject* AnimatorControllerPlayable_Get_Custom_PropAnimatorController(ControllerPlayableArgument self)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    // Scripts get the managed wrapper of the controller; a node without a controller gives a plain
    // null.
    RuntimeAnimatorController* controller = playable != nullptr ? playable->GetAnimatorController() : nullptr;
    return controller != nullptr ? Scripting::ScriptingWrapperFor(controller) : nullptr;
}

int AnimatorControllerPlayable_Get_Custom_PropLayerCount(ControllerPlayableArgument self)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

MonoString* AnimatorControllerPlayable_CUSTOM_GetLayerName(ControllerPlayableArgument self, int layerIndex)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? PlayableString(playable->GetLayerName(layerIndex)) : nullptr;
}

int AnimatorControllerPlayable_CUSTOM_GetLayerIndex(ControllerPlayableArgument self, ICallString layerName)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    // A missing node gives -1 because 0 would name a real layer, the first one.
    return playable != nullptr ? playable->GetLayerIndex(layerName.AsUTF8()) : -1;
}

float AnimatorControllerPlayable_CUSTOM_GetLayerWeight(ControllerPlayableArgument self, int layerIndex)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? playable->GetLayerWeight(layerIndex) : 0.0f;
}

void AnimatorControllerPlayable_CUSTOM_SetLayerWeight(ControllerPlayableArgument self, int layerIndex, float weight)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    // The check looks only for finite numbers. A weight such as 1.5 is passed on unchanged, so any
    // limit on the range belongs to the node.
    if (playable != nullptr && animationbindings::AcceptFinite(weight, "AnimatorControllerPlayable.SetLayerWeight"))
        playable->SetLayerWeight(layerIndex, weight);
}

void AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorStateInfo(ControllerPlayableArgument self, int layerIndex, AnimatorStateInfo& value)
{
    // The record is the caller's storage, so it is reset first. With no node, or when the node
    // fills nothing in, the script sees default values instead of whatever the storage held
    // before.
    value = AnimatorStateInfo();
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GetAnimatorStateInfo(layerIndex, kCurrentState, value);
}

void AnimatorControllerPlayable_CUSTOM_GetNextAnimatorStateInfo(ControllerPlayableArgument self, int layerIndex, AnimatorStateInfo& value)
{
    // Same reset as for the current state, which matters more often here, since a layer that is
    // not in transition has no next state.
    value = AnimatorStateInfo();
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GetAnimatorStateInfo(layerIndex, kNextState, value);
}

void AnimatorControllerPlayable_CUSTOM_GetAnimatorTransitionInfo(ControllerPlayableArgument self, int layerIndex, AnimatorTransitionInfo& value)
{
    // Outside a transition the script relies on these default values, so the reset must stay ahead
    // of the query.
    value = AnimatorTransitionInfo();
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GetAnimatorTransitionInfo(layerIndex, value);
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorClipInfo(ControllerPlayableArgument self, int layerIndex)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return nullptr;
    // The list sits in temporary memory and goes away on return, so the managed array has to be
    // built from it first. No entries give an array of length 0, which differs from the null
    // returned for a missing node.
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    playable->GetAnimatorClipInfo(layerIndex, true, clips);
    return animationbindings::NewClipInfoArray(clips);
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetNextAnimatorClipInfo(ControllerPlayableArgument self, int layerIndex)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return nullptr;
    // Collected and converted in the same way as for the current state, with the same difference
    // between an empty array and null.
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    playable->GetAnimatorClipInfo(layerIndex, false, clips);
    return animationbindings::NewClipInfoArray(clips);
}

MonoString* AnimatorControllerPlayable_CUSTOM_ResolveHash(ControllerPlayableArgument self, int hash)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? PlayableString(playable->ResolveHash(hash)) : nullptr;
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_IsInTransition(ControllerPlayableArgument self, int layerIndex)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? ToScripting(playable->IsInTransition(layerIndex)) : 0;
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_HasState(ControllerPlayableArgument self, int layerIndex, int stateID)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? ToScripting(playable->HasState(layerIndex, stateID)) : 0;
}

void AnimatorControllerPlayable_CUSTOM_CrossFadeInFixedTime(ControllerPlayableArgument self, int stateNameHash, float transitionDuration, int layer,
                                                            float fixedTime)
{
    // The arguments change places: the managed call gives hash, duration, layer, time and the node
    // takes layer, hash, time, duration. A duration of 0.25 and a fixed time of 1.5 arrive as
    // (layer, hash, 1.5, 0.25, 0). Both are floats, so swapping them would still compile.
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GotoStateInFixedTime(layer, stateNameHash, fixedTime, transitionDuration, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_CrossFade(ControllerPlayableArgument self, int stateNameHash, float transitionDuration, int layer,
                                                 float normalizedTime)
{
    // Reordered like the fixed-time form, but the start point is a normalised time: 0.5 is halfway
    // through the state, not half a second.
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GotoState(layer, stateNameHash, normalizedTime, transitionDuration, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_PlayInFixedTime(ControllerPlayableArgument self, int stateNameHash, int layer, float fixedTime)
{
    // Playing is the cross-fade path with a transition duration of 0, so both forms end in the
    // same node operation.
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GotoStateInFixedTime(layer, stateNameHash, fixedTime, 0.0f, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_Play(ControllerPlayableArgument self, int stateNameHash, int layer, float normalizedTime)
{
    if (AnimatorControllerPlayable* playable = Resolve(self))
        playable->GotoState(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// AnimatorControllerPlayable: parameters

int AnimatorControllerPlayable_Get_Custom_PropParameterCount(ControllerPlayableArgument self)
{
    AnimatorControllerPlayable* playable = Resolve(self);
    return playable != nullptr ? static_cast<int>(playable->GetParameters().size()) : 0;
}

MonoObject* AnimatorControllerPlayable_CUSTOM_GetParameter(ControllerPlayableArgument self, int index)
{
    // Tested before the node is resolved, so a negative index raises the range error even on an
    // object without a node.
    if (index < 0)
    {
        Scripting::SetPendingOutOfRangeException("index");
        return nullptr;
    }
    AnimatorControllerPlayable* playable = Resolve(self);
    if (playable == nullptr)
        return nullptr;
    // The list is held in a local for the rest of the call, so the bounds check and the element
    // read below see the same contents.
    const dynamic_array<AnimatorControllerParameter> parameters = playable->GetParameters();
    // The cast avoids a signed comparison and is sound because negatives are already gone. With 3
    // parameters, index 2 passes and 3 is refused.
    if (static_cast<size_t>(index) >= parameters.size())
    {
        Scripting::SetPendingOutOfRangeException("index");
        return nullptr;
    }
    return animationbindings::NewParameterObject(parameters[index]);
}

int AnimatorControllerPlayable_CUSTOM_StringToHash(ICallString name)
{
    // Needs no playable. Scripts can hash a name once, keep the number, and use the ID calls
    // without paying for the hash each time.
    return Animator::ScriptingStringToCRC32(name);
}

void AnimatorControllerPlayable_CUSTOM_SetFloatString(ControllerPlayableArgument self, ICallString name, float value)
{
    PlayableByName(self, name, [value](AnimatorControllerPlayable& p, int id) { return p.SetFloat(id, value); });
}

void AnimatorControllerPlayable_CUSTOM_SetFloatID(ControllerPlayableArgument self, int id, float value)
{
    PlayableByID(self, id, [value](AnimatorControllerPlayable& p, int hash) { return p.SetFloat(hash, value); });
}

float AnimatorControllerPlayable_CUSTOM_GetFloatString(ControllerPlayableArgument self, ICallString name)
{
    // Starts at zero because that is what the script receives when there is no node or when the
    // access fails without writing. The lambda's reference to this local is valid because
    // PlayableByName runs it before returning.
    float value = 0.0f;
    PlayableByName(self, name, [&value](AnimatorControllerPlayable& p, int id) { return p.GetFloat(id, value); });
    return value;
}

float AnimatorControllerPlayable_CUSTOM_GetFloatID(ControllerPlayableArgument self, int id)
{
    float value = 0.0f;
    PlayableByID(self, id, [&value](AnimatorControllerPlayable& p, int hash) { return p.GetFloat(hash, value); });
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetBoolString(ControllerPlayableArgument self, ICallString name, ScriptingBool value)
{
    // A managed boolean arrives as a number, so any nonzero value is taken as true.
    PlayableByName(self, name, [value](AnimatorControllerPlayable& p, int id) { return p.SetBool(id, value != 0); });
}

void AnimatorControllerPlayable_CUSTOM_SetBoolID(ControllerPlayableArgument self, int id, ScriptingBool value)
{
    PlayableByID(self, id, [value](AnimatorControllerPlayable& p, int hash) { return p.SetBool(hash, value != 0); });
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_GetBoolString(ControllerPlayableArgument self, ICallString name)
{
    // A native bool receives the result and is converted on return, so GetBool never writes into
    // the managed boolean type directly.
    bool value = false;
    PlayableByName(self, name, [&value](AnimatorControllerPlayable& p, int id) { return p.GetBool(id, value); });
    return ToScripting(value);
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_GetBoolID(ControllerPlayableArgument self, int id)
{
    bool value = false;
    PlayableByID(self, id, [&value](AnimatorControllerPlayable& p, int hash) { return p.GetBool(hash, value); });
    return ToScripting(value);
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerString(ControllerPlayableArgument self, ICallString name, int value)
{
    PlayableByName(self, name, [value](AnimatorControllerPlayable& p, int id) { return p.SetInteger(id, value); });
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerID(ControllerPlayableArgument self, int id, int value)
{
    PlayableByID(self, id, [value](AnimatorControllerPlayable& p, int hash) { return p.SetInteger(hash, value); });
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerString(ControllerPlayableArgument self, ICallString name)
{
    int value = 0;
    PlayableByName(self, name, [&value](AnimatorControllerPlayable& p, int id) { return p.GetInteger(id, value); });
    return value;
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerID(ControllerPlayableArgument self, int id)
{
    int value = 0;
    PlayableByID(self, id, [&value](AnimatorControllerPlayable& p, int hash) { return p.GetInteger(hash, value); });
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetTriggerString(ControllerPlayableArgument self, ICallString name)
{
    // A trigger carries no value, so the lambda captures nothing; success and failure are reported
    // like those of the other setters.
    PlayableByName(self, name, [](AnimatorControllerPlayable& p, int id) { return p.SetTrigger(id); });
}

void AnimatorControllerPlayable_CUSTOM_SetTriggerID(ControllerPlayableArgument self, int id)
{
    PlayableByID(self, id, [](AnimatorControllerPlayable& p, int hash) { return p.SetTrigger(hash); });
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerString(ControllerPlayableArgument self, ICallString name)
{
    PlayableByName(self, name, [](AnimatorControllerPlayable& p, int id) { return p.ResetTrigger(id); });
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerID(ControllerPlayableArgument self, int id)
{
    PlayableByID(self, id, [](AnimatorControllerPlayable& p, int hash) { return p.ResetTrigger(hash); });
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveString(ControllerPlayableArgument self, ICallString name)
{
    // Both the hash and the text are passed: the hash finds the parameter, and the text serves
    // only to report a failure.
    return PlayableControlledByCurve(self, Animator::ScriptingStringToCRC32(name), &name);
}

ScriptingBool AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveID(ControllerPlayableArgument self, int id)
{
    return PlayableControlledByCurve(self, id, nullptr);
}
