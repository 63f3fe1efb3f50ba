// VezodEngine.GameObject, Component and Behaviour: creation, component queries
// and additions, active state, layers, tags, searches and script messages.
#include "Runtime/Bindings/Generated/ExportVezodEngineBehaviourBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineComponentBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineGameObjectBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Services/ComponentQueries.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Picks which of the three Scripting message functions SendMessageTo calls.
enum MessageDirection
{
    kMessageSelf,
    kMessageUpwards,
    kMessageBroadcast
};

// Shared end of the six message bindings below. They differ in how they find the game object and
// in the direction they name; a null game object ends here quietly, before the method name is even
// converted.
void SendMessageTo(Vezod::GameObject* gameObject, ICallString methodName, MonoObject* value, MessageDirection direction)
{
    if (gameObject == nullptr)
        return;
    // The name is kept in a local because the calls below take only a pointer to its characters.
    std::string name = methodName.AsUTF8();
    if (direction == kMessageUpwards)
        Scripting::SendScriptingMessageUpwards(*gameObject, name.c_str(), value);
    else if (direction == kMessageBroadcast)
        Scripting::BroadcastScriptingMessage(*gameObject, name.c_str(), value);
    else
        Scripting::SendScriptingMessage(*gameObject, name.c_str(), value);
}

// The managed caller's result slot lies one reference below the address it passes.
void StoreFastPathResult(void* oneFurtherThanResultValue, MonoObject* result)
{
    // A slot on the caller's stack, not a heap field: no write barrier.
    reinterpret_cast<MonoObject**>(oneFurtherThanResultValue)[-1] = result;
}

// Common path of both GetComponentFastPath bindings. The result goes back through the caller's
// slot, since the bindings themselves return nothing.
void FastPathInto(Vezod::GameObject* gameObject, MonoObject* type, void* slot)
{
    // Cleared first, so a null game object leaves a defined null in the slot instead of whatever
    // the caller's stack held. With 8-byte pointers, a passed address of 0x1008 means the result
    // is written at 0x1000.
    StoreFastPathResult(slot, nullptr);
    if (gameObject == nullptr)
        return;
    StoreFastPathResult(slot, ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, type));
}

// Packs a component query into the argument struct that the scripting service takes. The caller
// has to rule out a null game object, as the reference cannot express one. Bools and the int
// convert into each other silently, so the compiler will not catch swapped arguments at a call;
// check the order when changing one.
MonoObject* FindComponents(Vezod::GameObject& gameObject, MonoObject* type, MonoObject* list, bool recursive, bool includeInactive,
                           int direction, bool typedResult, bool single)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &gameObject;
    args.systemType = type;
    args.resultList = list;
    args.recursive = recursive;
    args.singleResult = single;
    args.includeInactive = includeInactive;
    args.direction = direction;
    args.typedResult = typedResult;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}
}  // namespace

// --- GameObject

void GameObject_CUSTOM_GetComponentFastPath(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, MonoObject* type, void* oneFurtherThanResultValue)
{
    FastPathInto(Resolve(self), type, oneFurtherThanResultValue);
}

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return Scripting::ScriptingWrapperFor(CreatePrimitive(type));
}

MonoObject* GameObject_CUSTOM_GetComponent(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, MonoObject* type)
{
    // Here, as in the other bindings of this file, the managed reference is turned into a native
    // pointer first and tested before use. A null receiver raises nothing at this point; it only
    // yields the empty answer.
    Vezod::GameObject* gameObject = Resolve(self);
    // Read in the order of FindComponents: no result list, not recursive, inactive included,
    // direction 0, typed result, single result.
    return gameObject != nullptr ? FindComponents(*gameObject, type, nullptr, false, true, 0, true, true) : nullptr;
}

// Takes the component type as text, so it goes through a lookup by name and not through
// FindComponents.
MonoObject* GameObject_CUSTOM_GetComponentByName(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString type)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? Scripting::GetScriptingWrapperOfComponentOfGameObject(*gameObject, type.AsUTF8()) : nullptr;
}

MonoObject* GameObject_CUSTOM_GetComponentsInternal(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, MonoObject* type,
                                                    ScriptingBool useSearchTypeAsArrayReturnType, ScriptingBool recursive,
                                                    ScriptingBool includeInactive, ScriptingBool reverse, MonoObject* resultList)
{
    Vezod::GameObject* gameObject = Resolve(self);
    if (gameObject == nullptr)
        return nullptr;
    // The reverse flag becomes the direction, 1 when set and 0 otherwise, and the array-type flag
    // becomes typedResult. The last argument is fixed at false, because this entry asks for a set
    // of components; the single lookup has its own binding above.
    return FindComponents(*gameObject, type, resultList, recursive != 0, includeInactive != 0, reverse != 0 ? 1 : 0,
                          useSearchTypeAsArrayReturnType != 0, false);
}

MonoObject* GameObject_CUSTOM_AddComponentInternal(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString className)
{
    Vezod::GameObject* gameObject = Resolve(self);
    // The converted class name is a temporary that lives until the end of this full expression,
    // which covers the call using its characters.
    return gameObject != nullptr ? MonoAddComponent(*gameObject, className.AsUTF8().c_str()) : nullptr;
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, MonoObject* componentType)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? MonoAddComponentWithType(*gameObject, componentType) : nullptr;
}

MonoObject* GameObject_Get_Custom_PropTransform(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? Scripting::ScriptingWrapperFor(gameObject->QueryComponentTransform()) : nullptr;
}

int GameObject_Get_Custom_PropLayer(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    // A null receiver reads as 0, which a script cannot tell apart from an object that really is
    // on layer 0.
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

void GameObject_Set_Custom_PropLayer(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, int value)
{
    if (Vezod::GameObject* gameObject = Resolve(self))
        gameObject->SetLayer(value);
}

// Reads IsActive, while the setter below writes through SetSelfActive, so the two are not a plain
// pair. The value the setter works on is read back by the activeSelf getter, and this one gives
// the same answer as activeInHierarchy.
ScriptingBool GameObject_Get_Custom_PropActive(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? ToScripting(gameObject->IsActive()) : 0;
}

void GameObject_Set_Custom_PropActive(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ScriptingBool value)
{
    // ScriptingBool is a number, so the comparison with 0 turns any non-zero value, 2 as well as
    // 1, into true.
    if (Vezod::GameObject* gameObject = Resolve(self))
        gameObject->SetSelfActive(value != 0);
}

void GameObject_CUSTOM_SetActive(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ScriptingBool value)
{
    // Forwards to the property setter, so the method and the property share one null check and one
    // conversion.
    GameObject_Set_Custom_PropActive(self, value);
}

ScriptingBool GameObject_Get_Custom_PropActiveSelf(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? ToScripting(gameObject->IsSelfActive()) : 0;
}

ScriptingBool GameObject_Get_Custom_PropActiveInHierarchy(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    // Same question as the active property, so a change to that getter changes this answer too.
    return GameObject_Get_Custom_PropActive(self);
}

void GameObject_CUSTOM_SetActiveRecursively(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ScriptingBool state)
{
    if (Vezod::GameObject* gameObject = Resolve(self))
        gameObject->SetActiveRecursivelyDeprecated(state != 0);
}

ScriptingBool GameObject_Get_Custom_PropIsStatic(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? ToScripting(gameObject->GetIsStaticDeprecated()) : 0;
}

void GameObject_Set_Custom_PropIsStatic(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ScriptingBool value)
{
    if (Vezod::GameObject* gameObject = Resolve(self))
        gameObject->SetIsStaticDeprecated(value != 0);
}

ScriptingBool GameObject_Get_Custom_PropIsStaticBatchable(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    Vezod::GameObject* gameObject = Resolve(self);
    return gameObject != nullptr ? ToScripting(gameObject->IsStaticBatchable()) : 0;
}

MonoString* GameObject_Get_Custom_PropTag(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self)
{
    TagManager* tags = GetTagManager();
    Vezod::GameObject* gameObject = Resolve(self);
    // A null receiver returns null without an exception; only an existing object whose tag has no
    // name raises one.
    if (gameObject == nullptr)
        return nullptr;
    // A missing tag manager gives an empty name and so ends in the same exception as a tag number
    // the manager has no name for.
    std::string name = tags != nullptr ? tags->TagToString(gameObject->GetTag()) : std::string();
    if (name.empty())
    {
        // The exception is only recorded as pending and native execution goes on, so the return
        // that follows is needed to leave the function.
        Scripting::SetPendingMonoException("GameObject has undefined tag!");
        return nullptr;
    }
    return scripting_string_new(name);
}

void GameObject_Set_Custom_PropTag(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString value)
{
    Vezod::GameObject* gameObject = Resolve(self);
    uint32_t tag = 0;
    // The receiver is tested before the tag is converted, the opposite of CompareTag: on a null
    // receiver an unknown tag raises nothing here. SetTag runs only when the conversion succeeded,
    // so the initial 0 never reaches the object.
    if (gameObject != nullptr && Bindings::ExtractTag(value, tag))
        gameObject->SetTag(tag);
}

// The tag is converted first, so an unknown tag raises even for a null receiver.
ScriptingBool GameObject_CUSTOM_CompareTag(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString tag)
{
    uint32_t number = 0;
    if (!Bindings::ExtractTag(tag, number))
        return 0;
    Vezod::GameObject* gameObject = Resolve(self);
    // Tags are compared as numbers, so the object's own tag name is never looked up.
    return gameObject != nullptr ? ToScripting(gameObject->GetTag() == number) : 0;
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(ICallString tag)
{
    uint32_t number = 0;
    // An unknown tag stops before the search, so the starting 0 is never searched for by mistake.
    if (!Bindings::ExtractTag(tag, number))
        return nullptr;
    return Scripting::ScriptingWrapperFor(FindGameObjectWithTag(static_cast<int>(number)));
}

// Tells two empty cases apart: an unknown tag returns null, while a known tag that no object
// carries asks for an array of length 0.
MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(ICallString tag)
{
    uint32_t number = 0;
    if (!Bindings::ExtractTag(tag, number))
        return nullptr;
    dynamic_array<Vezod::GameObject*> found;
    FindGameObjectsWithTag(static_cast<int>(number), found);
    // The array is made first and each wrapper stored as soon as it exists: a
    // wrapper kept in native heap memory could be moved by a collection that
    // a later allocation starts.
    MonoArray* result = scripting_array_new(Scripting::ClassIDToScriptingType(kGameObjectClassID), static_cast<int>(sizeof(void*)), found.size());
    // The null test covers an array that could not be created: the loop is then skipped and null
    // returned. Wrappers are stored in the order of the search results.
    for (size_t i = 0; i < found.size() && result != nullptr; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(result, static_cast<intptr_t>(i), Scripting::ScriptingWrapperFor(found[i]));
    return result;
}

void GameObject_CUSTOM_SendMessageUpwards(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString methodName, MonoObject* value, int)
{
    // The three GameObject variants differ only in the direction they pass; the null check sits in
    // SendMessageTo.
    SendMessageTo(Resolve(self), methodName, value, kMessageUpwards);
}

void GameObject_CUSTOM_SendMessage(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString methodName, MonoObject* value, int)
{
    SendMessageTo(Resolve(self), methodName, value, kMessageSelf);
}

void GameObject_CUSTOM_BroadcastMessage(ReadOnlyScriptingObjectOfType<Vezod::GameObject> self, ICallString methodName, MonoObject* parameter, int)
{
    SendMessageTo(Resolve(self), methodName, parameter, kMessageBroadcast);
}

// Works the other way round from the lookups: the managed object already exists, and the native
// one is made for it and then tied to it. That is why nothing is returned and no wrapper is
// requested.
void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectOfType<Vezod::GameObject> mono, ICallString name)
{
    std::string text = name.AsUTF8();
    // Null and empty names stay distinct: null is passed on as nullptr, an empty string as a
    // pointer to an empty text. The local keeps the characters alive during creation.
    Vezod::GameObject* gameObject = MonoCreateGameObject(name.IsNull() ? nullptr : text.c_str());
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), gameObject);
}

MonoObject* GameObject_CUSTOM_Find(ICallString name)
{
    Transform* found = FindActiveTransformWithPath(name.AsUTF8().c_str());
    // The search yields a Transform, but the script expects the game object, so the result takes
    // one more step before it is wrapped.
    return found != nullptr ? Scripting::ScriptingWrapperFor(found->GetGameObjectPtr()) : nullptr;
}

// --- Component

MonoObject* Component_Get_Custom_PropTransform(ReadOnlyScriptingObjectOfType<Vezod::Component> self)
{
    // The component serves only as a route to its game object; from there the lookup equals that
    // of GameObject's transform property.
    Vezod::GameObject* gameObject = Bindings::GameObjectOfComponent(self);
    return gameObject != nullptr ? Scripting::ScriptingWrapperFor(gameObject->QueryComponentTransform()) : nullptr;
}

MonoObject* Component_Get_Custom_PropGameObject(ReadOnlyScriptingObjectOfType<Vezod::Component> self)
{
    Vezod::Component* component = Resolve(self);
    return component != nullptr ? Scripting::ScriptingWrapperFor(component->GetGameObjectPtr()) : nullptr;
}

void Component_CUSTOM_GetComponentFastPath(ReadOnlyScriptingObjectOfType<Vezod::Component> self, MonoObject* type, void* oneFurtherThanResultValue)
{
    // FastPathInto clears the slot as well, but its arguments are evaluated before its body runs.
    // Clearing here means the slot already holds null while the component's game object is being
    // resolved.
    StoreFastPathResult(oneFurtherThanResultValue, nullptr);
    FastPathInto(Bindings::GameObjectOfComponent(self), type, oneFurtherThanResultValue);
}

MonoObject* Component_CUSTOM_GetComponent(ReadOnlyScriptingObjectOfType<Vezod::Component> self, ICallString type)
{
    Vezod::GameObject* gameObject = Bindings::GameObjectOfComponent(self);
    return gameObject != nullptr ? Scripting::GetScriptingWrapperOfComponentOfGameObject(*gameObject, type.AsUTF8()) : nullptr;
}

void Component_CUSTOM_GetComponentsForListInternal(ReadOnlyScriptingObjectOfType<Vezod::Component> self, MonoObject* searchType, MonoObject* resultList)
{
    // The answer travels through resultList, so the return value of FindComponents is dropped.
    // Without a game object the list is left as the script passed it, not emptied.
    if (Vezod::GameObject* gameObject = Bindings::GameObjectOfComponent(self))
        FindComponents(*gameObject, searchType, resultList, false, true, 0, false, false);
}

ScriptingBool Component_CUSTOM_CompareTag(ReadOnlyScriptingObjectOfType<Vezod::Component> self, ICallString tag)
{
    uint32_t number = 0;
    // Converted before the receiver is looked at, as in GameObject's CompareTag, so both report an
    // unknown tag even when the receiver is null.
    if (!Bindings::ExtractTag(tag, number))
        return 0;
    Vezod::GameObject* gameObject = Bindings::GameObjectOfComponent(self);
    return gameObject != nullptr ? ToScripting(gameObject->GetTag() == number) : 0;
}

void Component_CUSTOM_SendMessageUpwards(ReadOnlyScriptingObjectOfType<Vezod::Component> self, ICallString methodName, MonoObject* value, int)
{
    // Messages to a component are addressed to its game object, so from here on they behave like
    // the GameObject variants.
    SendMessageTo(Bindings::GameObjectOfComponent(self), methodName, value, kMessageUpwards);
}

void Component_CUSTOM_SendMessage(ReadOnlyScriptingObjectOfType<Vezod::Component> self, ICallString methodName, MonoObject* value, int)
{
    SendMessageTo(Bindings::GameObjectOfComponent(self), methodName, value, kMessageSelf);
}

void Component_CUSTOM_BroadcastMessage(ReadOnlyScriptingObjectOfType<Vezod::Component> self, ICallString methodName, MonoObject* parameter, int)
{
    SendMessageTo(Bindings::GameObjectOfComponent(self), methodName, parameter, kMessageBroadcast);
}

// --- Behaviour

ScriptingBool Behaviour_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Behaviour> self)
{
    Behaviour* behaviour = Resolve(self);
    // A null receiver reads as disabled.
    return behaviour != nullptr ? ToScripting(behaviour->GetEnabled()) : 0;
}

void Behaviour_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Behaviour> self, ScriptingBool value)
{
    if (Behaviour* behaviour = Resolve(self))
        behaviour->SetEnabled(value != 0);
}

// Asks whether the behaviour is currently added to its manager, not whether its enabled flag is
// set, so it can be 0 while the enabled property reads 1.
ScriptingBool Behaviour_Get_Custom_PropIsActiveAndEnabled(ReadOnlyScriptingObjectOfType<Behaviour> self)
{
    Behaviour* behaviour = Resolve(self);
    return behaviour != nullptr ? ToScripting(behaviour->IsAddedToManager()) : 0;
}
