/*
 * Links managed wrappers to engine objects and carries out what scripts ask of them. References
 * are resolved by instance ID through FindOrLoad, and an object goes back to managed code as the
 * wrapper ScriptingWrapperFor gives for it. The scriptable object creators share one sequence:
 * produce the native behaviour, bind a script or class to it, then reset it. FindObjectsOfType
 * turns the managed class into an engine class ID, collects by that ID and then narrows the result
 * by the managed class. The thread table at the end is independent of the objects and has its own
 * mutex.
 */
#include "Runtime/Mono/Services/ScriptingObjectServices.h"

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Tested as a bit mask, so other flags do not matter: a value of 5 counts as hidden, a value of 3
// does not.
constexpr int kHiddenHideFlag = 4;

// Looks in memory first and only then asks the persistent manager, so a call may cost a load.
// Callers must expect null even for a nonzero ID.
Object* FindOrLoad(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// Answers a pointer into the manager's own data, so it must not be kept beyond the manager. Null
// while there is no manager.
const CommonScriptingClasses* ServicesCommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

void DisableBehavioursOf(Vezod::GameObject& gameObject)
{
    // The count is read again on every pass, which keeps the index in bounds should the list
    // shrink while SetEnabled runs.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kBehaviourClassID))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// The result has an instance ID but no class yet: each caller must still bind a script or class
// and then reset it before handing out the instance.
MonoBehaviour* ProduceScriptableObject()
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(MonoBehaviour::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    if (behaviour != nullptr)
        Object::AllocateAndAssignInstanceID(behaviour);
    return behaviour;
}

// ---------------------------------------------------------------------------
// The attached-thread table

struct AttachedThread
{
    pthread_t thread;
    MonoThread* managedThread;
    // Attaches not yet undone by this thread. 0 marks the slot as free, and the other two fields
    // mean something only while it is above 0.
    int count;
};
// The error text in AttachScriptingThread spells this number out, so the two have to change
// together.
constexpr int kMaxAttachedThreads = 4;
// Static storage starts zeroed, so every slot begins free. Read and written only under
// AttachedThreadsMutex.
AttachedThread s_AttachedThreads[kMaxAttachedThreads];
// Built on first use, never destroyed: threads may detach while statics go.
Mutex& AttachedThreadsMutex()
{
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}
}  // namespace

namespace Scripting
{
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr)
        return nullptr;
    // The test for an existing wrapper and the storing of a new one must be one step under the
    // lock; otherwise two threads could each connect a wrapper to the same object.
    AutoLockObjectCreation lock;
    if (MonoObject* existing = object->GetCachedScriptingObject())
        return existing;
    // Both words are filled in before the object refers to the wrapper, so a wrapper reached
    // through the object is already complete.
    SetInstanceIDOnScriptingWrapper(wrapper, object->GetInstanceID());
    SetCachedPtrOnScriptingWrapper(wrapper, object);
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

// Writes the wrapper's side only: no object is made to point back at it and no lock is taken,
// unlike ConnectScriptingWrapperToObject.
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const VezodEngineObjectMemoryLayout& data)
{
    SetInstanceIDOnScriptingWrapper(wrapper, data.instanceID);
    SetCachedPtrOnScriptingWrapper(wrapper, data.cachedPtr);
}

void SetErrorOnScriptingWrapper(MonoObject*, MonoString*) {}

MonoObject* GetScriptingWrapperForInstanceID(int instanceID)
{
    return ScriptingWrapperFor(FindOrLoad(instanceID));
}

MonoObject* GetComponentObjectToScriptingObject(Object* component, Vezod::GameObject*, int)
{
    return ScriptingWrapperFor(component);
}

MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* wrappers, int count, MonoClass* elementClass)
{
    // Elements are pointer-sized, so the element class must be a reference type. With a count of 0
    // the wrappers pointer is never read, and a failed allocation skips the loop and is answered
    // as null.
    MonoArray* array = scripting_array_new(elementClass, static_cast<int>(sizeof(void*)), static_cast<uintptr_t>(count));
    for (int i = 0; i < count && array != nullptr; ++i)
        SetScriptingArrayObjectElementImpl(array, i, wrappers[i]);
    return array;
}

// Gives the same managed object for a reference as long as its handle has a target, so managed
// code can compare the results by identity.
MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass)
{
    if (reference == nullptr)
        return nullptr;
    if (reference->m_MonoObjectReference != 0)
    {
        if (MonoObject* target = scripting_gchandle_get_target(reference->m_MonoObjectReference))
            return target;
        // The handle no longer leads to an object. It is released and zeroed before a new one is
        // made, so that it does not leak and, if the allocation below fails, the next call starts
        // afresh.
        scripting_gchandle_free(reference->m_MonoObjectReference);
        reference->m_MonoObjectReference = 0;
    }
    MonoObject* object = scripting_object_new(klass);
    if (object == nullptr)
        return nullptr;
    reference->m_MonoObjectReference = scripting_gchandle_new(object);
    // Copies the pointer itself, not what it points to, into the first field after the object
    // header.
    memcpy(reinterpret_cast<char*>(object) + GetScriptingLayout().objectHeaderSize, &reference, sizeof(reference));
    return object;
}

// Climbs from the class towards the engine's Object and answers the first name that has a fitting
// class ID. A script class whose own name has no ID thus ends at its MonoBehaviour or
// ScriptableObject base.
int GetClassIDFromScriptingClass(MonoClass* klass)
{
    const CommonScriptingClasses* common = ServicesCommonClasses();
    if (common == nullptr || common->engineObject == nullptr)
        return -1;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        // Also ends the climb: the parent of the engine's Object is neither that class nor a
        // subclass of it.
        if (current != common->engineObject && !scripting_class_is_subclass_of(current, common->engineObject))
            return -1;
        const char* name = scripting_class_get_name(current);
        const char* nameSpace = scripting_class_get_namespace(current);
        // Scriptable objects are MonoBehaviour objects on the native side, as
        // ProduceScriptableObject shows, so their base goes by that name. The namespace test keeps
        // a game's own class called ScriptableObject from being taken for it.
        if (strcmp(name, "ScriptableObject") == 0 && nameSpace != nullptr && strcmp(nameSpace, "VezodEngine") == 0)
            name = "MonoBehaviour";
        int classID = Object::StringToClassID(name);
        bool isScript = (common->monoBehaviour != nullptr && scripting_class_is_subclass_of(current, common->monoBehaviour)) ||
                        (common->scriptableObject != nullptr && scripting_class_is_subclass_of(current, common->scriptableObject));
        // A name alone can mislead, so the ID must agree with the class on being a script. A
        // script class named Transform would find the ID of the engine's Transform, which is not
        // derived from MonoBehaviour, and the climb goes on to its base.
        if (classID >= 0 && classID < Object::ms_MaxClassID && Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID) == isScript)
            return classID;
    }
    return -1;
}

void DestroyObjectFromScripting(PPtr<Object> reference, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = FindOrLoad(reference.GetInstanceID());
    if (object == nullptr)
        return;
    // The destruction itself comes later, so behaviours are switched off now to keep them from
    // running in between. With a positive delay they stay enabled for the time being.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(kBehaviourClassID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        if (object->IsDerivedFrom(kGameObjectClassID))
        {
            Vezod::GameObject& gameObject = static_cast<Vezod::GameObject&>(*object);
            DisableBehavioursOf(gameObject);
            if (Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform()))
            {
                // Goes one level down only; the children of these children are not touched here.
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    if (Vezod::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehavioursOf(*child);
                }
            }
        }
    }
    DestroyObjectDelayed(object, delay);
}

// Makes no play mode test of its own, unlike DestroyObjectFromScripting, whose error text sends
// edit mode callers here.
void DestroyObjectFromScriptingImmediate(Object* object)
{
    // Inside a pass that reads its objects after calling scripts, the
    // destruction waits for the pass's end.
    if (IsImmediateDestructionDeferred())
        return DeferImmediateDestroy(object);
    DestroyObjectHighLevel(object, false);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object != nullptr)
        UnloadObject(object);
}

MonoObject* CreateScriptableObject(const std::string& className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    Object* found = manager != nullptr ? manager->GetScriptManager().FindRuntimeScript(className) : nullptr;
    // The lookup answers a plain Object, so its class is tested before the cast. No manager, no
    // such script and a wrong class all end in the same error.
    MonoScript* script = found != nullptr && found->IsDerivedFrom(kMonoScriptClassID) ? static_cast<MonoScript*>(found) : nullptr;
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", className.c_str()).c_str());
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className.c_str()).c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", className.c_str()).c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    // Null stands for the managed instance, as none exists yet; CreateEngineScriptableObject
    // passes its own at this place.
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    behaviour->ResetAndApplyDefaultReferencesOnNewMonoBehaviour();
    return behaviour->GetInstance();
}

MonoObject* CreateScriptableObjectWithType(MonoObject* systemType)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemType);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetClass(klass, nullptr);
    behaviour->ResetAndApplyDefaultReferencesOnNewMonoBehaviour();
    return behaviour->GetInstance();
}

void CreateEngineScriptableObject(MonoObject* instance)
{
    // A nonzero instance ID means the object is already bound to a native one, and binding it
    // again would give it a second.
    if (instance == nullptr || GetInstanceIDFromScriptingWrapper(instance) != 0)
        return;
    MonoClass* klass = scripting_object_get_class(instance);
    const char* nameSpace = scripting_class_get_namespace(klass);
    const char* name = scripting_class_get_name(klass);
    bool hasNameSpace = nameSpace != nullptr && nameSpace[0] != '\0';
    // For a class Item in the namespace Game the text begins "Game.Item must be instantiated" and
    // ends "instead of new Item."; without a namespace the dot is dropped too.
    DebugStringToFile(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                             hasNameSpace ? nameSpace : "", hasNameSpace ? "." : "", name, name)
                          .c_str(),
                      0, __FILE__, __LINE__, kWarning);
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return;
    // The object made with "new" is handed in, so the native behaviour takes it as its instance.
    // The warning above does not stop the binding.
    behaviour->SetClass(klass, instance);
    behaviour->ResetAndApplyDefaultReferencesOnNewMonoBehaviour();
}

MonoArray* FindObjectsOfType(MonoObject* systemType, FindMode mode)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = GetClassIDFromScriptingClass(klass);
    if (classID < 0 || classID >= Object::ms_MaxClassID)
    {
        ErrorString((std::string("FindAllObjectsOfType: The type has to be derived from VezodEngine.Object. Type is ") +
                     scripting_class_get_name(klass) + ".")
                        .c_str());
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Collects by engine class, which can be far wider than the type asked for: any script type
    // gives the ID shared by all script behaviours and scriptable objects. The subclass test at
    // the end of the loop narrows it.
    Object::FindObjectsOfType(classID, objects, true);
    // Managed objects made while collecting are kept alive by the conservative
    // scan of this thread's stack only while they sit in stack memory; the
    // wrappers are also held by their objects' handles, so a heap buffer is safe.
    std::vector<MonoObject*> wrappers;
    // The number of objects is the upper limit for the wrappers, so the buffer does not move while
    // it is filled.
    wrappers.reserve(objects.size());
    for (Object* object : objects)
    {
        if (mode != kFindAnything && (object->GetHideFlags() & kHiddenHideFlag) != 0)
            continue;
        if (mode == kFindActiveSceneObjects)
        {
            if (object->IsPersistent())
                continue;
            if (object->IsDerivedFrom(kGameObjectClassID))
            {
                if (!static_cast<Vezod::GameObject*>(object)->IsActive())
                    continue;
            }
            else if (object->IsDerivedFrom(kComponentClassID))
            {
                // A scriptable object has the class ID of a component but needs no game object, so
                // the owner test below would wrongly drop it.
                bool scriptable = object->GetClassID() == kMonoBehaviourClassID &&
                                  static_cast<MonoBehaviour*>(object)->GetScriptType() == kScriptTypeScriptableObjectDerived;
                Vezod::GameObject* owner = static_cast<Vezod::Component*>(object)->GetGameObjectPtr();
                if (!scriptable && (owner == nullptr || !owner->IsActive()))
                    continue;
            }
        }
        // Asked for only after the filters, so objects that are skipped do not get a wrapper made
        // for them.
        MonoObject* wrapper = ScriptingWrapperFor(object);
        if (wrapper != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    return CreateScriptingArrayFromScriptingObjects(wrappers.data(), static_cast<int>(wrappers.size()), klass);
}
}  // namespace Scripting

// The type test goes by engine class ID, so derived engine classes pass as well.
template<>
Behaviour* dynamic_pptr_cast<Behaviour*>(PPtr<Object> reference)
{
    Object* object = FindOrLoad(reference.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(kBehaviourClassID) ? static_cast<Behaviour*>(object) : nullptr;
}

template<>
Vezod::GameObject* dynamic_pptr_cast<Vezod::GameObject*>(PPtr<Object> reference)
{
    Object* object = FindOrLoad(reference.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(kGameObjectClassID) ? static_cast<Vezod::GameObject*>(object) : nullptr;
}

MonoThread* AttachScriptingThread(MonoDomain* domain)
{
    AutoLock lock(AttachedThreadsMutex());
    pthread_t self = pthread_self();
    AttachedThread* free = nullptr;
    for (AttachedThread& slot : s_AttachedThreads)
    {
        // The count is tested first because a released slot still holds the handle of its former
        // thread.
        if (slot.count > 0 && pthread_equal(slot.thread, self))
        {
            ++slot.count;
            return slot.managedThread;
        }
        // Only remembered, not taken at once: the thread's own slot may come later. With slot 0
        // free and slot 2 its own, stopping at slot 0 would attach the thread twice.
        if (slot.count == 0 && free == nullptr)
            free = &slot;
    }
    if (free == nullptr)
    {
        ErrorString("A thread cannot be attached to the scripting runtime: all 4 slots are taken. It may not call managed code.");
        return nullptr;
    }
    free->thread = self;
    free->managedThread = scripting_thread_attach(domain);
    free->count = 1;
    return free->managedThread;
}

bool DetachScriptingThread(MonoThread*)
{
    AutoLock lock(AttachedThreadsMutex());
    pthread_t self = pthread_self();
    for (AttachedThread& slot : s_AttachedThreads)
    {
        if (slot.count == 0 || !pthread_equal(slot.thread, self))
            continue;
        // After two attaches the first detach only lowers the count to 1 and the thread stays
        // attached, yet true is answered. The second one detaches it from the runtime and frees
        // the slot.
        if (--slot.count == 0)
        {
            scripting_thread_detach(slot.managedThread);
            slot.managedThread = nullptr;
        }
        return true;
    }
    return false;
}
