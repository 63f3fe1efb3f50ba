// Bundles by URL and version through the download cache: cache hits, misses that
// download into the cache and load from it, what refuses an entry, name conflicts,
// cancelling, and what a cached download does not give out. Downloads come from the
// test source (the web-request subsystem is not there yet).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/AssetBundles/AsyncCachedVezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/WWWCached.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Files/WebStreams/TestDownload.h"
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kHeroesURL = "http://bundles.test/v2/heroes.vezod3d";

class CachedBundleTest : public BundleFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    void SetUp() override
    {
        BundleFixture::SetUp();
        m_Cache.reset(new ScopedTestCache());
        TestDownload::Install();
        TestDownload::ClearServed();
        m_Files = MakeHeroesBundle();
    }
    void TearDown() override
    {
        TestDownload::Uninstall();
        TestDownload::ClearServed();
        BundleFixture::TearDown();
        m_Cache.reset();
    }

    // Runs the request to its end as a script waiting on it would.
    AssetBundle* Finish(WWWCached& request)
    {
        // A frame updates the web streams, then the loads.
        EXPECT_GE(PumpFrames([&] {
            VezodWebStream::UpdateAllVezodWebStreams();
            return request.IsDone();
        }), 0);
        return request.GetAssetBundle();
    }

    std::unique_ptr<ScopedTestCache> m_Cache;
    BundleFiles m_Files;
};

struct ReleaseDownload
{
    void operator()(WWW* download) const { download->Release(); }
};
typedef std::unique_ptr<WWWCached, ReleaseDownload> CachedRequest;

CachedRequest Request(const char* url, uint32_t crc = 0)
{
    return CachedRequest(new WWWCached(url, Hash128(), crc));
}
}  // namespace

TEST_F(CachedBundleTest, ACacheHitDownloadsNothing)
{
    std::string folder = WriteCacheEntry(kHeroesURL, m_Files);
    CachedRequest request = Request(kHeroesURL);
    ASSERT_NE(nullptr, request->GetCacheLoad());
    EXPECT_EQ(nullptr, request->GetDownload());
    AssetBundle* bundle = Finish(*request);
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(TestDownload::Started().empty());
    EXPECT_EQ(1.0f, request->GetProgress());
    EXPECT_EQ("", request->GetError());
    EXPECT_EQ(WWW::kTypeCached, request->GetType());
    // The bundle holds the entry: locked, and known to the cache as loaded.
    ASSERT_NE(nullptr, bundle->m_CachedWebStream);
    EXPECT_EQ(folder, bundle->m_CachedWebStream->GetFolder());
    EXPECT_TRUE(bundle->m_CachedWebStream->IsLocked());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    EXPECT_EQ(m_Files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));
    // Through the download road too.
    EXPECT_EQ(bundle, ExtractAssetBundle(*request));

    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(RawExists(folder + "/__lock"));
    EXPECT_TRUE(RawExists(folder + "/CAB-heroes")) << "the entry stays cached";
}

TEST_F(CachedBundleTest, AMissDownloadsIntoTheCacheAndLoadsFromIt)
{
    TestDownload::Serve(kHeroesURL, CompressedTestStream(m_Files));
    CachedRequest request = Request(kHeroesURL);
    LogCapture log;
    AssetBundle* bundle = Finish(*request);
    ASSERT_NE(nullptr, bundle);
    ASSERT_EQ(1u, TestDownload::Started().size());
    EXPECT_EQ(std::make_pair(std::string(kHeroesURL), true), TestDownload::Started()[0]);
    EXPECT_NE(std::string::npos, log.Console().find(std::string("starting www download: ") + kHeroesURL));
    EXPECT_NE(std::string::npos, log.Console().find(std::string("loading from cache: ") + kHeroesURL));
    ASSERT_NE(nullptr, bundle->m_CachedWebStream);
    EXPECT_TRUE(GetCachingManager().IsCached(kHeroesURL, Hash128()));
    UnloadAssetBundle(*bundle, true);

    // A second request is a hit.
    TestDownload::ClearServed();
    CachedRequest again = Request(kHeroesURL);
    EXPECT_NE(nullptr, Finish(*again));
    EXPECT_TRUE(TestDownload::Started().empty());
}

TEST_F(CachedBundleTest, ADownloadThatEndsWhileAPollAsksIsDoneOnlyWithItsEntryCached)
{
    // Each download makes its stream, feeds it everything and ends just after a poll has
    // looked for the stream and before it asks the download: the stream has not unpacked
    // into the cache yet, so the download is not done.
    TestDownload::InstallFinishingWhenAsked();
    TestDownload::Serve(kHeroesURL, CompressedTestStream(m_Files));
    std::unique_ptr<WWW, ReleaseDownload> download(WWW::Create(kHeroesURL, nullptr, 0, WWW::HeaderMap(), false, true, Hash128(), 0));
    ASSERT_NE(nullptr, download);
    EXPECT_FALSE(download->IsDone());
    ASSERT_NE(nullptr, download->GetVezodWebStream());
    EXPECT_TRUE(download->IsCached());
    EXPECT_GE(PumpFrames([&] {
        VezodWebStream::UpdateAllVezodWebStreams();
        return download->IsDone();
    }), 0);
    EXPECT_EQ("", download->GetError());
    EXPECT_TRUE(GetCachingManager().IsCached(kHeroesURL, Hash128())) << "done, and the entry is there to load";
    download.reset();

    // A request through the cache loads the entry its one download made.
    const char* const url = "http://bundles.test/v3/heroes-b.vezod3d";
    TestDownload::ClearServed();
    TestDownload::Serve(url, CompressedTestStream(m_Files));
    CachedRequest request = Request(url);
    AssetBundle* bundle = Finish(*request);
    ASSERT_NE(nullptr, bundle) << request->GetError();
    EXPECT_EQ(1u, TestDownload::Started().size());
    EXPECT_NE(nullptr, bundle->m_CachedWebStream);
    EXPECT_TRUE(GetCachingManager().IsCached(url, Hash128()));
    UnloadAssetBundle(*bundle, true);
}

TEST_F(CachedBundleTest, WithCachingOffThePlainDownloadGivesTheBundle)
{
    GetCachingManager().SetEnabled(false);
    TestDownload::Serve(kHeroesURL, RawTestStream(m_Files));
    CachedRequest request = Request(kHeroesURL);
    EXPECT_EQ(nullptr, request->GetCacheLoad());
    ASSERT_NE(nullptr, request->GetDownload());
    AssetBundle* bundle = Finish(*request);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(std::make_pair(std::string(kHeroesURL), false), TestDownload::Started()[0]);
    EXPECT_EQ(nullptr, bundle->m_CachedWebStream);
    EXPECT_NE(nullptr, bundle->m_WebStream);
    EXPECT_FALSE(GetCachingManager().IsCached(kHeroesURL, Hash128()));
}

TEST_F(CachedBundleTest, EntriesThatAreNotThisRequestsAreDownloadedAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& folder)> spoil;
        std::string recordedURL;
        uint32_t crc;
    };
    const uint32_t crc = PythonCrc32([&] {
        Bytes all = m_Files[0].second;
        all.insert(all.end(), m_Files[1].second.begin(), m_Files[1].second.end());
        return all;
    }());
    const Case cases[] = {
        {"another URL's entry under the same name", [](const std::string&) {}, "http://elsewhere.test/heroes.vezod3d", 0},
        {"a name that climbs out of the entry",
         [](const std::string& folder) { CachingManager::WriteInfoFile(folder, {"../CAB-heroes", "CAB-heroes.resS"}, 1, kHeroesURL); }, "", 0},
        {"files that fail the CRC", [](const std::string& folder) { WriteRawFile(folder + "/CAB-heroes.resS", "changed"); }, "", crc},
        {"no information file", [](const std::string& folder) { remove((folder + "/__info").c_str()); }, "", 0},
    };
    for (const Case& c : cases)
    {
        std::string folder = WriteCacheEntry(kHeroesURL, m_Files, c.recordedURL);
        c.spoil(folder);
        TestDownload::ClearServed();
        TestDownload::Serve(kHeroesURL, CompressedTestStream(m_Files));
        CachedRequest request = Request(kHeroesURL, c.crc);
        AssetBundle* bundle = Finish(*request);
        ASSERT_NE(nullptr, bundle) << c.what << ": " << request->GetError();
        EXPECT_EQ(1u, TestDownload::Started().size()) << c.what;
        EXPECT_EQ(m_Files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS")) << c.what;
        UnloadAssetBundle(*bundle, true);
        DeleteFileOrDirectory(folder);
    }
}

TEST_F(CachedBundleTest, TheCacheLoadAloneAndItsMessages)
{
    std::string folder = WriteCacheEntry(kHeroesURL, m_Files);
    struct Case
    {
        const char* what;
        const char* url;
        uint32_t crc;
        std::string error;
    };
    const Case cases[] = {
        {"nothing cached", "http://bundles.test/none.vezod3d", 0, "Could not read __info file."},
        {"a CRC the files do not have", kHeroesURL, 0x1234,
         Format("CRC Mismatch. Provided 1234, calculated %x from downloaded data. Will not load cached AssetBundle",
                PythonCrc32([&] {
                    Bytes all = m_Files[0].second;
                    all.insert(all.end(), m_Files[1].second.begin(), m_Files[1].second.end());
                    return all;
                }()))},
    };
    for (const Case& c : cases)
    {
        AsyncCachedVezodWebStream load(c.url, Hash128(), c.crc);
        load.LoadCachedVezodWebStream();
        EXPECT_EQ(c.error, load.GetError()) << c.what;
        EXPECT_EQ(0, load.GetAssetBundleInstanceID()) << c.what;
        EXPECT_FALSE(load.HasNameConflict()) << c.what;
    }
    EXPECT_FALSE(RawExists(folder)) << "an entry failing its CRC is deleted";
}

TEST_F(CachedBundleTest, AnEntryWhoseFilesAreLoadedElsewhereIsANameConflict)
{
    WriteCacheEntry(kHeroesURL, m_Files);
    Bytes bytes = RawTestStream(m_Files);
    AssetBundle* open = ExtractAssetBundle(bytes.data(), bytes.size(), true);
    ASSERT_NE(nullptr, open);
    TestDownload::Serve(kHeroesURL, CompressedTestStream(m_Files));
    CachedRequest request = Request(kHeroesURL);
    EXPECT_EQ(nullptr, Finish(*request));
    EXPECT_EQ("Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.", request->GetError());
    EXPECT_TRUE(TestDownload::Started().empty()) << "no download after a name conflict";
    LogCapture log;
    EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("You are trying to load data from a www stream which had the following error when downloading.\nCannot load cached "
              "AssetBundle. A file of the same name is already loaded from another AssetBundle.",
              log.Errors()[0]);
}

TEST_F(CachedBundleTest, CancellingWaitsForTheCacheLoadAndClosesItsBundle)
{
    WriteCacheEntry(kHeroesURL, m_Files);
    CachedRequest request = Request(kHeroesURL);
    request->Cancel();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-heroes/CAB-heroes"));
}

TEST_F(CachedBundleTest, TheDataIsReachedOnlyThroughTheBundle)
{
    WriteCacheEntry(kHeroesURL, m_Files);
    CachedRequest request = Request(kHeroesURL);
    LogCapture log;
    EXPECT_EQ(nullptr, request->GetData());
    EXPECT_EQ(0u, request->GetSize());
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_EQ("WWWCached data can only be accessed using the assetBundle property!", log.Errors()[0]);
    EXPECT_EQ(kHeroesURL, std::string(request->GetUrl()));
    EXPECT_EQ(0.0f, request->GetUploadProgress());
}

TEST_F(CachedBundleTest, AFailedDownloadEndsTheRequestWithItsError)
{
    // Nothing is served: the source answers 404 for the download with caching, and the
    // request ends with that error instead of trying again.
    CachedRequest request = Request("http://bundles.test/missing.vezod3d");
    EXPECT_EQ(nullptr, Finish(*request));
    EXPECT_EQ("404 Not Found", request->GetError());
    ASSERT_EQ(1u, TestDownload::Started().size());
    EXPECT_TRUE(TestDownload::Started()[0].second);
}

TEST_F(CachedBundleTest, WithoutADownloadSourceTheRequestEndsInsteadOfWaiting)
{
    // No web-request subsystem: nothing could ever finish the download.
    TestDownload::Uninstall();
    GetCachingManager().SetEnabled(false);
    CachedRequest request = Request(kHeroesURL);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(std::string("Could not start the download of '") + kHeroesURL + "'.", request->GetError());
    EXPECT_EQ(nullptr, request->GetAssetBundle());
}
