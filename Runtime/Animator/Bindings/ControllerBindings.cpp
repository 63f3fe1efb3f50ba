// The natives of the controller assets' internal calls: the clips of any
// controller (ExportRuntimeAnimatorControllerBindings) and the override
// controller's creation, base and clip overrides
// (ExportAnimatorOverrideControllerBindings). Clips and controllers travel by
// instance ID: a managed argument gives its stored ID (0 for null, the old ID
// for a destroyed one, which then resolves to nothing), and an ID coming back
// is resolved (in memory, else read from its file) before it is wrapped.
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animator/Generated/ExportAnimatorOverrideControllerBindings.h"
#include "Runtime/Animator/Generated/ExportRuntimeAnimatorControllerBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"

using Bindings::Resolve;

namespace
{
typedef ReadOnlyScriptingObjectOfType<AnimatorOverrideController> OverrideArgument;

Object* ResolveAssetID(int id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr ? object : ReadObjectFromPersistentManager(id);
}

MonoObject* WrapClipOrController(int id)
{
    Object* object = ResolveAssetID(id);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

template<class T>
PPtr<T> ReferenceOf(const ReadOnlyScriptingObjectOfType<T>& argument)
{
    return PPtr<T>(Scripting::GetInstanceIDFromScriptingWrapper(argument.GetScriptingObject()));
}

// Writes, from the start index on, the wrapper of each resolved clip (null for
// ID 0 or a clip that cannot be loaded), then nulls every later element up to
// the array's length; the number of references written.
int FillScriptingArrayFromVezodObjects(MonoArray* array, const AnimationClipVector& clips, int start)
{
    if (array == nullptr || start < 0)
        return 0;
    const int length = static_cast<int>(mono_array_length(array));
    int written = 0;
    int index = start;
    for (size_t i = 0; i < clips.size() && index < length; ++i, ++index, ++written)
        mono_array_setref(array, index, WrapClipOrController(clips[i].GetInstanceID()));
    for (; index < length; ++index)
        mono_array_setref(array, index, nullptr);
    return written;
}

// A new managed clip array as long as the list, filled from index 0.
MonoArray* NewClipArray(const AnimationClipVector& clips)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(manager->ClassIDToScriptingClass(kAnimationClipClassID), sizeof(MonoObject*), clips.size());
    FillScriptingArrayFromVezodObjects(array, clips, 0);
    return array;
}
}  // namespace

// ---------------------------------------------------------------------------
// RuntimeAnimatorController

MonoArray* RuntimeAnimatorController_Get_Custom_PropAnimationClips(ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> self)
{
    RuntimeAnimatorController* controller = Resolve(self);
    return controller != nullptr ? NewClipArray(controller->GetAnimationClips()) : nullptr;
}

// ---------------------------------------------------------------------------
// AnimatorOverrideController

void AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet(ScriptingObjectOfType<AnimatorOverrideController> self)
{
    Object* made = Object::Produce(kAnimatorOverrideControllerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return;
    made->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), made);
    made->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

MonoObject* AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController(OverrideArgument self)
{
    AnimatorOverrideController* controller = Resolve(self);
    return controller != nullptr ? WrapClipOrController(controller->GetAnimatorController().GetInstanceID()) : nullptr;
}

void AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController(OverrideArgument self,
                                                                        ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> value)
{
    if (AnimatorOverrideController* controller = Resolve(self))
        controller->SetAnimatorController(ReferenceOf(value));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClipByName(OverrideArgument self, ICallString name, ScriptingBool returnEffectiveClip)
{
    AnimatorOverrideController* controller = Resolve(self);
    return controller != nullptr ? WrapClipOrController(controller->GetClip(name.AsUTF8(), returnEffectiveClip != 0).GetInstanceID()) : nullptr;
}

void AnimatorOverrideController_CUSTOM_Internal_SetClipByName(OverrideArgument self, ICallString name, ReadOnlyScriptingObjectOfType<AnimationClip> clip)
{
    if (AnimatorOverrideController* controller = Resolve(self))
        controller->SetClip(name.AsUTF8(), ReferenceOf(clip));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClip(OverrideArgument self, ReadOnlyScriptingObjectOfType<AnimationClip> originalClip,
                                                               ScriptingBool returnEffectiveClip)
{
    AnimatorOverrideController* controller = Resolve(self);
    return controller != nullptr ? WrapClipOrController(controller->GetClip(ReferenceOf(originalClip), returnEffectiveClip != 0).GetInstanceID()) : nullptr;
}

void AnimatorOverrideController_CUSTOM_Internal_SetClip(OverrideArgument self, ReadOnlyScriptingObjectOfType<AnimationClip> originalClip,
                                                        ReadOnlyScriptingObjectOfType<AnimationClip> overrideClip)
{
    if (AnimatorOverrideController* controller = Resolve(self))
        controller->SetClip(ReferenceOf(originalClip), ReferenceOf(overrideClip));
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOriginalClips(OverrideArgument self)
{
    AnimatorOverrideController* controller = Resolve(self);
    return controller != nullptr ? NewClipArray(controller->GetOriginalClips()) : nullptr;
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOverrideClips(OverrideArgument self)
{
    AnimatorOverrideController* controller = Resolve(self);
    if (controller == nullptr)
        return nullptr;
    // A list of its own, freed once the managed array holds the wrappers.
    const AnimationClipVector clips = controller->GetOverrideClips();
    return NewClipArray(clips);
}
