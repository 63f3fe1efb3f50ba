// The natives of the avatar builder's internal calls
// (ExportAvatarBuilderBindings) and of the Animator utility's
// (ExportAnimatorUtilityBindings). A bad hierarchy or description never
// raises: the builder's error text is logged and the avatar it made comes
// back, invalid. A missing game object raises "go is null" before anything is
// made.
#include <string>
#include <vector>

#include "Runtime/AnimationClips/HierarchyOptimization.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Bindings/ManagedHumanDescription.h"
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingHelpers.h"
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
// The builder's description from the managed one read by the converters.
HumanDescription BuilderDescription(const animationbindings::ManagedHumanDescription& managed)
{
    HumanDescription description;
    for (const animationbindings::ManagedHumanBone& bone : managed.human)
    {
        HumanBone copy;
        copy.m_BoneName = bone.boneName;
        copy.m_HumanName = bone.humanName;
        copy.m_Limit.m_Min = bone.min;
        copy.m_Limit.m_Max = bone.max;
        copy.m_Limit.m_Value = bone.center;
        copy.m_Limit.m_Length = bone.axisLength;
        copy.m_Limit.m_Modified = bone.modified;
        description.m_Human.push_back(copy);
    }
    for (const animationbindings::ManagedSkeletonBone& bone : managed.skeleton)
    {
        SkeletonBone copy;
        copy.m_Name = bone.name;
        copy.m_Position = bone.position;
        copy.m_Rotation = bone.rotation;
        copy.m_Scale = bone.scale;
        copy.m_TransformModified = bone.transformModified;
        description.m_Skeleton.push_back(copy);
    }
    description.m_ArmTwist = managed.tuning[0];
    description.m_ForeArmTwist = managed.tuning[1];
    description.m_UpperLegTwist = managed.tuning[2];
    description.m_LegTwist = managed.tuning[3];
    description.m_ArmStretch = managed.tuning[4];
    description.m_LegStretch = managed.tuning[5];
    description.m_FeetSpacing = managed.tuning[6];
    description.m_HasTranslationDoF = managed.hasTranslationDoF;
    return description;
}

Avatar* NewAvatar()
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (avatar != nullptr)
        avatar->Reset();
    return avatar;
}

MonoObject* FinishAvatar(Avatar& avatar, const std::string& error)
{
    if (!error.empty())
        ErrorString(error.c_str());
    avatar.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Scripting::ScriptingWrapperFor(&avatar);
}
}  // namespace

MonoObject* AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatarMono(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go,
                                                                   ScriptingHumanDescription& monoHumanDescription)
{
    animationbindings::ManagedHumanDescription managed;
    animationbindings::ReadManagedHumanDescription(&monoHumanDescription, managed);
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
        AvatarBuilder::BuildAvatar(*avatar, *root, BuilderDescription(managed), AvatarBuilder::Options(AvatarBuilder::kAvatarTypeHuman, false, true));
    return FinishAvatar(*avatar, error);
}

MonoObject* AvatarBuilder_CUSTOM_BuildGenericAvatar(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go, ICallString rootMotionTransformName)
{
    if (go.GetPtr() == nullptr)
    {
        Scripting::SetPendingNullException("go is null");
        return nullptr;
    }
    Avatar* avatar = NewAvatar();
    if (avatar == nullptr)
        return nullptr;
    HumanDescription description;
    description.m_RootMotionBoneName = rootMotionTransformName.AsUTF8();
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
    for (size_t i = 0; i < names.size(); ++i)
    {
        MonoString* name = mono_array_get(exposedTransforms, MonoString*, i);
        names[i] = ICallString(name).AsUTF8();
    }
    Vezod::GameObject* root = Resolve(go);
    if (root == nullptr)
        return;
    OptimizeTransformHierarchy(*root, names.empty() ? nullptr : names.data(), names.size());
}

void AnimatorUtility_CUSTOM_DeoptimizeTransformHierarchy(ReadOnlyScriptingObjectOfType<Vezod::GameObject> go)
{
    if (Vezod::GameObject* root = Resolve(go))
        DeoptimizeTransformHierarchy(*root);
}
