#include "Runtime/Services/Cloud/DataDispatcher.h"

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Services/Cloud/CloudJobScheduler.h"

DataDispatcher::DataDispatcher(IRestClient* restClient) : m_RestClient(restClient), m_ResponseSink(this) {}

DataDispatcher::~DataDispatcher()
{
    if (m_RestClient != nullptr)
        m_RestClient->SetDownloader(nullptr);
}

bool DataDispatcher::IsActive() const
{
    const int state = m_State.load();
    return state == kRunning || state == kPaused;
}

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kNotInitialized)
        return false;
    m_RestoreBuffer = buffer;
    m_RestoreBufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_CurrentContainer = nullptr;
    m_OwnContainer.ResetData();
    m_OwnContainer.archiveFolder = archiveFolder;
    m_SkipName.clear();
    m_ArchiveFolder = archiveFolder;
    m_Idle.store(true);
    m_RetryIndex = 0;
    m_RetryDelay = 0;
    m_RestClient->SetDownloader(&m_ResponseSink);
    m_Remover.Start(archiveFolder);
    m_State.store(kStopped);
    return true;
}

bool DataDispatcher::Close()
{
    if (m_State.load() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized);
    m_Remover.Stop();
    return true;
}

bool DataDispatcher::Start(const CloudServiceConfig* config)
{
    const int state = m_State.load();
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    m_Config = config;
    m_RestClient->SetUrl(config->url);
    m_RestClient->SetRequestHeader("Accept", "*/*");
    m_RestClient->SetRequestHeader("Content-Type", "application/json");
    m_State.store(kRunning);
    // The current container is the worker's: the search job itself checks it.
    StartJobSetupSessionContainerToDispatch();
    return true;
}

void DataDispatcher::StartJobSetupSessionContainerToDispatch()
{
    m_Scheduler->ScheduleJob(&SetupSessionContainerToDispatchJob, this);
}

void DataDispatcher::StartJobRetryWebDispatch()
{
    m_Scheduler->ScheduleJob(&RetryWebDispatchJob, this);
}

bool DataDispatcher::Pause()
{
    int expected = kRunning;
    return m_State.compare_exchange_strong(expected, kPaused);
}

bool DataDispatcher::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kStopped);
    return true;
}

int DataDispatcher::RetryDelayAt(uint32_t index) const
{
    if (m_Config == nullptr || m_Config->networkRetryDelays.empty())
        return kDefaultRetryDelaySeconds;
    return m_Config->networkRetryDelays[index < m_Config->networkRetryDelays.size() ? index : m_Config->networkRetryDelays.size() - 1];
}

void DataDispatcher::ResetNetworkRetryIndex()
{
    m_RetryIndex = 0;
    if (m_RetryDelay != 0)
        m_RetryDelay = RetryDelayAt(0);
}

void DataDispatcher::PrepareSessionContainerForDispatching(SessionContainer* container)
{
    m_Idle.store(false);
    container->inUse = true;
    container->held = true;
    m_CurrentContainer = container;
    if (PrepareDataBlock(container) == 0)
        ReleaseDispatchSessionContainer(container);
}

size_t DataDispatcher::PrepareDataBlock(SessionContainer* container)
{
    const size_t maximum = m_Config != nullptr && m_Config->maxNumberOfEventInGroup > 0 ? size_t(m_Config->maxNumberOfEventInGroup) : 0;
    const size_t count = container->events.Count() < maximum ? container->events.Count() : maximum;
    m_BlockEventCount = uint32_t(count);
    if (count == 0)
        return 0;
    container->GetJsonDataBlock(count, m_Config->headerKey, m_Config->eventsKey, m_Body, nullptr);
    m_RestClient->SetData(m_Body.data(), uint32_t(m_Body.size()));
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(m_Body.data(), m_Body.size(), &hash1, &hash2);
    Hash128 id;
    id.hashData.u64[0] = hash1;
    id.hashData.u64[1] = hash2;
    m_RestClient->SetRequestHeader("data_block_id", Hash128ToString(id));
    m_RestClient->PerformPost();
    return count;
}

void DataDispatcher::ReleaseDispatchSessionContainer(SessionContainer* container)
{
    if (!container->archiveName.empty())
        RemoveArchiveFolder(container->archiveName);
    ResetDispatchSessionContainer(container);
}

// Lets go of the container without touching its folder.
void DataDispatcher::ResetDispatchSessionContainer(SessionContainer* container)
{
    container->ResetData();
    m_CurrentContainer = nullptr;
    m_Idle.store(true);
}

bool DataDispatcher::RemoveArchiveFolder(const std::string& name)
{
    const std::string folder = AppendPathName(m_ArchiveFolder, name);
    return m_Remover.Take(folder, name) || DeleteFileOrDirectoryIfExists(folder.c_str(), true);
}

bool DataDispatcher::FindFirstFolder(std::string& name)
{
    // Only the first folder counts: a long backlog is not listed again (nor
    // every folder in it looked at) for each container sent.
    FileEntryInfo first;
    if (!GetFileSystem().FindFirst(m_ArchiveFolder.c_str(), first,
                                   FileEnumerationFlag(kFileEnumerateSkipHiddenFiles | kFileEnumerateSkipVisibleFiles)))
        return false;
    name = GetLastPathNameComponent(std::string(first.path));
    return true;
}

SessionContainer* DataDispatcher::FindSessionContainerToDispatch()
{
    std::string name;
    while (FindFirstFolder(name))
    {
        if (!IsActive())
            return nullptr;
        // The folder of a container still receiving events: nothing is taken,
        // not even folders listed after it.
        if (name == m_SkipName)
            return nullptr;
        m_OwnContainer.ResetData();
        if (m_OwnContainer.Restore(name, m_RestoreBuffer, m_RestoreBufferSize))
            return &m_OwnContainer;
        m_OwnContainer.ResetData();
        if (!RemoveArchiveFolder(name))
            return nullptr;  // an undeletable folder would be found again and again
    }
    return nullptr;
}

void DataDispatcher::SetupSessionContainerToDispatch()
{
    while (m_CurrentContainer == nullptr && IsActive())
    {
        SessionContainer* container = FindSessionContainerToDispatch();
        if (container == nullptr)
            break;
        PrepareSessionContainerForDispatching(container);
    }
    if (m_CurrentContainer == nullptr)
        m_Idle.store(true);
}

void DataDispatcher::SetupSessionContainerToDispatchJob(void* data)
{
    DataDispatcher* dispatcher = static_cast<DataDispatcher*>(data);
    if (dispatcher->m_CurrentContainer != nullptr)
        return;
    dispatcher->SetupSessionContainerToDispatch();
}

void DataDispatcher::OnSessionContainerArchived(SessionContainer* container)
{
    m_SkipName = container->archiveName;
}

void DataDispatcher::OnSessionContainerArchivedAndReady(SessionContainer* container)
{
    m_SkipName.clear();
    if (m_Idle.load() && m_CurrentContainer == nullptr && IsActive())
        PrepareSessionContainerForDispatching(container);
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    if (!IsActive())
        return;
    if (downloader->IsAborted())
    {
        const size_t count = m_Config != nullptr ? m_Config->networkRetryDelays.size() : 0;
        if (m_RetryIndex + 1 < count)
            ++m_RetryIndex;
        m_LastFailureTime = CloudTimeSinceStartup();
        m_RetryDelay = RetryDelayAt(m_RetryIndex);
        return;
    }
    m_RetryDelay = 0;
    m_RetryIndex = 0;
    m_Scheduler->ScheduleJob(&OnDataBlockConsumedJob, this);
}

void DataDispatcher::PlayerLoopHandler()
{
    if (m_State.load() != kRunning)
        return;
    if (m_RestClient->NeedsPolling())
        m_RestClient->PlayerLoopHandler();
    if (m_RetryDelay != 0 && int64_t(CloudTimeSinceStartup() - m_LastFailureTime) >= int64_t(m_RetryDelay))
    {
        m_RetryDelay = 0;
        StartJobRetryWebDispatch();
    }
}

void DataDispatcher::RetryWebDispatchJob(void* data)
{
    static_cast<DataDispatcher*>(data)->PreformWebDispatch();
}

void DataDispatcher::PreformWebDispatch()
{
    if (m_CurrentContainer == nullptr || m_BlockEventCount == 0)
        return;
    m_RestClient->SetData(m_Body.data(), uint32_t(m_Body.size()));
    m_RestClient->PerformPost();
}

void DataDispatcher::OnDataBlockConsumedJob(void* data)
{
    static_cast<DataDispatcher*>(data)->OnDataBlockConsumed();
}

void DataDispatcher::OnDataBlockConsumed()
{
    SessionContainer* container = m_CurrentContainer;
    if (container != nullptr)
    {
        container->PurgeEvents(m_BlockEventCount);
        m_BlockEventCount = 0;
        if (IsActive())
        {
            if (PrepareDataBlock(container) > 0)
                return;
            ReleaseDispatchSessionContainer(container);
        }
        else
        {
            SaveDirtyDispatchSessionContainer(container);
            return;
        }
    }
    SetupSessionContainerToDispatch();
}

// Stopped between a block's success and its consume job: the folder keeps only
// the events not sent yet.
void DataDispatcher::SaveDirtyDispatchSessionContainer(SessionContainer* container)
{
    if (!container->dirty)
        return;
    if (container->events.Count() == 0)
    {
        ReleaseDispatchSessionContainer(container);
        return;
    }
    container->Archive();
    ResetDispatchSessionContainer(container);
}
