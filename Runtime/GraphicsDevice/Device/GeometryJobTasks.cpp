#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"

#include "Runtime/Core/Logging/LogAssert.h"

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice&, GeometryJobFunc*, GeometryJobInstruction*, uint32_t count, bool)
{
    if (count != 0)
        ErrorString("Geometry jobs are not available: the jobs were not scheduled");
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice&, GeometryJobFunc*, GeometryJobInstruction*, uint32_t count, GfxPrimitiveType,
                                                      DynamicVBOChunkHandle*)
{
    if (count != 0)
        ErrorString("Geometry jobs are not available: the jobs were not scheduled");
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice&, uint32_t)
{
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice&)
{
}
