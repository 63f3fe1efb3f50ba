/*
 * Forwards file operations to the handler named in the accessor's own entry record, which goes
 * along with each call and carries the open state. Both Open overloads and AdoptOpenState bind
 * that record, first closing what an earlier binding may have left open. While the record has no
 * handler, reads, writes and seeks answer false, and position and size answer 0.
 */
#include "Runtime/Files/FileAccessor.h"

#include "Runtime/Files/FileSystemHandler.h"

FileAccessor::~FileAccessor()
{
    // Always hands the record to Close once more: handlers treat a record without open
    // state as closed, and a record whose open state was never closed gets closed.
    if (m_Opened && m_Entry.m_AccessorHandler)
        m_Entry.m_AccessorHandler->Close(m_Entry);
    m_Entry.Release();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FilePermission permission, FileAutoBehavior behavior)
{
    // Must come before the record is overwritten: afterwards the earlier file's open state could
    // no longer be reached through this accessor.
    if (m_Opened && m_Entry.m_AccessorHandler)
        m_Entry.m_AccessorHandler->Close(m_Entry);
    m_Entry = entry;
    // Set before the handler is tried, so m_Opened tells that an Open was attempted, not that it
    // succeeded.
    m_Opened = true;
    if (!m_Entry.m_AccessorHandler)
        return false;
    return m_Entry.m_AccessorHandler->Open(m_Entry, permission, behavior);
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileAutoBehavior behavior)
{
    FileSystemEntry entry(path);
    return Open(entry, permission, behavior);
}

bool FileAccessor::Close()
{
    // Close leaves m_Opened set, so a second Close reaches the handler again instead of ending
    // here.
    if (!m_Opened)
        return true;
    if (!m_Entry.m_AccessorHandler)
        return false;
    return m_Entry.m_AccessorHandler->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t count, void* buffer, uint64_t& bytesRead)
{
    // Zeroed first, so the caller finds 0 and not an old count when the missing handler ends the
    // expression below early.
    bytesRead = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, count, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, count, buffer, bytesWritten);
}

bool FileAccessor::Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, position, count, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, position, count, buffer, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->SetLength(m_Entry, length);
}

void FileAccessor::AdoptOpenState(FileEntryData& entry)
{
    if (m_Opened && m_Entry.m_AccessorHandler)
        m_Entry.m_AccessorHandler->Close(m_Entry);
    m_Entry = entry;
    // Handler and state are set explicitly, so the takeover holds whatever the record's own
    // assignment carries over.
    m_Entry.m_AccessorHandler = entry.m_AccessorHandler;
    m_Entry.m_State = entry.m_State;
    m_Opened = true;
    // The entry hands its open file over: it must not close it a second time.
    entry.m_State = nullptr;
}
