/*
 * Passes the reads, writes and seeks of a FileEntryData on to an IFile. Open puts the file into
 * the entry's m_State and the transfers and seeks take it from there, so without that state they
 * answer false or 0; Size alone falls back on m_File. Close ends the adapter's own life, so
 * nothing may use the adapter after it.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/IFile.h"

IFileAdapter::IFileAdapter(IFile* file, MemLabelId label, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

IFile* IFileAdapter::OpenFile(FileEntryData& entry) const
{
    // The cast is sound only because Open stores exactly an IFile* in the untyped m_State; a
    // pointer to a derived class put there could carry another address.
    return static_cast<IFile*>(entry.m_State);
}

bool IFileAdapter::Open(FileEntryData& entry, FilePermission, FileAutoBehavior)
{
    entry.m_State = m_File;
    entry.m_AccessorHandler = this;
    return true;
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    IFile* file = OpenFile(entry);
    // Cleared first, since an entry without a file returns before anything else sets the count.
    bytesRead = 0;
    return file && file->Read(position, count, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    IFile* file = OpenFile(entry);
    bytesRead = 0;
    return file && file->Read(count, buffer, bytesRead);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    IFile* file = OpenFile(entry);
    bytesWritten = 0;
    return file && file->Write(position, count, buffer, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    IFile* file = OpenFile(entry);
    bytesWritten = 0;
    return file && file->Write(count, buffer, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool closed = true;
    // Goes by m_File, not by the entry's state, so an owned file is released even if Open never
    // ran.
    if (m_OwnsFile && m_File)
    {
        closed = m_File->Close();
        VEZOD_DELETE(m_File, m_Label);
    }
    entry.m_State = nullptr;
    entry.m_AccessorHandler = nullptr;
    // The adapter served this one opening; the entry no longer refers to it.
    IFileAdapter* self = this;
    // Copied out because m_Label is part of the object that the next line destroys.
    MemLabelId label = m_Label;
    VEZOD_DELETE(self, label);
    return closed;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = OpenFile(entry);
    return file && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntryData& entry)
{
    IFile* file = OpenFile(entry);
    return file ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntryData& entry, uint64_t length)
{
    IFile* file = OpenFile(entry);
    return file && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    // Size is asked of entries that were never opened too: the adapter's own file
    // answers then.
    IFile* file = OpenFile(entry);
    if (!file)
        file = m_File;
    return file ? file->Size() : 0;
}
