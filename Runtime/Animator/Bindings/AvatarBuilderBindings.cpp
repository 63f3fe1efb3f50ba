// The natives of the avatar builder's internal calls
// (ExportAvatarBuilderBindings) and of the Animator utility's
// (ExportAnimatorUtilityBindings). A bad hierarchy or description never
// raises: the builder's error text is logged and the avatar it made comes
// back, invalid. A missing game object raises "go is null" before anything is
// made.
#include <string>
#include <vector>

#include "Runtime/AnimationClips/HierarchyOptimization.h"
#include "Runtime/AnimationClips/HumanDescription.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Generated/ExportAnimatorUtilityBindings.h"
#include "Runtime/Animator/Generated/ExportAvatarBuilderBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"

using Bindings::Resolve;

namespace
{
// Builds human or generic avatars from a game object's hierarchy, and optimizes or restores
// transform hierarchies. Both build calls follow one path: check the game object, create and reset
// an empty avatar, let AvatarBuilder fill it and return an error string, then log, awaken and wrap
// the result. The two utility calls create no avatar and work on the resolved game object
// directly.
Avatar* NewAvatar()
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Produce can return null, so Reset runs only on a real object; callers must test the result
    // too.
    if (avatar != nullptr)
        avatar->Reset();
    return avatar;
}

// An empty error string means success. A non-empty one is only logged, and the same steps follow,
// so the caller gets a wrapper for a failed build as well and must check the avatar's validity.
MonoObject* FinishAvatar(Avatar& avatar, const std::string& error)
{
    if (!error.empty())
        ErrorString(error.c_str());
    // Runs after the builder has filled the avatar and before the wrapper is handed to managed
    // code.
    avatar.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Scripting::ScriptingWrapperFor(&avatar);
}
}  // namespace

MonoObject* AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatarMono(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go,
                                                                   ScriptingHumanDescription& monoHumanDescription)
{
    HumanDescription description;
    // The managed description is converted to its native form before the game object is checked,
    // so this work is done even when the call ends in the null exception.
    HumanDescriptionFromMono(&monoHumanDescription, description);
    Vezod::GameObject* root = go.GetPtr();
    if (root == nullptr)
    {
        Scripting::SetPendingNullException("go is null");
        return nullptr;
    }
    Avatar* avatar = NewAvatar();
    if (avatar == nullptr)
        return nullptr;
    const std::string error =
        AvatarBuilder::BuildAvatar(*avatar, *root, description, AvatarBuilder::Options(AvatarBuilder::kAvatarTypeHuman, false, true));
    return FinishAvatar(*avatar, error);
}

MonoObject* AvatarBuilder_CUSTOM_BuildGenericAvatar(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go, ICallString rootMotionTransformName)
{
    // This early test raises the exception before an avatar exists; the pointer is not kept,
    // because it is fetched again after creation.
    if (go.GetPtr() == nullptr)
    {
        Scripting::SetPendingNullException("go is null");
        return nullptr;
    }
    Avatar* avatar = NewAvatar();
    if (avatar == nullptr)
        return nullptr;
    HumanDescription description;
    // Only the root motion bone name is set; every other field of the description keeps its
    // default.
    description.rootMotionBoneName = rootMotionTransformName.AsUTF8();
    // Making the avatar may have run code that destroyed the game object.
    Vezod::GameObject* root = Resolve(go);
    if (root == nullptr)
        return nullptr;
    const std::string error =
        AvatarBuilder::BuildAvatar(*avatar, *root, description, AvatarBuilder::Options(AvatarBuilder::kAvatarTypeGeneric, false, false));
    return FinishAvatar(*avatar, error);
}

// ---------------------------------------------------------------------------
// AnimatorUtility

void AnimatorUtility_CUSTOM_OptimizeTransformHierarchy(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go, MonoArray* exposedTransforms)
{
    // The names first, as the managed array gives them (none for null).
    std::vector<std::string> names(exposedTransforms != nullptr ? mono_array_length(exposedTransforms) : 0);
    // The vector was sized from the array's length, so i stays in range for both. Each name is
    // copied into native UTF-8 storage, so the later call does not depend on the managed strings.
    for (size_t i = 0; i < names.size(); ++i)
    {
        MonoString* name = mono_array_get(exposedTransforms, MonoString*, i);
        names[i] = ICallString(name).AsUTF8();
    }
    Vezod::GameObject* root = Resolve(go);
    if (root == nullptr)
        return;
    // An empty list is passed as a null pointer with count 0, since data() on an empty vector need
    // not be null. With three names the call gets a pointer to the first and a count of 3. The
    // pointer belongs to the local vector and is valid only until this function returns.
    OptimizeTransformHierarchy(*root, names.empty() ? nullptr : names.data(), names.size());
}

void AnimatorUtility_CUSTOM_DeoptimizeTransformHierarchy(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go)
{
    if (Vezod::GameObject* root = Resolve(go))
        DeoptimizeTransformHierarchy(*root);
}
