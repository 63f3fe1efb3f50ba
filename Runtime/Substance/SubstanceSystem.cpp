/*
 * Runs texture generation on a worker thread and exchanges all work with the main thread as
 * messages. Requests gather in m_WorkerQueue, which Update swaps into m_WorkerBatch when the
 * worker is idle; results return through the locked m_MainThreadQueue and wait in m_UploadQueue
 * until a frame uploads them. Records travel inside messages as copies of a material's data, and
 * whoever handles the message owns the record. Three counters (messages, waiting textures, fences)
 * decide whether work is left, so each must rise before the step that feeds it is counted as done.
 * The main thread has to keep calling Update, because the worker waits on it for images and for
 * the queue lock.
 */
#include "Runtime/Substance/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

SubstanceSystem* SubstanceSystem::g_SubstanceSystem = nullptr;

SubstanceSystem* GetSubstanceSystem()
{
    return SubstanceSystem::Get();
}

namespace
{
// Zero bytes become one, so null always means failure, and the alignment is at least 16: a request
// for 4 gets 16, one for 64 keeps 64.
void* OnMalloc(size_t bytes, size_t alignment)
{
    void* pointer = malloc_internal(bytes > 0 ? bytes : 1, static_cast<int>(std::max<size_t>(alignment, 16)), kMemSubstance,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (pointer == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return pointer;
}

void OnFree(void* pointer)
{
    if (pointer != nullptr)
        VEZOD_FREE(kMemSubstance, pointer);
}

// Nulls the pointer, so freeing the same entry twice is harmless.
void FreePixels(SubstanceTexture_& texture)
{
    OnFree(texture.buffer);
    texture.buffer = nullptr;
}

// The engine passes no record, so the callback takes the one that ProcessTextures has set as
// current. Without one the input is left as it is.
void OnInputImageLock(SubstanceHandle*, size_t, unsigned inputIndex, SubstanceTextureInput_**, const SubstanceTextureInput_* current)
{
    SubstanceSystem* system = SubstanceSystem::Get();
    ProceduralMaterialData* record = system != nullptr ? system->GetCurrentMaterialData() : nullptr;
    if (record != nullptr && current != nullptr)
        record->ApplyTextureInput(static_cast<int>(inputIndex), *current);
}

void OnInputImageUnlock(SubstanceHandle*, size_t, unsigned) {}

void OnOutOfMemory(SubstanceHandle*, int)
{
    SubstanceSystem* system = SubstanceSystem::Get();
    ProceduralMaterialData* record = system != nullptr ? system->GetCurrentMaterialData() : nullptr;
    SubstanceData* data = record != nullptr ? record->GetSubstanceData() : nullptr;
    // Class 3 is the last step of the budget table, so no raise is tried beyond it.
    if (data != nullptr && data->m_BudgetClass != 3)
        system->ApplyMemoryBudget(data, true, true);
}

// The default output callback. It maps the engine's output ID to a texture through the current
// outputs and fetches the pixels into m_Results, which ProcessTextures hands to the main thread.
// An output that no texture asked for is ignored.
void OnOutputCompleted(SubstanceHandle* handle, unsigned outputIndex, size_t)
{
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr)
        return;
    SubstanceOutputDesc desc{};
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    auto output = system->GetCurrentOutputs().find(desc.outputId);
    if (output == system->GetCurrentOutputs().end())
        return;
    ProceduralMaterialData* record = system->GetCurrentMaterialData();
    SubstanceTexture_& entry = system->GetResults()[output->second.texture];
    // The same output may complete more than once in a generation; the earlier pixels go first,
    // since the entry holds the only pointer to them.
    FreePixels(entry);
    entry = SubstanceTexture_{};
    SubstanceHandle* own = record != nullptr && record->GetSubstanceData() != nullptr ? record->GetSubstanceData()->m_Handle : handle;
    if (substanceHandleGetOutputs(own, 2, desc.outputId, 1, &entry) != 0)
    {
        // A failed fetch leaves an empty entry, not a half-filled one. The entry stays in the map,
        // so the texture is still counted and sent on.
        entry = SubstanceTexture_{};
        DebugStringToFile("Failed to retrieve substance texture data", 0, __FILE__, __LINE__, kError, record != nullptr ? record->m_Material : 0);
    }
}

// A material in memory, or null.
ProceduralMaterial* MaterialInMemory(int instanceID)
{
    // Looks only among loaded objects and checks the class, so it never triggers a load; upload
    // and skip handling use it because a material that is gone needs no answer.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kProceduralMaterialClassID) ? static_cast<ProceduralMaterial*>(object) : nullptr;
}

// A material found in memory or loaded, or null.
ProceduralMaterial* ResolveMaterial(int instanceID)
{
    return instanceID != 0 ? static_cast<ProceduralMaterial*>(PPtr<ProceduralMaterial>(instanceID)) : nullptr;
}

ProceduralTexture* TextureInMemory(int instanceID)
{
    // The same lookup for textures; null tells the caller to free the pixels itself.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kProceduralTextureClassID) ? static_cast<ProceduralTexture*>(object) : nullptr;
}
}  // namespace

// ---- Lifetime ----

void SubstanceSystem::Initialize()
{
    // A second call keeps the running system.
    if (g_SubstanceSystem != nullptr)
        return;
    SubstanceSystem* system = VEZOD_NEW(SubstanceSystem, kMemSubstance)();
    // Both pointers are set before the thread runs, so the worker never starts without a system to
    // find.
    g_SubstanceSystem = system;
    SetSubstanceSystemPtr(system);
    system->m_Thread.SetName("VezodSubstanceThread");
    system->m_Thread.Run(&SubstanceSystem::ThreadMain, system, 0, -1);
    system->m_Thread.SetPriority(kLowPriority);
}

void SubstanceSystem::Shutdown()
{
    SubstanceSystem* system = g_SubstanceSystem;
    if (system == nullptr)
        return;
    // The two pointers fall at different times: this one before the delete, the static one only
    // after the destructor has waited for the worker to leave.
    SetSubstanceSystemPtr(nullptr);
    VEZOD_DELETE(system, kMemSubstance);
    g_SubstanceSystem = nullptr;
}

SubstanceSystem::SubstanceSystem()
{
    m_WakeSemaphore.Create();
    m_LockSemaphore.Create();
    m_ExtractionSemaphore.Create();
    if (substanceContextInitImpl(&m_Context, this, 0x10004, 0) != 0)
        m_Context = nullptr;
    substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
    substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
    substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageLock, reinterpret_cast<void*>(&OnInputImageLock));
    substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageUnlock, reinterpret_cast<void*>(&OnInputImageUnlock));
    substanceContextSetCallback(m_Context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&OnOutOfMemory));
    // A null callback installs the default one, OnOutputCompleted.
    SetOutputCallback(nullptr);
}

SubstanceSystem::~SubstanceSystem()
{
    // The quit flag is set before the signal, so a worker woken from its wait runs at most the
    // batch it holds and then sees the flag.
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    // The worker may wait for the main-thread queue's lock or for an image:
    // answer both until it has left.
    while (m_Thread.IsRunning())
    {
        // A worker inside ExtractTexture sleeps until its request is answered, so the request is
        // served here just as in Update.
        ProcessExtractTextures();
        int waiting = 1;
        if (m_MainQueueWaiter.compare_exchange_strong(waiting, 0))
            m_LockSemaphore.Signal();
        Thread::Sleep(0.001);
    }
    m_Thread.WaitForExit(false);
    m_ImageInputMaterials.clear();
    // With the worker gone no lock is needed. Messages still queued are not handled, only freed
    // with the records and pixels they carry.
    for (std::vector<SubstanceMessage>* queue : {&m_WorkerQueue, &m_WorkerBatch, &m_MainThreadQueue})
    {
        for (SubstanceMessage& message : *queue)
            FreeMessage(message);
        queue->clear();
    }
    for (ProceduralMaterialData* record : m_IntegrationQueue)
        VEZOD_DELETE(record, kMemSubstance);
    m_IntegrationQueue.clear();
    for (auto& entry : m_UploadQueue)
        for (auto& texture : entry.second)
            FreePixels(texture.second);
    m_UploadQueue.clear();
    for (auto& entry : m_Results)
        FreePixels(entry.second);
    m_Results.clear();
    // Released after everything that came from the engine: records, queued pixels and results.
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
    m_Context = nullptr;
    m_WakeSemaphore.Destroy();
    m_LockSemaphore.Destroy();
    m_ExtractionSemaphore.Destroy();
}

// Each wake handles one batch. m_WorkerBusy returns to 0 only after the batch has been emptied,
// and that is what lets Update swap in the next one; until then the batch belongs to this thread.
void* SubstanceSystem::ThreadMain(void* data)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(data);
    while (!system.m_Thread.IsQuitSignaled())
    {
        system.m_WakeSemaphore.WaitForSignal();
        system.ProcessMessages(system.m_WorkerBatch);
        system.m_WorkerBusy.store(0);
    }
    return nullptr;
}

SubstanceMessage SubstanceSystem::Message(SubstanceMessageType type, int32_t material)
{
    SubstanceMessage message;
    // Zeroing the whole message makes each payload pointer null, which the null tests in
    // FreeMessage and HasMessage rely on.
    std::memset(&message, 0, sizeof(message));
    message.type = type;
    message.material = material;
    return message;
}

// The type decides which payload is looked at. Handlers null a pointer when they take it over, so
// that freeing the message later cannot free it twice.
void SubstanceSystem::FreeMessage(SubstanceMessage& message)
{
    switch (message.type)
    {
        case kSubstanceApplyCacheBudget:
        case kSubstanceGenerateTextures:
        case kSubstanceQueueForIntegration:
        case kSubstanceSyncAndGenerate:
        case kSubstanceSyncOnly:
            if (message.owned.record != nullptr)
                VEZOD_DELETE(message.owned.record, kMemSubstance);
            break;
        case kSubstanceTextureReady:
            FreePixels(message.ready.pixels);
            break;
        default:
            break;
    }
}

// ---- Budgets ----

uint32_t SubstanceSystem::GetProceduralMemoryBudget(int level)
{
    switch (level)
    {
        case 0:
            return 134217728u;
        case 1:
            return 268435456u;
        case 2:
            return 536870912u;
        case 3:
            return 0u;
        default:
            return level > 3 ? 1u : 134217728u;
    }
}

void SubstanceSystem::BuildHardResources(uint8_t (&record)[kSubstanceHardResourcesSize], ProceduralProcessorUsage usage, uint32_t budget,
                                         int logicalProcessors)
{
    std::memset(record, 0, sizeof(record));
    // Half of the logical processors, but at least one, since the count may be reported as 0. With
    // 8 processors and half usage, entries 0 to 3 get 9 and the other 28 get 1.
    const int cores = std::max(1, logicalProcessors / 2);
    uint8_t* perCore = record + kSubstanceHardResourcesCores;
    for (int i = 0; i < 32; ++i)
    {
        if (usage == kProceduralProcessorUsageHalf)
            perCore[i] = i < cores ? 9 : 1;
        else if (usage == kProceduralProcessorUsageOne)
            perCore[i] = i == 0 ? 9 : 1;
        else
            perCore[i] = 9;
    }
    // Copied as bytes, because the record is a plain byte array.
    std::memcpy(record + kSubstanceHardResourcesBudget, &budget, sizeof(budget));
}

// Generating uses the data's budget class, otherwise its cache size setting counts. A raise first
// moves the class up one step, so class 0 goes from 128 MB to 256 MB, and the new class stays for
// later generations.
void SubstanceSystem::ApplyMemoryBudget(SubstanceData* data, bool generating, bool raise)
{
    if (data == nullptr || data->m_Handle == nullptr)
        return;
    if (raise)
        ++data->m_BudgetClass;
    uint32_t budget = 0;
    if (generating)
    {
        budget = GetProceduralMemoryBudget(data->m_BudgetClass);
        if (budget == 1)
            budget = 134217728u;
    }
    else
        budget = GetProceduralMemoryBudget(data->m_CacheSize);
    uint8_t record[kSubstanceHardResourcesSize];
    BuildHardResources(record, GetProcessorUsage(), budget, static_cast<int>(std::thread::hardware_concurrency()));
    if (substanceHandleSwitchHard(data->m_Handle, 0, record, nullptr, 0) != 0)
        ErrorString("Failed to set substance memory budget");
    // A raise comes from OnOutOfMemory, in the middle of the engine's own work, so only the other
    // calls start the handle after the switch.
    if (!raise && substanceHandleStart(data->m_Handle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

// At most one data holds the generating budget. When another takes over, the previous one goes
// back to its cache budget, unless both share the same engine handle, where the second call would
// only replace the first. Passing null just lowers the previous one.
void SubstanceSystem::UpdateMemoryBudget(SubstanceData* data)
{
    SubstanceData* previous = m_RaisedBudgetData.exchange(nullptr);
    if (previous != nullptr && previous != data && (data == nullptr || previous->m_Handle != data->m_Handle))
        ApplyMemoryBudget(previous, false, false);
    ApplyMemoryBudget(data, true, false);
    m_RaisedBudgetData.store(data);
}

void SubstanceSystem::SetProcessorUsage(ProceduralProcessorUsage usage)
{
    m_ProcessorUsage.store(usage);
    m_Thread.SetPriority(usage == kProceduralProcessorUsageHalf || usage == kProceduralProcessorUsageAll ? kNormalPriority : kLowPriority);
}

// ---- State ----

bool SubstanceSystem::IsProcessing()
{
    // Adding 0 reads each counter atomically without changing it. A piece of work moves from one
    // counter to the next, so all three have to be zero.
    return m_PendingMessages.fetch_add(0) > 0 || m_TexturesWaiting.fetch_add(0) > 0 || m_FencesPending.fetch_add(0) > 0;
}

size_t SubstanceSystem::CountQueuedMessages(SubstanceMessageType type) const
{
    return static_cast<size_t>(std::count_if(m_WorkerQueue.begin(), m_WorkerQueue.end(), [type](const SubstanceMessage& m) { return m.type == type; }));
}

size_t SubstanceSystem::GetImageInputMaterialCount(SubstanceHandle* handle) const
{
    auto found = m_ImageInputMaterials.find(handle);
    return found == m_ImageInputMaterials.end() ? 0 : found->second.size();
}

// The chosen function is also kept in m_OutputCallback; null goes back to the default.
void SubstanceSystem::SetOutputCallback(SubstanceOutputCompletedFn callback)
{
    m_OutputCallback = callback != nullptr ? callback : &OnOutputCompleted;
    substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(m_OutputCallback));
}

// The type is tested first, because only some message types carry a record in their payload. The
// data is compared by pointer, so materials sharing one linked batch match each other.
bool SubstanceSystem::HasMessage(const std::vector<SubstanceMessage>& queue, SubstanceMessageType type, const SubstanceData* data) const
{
    for (const SubstanceMessage& message : queue)
        if (message.type == type && message.owned.record != nullptr && message.owned.record->GetSubstanceData() == data)
            return true;
    return false;
}

bool SubstanceSystem::HasMessage(const std::vector<SubstanceMessage>& queue, SubstanceMessageType type, const ProceduralMaterial* material) const
{
    // A null material searches for ID 0.
    const int id = material != nullptr ? material->GetInstanceID() : 0;
    for (const SubstanceMessage& message : queue)
        if (message.type == type && message.owned.record != nullptr && message.owned.record->m_Material == id)
            return true;
    return false;
}

// ---- Messages ----

void SubstanceSystem::SubmitSubstanceThreadMessage(const SubstanceMessage& message)
{
    // Counted before the push and lowered only after the handler has run, so IsProcessing covers
    // the whole life of the message. The worker queue has no lock; it belongs to the main thread
    // until Update swaps it.
    m_PendingMessages.fetch_add(1);
    m_WorkerQueue.push_back(message);
}

// Pass false only while already holding the lock: it is not recursive, and taking it again would
// wait for its own holder. Holding it over several messages lets them arrive in one swap.
void SubstanceSystem::SubmitMainThreadMessage(const SubstanceMessage& message, bool lock)
{
    m_PendingMessages.fetch_add(1);
    if (lock)
        LockMainThreadMessages();
    m_MainThreadQueue.push_back(message);
    if (lock)
        UnlockMainThreadMessages();
}

void SubstanceSystem::LockMainThreadMessages()
{
    // A failed exchange writes the found value into expected, so it has to be reset to 0 before
    // each new try.
    int expected = 0;
    while (!m_MainQueueLock.compare_exchange_strong(expected, 1))
    {
        m_MainQueueWaiter.store(1);
        // The main thread may have released the lock between the failed
        // exchange and the flag: try once more before sleeping.
        expected = 0;
        if (m_MainQueueLock.compare_exchange_strong(expected, 1))
        {
            m_MainQueueWaiter.store(0);
            return;
        }
        // Waking up does not grant the lock; the loop has to win the exchange again, so a signal
        // left over from earlier only costs another round.
        m_LockSemaphore.WaitForSignal();
        expected = 0;
    }
}

void SubstanceSystem::UnlockMainThreadMessages()
{
    m_MainQueueLock.store(0);
}

void SubstanceSystem::ProcessMessages(std::vector<SubstanceMessage>& queue)
{
    // Handlers may queue more messages on other queues, never on this one.
    for (size_t i = 0; i < queue.size(); ++i)
    {
        HandleMessage(queue[i]);
        // Lowered after the handler, so follow-up messages and waiting textures are already
        // counted and the total does not touch zero in between.
        m_PendingMessages.fetch_sub(1);
    }
    // A large batch gives its memory back; a small one keeps the capacity for the next use.
    if (queue.size() >= kShrinkBatchMessages)
        std::vector<SubstanceMessage>().swap(queue);
    else
        queue.clear();
}

// Serves both threads. Messages from the worker queue link, generate, budget, release handles and
// wait for fences; those from the main-thread queue touch materials and the upload queue. A
// handler that keeps a record or pixels must null the message's pointer.
void SubstanceSystem::HandleMessage(SubstanceMessage& message)
{
    switch (message.type)
    {
        case kSubstanceAddImageInputMaterial:
            m_ImageInputMaterials[message.handle].insert(message.material);
            break;
        case kSubstanceApplyCacheBudget:
            ClearCache(message.owned.record);
            message.owned.record = nullptr;
            break;
        case kSubstanceReportError:
        {
            // An ID that resolves to nothing is logged as INVALID with object 0.
            ProceduralMaterial* material = ResolveMaterial(message.material);
            const int id = material != nullptr ? message.material : 0;
            const char* name = material != nullptr ? material->GetName() : "INVALID";
            DebugStringToFile(Format("%s Material(%s) Error Code (%u)", message.error.text != nullptr ? message.error.text : "", name, message.error.code).c_str(), 0,
                              __FILE__, __LINE__, kError, id);
            break;
        }
        case kSubstanceIntegrateLoaded:
            Integrate();
            break;
        case kSubstanceResumeProcessing:
            // Ends the skipping that ClearProcessingQueue began; generations queued behind this
            // message run again.
            m_ProcessingEnabled.store(1);
            break;
        case kSubstanceGenerateTextures:
        {
            ProceduralMaterialData* record = message.owned.record;
            message.owned.record = nullptr;
            ProcessTextures(record);
            break;
        }
        case kSubstanceClearCacheAfterLoad:
            if (ProceduralMaterial* material = ResolveMaterial(message.material))
                QueueSubstance(material, true);
            break;
        case kSubstanceQueueForIntegration:
            m_IntegrationQueue.push_back(message.owned.record);
            // The size is mirrored in an atomic because WaitFinished reads it from another thread
            // for its progress.
            m_IntegrationQueueSize.store(m_IntegrationQueue.size());
            message.owned.record = nullptr;
            break;
        // SyncMaterial deletes the record, so everything needed from the message is read before
        // it. OnLinked runs only for records that come from a link, and generation is queued last,
        // so that it copies the updated material.
        case kSubstanceSyncAndGenerate:
        case kSubstanceSyncOnly:
        {
            ProceduralMaterialData* record = message.owned.record;
            message.owned.record = nullptr;
            const bool generate = message.type == kSubstanceSyncAndGenerate;
            const bool fromLink = message.owned.fromLink;
            ProceduralMaterial* material = SyncMaterial(record);
            if (material == nullptr)
                break;
            if (fromLink)
                material->OnLinked(generate);
            if (generate)
                QueueSubstance(material, false);
            break;
        }
        case kSubstanceReleaseHandle:
            substanceHandleRelease(message.handle);
            break;
        case kSubstanceTextureReady:
            // Textures are gathered per material, so a material's whole set uploads in the same
            // frame. The pixel pointer moves to the queue entry, and the waiting count rises
            // before this message's own count falls.
            m_UploadQueue[message.material].push_back({message.ready.texture, message.ready.pixels});
            message.ready.pixels.buffer = nullptr;
            m_TexturesWaiting.fetch_add(1);
            break;
        case kSubstanceWaitUploadFence:
            if (GfxDevice* device = GetGfxDevice())
                device->WaitOnCPUFence(message.fence);
            // Lowered even without a device, or the system would stay busy for ever.
            m_FencesPending.fetch_sub(1);
            break;
        case kSubstanceGenerationSkipped:
            if (ProceduralMaterial* material = MaterialInMemory(message.material))
                material->LowerPendingRebuilds();
            break;
        default:
            break;
    }
}

// ---- Main thread ----

void SubstanceSystem::Update(bool loading)
{
    m_WorldPlaying.store(IsWorldPlaying());
    // However many loads were requested since the last frame, one integrate message goes in,
    // behind all their records, so that they link as one batch.
    if (m_LoadingRequests.exchange(0) > 0)
        SubmitSubstanceThreadMessage(Message(kSubstanceIntegrateLoaded, 0));
    int expected = 0;
    // The main thread only tries the lock; if the worker holds it, the messages wait for the next
    // frame.
    if (m_MainQueueLock.compare_exchange_strong(expected, 1))
    {
        // Handlers may submit to the worker queue only; the main-thread queue
        // is swapped out first so that no handler sees it change.
        std::vector<SubstanceMessage> messages;
        messages.swap(m_MainThreadQueue);
        m_MainQueueLock.store(0);
        int waiting = 1;
        // The worker raises this flag before it sleeps. Exchanging 1 for 0 signals it once and
        // leaves the semaphore alone when nobody waits.
        if (m_MainQueueWaiter.compare_exchange_strong(waiting, 0))
            m_LockSemaphore.Signal();
        ProcessMessages(messages);
    }
    int idle = 0;
    // The exchange from 0 to 1 proves that the worker has finished and emptied its batch, so the
    // swap gives the main thread an empty queue. While the worker is busy, requests keep
    // gathering.
    if (!m_WorkerQueue.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_WorkerQueue.swap(m_WorkerBatch);
        m_WakeSemaphore.Signal();
    }
    ProcessExtractTextures();
    if (!m_Waiting && !loading && IsWorldPlaying())
        UpdateAnimation();
    UploadTextures();
}

// Goes by index because updating a material may add others to the list. After an erase the index
// stays, since the next element has moved into its place.
void SubstanceSystem::UpdateAnimation()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f;
    for (size_t i = 0; i < m_AnimatedMaterials.size();)
    {
        ProceduralMaterial* material = ResolveMaterial(m_AnimatedMaterials[i]);
        if (material == nullptr)
        {
            m_AnimatedMaterials.erase(m_AnimatedMaterials.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        material->UpdateAnimation(time);
        ++i;
    }
}

// The limit counts materials, not textures. With a limit of 2 and five materials queued, the
// uploads take three frames, and a fence is queued only after the last, when no texture is
// waiting.
void SubstanceSystem::UploadTextures()
{
    const size_t n = std::min(m_UploadQueue.size(), static_cast<size_t>(s_maximumSubstancePerFrame));
    for (size_t i = 0; i < n; ++i)
    {
        auto entry = m_UploadQueue.begin();
        ProceduralMaterial* material = MaterialInMemory(entry->first);
        if (material != nullptr)
        {
            std::map<ProceduralTexture*, SubstanceTexture_*> uploaded;
            for (auto& texture : entry->second)
            {
                // The texture may have gone while its material stayed; its pixels are freed at
                // once and it is still taken off the count.
                if (ProceduralTexture* target = TextureInMemory(texture.first))
                {
                    target->UploadSubstanceTexture(texture.second);
                    uploaded[target] = &texture.second;
                }
                else
                    FreePixels(texture.second);
                m_TexturesWaiting.fetch_sub(1);
            }
            // Clearing the flag makes this happen once per link: later uploads of the same
            // material do not report a finished load again.
            if ((material->GetProceduralFlags() & kProceduralFlagLoadingCounted) != 0)
            {
                material->SetProceduralFlags(material->GetProceduralFlags() & ~static_cast<uint32_t>(kProceduralFlagLoadingCounted));
                if (SubstanceData* data = material->GetMaterialData().GetSubstanceData())
                    data->OnMaterialFinishedLoading();
            }
            material->LowerPendingRebuilds();
            // The pointers lead into the queue entry, so the pixels have to be freed before the
            // entry is erased.
            for (auto& done : uploaded)
                FreePixels(*done.second);
        }
        else
        {
            for (auto& texture : entry->second)
                FreePixels(texture.second);
            // The material is gone: the whole set leaves the count in one step, or IsProcessing
            // would stay true.
            m_TexturesWaiting.fetch_sub(static_cast<int>(entry->second.size()));
        }
        m_UploadQueue.erase(entry);
    }
    if (n >= 1 && m_TexturesWaiting.fetch_add(0) == 0)
    {
        // Counted before the message is queued, so the system still counts as busy after the last
        // texture has left the other counter.
        m_FencesPending.fetch_add(1);
        GfxDevice* device = GetGfxDevice();
        SubstanceMessage message = Message(kSubstanceWaitUploadFence, 0);
        message.fence = device != nullptr ? device->InsertCPUFence() : 0;
        SubmitSubstanceThreadMessage(message);
    }
}

void SubstanceSystem::WaitFinished(LoadProgress* progress)
{
    // While this is set Update skips animation, which would otherwise keep queueing new work and
    // could prolong the wait.
    m_Waiting = true;
    const bool main = CurrentThread::IsMainThread();
    int remaining = static_cast<int>(m_IntegrationQueueSize.load());
    if (progress != nullptr)
        progress->totalItems += static_cast<float>(remaining);
    while (IsProcessing())
    {
        // Only the main thread may drive Update; on another thread the loop just sleeps and
        // depends on the main thread to go on.
        if (main)
            Update(false);
        if (progress != nullptr)
        {
            const int current = static_cast<int>(m_IntegrationQueueSize.load());
            // Progress is the fall of the queue size since the last look. Starting at 3, growing
            // to 5 and ending at 0 adds -2 and then 5, which makes 3 of 3; the minimum keeps the
            // sum from passing the total.
            progress->processedItems = std::min(progress->processedItems + static_cast<float>(remaining - current), progress->totalItems);
            // With nothing to load the total may be 0, so the indicator goes to 1 without
            // dividing.
            if (progress->progressIndicator != nullptr)
                progress->progressIndicator->store(progress->totalItems == 0.0f ? 1.0f : progress->processedItems * progress->scale / progress->totalItems);
            remaining = current;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::WaitFinished(const ProceduralMaterial* material)
{
    if (material == nullptr)
        return;
    m_Waiting = true;
    // A count that nothing in flight will lower would hold the wait for ever:
    // it also ends once the system has no work left.
    while (material->GetPendingRebuilds() != 0 && IsProcessing())
    {
        if (CurrentThread::IsMainThread())
            Update(false);
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

// Sends a copy of the material's data to the worker, either to generate or, with clearCache, to
// return to the cache budget. Broken materials are refused, and baked-only ones while the world
// plays.
void SubstanceSystem::QueueSubstance(ProceduralMaterial* material, bool clearCache)
{
    if (material == nullptr)
        return;
    const uint32_t flags = material->GetProceduralFlags();
    const int behavior = material->GetLoadingBehavior();
    if ((flags & kProceduralFlagBroken) != 0 || (IsWorldPlaying() && behavior == kLoadBakedOnly))
        return;
    SubstanceHandle* handle = material->GetSubstanceHandle();
    if (handle == nullptr)
    {
        // An on-demand material normally stops after linking. This flag records that textures were
        // really asked for, and Integrate then chooses to generate.
        if (IsWorldPlaying() && (behavior == kLoadOnDemand || behavior == kLoadOnDemandCached))
            material->SetProceduralFlags(material->GetProceduralFlags() | kProceduralFlagGenerateRequested);
        QueueLoading(material);
        return;
    }
    if (clearCache)
    {
        ReleaseImageInputs(handle);
        // Only the waiting queue is searched, as the batch belongs to the worker. Materials with
        // the same linked data need just one budget change, so the test goes by data, not by
        // material.
        if (HasMessage(m_WorkerQueue, kSubstanceApplyCacheBudget, material->GetMaterialData().GetSubstanceData()))
            return;
        SubstanceMessage message = Message(kSubstanceApplyCacheBudget, material->GetInstanceID());
        message.owned.record = VEZOD_NEW(ProceduralMaterialData, kMemSubstance)();
        message.owned.record->CopyFromMaterial(*material);
        SubmitSubstanceThreadMessage(message);
        return;
    }
    if (HasMessage(m_WorkerQueue, kSubstanceGenerateTextures, material))
    {
        // The queued generation lowers the pending count once for itself, so this merged request
        // lowers its own share here; otherwise WaitFinished for the material would keep waiting.
        material->LowerPendingRebuilds();
        return;
    }
    SubstanceMessage message = Message(kSubstanceGenerateTextures, material->GetInstanceID());
    message.owned.record = VEZOD_NEW(ProceduralMaterialData, kMemSubstance)();
    message.owned.record->CopyFromMaterial(*material);
    SubmitSubstanceThreadMessage(message);
}

void SubstanceSystem::QueueLoading(ProceduralMaterial* material)
{
    if (material == nullptr)
        return;
    const uint32_t flags = material->GetProceduralFlags();
    // Besides the broken and baked-only cases, a material that already has a handle or a waiting
    // load is not queued twice.
    if ((flags & kProceduralFlagBroken) != 0 || (IsWorldPlaying() && material->GetLoadingBehavior() == kLoadBakedOnly) ||
        material->GetSubstanceHandle() != nullptr || HasMessage(m_WorkerQueue, kSubstanceQueueForIntegration, material))
        return;
    SubstanceMessage message = Message(kSubstanceQueueForIntegration, material->GetInstanceID());
    message.owned.record = VEZOD_NEW(ProceduralMaterialData, kMemSubstance)();
    message.owned.record->CopyFromMaterial(*material);
    SubmitSubstanceThreadMessage(message);
    // Raised after the record is queued; Update turns it into one integrate message behind the
    // records.
    m_LoadingRequests.fetch_add(1);
}

void SubstanceSystem::QueueInput(ProceduralMaterial* material, SubstanceInput* input, SubstanceValue& value)
{
    if (material == nullptr || (material->GetProceduralFlags() & kProceduralFlagBroken) != 0)
        return;
    material->Callback_SetSubstanceInput(input, value);
}

void SubstanceSystem::ClearProcessingQueue()
{
    // The flag acts at once, even on the batch the worker now holds, while the resume message
    // waits its turn. Each generation starting in between is answered as skipped, so the pending
    // counts still fall.
    m_ProcessingEnabled.store(0);
    SubmitSubstanceThreadMessage(Message(kSubstanceResumeProcessing, 0));
}

void SubstanceSystem::NotifySubstanceCreation(ProceduralMaterial* material)
{
    if (material == nullptr || (material->GetProceduralFlags() & kProceduralFlagAnimated) == 0)
        return;
    const int32_t id = material->GetInstanceID();
    // A material is listed once, or its animation would be updated twice per frame.
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), id) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(id);
}

void SubstanceSystem::RemoveMaterialWithImageInput(SubstanceHandle* handle, int material)
{
    m_ImageInputMaterials[handle].erase(material);
}

void SubstanceSystem::ReleaseImageInputs(SubstanceHandle* handle)
{
    // A copy: resolving a material may load objects, whose awake may touch the map.
    const std::set<int32_t> materials = m_ImageInputMaterials[handle];
    for (int32_t id : materials)
        if (ProceduralMaterial* material = ResolveMaterial(id))
            material->GetMaterialData().ReleaseTextureInputs();
}

// Takes ownership: the record is deleted even when its material no longer exists. The result is
// null then, and callers stop there.
ProceduralMaterial* SubstanceSystem::SyncMaterial(ProceduralMaterialData* record)
{
    ProceduralMaterial* material = record != nullptr ? ResolveMaterial(record->m_Material) : nullptr;
    if (material != nullptr)
        material->SetData(*record);
    if (record != nullptr)
        VEZOD_DELETE(record, kMemSubstance);
    return material;
}

void SubstanceSystem::ProcessExtractTextures()
{
    // Exchanging 1 for 0 answers each request once, however often this is called.
    int requested = 1;
    if (!m_Extraction.requested.compare_exchange_strong(requested, 0))
        return;
    Image& image = *m_Extraction.image;
    const ColorRGBA32 red(255, 0, 0, 255);
    Object* object = m_Extraction.texture != 0 ? static_cast<Object*>(PPtr<Object>(m_Extraction.texture)) : nullptr;
    Texture* texture = object != nullptr && object->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(object) : nullptr;
    // Every path fills the image and reaches the signal at the end, because the worker sleeps
    // until then. A missing or unreadable texture gives plain red.
    if (texture == nullptr)
        image.ClearImage(red);
    else if (texture->ExtractImage(&image, 0))
        image.FlipImageY();
    else
    {
        ProceduralMaterial* material = ResolveMaterial(m_Extraction.material);
        const char* name = material != nullptr ? material->GetName() : "";
        const bool inMemory = texture->IsDerivedFrom(kTexture2DClassID) && static_cast<Texture2D*>(texture)->CheckHasPixelData();
        DebugStringToFile(
            (inMemory ? Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material", name)
                      : Format("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name))
                .c_str(),
            0, __FILE__, __LINE__, kError, texture->GetInstanceID());
        image.ClearImage(red);
    }
    m_ExtractionSemaphore.Signal();
}

// ---- Any thread ----

void SubstanceSystem::NotifySubstanceDataDestroyed(SubstanceData* data)
{
    if (data == nullptr)
        return;
    // The image input map has no lock and is changed on the main thread only, so other threads
    // leave it alone.
    if (CurrentThread::IsMainThread())
        m_ImageInputMaterials.erase(data->m_Handle);
    // The raised pointer is cleared only if it still names this data; another one that has taken
    // its place stays.
    SubstanceData* expected = data;
    m_RaisedBudgetData.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::ReleaseSubstanceHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    // While the worker is busy it may be using the handle, so the release is queued and runs on
    // its own thread in a later batch. With an idle worker, or on another thread, it happens at
    // once.
    if (CurrentThread::IsMainThread() && m_WorkerBusy.load() > 0)
    {
        SubstanceMessage message = Message(kSubstanceReleaseHandle, 0);
        message.handle = handle;
        SubmitSubstanceThreadMessage(message);
        return;
    }
    substanceHandleRelease(handle);
}

// ---- Substance thread ----

void SubstanceSystem::SubstanceThreadErrorMessage(const char* text, int material, unsigned code)
{
    SubstanceMessage message = Message(kSubstanceReportError, material);
    // Only the pointer travels with the message, so the text has to live until the main thread has
    // logged it; a string literal does.
    message.error.text = text;
    message.error.code = code;
    SubmitMainThreadMessage(message, true);
}

// The map belongs to the main thread, so the worker asks for the change by message.
void SubstanceSystem::AddMaterialWithImageInput(SubstanceHandle* handle, int material)
{
    SubstanceMessage message = Message(kSubstanceAddImageInputMaterial, material);
    message.handle = handle;
    SubmitMainThreadMessage(message, true);
}

// Blocks until the main thread has filled the image, so calling it there would wait for ever. The
// request fields form a single slot, and the flag is stored last, so that a reader who sees it
// finds the other fields set.
void SubstanceSystem::ExtractTexture(int material, int texture, Image* image)
{
    m_Extraction.material = material;
    m_Extraction.texture = texture;
    m_Extraction.image = image;
    m_Extraction.requested.store(1);
    m_ExtractionSemaphore.WaitForSignal();
}

void SubstanceSystem::ForceSubstanceResults(const std::map<int32_t, SubstanceTexture_>& results)
{
    // Copying the map onto itself is skipped.
    if (&results == &m_Results)
        return;
    m_Results = results;
}

// Owns the record it gets and deletes it after the budget switch.
void SubstanceSystem::ClearCache(ProceduralMaterialData* record)
{
    if (record == nullptr)
        return;
    ApplyMemoryBudget(record->GetSubstanceData(), false, false);
    VEZOD_DELETE(record, kMemSubstance);
}

void SubstanceSystem::ProcessTextures(ProceduralMaterialData* record)
{
    if (record == nullptr)
        return;
    // A cancelled generation is still answered: the skip message lowers the material's pending
    // count, which would otherwise stay up.
    if (m_ProcessingEnabled.load() <= 0)
    {
        SubmitMainThreadMessage(Message(kSubstanceGenerationSkipped, record->m_Material), true);
        VEZOD_DELETE(record, kMemSubstance);
        return;
    }
    // The engine's callbacks find the record through this pointer, so it has to be set before
    // generation starts.
    m_CurrentMaterialData = record;
    m_Results.clear();
    const bool generated = record->ProcessTextures(m_Results);
    // The record goes to the sync message below, so its ID is copied first.
    const int32_t material = record->m_Material;
    // One lock spans the group, so the main thread receives the sync and all textures together,
    // with the material's data ahead of its pixels.
    LockMainThreadMessages();
    SubstanceMessage sync = Message(kSubstanceSyncOnly, material);
    sync.owned.record = record;
    SubmitMainThreadMessage(sync, false);
    // A generation that brought nothing back (a broken record, every output
    // refused by the engine) has no upload to lower the material's count.
    if (!generated || m_Results.empty())
        SubmitMainThreadMessage(Message(kSubstanceGenerationSkipped, material), false);
    else
        for (auto& entry : m_Results)
        {
            SubstanceMessage ready = Message(kSubstanceTextureReady, material);
            ready.ready.texture = entry.first;
            // The message takes over the pixel buffer. The main thread frees it after upload,
            // which is why m_Results is cleared below without freeing.
            ready.ready.pixels = entry.second;
            SubmitMainThreadMessage(ready, false);
        }
    UnlockMainThreadMessages();
    m_Results.clear();
    m_CurrentOutputs.clear();
    // The main thread may already have deleted the record, so the pointer is dropped here without
    // being followed.
    m_CurrentMaterialData = nullptr;
}

// Links everything gathered so far as one batch, then passes each record to the main thread,
// broken and baked-only ones included, so that every material gets its result.
void SubstanceSystem::Integrate()
{
    if (m_IntegrationQueue.empty())
        return;
    ProceduralMaterial::PackSubstances(m_IntegrationQueue);
    const bool playing = m_WorldPlaying.load();
    bool generating = false;
    LockMainThreadMessages();
    for (ProceduralMaterialData* record : m_IntegrationQueue)
    {
        const bool doNothing = record->m_LoadingBehavior == kLoadOnDemand || record->m_LoadingBehavior == kLoadOnDemandCached;
        // A baked-only record is never linked: asking it to generate would
        // only queue its link again.
        const bool sync = (record->m_Flags & kProceduralFlagBroken) != 0 || record->m_LoadingBehavior == kLoadBakedOnly ||
                          ((record->m_Flags & kProceduralFlagGenerateRequested) == 0 && doNothing && playing);
        SubstanceMessage message = Message(sync ? kSubstanceSyncOnly : kSubstanceSyncAndGenerate, record->m_Material);
        message.owned.record = record;
        message.owned.fromLink = true;
        SubmitMainThreadMessage(message, false);
        if (!sync && !doNothing)
            generating = true;
    }
    // One message for the batch is enough: the materials share the linked data, so the last one
    // stands for all. The record is read while the lock is held, before the main thread can take
    // and delete it.
    if (generating)
        SubmitMainThreadMessage(Message(kSubstanceClearCacheAfterLoad, m_IntegrationQueue.back()->m_Material), false);
    UnlockMainThreadMessages();
    // The records now belong to the messages, so only the pointers are dropped.
    m_IntegrationQueue.clear();
    m_IntegrationQueueSize.store(0);
}
