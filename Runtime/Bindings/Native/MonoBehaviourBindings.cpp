// VezodEngine.MonoBehaviour: delayed invokes by name, coroutines and the
// automatic-layout switch of a script component.
#include "Runtime/Bindings/Generated/ExportVezodEngineMonoBehaviourBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
const char kStartRefused[] = "Coroutines can only be started from a MonoBehaviour";
const char kStopRefused[] = "Coroutines can only be stopped on a MonoBehaviour";

// The receiver as a script component: the null-object exception for a null or
// destroyed receiver, the argument exception for any other engine object.
MonoBehaviour* ScriptComponent(const ReadOnlyScriptingObjectOfType<MonoBehaviour>& self, const char* refusal)
{
    Object* object = Bindings::CachedPtrOf(self.GetScriptingObject());
    if (object == nullptr)
    {
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    if (object->GetInstanceID() == 0 || !object->IsDerivedFrom(kMonoBehaviourClassID))
    {
        Scripting::SetPendingArgumentException("%s", refusal);
        return nullptr;
    }
    return static_cast<MonoBehaviour*>(object);
}

bool RaiseIfNullArgument(const void* argument)
{
    if (argument != nullptr)
        return false;
    Scripting::SetPendingNullException("(null)");
    return true;
}
}  // namespace

// Scripts construct behaviours only through AddComponent; the constructor binding has nothing to do.
void MonoBehaviour_CUSTOM_MonoBehaviour(ReadOnlyScriptingObjectOfType<MonoBehaviour>)
{
}

void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(ReadOnlyScriptingObjectOfType<MonoBehaviour> self)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        CancelInvoke(*behaviour);
}

ScriptingBool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(ReadOnlyScriptingObjectOfType<MonoBehaviour> self)
{
    MonoBehaviour* behaviour = Resolve(self);
    return behaviour != nullptr ? ToScripting(IsInvoking(*behaviour)) : 0;
}

void MonoBehaviour_CUSTOM_Invoke(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName, float time)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        InvokeDelayed(*behaviour, methodName.GetScriptingString(), time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName, float time, float repeatRate)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        InvokeDelayed(*behaviour, methodName.GetScriptingString(), time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        CancelInvoke(*behaviour, methodName.AsUTF8().c_str());
}

ScriptingBool MonoBehaviour_CUSTOM_IsInvoking(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName)
{
    MonoBehaviour* behaviour = Resolve(self);
    return behaviour != nullptr ? ToScripting(IsInvoking(*behaviour, methodName.AsUTF8().c_str())) : 0;
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, MonoObject* routine)
{
    if (RaiseIfNullArgument(routine))
        return nullptr;
    MonoBehaviour* behaviour = ScriptComponent(self, kStartRefused);
    return behaviour != nullptr ? behaviour->StartCoroutineManaged2(routine) : nullptr;
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName, MonoObject* value)
{
    if (RaiseIfNullArgument(methodName.GetScriptingString()))
        return nullptr;
    MonoBehaviour* behaviour = ScriptComponent(self, kStartRefused);
    return behaviour != nullptr ? behaviour->StartCoroutineManaged(methodName.AsUTF8().c_str(), value) : nullptr;
}

void MonoBehaviour_CUSTOM_StopCoroutine(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ICallString methodName)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        behaviour->StopCoroutine(methodName.AsUTF8().c_str());
}

void MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, MonoObject* routine)
{
    if (RaiseIfNullArgument(routine))
        return;
    if (MonoBehaviour* behaviour = ScriptComponent(self, kStopRefused))
        behaviour->StopCoroutineFromEnumeratorManaged(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine_Auto(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ScriptingObjectWithIntPtrField<Coroutine> routine)
{
    Coroutine* coroutine = routine.GetPtr();
    if (RaiseIfNullArgument(coroutine))
        return;
    if (MonoBehaviour* behaviour = ScriptComponent(self, kStopRefused))
        behaviour->StopCoroutineManaged(coroutine);
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(ReadOnlyScriptingObjectOfType<MonoBehaviour> self)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        behaviour->StopAllCoroutines();
}

ScriptingBool MonoBehaviour_Get_Custom_PropUseGUILayout(ReadOnlyScriptingObjectOfType<MonoBehaviour> self)
{
    MonoBehaviour* behaviour = Resolve(self);
    return behaviour != nullptr ? ToScripting(behaviour->GetUseGUILayout()) : 0;
}

void MonoBehaviour_Set_Custom_PropUseGUILayout(ReadOnlyScriptingObjectOfType<MonoBehaviour> self, ScriptingBool value)
{
    if (MonoBehaviour* behaviour = Resolve(self))
        behaviour->SetUseGUILayout(value != 0);
}
