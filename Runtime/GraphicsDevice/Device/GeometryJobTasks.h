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

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class GfxDevice;
struct GeometryJobData;
struct GeometryJobInstruction;
struct DynamicVBOChunkHandle;
typedef void GeometryJobFunc(GeometryJobData* data);

class GeometryJobTasks
{
public:
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count, bool threadedHandles);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk);
    void PutGeometryJobFence(GfxDevice& device, uint32_t slot);
    void EndGeometryJobFrame(GfxDevice& device);
};
