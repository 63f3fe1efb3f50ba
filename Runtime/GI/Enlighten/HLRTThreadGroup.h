// The solver's update manager and its task processor: a fixed group of
// "EnlightenWorker" threads that run the tasks of each solve.
#pragma once

#include <atomic>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"

class Thread;

class HLRTThreadGroup : public Enlighten::TaskProcessor
{
public:
    struct Worker
    {
        Thread* thread = nullptr;
        // Atomic so that the two sides may watch it before they sleep on
        // their semaphores; the semaphores still order the record.
        std::atomic<Enlighten::TaskDescriptor*> task{nullptr};
        PlatformSemaphore wake;
        PlatformSemaphore done;
        bool started = false;
    };

    static HLRTThreadGroup* Create(int count);
    void Release() override;
    ~HLRTThreadGroup() override;
    // Called on the kit's command thread when it starts and stops; Init works
    // again after the threads were cleared.
    void Init() override;
    void Shutdown() override;
    int GetNumThreads() const override { return m_ThreadCount; }
    void Run(Enlighten::TaskDescriptor* tasks, const wchar_t* name) override;
    // Stops and joins every thread, freeing nothing.
    void ExitThreads();

private:
    HLRTThreadGroup() {}
    void AllocData();
    void ClearData();
    void StartupThreads();
    static void* TUpdateFunction(void* worker);

    int m_ThreadCount = 1;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<Worker*> m_Workers{kMemDynamicArray};
};

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties) : MultithreadCpuUpdateManager(properties) {}
    ~HLRTManager() override {}
    void Update() override { MultithreadCpuUpdateManager::Update(); }

protected:
    Enlighten::CpuSystem* AllocateSystemInternal() override;
};

// The properties record of the player's update manager.
Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IGpuTextureAllocator* allocator, Enlighten::TaskProcessor* tasks);
