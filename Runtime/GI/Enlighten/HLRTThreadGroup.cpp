/*
 * Runs the solver's tasks on a fixed set of threads, one task per worker in each call of Run. Init
 * builds the threads and their worker records, Run hands out the tasks and blocks until they are
 * finished, and Shutdown joins and frees the threads so that Init can start over. A worker sleeps
 * on its wake semaphore and reports on its done semaphore, with the atomic task pointer shared
 * between the two sides. Run needs a group that is between Init and Shutdown.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"

HLRTThreadGroup* HLRTThreadGroup::Create(int count)
{
    void* block = VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(HLRTThreadGroup), 16);
    if (!block)
        return nullptr;
    HLRTThreadGroup* group = new (block) HLRTThreadGroup();
    group->m_ThreadCount = count;
    return group;
}

// Counterpart of the placement new in Create: the destructor is called by hand and the block
// returned to its allocator. The pointer must not be used afterwards.
void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    VEZOD_FREE(kMemGI, this);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    ClearData();
    m_Threads.clear_dealloc();
    m_Workers.clear_dealloc();
}

void HLRTThreadGroup::Init()
{
    // Threads of an earlier Init must be joined and freed before their slots are filled again.
    ClearData();
    m_Threads.resize_initialized(size_t(GetNumThreads()), nullptr);
    m_Workers.resize_initialized(size_t(GetNumThreads()), nullptr);
    AllocData();
    StartupThreads();
}

void HLRTThreadGroup::Shutdown() { ClearData(); }

void HLRTThreadGroup::AllocData()
{
    for (Thread*& thread : m_Threads)
        thread = new (VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(Thread), 16)) Thread();
    for (Worker*& worker : m_Workers)
    {
        worker = new (VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(Worker), 16)) Worker();
        worker->wake.Create();
        worker->done.Create();
    }
}

void HLRTThreadGroup::StartupThreads()
{
    printf_console("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        Worker& worker = *m_Workers[i];
        worker.task = nullptr;
        // Must be set before the thread starts, because TUpdateFunction reads it at once.
        worker.thread = m_Threads[i];
        worker.wake.Reset();
        worker.thread->SetName("EnlightenWorker");
        worker.started = worker.thread->Run(TUpdateFunction, &worker, 0, -1);
    }
}

void* HLRTThreadGroup::TUpdateFunction(void* argument)
{
    Worker& worker = *static_cast<Worker*>(argument);
    Thread& thread = *worker.thread;
    thread.SetPriority(kBelowNormalPriority);
    printf_console("  Thread -> id: %lx -> priority: %d \n", (unsigned long)Thread::GetCurrentThreadID(), int(thread.GetPriority()));
    while (!thread.IsQuitSignaled())
    {
        Geo::SpinBriefly([&] { return worker.task.load() != nullptr || thread.IsQuitSignaled(); });
        worker.wake.WaitForSignal();
        // ExitThreads wakes a worker without giving it a task, so quitting is checked first.
        if (thread.IsQuitSignaled())
            break;
        if (Enlighten::TaskDescriptor* task = worker.task.load())
        {
            bool more;
            do
            {
                more = task->m_Worker->DoNextTask(task->m_ThreadIndex);
                // Asked after a step, so a task gets at least one step even if the stop was
                // requested earlier.
                if (task->m_Stop && task->m_Stop->ShouldStop())
                    break;
            } while (more);
            // The order matters: once done is signalled, Run may return and the next Run may
            // signal wake, which a reset made after that could wipe out.
            worker.task = nullptr;
            worker.wake.Reset();
            worker.done.Signal();
        }
    }
    return nullptr;
}

// The array must hold one task per worker and stay valid until this returns. The task is stored
// and done reset before wake is signalled, so the worker finds its task and its answer is not
// erased.
void HLRTThreadGroup::Run(Enlighten::TaskDescriptor* tasks, const wchar_t*)
{
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        m_Workers[i]->task = &tasks[i];
        m_Workers[i]->done.Reset();
        m_Workers[i]->wake.Signal();
    }
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        Worker& worker = *m_Workers[i];
        Geo::SpinBriefly([&] { return worker.task.load() == nullptr; });
        worker.done.WaitForSignal();
    }
}

void HLRTThreadGroup::ExitThreads()
{
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        Worker* worker = m_Workers[i];
        if (!worker || !worker->thread || !worker->started)
            continue;
        // Quit comes before wake: a worker woken too early would see neither a task nor the quit
        // flag and could sleep again, leaving the join waiting.
        worker->thread->SignalQuit();
        worker->wake.Signal();
        worker->thread->WaitForExit(false);
        worker->started = false;
    }
}

void HLRTThreadGroup::ClearData()
{
    // Running threads use both the Thread objects and the worker records, so they are joined
    // before either is freed.
    ExitThreads();
    for (Thread*& thread : m_Threads)
    {
        if (!thread)
            continue;
        thread->~Thread();
        VEZOD_FREE(kMemGI, thread);
        thread = nullptr;
    }
    for (Worker*& worker : m_Workers)
    {
        if (!worker)
            continue;
        worker->wake.Destroy();
        worker->done.Destroy();
        worker->~Worker();
        VEZOD_FREE(kMemGI, worker);
        worker = nullptr;
    }
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* block = Geo::AlignedMalloc(sizeof(HLRTManager), 4, "HLRTManager (properties)");
    return block ? new (block) HLRTManager(properties) : nullptr;
}

Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IGpuTextureAllocator* allocator, Enlighten::TaskProcessor* tasks)
{
    // Value-initialised, so members not set below stay zero.
    Enlighten::UpdateManagerProperties p = {};
    p.m_TextureAllocator = allocator;
    const int32_t first[9] = {0, 6, 6, 1, 1, 4, 0, 0, 0};
    const int32_t second[5] = {0, 0, -1, -1, 0};
    for (int i = 0; i < 9; ++i)
        p.m_Values0[i] = first[i];
    for (int i = 0; i < 5; ++i)
        p.m_Values1[i] = second[i];
    p.m_TaskProcessor = tasks;
    p.m_Flag = false;
    return p;
}
