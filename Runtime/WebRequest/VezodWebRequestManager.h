// The process-wide side of web requests: libcurl's global initialisation count,
// the registry of live requests, the job queue their transfers run on, the script
// download handlers whose callbacks run on the main thread, and the asynchronous
// operation scripts wait on.
#pragma once

#include <atomic>
#include <vector>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Threads/Mutex.h"

class DownloadHandlerScript;
class JobQueue;
class VezodWebRequest;

class VezodWebRequestManager
{
public:
    static constexpr int kWorkerCount = 16;

    static void Initialize();
    // Aborts every request in flight, then stops the job queue.
    static void Cleanup();
    static bool IsInitialized() { return s_Initialized.load(); }
    // True from the player's quit (or the start of Cleanup): a finishing job no
    // longer waits for the main thread, which is busy taking the engine apart.
    static bool IsStopping() { return s_Stopping.load(); }
    // At the player's quit: aborts every request in flight and waits until their
    // jobs have ended, running main-thread jobs for them meanwhile.
    static void StopAtPlayerQuit();

    static void CurlRetain();
    static void CurlRelease();
    static void BackendRetain() { CurlRetain(); }
    static void BackendRelease() { CurlRelease(); }
    static int GetCurlRefCount() { return s_CurlRefCount.load(); }
    // How often curl_global_init and curl_global_cleanup ran (for tests).
    static int GetCurlGlobalInitCount() { return s_GlobalInits.load(); }
    static int GetCurlGlobalCleanupCount() { return s_GlobalCleanups.load(); }

    // Null (with a logged error) before Initialize and after Cleanup.
    static VezodWebRequest* CreateVezodWebRequest();
    static void Register(VezodWebRequest* request);
    static void Unregister(VezodWebRequest* request);
    static size_t GetRequestCount();

    static void RegisterDownloadScriptHandler(DownloadHandlerScript* handler);
    static void UnregisterDownloadScriptHandler(DownloadHandlerScript* handler);
    static size_t GetScriptHandlerCount() { return s_ScriptHandlers.size(); }

    static void ScheduleJob(JobFunc function, void* data);
    static JobQueue* GetJobQueue() { return s_JobQueue; }
    // Main thread, once per frame.
    static void InvokeScriptHandlers();

    static void ScriptsChangedCallback();
    static void InitializationCallback();

private:
    static std::atomic<bool> s_Initialized;
    static std::atomic<bool> s_Stopping;
    static std::vector<VezodWebRequest*> s_Requests;
    static Mutex s_Mutex;
    static JobQueue* s_JobQueue;
    static std::vector<DownloadHandlerScript*> s_ScriptHandlers;
    static std::atomic<int> s_CurlRefCount;
    static std::atomic<int> s_GlobalInits;
    static std::atomic<int> s_GlobalCleanups;
    // Jobs scheduled on the queue that have not ended yet.
    static std::atomic<int> s_JobsInFlight;

    static void AbortRequestsInFlight();
    static void RunCountedJob(void* data);
};

class VezodWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Holds one reference on the request and becomes its operation.
    explicit VezodWebRequestAsyncOperation(VezodWebRequest* request);
    ~VezodWebRequestAsyncOperation() override;
    bool IsDone() override;
    float GetProgress() override;
    VezodWebRequest* GetRequest() const { return m_Request; }

private:
    VezodWebRequest* m_Request;
};

// The module's frame hook: runs the script handlers' callbacks.
struct VezodWebRequestUpdate
{
    static void Forward();
};
void InitializeVezodWebRequestModule();
void CleanupVezodWebRequestModule();
