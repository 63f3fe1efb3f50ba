/*
 * Supplies the file tests with raw POSIX helpers that bypass the code under test, a temporary
 * folder that is removed with its object, and an in-memory handler with failures that can be
 * switched on. The handler keeps files as a map from full path to bytes and folders as a set of
 * paths. Open hangs an OpenFile with a path and a position on the entry; reads, writes and seeks
 * work through it until Close frees it. The switches and counters sit on the handler, so they are
 * shared by the files opened through it.
 */
#include "Tests/Files/FilesTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/Files/FileSystem.h"

// Many fixtures call this in one process, so it starts the shared instance only if none is
// mounted.
void StartFileSystemForTests()
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
}

// ---------------------------------------------------------------------------------

ScratchFolder::ScratchFolder()
{
    const char* root = getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one. mkdtemp replaces the six X's in place, so it
    // needs a writable copy with its own terminator.
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/vezod-files-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    // On failure the path stays empty, and the destructor then removes nothing.
    if (mkdtemp(text.data()))
        m_Path = text.data();
}

ScratchFolder::~ScratchFolder()
{
    if (!m_Path.empty())
        RawRemoveTree(m_Path);
}

// ---------------------------------------------------------------------------------

bool WriteRawFile(const std::string& path, const std::string& bytes)
{
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        return false;
    bool written = write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // The close stands first in the expression, so the descriptor is released even after a short
    // write.
    return close(descriptor) == 0 && written;
}

std::string ReadRawFile(const std::string& path)
{
    std::string bytes;
    int descriptor = open(path.c_str(), O_RDONLY);
    // The marker tells a missing file from an empty one, which gives "".
    if (descriptor < 0)
        return "<missing>";
    char buffer[65536];
    for (ssize_t got; (got = read(descriptor, buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, size_t(got));
    close(descriptor);
    return bytes;
}

bool RawExists(const std::string& path)
{
    struct stat status;
    // lstat looks at the link itself, so a link whose target is gone still exists here.
    return lstat(path.c_str(), &status) == 0;
}

bool RawIsDirectory(const std::string& path)
{
    struct stat status;
    // For the same reason a link to a folder is not reported as a folder.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool RawMakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0;
}

bool RawMakeFolderChain(const std::string& path)
{
    // Starting at 1 skips the root slash: "/a/b/c" makes "/a", then "/a/b". Results are ignored
    // because parents may exist already; the last line decides for the whole path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    return mkdir(path.c_str(), 0755) == 0 || RawIsDirectory(path);
}

void RawRemoveTree(const std::string& path)
{
    struct stat status;
    // Links are not followed, so a link to a folder is unlinked and the folder behind it keeps its
    // content.
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
    {
        // A folder without read, write or search permission could not be listed or emptied, so its
        // mode is restored first.
        chmod(path.c_str(), 0755);
        if (DIR* folder = opendir(path.c_str()))
        {
            while (dirent* item = readdir(folder))
            {
                // Without this test the recursion would enter the folder itself again and then
                // climb into its parent.
                if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
                    RawRemoveTree(path + "/" + item->d_name);
            }
            closedir(folder);
        }
        rmdir(path.c_str());
        return;
    }
    unlink(path.c_str());
}

// ---------------------------------------------------------------------------------
// FakeFileSystemHandler

FakeFileSystemHandler::FakeFileSystemHandler(const std::string& prefix) : m_Prefix(prefix) {}

FakeFileSystemHandler::~FakeFileSystemHandler() {}

bool FakeFileSystemHandler::CanHandle(const char* path)
{
    return path && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void FakeFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

void FakeFileSystemHandler::DestroyFileEntry(FileEntryData& entry)
{
    // Frees the OpenFile of an entry that was never closed. After a normal Close the state is null
    // and this does nothing.
    Close(entry);
}

bool FakeFileSystemHandler::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    // Counted before anything can fail, so that attempts on a missing file are seen too.
    ++openCalls;
    std::string path = entry.m_Path;
    if (permission == kFilePermissionRead && files.count(path) == 0)
    {
        entry.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    // Writing alone empties the file. The other branch keeps the bytes, and the bare lookup
    // creates an entry if there is none.
    if (permission == kFilePermissionWrite)
        files[path].clear();
    else
        files[path];
    // The entry owns this object until Close deletes it.
    entry.m_State = new OpenFile{path, 0};
    return true;
}

bool FakeFileSystemHandler::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    if (!file)
        return false;
    file->position = position;
    // The inner result is not passed on: at or past the end this overload returns true with
    // bytesRead at 0, where the sequential one returns false.
    Read(entry, count, buffer, bytesRead);
    return true;
}

bool FakeFileSystemHandler::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    bytesRead = 0;
    if (!file)
        return false;
    // Records the size asked for, including reads that then find the end of the file.
    readSizes.push_back(count);
    const std::string& bytes = files[file->path];
    if (file->position >= bytes.size())
        return false;
    // With 10 bytes stored, position 4 and a count of 16, this gives 6.
    bytesRead = std::min<uint64_t>(count, bytes.size() - file->position);
    memcpy(buffer, bytes.data() + file->position, size_t(bytesRead));
    file->position += bytesRead;
    return true;
}

bool FakeFileSystemHandler::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    if (!file)
        return false;
    file->position = position;
    return Write(entry, count, buffer, bytesWritten);
}

bool FakeFileSystemHandler::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    bytesWritten = 0;
    if (!file || file->path == failWritesTo)
        return false;
    writeSizes.push_back(count);
    // The limit is a budget for all writes together. With 3 left, a write of 6 stores 3, and the
    // next one stores nothing yet still returns true, so callers must look at bytesWritten.
    uint64_t allowed = std::min(count, writeLimit);
    writeLimit -= allowed;
    std::string& bytes = files[file->path];
    // The content only grows, so writing in the middle keeps the bytes behind it, and a gap past
    // the old end is filled with zeros.
    if (bytes.size() < file->position + allowed)
        bytes.resize(size_t(file->position + allowed));
    memcpy(&bytes[size_t(file->position)], buffer, size_t(allowed));
    file->position += allowed;
    bytesWritten = allowed;
    return true;
}

bool FakeFileSystemHandler::Close(FileEntryData& entry)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    if (!file)
        return true;
    // The state is freed before the answer is chosen, so failCloses changes the result but leaks
    // nothing, and a second Close returns true.
    delete file;
    entry.m_State = nullptr;
    return !failCloses;
}

bool FakeFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, FileOrigin)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    if (!file || offset < 0)
        return false;
    file->position = uint64_t(offset);
    return true;
}

uint64_t FakeFileSystemHandler::Position(FileEntryData& entry)
{
    OpenFile* file = static_cast<OpenFile*>(entry.m_State);
    return file ? file->position : 0;
}

uint64_t FakeFileSystemHandler::Size(FileEntryData& entry)
{
    std::map<std::string, std::string>::const_iterator it = files.find(entry.m_Path);
    // Found by path, so the entry need not be open; an unknown path gives 0.
    return it == files.end() ? 0 : it->second.size();
}

bool FakeFileSystemHandler::IsDir(FileEntryData& entry)
{
    return folders.count(entry.m_Path) != 0;
}

bool FakeFileSystemHandler::CreateAsDir(FileEntryData& entry)
{
    // insert reports false for a path already in the set, so making an existing folder fails.
    return folders.insert(entry.m_Path).second;
}

bool FakeFileSystemHandler::Delete(FileEntryData& entry, bool recursive)
{
    std::string path = entry.m_Path;
    // Noted before the lookup, so attempts on paths that do not exist are recorded as well.
    deleted.push_back(path);
    // The slash limits the match to real children: deleting "fake:/a" must not touch "fake:/ab".
    std::string below = path + "/";
    if (recursive)
    {
        for (std::map<std::string, std::string>::iterator it = files.begin(); it != files.end();)
            it = it->first.compare(0, below.size(), below) == 0 ? files.erase(it) : std::next(it);
        for (std::set<std::string>::iterator it = folders.begin(); it != folders.end();)
            it = it->compare(0, below.size(), below) == 0 ? folders.erase(it) : std::next(it);
    }
    // The sum makes both erasures run; a logical or would skip the second after the first one
    // succeeded.
    return files.erase(path) + folders.erase(path) != 0;
}

bool FakeFileSystemHandler::Enumerate(const char* path, FileEntryList& list, bool, void*&, FileEnumerationFlag)
{
    std::string below = std::string(path) + "/";
    // One sorted set gives files and folders a common name order, and a path present in both is
    // listed once.
    std::set<std::string> names;
    for (const auto& file : files)
        names.insert(file.first);
    names.insert(folders.begin(), folders.end());
    for (const std::string& name : names)
    {
        // Keeps direct children: below "fake:/d", "fake:/d/x" stays and "fake:/d/x/y" is passed
        // over.
        if (name.compare(0, below.size(), below) != 0 || name.find('/', below.size()) != std::string::npos)
            continue;
        FileEntryInfo& info = list.emplace_back();
        strncpy(info.path, name.c_str(), sizeof(info.path) - 1);
        info.isDirectory = folders.count(name) != 0;
    }
    // Success depends on the folder being registered, even if files below it were listed.
    return folders.count(path) != 0;
}

bool FakeFileSystemHandler::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string source = from.m_Path;
    std::string destination = to.m_Path;
    if (files.count(source) == 0 && folders.count(source) == 0)
    {
        from.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    // Map and set keys cannot be changed in place, so the new state is built aside and swapped in
    // at the end.
    std::map<std::string, std::string> movedFiles;
    std::set<std::string> movedFolders;
    for (const auto& file : files)
    {
        // Takes the source and what lies below it. Moving "fake:/a" to "fake:/b" turns "fake:/a/f"
        // into "fake:/b/f", while "fake:/ab" keeps its name.
        bool inside = file.first == source || file.first.compare(0, source.size() + 1, source + "/") == 0;
        movedFiles[inside ? destination + file.first.substr(source.size()) : file.first] = file.second;
    }
    for (const std::string& folder : folders)
    {
        bool inside = folder == source || folder.compare(0, source.size() + 1, source + "/") == 0;
        movedFolders.insert(inside ? destination + folder.substr(source.size()) : folder);
    }
    files.swap(movedFiles);
    folders.swap(movedFolders);
    from.m_Error = kFileSystemErrorNone;
    return true;
}

bool FakeFileSystemHandler::Exists(FileEntryData& entry)
{
    return files.count(entry.m_Path) != 0 || folders.count(entry.m_Path) != 0;
}
