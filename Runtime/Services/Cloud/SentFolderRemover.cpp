#include "Runtime/Services/Cloud/SentFolderRemover.h"

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"

const char* const SentFolderRemover::kThreadName = "CloudService::SentFolderRemover";
const char* const SentFolderRemover::kFolderSuffix = ".removing";

SentFolderRemover::SentFolderRemover()
{
    m_Wake.Create();
}

SentFolderRemover::~SentFolderRemover()
{
    Stop();
}

void SentFolderRemover::Start(const std::string& archiveFolder)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    StopLocked();
    std::string folder = archiveFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_RemovalFolder = folder.empty() ? std::string() : folder + kFolderSuffix;
    m_FolderReady = false;
    m_Accepting = !m_RemovalFolder.empty();
    if (m_Accepting && IsDirectoryCreated(m_RemovalFolder) && EnsureThreadLocked())
        m_Wake.Signal();
}

void SentFolderRemover::Stop()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    StopLocked();
}

void SentFolderRemover::StopLocked()
{
    m_Accepting = false;
    if (!m_Thread.IsRunning())
        return;
    m_Quit.store(true);
    m_Wake.Signal();
    m_Thread.WaitForExit(false);
    m_Quit.store(false);
    m_Wake.Reset();
}

bool SentFolderRemover::EnsureThreadLocked()
{
    if (m_Thread.IsRunning())
        return true;
    m_Thread.SetName(kThreadName);
    return m_Thread.Run(&SentFolderRemover::ThreadBody, this);
}

bool SentFolderRemover::Take(const std::string& folder, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Accepting || name.empty())
        return false;
    if (!m_FolderReady)
        m_FolderReady = CreateDirectoryRecursive(m_RemovalFolder);
    // Without a thread the folder would wait for the next start: deleted in place instead.
    if (!m_FolderReady || !EnsureThreadLocked())
        return false;
    if (!MoveFileOrDirectory(folder, AppendPathName(m_RemovalFolder, name)))
        return false;
    m_Wake.Signal();
    return true;
}

void* SentFolderRemover::ThreadBody(void* data)
{
    SentFolderRemover* self = static_cast<SentFolderRemover*>(data);
    for (;;)
    {
        self->m_Wake.WaitForSignal();
        if (self->m_Quit.load())
            break;
        self->Sweep();
    }
    return nullptr;
}

void SentFolderRemover::Sweep()
{
    // m_RemovalFolder changes only in Start, which joins this thread first.
    // One item at a time: a backlog is not listed again for every folder taken.
    FileEntryInfo first;
    while (!m_Quit.load() && GetFileSystem().FindFirst(m_RemovalFolder.c_str(), first, kFileEnumerateAll))
    {
        // An item that cannot be deleted would be found again and again: it
        // waits for the next start.
        if (!DeleteFileOrDirectoryIfExists(first.path, true))
            return;
    }
}
