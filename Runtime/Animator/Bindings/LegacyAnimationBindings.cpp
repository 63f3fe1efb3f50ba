// The natives of the animation assets' and the legacy animation component's
// internal calls (ExportAnimationsBindings): the clip, the curve a managed
// AnimationCurve owns (its constructor and finalizer included), the Animation
// component and its playback states.
//
// Clips and components are engine objects reached through their wrappers; a
// curve and a state through the managed object's pointer field (a state's is
// cleared when the component destroys it). Every check raises in the pending
// style and the call returns a neutral value right after, so nothing is
// changed by a call that raises.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationCurveUtility.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/Animator/Bindings/AnimationBindingHelpers.h"
#include "Runtime/Animator/Generated/ExportAnimationsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

using animationbindings::AcceptFinite;
using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Clips and the component arrive as wrappers of engine objects, while a curve or a state arrives
// as a managed object with the native address in its pointer field. Only the second kind can be
// re-pointed from here, as Init and Cleanup do with SetPtr.
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArgument;
typedef ScriptingObjectWithIntPtrField<AnimationCurveTpl<float>> CurveArgument;
typedef ReadOnlyScriptingObjectOfType<Animation> AnimationArgument;
typedef ScriptingObjectWithIntPtrField<AnimationState> StateArgument;
// Keys cross the boundary as raw memory: AssignCurveKeys reads the managed array in place, GetKeys
// fills one with memcpy, and single keys come by reference. With any other size, every array
// element after the first would be read or written at the wrong offset.
static_assert(sizeof(KeyframeFloat) == 16, "the managed Keyframe is four floats: time, value, in and out slope");

// Gives scripts the wrapper of a clip the component or a state refers to; no object becomes a
// managed null instead of a wrapper around nothing.
MonoObject* WrapEngineObject(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// The cached managed classes needed to build states, events and keyframes. Null while there is no
// scripting manager, so callers test the result, and then the one class they need, before creating
// anything.
const CommonScriptingClasses* LegacyCommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The state's managed object, made or reused; null for no state.
MonoObject* WrapState(AnimationState* state)
{
    // Without the managed class no object can be built, so a missing class gives the same null as
    // a missing state.
    const CommonScriptingClasses* common = LegacyCommonClasses();
    if (state == nullptr || common == nullptr || common->animationState == nullptr)
        return nullptr;
    return Scripting::TrackedReferenceBaseToScriptingObjectImpl(state, common->animationState);
}

// Replaces the keys by a copy of the array's (none for a null array), sorted by
// time. The sort is stable: keys of equal time keep the order the script gave
// them in, so the same array always gives the same curve.
void AssignCurveKeys(AnimationCurve& curve, MonoArray* keys)
{
    // The cache is dropped before and after the assignment, so that no value computed from the old
    // keys can be used with the new ones.
    curve.InvalidateCache();
    const uintptr_t length = keys != nullptr ? scripting_array_length(keys) : 0;
    // The curve counts its keys in an int while the array length is pointer-sized. The length is
    // capped before the cast, which could otherwise turn a huge length into a negative count; keys
    // beyond INT32_MAX are left out.
    const int count = length < static_cast<uintptr_t>(INT32_MAX) ? static_cast<int>(length) : INT32_MAX;
    // An empty array has no element 0 to point at, so a count of 0 goes with a null pointer.
    const KeyframeFloat* first =
        count > 0 ? reinterpret_cast<const KeyframeFloat*>(scripting_array_element_ptr(keys, 0, sizeof(KeyframeFloat))) : nullptr;
    curve.Assign(first, count);
    curve.InvalidateCache();
}

// The curve of a key call: a negative index is refused before the curve is
// looked at, an index past the keys after.
AnimationCurve* CurveForKey(const CurveArgument& self, int index, const char* call)
{
    // Shared by MoveKey, RemoveKey, GetKey and SmoothTangents. With three keys, indices 0 to 2
    // pass, while -1 and 3 both raise; callers need only test for null, since a returned curve
    // means that the index is valid.
    if (index < 0)
    {
        // The call's name is passed as an argument to a fixed format, so it is never itself read
        // as a format string.
        Scripting::SetPendingOutOfRangeException("%s", call);
        return nullptr;
    }
    AnimationCurve* curve = Resolve(self);
    if (curve == nullptr)
        return nullptr;
    // The key count can only be asked of a curve that resolved, which is why the upper bound is
    // tested last.
    if (index >= curve->GetKeyCount())
    {
        Scripting::SetPendingOutOfRangeException("%s", call);
        return nullptr;
    }
    return curve;
}

// The managed events as native ones; false after "Element %d is null" for a
// null element (the events before it converted).
bool EventsFromScripting(MonoArray* array, std::vector<AnimationEvent>& events)
{
    // Emptied first, so a null array leaves an empty list and still counts as success;
    // SetEventsInternal then passes that empty list to the clip.
    events.clear();
    if (array == nullptr)
        return true;
    // Sized once up front, so each event is converted straight into the slot with its array index.
    events.resize(scripting_array_length(array));
    for (size_t i = 0; i < events.size(); ++i)
    {
        MonoObject* element = mono_array_get(array, MonoObject*, i);
        if (element == nullptr)
        {
            // For an array of a, null, b this raises "Element 1 is null" and stops; b is not
            // looked at, and the list is left partly filled, so the caller must drop it.
            Scripting::SetPendingNullException("Element %d is null", static_cast<int>(i));
            return false;
        }
        MonoAnimationEvent managed;
        if (ReadMonoAnimationEvent(element, managed))
            AnimationEventFromMono(managed, events[i]);
    }
    return true;
}

// A state's length: the end of its clip's range.
double LegacyStateLength(const AnimationState& state)
{
    // The end, not the span: a clip whose range runs from 0.5 to 2 has length 2 here, not 1.5.
    // Normalised time and speed both divide and multiply by this value, so their getters and
    // setters must keep using the same one.
    return state.GetRange().second;
}
}  // namespace

// ---------------------------------------------------------------------------
// AnimationClip

void AnimationClip_CUSTOM_SampleAnimation(ClipArgument self, ReadOnlyScriptingObjectOfType<Vezod::GameObject> go, float time)
{
    // The clip is resolved before the game object, and sampling starts only when both exist.
    AnimationClip* clip = Resolve(self);
    if (clip == nullptr)
        return;
    Vezod::GameObject* object = Resolve(go);
    if (object == nullptr)
        return;
    // The time goes in as the script gave it; the clip's own wrap mode is passed along to govern
    // times outside its range.
    SampleAnimation(*object, *clip, time, clip->GetWrapMode());
}

// Runs for a managed clip that has no native object yet, and gives it one.
void AnimationClip_CUSTOM_Internal_CreateAnimationClip(ScriptingObjectOfType<AnimationClip> self)
{
    // If no object can be produced the wrapper stays unconnected, and nothing else is done.
    Object* made = Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return;
    // The order matters: defaults are set first, then the wrapper is tied to the clip, and
    // AwakeFromLoad comes last, so that it runs on an object that is both initialised and
    // reachable from its managed side.
    made->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), made);
    made->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

float AnimationClip_Get_Custom_PropLength(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? clip->GetLength() : 0.0f;
}

// Start and stop time are the two ends of the clip's range, whereas the length property asks the
// clip itself through GetLength.
float AnimationClip_Get_Custom_PropStartTime(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? clip->GetRange().first : 0.0f;
}

float AnimationClip_Get_Custom_PropStopTime(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? clip->GetRange().second : 0.0f;
}

float AnimationClip_Get_Custom_PropFrameRate(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? clip->GetSampleRate() : 0.0f;
}

void AnimationClip_Set_Custom_PropFrameRate(ClipArgument self, float value)
{
    if (AnimationClip* clip = Resolve(self))
        clip->SetSampleRate(value);
}

// Turns the managed type into the pair the clip stores a curve under: a native class ID and, for
// script components only, the ID of the script asset.
void AnimationClip_CUSTOM_SetCurve(ClipArgument self, ICallString relativePath, MonoObject* type, ICallString propertyName, CurveArgument curve)
{
    if (type == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    // Every script component shares the one MonoBehaviour class ID, so that ID alone cannot tell
    // two script classes apart. Built-in types keep script ID 0.
    const int classID = Scripting::GetClassIDFromScriptingClass(klass);
    int scriptID = 0;
    if (classID == kMonoBehaviourClassID)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        Object* script = manager != nullptr ? manager->GetScriptManager().FindRuntimeScript(klass) : nullptr;
        // A class with no known script is logged rather than raised, and the clip is left as it
        // was: a curve stored without its script ID could not name its target.
        if (script == nullptr)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
        scriptID = script->GetInstanceID();
    }
    AnimationClip* clip = Resolve(self);
    if (clip == nullptr)
        return;
    // The curve is handed over by its stored pointer and not through Resolve, so an absent native
    // curve reaches SetCurve as null instead of ending the call here.
    clip->SetCurve(relativePath.AsUTF8(), classID, PPtr<MonoScript>(scriptID), propertyName.AsUTF8(), curve.GetPtr(), true, true);
}

void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(ClipArgument self)
{
    if (AnimationClip* clip = Resolve(self))
        clip->EnsureQuaternionContinuity();
}

void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(ClipArgument self)
{
    if (AnimationClip* clip = Resolve(self))
        clip->ClearCurves();
}

int AnimationClip_Get_Custom_PropWrapMode(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? clip->GetWrapMode() : 0;
}

void AnimationClip_Set_Custom_PropWrapMode(ClipArgument self, int value)
{
    if (AnimationClip* clip = Resolve(self))
        clip->SetWrapMode(value);
}

// The box is written only when the clip resolves; otherwise the caller's variable keeps what it
// held.
void AnimationClip_CUSTOM_INTERNAL_get_localBounds(ClipArgument self, AABB& value)
{
    if (AnimationClip* clip = Resolve(self))
        value = clip->GetBounds();
}

void AnimationClip_CUSTOM_INTERNAL_set_localBounds(ClipArgument self, AABB& value)
{
    if (AnimationClip* clip = Resolve(self))
        clip->SetBounds(value);
}

ScriptingBool AnimationClip_Get_Custom_PropLegacy(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? ToScripting(clip->IsLegacy()) : 0;
}

void AnimationClip_Set_Custom_PropLegacy(ClipArgument self, ScriptingBool value)
{
    if (AnimationClip* clip = Resolve(self))
        clip->SetLegacy(value != 0);
}

ScriptingBool AnimationClip_Get_Custom_PropHumanMotion(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    return clip != nullptr ? ToScripting(clip->IsHumanMotion()) : 0;
}

void AnimationClip_CUSTOM_AddEventInternal(ClipArgument self, MonoObject* evt)
{
    // The event is checked before the clip is resolved, so a null event raises whatever the state
    // of the clip.
    if (evt == nullptr)
    {
        Bindings::SetPendingNullExceptionObject();
        return;
    }
    // Converted into a native event on the stack first; the clip is touched only at the end.
    AnimationEvent event;
    MonoAnimationEvent managed;
    if (ReadMonoAnimationEvent(evt, managed))
        AnimationEventFromMono(managed, event);
    if (AnimationClip* clip = Resolve(self))
        clip->AddRuntimeEvent(event);
}

void AnimationClip_CUSTOM_SetEventsInternal(ClipArgument self, MonoArray* events)
{
    std::vector<AnimationEvent> converted;
    // The whole array is converted before the clip is resolved. A null element anywhere therefore
    // leaves the clip's current events untouched, rather than replaced by the part that came
    // before it.
    if (!EventsFromScripting(events, converted))
        return;
    if (AnimationClip* clip = Resolve(self))
        clip->SetRuntimeEvents(converted);
}

// Builds the script's view of the clip's events: one managed object per event, in the clip's
// order.
MonoArray* AnimationClip_CUSTOM_GetEventsInternal(ClipArgument self)
{
    AnimationClip* clip = Resolve(self);
    const CommonScriptingClasses* common = LegacyCommonClasses();
    // All three are checked before the allocation, so the array is made only when its element
    // class is known.
    if (clip == nullptr || common == nullptr || common->animationEvent == nullptr)
        return nullptr;
    const AnimationClip::Events& events = clip->GetEvents();
    MonoArray* array = scripting_array_new(common->animationEvent, sizeof(MonoObject*), events.size());
    // The array test sits in the loop condition, so a failed allocation skips the filling and null
    // is returned.
    for (size_t i = 0; array != nullptr && i < events.size(); ++i)
    {
        MonoAnimationEvent managed;
        AnimationEventToMono(events[i], managed);
        // These fields tell which state or animator fired an event. An event read from the asset
        // has not been fired by anything, so they are cleared after the conversion and scripts see
        // no source.
        managed.firedBy = 0;
        managed.sourceState = nullptr;
        managed.sourceStateInfo = AnimatorStateInfo();
        managed.sourceClipInfo = MonoAnimatorClipInfo();
        // Stored with mono_array_setref and not by a plain write, because the garbage collector
        // has to be told about references placed in a managed array.
        mono_array_setref(array, i, NewMonoAnimationEvent(managed));
    }
    return array;
}

// ---------------------------------------------------------------------------
// AnimationCurve

void AnimationCurve_CUSTOM_Cleanup(CurveArgument self)
{
    // Called when the managed curve is finalized, to free the native curve that Init allocated. A
    // null pointer field means there is nothing left to free, so a repeated call does nothing.
    if (self.GetScriptingObject() == nullptr)
        return;
    AnimationCurve* curve = self.GetPtr();
    if (curve == nullptr)
        return;
    // The field is cleared before the delete, so the managed object never holds the address of a
    // freed curve.
    self.SetPtr(nullptr);
    delete curve;
}

float AnimationCurve_CUSTOM_Evaluate(CurveArgument self, float time)
{
    AnimationCurve* curve = Resolve(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

// Takes only time and value, leaving the slopes to AddKeySmoothTangents; the overload below takes
// a whole key with the slopes the script chose. Both return -1 when there is no curve.
int AnimationCurve_CUSTOM_AddKey(CurveArgument self, float time, float value)
{
    AnimationCurve* curve = Resolve(self);
    return curve != nullptr ? AddKeySmoothTangents(*curve, time, value) : -1;
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(CurveArgument self, KeyframeFloat& key)
{
    AnimationCurve* curve = Resolve(self);
    if (curve == nullptr)
        return -1;
    // The reference points at the script's own key, so the curve is given a local copy and does
    // not work on that storage.
    const KeyframeFloat copy = key;
    return curve->AddKey(copy);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(CurveArgument self, int index, KeyframeFloat& key)
{
    AnimationCurve* curve = CurveForKey(self, index, "MoveKey");
    // The new index comes from MoveCurveKey, and may differ from the one passed in since keys are
    // ordered by time. A refused index gives -1 along with the pending exception.
    return curve != nullptr ? MoveCurveKey(*curve, index, key) : -1;
}

void AnimationCurve_CUSTOM_RemoveKey(CurveArgument self, int index)
{
    // RemoveKeys takes a half-open range: index 2 becomes 2 to 3, which removes key 2 alone.
    if (AnimationCurve* curve = CurveForKey(self, index, "RemoveKey"))
        curve->RemoveKeys(index, index + 1);
}

int AnimationCurve_Get_Custom_PropLength(CurveArgument self)
{
    AnimationCurve* curve = Resolve(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

// A null array is accepted and empties the curve, as AssignCurveKeys treats it as no keys.
void AnimationCurve_CUSTOM_SetKeys(CurveArgument self, MonoArray* keys)
{
    if (AnimationCurve* curve = Resolve(self))
        AssignCurveKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_GetKey_Internal(CurveArgument self, int index, KeyframeFloat& value)
{
    // When the index is refused the caller's key is not written to.
    if (AnimationCurve* curve = CurveForKey(self, index, "GetKey"))
        value = curve->GetKey(index);
}

MonoArray* AnimationCurve_CUSTOM_GetKeys(CurveArgument self)
{
    AnimationCurve* curve = Resolve(self);
    const CommonScriptingClasses* common = LegacyCommonClasses();
    if (curve == nullptr || common == nullptr || common->keyframe == nullptr)
        return nullptr;
    // The managed array holds the keys by value, so scripts get a snapshot: editing its elements
    // does not change the curve until the array is passed back through SetKeys.
    const int count = curve->GetKeyCount();
    MonoArray* array = scripting_array_new(common->keyframe, sizeof(KeyframeFloat), static_cast<uintptr_t>(count));
    // One block copy, relying on the 16-byte layout asserted at the top: three keys copy 48 bytes.
    // Keyframes hold only floats, so no garbage collector barrier is needed, unlike in the event
    // array. An empty curve skips the copy, having no first element to address.
    if (array != nullptr && count > 0)
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(KeyframeFloat)), curve->GetKeys().data(), sizeof(KeyframeFloat) * count);
    return array;
}

void AnimationCurve_CUSTOM_SmoothTangents(CurveArgument self, int index, float weight)
{
    if (AnimationCurve* curve = CurveForKey(self, index, "SmoothTangents"))
        RecalculateSplineSlope(*curve, index, weight);
}

// The pre and post wrap modes of scripts are the curve's behaviour before its first key and after
// its last, kept natively as pre and post infinity.
int AnimationCurve_Get_Custom_PropPreWrapMode(CurveArgument self)
{
    AnimationCurve* curve = Resolve(self);
    return curve != nullptr ? curve->GetPreInfinity() : 0;
}

void AnimationCurve_Set_Custom_PropPreWrapMode(CurveArgument self, int value)
{
    if (AnimationCurve* curve = Resolve(self))
        curve->SetPreInfinity(value);
}

int AnimationCurve_Get_Custom_PropPostWrapMode(CurveArgument self)
{
    AnimationCurve* curve = Resolve(self);
    return curve != nullptr ? curve->GetPostInfinity() : 0;
}

void AnimationCurve_Set_Custom_PropPostWrapMode(CurveArgument self, int value)
{
    if (AnimationCurve* curve = Resolve(self))
        curve->SetPostInfinity(value);
}

// The managed constructor's half of the ownership: the curve made here belongs to the managed
// object and is released by Cleanup.
void AnimationCurve_CUSTOM_Init(CurveArgument self, MonoArray* keys)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    AnimationCurve* curve = new AnimationCurve();
    // Stored before the keys are assigned, so the managed object already owns the curve while it
    // is being filled.
    self.SetPtr(curve);
    // Here a null array leaves the curve as its constructor made it, without going through the
    // assignment that SetKeys would do.
    if (keys != nullptr)
        AssignCurveKeys(*curve, keys);
}

// ---------------------------------------------------------------------------
// Animation

MonoObject* Animation_Get_Custom_PropClip(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? WrapEngineObject(animation->GetClip()) : nullptr;
}

void Animation_Set_Custom_PropClip(AnimationArgument self, ClipArgument value)
{
    // Only the instance ID is passed on, without resolving the clip. A null argument gives ID 0
    // and so clears the reference, and a clip that is not in memory can still be referred to.
    if (Animation* animation = Resolve(self))
        animation->SetClip(PPtr<AnimationClip>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

ScriptingBool Animation_Get_Custom_PropPlayAutomatically(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->GetPlayAutomatically()) : 0;
}

void Animation_Set_Custom_PropPlayAutomatically(AnimationArgument self, ScriptingBool value)
{
    if (Animation* animation = Resolve(self))
        animation->SetPlayAutomatically(value != 0);
}

int Animation_Get_Custom_PropWrapMode(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? animation->GetWrapMode() : 0;
}

void Animation_Set_Custom_PropWrapMode(AnimationArgument self, int value)
{
    if (Animation* animation = Resolve(self))
        animation->SetWrapMode(value);
}

void Animation_CUSTOM_INTERNAL_CALL_Stop(AnimationArgument self)
{
    if (Animation* animation = Resolve(self))
        animation->Stop();
}

// Stop, Rewind, IsPlaying and Play each come in two forms: one that names a state and one that
// acts without a name. The managed side picks between them by calling a different native.
void Animation_CUSTOM_Internal_StopByName(AnimationArgument self, ICallString name)
{
    if (Animation* animation = Resolve(self))
        animation->Stop(name.AsUTF8());
}

void Animation_CUSTOM_Internal_RewindByName(AnimationArgument self, ICallString name)
{
    if (Animation* animation = Resolve(self))
        animation->Rewind(name.AsUTF8());
}

void Animation_CUSTOM_INTERNAL_CALL_Rewind(AnimationArgument self)
{
    if (Animation* animation = Resolve(self))
        animation->Rewind();
}

void Animation_CUSTOM_INTERNAL_CALL_Sample(AnimationArgument self)
{
    if (Animation* animation = Resolve(self))
        animation->Sample();
}

ScriptingBool Animation_Get_Custom_PropIsPlaying(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->IsPlaying()) : 0;
}

ScriptingBool Animation_CUSTOM_IsPlaying(AnimationArgument self, ICallString name)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->IsPlaying(name.AsUTF8())) : 0;
}

ScriptingBool Animation_CUSTOM_Play(AnimationArgument self, ICallString animationName, int mode)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->Play(animationName.AsUTF8(), mode)) : 0;
}

void Animation_CUSTOM_CrossFade(AnimationArgument self, ICallString animationName, float fadeLength, int mode)
{
    if (Animation* animation = Resolve(self))
        animation->CrossFade(animationName.AsUTF8(), fadeLength, mode);
}

void Animation_CUSTOM_Blend(AnimationArgument self, ICallString animationName, float targetWeight, float fadeLength)
{
    Animation* animation = Resolve(self);
    // The component is resolved first, so the weight is checked, and can raise, only when there is
    // something to blend. A NaN or infinite weight returns before it reaches the blending, where
    // it would spread into every sum it takes part in.
    if (animation == nullptr || !AcceptFinite(targetWeight, "Animation.Blend"))
        return;
    animation->Blend(animationName.AsUTF8(), targetWeight, fadeLength);
}

MonoObject* Animation_CUSTOM_CrossFadeQueued(AnimationArgument self, ICallString animationName, float fadeLength, int queue, int mode)
{
    Animation* animation = Resolve(self);
    // The script gets the state that the queue call returns, not the one looked up by name, so it
    // can adjust the queued playback itself.
    return animation != nullptr ? WrapState(animation->QueueCrossFade(animationName.AsUTF8(), fadeLength, queue, mode)) : nullptr;
}

MonoObject* Animation_CUSTOM_PlayQueued(AnimationArgument self, ICallString animationName, int queue, int mode)
{
    Animation* animation = Resolve(self);
    // Queued play is a queued cross-fade with a fade length of 0, so both natives share one
    // queueing path.
    return animation != nullptr ? WrapState(animation->QueueCrossFade(animationName.AsUTF8(), 0.0f, queue, mode)) : nullptr;
}

void Animation_CUSTOM_AddClip(AnimationArgument self, ClipArgument clip, ICallString newName, int firstFrame, int lastFrame,
                              ScriptingBool addLoopFrame)
{
    Animation* animation = Resolve(self);
    if (animation == nullptr)
        return;
    // The source clip is needed as a live object because AddClip takes it by reference; a null or
    // unloadable clip leaves the component unchanged.
    AnimationClip* source = Resolve(clip);
    if (source == nullptr)
        return;
    animation->AddClip(*source, newName.AsUTF8(), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_CUSTOM_RemoveClip(AnimationArgument self, ClipArgument clip)
{
    Animation* animation = Resolve(self);
    if (animation == nullptr)
        return;
    // Removal by clip needs the live object, while RemoveClip2 below removes by name and needs no
    // clip.
    if (AnimationClip* removed = Resolve(clip))
        animation->RemoveClip(*removed);
}

int Animation_CUSTOM_GetClipCount(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? animation->GetClipCount() : 0;
}

void Animation_CUSTOM_RemoveClip2(AnimationArgument self, ICallString clipName)
{
    if (Animation* animation = Resolve(self))
        animation->RemoveClip(clipName.AsUTF8());
}

ScriptingBool Animation_CUSTOM_PlayDefaultAnimation(AnimationArgument self, int mode)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->Play(mode)) : 0;
}

void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(AnimationArgument self, int layer)
{
    if (Animation* animation = Resolve(self))
        animation->SyncLayer(layer);
}

MonoObject* Animation_CUSTOM_GetState(AnimationArgument self, ICallString name)
{
    Animation* animation = Resolve(self);
    // An unknown name is not an error here: when the component has no such state, WrapState turns
    // the null into a managed null.
    return animation != nullptr ? WrapState(animation->GetState(name.AsUTF8())) : nullptr;
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(AnimationArgument self, int index)
{
    Animation* animation = Resolve(self);
    if (animation == nullptr)
        return nullptr;
    // Unlike the lookup by name, a bad index raises. With three states, 0 to 2 are valid, and 3 or
    // -1 gives the exception and null.
    const int count = animation->GetStateCount();
    if (index < 0 || index >= count)
    {
        Scripting::SetPendingMonoException("Animation State out of bounds!");
        return nullptr;
    }
    return WrapState(animation->GetStateAtIndex(index));
}

int Animation_CUSTOM_GetStateCount(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? animation->GetStateCount() : 0;
}

ScriptingBool Animation_Get_Custom_PropAnimatePhysics(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? ToScripting(animation->GetAnimatePhysics()) : 0;
}

void Animation_Set_Custom_PropAnimatePhysics(AnimationArgument self, ScriptingBool value)
{
    if (Animation* animation = Resolve(self))
        animation->SetAnimatePhysics(value != 0);
}

ScriptingBool Animation_Get_Custom_PropAnimateOnlyIfVisible(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    // An on/off view of the culling type: true for renderer-based culling alone, false for every
    // other type.
    return animation != nullptr ? ToScripting(animation->GetCullingType() == Animation::kCullingBasedOnRenderers) : 0;
}

void Animation_Set_Custom_PropAnimateOnlyIfVisible(AnimationArgument self, ScriptingBool value)
{
    if (Animation* animation = Resolve(self))
        animation->SetCullingType(value != 0 ? Animation::kCullingBasedOnRenderers : Animation::kCullingAlwaysAnimate);
}

int Animation_Get_Custom_PropCullingType(AnimationArgument self)
{
    Animation* animation = Resolve(self);
    return animation != nullptr ? static_cast<int>(animation->GetCullingType()) : 0;
}

void Animation_Set_Custom_PropCullingType(AnimationArgument self, int value)
{
    if (Animation* animation = Resolve(self))
        animation->SetCullingType(static_cast<Animation::CullingType>(value));
}

// The component keeps no bounds of its own: scripts read the zero box.
void Animation_CUSTOM_INTERNAL_get_localBounds(AnimationArgument self, AABB& value)
{
    if (Resolve(self) != nullptr)
        value = AABB::zero;
}

void Animation_CUSTOM_INTERNAL_set_localBounds(AnimationArgument self, AABB&)
{
    // The box is ignored. Resolve is called only for its check of the component, so that a bad
    // self is treated as in the other natives.
    Resolve(self);
}

// ---------------------------------------------------------------------------
// AnimationState

ScriptingBool AnimationState_Get_Custom_PropEnabled(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? ToScripting(state->GetEnabled()) : 0;
}

void AnimationState_Set_Custom_PropEnabled(StateArgument self, ScriptingBool value)
{
    if (AnimationState* state = Resolve(self))
        state->SetEnabled(value != 0);
}

// From here on the calls work on playback states owned by the component. A managed state can
// outlive its native one; its pointer is then null, Resolve gives nothing, and getters return a
// neutral value.
float AnimationState_Get_Custom_PropWeight(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? state->GetWeight() : 0.0f;
}

void AnimationState_Set_Custom_PropWeight(StateArgument self, float value)
{
    AnimationState* state = Resolve(self);
    // The state is tested first and the value second, so one call leaves at most one exception
    // pending.
    if (state != nullptr && AcceptFinite(value, "AnimationState.weight"))
        state->SetWeight(value);
}

int AnimationState_Get_Custom_PropWrapMode(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? state->GetWrapMode() : 0;
}

void AnimationState_Set_Custom_PropWrapMode(StateArgument self, int value)
{
    if (AnimationState* state = Resolve(self))
        state->SetWrapMode(value);
}

float AnimationState_Get_Custom_PropTime(StateArgument self)
{
    AnimationState* state = Resolve(self);
    // The state keeps its time as a double; scripts see it rounded to a float.
    return state != nullptr ? static_cast<float>(state->GetTime()) : 0.0f;
}

void AnimationState_Set_Custom_PropTime(StateArgument self, float value)
{
    if (AnimationState* state = Resolve(self))
        state->SetTime(value);
}

// A state whose clip has no length has no normalised time: 0 rather than the
// infinity or NaN the division would give.
float AnimationState_Get_Custom_PropNormalizedTime(StateArgument self)
{
    AnimationState* state = Resolve(self);
    if (state == nullptr)
        return 0.0f;
    const double length = LegacyStateLength(*state);
    // Computed in double and narrowed last. Nothing is wrapped here: a state at 3 with length 2
    // reads 1.5.
    return length != 0.0 ? static_cast<float>(state->GetTime() / length) : 0.0f;
}

void AnimationState_Set_Custom_PropNormalizedTime(StateArgument self, float value)
{
    if (AnimationState* state = Resolve(self))
        state->SetTime(static_cast<float>(static_cast<double>(value) * LegacyStateLength(*state)));
}

float AnimationState_Get_Custom_PropSpeed(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? state->GetSpeed() : 0.0f;
}

void AnimationState_Set_Custom_PropSpeed(StateArgument self, float value)
{
    AnimationState* state = Resolve(self);
    if (state != nullptr && AcceptFinite(value, "AnimationState.speed"))
        state->SetSpeed(value);
}

float AnimationState_Get_Custom_PropNormalizedSpeed(StateArgument self)
{
    AnimationState* state = Resolve(self);
    if (state == nullptr)
        return 0.0f;
    const double length = LegacyStateLength(*state);
    // Speed over length, that is, clip lengths played per second: speed 1 on a state of length 4
    // reads 0.25. Zero length is handled as for normalised time, to avoid dividing by it.
    return length != 0.0 ? static_cast<float>(state->GetSpeed() / length) : 0.0f;
}

// Both speed fields directly: the stop time stays as it was.
void AnimationState_Set_Custom_PropNormalizedSpeed(StateArgument self, float value)
{
    AnimationState* state = Resolve(self);
    if (state == nullptr || !AcceptFinite(value, "AnimationState.normalizedSpeed"))
        return;
    // 0.25 on a state of length 4 stores speed 1, which the getter reads back as 0.25. The plain
    // speed property goes through SetSpeed instead.
    state->SetSpeedFields(static_cast<float>(static_cast<double>(value) * LegacyStateLength(*state)));
}

float AnimationState_Get_Custom_PropLength(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? static_cast<float>(LegacyStateLength(*state)) : 0.0f;
}

int AnimationState_Get_Custom_PropLayer(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? state->GetLayer() : 0;
}

// The component re-sorts its states by layer before its next blend.
void AnimationState_Set_Custom_PropLayer(StateArgument self, int value)
{
    if (AnimationState* state = Resolve(self))
    {
        state->SetLayer(value);
        // The flag is raised on every write, even one that repeats the current layer, since the
        // old value is not compared.
        state->AddDirtyMask(kDirtySortStates);
    }
}

MonoObject* AnimationState_Get_Custom_PropClip(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? WrapEngineObject(state->GetClip()) : nullptr;
}

void AnimationState_CUSTOM_AddMixingTransform(StateArgument self, ReadOnlyScriptingObjectOfType<Transform> mix, ScriptingBool recursive)
{
    AnimationState* state = Resolve(self);
    if (state == nullptr)
        return;
    // The state is resolved before the transform, and a missing transform adds nothing. The
    // recursive flag is passed on for the state to apply to the children.
    if (Transform* transform = Resolve(mix))
        state->AddMixingTransform(*transform, recursive != 0);
}

void AnimationState_CUSTOM_RemoveMixingTransform(StateArgument self, ReadOnlyScriptingObjectOfType<Transform> mix)
{
    AnimationState* state = Resolve(self);
    if (state == nullptr)
        return;
    if (Transform* transform = Resolve(mix))
        state->RemoveMixingTransform(*transform);
}

MonoString* AnimationState_Get_Custom_PropName(StateArgument self)
{
    AnimationState* state = Resolve(self);
    // Each read makes a new managed string, so a script that polls the name allocates every time.
    return state != nullptr ? scripting_string_new(state->GetName()) : nullptr;
}

void AnimationState_Set_Custom_PropName(StateArgument self, ICallString value)
{
    if (AnimationState* state = Resolve(self))
        state->SetName(value.AsUTF8());
}

int AnimationState_Get_Custom_PropBlendMode(StateArgument self)
{
    AnimationState* state = Resolve(self);
    return state != nullptr ? state->GetBlendMode() : 0;
}

void AnimationState_Set_Custom_PropBlendMode(StateArgument self, int value)
{
    if (AnimationState* state = Resolve(self))
        state->SetBlendMode(value);
}
