// Session events that scripts queue on a cloud service: collected on the
// service's job worker into one of four containers, closed by count, by an
// event's flag, by a time-out, on a flush or on stop, archived to a folder of
// their own ("e" the events, "s" the session header) and handed to the data
// dispatcher, which posts them as JSON data blocks. Archived folders survive
// the process and are read back in later runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"

class File;
class ICloudJobScheduler;
class SessionEventManager;

enum CloudEventFlags : uint32_t
{
    kCloudEventFlagNone = 0,
    kCloudEventFlagHighPriority = 1,  // close the container at once
    kCloudEventFlagCacheImmediately = 2,  // archive the container at once
};

// One queued event, reference counted; whoever drops the count to 0 frees it.
struct CloudEventInfo
{
    CloudEventInfo(const std::string& text, uint32_t flags) : text(text), flags(flags) {}
    void Retain() { refCount.fetch_add(1); }
    void Release();

    std::string text;
    uint32_t flags;
    SessionEventManager* owner = nullptr;
    std::atomic<int> refCount{1};
};

class SessionEventQueue
{
public:
    ~SessionEventQueue() { PurgeQueue(); }
    // Takes a reference.
    void AddEvent(CloudEventInfo* event);
    // Takes over the caller's reference.
    void InternalAddEvent(CloudEventInfo* event) { m_Events.push_back(event); }
    void PurgeQueue();
    void PurgeItems(size_t count);
    size_t Count() const { return m_Events.size(); }
    const CloudEventInfo* At(size_t index) const { return m_Events[index]; }

    // One line per event; true when the queue was not empty.
    bool SaveToFile(File& file) const;
    // Reads the events back through a buffer of bufferSize bytes; text after
    // the last line feed is dropped.
    bool RestoreFromFile(File& file, char* buffer, size_t bufferSize);
    // The same over any source of size bytes, read in pieces of at most the
    // buffer's size.
    typedef size_t (*ChunkReader)(void* context, char* buffer, size_t count);
    bool RestoreFromReader(uint64_t size, ChunkReader read, void* context, char* buffer, size_t bufferSize);
    void ParseEventData(const std::string& line);
    void ExtractEventData(const char* chunk, size_t size, std::string& carry);
    // The first min(n, count) non-empty texts as a JSON array; flagged counts
    // those written that carry flag 1. Answers how many were written.
    size_t GetEventsJsonArray(size_t n, std::string& text, size_t* flagged) const;

    // The text an event is written as in the events file.
    static std::string FormatEventLine(const CloudEventInfo& event);
    // Whether a line starts with a flags prefix the reader takes: "(", a ")"
    // somewhere, and a number that sscanf reads as "(%u)" from the start.
    static bool ParseFlagsPrefix(const std::string& line, uint32_t& flags, size_t& textStart);

    // Archived files are the player's own, but a damaged or planted folder must
    // not make the reader hold gigabytes: a header or one event line longer
    // than this is not restored.
    static constexpr size_t kMaxRestoredText = 8u << 20;

private:
    std::deque<CloudEventInfo*> m_Events;
};

struct SessionHeader
{
    bool SaveToFile(File& file) const;
    bool RestoreFromFile(File& file);
    void Reset() { text.clear(); }
    std::string text;
};

class SessionContainer
{
public:
    // The folder counter shared by every container of the process.
    static std::atomic<uint16_t> m_FolderCounter;

    void AddEvent(CloudEventInfo* event);
    void PurgeAllEvents();
    void PurgeEvents(size_t count);
    void ResetData();
    bool Archive();
    bool Restore(const std::string& name, char* buffer, size_t bufferSize);
    // The events file "e" and the header file "s" of an archive folder.
    bool RestoreEventQueue(const std::string& folder, char* buffer, size_t bufferSize);
    bool RestoreSessionHeader(const std::string& folder);
    size_t GetJsonDataBlock(size_t n, const std::string& headerKey, const std::string& eventsKey, std::string& text,
                            size_t* flagged) const;
    static uint16_t GetIndexFromDataId(uint64_t key) { return uint16_t(key & 0xFFFF); }
    // The folder name of a data id and header: "%llu.%08x".
    static std::string FormatArchiveName(uint64_t dataId, const std::string& header);
    void UpdateFirstAddEventTime();

    std::string archiveFolder;
    std::string archiveName;
    SessionEventManager* owner = nullptr;
    SessionHeader header;
    SessionEventQueue events;
    bool inUse = false;
    bool dirty = false;
    bool held = false;
    bool timerArmed = false;
    bool expired = false;
    uint64_t dataId = 0;
    uint16_t index = 0;
    uint32_t firstEventTime = 0;
    uint16_t folderCounterValue = 0;
};

class ISessionContainerListener
{
public:
    // The open container was archived with its first event: the dispatcher
    // must leave its folder alone while it is open.
    virtual void OnSessionContainerArchived(SessionContainer* container) = 0;
    // The container was closed and archived; the listener may take it.
    virtual void OnSessionContainerArchivedAndReady(SessionContainer* container) = 0;
    virtual ~ISessionContainerListener() {}
};

class SessionEventManager
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3
    };
    static constexpr int kContainerCount = 4;
    static constexpr uint32_t kNoActiveContainer = 4;

    SessionEventManager() = default;
    SessionEventManager(const SessionEventManager&) = delete;
    SessionEventManager& operator=(const SessionEventManager&) = delete;

    bool Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Close();
    bool Start(const std::string& sessionInfo, int maxEventsPerContainer, int timeoutSeconds);
    bool Pause(bool flush);
    bool FlushEvents();
    bool Stop();
    // The caller keeps its reference; false when events are not accepted.
    bool QueueEvent(CloudEventInfo* event);
    // Main thread, every frame: the container's expiry timer.
    void PlayerLoopHandler();
    bool GetUnusedSessionContainer(uint32_t& index);

    void SetListener(ISessionContainerListener* listener) { m_Listener = listener; }
    int GetState() const { return m_State.load(); }
    SessionContainer& GetContainer(int index) { return m_Containers[index]; }
    uint32_t GetActiveContainerIndex() const { return m_ActiveIndex.load(); }
    int GetPendingEventJobs() const { return m_PendingEventJobs.load(); }

private:
    struct ExpiryJob
    {
        SessionEventManager* manager;
        uint16_t index;
    };
    static void ProcessEventQueueJob(void* data);
    static void ProcessFlushEventsJob(void* data);
    static void ArchivePendingEventsJob(void* data);
    static void OnTimerExpiredPerformArchiveJob(void* data);

    void ProcessEvent(CloudEventInfo* event);
    bool SetupNextActiveSessionContainer();
    void StartExpiryTimer(SessionContainer& container);
    void ClearTimerFlag();
    void ArchiveAndResetSessionContainer(SessionContainer& container, bool tellListener);
    void ArchivePendingEvents();
    void HandleTimerExpired();
    bool AcceptsEvents() const;

    std::atomic<int> m_State{kNotInitialized};
    int m_MaxEventsPerContainer = 0;
    int m_TimeoutSeconds = 0;
    std::string m_SessionInfo;
    ICloudJobScheduler* m_Scheduler = nullptr;
    ISessionContainerListener* m_Listener = nullptr;
    SessionContainer m_Containers[kContainerCount];
    std::atomic<uint32_t> m_ActiveIndex{kNoActiveContainer};
    std::atomic<int> m_PendingEventJobs{0};
    std::atomic<int> m_TimerFlag{0};
    std::atomic<uint64_t> m_TimerKey{0};
    // Main thread only.
    uint64_t m_LastSeenKey = 0;
    double m_TimerStart = 0.0;
};

// The clock of the cloud services: seconds since start-up for the timers and
// seconds since 1970 for the data ids. Tests install their own; null restores
// the real ones.
typedef double (*CloudClockFunction)();
typedef uint32_t (*CloudSystemTimeFunction)();
double CloudTimeSinceStartup();
uint32_t CloudSystemTime();
void SetCloudClock(CloudClockFunction clock);
void SetCloudSystemTime(CloudSystemTimeFunction clock);
