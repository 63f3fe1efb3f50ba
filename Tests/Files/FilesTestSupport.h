// Helpers of the file-system tests: a started file system, scratch folders that are
// removed again, environment overrides, raw file helpers that bypass the code under
// test, and a small in-memory handler that records what it is asked.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystemHandler.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

// Starts the process-wide file system once (idempotent).
void StartFileSystemForTests();

// A fresh folder below TMPDIR (else /tmp), removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Raw POSIX helpers (they do not go through the file system).
bool WriteRawFile(const std::string& path, const std::string& bytes);
std::string ReadRawFile(const std::string& path);
bool RawExists(const std::string& path);
bool RawIsDirectory(const std::string& path);
bool RawMakeFolder(const std::string& path);
// The folder and every missing parent.
bool RawMakeFolderChain(const std::string& path);
void RawRemoveTree(const std::string& path);

// Files and folders in a map, claimed under a prefix ("fake:/" by default). It records
// the size of every read and write, and can be told to fail or shorten writes.
class FakeFileSystemHandler : public FileSystemHandler
{
public:
    explicit FakeFileSystemHandler(const std::string& prefix = "fake:/");
    ~FakeFileSystemHandler() override;

    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::vector<uint64_t> readSizes;
    std::vector<uint64_t> writeSizes;
    std::vector<std::string> deleted;
    // Writes stop after this many bytes in all (short write, still true).
    uint64_t writeLimit = UINT64_MAX;
    // Writes to a path equal to this fail.
    std::string failWritesTo;
    bool failCloses = false;
    int openCalls = 0;

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    uint64_t Size(FileEntryData& entry) override;

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override { return path; }
    bool IsAbsoluteFilePath(const char* path) override { return CanHandle(path); }
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() const override { return "Fake"; }
    bool IsDir(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    // Renames the item and everything below it.
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) override;
    bool Exists(FileEntryData& entry) override;

private:
    struct OpenFile
    {
        std::string path;
        uint64_t position;
    };
    std::string m_Prefix;
};
