// The natives of the Animator's internal calls (ExportAnimatorBindings). Each
// resolves the Animator it is called on (a null or destroyed one raises the
// empty null-reference exception and the call returns a neutral value) and
// forwards to one Animator operation; the animation logic lives there.
//
// What is the binding's own:
//   - parameters by name hash the name once per call; a failed access is handed
//     to the Animator's validation, never raised, and a getter returns its
//     value slot;
//   - the managed state calls take the state first, the native ones the layer;
//   - speeds and weights that are not finite numbers are refused with a
//     warning and change nothing: a NaN weight would reach every blend of the
//     frame and could not be told apart from a real value afterwards;
//   - the native object is read again before every use when a call uses it
//     more than once, since a validation or a setter may destroy it.
// Every raise is pending (thrown when the native returns).
#include <cmath>
#include <cstring>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Bindings/AnimationBindingHelpers.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animator/Generated/ExportAnimatorBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Connects the managed Animator to the native one: each call turns its wrapper into a native
// pointer, forwards, and converts the result. Plain properties and pose records are generated by
// macros that hold this pattern once, while parameter calls run a lambda through SetByName or
// SetByID, which also pass failure codes to the Animator's validation. The animationbindings
// functions in the middle build managed records by writing native data straight into managed
// memory, so their structures must match the managed field layout. The playable natives use these
// same functions.
typedef ReadOnlyScriptingObjectOfType<Animator> AnimatorArgument;

// The wrapper of an object held by instance ID: 0 gives null; otherwise the
// object in memory or, failing that, the one read from its file.
MonoObject* WrapInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The lookup in memory comes first so that an object already loaded is not read a second time.
    // If both ways fail the script gets null and no exception is raised here.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// Lets a getter pass on a native result that may be null, such as the avatar of an Animator that
// has none, without a test of its own.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// The size counts UTF-8 bytes, not characters. Passing it spares the callee from searching for the
// terminator.
MonoString* NewString(const std::string& text)
{
    return scripting_string_new(text.c_str(), static_cast<unsigned>(text.size()));
}

// Shared by the current and next clip calls. Null means there was no Animator, while a layer
// without clips gives an array of length 0. The native list is temporary and is released on
// return, after the managed array has been filled from it.
MonoArray* ClipInfoArray(const AnimatorArgument& self, int layer, bool current)
{
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return nullptr;
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    animator->GetAnimatorClipInfo(layer, !current, clips);
    return animationbindings::NewClipInfoArray(clips);
}

// The shared shape of the by-name and by-identifier parameter calls: the
// accessor's code, then on failure the Animator read again and validated.
void ValidateByName(const AnimatorArgument& self, int result, const ICallString& name)
{
    // Most accesses succeed and leave here, before the Animator is looked up again and before the
    // name is converted to UTF-8.
    if (result == kGetSetSuccess)
        return;
    if (Animator* animator = Resolve(self))
        animator->ValidateParameterString(result, name.AsUTF8());
}

// Used when the script passed a hash. The validation then has only the number to identify the
// parameter by.
void ValidateByID(const AnimatorArgument& self, int result, int id)
{
    if (result == kGetSetSuccess)
        return;
    if (Animator* animator = Resolve(self))
        animator->ValidateParameterID(result, id);
}

// Despite the name, the getters use this too: their lambdas write into a local of the caller and
// return the same kind of code. The accessor runs at most once, and not at all without an
// Animator, so a getter's local then keeps its initial value.
template<class Accessor>
void SetByName(const AnimatorArgument& self, const ICallString& name, Accessor access)
{
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return;
    // The arguments are evaluated first, so the access is finished before validation starts. The
    // local pointer is not used after the access; ValidateByName starts again from the wrapper, in
    // case the access destroyed the Animator.
    ValidateByName(self, access(*animator, Animator::ScriptingStringToCRC32(name)), name);
}

// The ID goes to the accessor as given, so this path has no hashing cost. The accessor must return
// kGetSetSuccess when all went well, since every other code is sent to validation.
template<class Accessor>
void SetByID(const AnimatorArgument& self, int id, Accessor access)
{
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return;
    ValidateByID(self, access(*animator, id), id);
}

// Sorts the result into three: driven by a curve gives 1, found but not driven gives 0, and
// anything else is a failure that is reported and also gives 0. The curve code is tested first
// because it is not kGetSetSuccess and would otherwise be reported as an error.
ScriptingBool ControlledByCurve(const AnimatorArgument& self, int id, const ICallString* name)
{
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return 0;
    const int result = animator->ParameterControlledByCurve(id);
    if (result == kGetSetParameterControlledByCurve)
        return 1;
    if (result == kGetSetSuccess)
        return 0;
    // The caller passes a name only if the script did, so a report speaks of the parameter in the
    // same terms as the script.
    if (name != nullptr)
        ValidateByName(self, result, *name);
    else
        ValidateByID(self, result, id);
    return 0;
}
}  // namespace

namespace animationbindings
{
// Lets a setter test and report in one condition. Negative, zero and very large values all pass;
// only NaN and the two infinities are refused. It says nothing about range, so a weight of 3 is
// accepted. The test needs a build that keeps NaN semantics, since finite-math optimisation may
// remove it.
bool AcceptFinite(float value, const char* what)
{
    if (std::isfinite(value))
        return true;
    WarningString(Format("%s: %f is not a finite number; the value is left as it was.", what, value).c_str());
    return false;
}

// Builds the object by hand: find the class, allocate, convert the native parameter into a stack
// record, then copy that record field by field behind the object header. A failed class lookup or
// allocation gives null, so callers must accept a null element.
MonoObject* NewParameterObject(const AnimatorControllerParameter& parameter)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass =
        manager != nullptr ? manager->GetMonoClassWithAssemblyName("AnimatorControllerParameter", "VezodEngine", "VezodEngine.dll") : nullptr;
    MonoObject* object = klass != nullptr ? scripting_object_new(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    MonoAnimatorControllerParameter fields;
    // The conversion goes into a local record first, so that the name can be stored separately
    // from the plain fields below.
    AnimatorControllerParameterToMono(parameter, fields);
    // The header size is added in bytes, hence the cast to char. If the header were 16 bytes, the
    // record would start at byte 16 of the object. The field order and sizes of the structure must
    // stay equal to those of the managed class.
    MonoAnimatorControllerParameter* target =
        reinterpret_cast<MonoAnimatorControllerParameter*>(reinterpret_cast<char*>(object) + GetScriptingLayout().objectHeaderSize);
    // The string goes in through the write barrier; the plain fields by copy.
    mono_gc_wbarrier_generic_store(&target->name, reinterpret_cast<MonoObject*>(fields.name));
    // There is no copy of the whole structure, because that would also write the string reference
    // without telling the collector. A field added to the record therefore needs a line of its own
    // here.
    target->type = fields.type;
    target->defaultFloat = fields.defaultFloat;
    target->defaultInt = fields.defaultInt;
    target->defaultBool = fields.defaultBool;
    return object;
}

// Makes an array of value elements, not of references: each entry is converted in place inside the
// array's own memory. Without a scripting manager the common class cannot be found and the result
// is null.
MonoArray* NewClipInfoArray(const dynamic_array<AnimatorClipInfo>& clips)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The structure's size is the distance between elements, so it has to agree with the managed
    // size of the clip information. With a mismatch, every element after the first would be
    // written at the wrong place.
    MonoArray* array = scripting_array_new(manager->GetCommonClasses().animatorClipInfo, sizeof(MonoAnimatorClipInfo), clips.size());
    // The null test in the condition covers a failed allocation: the loop then does not run and
    // null is returned. An empty list leaves an array of length 0.
    for (size_t i = 0; array != nullptr && i < clips.size(); ++i)
        AnimatorClipInfoToMono(clips[i], *reinterpret_cast<MonoAnimatorClipInfo*>(scripting_array_element_ptr(array, i, sizeof(MonoAnimatorClipInfo))));
    return array;
}
}  // namespace animationbindings

using animationbindings::AcceptFinite;

// ---------------------------------------------------------------------------
// Clip information

MonoObject* AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject(int instanceID)
{
    // Takes no Animator, because the record given to scripts identifies its clip by number. The
    // clip is looked up when asked for, so it may be loaded at that moment.
    return WrapInstanceID(instanceID);
}

// ---------------------------------------------------------------------------
// Read-only state

#define VEZOD_ANIMATOR_GETTER(Native, Type, Expression, Neutral)       \
    Type Native(AnimatorArgument self)                                 \
    {                                                                  \
        Animator* animator = Resolve(self);                            \
        return animator != nullptr ? (Expression) : (Neutral);         \
    }

// Each line expands to a complete native. The expression may use the name animator because the
// macro declares it, and it is evaluated only when that pointer is not null; otherwise the last
// argument is returned. Booleans pass through ToScripting and objects through Wrap, so neither a
// native bool nor a native pointer reaches the script. The neutral value can equal a real one,
// such as a layer count of 0, so the pending exception is what marks a missing Animator.
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropIsOptimizable, ScriptingBool, ToScripting(animator->IsOptimizable()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropIsHuman, ScriptingBool, ToScripting(animator->IsHuman()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropHasRootMotion, ScriptingBool, ToScripting(animator->HasRootMotion()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropIsRootPositionOrRotationControlledByCurves, ScriptingBool,
                      ToScripting(animator->IsRootTranslationOrRotationControllerByCurves()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropHumanScale, float, animator->GetHumanScale(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropIsInitialized, ScriptingBool, ToScripting(animator->IsInitialized()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropGravityWeight, float, animator->GetGravityWeight(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropHasTransformHierarchy, ScriptingBool, ToScripting(animator->GetHasTransformHierarchy()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropPivotWeight, float, animator->GetPivotWeight(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropIsMatchingTarget, ScriptingBool, ToScripting(animator->IsMatchingTarget()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropLeftFeetBottomHeight, float, animator->GetLeftFeetBottomHeight(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropRightFeetBottomHeight, float, animator->GetRightFeetBottomHeight(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropLayerCount, int, animator->GetLayerCount(), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropAvatarRoot, MonoObject*, Wrap(animator->GetAvatarRoot()), nullptr)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropRecorderMode, int, animator->GetRecorderMode(), 0)
VEZOD_ANIMATOR_GETTER(Animator_CUSTOM_CheckIfInIKPassInternal, ScriptingBool, ToScripting(animator->IsInIKPass()), 0)

// Settings
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropApplyRootMotion, ScriptingBool, ToScripting(animator->GetApplyRootMotion()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropLinearVelocityBlending, ScriptingBool, ToScripting(animator->GetLinearVelocityBlending()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropUpdateMode, int, animator->GetUpdateMode(), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropAllowConstantClipSamplingOptimization, ScriptingBool,
                      ToScripting(animator->GetAllowConstantClipSamplingOptimization()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropStabilizeFeet, ScriptingBool, ToScripting(animator->GetStabilizeFeet()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropFeetPivotActive, float, animator->GetFeetPivotActive(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropSpeed, float, animator->GetSpeed(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropCullingMode, int, animator->GetCullingMode(), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropPlaybackTime, float, animator->GetPlaybackTime(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropLayersAffectMassCenter, ScriptingBool, ToScripting(animator->GetLayersAffectMassCenter()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropLogWarnings, ScriptingBool, ToScripting(animator->GetLogWarnings()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropFireEvents, ScriptingBool, ToScripting(animator->GetFireEvents()), 0)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropRuntimeAnimatorController, MonoObject*, Wrap(animator->GetRuntimeAnimatorController()), nullptr)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropAvatar, MonoObject*, Wrap(animator->GetAvatar()), nullptr)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropRecorderStartTime, float, animator->GetRecorderStartTime(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropRecorderStopTime, float, animator->GetRecorderStopTime(), 0.0f)
VEZOD_ANIMATOR_GETTER(Animator_Get_Custom_PropParameterCount, int, static_cast<int>(animator->GetParameters().size()), 0)
VEZOD_ANIMATOR_GETTER(Animator_CUSTOM_GetStats, MonoString*, NewString(animator->GetStats()), nullptr)
#undef VEZOD_ANIMATOR_GETTER

#define VEZOD_ANIMATOR_SETTER(Native, Type, Statement)   \
    void Native(AnimatorArgument self, Type value)       \
    {                                                    \
        if (Animator* animator = Resolve(self))          \
            Statement;                                   \
    }

VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropApplyRootMotion, ScriptingBool, animator->SetApplyRootMotion(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropLinearVelocityBlending, ScriptingBool, animator->SetLinearVelocityBlending(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropUpdateMode, int, animator->SetUpdateMode(value))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropAllowConstantClipSamplingOptimization, ScriptingBool,
                      animator->SetAllowConstantClipSamplingOptimization(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropStabilizeFeet, ScriptingBool, animator->SetStabilizeFeet(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropFeetPivotActive, float, animator->SetFeetPivotActive(value))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropCullingMode, int, animator->SetCullingMode(value))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropPlaybackTime, float, animator->SetPlaybackTime(value))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropLayersAffectMassCenter, ScriptingBool, animator->SetLayersAffectMassCenter(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropLogWarnings, ScriptingBool, animator->SetLogWarnings(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_Set_Custom_PropFireEvents, ScriptingBool, animator->SetFireEvents(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_CUSTOM_StartRecording, int, animator->StartRecording(value))
VEZOD_ANIMATOR_SETTER(Animator_CUSTOM_InterruptMatchTarget, ScriptingBool, animator->InterruptMatchTarget(value != 0))
VEZOD_ANIMATOR_SETTER(Animator_CUSTOM_Update, float, animator->UpdateWithDelta(value))
#undef VEZOD_ANIMATOR_SETTER

void Animator_Set_Custom_PropSpeed(AnimatorArgument self, float value)
{
    // Unlike the setters generated above, this one filters its value. The Animator is tested
    // first, so a missing one causes an exception but no warning about the number.
    Animator* animator = Resolve(self);
    if (animator != nullptr && AcceptFinite(value, "Animator.speed"))
        animator->SetSpeed(value);
}

void Animator_Set_Custom_PropRuntimeAnimatorController(AnimatorArgument self, ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> value)
{
    // The controller is taken out of its wrapper only once the Animator is known to exist, and is
    // passed on without a test here.
    if (Animator* animator = Resolve(self))
        animator->SetRuntimeAnimatorController(value.GetPtr());
}

void Animator_Set_Custom_PropAvatar(AnimatorArgument self, ReadOnlyScriptingObjectOfType<Avatar> value)
{
    // The avatar is forwarded in the same way as the controller, and what follows from the change
    // is the Animator's own work.
    if (Animator* animator = Resolve(self))
        animator->SetAvatar(value.GetPtr());
}

// The recorder's times are its own: a script cannot move them, and the
// setters look at nothing, not even the Animator.
void Animator_Set_Custom_PropRecorderStartTime(AnimatorArgument, float) {}
void Animator_Set_Custom_PropRecorderStopTime(AnimatorArgument, float) {}

// ---------------------------------------------------------------------------
// Motion and pose records

#define VEZOD_ANIMATOR_RECORD_GET(Native, Type, Expression)   \
    void Native(AnimatorArgument self, Type& value)           \
    {                                                         \
        if (Animator* animator = Resolve(self))               \
            value = (Expression);                             \
    }
// The third argument is a bare member name, pasted after the arrow, where the reading macro takes
// a whole expression. The record arrives by reference, because the managed side passes the address
// of its structure, and it is forwarded without a finiteness check.
#define VEZOD_ANIMATOR_RECORD_SET(Native, Type, Setter)   \
    void Native(AnimatorArgument self, Type& value)       \
    {                                                     \
        if (Animator* animator = Resolve(self))           \
            animator->Setter(value);                      \
    }

// The record is written only when the Animator resolves; otherwise the caller's storage keeps what
// it held. The managed names do not all match the native ones: the root position and rotation are
// the Animator's avatar position and rotation. The look-at position at the end can be set but has
// no matching getter here.
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_deltaPosition, Vector3f, animator->GetDeltaPosition())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_deltaRotation, Quaternionf, animator->GetDeltaRotation())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_velocity, Vector3f, animator->GetVelocity())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_angularVelocity, Vector3f, animator->GetAngualrVelocity())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_rootPosition, Vector3f, animator->GetAvatarPosition())
VEZOD_ANIMATOR_RECORD_SET(Animator_CUSTOM_INTERNAL_set_rootPosition, Vector3f, SetAvatarPosition)
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_rootRotation, Quaternionf, animator->GetAvatarRotation())
VEZOD_ANIMATOR_RECORD_SET(Animator_CUSTOM_INTERNAL_set_rootRotation, Quaternionf, SetAvatarRotation)
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_bodyPosition, Vector3f, animator->GetBodyPosition())
VEZOD_ANIMATOR_RECORD_SET(Animator_CUSTOM_INTERNAL_set_bodyPosition, Vector3f, SetBodyPosition)
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_bodyRotation, Quaternionf, animator->GetBodyRotation())
VEZOD_ANIMATOR_RECORD_SET(Animator_CUSTOM_INTERNAL_set_bodyRotation, Quaternionf, SetBodyRotation)
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_pivotPosition, Vector3f, animator->GetPivotPosition())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_targetPosition, Vector3f, animator->GetTargetPosition())
VEZOD_ANIMATOR_RECORD_GET(Animator_CUSTOM_INTERNAL_get_targetRotation, Quaternionf, animator->GetTargetRotation())
VEZOD_ANIMATOR_RECORD_SET(Animator_CUSTOM_INTERNAL_CALL_SetLookAtPositionInternal, Vector3f, SetLookAtPosition)
#undef VEZOD_ANIMATOR_RECORD_GET
#undef VEZOD_ANIMATOR_RECORD_SET

// ---------------------------------------------------------------------------
// Inverse kinematics, look-at, bones and targets

void Animator_CUSTOM_GetIKPositionInternal(AnimatorArgument self, int goal, Vector3f& value)
{
    // Writes the result only if there is an Animator, like the generated record getters. The goal
    // number is forwarded as given.
    if (Animator* animator = Resolve(self))
        value = animator->GetGoalPosition(goal);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKPositionInternal(AnimatorArgument self, int goal, Vector3f& goalPosition)
{
    // The position comes by reference from the managed structure. Its influence is set separately,
    // through the position weight below.
    if (Animator* animator = Resolve(self))
        animator->SetGoalPosition(goal, goalPosition);
}

void Animator_CUSTOM_GetIKRotationInternal(AnimatorArgument self, int goal, Quaternionf& value)
{
    if (Animator* animator = Resolve(self))
        value = animator->GetGoalRotation(goal);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKRotationInternal(AnimatorArgument self, int goal, Quaternionf& goalRotation)
{
    // Rotation and position of a goal are stored by separate calls and have separate weights, so
    // setting one does not touch the other.
    if (Animator* animator = Resolve(self))
        animator->SetGoalRotation(goal, goalRotation);
}

float Animator_CUSTOM_GetIKPositionWeightInternal(AnimatorArgument self, int goal)
{
    Animator* animator = Resolve(self);
    // A missing Animator reads as weight 0, which is also the value of a goal without influence.
    return animator != nullptr ? animator->GetGoalWeightPosition(goal) : 0.0f;
}

void Animator_CUSTOM_SetIKPositionWeightInternal(AnimatorArgument self, int goal, float value)
{
    Animator* animator = Resolve(self);
    // The order of the two tests matters: the check logs a warning, so it must not run for an
    // Animator that is gone. A finite weight outside 0 to 1 goes on unchanged.
    if (animator != nullptr && AcceptFinite(value, "Animator.SetIKPositionWeight"))
        animator->SetGoalWeightPosition(goal, value);
}

float Animator_CUSTOM_GetIKRotationWeightInternal(AnimatorArgument self, int goal)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? animator->GetGoalWeightRotation(goal) : 0.0f;
}

void Animator_CUSTOM_SetIKRotationWeightInternal(AnimatorArgument self, int goal, float value)
{
    Animator* animator = Resolve(self);
    // The call name in the warning is the public one that scripts use, not that of this native, so
    // that the user can find the faulty line.
    if (animator != nullptr && AcceptFinite(value, "Animator.SetIKRotationWeight"))
        animator->SetGoalWeightRotation(goal, value);
}

void Animator_CUSTOM_GetIKHintPositionInternal(AnimatorArgument self, int hint, Vector3f& value)
{
    // Hints have their own numbering and their own native functions, so a goal number must not be
    // passed here.
    if (Animator* animator = Resolve(self))
        value = animator->GetHintPosition(hint);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKHintPositionInternal(AnimatorArgument self, int hint, Vector3f& hintPosition)
{
    if (Animator* animator = Resolve(self))
        animator->SetHintPosition(hint, hintPosition);
}

float Animator_CUSTOM_GetHintWeightPositionInternal(AnimatorArgument self, int hint)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? animator->GetHintWeightPosition(hint) : 0.0f;
}

void Animator_CUSTOM_SetIKHintPositionWeightInternal(AnimatorArgument self, int hint, float value)
{
    Animator* animator = Resolve(self);
    // Filtered like the goal weights. Hints have a weight for position only, so there is no
    // rotation counterpart.
    if (animator != nullptr && AcceptFinite(value, "Animator.SetIKHintPositionWeight"))
        animator->SetHintWeightPosition(hint, value);
}

// Four setters, the wrapper checked before each; the clamp weight is not
// scaled by the overall weight.
void Animator_CUSTOM_SetLookAtWeightInternal(AnimatorArgument self, float weight, float bodyWeight, float headWeight, float eyesWeight,
                                             float clampWeight)
{
    // Tests the Animator before the values, so that a missing one raises its exception without any
    // warnings. The pointer is deliberately not kept, since it is read again below.
    if (Resolve(self) == nullptr)
        return;
    // All five values are checked before the first setter runs, which makes the call all or
    // nothing. A NaN clamp weight found only at the end would leave the body, head and eyes
    // already changed. The first bad value ends the loop, so there is one warning per call.
    for (float value : {weight, bodyWeight, headWeight, eyesWeight, clampWeight})
    {
        if (!AcceptFinite(value, "Animator.SetLookAtWeight"))
            return;
    }
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return;
    // The overall weight is folded into the parts and not stored by itself. With a weight of 0.5
    // and a body weight of 0.4 the Animator receives 0.2, and a later call must supply all the
    // values again.
    animator->SetLookAtBodyWeight(bodyWeight * weight);
    // If the setter destroyed the Animator, the call ends here with the exception pending and the
    // remaining weights unset. Keeping the first pointer would mean calling into freed memory.
    if ((animator = Resolve(self)) == nullptr)
        return;
    animator->SetLookAtHeadWeight(headWeight * weight);
    if ((animator = Resolve(self)) == nullptr)
        return;
    animator->SetLookAtEyesWeight(eyesWeight * weight);
    if ((animator = Resolve(self)) == nullptr)
        return;
    // Last in the sequence, so the wrapper need not be read again afterwards.
    animator->SetLookAtClampWeight(clampWeight);
}

void Animator_CUSTOM_INTERNAL_CALL_SetBoneLocalRotationInternal(AnimatorArgument self, int humanBoneId, Quaternionf& rotation)
{
    // Forwards the bone number as given, along with the rotation from the managed structure.
    if (Animator* animator = Resolve(self))
        animator->SetBoneLocalRotation(humanBoneId, rotation);
}

MonoObject* Animator_CUSTOM_GetBoneTransform(AnimatorArgument self, int humanBoneId)
{
    Animator* animator = Resolve(self);
    // A bone the Animator has no transform for gives a plain null through Wrap, without an
    // exception. Scripts have to test the result.
    return animator != nullptr ? Wrap(animator->GetBoneTransform(humanBoneId)) : nullptr;
}

ScriptingBool Animator_CUSTOM_IsBoneTransform(AnimatorArgument self, ReadOnlyScriptingObjectOfType<Transform> transform)
{
    Animator* animator = Resolve(self);
    // The transform may come from any object; whether it belongs to this Animator is what the call
    // answers.
    return animator != nullptr ? ToScripting(animator->IsBoneTransform(transform.GetPtr())) : 0;
}

// Kept for scripts written against older players; nothing is controlled by
// the Animator in the sense the call asked, so it looks at neither argument.
ScriptingBool Animator_CUSTOM_IsControlled(AnimatorArgument, ReadOnlyScriptingObjectOfType<Transform>)
{
    return 0;
}

void Animator_CUSTOM_SetTarget(AnimatorArgument self, int targetIndex, float targetNormalizedTime)
{
    // The target chosen here is what the targetPosition and targetRotation getters above are for.
    if (Animator* animator = Resolve(self))
        animator->SetTarget(targetIndex, targetNormalizedTime);
}

void Animator_CUSTOM_INTERNAL_CALL_MatchTarget(AnimatorArgument self, Vector3f& matchPosition, Quaternionf& matchRotation, int targetBodyPart,
                                               MatchTargetWeightMask& weightMask, float startNormalizedTime, float targetNormalizedTime)
{
    // All arguments keep the managed order, unlike those of the state calls. The start time comes
    // before the target time and both are floats, so exchanging them would compile without
    // complaint. A running match can be ended through InterruptMatchTarget.
    if (Animator* animator = Resolve(self))
        animator->MatchTarget(matchPosition, matchRotation, targetBodyPart, weightMask, startNormalizedTime, targetNormalizedTime);
}

// ---------------------------------------------------------------------------
// Behaviours of a type

MonoObject* Animator_CUSTOM_GetBehaviour(AnimatorArgument self, MonoObject* type)
{
    // Tested before the Animator, so a null type raises this exception even on a destroyed one.
    // The conversion to a class below needs a real type object.
    if (type == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return nullptr;
    }
    Animator* animator = Resolve(self);
    // The managed type object is turned into its runtime class first, since the native search
    // works on classes. No match gives null without an exception.
    return animator != nullptr ? Wrap(animator->GetBehaviour(scripting_class_from_systemtypeinstance(type))) : nullptr;
}

MonoArray* Animator_CUSTOM_GetBehaviours(AnimatorArgument self, MonoObject* type)
{
    if (type == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return nullptr;
    }
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return nullptr;
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    // The list is kept in a local because creating wrappers comes next, and the loop must not
    // depend on storage inside the Animator.
    const dynamic_array<Object*> behaviours = animator->GetBehaviours(klass);
    dynamic_array<MonoObject*> wrappers(kMemTempAlloc);
    // The final count is known, so the list is sized once and does not move while it is being
    // filled.
    wrappers.reserve(behaviours.size());
    for (Object* behaviour : behaviours)
    {
        MonoObject* wrapper = Wrap(behaviour);
        // One behaviour without a wrapper fails the whole call. Scripts therefore get either a
        // complete array or an exception, not an array with gaps.
        if (wrapper == nullptr)
        {
            Scripting::SetPendingNullException("(null)");
            return nullptr;
        }
        wrappers.push_back(wrapper);
    }
    // The array is typed by the class that was asked for, not by that of its elements, so a search
    // for a base type can hold objects of several derived types.
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.data(), static_cast<int>(wrappers.size()), klass);
}

// ---------------------------------------------------------------------------
// Layers, states, transitions and clips

MonoString* Animator_CUSTOM_GetLayerName(AnimatorArgument self, int layerIndex)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? NewString(animator->GetLayerName(layerIndex)) : nullptr;
}

int Animator_CUSTOM_GetLayerIndex(AnimatorArgument self, ICallString layerName)
{
    Animator* animator = Resolve(self);
    // A missing Animator gives -1, as 0 is the index of the first layer.
    return animator != nullptr ? animator->GetLayerIndex(layerName.AsUTF8()) : -1;
}

float Animator_CUSTOM_GetLayerWeight(AnimatorArgument self, int layerIndex)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? animator->GetLayerWeight(layerIndex) : 0.0f;
}

void Animator_CUSTOM_SetLayerWeight(AnimatorArgument self, int layerIndex, float weight)
{
    Animator* animator = Resolve(self);
    // Refused before the Animator sees it. Finite weights pass as they are, with no clamping on
    // this side.
    if (animator != nullptr && AcceptFinite(weight, "Animator.SetLayerWeight"))
        animator->SetLayerWeight(layerIndex, weight);
}

void Animator_CUSTOM_GetCurrentAnimatorStateInfo(AnimatorArgument self, int layerIndex, AnimatorStateInfo& value)
{
    // Cleared first because the storage belongs to the caller and the query may fill nothing in,
    // for instance when the wrapper is dead.
    value = AnimatorStateInfo();
    if (Animator* animator = Resolve(self))
        animator->GetAnimatorStateInfo(layerIndex, kCurrentState, value);
}

void Animator_CUSTOM_GetNextAnimatorStateInfo(AnimatorArgument self, int layerIndex, AnimatorStateInfo& value)
{
    // A layer outside a transition has no next state, so the default record is an ordinary result
    // here, not only a failure value.
    value = AnimatorStateInfo();
    if (Animator* animator = Resolve(self))
        animator->GetAnimatorStateInfo(layerIndex, kNextState, value);
}

void Animator_CUSTOM_GetAnimatorTransitionInfo(AnimatorArgument self, int layerIndex, AnimatorTransitionInfo& value)
{
    // Must stay ahead of the query: scripts commonly ask for this every frame, and most frames
    // have no transition to describe.
    value = AnimatorTransitionInfo();
    if (Animator* animator = Resolve(self))
        animator->GetAnimatorTransitionInfo(layerIndex, value);
}

MonoArray* Animator_CUSTOM_GetCurrentAnimatorClipInfo(AnimatorArgument self, int layerIndex)
{
    return ClipInfoArray(self, layerIndex, true);
}

MonoArray* Animator_CUSTOM_GetNextAnimatorClipInfo(AnimatorArgument self, int layerIndex)
{
    return ClipInfoArray(self, layerIndex, false);
}

ScriptingBool Animator_CUSTOM_IsInTransition(AnimatorArgument self, int layerIndex)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? ToScripting(animator->IsInTransition(layerIndex)) : 0;
}

ScriptingBool Animator_CUSTOM_HasState(AnimatorArgument self, int layerIndex, int stateID)
{
    Animator* animator = Resolve(self);
    return animator != nullptr ? ToScripting(animator->HasState(layerIndex, stateID)) : 0;
}

MonoString* Animator_CUSTOM_ResolveHash(AnimatorArgument self, int hash)
{
    // Goes the opposite way from StringToHash. A hash cannot be reversed by calculation, so the
    // Animator has to look the text up.
    Animator* animator = Resolve(self);
    return animator != nullptr ? NewString(animator->ResolveHash(hash)) : nullptr;
}

void Animator_CUSTOM_CrossFadeInFixedTime(AnimatorArgument self, int stateNameHash, float transitionDuration, int layer, float fixedTime)
{
    // The order changes from hash, duration, layer, time to layer, hash, time, duration. A script
    // call with (hash, 0.3, 1, 2.0) arrives as (1, hash, 2.0, 0.3, 0). The compiler cannot catch a
    // mix-up, because hash and layer are both integers and the two times are both floats.
    if (Animator* animator = Resolve(self))
        animator->GotoStateInFixedTime(layer, stateNameHash, fixedTime, transitionDuration, 0.0f);
}

void Animator_CUSTOM_CrossFade(AnimatorArgument self, int stateNameHash, float transitionDuration, int layer, float normalizedTime)
{
    // The same exchange of places as above, with the start given as a normalised time: 0.25 starts
    // a quarter of the way into the state.
    if (Animator* animator = Resolve(self))
        animator->GotoState(layer, stateNameHash, normalizedTime, transitionDuration, 0.0f);
}

void Animator_CUSTOM_PlayInFixedTime(AnimatorArgument self, int stateNameHash, int layer, float fixedTime)
{
    // Uses the cross-fade operation with a transition duration of 0, so there is no blend from the
    // previous state.
    if (Animator* animator = Resolve(self))
        animator->GotoStateInFixedTime(layer, stateNameHash, fixedTime, 0.0f, 0.0f);
}

void Animator_CUSTOM_Play(AnimatorArgument self, int stateNameHash, int layer, float normalizedTime)
{
    // The normalised counterpart, again with a duration of 0. Hash and layer change places here
    // too.
    if (Animator* animator = Resolve(self))
        animator->GotoState(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Parameters

MonoArray* Animator_Get_Custom_PropParameters(AnimatorArgument self)
{
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return nullptr;
    // Held locally so that the array length and the loop below agree, whatever happens to the
    // Animator while managed objects are created.
    const dynamic_array<AnimatorControllerParameter> parameters = animator->GetParameters();
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass =
        manager != nullptr ? manager->GetMonoClassWithAssemblyName("AnimatorControllerParameter", "VezodEngine", "VezodEngine.dll") : nullptr;
    // Without the class there is no element type for the array, so the result is null even if the
    // Animator has parameters.
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), parameters.size());
    // The elements are references, so they are stored with mono_array_setref, which tells the
    // collector about each one; a plain write could let a new object be collected. A parameter
    // whose object could not be made leaves a null element.
    for (size_t i = 0; array != nullptr && i < parameters.size(); ++i)
        mono_array_setref(array, i, animationbindings::NewParameterObject(parameters[i]));
    return array;
}

MonoObject* Animator_CUSTOM_GetParameter(AnimatorArgument self, int index)
{
    // Comes first, so a negative index is reported as such even when the Animator is gone.
    if (index < 0)
    {
        Scripting::SetPendingOutOfRangeException("index");
        return nullptr;
    }
    Animator* animator = Resolve(self);
    if (animator == nullptr)
        return nullptr;
    const dynamic_array<AnimatorControllerParameter> parameters = animator->GetParameters();
    // Negatives were refused above, so the cast keeps the value. An Animator with 2 parameters
    // accepts 0 and 1 and refuses 2; one without parameters refuses every index.
    if (static_cast<size_t>(index) >= parameters.size())
    {
        Scripting::SetPendingOutOfRangeException("index");
        return nullptr;
    }
    // Each call makes a new object, so changes a script makes to it do not reach the Animator.
    return animationbindings::NewParameterObject(parameters[index]);
}

int Animator_CUSTOM_StringToHash(ICallString name)
{
    // The string calls below use the same function, so a number obtained here can replace the name
    // in the matching ID call. It needs no Animator and is the same for all of them.
    return Animator::ScriptingStringToCRC32(name);
}

void Animator_CUSTOM_SetFloatString(AnimatorArgument self, ICallString name, float value)
{
    // The lambda carries the value while SetByName supplies the Animator and the hash. Its
    // returned code is what decides whether the failure is reported.
    SetByName(self, name, [value](Animator& animator, int id) { return animator.SetFloat(id, value); });
}

void Animator_CUSTOM_SetFloatID(AnimatorArgument self, int id, float value)
{
    SetByID(self, id, [value](Animator& animator, int hash) { return animator.SetFloat(hash, value); });
}

void Animator_CUSTOM_SetFloatStringDamp(AnimatorArgument self, ICallString name, float value, float dampTime, float deltaTime)
{
    // Captures all three floats by value. Only the target value and the times are passed; the
    // current value that is being damped is kept by the Animator, so the script has to call this
    // repeatedly to approach the target.
    SetByName(self, name,
              [=](Animator& animator, int id) { return animator.SetFloatDamp(id, value, dampTime, deltaTime); });
}

void Animator_CUSTOM_SetFloatIDDamp(AnimatorArgument self, int id, float value, float dampTime, float deltaTime)
{
    SetByID(self, id, [=](Animator& animator, int hash) { return animator.SetFloatDamp(hash, value, dampTime, deltaTime); });
}

void Animator_CUSTOM_SetBoolString(AnimatorArgument self, ICallString name, ScriptingBool value)
{
    // Any nonzero managed boolean counts as true, so the Animator receives a proper native bool.
    SetByName(self, name, [value](Animator& animator, int id) { return animator.SetBool(id, value != 0); });
}

void Animator_CUSTOM_SetBoolID(AnimatorArgument self, int id, ScriptingBool value)
{
    SetByID(self, id, [value](Animator& animator, int hash) { return animator.SetBool(hash, value != 0); });
}

void Animator_CUSTOM_SetIntegerString(AnimatorArgument self, ICallString name, int value)
{
    SetByName(self, name, [value](Animator& animator, int id) { return animator.SetInteger(id, value); });
}

void Animator_CUSTOM_SetIntegerID(AnimatorArgument self, int id, int value)
{
    SetByID(self, id, [value](Animator& animator, int hash) { return animator.SetInteger(hash, value); });
}

void Animator_CUSTOM_SetTriggerString(AnimatorArgument self, ICallString name)
{
    // There is no value to pass: the call only names the trigger, and a name that fails is
    // reported like that of a value parameter.
    SetByName(self, name, [](Animator& animator, int id) { return animator.SetTrigger(id); });
}

void Animator_CUSTOM_SetTriggerID(AnimatorArgument self, int id)
{
    SetByID(self, id, [](Animator& animator, int hash) { return animator.SetTrigger(hash); });
}

void Animator_CUSTOM_ResetTriggerString(AnimatorArgument self, ICallString name)
{
    // Withdraws a trigger that was set, through the same lookup and reporting as setting it.
    SetByName(self, name, [](Animator& animator, int id) { return animator.ResetTrigger(id); });
}

void Animator_CUSTOM_ResetTriggerID(AnimatorArgument self, int id)
{
    SetByID(self, id, [](Animator& animator, int hash) { return animator.ResetTrigger(hash); });
}

float Animator_CUSTOM_GetFloatString(AnimatorArgument self, ICallString name)
{
    // The initial zero is the answer for a missing Animator or an access that writes nothing. The
    // lambda holds a reference to this local, which is valid because SetByName calls it before
    // returning and does not store it.
    float value = 0.0f;
    SetByName(self, name, [&value](Animator& animator, int id) { return animator.GetFloat(id, value, false); });
    return value;
}

float Animator_CUSTOM_GetFloatID(AnimatorArgument self, int id)
{
    float value = 0.0f;
    SetByID(self, id, [&value](Animator& animator, int hash) { return animator.GetFloat(hash, value, false); });
    return value;
}

ScriptingBool Animator_CUSTOM_GetBoolString(AnimatorArgument self, ICallString name)
{
    // Read into a native bool and converted at the end, since GetBool takes a native reference and
    // scripts expect their own boolean type.
    bool value = false;
    SetByName(self, name, [&value](Animator& animator, int id) { return animator.GetBool(id, value); });
    return ToScripting(value);
}

ScriptingBool Animator_CUSTOM_GetBoolID(AnimatorArgument self, int id)
{
    bool value = false;
    SetByID(self, id, [&value](Animator& animator, int hash) { return animator.GetBool(hash, value); });
    return ToScripting(value);
}

int Animator_CUSTOM_GetIntegerString(AnimatorArgument self, ICallString name)
{
    // Zero may mean a failed lookup as well as a stored 0; the validation report is what tells
    // them apart.
    int value = 0;
    SetByName(self, name, [&value](Animator& animator, int id) { return animator.GetInteger(id, value); });
    return value;
}

int Animator_CUSTOM_GetIntegerID(AnimatorArgument self, int id)
{
    int value = 0;
    SetByID(self, id, [&value](Animator& animator, int hash) { return animator.GetInteger(hash, value); });
    return value;
}

ScriptingBool Animator_CUSTOM_IsParameterControlledByCurveString(AnimatorArgument self, ICallString name)
{
    // The name is hashed here because ControlledByCurve works on IDs. Its address is passed only
    // for reporting and stays valid for the whole call.
    return ControlledByCurve(self, Animator::ScriptingStringToCRC32(name), &name);
}

ScriptingBool Animator_CUSTOM_IsParameterControlledByCurveID(AnimatorArgument self, int id)
{
    // Null tells ControlledByCurve that there is no text, so a failure is reported by number.
    return ControlledByCurve(self, id, nullptr);
}

// ---------------------------------------------------------------------------
// Updating, recording and the rest

void Animator_CUSTOM_Rebind(AnimatorArgument self)
{
    if (Animator* animator = Resolve(self))
        animator->Rebind();
}

void Animator_CUSTOM_ApplyBuiltinRootMotion(AnimatorArgument self)
{
    if (Animator* animator = Resolve(self))
        animator->ApplyBuiltinRootMotion();
}

void Animator_CUSTOM_StartPlayback(AnimatorArgument self)
{
    // Playback is entered here, and the playback time is set through its own property above.
    if (Animator* animator = Resolve(self))
        animator->StartPlayback();
}

void Animator_CUSTOM_StopPlayback(AnimatorArgument self)
{
    if (Animator* animator = Resolve(self))
        animator->StopPlayback();
}

void Animator_CUSTOM_StopRecording(AnimatorArgument self)
{
    // The counterpart of StartRecording, which takes a frame count and is generated by the setter
    // macro above.
    if (Animator* animator = Resolve(self))
        animator->StopRecording();
}
