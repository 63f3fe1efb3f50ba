#include "Runtime/Objects/BatchDelete.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadHelper.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Objects/Object.h"

const char* const kBatchDeleteThreadName = "BatchDeleteObjects";
const char* const kBatchDeleteThreadSystemName = "BatchDeleteObjs";

namespace
{
// Room for 256 batches of 256 pointers: the main thread blocks only when the
// thread is that far behind.
constexpr ThreadedStreamBuffer::size_type kBatchDeleteStreamSize = 524288;
constexpr ThreadedStreamBuffer::size_type kSlotAlignment = sizeof(Object*);

struct BatchDeleteManager
{
    Thread thread;
    ThreadedStreamBuffer stream;
};

BatchDeleteManager* gBatchDeleteManager = nullptr;

// Step 1 runs destroy callbacks, and a callback may destroy objects, that is
// create and commit batches of its own, while the batch being committed is only
// half through step 1. Such a nested batch must neither hand the outer batch's
// slots to the thread (the thread would free objects step 1 has not reached and
// read unused slots) nor free its own objects at once (an object it frees may
// still sit in a later slot of the outer batch, which reads it). So batches made
// during a commit keep their slots on the temporary heap, and their step 2 waits
// until the outermost commit has finished step 1.
int gCommitDepth = 0;
struct DeferredBatch
{
    Object** objects;
    uint32_t count;
};
dynamic_array<DeferredBatch>* gDeferredBatches = nullptr;

void* BatchDeleteStep2Threaded(void* userData)
{
    ThreadHelper::SetCurrentThreadName(kBatchDeleteThreadSystemName);
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteManager*>(userData)->stream;
    for (;;)
    {
        uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* objects = static_cast<Object* const*>(stream.GetReadDataPointer(count * sizeof(Object*), kSlotAlignment));
        for (uint32_t i = 0; objects != nullptr && i < count; ++i)
        {
            if (objects[i] != nullptr)
                delete_object_internal_step2(objects[i]);
        }
        // Released only after the deletes: a published read position equal to the
        // write position then means every committed object is freed.
        stream.ReadReleaseData();
    }
}

// Removal clears the instance ID, so an object that is already out of the map
// (listed twice in an ID array, or twice in a corrupt component list) loses its
// second slot instead of being destroyed twice.
void Step1Locked(BatchDelete& batch)
{
    AutoLockObjectCreation lock;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        Object* object = batch.objects[i];
        if (object == nullptr)
            continue;
        if (object->GetInstanceID() == 0)
            batch.objects[i] = nullptr;
        else
            delete_object_internal_step1(object);
    }
}
}  // namespace

void InitializeBatchDelete()
{
    if (gBatchDeleteManager != nullptr)
        return;
    gBatchDeleteManager = VEZOD_NEW(BatchDeleteManager, kMemGarbageCollector)();
    gBatchDeleteManager->stream.Create(ThreadedStreamBuffer::kModeThreaded, kBatchDeleteStreamSize);
    gBatchDeleteManager->thread.SetName(kBatchDeleteThreadName);
    gBatchDeleteManager->thread.SetPriority(kBelowNormalPriority);
    if (!gBatchDeleteManager->thread.Run(BatchDeleteStep2Threaded, gBatchDeleteManager, 0, -1))
    {
        // Run logged why; deletion then happens on the caller's thread.
        VEZOD_DELETE(gBatchDeleteManager, kMemGarbageCollector);
    }
}

void CleanupBatchDelete()
{
    if (gBatchDeleteManager == nullptr)
        return;
    ThreadedStreamBuffer& stream = gBatchDeleteManager->stream;
    stream.WriteValueType<uint32_t>(0);
    stream.WriteSubmitData();
    gBatchDeleteManager->thread.WaitForExit(false);
    stream.Destroy();
    VEZOD_DELETE(gBatchDeleteManager, kMemGarbageCollector);
}

bool IsBatchDeleteRunning()
{
    return gBatchDeleteManager != nullptr;
}

void CreateBatchDelete(BatchDelete& batch, uint32_t wanted)
{
    uint32_t reserved = wanted < BatchDelete::kMaxObjectsPerBatch ? wanted : BatchDelete::kMaxObjectsPerBatch;
    batch.reservedCount = reserved;
    batch.count = 0;
    batch.objects = nullptr;
    batch.deleteOnCommit = gBatchDeleteManager == nullptr || gCommitDepth > 0;
    if (reserved == 0)
        return;
    if (batch.deleteOnCommit)
    {
        batch.objects = static_cast<Object**>(VEZOD_MALLOC(kMemTempAlloc, reserved * sizeof(Object*)));
        return;
    }
    ThreadedStreamBuffer& stream = gBatchDeleteManager->stream;
    stream.WriteValueType<uint32_t>(reserved);
    batch.objects = static_cast<Object**>(stream.GetWriteDataPointer(reserved * sizeof(Object*), kSlotAlignment));
}

namespace
{
void DeleteSlots(Object** objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (objects[i] != nullptr)
            delete_object_internal_step2(objects[i]);
    }
    VEZOD_FREE(kMemTempAlloc, objects);
}

// Runs step 2 of the batches committed inside the commit that just ended.
// Destructors run no callbacks, so no batch is committed while they run.
void DeleteDeferredBatches()
{
    if (gDeferredBatches == nullptr)
        return;
    dynamic_array<DeferredBatch>* deferred = gDeferredBatches;
    gDeferredBatches = nullptr;
    for (const DeferredBatch& batch : *deferred)
        DeleteSlots(batch.objects, batch.count);
    VEZOD_DELETE(deferred, kMemTempAlloc);
}

void DeferBatch(Object** objects, uint32_t count)
{
    if (gDeferredBatches == nullptr)
        gDeferredBatches = VEZOD_NEW(dynamic_array<DeferredBatch>, kMemTempAlloc)(kMemTempAlloc);
    gDeferredBatches->push_back(DeferredBatch{objects, count});
}
}  // namespace

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    ++gCommitDepth;
    Step1Locked(batch);
    for (uint32_t i = batch.count; i < batch.reservedCount; ++i)
        batch.objects[i] = nullptr;
    --gCommitDepth;

    if (batch.deleteOnCommit)
    {
        if (gCommitDepth > 0)
            DeferBatch(batch.objects, batch.count);
        else
            DeleteSlots(batch.objects, batch.count);
    }
    else
    {
        gBatchDeleteManager->stream.WriteSubmitData();
    }
    if (gCommitDepth == 0)
        DeleteDeferredBatches();
    batch.objects = nullptr;
    batch.reservedCount = 0;
    batch.count = 0;
}

void BatchDeleteObjectInternal(const int* instanceIDs, int count)
{
    while (count > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, static_cast<uint32_t>(count));
        uint32_t reserved = batch.reservedCount;
        for (uint32_t i = 0; i < reserved; ++i)
            AddToBatchDelete(batch, Object::IDToPointer(instanceIDs[i]));
        CommitBatchDelete(batch);
        instanceIDs += reserved;
        count -= static_cast<int>(reserved);
    }
}

bool HasBatchDeleteObjects()
{
    if (gBatchDeleteManager == nullptr)
        return false;
    const ThreadedStreamBuffer& stream = gBatchDeleteManager->stream;
    return stream.GetPublishedReadPosition() != stream.GetPublishedWritePosition();
}

void WaitForBatchDeleteToFinish()
{
    while (HasBatchDeleteObjects())
        Thread::Sleep(0.0001);
}
