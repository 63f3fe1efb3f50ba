// The REST layer against loopback servers: header text parsing, the job worker,
// posts and their status, and file downloads with ETags, aborts and hostile
// answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Services/Cloud/CloudJobScheduler.h"
#include "Runtime/Services/Cloud/RestClient.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
// Runs the REST layer from the header parser up to whole downloads. The parser and the job
// scheduler are tested on their own; the other tests share a fixture that gives each of them a
// fresh loopback server and scratch folder. There a request is set up, started with PerformGet or
// PerformPost and then driven by Poll until its downloader is done, and only then are status,
// bytes and files checked. This pointer is where AppendValue writes, since a job gets a single
// data pointer; it has to be set before such a job is scheduled.
std::vector<int>* s_Order = nullptr;
// Runs on the scheduler's worker and takes no lock: the test reads the vector only after Close has
// returned.
void AppendValue(void* data)
{
    s_Order->push_back(*static_cast<int*>(data));
}

TEST(CloudHeaderParsing, StatusAndHeadersFromResponseText)
{
    struct Case
    {
        const char* text;
        const char* error;
        uint32_t status;
        std::vector<std::pair<std::string, std::string>> headers;
        bool result;
    };
    // The error argument is the transport's own message. With it and no response text the parse
    // fails with status 0; with a status line the parse succeeds and the line's code is used.
    // Without an error, a missing, short or overflowing code (99999999999) gives 200. Names are
    // stored in upper case, and a line needs ": " to be a header, so "A:b" is dropped.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\nETag: x\ncontent-type: y\n", nullptr, 200, {{"ETAG", "x"}, {"CONTENT-TYPE", "y"}}, true},
        // The transport ends every line with CR LF: one CR is stripped from values.
        {"HTTP/1.1 200 OK\r\n\r\nETag: \"v1\"\r\n\r\n", nullptr, 200, {{"ETAG", "\"v1\""}}, true},
        {"ETag: x\n", nullptr, 200, {{"ETAG", "x"}}, true},
        {"HTTP/1.1 404 Not Found\n", "404 Not Found", 404, {}, true},
        {"", "Couldn't connect to server", 0, {}, false},
        // After a redirect the first status line counts; a later line replaces a header.
        {"HTTP/1.1 302 Found\nLocation: /b\nHTTP/1.1 200 OK\nlocation: /c\n", nullptr, 302, {{"LOCATION", "/c"}}, true},
        // Once a header is stored, a line starting with "HTTP" that holds ": "
        // is a header like any other; one without ": " is skipped.
        {"HTTP/1.1 200 OK\nETag: x\nHTTP2-Settings: AAMAAABkAAQAAP__\nHTTP/1.1 500 Oops\nHTTPS-Proxy: on: off\n", nullptr, 200,
         {{"ETAG", "x"}, {"HTTP2-SETTINGS", "AAMAAABkAAQAAP__"}, {"HTTPS-PROXY", "on: off"}}, true},
        // Before any header such a line is a status line.
        {"HTTP-Custom: 404\nETag: y\n", nullptr, 404, {{"ETAG", "y"}}, true},
        {"HTTP/1.1\nno separator\nA:b\n", nullptr, 200, {}, true},
        {"HTTP/1.1   201   Created\n", nullptr, 201, {}, true},
        {"HTTP/1.1 99999999999 Huge\n", nullptr, 200, {}, true},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        // A value no case expects, so a parse that leaves the status unwritten is noticed.
        uint32_t status = 12345;
        EXPECT_EQ(c.result, ParseHTTPHeaderString(c.text, headers, status, c.error)) << c.text;
        EXPECT_EQ(c.status, status) << c.text;
        // The count catches headers that should not be there; the loop below catches missing and
        // wrong ones.
        EXPECT_EQ(c.headers.size(), headers.size()) << c.text;
        for (const auto& header : c.headers)
        {
            const std::string* value = headers.get(header.first);
            ASSERT_NE(nullptr, value) << c.text << " " << header.first;
            EXPECT_EQ(header.second, *value);
        }
    }
}

TEST(CloudJobScheduler, JobsRunInOrderAndCloseRunsTheQueuedOnes)
{
    CloudJobScheduler scheduler;
    // Jobs are refused until Initialize has run, and a second Initialize is refused while the
    // scheduler is running.
    EXPECT_FALSE(scheduler.ScheduleJob([](void*) {}, nullptr));
    ASSERT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());
    struct Record
    {
        std::vector<int> order;
        // Atomic because the test thread sets it while the worker is polling it.
        std::atomic<bool> release{false};
    } record;
    // The first job holds the worker so that the rest are still queued at Close.
    ASSERT_TRUE(scheduler.ScheduleJob(
        [](void* data) {
            Record& r = *static_cast<Record*>(data);
            // The wait is bounded: 100000 sleeps of 100 microseconds, at least 10 seconds, after
            // which the job goes on even if release was never set.
            for (int i = 0; i < 100000 && !r.release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            r.order.push_back(0);
        },
        &record));
    // Each job keeps a pointer to a slot of its own, so it sees its own number and not the loop's
    // current one. Slot 0 stays unused because the holding job appends the 0 itself.
    static int s_Values[200];
    s_Order = &record.order;
    for (int i = 1; i < 200; ++i)
    {
        s_Values[i] = i;
        ASSERT_TRUE(scheduler.ScheduleJob(&AppendValue, &s_Values[i]));
    }
    // Has to come before Close, which runs the queued jobs and would otherwise sit behind the
    // holding job until its wait runs out.
    record.release.store(true);
    ASSERT_TRUE(scheduler.Close());
    EXPECT_FALSE(scheduler.Close());
    ASSERT_EQ(200u, record.order.size());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(i, record.order[i]);
}

// Counts the body bytes that reach it and reports all of them as taken. Whether the transfer is
// done or aborted comes from the base class.
class RecordingSink : public RestDownloader
{
public:
    uint32_t OnReceiveData(const uint8_t*, uint32_t length) override
    {
        received += length;
        return length;
    }
    size_t received = 0;
};

class CloudRestClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        InstallCurlDownloads();
    }
    void TearDown() override { UninstallCurlDownloads(); }

    // Drives a transfer from the calling thread, as a frame loop would, and gives up after 60
    // seconds so that a stuck transfer fails the test instead of hanging it. The sink can be a
    // WebFileDownloader polled together with its own client. True means only that the transfer
    // ended: an aborted one is done as well, so callers check IsAborted separately.
    static bool Poll(WWWRestClient& client, RestDownloader& sink)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!sink.IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            client.PlayerLoopHandler();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sink.IsDone();
    }

    LoopbackHttpServer server;
    ScratchFolder scratch;
};

TEST_F(CloudRestClientTest, OnlyStatus200CompletesAPost)
{
    struct Case
    {
        int status;
        bool aborted;
    };
    // 201 and 204 are successes in HTTP, yet here they abort like 404 and 500.
    for (const Case& c : {Case{200, false}, Case{201, true}, Case{204, true}, Case{404, true}, Case{500, true}})
    {
        HttpAnswer answer;
        answer.status = c.status;
        // A 204 answer has no body in HTTP.
        answer.body = c.status == 204 ? "" : "reply";
        server.Answer("/post" + std::to_string(c.status), answer);
        WWWRestClient client;
        RecordingSink sink;
        client.SetDownloader(&sink);
        client.SetUrl(server.Url("/post" + std::to_string(c.status)));
        // SetData gets a bare pointer and a length, so the text is held in a local that outlives
        // the transfer.
        const std::string body = "{\"a\":1}";
        client.SetData(body.data(), uint32_t(body.size()));
        ASSERT_TRUE(client.SetRequestHeader("Content-Type", "application/json"));
        ASSERT_TRUE(client.PerformPost());
        ASSERT_TRUE(Poll(client, sink)) << c.status;
        EXPECT_EQ(c.aborted, sink.IsAborted()) << c.status;
        EXPECT_EQ(uint32_t(c.status), client.GetResponseStatus());
        // 5 is the length of "reply". For any other status the body sent by the server does not
        // reach the sink, while the status itself can still be read.
        EXPECT_EQ(c.aborted ? 0u : 5u, sink.received);
    }
    const std::vector<RecordedRequest> requests = server.Requests();
    // One request for each case: an aborted post is not sent again.
    ASSERT_EQ(5u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("{\"a\":1}", requests[0].body);
    EXPECT_EQ("application/json", requests[0].headers.at("content-type"));
}

TEST_F(CloudRestClientTest, TransportFailuresAbortWithStatus0AndBadRequestsAreRefused)
{
    WWWRestClient client;
    RecordingSink sink;
    client.SetDownloader(&sink);
    // A port nobody listens on: the loopback server's own, after it has gone.
    int port;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    client.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(client.PerformGet());
    ASSERT_TRUE(Poll(client, sink));
    EXPECT_TRUE(sink.IsAborted());
    EXPECT_EQ(0u, client.GetResponseStatus());

    // SetUrl reports nothing; the refusal shows when the request is started.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", ""})
    {
        client.SetUrl(url);
        EXPECT_FALSE(client.PerformGet()) << url;
    }
    // A line break in a name or value would let one header add further lines to the request. The
    // last check shows that the refused value was not stored under its valid name either.
    EXPECT_FALSE(client.SetRequestHeader("X-A", "v\r\nX-Injected: 1"));
    EXPECT_FALSE(client.SetRequestHeader("X-A\nB", "v"));
    EXPECT_FALSE(client.SetRequestHeader("", "v"));
    EXPECT_EQ(nullptr, client.GetRequestHeader("X-A"));
}

TEST_F(CloudRestClientTest, DownloadsReportTheEtagAndWhetherItChanged)
{
    HttpAnswer answer;
    answer.body = "first contents";
    answer.headers = {{"ETag", "\"abc\""}};
    server.Answer("/file", answer);
    struct Case
    {
        const char* ifNoneMatch;
        bool changed;
    };
    // Without If-None-Match the file counts as changed; otherwise it does when the ETag sent
    // differs from the one in the answer. The quotes are part of the ETag and are compared with
    // it.
    for (const Case& c : {Case{nullptr, true}, Case{"\"abc\"", false}, Case{"\"old\"", true}})
    {
        WebFileDownloader downloader;
        ASSERT_TRUE(downloader.Initialize(scratch.Path(), "data.txt", server.Url("/file")));
        if (c.ifNoneMatch != nullptr)
        {
            ASSERT_TRUE(downloader.GetRestClient().SetRequestHeader("If-None-Match", c.ifNoneMatch));
        }
        ASSERT_TRUE(downloader.GetRestClient().PerformGet());
        ASSERT_TRUE(Poll(downloader.GetRestClient(), downloader));
        // Needs the response headers, so it comes after Poll and before GetEtag and IsChanged are
        // read.
        downloader.ExtractResponseEtagValue();
        EXPECT_EQ("\"abc\"", downloader.GetEtag());
        EXPECT_EQ(c.changed, downloader.IsChanged()) << (c.ifNoneMatch ? c.ifNoneMatch : "none");
        EXPECT_EQ("first contents", ReadRawFile(scratch / "data.txt"));
    }
    // The If-None-Match the server saw is the ETag byte for byte (no CR).
    EXPECT_EQ("\"abc\"", server.Requests()[1].headers.at("if-none-match"));
}

TEST_F(CloudRestClientTest, FailedDownloadsKeepThePreviousFile)
{
    HttpAnswer missing;
    missing.status = 404;
    missing.body = "not here";
    server.Answer("/missing", missing);
    // The server promises more than it sends and closes: the transfer fails.
    RawHttpServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial");
    RawHttpServer noStatus("garbage without a status line\r\n\r\n");
    for (const std::string& url : {server.Url("/missing"), cut.Url("/cut"), noStatus.Url("/x")})
    {
        // Written anew for each URL, so that every failure starts from the old contents.
        ASSERT_TRUE(WriteRawFile(scratch / "kept.txt", "old contents"));
        WebFileDownloader downloader;
        ASSERT_TRUE(downloader.Initialize(scratch.Path(), "kept.txt", url));
        ASSERT_TRUE(downloader.GetRestClient().PerformGet());
        ASSERT_TRUE(Poll(downloader.GetRestClient(), downloader)) << url;
        EXPECT_TRUE(downloader.IsAborted()) << url;
        // This holds for the cut transfer too, although its status line said 200: a status of 200
        // is left only by a transfer that completed.
        EXPECT_NE(200u, downloader.GetRestClient().GetResponseStatus()) << url;
        EXPECT_EQ("old contents", ReadRawFile(scratch / "kept.txt")) << url;
    }
    // The loop shows only that the status is not 200; this shows that an HTTP error keeps its own
    // code after the abort.
    EXPECT_EQ(404u, [&] {
        WebFileDownloader downloader;
        downloader.Initialize(scratch.Path(), "kept.txt", server.Url("/missing"));
        downloader.GetRestClient().PerformGet();
        Poll(downloader.GetRestClient(), downloader);
        return downloader.GetRestClient().GetResponseStatus();
    }());
}

TEST_F(CloudRestClientTest, LargeAndEmptyBodiesReplaceTheFile)
{
    HttpAnswer large;
    std::string bytes(10u << 20, '\0');
    // Neighbouring bytes differ (the first three are 00, 9E and 3C in hex), so a piece that is
    // lost, repeated or written in the wrong place changes the hash.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 24);
    large.sharedBody = std::make_shared<const std::string>(bytes);
    server.Answer("/large", large);
    HttpAnswer empty;
    server.Answer("/empty", empty);
    ASSERT_TRUE(WriteRawFile(scratch / "f", "old"));
    {
        WebFileDownloader downloader;
        ASSERT_TRUE(downloader.Initialize(scratch.Path(), "f", server.Url("/large")));
        ASSERT_TRUE(downloader.GetRestClient().PerformGet());
        ASSERT_TRUE(Poll(downloader.GetRestClient(), downloader));
        EXPECT_FALSE(downloader.IsAborted());
        EXPECT_EQ(bytes.size(), downloader.GetBytesWritten());
    }
    // Comparing hashes keeps a failure message short; the bodies are 10 MiB.
    EXPECT_EQ(Sha256Hex(bytes), Sha256Hex(ReadRawFile(scratch / "f")));
    {
        // The file still holds the 10 MiB from before. No body byte arrives this time, so the
        // replacement cannot depend on data having been received.
        WebFileDownloader downloader;
        ASSERT_TRUE(downloader.Initialize(scratch.Path(), "f", server.Url("/empty")));
        ASSERT_TRUE(downloader.GetRestClient().PerformGet());
        ASSERT_TRUE(Poll(downloader.GetRestClient(), downloader));
        EXPECT_FALSE(downloader.IsAborted());
    }
    EXPECT_EQ("", ReadRawFile(scratch / "f"));
}
}  // namespace
