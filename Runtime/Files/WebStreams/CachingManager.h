// The download cache: downloaded bundles kept on disk so that a later request for the
// same URL and version is served without downloading.
//
// Layout below the caching root (a folder of our own below the XDG cache folder,
// never that folder itself, because a cache deletes what it does not recognise): one
// folder per cache, inside it one folder per cached URL and version, named by the
// SHA-1 of a key, holding the bundle's files and an "__info" file that lists them.
// "Temp" holds folders being written. Without a home folder there is no root and
// nothing is cached: paths are never made relative to the current directory.
//
// Each cache keeps an index of its entries by last use, a byte budget and an
// expiration delay; it evicts the least recently used entries nobody holds when room
// is needed and deletes entries unused for longer than the delay. The index is read
// on a "ReadCacheIndex" thread per cache; the cache's mutex guards the index, the
// bytes used and the loaded folders.
//
// A name only says which URL's last component (and version) an entry holds, so an
// entry records the full URL it was downloaded from as a line after its file names
// (readers of the plain form ignore such surplus lines); only an entry that records
// the same URL counts as cached for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

// What the cache needs of the player: the absolute URL of the player. Null: the URL is
// empty. The company and product names come from the application folders.
class ICachingHost
{
public:
    virtual ~ICachingHost() {}
    virtual std::string GetAbsoluteURL() = 0;
};
ICachingHost* GetCachingHost();
void SetCachingHost(ICachingHost* host);

// The 40 lower-case hexadecimal digits of the SHA-1 of the bytes.
std::string GenerateHash(const void* bytes, size_t count);
// The caching root; empty without a home folder.
std::string GetPlatformCachePath();
// The root joined with the relative path (created with its parents when asked; empty
// when that fails). Empty without a root, and for a relative path that would leave
// the root ("..", or one that starts with "/").
std::string GetCachingManagerPath(const std::string& relativePath, bool create);
// The legacy name (true) or the application's identifier (false).
std::string GetDefaultApplicationIdentifierForCache(bool legacy);
uint64_t GetFolderSizeRecursive(const std::string& path);

class Cache
{
public:
    static constexpr int64_t kMaxExpirationDelay = 12960000;  // 150 days

    struct CachedFile
    {
        std::string folder;
        uint64_t size;
        // Seconds since 1970; 0 when the entry records none.
        int64_t lastUse;
    };
    struct ByLastUse
    {
        bool operator()(const CachedFile& a, const CachedFile& b) const { return a.lastUse < b.lastUse; }
    };
    typedef std::multiset<CachedFile, ByLastUse> Index;

    Cache();
    // Stops a running index read and waits for it.
    ~Cache();

    std::string URLToPath(const std::string& url, const Hash128& hash) const;
    std::string GetFolder(const std::string& name, bool create) const;

    bool ReadCacheIndex(const std::string& name, bool threaded);
    void AddToCache(const std::string& folder, uint64_t size);
    void UpdateTimestamp(const std::string& folder, int64_t time);
    bool FreeSpace(uint64_t bytes);
    bool CleanCache();
    void SetExpirationDelay(int64_t seconds);
    void SetMaximumDiskSpaceAvailable(uint64_t bytes);
    void DidLoadAssetBundle(const std::string& folder);
    void DidUnloadAssetBundle(const std::string& folder);

    bool WriteCacheInfoFile(bool refreshExpiry);
    static bool ReadCacheInfoFile(const std::string& folder, int64_t* expiry, int64_t* oldest);

    const std::string& GetName() const { return m_Name; }
    void SetIncludeAbsoluteURL(bool include) { m_IncludeAbsoluteURL = include; }
    bool GetIncludeAbsoluteURL() const { return m_IncludeAbsoluteURL; }
    int64_t GetExpires();
    uint64_t GetBytesUsed();
    uint64_t GetMaximumBytes();
    int64_t GetExpirationDelay() const { return m_ExpirationDelay.load(); }
    bool IsReady() const { return m_Ready.load(); }
    // Waits (bounded only by the folder walk) for the index read to end.
    void WaitForIndex();
    // A copy of the index in last-use order.
    std::vector<CachedFile> GetIndex();

private:
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    static void* ReadIndexThread(void* userData);
    void StopIndexThread();

    bool m_IncludeAbsoluteURL;
    std::string m_Name;
    // The cache's folder below the root, found when the name was given.
    std::string m_Folder;
    int64_t m_Expires;
    uint64_t m_BytesUsed;
    uint64_t m_MaximumBytes;
    std::atomic<int64_t> m_ExpirationDelay;
    Thread m_IndexThread;
    bool m_ThreadStarted;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    Index m_Index;
    std::set<std::string> m_LoadedFolders;
};

class AsyncCachedVezodWebStream;

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    void Reset();
    void Dispose();
    bool SetCurrentCache(const std::string& name, uint64_t maximumBytes, bool includeAbsoluteURL);
    Cache* GetCurrentCache() { return m_CurrentCache; }

    // Cached means: the entry's information file lists its files and records this URL.
    bool IsCached(const std::string& url, const Hash128& hash);
    bool MarkAsUsed(const std::string& url, const Hash128& hash);
    // The entry folder of the current cache for the URL (not created); empty without
    // a cache.
    std::string GetEntryFolder(const std::string& url, const Hash128& hash);
    void DidLoadAssetBundle(const std::string& folder);
    void DidUnloadAssetBundle(const std::string& folder);
    // A new load of the cached bundle, queued with the preload manager; the caller
    // holds one reference.
    AsyncCachedVezodWebStream* LoadCached(const std::string& url, const Hash128& hash, uint32_t crc);

    // Bytes written (0 on failure). A URL, when given, is recorded after the names.
    static uint64_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& names, int64_t time,
                                  const std::string& url = std::string());
    static uint64_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& names);
    static bool ReadInfoFile(const std::string& folder, int64_t* time, std::vector<std::string>* names,
                             std::string* url = nullptr);
    static int64_t GenerateTimeStamp();

    void ClearTempFolder();
    std::string GetTempFolder();
    bool MoveTempFolder(const std::string& from, const std::string& to);
    bool CleanCache(const std::string& name);

    uint64_t GetCachingDiskSpaceUsed();
    int64_t GetCachingDiskSpaceFree();
    uint64_t GetMaximumDiskSpaceAvailable();
    void SetMaximumDiskSpaceAvailable(uint64_t bytes);
    int64_t GetExpirationDelay();
    bool GetIsReady();
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }

private:
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    Cache* m_CurrentCache;
    bool m_Enabled;
};

CachingManager& GetCachingManager();

class GlobalCachingManager
{
public:
    GlobalCachingManager() : m_Caches(nullptr) {}
    ~GlobalCachingManager() { Dispose(); }

    std::vector<Cache*>& GetCacheIndices();
    static void ReadCacheIndices(std::vector<Cache*>& list, bool threaded);
    void ClearAllExpiredCaches();
    void RebuildAllCaches() { Dispose(); }
    void Dispose();

private:
    std::vector<Cache*>* m_Caches;
};

GlobalCachingManager& GetGlobalCachingManager();
