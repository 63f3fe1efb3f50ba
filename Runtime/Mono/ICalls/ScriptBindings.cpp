// The internal calls of the managed classes scripts derive from: destroying
// objects, a component's game object, component queries and messages, and a
// script component's coroutines and delayed invokes.
//
// A call on a wrapper whose native object is gone raises a null-reference
// exception for the calling script (pending, so nothing here unwinds).
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ComponentQueries.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
const char kGoneText[] = "The object of type '%s' has been destroyed but you are still trying to access it.";

Vezod::Component* ComponentOf(MonoObject* self, const char* className)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr || !object->IsDerivedFrom(kComponentClassID))
    {
        Scripting::SetPendingNullException(kGoneText, className);
        return nullptr;
    }
    return static_cast<Vezod::Component*>(object);
}

Vezod::GameObject* GameObjectOf(MonoObject* self)
{
    Vezod::Component* component = ComponentOf(self, "Component");
    Vezod::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (component != nullptr && gameObject == nullptr)
        Scripting::SetPendingNullException("The component is not attached to any game object.");
    return gameObject;
}

MonoBehaviour* BehaviourOf(MonoObject* self)
{
    MonoBehaviour* behaviour = GetMonoBehaviourFromScriptingWrapper(self);
    if (behaviour == nullptr)
        Scripting::SetPendingNullException(kGoneText, "MonoBehaviour");
    return behaviour;
}

// --- Object

void Object_CUSTOM_Destroy(MonoObject* object, float delay)
{
    Scripting::DestroyObjectFromScripting(PPtr<Object>(Scripting::GetInstanceIDFromScriptingWrapper(object)), delay);
}

void Object_CUSTOM_DestroyImmediate(MonoObject* object)
{
    if (Object* native = Scripting::GetCachedPtrFromScriptingWrapper(object))
        Scripting::DestroyObjectFromScriptingImmediate(native);
}

// --- Component

MonoObject* Component_CUSTOM_get_gameObject(MonoObject* self)
{
    Vezod::GameObject* gameObject = GameObjectOf(self);
    return gameObject != nullptr ? Scripting::ScriptingWrapperFor(gameObject) : nullptr;
}

MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoObject* type)
{
    Vezod::GameObject* gameObject = GameObjectOf(self);
    return gameObject != nullptr ? ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, type) : nullptr;
}

MonoObject* Component_CUSTOM_GetComponents(MonoObject* self, MonoObject* type, MonoObject* resultList, bool recursive,
                                           bool includeInactive, int direction)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = GameObjectOf(self);
    if (args.gameObject == nullptr)
        return nullptr;
    args.systemType = type;
    args.resultList = resultList;
    args.recursive = recursive;
    args.includeInactive = includeInactive;
    args.direction = direction;
    args.typedResult = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

enum MessageKind
{
    kSendMessage = 0,
    kBroadcastMessage = 1,
    kSendMessageUpwards = 2
};

void Component_CUSTOM_Internal_Message(MonoObject* self, MonoString* methodName, MonoObject* value, int kind)
{
    Vezod::GameObject* gameObject = GameObjectOf(self);
    if (gameObject == nullptr)
        return;
    std::string name = MonoStringToCpp(methodName);
    if (kind == kBroadcastMessage)
        Scripting::BroadcastScriptingMessage(*gameObject, name.c_str(), value);
    else if (kind == kSendMessageUpwards)
        Scripting::SendScriptingMessageUpwards(*gameObject, name.c_str(), value);
    else
        Scripting::SendScriptingMessage(*gameObject, name.c_str(), value);
}

// --- MonoBehaviour

void MonoBehaviour_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float delay, float repeatRate)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        InvokeDelayed(*behaviour, methodName, delay, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    if (behaviour == nullptr)
        return;
    if (methodName == nullptr)
        CancelInvoke(*behaviour);
    else
        CancelInvoke(*behaviour, MonoStringToCpp(methodName).c_str());
}

bool MonoBehaviour_CUSTOM_IsInvoking(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    if (behaviour == nullptr)
        return false;
    return methodName == nullptr ? IsInvoking(*behaviour) : IsInvoking(*behaviour, MonoStringToCpp(methodName).c_str());
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    if (behaviour == nullptr)
        return nullptr;
    if (routine == nullptr)
    {
        Scripting::SetPendingNullException("routine is null");
        return nullptr;
    }
    return behaviour->StartCoroutineManaged2(routine);
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutineByName(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    return behaviour != nullptr ? behaviour->StartCoroutineManaged(MonoStringToCpp(methodName).c_str(), value) : nullptr;
}

void MonoBehaviour_CUSTOM_StopCoroutineEnumerator(MonoObject* self, MonoObject* routine)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        behaviour->StopCoroutineFromEnumeratorManaged(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine(MonoObject* self, MonoObject* coroutine)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    Coroutine* record = coroutine != nullptr ? GetCoroutineFromManagedObject(coroutine) : nullptr;
    if (behaviour != nullptr && record != nullptr)
        behaviour->StopCoroutineManaged(record);
}

void MonoBehaviour_CUSTOM_StopCoroutineByName(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        behaviour->StopCoroutine(MonoStringToCpp(methodName).c_str());
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        behaviour->StopAllCoroutines();
}

template<class Function>
void Register(const char* name, Function function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

void ExportVezodEngineObjectBindings()
{
    Register("VezodEngine.Object::Internal_Destroy", &Object_CUSTOM_Destroy);
    Register("VezodEngine.Object::Internal_DestroyImmediate", &Object_CUSTOM_DestroyImmediate);
}

void ExportVezodEngineComponentBindings()
{
    Register("VezodEngine.Component::get_gameObject", &Component_CUSTOM_get_gameObject);
    Register("VezodEngine.Component::Internal_GetComponent", &Component_CUSTOM_GetComponent);
    Register("VezodEngine.Component::Internal_GetComponents", &Component_CUSTOM_GetComponents);
    Register("VezodEngine.Component::Internal_Message", &Component_CUSTOM_Internal_Message);
}

void ExportVezodEngineMonoBehaviourBindings()
{
    Register("VezodEngine.MonoBehaviour::Internal_Invoke", &MonoBehaviour_CUSTOM_Invoke);
    Register("VezodEngine.MonoBehaviour::Internal_CancelInvoke", &MonoBehaviour_CUSTOM_CancelInvoke);
    Register("VezodEngine.MonoBehaviour::Internal_IsInvoking", &MonoBehaviour_CUSTOM_IsInvoking);
    Register("VezodEngine.MonoBehaviour::Internal_StartCoroutine", &MonoBehaviour_CUSTOM_StartCoroutine);
    Register("VezodEngine.MonoBehaviour::Internal_StartCoroutineByName", &MonoBehaviour_CUSTOM_StartCoroutineByName);
    Register("VezodEngine.MonoBehaviour::Internal_StopCoroutineEnumerator", &MonoBehaviour_CUSTOM_StopCoroutineEnumerator);
    Register("VezodEngine.MonoBehaviour::Internal_StopCoroutine", &MonoBehaviour_CUSTOM_StopCoroutine);
    Register("VezodEngine.MonoBehaviour::Internal_StopCoroutineByName", &MonoBehaviour_CUSTOM_StopCoroutineByName);
    Register("VezodEngine.MonoBehaviour::StopAllCoroutines", &MonoBehaviour_CUSTOM_StopAllCoroutines);
}

MonoBindingsRegistration s_ObjectBindings(kExportVezodEngineObjectBindings, &ExportVezodEngineObjectBindings);
MonoBindingsRegistration s_ComponentBindings(kExportVezodEngineComponentBindings, &ExportVezodEngineComponentBindings);
MonoBindingsRegistration s_MonoBehaviourBindings(kExportVezodEngineMonoBehaviourBindings, &ExportVezodEngineMonoBehaviourBindings);
}  // namespace
