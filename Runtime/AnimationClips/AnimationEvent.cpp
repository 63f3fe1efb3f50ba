/*
 * Converts animation events between their native form and the managed event object, and calls the
 * script functions they name. FireEvent drives the outgoing path: for each matching script it
 * marks the event with who fires it, flattens it into a MonoAnimationEvent record, picks one
 * argument from the method's parameter type, invokes the method and clears the marks. The record
 * is the middle step in both directions, since the read and write functions move it to or from a
 * managed object field by field, while AnimationEventToMono and AnimationEventFromMono translate
 * between record and event. The firing pointers are borrowed from FireEvent's caller and are
 * meaningful only during one dispatch.
 */
#include "Runtime/AnimationClips/AnimationEvent.h"

#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Null while there is no scripting manager; callers also test the single class they need, because
// that can be null on its own.
const CommonScriptingClasses* EventClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The managed event's fields by name, in the record's order.
enum EventField
{
    kTimeField,
    kFunctionNameField,
    kDataField,
    kObjectField,
    kFloatField,
    kIntField,
    kMessageOptionsField,
    kFiredByField,
    kSourceStateField,
    kStateInfoField,
    kClipInfoField,
    kEventFieldCount
};
// Indexed by EventField, so names and enumerators must stay in the same order: a swapped pair
// would make the read and write functions copy a value into a member of another type.
const char* const kEventFieldNames[kEventFieldCount] = {"m_Time",           "m_FunctionName",  "m_StringParameter", "m_ObjectReferenceParameter",
                                                        "m_FloatParameter", "m_IntParameter",  "m_MessageOptions",  "m_Source",
                                                        "m_StateSender",    "m_AnimatorStateInfo", "m_AnimatorClipInfo"};

// The fields of the engine's event class, or false when the object is not one.
bool EventFields(MonoObject* object, MonoClassField* (&fields)[kEventFieldCount])
{
    const CommonScriptingClasses* common = EventClasses();
    // The class must match exactly; an object of a class derived from the event class is refused
    // too.
    if (object == nullptr || common == nullptr || common->animationEvent == nullptr ||
        scripting_object_get_class(object) != common->animationEvent)
        return false;
    for (int i = 0; i < kEventFieldCount; ++i)
    {
        fields[i] = scripting_class_get_field_from_name(common->animationEvent, kEventFieldNames[i]);
        // One missing name fails the whole lookup, so callers read or write either the full set of
        // fields or none. The array may be partly filled by then and must not be used after false.
        if (fields[i] == nullptr)
            return false;
    }
    return true;
}

// The object behind a reference: loaded from its file when it is not in memory.
MonoObject* ObjectArgument(const PPtr<Object>& reference)
{
    // The conversion from PPtr to a raw pointer does the lookup, and gives null when the reference
    // leads to no object.
    Object* object = reference;
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

enum ArgumentKind
{
    kNoArgument,
    kFloatArgument,
    kIntArgument,
    kStringArgument,
    kEventArgument,
    kObjectArgument,
    kRefused
};

// Decides from the method's signature alone which event value it receives; the event's contents
// play no part. A method taking (float) gets floatParameter even if only the string was filled in,
// and one taking (float, int) is refused.
ArgumentKind ChooseArgument(ScriptingMethodMono method, const CommonScriptingClasses& common)
{
    const int count = scripting_method_get_argument_count(method);
    if (count == 0)
        return kNoArgument;
    if (count > 1)
        return kRefused;
    MonoType* type = scripting_method_get_nth_argumenttype(method, 0);
    MonoClass* klass = type != nullptr ? scripting_class_from_type(type) : nullptr;
    if (klass == nullptr)
        return kRefused;
    if (klass == common.floatSingle)
        return kFloatArgument;
    if (klass == common.int32)
        return kIntArgument;
    if (klass == common.stringClass)
        return kStringArgument;
    if (common.animationEvent != nullptr && klass == common.animationEvent)
        return kEventArgument;
    // Accepts the engine's base object class and whatever derives from it. Whether the event's
    // actual object suits the parameter is checked later, in ObjectOfParameterClass.
    if (common.engineObject != nullptr && (klass == common.engineObject || scripting_class_is_subclass_of(klass, common.engineObject)))
        return kObjectArgument;
    // An enum type is a class of its own, so the int32 comparison above misses it; it is passed
    // intParameter as its number.
    if (scripting_class_is_enum(klass))
        return kIntArgument;
    return kRefused;
}

// The event's object as the argument of a parameter of an Object class: an
// object of another class would reach the script typed as what it is not (a
// GameObject as a Transform), so it is passed as null, like a missing one.
MonoObject* ObjectOfParameterClass(ScriptingMethodMono method, MonoObject* object)
{
    if (object == nullptr)
        return nullptr;
    MonoType* type = scripting_method_get_nth_argumenttype(method, 0);
    MonoClass* parameter = type != nullptr ? scripting_class_from_type(type) : nullptr;
    MonoClass* actual = scripting_object_get_class(object);
    // The parameter may be the object's own class or a base of it, not the other way round: an
    // object of a base class does not fit a parameter of a derived one.
    const bool fits = parameter != nullptr && actual != nullptr && (actual == parameter || scripting_class_is_subclass_of(actual, parameter));
    return fits ? object : nullptr;
}

// Drops the pointers lent by FireEvent's caller, so that a later conversion of the same event does
// not read a state or info that is gone.
void ClearFiring(AnimationEvent& event)
{
    event.firingState = nullptr;
    event.firingStateInfo = nullptr;
    event.firingClipInfo = nullptr;
}
}  // namespace

void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& out)
{
    // Goes through a PPtr to test the ID, so an ID that no longer leads to an object reaches the
    // script as 0 and not as a stale number.
    out.clipInstanceID = PPtr<Object>(info.clipInstanceID).IsNull() ? 0 : info.clipInstanceID;
    out.weight = info.weight;
}

void AnimationEventToMono(const AnimationEvent& event, MonoAnimationEvent& out)
{
    out.time = event.time;
    out.functionName = scripting_string_new(event.functionName);
    out.data = scripting_string_new(event.data);
    out.objectReferenceParameter = ObjectArgument(event.objectReferenceParameter);
    out.floatParameter = event.floatParameter;
    out.intParameter = event.intParameter;
    out.messageOptions = event.messageOptions;
    // A legacy state takes precedence: with both firingState and firingClipInfo set the result is
    // 1, with only the clip info 2, and with neither 0. State info alone does not count as a
    // source.
    out.firedBy = event.firingState != nullptr ? 1 : event.firingClipInfo != nullptr ? 2 : 0;
    out.sourceState = nullptr;
    if (event.firingState != nullptr)
    {
        const CommonScriptingClasses* common = EventClasses();
        if (common != nullptr && common->animationState != nullptr)
            out.sourceState = Scripting::TrackedReferenceBaseToScriptingObjectImpl(event.firingState, common->animationState);
    }
    // Without a source these two members keep what the record already held, which is zeros for a
    // freshly constructed one.
    if (event.firingStateInfo != nullptr)
        out.sourceStateInfo = *event.firingStateInfo;
    if (event.firingClipInfo != nullptr)
        AnimatorClipInfoToMono(*event.firingClipInfo, out.sourceClipInfo);
}

void AnimationEventFromMono(const MonoAnimationEvent& event, AnimationEvent& out)
{
    out.time = event.time;
    // A script may leave a string field null; it becomes an empty string here.
    out.functionName = event.functionName != nullptr ? MonoStringToCpp(event.functionName) : std::string();
    out.data = event.data != nullptr ? MonoStringToCpp(event.data) : std::string();
    int instanceID = 0;
    if (event.objectReferenceParameter != nullptr)
    {
        Object* native = Scripting::GetCachedPtrFromScriptingWrapper(event.objectReferenceParameter);
        if (native == nullptr)
        {
            // The wrapper can have no cached native pointer and still carry an instance ID, so the
            // object is looked up by that ID before it is given up.
            const int stored = Scripting::GetInstanceIDFromScriptingWrapper(event.objectReferenceParameter);
            native = PPtr<Object>(stored);
        }
        // The ID is taken from the object found, so a wrapper whose object is gone stores 0, the
        // same as no reference at all.
        instanceID = native != nullptr ? native->GetInstanceID() : 0;
    }
    out.objectReferenceParameter.SetInstanceID(instanceID);
    out.floatParameter = event.floatParameter;
    out.intParameter = event.intParameter;
    out.messageOptions = event.messageOptions;
}

bool ReadMonoAnimationEvent(MonoObject* object, MonoAnimationEvent& out)
{
    MonoClassField* fields[kEventFieldCount];
    if (!EventFields(object, fields))
        return false;
    // The runtime copies each field's bytes to the given address, so every member of the record
    // must have the size and layout of its managed field, the two info structures included.
    mono_field_get_value(object, fields[kTimeField], &out.time);
    mono_field_get_value(object, fields[kFunctionNameField], &out.functionName);
    mono_field_get_value(object, fields[kDataField], &out.data);
    mono_field_get_value(object, fields[kObjectField], &out.objectReferenceParameter);
    mono_field_get_value(object, fields[kFloatField], &out.floatParameter);
    mono_field_get_value(object, fields[kIntField], &out.intParameter);
    mono_field_get_value(object, fields[kMessageOptionsField], &out.messageOptions);
    mono_field_get_value(object, fields[kFiredByField], &out.firedBy);
    mono_field_get_value(object, fields[kSourceStateField], &out.sourceState);
    mono_field_get_value(object, fields[kStateInfoField], &out.sourceStateInfo);
    mono_field_get_value(object, fields[kClipInfoField], &out.sourceClipInfo);
    return true;
}

bool WriteMonoAnimationEvent(const MonoAnimationEvent& event, MonoObject* object)
{
    MonoClassField* fields[kEventFieldCount];
    if (!EventFields(object, fields))
        return false;
    // The runtime's setter takes a non-const pointer, which the const record cannot supply for its
    // value fields.
    MonoAnimationEvent copy = event;
    // References are passed as themselves, values by address.
    mono_field_set_value(object, fields[kTimeField], &copy.time);
    mono_field_set_value(object, fields[kFunctionNameField], copy.functionName);
    mono_field_set_value(object, fields[kDataField], copy.data);
    mono_field_set_value(object, fields[kObjectField], copy.objectReferenceParameter);
    mono_field_set_value(object, fields[kFloatField], &copy.floatParameter);
    mono_field_set_value(object, fields[kIntField], &copy.intParameter);
    mono_field_set_value(object, fields[kMessageOptionsField], &copy.messageOptions);
    mono_field_set_value(object, fields[kFiredByField], &copy.firedBy);
    mono_field_set_value(object, fields[kSourceStateField], copy.sourceState);
    mono_field_set_value(object, fields[kStateInfoField], &copy.sourceStateInfo);
    mono_field_set_value(object, fields[kClipInfoField], &copy.sourceClipInfo);
    return true;
}

MonoObject* NewMonoAnimationEvent(const MonoAnimationEvent& event)
{
    const CommonScriptingClasses* common = EventClasses();
    if (common == nullptr || common->animationEvent == nullptr)
        return nullptr;
    // The object is only allocated; the write below gives every field listed in EventField its
    // value.
    MonoObject* object = scripting_object_new(common->animationEvent);
    if (object == nullptr || !WriteMonoAnimationEvent(event, object))
        return nullptr;
    return object;
}

bool FireEvent(AnimationEvent& event, Vezod::Component& source, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo)
{
    Vezod::GameObject* gameObject = source.GetGameObjectPtr();
    // Only the game object's active state is tested here; a behaviour's own enabled state is not
    // looked at.
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    const CommonScriptingClasses* common = EventClasses();
    // Nothing can be called without the scripting classes, yet the result is true, because false
    // is kept for a missing or inactive game object.
    if (common == nullptr)
        return true;
    // A called function may add or remove components: the count is read
    // again before every step.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        // A behaviour without a managed instance has nothing to call the method on.
        if (instance == nullptr)
            continue;
        ScriptingMethodMono method = behaviour->FindMethod(event.functionName.c_str());
        // Scripts lacking the function are passed over silently, and no message appears even if
        // none of them has it.
        if (method.IsNull())
            continue;

        // Must precede the conversion, which derives firedBy and the source members from these
        // three pointers.
        event.firingState = state;
        event.firingStateInfo = stateInfo;
        event.firingClipInfo = clipInfo;
        // Built anew for each script, so a script that changes the event object it was given does
        // not affect what the next one receives.
        MonoAnimationEvent record;
        AnimationEventToMono(event, record);

        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        invocation.classContextForProfiler = scripting_object_get_class(instance);
        invocation.logException = true;
        bool refused = false;
        switch (ChooseArgument(method, *common))
        {
            case kNoArgument: break;
            case kFloatArgument: invocation.arguments.AddFloat(event.floatParameter); break;
            case kIntArgument: invocation.arguments.AddInt(event.intParameter); break;
            case kStringArgument: invocation.arguments.AddString(event.data); break;
            // The method gets a managed copy, so its changes do not flow back into the native
            // event.
            case kEventArgument: invocation.arguments.AddObject(NewMonoAnimationEvent(record)); break;
            case kObjectArgument: invocation.arguments.AddObject(ObjectOfParameterClass(method, record.objectReferenceParameter)); break;
            case kRefused: refused = true; break;
        }
        if (refused)
        {
            DebugStringToFile(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
                                     "parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                                     scripting_method_get_name(method), behaviour->GetScriptClassName().c_str())
                                  .c_str(),
                              0, __FILE__, __LINE__, kError, behaviour->GetInstanceID());
            // This path skips the clearing at the end of the loop body, so it has to do its own
            // before moving on to the next script.
            ClearFiring(event);
            continue;
        }

        // Immediate destruction is held off while the script runs, since the behaviour and its
        // game object are still used afterwards. The earlier setting is restored instead of plain
        // false, so an event fired from inside another event's function does not lift the outer
        // call's protection.
        const bool wasDisabled = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        MonoException* exception = nullptr;
        MonoObject* returned = invocation.Invoke(&exception);
        SetDisableImmediateDestruction(wasDisabled);
        // A method that returned an object may have been written as a coroutine, so the result is
        // handed to the behaviour. After an exception it is ignored, and the loop still goes on to
        // the remaining scripts.
        if (returned != nullptr && exception == nullptr)
            behaviour->HandleCoroutineReturnValue(method, returned);
        ClearFiring(event);
    }
    return true;
}
