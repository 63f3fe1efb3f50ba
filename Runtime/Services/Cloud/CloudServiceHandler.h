// One cloud service of a script: its folders under the persistent data folder,
// its job worker, session event pipeline, dispatcher and REST client, its queue
// of file downloads and the files it saves and restores. The manager holds one
// handler per service type and runs their per-frame work.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Services/Cloud/CloudJobScheduler.h"
#include "Runtime/Services/Cloud/CloudServiceConfig.h"
#include "Runtime/Services/Cloud/DataDispatcher.h"
#include "Runtime/Services/Cloud/RestClient.h"
#include "Runtime/Services/Cloud/SessionEvents.h"

class CloudServiceHandler;

class ICloudServiceHandler
{
public:
    enum ServiceType
    {
        kUnknownType = 0,
        kAnalytics = 1,
        kEditorAnalytics = 2,
        kEndOfRange = 3
    };
    virtual ~ICloudServiceHandler() {}
};

extern const char* const kCloudServiceTypeName[3];

class ICloudServiceHandlerListener
{
public:
    virtual void OnSaveFileFromServerDone(const std::string& fileName, const std::string& etag, bool changed, uint32_t status) = 0;
    virtual void OnRestoreDataFileDone(void* request, const std::string& contents, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

// A project id or file name a script gives becomes one path component of the
// service's folder: nothing that could name another folder is accepted.
bool IsSinglePathComponent(const std::string& name);

class CloudServiceHandler : public ICloudServiceHandler
{
public:
    static constexpr size_t kRestoreBufferSize = 2048;

    CloudServiceHandler();
    ~CloudServiceHandler() override;
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void SetServiceInfo(ServiceType type);
    void SetICloudServiceHandlerListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }
    bool Initialize(const std::string& projectId);
    bool CloseService();
    bool StartEventHandler(const std::string& sessionInfo, int maxEventsPerContainer, int timeoutSeconds);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    bool StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers);
    // Headers as name, value pairs; an odd last element is ignored.
    bool StartEventDispatcher(const CloudServiceConfig* config, const std::vector<std::string>* headers);
    bool PauseEventDispatcher();
    bool StopEventDispatcher();
    void ResetNetworkRetryIndex();
    bool QueueEvent(CloudEventInfo* event);
    bool SaveFileFromServer(const std::string& fileName, const std::string& url, const std::vector<std::string>* headers,
                            MonoObject* callbackObject, const std::string& callbackMethod);
    bool SaveFileFromServer(const std::string& fileName, const std::string& url, const WWWRestHeaderMap* headers);
    bool SaveFile(const std::string& fileName, const std::string& data);
    bool SaveFile(const std::string& fileName, const void* data, size_t size);
    bool RestoreDataFile(const std::string& fileName, std::string& contents);
    bool RestoreDataFileAsync(const std::string& fileName);
    // The file's bytes as a new managed string (UTF-8), or null when it cannot be read.
    MonoString* RestoreFile(const std::string& fileName);

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();
    // Gives back a job's reference on the service's own worker. The last one
    // cannot be dropped there: closing the service waits for this very worker,
    // and the manager's lists are the main thread's. The manager's next frame
    // (or its teardown) closes and frees the handler instead.
    void ReleaseFromJob();
    // Main thread: closes and frees a handler whose last reference went on its
    // worker, unless a reference was taken again since.
    void DestroyIfUnreferenced();
    int GetReferenceCount() const { return m_RefCount.load(); }
    // True: the manager drops the handler from its per-frame list.
    bool PlayerLoopHandler();
    void OnExitPlayMode();
    void OnDidReloadMonoDomain();

    ServiceType GetServiceType() const { return m_ServiceType; }
    const std::string& GetServiceFolderName() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolderName() const { return m_ArchiveFolder; }
    const CloudServiceConfig& GetConfig() const { return m_Config; }
    bool IsInitialized() const { return m_Initialized; }
    size_t GetDownloadQueueSize() const { return m_Downloads.size(); }
    SessionEventManager& GetSessionEventManager() { return m_SessionEventManager; }
    DataDispatcher& GetDataDispatcher() { return m_DataDispatcher; }
    WWWRestClient& GetRestClient() { return m_RestClient; }

private:
    struct FileRestore
    {
        std::string fileName;
        CloudServiceHandler* handler;
    };
    static void RestoreDataFileJob(void* data);
    bool InitServiceFolder();
    // A downloader for a file name of one folder entry from an http or https URL,
    // or null (with an error) when the service is closed or either is refused.
    WebFileDownloader* NewDownload(const std::string& fileName, const std::string& url) const;
    bool QueueDownload(WebFileDownloader* downloader);
    static void StartDownload(WebFileDownloader* downloader);
    void HandleSaveFileWebRequestPlayerLoop();
    std::string FilePath(const std::string& fileName) const;

    ServiceType m_ServiceType = kUnknownType;
    std::string m_ProjectId;
    std::string m_TypeName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    CloudServiceConfig m_Config;
    CloudJobScheduler m_JobScheduler;
    SessionEventManager m_SessionEventManager;
    WWWRestClient m_RestClient;
    DataDispatcher m_DataDispatcher;
    char* m_RestoreBuffer = nullptr;
    bool m_Initialized = false;
    std::atomic<int> m_RefCount{1};
    std::deque<WebFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
};

// The project's global manager of the cloud services (its slot in the manager
// context): it stores nothing of its own, and the player loads it with the
// other global managers or makes it when the data folder lacks it.
class CloudWebServicesManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;
    CloudWebServicesManager(const CloudWebServicesManager&) = delete;
    CloudWebServicesManager& operator=(const CloudWebServicesManager&) = delete;

    // The handler of a type, made on first use; null for the unknown type and
    // the end of the range.
    CloudServiceHandler* GetCloudService(ICloudServiceHandler::ServiceType type);
    void RemoveCloudServiceHandler(CloudServiceHandler* handler);
    void RegisterPlayerLoopHandler(CloudServiceHandler* handler);
    void UnregisterPlayerLoopHandler(CloudServiceHandler* handler);
    void PlayerLoopHandler();
    void OnExitPlayMode();
    void OnDidReloadMonoDomain();
    size_t GetPlayerLoopHandlerCount() const { return m_PlayerLoopHandlers.size(); }
    // Any thread: a handler whose last reference went on its job worker, to be
    // closed and freed on the main thread.
    void QueueReleasedHandler(CloudServiceHandler* handler);

    static void PlayerLoopHandlerStatic();
    static void OnExitPlayModeStatic();
    static void OnDidReloadMonoDomainStatic();

private:
    void ThreadedCleanup();
    void DestroyReleasedHandlers();
    std::map<int, CloudServiceHandler*> m_Handlers;
    std::vector<CloudServiceHandler*> m_PlayerLoopHandlers;
    std::mutex m_ReleasedLock;
    std::vector<CloudServiceHandler*> m_ReleasedHandlers;
};

// The manager of the context's slot, or null when there is none.
CloudWebServicesManager& GetCloudWebServicesManager();
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
void RegisterClass_CloudWebServicesManager();
// The frame hook.
void CloudWebServicesUpdate();
