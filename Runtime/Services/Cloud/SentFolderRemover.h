// Deletes the archive folders of sent containers away from the dispatch path.
// Deleting a folder can take milliseconds (a file system that discards freed
// blocks at once waits for the device on every removed folder), and the next
// block waits for the dispatcher's worker. So a sent folder leaves the archive
// folder by a rename, after which the dispatcher's search no longer lists it
// and a crash cannot send it again, and a thread of its own deletes it. What
// that thread has not deleted when it stops (at close, or at a crash) lies in
// the removal folder and is deleted by the next start.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"

class SentFolderRemover
{
public:
    static const char* const kThreadName;
    // Appended to the archive folder's path: the removal folder is its sibling,
    // on the same file system, so that a folder moves into it by a rename.
    static const char* const kFolderSuffix;

    SentFolderRemover();
    ~SentFolderRemover();
    SentFolderRemover(const SentFolderRemover&) = delete;
    SentFolderRemover& operator=(const SentFolderRemover&) = delete;

    // Folders are taken from now on; what an earlier run left in the removal
    // folder is deleted.
    void Start(const std::string& archiveFolder);
    // Takes nothing more and stops after the folder in hand.
    void Stop();
    // Moves folder (a folder of the archive folder) into the removal folder and
    // has it deleted there. False, with nothing moved, when not started or when
    // the rename fails: the caller then deletes the folder itself.
    bool Take(const std::string& folder, const std::string& name);

    const std::string& GetRemovalFolder() const { return m_RemovalFolder; }

private:
    static void* ThreadBody(void* data);
    void Sweep();
    // Caller holds m_Lock.
    bool EnsureThreadLocked();
    void StopLocked();

    std::mutex m_Lock;
    bool m_Accepting = false;
    bool m_FolderReady = false;
    std::string m_RemovalFolder;
    Thread m_Thread;
    PlatformSemaphore m_Wake;
    std::atomic<bool> m_Quit{false};
};
