// Downloads through WWW::Create against a loopback server: bodies by SHA-256
// against what the server sent, the request the server saw, status errors (also
// after redirects), posts, cancelling, refused redirects and hostile answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
// Gives the same bytes for the same size on each call, since the generator starts from a fixed
// state, so a failure repeats. A shorter pattern is the beginning of a longer one. Size 0 gives an
// empty string.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top byte is
        // taken because the low bits of such a sequence repeat after a few steps: the first state
        // becomes 3554416254, whose top byte is 211.
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

class WWWCurlTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so m_Server exists before SetUp installs the
    // curl downloads and goes away only after TearDown has run.
    void SetUp() override { InstallCurlDownloads(); }
    void TearDown() override { UninstallCurlDownloads(); }

    // Waits for the download's end (the transfer ends by itself or fails).
    static void WaitDone(WWW& download)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!download.IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper:
        // the calling test goes on with its next line.
        ASSERT_TRUE(download.IsDone());
    }

    static WWW* Get(const std::string& url, const WWW::HeaderMap& headers = WWW::HeaderMap())
    {
        // No post data and a length of -1 ask for a plain GET; a length of 0 together with data is
        // refused, as a later test checks. The caller gives the result back with Release.
        return WWW::Create(url.c_str(), nullptr, -1, headers, true, false, Hash128(), 0);
    }

    static std::string Body(WWW& download)
    {
        // The explicit size keeps zero bytes inside binary bodies, and the copy stays valid after
        // the download is released.
        return std::string(reinterpret_cast<const char*>(download.GetData()), download.GetSize());
    }

    LoopbackHttpServer m_Server;
};

TEST_F(WWWCurlTest, ABodyArrivesWholeWithTheHeadersAndTheRequestCarriesTheEngineHeaders)
{
    const std::string body = Pattern(3 << 20);
    HttpAnswer chunked;
    chunked.body = body;
    chunked.chunkSize = 7000;
    m_Server.Answer("/chunked", chunked);
    HttpAnswer whole;
    whole.body = body;
    whole.headers = {{"X-Served", "whole"}};
    m_Server.Answer("/whole", whole);
    for (const char* path : {"/chunked", "/whole"})
    {
        WWW* download = Get(m_Server.Url(path), {{"X-Script", "given"}});
        ASSERT_NE(nullptr, download);
        WaitDone(*download);
        EXPECT_EQ(Sha256Hex(body), Sha256Hex(Body(*download))) << path;
        EXPECT_EQ("", download->GetError()) << path;
        EXPECT_EQ(0.0, download->GetETA());
        EXPECT_FLOAT_EQ(1.0f, download->GetProgress());
        EXPECT_EQ(0u, download->GetResponseHeaders().find("HTTP/1.1 200"));
        download->Release();
    }
    const std::vector<RecordedRequest> seen = m_Server.Requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("GET", seen[0].method);
    // Recorded header names are looked up in lower case, while values keep their case: X-Script
    // was sent and x-script is found. A missing name makes at() throw, which fails the test.
    EXPECT_EQ(GetEngineVersionText(), seen[0].headers.at("x-vezod-version"));
    EXPECT_EQ("given", seen[0].headers.at("x-script"));
    EXPECT_EQ(0u, seen[0].headers.at("user-agent").find("VezodPlayer/"));
    // identity asks the server not to compress, so the received bytes are those of the body
    // itself.
    EXPECT_EQ("identity", seen[0].headers.at("accept-encoding"));
}

TEST_F(WWWCurlTest, OnlyLowerCaseHttpUrlsCarryTheVersionHeader)
{
    m_Server.Answer("/v", HttpAnswer());
    // Only the case of the scheme differs. URL schemes are case-insensitive, so both requests
    // reach the same server and path.
    const std::string upper = "HTTP://127.0.0.1:" + std::to_string(m_Server.Port()) + "/v";
    for (const std::string& url : {m_Server.Url("/v"), upper})
    {
        WWW* download = Get(url);
        WaitDone(*download);
        download->Release();
    }
    const std::vector<RecordedRequest> seen = m_Server.Requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(1u, seen[0].headers.count("x-vezod-version"));
    EXPECT_EQ(0u, seen[1].headers.count("x-vezod-version"));
}

TEST_F(WWWCurlTest, AnErrorStatusBecomesTheErrorTextAlsoAtTheEndOfARedirect)
{
    HttpAnswer missing;
    missing.status = 404;
    missing.body = "not here";
    m_Server.Answer("/missing", missing);
    HttpAnswer moved;
    moved.status = 302;
    moved.headers = {{"Location", "/missing"}};
    m_Server.Answer("/moved", moved);
    HttpAnswer toFine;
    toFine.status = 301;
    toFine.headers = {{"Location", "/fine"}};
    m_Server.Answer("/to-fine", toFine);
    HttpAnswer fine;
    fine.body = "fine";
    m_Server.Answer("/fine", fine);
    // The boundary: 400 is the first failing status, 399 is none.
    HttpAnswer bad;
    bad.status = 400;
    m_Server.Answer("/bad", bad);
    HttpAnswer odd;
    odd.status = 399;
    odd.body = "odd";
    m_Server.Answer("/odd", odd);

    // The error text is the status line after the HTTP version, with the carriage return still on
    // it: a line "HTTP/1.1 404 Not Found" gives "404 Not Found\r". A redirect reports the status
    // of its last answer, so /moved shows 404 and not 302, and /to-fine shows nothing.
    const std::pair<const char*, const char*> cases[] = {{"/missing", "404 Not Found\r"}, {"/moved", "404 Not Found\r"}, {"/to-fine", ""},
                                                         {"/bad", "400 Bad Request\r"}, {"/odd", ""}};
    for (const auto& c : cases)
    {
        WWW* download = Get(m_Server.Url(c.first));
        WaitDone(*download);
        EXPECT_EQ(c.second, download->GetError()) << c.first;
        download->Release();
    }
    // The body of an error answer is still received.
    WWW* download = Get(m_Server.Url("/missing"));
    WaitDone(*download);
    download->BlockUntilDone();
    EXPECT_EQ("not here", std::string(reinterpret_cast<const char*>(download->GetPartialData()), download->GetPartialSize()));
    // The capture starts just before the call whose message is wanted. Asking a failed download
    // whether it has downloaded gives false and logs the error text after a line break.
    LogCapture log;
    EXPECT_FALSE(download->HasDownloadedOrMayBlock());
    EXPECT_TRUE(log.Contains("which had the following error when downloading.\n404 Not Found"));
    download->Release();
}

TEST_F(WWWCurlTest, PostDataIsSentWithItsLengthAndWithoutAContinueRoundTrip)
{
    m_Server.Handle("/echo", [](const RecordedRequest& request) {
        HttpAnswer answer;
        answer.body = request.body;
        return answer;
    });
    const std::string payload = Pattern(100000);
    WWW* download = WWW::Create(m_Server.Url("/echo").c_str(), payload.data(), int(payload.size()), WWW::HeaderMap(), true, false, Hash128(), 0);
    WaitDone(*download);
    EXPECT_EQ(Sha256Hex(payload), Sha256Hex(Body(*download)));
    EXPECT_FLOAT_EQ(1.0f, download->GetUploadProgress());
    download->Release();
    const RecordedRequest seen = m_Server.Requests().at(0);
    EXPECT_EQ("POST", seen.method);
    EXPECT_EQ("100000", seen.headers.at("content-length"));
    // libcurl can add an "Expect: 100-continue" header to larger posts by itself and then wait for
    // the server's go-ahead before sending the body. The count of 0 shows that it was not sent
    // here.
    EXPECT_EQ(0u, seen.headers.count("expect"));
}

TEST_F(WWWCurlTest, AnInconsistentBodyEndsAtOnceWithoutAThread)
{
    const char data[1] = {'x'};
    const struct
    {
        const char* post;
        int length;
        const char* error;
    } cases[] = {
        {data, 0, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
        {nullptr, 5, "Internal error when creating request. Post data is NULL but length is larger than 0"},
    };
    for (const auto& c : cases)
    {
        WWW* download = WWW::Create(m_Server.Url("/never").c_str(), c.post, c.length, WWW::HeaderMap(), true, false, Hash128(), 0);
        // IsDone is asked right after Create with no wait, so the download has to be finished
        // already when Create returns.
        EXPECT_TRUE(download->IsDone());
        EXPECT_EQ(c.error, download->GetError());
        // No transfer ran, and -1 cannot be mistaken for a libcurl result code, as those start at
        // 0. The cast holds only while Create returns WWWCurl objects.
        EXPECT_EQ(-1, static_cast<WWWCurl*>(download)->GetTransferResult());
        EXPECT_FLOAT_EQ(1.0f, download->GetProgress());
        download->Release();
    }
    EXPECT_EQ(0u, m_Server.RequestCount());
}

TEST_F(WWWCurlTest, CancellingStopsARunningTransferAndOnlyMarksAFinishedOne)
{
    HttpAnswer stalled;
    stalled.stall = true;
    m_Server.Answer("/stall", stalled);
    WWW* running = Get(m_Server.Url("/stall"));
    EXPECT_TRUE(std::isinf(running->GetETA()));
    running->Cancel();
    WaitDone(*running);
    EXPECT_EQ("WWW request was cancelled", running->GetError());
    running->Release();

    HttpAnswer small;
    small.body = "done";
    m_Server.Answer("/small", small);
    WWW* finished = Get(m_Server.Url("/small"));
    WaitDone(*finished);
    finished->Cancel();
    // Cancelling after the end replaces the empty error but leaves the body, so GetError alone
    // does not tell whether the data is there.
    EXPECT_EQ("WWW request was cancelled", finished->GetError());
    EXPECT_EQ("done", Body(*finished));
    finished->Release();

    // A transfer cancelled half-way keeps what came before, for whoever cancelled it.
    HttpAnswer slow;
    slow.body = Pattern(40000);
    // 40 pieces with 20 ms between them take about 0.8 s, which leaves time to cancel after the
    // first bytes and before the last.
    slow.chunkSize = 1000;
    slow.chunkDelayMs = 20;
    m_Server.Answer("/slow", slow);
    WWW* partial = Get(m_Server.Url("/slow"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (partial->GetPartialSize() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    partial->Cancel();
    WaitDone(*partial);
    partial->BlockUntilDone();
    EXPECT_GT(partial->GetPartialSize(), 0u);
    // How much has arrived varies from run to run, so whatever is there is compared with the same
    // number of bytes from the start of the body.
    EXPECT_EQ(slow.body.substr(0, partial->GetPartialSize()),
              std::string(reinterpret_cast<const char*>(partial->GetPartialData()), partial->GetPartialSize()));
    partial->Release();
}

TEST_F(WWWCurlTest, RedirectsLeaveTheWebForNothingElse)
{
    TemporaryFolder folder("www");
    // The file exists and has a known text, so a followed file redirect would show up in the
    // received bytes.
    std::ofstream(folder.Path("secret.txt")) << "local secret";
    const std::string targets[] = {"file://" + folder.Path("secret.txt"), "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"};
    for (const std::string& target : targets)
    {
        HttpAnswer away;
        away.status = 302;
        away.headers = {{"Location", target}};
        m_Server.Answer("/away", away);
        WWW* download = Get(m_Server.Url("/away"));
        WaitDone(*download);
        EXPECT_NE("", download->GetError()) << target;
        download->BlockUntilDone();
        EXPECT_EQ(std::string::npos, std::string(reinterpret_cast<const char*>(download->GetPartialData()), download->GetPartialSize())
                                         .find("local secret"))
            << target;
        download->Release();
    }
    // A file URL asked for directly is read: that is its job.
    WWW* local = Get("file://" + folder.Path("secret.txt"));
    // The same file is read through a direct request, which shows that the redirect above failed
    // for being a redirect and not because file URLs do not work.
    WaitDone(*local);
    EXPECT_EQ("local secret", Body(*local));
    local->Release();
}

// A body past what a download keeps in memory ends the download with a logged
// error, and its bytes go at once.
TEST_F(WWWCurlTest, ABodyPastTheBufferLimitFailsAndLetsItsBytesGo)
{
    struct Limit
    {
        // The limit is set through a static function and so is shared by later downloads; the
        // destructor puts the default back however the test's scope is left.
        explicit Limit(size_t bytes) { WWWCurl::SetBufferLimit(bytes); }
        ~Limit() { WWWCurl::SetBufferLimit(WWWCurl::kDefaultBufferLimit); }
    } limit(1 << 20);
    HttpAnswer endless;
    // 4 MB in pieces of 65536 bytes: 16 pieces fill the 1 MB limit exactly, and the next one
    // passes it.
    endless.body = Pattern(4 << 20);
    endless.chunkSize = 64 << 10;
    m_Server.Answer("/endless", endless);
    LogCapture log;
    WWW* download = Get(m_Server.Url("/endless"));
    WaitDone(*download);
    download->BlockUntilDone();
    EXPECT_NE(std::string::npos, download->GetError().find("is longer than the 1048576 bytes a download keeps in memory"))
        << download->GetError();
    EXPECT_TRUE(log.Contains("is longer than the 1048576 bytes a download keeps in memory"));
    EXPECT_EQ(0u, download->GetPartialSize());
    EXPECT_EQ(nullptr, download->GetPartialData());
    download->Release();
}

TEST_F(WWWCurlTest, HostileAnswersEndWithAnErrorAndNeverReserveWhatTheyClaim)
{
    std::string flood = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 10000; ++i)
        flood += "X-F" + std::to_string(i) + ": v\r\n";
    flood += "Content-Length: 2\r\n\r\nok";
    const std::string cut(4096, 'c');
    // A failed transfer lets its bytes go at once: only a whole body stays.
    const struct
    {
        const char* name;
        std::string response;
        const char* error;  // a part of it; empty: the download succeeds
        const char* body;
    } cases[] = {
        {"huge length, cut body", "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\nabc", "transfer closed", ""},
        // libcurl cannot hold this length and would take the 4 KB for the whole body.
        {"largest length, cut body", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n" + cut,
         "transfer closed with outstanding read data remaining", ""},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly some", "transfer closed", ""},
        {"no status line", "garbage without any structure\r\n\r\n", "?", ""},
        // libcurl refuses a response header line without a colon.
        {"lines without colon", "HTTP/1.1 200 OK\r\nno colon line\r\nContent-Length: 2\r\n\r\nok", "?", ""},
        {"ten thousand headers", flood, "", "ok"},
        // A length that only a bodiless answer declares.
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 18446744073709551615\r\n\r\n", "", ""},
        {"nothing", "", "?", ""},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own server for its raw response. It is declared before the download
        // is made and lives until the end of the round.
        RawHttpServer raw(c.response);
        WWW* download = Get(raw.Url("/"));
        WaitDone(*download);
        const std::string error = download->GetError();
        // An expected text of "?" asks only for some error, whatever its wording; an empty one
        // asks for success.
        if (std::string(c.error).empty())
        {
            EXPECT_EQ("", error) << c.name;
        }
        else
        {
            EXPECT_NE("", error) << c.name;
            if (std::string(c.error) != "?")
            {
                EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
            }
        }
        download->BlockUntilDone();
        // For the failed cases the expected body is empty although bytes may have come, such as
        // the abc of the first case. A success keeps its body: ok after the header flood.
        EXPECT_EQ(c.body, std::string(reinterpret_cast<const char*>(download->GetPartialData()), download->GetPartialSize())) << c.name;
        download->Release();
    }
}
}  // namespace
