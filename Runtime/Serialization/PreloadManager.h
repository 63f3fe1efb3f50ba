// The loading pipeline: one loading thread ("VezodPreload") takes queued jobs
// one at a time, highest priority first, and runs their reading part
// (Perform); the main thread then integrates what they read a few milliseconds
// per frame and runs each job's main-thread part, completing jobs strictly in
// the order the loading thread took them.
//
// Threads: every public call is made on the main thread; only Perform runs on
// the loading thread. The mutex guards just the two queues; a job's status is
// published with a full barrier (1 by the loading thread once Perform is done,
// 2 by the main thread once the job is complete) and read by the main thread.
// A job that forbids parallel execution holds the loading thread on the
// handshake semaphore until the main thread has completed it.
#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"

typedef struct _MonoDomain MonoDomain;

// A job of the preload manager. The creator holds one reference; the queue
// holds another from AddToQueue until the job completes.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status : int
    {
        // Queued, or being performed.
        kStatusQueued = 0,
        // The loading thread has finished Perform.
        kStatusPerformed = 1,
        // Integrated and completed: IsDone.
        kStatusDone = 2
    };

    PreloadManagerOperation();

    bool IsDone() override { return GetStatus() == kStatusDone; }
    float GetProgress() override { return m_Progress.load(); }
    int GetPriority() override { return m_Priority.load(); }
    void SetPriority(int priority) override { m_Priority.store(priority); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, once per step until it answers true: integrates for about
    // that many milliseconds; true when there is nothing left to integrate.
    virtual bool IntegrateTimeSliced(int milliseconds);
    // Main thread, once: the job's completion.
    virtual void IntegrateMainThread() {}
    // True makes the next frame wait for every queued job.
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the loading thread from taking the next job until this one is complete.
    virtual bool GetAllowParallelExecution() { return true; }

    // Both store after a full barrier.
    void SetStatus(Status status);
    Status GetStatus() const { return static_cast<Status>(m_Status.load()); }
    void SetProgress(float progress) { m_Progress.store(progress); }

protected:
    // Written by the loading thread while the main thread polls it.
    std::atomic<float> m_Progress;

private:
    std::atomic<int> m_Status;
    std::atomic<int> m_Priority;
};

class PreloadManager
{
public:
    // UpdatePreloadingSingleStep flags.
    enum UpdatePreloadingFlags
    {
        kUpdatePreloadingNormal = 0,
        // The manager is stopping: nothing is held back and no thread starts.
        kUpdatePreloadingStopping = 1,
        // The caller waits for every job: nothing is held back.
        kUpdatePreloadingWaitForAll = 2
    };

    static constexpr int kNoTimeLimit = 2147483647;
    static constexpr size_t kLoadingThreadTempAllocatorSize = 0x40000;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference and wakes the loading thread; the thread itself starts
    // with the next step.
    void AddToQueue(PreloadManagerOperation* operation);
    // The per-frame step: completes as many jobs as fit in the time budget, or,
    // when a job must complete next frame, waits for all of them.
    void UpdatePreloading();
    // One integration step; true when it completed a job.
    bool UpdatePreloadingSingleStep(int flags, int milliseconds);
    // Blocks until both queues are empty, the loading thread at the highest priority meanwhile.
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    // The per-frame integration budget of the thread's priority, in milliseconds.
    int GetTimeSliceTimeout() const { return GetTimeSliceTimeout(GetThreadPriority()); }
    static int GetTimeSliceTimeout(int priority);

    // Starts the thread when it is not running, work is queued and launching is not refused.
    void LaunchLoadingThreadIfNeeded(bool dontLaunch);
    // Lets the running job finish and integrate, joins the thread and releases
    // the jobs that never ran, their coroutines cleaned up. The manager may be
    // used again afterwards.
    void Stop();

    // One loop step of the loading thread, run on the calling thread.
    void ProcessSingleOperation();
    // The queues' operations; each takes the mutex.
    PreloadManagerOperation* PrepareProcessingPreloadOperation();
    PreloadManagerOperation* PeekIntegrateQueue();
    void PushIntegrateQueue(PreloadManagerOperation* operation);
    void PopIntegrateQueue(PreloadManagerOperation* operation);

private:
    static void* Run(void* userData);
    void PerformOperation(PreloadManagerOperation& operation);

    Thread m_Thread;
    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_HandshakeSemaphore;
    Mutex m_Mutex;
    dynamic_array<PreloadManagerOperation*> m_LoadingQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue;
    // Stored when the thread is launched, cleared by the thread once attached.
    std::atomic<MonoDomain*> m_Domain;
};

// The process-wide manager, created on first use (main thread).
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops and deletes it (player shutdown).
void ReleasePreloadManager();
// Stops it when it exists (quit and script-assembly reload).
void StopPreloadManager();
// Tells the persistent manager to cancel bulk loads, then stops.
void CancelAndStopPreloadManager();
