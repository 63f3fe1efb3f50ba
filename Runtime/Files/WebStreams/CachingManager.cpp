/*
 * Keeps downloaded bundles on disk below one root: a folder per cache, in it a folder per entry,
 * and an "__info" text file at both levels. URLToPath turns a URL and hash into an entry folder,
 * whose info file decides whether the entry counts as cached. Each Cache also has an index in
 * memory, filled by a background thread; m_Mutex guards the index, byte count and expiry, and
 * m_Ready tells when the thread is done. The current cache must be chosen before expired caches
 * are swept, because choosing it renews its expiry.
 */
#include "Runtime/Files/WebStreams/CachingManager.h"

#include <openssl/evp.h>

#include <cinttypes>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystemEntry.h"

VEZOD_INTERFACE_SLOT(ICachingHost, s_Host, GetCachingHost, SetCachingHost);

namespace
{
// Our own folder below the XDG cache folder: the caches delete folders they find
// expired, so they must never walk a folder other programs share.
const char* const kCachingRootFolderName = "VezodDownloadCache";
const char* const kTempFolderName = "Temp";
const char* const kInfoFileName = "__info";
// What an application without an identifier (and no legacy folder) caches under.
const char* const kFallbackCacheName = "Default";
// Entry flags the information files get before their bytes are written.
const uint32_t kInfoFileFlagsMask = 10;
const uint32_t kInfoFileFlags = 10;

std::string AbsoluteURL()
{
    return s_Host ? s_Host->GetAbsoluteURL() : std::string();
}

// The flag tells an unreadable file from one that was read but gave no lines; both return an empty
// list.
std::vector<std::string> ReadLines(const std::string& path, bool& ok)
{
    std::string text;
    ok = ReadStringFromFile(text, path);
    if (!ok)
        return std::vector<std::string>();
    return FindSeparatedPathComponents(text.c_str(), text.size(), '\n');
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    SetFileFlags(path, kInfoFileFlagsMask, kInfoFileFlags);
    bool written = file.Write(text.data(), text.size());
    // Close stands first in the expression, so the file is closed even when the write failed;
    // success needs both.
    return file.Close() && written;
}

// Refuses an absolute path and any ".." component. The test is on whole components: "a..b" passes,
// while "a/../b" is refused although it would stay below the root.
bool EscapesRoot(const std::string& relative)
{
    if (!relative.empty() && relative[0] == '/')
        return true;
    for (const std::string& component : FindSeparatedPathComponents(relative.c_str(), relative.size(), '/'))
    {
        if (component == "..")
            return true;
    }
    return false;
}
}

std::string GenerateHash(const void* bytes, size_t count)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA1ToString gets no length, so anything but a full 20-byte SHA-1 digest is turned away
    // here. Failure gives an empty string.
    if (!EVP_Digest(bytes, count, digest, &length, EVP_sha1(), nullptr) || length != 20)
        return std::string();
    return SHA1ToString(digest);
}

std::string GetPlatformCachePath()
{
    std::string root = GetCacheRootFolder();
    // An empty root is passed on as it is; appending to it would give a relative path, and callers
    // take an empty result to mean that there is no cache folder.
    return root.empty() ? root : AppendPathName(root, kCachingRootFolderName);
}

// Without create the path is only put together, and the folder may not exist. An empty result
// means no root, a path refused by EscapesRoot, or a folder that could not be made.
std::string GetCachingManagerPath(const std::string& relativePath, bool create)
{
    std::string root = GetPlatformCachePath();
    if (root.empty() || EscapesRoot(relativePath))
        return std::string();
    if (relativePath.empty() && !create)
        return root;
    std::string path = relativePath.empty() ? root : AppendPathName(root, relativePath);
    if (create && !IsDirectoryCreated(path) && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string GetDefaultApplicationIdentifierForCache(bool legacy)
{
    if (legacy)
    {
        std::string company = GetApplicationCompanyName();
        std::string product = GetApplicationProductName();
        ConvertToLegalPathNameBroken(company);
        ConvertToLegalPathNameBroken(product);
        // The legacy name has two levels: company "A" and product "B" give "Vezod/A_B". Both parts
        // are cleaned first, so that they can be used in a path.
        return AppendPathName("Vezod", company + "_" + product);
    }
    return GetApplicationInfo().GetBundleIdentifier();
}

uint64_t GetFolderSizeRecursive(const std::string& path)
{
    if (!IsDirectoryCreated(path))
        return 0;
    std::set<std::string> items;
    GetFolderContentsAtPath(path, items);
    uint64_t size = 0;
    for (const std::string& item : items)
        size += IsDirectoryCreated(item) ? GetFolderSizeRecursive(item) : GetFileLength(item);
    return size;
}

// ---------------------------------------------------------------------------------
// Cache

Cache::Cache()
    : m_IncludeAbsoluteURL(true), m_Expires(INT32_MAX), m_BytesUsed(0), m_MaximumBytes(INT64_MAX),
      m_ExpirationDelay(kMaxExpirationDelay), m_ThreadStarted(false), m_Ready(true)
{
}

Cache::~Cache()
{
    // The index loop takes a true m_Ready as a sign to stop. The thread must end before the lock
    // below is taken, since it needs the same mutex to finish, and before the members it uses are
    // destroyed.
    m_Ready = true;
    StopIndexThread();
    AutoLock lock(m_Mutex);
    m_Index.clear();
    m_LoadedFolders.clear();
}

void Cache::StopIndexThread()
{
    if (!m_ThreadStarted)
        return;
    m_IndexThread.WaitForExit(true);
    m_ThreadStarted = false;
}

// Lets the thread index everything, where StopIndexThread asks it to quit early. The caller must
// not hold m_Mutex, which the thread takes for each record.
void Cache::WaitForIndex()
{
    if (m_ThreadStarted)
    {
        m_IndexThread.WaitForExit(false);
        m_ThreadStarted = false;
    }
}

// For "dir/b.bundle?v=2" the key starts as "b.bundle"; the absolute URL (if enabled) and a
// non-zero hash are added, and the SHA-1 of the whole names the folder. Folders before the last
// component do not count, so different URLs can share an entry folder; IsCached and MarkAsUsed
// therefore compare the recorded URL.
std::string Cache::URLToPath(const std::string& url, const Hash128& hash) const
{
    std::string key = GetLastPathNameComponent(url);
    size_t query = key.find('?');
    if (query != std::string::npos)
        key.erase(query);
    if (m_IncludeAbsoluteURL)
        key += AbsoluteURL();
    if (hash.hashData.u32[0] || hash.hashData.u32[1] || hash.hashData.u32[2] || hash.hashData.u32[3])
        key += Hash128ToString(hash);
    return GenerateHash(key.data(), key.size());
}

std::string Cache::GetFolder(const std::string& name, bool create) const
{
    // A cache without a name caches nothing. SetCurrentCache leaves such a cache behind when it
    // fails, and this check keeps its entries from landing directly in the root.
    if (m_Name.empty())
        return std::string();
    return GetCachingManagerPath(AppendPathName(m_Name, name), create);
}

int64_t Cache::GetExpires()
{
    AutoLock lock(m_Mutex);
    return m_Expires;
}

uint64_t Cache::GetBytesUsed()
{
    AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

uint64_t Cache::GetMaximumBytes()
{
    AutoLock lock(m_Mutex);
    return m_MaximumBytes;
}

// Returns a copy, so the caller can walk it without the lock while the index thread goes on adding
// records.
std::vector<Cache::CachedFile> Cache::GetIndex()
{
    AutoLock lock(m_Mutex);
    return std::vector<CachedFile>(m_Index.begin(), m_Index.end());
}

bool Cache::ReadCacheInfoFile(const std::string& folder, int64_t* expiry, int64_t* oldest)
{
    bool ok = false;
    std::vector<std::string> lines = ReadLines(AppendPathName(folder, kInfoFileName), ok);
    if (!ok || lines.empty())
        return false;
    // Filled before the later lines are checked, so the caller's value can change even when the
    // result is false. A file with the expiry line alone is accepted.
    if (expiry)
        *expiry = StringToInt(lines[0]);
    if (lines.size() == 1)
        return true;
    if (StringToInt(lines[1]) <= 0 || lines.size() < 3)
        return false;
    if (oldest)
        *oldest = StringToInt(lines[2]);
    return true;
}

bool Cache::WriteCacheInfoFile(bool refreshExpiry)
{
    const std::string& folder = m_Folder;
    if (m_Name.empty() || folder.empty() || !IsDirectoryCreated(folder))
        return false;
    AutoLock lock(m_Mutex);
    if (refreshExpiry)
        m_Expires = CachingManager::GenerateTimeStamp() + m_ExpirationDelay.load();
    // Taking the first record as the oldest relies on the index being ordered by last use, as
    // FreeSpace does too. An empty index writes 0.
    int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->lastUse;
    // The first line is an expiry time here but "-1" in an entry's info file; ReadInfoFile uses
    // the sign to reject a cache's file.
    std::string text = Format("%llu\n%d\n%llu\n", (unsigned long long)m_Expires, 1, (unsigned long long)oldest);
    return WriteTextFile(AppendPathName(folder, kInfoFileName), text);
}

bool Cache::ReadCacheIndex(const std::string& name, bool threaded)
{
    // The old thread must be gone before m_Name and m_Folder change, because it reads the folder
    // without a lock.
    StopIndexThread();
    m_Name = name;
    {
        AutoLock lock(m_Mutex);
        // Stands until an info file supplies the real expiry. A folder without a readable one
        // therefore counts as fresh, and the sweep in ReadCacheIndices spares it.
        m_Expires = CachingManager::GenerateTimeStamp() + m_ExpirationDelay.load();
    }
    std::string folder = GetCachingManagerPath(name, false);
    // Kept: the index thread and later writes use the folder found here, so no thread
    // but the caller's reads the environment.
    m_Folder = name.empty() ? std::string() : folder;
    int64_t expiry = 0;
    if (!name.empty() && !folder.empty() && ReadCacheInfoFile(folder, &expiry, nullptr))
    {
        AutoLock lock(m_Mutex);
        m_Expires = expiry;
    }
    if (!threaded || name.empty() || folder.empty())
    {
        m_Ready = true;
        return true;
    }
    // Must be false before the thread starts: its loop ends at once when it finds m_Ready true.
    m_Ready = false;
    {
        AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Index.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_ThreadStarted = m_IndexThread.Run(ReadIndexThread, this);
    if (!m_ThreadStarted)
        m_Ready = true;
    return true;
}

void* Cache::ReadIndexThread(void* userData)
{
    Cache* cache = static_cast<Cache*>(userData);
    std::set<std::string> items;
    GetFolderContentsAtPath(cache->m_Folder, items);
    for (const std::string& item : items)
    {
        // Checked once per entry, so a stop request waits at most for the entry being measured.
        // The index then holds only part of the folder.
        if (cache->m_Ready.load() || cache->m_IndexThread.IsQuitSignaled())
            break;
        if (IsDirectoryCreated(item))
            cache->AddToCache(item, GetFolderSizeRecursive(item));
    }
    AutoLock lock(cache->m_Mutex);
    // Records the oldest use now known and leaves the expiry alone. WriteCacheInfoFile locks
    // m_Mutex again, so the mutex has to be recursive.
    cache->WriteCacheInfoFile(false);
    cache->m_Ready = true;
    return nullptr;
}

void Cache::AddToCache(const std::string& folder, uint64_t size)
{
    if (folder.empty())
        return;
    int64_t lastUse = 0;
    // ReadInfoFile can fill the time and still fail, so it is put back to 0, which marks an
    // unknown age.
    if (!CachingManager::ReadInfoFile(folder, &lastUse, nullptr))
        lastUse = 0;
    // With a delay of 100 and a clock at 1000, an entry last used at 899 is deleted and one used
    // at 900 is kept. An unknown age (0) never counts as expired, but sorts as the oldest.
    if (lastUse > 0 && lastUse < CachingManager::GenerateTimeStamp() - m_ExpirationDelay.load())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    m_Index.insert(CachedFile{folder, size, lastUse});
}

void Cache::UpdateTimestamp(const std::string& folder, int64_t time)
{
    AutoLock lock(m_Mutex);
    for (Index::iterator it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->folder == folder)
        {
            // The record is copied, erased and inserted again, since a new time can change its
            // place in the order. The return is needed too: the erase has made the iterator
            // invalid.
            CachedFile record = *it;
            record.lastUse = time;
            m_Index.erase(it);
            m_Index.insert(record);
            return;
        }
    }
}

bool Cache::FreeSpace(uint64_t bytes)
{
    AutoLock lock(m_Mutex);
    // The signed casts matter when the cache is over its limit: a maximum of 100 with 130 used
    // gives -30, not a huge unsigned number that would look like plenty of room.
    auto enough = [&]() { return int64_t(m_MaximumBytes - m_BytesUsed) >= int64_t(bytes); };
    if (enough())
        return true;
    // Evicts from the front, so the least recently used go first, and stops once there is room.
    // With a maximum of 100, 90 used and 30 wanted, dropping a first entry of 25 leaves 35 free
    // and ends the loop. Entries that are in use, loaded or impossible to delete keep their record
    // and their bytes.
    for (Index::iterator it = m_Index.begin(); it != m_Index.end();)
    {
        bool exists = IsDirectoryCreated(it->folder);
        bool release = false;
        if (!exists)
            release = true;  // gone by other means: its bytes are free already
        else if (!IsFileOrDirectoryInUse(it->folder) && !m_LoadedFolders.count(it->folder))
            release = DeleteFileOrDirectory(it->folder);
        if (release)
        {
            // Held at 0, because an unsigned count would wrap if the record were larger than the
            // sum.
            m_BytesUsed -= it->size < m_BytesUsed ? it->size : m_BytesUsed;
            it = m_Index.erase(it);
        }
        else
            ++it;
        if (enough())
            break;
    }
    return enough();
}

bool Cache::CleanCache()
{
    // Done before locking: the thread needs m_Mutex to finish, so waiting for it with the lock
    // held would never end. It also keeps the thread from adding records after the index is
    // cleared.
    if (!m_Ready.load())
        StopIndexThread();
    AutoLock lock(m_Mutex);
    bool cleaned = GetCachingManager().CleanCache(m_Name);
    if (cleaned)
    {
        m_BytesUsed = 0;
        m_Index.clear();
    }
    return cleaned;
}

void Cache::SetExpirationDelay(int64_t seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", (int)kMaxExpirationDelay).c_str());
        seconds = kMaxExpirationDelay;
    }
    m_ExpirationDelay = seconds;
    // Writes a new expiry counted from now, so a changed delay takes effect on disk at once.
    WriteCacheInfoFile(true);
}

void Cache::SetMaximumDiskSpaceAvailable(uint64_t bytes)
{
    AutoLock lock(m_Mutex);
    m_MaximumBytes = bytes;
}

// FreeSpace passes over the folders listed here, even when nothing on disk marks them as in use.
void Cache::DidLoadAssetBundle(const std::string& folder)
{
    AutoLock lock(m_Mutex);
    m_LoadedFolders.insert(folder);
}

void Cache::DidUnloadAssetBundle(const std::string& folder)
{
    AutoLock lock(m_Mutex);
    m_LoadedFolders.erase(folder);
}

// ---------------------------------------------------------------------------------
// CachingManager

CachingManager::CachingManager() : m_CurrentCache(nullptr), m_Enabled(false)
{
    // The global pointer is set only after this constructor returns. Nothing reached from Reset
    // may call GetCachingManager(), which would start building another manager.
    Reset();
}

CachingManager::~CachingManager()
{
    Dispose();
}

int64_t CachingManager::GenerateTimeStamp()
{
    return int64_t(time(nullptr));
}

uint64_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& names, int64_t time,
                                       const std::string& url)
{
    // Names "a" and "b" at time 1700 give the lines -1, 1700, 2, a, b, then the URL if there is
    // one. The result is the number of bytes written, 14 in this case without a URL, or 0 on
    // failure.
    std::string text = "-1\n" + Int64ToString(time) + "\n" + IntToString(int32_t(names.size())) + "\n";
    for (const std::string& name : names)
    {
        // A name holding a line break would shift every line after it.
        if (name.find('\n') != std::string::npos)
            return 0;
        text += name + "\n";
    }
    if (!url.empty())
    {
        if (url.find('\n') != std::string::npos)
            return 0;
        text += url + "\n";
    }
    return WriteTextFile(AppendPathName(folder, kInfoFileName), text) ? text.size() : 0;
}

uint64_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteInfoFile(folder, names, GenerateTimeStamp());
}

bool CachingManager::ReadInfoFile(const std::string& folder, int64_t* time, std::vector<std::string>* names, std::string* url)
{
    bool ok = false;
    std::vector<std::string> lines = ReadLines(AppendPathName(folder, kInfoFileName), ok);
    if (!ok || lines.empty() || StringToInt(lines[0]) >= 0)
        return false;
    if (lines.size() == 1)
        return false;
    if (time)
        *time = StringToInt(lines[1]);
    if (lines.size() == 2)
        return false;
    // Without a names list the read ends here: the count is not checked and url stays untouched. A
    // caller that wants the URL must ask for the names as well.
    if (!names)
        return true;
    long count = StringToInt(lines[2]);
    // The count is only believed as far as lines follow it.
    if (count < 0 || lines.size() == 3 || size_t(count) > lines.size() - 3)
        return false;
    names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    // The URL is the line right after the names: with a count of 2 that is lines[5]. A file
    // without it yields an empty string.
    if (url)
        *url = lines.size() > size_t(3 + count) ? lines[3 + count] : std::string();
    return true;
}

void CachingManager::Dispose()
{
    // The null tests here, in GetCacheIndices and in the global Dispose depend on VEZOD_DELETE
    // clearing the pointer it is given.
    GetGlobalCachingManager().Dispose();
    if (m_CurrentCache)
        VEZOD_DELETE(m_CurrentCache, kMemFile);
}

bool CachingManager::SetCurrentCache(const std::string& name, uint64_t maximumBytes, bool includeAbsoluteURL)
{
    // The old cache goes first, whatever happens next. After a failure m_CurrentCache is still
    // non-null, but has no name, so its lookups find nothing.
    if (m_CurrentCache)
        VEZOD_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = VEZOD_NEW(Cache, kMemFile)();
    // Without a root nothing is cached (the cache keeps no name).
    if (GetPlatformCachePath().empty() || name.empty())
        return false;
    std::string folder = GetCachingManagerPath(name, false);
    if (folder.empty())
        return false;
    if (IsDirectoryCreated(folder))
    {
        // An actively used cache must not be found expired.
        m_CurrentCache->ReadCacheIndex(name, false);
        // Needs the name and folder set by the unthreaded read above. The threaded read at the end
        // then picks up the renewed expiry from this file.
        m_CurrentCache->WriteCacheInfoFile(true);
    }
    m_CurrentCache->SetMaximumDiskSpaceAvailable(maximumBytes);
    m_CurrentCache->SetIncludeAbsoluteURL(includeAbsoluteURL);
    return m_CurrentCache->ReadCacheIndex(name, true);
}

void CachingManager::Reset()
{
    Dispose();
    std::string legacy = GetDefaultApplicationIdentifierForCache(true);
    std::string legacyFolder = GetCachingManagerPath(legacy, false);
    std::string name;
    // An existing legacy folder wins, so the entries already in it are still found.
    if (!legacyFolder.empty() && IsDirectoryCreated(legacyFolder))
        name = legacy;
    else
        name = GetDefaultApplicationIdentifierForCache(false);
    if (name.empty())
        name = kFallbackCacheName;
    bool usable = SetCurrentCache(name, INT64_MAX, false);
    // Despite its name the list receives the caches that are not expired; ReadCacheIndices deletes
    // the expired folders itself. Only that side effect is wanted, so the objects are freed right
    // away. SetCurrentCache has to come first, or the sweep could delete the very cache about to
    // be used.
    std::vector<Cache*> expired;
    GlobalCachingManager::ReadCacheIndices(expired, false);
    for (Cache* cache : expired)
        VEZOD_DELETE(cache, kMemFile);
    ClearTempFolder();
    m_Enabled = usable;
}

std::string CachingManager::GetEntryFolder(const std::string& url, const Hash128& hash)
{
    if (!m_CurrentCache)
        return std::string();
    return m_CurrentCache->GetFolder(m_CurrentCache->URLToPath(url, hash), false);
}

bool CachingManager::IsCached(const std::string& url, const Hash128& hash)
{
    std::string folder = GetEntryFolder(url, hash);
    // Unused here, but ReadInfoFile fills the URL only when it is also given a names list.
    std::vector<std::string> names;
    std::string recorded;
    return !folder.empty() && ReadInfoFile(folder, nullptr, &names, &recorded) && recorded == url;
}

bool CachingManager::MarkAsUsed(const std::string& url, const Hash128& hash)
{
    std::string folder = GetEntryFolder(url, hash);
    std::vector<std::string> names;
    std::string recorded;
    if (folder.empty() || !ReadInfoFile(folder, nullptr, &names, &recorded) || recorded != url)
        return false;
    int64_t now = GenerateTimeStamp();
    // The file is stamped before the index. If the index thread has not reached this folder yet,
    // UpdateTimestamp finds no record, and AddToCache later takes the new time from the file.
    WriteInfoFile(folder, names, now, recorded);
    m_CurrentCache->UpdateTimestamp(folder, now);
    return true;
}

void CachingManager::DidLoadAssetBundle(const std::string& folder)
{
    if (m_CurrentCache)
        m_CurrentCache->DidLoadAssetBundle(folder);
}

void CachingManager::DidUnloadAssetBundle(const std::string& folder)
{
    if (m_CurrentCache)
        m_CurrentCache->DidUnloadAssetBundle(folder);
}

void CachingManager::ClearTempFolder()
{
    std::string temp = GetCachingManagerPath(kTempFolderName, false);
    if (temp.empty() || !IsDirectoryCreated(temp))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(temp, items);
    for (const std::string& item : items)
    {
        // A folder a live writer holds locked survives.
        if (!IsFileCreated(AppendPathName(item, "__lock")) || !IsFileOrDirectoryInUse(item))
            DeleteFileOrDirectory(item);
    }
}

// The fresh GUID gives each caller a folder of its own, already created. An empty result means it
// could not be made.
std::string CachingManager::GetTempFolder()
{
    VezodGUID guid;
    guid.Init();
    return GetCachingManagerPath(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

bool CachingManager::MoveTempFolder(const std::string& from, const std::string& to)
{
    if (!MoveFileOrDirectory(from, to))
        return false;
    SetFileFlags(to, 1, 0);
    return true;
}

bool CachingManager::CleanCache(const std::string& name)
{
    std::string path = GetCachingManagerPath(name, false);
    // An empty name must be refused: GetCachingManagerPath would return the root, and every cache
    // would be deleted.
    if (name.empty() || path.empty() || IsFileOrDirectoryInUse(path))
        return false;
    // Ends the index threads of the global list before their folder disappears. References
    // obtained from GetCacheIndices are invalid afterwards; its next call builds a new list.
    GetGlobalCachingManager().Dispose();
    return DeleteFileOrDirectory(path);
}

uint64_t CachingManager::GetCachingDiskSpaceUsed() { return m_CurrentCache ? m_CurrentCache->GetBytesUsed() : 0; }

int64_t CachingManager::GetCachingDiskSpaceFree()
{
    // Negative when the cache is over its limit, as after the maximum has been lowered below the
    // bytes used.
    return m_CurrentCache ? int64_t(m_CurrentCache->GetMaximumBytes() - m_CurrentCache->GetBytesUsed()) : 0;
}

uint64_t CachingManager::GetMaximumDiskSpaceAvailable() { return m_CurrentCache ? m_CurrentCache->GetMaximumBytes() : 0; }

void CachingManager::SetMaximumDiskSpaceAvailable(uint64_t bytes)
{
    if (m_CurrentCache)
        m_CurrentCache->SetMaximumDiskSpaceAvailable(bytes);
}

int64_t CachingManager::GetExpirationDelay() { return m_CurrentCache ? m_CurrentCache->GetExpirationDelay() : 0; }

bool CachingManager::GetIsReady() { return m_CurrentCache && m_CurrentCache->IsReady(); }

namespace
{
CachingManager* s_CachingManager = nullptr;
GlobalCachingManager* s_GlobalCachingManager = nullptr;
}

CachingManager& GetCachingManager()
{
    if (!s_CachingManager)
        s_CachingManager = VEZOD_NEW(CachingManager, kMemFile)();
    return *s_CachingManager;
}

// ---------------------------------------------------------------------------------
// GlobalCachingManager

GlobalCachingManager& GetGlobalCachingManager()
{
    if (!s_GlobalCachingManager)
        s_GlobalCachingManager = VEZOD_NEW(GlobalCachingManager, kMemFile)();
    return *s_GlobalCachingManager;
}

// Built on the first call, with one index thread per cache, so byte counts keep growing until each
// cache reports ready.
std::vector<Cache*>& GlobalCachingManager::GetCacheIndices()
{
    if (!m_Caches)
    {
        m_Caches = VEZOD_NEW(std::vector<Cache*>, kMemFile)();
        ReadCacheIndices(*m_Caches, true);
    }
    return *m_Caches;
}

void GlobalCachingManager::ReadCacheIndices(std::vector<Cache*>& list, bool threaded)
{
    // Only empties the list and frees nothing: the caller owns the Cache objects, both those it
    // held before and those added here.
    list.clear();
    std::string root = GetPlatformCachePath();
    if (root.empty() || !IsDirectoryCreated(root))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(root, items);
    int64_t now = CachingManager::GenerateTimeStamp();
    for (const std::string& item : items)
    {
        std::string name = GetLastPathNameComponent(item);
        // The temporary folder lies beside the caches but is not one; ClearTempFolder looks after
        // it.
        if (name == kTempFolderName || !IsDirectoryCreated(item))
            continue;
        Cache* cache = VEZOD_NEW(Cache, kMemFile)();
        cache->ReadCacheIndex(name, threaded);
        // Valid in threaded mode too, because ReadCacheIndex reads the expiry on this thread
        // before it starts the other one.
        if (cache->GetExpires() < now)
        {
            // The object goes before the folder, since its destructor waits for an index thread
            // that may still be walking there.
            VEZOD_DELETE(cache, kMemFile);
            DeleteFileOrDirectory(item);
        }
        else
            list.push_back(cache);
    }
}

void GlobalCachingManager::ClearAllExpiredCaches()
{
    std::vector<Cache*> caches;
    ReadCacheIndices(caches, false);
    for (Cache* cache : caches)
        VEZOD_DELETE(cache, kMemFile);
}

void GlobalCachingManager::Dispose()
{
    if (!m_Caches)
        return;
    for (Cache* cache : *m_Caches)
        VEZOD_DELETE(cache, kMemFile);
    VEZOD_DELETE(m_Caches, kMemFile);
}
