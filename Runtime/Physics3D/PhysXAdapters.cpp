/*
 * Connects the physics SDK's callbacks to engine services: memory, log and job queue. Each
 * submitted task becomes a job that runs the task and then releases it, which lets dependent tasks
 * start. A completion task is prepared before a step and raises a flag when it runs.
 */
#include "Runtime/Physics3D/PhysXAdapters.h"

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

NovodexAllocator gAllocator;
ErrorStream gErrorStream;
PhysxJobDispatcher gCpuDispatcher;
CompletionTask s_SceneCompletionTask;
CompletionTask s_ClothCompletionTask;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // PhysX requires 16-byte aligned blocks from its allocator callback.
    return malloc_internal(size, 16, kMemPhysics, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* pointer)
{
    free_alloc_internal(pointer, kMemPhysics);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
        case physx::PxErrorCode::eDEBUG_WARNING:
        case physx::PxErrorCode::ePERF_WARNING:
            return;
        case physx::PxErrorCode::eDEBUG_INFO:
            DebugStringToFile(message, 0, "", 0, kLog);
            DebugStringToFile(message, 0, file, line, kError);
            return;
        default:
            DebugStringToFile(message, 0, file, line, kError);
            return;
    }
}

namespace
{
void PhysxJobFunc(void* userData)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    // Release comes last: it lets the continuation proceed, and the task may be gone afterwards.
    task->release();
}
}  // namespace

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    JobFence fence;
    ScheduleJobInternal(fence, &PhysxJobFunc, &task, kHighJobPriority);
    ClearFenceWithoutSync(fence);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return static_cast<physx::PxU32>(GetJobQueueThreadCount());
}

void CompletionTask::Prepare(physx::PxScene& scene)
{
    setContinuation(*scene.getTaskManager(), nullptr);
    m_Scene = &scene;
    // Relaxed is enough, because the reference taken by setContinuation keeps the task from
    // running until the caller drops it.
    m_Done.store(false, std::memory_order_relaxed);
}
