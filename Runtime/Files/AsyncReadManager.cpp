#include "Runtime/Files/AsyncReadManager.h"

#include <sched.h>

#include <atomic>
#include <chrono>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"

namespace
{
std::atomic<AsyncReadManagerThreaded*> gAsyncReadManager(nullptr);

const size_t kInitialQueueRoom = 16;

// How long a thread keeps looking for a state change before it sleeps. Long enough to
// cover one block read from the page cache and the hand-over between the threads,
// short enough that an idle reader thread costs almost nothing. On a single processor
// looking only delays the thread it waits for, so there it does not look at all.
const double kSpinSeconds = 20e-6;

double SpinSecondsForThisMachine()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0 && CPU_COUNT(&cpus) < 2)
        return 0;
    return kSpinSeconds;
}

// The requester and the reader thread each hold the mutex for a few instructions per
// block; trying a little before sleeping in the lock keeps them off the kernel.
void LockBriefly(Mutex& mutex)
{
    for (int i = 0; i < 256; ++i)
    {
        if (mutex.TryLock())
            return;
        __builtin_ia32_pause();
    }
    mutex.Lock();
}

// True as soon as done() is; false when the time ran out first.
template<class Done>
bool SpinUntil(double seconds, Done done)
{
    if (done())
        return true;
    if (seconds <= 0)
        return false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (;;)
    {
        for (int i = 0; i < 64; ++i)
        {
            __builtin_ia32_pause();
            if (done())
                return true;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
            return done();
    }
}
}

// ---------------------------------------------------------------------------
// AsyncReadCommand

AsyncReadCommand::AsyncReadCommand()
    : buffer(nullptr)
    , size(0)
    , offset(0)
    , status(kNotRequested)
    , requestKind(kRead)
    , waiting(false)
{
    completion.Create();
}

AsyncReadCommand::~AsyncReadCommand()
{
    completion.Destroy();
}

// ---------------------------------------------------------------------------
// OpenFileCache

OpenFileCache::OpenFileCache()
    : m_UseCounter(0)
{
    for (int i = 0; i < kSlotCount; ++i)
        m_LastUse[i] = 0;
}

OpenFileCache::~OpenFileCache()
{
    ForceCloseAll();
}

void OpenFileCache::FreeSlot(int slot)
{
    if (m_Files[slot].IsValid())
        m_Files[slot].Close();
    m_Paths[slot].clear();
    m_LastUse[slot] = 0;
}

File* OpenFileCache::OpenCached(const std::string& path)
{
    if (++m_UseCounter == 0)
    {
        // After four billion uses: keep the order of the open slots, restart the count.
        for (int i = 0; i < kSlotCount; ++i)
            if (m_LastUse[i])
                m_LastUse[i] = 1;
        m_UseCounter = 2;
    }

    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_LastUse[i] != 0 && m_Paths[i] == path)
        {
            m_LastUse[i] = m_UseCounter;
            return &m_Files[i];
        }
    }

    // The least recently used slot; free slots (stamp 0) first, lowest slot on ties.
    int slot = 0;
    for (int i = 1; i < kSlotCount; ++i)
        if (m_LastUse[i] < m_LastUse[slot])
            slot = i;

    FreeSlot(slot);
    if (!m_Files[slot].Open(path.c_str(), kFilePermissionRead, File::kAutoBehaviorNone))
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()).c_str());
        m_Files[slot].Close();
        return nullptr;
    }
    m_LastUse[slot] = m_UseCounter;
    m_Paths[slot] = path;
    return &m_Files[slot];
}

void OpenFileCache::ForceClose(const std::string& path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_LastUse[i] != 0 && m_Paths[i] == path)
        {
            FreeSlot(i);
            return;
        }
    }
}

void OpenFileCache::ForceCloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
        if (m_LastUse[i] != 0 || m_Files[i].IsValid())
            FreeSlot(i);
}

// ---------------------------------------------------------------------------
// AsyncReadManagerThreaded

AsyncReadManagerThreaded::AsyncReadManagerThreaded()
    : m_Pending(kMemDynamicArray)
    , m_QueuedCount(0)
    , m_SpinSeconds(SpinSecondsForThisMachine())
    , m_ReaderAsleep(false)
{
    m_Pending.reserve(kInitialQueueRoom);
    m_RequestSemaphore.Create();
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(StaticThreadEntry, this);
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    m_Thread.SignalQuit();
    WakeReaderIfAsleep();
    m_Thread.WaitForExit(false);
    m_RequestSemaphore.Destroy();
}

void* AsyncReadManagerThreaded::StaticThreadEntry(void* manager)
{
    static_cast<AsyncReadManagerThreaded*>(manager)->ThreadEntry();
    return nullptr;
}

void AsyncReadManagerThreaded::ThreadEntry()
{
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(kInitialQueueRoom);
    // The last command of a batch is finished under the same lock that takes the next
    // batch: a block reader keeps one read queued behind the one being served, so this
    // halves the locking per block.
    AsyncReadCommand* finished = nullptr;
    AsyncReadCommand::Status finishedStatus = AsyncReadCommand::kCompleted;
    bool looked = false;
    for (;;)
    {
        LockBriefly(m_Mutex);
        if (finished)
            PublishStatusLocked(*finished, finishedStatus);
        finished = nullptr;
        batch.assign(m_Pending.begin(), m_Pending.end());
        m_Pending.clear();
        m_QueuedCount.store(0, std::memory_order_relaxed);
        // Read under the mutex: a quit request signalled after this finds the reader
        // marked asleep and wakes it.
        bool quit = m_Thread.IsQuitSignaled();
        bool sleep = batch.empty() && !quit && looked;
        m_ReaderAsleep = sleep;
        m_Mutex.Unlock();

        if (!batch.empty())
        {
            // What was queued together with the quit request is still served, so no
            // requester is left waiting.
            size_t last = batch.size() - 1;
            for (size_t i = 0; i < last; ++i)
                SetStatusInternal(*batch[i], Serve(*batch[i]));
            finishedStatus = Serve(*batch[last]);
            finished = batch[last];
            batch.clear();
            looked = false;
        }
        else if (quit)
            break;
        else if (sleep)
        {
            m_RequestSemaphore.WaitForSignal();
            looked = false;
        }
        else
        {
            // A block reader asks for its next block right after the previous one
            // arrived: looking for it a little while before sleeping saves a wake-up
            // per block.
            SpinUntil(m_SpinSeconds, [this] { return m_QueuedCount.load(std::memory_order_acquire) != 0; });
            looked = true;
        }
    }
}

void AsyncReadManagerThreaded::WakeReaderIfAsleep()
{
    LockBriefly(m_Mutex);
    bool asleep = m_ReaderAsleep;
    m_ReaderAsleep = false;
    m_Mutex.Unlock();
    if (asleep)
        m_RequestSemaphore.Signal();
}

AsyncReadCommand::Status AsyncReadManagerThreaded::Serve(AsyncReadCommand& command)
{
    switch (command.requestKind)
    {
        case AsyncReadCommand::kCloseAllFiles:
            m_Cache.ForceCloseAll();
            return AsyncReadCommand::kCompleted;
        case AsyncReadCommand::kCloseFile:
            m_Cache.ForceClose(command.fileName);
            return AsyncReadCommand::kCompleted;
        case AsyncReadCommand::kRead:
        {
            File* file = m_Cache.OpenCached(command.fileName);
            if (!file)
                return AsyncReadCommand::kFailed;
            size_t bytesRead = file->Read(command.offset, command.buffer, command.size);
            return bytesRead == command.size ? AsyncReadCommand::kCompleted : AsyncReadCommand::kFailed;
        }
        default:
            return AsyncReadCommand::kFailed;
    }
}

void AsyncReadManagerThreaded::SetStatusInternal(AsyncReadCommand& command, AsyncReadCommand::Status status)
{
    LockBriefly(m_Mutex);
    PublishStatusLocked(command, status);
    m_Mutex.Unlock();
}

void AsyncReadManagerThreaded::PublishStatusLocked(AsyncReadCommand& command, AsyncReadCommand::Status status)
{
    // Once the status is set the requester may reuse or destroy the command: nothing
    // after this touches it. The waiting flag is therefore read before the status is published: a requester that sees
    // the final status without waiting may destroy the command at once. One that waits
    // cannot return before the signal, and then takes this mutex once more.
    bool waiting = command.waiting;
    PlatformSemaphore& completion = command.completion;
    command.status.store(status, std::memory_order_release);
    if (waiting)
        completion.Signal();
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand& command)
{
    LockBriefly(m_Mutex);
    if (command.GetStatus() == AsyncReadCommand::kInProgress)
    {
        // Queued twice, it would be served twice and signal a waiter that is not there.
        m_Mutex.Unlock();
        ErrorString(Format("Asynchronous read of '%s' requested again while it is in progress", command.fileName.c_str()).c_str());
        return;
    }
    command.status.store(AsyncReadCommand::kInProgress, std::memory_order_relaxed);
    m_Pending.push_back(&command);
    m_QueuedCount.fetch_add(1, std::memory_order_release);
    // Only a reader that went to sleep needs the semaphore; one that is serving or
    // looking finds the queue by itself, and a signal per request would cost both
    // threads an atomic operation on the same cache line for every block.
    bool wake = m_ReaderAsleep;
    m_ReaderAsleep = false;
    m_Mutex.Unlock();
    if (wake)
        m_RequestSemaphore.Signal();
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand& command)
{
    // A block read from the page cache takes microseconds: looking for its end a little
    // while costs less than sleeping on the semaphore and being woken.
    if (SpinUntil(m_SpinSeconds, [&command] { return command.GetStatus() != AsyncReadCommand::kInProgress; }))
        return;
    m_Mutex.Lock();
    if (command.GetStatus() != AsyncReadCommand::kInProgress)
    {
        m_Mutex.Unlock();
        return;
    }
    command.waiting = true;
    m_Mutex.Unlock();
    command.completion.WaitForSignal();
    // Taking the mutex once more makes sure the reader thread has left the section in
    // which it signalled, so the command may be destroyed as soon as this returns.
    m_Mutex.Lock();
    command.waiting = false;
    m_Mutex.Unlock();
}

void AsyncReadManagerThreaded::ForceCloseFile(const std::string& path)
{
    AsyncReadCommand command;
    command.fileName = path;
    command.requestKind = AsyncReadCommand::kCloseFile;
    Request(command);
    WaitDone(command);
}

void AsyncReadManagerThreaded::ForceCloseAllFiles()
{
    AsyncReadCommand command;
    command.requestKind = AsyncReadCommand::kCloseAllFiles;
    Request(command);
    WaitDone(command);
}

// ---------------------------------------------------------------------------
// Free functions

void InitializeAsyncReadManager()
{
    if (gAsyncReadManager.load())
        return;
    gAsyncReadManager.store(VEZOD_NEW(AsyncReadManagerThreaded, kMemFile)());
}

void CleanupAsyncReadManager()
{
    AsyncReadManagerThreaded* manager = gAsyncReadManager.exchange(nullptr);
    VEZOD_DELETE(manager, kMemFile);
}

AsyncReadManagerThreaded* GetAsyncReadManager()
{
    return gAsyncReadManager.load();
}

void AsyncReadRequest(AsyncReadCommand& command)
{
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    if (!manager)
    {
        ErrorString(Format("Asynchronous read of '%s' requested without a read manager", command.fileName.c_str()).c_str());
        command.status.store(AsyncReadCommand::kFailed, std::memory_order_release);
        return;
    }
    manager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand& command)
{
    if (AsyncReadManagerThreaded* manager = GetAsyncReadManager())
        manager->WaitDone(command);
}

void AsyncReadForceCloseFile(const std::string& path)
{
    if (AsyncReadManagerThreaded* manager = GetAsyncReadManager())
        manager->ForceCloseFile(path);
}

void AsyncReadForceCloseAllFiles()
{
    if (AsyncReadManagerThreaded* manager = GetAsyncReadManager())
        manager->ForceCloseAllFiles();
}
