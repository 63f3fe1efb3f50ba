// An open memory file: a position over shared MemoryFileData. The memory handler makes
// one per open entry; CreateFileSystemEntry makes one on its own, over a caller's
// bytes, as the open file behind an entry that belongs to no handler.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/IFile.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Takes a reference to the data; without data, makes empty multi-block data of the
    // default block size under the label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    // Drops the data reference; true.
    bool Close() override;
    // Fails without data or for a file opened for writing or appending. A position at
    // or past the size reads nothing and succeeds.
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t count, void* buffer, uint64_t& bytesRead) override;
    // Fails without data or for a file opened for reading; true also when storage let
    // fewer bytes than asked be written.
    bool Write(uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    bool Write(uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    // From the end the target is the size minus the offset (Seek(10, end) on 100 bytes
    // goes to 90). A target outside [0, size] fails without moving.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool Flush() override { return true; }

    MemoryFileData* GetData() const { return m_Data; }
    FilePermission GetPermission() const { return m_Permission; }

    // An entry with an empty path and no handler whose accessor handler is an adapter
    // owning a MemoryFile over the bytes (single-block data: borrowed unless owns). A
    // FileAccessor opened on it reads and writes those bytes; its path operations all
    // answer false. Everything is made under the label.
    static FileSystemEntry CreateFileSystemEntry(MemLabelId label, FilePermission permission, void* bytes, uint64_t size, bool owns);

private:
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    MemoryFileData* m_Data;
    FilePermission m_Permission;
    MemLabelId m_Label;
    uint64_t m_Position;
};
