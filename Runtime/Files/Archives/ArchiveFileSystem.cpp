/*
 * Keeps a sorted table from path key to archive node and answers file-system calls from it. The
 * mount calls end in AddStorage, which appends the reader to m_Storages in mount order and enters
 * its nodes in m_Items; the unmount calls undo this through RemoveStorage. Path queries shorten
 * their path with GetLocalPath and look it up in m_Items. Open turns a found item into an
 * ArchiveReadFile kept in entry.m_State, on which reads, seeks and Close then work without the
 * table. Items hold bare pointers to readers and nodes, so a reader must leave the table before it
 * is deleted.
 */
#include "Runtime/Files/Archives/ArchiveFileSystem.h"

#include <cstring>
#include <set>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/MemoryFileSystem.h"

using namespace ArchiveStorageHeader;

ArchiveFileSystem::ArchiveFileSystem(const char* root)
    : m_Root(root ? root : ""), m_Storages(kMemFile), m_MemoryFileSystem(nullptr), m_MemoryArchiveCounter(0)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    // dense_hash_map needs two key values set aside, one for unused slots and one for erased ones,
    // before its first insert and erase. Neither may ever be stored as a real path, which is why
    // MountArchive refuses both.
    m_ArchivesByPath.set_empty_key(std::string());
    m_ArchivesByPath.set_deleted_key(std::string("<>"));
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Readers mounted by pointer belong to their callers.
    for (ArchivesByPath::value_type& mounted : m_ArchivesByPath)
        VEZOD_DELETE(mounted.second, kMemFile);
    for (MemoryArchives::value_type& mounted : m_MemoryArchives)
        VEZOD_DELETE(mounted.second.second, kMemFile);
    // Goes after the readers, since those mounted from memory read from files that live in this
    // file system.
    if (m_MemoryFileSystem)
        VEZOD_DELETE(m_MemoryFileSystem, kMemFile);
}

// The prefix and the node path are joined with no separator: prefix "dlc/" and node "a.txt" give
// "dlc/a.txt", while "dlc" would give "dlca.txt". The prefix has to be set before AddStorage and
// stay the same until RemoveStorage, which builds the same keys again to find the items.
std::string ArchiveFileSystem::KeyOf(const ArchiveStorageReader* reader, const Node& node)
{
    return reader->GetMountPrefix() + node.path;
}

// Number 3 gives "memarchive3". Unmounting rebuilds the name from the stored number, so both sides
// have to use this method.
std::string ArchiveFileSystem::MemoryArchiveName(uint32_t number)
{
    return Format("memarchive%u", number);
}

void ArchiveFileSystem::AddItemsOf(ArchiveStorageReader* reader)
{
    // A reader without its full directory is still counted in m_Storages but brings no items, so
    // none of its files can be found by path.
    if (!reader->IsDirectoryComplete())
        return;
    // Plain assignment lets a later mount overwrite the item of an earlier one. The node address
    // is kept, so the reader's directory must not change while it is mounted.
    for (const Node& node : reader->GetDirectoryInfo().nodes)
        m_Items[KeyOf(reader, node)] = ArchiveItem{reader, &node};
}

void ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    m_Storages.push_back(reader);
    AddItemsOf(reader);
}

// Has to run while the reader is still alive, because its node list tells which keys to release. A
// reader that is not in m_Storages changes nothing.
void ArchiveFileSystem::RemoveStorage(ArchiveStorageReader* reader)
{
    size_t index = 0;
    while (index < m_Storages.size() && m_Storages[index] != reader)
        ++index;
    if (index == m_Storages.size())
        return;
    m_Storages.erase(m_Storages.begin() + index);
    if (!reader->IsDirectoryComplete())
        return;
    // Only this reader's items go. A key it took over from an earlier archive falls
    // back to the latest other mount that holds it, as if this one had never been
    // mounted.
    std::set<std::string> released;
    for (const Node& node : reader->GetDirectoryInfo().nodes)
    {
        std::string key = KeyOf(reader, node);
        Items::iterator item = m_Items.find(key);
        // A key that a later mount has taken over points at that other reader and must stay.
        if (item != m_Items.end() && item->second.storage == reader)
        {
            m_Items.erase(item);
            released.insert(key);
        }
    }
    if (released.empty())
        return;
    // m_Storages is in mount order, so with A and B both holding a released key, A writes it first
    // and B, mounted later, overwrites it. Erasing from the middle of the list above keeps that
    // order.
    for (ArchiveStorageReader* remaining : m_Storages)
    {
        if (!remaining->IsDirectoryComplete())
            continue;
        for (const Node& node : remaining->GetDirectoryInfo().nodes)
        {
            std::string key = KeyOf(remaining, node);
            if (released.count(key))
                m_Items[key] = ArchiveItem{remaining, &node};
        }
    }
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* prefix)
{
    // The container is opened before the mutex is taken, so lookups on other threads do not wait
    // for it. The path is checked only afterwards, so a second mount of the same path opens the
    // container and then drops the new reader; the first mount stays as it was.
    ArchiveStorageReader* reader = VEZOD_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Initialize(path) != 0)
    {
        VEZOD_DELETE(reader, kMemFile);
        return false;
    }
    reader->SetMountPrefix(prefix ? prefix : "");
    AutoLock lock(m_Mutex);
    std::string key(path ? path : "");
    // Refuses the two key values reserved in the constructor and a path that is already mounted;
    // overwriting the entry would lose the pointer to the earlier reader.
    if (key.empty() || key == "<>" || m_ArchivesByPath.find(key) != m_ArchivesByPath.end())
    {
        VEZOD_DELETE(reader, kMemFile);
        return false;
    }
    m_ArchivesByPath[key] = reader;
    AddStorage(reader);
    return true;
}

// The reader must already be initialized and carry its prefix. It enters neither of the owning
// tables, so the destructor leaves it alone and the caller must unmount it by pointer before
// deleting it.
bool ArchiveFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    AutoLock lock(m_Mutex);
    AddStorage(reader);
    return true;
}

// Wraps the bytes in a memory file, opens a reader over that file and records both under the
// address of the data. That address is the handle UnmountArchiveFromMemory expects.
bool ArchiveFileSystem::MountArchiveFromMemory(void* data, uint64_t size, bool owns)
{
    uint32_t number;
    {
        AutoLock lock(m_Mutex);
        if (!m_MemoryFileSystem)
            m_MemoryFileSystem = VEZOD_NEW(MemoryFileSystem, kMemFile)("");
        // Taken under the mutex, so mounts on two threads get different file names. The counter
        // does not go back when a mount fails or is undone.
        number = m_MemoryArchiveCounter++;
    }
    std::string name = MemoryArchiveName(number);
    if (!m_MemoryFileSystem->CreateFileFromData(name.c_str(), data, size, owns))
        return false;
    ArchiveStorageReader* reader = VEZOD_NEW(ArchiveStorageReader, kMemFile)();
    FileSystemEntry entry(name.c_str(), m_MemoryFileSystem);
    if (reader->Initialize(entry) != 0)
    {
        VEZOD_DELETE(reader, kMemFile);
        FileSystemEntry created(name.c_str(), m_MemoryFileSystem);
        m_MemoryFileSystem->Delete(created, false);
        return false;
    }
    AutoLock lock(m_Mutex);
    if (m_MemoryArchives.find(data) != m_MemoryArchives.end())
    {
        VEZOD_DELETE(reader, kMemFile);
        return false;
    }
    m_MemoryArchives[data] = std::make_pair(number, reader);
    AddStorage(reader);
    return true;
}

bool ArchiveFileSystem::UnmountArchive(const char* path)
{
    AutoLock lock(m_Mutex);
    ArchivesByPath::iterator found = m_ArchivesByPath.find(std::string(path ? path : ""));
    if (found == m_ArchivesByPath.end())
        return false;
    ArchiveStorageReader* reader = found->second;
    // The order matters: RemoveStorage still reads the reader's nodes, so the deletion comes last.
    RemoveStorage(reader);
    m_ArchivesByPath.erase(found);
    VEZOD_DELETE(reader, kMemFile);
    return true;
}

// Answers true even for a reader that was not mounted, and does not delete it.
bool ArchiveFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    AutoLock lock(m_Mutex);
    RemoveStorage(reader);
    return true;
}

bool ArchiveFileSystem::UnmountArchiveFromMemory(void* data)
{
    AutoLock lock(m_Mutex);
    MemoryArchives::iterator found = m_MemoryArchives.find(data);
    if (found == m_MemoryArchives.end())
        return false;
    ArchiveStorageReader* reader = found->second.second;
    RemoveStorage(reader);
    VEZOD_DELETE(reader, kMemFile);
    // The reader had to go first, as it reads from this file. The table entry is erased last
    // because its number is needed here to form the file name.
    FileSystemEntry file(MemoryArchiveName(found->second.first).c_str(), m_MemoryFileSystem);
    m_MemoryFileSystem->Delete(file, false);
    m_MemoryArchives.erase(found);
    return true;
}

bool ArchiveFileSystem::HasMountedArchives()
{
    AutoLock lock(m_Mutex);
    return !m_Storages.empty();
}

// With the root "archive:", "archive:/a/b.txt" becomes "a/b.txt", which is the form of the keys in
// m_Items. A path that is already local, such as "a/b.txt", comes back unchanged, so callers may
// pass either form.
std::string ArchiveFileSystem::GetLocalPath(const char* path) const
{
    const char* text = path ? path : "";
    const char* found = m_Root.empty() ? nullptr : strstr(text, m_Root.c_str());
    const char* local = found ? found + m_Root.size() : text;
    if (*local == '/')
        ++local;
    return local;
}

// Copies the item out under the lock. The pointers in the copy are good only until the archive
// they belong to is unmounted.
bool ArchiveFileSystem::FindItemByPath(const char* path, ArchiveItem& item)
{
    AutoLock lock(m_Mutex);
    Items::iterator found = m_Items.find(GetLocalPath(path));
    if (found == m_Items.end())
        return false;
    item = found->second;
    return true;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    if (permission != kFilePermissionRead)
        return false;
    AutoLock lock(m_Mutex);
    Items::iterator found = m_Items.find(GetLocalPath(entry.m_Path));
    if (found == m_Items.end())
    {
        entry.m_Error = kFileSystemErrorNotFound;
        return false;
    }
    // An entry that is opened again drops its earlier read file first, or that object would leak.
    if (entry.m_State)
        VEZOD_DELETE(reinterpret_cast<ArchiveReadFile*&>(entry.m_State), kMemFile);
    entry.m_State = VEZOD_NEW(ArchiveReadFile, kMemFile)(found->second.storage, found->second.node);
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    return true;
}

namespace
{
ArchiveReadFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<ArchiveReadFile*>(entry.m_State);
}
}

// The count is set to 0 first, so a call on an entry that is not open fails with a defined count.
// The other read and write calls do the same.
bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Read(position, count, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Read(count, buffer, bytesRead);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Write(position, count, buffer, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Write(count, buffer, bytesWritten);
}

// Clearing m_State makes a second Close answer false instead of deleting the file twice.
bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    if (!file)
        return false;
    VEZOD_DELETE(file, kMemFile);
    entry.m_State = nullptr;
    entry.m_Error = kFileSystemErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

// An open entry answers from its read file. Otherwise the size comes from the table, so it can be
// asked without opening; an unknown path gives 0, just like an empty file.
uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    if (ArchiveReadFile* file = OpenFileOf(entry))
        return file->Size();
    AutoLock lock(m_Mutex);
    Items::iterator found = m_Items.find(GetLocalPath(entry.m_Path));
    return found == m_Items.end() ? 0 : found->second.node->size;
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    return path && !m_Root.empty() && strstr(path, m_Root.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, path ? path : "");
}

// Stricter than CanHandle: the root must stand at the start of the path, not just somewhere in it.
bool ArchiveFileSystem::IsAbsoluteFilePath(const char* path)
{
    return path && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void ArchiveFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

// The parent path is filled in even when the answer is false; the result tells only whether the
// parent is itself an item.
bool ArchiveFileSystem::Parent(FileEntryData& entry, std::string& parentPath)
{
    parentPath = DeleteLastPathNameComponent(entry.m_Path);
    AutoLock lock(m_Mutex);
    return m_Items.find(GetLocalPath(parentPath.c_str())) != m_Items.end();
}

bool ArchiveFileSystem::IsDir(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Items::iterator found = m_Items.find(GetLocalPath(entry.m_Path));
    return found != m_Items.end() && (found->second.node->flags & kNodeDirectory);
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    return m_Items.find(GetLocalPath(entry.m_Path)) != m_Items.end();
}

bool ArchiveFileSystem::Enumerate(const char* path, FileEntryList& list, bool recursive, void*&, FileEnumerationFlag flags)
{
    std::string local = GetLocalPath(path);
    if (!local.empty() && local.back() == '/')
        local.pop_back();
    bool absolute = IsAbsoluteFilePath(path);

    AutoLock lock(m_Mutex);
    Items::iterator it;
    std::string prefix;
    if (!local.empty())
    {
        // The folder needs a node of its own: when an archive holds "a/b" but no node "a", listing
        // "a" fails.
        it = m_Items.find(local);
        if (it == m_Items.end())
            return false;
        ++it;
        // The folder's items are the keys below it: "a/bc" is no item of "a/b".
        prefix = local + "/";
    }
    else
    {
        it = m_Items.begin();
        if (it == m_Items.end())
            return false;
    }
    for (; it != m_Items.end(); ++it)
    {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            break;
        // The search starts behind the prefix. For the folder "a", "a/b" has no further slash and
        // is listed, while "a/b/c" has one and is left to a recursive listing.
        if (!recursive && key.find('/', prefix.size()) != std::string::npos)
            continue;
        // Results take the form of the question: an absolute path lists absolute paths, a local
        // one lists bare keys.
        std::string shown = absolute ? m_Root + "/" + key : key;
        // A path that is too long is left out of the list rather than cut short, since a cut path
        // would name something else.
        if (shown.size() > kFileEntryMaxPathLength)
            continue;
        FileEntryInfo info;
        memcpy(info.path, shown.c_str(), shown.size() + 1);
        info.modified = DateTime();
        info.isDirectory = (it->second.node->flags & kNodeDirectory) != 0;
        info.isSymLink = false;
        info.isHidden = false;
        if (flags & (info.isDirectory ? kFileEnumerateSkipVisibleFolders : kFileEnumerateSkipVisibleFiles))
            continue;
        if (flags & kFileEnumerateSkipDotNames)
        {
            const char* slash = strrchr(info.path, '/');
            // Looks at the last component only: "a/.b" is skipped, but "a/.b/c" is not.
            if ((slash ? slash[1] : info.path[0]) == '.')
                continue;
        }
        list.push_back(info);
    }
    return true;
}
