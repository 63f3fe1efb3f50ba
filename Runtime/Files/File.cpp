/*
 * Keeps one file open behind an owned entry record and accessor, and offers path functions that do
 * a single job with a temporary entry or accessor. A File goes from Open to reads and writes to
 * Close; every operation first asks IsValid, so a closed File answers zero or false instead of
 * reaching a null accessor. The position is counted here from the bytes the accessor reports, and
 * nothing guards it, so threads sharing a File must take turns. Code that needs the mounted file
 * system tests for it first and otherwise answers false, an empty text or the path unchanged.
 */
#include "Runtime/Files/File.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"

namespace
{
// Counts all tries, the first included: five tries have four pauses between them, so a failing
// open with kRetryOpen sleeps about 0.8 seconds on the calling thread.
const int kRetryAttempts = 5;
const double kRetryDelaySeconds = 0.2;

// Used for comparing only, never for a path handed to the file system. It maps byte for byte, so
// the length stays the same and an offset found in the lowered text also fits the original.
std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = char(ToLowerAscii(static_cast<unsigned char>(lower[i])));
    return lower;
}
}

// ---------------------------------------------------------------------------------
// File

void File::Release()
{
    // Both pointers must be null once this is done, because IsValid, Close and the next Release
    // decide by them.
    if (m_Accessor)
        VEZOD_DELETE(m_Accessor, kMemResource);
    if (m_Entry)
        VEZOD_DELETE(m_Entry, kMemResource);
    m_Position = 0;
}

bool File::Open(const char* path, Permission permission, uint32_t autoBehavior)
{
    FileSystemEntry entry(path);
    return OpenFileSystemEntry(entry, permission, autoBehavior);
}

bool File::OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, uint32_t autoBehavior)
{
    // Frees what an earlier open left behind and sets the position to 0, so a File can be opened
    // again and starts at the beginning.
    Release();
    // The File keeps a copy of its own, so the caller's entry may go out of scope right after the
    // call.
    m_Entry = VEZOD_NEW(FileSystemEntry, kMemResource)(entry);
    m_Accessor = VEZOD_NEW(FileAccessor, kMemResource)();
    int attempts = (autoBehavior & kRetryOpen) ? kRetryAttempts : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        // The accessor is told to do nothing automatic because the retry flag is handled by this
        // loop.
        if (m_Accessor->Open(*m_Entry, permission, kFileAutoBehaviorNone))
            return true;
        // No pause after the last try, as nothing follows it.
        if (attempt < attempts)
            Thread::Sleep(kRetryDelaySeconds);
    }
    // Frees the entry as well, so after a failed open IsValid is false and GetPath answers an
    // empty text.
    Close();
    return false;
}

bool File::Close()
{
    if (!m_Entry && !m_Accessor)
        return true;
    // A missing accessor counts as closed, since there is nothing left that could fail.
    bool closed = !m_Accessor || m_Accessor->Close();
    // Has to come before Release: GetPath points into the entry that Release deletes.
    if (!closed)
        ErrorString((std::string("Closing file ") + GetPath()).c_str());
    Release();
    return closed;
}

// The accessor's own result is not passed on, so a count smaller than requested is the caller's
// only sign of an error or the end of the file. At position 100, a request for 50 bytes that
// delivers 20 answers 20 and leaves the position at 120.
size_t File::Read(void* buffer, size_t count)
{
    if (!IsValid())
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->Read(count, buffer, bytesRead);
    m_Position += bytesRead;
    return size_t(bytesRead);
}

size_t File::Read(uint64_t position, void* buffer, size_t count)
{
    if (!IsValid())
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->Read(position, count, buffer, bytesRead);
    // Replaces the old position instead of adding to it: reading 512 bytes at 4096 leaves 4608,
    // wherever the File stood before. A following Read without a position continues from there.
    m_Position = position + bytesRead;
    return size_t(bytesRead);
}

bool File::Write(const void* buffer, size_t count)
{
    if (!IsValid())
        return false;
    uint64_t bytesWritten = 0;
    bool written = m_Accessor->Write(count, buffer, bytesWritten);
    // Advances even when the write failed part way, so the position matches what the accessor
    // reported as written.
    m_Position += bytesWritten;
    return written && bytesWritten == count;
}

bool File::Write(uint64_t position, const void* buffer, size_t count)
{
    if (!IsValid())
        return false;
    uint64_t bytesWritten = 0;
    bool written = m_Accessor->Write(position, count, buffer, bytesWritten);
    m_Position = position + bytesWritten;
    return written && bytesWritten == count;
}

uint64_t File::GetFileLength()
{
    // Zero stands for an empty file as well as for a File that is not open; IsValid tells them
    // apart.
    return IsValid() ? m_Entry->Size() : 0;
}

bool File::SetFileLength(uint64_t length)
{
    // The remembered position is not adjusted, so after shortening a file it can lie beyond the
    // new end.
    return IsValid() && m_Accessor->SetLength(length);
}

bool File::Lock(LockMode mode, bool)
{
    return IsValid() && m_Entry->Lock(mode, nullptr);
}

void File::SetCurrentDirectory(const std::string& path)
{
    if (FileSystemIsMounted())
        GetFileSystem().SetCurrentDirectory(path.c_str());
}

std::string File::GetCurrentDirectory()
{
    return FileSystemIsMounted() ? GetFileSystem().CurrentDirectory() : std::string();
}

void File::CleanupClass()
{
    // Runs after the file system shut down: the text lives in the local handler class.
    LocalFileSystemHandler::ClearCurrentDirectory();
}

// ---------------------------------------------------------------------------------
// Existence and path tests

bool IsDirectoryCreated(const std::string& path)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    return entry.FolderExists();
}

bool IsFileCreated(const std::string& path)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    return !entry.IsDir() && entry.Exists();
}

bool IsPathCreated(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Exists();
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().IsAbsoluteFilePath(path.c_str());
}

std::string PathToAbsolutePath(const std::string& path)
{
    return FileSystemIsMounted() ? GetFileSystem().ToAbsolute(path.c_str()) : path;
}

// ---------------------------------------------------------------------------------
// Listings

namespace
{
// Adds to the set without clearing it, so several folders can be gathered into one set and equal
// paths merge. Items delivered before a failed listing are kept too; the result alone tells
// whether the listing succeeded.
bool CollectFolderContents(const std::string& path, std::set<std::string>& paths, bool recursive)
{
    if (!FileSystemIsMounted())
        return false;
    FileEntryList items(kMemDynamicArray);
    bool listed = GetFileSystem().Enumerate(path.c_str(), items, recursive, kFileEnumerateAll);
    for (size_t i = 0; i < items.size(); ++i)
        paths.insert(items[i].path);
    return listed;
}
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    return CollectFolderContents(path, paths, false);
}

bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    return CollectFolderContents(path, paths, true);
}

// ---------------------------------------------------------------------------------
// Whole-file reads and writes

bool ReadBufferFromFile(dynamic_array<uint8_t>& buffer, const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    // The size is taken before the file is opened and fixes how much is read. If the file shrinks
    // in between, the read comes up short and fails; if it grows, the added bytes are left out.
    uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    // Keeps the cast to size_t from cutting the size down. With a 32-bit size_t the limit is
    // 2147483647, so a file of 3 GB is refused instead of being read in part.
    if (size > SIZE_MAX / 2)
    {
        buffer.clear_dealloc();
        return false;
    }
    buffer.resize_uninitialized(size_t(size));
    uint64_t bytesRead = 0;
    // An empty file succeeds without a read: bytesRead stays 0 and equals the size.
    bool read = size == 0 || accessor.Read(size, buffer.data(), bytesRead);
    accessor.Close();
    if (read && bytesRead == size)
        return true;
    buffer.clear_dealloc();
    return false;
}

// Works like ReadBufferFromFile with the same size limit: the text is untouched when the open
// fails and emptied when the read fails. Bytes are stored as they are, so the text may contain
// zeros.
bool ReadStringFromFile(std::string& text, const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    if (size > SIZE_MAX / 2)
    {
        text.clear();
        return false;
    }
    text.resize(size_t(size));
    uint64_t bytesRead = 0;
    bool read = size == 0 || accessor.Read(size, &text[0], bytesRead);
    accessor.Close();
    if (read && bytesRead == size)
        return true;
    text.clear();
    return false;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t count)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    uint64_t bytesRead = 0;
    bool read = accessor.Read(position, count, buffer, bytesRead);
    accessor.Close();
    return read;
}

bool WriteBytesToFile(const void* data, uint64_t count, const std::string& path)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFilePermissionWrite, kFileAutoBehaviorNone))
        return false;
    uint64_t bytesWritten = 0;
    bool written = accessor.Write(count, data, bytesWritten);
    // Closed before the results are combined, so that a failed write cannot skip the close through
    // the short-circuit below.
    bool closed = accessor.Close();
    // A short write or a failed close leaves a file that does not hold the data.
    return written && bytesWritten == count && closed;
}

// ---------------------------------------------------------------------------------
// Creation and deletion

bool DeleteFile(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().Delete(path.c_str(), false);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().Delete(path.c_str(), true);
}

// False means either that nothing was there or that the deletion failed.
bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

// A folder that already exists counts as success. A file of that name gives false without a
// message, because only a failed creation is printed.
bool CreateDirectory(const std::string& path)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    if (entry.Exists())
        return entry.IsDir();
    if (entry.CreateAsDir())
        return true;
    std::string message = FileSystemIsMounted() ? GetFileSystem().LastErrorMessage() : std::string();
    printf_console("CreateDirectory '%s' failed: %s\n", path.c_str(), message.c_str());
    return false;
}

bool CreateAsDirectoryIfNotExists(const char* path)
{
    FileSystemEntry entry(path);
    if (entry.Exists())
        return entry.IsDir();
    return entry.CreateAsDir();
}

// The counterpart for files: an existing file is success and keeps its content, while an existing
// folder of that name is a failure.
bool CreateAsFileIfNotExists(const char* path)
{
    FileSystemEntry entry(path);
    if (entry.Exists())
        return !entry.IsDir();
    return entry.CreateAsFile();
}

bool CreateFile(const std::string& path, int, int)
{
    std::string folder = DeleteLastPathNameComponent(path);
    FileSystemEntry parent(folder.c_str());
    // The parent must already be there; it is not created on the way.
    if (!parent.FolderExists())
        return false;
    FileSystemEntry entry(path.c_str());
    return entry.CreateAsFile();
}

// Makes the nearest missing parent first, then starts over for the full path. For "a/b/c" with
// only "a" present, the parent "a/b" is missing, so the call for "a/b" creates it inside "a"; the
// second call for "a/b/c" then finds its parent and creates the last folder.
bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || IsDirectoryCreated(path))
        return true;
    std::string parent = DeleteLastPathNameComponent(path);
    if (IsDirectoryCreated(parent))
    {
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    // A parent that cannot be made ends the walk: retrying would never end.
    if (!CreateDirectoryRecursive(path.substr(0, slash)) || !IsDirectoryCreated(parent))
        return false;
    return CreateDirectoryRecursive(path);
}

// ---------------------------------------------------------------------------------
// Entry queries

uint64_t GetFileLength(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Size();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(path.c_str());
    return entry.SetFlags(mask, flags);
}

bool isHiddenFile(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.isHidden();
}

bool IsSymlink(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsSymLink();
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsLocked();
}

DateTime GetContentModificationDate(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.LastModified();
}

bool SetContentModificationDateToCurrentTime(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Touch();
}

std::string ResolveSymlinks(const std::string& path)
{
    if (path.empty())
        return path;
    FileSystemEntry entry(path.c_str());
    FileSystemEntry target;
    // When no target is found the path itself is the answer, so callers need not ask IsSymlink
    // first.
    if (entry.Target(target))
        return target.Path();
    return path;
}

// ---------------------------------------------------------------------------------
// Moves

bool MoveReplaceFile(const std::string& from, const std::string& to)
{
    FileSystemEntry source(from.c_str());
    if (source.IsDir())
    {
        ErrorString(Format("Path %s is a directory", from.c_str()).c_str());
        return false;
    }
    FileSystemEntry destination(to.c_str());
    return source.Move(destination, kCopyMoveKeepBackup);
}

// Only an existing folder at the destination stops the move; an existing file there goes on to
// Move, which is told to keep a backup.
bool MoveFileOrDirectory(const std::string& from, const std::string& to)
{
    if (!IsParentDirectoryCreated(to))
        return false;
    FileSystemEntry source(from.c_str());
    FileSystemEntry destination(to.c_str());
    // A rename that only changes letter case proceeds although a case-insensitive
    // volume calls the destination existing.
    if (LowerAscii(from) != LowerAscii(to) && destination.FolderExists())
        return false;
    return source.Move(destination, kCopyMoveKeepBackup);
}

// Cuts the path by hand, with '/' as the only separator. For "a/b//c/" the three loops drop the
// trailing slash, then "c", then both slashes before it, which leaves "a/b".
bool IsParentDirectoryCreated(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    while (end > 0 && path[end - 1] != '/')
        --end;
    while (end > 0 && path[end - 1] == '/')
        --end;
    // Reached by "c", "/c" and an empty path: no parent is named, or it is the root, so the file
    // system is not asked.
    if (end == 0)
        return true;
    FileSystemEntry folder(path.substr(0, end).c_str());
    return folder.FolderExists();
}

// ---------------------------------------------------------------------------------
// Names

std::string GetUniqueTempPath(const std::string& prefix)
{
    // Draws a new GUID after each clash, with no limit on the tries. The prefix is joined without
    // a separator, so one meant as a folder must end in '/'.
    for (;;)
    {
        VezodGUID guid;
        guid.Init();
        std::string candidate = prefix + GUIDToString(guid);
        if (!IsFileCreated(candidate))
            return candidate;
    }
}

std::string GetUniqueTempPathInProject()
{
    // The result is a relative path, so it depends on the current directory when it is used. The
    // "Temp" folder is not created here.
    return GetUniqueTempPath("Temp/VezodTempFile-");
}

bool IsDirectoryWritable(const std::string& folder)
{
    // Finds out by really creating a file. The fresh name matters because the deletion below runs
    // without looking at the result and must not hit a file that was there before.
    std::string path = GetUniqueTempPath(AppendPathName(folder, "VezodTempFile-"));
    FileSystemEntry entry(path.c_str());
    bool created = entry.CreateAsFile();
    entry.Delete(false);
    return created;
}

std::string GetProjectRelativePath(const std::string& path)
{
    // The slash belongs to the prefix so that a sibling is not taken for a child: with
    // "/work/game" as current directory, "/work/game2/x" does not match. The directory itself,
    // without a slash at the end, gives an empty text as well.
    std::string prefix = LowerAscii(File::GetCurrentDirectory() + "/");
    if (LowerAscii(path).compare(0, prefix.size(), prefix) != 0)
        return std::string();
    // Cut from the original path, which keeps its letter case: "/Work/Game/Assets/A.txt" loses the
    // 11 characters of the prefix, leaving "Assets/A.txt".
    return StandardizePathName(path.substr(prefix.size()));
}

bool ShouldIgnoreFile(const char* name, size_t length)
{
    // The length test comes first because name[0] and name[length - 1] need at least one
    // character.
    if (length == 0 || name[0] == '.')
        return true;
    if (length == 3 && StrNICmp(name, "cvs", 3) == 0)
        return true;
    if (name[length - 1] == '~')
        return true;
    // The bound keeps name + length - 4 from pointing before the start. For "a.tmp" the length is
    // 5 and the comparison starts at index 1.
    return length > 3 && StrNICmp(name + length - 4, ".tmp", 4) == 0;
}
