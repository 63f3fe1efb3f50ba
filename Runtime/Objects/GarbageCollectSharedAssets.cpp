#include "Runtime/Objects/GarbageCollectSharedAssets.h"

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transform.h"

// ---------------------------------------------------------------------------
// Containers

// Only the candidates still unmarked when it is built, so the many objects that
// are roots at once cost no slot.
class GarbageCollectorIndexMap
    : public google::dense_hash_map<int, int, InstanceIDHashFunctor, std::equal_to<int>,
                                    LabelAllocator<std::pair<const int, int>, kMemTempAllocId> >
{
public:
    explicit GarbageCollectorIndexMap(size_t expected) : dense_hash_map(expected)
    {
        set_empty_key(InstanceIdToObjectPtrHashMap::kEmptyKey);
        set_deleted_key(InstanceIdToObjectPtrHashMap::kDeletedKey);
    }
};

GarbageCollectorState::GarbageCollectorState()
    : entries(kMemTempAlloc), roots(kMemDynamicArray), nextRoot(0), indexMap(nullptr), objectCountAtStart(0),
      useManagedLiveness(false)
{
}

GarbageCollectorState::~GarbageCollectorState()
{
    VEZOD_DELETE(indexMap, kMemTempAlloc);
}

// The generic path: every reference the object's remapping transfer shows is
// marked; the answer leaves the reference as it was (the transfer does not write
// back anyway).
class GenericSlowGarbageCollector : public InstanceIDRemapFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& threadState) : m_ThreadState(threadState) {}
    int GenerateInstanceID(int instanceID, TransferMetaFlags) override
    {
        ProcessReference(instanceID);
        return instanceID;
    }
    void ProcessReference(int instanceID) { MarkInstanceIDAsRoot(instanceID, m_ThreadState); }

private:
    GarbageCollectorThreadState& m_ThreadState;
};

static constexpr TransferInstructionFlags kGarbageCollectorTransferFlags = static_cast<TransferInstructionFlags>(0x2002000);

GarbageCollectorThreadState::GarbageCollectorThreadState(GarbageCollectorState& inState)
    : state(inState), livenessHandle(nullptr), stack(kMemDynamicArray), rootsTaken(0), markingTime(0),
      transfer(*(m_Transfer = VEZOD_NEW(RemapPPtrTransfer, kMemTempAlloc)(kGarbageCollectorTransferFlags, false))),
      m_Collector(VEZOD_NEW(GenericSlowGarbageCollector, kMemTempAlloc)(*this))
{
    m_Transfer->SetGenerateIDFunctor(m_Collector);
}

GarbageCollectorThreadState::~GarbageCollectorThreadState()
{
    VEZOD_DELETE(m_Transfer, kMemTempAlloc);
    VEZOD_DELETE(m_Collector, kMemTempAlloc);
}

// ---------------------------------------------------------------------------
// Scripting host

VEZOD_INTERFACE_SLOT(IGarbageCollectorScriptingHost, s_ScriptingHost, GetGarbageCollectorScriptingHost, SetGarbageCollectorScriptingHost);

// ---------------------------------------------------------------------------
// Marking

bool IsGarbageCollectorLeafClass(int classID)
{
    switch (classID)
    {
        case kTextureClassID:
        case kTexture2DClassID:
        case kMeshClassID:
        case kTagManagerClassID:
        case kRenderTextureClassID:
        case kCubemapClassID:
        case kMonoScriptClassID:
        case kTexture3DClassID:
        case kAssetBundleClassID:
        case kResourceManagerClassID:
        case kNetworkManagerClassID:
        case kPreloadDataClassID:
        case kWebCamTextureClassID:
        case kSparseTextureClassID:
            return true;
        default:
            return false;
    }
}

// Marks the entry of the ID; answers the index when it must be traversed, else -1.
static int MarkEntry(int instanceID, GarbageCollectorState& state)
{
    if (instanceID == 0 || state.indexMap == nullptr || InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
        return -1;
    GarbageCollectorIndexMap::const_iterator found = state.indexMap->find(instanceID);
    if (found == state.indexMap->end())
        return -1;
    GarbageCollectorEntry& entry = state.entries[found->second];
    if (entry.IsMarked())
        return -1;
    entry.flags |= GarbageCollectorEntry::kMarkedBit;
    return IsGarbageCollectorLeafClass(entry.GetClassID()) ? -1 : found->second;
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state)
{
    int index = MarkEntry(instanceID, state);
    if (index >= 0)
        state.roots.push_back(index);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& threadState)
{
    int index = MarkEntry(instanceID, threadState.state);
    if (index >= 0)
        threadState.stack.push_back(index);
}

void MarkObjectAsRoot(const Object* object, GarbageCollectorThreadState& threadState)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), threadState);
}

void RegisterFilteredObjectCallback(MonoObject** objects, int count, GarbageCollectorThreadState& threadState)
{
    if (s_ScriptingHost == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        MarkInstanceIDAsRoot(s_ScriptingHost->GetInstanceIDFromScriptingWrapper(objects[i]), threadState);
}

static void MarkGameObjectComponents(const Vezod::GameObject& gameObject, GarbageCollectorThreadState& threadState)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        MarkObjectAsRoot(gameObject.GetComponentPtrAtIndex(i), threadState);
}

static void MarkComponentGameObject(const Vezod::Component& component, GarbageCollectorThreadState& threadState)
{
    MarkObjectAsRoot(component.GetGameObjectPtr(), threadState);
}

static void MarkTransformDependencies(const Transform& transform, bool persistent, GarbageCollectorThreadState& threadState)
{
    if (persistent)
        MarkComponentGameObject(transform, threadState);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        MarkObjectAsRoot(&transform.GetChild(i), threadState);
    MarkObjectAsRoot(transform.GetParent(), threadState);
}

static void MarkGeneric(Object& object, GarbageCollectorThreadState& threadState)
{
    object.VirtualRedirectTransfer(threadState.transfer);
}

namespace
{
GarbageCollectorMarkFunction* s_MarkFunctions[kLargestClassID] = {};
}

void SetGarbageCollectorMarkFunction(int classID, GarbageCollectorMarkFunction* mark)
{
    if (classID >= 0 && classID < kLargestClassID)
        s_MarkFunctions[classID] = mark;
}

void MarkDependencies(GarbageCollectorThreadState& threadState, int entryIndex)
{
    const GarbageCollectorEntry entry = threadState.state.entries[entryIndex];
    Object& object = *entry.object;
    const bool persistent = entry.IsPersistent();
    switch (entry.GetClassID())
    {
        case kGameObjectClassID:
            if (persistent)
                MarkGameObjectComponents(static_cast<Vezod::GameObject&>(object), threadState);
            return;
        case kTransformClassID:
            MarkTransformDependencies(static_cast<Transform&>(object), persistent, threadState);
            return;
        case kMonoBehaviourClassID:
            if (persistent)
                MarkComponentGameObject(static_cast<Vezod::Component&>(object), threadState);
            if (threadState.state.useManagedLiveness && s_ScriptingHost != nullptr)
            {
                s_ScriptingHost->MarkScriptBehaviourDependencies(threadState.livenessHandle, object, threadState);
                return;
            }
            MarkGeneric(object, threadState);
            return;
        default:
            // Classes with a marking of their own (materials; mesh renderers, mesh
            // filters and the box and mesh colliders once they register one); the
            // remapping transfer reaches the same references for the others.
            if (entry.GetClassID() < kLargestClassID && s_MarkFunctions[entry.GetClassID()] != nullptr)
            {
                s_MarkFunctions[entry.GetClassID()](object, persistent, threadState);
                return;
            }
            MarkGeneric(object, threadState);
            return;
    }
}

// ---------------------------------------------------------------------------
// The run

namespace
{
double ElapsedMilliseconds(uint64_t start, uint64_t end)
{
    return static_cast<double>(GetProfileTime(SubtractAbsoluteTimeClamp(end, start))) / 1e6;
}

uint32_t MakeEntryFlags(const Object& object)
{
    uint32_t flags = static_cast<uint32_t>(object.GetClassID()) & GarbageCollectorEntry::kClassIDMask;
    uint32_t bits = object.GetPackedBits();
    if (bits & Object::kPersistentBit)
        flags |= GarbageCollectorEntry::kPersistentBit;
    if (bits & (1u << 19))
        flags |= GarbageCollectorEntry::kDontUnloadBit;
    return flags;
}

void BuildEntries(GarbageCollectorState& state)
{
    InstanceIdToObjectPtrHashMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    state.entries.reserve(map->size());
    for (const auto& pair : *map)
    {
        if (pair.second != nullptr)
            state.entries.push_back(GarbageCollectorEntry{pair.second, MakeEntryFlags(*pair.second)});
    }
}

bool IsRemovedKind(const GarbageCollectorEntry& entry)
{
    int classID = entry.GetClassID();
    if (classID == kAssetBundleClassID)
        return true;
    return (classID == kGameObjectClassID || classID == kTransformClassID) && !entry.IsPersistent();
}

bool IsRootKind(const GarbageCollectorEntry& entry, bool useManagedLiveness)
{
    int classID = entry.GetClassID();
    if (!entry.IsPersistent() && Object::IsDerivedFromClassID(classID, kComponentClassID))
    {
        // A script object (a behaviour without a game object) lives like any asset.
        if (classID != kMonoBehaviourClassID || static_cast<Vezod::Component*>(entry.object)->IsAttached())
            return true;
    }
    if (entry.flags & GarbageCollectorEntry::kDontUnloadBit)
        return true;
    // Managed liveness without the scripting host's walk: whatever a script holds a
    // wrapper of may still be used by it, so it is kept.
    if (useManagedLiveness && s_ScriptingHost == nullptr)
        return entry.object->GetCachedScriptingObject() != nullptr || entry.object->GetScriptingHandle() != 0;
    return false;
}

void ClassifyEntries(GarbageCollectorState& state)
{
    dynamic_array<GarbageCollectorEntry>& entries = state.entries;
    for (size_t i = 0; i < entries.size();)
    {
        if (IsRemovedKind(entries[i]))
        {
            entries[i] = entries.back();
            entries.pop_back();
            continue;
        }
        if (IsRootKind(entries[i], state.useManagedLiveness))
        {
            entries[i].flags |= GarbageCollectorEntry::kMarkedBit;
            if (!IsGarbageCollectorLeafClass(entries[i].GetClassID()))
                state.roots.push_back(static_cast<int>(i));
        }
        ++i;
    }
}

void BuildIndexMap(GarbageCollectorState& state)
{
    state.indexMap = VEZOD_NEW(GarbageCollectorIndexMap, kMemTempAlloc)(state.entries.size() * 2);
    for (size_t i = 0; i < state.entries.size(); ++i)
    {
        if (!state.entries[i].IsMarked())
            state.indexMap->insert(std::make_pair(state.entries[i].object->GetInstanceID(), static_cast<int>(i)));
    }
}

void MarkManagers(GarbageCollectorState& state)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = GetManagerFromContext(slot);
        if (manager != nullptr)
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);
    }
}

void DrainStack(GarbageCollectorThreadState& threadState)
{
    while (!threadState.stack.empty())
    {
        int index = threadState.stack.back();
        threadState.stack.pop_back();
        MarkDependencies(threadState, index);
    }
}

void MarkFromRoots(GarbageCollectorThreadState& threadState)
{
    GarbageCollectorState& state = threadState.state;
    uint64_t start = GetAbsoluteTime();
    state.nextRoot.store(static_cast<int>(state.roots.size()));
    for (;;)
    {
        DrainStack(threadState);
        int root = state.nextRoot.fetch_sub(1) - 1;
        if (root < 0)
            break;
        ++threadState.rootsTaken;
        MarkDependencies(threadState, state.roots[root]);
    }
    threadState.markingTime = SubtractAbsoluteTimeClamp(GetAbsoluteTime(), start);
}

void BeginManagedLiveness(GarbageCollectorThreadState& threadState)
{
    if (!threadState.state.useManagedLiveness || s_ScriptingHost == nullptr)
        return;
    threadState.livenessHandle = s_ScriptingHost->LivenessBegin(static_cast<int>(threadState.state.entries.size()), threadState);
    GetMemoryManager().DisallowAllocationsOnThisThread();
    s_ScriptingHost->LivenessFromStatics(threadState.livenessHandle);
}

void EndManagedLiveness(GarbageCollectorThreadState& threadState)
{
    if (!threadState.state.useManagedLiveness || s_ScriptingHost == nullptr)
        return;
    GetMemoryManager().ReallowAllocationsOnThisThread();
    s_ScriptingHost->LivenessEnd(threadState.livenessHandle);
    threadState.livenessHandle = nullptr;
}

void DeleteUnmarked(GarbageCollectorState& state)
{
    dynamic_array<int> unused(kMemTempAlloc);
    dynamic_array<int> unusedScripts(kMemTempAlloc);
    for (const GarbageCollectorEntry& entry : state.entries)
    {
        if (entry.IsMarked())
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (entry.GetClassID() == kMonoBehaviourClassID)
            unusedScripts.push_back(entry.object->GetInstanceID());
    }
    // Script objects hear of their unloading first. A callback may destroy other
    // objects, so each is looked up by its ID again rather than trusted by pointer.
    if (s_ScriptingHost != nullptr)
    {
        for (int instanceID : unusedScripts)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                s_ScriptingHost->WillUnloadScriptableObject(*object);
        }
    }
    BatchDeleteObjectInternal(unused.data(), static_cast<int>(unused.size()));
}
}  // namespace

void GarbageCollectSharedAssets(bool useManagedLiveness)
{
    uint64_t start = GetAbsoluteTime();
    GarbageCollectorState state;
    state.objectCountAtStart = Object::GetLoadedObjectCount();
    state.useManagedLiveness = useManagedLiveness;

    BuildEntries(state);
    ClassifyEntries(state);
    uint64_t liveObjectsFound = GetAbsoluteTime();

    BuildIndexMap(state);
    uint64_t mappingBuilt = GetAbsoluteTime();

    // Every object is marked at most once, so the stack never holds more than
    // the entries; reserving it keeps marking free of allocations.
    GarbageCollectorThreadState threadState(state);
    threadState.stack.reserve(state.entries.size());
    MarkManagers(state);
    BeginManagedLiveness(threadState);
    MarkFromRoots(threadState);
    EndManagedLiveness(threadState);
    uint64_t marked = GetAbsoluteTime();

    if (Object::GetLoadedObjectCount() != state.objectCountAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    size_t countBeforeDelete = Object::GetLoadedObjectCount();
    DeleteUnmarked(state);
    uint64_t deleted = GetAbsoluteTime();
    size_t countNow = Object::GetLoadedObjectCount();
    // A script callback that loads objects must not turn the count negative.
    size_t unloaded = countBeforeDelete > countNow ? countBeforeDelete - countNow : 0;

    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   static_cast<int>(unloaded), static_cast<int>(countNow));
    printf_console("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                   ElapsedMilliseconds(start, deleted), ElapsedMilliseconds(start, liveObjectsFound),
                   ElapsedMilliseconds(liveObjectsFound, mappingBuilt), ElapsedMilliseconds(mappingBuilt, marked),
                   ElapsedMilliseconds(marked, deleted));
}
