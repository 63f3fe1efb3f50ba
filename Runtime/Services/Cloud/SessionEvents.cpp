/*
 * Carries each event from QueueEvent through a scheduled job into the active container, and
 * archives a container, offers it to the listener and resets it once it must close. Initialize has
 * to come first and Start second; only a running or paused manager takes events. Callers and jobs
 * meet through atomics for the state, the active index, the number of pending event jobs and the
 * timer. The main thread only measures the time-out: it sees a key published by the job that armed
 * the timer, and on expiry schedules another job instead of touching the container. Restore goes
 * the other way and fills a container from the two files of its folder.
 */
#include "Runtime/Services/Cloud/SessionEvents.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Services/Cloud/CloudJobScheduler.h"

namespace
{
CloudClockFunction s_Clock = nullptr;
CloudSystemTimeFunction s_SystemTime = nullptr;

// A file of an archive is replaced whole, never rewritten in place: the new
// contents go to a new file beside it, which one rename then puts in its
// place. A write that fails (a full disk, a file size limit) leaves the events
// archived before as they were, and the file is not counted as written. The
// open creates the new file itself: creating it empty first and then opening
// it for writing would truncate it, and ext4 answers a truncation followed by
// a close with an immediate write-back (every archive would wait on the disk).
template<class Write>
bool ReplaceArchiveFile(const std::string& path, Write write)
{
    // For a file "e" this gives "e.new" in the same folder, so the move never has to cross file
    // systems.
    const std::string temporary = path + ".new";
    bool complete = false;
    {
        File file;
        if (!file.Open(temporary, kFilePermissionWrite))
            return false;
        SetFileFlags(temporary, 10, 10);
        complete = write(file);
        // Close stands on the left so that it runs even after a failed write; with the operands
        // swapped, the short circuit would skip it. An error that only shows at closing also keeps
        // the old file.
        complete = file.Close() && complete;
    }
    if (complete)
    {
        FileSystemEntry from(temporary.c_str());
        FileSystemEntry to(path.c_str());
        complete = from.AtomicMove(to);
    }
    if (!complete)
        DeleteFile(temporary);
    return complete;
}
}  // namespace

double CloudTimeSinceStartup()
{
    return s_Clock != nullptr ? s_Clock() : GetTimeSinceStartup();
}

uint32_t CloudSystemTime()
{
    // As unsigned 32-bit seconds the count lasts until the year 2106.
    return s_SystemTime != nullptr ? s_SystemTime() : uint32_t(time(nullptr));
}

void SetCloudClock(CloudClockFunction clock)
{
    s_Clock = clock;
}

void SetCloudSystemTime(CloudSystemTimeFunction clock)
{
    s_SystemTime = clock;
}

// --- SessionEventQueue

bool SessionEventQueue::SaveToFile(File& file) const
{
    // The whole text is built first and written in one call, so a single result covers all events.
    // An empty queue answers false without writing; Archive tells that from a failed write by
    // looking at Count.
    std::string lines;
    for (const CloudEventInfo* event : m_Events)
        lines += FormatEventLine(*event);
    // Lines that did not all reach the file are not an archive of them.
    return !m_Events.empty() && file.Write(lines.data(), lines.size());
}

bool SessionEventQueue::RestoreFromFile(File& file, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    // Fits File to the plain function pointer RestoreFromReader expects: the file travels as the
    // untyped context and is cast back here.
    struct Reader
    {
        static size_t Read(void* context, char* into, size_t count) { return static_cast<File*>(context)->Read(into, count); }
    };
    return RestoreFromReader(file.GetFileLength(), &Reader::Read, &file, buffer, bufferSize);
}

// --- SessionHeader

bool SessionHeader::SaveToFile(File& file) const
{
    return file.Write(text.data(), text.size());
}

bool SessionHeader::RestoreFromFile(File& file)
{
    // The size is checked before the string is allocated, so an oversized file costs no memory.
    // Exactly 8388608 bytes (8u << 20) still pass, one more is refused.
    const uint64_t size = file.GetFileLength();
    if (size == 0 || size > SessionEventQueue::kMaxRestoredText)
        return false;
    std::string bytes(size_t(size), '\0');
    if (file.Read(&bytes[0], bytes.size()) != bytes.size())
        return false;
    // Swapped in only after a complete read; a short read leaves the previous text as it was.
    text.swap(bytes);
    return true;
}

// --- SessionContainer

std::atomic<uint16_t> SessionContainer::m_FolderCounter{0};

void SessionContainer::UpdateFirstAddEventTime()
{
    firstEventTime = CloudSystemTime();
    folderCounterValue = m_FolderCounter.fetch_add(1);
    // Second 1700000000 with counter 7 gives 170000000000007. The counter is at most 65535, below
    // the factor 100000, so it never carries into the seconds, and containers of one second differ
    // until the counter wraps.
    dataId = uint64_t(firstEventTime) * 100000ull + folderCounterValue;
}

void SessionContainer::AddEvent(CloudEventInfo* event)
{
    events.AddEvent(event);
    // Zero marks a container without an id. The first event draws one and later events keep it,
    // because the archive's name is built from it.
    if (dataId == 0)
        UpdateFirstAddEventTime();
    dirty = true;
}

void SessionContainer::PurgeAllEvents()
{
    // Leaving early keeps dirty unchanged when there is nothing to remove, so no needless archive
    // follows.
    if (events.Count() == 0)
        return;
    events.PurgeQueue();
    dirty = true;
}

void SessionContainer::PurgeEvents(size_t count)
{
    if (events.Count() == 0)
        return;
    events.PurgeItems(count);
    dirty = true;
}

void SessionContainer::ResetData()
{
    // Only the contents go. The archive folder, index and owner belong to the slot and stay as
    // Initialize set them, and nothing on disk is touched. With the name and id cleared, the next
    // use of the slot gets a folder of its own.
    archiveName.clear();
    header.Reset();
    events.PurgeQueue();
    dataId = 0;
    firstEventTime = 0;
    folderCounterValue = 0;
    inUse = dirty = held = timerArmed = expired = false;
}

std::string SessionContainer::FormatArchiveName(uint64_t dataId, const std::string& headerText)
{
    // Hash128 takes these as seeds and overwrites them with the result. They are fixed, so the
    // same id and header give the same name in every run.
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    SpookyHash::Hash128(headerText.data(), headerText.size(), &hash1, &hash2);
    char name[64];
    // Only the low 32 bits of the first half are used. The longest name has 20 digits, a dot and 8
    // hex digits, 30 bytes with the terminator, so it is never cut off.
    snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(dataId), static_cast<unsigned>(hash1 & 0xFFFFFFFFu));
    return name;
}

bool SessionContainer::Archive()
{
    // The name is chosen once: archiving an open or restored container again replaces the files in
    // the same folder, even if the header text has changed since.
    if (archiveName.empty())
    {
        if (dataId == 0)
            UpdateFirstAddEventTime();
        archiveName = FormatArchiveName(dataId, header.text);
    }
    const std::string folder = AppendPathName(archiveFolder, archiveName);
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return false;
    // An empty queue replaces the file by an empty one, which does not count
    // as written. Events that could not be written are not archived, whatever
    // became of the header: the container stays dirty.
    const bool eventsReplaced =
        ReplaceArchiveFile(AppendPathName(folder, "e"), [this](File& file) { return events.SaveToFile(file) || events.Count() == 0; });
    const bool headerWritten = ReplaceArchiveFile(AppendPathName(folder, "s"), [this](File& file) { return header.SaveToFile(file); });
    // With events in the queue their file decides the result, with none the header's does. Three
    // events written and a failed header give true; no events and a failed header give false.
    if (!eventsReplaced && events.Count() > 0)
        return false;
    if (events.Count() == 0 && !headerWritten)
        return false;
    dirty = false;
    return true;
}

bool SessionContainer::RestoreEventQueue(const std::string& folder, char* buffer, size_t bufferSize)
{
    File file;
    return file.Open(AppendPathName(folder, "e"), kFilePermissionRead) && events.RestoreFromFile(file, buffer, bufferSize);
}

bool SessionContainer::RestoreSessionHeader(const std::string& folder)
{
    File file;
    return file.Open(AppendPathName(folder, "s"), kFilePermissionRead) && header.RestoreFromFile(file);
}

bool SessionContainer::Restore(const std::string& name, char* buffer, size_t bufferSize)
{
    const std::string folder = AppendPathName(archiveFolder, name);
    archiveName = name;
    // Both files are read before either result is judged, since one of them is enough: a folder
    // holding only "s" restores a header without events.
    const bool eventsRead = RestoreEventQueue(folder, buffer, bufferSize);
    const bool headerRead = RestoreSessionHeader(folder);
    if (!eventsRead && !headerRead)
        return false;
    // The contents have just come from the folder, so no write is due until an event is added or
    // purged.
    dirty = false;
    return true;
}

size_t SessionContainer::GetJsonDataBlock(size_t n, const std::string& headerKey, const std::string& eventsKey, std::string& text,
                                          size_t* flagged) const
{
    // Neither text nor flagged is touched in this case.
    if (n == 0)
        return 0;
    std::string array;
    const size_t written = events.GetEventsJsonArray(n, array, flagged);
    text = "{";
    // The header goes in unquoted, so it must itself be valid JSON, and the keys are not escaped.
    // Header {"a":1} with keys "c" and "m" gives {"c":{"a":1},"m":...}; an empty header drops its
    // key and the comma.
    if (!header.text.empty())
        text += "\"" + headerKey + "\":" + header.text + ",";
    text += "\"" + eventsKey + "\":" + array + "}";
    return written;
}

// --- SessionEventManager

bool SessionEventManager::Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    // The loop below wipes all containers, so only a new or closed manager may pass.
    if (m_State.load() != kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_ActiveIndex.store(kNoActiveContainer);
    for (int i = 0; i < kContainerCount; ++i)
    {
        m_Containers[i].ResetData();
        m_Containers[i].index = uint16_t(i);
        m_Containers[i].owner = this;
        m_Containers[i].archiveFolder = archiveFolder;
    }
    // Stored last: a thread that sees the new state also finds the scheduler and the containers
    // set up.
    m_State.store(kStopped);
    return true;
}

bool SessionEventManager::Close()
{
    if (m_State.load() == kNotInitialized)
        return false;
    // Only the state changes. Event jobs already scheduled still run, and the last of them closes
    // the container; they hold a plain pointer, so the manager must outlive them.
    m_State.store(kNotInitialized);
    return true;
}

bool SessionEventManager::Start(const std::string& sessionInfo, int maxEventsPerContainer, int timeoutSeconds)
{
    const int state = m_State.load();
    if (state == kNotInitialized)
        return false;
    // The arguments are ignored while running. After a pause or stop they are taken, but a
    // container already open keeps the header copied into it when it was set up.
    if (state == kRunning)
        return true;
    m_SessionInfo = sessionInfo;
    m_MaxEventsPerContainer = maxEventsPerContainer;
    m_TimeoutSeconds = timeoutSeconds;
    m_TimerFlag.store(0);
    m_TimerKey.store(0);
    m_LastSeenKey = 0;
    m_State.store(kRunning);
    return true;
}

bool SessionEventManager::Pause(bool flush)
{
    if (m_State.load() != kRunning)
        return false;
    // Pausing stops the time-out, which PlayerLoopHandler checks only while running; events are
    // still accepted.
    m_State.store(kPaused);
    if (flush)
        m_Scheduler->ScheduleJob(&ProcessFlushEventsJob, this);
    return true;
}

bool SessionEventManager::FlushEvents()
{
    if (m_State.load() == kNotInitialized)
        return false;
    m_Scheduler->ScheduleJob(&ProcessFlushEventsJob, this);
    return true;
}

bool SessionEventManager::Stop()
{
    const int state = m_State.load();
    if (state != kRunning && state != kPaused)
        return false;
    // The state changes before the close-out is scheduled, so event jobs still waiting find that
    // events are no longer accepted and close the container with the last of them.
    m_State.store(kStopped);
    ClearTimerFlag();
    ArchivePendingEvents();
    return true;
}

bool SessionEventManager::AcceptsEvents() const
{
    const int state = m_State.load();
    return state == kRunning || state == kPaused;
}

bool SessionEventManager::QueueEvent(CloudEventInfo* event)
{
    if (event == nullptr || !AcceptsEvents())
        return false;
    // Counted, and the reference taken, before scheduling: the job may run and undo both before
    // ScheduleJob returns.
    m_PendingEventJobs.fetch_add(1);
    event->owner = this;
    event->Retain();
    if (!m_Scheduler->ScheduleJob(&ProcessEventQueueJob, event))
    {
        event->Release();
        m_PendingEventJobs.fetch_sub(1);
        return false;
    }
    return true;
}

bool SessionEventManager::GetUnusedSessionContainer(uint32_t& index)
{
    // The inUse mark decides, not the number of events, so a container held after closing stays
    // taken until ResetData.
    for (int i = 0; i < kContainerCount; ++i)
        if (!m_Containers[i].inUse)
        {
            index = uint32_t(i);
            return true;
        }
    return false;
}

bool SessionEventManager::SetupNextActiveSessionContainer()
{
    uint32_t index;
    if (!GetUnusedSessionContainer(index))
        return false;
    SessionContainer& container = m_Containers[index];
    container.inUse = true;
    // Set before the first archive, whose folder name includes a hash of this text.
    container.header.text = m_SessionInfo;
    uint32_t expected = m_ActiveIndex.load();
    // A failed exchange loads the current value into expected, so the loop ends with index stored
    // whatever was there before. The loops on the timer flag work the same way.
    while (!m_ActiveIndex.compare_exchange_weak(expected, index))
    {
    }
    return true;
}

void SessionEventManager::ClearTimerFlag()
{
    int expected = m_TimerFlag.load();
    while (!m_TimerFlag.compare_exchange_weak(expected, 0))
    {
    }
}

// The key holds the index in its low 16 bits and the first event's time in its high 32: container
// 2 opened at second 1700000000 gives (1700000000 << 32) | 2. GetIndexFromDataId takes the index
// back out, and a different time tells a reused slot from its earlier use.
void SessionEventManager::StartExpiryTimer(SessionContainer& container)
{
    // The key is written before the flag: the main thread reads it after it
    // sees the flag set.
    m_TimerKey.store(uint64_t(container.index) | (uint64_t(container.firstEventTime) << 32));
    container.timerArmed = true;
    container.expired = false;
    int expected = m_TimerFlag.load();
    while (!m_TimerFlag.compare_exchange_weak(expected, 1))
    {
    }
}

void SessionEventManager::ProcessEventQueueJob(void* data)
{
    CloudEventInfo* event = static_cast<CloudEventInfo*>(data);
    // Read before Release, which may free the event.
    SessionEventManager* manager = event->owner;
    manager->ProcessEvent(event);
    event->Release();
    // Counted down last, so ProcessEvent still sees its own job in the count: 1 means that no
    // other event job is pending.
    manager->m_PendingEventJobs.fetch_sub(1);
}

void SessionEventManager::ProcessEvent(CloudEventInfo* event)
{
    if (m_ActiveIndex.load() == kNoActiveContainer && !SetupNextActiveSessionContainer())
        return;  // all four containers are in use: the event is dropped
    SessionContainer& container = m_Containers[m_ActiveIndex.load()];
    container.AddEvent(event);

    bool close = false;
    if (AcceptsEvents())
    {
        if (event->flags & kCloudEventFlagHighPriority)
            close = true;
        else
        {
            if (event->flags & kCloudEventFlagCacheImmediately)
            {
                container.Archive();
                // Told only when the archive holds this one event; later cached events replace the
                // files without notice.
                if (container.events.Count() == 1 && m_Listener != nullptr)
                    m_Listener->OnSessionContainerArchived(&container);
            }
            // Armed once per container, so further events do not extend its time.
            if (!container.timerArmed)
                StartExpiryTimer(container);
        }
    }
    else
    {
        // Stopped or closed: the last pending event job closes the container.
        close = m_PendingEventJobs.load() <= 1;
    }
    // A limit of 3 closes the container with the third event in it. Comparing as signed 64-bit
    // numbers makes a limit of 0 or less close after every event, where an unsigned comparison
    // would turn a negative one into a huge limit.
    if (int64_t(container.events.Count()) >= int64_t(m_MaxEventsPerContainer))
        close = true;
    if (!close)
        return;
    ClearTimerFlag();
    ArchiveAndResetSessionContainer(container, true);
}

void SessionEventManager::ArchiveAndResetSessionContainer(SessionContainer& container, bool tellListener)
{
    uint32_t expected = container.index;
    // Clears the active index only if it still names this container, so closing it cannot displace
    // another one.
    m_ActiveIndex.compare_exchange_strong(expected, kNoActiveContainer);
    container.timerArmed = false;
    container.expired = false;
    // A container whose last event was archived at once is already clean and is not written twice.
    if (container.dirty)
        container.Archive();
    if (tellListener && m_Listener != nullptr && AcceptsEvents())
        m_Listener->OnSessionContainerArchivedAndReady(&container);
    // A listener may have marked the container held in the call above; it then keeps its events
    // and its slot.
    if (!container.held)
        container.ResetData();
}

void SessionEventManager::ProcessFlushEventsJob(void* data)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(data);
    // Read when the job runs, not when the flush was asked for; with no container open there is
    // nothing to do.
    const uint32_t active = manager->m_ActiveIndex.load();
    if (active == kNoActiveContainer)
        return;
    manager->ClearTimerFlag();
    manager->ArchiveAndResetSessionContainer(manager->m_Containers[active], true);
}

void SessionEventManager::ArchivePendingEvents()
{
    // On the worker, behind every event job queued before the stop: a flush job
    // and this close-out can never work on one container at once.
    m_Scheduler->ScheduleJob(&ArchivePendingEventsJob, this);
}

void SessionEventManager::ArchivePendingEventsJob(void* data)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(data);
    // While event jobs are pending, the last of them closes the container in ProcessEvent, so this
    // job leaves it alone.
    if (manager->m_PendingEventJobs.load() > 0)
        return;
    const uint32_t active = manager->m_ActiveIndex.load();
    if (active != kNoActiveContainer)
        manager->ArchiveAndResetSessionContainer(manager->m_Containers[active], false);
}

void SessionEventManager::PlayerLoopHandler()
{
    if (m_State.load() != kRunning || m_TimerFlag.load() != 1)
        return;
    const double now = CloudTimeSinceStartup();
    const uint64_t key = m_TimerKey.load();
    // A new key means a timer armed since the last check. Time runs from this frame on the
    // start-up clock, not from the system time inside the key.
    if (key != m_LastSeenKey)
    {
        m_TimerStart = now;
        m_LastSeenKey = key;
    }
    // The cast drops fractions: with a time-out of 30, 29.9 seconds count as 29 and wait, 30.0
    // expire.
    if (int64_t(now - m_TimerStart) < int64_t(m_TimeoutSeconds))
        return;
    HandleTimerExpired();
}

void SessionEventManager::HandleTimerExpired()
{
    // Cleared first, so the next frame does not schedule a second job for the same expiry.
    ClearTimerFlag();
    const uint16_t index = SessionContainer::GetIndexFromDataId(m_LastSeenKey);
    if (index >= kContainerCount)
        return;
    // The container's flags belong to the worker: the job marks it expired,
    // and only if it is still the container the timer was armed for.
    ExpiryJob* job = new ExpiryJob{this, index};
    // A scheduled job frees its own record; only a refused one is freed here.
    if (!m_Scheduler->ScheduleJob(&OnTimerExpiredPerformArchiveJob, job))
        delete job;
}

void SessionEventManager::OnTimerExpiredPerformArchiveJob(void* data)
{
    ExpiryJob* job = static_cast<ExpiryJob*>(data);
    SessionEventManager* manager = job->manager;
    SessionContainer& container = manager->m_Containers[job->index];
    delete job;
    // The container may have been closed by a count, flag or flush since the timer ran out; its
    // timerArmed is then false and nothing is left to do.
    if (!container.timerArmed || !manager->AcceptsEvents())
        return;
    container.expired = true;
    manager->ArchiveAndResetSessionContainer(container, true);
}
