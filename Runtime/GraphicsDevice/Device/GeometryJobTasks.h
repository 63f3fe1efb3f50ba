// The component every device embeds to run geometry jobs: jobs that write into
// mapped device buffers (or one shared dynamic-geometry chunk) on job workers,
// finished when their fence is put or the frame ends. Slots are chosen by the low
// 24 bits of a fence identifier.
//
// Everything here runs on the thread that owns the device (the render thread
// behind a threaded client); only the jobs themselves run on the workers, and
// they write through their job data's pointers alone. A slot's buffers are
// unmapped (or its chunk released) only after its jobs have finished.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class GfxDevice;
struct GeometryJobData;
struct DynamicVBOChunkHandle;
typedef void GeometryJobFunc(GeometryJobData* data);

// One job of a schedule request, filled by the caller. The recording client
// copies it by value into its command stream, so it is plain data.
struct GeometryJobInstruction
{
    uint32_t fence;               // low 24 bits: the task slot
    GeometryJobData* data;        // handed to the job function
    JobFence dependency;          // the job starts after it (empty: at once)
    uint32_t vertexStride;        // dynamic-buffer jobs
    uint32_t vertexCount;
    uint32_t indexCount;          // 16-bit indices
    VertexBuffer* vertexBuffer;   // buffer jobs: the buffer to write, or null
    uint32_t vertexOffset;
    uint32_t vertexSize;
    IndexBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexSize;
    // Buffer jobs: no worker takes the job; the thread that puts the fence
    // runs it there (for a job that is left with little or nothing to do once
    // its dependency, which that thread runs, is done).
    bool runsOnPut = false;
};

// What a job gets: where to write and how much. Owned by the caller, who keeps
// it alive until the job's fence is put. The amounts are byte sizes for buffer
// jobs and element counts for dynamic-buffer jobs; a pointer is null when its
// buffer could not be mapped, and the job must then write nothing there.
struct GeometryJobData
{
    void* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    uint32_t vertexAmount = 0;
    uint32_t indexAmount = 0;
};

class GeometryJobTasks
{
public:
    // One per fence slot. Idle: no buffers and no counts (and no pending jobs).
    struct GeometryJobTask
    {
        VertexBuffer* mappedVertexBuffer = nullptr;
        IndexBuffer* mappedIndexBuffer = nullptr;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        JobFence fence;
        uint32_t dynamicVertexCount = 0;   // of the shared chunk, released at the put
        uint32_t dynamicIndexCount = 0;
    };

    GeometryJobTasks();
    ~GeometryJobTasks();
    GeometryJobTasks(const GeometryJobTasks&) = delete;
    GeometryJobTasks& operator=(const GeometryJobTasks&) = delete;

    // Buffer jobs: each instruction's ranges are mapped here and written by its
    // job. With threadedHandles the buffers are the recording client's records
    // and the device buffers they hold are mapped.
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count, bool threadedHandles);
    // Dynamic-buffer jobs: all instructions share one chunk of the device's
    // dynamic geometry buffer, placed largest first (fewer than 128 instructions).
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk);
    // Waits for the slot's jobs, then unmaps its buffers or releases its chunk.
    void PutGeometryJobFence(GfxDevice& device, uint32_t slot);
    // Finishes every slot in increasing order.
    void EndGeometryJobFrame(GfxDevice& device);

    // Largest vertex amount first (unsigned comparison).
    static bool CompareJobs(const GeometryJobInstruction& a, const GeometryJobInstruction& b);

    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_Tasks.size()); }
    size_t GetSlotCapacity() const { return m_Tasks.capacity(); }
    const GeometryJobTask* GetTask(uint32_t slot) const { return slot < m_Tasks.size() ? &m_Tasks[slot] : nullptr; }
    const DynamicVBOChunkHandle& GetDynamicChunk() const { return m_DynamicChunk; }

private:
    GeometryJobTask* GrowToSlot(uint32_t slot);
    void EnsureCapacity();

    dynamic_array<GeometryJobTask> m_Tasks;
    // The dynamic-buffer chunk being written, and the slot that releases it.
    DynamicVBOChunkHandle m_DynamicChunk;
    uint32_t m_DynamicChunkSlot;
};
