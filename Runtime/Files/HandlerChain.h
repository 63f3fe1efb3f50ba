// A handler that stands for an ordered list of other handlers and answers each path
// operation by asking them in turn, the one added last first, so several handlers can
// be mounted as one. It binds entries to itself and has no contents of its own: an
// Open that a member accepts rebinds the entry to that member, so the reads and writes
// that follow go there. The chain does not own its members.
#pragma once

#include <vector>

#include "Runtime/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    typedef std::vector<FileSystemHandler*> HandlerList;

    void PushHandler(FileSystemHandler* handler);
    HandlerChain& Then(FileSystemHandler* handler);
    // Empties the list, then appends the handler.
    HandlerChain& First(FileSystemHandler* handler);
    // Removes every occurrence.
    void PopHandler(FileSystemHandler* handler);
    void ClearHandlers() { m_Links.clear(); }
    HandlerList& Links() { return m_Links; }

    // The entry is rebound to the member that opens it.
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    // Only entries that no member opened reach these.
    bool Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead) override;
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead) override;
    bool Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    bool CanHandle(const char* path) override;
    // The first member answer that differs from the path; else the path unchanged.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData&) override {}
    const char* Name() const override { return "Chain"; }
    bool Parent(FileEntryData& entry, std::string& parentPath) override;
    // The first non-null member answer.
    const char* Filename(FileEntryData& entry) override;
    // These four come from the first member (in turn) that has the path.
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool HasFastHash(FileEntryData& entry, Hash128& hash) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    // The chain's own recursive Delete.
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    // The first member answer that is not all zero.
    VezodGUID GetAssetGUID(FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    // Every member appends its items to the list; true when any member could list the
    // folder.
    bool Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    // The member (in turn) whose Exists answers true for the entry, or null.
    FileSystemHandler* FindOwner(FileEntryData& entry);

    HandlerList m_Links;
};
