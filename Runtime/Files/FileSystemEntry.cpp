#include "Runtime/Files/FileSystemEntry.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"

namespace
{
const char* LastComponentOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

void LogMoveCleanupFailure(const char* from, const char* to)
{
    ErrorString(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", from, to).c_str());
}

void LogMoveRollbackFailure(const char* from, const char* to, const char* backup)
{
    ErrorString(Format("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'", from, to, backup).c_str());
}

bool SameHandlers(const FileEntryData& a, const FileEntryData& b)
{
    return a.m_Handler != nullptr && a.m_Handler == b.m_Handler && a.m_AccessorHandler == b.m_AccessorHandler;
}

}

// Streams the bytes of one file into another through accessors, in chunks from the
// temporary allocator. A read that ends early (the source shrank) fails the copy.
bool StreamCopyFile(FileSystemEntry& from, FileSystemEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    if (!destination.Open(to, kFilePermissionWrite, kFileAutoBehaviorNone))
        return false;
    uint64_t size = source.Size();
    if (size == 0)
        return destination.Close();

    // Each read and write moves at most this much.
    const uint64_t kCopyChunkSize = 65536;
    uint64_t chunk = size < kCopyChunkSize ? size : kCopyChunkSize;
    void* buffer = VEZOD_MALLOC(kMemTempAlloc, chunk);
    if (!buffer)
        return false;
    uint64_t total = 0;
    bool writeFailed = false;
    while (total < size)
    {
        uint64_t bytesRead = 0;
        if (!source.Read(chunk, buffer, bytesRead) || bytesRead == 0)
            break;
        uint64_t bytesWritten = 0;
        if (!destination.Write(bytesRead, buffer, bytesWritten))
        {
            writeFailed = true;
            break;
        }
        total += bytesWritten;
    }
    VEZOD_FREE(kMemTempAlloc, buffer);
    if (writeFailed)
        return false;
    bool closed = destination.Close();
    return closed && total == size;
}

bool IsDroppedByEnumerationFlags(const FileEntryInfo& info, FileEnumerationFlag flags)
{
    uint32_t kindBit;
    if (info.isHidden)
        kindBit = info.isDirectory ? kFileEnumerateSkipHiddenFolders : kFileEnumerateSkipHiddenFiles;
    else
        kindBit = info.isDirectory ? kFileEnumerateSkipVisibleFolders : kFileEnumerateSkipVisibleFiles;
    if ((flags & kindBit) != 0)
        return true;
    return (flags & kFileEnumerateSkipDotNames) != 0 && LastComponentOf(info.path)[0] == '.';
}

// ---------------------------------------------------------------------------------
// FileEntryData

FileEntryData::FileEntryData()
{
    ResetWithoutRelease();
}

FileEntryData::FileEntryData(const FileEntryData& other)
{
    ResetWithoutRelease();
    *this = other;
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this == &other)
        return *this;
    Release();
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    if (m_Handler)
        m_Handler->InitializeFileEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    Release();
}

void FileEntryData::ResetWithoutRelease()
{
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_State = nullptr;
    m_Error = kFileSystemErrorNone;
}

void FileEntryData::Release()
{
    if (m_Handler)
        m_Handler->DestroyFileEntry(*this);
    ResetWithoutRelease();
}

bool FileEntryData::AssignPath(const char* path)
{
    Release();
    if (!path)
        return true;
    size_t length = strlen(path);
    if (length > kFileEntryMaxPathLength)
    {
        // A path cut to fit would name some other file: refuse it instead.
        ErrorString(Format("The path is too long (%zu bytes, at most %d are allowed): '%.80s...'",
                           length, int(kFileEntryMaxPathLength), path).c_str());
        m_Error = kFileSystemErrorOther;
        return false;
    }
    memcpy(m_Path, path, length + 1);
    ConvertSeparatorsToVezod(m_Path);
    return true;
}

bool FileEntryData::BindToHandler(const char* path, FileSystemHandler* handler)
{
    if (!AssignPath(path))
        return false;
    if (handler)
        handler->InitializeFileEntry(*this);
    return true;
}

// ---------------------------------------------------------------------------------
// FileSystemEntry: binding and queries

FileSystemEntry::FileSystemEntry(const char* path)
{
    Set(path);
}

FileSystemEntry::FileSystemEntry(const char* path, FileSystemHandler* handler)
{
    BindToHandler(path, handler);
}

bool FileSystemEntry::Set(const char* path)
{
    if (!AssignPath(path))
        return false;
    if (!FileSystemIsMounted())
        return true;
    // The lookup sees the path as the caller wrote it, before separators are converted.
    FileSystemHandler* handler = GetFileSystem().GetHandlerForPath(path ? path : "");
    if (handler)
        handler->InitializeFileEntry(*this);
    return true;
}

const char* FileSystemEntry::Filename() const
{
    return LastComponentOf(m_Path);
}

bool FileSystemEntry::Exists() { return m_Handler && m_Handler->Exists(*this); }
bool FileSystemEntry::IsDir() { return m_Handler && m_Handler->IsDir(*this); }
bool FileSystemEntry::isHidden() { return m_Handler && m_Handler->IsHidden(*this); }
bool FileSystemEntry::IsSymLink() { return m_Handler && m_Handler->IsSymLink(*this); }
DateTime FileSystemEntry::LastModified() { return m_Handler ? m_Handler->LastModified(*this) : DateTime(); }
bool FileSystemEntry::Touch() { return m_Handler && m_Handler->Touch(*this); }
bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t flags) { return m_Handler && m_Handler->SetFlags(*this, mask, flags); }
bool FileSystemEntry::CreateAsFile() { return m_Handler && m_Handler->CreateAsFile(*this); }
bool FileSystemEntry::CreateAsDir() { return m_Handler && m_Handler->CreateAsDir(*this); }
bool FileSystemEntry::MoveToTrash() { return m_Handler && m_Handler->MoveToTrash(*this); }
bool FileSystemEntry::IsLocked() { return m_Handler && m_Handler->IsLocked(*this); }
bool FileSystemEntry::Target(FileSystemEntry& target) { return m_Handler && m_Handler->Target(*this, target); }
VezodGUID FileSystemEntry::GetAssetGUID() { return m_Handler ? m_Handler->GetAssetGUID(*this) : VezodGUID(); }
bool FileSystemEntry::MakeLocal(bool flag) { return m_Handler && m_Handler->MakeLocal(*this, flag); }
uint64_t FileSystemEntry::Size() { return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0; }
bool FileSystemEntry::FolderExists() { return IsDir() && Exists(); }

bool FileSystemEntry::Parent(FileSystemEntry& parent)
{
    std::string parentPath;
    if (!m_Handler || !m_Handler->Parent(*this, parentPath))
        return false;
    return parent.Set(parentPath.c_str());
}

bool FileSystemEntry::IsLocal()
{
    if (!FileSystemIsMounted())
        return false;
    LocalFileSystemHandler* local = GetFileSystem().LocalFileSystem();
    FileSystemEntry localEntry(m_Path, local);
    return local->Exists(localEntry);
}

bool FileSystemEntry::HasFastHash(Hash128& hash)
{
    hash.Reset();
    if (!m_Handler || IsLocal())
        return false;
    return m_Handler->HasFastHash(*this, hash);
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (!m_Handler || !m_Handler->Lock(*this, mode))
        return false;
    if (accessor && m_State)
        accessor->AdoptOpenState(*this);
    return true;
}

bool FileSystemEntry::Delete(bool recursive)
{
    if (!m_Handler)
        return false;
    FileSystemHandler* handler = m_Handler;
    bool deleted = handler->Delete(*this, recursive);
    if (FileSystemIsMounted())
        GetFileSystem().ApplyMemoryReleaseRule(handler);
    return deleted;
}

bool FileSystemEntry::AtomicMove(FileSystemEntry& destination)
{
    if (!SameHandlers(*this, destination))
    {
        m_Error = kFileSystemErrorCrossDevice;
        return false;
    }
    return m_Handler->AtomicMove(*this, destination);
}

// ---------------------------------------------------------------------------------
// Copy and move across handlers

bool FileSystemEntry::CopyTo(FileSystemEntry& destination, uint32_t flags)
{
    if (!m_Handler || !destination.m_Handler)
        return false;
    if (flags & kCopyMoveDeleteDestination)
        destination.m_Handler->Delete(destination, true);

    if (IsDir())
    {
        destination.CreateAsDir();
        FileEntryList items(kMemDynamicArray);
        void* state = nullptr;
        m_Handler->Enumerate(m_Path, items, false, state, kFileEnumerateAll);
        std::string base = destination.m_Path;
        for (size_t i = 0; i < items.size(); ++i)
        {
            FileSystemEntry item(items[i].path);
            FileSystemEntry itemDestination((base + "/" + LastComponentOf(items[i].path)).c_str());
            if (!item.CopyTo(itemDestination, kCopyMoveDeleteDestination))
                return false;
        }
        return true;
    }

    if ((flags & kCopyMoveSkipExisting) && destination.Exists())
        return true;
    if (SameHandlers(*this, destination))
        return m_Handler->Copy(*this, destination);
    return StreamCopyFile(*this, destination);
}

bool FileSystemEntry::Move(FileSystemEntry& destination, uint32_t flags)
{
    if (SameHandlers(*this, destination))
    {
        if (m_Handler->AtomicMove(*this, destination))
            return true;
        if (m_Error != kFileSystemErrorCrossDevice)
            return false;
    }
    else
    {
        m_Error = kFileSystemErrorCrossDevice;
    }

    FileSystemEntry backup;
    bool madeBackup = false;
    if ((flags & kCopyMoveKeepBackup) && !(flags & kCopyMoveDeleteDestination) && destination.Exists())
    {
        std::string backupPath = AppendPathNameExtension(destination.m_Path, "bak");
        if (!backup.Set(backupPath.c_str()) || !destination.AtomicMove(backup))
            return false;
        backup.SetFlags(11, 3);
        madeBackup = true;
    }

    if (MoveByCopying(destination, flags))
    {
        if (madeBackup && (!backup.m_Handler || !backup.Delete(true)))
            ErrorString(Format("Unable to delete backup after file move operation from '%s' to '%s'.", m_Path, destination.m_Path).c_str());
        return true;
    }
    if (madeBackup && !backup.AtomicMove(destination))
        LogMoveRollbackFailure(m_Path, destination.m_Path, backup.m_Path);
    return false;
}

bool FileSystemEntry::MoveByCopying(FileSystemEntry& destination, uint32_t flags)
{
    if (!CopyTo(destination, flags))
    {
        if (!destination.m_Handler || !destination.Delete(true))
            LogMoveCleanupFailure(m_Path, destination.m_Path);
        return false;
    }

    if (IsDir())
    {
        FileSystemEntry temporary;
        std::string temporaryPath = AppendPathNameExtension(m_Path, "tmp");
        if (temporary.Set(temporaryPath.c_str()) && AtomicMove(temporary))
        {
            if (temporary.m_Handler && temporary.Delete(true))
                return true;
            FileSystemEntry source(m_Path);
            if (!destination.CopyTo(source, kCopyMoveSkipExisting))
                LogMoveRollbackFailure(m_Path, destination.m_Path, destination.m_Path);
            return false;
        }
        if (!destination.m_Handler || !destination.Delete(true))
            LogMoveCleanupFailure(m_Path, destination.m_Path);
        return false;
    }

    if (m_Handler && Delete(false))
        return true;
    if (!destination.m_Handler || !destination.Delete(false))
        LogMoveCleanupFailure(m_Path, destination.m_Path);
    return false;
}
