/*
 * Moves each job through two queues and finishes it on the main thread. AddToQueue fills the
 * loading queue; the loading thread moves a job to the integration queue before it runs Perform,
 * so that queue also holds the job still being read. UpdatePreloadingSingleStep works on the front
 * job until it can be completed, and both the per-frame update and the blocking waits are loops
 * around it. The reference taken in AddToQueue travels with the pointer and is dropped at
 * completion, or in Stop for jobs that never ran.
 */
#include "Runtime/Serialization/PreloadManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Null until GetPreloadManager is first called and again after ReleasePreloadManager;
// GetPreloadManagerPtr never creates the manager.
PreloadManager* s_PreloadManager = nullptr;

const char* const kLoadingThreadName = "VezodPreload";
const double kStopPollInterval = 0.01;

// A coroutine waits on its owner script: the owner is found by instance ID,
// and loaded again from its file when it was unloaded meanwhile.
void InstallCoroutineOwnerResolver(void*)
{
    AsyncOperation::SetAsyncOperationObjectResolver(&InstanceIDToObject);
}
RegisterRuntimeInitializeAndCleanup s_CoroutineOwnerResolver(InstallCoroutineOwnerResolver, nullptr);

int ElapsedMilliseconds(uint64_t start)
{
    // The division drops the fraction, so 3,999,999 counts as 3 and a budget runs out slightly
    // late rather than early.
    return static_cast<int>(GetProfileTime(SubtractAbsoluteTimeClamp(GetAbsoluteTime(), start)) / 1000000);
}
}  // namespace

// ---------------------------------------------------------------------------------
// PreloadManagerOperation

PreloadManagerOperation::PreloadManagerOperation() : m_Progress(0.0f), m_Status(kStatusQueued), m_Priority(0)
{
}

bool PreloadManagerOperation::IntegrateTimeSliced(int)
{
    // A job without sliced work has nothing left to integrate, so it can complete in the first
    // step that finds it performed.
    return true;
}

void PreloadManagerOperation::SetStatus(Status status)
{
    // Makes what this thread wrote earlier, such as the results of Perform, visible to a thread
    // that reads the new status.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Status.store(status);
}

// ---------------------------------------------------------------------------------
// PreloadManager

PreloadManager::PreloadManager()
    : m_LoadingQueue(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray), m_Domain(nullptr)
{
    m_Thread.SetName(kLoadingThreadName);
    m_Thread.SetPriority(kBelowNormalPriority);
    m_WorkSemaphore.Create();
    m_HandshakeSemaphore.Create();
}

PreloadManager::~PreloadManager()
{
    // The loading thread waits on both semaphores, so it must have ended before they are
    // destroyed.
    Stop();
    m_HandshakeSemaphore.Destroy();
    m_WorkSemaphore.Destroy();
}

int PreloadManager::GetTimeSliceTimeout(int priority)
{
    // The budget does not rise steadily with the priority: 2 gives 10, 3 gives 4 and 4 gives 50.
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    AutoLock lock(m_Mutex);
    // Retained before the job becomes visible in the queue, so the creator may drop its own
    // reference right after this call.
    operation->Retain();
    m_LoadingQueue.push_back(operation);
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    AutoLock lock(m_Mutex);
    // Both queues are read under one lock, and a job changes queue under that lock, so a job on
    // the move is not missed.
    return !m_LoadingQueue.empty() || !m_IntegrationQueue.empty();
}

PreloadManagerOperation* PreloadManager::PrepareProcessingPreloadOperation()
{
    AutoLock lock(m_Mutex);
    if (m_LoadingQueue.empty())
        return nullptr;
    // The first of the highest priority: equal priorities keep their queue order.
    size_t best = 0;
    for (size_t i = 1; i < m_LoadingQueue.size(); ++i)
    {
        // With priorities 1, 3, 3 best goes from 0 to 1 and stays there, because 3 > 3 is false.
        if (m_LoadingQueue[i]->GetPriority() > m_LoadingQueue[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_LoadingQueue[best];
    m_LoadingQueue.erase(m_LoadingQueue.begin() + best);
    m_IntegrationQueue.push_back(operation);
    return operation;
}

PreloadManagerOperation* PreloadManager::PeekIntegrateQueue()
{
    AutoLock lock(m_Mutex);
    // The pointer stays usable after the lock is gone because jobs leave this queue through
    // PopIntegrateQueue, called on the main thread.
    return m_IntegrationQueue.empty() ? nullptr : m_IntegrationQueue[0];
}

void PreloadManager::PushIntegrateQueue(PreloadManagerOperation* operation)
{
    AutoLock lock(m_Mutex);
    // Takes no reference, yet the step that completes the job releases one; the caller must hand
    // over a reference it holds.
    m_IntegrationQueue.push_back(operation);
}

void PreloadManager::PopIntegrateQueue(PreloadManagerOperation* operation)
{
    AutoLock lock(m_Mutex);
    if (!m_IntegrationQueue.empty() && m_IntegrationQueue[0] == operation)
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
}

void PreloadManager::PerformOperation(PreloadManagerOperation& operation)
{
    operation.Perform();
    // Asked before the status is published: from then on the main thread may
    // complete and release the job.
    bool parallel = operation.GetAllowParallelExecution();
    operation.SetStatus(PreloadManagerOperation::kStatusPerformed);
    // The matching signal comes from UpdatePreloadingSingleStep, so this blocks for as long as the
    // main thread runs no steps.
    if (!parallel)
        m_HandshakeSemaphore.WaitForSignal();
}

void PreloadManager::ProcessSingleOperation()
{
    if (PreloadManagerOperation* operation = PrepareProcessingPreloadOperation())
        PerformOperation(*operation);
    GetMemoryManager().ThreadTempAllocFrameMaintenance();
}

void* PreloadManager::Run(void* userData)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(userData);
    GetMemoryManager().SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    IScriptingLoadingServices* scripting = GetScriptingLoadingServices();
    // Takes the pointer and leaves null in one step; the local copy later decides whether this
    // thread has to detach.
    MonoDomain* domain = manager.m_Domain.exchange(nullptr);
    if (scripting != nullptr && domain != nullptr)
        scripting->AttachCurrentThread(domain);

    for (;;)
    {
        manager.m_WorkSemaphore.WaitForSignal();
        GlobalCallbacks::Get().loadingThreadWake.Invoke();
        // Checked after the wait and before taking a job, so the wake-up sent by Stop ends the
        // loop even with jobs still queued.
        if (manager.m_Thread.IsQuitSignaled())
            break;
        manager.ProcessSingleOperation();
    }

    // Asked again: the host may have gone away while the thread ran.
    scripting = GetScriptingLoadingServices();
    if (scripting != nullptr && domain != nullptr)
        scripting->DetachCurrentThread();
    return nullptr;
}

void PreloadManager::LaunchLoadingThreadIfNeeded(bool dontLaunch)
{
    if (dontLaunch || m_Thread.IsRunning())
        return;
    {
        AutoLock lock(m_Mutex);
        if (m_LoadingQueue.empty())
            return;
    }
    IScriptingLoadingServices* scripting = GetScriptingLoadingServices();
    // Stored before the thread starts, since Run reads it once at the beginning and would skip
    // attaching if it found null.
    m_Domain.store(scripting != nullptr ? scripting->GetDomain() : nullptr);
    // No processor affinity: pinning the one loading thread to a core would only
    // make it compete with whatever else the scheduler put there.
    m_Thread.Run(&PreloadManager::Run, this, kLoadingThreadStackSize, -1);
}

bool PreloadManager::UpdatePreloadingSingleStep(int flags, int milliseconds)
{
    // For kUpdatePreloadingWaitForAll, 2 & 1 is 0, so the thread may still start; otherwise
    // waiting on queued jobs with no thread running would never end.
    LaunchLoadingThreadIfNeeded((flags & kUpdatePreloadingStopping) != 0);
    IntegrateLoadedTexturesImmediately();
    ISubstanceSystem* substance = GetSubstanceSystemPtr();
    if (substance != nullptr && substance->IsProcessing())
        substance->Update((flags & kUpdatePreloadingStopping) != 0);

    PreloadManagerOperation* operation = PeekIntegrateQueue();
    if (operation == nullptr)
        return false;
    // Read before integrating: a job whose Perform ends during this step's
    // integration may still write to the time-sliced queue, so it completes in
    // a later step.
    PreloadManagerOperation::Status status = operation->GetStatus();
    if (!operation->IntegrateTimeSliced(milliseconds))
        return false;

    // A held-back job stays at the front, so the jobs behind it wait too. The other two flags
    // ignore the hold, or their loops could not finish.
    bool heldBack = !operation->GetAllowSceneActivation() && flags == kUpdatePreloadingNormal;
    if (status != PreloadManagerOperation::kStatusPerformed || heldBack)
        return false;

    // Removed before its completion runs, so a step started from inside IntegrateMainThread would
    // not pick the same job again.
    PopIntegrateQueue(operation);
    operation->IntegrateMainThread();
    if (!operation->GetAllowParallelExecution())
        m_HandshakeSemaphore.Signal();
    // Done is set before the coroutine resumes, so code that continues there sees the job
    // finished. Release comes last because it may drop the final reference.
    operation->SetStatus(PreloadManagerOperation::kStatusDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool waitForAll = false;
    {
        // The lock ends with this block: the loading thread needs the mutex to take the very jobs
        // that are waited for below.
        AutoLock lock(m_Mutex);
        for (PreloadManagerOperation* operation : m_LoadingQueue)
            waitForAll = waitForAll || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegrationQueue)
            waitForAll = waitForAll || operation->MustCompleteNextFrame();
    }
    if (waitForAll)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    const int budget = GetTimeSliceTimeout();
    const uint64_t start = GetAbsoluteTime();
    int remaining = budget;
    while (UpdatePreloadingSingleStep(kUpdatePreloadingNormal, remaining))
    {
        // With a budget of 10, a first job ending at 3 ms leaves 7 for the next step; one ending
        // at 11 ms leaves -1 and stops the loop. Time is checked between jobs, so one step can
        // overrun.
        remaining = budget - ElapsedMilliseconds(start);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    ThreadPriority previous = GetThreadPriority();
    SetThreadPriority(kHighPriority);
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kUpdatePreloadingWaitForAll, kNoTimeLimit);
        SceneLoadingLoop();
    }
    // GetTimeSliceTimeout reads this same priority, so leaving it raised could also change the
    // budget of later frames.
    SetThreadPriority(previous);
}

void PreloadManager::Stop()
{
    // Quit is set before the semaphore is signaled, so a thread woken by that signal finds it set.
    m_Thread.SignalQuit();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            AutoLock lock(m_Mutex);
            integrating = !m_IntegrationQueue.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping goes on while the thread runs, because it may be blocked on the handshake until
        // its job completes here; joining it directly would hang.
        UpdatePreloadingSingleStep(kUpdatePreloadingStopping, kNoTimeLimit);
        Thread::Sleep(kStopPollInterval);
    }
    m_Thread.WaitForExit(false);
    // Drops signals left by jobs that never ran, which would otherwise wake a later thread with no
    // job to take.
    m_WorkSemaphore.Reset();

    AutoLock lock(m_Mutex);
    for (PreloadManagerOperation* operation : m_LoadingQueue)
    {
        // Stop leaves the status of these jobs at kStatusQueued, so a creator still holding one
        // does not see it as done.
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_LoadingQueue.clear_dealloc();
    m_Domain.store(nullptr);
}

// ---------------------------------------------------------------------------------
// The process-wide manager

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = VEZOD_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void ReleasePreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // Stopping may still complete jobs; they must find the manager meanwhile.
    PreloadManager* manager = s_PreloadManager;
    manager->Stop();
    s_PreloadManager = nullptr;
    // The destructor calls Stop again, which finds no running thread and empty queues and returns
    // without waiting.
    VEZOD_DELETE(manager, kMemManager);
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void CancelAndStopPreloadManager()
{
    // Requested before stopping, because Stop waits for the running Perform to return and a later
    // request would come after that wait.
    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->SetCancelLoading();
    StopPreloadManager();
}
