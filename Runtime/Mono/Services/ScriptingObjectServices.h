// The object services the scripting API offers on engine objects: connecting
// and finding managed wrappers, managed class to engine class IDs, destroying
// and unloading objects, scriptable objects, finding all objects of a type,
// tracked references, type-tested casts of references and the table of
// non-main threads attached to the managed runtime.
//
// The wrapper's first two fields after the object header hold the engine
// object's instance ID and a cached pointer to it (Host/ScriptingObjectWrapper.h).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/PPtr.h"

class Behaviour;
class MonoBehaviour;
namespace Vezod
{
class GameObject;
class Component;
}

// The two words of every engine-object wrapper, written together.
struct VezodEngineObjectMemoryLayout
{
    int instanceID;
    Object* cachedPtr;
};

// A native object that managed code sees through a small managed object whose
// first field holds the native pointer; the native side keeps a strong handle.
struct TrackedReferenceBase
{
    uint32_t m_MonoObjectReference = 0;
};

namespace Scripting
{
enum FindMode
{
    // Every object except those with hide-flags value 4.
    kFindAssets = 0,
    // Not hidden (4), not persistent, and active.
    kFindActiveSceneObjects = 1,
    kFindAnything = 2
};

// Under the object-creation lock: an object without a wrapper gets this one
// (its two words written); an object that has one keeps it and that one is
// answered, the given wrapper left untouched.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const VezodEngineObjectMemoryLayout& data);
// Nothing on this platform.
void SetErrorOnScriptingWrapper(MonoObject* wrapper, MonoString* message);
inline MonoObject* ScriptingObjectNULL(MonoClass*) { return nullptr; }
inline MonoObject* ScriptingObjectNULL(MonoClass*, MonoString*) { return nullptr; }
// Null for 0; the wrapper of the object in memory, else of the object read
// through the persistent manager; null when neither exists.
MonoObject* GetScriptingWrapperForInstanceID(int instanceID);
MonoObject* GetComponentObjectToScriptingObject(Object* component, Vezod::GameObject* gameObject, int);
// A new array of the class holding the wrappers in order.
MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject* const* wrappers, int count, MonoClass* elementClass);
MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass);

// The engine class ID a managed class stands for: a game's script class gives
// 114, an engine class its own ID, a class that reuses an engine class's name is
// mapped through its bases; -1 for a class outside the engine's Object.
int GetClassIDFromScriptingClass(MonoClass* klass);

// Edit mode is refused; nothing for an object that is gone. A delay of 0 or
// less disables the behaviours on the object (and on its direct children's game
// objects) at once; the destruction itself runs through the delayed calls.
void DestroyObjectFromScripting(PPtr<Object> object, float delay);
void DestroyObjectFromScriptingImmediate(Object* object);
void UnloadAssetFromScripting(Object* object);

// The script instance of a new scriptable object, or null (logged).
MonoObject* CreateScriptableObject(const std::string& className);
MonoObject* CreateScriptableObjectWithType(MonoObject* systemType);
// Called by the managed constructor: binds an object made with "new".
void CreateEngineScriptableObject(MonoObject* instance);

// A new managed array of the type's class with the wrappers of every matching
// live object, in instance-ID order; null (logged) for a bad type. No limit on
// the number of objects.
MonoArray* FindObjectsOfType(MonoObject* systemType, FindMode mode);
}  // namespace Scripting

// Null for 0 or for an object of another class; may load from file.
template<class T>
T dynamic_pptr_cast(PPtr<Object> reference);
template<>
Behaviour* dynamic_pptr_cast<Behaviour*>(PPtr<Object> reference);
template<>
Vezod::GameObject* dynamic_pptr_cast<Vezod::GameObject*>(PPtr<Object> reference);

// Attaches the calling thread to the runtime through a table of 4 reference-
// counted slots; nested attaches count. A thread beyond the four gets a logged
// error and null, and must make no managed call (invocations from an unattached
// thread are refused). Job workers that call managed code attach through it.
MonoThread* AttachScriptingThread(MonoDomain* domain);
// The argument is not consulted: detaches the calling thread when its last
// attach is undone; false when it had no slot.
bool DetachScriptingThread(MonoThread* thread);

class ScopedScriptingThreadAttach
{
public:
    explicit ScopedScriptingThreadAttach(MonoDomain* domain) : m_Thread(AttachScriptingThread(domain)) {}
    ~ScopedScriptingThreadAttach()
    {
        if (m_Thread != nullptr)
            DetachScriptingThread(m_Thread);
    }
    ScopedScriptingThreadAttach(const ScopedScriptingThreadAttach&) = delete;
    ScopedScriptingThreadAttach& operator=(const ScopedScriptingThreadAttach&) = delete;
    bool IsAttached() const { return m_Thread != nullptr; }

private:
    MonoThread* m_Thread;
};
