// The root class of every engine object, its instance IDs and the class registry.
//
// Every object has a 32-bit instance ID: run-time objects get negative even IDs,
// objects with a file identity positive IDs from the persistent manager. One
// process-wide map finds a live object by its ID; persistent pointers (PPtr.h)
// hold only the ID and resolve through it. The map, and every creation and
// destruction that touches it, is guarded by one recursive lock
// (LockObjectCreation) because the loading thread reads the map too.
//
// A class derives from Object (usually through EditorExtension or NamedObject),
// puts VEZOD_DECLARE_OBJECT_CLASS(Name, Base) at the top of its body and, when it
// is serializable, VEZOD_DECLARE_OBJECT_SERIALIZE(); its .cpp then holds
// VEZOD_IMPLEMENT_OBJECT_CLASS(Name, flags) (ObjectClassImplementation.h),
// VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Name) (ObjectSerializeImplementation.h), a
// RegisterClass_Name() function and, for a class of the engine core, the
// CoreClassRegistration that links it into RegisterAllClasses()
// (ClassRegistration.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ObjectDefines.h"

// The transfer kinds (Runtime/Serialization). Object only names them in its
// virtual redirects, so a forward declaration is enough here.
template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class RemapPPtrTransfer;
class ProxyTransfer;
class SafeBinaryRead;

typedef struct _MonoObject MonoObject;

class Object;
class InstanceIdToObjectPtrHashMap;

// One entry of an object's event list; entries come from the event manager's pool.
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventType);
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};

// The flags a class is registered with.
enum ObjectClassFlags
{
    kObjectClassFlagsNone = 0,
    kObjectClassAbstract = 1,
    kObjectClassSealed = 2
};

class Object
{
public:
    typedef Object* FactoryFunction(MemLabelId label, ObjectCreationMode mode);

    // The run-time type record of one registered class.
    struct RTTI
    {
        RTTI* base;                 // null for Object and for a class whose base is not registered
        FactoryFunction* factory;   // null for Object and for a class that cannot be made yet
        int classID;
        const char* className;      // not copied
        int size;
        bool isAbstract;
        bool isSealed;
        bool isDeprecated;
    };

    // Packed word layout.
    static constexpr uint32_t kMemLabelBits = 12;
    static constexpr uint32_t kMemLabelMask = (1u << kMemLabelBits) - 1;
    static constexpr uint32_t kTemporaryFlagsShift = 12;
    static constexpr uint32_t kTemporaryFlagsMask = 3u << kTemporaryFlagsShift;
    static constexpr uint32_t kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kClassIDShift = 21;
    static constexpr uint32_t kClassIDMask = 0x7FFu << kClassIDShift;

    static constexpr ClassIDType kClassID = kObjectClassID;
    static ClassIDType GetClassIDStatic() { return kObjectClassID; }
    static const char* GetClassStringStatic() { return "Object"; }

    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Destructors may run on the batch-delete thread: they do only thread-safe work.
    virtual ~Object();
    // Work of the removal that needs the main thread.
    virtual void MainThreadCleanup();
    virtual void AwakeFromLoad(AwakeFromLoadMode mode);
    virtual void AwakeFromLoadThreaded();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void SmartReset();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool ShouldIgnoreInGarbageDependencyTracking();
    // Stores the low 6 bits.
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const;
    virtual int GetClassIDVirtualInternal() const;
    virtual void UnloadFromGfxDevice();
    virtual void SetCachedScriptingObject(MonoObject* object);
    virtual bool GetNeedsPerObjectTypeTree() const;
    // One redirect per transfer kind, in this order; a serializable class overrides
    // them to run its templated Transfer. Object's run nothing.
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer);

    // Object serializes no fields.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    int GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager and the loaders: sets the ID without touching the map.
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // The class ID cached when the object was given its instance ID.
    ClassIDType GetClassID() const { return static_cast<ClassIDType>((m_Bits & kClassIDMask) >> kClassIDShift); }
    const char* GetClassName() const;
    bool IsDerivedFrom(int baseClassID) const { return IsDerivedFromClassID(GetClassID(), baseClassID); }
    template<class T>
    bool Is() const { return IsDerivedFrom(T::GetClassIDStatic()); }

    MemLabelId GetMemoryLabel() const { return MemLabelId(m_Bits & kMemLabelMask); }
    int GetHideFlags() const { return static_cast<int>((m_Bits & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // Two scratch bits (0 to 3) an algorithm may use while it runs.
    int GetTemporaryFlags() const { return static_cast<int>((m_Bits & kTemporaryFlagsMask) >> kTemporaryFlagsShift); }
    void SetTemporaryFlags(int flags);
    uint32_t GetPackedBits() const { return m_Bits; }

    // Managed wrapper.
    MonoObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingHandle() const { return m_MonoObjectHandle; }
    void SetupWeakHandle();
    bool RevertWeakHandle();

    // Event list.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventType);
    bool HasEventList() const { return m_EventIndex != nullptr; }

    // Instance IDs and the map.
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    static void InsertObjectInMap(Object* object);
    static void DoneLoadingManagers();
    // The object of the ID when it is in memory; no lock, no loading.
    static Object* IDToPointer(int instanceID);
    // Moves on whenever an entry of the map goes or names another object, the
    // only changes that alter what IDToPointer answers for an ID it answered
    // before: a caller that checked its objects at one count need not look
    // them up again while it stands.
    static uint32_t GetInstanceIDMapReplacementCount() { return ms_IDMapReplacements; }
    // Sets to 0 every ID of the array whose object is in memory.
    static void CheckInstanceIDsLoaded(int* instanceIDs, int count);
    static void CalculateCachedClassID(Object* object);
    static void RegisterDestroyedCallback(void (*callback)(int instanceID));
    static size_t GetLoadedObjectCount();
    // The instance-ID map's own life (BaseObjectManager makes it with the registry).
    static void StaticInitialize();
    static void StaticDestroy();

    // Class registry.
    static void RegisterClass(int classID, int baseClassID, const char* name, int size,
                              FactoryFunction* factory, bool isAbstract, bool isSealed);
    // Registers class 0 "Object", the root of every base chain.
    static void RegisterClass();
    static void MarkDeprecated(int classID);
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CleanupAllClasses();

    static RTTI* ClassIDToRTTI(int classID);
    static const char* ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassIDCaseInsensitive(const char* name);
    static int GetSuperClassID(int classID);
    static bool IsClassIDSealed(int classID);
    static bool IsClassIDDeprecated(int classID);
    static bool IsClassIDRegistered(int classID);
    // True for a registered class that is neither abstract nor missing its factory.
    static bool IsClassIDProducible(int classID);
    static void FindAllDerivedClasses(int classID, dynamic_array<int>& result, bool onlyNonAbstract);
    // One bit test; false before InitializeAllClasses and for IDs outside the table.
    static bool IsDerivedFromClassID(int classID, int baseClassID)
    {
        if (ms_IsDerivedFromBitMap == nullptr || static_cast<uint32_t>(classID) >= static_cast<uint32_t>(ms_MaxClassID) ||
            static_cast<uint32_t>(baseClassID) >= static_cast<uint32_t>(ms_MaxClassID))
            return false;
        uint32_t bit = static_cast<uint32_t>(classID) * static_cast<uint32_t>(ms_MaxClassID) + static_cast<uint32_t>(baseClassID);
        return (ms_IsDerivedFromBitMap[bit >> 5] >> (bit & 31)) & 1u;
    }

    // Searches over the loaded objects (main thread, no lock).
    static void FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sorted = false);
    static void FindInstanceIDsOfType(int classID, dynamic_array<int>& result, bool sorted = false);
    static bool FindAnyObjectOfType(int classID);
    // The class IDs end with -1.
    static void FindObjectsOfTypes(dynamic_array<Object*>& result, int classID, ...);

    static Object* Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode);

    // The instance-ID map (InstanceIDMap.h); null outside the runtime's life.
    static InstanceIdToObjectPtrHashMap* ms_IDToPointer;
    static uint32_t ms_IDMapReplacements;
    static const uint32_t* ms_IsDerivedFromBitMap;
    static int ms_MaxClassID;

protected:
    // Thread-safe part of destruction, called by each class's destructor.
    void ThreadedCleanup() {}

private:
    friend void delete_object_internal_step1(Object* object);
    friend class ObjectInternals;

    int m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventIndex;
    uint32_t m_MonoObjectHandle;
    MonoObject* m_CachedScriptingObject;
};

// Creates and frees the class registry's containers and the instance-ID map, as
// one ordered static initialise and cleanup pair.
class BaseObjectManager
{
public:
    static void StaticInitialize();
    static void StaticDestroy();
};

// Creation lock.
void LockObjectCreation();
void UnlockObjectCreation();

class AutoLockObjectCreation
{
public:
    AutoLockObjectCreation() { LockObjectCreation(); }
    ~AutoLockObjectCreation() { UnlockObjectCreation(); }
    AutoLockObjectCreation(const AutoLockObjectCreation&) = delete;
    AutoLockObjectCreation& operator=(const AutoLockObjectCreation&) = delete;
};

// Lookup and dereference.
// The dereference of every persistent pointer: null for 0, the object in memory,
// else a load from file for a positive ID.
Object* InstanceIDToObject(int instanceID);
Object* ReadObjectFromPersistentManager(int instanceID);
Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded);
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded);
bool IsObjectAvailable(int instanceID);
struct LocalSerializedObjectIdentifier;
void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier);
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID);

// Removal and deletion. Step 1 runs on the main thread; step 2 (destructor and
// free under the object's own label) may run on the batch-delete thread.
void delete_object_internal_step1(Object* object);
void delete_object_internal_step2(Object* object);
void delete_object_internal(Object* object);
void UnloadObject(Object* object);
void DestroySingleObject(Object* object);
void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID);
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// Class declaration helpers. VEZOD_DECLARE_OBJECT_CLASS leaves the access public.
#define VEZOD_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                   \
public:                                                                                  \
    typedef BaseName Super;                                                              \
    static constexpr ClassIDType kClassID = k##ClassName##ClassID;                       \
    static ClassIDType GetClassIDStatic() { return kClassID; }                           \
    static const char* GetClassStringStatic() { return #ClassName; }                     \
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);                   \
    static void RegisterClass();                                                         \
    int GetClassIDVirtualInternal() const override { return kClassID; }

// The redirects of the transfer kinds and the class's templated Transfer.
#define VEZOD_DECLARE_OBJECT_SERIALIZE()                                                  \
public:                                                                                  \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;         \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;          \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;           \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;          \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                  \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                     \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                      \
    template<class TransferFunction>                                                     \
    void Transfer(TransferFunction& transfer);

