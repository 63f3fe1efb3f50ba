/*
 * Hands out instance IDs, keeps the map from ID to live object, and takes objects apart again. A
 * new object gets its ID, then its cached class ID, then its map entry. InstanceIDToObject tries
 * the map first and turns to the persistent manager only for a positive ID that is not there.
 * Deletion has two steps: the first detaches the object from its events, the map and its managed
 * wrapper, the second destroys and frees it. The NoLock and step functions take no lock
 * themselves, so their callers must hold the creation lock. Where a function here needs both, it
 * calls the persistent manager before or after holding that lock, not during.
 */
#include "Runtime/Objects/Object.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistryInternal.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

// Guards the instance-ID map and every creation and destruction that touches it:
// the loading thread and workers read the map under it.
static Mutex gCreateObjectMutex;
// The last run-time instance ID handed out; only decreases, so IDs are never reused.
static int gLowestInstanceID = -10;
// A single slot: registering a second callback replaces the first, and null turns the notification
// off.
static void (*gDestroyedCallback)(int instanceID) = nullptr;
static bool gDisableImmediateDestruction = false;

InstanceIdToObjectPtrHashMap* Object::ms_IDToPointer = nullptr;
uint32_t Object::ms_IDMapReplacements = 0;

static void BaseObjectManagerInitialize(void*)
{
    BaseObjectManager::StaticInitialize();
}

static void BaseObjectManagerDestroy(void*)
{
    BaseObjectManager::StaticDestroy();
}

static RegisterRuntimeInitializeAndCleanup s_BaseObjectManagerCallbacks(BaseObjectManagerInitialize, BaseObjectManagerDestroy);

void BaseObjectManager::StaticInitialize()
{
    // The registry containers come before the map, and StaticDestroy goes in the reverse order.
    CreateClassRegistryContainers();
    Object::StaticInitialize();
}

void BaseObjectManager::StaticDestroy()
{
    Object::StaticDestroy();
    DestroyClassRegistryContainers();
}

void Object::StaticInitialize()
{
    // A repeated call keeps the existing map with its entries.
    if (ms_IDToPointer == nullptr)
        ms_IDToPointer = VEZOD_NEW(InstanceIdToObjectPtrHashMap, kMemBaseObject)();
}

void Object::StaticDestroy()
{
    VEZOD_DELETE(ms_IDToPointer, kMemBaseObject);
    // Losing the whole map counts as a removal, so a caller that cached looked-up objects sees a
    // new count and looks them up again.
    ++ms_IDMapReplacements;
}

InstanceIdToObjectPtrHashMap* GetInstanceIDMap()
{
    return Object::ms_IDToPointer;
}

void LockObjectCreation()
{
    gCreateObjectMutex.Lock();
}

void UnlockObjectCreation()
{
    gCreateObjectMutex.Unlock();
}

// ---------------------------------------------------------------------------
// The object itself

Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0)
    , m_Bits(label.identifier & kMemLabelMask)
    , m_EventIndex(nullptr)
    , m_MonoObjectHandle(0)
    , m_CachedScriptingObject(nullptr)
{
}

Object::~Object()
{
}

// The base versions of the hooks do nothing or return a neutral value, so a class overrides only
// those it needs.
void Object::MainThreadCleanup() {}
void Object::AwakeFromLoad(AwakeFromLoadMode) {}
void Object::AwakeFromLoadThreaded() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::SmartReset() {}
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
bool Object::ShouldIgnoreInGarbageDependencyTracking() { return false; }
size_t Object::GetRuntimeMemorySize() const { return 0; }
int Object::GetClassIDVirtualInternal() const { return kObjectClassID; }
void Object::UnloadFromGfxDevice() {}
bool Object::GetNeedsPerObjectTypeTree() const { return false; }

void Object::VirtualRedirectTransfer(StreamedBinaryWrite<false>&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<false>&) {}
void Object::VirtualRedirectTransfer(RemapPPtrTransfer&) {}
void Object::VirtualRedirectTransfer(ProxyTransfer&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<true>&) {}
void Object::VirtualRedirectTransfer(SafeBinaryRead&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}

void Object::SetHideFlags(int flags)
{
    // The mask keeps the flags inside bits 14 to 19. A value of 64 shifted by 14 would land on bit
    // 20, the persistent bit; masked, it stores 0.
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetTemporaryFlags(int flags)
{
    // Only two bits are kept: 5 shifts to 0x5000, the mask 0x3000 leaves 0x1000, and
    // GetTemporaryFlags then returns 1.
    m_Bits = (m_Bits & ~kTemporaryFlagsMask) | ((static_cast<uint32_t>(flags) << kTemporaryFlagsShift) & kTemporaryFlagsMask);
}

const char* Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

void Object::CalculateCachedClassID(Object* object)
{
    // The virtual call must come after construction has finished, because inside a base
    // constructor it would answer for the base class. Until this runs the class bits are 0 and
    // GetClassID returns 0. The field has 11 bits, so class IDs up to 2047 fit; 114 is stored as
    // 0x0E400000.
    uint32_t classID = static_cast<uint32_t>(object->GetClassIDVirtualInternal());
    object->m_Bits = (object->m_Bits & ~kClassIDMask) | ((classID << kClassIDShift) & kClassIDMask);
}

// ---------------------------------------------------------------------------
// Instance IDs and the map

void Object::InsertObjectInMap(Object* object)
{
    if (ms_IDToPointer == nullptr)
        return;
    int instanceID = object->m_InstanceID;
    // 0 names no object, and the table keeps -1 and -2 for its own bookkeeping:
    // entering either would corrupt every later lookup.
    if (instanceID == 0 || InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
    {
        // The object lives on with its ID, but IDToPointer does not find it.
        ErrorString(Format("Object of class %d has instance ID %d, which cannot be entered in the instance ID map", object->GetClassID(), instanceID).c_str());
        return;
    }
    // Indexing creates a null entry for a new ID, which does not count as a replacement. If object
    // A is entered under 8 and B later under 8 too, the second call raises the count and A can no
    // longer be found by its ID. Entering A twice changes nothing.
    Object*& entry = (*ms_IDToPointer)[instanceID];
    if (entry != nullptr && entry != object)
        ++ms_IDMapReplacements;
    entry = object;
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // Steps of two from -10 give -12, -14 and so on, which stay even and clear of the reserved
    // keys -1 and -2. The shared counter is not atomic, so the creation lock must be held here.
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    // The class ID is cached before the insertion because the error message there reads it.
    CalculateCachedClassID(object);
    InsertObjectInMap(object);
    return object;
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    AutoLockObjectCreation lock;
    return AllocateAndAssignInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    // For objects whose ID was already set with SetInstanceID; this one assigns none.
    CalculateCachedClassID(object);
    InsertObjectInMap(object);
}

void Object::RegisterInstanceID(Object* object)
{
    AutoLockObjectCreation lock;
    RegisterInstanceIDNoLock(object);
}

void Object::DoneLoadingManagers()
{
    // Leaves the IDs above -10000 to objects created before this call: with the counter at -240
    // the next object gets -10002. A counter already at -10000 or below stays, since raising it
    // would hand out used IDs again.
    if (gLowestInstanceID >= -9999)
        gLowestInstanceID = -10000;
}

Object* Object::IDToPointer(int instanceID)
{
    // The reserved keys are refused here as well, because the table uses them for itself. Another
    // thread that calls this must hold the creation lock.
    if (ms_IDToPointer == nullptr || instanceID == 0 || InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
        return nullptr;
    InstanceIdToObjectPtrHashMap::const_iterator found = ms_IDToPointer->find(instanceID);
    return found != ms_IDToPointer->end() ? found->second : nullptr;
}

void Object::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    if (instanceIDs == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // What stays non-zero is still to be loaded: with only 5 in memory, {5, 8} becomes {0, 8}.
        // The array keeps its length and order.
        if (IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void Object::RegisterDestroyedCallback(void (*callback)(int instanceID))
{
    gDestroyedCallback = callback;
}

size_t Object::GetLoadedObjectCount()
{
    return ms_IDToPointer != nullptr ? ms_IDToPointer->size() : 0;
}

// ---------------------------------------------------------------------------
// Lookup and dereference

Object* InstanceIDToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    // Run-time objects have no file to come back from.
    if (instanceID < 0)
        return nullptr;
    return ReadObjectFromPersistentManager(instanceID);
}

Object* ReadObjectFromPersistentManager(int instanceID)
{
    // Goes straight to the manager without looking in the map; 0 and run-time IDs have no file and
    // give null.
    if (instanceID <= 0)
        return nullptr;
    IPersistentManager* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->ReadObject(instanceID, kAwakeFromLoadInvalid) : nullptr;
}

Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded)
{
    // Off the loading thread this is a complete lookup that may read the file; only the threaded
    // path asks for a preallocated object.
    if (!threaded)
        return InstanceIDToObject(instanceID);
    IPersistentManager* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->PreallocateObjectThreaded(instanceID) : nullptr;
}

Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToObject(instanceID);
    Object* object;
    {
        // The inner block ends the lock right after the lookup, so the lock does not protect the
        // returned object afterwards.
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object != nullptr)
        return object;
    // Asked after the creation lock is released: the persistent manager takes its
    // integration lock, which ranks before the creation lock.
    IPersistentManager* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->GetPartiallyLoadedObject(instanceID) : nullptr;
}

bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    IPersistentManager* manager = GetPersistentManagerInterface();
    return manager != nullptr && manager->IsObjectAvailable(instanceID);
}

void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (manager != nullptr)
    {
        manager->InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
        return;
    }
    // Without a manager both fields become 0, so the caller never reads an unset identifier.
    identifier.localSerializedFileIndex = 0;
    identifier.localIdentifierInFile = 0;
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (manager != nullptr)
        manager->LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    else
        instanceID = 0;
}

// ---------------------------------------------------------------------------
// Removal and deletion

void delete_object_internal_step1(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        // Listeners run first, while the object still has its ID, its map entry and its wrapper.
        // The list goes back to the event manager afterwards.
        object->InvokeEvent(kWillDestroyEvent);
        GetEventManager().RemoveEvent(object->m_EventIndex);
        object->m_EventIndex = nullptr;
    }

    int instanceID = object->m_InstanceID;
    if (Object::ms_IDToPointer != nullptr && instanceID != 0 && !InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
    {
        Object::ms_IDToPointer->erase(instanceID);
        // Raised even when the map held no such entry; an extra step only costs callers a fresh
        // lookup.
        ++Object::ms_IDMapReplacements;
    }
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(instanceID);

    // Runs before step 2 because the destructor may be on another thread. The object is already
    // out of the map, but GetInstanceID still returns its old ID; it becomes 0 only after this
    // call.
    object->MainThreadCleanup();
    object->m_InstanceID = 0;

    if (object->m_CachedScriptingObject != nullptr)
    {
        // Managed code may keep the wrapper longer than the object lives, so its ID is zeroed and
        // its native pointer cleared. The ID goes first, because the next call drops the pointer
        // to the wrapper.
        Scripting::SetInstanceIDOnScriptingWrapper(object->m_CachedScriptingObject, 0);
        object->SetCachedScriptingObject(nullptr);
    }
}

void delete_object_internal_step2(Object* object)
{
    // The label is stored in the object's own packed bits, so it must be read before the
    // destructor runs.
    MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    VEZOD_FREE(label, object);
}

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    // Takes no lock, unlike UnloadObject and DestroySingleObject.
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    // Held through both steps, so event listeners, cleanup and the destructor run under it. The
    // lock is recursive, so they may create or delete objects on this thread, while other threads
    // wait.
    AutoLockObjectCreation lock;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        // The manager is called before the creation lock is taken, which keeps the lock order
        // described in InstanceIDToObjectPartiallyLoadedThreadSafe.
        IPersistentManager* manager = GetPersistentManagerInterface();
        if (manager != nullptr)
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    }
    AutoLockObjectCreation lock;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID)
{
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (manager != nullptr)
        manager->MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    AutoLockObjectCreation lock;
    // Looked up only now, under the lock and after the manager call. IDToPointer does not load, so
    // an object that is not in memory is not read just to be deleted.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void SetDisableImmediateDestruction(bool disable)
{
    // Only records the setting: the deletion functions here do not consult it, so a caller has to
    // ask GetDisableImmediateDestruction itself.
    gDisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestruction;
}

// ---------------------------------------------------------------------------
// Events

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    GetEventManager().AddEvent(m_EventIndex, callback, userData);
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    GetEventManager().RemoveEvent(m_EventIndex, callback, userData);
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    return GetEventManager().HasEvent(m_EventIndex, callback, userData);
}

void Object::InvokeEvent(int eventType)
{
    GetEventManager().InvokeEvent(m_EventIndex, this, eventType);
}

// ---------------------------------------------------------------------------
// Managed wrapper

void Object::SetCachedScriptingObject(MonoObject* object)
{
    if (object != nullptr)
    {
        // A handle left from an earlier wrapper (or a weak one) would keep its
        // target reachable for ever.
        if (m_MonoObjectHandle != 0)
            scripting_gchandle_free(m_MonoObjectHandle);
        // A strong handle: the wrapper cannot be collected while the native object holds it.
        m_MonoObjectHandle = scripting_gchandle_new(object);
        m_CachedScriptingObject = object;
        return;
    }
    if (m_CachedScriptingObject == nullptr)
        return;
    // The wrapper's native pointer is cleared while the handle still keeps the wrapper alive;
    // freeing the handle first would allow its collection.
    Scripting::SetCachedPtrOnScriptingWrapper(m_CachedScriptingObject, nullptr);
    scripting_gchandle_free(m_MonoObjectHandle);
    m_MonoObjectHandle = 0;
    m_CachedScriptingObject = nullptr;
}

void Object::SetupWeakHandle()
{
    // Without a handle there is nothing to weaken; without a wrapper the handle is
    // already the weak one.
    if (m_MonoObjectHandle == 0 || m_CachedScriptingObject == nullptr)
        return;
    // The weak handle is made while the strong one still holds the wrapper. It is stored last
    // because SetCachedScriptingObject(nullptr) frees the current handle and sets the field to 0.
    uint32_t weakHandle = scripting_gchandle_weak_new(m_CachedScriptingObject);
    SetCachedScriptingObject(nullptr);
    m_MonoObjectHandle = weakHandle;
}

bool Object::RevertWeakHandle()
{
    if (m_MonoObjectHandle == 0)
        return false;
    MonoObject* target = scripting_gchandle_get_target(m_MonoObjectHandle);
    scripting_gchandle_free(m_MonoObjectHandle);
    // Zeroed before SetCachedScriptingObject, which would otherwise free the same handle a second
    // time.
    m_MonoObjectHandle = 0;
    // The wrapper has been collected in the meantime; the object is left with neither handle nor
    // wrapper, and false tells the caller so.
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    return true;
}
