// A long-lived open file with a remembered position, and free functions that each bind
// a path, do one operation through the file system and release the entry again. All of
// them work for every handler, because they go through the mount table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemEntry.h"

class File
{
public:
    // The values of FilePermission, passed through unchanged.
    typedef FilePermission Permission;
    typedef FileLockMode LockMode;
    // A bit set: kRetryOpen makes Open try five times, 0.2 seconds apart.
    enum AutoBehavior
    {
        kAutoBehaviorNone = 0,
        kRetryOpen = 2,
    };

    File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}
    ~File() { Close(); }

    bool Open(const char* path, Permission permission, uint32_t autoBehavior = kAutoBehaviorNone);
    bool Open(const std::string& path, Permission permission, uint32_t autoBehavior = kAutoBehaviorNone)
    {
        return Open(path.c_str(), permission, autoBehavior);
    }
    bool OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, uint32_t autoBehavior);
    // True when nothing is open. A failed close logs "Closing file " and the path; the
    // entry and accessor are freed either way.
    bool Close();

    // At the current position: answers the bytes read and advances by them.
    size_t Read(void* buffer, size_t count);
    // At a position: the position becomes position + bytes read.
    size_t Read(uint64_t position, void* buffer, size_t count);
    // True only when every byte was written; the position advances by what was.
    bool Write(const void* buffer, size_t count);
    bool Write(uint64_t position, const void* buffer, size_t count);

    uint64_t GetFileLength();
    bool SetFileLength(uint64_t length);
    uint64_t GetPosition() const { return m_Position; }
    // Locks through the File's own entry record (not the accessor): a lock with
    // kFileLockRelease releases it, and Close drops it with the record.
    bool Lock(LockMode mode, bool unused = false);
    bool IsValid() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    const char* GetPath() const { return m_Entry ? m_Entry->Path() : ""; }

    static void SetCurrentDirectory(const std::string& path);
    static std::string GetCurrentDirectory();
    // Empties the current directory; called at runtime cleanup.
    static void CleanupClass();

private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    void Release();

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};

bool IsDirectoryCreated(const std::string& path);
bool IsFileCreated(const std::string& path);
bool IsPathCreated(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);

// The full paths of the folder's items; false when the folder cannot be listed.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);

// The whole file; on a failed or short read the array is emptied and freed, on a
// failed open it is left untouched.
bool ReadBufferFromFile(dynamic_array<uint8_t>& buffer, const std::string& path);
bool ReadStringFromFile(std::string& text, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t count);
bool WriteBytesToFile(const void* data, uint64_t count, const std::string& path);

bool DeleteFile(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive);

// Prints "CreateDirectory '%s' failed: %s\n" with the system's message on failure.
bool CreateDirectory(const std::string& path);
bool CreateAsDirectoryIfNotExists(const char* path);
bool CreateAsFileIfNotExists(const char* path);
// The two integers are not used.
bool CreateFile(const std::string& path, int unused1 = 0, int unused2 = 0);
// Creates the folder and every missing parent.
bool CreateDirectoryRecursive(const std::string& path);

uint64_t GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags);
bool isHiddenFile(const std::string& path);
bool IsSymlink(const std::string& path);
bool IsFileOrDirectoryInUse(const std::string& path);
DateTime GetContentModificationDate(const std::string& path);
bool SetContentModificationDateToCurrentTime(const std::string& path);
std::string ResolveSymlinks(const std::string& path);

// A move that keeps a backup of an existing destination until it has succeeded.
bool MoveReplaceFile(const std::string& from, const std::string& to);
bool MoveFileOrDirectory(const std::string& from, const std::string& to);
bool IsParentDirectoryCreated(const std::string& path);

// The prefix followed by 32 random hex digits, naming no existing file. Creates nothing.
std::string GetUniqueTempPath(const std::string& prefix);
std::string GetUniqueTempPathInProject();
bool IsDirectoryWritable(const std::string& folder);
// The path below the current directory (ASCII case ignored), or empty.
std::string GetProjectRelativePath(const std::string& path);
bool ShouldIgnoreFile(const char* name, size_t length);
