// Asset bundles downloaded by a script web request from a loopback server: the
// streamed web file arrives in small chunks and is unpacked while it downloads,
// raw and LZMA-compressed; a cached request downloads into the download cache
// once and is served from it afterwards without a transfer; a file that is no
// streamed web file fails the transfer with its warning, and one whose files are
// cut short gives no bundle but the stream's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/WebRequest/DownloadHandlerAssetBundle.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
class AssetBundleDownloadTest : public BundleFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    void SetUp() override
    {
        BundleFixture::SetUp();
        m_Cache.reset(new ScopedTestCache());
        VezodWebRequestManager::Initialize();
        VezodWebRequestManager::InitializationCallback();
        m_Files = MakeHeroesBundle();
    }
    void TearDown() override
    {
        for (VezodWebRequest* request : m_Requests)
            request->Release();
        for (DownloadHandler* handler : m_Handlers)
            handler->Release();
        VezodWebRequestManager::Cleanup();
        BundleFixture::TearDown();
        m_Cache.reset();
    }

    void Serve(const std::string& path, const Bytes& bytes, size_t chunkSize)
    {
        HttpAnswer answer;
        answer.body.assign(bytes.begin(), bytes.end());
        answer.chunkSize = chunkSize;
        answer.headers = {{"Content-Type", "application/octet-stream"}};
        m_Server.Answer(path, answer);
    }

    // A request for the path with a bundle handler (cached when a hash is
    // given), run to its end while the main thread runs frames.
    DownloadHandlerAssetBundle* Download(const std::string& path, VezodWebRequest** sent, const Hash128* hash = nullptr)
    {
        VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
        EXPECT_NE(nullptr, request);
        m_Requests.push_back(request);
        const std::string url = m_Server.Url(path);
        request->SetUrl(url);
        DownloadHandlerAssetBundle* handler = hash != nullptr ? VEZOD_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url, *hash, 0)
                                                              : VEZOD_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url, 0);
        m_Handlers.push_back(handler);
        request->SetDownloadHandler(handler);
        EXPECT_TRUE(request->Send());
        EXPECT_GE(PumpFrames([&] {
            VezodWebStream::UpdateAllVezodWebStreams();
            return request->IsDone() && (handler->IsDone() || request->GetState() == VezodWebRequest::kStateError);
        }), 0);
        *sent = request;
        return handler;
    }

    std::vector<std::string> AssetNames(const AssetBundle& bundle)
    {
        std::vector<std::string> names;
        GetAllAssetNamesFromAssetBundle(bundle, names);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<ScopedTestCache> m_Cache;
    LoopbackHttpServer m_Server;
    BundleFiles m_Files;
    std::vector<VezodWebRequest*> m_Requests;
    std::vector<DownloadHandler*> m_Handlers;
};
}  // namespace

TEST_F(AssetBundleDownloadTest, AStreamedBundleArrivingInChunksIsUnpackedIntoTheBundle)
{
    const struct
    {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"raw", RawTestStream(m_Files)},
        {"compressed", CompressedTestStream(m_Files)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/") + c.what + ".vezod3d";
        // Chunks smaller than the stream's header, so that the handler buffers
        // until the header is whole.
        Serve(path, c.stream, 37);
        LogCapture log;
        VezodWebRequest* request = nullptr;
        DownloadHandlerAssetBundle* handler = Download(path, &request);
        ASSERT_EQ(VezodWebRequest::kStateDone, request->GetState()) << request->GetResult();
        ASSERT_NE(nullptr, request->GetLastResponse());
        EXPECT_EQ(200, request->GetLastResponse()->status.GetStatusCode());
        EXPECT_EQ(c.stream.size(), handler->GetReceivedBytes());
        EXPECT_EQ(nullptr, handler->GetBytes());
        ASSERT_NE(nullptr, handler->GetWebStream());

        // Read as soon as the request says done, as a script does.
        AssetBundle* bundle = handler->GetAssetBundle();
        ASSERT_NE(nullptr, bundle) << log.Console();
        EXPECT_EQ(bundle, handler->GetAssetBundle()) << "the bundle is made once";
        EXPECT_EQ((std::vector<std::string>{"assets/hero.asset", "assets/villain.asset"}), AssetNames(*bundle));
        EXPECT_EQ(m_Files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));
        EXPECT_FLOAT_EQ(1.0f, handler->GetProgress());
        UnloadAssetBundle(*bundle, true);
    }
}

TEST_F(AssetBundleDownloadTest, ACachedRequestDownloadsOnceAndIsThenServedFromTheCache)
{
    Hash128 version;
    version.hashData.u32[0] = 7;
    Serve("/heroes.vezod3d", CompressedTestStream(m_Files), 512);
    VezodWebRequest* first = nullptr;
    DownloadHandlerAssetBundle* downloaded = Download("/heroes.vezod3d", &first, &version);
    ASSERT_EQ(VezodWebRequest::kStateDone, first->GetState()) << first->GetResult();
    AssetBundle* bundle = downloaded->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ((std::vector<std::string>{"assets/hero.asset", "assets/villain.asset"}), AssetNames(*bundle));
    EXPECT_EQ(1u, m_Server.RequestCount());
    EXPECT_TRUE(GetCachingManager().IsCached(m_Server.Url("/heroes.vezod3d"), version));
    UnloadAssetBundle(*bundle, true);

    VezodWebRequest* second = nullptr;
    DownloadHandlerAssetBundle* cached = Download("/heroes.vezod3d", &second, &version);
    ASSERT_EQ(VezodWebRequest::kStateDone, second->GetState()) << second->GetResult();
    AssetBundle* again = cached->GetAssetBundle();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ((std::vector<std::string>{"assets/hero.asset", "assets/villain.asset"}), AssetNames(*again));
    EXPECT_EQ(1u, m_Server.RequestCount()) << "the second request made no transfer";
    UnloadAssetBundle(*again, true);
}

TEST_F(AssetBundleDownloadTest, WhatIsNoStreamedBundleGivesNoBundle)
{
    // Not a streamed web file: the handler refuses the bytes, so the transfer
    // fails with "Unable to write data".
    Serve("/bad.vezod3d", Bytes(4000, 'x'), 100);
    {
        LogCapture log;
        VezodWebRequest* request = nullptr;
        DownloadHandlerAssetBundle* handler = Download("/bad.vezod3d", &request);
        EXPECT_EQ(VezodWebRequest::kStateError, request->GetState());
        EXPECT_EQ(11, request->GetResult());
        EXPECT_NE(std::string::npos, log.Console().find("Unable to parse Vezod Web Stream, header is invalid or corrupt")) << log.Console();
        EXPECT_EQ(nullptr, handler->GetAssetBundle());
    }

    // The header declares more than arrives: the files are cut short. The
    // transfer itself succeeds; the bundle cannot be made, and reading it
    // neither blocks nor crashes.
    const Bytes whole = RawTestStream(m_Files);
    Serve("/cut.vezod3d", Bytes(whole.begin(), whole.end() - 40), 100);
    LogCapture log;
    VezodWebRequest* request = nullptr;
    DownloadHandlerAssetBundle* handler = Download("/cut.vezod3d", &request);
    EXPECT_EQ(VezodWebRequest::kStateDone, request->GetState());
    EXPECT_EQ(nullptr, handler->GetAssetBundle());
    EXPECT_EQ(std::vector<std::string>{"Bad file length."}, log.Errors());
}
