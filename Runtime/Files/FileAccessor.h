// An open-file handle over an entry: its own copy of the entry record, opened through
// the entry's accessor handler. Once opened, the destructor always hands the record to
// the accessor handler's Close once more; handlers treat closing an entry that has no
// open state as harmless.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileSystemEntry.h"

class FileAccessor
{
public:
    FileAccessor() : m_Opened(false) {}
    virtual ~FileAccessor();

    // Rebinds the accessor's entry to a copy of the entry, records the accessor as
    // opened and answers the accessor handler's Open on that copy.
    bool Open(const FileSystemEntry& entry, FilePermission permission, FileAutoBehavior behavior);
    bool Open(const char* path, FilePermission permission, FileAutoBehavior behavior);
    // True when never opened; else the accessor handler's Close.
    bool Close();

    // At the current position.
    bool Read(uint64_t count, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t count, const void* buffer, uint64_t& bytesWritten);
    // At a position.
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten);

    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool SetLength(uint64_t length);

    bool IsOpened() const { return m_Opened; }
    FileEntryData& Entry() { return m_Entry; }
    const FileEntryData& Entry() const { return m_Entry; }

    // Takes over an entry's open state (used by FileSystemEntry::Lock): the accessor is
    // rebound to the entry, and the entry keeps no state of its own afterwards.
    void AdoptOpenState(FileEntryData& entry);

private:
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    FileEntryData m_Entry;
    bool m_Opened;
};
