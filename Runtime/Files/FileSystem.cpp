/*
 * Routes each path to one handler and keeps the table that decides which. Start builds the single
 * instance; handlers then come and go through the mount calls, and path operations either look up
 * the handler here or work through a FileSystemEntry. The table is touched only under m_MountLock,
 * shared for lookups and exclusive for changes. FileSystemEnumerator sits on top and walks folder
 * trees through FileSystem::Enumerate.
 */
#include "Runtime/Files/FileSystem.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

namespace
{
FileSystem* gFileSystem = nullptr;
}

void FileSystem::Start()
{
    // A repeated call keeps the existing instance and its mounts.
    if (gFileSystem)
        return;
    LocalFileSystemHandler* local = VEZOD_NEW(LocalFileSystemLinux, kMemFile)();
    MemoryFileSystem* memory = VEZOD_NEW(MemoryFileSystem, kMemFile)(kMemoryFileSystemMountPoint);
    gFileSystem = VEZOD_NEW(FileSystem, kMemFile)(local, memory);
}

void FileSystem::Shutdown()
{
    if (gFileSystem)
        VEZOD_DELETE(gFileSystem, kMemFile);
}

FileSystem& GetFileSystem()
{
    // Dereferenced without a check, so Start must have run; code that may run earlier asks
    // FileSystemIsMounted first.
    return *gFileSystem;
}

bool FileSystemIsMounted()
{
    return gFileSystem != nullptr;
}

// The memory handler is held under two types but is one object: m_MemoryFileSystem serves for
// ownership and IsEmpty, m_MemoryHandler for comparison with table entries.
FileSystem::FileSystem(LocalFileSystemHandler* localHandler, MemoryFileSystem* memoryHandler)
    : m_LocalFileSystem(localHandler), m_MemoryFileSystem(memoryHandler), m_MemoryHandler(memoryHandler), m_Mounted(kMemFile)
{
}

// Deletes just the two handlers passed to the constructor; those left in m_Mounted are not
// touched.
FileSystem::~FileSystem()
{
    if (m_MemoryFileSystem)
        VEZOD_DELETE(m_MemoryFileSystem, kMemFile);
    if (m_LocalFileSystem)
        VEZOD_DELETE(m_LocalFileSystem, kMemFile);
}

// ---------------------------------------------------------------------------------
// Mount table

FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    // Held only until return: an unmount waits for this search, not for the caller's later use of
    // the handler, so a handler's owner must keep it alive while it may still be in use.
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    // Runs backwards so that the latest mount wins: with A mounted before B and both accepting the
    // path, B is returned.
    for (size_t i = m_Mounted.size(); i > 0; --i)
    {
        FileSystemHandler* handler = m_Mounted[i - 1];
        if (handler->CanHandle(path))
            return handler;
    }
    return m_LocalFileSystem;
}

void FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (!handler)
        return;
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    m_Mounted.push_back(handler);
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    // Going from the end keeps erase from shifting entries not yet visited. Removing A from [A, B,
    // A] erases index 2, passes B, then erases index 0 and leaves [B].
    for (size_t i = m_Mounted.size(); i > 0; --i)
    {
        if (m_Mounted[i - 1] == handler)
            m_Mounted.erase(m_Mounted.begin() + (i - 1));
    }
}

bool FileSystem::IsMounted(FileSystemHandler* handler)
{
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
            return true;
    }
    return false;
}

void FileSystem::MountMemoryFileSystem()
{
    if (!m_MemoryHandler)
        return;
    // One exclusive lock covers both the search and the append; with a gap between them, two
    // threads could each miss the handler and add it twice.
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == m_MemoryHandler)
            return;
    }
    m_Mounted.push_back(m_MemoryHandler);
}

void FileSystem::ApplyMemoryReleaseRule(FileSystemHandler* deletedEntryHandler)
{
    if (!m_MemoryFileSystem || deletedEntryHandler != m_MemoryHandler)
        return;
    // UnmountHandler takes the mount lock exclusively and the lock is not recursive, so this must
    // not be called with the lock held.
    if (m_MemoryFileSystem->IsEmpty())
        UnmountHandler(m_MemoryHandler);
}

// ---------------------------------------------------------------------------------
// Path questions

std::string FileSystem::ToAbsolute(const char* path)
{
    {
        // The inner scope releases the lock before the local handler does its work, which needs no
        // table.
        std::shared_lock<std::shared_mutex> lock(m_MountLock);
        for (size_t i = 0; i < m_Mounted.size(); ++i)
        {
            // A null path accepted as absolute by a handler becomes an empty string, since
            // std::string cannot be built from null.
            if (m_Mounted[i]->IsAbsoluteFilePath(path))
                return path ? path : "";
        }
    }
    return m_LocalFileSystem->ToAbsolute(path);
}

bool FileSystem::IsAbsoluteFilePath(const char* path)
{
    {
        std::shared_lock<std::shared_mutex> lock(m_MountLock);
        for (size_t i = 0; i < m_Mounted.size(); ++i)
        {
            if (m_Mounted[i]->IsAbsoluteFilePath(path))
                return true;
        }
    }
    return m_LocalFileSystem->IsAbsoluteFilePath(path);
}

bool FileSystem::CreatePath(const char* path)
{
    if (!path || !*path)
        return false;
    // Shortcut for an absolute path: if the folder can be created directly, the walk over its
    // parents is skipped. Failure is not final, as a parent may be missing or the folder may
    // already exist.
    if (IsAbsoluteFilePath(path))
    {
        FileSystemEntry whole(path);
        if (whole.CreateAsDir())
            return true;
    }
    std::vector<std::string> components = FindSeparatedPathComponents(path, strlen(path), '/');
    // Only a root "/" is put back: a relative path stays relative, and a handler's
    // prefix such as "mem:" is the first component already.
    if (path[0] == '/')
        components.insert(components.begin(), "/");

    std::string partial;
    FileSystemEntry step;
    // Creates one level per round, parents first. "/a/b" gives "/", "/a" and "/a/b"; the test on
    // the last character prevents "//a". "mem:/x" gives "mem:" and then "mem:/x". Results are
    // ignored because upper levels usually exist already.
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (!partial.empty() && partial.back() != '/')
            partial += '/';
        partial += components[i];
        if (step.Set(partial.c_str()))
            step.CreateAsDir();
    }
    // Creating an existing folder fails, so only the outcome tells success.
    FileSystemEntry whole(path);
    return whole.FolderExists();
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::MoveToTrash(const char* path)
{
    FileSystemEntry entry(path);
    return entry.MoveToTrash();
}

namespace
{
// The folder entry a handler enumerates, as the caller wrote its path (no
// separator change); false (logged) for a path too long to hold.
bool PrepareFolderEntry(FileSystemHandler* handler, const char* path, FileEntryData& entry)
{
    // A null path counts as length 0 and skips the copy, leaving the path the new entry came with.
    // A length of exactly kFileEntryMaxPathLength is accepted, so m_Path needs room for one more
    // byte, the terminator that length + 1 copies.
    size_t length = path ? strlen(path) : 0;
    if (length > kFileEntryMaxPathLength)
        return entry.AssignPath(path);  // logs the refusal and answers false
    if (path)
        memcpy(entry.m_Path, path, length + 1);
    handler->InitializeFileEntry(entry);
    return true;
}
}  // namespace

bool FileSystem::Enumerate(const char* path, FileEntryList& list, bool recursive, FileEnumerationFlag flags)
{
    FileSystemHandler* handler = GetHandlerForPath(path);
    FileEntryData entry;
    if (!PrepareFolderEntry(handler, path, entry))
        return false;
    // Starts as null for each call and is handed to the handler for its own use; nothing is read
    // back from it here.
    void* state = nullptr;
    return handler->Enumerate(entry.m_Path, list, recursive, state, flags);
}

bool FileSystem::FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags)
{
    FileSystemHandler* handler = GetHandlerForPath(path);
    FileEntryData entry;
    // The handler is asked only if the entry could be prepared; a path that is too long answers
    // false and leaves found untouched.
    return PrepareFolderEntry(handler, path, entry) && handler->FindFirst(entry.m_Path, found, flags);
}

// ---------------------------------------------------------------------------------
// Forwarded to the local handler

std::string FileSystem::CurrentDirectory() { return m_LocalFileSystem->CurrentDirectory(); }
std::string FileSystem::SetCurrentDirectory(const char* path) { return m_LocalFileSystem->SetCurrentDirectory(path); }
void FileSystem::SetApplicationPath(const char* path) { m_LocalFileSystem->SetApplicationPath(path); }
std::string FileSystem::GetApplicationPath() { return m_LocalFileSystem->GetApplicationPath(); }
std::string FileSystem::GetApplicationFolder() { return m_LocalFileSystem->GetApplicationFolder(); }
std::string FileSystem::GetApplicationContentsPath() { return m_LocalFileSystem->GetApplicationContentsPath(); }
std::string FileSystem::GetApplicationManagedPath() { return m_LocalFileSystem->GetApplicationManagedPath(); }
std::string FileSystem::GetUserAppDataFolder() { return m_LocalFileSystem->GetUserAppDataFolder(); }
std::string FileSystem::GetUserAppCacheFolder() { return m_LocalFileSystem->GetUserAppCacheFolder(); }
std::string FileSystem::GetUserConfigFolder() { return m_LocalFileSystem->GetUserConfigFolder(); }
std::string FileSystem::LastErrorMessage() { return m_LocalFileSystem->LastErrorMessage(); }
uint32_t FileSystem::LastError() { return m_LocalFileSystem->LastError(); }

// ---------------------------------------------------------------------------------
// FileSystemEnumerator

void FileSystemEnumerator::Mount(const char* path, FileSystemHandler* handler)
{
    MountPoint point;
    point.path = path ? path : "";
    point.handler = handler;
    // The null default is resolved at mount time; before the file system exists the handler simply
    // stays null.
    if (!point.handler && FileSystemIsMounted())
        point.handler = GetFileSystem().LocalFileSystem();
    m_MountPoints.push_back(point);
}

void FileSystemEnumerator::Clear()
{
    m_MountPoints.clear();
}

// Visits the mount points in the order they were added. The result is true even if a folder could
// not be listed, because EnumerateDirectory skips such a folder silently.
bool FileSystemEnumerator::Enumerate(Callback callback, void* userData, FileEnumerationFlag flags)
{
    for (size_t i = 0; i < m_MountPoints.size(); ++i)
        EnumerateDirectory(m_MountPoints[i].path.c_str(), callback, userData, flags);
    return true;
}

// Works in two passes. For a folder with a/, b.txt and c/, the callback sees all three first, then
// the contents of a, then those of c.
void FileSystemEnumerator::EnumerateDirectory(const char* path, Callback callback, void* userData, FileEnumerationFlag flags)
{
    FileEntryList items(kMemDynamicArray);
    if (!GetFileSystem().Enumerate(path, items, false, flags))
        return;
    // Remembers the callback's answers between the passes, so that it runs once per item.
    dynamic_array<bool> descend(kMemTempAlloc);
    descend.resize_initialized(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i)
        descend[i] = callback(items[i], userData) && items[i].isDirectory;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // The path passed down points into items, which therefore has to outlive the recursive
        // call.
        if (descend[i])
            EnumerateDirectory(items[i].path, callback, userData, flags);
    }
}
