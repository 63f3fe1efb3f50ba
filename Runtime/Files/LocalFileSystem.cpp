/*
 * Carries out file and folder operations on the local disk through POSIX calls.
 * LocalFileSystemHandler keeps the current directory and the application path as plain text, and
 * LocalFileSystemPosix does the work. Content operations take the descriptor that Open stored in
 * the entry, while path operations, Size and SetLength among them, go by m_Path and need no open
 * file. Positioned reads leave the descriptor's real offset behind and note the wanted one in a
 * table shared by all entries, so code that uses or moves the offset must first apply that note or
 * drop it. When a system call fails in an open, read or write, its errno ends up translated in the
 * entry's m_Error.
 */
#include "Runtime/Files/LocalFileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"

char LocalFileSystemHandler::s_CurrentDirectory[kFileEntryPathBufferSize] = "";
char LocalFileSystemHandler::s_ApplicationPath[kFileEntryPathBufferSize] = "";

namespace
{
// Keeps every single read and write below what one system call moves at once.
const uint64_t kMaxTransferPerCall = 1u << 30;

// Writes up to kFileEntryMaxPathLength + 1 bytes, so the destination needs that much room. A null
// path is stored as an empty text; one that is too long is logged and leaves the destination as it
// was.
bool CopyIntoPathText(char* destination, const char* path, const char* what)
{
    size_t length = path ? strlen(path) : 0;
    if (length > kFileEntryMaxPathLength)
    {
        ErrorString(Format("The %s is too long (%zu bytes, at most %d are allowed) and was not changed.",
                           what, length, int(kFileEntryMaxPathLength)).c_str());
        return false;
    }
    // The extra byte is the terminator; for a null path it is the only byte copied.
    memcpy(destination, path ? path : "", length + 1);
    return true;
}

// Reads until count bytes arrived or the file ended; answers errno (0 when fine).
// With a position, reads there with pread and leaves the descriptor's offset alone.
int ReadFully(int descriptor, void* buffer, uint64_t count, uint64_t& done, const uint64_t* position = nullptr)
{
    done = 0;
    // One call may deliver less than was asked for, so the loop goes on from done. A count of 2.5
    // GiB takes at least three calls, asking for 1 GiB, 1 GiB and 0.5 GiB when each is met in
    // full.
    while (done < count)
    {
        uint64_t want = count - done < kMaxTransferPerCall ? count - done : kMaxTransferPerCall;
        char* destination = static_cast<char*>(buffer) + done;
        ssize_t got = position != nullptr ? pread(descriptor, destination, size_t(want), off_t(*position + done))
                                          : read(descriptor, destination, size_t(want));
        if (got < 0)
        {
            // A signal arrived before any byte was moved; the same piece is asked for again. Other
            // errors end the loop, and done still tells how many bytes came before them.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // End of file is no error: the answer is 0 and the caller sees the shortfall in done.
        if (got == 0)
            break;
        done += uint64_t(got);
    }
    return 0;
}

// A read at a position leaves the file at the byte after what it read: a read or write
// at the current position continues there. Seeking before every positioned read costs
// a second system call per block, which is most of the price of small block reads from
// the page cache. Positioned reads therefore use pread and only remember, per
// descriptor, where the file should now be; the descriptor is moved there when an
// operation at the current position comes next. Descriptors beyond the table are
// seeked as before. Each descriptor belongs to one entry, used by one thread at a time;
// the atomics only keep reuse of a closed descriptor number by another thread sound.
const int kDeferredOffsetDescriptors = 16384;
// The remembered position plus one; 0 when the descriptor's own offset is right.
std::atomic<uint64_t> gDeferredOffset[kDeferredOffsetDescriptors];

bool CanDeferOffset(int descriptor)
{
    return descriptor >= 0 && descriptor < kDeferredOffsetDescriptors;
}

// Has no range check of its own, so callers must ask CanDeferOffset first. Position 0 is stored as
// 1, which keeps it apart from the 0 that means nothing is remembered.
void DeferOffset(int descriptor, uint64_t position)
{
    gDeferredOffset[descriptor].store(position + 1, std::memory_order_relaxed);
}

// Accepts descriptors outside the table, including the -1 of a failed open, and does nothing for
// them.
void ForgetDeferredOffset(int descriptor)
{
    if (CanDeferOffset(descriptor))
        gDeferredOffset[descriptor].store(0, std::memory_order_relaxed);
}

// Where the file should be, when a positioned read left it elsewhere.
bool GetDeferredOffset(int descriptor, uint64_t& position)
{
    uint64_t stored = CanDeferOffset(descriptor) ? gDeferredOffset[descriptor].load(std::memory_order_relaxed) : 0;
    // With nothing stored this wraps round to the largest value, so the position means something
    // only when the answer is true.
    position = stored - 1;
    return stored != 0;
}

// Moves the descriptor to the remembered position; answers errno (0 when fine). On
// failure the position stays remembered, as a failed seek leaves a file where it was.
int ApplyDeferredOffset(int descriptor)
{
    uint64_t position = 0;
    if (!GetDeferredOffset(descriptor, position))
        return 0;
    if (lseek(descriptor, off_t(position), SEEK_SET) < 0)
        return errno;
    // Dropped only after the seek worked. If it stayed, a later operation at the current position
    // would jump back here and repeat bytes already read or overwrite ones just written.
    ForgetDeferredOffset(descriptor);
    return 0;
}

int WriteFully(int descriptor, const void* buffer, uint64_t count, uint64_t& done)
{
    done = 0;
    while (done < count)
    {
        uint64_t want = count - done < kMaxTransferPerCall ? count - done : kMaxTransferPerCall;
        ssize_t put = write(descriptor, static_cast<const char*>(buffer) + done, size_t(want));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A call that takes no bytes ends the loop instead of repeating for ever. The answer is
        // then still 0, so only done shows that less than count was written.
        if (put == 0)
            break;
        done += uint64_t(put);
    }
    return 0;
}
}

// Reduces errno to the few cases the entries tell apart. EXDEV has a value of its own, so a rename
// refused because the two paths lie on different file systems can be recognised.
FileSystemError ConvertErrnoToFileSystemError(int error)
{
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EPERM:
        case EACCES: return kFileSystemErrorAccessDenied;
        case ENOENT: return kFileSystemErrorNotFound;
        case EXDEV: return kFileSystemErrorCrossDevice;
        default: return kFileSystemErrorOther;
    }
}

// ---------------------------------------------------------------------------------
// LocalFileSystemHandler

bool LocalFileSystemHandler::CanHandle(const char*) { return true; }

bool LocalFileSystemHandler::IsAbsoluteFilePath(const char* path)
{
    return path && path[0] == '/';
}

std::string LocalFileSystemHandler::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(s_CurrentDirectory, path ? path : "");
}

void LocalFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

void LocalFileSystemHandler::DestroyFileEntry(FileEntryData&) {}

// Only the request with a false flag can succeed, and then only for an entry that exists; with a
// true flag the disk is not even asked.
bool LocalFileSystemHandler::MakeLocal(FileEntryData& entry, bool flag)
{
    return !flag && Exists(entry);
}

bool LocalFileSystemHandler::SetApplicationPath(const char* path)
{
    return CopyIntoPathText(s_ApplicationPath, path, "application path");
}

std::string LocalFileSystemHandler::CurrentDirectory()
{
    return s_CurrentDirectory;
}

// Changes only the stored text that ToAbsolute puts before relative paths; the working directory
// of the process stays as it is. The former text is returned so that a caller can restore it, also
// when the new path was too long and nothing changed.
std::string LocalFileSystemHandler::SetCurrentDirectory(const char* path)
{
    std::string previous = s_CurrentDirectory;
    CopyIntoPathText(s_CurrentDirectory, path, "current directory");
    return previous;
}

// An empty string stands for "no such folder" here. LocalFileSystemPosix defines the five folder
// functions again with real answers.
std::string LocalFileSystemHandler::GetApplicationManagedPath() { return std::string(); }
std::string LocalFileSystemHandler::GetApplicationContentsPath() { return std::string(); }
std::string LocalFileSystemHandler::GetUserAppCacheFolder() { return std::string(); }
std::string LocalFileSystemHandler::GetUserAppDataFolder() { return std::string(); }
std::string LocalFileSystemHandler::GetUserConfigFolder() { return std::string(); }
std::string LocalFileSystemHandler::LastErrorMessage() { return std::string(); }
uint32_t LocalFileSystemHandler::LastError() { return 0; }

// ---------------------------------------------------------------------------------
// LocalFileSystemPosix: content operations
//
// The open state is the file descriptor itself, stored as descriptor + 1 so that a
// null state means "not open" and opening never allocates.

int LocalFileSystemPosix::GetDescriptor(const FileEntryData& entry)
{
    return entry.m_State ? int(reinterpret_cast<intptr_t>(entry.m_State) - 1) : -1;
}

// Descriptor 0 is valid and is stored as 1, descriptor 7 as 8; a negative one becomes null, so the
// result of a failed open can be passed in directly.
void LocalFileSystemPosix::SetDescriptor(FileEntryData& entry, int descriptor)
{
    entry.m_State = descriptor < 0 ? nullptr : reinterpret_cast<void*>(intptr_t(descriptor) + 1);
}

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    // An entry holds one descriptor at most. Without this close, opening it a second time would
    // overwrite the first number and leak that descriptor.
    if (GetDescriptor(entry) >= 0)
        Close(entry);
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;

    // The process's umask takes its bits away from this mode, so 0666 under a umask of 022 gives
    // 0644. O_CLOEXEC in the calls below keeps the descriptors from passing to programs that this
    // process starts.
    const int kCreateMode = 0666;
    int descriptor = -1;
    switch (permission)
    {
        case kFilePermissionRead:
            descriptor = open(entry.m_Path, O_RDONLY | O_CLOEXEC);
            break;
        case kFilePermissionWrite:
            descriptor = open(entry.m_Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kCreateMode);
            break;
        case kFilePermissionReadWrite:
            // Tried without O_CREAT and O_TRUNC so that an existing file keeps its contents,
            // unlike in the write case, which empties it.
            descriptor = open(entry.m_Path, O_RDWR | O_CLOEXEC);
            if (descriptor < 0)
                descriptor = open(entry.m_Path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kCreateMode);
            break;
        case kFilePermissionAppend:
            descriptor = open(entry.m_Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kCreateMode);
            // O_APPEND moves to the end only when writing; a stream opened for
            // appending stands at the end from the start, and callers ask its
            // position before the first write.
            if (descriptor >= 0 && lseek(descriptor, 0, SEEK_END) < 0)
            {
                // close may change errno, and the error translated after the switch must be the
                // one from lseek.
                int error = errno;
                close(descriptor);
                descriptor = -1;
                errno = error;
            }
            break;
        default:
            // The entry was closed above if it was open, so an unknown permission leaves it bound
            // to this handler but not open.
            entry.m_Error = kFileSystemErrorOther;
            return false;
    }
    entry.m_Error = descriptor < 0 ? ConvertErrnoToFileSystemError(errno) : kFileSystemErrorNone;
    // The number may have belonged to a file closed behind the handler's back.
    ForgetDeferredOffset(descriptor);
    SetDescriptor(entry, descriptor);
    return descriptor >= 0;
}

// Answers true also at or beyond the end of the file, with bytesRead at 0; the read at the current
// position answers false there.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return false;
    // off_t is signed, so a position above INT64_MAX turns negative. Taking this way lets lseek
    // refuse it before anything is remembered, and keeps the plus one in DeferOffset from
    // overflowing.
    if (!CanDeferOffset(descriptor) || position > uint64_t(INT64_MAX))
    {
        if (lseek(descriptor, off_t(position), SEEK_SET) < 0)
        {
            entry.m_Error = ConvertErrnoToFileSystemError(errno);
            return false;
        }
        ForgetDeferredOffset(descriptor);
        int error = ReadFully(descriptor, buffer, count, bytesRead);
        entry.m_Error = ConvertErrnoToFileSystemError(error);
        return error == 0;
    }
    int error = ReadFully(descriptor, buffer, count, bytesRead, &position);
    // Counts the bytes that arrived, not those asked for: 4096 wanted at 8192 with 1000 delivered
    // gives 9192. It is noted after a failed read too, so the position follows the part that did
    // arrive.
    DeferOffset(descriptor, position + bytesRead);
    entry.m_Error = ConvertErrnoToFileSystemError(error);
    return error == 0;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return false;
    // Must come before the read: after a positioned read the descriptor still stands where it
    // stood before that read.
    int error = ApplyDeferredOffset(descriptor);
    if (error == 0)
        error = ReadFully(descriptor, buffer, count, bytesRead);
    entry.m_Error = ConvertErrnoToFileSystemError(error);
    // Getting nothing is false even without an error, so a loop can run until this fails. m_Error
    // then tells the end of the file (none) from a real failure.
    return error == 0 && bytesRead > 0;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return false;
    if (lseek(descriptor, off_t(position), SEEK_SET) < 0)
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    // Has to happen before the call below, which applies a remembered position first. With 500
    // remembered from a read and a write asked for at 0, the data would otherwise land at 500.
    ForgetDeferredOffset(descriptor);
    return Write(entry, count, buffer, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return false;
    // Writes have no positioned form of their own, so the real offset must be right by now. A
    // write that follows a read of 10 bytes at 100 goes to 110.
    int error = ApplyDeferredOffset(descriptor);
    if (error == 0)
        error = WriteFully(descriptor, buffer, count, bytesWritten);
    entry.m_Error = ConvertErrnoToFileSystemError(error);
    return error == 0;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return true;
    // Entry and table are cleared before close. Once the number is released another thread's open
    // may receive it, and clearing the table afterwards could wipe a position that belongs to the
    // new file. The entry also counts as closed when close reports an error.
    SetDescriptor(entry, -1);
    ForgetDeferredOffset(descriptor);
    entry.m_Error = kFileSystemErrorNone;
    if (close(descriptor) != 0)
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
    return entry.m_Error == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return false;
    int whence = origin == kFileOriginEnd ? SEEK_END : origin == kFileOriginCurrent ? SEEK_CUR : SEEK_SET;
    // Only a relative seek depends on where the file stands now. With 110 remembered, a seek by
    // -10 first moves the descriptor to 110 and then to 100; the other origins replace the
    // position, so they skip the extra call.
    if (whence == SEEK_CUR && ApplyDeferredOffset(descriptor) != 0)
        return false;
    if (lseek(descriptor, off_t(offset), whence) < 0)
        return false;
    // Reached only after a successful seek, so a failed one leaves the remembered position in
    // force.
    ForgetDeferredOffset(descriptor);
    return true;
}

uint64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    int descriptor = GetDescriptor(entry);
    if (descriptor < 0)
        return 0;
    // The remembered position wins over the descriptor's own, which a positioned read did not
    // move. It is only reported, not applied, so asking costs no system call.
    uint64_t deferred = 0;
    if (GetDeferredOffset(descriptor, deferred))
        return deferred;
    off_t position = lseek(descriptor, 0, SEEK_CUR);
    // A failed query gives the largest value, while an entry that is not open gives 0.
    return position < 0 ? ~uint64_t(0) : uint64_t(position);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    // A larger length would turn negative as an off_t, so it is refused before the call.
    if (length > uint64_t(INT64_MAX))
    {
        entry.m_Error = kFileSystemErrorOther;
        return false;
    }
    bool done = truncate(entry.m_Path, off_t(length)) == 0;
    entry.m_Error = done ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return done;
}

// Asks the path, so it also works for entries that were never opened. A path that cannot be
// examined gives 0, the same as an empty file.
uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat status;
    if (stat(entry.m_Path, &status) != 0)
        return 0;
    return uint64_t(status.st_size);
}

// ---------------------------------------------------------------------------------
// LocalFileSystemPosix: path operations

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    // The home directory takes the place of the tilde: with /home/u as home, "~/a" becomes
    // "/home/u/a".
    if (path && path[0] == '~')
        return GetHomeDirectoryPath() + (path + 1);
    return AppendPathName(s_CurrentDirectory, path ? path : "");
}

// An entry that is still open gives its descriptor back here; otherwise it would stay in use until
// the process ends.
void LocalFileSystemPosix::DestroyFileEntry(FileEntryData& entry)
{
    Close(entry);
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a" and not "/a/b". "/a" gives an empty
// parent with true, while "a" and "/" have no slash left to cut at and give false.
bool LocalFileSystemPosix::Parent(FileEntryData& entry, std::string& parentPath)
{
    std::string path = entry.m_Path;
    ConvertSeparatorsToVezod(path);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    parentPath = path.substr(0, slash);
    return true;
}

// The answer points into the entry's own m_Path and is good only as long as that text is
// unchanged. A path ending in a slash gives an empty name; a backslash counts only when there is
// no slash at all.
const char* LocalFileSystemPosix::Filename(FileEntryData& entry)
{
    const char* slash = strrchr(entry.m_Path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(entry.m_Path, '\\');
    return backslash ? backslash + 1 : entry.m_Path;
}

bool LocalFileSystemPosix::IsDir(FileEntryData& entry)
{
    struct stat status;
    return stat(entry.m_Path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsHidden(FileEntryData&) { return false; }

// Uses lstat, which looks at the link itself; stat would follow it and never report one.
bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat status;
    return lstat(entry.m_Path, &status) == 0 && S_ISLNK(status.st_mode);
}

DateTime LocalFileSystemPosix::LastModified(FileEntryData& entry)
{
    DateTime modified;
    struct stat status;
    if (stat(entry.m_Path, &status) == 0)
        UnixTimeToVezodTime(status.st_mtime, modified);
    return modified;
}

// A folder counts as locked as soon as one item in it is in use. A regular file is tested by
// trying to take an exclusive lock without waiting; a path that does not exist is not locked.
bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    struct stat status;
    if (lstat(entry.m_Path, &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
    {
        // Only real folders are walked (lstat): a link back up the tree would never end.
        std::set<std::string> items;
        GetFolderContentsAtPath(entry.m_Path, items);
        for (std::set<std::string>::const_iterator it = items.begin(); it != items.end(); ++it)
        {
            if (IsFileOrDirectoryInUse(*it))
                return true;
        }
        return false;
    }
    // For a link, status now describes the target, which the next test judges. A link that leads
    // nowhere is not locked.
    if (S_ISLNK(status.st_mode) && stat(entry.m_Path, &status) != 0)
        return false;
    // Keeps the probe away from pipes and devices, where merely opening can block or have effects.
    // A link to a folder ends here as well.
    if (!S_ISREG(status.st_mode))
        return false;

    FileEntryData probe(entry);
    // A file that cannot even be opened for reading is reported as locked.
    if (!Open(probe, kFilePermissionRead, kFileAutoBehaviorNone))
        return true;
    int descriptor = GetDescriptor(probe);
    // flock, not record locks: the probe's own open file description conflicts with a
    // lock held through any other open of the file in this process or another.
    bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(descriptor, LOCK_UN | LOCK_NB);
    Close(probe);
    return refused;
}

bool LocalFileSystemPosix::SetFlags(FileEntryData&, uint32_t, uint32_t) { return true; }

// Leaves an empty file behind and the entry not opened by it; a file already at the path loses its
// contents.
bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    int descriptor = open(entry.m_Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    close(descriptor);
    entry.m_Error = kFileSystemErrorNone;
    return true;
}

// Makes one level only, so the parent must exist. A folder that is already there counts as a
// failure, with kFileSystemErrorOther.
bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    bool created = mkdir(entry.m_Path, 0755) == 0;
    entry.m_Error = created ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return created;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat linkStatus;
    struct stat status;
    // Both questions are needed: for a link to a folder lstat sees the link and stat the folder.
    // Asking stat alone would send such a link down the folder branch and empty the folder it
    // points to.
    bool isLink = lstat(entry.m_Path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
    bool isDir = stat(entry.m_Path, &status) == 0 && S_ISDIR(status.st_mode);
    if (isDir && !isLink)
    {
        if (recursive)
        {
            FileEntryList items(kMemDynamicArray);
            void* state = nullptr;
            // The items are listed in full before the first one is deleted, so the folder does not
            // change while it is being read. One level is enough, as each item's own Delete goes
            // further down.
            Enumerate(entry.m_Path, items, false, state, kFileEnumerateAll);
            for (size_t i = 0; i < items.size(); ++i)
            {
                FileSystemEntry item(items[i].path);
                item.Delete(true);
            }
        }
        // rmdir takes only an empty folder. An item that could not be deleted, or a full folder
        // without the recursive flag, therefore shows up as a failure here, though the results of
        // the single deletes are not looked at.
        bool removed = rmdir(entry.m_Path) == 0;
        entry.m_Error = removed ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
        return removed;
    }
    // A file, or a link (to a folder or not): the link goes, never what it points to.
    bool removed = unlink(entry.m_Path) == 0;
    entry.m_Error = removed ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return removed;
}

// An entry that is no link is its own target.
bool LocalFileSystemPosix::Target(FileEntryData& entry, FileSystemEntry& target)
{
    struct stat status;
    if (lstat(entry.m_Path, &status) == 0 && S_ISLNK(status.st_mode))
    {
        const size_t kLinkBufferSize = 1024;
        char text[kLinkBufferSize];
        ssize_t length = readlink(entry.m_Path, text, kLinkBufferSize);
        // readlink adds no terminator and silently cuts long texts. A result that fills all 1024
        // bytes may be cut and leaves no room for the terminator, so 1023 is the longest accepted.
        if (length < 0 || size_t(length) >= kLinkBufferSize)
            return false;
        text[length] = '\0';
        return target.Set(text);
    }
    return target.Set(entry.m_Path);
}

bool LocalFileSystemPosix::Lock(FileEntryData&, FileLockMode) { return true; }

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    FileSystemEntry source(from);
    FileSystemEntry destination(to);
    return StreamCopyFile(source, destination);
}

// rename puts the source in the place of an existing destination file in one step, so other
// processes see the old file or the new one, never a partial one. It cannot cross file systems;
// that failure is kept as kFileSystemErrorCrossDevice, on the source entry only.
bool LocalFileSystemPosix::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string source = ToAbsolute(from.m_Path);
    std::string destination = ToAbsolute(to.m_Path);
    bool moved = rename(source.c_str(), destination.c_str()) == 0;
    from.m_Error = moved ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return moved;
}

namespace
{
// The item name of the folder path as the enumerations report it; false (logged)
// when the item is left out because its path would not fit.
bool DescribeFolderItem(const char* path, size_t pathLength, const char* name, FileEntryInfo& info)
{
    // The slash is counted only when the folder path lacks one: "/a" with "bc" needs 2 + 1 + 2 = 5
    // bytes, "/a/" with "bc" needs 3 + 2 = 5 as well.
    const bool needsSlash = pathLength == 0 || path[pathLength - 1] != '/';
    const size_t nameLength = strlen(name);
    const size_t total = pathLength + (needsSlash ? 1 : 0) + nameLength;
    if (total > kFileEntryMaxPathLength)
    {
        // A cut name would point at some other item; leave this one out.
        ErrorString(Format("Skipping '%s' in '%.80s': its path is longer than %d bytes.",
                           name, path, int(kFileEntryMaxPathLength)).c_str());
        return false;
    }
    memcpy(info.path, path, pathLength);
    size_t at = pathLength;
    if (needsSlash)
        info.path[at++] = '/';
    memcpy(info.path + at, name, nameLength + 1);
    // The same info is filled again for one item after another, so the fields must be reset; an
    // item that vanished since it was listed keeps these defaults and is still reported.
    info.modified = DateTime();
    info.isDirectory = false;
    info.isSymLink = false;
    info.isHidden = name[0] == '.';

    struct stat status;
    if (stat(info.path, &status) == 0)
    {
        info.isDirectory = S_ISDIR(status.st_mode);
        UnixTimeToVezodTime(status.st_mtime, info.modified);
    }
    else if (lstat(info.path, &status) == 0)
    {
        // A link whose target is missing: report the link itself, as a file.
        info.isSymLink = S_ISLNK(status.st_mode);
        UnixTimeToVezodTime(status.st_mtime, info.modified);
    }
    return true;
}

// Every folder lists itself and its parent under these names. Following them would make a
// recursive listing run in circles and a recursive delete climb out of its folder.
bool IsDotOrDotDot(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Hands keep each item of the folder that the flags keep, in the order the
// folder lists them, until keep answers false. False when the folder cannot be
// read.
template <typename Keep>
bool VisitFolderItems(const char* path, FileEnumerationFlag flags, Keep keep)
{
    DIR* folder = opendir(path);
    if (!folder)
        return false;
    const size_t pathLength = strlen(path);
    // One info serves the whole visit and is overwritten by the next item, so keep must copy what
    // it wants to hold on to.
    FileEntryInfo info;
    while (struct dirent* item = readdir(folder))
    {
        if (IsDotOrDotDot(item->d_name))
            continue;
        // A dropped item never reaches keep, so a recursive listing does not enter a folder that
        // the flags leave out. An item skipped for its length does not make the visit fail.
        if (!DescribeFolderItem(path, pathLength, item->d_name, info) || IsDroppedByEnumerationFlags(info, flags))
            continue;
        // Leaves the loop rather than the function, so that the folder is closed on this way out
        // too.
        if (!keep(info))
            break;
    }
    closedir(folder);
    return true;
}
}  // namespace

// A folder comes before its contents in the list. The first subfolder that cannot be read ends the
// walk at every level and gives false, but the items added up to then stay in the list.
bool LocalFileSystemPosix::Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags)
{
    bool ok = true;
    const bool read = VisitFolderItems(path, flags, [&](const FileEntryInfo& info) {
        list.push_back(info);
        // The path passed down belongs to this level's visit and not to the list, so it stays
        // valid while the deeper levels append.
        if (recursive && info.isDirectory && !Enumerate(info.path, list, true, state, flags))
        {
            ok = false;
            return false;
        }
        return true;
    });
    return read && ok;
}

// False for an empty folder, for one whose items are all dropped and for one that cannot be read;
// found is then left untouched. The order is that of the folder, not sorted.
bool LocalFileSystemPosix::FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags)
{
    bool any = false;
    const bool read = VisitFolderItems(path, flags, [&](const FileEntryInfo& info) {
        found = info;
        any = true;
        return false;
    });
    return read && any;
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    // access follows links, so a link whose target is missing does not exist by this answer.
    return access(entry.m_Path, F_OK) == 0;
}

// ---------------------------------------------------------------------------------
// LocalFileSystemPosix: folders

std::string LocalFileSystemPosix::GetApplicationPath() { return s_ApplicationPath; }

// The contents and managed folders are built on this one, so all three depend on
// SetApplicationPath having been called; until then the path they start from is empty.
std::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string LocalFileSystemPosix::GetUserAppCacheFolder()
{
    std::string data = GetUserAppDataFolder();
    // Without a data folder there is nothing to append to; going on would name and create a folder
    // relative to wherever the process runs.
    if (data.empty())
        return data;
    std::string caches = AppendPathName(data, "Caches");
    CreateDirectory(caches);
    return caches;
}

std::string LocalFileSystemPosix::GetUserAppDataFolder()
{
    return GetUserConfigFolder();
}

// An unset or empty HOME gives an empty answer, which the data and cache folders pass on. A
// missing folder is created with 0700, open to its owner only.
std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = getenv("HOME");
    if (!home || !*home)
        return std::string();
    std::string folder = AppendPathName(home, ".config/vezod3d");
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
    {
        printf_console("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string LocalFileSystemPosix::GetHomeDirectoryPath()
{
    // The first answer found is kept, so a later change of HOME is not noticed. An empty result is
    // not held as an answer, and the next call searches again.
    if (!m_HomeDirectory.empty())
        return m_HomeDirectory;
    const char* home = getenv("HOME");
    if (home && *home)
    {
        m_HomeDirectory = home;
        return m_HomeDirectory;
    }
    struct passwd record;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no record and then leaves found null, hence the
    // separate tests. pw_dir points into the local buffer, so it must be copied into the string
    // before returning.
    if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir)
        m_HomeDirectory = found->pw_dir;
    return m_HomeDirectory;
}

// ---------------------------------------------------------------------------------

void SetupFileLimits()
{
    // The number of open files aimed for. A soft limit of 1024 becomes 10240 under a hard limit of
    // 524288, but only 4096 under a hard limit of 4096; a soft limit of 65536 is left alone.
    const rlim_t kWanted = 10240;
    struct rlimit limits;
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0)
    {
        printf_console("setrlimit() failed with errno=%d\n", errno);
        return;
    }
    // Only the soft limit moves, and never above the hard one: an unprivileged process
    // cannot raise a hard limit again once lowered.
    rlim_t target = limits.rlim_max == RLIM_INFINITY || limits.rlim_max > kWanted ? kWanted : limits.rlim_max;
    if (limits.rlim_cur != RLIM_INFINITY && limits.rlim_cur >= target)
        return;
    // An unlimited soft limit must not be lowered to the target; the test above leaves this case
    // out.
    if (limits.rlim_cur == RLIM_INFINITY)
        return;
    limits.rlim_cur = target;
    if (setrlimit(RLIMIT_NOFILE, &limits) != 0)
        printf_console("setrlimit() failed with errno=%d\n", errno);
}
