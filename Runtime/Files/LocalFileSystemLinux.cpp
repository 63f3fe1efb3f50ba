// The Linux local handler: what the POSIX handler leaves to the platform.
#include "Runtime/Files/LocalFileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/ApplicationFolders.h"

namespace
{
// Atomic because the setter and AtomicMove may run on different threads.
std::atomic<bool> s_ForceCopyingMove(false);

const size_t kCopyBufferSize = 65536;
// Names of 255 UTF-16 units or more are refused, as on the volumes games were made on.
const size_t kMaxNameUnits = 255;
// The folder below the XDG cache root that belongs to the player.
const char* const kUserCacheFolderName = "com.vezod.player";

// Cuts at the last slash without asking the disk: "/a/b" gives "/a", "/a" gives "/", and a name
// with no slash gives an empty string. The root answers itself, which MakeFolderChain checks for
// to end its climb.
std::string ParentFolderOf(const std::string& absolutePath)
{
    size_t slash = absolutePath.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : absolutePath.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link that leads to a folder counts as one.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Counts from the lead bytes of the UTF-8 text alone. An "a", an "é" and an emoji take 1 + 2 + 4 =
// 7 bytes, but count as 1 + 1 + 2 = 4 units.
size_t CountUTF16Units(const char* text)
{
    size_t units = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    {
        if ((*c & 0xC0) == 0x80)
            continue;           // continuation byte
        units += *c >= 0xF0 ? 2 : 1;  // four-byte sequences need a surrogate pair
    }
    return units;
}

int CopyRegularFile(const std::string& from, const std::string& to, const struct stat& status, bool sync)
{
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    // O_EXCL makes an existing destination an error instead of overwriting it. The mask drops the
    // file type and keeps the permission bits, so 0100644 becomes 0644.
    int destination = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    if (destination < 0)
    {
        // Saved before close, which may change errno.
        int error = errno;
        close(source);
        return error;
    }
    int error = 0;
    char* buffer = static_cast<char*>(VEZOD_MALLOC(kMemTempAlloc, kCopyBufferSize));
    if (!buffer)
        error = ENOMEM;
    while (error == 0)
    {
        ssize_t got = read(source, buffer, kCopyBufferSize);
        if (got < 0)
        {
            // An interrupted read leaves error at 0, so the loop tries again; any other failure
            // sets it and ends the loop.
            if (errno != EINTR)
                error = errno;
            continue;
        }
        if (got == 0)
            break;
        // write may take fewer bytes than asked. If 65536 were read and the first call takes
        // 40000, the next starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < got && error == 0;)
        {
            ssize_t put = write(destination, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                done += put;
        }
    }
    VEZOD_FREE(kMemTempAlloc, buffer);
    if (error == 0)
    {
        // The times are set after the last write, since each write would renew the modification
        // time. A failure here does not fail the copy.
        struct timespec times[2] = {status.st_atim, status.st_mtim};
        futimens(destination, times);
        if (sync && fsync(destination) != 0)
            error = errno;
    }
    // close can still report a failed write, but an earlier error is the one kept.
    if (close(destination) != 0 && error == 0)
        error = errno;
    close(source);
    return error;
}

// Copies a file, a link (as a link) or a folder with everything below it. The
// destination must not exist. Answers errno, 0 on success.
int CopyTree(const std::string& from, const std::string& to, bool sync)
{
    struct stat status;
    // lstat looks at the link itself, so links inside a folder are recreated with the same text
    // and the copy cannot run in circles through them.
    if (lstat(from.c_str(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode))
    {
        char text[PATH_MAX];
        ssize_t length = readlink(from.c_str(), text, sizeof(text) - 1);
        if (length < 0)
            return errno;
        text[length] = '\0';
        return symlink(text, to.c_str()) == 0 ? 0 : errno;
    }
    if (S_ISREG(status.st_mode))
        return CopyRegularFile(from, to, status, sync);
    // Sockets, pipes and devices are not copied; meeting one fails the whole tree.
    if (!S_ISDIR(status.st_mode))
        return ENOTSUP;

    // The owner gets full rights while the folder is being filled, otherwise a read-only source
    // folder could not receive its items. A mode of 0555 is created as 0755 and set back to 0555
    // by the chmod after the last item.
    if (mkdir(to.c_str(), (status.st_mode & 07777) | 0700) != 0)
        return errno;
    DIR* folder = opendir(from.c_str());
    if (!folder)
        return errno;
    int error = 0;
    while (struct dirent* item = readdir(folder))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        // The first error stops the copy and leaves what was already made; the callers remove it
        // with RemoveTree.
        error = CopyTree(from + "/" + item->d_name, to + "/" + item->d_name, sync);
        if (error != 0)
            break;
    }
    closedir(folder);
    if (error == 0)
        chmod(to.c_str(), status.st_mode & 07777);
    return error;
}

// Removes a file, link or folder tree without following links.
void RemoveTree(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return;
    // A link to a folder is not a folder for lstat, so only the link is removed and the folder it
    // leads to stays.
    if (!S_ISDIR(status.st_mode))
    {
        unlink(path.c_str());
        return;
    }
    if (DIR* folder = opendir(path.c_str()))
    {
        while (struct dirent* item = readdir(folder))
        {
            if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
                RemoveTree(path + "/" + item->d_name);
        }
        closedir(folder);
    }
    // rmdir takes only an empty folder, so the contents have to go first. Failures are not
    // reported here, which is why the moving callers look afterwards whether the source is still
    // there.
    rmdir(path.c_str());
}

// A fresh hidden name beside a destination, for copies that replace it in one rename.
std::string TemporaryNameBeside(const std::string& destination)
{
    // Being in the destination's own folder keeps the final rename on one device. The random part
    // keeps moves that run at the same time apart.
    VezodGUID guid;
    guid.Init();
    return AppendPathName(ParentFolderOf(destination), ".vezod-move-" + GUIDToString(guid).substr(0, 16));
}

// Tries the full path first, then moves one name after another from head to tail until the head
// exists. If "/link" leads to "/data" and nothing below it exists, "/link/new/file" ends with head
// "/link" and tail "/new/file" and gives "/data/new/file".
std::string ResolveAllLinks(const std::string& absolutePath)
{
    char resolved[PATH_MAX];
    if (realpath(absolutePath.c_str(), resolved))
        return resolved;
    // A missing tail stays as written, below the resolved part that exists.
    std::string head = absolutePath;
    std::string tail;
    while (!head.empty() && head != "/")
    {
        size_t slash = head.rfind('/');
        if (slash == std::string::npos)
            break;
        tail = head.substr(slash) + tail;
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
        // When only the root exists, the tail already starts with a slash; adding it to "/" would
        // double it.
        if (realpath(head.c_str(), resolved))
            return std::string(resolved) == "/" ? tail : resolved + tail;
    }
    return absolutePath;
}

// Folder variables of the XDG base-directory rules: an absolute value wins, anything
// else falls back to the home folder's default.
std::string XdgFolder(const char* variable, const char* homeRelativeDefault, const std::string& home)
{
    // A relative value is ignored like an unset one. Without a home folder the answer is empty,
    // and callers must check for that before appending to it.
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    if (home.empty())
        return std::string();
    return AppendPathName(home, homeRelativeDefault);
}

// The trash's Path= value: bytes outside the unreserved set are percent-encoded.
std::string EncodeTrashPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so each byte of a multi-byte character is encoded by itself. A space, 0x20,
    // gives the hex digits 2 and 0: "/a b" becomes "/a%20b".
    for (unsigned char c : path)
    {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
        {
            out += char(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Reserves a name in the trash by creating its info file exclusively, as other trash
// users do; answers the name, or empty when none could be had.
std::string ReserveTrashName(const std::string& infoFolder, const std::string& name, const std::string& originalPath)
{
    char date[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = std::string("[Trash Info]\nPath=") + EncodeTrashPath(originalPath) + "\nDeletionDate=" + date + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        // The first try uses the plain name, later ones add a number from 2 on: "a.txt",
        // "a.txt.2", "a.txt.3".
        std::string candidate = attempt == 1 ? name : Format("%s.%d", name.c_str(), attempt);
        std::string infoPath = infoFolder + "/" + candidate + ".trashinfo";
        int descriptor = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
        {
            // Only a taken name is worth another try; any other error would meet the next
            // candidate too.
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        bool written = write(descriptor, text.data(), text.size()) == ssize_t(text.size());
        close(descriptor);
        if (!written)
        {
            // A partly written record is removed again, which also frees the name.
            unlink(infoPath.c_str());
            return std::string();
        }
        return candidate;
    }
    return std::string();
}

// Climbs to the nearest existing folder, then creates the missing ones on the way back down, all
// with the same mode.
bool MakeFolderChain(const std::string& path, mode_t mode)
{
    if (IsFolder(path))
        return true;
    std::string parent = ParentFolderOf(path);
    if (!parent.empty() && parent != path && !MakeFolderChain(parent, mode))
        return false;
    // EEXIST counts as success because another process may create the folder between the check and
    // this call.
    return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
}

void LocalFileSystemLinux::SetForceCopyingMoveForTests(bool force)
{
    s_ForceCopyingMove = force;
}

bool LocalFileSystemLinux::IsHidden(FileEntryData&)
{
    return false;
}

bool LocalFileSystemLinux::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t)
{
    struct stat status;
    if (stat(entry.m_Path, &status) != 0)
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    // Linux keeps no hidden flag on a file; saying it was set would be a lie.
    return (mask & kFileFlagHidden) == 0;
}

bool LocalFileSystemLinux::CreateAsFile(FileEntryData& entry)
{
    std::string path = ToAbsolute(entry.m_Path);
    // Checked first so that a missing parent is reported as not found and no folder is created on
    // the way.
    if (!IsFolder(ParentFolderOf(path)))
    {
        entry.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    if (CountUTF16Units(GetLastPathNameComponent(path).c_str()) >= kMaxNameUnits)
    {
        ErrorString("str.length >= 255");
        entry.m_Error = kFileSystemErrorOther;
        return false;
    }
    // O_EXCL lets the existence check and the creation happen in one step, so two callers cannot
    // both create the file.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    close(descriptor);
    entry.m_Error = kFileSystemErrorNone;
    return true;
}

bool LocalFileSystemLinux::MoveToTrash(FileEntryData& entry)
{
    std::string path = ToAbsolute(entry.m_Path);
    // With a trailing slash, lstat would follow a link to its folder instead of seeing the link.
    // The size check keeps "/" itself from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    std::string trash = XdgFolder("XDG_DATA_HOME", ".local/share", GetHomeDirectoryPath());
    if (trash.empty())
    {
        entry.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    trash = AppendPathName(trash, "Trash");
    std::string files = trash + "/files";
    std::string info = trash + "/info";
    if (!MakeFolderChain(files, 0700) || !MakeFolderChain(info, 0700))
    {
        entry.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    // The info record comes first because creating it claims the name; the item then goes into the
    // files folder under that same name.
    std::string name = ReserveTrashName(info, GetLastPathNameComponent(path), path);
    if (name.empty())
    {
        entry.m_Error = kFileSystemErrorOther;
        return false;
    }
    std::string destination = files + "/" + name;
    int error = rename(path.c_str(), destination.c_str()) == 0 ? 0 : errno;
    if (error == EXDEV)
    {
        // The trash lives on the home device: copy the item there, then remove it.
        error = CopyTree(path, destination, true);
        if (error == 0)
            RemoveTree(path);
        else
            RemoveTree(destination);
        // RemoveTree reports nothing, so a source that is still there is the only sign that the
        // removal failed.
        struct stat left;
        if (error == 0 && lstat(path.c_str(), &left) == 0)
            error = EACCES;
    }
    if (error != 0)
        unlink((info + "/" + name + ".trashinfo").c_str());
    entry.m_Error = ConvertErrnoToFileSystemError(error);
    return error == 0;
}

bool LocalFileSystemLinux::Target(FileEntryData& entry, FileSystemEntry& target)
{
    return target.Set(ResolveAllLinks(ToAbsolute(entry.m_Path)).c_str());
}

// Taking a lock opens the entry if needed and leaves it open, because the lock lasts only as long
// as that open file. Releasing therefore closes the entry as well, and fails when nothing is open.
bool LocalFileSystemLinux::Lock(FileEntryData& entry, FileLockMode mode)
{
    if (mode == kFileLockRelease)
    {
        int descriptor = GetDescriptor(entry);
        if (descriptor < 0 || flock(descriptor, LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    if (mode != kFileLockShared && mode != kFileLockExclusive)
        return false;
    if (GetDescriptor(entry) < 0 && !Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorLockOpen))
        return false;
    // LOCK_NB makes a conflicting lock fail at once instead of waiting for its holder.
    int operation = (mode == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(GetDescriptor(entry), operation) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemLinux::Copy(FileEntryData& from, FileEntryData& to)
{
    std::string source = ResolveAllLinks(ToAbsolute(from.m_Path));
    std::string destination = ToAbsolute(to.m_Path);
    struct stat status;
    // lstat also finds a link that leads nowhere. Since nothing may exist here beforehand, the
    // cleanup after a failed copy can delete the whole destination.
    if (lstat(destination.c_str(), &status) == 0)
    {
        // A copy never replaces what is already there.
        to.m_Error = kFileSystemErrorOther;
        return false;
    }
    int error = CopyTree(source, destination, false);
    if (error != 0)
        RemoveTree(destination);
    from.m_Error = ConvertErrnoToFileSystemError(error);
    return error == 0;
}

// Tries a plain rename first and copies only on EXDEV; other errors are reported as they are. A
// link is moved as a link, since the source is not resolved.
bool LocalFileSystemLinux::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string source = ToAbsolute(from.m_Path);
    std::string destination = ToAbsolute(to.m_Path);
    struct stat status;
    if (lstat(source.c_str(), &status) != 0)
    {
        from.m_Error = ConvertErrnoToFileSystemError(errno);
        return false;
    }
    if (!IsFolder(ParentFolderOf(destination)))
    {
        from.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    int error = 0;
    if (!s_ForceCopyingMove)
        error = rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
    else
        error = EXDEV;
    if (error == EXDEV)
    {
        // Across devices: a synced copy under a temporary name beside the destination
        // replaces it in one rename, so the destination is never seen half written.
        std::string temporary = TemporaryNameBeside(destination);
        error = CopyTree(source, temporary, true);
        if (error == 0 && rename(temporary.c_str(), destination.c_str()) != 0)
            error = errno;
        if (error != 0)
        {
            RemoveTree(temporary);
        }
        else
        {
            // The source goes only after the copy has its final name, so a failure before this
            // point leaves the source whole.
            RemoveTree(source);
            if (lstat(source.c_str(), &status) == 0)
            {
                ErrorString(Format("Moved '%s' to '%s' by copying, but the source could not be removed.", source.c_str(), destination.c_str()).c_str());
                error = EACCES;
            }
        }
    }
    from.m_Error = ConvertErrnoToFileSystemError(error);
    return error == 0;
}

bool LocalFileSystemLinux::Touch(FileEntryData& entry)
{
    // A null time sets both the access and the modification time to now. A missing file is not
    // created but answers an error.
    bool touched = utimensat(AT_FDCWD, entry.m_Path, nullptr, 0) == 0;
    entry.m_Error = touched ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return touched;
}

std::string LocalFileSystemLinux::GetApplicationPath()
{
    if (s_ApplicationPath[0] != '\0')
        return s_ApplicationPath;
    // Looked up once and kept. A path set by SetApplicationPath still wins later, because it is
    // tested on each call before this line.
    static const std::string bundle = GetRunningBundlePath();
    return bundle;
}

std::string LocalFileSystemLinux::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemLinux::GetApplicationContentsPath()
{
    // The contents and managed folders build on GetApplicationPath, so setting another application
    // path moves them too.
    return AppendPathName(GetApplicationPath(), "Contents");
}

std::string LocalFileSystemLinux::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Frameworks/Managed");
}

std::string LocalFileSystemLinux::GetUserAppCacheFolder()
{
    std::string root = XdgFolder("XDG_CACHE_HOME", ".cache", GetHomeDirectoryPath());
    // An empty root is passed on as it is; appending to it would give a path unrelated to the
    // user's home.
    return root.empty() ? root : AppendPathName(root, kUserCacheFolderName);
}

std::string LocalFileSystemLinux::GetUserAppDataFolder()
{
    std::string root = XdgFolder("XDG_DATA_HOME", ".local/share", GetHomeDirectoryPath());
    return root.empty() ? root : AppendPathName(root, "Vezod");
}

std::string LocalFileSystemLinux::LastErrorMessage()
{
    char buffer[2048];
    // The GNU form answers a pointer that need not be the buffer.
    const char* text = strerror_r(errno, buffer, sizeof(buffer));
    return text ? text : "";
}
