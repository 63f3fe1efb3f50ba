#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

namespace
{
    // Slots are made up front for this many fences, so that the common frame
    // never grows the table while jobs run.
    constexpr uint32_t kMinimumSlotCapacity = 128;
    // Sorting pays only for short lists; longer ones keep the given order.
    constexpr uint32_t kMaxSortedInstructions = 127;
    // Bytes of job entries kept on the stack before the temporary allocator is used.
    constexpr size_t kStackJobBytes = 1999;
    constexpr int kGeometryJobBatchSize = 64;

    // The job system calls a function of one pointer argument; a geometry job
    // takes its job data. The two function types differ only in the pointee of
    // that argument, which every ABI we build for passes the same way.
    JobFunc AsJobFunc(GeometryJobFunc* function)
    {
        return reinterpret_cast<JobFunc>(function);
    }

    uint64_t RoundUp(uint64_t value, uint32_t multiple)
    {
        return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
    }

    // Insertion sort: stable, no allocation, and the lists it sees are short.
    void SortLargestFirst(GeometryJobInstruction* instructions, uint32_t count)
    {
        for (uint32_t i = 1; i < count; ++i)
        {
            GeometryJobInstruction moving = instructions[i];
            uint32_t j = i;
            while (j > 0 && GeometryJobTasks::CompareJobs(moving, instructions[j - 1]))
            {
                instructions[j] = instructions[j - 1];
                --j;
            }
            instructions[j] = moving;
        }
    }
}

GeometryJobTasks::GeometryJobTasks() : m_Tasks(kMemGfxDevice), m_DynamicChunkSlot(0)
{
}

GeometryJobTasks::~GeometryJobTasks()
{
    // Jobs must not outlive the slots whose fences they signal. Buffers and
    // chunks are the device's to finish (it ends the frame while it exists).
    for (GeometryJobTask& task : m_Tasks)
        CompleteFenceInternal(task.fence);
}

bool GeometryJobTasks::CompareJobs(const GeometryJobInstruction& a, const GeometryJobInstruction& b)
{
    const uint32_t left = a.data ? a.data->vertexAmount : 0;
    const uint32_t right = b.data ? b.data->vertexAmount : 0;
    return left > right;
}

void GeometryJobTasks::EnsureCapacity()
{
    if (m_Tasks.capacity() < kMinimumSlotCapacity)
        m_Tasks.reserve(kMinimumSlotCapacity);
}

GeometryJobTasks::GeometryJobTask* GeometryJobTasks::GrowToSlot(uint32_t slot)
{
    if (slot >= m_Tasks.size())
    {
        // Growing may move the slots: only idle slots' fences move with them, and a
        // fence is a plain handle, so pending work stays reachable.
        if (!m_Tasks.resize_initialized(static_cast<size_t>(slot) + 1))
            return nullptr;
    }
    return &m_Tasks[slot];
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                            bool threadedHandles)
{
    if (count == 0 || !function || !instructions)
        return;
    JobBatchDispatcher dispatcher(kNormalJobPriority, kGeometryJobBatchSize);
    EnsureCapacity();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        const uint32_t slot = instruction.fence & UniqueIDGenerator::kIndexMask;
        GeometryJobTask* task = GrowToSlot(slot);
        GeometryJobData* data = instruction.data;
        if (!task || !data)
        {
            ErrorString("A geometry job without a slot or job data was not scheduled");
            continue;
        }
        // A slot still holding an earlier job is finished first: its mapping
        // would otherwise be overwritten and never unmapped.
        if (task->fence.HoldsWork() || task->mappedVertexBuffer || task->mappedIndexBuffer || task->dynamicVertexCount || task->dynamicIndexCount)
        {
            dispatcher.KickJobs();
            PutGeometryJobFence(device, slot);
        }
        // Behind the recording client the instructions name its records; the
        // device maps the real buffers they stand for (filled in by the
        // commands before this one, which run in order).
        VertexBuffer* vertexBuffer = instruction.vertexBuffer;
        IndexBuffer* indexBuffer = instruction.indexBuffer;
        if (threadedHandles)
        {
            vertexBuffer = vertexBuffer ? static_cast<ThreadedVertexBuffer*>(vertexBuffer)->realBuffer : nullptr;
            indexBuffer = indexBuffer ? static_cast<ThreadedIndexBuffer*>(indexBuffer)->realBuffer : nullptr;
        }
        if (vertexBuffer)
        {
            void* pointer = device.BeginWriteVertices(vertexBuffer, instruction.vertexOffset, instruction.vertexSize);
            if (pointer)
            {
                task->mappedVertexBuffer = vertexBuffer;
                task->vertexBytes = instruction.vertexSize;
            }
            data->vertexData = pointer;
            data->vertexAmount = instruction.vertexSize;
        }
        if (indexBuffer)
        {
            void* pointer = device.BeginWriteIndices(indexBuffer, instruction.indexOffset, instruction.indexSize);
            if (pointer)
            {
                task->mappedIndexBuffer = indexBuffer;
                task->indexBytes = instruction.indexSize;
            }
            data->indexData = static_cast<uint16_t*>(pointer);
            data->indexAmount = instruction.indexSize;
        }
        if (instruction.runsOnPut)
            ScheduleJobForWaiterDependsInternal(task->fence, AsJobFunc(function), data, instruction.dependency);
        else
            dispatcher.ScheduleJobDependsInternal(task->fence, AsJobFunc(function), data, instruction.dependency);
    }
    dispatcher.KickJobs();
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions,
                                                      uint32_t count, GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk)
{
    if (!chunk)
        return;
    if (count != 0 && (!function || !instructions))
        return;
    EnsureCapacity();
    // One chunk is written at a time: an earlier one still outstanding is
    // finished first, so its release cannot take this chunk's counts.
    if (m_DynamicChunk.chunk)
        PutGeometryJobFence(device, m_DynamicChunkSlot);

    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!chunk->chunk)
        chunk->chunk = vbo.ReserveChunk();
    if (count == 0)
        return;

    // Placed largest first, and the totals are computed over the same order in
    // which the jobs are placed: with mixed strides the given order can end
    // earlier than the placed one, and no job may reach past the chunk.
    if (count <= kMaxSortedInstructions)
        SortLargestFirst(instructions, count);
    const uint32_t chunkStride = instructions[0].vertexStride;
    uint64_t vertexEnd = 0;
    uint64_t indexTotal = 0;
    bool sizesValid = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        if (instruction.vertexCount != 0 && instruction.vertexStride == 0)
            sizesValid = false;
        vertexEnd = RoundUp(vertexEnd, instruction.vertexStride) + static_cast<uint64_t>(instruction.vertexCount) * instruction.vertexStride;
        indexTotal += instruction.indexCount;
    }
    uint64_t vertexTotal = chunkStride ? (vertexEnd + chunkStride - 1) / chunkStride : 0;
    if (vertexEnd != 0 && chunkStride == 0)
        sizesValid = false;
    if (!sizesValid || vertexTotal > UINT32_MAX || indexTotal > UINT32_MAX)
    {
        ErrorString("Dynamic-buffer geometry jobs with a vertex stride of 0 or more than 2^32 elements get no chunk space");
        vertexTotal = 0;
        indexTotal = 0;
    }

    bool gotChunk = false;
    if (vertexTotal != 0 || indexTotal != 0)
        gotChunk = vbo.GetChunk(chunkStride, static_cast<uint32_t>(vertexTotal), static_cast<uint32_t>(indexTotal), topology, chunk);
    uint8_t* vertexBase = gotChunk ? static_cast<uint8_t*>(chunk->vbPtr) : nullptr;
    uint16_t* indexBase = gotChunk ? chunk->ibPtr : nullptr;

    m_DynamicChunk = *chunk;
    const uint32_t slot = instructions[0].fence & UniqueIDGenerator::kIndexMask;
    GeometryJobTask* task = GrowToSlot(slot);
    if (!task)
        return;
    m_DynamicChunkSlot = slot;
    if (vertexBase || indexBase)
    {
        task->dynamicVertexCount = static_cast<uint32_t>(vertexTotal);
        task->dynamicIndexCount = static_cast<uint32_t>(indexTotal);
    }

    Job stackJobs[kStackJobBytes / sizeof(Job)];
    Job* jobs = stackJobs;
    if (count > sizeof(stackJobs) / sizeof(Job))
    {
        jobs = static_cast<Job*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Job) * count, 16));
        if (!jobs)
        {
            ErrorString("No memory for the dynamic-buffer geometry jobs; they were not scheduled");
            return;
        }
    }
    uint64_t vertexOffset = 0;
    uint64_t indexPosition = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        if (vertexBase)
            vertexOffset = RoundUp(vertexOffset, instruction.vertexStride);
        GeometryJobData* data = instruction.data;
        if (data)
        {
            data->vertexData = instruction.vertexCount != 0 && vertexBase ? vertexBase + vertexOffset : nullptr;
            data->indexData = instruction.indexCount != 0 && indexBase ? indexBase + indexPosition : nullptr;
            data->vertexAmount = instruction.vertexCount;
            data->indexAmount = instruction.indexCount;
        }
        vertexOffset += static_cast<uint64_t>(instruction.vertexCount) * instruction.vertexStride;
        indexPosition += instruction.indexCount;
        jobs[i].function = AsJobFunc(function);
        jobs[i].userData = data;
    }
    ScheduleDifferentJobsConcurrent(task->fence, jobs, static_cast<int>(count), kNormalJobPriority);
    if (jobs != stackJobs)
        VEZOD_FREE(kMemTempAlloc, jobs);
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice& device, uint32_t slot)
{
    if (slot >= m_Tasks.size())
        return;
    GeometryJobTask& task = m_Tasks[slot];
    // The caller may free the job data once the fence is put, so the jobs are
    // waited for even when the slot maps nothing.
    CompleteFenceInternal(task.fence);
    if (task.mappedVertexBuffer || task.mappedIndexBuffer)
    {
        if (task.mappedVertexBuffer)
            device.EndWriteVertices(task.mappedVertexBuffer, task.vertexBytes);
        if (task.mappedIndexBuffer)
            device.EndWriteIndices(task.mappedIndexBuffer, task.indexBytes);
        task.mappedVertexBuffer = nullptr;
        task.mappedIndexBuffer = nullptr;
        task.vertexBytes = 0;
        task.indexBytes = 0;
    }
    else if (task.dynamicVertexCount || task.dynamicIndexCount)
    {
        if (m_DynamicChunk.chunk && m_DynamicChunkSlot == slot)
        {
            device.GetDynamicVBO().ReleaseChunk(m_DynamicChunk, task.dynamicVertexCount, task.dynamicIndexCount);
            m_DynamicChunk.Reset();
        }
        task.dynamicVertexCount = 0;
        task.dynamicIndexCount = 0;
    }
    // A chunk that got no space is forgotten with its slot.
    if (m_DynamicChunkSlot == slot)
        m_DynamicChunk.Reset();
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice& device)
{
    for (uint32_t slot = 0; slot < m_Tasks.size(); ++slot)
        PutGeometryJobFence(device, slot);
}
