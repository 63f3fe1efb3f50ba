#include "Runtime/UI/UIGeometryJobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/UI/UIBatching.h"
#include "Runtime/UI/UIDepthSort.h"
#include "Runtime/UI/UIGeometry.h"

namespace UI
{
// How far a build's geometry job got, for the thread that waits for the
// build: once the job has cut the geometry into blocks, the waiter claims
// and writes blocks beside the job's thread and the workers instead of only
// waiting. Held by the job (when the build has one) and by the batches (until
// the canvas's next build, which reads the worker that ran this one's stages,
// or its destruction); behind a render thread the job may run after the wait,
// so whichever lets go last frees it.
struct GeometryJobProgress
{
    enum State
    {
        kNotStarted = 0,
        kStarted = 1,
        kBlocksOpen = 2,
        kFinished = 3
    };
    std::atomic<int> state{kNotStarted};
    std::atomic<int> holders{2};
    // The next block to claim and the blocks written so far: the job's
    // thread hands the blocks back only once every claimed one was written.
    std::atomic<int> nextBlock{0};
    std::atomic<int> blocksWritten{0};
    // Both written before the state becomes kBlocksOpen; the blocks' data (the
    // job's GeometryBlocksData, a type of this file only) lives as long as the
    // job, read only under a claim.
    int blockCount = 0;
    const void* blocks = nullptr;
    // The worker that ran the combine, sort and preparation (-1 for any other
    // thread): the canvas's next build is offered to it, whose cache still
    // holds the build's memory.
    std::atomic<int> chainWorker{-1};
    // Whether the thread that waited for the build came before the stages
    // were done (it had nothing else to do), and within an offer's time of
    // scheduling them: one that comes later has other work between the two,
    // say other canvases to schedule, whose stages the workers should run
    // meanwhile. Written and read by that thread, as is the time (when
    // scheduling was done).
    bool waitedForStages = false;
    uint64_t scheduledAt = 0;  // absolute time
    // Whether no worker takes the geometry job: the thread that puts its
    // fence runs it, and does not wait for it to start first.
    bool jobRunsOnPut = false;
    // The geometry job's data once the device has mapped the buffers into it
    // on the scheduling thread (null behind a render thread, which maps them
    // later): the stages then write a geometry too small to share at once.
    std::atomic<GeometryJobData*> mappedJob{nullptr};
    // Set by the stages when they wrote the geometry, before their fence
    // completes: the waiter then has nothing to help with, and it finishes
    // the job's record itself once the job's fence is put (the job then does
    // nothing at all).
    bool writtenByStages = false;
};

namespace
{
struct SortingJobData
{
    BatchBuildData* build;
};

struct PrepareBatchesJobData
{
    ColorRGBA32 tint;
    BatchBuildData* build;
    Batches* batches;
};

struct UIGeometryJobData : GeometryJobData
{
    BatchBuildData* build = nullptr;
    GeometryJobProgress* progress = nullptr;
    bool linear = false;
    bool swizzled = false;
};

template<class T>
T* AllocateJobArray(uint32_t count)
{
    // Never a zero-byte block: an empty build still frees what it allocated.
    const size_t bytes = sizeof(T) * (count != 0 ? count : 1);
    return static_cast<T*>(VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
}

template<class T>
T* NewJobRecord()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T), 16);
    return new (memory) T();
}

template<class T>
void DeleteJobRecord(T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    VEZOD_FREE(kMemTempJobAlloc, record);
}

// Jobs read the instance-ID map while the main and loading threads may add to
// it: the lookup takes the lock that guards the map.
bool IsMaterialLoadedLocked(int32_t instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

// The expansion's for-each data and the records of the two stages that
// follow it.
struct ExpansionJobData
{
    PreprocessUIInstructionsData expansion;
    GeometryJobProgress* progress = nullptr;
    SortingJobData* sorting = nullptr;
    PrepareBatchesJobData* preparation = nullptr;
};

void ExpandBlockJob(void* userData, unsigned block)
{
    ExpansionJobData& data = *static_cast<ExpansionJobData*>(userData);
    AutoLockObjectCreation lock;
    GenerateRenderableUIInstruction(data.expansion, block);
}

void WriteGeometryOnStagesThread(UIGeometryJobData& job, GeometryJobProgress& progress);

// The combine, the sort and the batch preparation, one after the other on the
// thread that expanded the last block. As jobs of their own each would wait
// for a worker to take it; nothing can run beside them.
void CombineSortAndPrepareJob(void* userData)
{
    ExpansionJobData* data = static_cast<ExpansionJobData*>(userData);
    CompactExpandedRenderables(data->expansion);
    GeometryJobProgress* progress = data->progress;
    if (progress != nullptr)
        progress->chainWorker.store(JobQueue::CurrentWorkerIndex(), std::memory_order_relaxed);
    SortingJobData* sorting = data->sorting;
    PrepareBatchesJobData* preparation = data->preparation;
    BatchBuildData* build = sorting->build;
    const bool geometryFollows = build->hasGeometryJob;   // the preparation frees a build without geometry
    DeleteJobRecord(data);
    SortForBatchingJob(sorting);
    PrepareBatchesJob(preparation);
    // Geometry the workers would not share is written here, from the
    // instructions the preparation has just left in this core's cache, rather
    // than by another core that has to fetch them (and the meshes' counts)
    // after waiting for these stages.
    if (geometryFollows && build->geometryBlockCount == 0 && progress != nullptr)
    {
        if (GeometryJobData* job = progress->mappedJob.load(std::memory_order_acquire))
            WriteGeometryOnStagesThread(*static_cast<UIGeometryJobData*>(job), *progress);
    }
}

void FreeBuild(BatchBuildData* build)
{
    VEZOD_FREE(kMemTempJobAlloc, build->geometry);
    DeleteJobRecord(build);
}

// What the geometry job would release when it has run.
void ReleaseBuild(BatchBuildData* build)
{
    ReleaseGeometryReferences(build->geometry, build->renderableCount);
    FreeBuild(build);
}

// Geometry instructions per job when the geometry is written by several
// workers: each writes about four vertices, so a block is some tens of
// microseconds, well above what scheduling it costs.
constexpr int kMinGeometryItemsPerJob = 128;

// Below this many vertices the thread that ran the stages writes the geometry
// alone, straight after them. Shared out, each block pulls its part of the
// geometry instructions, meshes and output over to another core, and the next
// build's stages pull them back (the batch preparation measured twice as
// slow, the expansion slower too). At a thousand quads that costs more than
// the blocks save; at four thousand both are about level, and at ten thousand
// three workers sharing the blocks take two thirds of the time one writer
// takes.
constexpr uint32_t kMinSharedGeometryVertices = 16384;

// The expansion of a canvas whose quads fit below kMinSharedGeometryVertices
// is one block. The combine, sort, preparation and geometry of such a build
// run on the thread that expanded the last block, reading everything every
// block wrote: expansion blocks shared out leave that thread fetching the
// other blocks' output from other cores, and the block a worker took is
// often the last to finish, so the whole serial rest lands on the colder core
// (4,000 quads measured nearly twice as slow on one worker as on none).
// Larger canvases share their geometry too, and their expansion in blocks of
// this many instructions.
constexpr int kMinExpansionInstructionsPerJob = 1024;

bool ExpandsInOneBlock(int instructionCount)
{
    return uint64_t(instructionCount) * 4 < kMinSharedGeometryVertices;
}

int ExpansionBlockCount(BlockRange* ranges, int instructionCount)
{
    if (ExpandsInOneBlock(instructionCount))
        return ConfigureBlockRanges(ranges, instructionCount, 1);
    return ConfigureBlockRangesWithMinIndicesPerJob(ranges, instructionCount, kMinExpansionInstructionsPerJob);
}

// One build's geometry cut into blocks that workers write at once, each from
// the counters the instructions before it leave. Blocks are claimed one at a
// time by the job's thread, by workers it offers them to and by the thread
// waiting for the build, whichever comes first: no block waits for a thread
// that is still waking up or busy elsewhere.
struct GeometryBlocksData
{
    const UIGeometryJobData* job;
    TransformGeometryInstruction* items;
    const UIGeometryRange* ranges;
    UIGeometryOutput output;
    GeometryJobProgress* claims;
};

// Claims and writes blocks until none is left. The blocks' data is read only
// under a claim: once the job's thread counted every claimed block it frees
// the data, while a late claimer still holds the progress record.
void ClaimAndWriteGeometryBlocks(GeometryJobProgress& claims)
{
    const int count = claims.blockCount;
    for (int block = claims.nextBlock.fetch_add(1, std::memory_order_relaxed); block < count;
         block = claims.nextBlock.fetch_add(1, std::memory_order_relaxed))
    {
        const GeometryBlocksData& data = *static_cast<const GeometryBlocksData*>(claims.blocks);
        const UIGeometryRange& range = data.ranges[block];
        WriteUIGeometryRange(data.items, range, data.output, data.job->linear, data.job->swizzled);
        // Each block drops the references of the meshes it has just read.
        ReleaseGeometryReferences(data.items + range.begin, range.end - range.begin);
        claims.blocksWritten.fetch_add(1, std::memory_order_release);
    }
}

// A helper is waited for by the job's thread, so its record is alive.
void WriteGeometryBlocksJob(void* userData, unsigned)
{
    ClaimAndWriteGeometryBlocks(*static_cast<GeometryBlocksData*>(userData)->claims);
}

void LetGoOfProgress(GeometryJobProgress* progress)
{
    if (progress != nullptr && progress->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteJobRecord(progress);
}

void DestroyBuffers(Batches& batches)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        if (batches.vertexBuffer != nullptr)
            device->DeleteVertexBuffer(batches.vertexBuffer);
        if (batches.indexBuffer != nullptr)
            device->DeleteIndexBuffer(batches.indexBuffer);
    }
    batches.vertexBuffer = nullptr;
    batches.indexBuffer = nullptr;
    batches.vertexBufferBytes = batches.indexBufferBytes = 0;
    batches.vertexDeclaration = nullptr;
}
}  // namespace

uint8_t CanvasAlphaToByte(float alpha)
{
    float x = alpha * 255.0f + 0.5f;
    if (x < 0.0f)
        x -= 1.0f;
    // A group's alpha is kept in [0, 1]; anything else still ends as a byte.
    if (!(x > 0.0f))
        return 0;
    return x >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int>(x));
}

void SortForBatchingJob(void* userData)
{
    SortingJobData* data = static_cast<SortingJobData*>(userData);
    BatchBuildData& build = *data->build;
    build.order = AllocateJobArray<uint32_t>(build.renderableCount);
    SortOrderForBatching(build.expanded, static_cast<int>(build.renderableCount), build.order);
    DeleteJobRecord(data);
}

void PrepareBatchesJob(void* userData)
{
    PrepareBatchesJobData* data = static_cast<PrepareBatchesJobData*>(userData);
    BatchBuildData* build = data->build;
    build->geometry = AllocateJobArray<TransformGeometryInstruction>(build->renderableCount);
    const ColorRGBAf tint(data->tint.r / 255.0f, data->tint.g / 255.0f, data->tint.b / 255.0f, data->tint.a / 255.0f);
    // The renderables are read in sorted order where the expansion left them.
    PrepareBatchesInOrder(*data->batches, build->expanded, build->order, build->geometry, static_cast<int>(build->renderableCount), tint);
    VEZOD_FREE(kMemTempJobAlloc, build->order);
    build->order = nullptr;
    VEZOD_FREE(kMemTempJobAlloc, build->expanded);
    build->expanded = nullptr;
    const bool geometryFollows = build->hasGeometryJob;
    const Batches& batches = *data->batches;
    DeleteJobRecord(data);
    if (!geometryFollows)
    {
        ReleaseBuild(build);
        return;
    }
    // The geometry is what the workers can share; the counters each block
    // starts from are summed here, over the instructions just written, rather
    // than by the geometry job on a core that has to fetch them all. Without
    // workers there is one block.
    const uint32_t vertexTotal = batches.subBatchesUsed != 0 ? batches.subBatches[batches.subBatchesUsed - 1].range.baseVertex +
                                                                   batches.subBatches[batches.subBatchesUsed - 1].range.vertexCount
                                                             : 0;
    BlockRange blocks[kMaximumBlockRangeCount];
    const int blockCount = vertexTotal < kMinSharedGeometryVertices
                               ? 1
                               : ConfigureBlockRangesWithMinIndicesPerJob(blocks, static_cast<int>(build->renderableCount), kMinGeometryItemsPerJob);
    if (blockCount > 1)
        PlanUIGeometryRanges(build->geometry, blocks, blockCount, build->geometryRanges);
    build->geometryBlockCount = blockCount > 1 ? blockCount : 0;
}

namespace
{
UIGeometryOutput MappedOutput(const UIGeometryJobData& data)
{
    UIGeometryOutput output;
    output.vertices = data.vertexData;
    output.indices = data.indexData;
    output.vertexBytes = data.vertexAmount;
    output.indexBytes = data.indexAmount;
    return output;
}

// The one walk of a build whose geometry is not shared out, on the thread
// that ran the stages; the job then finds no build left.
void WriteGeometryOnStagesThread(UIGeometryJobData& job, GeometryJobProgress& progress)
{
    BatchBuildData* build = job.build;
    WriteUIGeometry(build->geometry, build->renderableCount, MappedOutput(job), job.linear, job.swizzled);
    ReleaseBuild(build);
    job.build = nullptr;
    progress.writtenByStages = true;
}

void FinishGeometryJob(UIGeometryJobData* data, GeometryJobProgress* progress)
{
    DeleteJobRecord(data);
    if (progress != nullptr)
        progress->state.store(GeometryJobProgress::kFinished, std::memory_order_release);
    LetGoOfProgress(progress);
}
}  // namespace

void UIGeometryJob(GeometryJobData* jobData)
{
    UIGeometryJobData* data = static_cast<UIGeometryJobData*>(jobData);
    BatchBuildData* build = data->build;
    GeometryJobProgress* progress = data->progress;
    if (build == nullptr)
    {
        // The stages wrote the geometry and released the build; the thread
        // that puts this job's fence frees the record and lets go of the
        // progress. Done here, the free and the two stores would pull the
        // allocator's block and the progress record over to this core, only
        // for that thread to fetch them back, some of it while it waits for
        // this job and the rest in its next build.
        return;
    }
    if (progress != nullptr)
        progress->state.store(GeometryJobProgress::kStarted, std::memory_order_release);
    const UIGeometryOutput output = MappedOutput(*data);
    // The blocks the batch preparation planned; without any, one walk here.
    const int blockCount = build->geometryBlockCount;
    if (blockCount > 1)
    {
        // A job without a waiter to share with still claims through a record.
        GeometryJobProgress local;
        GeometryJobProgress& claims = progress != nullptr ? *progress : local;
        GeometryBlocksData blocks;
        blocks.job = data;
        blocks.items = build->geometry;
        blocks.ranges = build->geometryRanges;
        blocks.output = output;
        blocks.claims = &claims;
        claims.blockCount = blockCount;
        claims.blocks = &blocks;
        claims.state.store(GeometryJobProgress::kBlocksOpen, std::memory_order_release);
        // Workers that are free take blocks too; one that comes after the
        // last claim finds none and returns.
        const int workers = GetJobQueueThreadCount();
        const int helpers = std::min(blockCount - 1, workers > 1 ? workers - 1 : 0);
        JobFence helping;
        if (helpers > 0)
            ScheduleJobForEachInternal(helping, &WriteGeometryBlocksJob, &blocks, helpers, nullptr);
        ClaimAndWriteGeometryBlocks(claims);
        // Helpers not started yet run here and find nothing; then the blocks
        // others claimed are waited for.
        CompleteFenceInternal(helping);
        for (int spins = 0; claims.blocksWritten.load(std::memory_order_acquire) != blockCount; ++spins)
        {
            if (spins < 64)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
        FreeBuild(build);
    }
    else
    {
        WriteUIGeometry(build->geometry, build->renderableCount, output, data->linear, data->swizzled);
        ReleaseBuild(build);
    }
    FinishGeometryJob(data, progress);
}

void PrepareOutput(Batches& batches, unsigned vertexCapacity, unsigned indexCapacity)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    if (batches.vertexDeclaration == nullptr)
    {
        ChannelInfo channels[kShaderChannelCount] = {};
        batches.vertexStride = BuildSingleStreamChannelInfo(kUIVertexChannels, VertexLayouts::kVertexChannelsDefault, channels);
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(channels));
        batches.vertexDeclaration = format != nullptr ? format->GetVertexDeclaration(kUIVertexChannels) : nullptr;
    }
    const uint64_t vertexBytes = uint64_t(vertexCapacity) * kUIVertexStride;
    const uint64_t indexBytes = uint64_t(indexCapacity) * 2;
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
        return;
    if (batches.vertexBuffer == nullptr)
        batches.vertexBuffer = device->CreateVertexBuffer();
    if (batches.vertexBuffer != nullptr && batches.vertexBufferBytes < vertexBytes)
    {
        device->UpdateVertexBuffer(batches.vertexBuffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, vertexBytes, nullptr, 0);
        batches.vertexBufferBytes = static_cast<uint32_t>(vertexBytes);
    }
    if (batches.indexBuffer == nullptr)
        batches.indexBuffer = device->CreateIndexBuffer();
    if (batches.indexBuffer != nullptr && batches.indexBufferBytes < indexBytes)
    {
        device->UpdateIndexBuffer(batches.indexBuffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, indexBytes, nullptr, 0);
        batches.indexBufferBytes = static_cast<uint32_t>(indexBytes);
    }
}

void ScheduleUIJobsForInstructions(Batches& batches, unsigned instructionCount, const UIInstruction* instructions, float alpha,
                                   unsigned vertexCapacity, unsigned indexCapacity)
{
    // The last build must be over: its job may have left its record to the wait.
    WaitOnBatchGeneration(batches);
    batches.batches.clear();
    batches.subBatchesUsed = 0;
    batches.bounds.Init();
    PrepareOutput(batches, vertexCapacity, indexCapacity);
    if (instructionCount == 0 || instructions == nullptr)
        return;

    const uint8_t alphaByte = CanvasAlphaToByte(alpha);
    BatchBuildData* build = NewJobRecord<BatchBuildData>();
    build->expanded = AllocateJobArray<RenderableUIInstruction>(instructionCount * kMaxUISubMeshes);
    GfxDevice* device = GetUncheckedGfxDevice();
    // Capacities that cannot be mapped write nothing: the buffers keep their size.
    build->hasGeometryJob = device != nullptr && vertexCapacity != 0 && indexCapacity != 0 && batches.vertexBuffer != nullptr &&
                            batches.indexBuffer != nullptr && uint64_t(vertexCapacity) * kUIVertexStride <= batches.vertexBufferBytes &&
                            uint64_t(indexCapacity) * 2 <= batches.indexBufferBytes;

    ExpansionJobData* stages = NewJobRecord<ExpansionJobData>();
    PreprocessUIInstructionsData* expansion = &stages->expansion;
    expansion->build = build;
    expansion->instructions = instructions;
    expansion->isMaterialLoaded = &IsMaterialLoadedLocked;
    expansion->blockCount = static_cast<uint32_t>(ExpansionBlockCount(expansion->ranges, static_cast<int>(instructionCount)));
    stages->sorting = NewJobRecord<SortingJobData>();
    stages->sorting->build = build;
    stages->preparation = NewJobRecord<PrepareBatchesJobData>();
    stages->preparation->tint = ColorRGBA32(255, 255, 255, alphaByte);
    stages->preparation->build = build;
    stages->preparation->batches = &batches;
    const bool geometryFollows = build->hasGeometryJob;   // the preparation may run and free the build at once
    // The last build's record names the worker that ran its stages, and
    // whether its waiter waited for them: a waiter that would only wait runs
    // the stages itself, where the canvas's data already is, instead of
    // waiting for a worker to fetch it all. Such an offer wakes no worker
    // (awake ones still take it should the waiter not come soon); a waiter
    // that came late sends the next build back to the workers, woken for it.
    const GeometryJobProgress* last = batches.geometryProgress;
    const int offerTo = last == nullptr ? -1 : last->waitedForStages ? kOfferToWaiter : last->chainWorker.load(std::memory_order_relaxed);
    LetGoOfProgress(batches.geometryProgress);
    // Made for a build without geometry too: its stages still name their
    // worker for the next build. Only the batches hold it then.
    batches.geometryProgress = NewJobRecord<GeometryJobProgress>();
    if (!geometryFollows)
        batches.geometryProgress->holders.store(1, std::memory_order_relaxed);
    stages->progress = batches.geometryProgress;
    // The fence of the expansion group, completed once its combine (which
    // sorts and prepares the batches) has run. The stages move some hundred
    // kilobytes per thousand elements through one core: offered to the
    // thread that ran the last build's, they find most of it in that core's
    // cache instead of fetching it from whichever core wrote it.
    ScheduleJobForEachForWorkerInternal(batches.fence, &ExpandBlockJob, stages, static_cast<int>(expansion->blockCount),
                                        &CombineSortAndPrepareJob, offerTo);

    if (geometryFollows)
    {
        UIGeometryJobData* geometry = NewJobRecord<UIGeometryJobData>();
        geometry->build = build;
        geometry->linear = GetActiveColorSpace() == kLinearColorSpace;
        geometry->swizzled = gGraphicsCaps.needsToSwizzleVertexColors;
        geometry->progress = batches.geometryProgress;
        batches.geometryJob = device->GetGeometryJobFenceIDs().CreateID();
        GeometryJobInstruction request = GeometryJobInstruction();
        request.fence = batches.geometryJob;
        request.data = geometry;
        // The batch preparation fills the geometry instructions this job reads.
        request.dependency = batches.fence;
        request.vertexBuffer = batches.vertexBuffer;
        request.vertexOffset = 0;
        request.vertexSize = vertexCapacity * kUIVertexStride;
        request.indexBuffer = batches.indexBuffer;
        request.indexOffset = 0;
        request.indexSize = indexCapacity * 2;
        // Geometry too small to share is written by the stages on a device
        // that maps on this thread: the job is then left with nothing to do.
        // A worker taking it would only watch the stages and complete it, and
        // one woken for it would do so while the stages run on this thread;
        // the put runs it here instead (and writes the geometry itself in the
        // rare build whose stages did not).
        const bool mapsOnThisThread = IsRealGfxDeviceThreadOwner();
        request.runsOnPut = mapsOnThisThread && ExpandsInOneBlock(static_cast<int>(instructionCount));
        batches.geometryProgress->jobRunsOnPut = request.runsOnPut;
        device->ScheduleGeometryJobsInternal(&UIGeometryJob, &request, 1);
        // A device that maps on this thread has filled the job's pointers by
        // now; behind a render thread they are the job's alone.
        if (mapsOnThisThread)
            batches.geometryProgress->mappedJob.store(geometry, std::memory_order_release);
    }
    // The caller's wait is timed from here: mapping the buffers is this
    // function's own work, however long a device takes over it.
    batches.geometryProgress->scheduledAt = GetAbsoluteTime();
}

namespace
{
// Once the geometry job runs, waits for it to open its blocks and writes
// blocks beside it (or returns when it writes everything itself). A job that
// does not start soon is left to the device's own wait: a direct device's
// wait takes the job, blocks and all, onto this thread if no worker has;
// behind a render thread the job may not even be scheduled yet.
void HelpWriteGeometry(GeometryJobProgress& progress)
{
    if (GetJobQueueThreadCount() == 0)
        return;
    int state = progress.state.load(std::memory_order_acquire);
    // A worker that took the job while the stages ran starts it as soon as
    // they are done, and the one that ran the stages watches the queues and
    // takes it within microseconds: a short while is given for either
    // before the device's wait (which takes the job here if it is still
    // queued). This holds when this thread ran the stages itself too: a
    // worker then usually holds the job already, waiting for them.
    for (int pauses = 0; state == GeometryJobProgress::kNotStarted && pauses < 256; ++pauses)
    {
        __builtin_ia32_pause();
        state = progress.state.load(std::memory_order_acquire);
    }
    // Started: opening the blocks is a few stores away.
    for (int spins = 0; state == GeometryJobProgress::kStarted; ++spins)
    {
        if (spins < 64)
            __builtin_ia32_pause();
        else
            sched_yield();
        state = progress.state.load(std::memory_order_acquire);
    }
    if (state == GeometryJobProgress::kBlocksOpen)
        ClaimAndWriteGeometryBlocks(progress);
}
}  // namespace

void WaitOnBatchGeneration(Batches& batches)
{
    if (batches.fence.HoldsWork())
    {
        if (GeometryJobProgress* progress = batches.geometryProgress)
            progress->waitedForStages =
                !IsFenceDone(batches.fence) &&
                GetProfileTime(SubtractAbsoluteTimeClamp(GetAbsoluteTime(), progress->scheduledAt)) < uint64_t(JobQueue::kOfferNanoseconds);
        CompleteFenceInternal(batches.fence);
    }
    if (batches.geometryJob != 0)
    {
        GeometryJobProgress* progress = batches.geometryProgress;
        // Read after the stages' fence completed: the stages set it before.
        const bool writtenByStages = progress != nullptr && progress->writtenByStages;
        if (progress != nullptr && !writtenByStages && !progress->jobRunsOnPut)
            HelpWriteGeometry(*progress);
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->PutGeometryJobFence(batches.geometryJob);
        // Released now: a later wait must not put an ID the device handed out again.
        batches.geometryJob = 0;
        // The job left its record and its hold on the progress to this
        // thread. The stages write only for a device that maps on this
        // thread, whose put has waited for the job (and a device gone by now
        // completed its jobs when it was torn down).
        if (writtenByStages)
        {
            GeometryJobData* job = progress->mappedJob.exchange(nullptr, std::memory_order_relaxed);
            FinishGeometryJob(static_cast<UIGeometryJobData*>(job), progress);
        }
    }
}

bool NextBuildOfferedToWaiter(const Batches& batches)
{
    return batches.geometryProgress != nullptr && batches.geometryProgress->waitedForStages;
}

void Batches::Destroy()
{
    WaitOnBatchGeneration(*this);
    LetGoOfProgress(geometryProgress);
    geometryProgress = nullptr;
    for (SubBatch& slot : subBatches)
        slot.Destroy();
    DestroyBuffers(*this);
    batches.clear_dealloc();
    subBatches.clear_dealloc();
    subBatchesUsed = 0;
    bounds.Init();
}
}  // namespace UI
