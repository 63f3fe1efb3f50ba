// The one object through which the player drives the procedural-material
// engine: the engine context and its callbacks, the "VezodSubstanceThread"
// worker on which every engine operation of linking and generation runs, and
// the two message queues between that thread and the main thread. Materials
// ask it to link their graphs, to generate their textures, to drop caches and
// to take input values; the worker links and generates from copies of the
// materials' records; the generated pixels travel back and are uploaded by
// Update, at most s_maximumSubstancePerFrame materials a call, after which a
// CPU fence keeps later engine work behind the uploads. It also sets the
// engine's memory budget and cores, serves the image inputs the engine asks
// for while it generates (the main thread extracts them), reports engine
// errors on the main thread and advances animated materials every frame.
//
// Threads: the worker queue, the animated list, the upload queue and the
// image-input sets belong to the main thread; the worker batch to the worker
// between hand-over and the end of the batch; the main-thread queue is
// guarded by a lock word that the main thread only ever tries (it never
// blocks on the worker except in WaitFinished, which keeps pumping Update).
// The lock wait and the image-extraction wait each have a semaphore of their
// own, so a signal for one never releases the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "External/Substance/SubstanceKit.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Substance/ProceduralMaterialData.h"

class Image;
class ProceduralMaterial;
struct LoadProgress;
struct SubstanceInput;
struct SubstanceValue;

enum SubstanceMessageType : int32_t
{
    kSubstanceAddImageInputMaterial = 0,
    kSubstanceApplyCacheBudget = 1,
    kSubstanceReportError = 2,
    kSubstanceIntegrateLoaded = 3,
    kSubstanceUnusedMessage = 4,
    kSubstanceResumeProcessing = 5,
    kSubstanceGenerateTextures = 6,
    kSubstanceClearCacheAfterLoad = 7,
    kSubstanceQueueForIntegration = 8,
    kSubstanceSyncAndGenerate = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceSyncOnly = 11,
    kSubstanceTextureReady = 12,
    kSubstanceWaitUploadFence = 13,
    kSubstanceGenerationSkipped = 14
};

// How many processor cores generation may use, and at what thread priority:
// 0 every core at the lowest priority, 1 one core at the lowest (the
// default), 2 half the logical processors and 3 every core, both at the
// default priority.
enum ProceduralProcessorUsage : int32_t
{
    kProceduralProcessorUsageAllQuiet = 0,
    kProceduralProcessorUsageOne = 1,
    kProceduralProcessorUsageHalf = 2,
    kProceduralProcessorUsageAll = 3
};

// One message: its type, the material it concerns and a typed payload. The
// payload carries owned records, engine handles and pixel records, which do
// not fit 32-bit words on this platform.
struct SubstanceMessage
{
    SubstanceMessageType type;
    int32_t material;
    union
    {
        struct
        {
            // Owned: whoever handles the message frees it or passes it on.
            ProceduralMaterialData* record;
            // SyncOnly and SyncAndGenerate sent by a link.
            bool fromLink;
        } owned;
        SubstanceHandle* handle;
        struct
        {
            // A text that outlives the message (the engine errors' fixed texts).
            const char* text;
            uint32_t code;
        } error;
        struct
        {
            int32_t texture;
            SubstanceTexture_ pixels;
        } ready;
        uint32_t fence;
    };
};
static_assert(sizeof(SubstanceMessage) == 32, "a message is 32 bytes on x86-64");
static_assert(offsetof(SubstanceMessage, ready) == 8, "the payload follows the type and the material");

class SubstanceSystem : public ISubstanceSystem
{
public:
    static constexpr int s_maximumSubstancePerFrame = 40;
    // A batch of this many messages or more gives its storage back afterwards.
    static constexpr size_t kShrinkBatchMessages = 43;

    static void Initialize();
    static void Shutdown();
    static SubstanceSystem* Get() { return g_SubstanceSystem; }

    // The engine memory budget of a level: 128, 256 and 512 MiB, 0 (no
    // limit), and 1 byte above 3.
    static uint32_t GetProceduralMemoryBudget(int level);
    // The engine's hard-resource record for a budget, a processor usage and a
    // number of logical processors.
    static void BuildHardResources(uint8_t (&record)[kSubstanceHardResourcesSize], ProceduralProcessorUsage usage, uint32_t budget, int logicalProcessors);

    // ---- ISubstanceSystem ----
    bool IsProcessing() override;
    void Update(bool loading) override;
    void IncrementLoadCounter() override { m_LoadCounter.fetch_add(1); }
    void WaitFinished(LoadProgress* progress) override;
    int GetLoadCounter() const { return m_LoadCounter.load(); }

    // ---- Main thread ----
    void WaitFinished(const ProceduralMaterial* material);
    void QueueSubstance(ProceduralMaterial* material, bool clearCache);
    void QueueLoading(ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, SubstanceInput* input, SubstanceValue& value);
    void QueryClearCache(ProceduralMaterial* material) { QueueSubstance(material, true); }
    void ClearProcessingQueue();
    void SetProcessorUsage(ProceduralProcessorUsage usage);
    ProceduralProcessorUsage GetProcessorUsage() const { return static_cast<ProceduralProcessorUsage>(m_ProcessorUsage.load()); }
    void NotifySubstanceCreation(ProceduralMaterial* material);
    void RemoveMaterialWithImageInput(SubstanceHandle* handle, int material);
    void ReleaseImageInputs(SubstanceHandle* handle);
    ProceduralMaterial* SyncMaterial(ProceduralMaterialData* record);
    void SubmitSubstanceThreadMessage(const SubstanceMessage& message);
    bool HasMessage(const std::vector<SubstanceMessage>& queue, SubstanceMessageType type, const SubstanceData* data) const;
    bool HasMessage(const std::vector<SubstanceMessage>& queue, SubstanceMessageType type, const ProceduralMaterial* material) const;
    // Null: OnOutputCompleted.
    void SetOutputCallback(SubstanceOutputCompletedFn callback);

    // ---- Any thread ----
    void NotifySubstanceDataDestroyed(SubstanceData* data);
    void ReleaseSubstanceHandle(SubstanceHandle* handle);
    SubstanceContext* GetContext() const { return m_Context; }

    // ---- Substance thread ----
    void UpdateMemoryBudget(SubstanceData* data);
    void ApplyMemoryBudget(SubstanceData* data, bool generating, bool raise);
    void ProcessTextures(ProceduralMaterialData* record);
    void Integrate();
    void SubstanceThreadErrorMessage(const char* text, int material, unsigned code);
    void AddMaterialWithImageInput(SubstanceHandle* handle, int material);
    void ExtractTexture(int material, int texture, Image* image);
    void ForceSubstanceResults(const std::map<int32_t, SubstanceTexture_>& results);
    void ClearCache(ProceduralMaterialData* record);
    void SubmitMainThreadMessage(const SubstanceMessage& message, bool lock);
    void LockMainThreadMessages();
    void UnlockMainThreadMessages();
    // What the generation being run collects: the outputs it asked for (by
    // linked UID) and the pixels that came back (by texture instance ID).
    std::map<uint32_t, ProceduralTextureData>& GetCurrentOutputs() { return m_CurrentOutputs; }
    std::map<int32_t, SubstanceTexture_>& GetResults() { return m_Results; }
    ProceduralMaterialData* GetCurrentMaterialData() const { return m_CurrentMaterialData; }

    // ---- What tests look at (main thread) ----
    int GetPendingMessages() { return m_PendingMessages.load(); }
    int GetTexturesWaiting() { return m_TexturesWaiting.load(); }
    int GetFencesPending() { return m_FencesPending.load(); }
    bool IsWorkerBusy() { return m_WorkerBusy.load() != 0; }
    size_t CountQueuedMessages(SubstanceMessageType type) const;
    size_t GetUploadQueueSize() const { return m_UploadQueue.size(); }
    const std::vector<int32_t>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    size_t GetImageInputMaterialCount(SubstanceHandle* handle) const;

    // Made and destroyed by Initialize and Shutdown only.
    SubstanceSystem();
    ~SubstanceSystem() override;

private:
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    static void* ThreadMain(void* system);
    void ProcessMessages(std::vector<SubstanceMessage>& queue);
    void HandleMessage(SubstanceMessage& message);
    void ProcessExtractTextures();
    void UpdateAnimation();
    void UploadTextures();
    // The message is 0 (free) on arrival.
    static SubstanceMessage Message(SubstanceMessageType type, int32_t material);
    static void FreeMessage(SubstanceMessage& message);

    static SubstanceSystem* g_SubstanceSystem;

    SubstanceContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTextureData> m_CurrentOutputs;
    PlatformSemaphore m_WakeSemaphore;
    PlatformSemaphore m_LockSemaphore;
    PlatformSemaphore m_ExtractionSemaphore;
    std::atomic<int> m_PendingMessages{0};
    std::atomic<int> m_WorkerBusy{0};
    std::vector<SubstanceMessage> m_WorkerQueue;
    std::vector<SubstanceMessage> m_WorkerBatch;
    std::vector<SubstanceMessage> m_MainThreadQueue;
    std::atomic<int> m_MainQueueLock{0};
    std::atomic<int> m_MainQueueWaiter{0};
    std::atomic<int> m_LoadingRequests{0};
    std::vector<ProceduralMaterialData*> m_IntegrationQueue;
    // Its size, which WaitFinished reads on the main thread.
    std::atomic<size_t> m_IntegrationQueueSize{0};
    ProceduralMaterialData* m_CurrentMaterialData = nullptr;
    std::map<int32_t, SubstanceTexture_> m_Results;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceTexture_>>> m_UploadQueue;
    std::atomic<int> m_TexturesWaiting{0};
    std::atomic<int> m_FencesPending{0};
    std::atomic<int> m_ProcessingEnabled{1};
    struct Extraction
    {
        int material = 0;
        int texture = 0;
        Image* image = nullptr;
        std::atomic<int> requested{0};
    } m_Extraction;
    std::vector<int32_t> m_AnimatedMaterials;
    std::atomic<SubstanceData*> m_RaisedBudgetData{nullptr};
    Thread m_Thread;
    SubstanceOutputCompletedFn m_OutputCallback = nullptr;
    std::atomic<int> m_ProcessorUsage{kProceduralProcessorUsageOne};
    bool m_Waiting = false;
    std::map<SubstanceHandle*, std::set<int32_t>> m_ImageInputMaterials;
    // Whether the world plays, as the main thread last saw it: the worker's
    // integration reads it.
    std::atomic<bool> m_WorldPlaying{true};
    std::atomic<int> m_LoadCounter{0};
};

SubstanceSystem* GetSubstanceSystem();
