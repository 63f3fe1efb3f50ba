// Legacy web streams: bytes queued in pooled buffers and unpacked on the stream's own
// thread, a raw stream unpacked at once, levels and progress, errors of the stream,
// the fallback from the cache to memory, reference counts, the buffer pool's limits,
// and the download base that feeds a stream from its download thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/WebStreams/TestDownload.h"
#include "Tests/Files/WebStreams/WebStreamTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Polls the condition for at most ten seconds.
bool WebStreamWaitUntil(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time cannot lengthen or shorten the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One reference for the test.
class StreamHandle
{
public:
    explicit StreamHandle(const char* url = nullptr, uint32_t crc = 0)
        : m_Stream(VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(url, Hash128(), crc))
    {
        // A new stream has no references yet, so without this the Release in the destructor would
        // have nothing to give back.
        m_Stream->Retain();
    }
    ~StreamHandle() { m_Stream->Release(); }
    VezodWebStream* operator->() const { return m_Stream; }
    VezodWebStream& operator*() const { return *m_Stream; }

private:
    VezodWebStream* m_Stream;
};

std::vector<std::pair<std::string, Bytes> > SizedFiles(size_t first, size_t second)
{
    return {{"CAB-stream", PatternBytes(first, 11)}, {"CAB-stream.resS", NoiseBytes(second, 12)}};
}

// Compares by position, so the files must be listed in the order in which the stream stores them.
// A failed ASSERT here leaves this helper only; the calling test goes on.
void ExpectFilesOf(VezodWebStream& stream, const std::vector<std::pair<std::string, Bytes> >& files)
{
    ASSERT_NE(nullptr, stream.GetFileStream());
    std::vector<FileStream::Data> written = stream.GetFileStream()->GetFiles();
    ASSERT_EQ(files.size(), written.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].second, ReadThroughFileSystem(written[i].path)) << files[i].first;
}

class VezodWebStreamTest : public testing::Test
{
protected:
    // ExpectFilesOf reads the unpacked files by path through the file system, which therefore has
    // to run before a stream is made.
    void SetUp() override { StartFileSystemForTests(); }
};
}  // namespace

TEST_F(VezodWebStreamTest, RawStreamGivenWholeIsUnpackedBeforeTheCallReturns)
{
    auto files = SizedFiles(700, 100);
    Bytes bytes = RawTestStream(files);
    StreamHandle stream;
    // The last argument says that no more bytes follow. Nothing waits between this call and the
    // checks, so they hold only if the unpacking was done inside it.
    stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), true);
    EXPECT_TRUE(stream->IsDecompressionFinished());
    EXPECT_FALSE(stream->HasError());
    EXPECT_EQ(0, stream->GetBufferCount());
    ExpectFilesOf(*stream, files);
    // There was no thread to wait for, so the test takes the progress step itself before it asks
    // for the levels.
    stream->UpdateProgress();
    EXPECT_EQ(1, stream->GetLevelsLoaded());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsListed()) << "every level is loaded: no longer updated each frame";
}

TEST_F(VezodWebStreamTest, RawStreamsOfEveryVersionFindTheirDataSize)
{
    // Version 1 records no file size: the data ends where the last level does.
    auto files = SizedFiles(5000, 500);
    // Versions 2 and 3 do record a file size, so the loop covers both ways of finding the end of
    // the data.
    for (uint32_t version : {1u, 2u, 3u})
    {
        Bytes bytes = RawTestStream(files, version);
        StreamHandle stream;
        stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), true);
        FinishStream(*stream);
        EXPECT_FALSE(stream->HasError()) << version << ": " << stream->GetError();
        EXPECT_TRUE(stream->IsFinished()) << version;
        ExpectFilesOf(*stream, files);
    }
}

TEST_F(VezodWebStreamTest, CompressedStreamIsUnpackedOnItsThread)
{
    for (uint32_t version : {1u, 2u, 3u})
    {
        auto files = SizedFiles(200000, 50000);
        Bytes bytes = CompressedTestStream(files, version);
        StreamHandle stream;
        stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), true);
        FinishStream(*stream);
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_TRUE(stream->IsDecompressionFinished());
        // The handle was made without a URL, so there is no cache to write to and the unpacked
        // files stay in memory.
        EXPECT_EQ(FileStream::kCompressedMemory, stream->GetFileStream()->GetType());
        EXPECT_TRUE(stream->IsFinished());
        ExpectFilesOf(*stream, files);
    }
}

TEST_F(VezodWebStreamTest, WhileTheDownloadRunsOnlyFullBuffersAreUnpacked)
{
    // 300,000 bytes: two full buffers and a partial one.
    Bytes bytes = RawTestStream(SizedFiles(200000, 0));
    // Fills up to a fixed length, so that the number of full buffers does not depend on the size
    // of the header or the file table.
    bytes.resize(300000, 'p');
    StreamHandle stream;
    stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), false);
    // The one buffer left is the partial one. It is held back because the feed was not marked as
    // the last and more bytes could still fill it.
    ASSERT_TRUE(WebStreamWaitUntil([&] { return stream->GetBufferCount() == 1; }));
    VezodWebStreamHeader header;
    ASSERT_EQ(kStreamHeaderParsed, ParseStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
    // The header sits at the start of the first buffer but is not counted as data: two buffers'
    // worth of bytes less the header is what was fed.
    EXPECT_EQ(int(2 * CacheDownloadBuffers::kBufferSize - header.headerSize), stream->GetBytesFed());
    EXPECT_FALSE(stream->IsDecompressionFinished());
}

TEST_F(VezodWebStreamTest, FedIn17KilobytePiecesFromAnotherThread)
{
    auto files = SizedFiles(400000, 123456);
    for (bool compressed : {false, true})
    {
        Bytes bytes = compressed ? CompressedTestStream(files) : RawTestStream(files);
        StreamHandle stream;
        std::thread feeder([&] {
            // The files alone are 523,456 bytes, so at 17,408 bytes a piece there are at least 31
            // calls, and the piece size does not line up with the buffers.
            for (size_t at = 0; at < bytes.size(); at += 17 * 1024)
            {
                size_t piece = std::min<size_t>(17 * 1024, bytes.size() - at);
                stream->FeedDownloadData(bytes.data() + at, uint32_t(piece), false);
            }
            // An empty last call is allowed: it brings no bytes and only marks the end, as a
            // download does when it learns of its end after the last piece.
            stream->FeedDownloadData(nullptr, 0, true);
        });
        // The main thread polls as a frame would.
        ASSERT_TRUE(WebStreamWaitUntil([&] {
            VezodWebStream::UpdateAllVezodWebStreams();
            return stream->IsFinished();
        }));
        // The feeder uses bytes and stream by reference, so it must have ended before either goes
        // out of scope at the end of this round.
        feeder.join();
        FinishStream(*stream);
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        ExpectFilesOf(*stream, files);
    }
}

TEST_F(VezodWebStreamTest, LevelsBecomeLoadableAsTheirDataArrives)
{
    LogCapture log;
    auto files = SizedFiles(300000, 200000);
    Bytes section = BuildLegacyPayload(files);
    TestStreamLayout layout;
    layout.section = section;
    // The first level ends where the last 200,000 bytes of the section begin, so the second level
    // needs the whole section and the first does not.
    const uint32_t firstEnd = uint32_t(section.size() - 200000);
    layout.levels = {{firstEnd, firstEnd}, {uint32_t(section.size()), uint32_t(section.size())}};
    // Only the first level is needed before play can start, so the figures "until loadable" below
    // refer to firstEnd and not to the whole section.
    layout.levelsNeeded = 1;
    Bytes bytes = TestWebStream(layout);
    StreamHandle stream;
    EXPECT_EQ(0.0f, stream->GetProgressUntilLoadable());
    // Enough full buffers to pass the first level's end.
    const size_t firstPart = 3 * CacheDownloadBuffers::kBufferSize;
    stream->FeedDownloadData(bytes.data(), uint32_t(firstPart), false);
    VezodWebStreamHeader header;
    ASSERT_EQ(kStreamHeaderParsed, ParseStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
    // The first part is exactly three full buffers, so the thread can take all of it although the
    // download is still running. Waiting for the exact count keeps the progress figures below from
    // changing between two reads.
    ASSERT_TRUE(WebStreamWaitUntil([&] { return stream->GetBytesFed() == int(firstPart - header.headerSize); }));
    stream->UpdateProgress();
    ASSERT_EQ(1, stream->GetLevelsLoaded());
    EXPECT_TRUE(stream->IsReadyToPlay());
    EXPECT_TRUE(stream->CanSceneBeLoaded(0));
    EXPECT_FALSE(stream->CanSceneBeLoaded(1));
    EXPECT_FALSE(stream->CanSceneBeLoaded(-1));
    EXPECT_EQ(1.0f, stream->GetProgressForScene(0));
    EXPECT_EQ(1.0f, stream->GetProgressUntilLoadable());
    // The second level ends with the section, so its progress is the bytes fed so far divided by
    // the section's size.
    EXPECT_FLOAT_EQ(float(stream->GetBytesFed()) / float(section.size()), stream->GetProgressForScene(1));
    EXPECT_EQ(firstEnd, stream->GetTotalBytesUntilLoadable());
    EXPECT_TRUE(stream->IsListed());
    // Checked at this point to show that CanSceneBeLoaded(-1) answered false without an error. The
    // two progress questions that follow log one each, for the index below the range and the index
    // just past it.
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(0.0f, stream->GetProgressForScene(-1));
    EXPECT_EQ(0.0f, stream->GetProgressForScene(2));
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_EQ("GetProgressForScene scene index is out of range", log.Errors()[0]);

    // Continues exactly where the first part stopped: the stream joins the pieces by order of
    // arrival and is given no offset.
    stream->FeedDownloadData(bytes.data() + firstPart, uint32_t(bytes.size() - firstPart), true);
    FinishStream(*stream);
    EXPECT_EQ(2, stream->GetLevelsLoaded());
    EXPECT_FALSE(stream->IsListed());
}

TEST_F(VezodWebStreamTest, StreamErrors)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    Bytes truncated = RawTestStream(SizedFiles(1000, 10));
    // The header still promises the full length, so the missing five bytes show up only when the
    // end of the download is announced.
    truncated.resize(truncated.size() - 5);
    Bytes damaged = CompressedTestStream(SizedFiles(5000, 10));
    damaged[damaged.size() - 1] ^= 0xFF;
    damaged.resize(damaged.size() - 100);
    TestStreamLayout beyond;
    beyond.section = BuildLegacyPayload(SizedFiles(100, 10));
    // The second number of the level lies 50 past the end of the section. Every byte the section
    // has is present, yet the level can never be complete.
    beyond.levels = {{uint32_t(beyond.section.size()), uint32_t(beyond.section.size()) + 50}};
    const Case cases[] = {
        {"not a stream", Bytes(300, 'x'), "Invalid Vezod Web File (Can't parse header)."},
        {"a raw stream cut short", truncated, "Bad file length."},
        {"a compressed stream cut short", damaged, "Bad file length."},
        {"a level ending beyond the data", TestWebStream(beyond), "Bad file length."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        StreamHandle stream;
        stream->FeedDownloadData(c.bytes.data(), uint32_t(c.bytes.size()), true);
        FinishStream(*stream);
        EXPECT_TRUE(stream->HasError()) << c.what;
        EXPECT_EQ(c.error, stream->GetError()) << c.what;
        // A failed stream counts as finished too; otherwise code that polls IsFinished would wait
        // for ever after an error.
        EXPECT_TRUE(stream->IsFinished()) << c.what;
    }
}

TEST_F(VezodWebStreamTest, ACacheStreamWithoutACacheCompletesInMemory)
{
    ScratchFolder folder;
    // Points the cache folder into the scratch folder before the caching manager is asked for, so
    // the test leaves the user's own cache alone.
    ScopedEnvironmentVariable home("XDG_CACHE_HOME", folder.Path().c_str());
    // A cache without a name: nowhere to write (it starts no index thread either).
    GetCachingManager().SetCurrentCache("", 0, false);
    auto files = SizedFiles(3000, 300);
    for (bool compressed : {false, true})
    {
        Bytes bytes = compressed ? CompressedTestStream(files) : RawTestStream(files);
        StreamHandle stream("http://bundles.test/fallback.vezod3d");
        // The stream starts out meant for the cache. The empty URL after the finish is the sign
        // that it changed over to memory.
        EXPECT_EQ("http://bundles.test/fallback.vezod3d", stream->GetCacheURL());
        stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), true);
        FinishStream(*stream);
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_EQ("", stream->GetCacheURL());
        EXPECT_EQ(compressed ? FileStream::kCompressedMemory : FileStream::kUncompressedMemory, stream->GetFileStream()->GetType());
        ExpectFilesOf(*stream, files);
    }
}

TEST_F(VezodWebStreamTest, ReleaseDestroysOnlyAtTheLastReference)
{
    // Other streams may be alive at this point, so the test compares with this number and not with
    // zero.
    size_t before = VezodWebStream::GetLiveStreamCount();
    VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
    EXPECT_EQ(before + 1, VezodWebStream::GetLiveStreamCount());
    // Two references, so that the first Release has one to leave behind. After the second Release
    // the pointer must not be used again.
    stream->Retain();
    stream->Retain();
    stream->Release();
    EXPECT_EQ(1, stream->GetReferenceCount());
    EXPECT_EQ(before + 1, VezodWebStream::GetLiveStreamCount());
    stream->Release();
    EXPECT_EQ(before, VezodWebStream::GetLiveStreamCount());
}

TEST_F(VezodWebStreamTest, ShutdownStopsTheThreadsOfListedStreams)
{
    // A stream whose download never completes: its thread waits for more bytes.
    Bytes bytes = RawTestStream(SizedFiles(400000, 10));
    StreamHandle stream;
    // One full buffer for the thread to take, 100 bytes that stay behind, and no end marked: the
    // stream can neither finish nor fail by itself.
    stream->FeedDownloadData(bytes.data(), uint32_t(CacheDownloadBuffers::kBufferSize + 100), false);
    ASSERT_TRUE(stream->IsListed());
    VezodWebStream::CleanupVezodWebStreams();
    EXPECT_FALSE(stream->IsListed());
    // The count drops to zero although the handle still holds the stream, so after a shutdown it
    // does not tell whether stream objects remain in memory.
    EXPECT_EQ(0u, VezodWebStream::GetLiveStreamCount());
    // The list is back for the tests that follow; the stream is still its owner's.
    VezodWebStream::InitializeVezodWebStreams();
    // The thread was stopped, not completed: a shutdown must not make half a stream look like a
    // finished one.
    EXPECT_FALSE(stream->IsDecompressionFinished());
}

TEST_F(VezodWebStreamTest, TheBufferPoolKeepsItsLimits)
{
    struct NoWait : CacheDownloadBuffers::Waiter
    {
        // Returns at once and only counts, so the test can tell whether the pool had to wait
        // without blocking on it.
        bool WaitForBuffer() override
        {
            ++waits;
            return true;
        }
        int waits = 0;
    } waiter;
    CacheDownloadBuffers pool;
    std::atomic<int> count(0);
    std::atomic<bool> abort(false);
    std::vector<uint8_t*> buffers;
    for (int i = 0; i < CacheDownloadBuffers::kMaxBuffersPerStream; ++i)
        buffers.push_back(pool.AllocateBuffer(count, abort, waiter));
    EXPECT_EQ(9, count.load());
    EXPECT_EQ(0, waiter.waits);
    // A tenth waits until the stream gives up.
    abort = true;
    EXPECT_EQ(nullptr, pool.AllocateBuffer(count, abort, waiter));
    EXPECT_EQ(0, waiter.waits) << "the abort is seen before any wait";
    // The refused request must not be counted; otherwise the stream's count would never return to
    // zero.
    EXPECT_EQ(9, count.load());
    for (uint8_t* buffer : buffers)
        pool.DeallocateBuffer(count, buffer);
    EXPECT_EQ(0, count.load());
    EXPECT_EQ(CacheDownloadBuffers::kMaxPooledBuffers, pool.GetPooledBufferCount());
    // Pooled buffers are handed out again, the most recently pooled first.
    abort = false;
    uint8_t* reused = pool.AllocateBuffer(count, abort, waiter);
    // The buffers went back in the order 0 to 8 and the pool kept the first four, dropping the
    // rest. The last one kept, buffers[3], is therefore the first to come out.
    EXPECT_EQ(buffers[3], reused);
    pool.DeallocateBuffer(count, reused);
}

TEST_F(VezodWebStreamTest, AFeederWaitingForBuffersStopsWhenTheStreamIsAbortedOrShutDown)
{
    // Ten full buffers while the stream's thread takes none: the tenth must wait,
    // and nothing will ever give a buffer back.
    // Shared with the feeder, which outlives the test when it never stops.
    auto bytes = std::make_shared<Bytes>(RawTestStream(SizedFiles(10 * CacheDownloadBuffers::kBufferSize, 10)));
    const uint32_t tenBuffers = 10 * CacheDownloadBuffers::kBufferSize;
    const char* const ways[] = {"abort", "shutdown"};
    for (const char* way : ways)
    {
        // A plain pointer, not a StreamHandle: if the feeder never stops, the stream has to stay
        // alive for it, and a handle would release it at the end of the round.
        VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
        stream->Retain();
        const bool shutdown = strcmp(way, "shutdown") == 0;
        // The stream is stopped before the feeder starts, so its thread empties no buffer and the
        // feeder is sure to run into the limit.
        if (shutdown)
            VezodWebStream::CleanupVezodWebStreams();
        else
            stream->AbortThreadDecompression();
        auto returned = std::make_shared<std::atomic<bool> >(false);
        // Everything is captured by value. A feeder left behind then still has its own shares of
        // the bytes and the flag after this round's variables are gone.
        std::thread feeder([stream, bytes, returned, tenBuffers] {
            stream->FeedDownloadData(bytes->data(), tenBuffers, false);
            *returned = true;
        });
        const bool stopped = WebStreamWaitUntil([&] { return returned->load(); });
        EXPECT_TRUE(stopped) << way << ": the feeder still waits for a buffer";
        // Done before the check for a stuck feeder, so the stream list is back for the next round
        // and the later tests even when this round fails.
        if (shutdown)
            VezodWebStream::InitializeVezodWebStreams();
        if (!stopped)
        {
            // It would wait for ever: left behind, with its stream.
            feeder.detach();
            continue;
        }
        feeder.join();
        // Nine buffers were filled and stay with the stream until it is released; the tenth was
        // never handed out.
        EXPECT_EQ(CacheDownloadBuffers::kMaxBuffersPerStream, stream->GetBufferCount()) << way;
        // Being stopped is not a fault of the data, so the feeder gives up without recording an
        // error.
        EXPECT_FALSE(stream->HasError()) << way;
        stream->Release();
    }
}

TEST_F(VezodWebStreamTest, AFeederWaitsForBuffersTheThreadGivesBack)
{
    // Far more than nine buffers: the feeder must wait for the thread to return some.
    auto files = SizedFiles(3000000, 10);
    Bytes bytes = RawTestStream(files);
    StreamHandle stream;
    stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size() / 2), false);
    // The rest is computed by subtraction because the halving rounds down: 3,000,101 bytes would
    // be fed as 1,500,050 and then 1,500,051. Both feeds run on the test's own thread, so a buffer
    // that never came back would hang the test here.
    stream->FeedDownloadData(bytes.data() + bytes.size() / 2, uint32_t(bytes.size() - bytes.size() / 2), true);
    FinishStream(*stream);
    EXPECT_FALSE(stream->HasError()) << stream->GetError();
    ExpectFilesOf(*stream, files);
}

// ---------------------------------------------------------------------------------
// The download base

namespace
{
class WebStreamDownloadTest : public VezodWebStreamTest
{
protected:
    void SetUp() override
    {
        VezodWebStreamTest::SetUp();
        TestDownload::Install();
        TestDownload::ClearServed();
    }
    void TearDown() override
    {
        // The factory goes first, so no new download can look up a URL while the served bytes are
        // being cleared.
        TestDownload::Uninstall();
        TestDownload::ClearServed();
    }
};
}  // namespace

TEST_F(WebStreamDownloadTest, ADownloadFeedsItsStreamFromItsThread)
{
    auto files = SizedFiles(250000, 40000);
    // Has to come before Create: the factory copies the bytes when it makes the download, and
    // anything served later would not reach it.
    TestDownload::Serve("http://bundles.test/a.vezod3d", CompressedTestStream(files));
    WWW* download = WWW::Create("http://bundles.test/a.vezod3d", nullptr, 0, WWW::HeaderMap(), false, false, Hash128(), 0);
    ASSERT_NE(nullptr, download);
    ASSERT_TRUE(WebStreamWaitUntil([&] {
        VezodWebStream::UpdateAllVezodWebStreams();
        return download->IsDone();
    }));
    // Joins the download thread and waits for the stream's thread, so the files are complete and
    // no longer change when they are read below.
    download->BlockUntilDone();
    VezodWebStream* stream = download->GetVezodWebStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ("", download->GetError());
    EXPECT_FALSE(download->IsCached());
    ExpectFilesOf(*stream, files);
    // The destructor is protected, so a download is given up through Release and not deleted.
    download->Release();
}

TEST_F(WebStreamDownloadTest, OtherBytesMakeNoStreamAndStreamErrorsNameTheUrl)
{
    // '<' cannot begin a stream signature, so the first bytes already settle that this is an
    // ordinary download, and it is done without any stream.
    TestDownload::Serve("http://h/page.html", Bytes(1000, '<'));
    WWW* page = WWW::Create("http://h/page.html", nullptr, 0, WWW::HeaderMap(), false, false, Hash128(), 0);
    page->BlockUntilDone();
    EXPECT_TRUE(page->IsDone());
    EXPECT_EQ(nullptr, page->GetVezodWebStream());
    page->Release();

    Bytes cut = RawTestStream(SizedFiles(50000, 10));
    cut.resize(cut.size() - 1);
    TestDownload::Serve("http://h/cut.vezod3d", cut);
    WWW* broken = WWW::Create("http://h/cut.vezod3d", nullptr, 0, WWW::HeaderMap(), false, false, Hash128(), 0);
    // Waits for the stream's thread as well, which is where the missing byte is noticed, so the
    // error is there before it is asked for.
    broken->BlockUntilDone();
    EXPECT_TRUE(broken->IsDone());
    // The stream itself reports only "Bad file length."; the download adds its URL, so the message
    // tells which of several downloads failed.
    EXPECT_EQ("Bad file length. URL: http://h/cut.vezod3d", broken->GetError());
    broken->Release();
}
