// The callback objects the rigid-body kit is created with: the allocator (engine
// memory under the physics label), the error callback (the engine log), the CPU
// dispatcher (engine jobs) and the completion task of a step.
#pragma once

#include <atomic>

#include "External/PxBullet/PxBullet.h"

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* pointer) override;
};

class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Every task becomes one high-priority job; nobody waits on its fence, since
// the kit tracks completion through its task references.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// Runs after the step's last task. The flag is written by whichever thread runs
// the task and polled by the main thread, hence release and acquire.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    // The task never has a continuation (Prepare sets none), and once the flag is
    // up the main thread may prepare it for the next step at once: nothing of the
    // task is touched after run.
    void release() override {}
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Step 1 of every use: the scene's task manager, no continuation, count 1, not done.
    void Prepare(physx::PxScene& scene);
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

extern NovodexAllocator gAllocator;
extern ErrorStream gErrorStream;
extern PhysxJobDispatcher gCpuDispatcher;
extern CompletionTask s_SceneCompletionTask;
extern CompletionTask s_ClothCompletionTask;
