// Sends the events of closed session containers to the service's server: takes
// a container just closed (when idle) or restores an archived folder, posts it
// block after block as JSON, drops a block's events only after status 200,
// retries a failed block on the configured delays and deletes the folder once
// every event went out. At most one block is in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Services/Cloud/RestClient.h"
#include "Runtime/Services/Cloud/SentFolderRemover.h"
#include "Runtime/Services/Cloud/SessionEvents.h"

#include "Runtime/Services/Cloud/CloudServiceConfig.h"
class ICloudJobScheduler;

class DataDispatcher : public ISessionContainerListener, public IRestDownloaderListener
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3
    };
    static constexpr int kDefaultRetryDelaySeconds = 60;

    explicit DataDispatcher(IRestClient* restClient);
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler);
    bool Close();
    bool Start(const CloudServiceConfig* config);
    bool Pause();
    bool Stop();
    void ResetNetworkRetryIndex();
    // Main thread, every frame: polls the post and runs the retry timer.
    void PlayerLoopHandler();

    void OnSessionContainerArchived(SessionContainer* container) override;
    void OnSessionContainerArchivedAndReady(SessionContainer* container) override;
    void OnRestDownloaderDone(RestDownloader* downloader) override;

    int GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load(); }
    uint32_t GetRetryIndex() const { return m_RetryIndex; }
    SentFolderRemover& GetSentFolderRemover() { return m_Remover; }
    int GetRetryDelay() const { return m_RetryDelay; }

private:
    // Job entry points on the scheduler's worker.
    static void SetupSessionContainerToDispatchJob(void* data);
    static void OnDataBlockConsumedJob(void* data);
    static void RetryWebDispatchJob(void* data);
    void StartJobSetupSessionContainerToDispatch();
    void StartJobRetryWebDispatch();

    bool IsActive() const;
    void PrepareSessionContainerForDispatching(SessionContainer* container);
    size_t PrepareDataBlock(SessionContainer* container);
    void ReleaseDispatchSessionContainer(SessionContainer* container);
    void ResetDispatchSessionContainer(SessionContainer* container);
    void SaveDirtyDispatchSessionContainer(SessionContainer* container);
    void SetupSessionContainerToDispatch();
    SessionContainer* FindSessionContainerToDispatch();
    bool FindFirstFolder(std::string& name);
    // Deletes a folder of the archive folder; false when it is still there.
    bool RemoveArchiveFolder(const std::string& name);
    void OnDataBlockConsumed();
    void PreformWebDispatch();
    int RetryDelayAt(uint32_t index) const;

    std::atomic<int> m_State{kNotInitialized};
    const CloudServiceConfig* m_Config = nullptr;
    std::string m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    std::string m_SkipName;
    std::atomic<bool> m_Idle{true};
    char* m_RestoreBuffer = nullptr;
    size_t m_RestoreBufferSize = 0;
    uint32_t m_BlockEventCount = 0;
    // Main thread.
    uint32_t m_RetryIndex = 0;
    double m_LastFailureTime = 0.0;
    int m_RetryDelay = 0;
    IRestClient* m_RestClient;
    RestDownloader m_ResponseSink;
    std::string m_Body;
    SessionContainer* m_CurrentContainer = nullptr;
    SessionContainer m_OwnContainer;
    SentFolderRemover m_Remover;
};
