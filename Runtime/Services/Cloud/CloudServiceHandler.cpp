#include "Runtime/Services/Cloud/CloudServiceHandler.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

const char* const kCloudServiceTypeName[3] = {"UnknownType", "Analytics", "EditorAnalytics"};

VEZOD_IMPLEMENT_OBJECT_CLASS(CloudWebServicesManager, kObjectClassFlagsNone)

namespace
{
bool IsWebUrl(const std::string& url)
{
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

// Name, value pairs of a script's header array into a map; a pair holding a
// line break is refused with a warning.
void ExtractHttpHeader(WWWRestClient& client, const std::vector<std::string>* headers)
{
    client.ClearRequestHeaders();
    if (headers == nullptr)
        return;
    for (size_t i = 0; i + 1 < headers->size(); i += 2)
        if (!client.SetRequestHeader((*headers)[i], (*headers)[i + 1]))
            WarningString("Cloud service: a request header with an empty name or a line break was refused");
}
}  // namespace

bool IsSinglePathComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name.find("..") == std::string::npos;
}

// --- CloudServiceHandler

CloudServiceHandler::CloudServiceHandler() : m_DataDispatcher(&m_RestClient) {}

CloudServiceHandler::~CloudServiceHandler()
{
    CloseService();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveCloudServiceHandler(this);
}

void CloudServiceHandler::SetServiceInfo(ServiceType type)
{
    m_ServiceType = type;
    m_TypeName = type >= kUnknownType && type < kEndOfRange ? kCloudServiceTypeName[type] : kCloudServiceTypeName[0];
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        CloseService();
        CloudServiceHandler* self = this;
        VEZOD_DELETE(self, kMemCloudService);
    }
}

void CloudServiceHandler::ReleaseFromJob()
{
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
    {
        manager->QueueReleasedHandler(this);
        return;
    }
    // No manager: no main-thread list knows the handler any more, and only the
    // wait for this worker stands in the way, so another thread closes it.
    std::thread([this] { DestroyIfUnreferenced(); }).detach();
}

void CloudServiceHandler::DestroyIfUnreferenced()
{
    if (m_RefCount.load() > 0)
        return;
    CloseService();
    CloudServiceHandler* self = this;
    VEZOD_DELETE(self, kMemCloudService);
}

bool CloudServiceHandler::InitServiceFolder()
{
    // Without an application folder the path would start at the file system's
    // root: the service stays closed instead.
    const std::string root = GetPersistentDataPathApplicationSpecific();
    if (root.empty())
        return false;
    m_ServiceFolder = root + "/Vezod/" + m_ProjectId + "/" + m_TypeName;
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, "ArchivedEvents");
    if (IsDirectoryCreated(m_ArchiveFolder))
        return true;
    if (m_ServiceType == kAnalytics)
    {
        const std::string legacy = root + "/Vezod/" + m_ProjectId + "/Cloud/" + m_TypeName;
        if (IsDirectoryCreated(legacy))
        {
            CreateDirectoryRecursive(DeleteLastPathNameComponent(m_ServiceFolder));
            MoveFileOrDirectory(legacy, m_ServiceFolder);
        }
    }
    CreateDirectoryRecursive(m_ArchiveFolder);
    return true;
}

bool CloudServiceHandler::Initialize(const std::string& projectId)
{
    if (m_Initialized)
        return false;
    if (!IsSinglePathComponent(projectId))
    {
        ErrorString("Cloud service: the project id must be one folder name (no '/', '\\', '..' or NUL)");
        return false;
    }
    m_ProjectId = projectId;
    if (!InitServiceFolder())
    {
        ErrorString("Cloud service: the application has no persistent data folder");
        return false;
    }
    m_JobScheduler.Initialize();
    m_RestoreBuffer = static_cast<char*>(VEZOD_MALLOC(kMemCloudService, kRestoreBufferSize));
    m_SessionEventManager.Initialize(m_ArchiveFolder, &m_JobScheduler);
    m_DataDispatcher.Initialize(m_ArchiveFolder, m_RestoreBuffer, kRestoreBufferSize, &m_JobScheduler);
    m_SessionEventManager.SetListener(&m_DataDispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RegisterPlayerLoopHandler(this);
    m_Initialized = true;
    return true;
}

bool CloudServiceHandler::CloseService()
{
    if (!m_Initialized)
        return false;
    m_Initialized = false;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->UnregisterPlayerLoopHandler(this);
    m_SessionEventManager.Close();
    m_DataDispatcher.Close();
    // Runs every job still queued; only then may the buffer they read go.
    m_JobScheduler.Close();
    VEZOD_FREE(kMemCloudService, m_RestoreBuffer);
    m_RestoreBuffer = nullptr;
    std::deque<WebFileDownloader*> downloads;
    downloads.swap(m_Downloads);
    for (WebFileDownloader* downloader : downloads)
    {
        downloader->GetRestClient().Abort();
        delete downloader;
    }
    return true;
}

bool CloudServiceHandler::StartEventHandler(const std::string& sessionInfo, int maxEventsPerContainer, int timeoutSeconds)
{
    return m_SessionEventManager.Start(sessionInfo, maxEventsPerContainer, timeoutSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush)
{
    return m_SessionEventManager.Pause(flush);
}

bool CloudServiceHandler::StopEventHandler()
{
    return m_SessionEventManager.Stop();
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers)
{
    if (m_DataDispatcher.GetState() == DataDispatcher::kRunning)
        return true;
    m_Config = config;
    m_RestClient.SetRequestHeaders(headers);
    return m_DataDispatcher.Start(&m_Config);
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig* config, const std::vector<std::string>* headers)
{
    if (m_DataDispatcher.GetState() == DataDispatcher::kRunning)
        return true;
    if (config != nullptr)
        m_Config = *config;
    ExtractHttpHeader(m_RestClient, headers);
    return m_DataDispatcher.Start(&m_Config);
}

bool CloudServiceHandler::PauseEventDispatcher()
{
    return m_DataDispatcher.Pause();
}

bool CloudServiceHandler::StopEventDispatcher()
{
    return m_DataDispatcher.Stop();
}

void CloudServiceHandler::ResetNetworkRetryIndex()
{
    m_DataDispatcher.ResetNetworkRetryIndex();
}

bool CloudServiceHandler::QueueEvent(CloudEventInfo* event)
{
    return m_SessionEventManager.QueueEvent(event);
}

std::string CloudServiceHandler::FilePath(const std::string& fileName) const
{
    return AppendPathName(m_ServiceFolder, fileName);
}

// A request that cannot even start (no transport) ends at once as a failure
// with status 0, so the queue behind it moves on.
void CloudServiceHandler::StartDownload(WebFileDownloader* downloader)
{
    if (!downloader->GetRestClient().PerformGet())
        downloader->OnAbort();
}

bool CloudServiceHandler::QueueDownload(WebFileDownloader* downloader)
{
    m_Downloads.push_back(downloader);
    if (m_Downloads.size() == 1)
        StartDownload(downloader);
    return true;
}

WebFileDownloader* CloudServiceHandler::NewDownload(const std::string& fileName, const std::string& url) const
{
    if (!m_Initialized)
        return nullptr;
    if (!IsSinglePathComponent(fileName) || !IsWebUrl(url))
    {
        ErrorString("Cloud service: a download needs a file name of one folder entry and an http or https URL");
        return nullptr;
    }
    WebFileDownloader* downloader = new WebFileDownloader();
    downloader->Initialize(m_ServiceFolder, fileName, url);
    return downloader;
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const std::vector<std::string>* headers, MonoObject* callbackObject,
                                             const std::string& callbackMethod)
{
    WebFileDownloader* downloader = NewDownload(fileName, url);
    if (downloader == nullptr)
        return false;
    downloader->SetScriptCallback(callbackObject, callbackMethod);
    ExtractHttpHeader(downloader->GetRestClient(), headers);
    return QueueDownload(downloader);
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url, const WWWRestHeaderMap* headers)
{
    WebFileDownloader* downloader = NewDownload(fileName, url);
    if (downloader == nullptr)
        return false;
    if (headers != nullptr)
        downloader->GetRestClient().SetRequestHeaders(*headers);
    return QueueDownload(downloader);
}

void CloudServiceHandler::HandleSaveFileWebRequestPlayerLoop()
{
    if (m_Downloads.empty())
        return;
    WebFileDownloader* front = m_Downloads.front();
    front->GetRestClient().PlayerLoopHandler();
    if (!front->IsDone())
        return;
    // Off the queue before anyone is told: a callback may close the service,
    // which frees what is still queued.
    m_Downloads.pop_front();
    front->ExtractResponseEtagValue();
    front->InvokeScriptingDownloadDoneCallback();
    if (m_Listener != nullptr)
        m_Listener->OnSaveFileFromServerDone(front->GetFileName(), front->GetEtag(), front->IsChanged(),
                                             front->GetRestClient().GetResponseStatus());
    delete front;
    if (m_Initialized && !m_Downloads.empty())
        StartDownload(m_Downloads.front());
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& data)
{
    return SaveFile(fileName, data.data(), data.size());
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const void* data, size_t size)
{
    if (!m_Initialized)
        return false;
    if (!IsSinglePathComponent(fileName))
    {
        ErrorString("Cloud service: the file name must be one folder entry (no '/', '\\', '..' or NUL)");
        return false;
    }
    const std::string path = FilePath(fileName);
    if (!IsFileCreated(path))
        CreateFile(path);
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    return size == 0 || file.Write(data, size);
}

bool CloudServiceHandler::RestoreDataFile(const std::string& fileName, std::string& contents)
{
    if (!m_Initialized)
        return false;
    if (!IsSinglePathComponent(fileName))
    {
        ErrorString("Cloud service: the file name must be one folder entry (no '/', '\\', '..' or NUL)");
        return false;
    }
    File file;
    if (!file.Open(FilePath(fileName), kFilePermissionRead))
        return false;
    const uint64_t size = file.GetFileLength();
    if (size == 0 || size > uint64_t(SIZE_MAX / 2))
        return false;
    contents.resize(size_t(size));
    return file.Read(&contents[0], contents.size()) == contents.size();
}

MonoString* CloudServiceHandler::RestoreFile(const std::string& fileName)
{
    std::string contents;
    if (!RestoreDataFile(fileName, contents))
        return nullptr;
    return scripting_string_new(contents.data(), unsigned(contents.size()));
}

bool CloudServiceHandler::RestoreDataFileAsync(const std::string& fileName)
{
    if (!m_Initialized)
        return false;
    FileRestore* request = new FileRestore{fileName, this};
    Retain();
    if (!m_JobScheduler.ScheduleJob(&RestoreDataFileJob, request))
    {
        delete request;
        Release();
        return false;
    }
    return true;
}

void CloudServiceHandler::RestoreDataFileJob(void* data)
{
    FileRestore* request = static_cast<FileRestore*>(data);
    CloudServiceHandler* handler = request->handler;
    std::string contents;
    // The worker runs this after CloseService cleared the flag when the service
    // is closing: the file is read all the same.
    File file;
    bool success = false;
    if (IsSinglePathComponent(request->fileName) && file.Open(handler->FilePath(request->fileName), kFilePermissionRead))
    {
        const uint64_t size = file.GetFileLength();
        if (size > 0 && size <= uint64_t(SIZE_MAX / 2))
        {
            contents.resize(size_t(size));
            success = file.Read(&contents[0], contents.size()) == contents.size();
        }
    }
    if (handler->m_Listener != nullptr)
        handler->m_Listener->OnRestoreDataFileDone(request, contents, success);
    delete request;
    handler->ReleaseFromJob();
}

bool CloudServiceHandler::PlayerLoopHandler()
{
    if (!m_Initialized)
        return true;
    HandleSaveFileWebRequestPlayerLoop();
    if (!m_Initialized)
        return true;
    m_SessionEventManager.PlayerLoopHandler();
    m_DataDispatcher.PlayerLoopHandler();
    return false;
}

void CloudServiceHandler::OnExitPlayMode()
{
    if (m_ServiceType != kEditorAnalytics)
        CloseService();
}

void CloudServiceHandler::OnDidReloadMonoDomain()
{
    if (m_ServiceType != kEditorAnalytics)
        CloseService();
}

// --- CloudWebServicesManager

void RegisterClass_CloudWebServicesManager()
{
    RegisterInitializeClassCallback(kCloudWebServicesManagerClassID, &CloudWebServicesManager::RegisterClass, nullptr, nullptr, nullptr);
}

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.exitPlayMode.Register(&OnExitPlayModeStatic);
    callbacks.scriptDomainReloaded.Register(&OnDidReloadMonoDomainStatic);
    gPlayerLoopCallbacks.CloudWebServicesUpdate = &CloudWebServicesUpdate;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.exitPlayMode.Unregister(&OnExitPlayModeStatic);
    callbacks.scriptDomainReloaded.Unregister(&OnDidReloadMonoDomainStatic);
    // Closing the services waits for their job workers; handlers released by it
    // still find this manager through the context to leave its lists.
    ThreadedCleanup();
    if (GetManagerPtrFromContext(ManagerContext::kCloudWebServicesManager) == this)
        SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, nullptr);
}

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)

void CloudWebServicesManager::PlayerLoopHandlerStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->PlayerLoopHandler();
}

void CloudWebServicesManager::OnExitPlayModeStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->OnExitPlayMode();
}

void CloudWebServicesManager::OnDidReloadMonoDomainStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->OnDidReloadMonoDomain();
}

CloudServiceHandler* CloudWebServicesManager::GetCloudService(ICloudServiceHandler::ServiceType type)
{
    std::map<int, CloudServiceHandler*>::iterator it = m_Handlers.find(type);
    if (it != m_Handlers.end())
        return it->second;
    if (type <= ICloudServiceHandler::kUnknownType || type >= ICloudServiceHandler::kEndOfRange)
        return nullptr;
    CloudServiceHandler* handler = VEZOD_NEW(CloudServiceHandler, kMemCloudService)();
    m_Handlers[type] = handler;
    handler->SetServiceInfo(type);
    return handler;
}

void CloudWebServicesManager::RemoveCloudServiceHandler(CloudServiceHandler* handler)
{
    std::map<int, CloudServiceHandler*>::iterator it = m_Handlers.find(handler->GetServiceType());
    if (it != m_Handlers.end() && it->second == handler)
        m_Handlers.erase(it);
    UnregisterPlayerLoopHandler(handler);
    std::lock_guard<std::mutex> lock(m_ReleasedLock);
    m_ReleasedHandlers.erase(std::remove(m_ReleasedHandlers.begin(), m_ReleasedHandlers.end(), handler), m_ReleasedHandlers.end());
}

void CloudWebServicesManager::RegisterPlayerLoopHandler(CloudServiceHandler* handler)
{
    m_PlayerLoopHandlers.push_back(handler);
}

void CloudWebServicesManager::UnregisterPlayerLoopHandler(CloudServiceHandler* handler)
{
    m_PlayerLoopHandlers.erase(std::remove(m_PlayerLoopHandlers.begin(), m_PlayerLoopHandlers.end(), handler),
                               m_PlayerLoopHandlers.end());
}

void CloudWebServicesManager::QueueReleasedHandler(CloudServiceHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_ReleasedLock);
    m_ReleasedHandlers.push_back(handler);
}

void CloudWebServicesManager::DestroyReleasedHandlers()
{
    // One at a time from the list itself: a freed handler leaves the list
    // (RemoveCloudServiceHandler), so no entry outlives its handler. One
    // referenced again since is dropped from the list: its own release frees it.
    for (;;)
    {
        CloudServiceHandler* handler = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_ReleasedLock);
            if (m_ReleasedHandlers.empty())
                break;
            handler = m_ReleasedHandlers.back();
            m_ReleasedHandlers.pop_back();
        }
        handler->DestroyIfUnreferenced();
    }
}

void CloudWebServicesManager::PlayerLoopHandler()
{
    DestroyReleasedHandlers();
    // A copy that holds a reference to each handler: a script callback run by
    // one handler may close or release another (or itself).
    std::vector<CloudServiceHandler*> pass = m_PlayerLoopHandlers;
    for (CloudServiceHandler* handler : pass)
        handler->Retain();
    for (CloudServiceHandler* handler : pass)
    {
        if (std::find(m_PlayerLoopHandlers.begin(), m_PlayerLoopHandlers.end(), handler) == m_PlayerLoopHandlers.end())
            continue;
        if (handler->PlayerLoopHandler())
            UnregisterPlayerLoopHandler(handler);
    }
    for (CloudServiceHandler* handler : pass)
        handler->Release();
}

void CloudWebServicesManager::OnExitPlayMode()
{
    std::map<int, CloudServiceHandler*> handlers = m_Handlers;
    for (auto& entry : handlers)
        entry.second->OnExitPlayMode();
}

void CloudWebServicesManager::OnDidReloadMonoDomain()
{
    std::map<int, CloudServiceHandler*> handlers = m_Handlers;
    for (auto& entry : handlers)
        entry.second->OnDidReloadMonoDomain();
}

void CloudWebServicesManager::ThreadedCleanup()
{
    std::map<int, CloudServiceHandler*> handlers = m_Handlers;
    for (auto& entry : handlers)
    {
        entry.second->CloseService();
        entry.second->Release();
    }
    // Closing waited for the workers: a job that gave back a last reference
    // has queued its handler by now.
    DestroyReleasedHandlers();
    m_Handlers.clear();
    m_PlayerLoopHandlers.clear();
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    return *GetCloudWebServicesManagerPtr();
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return GetManagerOfClassFromContext<CloudWebServicesManager>(ManagerContext::kCloudWebServicesManager);
}

void CloudWebServicesUpdate()
{
    CloudWebServicesManager::PlayerLoopHandlerStatic();
}
