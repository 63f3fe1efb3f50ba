// File reading on a thread of its own. A requester fills an AsyncReadCommand (one byte
// range of one file into its buffer), submits it and later waits for it; waiting costs
// nothing when the read has already finished. Commands are served strictly in
// submission order, across all requesters, by the one "AsyncReadManager" thread, which
// keeps the last five files it read open so that reading a file block by block does not
// reopen it for every block. Two further kinds close one file or every file held open,
// so that a file can be deleted or replaced.
//
// The buffer of a command belongs to the reader thread while the status is in
// progress: the requester must neither touch it nor destroy the command before
// WaitDone has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/File.h"

struct AsyncReadCommand
{
    enum Status
    {
        kCompleted = 0,
        kInProgress = 1,
        kFailed = 2,
        kNotRequested = 3,
    };
    enum RequestKind
    {
        kRead = 0,
        kCloseFile = 1,
        kCloseAllFiles = 2,
    };

    AsyncReadCommand();
    ~AsyncReadCommand();

    Status GetStatus() const { return status.load(std::memory_order_acquire); }

    // Handed to the file system as is.
    std::string fileName;
    void* buffer;
    uint32_t size;
    // 64-bit: the position of streamed resources is a 64-bit value.
    uint64_t offset;
    // Polled without the manager's mutex by the requester and set under it by the
    // reader thread; the release store publishes the bytes in the buffer.
    std::atomic<Status> status;
    // A RequestKind; an int because any other value must be answered (as failed).
    int requestKind;
    // Guarded by the manager's mutex.
    bool waiting;
    // Signalled once when the command stops being in progress while a thread waits.
    PlatformSemaphore completion;

private:
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;
};

// The five most recently used files of the reader thread, opened for reading. Only the
// reader thread touches it.
class OpenFileCache
{
public:
    enum { kSlotCount = 5 };

    OpenFileCache();
    // Closes every open file.
    ~OpenFileCache();

    // The open file for the path (matched byte for byte), opening it in the least
    // recently used slot when needed; null (logged) when it cannot be opened.
    File* OpenCached(const std::string& path);
    // Closes the first slot holding the path.
    void ForceClose(const std::string& path);
    void ForceCloseAll();

    // For tests: the path held by a slot (empty when free).
    const std::string& GetSlotPath(int slot) const { return m_Paths[slot]; }

private:
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    void FreeSlot(int slot);

    File m_Files[kSlotCount];
    std::string m_Paths[kSlotCount];
    uint32_t m_LastUse[kSlotCount];
    uint32_t m_UseCounter;
};

class AsyncReadManagerThreaded
{
public:
    // Starts the reader thread at once.
    AsyncReadManagerThreaded();
    // Serves what is still queued, stops the thread and closes the cached files.
    ~AsyncReadManagerThreaded();

    void Request(AsyncReadCommand& command);
    void WaitDone(AsyncReadCommand& command);
    // Both return after the reader thread has closed the file or files.
    void ForceCloseFile(const std::string& path);
    void ForceCloseAllFiles();

    // Under the mutex: sets the status and wakes a waiter.
    void SetStatusInternal(AsyncReadCommand& command, AsyncReadCommand::Status status);

private:
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    static void* StaticThreadEntry(void* manager);
    void ThreadEntry();
    // Does what the command asks and answers its final status (not yet published).
    AsyncReadCommand::Status Serve(AsyncReadCommand& command);
    // With the mutex held.
    void PublishStatusLocked(AsyncReadCommand& command, AsyncReadCommand::Status status);
    void WakeReaderIfAsleep();

    dynamic_array<AsyncReadCommand*> m_Pending;
    // The size of m_Pending, for the reader thread to look at without the mutex.
    std::atomic<size_t> m_QueuedCount;
    // How long waits look for their result before sleeping (0 on one processor).
    double m_SpinSeconds;
    // Guarded by the mutex: the reader sleeps on the request semaphore, and the next
    // request (or the quit request) signals it once.
    bool m_ReaderAsleep;
    Mutex m_Mutex;
    Thread m_Thread;
    PlatformSemaphore m_RequestSemaphore;
    OpenFileCache m_Cache;
};

void InitializeAsyncReadManager();
// After every file reader has been destroyed.
void CleanupAsyncReadManager();
AsyncReadManagerThreaded* GetAsyncReadManager();

// Without a manager a request fails at once (status failed, logged).
void AsyncReadRequest(AsyncReadCommand& command);
void AsyncReadWaitDone(AsyncReadCommand& command);
void AsyncReadForceCloseFile(const std::string& path);
void AsyncReadForceCloseAllFiles();
