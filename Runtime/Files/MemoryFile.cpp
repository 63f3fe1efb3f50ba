/*
 * Serves file reads and writes from reference-counted memory instead of a disk. Each MemoryFile
 * holds one reference to its data until Close, and has its own position and permission, so several
 * files can share the same bytes. Calls without a position pass the current one to the positioned
 * calls, which move it past the bytes handled. CreateFileSystemEntry wraps a caller's buffer in
 * such a file and hands it out through an entry.
 */
#include "Runtime/Files/MemoryFile.h"

#include "Runtime/Files/MemoryFileData.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission)
    : m_Data(data)
    , m_Permission(permission)
    , m_Label(label)
    , m_Position(0)
{
    // New data starts with one reference, so only shared data needs AddRef.
    if (m_Data)
        m_Data->AddRef();
    else
        m_Data = VEZOD_NEW(MultiBlocksMemoryFileData, label)(label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    // Clearing the pointer makes a second Close, such as the destructor's, do nothing.
    if (m_Data)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (!m_Data || m_Permission == kFilePermissionWrite || m_Permission == kFilePermissionAppend)
        return false;
    // Reading at or past the end succeeds with zero bytes and leaves the position alone.
    if (position >= m_Data->Size())
        return true;
    bytesRead = m_Data->Read(position, count, buffer);
    m_Position = position + bytesRead;
    return true;
}

bool MemoryFile::Read(uint64_t count, void* buffer, uint64_t& bytesRead)
{
    return Read(m_Position, count, buffer, bytesRead);
}

bool MemoryFile::Write(uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    if (!m_Data || m_Permission == kFilePermissionRead)
        return false;
    bytesWritten = m_Data->Write(position, count, buffer);
    m_Position = position + bytesWritten;
    return true;
}

bool MemoryFile::Write(uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    return Write(m_Position, count, buffer, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    int64_t size = (int64_t)Size();
    int64_t target = 0;
    bool overflow = false;
    // Memory and archive files count an offset from the end backwards.
    if (origin == kFileOriginEnd)
        overflow = __builtin_sub_overflow(size, offset, &target);
    else if (origin == kFileOriginCurrent)
        overflow = __builtin_add_overflow((int64_t)m_Position, offset, &target);
    else
        target = offset;
    // With a size of 100, an offset of 10 from the end gives 90, while -10 gives 110 and is
    // refused. The end itself is allowed.
    if (overflow || target < 0 || target > size)
        return false;
    m_Position = (uint64_t)target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (!m_Data || m_Permission == kFilePermissionRead)
        return false;
    return m_Data->SetLength(length);
}

uint64_t MemoryFile::Size()
{
    return m_Data ? m_Data->Size() : 0;
}

FileSystemEntry MemoryFile::CreateFileSystemEntry(MemLabelId label, FilePermission permission, void* bytes, uint64_t size, bool owns)
{
    SingleBlockMemoryFileData* data = VEZOD_NEW(SingleBlockMemoryFileData, label)(label, bytes, size, owns);
    MemoryFile* file = VEZOD_NEW(MemoryFile, label)(label, data, permission);
    data->Release();  // the file holds the only reference now
    IFileAdapter* adapter = VEZOD_NEW(IFileAdapter, label)(file, label, true);

    FileSystemEntry entry;
    entry.m_AccessorHandler = adapter;
    return entry;
}
