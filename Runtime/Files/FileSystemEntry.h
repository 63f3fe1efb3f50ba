// Path-bound records of the file system: the per-path record every handler operation
// receives (FileEntryData), the entry with its path operations (FileSystemEntry), the
// enumeration result (FileEntryInfo) and the option and error values they share.
//
// An entry is bound to exactly one handler: binding asks the mount table which handler
// owns the path and lets that handler initialise the record. Entries usually live on
// the stack, so binding never allocates: the path sits in a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/DateTime.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/VezodGUID.h"

class FileAccessorHandler;
class FileSystemHandler;
class FileAccessor;

// Room for 1,039 path bytes and the terminator. A longer path is refused (never cut:
// a cut path names another file).
enum { kFileEntryPathBufferSize = 1040, kFileEntryMaxPathLength = kFileEntryPathBufferSize - 1 };

enum FileSystemError : uint32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    // Also set when two entries belong to different handlers.
    kFileSystemErrorCrossDevice = 10,
    kFileSystemErrorOther = 14,
};

// How Open opens.
enum FilePermission : uint32_t
{
    kFilePermissionRead = 0,
    // Creates the file or cuts it to length 0.
    kFilePermissionWrite = 1,
    // Creates the file when it is missing.
    kFilePermissionReadWrite = 2,
    // Writing starts at the end.
    kFilePermissionAppend = 3,
};

// A further open option handed to the handler unchanged; no handler acts on it.
enum FileAutoBehavior : uint32_t
{
    kFileAutoBehaviorNone = 0,
    // What the local handler passes when it opens a file to lock it.
    kFileAutoBehaviorLockOpen = 1,
};

// Seek origin. Any value other than current and end counts as the beginning.
enum FileOrigin : uint32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

enum FileLockMode : uint32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

enum FileSystemCopyMoveFlags : uint32_t
{
    kCopyMoveNone = 0,
    // Delete the destination (recursively) before copying.
    kCopyMoveDeleteDestination = 1,
    // Move only: keep a backup of an existing destination while moving (only when
    // kCopyMoveDeleteDestination is clear).
    kCopyMoveKeepBackup = 2,
    // A file copy whose destination already exists succeeds at once without copying.
    kCopyMoveSkipExisting = 4,
};

// Entry flags for SetFlags (mask, flags). Only the hidden bit has a meaning; the
// other bits are passed by callers (a move's backup gets mask 11, flags 3) and ignored.
enum FileEntryFlag : uint32_t
{
    kFileFlagHidden = 4,
};

// Bits that drop enumeration results; 0 keeps everything.
enum FileEnumerationFlag : uint32_t
{
    kFileEnumerateAll = 0,
    kFileEnumerateSkipHiddenFiles = 2,
    kFileEnumerateSkipHiddenFolders = 4,
    kFileEnumerateSkipVisibleFiles = 8,
    kFileEnumerateSkipVisibleFolders = 16,
    // Drops every item whose last path component begins with ".".
    kFileEnumerateSkipDotNames = 32,
};
inline FileEnumerationFlag operator|(FileEnumerationFlag a, FileEnumerationFlag b)
{
    return FileEnumerationFlag(uint32_t(a) | uint32_t(b));
}

// One enumeration result.
struct FileEntryInfo
{
    // Full path of the item as the handler forms it, terminated.
    char path[kFileEntryPathBufferSize];
    // Zero when the handler has no time.
    DateTime modified;
    bool isDirectory;
    bool isSymLink;
    // The name begins with "." (local handler); false elsewhere.
    bool isHidden;
};

typedef dynamic_array<FileEntryInfo, 4> FileEntryList;

// Whether the enumeration flags drop an item of this kind.
bool IsDroppedByEnumerationFlags(const FileEntryInfo& info, FileEnumerationFlag flags);

// The per-path record every handler operation receives. Handlers read and write the
// fields directly.
//
// Copying copies path and both handler pointers, clears state and error, and lets the
// handler's InitializeFileEntry bind the copy: open state is never shared by copying.
// Destroying calls the handler's DestroyFileEntry when a handler is set.
struct FileEntryData
{
    // The bound path, always terminated.
    char m_Path[kFileEntryPathBufferSize];
    // Answers path operations; null for an entry bound to nothing.
    FileSystemHandler* m_Handler;
    // Answers content operations and Size; normally the handler itself.
    FileAccessorHandler* m_AccessorHandler;
    // The handler's per-entry state while the entry is open.
    void* m_State;
    // Last failure set by the handler or by the move operations.
    FileSystemError m_Error;

    FileEntryData();
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Drops the binding without calling the handler (used before rebinding).
    void ResetWithoutRelease();
    // Calls DestroyFileEntry on the bound handler, then resets.
    void Release();
    // Copies a path into the buffer and turns "\" into "/". A path longer than the
    // buffer holds leaves the record empty, logs an error and answers false.
    bool AssignPath(const char* path);
    // Binds the path to the given handler (null: no handler).
    bool BindToHandler(const char* path, FileSystemHandler* handler);
};

// A FileEntryData with the path-bound operations. Each answers false, zero or null
// when the entry has no handler, unless stated.
class FileSystemEntry : public FileEntryData
{
public:
    FileSystemEntry() {}
    // Binds the path through the mount table.
    explicit FileSystemEntry(const char* path);
    // Binds the path to the given handler without asking the mount table.
    FileSystemEntry(const char* path, FileSystemHandler* handler);
    explicit FileSystemEntry(const FileEntryData& data) : FileEntryData(data) {}
    FileSystemEntry(const FileSystemEntry& other) : FileEntryData(other) {}
    FileSystemEntry& operator=(const FileSystemEntry& other)
    {
        FileEntryData::operator=(other);
        return *this;
    }
    FileSystemEntry& operator=(const FileEntryData& other)
    {
        FileEntryData::operator=(other);
        return *this;
    }

    // Rebinds to another path; the previous binding is dropped without its handler.
    // False when the path was refused (too long).
    bool Set(const char* path);

    const char* Path() const { return m_Path; }
    // The text after the last "/", else after the last "\", else the whole path.
    const char* Filename() const;
    FileSystemError GetError() const { return m_Error; }
    FileSystemHandler* Handler() const { return m_Handler; }

    bool Exists();
    bool IsDir();
    bool isHidden();
    bool IsSymLink();
    DateTime LastModified();
    bool Touch();
    bool SetFlags(uint32_t mask, uint32_t flags);
    bool CreateAsFile();
    bool CreateAsDir();
    bool MoveToTrash();
    bool IsLocked();
    bool Target(FileSystemEntry& target);
    VezodGUID GetAssetGUID();
    bool MakeLocal(bool flag);

    // The accessor handler's Size; 0 without one.
    uint64_t Size();
    // IsDir and Exists.
    bool FolderExists();
    // Binds the output to the parent path the handler gives.
    bool Parent(FileSystemEntry& parent);
    // Whether the local handler reports the path as existing, whatever handler the
    // entry is bound to.
    bool IsLocal();
    // Clears the hash; false when the path exists locally; else the handler's answer.
    bool HasFastHash(Hash128& hash);
    // The handler's Lock; on success a given accessor is rebound to this entry and
    // takes over the open state the lock made, so it reads and writes the locked file.
    bool Lock(FileLockMode mode, FileAccessor* accessor);
    // The handler's Delete, then the memory-handler release rule.
    bool Delete(bool recursive);
    // Same handler and accessor handler: the handler's AtomicMove; otherwise this
    // entry's error becomes cross-device and the answer is false.
    bool AtomicMove(FileSystemEntry& destination);

    bool CopyTo(FileSystemEntry& destination, uint32_t flags);
    bool Move(FileSystemEntry& destination, uint32_t flags);
    bool MoveByCopying(FileSystemEntry& destination, uint32_t flags);
};

// Copies a file's bytes through accessors, in chunks from the temporary allocator;
// for handlers that have no copy of their own. A read that ends before the size
// the source reported fails the copy.
bool StreamCopyFile(FileSystemEntry& from, FileSystemEntry& to);
