/*
 * Keeps a tree of in-memory files and folders in one sorted map from normalised path to node; a
 * node with data is a file, one without is a folder. Path calls reduce the path to a key, then
 * look it up under m_Mutex. Open turns a node into a MemoryFile stored in the entry's m_State, and
 * reads, writes and seeks go through that object without touching the tree until Close deletes it.
 * Data is reference-counted, so an open file or a locked view outlives the deletion or replacement
 * of its node. Locked views are listed under a separate m_LockedMutex, which is taken after
 * m_Mutex when both are held.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
// Changes only the bytes A to Z, so UTF-8 names keep their other bytes, and two names that differ
// in the case of an accented letter stay two files.
void ToLowerASCII(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
}

MemoryFileSystem::MemoryFileSystem(const char* root)
    : m_Root(root ? root : "")
    , m_Locked(kMemFile)
{
    // The root is kept without its trailing slash ("mem:/" becomes "mem:"), because Enumerate adds
    // its own "/" between root and key.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    // The root folder is the node with the empty key. Delete refuses that key, so lookups of the
    // bare root keep finding a folder.
    FindNodeOrCreate(std::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (Tree::value_type& item : m_Tree)
        FreeNode(item.second);
    m_Tree.clear();
    // Views still locked at this point are unlocked and released here. Each record has its own
    // reference, so its data is still alive although the nodes are already gone.
    for (LockedData& locked : m_Locked)
    {
        locked.data->Unlock(locked.pointer);
        locked.data->Release();
    }
}

// Drops the node's single reference to its data and deletes the node. The map item is left with a
// dangling pointer, so the caller must erase it before the tree is searched again.
void MemoryFileSystem::FreeNode(Node* node)
{
    if (node->data)
        node->data->Release();
    VEZOD_DELETE(node, kMemFile);
}

bool MemoryFileSystem::IsEmpty()
{
    AutoLock lock(m_Mutex);
    // The root node is part of the count, so a tree of one item holds nothing else.
    return m_Tree.size() == 1;
}

// Makes the map key: root prefix off, leading slashes off, one trailing slash off, then lower
// case. With the root "mem:", "mem:/Data/A.txt" gives "data/a.txt", and "mem:/" gives the empty
// key of the root folder. The prefix is compared before lower-casing, so its case must match.
void MemoryFileSystem::GetRelativeCaseInsensitivePath(const char* path, std::string& key) const
{
    // Only a root at the start counts: "mem:" inside some other path names no memory
    // file, and the same rule decides CanHandle.
    if (!path)
        path = "";
    if (strncmp(path, m_Root.c_str(), m_Root.size()) == 0)
        path += m_Root.size();
    while (*path == '/')
        ++path;
    key.assign(path);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    ToLowerASCII(key);
}

// Takes no lock: the caller holds m_Mutex, and the node may be used only while it does, since a
// Delete on another thread frees it.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const std::string& key)
{
    Tree::iterator it = m_Tree.find(key);
    return it == m_Tree.end() ? nullptr : it->second;
}

// The folder flag matters only when the node is new; an existing node comes back as it is, so a
// caller asking for a file must still check that it has data.
MemoryFileSystem::Node* MemoryFileSystem::FindNodeOrCreate(const std::string& key, bool folder)
{
    // Indexing inserts a null pointer for an unknown key, and the reference lets the new node be
    // stored without a second search.
    Node*& slot = m_Tree[key];
    if (slot)
        return slot;
    slot = VEZOD_NEW(Node, kMemFile)();
    // The node owns the reference that the new data starts with; FreeNode gives it back.
    slot->data = folder ? nullptr : VEZOD_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    slot->openState = kNotOpen;
    return slot;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNodeForPath(const char* path)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    return FindNode(key);
}

MemoryFile* MemoryFileSystem::OpenFileOf(FileEntryData& entry)
{
    // Null when the entry is not open. The cast relies on m_State having been set by Open of this
    // class.
    return (MemoryFile*)entry.m_State;
}

bool MemoryFileSystem::CreateFileFromData(const char* path, void* bytes, uint64_t size, bool owns)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    // The root stays a folder.
    if (key.empty())
        return false;
    AutoLock lock(m_Mutex);
    // Created as a folder so that no multi-block data is made only to be replaced below. For an
    // existing file the old data loses just the node's reference, and a MemoryFile already open
    // goes on with the old bytes.
    Node* node = FindNodeOrCreate(key, true);
    if (node->data)
        node->data->Release();
    node->data = VEZOD_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, bytes, size, owns);
    return true;
}

// On success the data's mutex stays held after the return, so other threads block on this file's
// bytes until UnlockFileData is called, which must happen on the same thread. An empty file
// succeeds with a null pointer and needs the unlock as well.
bool MemoryFileSystem::LockFileData(const char* path, uint8_t*& data, uint64_t& size)
{
    data = nullptr;
    size = 0;
    AutoLock lock(m_Mutex);
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    Node* node = FindNode(key);
    if (!node || !node->data)
        return false;
    size = node->data->Size();
    if (!node->data->Lock(data))
        return false;
    // Remembered with a reference of its own: the node may be deleted or given new
    // data before the unlock, and the unlock must not need the tree's mutex (a thread
    // holding it may be waiting for this data's mutex).
    node->data->AddRef();
    AutoLock lockedLock(m_LockedMutex);
    m_Locked.push_back(LockedData{key, data, node->data});
    return true;
}

bool MemoryFileSystem::UnlockFileData(const char* path, uint8_t* data)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    MemoryFileData* locked = nullptr;
    {
        AutoLock lockedLock(m_LockedMutex);
        for (size_t i = 0; i < m_Locked.size(); ++i)
        {
            // Both key and pointer must match. The key is normalised as in the lock call, so
            // another spelling of the same path works. One call removes one record, so a file
            // locked twice needs two unlocks.
            if (m_Locked[i].key == key && m_Locked[i].pointer == data)
            {
                locked = m_Locked[i].data;
                m_Locked.erase(m_Locked.begin() + i);
                break;
            }
        }
    }
    if (!locked)
        return false;
    // Unlock comes before Release: if the node has gone, this may be the last reference, and
    // releasing first would destroy the mutex still being held.
    locked->Unlock(data);
    locked->Release();
    return true;
}

// ---------------------------------------------------------------------------
// Content slots

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    // Reopening an entry this handler holds open must not leak the first MemoryFile.
    if (entry.m_State && entry.m_AccessorHandler == this)
        Close(entry);

    MemoryFile* file = nullptr;
    {
        AutoLock lock(m_Mutex);
        std::string key;
        GetRelativeCaseInsensitivePath(entry.m_Path, key);
        if (permission == kFilePermissionRead)
        {
            Node* node = FindNode(key);
            // Several readers may share a node, but none can join while it is recorded as open for
            // writing.
            if (node && node->openState != kOpenForWriting)
            {
                // A folder has no data: its MemoryFile makes its own, so a folder opens
                // for reading as an empty file.
                node->openState = kOpenForReading;
                file = VEZOD_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFilePermissionRead);
            }
        }
        else if (permission == kFilePermissionWrite || permission == kFilePermissionReadWrite || permission == kFilePermissionAppend)
        {
            Node* node = FindNodeOrCreate(key, false);
            // A folder found under the key has no data and is refused. A node open for reading can
            // still be opened for writing, a second writer cannot.
            if (node->data && node->openState != kOpenForWriting)
            {
                OpenState previous = node->openState;
                node->openState = kOpenForWriting;
                file = VEZOD_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
                bool prepared = true;
                // Append starts at the end and Write empties the file, while ReadWrite keeps the
                // contents and starts where a new MemoryFile does.
                if (permission == kFilePermissionAppend)
                    prepared = file->Seek(0, kFileOriginEnd);
                else if (permission == kFilePermissionWrite)
                    prepared = file->SetLength(0);
                if (!prepared)
                {
                    // Closing drops the data, so IsOpen is false below and the failure is reported
                    // there, after the tree's mutex is released. The earlier open state returns
                    // because other files may still hold the node.
                    file->Close();
                    node->openState = previous;
                }
            }
        }
    }

    // Nothing was made: the file to read is missing, the target to write is a folder, or a writer
    // has the node. The entry's m_Error is left as it was.
    if (!file)
        return false;
    if (!file->IsOpen())
    {
        VEZOD_DELETE(file, kMemFile);
        entry.m_Error = kFileSystemErrorOther;
        return false;
    }
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_State = file;
    return true;
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    // Cleared before the test so that an entry that is not open reports zero bytes along with the
    // failure.
    bytesRead = 0;
    return file && file->Read(position, count, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    bytesRead = 0;
    return file && file->Read(count, buffer, bytesRead);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    bytesWritten = 0;
    return file && file->Write(position, count, buffer, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    bytesWritten = 0;
    return file && file->Write(count, buffer, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
        return false;
    AutoLock lock(m_Mutex);
    // The file goes first so that its reference is no longer counted below. With two readers the
    // count is 3; the first close leaves 2 and the node stays open, the second leaves 1, the
    // node's own, and the state is reset.
    VEZOD_DELETE(file, kMemFile);
    entry.m_State = nullptr;
    entry.m_Error = kFileSystemErrorNone;
    // The node leaves the open state only when no other MemoryFile holds its data, so a
    // node stays recorded as being written until its last reader has closed too.
    Node* node = FindNodeForPath(entry.m_Path);
    // The node is looked up again by path and may be missing, since an open file's node can be
    // deleted or moved. Closing still succeeds then.
    if (node && (!node->data || node->data->GetRefCount() == 1))
        node->openState = kNotOpen;
    return true;
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    // An open entry answers from its own data, which stays right even after the node was deleted
    // or given new data. Otherwise the tree is asked, and a folder or missing path gives 0.
    if (MemoryFile* file = OpenFileOf(entry))
        return file->Size();
    AutoLock lock(m_Mutex);
    Node* node = FindNodeForPath(entry.m_Path);
    return node && node->data ? node->data->Size() : 0;
}

// ---------------------------------------------------------------------------
// Path slots

bool MemoryFileSystem::CanHandle(const char* path)
{
    return IsAbsoluteFilePath(path);
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(m_Root, path ? path : "");
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path)
{
    // A case-sensitive prefix test: with the root "mem:", "MEM:/a" is not absolute. An empty root
    // has length 0 and so accepts any path but null.
    return path && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

void MemoryFileSystem::DestroyFileEntry(FileEntryData& entry)
{
    // An entry dropped while open would otherwise leak its MemoryFile and keep the node
    // recorded as open for good.
    if (entry.m_State && entry.m_AccessorHandler == this)
        Close(entry);
}

bool MemoryFileSystem::Parent(FileEntryData& entry, std::string& parentPath)
{
    // The parent path is filled in even when the answer is false; the result only tells whether
    // that parent has a node.
    parentPath = DeleteLastPathNameComponent(entry.m_Path);
    AutoLock lock(m_Mutex);
    return FindNodeForPath(parentPath.c_str()) != nullptr;
}

const char* MemoryFileSystem::Filename(FileEntryData& entry)
{
    // The result points into the entry's own path, so it is good only while that path is
    // unchanged. A backslash counts only when there is no slash at all: "a/b\c" gives "b\c".
    const char* slash = strrchr(entry.m_Path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(entry.m_Path, '\\');
    return backslash ? backslash + 1 : entry.m_Path;
}

bool MemoryFileSystem::IsDir(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNodeForPath(entry.m_Path);
    // False for a missing path too, so false alone does not mean that the path is a file.
    return node && !node->data;
}

DateTime MemoryFileSystem::LastModified(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNodeForPath(entry.m_Path);
    return node ? node->modified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNodeForPath(entry.m_Path);
    // Tells of a node recorded as open for writing; views taken with LockFileData do not count.
    return node && node->data && node->openState == kOpenForWriting;
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    std::string key;
    GetRelativeCaseInsensitivePath(entry.m_Path, key);
    // Any node under the key, file or folder, makes the call fail. Parent folders are neither
    // required nor created: "a/b" can exist without a node for "a".
    if (FindNode(key))
        return false;
    FindNodeOrCreate(key, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    std::string key;
    // The string from StandardizePathName is a temporary that lives to the end of this statement,
    // long enough for the key to be copied out of it.
    GetRelativeCaseInsensitivePath(StandardizePathName(entry.m_Path).c_str(), key);
    if (FindNode(key))
        return false;
    FindNodeOrCreate(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    std::string key;
    GetRelativeCaseInsensitivePath(entry.m_Path, key);
    if (key.empty())
        return false;
    AutoLock lock(m_Mutex);
    Tree::iterator it = m_Tree.find(key);
    if (it == m_Tree.end())
        return false;
    if (!it->second->data)
    {
        // Keys sort by bytes, so the items under the folder sit together from
        // key + "/" on ("x-y" and "x.z" sort before it, never among them).
        std::string prefix = key + "/";
        Tree::iterator first = m_Tree.lower_bound(prefix);
        Tree::iterator last = first;
        while (last != m_Tree.end() && StartsWith(last->first, prefix))
            ++last;
        // Tested before anything is freed, so refusing a folder that still has items leaves the
        // tree untouched.
        if (first != last && !recursive)
            return false;
        for (Tree::iterator child = first; child != last; ++child)
            FreeNode(child->second);
        m_Tree.erase(first, last);
    }
    // Open MemoryFiles keep their own references to the data.
    FreeNode(it->second);
    m_Tree.erase(it);
    return true;
}

bool MemoryFileSystem::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string fromKey, toKey;
    GetRelativeCaseInsensitivePath(from.m_Path, fromKey);
    GetRelativeCaseInsensitivePath(to.m_Path, toKey);
    if (fromKey.empty())
        return false;
    AutoLock lock(m_Mutex);
    Tree::iterator source = m_Tree.find(fromKey);
    // Folders cannot be moved.
    if (source == m_Tree.end() || !source->second->data)
        return false;
    Node* destination = FindNode(toKey);
    if (destination)
    {
        // Refuses a folder as destination, which covers the root, a file being written, and a move
        // onto itself, where releasing the destination's data would destroy the source's. A
        // destination open only for reading is replaced, and its readers keep the old bytes.
        if (!destination->data || destination->openState == kOpenForWriting || destination == source->second)
            return false;
        destination->data->Release();
        destination->data = nullptr;
    }
    else
        destination = FindNodeOrCreate(toKey, true);
    // The destination keeps its own open state and time.
    destination->data = source->second->data;
    // The reference moves with the pointer, with no AddRef or Release. Without this line FreeNode
    // would release data that the destination now owns.
    source->second->data = nullptr;
    FreeNode(source->second);
    m_Tree.erase(source);
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, FileEntryList& list, bool recursive, void*&, FileEnumerationFlag flags)
{
    // Listed paths take the form of the request: an absolute path gets the root put in front, a
    // relative one gives bare keys. Names come from the keys, so they are in lower case.
    bool absolute = IsAbsoluteFilePath(path);
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    // The key has already lost one trailing slash; this takes a second, so "a//" still lists "a".
    if (!key.empty() && key.back() == '/')
        key.pop_back();

    AutoLock lock(m_Mutex);
    if (!FindNode(key))
        return false;
    // The root's prefix is empty, so the loop walks the whole tree. For other folders the slash
    // keeps "ab" out of a listing of "a".
    std::string prefix = key.empty() ? std::string() : key + "/";
    for (Tree::iterator it = m_Tree.lower_bound(prefix); it != m_Tree.end() && StartsWith(it->first, prefix); ++it)
    {
        const std::string& itemKey = it->first;
        if (itemKey.empty())
            continue;  // the root is never listed
        // A further slash after the prefix means a deeper level: listing "a" searches from index
        // 2, so "a/b" is kept and "a/b/c" is skipped.
        if (!recursive && itemKey.find('/', prefix.size()) != std::string::npos)
            continue;
        std::string itemPath = absolute ? m_Root + "/" + itemKey : itemKey;
        if (itemPath.size() > kFileEntryMaxPathLength)
        {
            // A cut path would name another file.
            ErrorString(Format("Memory file path is too long to be listed (%u bytes): %.64s...", (unsigned)itemPath.size(), itemPath.c_str()).c_str());
            continue;
        }
        FileEntryInfo info;
        // The extra byte copies the terminating zero.
        memcpy(info.path, itemPath.c_str(), itemPath.size() + 1);
        info.modified = it->second->modified;
        info.isDirectory = it->second->data == nullptr;
        info.isSymLink = false;
        info.isHidden = false;
        if (!IsDroppedByEnumerationFlags(info, flags))
            list.push_back(info);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    return FindNodeForPath(entry.m_Path) != nullptr;
}
