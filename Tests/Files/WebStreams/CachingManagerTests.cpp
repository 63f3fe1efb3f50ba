/*
 * Tests the download cache on real folders: how entries are named, the text files that record last
 * use and expiry, eviction, and the rules that spare an entry in use. The fixture points the cache
 * root at a scratch folder through XDG_CACHE_HOME, and many tests build entries on disk before a
 * Cache or CachingManager looks at them. Indexes are read on a thread, so tests that look at one
 * wait for it with WaitForIndex. The last test runs in a child process without a home or cache
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Shared by the tests through s_CachingHost; SetUp clears it so one test's address doesn't change
// another's entry names.
std::string s_AbsoluteURL;
struct TestCachingHost : ICachingHost
{
    std::string GetAbsoluteURL() override { return s_AbsoluteURL; }
} s_CachingHost;

std::string Sha1Sum(const std::string& key)
{
    // printf adds no line break, which would change the sum. sha1sum prints the 40 hex digits
    // first and a file name after them.
    std::string out = RunCommand("printf %s '" + key + "' | sha1sum");
    return out.substr(0, 40);
}

// Every test gets a cache folder of its own below a scratch XDG cache folder.
class CachingTest : public testing::Test
{
protected:
    CachingTest() : m_Cache("XDG_CACHE_HOME", m_Folder.Path().c_str()) {}
    void SetUp() override
    {
        StartFileSystemForTests();
        SetCachingHost(&s_CachingHost);
        s_AbsoluteURL.clear();
        // The variable is already set by the constructor; the check below stops the test if the
        // root is anywhere but the scratch folder, before files are made or deleted there.
        m_Root = GetPlatformCachePath();
        ASSERT_EQ(m_Folder / "VezodDownloadCache", m_Root);
    }
    void TearDown() override { SetCachingHost(nullptr); }

    // An entry folder with one file of the size and an information file of the time.
    std::string MakeEntry(const std::string& cache, const std::string& name, size_t size, int64_t lastUse)
    {
        std::string folder = m_Root + "/" + cache + "/" + name;
        EXPECT_TRUE(RawMakeFolderChain(folder));
        EXPECT_TRUE(WriteRawFile(folder + "/data", std::string(size, 'd')));
        EXPECT_GT(CachingManager::WriteInfoFile(folder, {"data"}, lastUse), 0u);
        return folder;
    }

    // Must stay ahead of m_Cache: members are built in this order, and m_Cache takes its value
    // from this folder's path. On the way out m_Cache goes first, while the folder still exists.
    ScratchFolder m_Folder;
    ScopedEnvironmentVariable m_Cache;
    std::string m_Root;
};
}

TEST_F(CachingTest, EntryNamesAreTheSha1OfTheKey)
{
    Cache cache;
    cache.SetIncludeAbsoluteURL(false);
    Hash128 zero;
    std::string name = cache.URLToPath("http://host.test/a/b/bundle.vezod3d?x=1", zero);
    // Server, path and query don't take part: both URLs come down to bundle.vezod3d, and a zero
    // version adds nothing.
    EXPECT_EQ(Sha1Sum("bundle.vezod3d"), name);
    EXPECT_EQ(40u, name.size());
    EXPECT_EQ(name, cache.URLToPath("https://other.test/z/bundle.vezod3d", zero));

    Hash128 version;
    version.hashData.u32[2] = 7;
    // A version other than zero adds its text right after the name, so two versions of a bundle
    // get separate folders.
    EXPECT_EQ(Sha1Sum("bundle.vezod3d" + Hash128ToString(version)), cache.URLToPath("http://h/bundle.vezod3d", version));

    s_AbsoluteURL = "http://player.test/index.html";
    cache.SetIncludeAbsoluteURL(true);
    EXPECT_EQ(Sha1Sum("bundle.vezod3dhttp://player.test/index.html"), cache.URLToPath("http://h/bundle.vezod3d", zero));
}

TEST_F(CachingTest, EntryInformationFiles)
{
    // A file holds -1, the last use, the number of names and the names, one to a line; blank lines
    // are skipped and surplus ones ignored. The time is stored as soon as it is read, so a bad
    // count such as -3 still gives 100, while a first line of 5 leaves 0. A count of 0 fails when
    // names are asked for and passes when they aren't.
    struct Case
    {
        const char* text;
        bool withNames;
        bool result;
        int64_t time;
        std::vector<std::string> names;
    } cases[] = {
        {"-1\n100\n2\na\nb\n", true, true, 100, {"a", "b"}},
        {"-1\n100\n2\na\n", true, false, 100, {}},
        {"-1\n100\n0\n", true, false, 100, {}},
        {"-1\n100\n0\n", false, true, 100, {}},
        {"5\n100\n1\na\n", true, false, 0, {}},
        {"-1\n", false, false, 0, {}},
        {"-1\n100\n", false, false, 100, {}},
        {"-1\n100\n4000000000\na\n", true, false, 100, {}},
        {"-1\n100\n-3\na\n", true, false, 100, {}},
        {"-1\n\n\n100\n1\n\na\nsurplus\n", true, true, 100, {"a"}},
        {"", false, false, 0, {}},
    };
    std::string folder = m_Folder / "entry";
    ASSERT_TRUE(RawMakeFolder(folder));
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteRawFile(folder + "/__info", c.text));
        int64_t time = 0;
        std::vector<std::string> names;
        EXPECT_EQ(c.result, CachingManager::ReadInfoFile(folder, &time, c.withNames ? &names : nullptr)) << c.text;
        EXPECT_EQ(c.time, time) << c.text;
        if (c.result && c.withNames)
        {
            EXPECT_EQ(c.names, names) << c.text;
        }
    }

    // What is written reads back, the URL after the names.
    int64_t future = 3000000000ll;  // beyond 2038
    ASSERT_GT(CachingManager::WriteInfoFile(folder, {"CAB-1", "CAB-1.resS"}, future, "http://h/b.vezod3d"), 0u);
    EXPECT_EQ("-1\n3000000000\n2\nCAB-1\nCAB-1.resS\nhttp://h/b.vezod3d\n", ReadRawFile(folder + "/__info"));
    int64_t time = 0;
    std::vector<std::string> names;
    std::string url;
    ASSERT_TRUE(CachingManager::ReadInfoFile(folder, &time, &names, &url));
    EXPECT_EQ(future, time);
    EXPECT_EQ("http://h/b.vezod3d", url);
    // A line break inside a name would shift the lines after it, so the name is refused and 0
    // returned.
    EXPECT_EQ(0u, CachingManager::WriteInfoFile(folder, {"bad\nname"}, 1));
}

TEST_F(CachingTest, CacheInformationFiles)
{
    std::string folder = m_Folder / "c";
    ASSERT_TRUE(RawMakeFolder(folder));
    // The lines are the expiry, a 1 and the oldest last use. The expiry alone is enough; anything
    // after it has to be complete, so a lone 1 fails, as does a 0 in its place. -1 marks a value
    // that was left untouched.
    struct Case
    {
        const char* text;
        bool result;
        int64_t expiry;
        int64_t oldest;
    } cases[] = {{"1700000000\n1\n1600000000\n", true, 1700000000, 1600000000},
                 {"1700000000\n", true, 1700000000, -1},
                 {"1700000000\n0\n5\n", false, 1700000000, -1},
                 {"1700000000\n1\n", false, 1700000000, -1},
                 {"", false, -1, -1}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteRawFile(folder + "/__info", c.text));
        int64_t expiry = -1, oldest = -1;
        EXPECT_EQ(c.result, Cache::ReadCacheInfoFile(folder, &expiry, &oldest)) << c.text;
        EXPECT_EQ(c.expiry, expiry) << c.text;
        EXPECT_EQ(c.oldest, oldest) << c.text;
    }
}

TEST_F(CachingTest, IndexReadMeasuresEntriesAndDeletesExpiredOnes)
{
    int64_t now = CachingManager::GenerateTimeStamp();
    std::string fresh = MakeEntry("app", "fresh", 1000, now - 10);
    // A last use of 0 doesn't count as expired, although it is far further back than the delay
    // allows.
    std::string unused = MakeEntry("app", "never-used", 300, 0);
    std::string old = MakeEntry("app", "old", 500, now - Cache::kMaxExpirationDelay - 100);
    Cache cache;
    ASSERT_TRUE(cache.ReadCacheIndex("app", true));
    // Deletion, measuring and the information file are the thread's work, so the checks have to
    // wait for it.
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_FALSE(RawExists(old));
    EXPECT_TRUE(RawExists(fresh));
    std::vector<Cache::CachedFile> index = cache.GetIndex();
    ASSERT_EQ(2u, index.size());
    // Oldest last use first: 0 comes before now - 10.
    EXPECT_EQ(unused, index[0].folder);
    EXPECT_EQ(fresh, index[1].folder);
    // The folder's size includes its information file.
    EXPECT_EQ(1000 + GetFileLength(fresh + "/__info"), index[1].size);
    EXPECT_EQ(index[0].size + index[1].size, cache.GetBytesUsed());
    // The thread wrote the cache's information file: expiry, 1, oldest last use (0).
    int64_t expiry = 0, oldest = -1;
    ASSERT_TRUE(Cache::ReadCacheInfoFile(m_Root + "/app", &expiry, &oldest));
    EXPECT_GE(expiry, now + Cache::kMaxExpirationDelay - 5);
    EXPECT_EQ(0, oldest);
}

TEST_F(CachingTest, FreeSpaceEvictsOldestFirstAndSparesEntriesInUse)
{
    int64_t now = CachingManager::GenerateTimeStamp();
    std::string oldest = MakeEntry("app", "1-oldest", 1000, now - 500);
    std::string locked = MakeEntry("app", "2-locked", 1000, now - 400);
    std::string loaded = MakeEntry("app", "3-loaded", 1000, now - 300);
    std::string newer = MakeEntry("app", "4-newer", 1000, now - 200);
    std::string newest = MakeEntry("app", "5-newest", 1000, now - 100);
    Cache cache;
    ASSERT_TRUE(cache.ReadCacheIndex("app", true));
    cache.WaitForIndex();
    uint64_t used = cache.GetBytesUsed();
    // The five entries have equal data and information files of equal length, so a fifth of the
    // total is one entry.
    uint64_t entry = used / 5;
    cache.SetMaximumDiskSpaceAvailable(used + 10);

    // The limit leaves exactly 10 free, so nothing needs to go.
    EXPECT_TRUE(cache.FreeSpace(10));
    EXPECT_TRUE(RawExists(oldest));

    CachedVezodWebStream lock(Hash128(), {"data"}, locked);
    ASSERT_TRUE(lock.IsLocked());
    cache.DidLoadAssetBundle(loaded);
    // Two entries too much: the oldest goes, the locked and the loaded one are passed over, and
    // the newer one goes in their place. With entry size E, used falls from 5E to 3E, and 3E plus
    // the asked 10 + 2E just meets the limit of 5E + 10.
    EXPECT_TRUE(cache.FreeSpace(10 + 2 * entry));
    EXPECT_FALSE(RawExists(oldest));
    EXPECT_TRUE(RawExists(locked));
    EXPECT_TRUE(RawExists(loaded));
    EXPECT_FALSE(RawExists(newer));
    EXPECT_TRUE(RawExists(newest));

    // Not enough even with everything that may go.
    EXPECT_FALSE(cache.FreeSpace(used * 2));
    // A request that can't be met still evicts what it may, so false doesn't mean the cache is
    // unchanged.
    EXPECT_FALSE(RawExists(newest));
    EXPECT_TRUE(RawExists(locked));
    EXPECT_TRUE(RawExists(loaded));
    // Once unloaded, the entry may be evicted like any other.
    cache.DidUnloadAssetBundle(loaded);
    EXPECT_FALSE(cache.FreeSpace(used * 2));
    EXPECT_FALSE(RawExists(loaded));
}

TEST_F(CachingTest, ExpirationDelayIsClampedWithOneMessage)
{
    ASSERT_TRUE(RawMakeFolderChain(m_Root + "/app"));
    Cache cache;
    ASSERT_TRUE(cache.ReadCacheIndex("app", false));
    {
        // This capture ends with its block, so the one below starts empty and sees the one message
        // alone.
        LogCapture log;
        cache.SetExpirationDelay(Cache::kMaxExpirationDelay);
        EXPECT_TRUE(log.Errors().empty());
    }
    LogCapture log;
    cache.SetExpirationDelay(Cache::kMaxExpirationDelay + 1);
    EXPECT_EQ(std::vector<std::string>({"Cache expiration may not be higher then 12960000"}), log.Errors());
    EXPECT_EQ(Cache::kMaxExpirationDelay, cache.GetExpirationDelay());
    int64_t expiry = 0;
    ASSERT_TRUE(Cache::ReadCacheInfoFile(m_Root + "/app", &expiry, nullptr));
    EXPECT_GE(expiry, CachingManager::GenerateTimeStamp() + Cache::kMaxExpirationDelay - 5);
}

TEST_F(CachingTest, ReadingAllCachesSkipsTempAndDeletesExpiredCaches)
{
    int64_t now = CachingManager::GenerateTimeStamp();
    MakeEntry("live", "e", 10, now);
    MakeEntry("no-info", "e", 10, now);
    MakeEntry("expired", "e", 10, now);
    // These files belong to the cache, not to its entry, and put the expiry 1000 ahead of now and
    // 1000 behind it. The cache no-info gets none and is kept.
    ASSERT_TRUE(WriteRawFile(m_Root + "/live/__info", std::to_string(now + 1000) + "\n1\n0\n"));
    ASSERT_TRUE(WriteRawFile(m_Root + "/expired/__info", std::to_string(now - 1000) + "\n1\n0\n"));
    ASSERT_TRUE(RawMakeFolderChain(m_Root + "/Temp/writing"));
    std::vector<Cache*> caches;
    GlobalCachingManager::ReadCacheIndices(caches, false);
    std::vector<std::string> names;
    for (Cache* cache : caches)
    {
        names.push_back(cache->GetName());
        // The caller owns the caches that ReadCacheIndices returns.
        delete cache;
    }
    EXPECT_EQ(std::vector<std::string>({"live", "no-info"}), names);
    EXPECT_FALSE(RawExists(m_Root + "/expired"));
    EXPECT_TRUE(RawExists(m_Root + "/Temp/writing"));
}

TEST_F(CachingTest, OnlyAnEntryOfTheSameUrlIsCached)
{
    CachingManager manager;
    ASSERT_TRUE(manager.SetCurrentCache("app", 1 << 20, false));
    manager.GetCurrentCache()->WaitForIndex();
    Hash128 zero;
    std::string url = "http://one.test/bundles/b.vezod3d";
    std::string folder = manager.GetEntryFolder(url, zero);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(m_Root + "/app/" + Sha1Sum("b.vezod3d"), folder);
    ASSERT_TRUE(RawMakeFolderChain(folder));
    // The last use of 5 is long past, so the time MarkAsUsed writes can be told apart from it.
    ASSERT_GT(CachingManager::WriteInfoFile(folder, {"CAB-b"}, 5, url), 0u);
    EXPECT_TRUE(manager.IsCached(url, zero));
    // Same last component from another server: the same folder, not its entry.
    EXPECT_FALSE(manager.IsCached("http://two.test/b.vezod3d", zero));
    // Refused as well, so a URL that merely shares the folder can't renew the entry.
    EXPECT_FALSE(manager.MarkAsUsed("http://two.test/b.vezod3d", zero));
    ASSERT_TRUE(manager.MarkAsUsed(url, zero));
    int64_t time = 0;
    ASSERT_TRUE(CachingManager::ReadInfoFile(folder, &time, nullptr));
    EXPECT_GE(time, CachingManager::GenerateTimeStamp() - 5);
    // An entry that records no URL is served to nobody.
    ASSERT_GT(CachingManager::WriteInfoFile(folder, {"CAB-b"}, 5), 0u);
    EXPECT_FALSE(manager.IsCached(url, zero));
}

TEST_F(CachingTest, TempFoldersAndTheirSweep)
{
    CachingManager manager;
    std::string writing = manager.GetTempFolder();
    std::string stale = manager.GetTempFolder();
    std::string unlocked = manager.GetTempFolder();
    ASSERT_FALSE(writing.empty());
    EXPECT_EQ(m_Root + "/Temp", DeleteLastPathNameComponent(writing));
    EXPECT_NE(writing, stale);
    // A lock file nobody holds a lock on gives no protection, so the sweep deletes this folder
    // too.
    ASSERT_TRUE(WriteRawFile(unlocked + "/__lock", ""));
    CachedVezodWebStream live(Hash128(), {}, writing);
    manager.ClearTempFolder();
    EXPECT_TRUE(RawExists(writing));
    EXPECT_FALSE(RawExists(stale));
    EXPECT_FALSE(RawExists(unlocked));

    std::string target = m_Root + "/app/moved";
    ASSERT_TRUE(RawMakeFolderChain(m_Root + "/app"));
    std::string other = manager.GetTempFolder();
    EXPECT_TRUE(manager.MoveTempFolder(other, target));
    EXPECT_TRUE(RawIsDirectory(target));
}

TEST_F(CachingTest, CleaningACacheSparesOneInUse)
{
    std::string entry = MakeEntry("app", "e", 10, CachingManager::GenerateTimeStamp());
    CachingManager manager;
    {
        CachedVezodWebStream lock(Hash128(), {"data"}, entry);
        EXPECT_FALSE(manager.CleanCache("app"));
        EXPECT_TRUE(RawExists(entry));
    }
    // The lock went with its block, and the whole cache folder can go now, entry included.
    EXPECT_TRUE(manager.CleanCache("app"));
    EXPECT_FALSE(RawExists(m_Root + "/app"));
}

TEST_F(CachingTest, PathsNeverLeaveTheRoot)
{
    EXPECT_EQ(m_Root, GetCachingManagerPath("", false));
    EXPECT_EQ(m_Root + "/a/b", GetCachingManagerPath("a/b", false));
    EXPECT_EQ("", GetCachingManagerPath("../elsewhere", false));
    // One step into a, two out: the path ends outside the root although it starts inside it.
    EXPECT_EQ("", GetCachingManagerPath("a/../../x", true));
    EXPECT_EQ("", GetCachingManagerPath("/etc", false));
    std::string made = GetCachingManagerPath("x/y", true);
    EXPECT_TRUE(RawIsDirectory(made));
}

// Doesn't use the fixture, which would set XDG_CACHE_HOME.
TEST(CachingWithoutHome, NothingIsCachedAndNothingIsRelative)
{
    // The local handler keeps the first home folder it found (the password entry's
    // when HOME is unset), so the homeless case runs in a child without a file system.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (FileSystemIsMounted())
            FileSystem::Shutdown();
        unsetenv("HOME");
        unsetenv("XDG_CACHE_HOME");
        CachingManager manager;
        // With nothing to base a path on, each call has to refuse; the paths must be empty, as a
        // relative one would land in the working folder.
        bool refused = GetPlatformCachePath().empty() && GetCachingManagerPath("app", true).empty() && !manager.GetEnabled() &&
                       !manager.SetCurrentCache("app", 100, false) && !manager.IsCached("http://h/b", Hash128()) &&
                       manager.GetTempFolder().empty();
        // _exit skips the exit handlers and buffers inherited from the test process; the answer
        // travels in the exit code.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
