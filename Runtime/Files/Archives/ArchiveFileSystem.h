// A read-only file-system handler whose files are the nodes of mounted archive
// containers. A path is its business when its root text occurs in it; the part after
// the root names a node, under the key mount prefix + node path. Archives are mounted
// by path (opened and owned here), by an open reader (the caller's), or from bytes in
// memory (wrapped in a memory file "memarchive%u", owned here).
//
// When two archives hold the same key the later mount wins; unmounting either one
// leaves the key to the other. One mutex guards the tables and lookups; reads of an
// open node go straight to its reader, which serves many threads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archives/ArchiveStorageHeader.h"
#include "Runtime/Files/FileSystemHandler.h"

class ArchiveStorageReader;
class MemoryFileSystem;

class ArchiveFileSystem : public FileSystemHandler
{
public:
    struct ArchiveItem
    {
        ArchiveStorageReader* storage;
        const ArchiveStorageHeader::Node* node;
    };

    // The root text; one trailing "/" is dropped.
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    bool MountArchive(const char* path, const char* prefix);
    bool MountArchive(ArchiveStorageReader* reader);
    bool MountArchiveFromMemory(void* data, uint64_t size, bool owns);
    bool UnmountArchive(const char* path);
    bool UnmountArchive(ArchiveStorageReader* reader);
    bool UnmountArchiveFromMemory(void* data);
    bool HasMountedArchives();

    // The item the path names, if any.
    bool FindItemByPath(const char* path, ArchiveItem& item);
    // The part of the path after the first occurrence of the root (the whole path when
    // the root does not occur), without one leading "/".
    std::string GetLocalPath(const char* path) const;
    const std::string& GetRoot() const { return m_Root; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData&) override {}
    const char* Name() const override { return "Archive"; }
    bool Parent(FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(FileEntryData& entry) override { return entry.m_Path; }
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    DateTime LastModified(FileEntryData&) override { return DateTime(); }
    bool IsLocked(FileEntryData&) override { return false; }
    bool HasFastHash(FileEntryData&, Hash128&) override { return false; }
    bool SetFlags(FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileEntryData&) override { return false; }
    bool CreateAsDir(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool MoveToTrash(FileEntryData&) override { return false; }
    bool Target(FileEntryData&, FileSystemEntry&) override { return false; }
    bool Lock(FileEntryData&, FileLockMode) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    VezodGUID GetAssetGUID(FileEntryData&) override { return VezodGUID(); }
    bool MakeLocal(FileEntryData&, bool) override { return false; }
    // Lists the items below the path (keys that begin with the local path and "/"),
    // or every item for the root.
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    typedef google::dense_hash_map<std::string, ArchiveStorageReader*> ArchivesByPath;
    typedef std::map<const void*, std::pair<uint32_t, ArchiveStorageReader*>> MemoryArchives;
    typedef std::map<std::string, ArchiveItem> Items;

    // Both expect the mutex to be held.
    void AddStorage(ArchiveStorageReader* reader);
    void RemoveStorage(ArchiveStorageReader* reader);
    void AddItemsOf(ArchiveStorageReader* reader);
    static std::string KeyOf(const ArchiveStorageReader* reader, const ArchiveStorageHeader::Node& node);
    static std::string MemoryArchiveName(uint32_t number);

    std::string m_Root;
    dynamic_array<ArchiveStorageReader*> m_Storages;
    ArchivesByPath m_ArchivesByPath;
    MemoryArchives m_MemoryArchives;
    Mutex m_Mutex;
    Items m_Items;
    MemoryFileSystem* m_MemoryFileSystem;
    uint32_t m_MemoryArchiveCounter;
};
