// The process-wide file system: the mount table that gives every path to one handler.
//
// Lookup asks the mounted handlers from the most recently mounted to the first; the
// first whose CanHandle answers true owns the path; when none does, the local handler
// owns it. Bundles mount and unmount on the main thread while loading threads bind
// paths, so the table is guarded by a reader-writer lock: lookups share it and hold it
// while they ask the handlers (an unmount therefore waits for lookups in flight), and
// mounting takes it exclusively.
//
// The memory handler ("mem:/") is owned by the file system for its whole life but
// stands in the table only between MountMemoryFileSystem and the delete that empties
// it. It is the MemoryFileSystem class of Runtime/Files/MemoryFileSystem.h, created
// with its root text and asked IsEmpty() by the release rule.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/FileSystemEntry.h"

class FileSystemHandler;
class LocalFileSystemHandler;
class MemoryFileSystem;

// The memory handler's root.
#define kMemoryFileSystemMountPoint "mem:/"

class FileSystem
{
public:
    // Creates the single instance with the platform's local handler and the memory
    // handler; the mount table starts empty. Called once while the runtime initialises.
    static void Start();
    // Destroys the instance with its local and memory handlers (mounted handlers belong
    // to their owners). Called once at runtime cleanup.
    static void Shutdown();

    FileSystem(LocalFileSystemHandler* localHandler, MemoryFileSystem* memoryHandler);
    ~FileSystem();

    FileSystemHandler* GetHandlerForPath(const char* path);

    // Appends a handler; null is ignored; the same handler may stand more than once.
    void MountHandler(FileSystemHandler* handler);
    // Removes every occurrence of the handler.
    void UnmountHandler(FileSystemHandler* handler);
    // Mounts the memory handler unless it already stands in the table.
    void MountMemoryFileSystem();
    bool IsMounted(FileSystemHandler* handler);

    LocalFileSystemHandler* LocalFileSystem() { return m_LocalFileSystem; }
    MemoryFileSystem* GetMemoryFileSystem() { return m_MemoryFileSystem; }
    // The memory handler as a handler (for comparisons without its full type).
    FileSystemHandler* GetMemoryFileSystemHandler() { return m_MemoryHandler; }

    // The path unchanged when any mounted handler calls it absolute; else the local
    // handler's ToAbsolute.
    std::string ToAbsolute(const char* path);
    bool IsAbsoluteFilePath(const char* path);

    // Creates a folder and its missing parents; false when the folder does not exist
    // afterwards.
    bool CreatePath(const char* path);
    // False when the path has no handler or the handler's operation fails. Delete
    // applies the memory-handler release rule.
    bool Delete(const char* path, bool recursive);
    bool MoveToTrash(const char* path);
    // Appends the folder's items to the list through the owning handler.
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, FileEnumerationFlag flags);
    // The first item Enumerate would list, without listing the rest where the
    // handler can stop early; false when there is none.
    bool FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags);

    // Forwarded to the local handler.
    std::string CurrentDirectory();
    // Answers the previous current directory.
    std::string SetCurrentDirectory(const char* path);
    void SetApplicationPath(const char* path);
    std::string GetApplicationPath();
    std::string GetApplicationFolder();
    std::string GetApplicationContentsPath();
    std::string GetApplicationManagedPath();
    std::string GetUserAppDataFolder();
    std::string GetUserAppCacheFolder();
    std::string GetUserConfigFolder();
    std::string LastErrorMessage();
    uint32_t LastError();

    // When the entry's handler is the memory handler and that now holds nothing but its
    // root, every occurrence of it leaves the mount table.
    void ApplyMemoryReleaseRule(FileSystemHandler* deletedEntryHandler);

private:
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    LocalFileSystemHandler* m_LocalFileSystem;
    MemoryFileSystem* m_MemoryFileSystem;
    FileSystemHandler* m_MemoryHandler;
    dynamic_array<FileSystemHandler*> m_Mounted;
    std::shared_mutex m_MountLock;
};

FileSystem& GetFileSystem();
// Whether the file system exists (code that may run outside its lifetime asks).
bool FileSystemIsMounted();

// Walks folders below mount points, a folder's items all before any of its subfolders.
class FileSystemEnumerator
{
public:
    // Answers whether to descend into the item (only folders are entered).
    typedef bool (*Callback)(const FileEntryInfo& info, void* userData);

    struct MountPoint
    {
        std::string path;
        FileSystemHandler* handler;
    };

    // A null handler means the local handler.
    void Mount(const char* path, FileSystemHandler* handler = nullptr);
    void Mount(const std::string& path, FileSystemHandler* handler = nullptr) { Mount(path.c_str(), handler); }
    void Clear();
    bool Enumerate(Callback callback, void* userData, FileEnumerationFlag flags);
    void EnumerateDirectory(const char* path, Callback callback, void* userData, FileEnumerationFlag flags);

private:
    dynamic_array<MountPoint> m_MountPoints;
};
