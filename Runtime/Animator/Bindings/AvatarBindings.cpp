// The natives of the avatar asset's and the human trait's internal calls
// (ExportAvatarBindings). The avatar calls forward to the asset; the human
// trait's are the fixed bone and muscle vocabulary, whose out-of-range
// indices give the neutral answers (-1, false, 0) of the catalogue and never
// read outside it.
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Animator/Generated/ExportAvatarBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Bridges managed calls to the native avatar and to the human trait tables. An avatar call
// resolves its managed argument to an Avatar pointer first and forwards only when that pointer is
// not null; otherwise a getter with a return value gives 0 and a void call does nothing. The trait
// calls go straight to HumanTrait's static members, apart from the collider query, which needs an
// avatar as well. Both name lists pass through one helper that copies native strings into a
// managed array.
typedef ReadOnlyScriptingObjectOfType<Avatar> AvatarArgument;

// Copies the names in order, so index i in the managed array matches index i in the native vector.
// An empty vector gives an array of length 0, while a missing manager or a failed allocation gives
// null.
MonoArray* NewHumanNameArray(const std::vector<std::string>& names)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(manager->GetCommonClasses().stringClass, sizeof(MonoObject*), names.size());
    // The null test sits in the loop condition, so a failed allocation skips the fill and falls
    // through to the null return. Elements are stored with mono_array_setref because a managed
    // reference written into a heap array must go through the collector's write barrier.
    for (size_t i = 0; array != nullptr && i < names.size(); ++i)
        mono_array_setref(array, i, reinterpret_cast<MonoObject*>(scripting_string_new(names[i])));
    return array;
}
}  // namespace

// ---------------------------------------------------------------------------
// Avatar

ScriptingBool Avatar_Get_Custom_PropIsValid(AvatarArgument self)
{
    Avatar* avatar = Resolve(self);
    return avatar != nullptr ? ToScripting(avatar->IsValid()) : 0;
}

ScriptingBool Avatar_Get_Custom_PropIsHuman(AvatarArgument self)
{
    Avatar* avatar = Resolve(self);
    // IsValid is tested first and short-circuits, so IsHuman is asked only of a valid avatar and
    // an invalid one reports false.
    return avatar != nullptr ? ToScripting(avatar->IsValid() && avatar->IsHuman()) : 0;
}

void Avatar_CUSTOM_SetMuscleMinMax(AvatarArgument self, int muscleId, float min, float max)
{
    if (Avatar* avatar = Resolve(self))
        avatar->SetMuscleMinMax(muscleId, min, max);
}

void Avatar_CUSTOM_SetParameter(AvatarArgument self, int parameterId, float value)
{
    if (Avatar* avatar = Resolve(self))
        avatar->SetParameter(parameterId, value);
}

float Avatar_CUSTOM_GetAxisLength(AvatarArgument self, int humanId)
{
    Avatar* avatar = Resolve(self);
    return avatar != nullptr ? avatar->GetAxisLength(humanId) : 0.0f;
}

// The result goes out through the reference parameter. When the avatar does not resolve, value
// keeps whatever the caller put there, so the caller must initialise it; the other getters here
// with a value parameter behave the same way.
void Avatar_CUSTOM_GetPreRotation(AvatarArgument self, int humanId, Quaternionf& value)
{
    if (Avatar* avatar = Resolve(self))
        value = avatar->GetPreRotation(humanId);
}

void Avatar_CUSTOM_GetPostRotation(AvatarArgument self, int humanId, Quaternionf& value)
{
    if (Avatar* avatar = Resolve(self))
        value = avatar->GetPostRotation(humanId);
}

// parentQ and q are inputs although they are non-const references; the only assignment made here
// is to value.
void Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ(AvatarArgument self, int humanId, Quaternionf& parentQ, Quaternionf& q, Quaternionf& value)
{
    if (Avatar* avatar = Resolve(self))
        value = avatar->GetZYPostQ(humanId, parentQ, q);
}

void Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll(AvatarArgument self, int humanId, Vector3f& uvw, Quaternionf& value)
{
    if (Avatar* avatar = Resolve(self))
        value = avatar->GetZYRoll(humanId, uvw);
}

void Avatar_CUSTOM_GetLimitSign(AvatarArgument self, int humanId, Vector3f& value)
{
    if (Avatar* avatar = Resolve(self))
        value = avatar->GetLimitSign(humanId);
}

// ---------------------------------------------------------------------------
// HumanTrait

int HumanTrait_Get_Custom_PropMuscleCount()
{
    // The count comes from a constant but the name array takes its length from the name list, so
    // the two must stay equal for callers that index names up to the count. The bone count and
    // bone names are paired in the same way.
    return HumanTrait::kMuscleCount;
}

MonoArray* HumanTrait_Get_Custom_PropMuscleName()
{
    return NewHumanNameArray(HumanTrait::GetMuscleName());
}

int HumanTrait_Get_Custom_PropBoneCount()
{
    return HumanTrait::kBoneCount;
}

MonoArray* HumanTrait_Get_Custom_PropBoneName()
{
    return NewHumanNameArray(HumanTrait::GetBoneName());
}

int HumanTrait_CUSTOM_MuscleFromBone(int i, int dofIndex)
{
    return HumanTrait::MuscleFromBone(i, dofIndex);
}

int HumanTrait_CUSTOM_BoneFromMuscle(int i)
{
    return HumanTrait::BoneFromMuscle(i);
}

ScriptingBool HumanTrait_CUSTOM_RequiredBone(int i)
{
    return ToScripting(HumanTrait::RequiredBone(i));
}

int HumanTrait_Get_Custom_PropRequiredBoneCount()
{
    return HumanTrait::RequiredBoneCount();
}

ScriptingBool HumanTrait_CUSTOM_HasCollider(AvatarArgument avatar, int i)
{
    Avatar* native = Resolve(avatar);
    // HasCollider takes the avatar by reference, so a null pointer has to be answered here, before
    // the dereference.
    return native != nullptr ? ToScripting(HumanTrait::HasCollider(*native, i)) : 0;
}

float HumanTrait_CUSTOM_GetMuscleDefaultMin(int i)
{
    return HumanTrait::GetMuscleDefaultMin(i);
}

float HumanTrait_CUSTOM_GetMuscleDefaultMax(int i)
{
    return HumanTrait::GetMuscleDefaultMax(i);
}

int HumanTrait_CUSTOM_GetParentBone(int i)
{
    return HumanTrait::GetParent(i);
}
