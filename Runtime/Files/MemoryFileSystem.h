// The handler of files that live only in memory ("mem:/" for the file system's own
// instance). Paths map to keys: the text after the root, leading "/" skipped, one
// trailing "/" dropped and ASCII capitals made small, so mem:/Foo/Bar/ and foo/bar name
// the same node. Folders are not containers: every node stands in the tree under its
// full key, and the items of folder F are the nodes whose keys begin with F's key and
// "/". The root's key is the empty string; its node exists from construction on.
//
// One recursive mutex guards the tree and every node and is held across each handler
// operation; a data object's own mutex is always taken after it, never before.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/DateTime.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

class MemoryFileData;
class MemoryFile;

class MemoryFileSystem : public FileSystemHandler
{
public:
    // What a node records about the MemoryFiles open over its data.
    enum OpenState
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kNotOpen = 8,
    };

    struct Node
    {
        // One reference held; null for a folder.
        MemoryFileData* data;
        // Zero when the node is made and never changed.
        DateTime modified;
        OpenState openState;
    };

    // The root text; one trailing "/" is dropped ("mem:/" becomes "mem:").
    explicit MemoryFileSystem(const char* root);
    // Drops every node's data reference and frees the nodes.
    ~MemoryFileSystem() override;

    // Nothing but the root node remains.
    bool IsEmpty();

    // Gives the node at the path (made when missing) new single-block data over the
    // bytes: with owns the data takes them over and frees them under kMemFile, else they
    // stay the caller's and the file cannot grow beyond them. Open MemoryFiles of the
    // old data keep reading the old bytes.
    bool CreateFileFromData(const char* path, void* bytes, uint64_t size, bool owns);
    // Keeps the data's own mutex held until UnlockFileData; the pointer covers the whole
    // file (null for an empty one). False for folders and missing paths.
    bool LockFileData(const char* path, uint8_t*& data, uint64_t& size);
    bool UnlockFileData(const char* path, uint8_t* data);

    // The key rule of the header comment.
    void GetRelativeCaseInsensitivePath(const char* path, std::string& key) const;
    const std::string& GetRoot() const { return m_Root; }

    // Handler slots.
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

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() const override { return "Memory"; }
    bool Parent(FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(FileEntryData& entry) override;
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData&) override { return false; }
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    typedef std::map<std::string, Node*> Tree;

    // Data held by LockFileData, with a reference of its own until UnlockFileData.
    struct LockedData
    {
        std::string key;
        uint8_t* pointer;
        MemoryFileData* data;
    };

    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Both expect the mutex to be held. FindNodeOrCreate makes a folder, or a file with
    // empty multi-block data, when the key is missing.
    Node* FindNode(const std::string& key);
    Node* FindNodeOrCreate(const std::string& key, bool folder);
    Node* FindNodeForPath(const char* path);
    static void FreeNode(Node* node);
    static MemoryFile* OpenFileOf(FileEntryData& entry);

    Tree m_Tree;
    Mutex m_Mutex;
    std::string m_Root;
    // Guards m_Locked alone, so an unlock never waits for the tree's mutex.
    Mutex m_LockedMutex;
    dynamic_array<LockedData> m_Locked;
};
