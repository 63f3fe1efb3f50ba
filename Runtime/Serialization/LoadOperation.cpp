/*
 * Implements queued operations that load objects by instance ID or unload unused assets. A load
 * gathers its IDs first; Perform then reads the objects under the persistent manager's lock and
 * fills a time-sliced queue, IntegrateTimeSliced works that queue off in portions, and
 * IntegrateMainThread finishes and frees it. Unloading splits likewise: Perform drops file streams
 * and IntegrateMainThread collects the assets.
 */
#include "Runtime/Serialization/LoadOperation.h"

#include <unordered_set>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/ResourceManager.h"

namespace
{
// Objects read by a load reach at most this share of its progress; the rest
// belongs to the completion.
const float kLoadProgressScale = 0.9f;
}  // namespace

// Derived classes count too, so a 2D texture passes through the texture class. The progress
// callback below accepts fewer classes: it leaves out materials and sprites.
bool IsTimeslicableAsset(int classID)
{
    return Object::IsDerivedFromClassID(classID, kMaterialClassID) || Object::IsDerivedFromClassID(classID, kSpriteClassID) ||
           Object::IsDerivedFromClassID(classID, kAnimationClipClassID) || Object::IsDerivedFromClassID(classID, kTextureClassID) ||
           Object::IsDerivedFromClassID(classID, kMeshClassID);
}

// The untyped argument must be the queue that InitializeLoadProgress registered, because the cast
// is unchecked. Null objects are skipped.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object* object, void* timeSliceQueue)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(kAnimationClipClassID) || object->IsDerivedFrom(kTextureClassID) || object->IsDerivedFrom(kMeshClassID))
        static_cast<TimeSliceAwakeFromLoadQueue*>(timeSliceQueue)->Add(object->GetInstanceID());
}

// ---------------------------------------------------------------------------------
// LoadOperation

LoadOperation::LoadOperation()
    : m_InstanceIDs(kMemDynamicArray), m_TimeSliceQueue(VEZOD_NEW(TimeSliceAwakeFromLoadQueue, kMemSerialization)())
{
}

// Also covers operations that never reach IntegrateMainThread, such as the ones LoadResource
// finishes at once.
LoadOperation::~LoadOperation()
{
    FreeTimeSliceQueue();
}

void LoadOperation::FreeTimeSliceQueue()
{
    if (m_TimeSliceQueue != nullptr)
        VEZOD_DELETE(m_TimeSliceQueue, kMemSerialization);
}

// The progress keeps raw pointers to this operation's m_Progress and queue, so both must stay
// alive until the load that uses it has ended.
void LoadOperation::InitializeLoadProgress(LoadProgress& progress, int total)
{
    progress.progressIndicator = &m_Progress;
    progress.scale = kLoadProgressScale;
    progress.totalItems = static_cast<float>(total);
    progress.processedItems = 0.0f;
    progress.callbacks.push_back({&AddToTimeSliceAwakeFromLoadQueueProgressCallback, m_TimeSliceQueue});
}

void LoadOperation::Perform()
{
    if (ISubstanceSystem* substance = GetSubstanceSystemPtr())
        substance->IncrementLoadCounter();
    LoadProgress progress;
    InitializeLoadProgress(progress, static_cast<int>(m_InstanceIDs.size()));

    PersistentManager& manager = GetPersistentManager();
    // One hold of the lock spans the load and the extraction, so no other user of the lock gets in
    // between them.
    manager.Lock();
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), progress);
    manager.ExtractTimeSliceAwakeFromLoadQueue(*m_TimeSliceQueue);
    manager.Unlock();

    m_InstanceIDs.clear_dealloc();
    // Lifts progress past the 0.9 share of reading. It means the objects are read, not that they
    // are integrated.
    SetProgress(1.0f);
}

// False asks for another call. The procedural materials are looked at only after the queue reports
// it is finished, and without a substance system there is nothing more to wait for.
bool LoadOperation::IntegrateTimeSliced(int milliseconds)
{
    if (m_TimeSliceQueue != nullptr && !m_TimeSliceQueue->IntegrateTimeSliced(milliseconds))
        return false;
    // Procedural materials made by this load are generated after it; the job
    // completes only once they are.
    ISubstanceSystem* substance = GetSubstanceSystemPtr();
    return substance == nullptr || !substance->IsProcessing();
}

void LoadOperation::IntegrateMainThread()
{
    IntegrateLoadedTexturesImmediately();
    FreeTimeSliceQueue();
}

// For an operation that is never queued: it passes through both statuses itself, with progress
// already full by then.
void LoadOperation::SetNoWorkToDo()
{
    SetProgress(1.0f);
    SetStatus(kStatusPerformed);
    SetStatus(kStatusDone);
}

// ---------------------------------------------------------------------------------
// LoadResourceOperation

LoadResourceOperation* LoadResourceOperation::LoadResource(const std::string& path)
{
    LoadResourceOperation* operation = new LoadResourceOperation();
    ResourceManager* resources = GetResourceManager();
    ResourceManager::Range range;
    // An empty path selects all resources.
    if (resources != nullptr)
        range = path.empty() ? resources->GetAll() : resources->GetPathRange(path);
    // The missing manager is tested first, since the range was then never filled. The caller still
    // gets an operation, already done, rather than null.
    if (resources == nullptr || range.first == range.second)
    {
        operation->SetNoWorkToDo();
        return operation;
    }
    // One set serves the whole loop, so what an earlier resource listed is known when the next
    // one's dependencies are gathered.
    std::unordered_set<int> listed;
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        resources->FindDependencies(it->second.GetInstanceID(), operation->m_InstanceIDs, listed);
    // Queued only once the ID list is complete, because Perform reads the list and then frees it.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// ---------------------------------------------------------------------------------
// UnloadUnusedAssetsOperation

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(bool includeScriptReferences)
    : m_IncludeScriptReferences(includeScriptReferences)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_IncludeScriptReferences);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptReferences)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeScriptReferences);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Waits for every queued operation, not just this one, so pending loads are completed as well. The
// operation is released only after the wait, when the queue has finished with it.
void UnloadUnusedAssetsImmediate(bool includeScriptReferences)
{
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(includeScriptReferences);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
}
