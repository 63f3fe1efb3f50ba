// The local handler: the machine's own files.
//
// LocalFileSystemHandler is the abstract base of local handlers. It accepts every path
// (it is the mount table's fallback), owns the process's current directory and
// application path, and adds the application and user folder queries.
// LocalFileSystemPosix implements it on file descriptors and the POSIX file calls;
// LocalFileSystemLinux, the handler FileSystem::Start creates, replaces what Linux
// does better or differently: real advisory locks, an atomic move that falls back to
// copying across devices, symbolic-link resolution, touch, the XDG trash and the
// bundle-layout application folders.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Files/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    bool CanHandle(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() const override { return "Local"; }
    bool MakeLocal(FileEntryData& entry, bool flag) override;

    // A path longer than the text holds is refused with a logged error (false).
    bool SetApplicationPath(const char* path);
    std::string CurrentDirectory();
    // Answers the previous current directory; a path that is too long is refused with
    // a logged error and the current directory stays.
    std::string SetCurrentDirectory(const char* path);
    // Empties the current directory (also after the file system is gone).
    static void ClearCurrentDirectory() { s_CurrentDirectory[0] = '\0'; }

    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationFolder() = 0;
    virtual std::string GetApplicationManagedPath();
    virtual std::string GetApplicationContentsPath();
    virtual std::string GetUserAppCacheFolder();
    virtual std::string GetUserAppDataFolder();
    virtual std::string GetUserConfigFolder();
    virtual std::string LastErrorMessage();
    virtual uint32_t LastError();

protected:
    // The process-wide texts, set on the main thread during start-up and cleanup.
    static char s_CurrentDirectory[kFileEntryPathBufferSize];
    static char s_ApplicationPath[kFileEntryPathBufferSize];
};

// The system error number as a FileSystemError.
FileSystemError ConvertErrnoToFileSystemError(int error);

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    std::string ToAbsolute(const char* path) override;
    // A record that still holds an open file (a lock taken through the entry) closes
    // it here, so the descriptor and its lock do not outlive the record.
    void DestroyFileEntry(FileEntryData& entry) override;
    bool Parent(FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(FileEntryData& entry) override;
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Target(FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) override;
    // Stops reading the folder at the first item kept: no look at the others.
    bool FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags) override;
    bool Exists(FileEntryData& entry) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationFolder() override;
    std::string GetApplicationManagedPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetUserAppCacheFolder() override;
    std::string GetUserAppDataFolder() override;
    std::string GetUserConfigFolder() override;

    // HOME when set, else the home folder of the user's password entry, else empty;
    // the first non-empty answer is kept.
    std::string GetHomeDirectoryPath();

    // The open descriptor of an entry, -1 when it has none.
    static int GetDescriptor(const FileEntryData& entry);

protected:
    static void SetDescriptor(FileEntryData& entry, int descriptor);

private:
    std::string m_HomeDirectory;
};

class LocalFileSystemLinux : public LocalFileSystemPosix
{
public:
    // Linux has no per-file hidden flag: never hidden.
    bool IsHidden(FileEntryData& entry) override;
    // The hidden bit cannot be set or cleared: a mask holding it answers false; other
    // bits change nothing and answer true.
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    // Creates a new file in the existing parent folder; an existing file or a name of
    // 255 UTF-16 units or more fails.
    bool CreateAsFile(FileEntryData& entry) override;
    // Moves the item into the user's trash ($XDG_DATA_HOME/Trash) with its
    // .trashinfo record; false when that fails.
    bool MoveToTrash(FileEntryData& entry) override;
    // The path with every symbolic link resolved (a missing tail stays as written).
    bool Target(FileEntryData& entry, FileSystemEntry& target) override;
    // flock locks on the entry's own open file description: two opens in one process
    // conflict, and closing some other descriptor of the file keeps the lock.
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    // Copies the source (symbolic links resolved; folders recursively).
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    // Renames over an existing destination; across devices copies into a temporary
    // name beside the destination, renames that over it and removes the source.
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool Touch(FileEntryData& entry) override;

    // The bundle path from /proc/self/exe unless an application path was set.
    std::string GetApplicationPath() override;
    std::string GetApplicationFolder() override;
    std::string GetApplicationContentsPath() override;
    std::string GetApplicationManagedPath() override;
    // $XDG_CACHE_HOME (else ~/.cache) / the player's cache folder.
    std::string GetUserAppCacheFolder() override;
    // $XDG_DATA_HOME (else ~/.local/share) / "Vezod".
    std::string GetUserAppDataFolder() override;
    std::string LastErrorMessage() override;

    // Tests: make AtomicMove treat every rename as crossing devices.
    static void SetForceCopyingMoveForTests(bool force);
};

// Raises the soft limit of open files to 10,240 (at most the hard limit); never
// lowers the hard limit. Prints "setrlimit() failed with errno=%d\n" on failure.
void SetupFileLimits();
