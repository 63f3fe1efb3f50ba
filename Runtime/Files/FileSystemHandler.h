// The handler interface of the file system. A handler answers for the paths it claims
// (CanHandle): path questions go to FileSystemHandler, byte access to
// FileAccessorHandler, so an entry can route the two to different objects (a handler's
// InitializeFileEntry or Open sets both pointers of the entry).
//
// Every operation takes the entry record it works on; failures answer false, zero or
// an empty string and leave the cause, when known, in the entry's m_Error.
//
// Handlers guard their own shared state. The mount table may ask CanHandle and
// IsAbsoluteFilePath from several threads at once while it holds its reader lock, so
// those two must not mount or unmount handlers.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Files/FileSystemEntry.h"

// Content operations alone.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() {}

    virtual bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) = 0;
    // Reads at a position.
    virtual bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) = 0;
    // Reads at the current position.
    virtual bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) = 0;
    // Writes at the current position.
    virtual bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length);
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether this handler owns the path. Sees the path as the caller gave it, before
    // separators are converted.
    virtual bool CanHandle(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsoluteFilePath(const char* path) = 0;
    // Sets the entry's handler and accessor handler.
    virtual void InitializeFileEntry(FileEntryData& entry) = 0;
    virtual void DestroyFileEntry(FileEntryData& entry) = 0;
    // "Local", "Chain", "Memory", "Archive", "ArchiveRedirect".
    virtual const char* Name() const = 0;
    virtual bool Parent(FileEntryData& entry, std::string& parentPath);
    // Points into the entry's path; null in the base.
    virtual const char* Filename(FileEntryData& entry);
    virtual bool IsDir(FileEntryData& entry) = 0;
    virtual bool IsHidden(FileEntryData& entry);
    virtual bool IsSymLink(FileEntryData& entry);
    virtual DateTime LastModified(FileEntryData& entry);
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool HasFastHash(FileEntryData& entry, Hash128& hash);
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags);
    virtual bool CreateAsFile(FileEntryData& entry);
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Base: a recursive Delete, answering its result.
    virtual bool MoveToTrash(FileEntryData& entry);
    virtual bool Target(FileEntryData& entry, FileSystemEntry& target);
    virtual bool Lock(FileEntryData& entry, FileLockMode mode);
    // Called only with two entries of this handler.
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    // Called only with two entries of this handler.
    virtual bool AtomicMove(FileEntryData& from, FileEntryData& to);
    virtual VezodGUID GetAssetGUID(FileEntryData& entry);
    virtual bool MakeLocal(FileEntryData& entry, bool flag);
    // Appends the folder's items to the list; state is opaque to the caller and starts
    // null.
    virtual bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) = 0;
    // The first item Enumerate would list (not recursive); false when there is none.
    // Base: a whole Enumerate.
    virtual bool FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags);
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(FileEntryData& entry) = 0;
};
