// The component every device embeds to run geometry jobs: jobs that write into
// mapped device buffers (or one shared dynamic-geometry chunk) on job workers,
// finished when their fence is put or the frame ends. Slots are chosen by the low
// 24 bits of a fence identifier.
//
// This layer provides the interface the device forwards to; scheduling jobs is not
// available yet: a schedule request is refused with an error and no slot ever
// becomes busy, so putting fences and ending the frame have nothing to finish.
#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"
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
};

class GeometryJobTasks
{
public:
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count, bool threadedHandles);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk);
    void PutGeometryJobFence(GfxDevice& device, uint32_t slot);
    void EndGeometryJobFrame(GfxDevice& device);
};
