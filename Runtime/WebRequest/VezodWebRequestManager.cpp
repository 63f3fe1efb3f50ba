/*
 * Keeps libcurl's global state, the list of live requests and the worker queue alive for as long
 * as something needs them. Initialize takes the first libcurl hold and hooks the engine's
 * callbacks; the queue itself appears later, in InitializationCallback. ScheduleJob passes work to
 * the queue through RunCountedJob, whose count lets StopAtPlayerQuit wait for the last job.
 * s_Mutex guards the request list and the changes to the libcurl count, while the script handler
 * list has no lock and belongs to the main thread. Cleanup undoes this in order: abort, unhook,
 * drain the queue, release libcurl.
 */
#include "Runtime/WebRequest/VezodWebRequestManager.h"

#include <curl/curl.h>

#include <algorithm>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/WWWCurl.h"

std::atomic<bool> VezodWebRequestManager::s_Initialized{false};
std::atomic<bool> VezodWebRequestManager::s_Stopping{false};
std::vector<VezodWebRequest*> VezodWebRequestManager::s_Requests;
Mutex VezodWebRequestManager::s_Mutex;
// Null until InitializationCallback runs; ScheduleJob reads that as "run the work inline".
JobQueue* VezodWebRequestManager::s_JobQueue = nullptr;
std::vector<DownloadHandlerScript*> VezodWebRequestManager::s_ScriptHandlers;
std::atomic<int> VezodWebRequestManager::s_CurlRefCount{0};
std::atomic<int> VezodWebRequestManager::s_GlobalInits{0};
std::atomic<int> VezodWebRequestManager::s_GlobalCleanups{0};
std::atomic<int> VezodWebRequestManager::s_JobsInFlight{0};

namespace
{
// A request's job with the count of jobs scheduled and not yet ended.
struct CountedJob
{
    JobFunc function;
    void* data;
};
}  // namespace

void VezodWebRequestManager::CurlRetain()
{
    // Holds are taken on the main thread and on workers; the lock keeps a release
    // to 0 and a retain from 0 from crossing.
    AutoLock lock(s_Mutex);
    if (s_CurlRefCount.load() == 0)
    {
        // On failure the count stays at 0, so the next retain tries the initialisation again.
        if (curl_global_init(CURL_GLOBAL_SSL) != CURLE_OK)
        {
            ErrorString("Unable to initialize curl");
            return;
        }
        s_GlobalInits.fetch_add(1);
    }
    s_CurlRefCount.fetch_add(1);
}

void VezodWebRequestManager::CurlRelease()
{
    AutoLock lock(s_Mutex);
    // A release with no hold left is ignored, which keeps the count from going below 0.
    if (s_CurlRefCount.load() <= 0)
        return;
    // fetch_sub returns the value before the subtraction, so 1 means the last hold just went.
    // Initialize makes the count 1, a registered request 2; after Unregister and Cleanup it is 0
    // and libcurl is taken down.
    if (s_CurlRefCount.fetch_sub(1) == 1)
    {
        curl_global_cleanup();
        s_GlobalCleanups.fetch_add(1);
    }
}

void VezodWebRequestManager::Initialize()
{
    if (s_Initialized.load())
        return;
    CurlRetain();
    GlobalCallbacks::Get().scriptDomainReloaded.Register(&ScriptsChangedCallback);
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&InitializationCallback);
    GlobalCallbacks::Get().playerQuit.Register(&StopAtPlayerQuit);
    // An earlier Cleanup or player quit leaves this flag set, so starting again has to clear it.
    s_Stopping.store(false);
    s_Initialized.store(true);
}

void VezodWebRequestManager::Cleanup()
{
    if (!s_Initialized.load())
        return;
    AbortRequestsInFlight();
    GlobalCallbacks::Get().scriptDomainReloaded.Unregister(&ScriptsChangedCallback);
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&InitializationCallback);
    GlobalCallbacks::Get().playerQuit.Unregister(&StopAtPlayerQuit);
    if (s_JobQueue != nullptr)
    {
        // Queued jobs still run, and end at once with the abort.
        s_JobQueue->Shutdown(JobQueue::kShutdownWhenIdle);
        VEZOD_DELETE(s_JobQueue, kMemWebRequest);
    }
    // Released after the queue has drained: its last jobs may still be using libcurl.
    CurlRelease();
    s_Initialized.store(false);
}

void VezodWebRequestManager::AbortRequestsInFlight()
{
    // Set before the aborts, so a job that ends because of one already sees IsStopping() as true.
    s_Stopping.store(true);
    AutoLock lock(s_Mutex);
    for (VezodWebRequest* request : s_Requests)
        if (request->GetState() == VezodWebRequest::kStateSent)
            request->Abort();
}

void VezodWebRequestManager::StopAtPlayerQuit()
{
    // A job that finishes a downloaded texture waits for a main-thread job that
    // makes it an object; the objects and the engine's job queue are taken apart
    // after the quit, and the module's cleanup waits for its workers, so the
    // jobs end here while this thread still runs main-thread jobs for them.
    AbortRequestsInFlight();
    while (s_JobsInFlight.load() > 0)
    {
        // Running main-thread jobs here is what lets a waiting worker go on; plain sleeping would
        // leave both sides waiting for each other. The sleep is taken only when there was no such
        // job to run.
        if (!ExecuteOneJobInMainThread())
            Thread::Sleep(0.001);
    }
}

void VezodWebRequestManager::RunCountedJob(void* data)
{
    CountedJob* counted = static_cast<CountedJob*>(data);
    // The wrapper allocated in ScheduleJob is owned here. It is copied and freed first, so nothing
    // of it is left to clean up after the job's function has run.
    CountedJob job = *counted;
    VEZOD_DELETE(counted, kMemWebRequest);
    job.function(job.data);
    // Counted down last, so StopAtPlayerQuit does not return while the function is still running.
    s_JobsInFlight.fetch_sub(1);
}

void VezodWebRequestManager::InitializationCallback()
{
    // A second call keeps the existing queue, along with whatever is scheduled on it.
    if (s_JobQueue != nullptr)
        return;
    s_JobQueue = VEZOD_NEW(JobQueue, kMemWebRequest)(kWorkerCount, -1, 1, "VezodWebRequestJobs");
    s_JobQueue->SetThreadPriority(kNormalPriority);
}

void VezodWebRequestManager::ScriptsChangedCallback()
{
    DownloadHandlerScript::InitializeScriptingMethods(true);
}

VezodWebRequest* VezodWebRequestManager::CreateVezodWebRequest()
{
    if (!s_Initialized.load())
    {
        ErrorString("Cannot create web request without initializing the system");
        return nullptr;
    }
    return VEZOD_NEW(VezodWebRequest, kMemWebRequest)();
}

void VezodWebRequestManager::Register(VezodWebRequest* request)
{
    // CurlRetain takes s_Mutex itself and gives it back before the lock below is taken, so the two
    // do not nest. Unregister keeps the same separation.
    CurlRetain();
    AutoLock lock(s_Mutex);
    s_Requests.push_back(request);
}

void VezodWebRequestManager::Unregister(VezodWebRequest* request)
{
    CurlRelease();
    AutoLock lock(s_Mutex);
    s_Requests.erase(std::remove(s_Requests.begin(), s_Requests.end(), request), s_Requests.end());
}

size_t VezodWebRequestManager::GetRequestCount()
{
    AutoLock lock(s_Mutex);
    return s_Requests.size();
}

// The list is changed without a lock, so this and UnregisterDownloadScriptHandler must be called
// on the thread that runs InvokeScriptHandlers.
void VezodWebRequestManager::RegisterDownloadScriptHandler(DownloadHandlerScript* handler)
{
    s_ScriptHandlers.push_back(handler);
}

void VezodWebRequestManager::UnregisterDownloadScriptHandler(DownloadHandlerScript* handler)
{
    s_ScriptHandlers.erase(std::remove(s_ScriptHandlers.begin(), s_ScriptHandlers.end(), handler), s_ScriptHandlers.end());
}

void VezodWebRequestManager::ScheduleJob(JobFunc function, void* data)
{
    if (s_JobQueue == nullptr)
    {
        // Before the engine's graphics start there is no queue yet: the request
        // runs at once on the caller's thread rather than never.
        function(data);
        return;
    }
    // Counted before scheduling: a worker could otherwise finish the job and count down first, and
    // the quit would see no jobs while one was still pending. Work run inline above needs no
    // count, as it has ended on return.
    s_JobsInFlight.fetch_add(1);
    s_JobQueue->ScheduleJob(&RunCountedJob, VEZOD_NEW(CountedJob, kMemWebRequest){function, data}, JobGroupID(),
                            JobQueue::kNormalJobQueuePriority);
}

void VezodWebRequestManager::InvokeScriptHandlers()
{
    // A handler whose InvokeScript returns true is finished and leaves the list. The index then
    // stays put, because the erase moves the next handler into its place: with A, B, C and A
    // finished, B is now at index 0. The size is read again on each pass, so a handler appended
    // during a callback is reached in the same frame.
    for (size_t i = 0; i < s_ScriptHandlers.size();)
    {
        if (s_ScriptHandlers[i]->InvokeScript())
            s_ScriptHandlers.erase(s_ScriptHandlers.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

VezodWebRequestAsyncOperation::VezodWebRequestAsyncOperation(VezodWebRequest* request) : m_Request(request)
{
    m_Request->Retain();
    m_Request->SetAsyncOperation(this);
}

VezodWebRequestAsyncOperation::~VezodWebRequestAsyncOperation()
{
    // The request's pointer back to this operation is cleared while the reference is still held;
    // after Release the request may be gone.
    m_Request->SetAsyncOperation(nullptr);
    m_Request->Release();
}

bool VezodWebRequestAsyncOperation::IsDone()
{
    return m_Request->IsDone();
}

float VezodWebRequestAsyncOperation::GetProgress()
{
    if (DownloadHandler* handler = m_Request->GetDownloadHandler())
        return handler->GetProgress();
    // Without a download handler there is nothing to measure, so progress jumps from 0 to 1 when
    // the request is done.
    return m_Request->IsDone() ? 1.0f : 0.0f;
}

void VezodWebRequestUpdate::Forward()
{
    VezodWebRequestManager::InvokeScriptHandlers();
}

void InitializeVezodWebRequestModule()
{
    VezodWebRequestManager::Initialize();
    gPlayerLoopCallbacks.VezodWebRequestUpdate = &VezodWebRequestUpdate::Forward;
    InstallCurlDownloads();
}

void CleanupVezodWebRequestModule()
{
    // The slot is cleared only if it still holds this module's hook, so a hook installed by
    // someone else stays.
    if (gPlayerLoopCallbacks.VezodWebRequestUpdate == &VezodWebRequestUpdate::Forward)
        gPlayerLoopCallbacks.VezodWebRequestUpdate = nullptr;
    VezodWebRequestManager::Cleanup();
}
