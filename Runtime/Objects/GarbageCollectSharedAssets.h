// The unused-asset collection: frees every loaded object that nothing in use can
// reach any more (textures, meshes, materials left behind by unloaded scenes or
// dropped references).
//
// A mark and sweep over every object of the instance-ID map. Roots come from the
// objects' kinds and flags (scene components, objects flagged to survive) and
// from the manager context; references are followed with fast paths for the
// common classes and otherwise through each object's reference-remapping
// transfer. On request the scripts' managed heap is walked as well, through the
// scripting host. What stays unmarked is deleted through the batch delete.
//
// Main thread only; one run is synchronous and frees everything it allocated.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class RemapPPtrTransfer;
class GenericSlowGarbageCollector;
class GarbageCollectorIndexMap;
typedef struct _MonoObject MonoObject;

// One candidate of a run: the object and its flags word.
struct GarbageCollectorEntry
{
    // Bits 0-28 hold the class ID.
    static constexpr uint32_t kClassIDMask = (1u << 29) - 1;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    // A copy of the object's persistent bit.
    static constexpr uint32_t kPersistentBit = 1u << 30;
    // A copy of hide flag 32: the object survives every collection.
    static constexpr uint32_t kDontUnloadBit = 1u << 31;

    Object* object;
    uint32_t flags;

    int GetClassID() const { return static_cast<int>(flags & kClassIDMask); }
    bool IsMarked() const { return (flags & kMarkedBit) != 0; }
    bool IsPersistent() const { return (flags & kPersistentBit) != 0; }
};

struct GarbageCollectorState
{
    GarbageCollectorState();
    ~GarbageCollectorState();
    GarbageCollectorState(const GarbageCollectorState&) = delete;
    GarbageCollectorState& operator=(const GarbageCollectorState&) = delete;

    dynamic_array<GarbageCollectorEntry> entries;
    // Entry indices waiting to be traversed, taken last first.
    dynamic_array<int> roots;
    std::atomic<int> nextRoot;
    // Instance ID to entry index of the entries unmarked when it was built; null
    // until then.
    GarbageCollectorIndexMap* indexMap;
    size_t objectCountAtStart;
    bool useManagedLiveness;
};

// What one marking thread carries (this player marks on the main thread only).
class GarbageCollectorThreadState
{
public:
    explicit GarbageCollectorThreadState(GarbageCollectorState& state);
    ~GarbageCollectorThreadState();
    GarbageCollectorThreadState(const GarbageCollectorThreadState&) = delete;
    GarbageCollectorThreadState& operator=(const GarbageCollectorThreadState&) = delete;

    GarbageCollectorState& state;
    // The scripting host's handle of the managed walk; null without one.
    void* livenessHandle;
    dynamic_array<int> stack;
    int rootsTaken;
    uint64_t markingTime;
    // Flags 0x2002000, no write-back; its functor marks every ID it is shown.
    RemapPPtrTransfer& transfer;

private:
    GenericSlowGarbageCollector* m_Collector;
    RemapPPtrTransfer* m_Transfer;
};

// What the collection asks of the scripting host. Until a host is installed,
// every object that scripts may reach is kept: an object with a managed wrapper
// counts as a root, and script behaviours are followed through their
// serialized references instead of the managed heap.
class IGarbageCollectorScriptingHost
{
public:
    virtual ~IGarbageCollectorScriptingHost() {}

    // Starts the managed walk; the host reports the reachable engine objects it
    // finds through RegisterFilteredObjectCallback with the thread state.
    virtual void* LivenessBegin(int capacity, GarbageCollectorThreadState& threadState) = 0;
    virtual void LivenessFromStatics(void* handle) = 0;
    // A script behaviour's managed side: its script, its managed instance and the
    // managed objects of its running coroutines.
    virtual void MarkScriptBehaviourDependencies(void* handle, Object& behaviour, GarbageCollectorThreadState& threadState) = 0;
    virtual void LivenessEnd(void* handle) = 0;
    virtual int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper) = 0;
    // Called before an unreachable script object is deleted.
    virtual void WillUnloadScriptableObject(Object& behaviour) = 0;
};

IGarbageCollectorScriptingHost* GetGarbageCollectorScriptingHost();
// Null uninstalls.
void SetGarbageCollectorScriptingHost(IGarbageCollectorScriptingHost* host);

// The whole run.
void GarbageCollectSharedAssets(bool useManagedLiveness);

// Marks the entry of an ID and queues it for traversal (on the state's roots or
// the thread's stack) unless its class is never followed. ID 0, IDs that are no
// candidate and entries already marked are ignored.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state);
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& threadState);
void MarkObjectAsRoot(const Object* object, GarbageCollectorThreadState& threadState);
// The managed walk's report of reachable engine objects.
void RegisterFilteredObjectCallback(MonoObject** objects, int count, GarbageCollectorThreadState& threadState);
// Follows the references of one marked entry.
void MarkDependencies(GarbageCollectorThreadState& threadState, int entryIndex);

// A class's own marking of what its objects reference, quicker than running
// their remapping transfer (names, strings and values are skipped). It is found
// by the exact class ID: derived classes keep the generic path unless they
// register too. `persistent` is the entry's copy of the object's persistent bit.
// Classes register as they are initialised; null takes the function away.
typedef void GarbageCollectorMarkFunction(Object& object, bool persistent, GarbageCollectorThreadState& threadState);
void SetGarbageCollectorMarkFunction(int classID, GarbageCollectorMarkFunction* mark);

// Classes whose objects are kept when marked but whose references are never
// followed (they hold none that matter); exact class IDs.
bool IsGarbageCollectorLeafClass(int classID);
