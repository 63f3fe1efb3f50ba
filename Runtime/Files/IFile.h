// An opened file object that belongs to no handler: a memory file, one file inside an
// archive container. IFileAdapter lets one be read and written through an ordinary
// FileAccessor, so code written for file-system entries works on it unchanged.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Files/FileSystemHandler.h"

class IFile
{
public:
    virtual ~IFile() {}

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(uint64_t count, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Write(uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) = 0;
    virtual bool Write(uint64_t count, const void* buffer, uint64_t& bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool Flush() = 0;
};

// Serves exactly one opening: created for one entry (set as the entry's accessor
// handler), bound by the entry's Open, and destroyed by the entry's Close. A file the
// adapter does not own outlives it.
class IFileAdapter : public FileAccessorHandler
{
public:
    // The adapter must have been created with VEZOD_NEW under the same label: Close
    // destroys it under that label.
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile);

    // Makes the file the entry's open state; true.
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    // An owned file is closed (its result is the answer) and destroyed; then the
    // adapter destroys itself and the entry keeps neither open state nor content
    // handler.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    IFile* GetFile() const { return m_File; }

private:
    IFile* OpenFile(FileEntryData& entry) const;

    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};
