/*
 * Lets engine code reach the Mono scripting layer through five static host objects, each behind an
 * abstract interface. Engine objects come in as base class references; the hosts check the class
 * ID or derivation before casting down to MonoBehaviour or MonoScript, and answer a mismatch with
 * a neutral value such as null, 0 or false. The scripting manager is fetched on each call that
 * needs it and may be null. Only the rect transform host keeps state between calls.
 * RegisterScriptingHost puts the five in place, and UnregisterScriptingHost takes out those that
 * are still there.
 */
#include "Runtime/Mono/Services/ScriptingHost.h"

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"

namespace
{
// The one place where an Object becomes a MonoScript. Null for an object of another class, which
// the callers below turn into their neutral answers.
MonoScript* AsScript(Object& script)
{
    return script.IsDerivedFrom(kMonoScriptClassID) ? static_cast<MonoScript*>(&script) : nullptr;
}

// Answers questions about scripts and their classes for the engine's component code. Holds no
// state of its own.
class MonoComponentScriptingHost : public IComponentScriptingHost
{
public:
    Object* FindRuntimeScript(MonoClass* scriptClass) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr && scriptClass != nullptr ? manager->GetScriptManager().FindRuntimeScript(scriptClass) : nullptr;
    }
    Object* FindRuntimeScriptByName(const char* className) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        // The null test comes before the std::string is made, since building one from a null
        // pointer is undefined.
        return manager != nullptr && className != nullptr ? manager->GetScriptManager().FindRuntimeScript(std::string(className)) : nullptr;
    }
    MonoClass* GetScriptClass(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr ? monoScript->GetClass() : nullptr;
    }
    int GetScriptType(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr ? monoScript->GetScriptType() : kScriptTypeNotInitialized;
    }
    bool IsEditorScript(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr && monoScript->IsEditorScript();
    }
    const char* GetScriptName(Object& script) override
    {
        MonoScript* monoScript = AsScript(script);
        return monoScript != nullptr ? monoScript->GetScriptClassName().c_str() : "";
    }
    const char* GetClassName(MonoClass* scriptClass) override { return scriptClass != nullptr ? scripting_class_get_name(scriptClass) : ""; }
    const char* GetClassNamespace(MonoClass* scriptClass) override
    {
        return scriptClass != nullptr ? scripting_class_get_namespace(scriptClass) : "";
    }
    bool IsSubclassOrSame(MonoClass* scriptClass, MonoClass* parent) override
    {
        // The same class counts as a match without asking the runtime. A null on either side is no
        // match, so two nulls are not the same class.
        return scriptClass != nullptr && parent != nullptr && (scriptClass == parent || scripting_class_is_subclass_of(scriptClass, parent));
    }
    MonoClass* ClassIDToScriptingClass(int classID) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
    }
    MonoClass* GetBehaviourClass(Vezod::Component& behaviour) override
    {
        return behaviour.GetClassID() == kMonoBehaviourClassID ? static_cast<MonoBehaviour&>(behaviour).GetClass() : nullptr;
    }
    // Asks a managed method, which takes a System.Type and returns one. The class is therefore
    // wrapped as a type object on the way in and turned back into a class on the way out. Null
    // means no such parent, a method that is not there, or an exception in the call.
    MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* scriptClass) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        if (manager == nullptr || scriptClass == nullptr || manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion.IsNull())
            return nullptr;
        ScriptingInvocation invocation(manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion);
        invocation.arguments.AddObject(scripting_class_get_object(scriptClass));
        MonoException* exception = nullptr;
        MonoObject* result = invocation.Invoke(&exception);
        return exception == nullptr && result != nullptr ? scripting_class_from_systemtypeinstance(result) : nullptr;
    }
    // Appends to the result without clearing it. A null type in the managed array is passed on as
    // a null class, so the caller must expect null entries.
    void RequiredComponentsOf(MonoClass* scriptClass, dynamic_array<MonoClass*>& result) override
    {
        MonoArray* types = MonoBehaviour::RequiredComponentsOf(scriptClass);
        if (types == nullptr)
            return;
        uintptr_t count = scripting_array_length(types);
        for (uintptr_t i = 0; i < count; ++i)
        {
            MonoObject* type = *Scripting::GetScriptingArrayObjectElementImpl(types, static_cast<intptr_t>(i));
            result.push_back(type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr);
        }
    }
    void SetScript(Object& behaviour, Object& script) override
    {
        // Both objects are checked: if either is of the wrong class, nothing happens and the
        // caller is not told.
        if (behaviour.GetClassID() == kMonoBehaviourClassID && AsScript(script) != nullptr)
            static_cast<MonoBehaviour&>(behaviour).SetScript(PPtr<MonoScript>(AsScript(script)));
    }
    void SetClass(Object& behaviour, MonoClass* scriptClass) override
    {
        if (behaviour.GetClassID() == kMonoBehaviourClassID)
            static_cast<MonoBehaviour&>(behaviour).SetClass(scriptClass);
    }
};

// Gives the engine the script-specific facts about a behaviour. Components other than
// MonoBehaviours have execution order 0 and are not reported as being destroyed.
class MonoScriptBehaviourHost : public IScriptBehaviourHost
{
public:
    int GetExecutionOrder(Vezod::Component& behaviour) override
    {
        if (behaviour.GetClassID() != kMonoBehaviourClassID)
            return 0;
        // A behaviour whose script is missing is ordered as 0, like one without a special order.
        MonoScript* script = static_cast<MonoBehaviour&>(behaviour).GetScript();
        return script != nullptr ? script->GetExecutionOrder() : 0;
    }
    bool IsBeingDestroyed(Vezod::Component& behaviour) override
    {
        return behaviour.GetClassID() == kMonoBehaviourClassID && static_cast<MonoBehaviour&>(behaviour).IsDestroying();
    }
    void SetScriptingDataFrom(Vezod::Component& clone, Vezod::Component& source) override
    {
        // Both sides must be MonoBehaviours, because both are cast; a mixed pair is left as it is.
        if (clone.GetClassID() == kMonoBehaviourClassID && source.GetClassID() == kMonoBehaviourClassID)
            static_cast<MonoBehaviour&>(clone).SetScriptingDataFrom(static_cast<MonoBehaviour&>(source));
    }
};

// Bundle assets loaded "by type": an asset qualifies through the class of its managed
// wrapper, so an engine object answers to its engine class and every base of it, and a
// script component or scriptable object to its script's class, that class's bases and
// the interfaces it implements. Objects without a wrapper (a behaviour whose script
// class is missing) never qualify.
class MonoAssetBundleTypes : public IAssetBundleScriptingServices
{
public:
    MonoClass* ClassFromSystemTypeInstance(MonoObject* type) override { return scripting_class_from_systemtypeinstance(type); }
    MonoClass* GetWrapperClass(Object& object) override
    {
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(&object);
        return wrapper != nullptr ? scripting_object_get_class(wrapper) : nullptr;
    }
    bool IsSubclassOf(MonoClass* klass, MonoClass* parent) override { return scripting_class_is_subclass_of(klass, parent); }
};

// The unused-asset collection's managed side: which engine objects the managed
// heap still reaches, walked from every static field and from each script
// behaviour's instance and running coroutines; what it finds is marked.
void ReportReachableEngineObjects(MonoObject** objects, int count, void* threadState)
{
    // The untyped pointer is the thread state that LivenessBegin handed over, so the two types
    // must stay in step.
    RegisterFilteredObjectCallback(objects, count, *static_cast<GarbageCollectorThreadState*>(threadState));
}

// The managed part of one collection runs between LivenessBegin and LivenessEnd, which share a
// handle. A null handle is allowed throughout: the walks are then skipped, but the scripts of
// behaviours are still marked.
class MonoGarbageCollectorHost : public IGarbageCollectorScriptingHost
{
public:
    void* LivenessBegin(int capacity, GarbageCollectorThreadState& threadState) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        MonoClass* engineObject = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
        // Without the engine's classes no script can hold an engine object.
        if (engineObject == nullptr)
            return nullptr;
        // The filter class limits the reports to engine objects. The thread state is passed by
        // address and reaches the callback during the walks, so it must outlive the handle.
        return scripting_liveness_calculation_begin(engineObject, capacity, &ReportReachableEngineObjects, &threadState);
    }
    void LivenessFromStatics(void* handle) override
    {
        if (handle != nullptr)
            scripting_liveness_calculation_from_statics(handle);
    }
    void MarkScriptBehaviourDependencies(void* handle, Object& object, GarbageCollectorThreadState& threadState) override
    {
        if (object.GetClassID() != kMonoBehaviourClassID)
            return;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        // Done before the handle is tested: the link to the script asset lies in the engine's
        // behaviour, so it must be marked even when no managed walk takes place. Otherwise a
        // script still in use could count as unused.
        MarkInstanceIDAsRoot(behaviour.GetScript().GetInstanceID(), threadState);
        if (handle == nullptr)
            return;
        // Walks what the instance's fields reach. A behaviour without an instance can still have
        // its coroutines examined below.
        if (MonoObject* instance = behaviour.GetInstance())
            scripting_liveness_calculation_from_root(instance, handle);
        // A coroutine's enumerator keeps the iterator's local variables, and the instance need not
        // refer to it. An asset held only by such a local would be missed if the enumerators were
        // not roots of their own.
        CoroutineList& coroutines = behaviour.GetActiveCoroutines();
        for (const ListNode<Coroutine>* node = coroutines.front(); node != coroutines.end(); node = node->GetNext())
        {
            if (MonoObject* enumerator = node->GetData()->GetEnumerator())
                scripting_liveness_calculation_from_root(enumerator, handle);
        }
    }
    void LivenessEnd(void* handle) override
    {
        if (handle != nullptr)
            scripting_liveness_calculation_end(handle);
    }
    int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper) override { return Scripting::GetInstanceIDFromScriptingWrapper(wrapper); }
    void WillUnloadScriptableObject(Object& behaviour) override
    {
        // Other objects have no managed side to prepare here, so the call passes them by.
        if (behaviour.GetClassID() == kMonoBehaviourClassID)
            static_cast<MonoBehaviour&>(behaviour).WillUnloadScriptableObject();
    }
};

// A driven rect transform that was loaded or deactivated tells its managed
// class, which raises the event its drivers subscribe to. The method is looked
// up once per load of the engine assembly; an engine assembly without it is
// not called.
class MonoRectTransformScripting : public UI::IRectTransformScripting
{
public:
    void SendReapplyDrivenProperties(UI::RectTransform& rectTransform) override
    {
        ScriptingMethodMono method = FindMethod();
        if (method.IsNull())
            return;
        // The wrapper is the method's argument, not the object it is called on. Without a wrapper
        // there is nothing to hand over, and the call is dropped.
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(&rectTransform);
        if (wrapper == nullptr)
            return;
        ScriptingInvocation invocation(method);
        invocation.arguments.AddObject(wrapper);
        // Set before Invoke, so that an exception in a driver's handler can be tied to this rect
        // transform.
        invocation.objectInstanceIDContextForException = rectTransform.GetInstanceID();
        // The exception is received here and goes no further, so the engine code that asked for
        // the event carries on.
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
    }

private:
    ScriptingMethodMono FindMethod()
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        MonoImage* engineImage = manager != nullptr ? manager->GetCommonClasses().engineImage : nullptr;
        if (engineImage == nullptr)
            return ScriptingMethodMono::Null;
        // The image pointer is the cache key: another engine image means the old method belongs to
        // an assembly no longer in use. The key is stored even when the lookup finds nothing, so a
        // missing method is not searched for on each call.
        if (engineImage != m_LookedUpIn)
        {
            m_LookedUpIn = engineImage;
            m_Method = Scripting::GetMethod(kEngineAssemblyName, kEngineNameSpace, "RectTransform", "SendReapplyDrivenProperties");
        }
        return m_Method;
    }

    MonoImage* m_LookedUpIn = nullptr;
    ScriptingMethodMono m_Method = ScriptingMethodMono::Null;
};

// The hosts are registered by address, so they need static storage; a local object would leave the
// engine with a dangling pointer.
MonoComponentScriptingHost s_ComponentHost;
MonoScriptBehaviourHost s_BehaviourHost;
MonoGarbageCollectorHost s_GarbageCollectorHost;
MonoAssetBundleTypes s_AssetBundleTypes;
MonoRectTransformScripting s_RectTransformScripting;
}  // namespace

// Calling this again is harmless, as it sets the same five addresses. A host set earlier by
// someone else is replaced.
void RegisterScriptingHost()
{
    SetComponentScriptingHost(&s_ComponentHost);
    SetScriptBehaviourHost(&s_BehaviourHost);
    SetAssetBundleScriptingServices(&s_AssetBundleTypes);
    SetGarbageCollectorScriptingHost(&s_GarbageCollectorHost);
    UI::SetRectTransformScripting(&s_RectTransformScripting);
}

// Each slot is cleared only if it still holds the host from here, so one registered later by other
// code stays in place. For the same reason a second call, or one without a registration before it,
// changes nothing.
void UnregisterScriptingHost()
{
    if (GetComponentScriptingHost() == &s_ComponentHost)
        SetComponentScriptingHost(nullptr);
    if (GetScriptBehaviourHost() == &s_BehaviourHost)
        SetScriptBehaviourHost(nullptr);
    if (GetAssetBundleScriptingServices() == &s_AssetBundleTypes)
        SetAssetBundleScriptingServices(nullptr);
    if (GetGarbageCollectorScriptingHost() == &s_GarbageCollectorHost)
        SetGarbageCollectorScriptingHost(nullptr);
    if (UI::GetRectTransformScripting() == &s_RectTransformScripting)
        UI::SetRectTransformScripting(nullptr);
}
