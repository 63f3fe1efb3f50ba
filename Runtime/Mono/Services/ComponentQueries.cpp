/*
 * Answers component queries by turning a managed type into a CompareParameters, walking game
 * objects with it and wrapping the matching components as managed objects.
 * ScriptingGetComponentsOfTypeFromGameObject is the general route: CompareFor picks the
 * comparison, WalkOfKind and Walk turn run-time options into template arguments, CollectOwn
 * gathers raw pointers, and the result leaves as one wrapper, a new array or a refilled list. The
 * fast path asks the game object directly for engine classes, else takes the general route.
 * Broadcast and upward messages run script code that can destroy objects, so they carry instance
 * IDs between game objects.
 */
#include "Runtime/Mono/Services/ComponentQueries.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
typedef dynamic_array<Vezod::Component*> ComponentArray;

bool IsSearched(const Vezod::GameObject& gameObject, bool includeInactive)
{
    return includeInactive || gameObject.IsActive();
}

// Null for a root, and for a game object without a transform; both end an upward walk.
Vezod::GameObject* ParentGameObject(Vezod::GameObject& gameObject)
{
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform());
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

// The components of one game object that match, in component order; answers
// true when the first match is enough and was found.
template<bool kSingle, int kKind>
bool CollectOwn(Vezod::GameObject& gameObject, bool includeInactive, const CompareParameters& compare, ComponentArray& result)
{
    if (!IsSearched(gameObject, includeInactive))
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The kind is a template argument: each walk compares without a switch.
        CompareParameters fixed = compare;
        // The cast back to Kind relies on the template argument having the enumerator's value (0
        // derived, 1 exact, 2 script), so the numbers in WalkOfKind and the enum must change
        // together.
        fixed.kind = static_cast<CompareParameters::Kind>(kKind);
        Vezod::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!ComponentMatches(fixed, gameObject.GetComponentClassIDAtIndex(i), component))
            continue;
        // Room is made at the first match only, so a walk that finds nothing reserves no memory.
        if (result.empty())
            result.reserve(10);
        result.push_back(component);
        if (kSingle)
            return true;
    }
    return false;
}

template<bool kSingle, int kKind>
bool GetComponentsImplementation(Vezod::GameObject& gameObject, bool includeInactive, const CompareParameters& compare, ComponentArray& result)
{
    return CollectOwn<kSingle, kKind>(gameObject, includeInactive, compare, result);
}

// Children: pre-order depth first. An inactive game object's children are
// still visited, each tested on its own.
template<bool kSingle, int kDirection, int kKind>
bool GetComponentsImplementationRecurse(Vezod::GameObject& gameObject, bool includeInactive, const CompareParameters& compare,
                                        ComponentArray& result)
{
    // The start object is tested first in both directions, so its own components come before those
    // of children or parents. In single mode a true result travels up through the recursion and
    // ends the whole walk.
    if (CollectOwn<kSingle, kKind>(gameObject, includeInactive, compare, result))
        return true;
    if (kDirection == 1)
    {
        // Upwards is a plain loop, not a recursion: there is one parent per step. An inactive
        // parent adds nothing unless inactive ones are included, but the walk still goes on past
        // it.
        for (Vezod::GameObject* parent = ParentGameObject(gameObject); parent != nullptr; parent = ParentGameObject(*parent))
        {
            if (CollectOwn<kSingle, kKind>(*parent, includeInactive, compare, result))
                return true;
        }
        return false;
    }
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform());
    if (transform == nullptr)
        return false;
    // With children B and C under A, and D under B, the order is A, B, D, C. In single mode a
    // match in D is therefore found before one in C.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Vezod::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child != nullptr && GetComponentsImplementationRecurse<kSingle, kDirection, kKind>(*child, includeInactive, compare, result))
            return true;
    }
    return false;
}

// Picks the walk from the arguments. The direction counts only for a recursive query; with a value
// other than 0 or 1 such a query leaves the result empty.
template<bool kSingle, int kKind>
void Walk(const ScriptingGetComponentsArgs& args, const CompareParameters& compare, ComponentArray& result)
{
    Vezod::GameObject& gameObject = *args.gameObject;
    if (!args.recursive)
        GetComponentsImplementation<kSingle, kKind>(gameObject, args.includeInactive, compare, result);
    else if (args.direction == 0)
        GetComponentsImplementationRecurse<kSingle, 0, kKind>(gameObject, args.includeInactive, compare, result);
    else if (args.direction == 1)
        GetComponentsImplementationRecurse<kSingle, 1, kKind>(gameObject, args.includeInactive, compare, result);
}

// Turns the run-time kind into a compile-time one, once per query. The default case stands for
// kScriptClass.
template<bool kSingle>
void WalkOfKind(const ScriptingGetComponentsArgs& args, const CompareParameters& compare, ComponentArray& result)
{
    switch (compare.kind)
    {
        case CompareParameters::kDerivedEngineClass:
            Walk<kSingle, 0>(args, compare, result);
            break;
        case CompareParameters::kExactEngineClass:
            Walk<kSingle, 1>(args, compare, result);
            break;
        default:
            Walk<kSingle, 2>(args, compare, result);
            break;
    }
}

// Chooses the comparison for a managed type. A type with an engine class ID is compared by that
// ID; a sealed one can have no subclasses, so equality is enough. A type without an ID is a script
// class or interface and is compared by its managed class, on MonoBehaviour components only.
CompareParameters CompareFor(MonoObject* systemType)
{
    CompareParameters compare;
    int classID = -1;
    bool isSealed = false;
    if (scripting_get_vornaclassinformation_from_systemtypeinstance(systemType, classID, isSealed) && classID != -1)
    {
        compare.kind = isSealed ? CompareParameters::kExactEngineClass : CompareParameters::kDerivedEngineClass;
        compare.classID = classID;
        compare.scriptClass = nullptr;
    }
    else
    {
        compare.kind = CompareParameters::kScriptClass;
        compare.classID = kMonoBehaviourClassID;
        compare.scriptClass = scripting_class_from_systemtypeinstance(systemType);
    }
    return compare;
}

void SetIntField(MonoObject* object, const char* name, int value)
{
    MonoSetObjectField(object, name, &value);
}

// Reads the value straight from the object's memory at the field's offset; memcpy avoids reading
// through a cast pointer. A class without the field gives 0.
int GetIntField(MonoObject* object, const char* name)
{
    MonoClassField* field = scripting_class_get_field_from_name(scripting_object_get_class(object), name);
    int value = 0;
    if (field != nullptr)
        memcpy(&value, reinterpret_cast<const char*>(object) + scripting_field_get_offset(field), sizeof(value));
    return value;
}

// Reuses the list's item array when it is long enough, nulls the rest, sets the
// size and moves the version on, so enumerators of the old contents notice.
void FillList(MonoObject* list, const ComponentArray& components, MonoClass* elementClass)
{
    MonoClass* listClass = scripting_object_get_class(list);
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    if (itemsField == nullptr)
        return;
    MonoArray* items = nullptr;
    memcpy(&items, reinterpret_cast<const char*>(list) + scripting_field_get_offset(itemsField), sizeof(items));
    uintptr_t count = components.size();
    // An array that is too short is replaced by one of exactly the needed length. With three
    // results, an array of four stays and an array of two gives way to a new one of three.
    if (items == nullptr || scripting_array_length(items) < count)
    {
        items = scripting_array_new(elementClass, static_cast<int>(sizeof(void*)), count);
        // A reference field takes the object itself (the runtime stores the
        // value it is given), not the address of the variable holding it.
        MonoSetObjectField(list, "_items", items);
    }
    uintptr_t length = scripting_array_length(items);
    // Runs over the whole array, not just the results: with three results in an array of four,
    // slot 3 becomes null. Otherwise the unused slots would keep old wrappers reachable for the
    // garbage collector.
    for (uintptr_t i = 0; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(items, static_cast<intptr_t>(i),
                                                      i < count ? Scripting::ScriptingWrapperFor(components[i]) : nullptr);
    SetIntField(list, "_size", static_cast<int>(count));
    SetIntField(list, "_version", GetIntField(list, "_version") + 1);
}

// An object that is not in memory still counts as existing if the persistent manager can read it
// back by its ID. May therefore load the object.
bool GameObjectExists(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr || ReadObjectFromPersistentManager(instanceID) != nullptr;
}
}  // namespace

bool ComponentMatches(const CompareParameters& compare, int componentClassID, Vezod::Component* component)
{
    // Engine classes are decided by the class ID alone, without touching the component. Only the
    // script comparison looks into the component itself.
    switch (compare.kind)
    {
        case CompareParameters::kDerivedEngineClass:
            return Object::IsDerivedFromClassID(componentClassID, compare.classID);
        case CompareParameters::kExactEngineClass:
            return componentClassID == compare.classID;
        default:
        {
            // The class ID must be checked before the cast below, which is only valid for a
            // MonoBehaviour. A query whose script class could not be found matches nothing.
            if (componentClassID != kMonoBehaviourClassID || compare.scriptClass == nullptr)
                return false;
            // A behaviour can be without a class, for example when its script is missing; it then
            // matches no script type.
            MonoClass* klass = static_cast<MonoBehaviour*>(component)->GetClass();
            return klass != nullptr && scripting_class_is_subclass_of(klass, compare.scriptClass);
        }
    }
}

MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args)
{
    // The type is checked before the game object, so a null type raises the exception even when
    // the game object is null too.
    if (args.systemType == nullptr)
    {
        Scripting::SetPendingArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (args.gameObject == nullptr)
        return nullptr;
    CompareParameters compare = CompareFor(args.systemType);
    ComponentArray components(kMemTempAlloc);
    if (args.singleResult)
    {
        // Single mode stops at the first match, so the array holds one component at most. The list
        // and the element class play no part here.
        WalkOfKind<true>(args, compare, components);
        return components.empty() ? nullptr : Scripting::ScriptingWrapperFor(components[0]);
    }
    WalkOfKind<false>(args, compare, components);

    ScriptingManager* manager = GetScriptingManagerPtr();
    // The element class is needed by the list form too, since FillList may have to create an
    // array. Without one the query ends here and a given list keeps its old contents.
    MonoClass* elementClass = args.typedResult ? scripting_class_from_systemtypeinstance(args.systemType)
                                               : (manager != nullptr ? manager->GetCommonClasses().component : nullptr);
    if (elementClass == nullptr)
        return nullptr;
    if (args.resultList != nullptr)
    {
        FillList(args.resultList, components, elementClass);
        return nullptr;
    }
    MonoArray* array = scripting_array_new(elementClass, static_cast<int>(sizeof(void*)), components.size());
    for (size_t i = 0; i < components.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), Scripting::ScriptingWrapperFor(components[i]));
    return reinterpret_cast<MonoObject*>(array);
}

// For engine classes no component array is built: the game object's query finds the component by
// class ID, exactly for a sealed class and by derivation otherwise. Script classes, interfaces and
// a null type go on to the general query, which also raises the exception for null.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(Vezod::GameObject& gameObject, MonoObject* systemType)
{
    int classID = -1;
    bool isSealed = false;
    if (systemType != nullptr && scripting_get_vornaclassinformation_from_systemtypeinstance(systemType, classID, isSealed) && classID != -1)
    {
        Vezod::Component* component =
            isSealed ? gameObject.QueryComponentExactTypeImplementation(classID) : gameObject.QueryComponentImplementation(classID);
        if (component == nullptr)
            return nullptr;
        // A component that already has its managed object is answered without going through the
        // wrapper lookup.
        if (MonoObject* cached = component->GetCachedScriptingObject())
            return cached;
        return Scripting::ScriptingWrapperFor(component);
    }
    // Inactive game objects are included because the engine class branch above does not ask for
    // the active state either; both kinds of type thus behave alike.
    ScriptingGetComponentsArgs args;
    args.gameObject = &gameObject;
    args.systemType = systemType;
    args.singleResult = true;
    args.includeInactive = true;
    args.typedResult = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

namespace Scripting
{
MonoObject* GetScriptingWrapperOfComponentOfGameObject(Vezod::GameObject& gameObject, const std::string& name)
{
    // Engine classes win over scripts of the same name. The name must belong to a component class:
    // that of another engine object is passed over and tried as a script name.
    int classID = Object::StringToClassID(name.c_str());
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return ScriptingWrapperFor(gameObject.QueryComponentImplementation(classID));

    MonoClass* scriptClass = nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    Object* script = manager != nullptr ? manager->GetScriptManager().FindRuntimeScript(name) : nullptr;
    if (script != nullptr && script->IsDerivedFrom(kMonoScriptClassID))
        scriptClass = static_cast<MonoScript*>(script)->GetClass();
    else if (!name.empty())
    {
        // No runtime script has this name, so the game object's own behaviours are compared by
        // full class name, which lets a name with its namespace find one. Only the class is taken
        // here; the instance is looked up below.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
                continue;
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            if (behaviour->GetClass() != nullptr && behaviour->GetScriptFullClassName() == name)
                scriptClass = behaviour->GetClass();
        }
    }
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // Behaviours without a managed instance are skipped. The test is by subclass, so a
        // component whose class derives from the named script is an answer too.
        MonoObject* instance = behaviour->GetInstance();
        if (instance != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(instance), scriptClass))
            return instance;
    }
    return nullptr;
}

// Calls the named method on each script of this one game object that has it. An inactive game
// object receives nothing. Scripts without an instance or without the method are passed over and
// do not count as receivers.
bool SendScriptingMessage(Vezod::GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    // Taken before the first call, because the game object can no longer be asked for its ID once
    // a receiver has destroyed it.
    int instanceID = gameObject.GetInstanceID();
    bool received = false;
    // The count is read again every time: components a receiver adds are visited.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodMono method = behaviour->FindMethod(name);
        if (method.IsNull())
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // Must come before the loop condition reads the game object again. The message was
        // delivered, so the answer is true.
        if (!GameObjectExists(instanceID))
            return true;
    }
    return received;
}

// The unnamed int has no effect; it only sets this overload's signature apart.
bool SendScriptingMessage(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessage(gameObject, name.c_str(), argument);
}

// Sends to the game object, then to its children recursively. An inactive game object receives
// nothing itself, but its children are still tried.
bool BroadcastScriptingMessage(Vezod::GameObject& gameObject, const char* name, MonoObject* argument)
{
    int instanceID = gameObject.GetInstanceID();
    bool received = SendScriptingMessage(gameObject, name, argument);
    // The send may have destroyed the game object, so it is looked up again by ID, and the
    // reference passed in is not used after this point.
    Object* self = Object::IDToPointer(instanceID);
    if (self == nullptr)
        return received;
    // The children's IDs are copied before any child gets the message. Receivers in one child can
    // then destroy or reparent others without upsetting the loop. Children added by the send above
    // are included; those added later, during the loop, are not.
    dynamic_array<int> children(kMemTempAlloc);
    if (Transform* transform = static_cast<Transform*>(static_cast<Vezod::GameObject*>(self)->QueryComponentTransform()))
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            children.push_back(transform->GetChild(i).GetGameObjectInstanceID());
    }
    for (int child : children)
    {
        Object* object = Object::IDToPointer(child);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(child);
        // The operator does not short-circuit: later children get the message even after one has
        // received it.
        if (object != nullptr && object->IsDerivedFrom(kGameObjectClassID))
            received |= BroadcastScriptingMessage(*static_cast<Vezod::GameObject*>(object), name, argument);
    }
    return received;
}

bool BroadcastScriptingMessage(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return BroadcastScriptingMessage(gameObject, name.c_str(), argument);
}

// Collects the IDs from the game object up to its root before sending. For A under B under C the
// message goes to A, B and C, even if a receiver in A moves A elsewhere.
bool SendScriptingMessageUpwards(Vezod::GameObject& gameObject, const char* name, MonoObject* argument)
{
    dynamic_array<int> chain(kMemTempAlloc);
    for (Vezod::GameObject* current = &gameObject; current != nullptr; current = ParentGameObject(*current))
        chain.push_back(current->GetInstanceID());
    bool received = false;
    for (int instanceID : chain)
    {
        // An ancestor destroyed by an earlier receiver is skipped and the rest still get the
        // message. Unlike the broadcast, this does not try to read a missing object back.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && object->IsDerivedFrom(kGameObjectClassID))
            received |= SendScriptingMessage(*static_cast<Vezod::GameObject*>(object), name, argument);
    }
    return received;
}

bool SendScriptingMessageUpwards(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessageUpwards(gameObject, name.c_str(), argument);
}
}  // namespace Scripting
