// Script web requests run on the manager's job queue against loopback servers:
// redirect chains and their limit, invalid redirects, credentials across origins,
// uploads, time-outs, HTTPS with a certificate authority made for the run, aborts,
// handlers that answer without a transfer, and the manager's holds on libcurl.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/WebRequest/CurlSetup.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
// Gives each test a started manager and a fresh server, and owns the requests and handlers made
// through NewRequest until TearDown.
class VezodWebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VezodWebRequestManager::Initialize();
        VezodWebRequestManager::InitializationCallback();
    }
    void TearDown() override
    {
        // Requests and handlers are let go before Cleanup, while the manager they were created
        // under is still up.
        for (VezodWebRequest* request : m_Requests)
            request->Release();
        for (DownloadHandler* handler : m_Handlers)
            handler->Release();
        VezodWebRequestManager::Cleanup();
        // The authority file is set through a free function, not per request, so a path chosen by
        // one test would otherwise last into the next.
        SetCurlCertificateAuthorityFile(std::string());
    }

    // The caller gets borrowed pointers: both objects are released in TearDown, which lets a test
    // read the buffer after the request has finished. Without a buffer argument the request has no
    // download handler at all.
    VezodWebRequest* NewRequest(const std::string& url, DownloadHandlerBuffer** buffer = nullptr)
    {
        VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
        EXPECT_NE(nullptr, request);
        request->SetUrl(url);
        m_Requests.push_back(request);
        if (buffer != nullptr)
        {
            *buffer = VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)();
            m_Handlers.push_back(*buffer);
            request->SetDownloadHandler(*buffer);
        }
        return request;
    }

    // Sends the request and blocks until it is done. A failed ASSERT leaves this function only, so
    // the calling test goes on to its own checks.
    static void Run(VezodWebRequest& request)
    {
        ASSERT_TRUE(request.Send());
        // One deadline covers both waits below, so a request that hangs costs a test about 60
        // seconds, not more.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!request.IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request.IsDone());
        // The job may still be completing the handler after the state moved on.
        DownloadHandler* handler = request.GetDownloadHandler();
        // The handler is waited for only when the result is 0 or 1, an ended transfer or an answer
        // from the handler itself. After a failure the handler may never become done, and the loop
        // would spin until the deadline.
        while (handler != nullptr && !handler->IsDone() && request.GetResult() <= 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static std::string Text(DownloadHandler& handler)
    {
        // Built from pointer and length, so zero bytes in a binary body survive.
        return std::string(reinterpret_cast<const char*>(handler.GetBytes()), handler.GetLength());
    }

    static HttpAnswer Redirect(int status, const std::string& location)
    {
        HttpAnswer answer;
        answer.status = status;
        // A redirect without a target goes out with no Location header at all.
        if (!location.empty())
            answer.headers = {{"Location", location}};
        answer.body = "redirect body";
        return answer;
    }

    // GoogleTest builds a new fixture for each test, so the recorded requests start at index 0
    // every time.
    LoopbackHttpServer m_Server;
    std::vector<VezodWebRequest*> m_Requests;
    std::vector<DownloadHandler*> m_Handlers;
};

TEST_F(VezodWebRequestTest, ARedirectIsFollowedHopByHopWithARelativeLocationResolved)
{
    // Resolved against "/a/start": the last segment is dropped, ".." leaves "/a/", and the result
    // is "/b/target?x=1".
    m_Server.Answer("/a/start", Redirect(301, "../b/target?x=1"));
    HttpAnswer final;
    final.body = "the target";
    final.headers = {{"Set-Cookie", "first=1"}};
    m_Server.Handle("/b/target", [final](const RecordedRequest&) { return final; });
    DownloadHandlerBuffer* buffer = nullptr;
    VezodWebRequest* request = NewRequest(m_Server.Url("/a/start"), &buffer);
    Run(*request);
    EXPECT_EQ(VezodWebRequest::kStateDone, request->GetState());
    EXPECT_EQ(0, request->GetResult());
    // One response is kept per hop, the redirect first. ASSERT, because the next lines index into
    // the list.
    ASSERT_EQ(2u, request->GetResponses().size());
    EXPECT_EQ(301, request->GetResponses()[0].status.GetStatusCode());
    EXPECT_EQ(200, request->GetResponses()[1].status.GetStatusCode());
    // The server sent "Set-Cookie"; the lookup has to find it in another case.
    ASSERT_NE(nullptr, request->GetLastResponse()->headers.Get("set-cookie"));
    // The redirect's own body never reaches the handler.
    EXPECT_EQ("the target", Text(*buffer));
    // After a redirect the request reports the address it ended at, query included, not the one it
    // was given.
    EXPECT_EQ(m_Server.Url("/b/target?x=1"), request->GetUrl());
    EXPECT_EQ("GET", m_Server.Requests().at(1).method);
}

TEST_F(VezodWebRequestTest, TheRedirectLimitEndsAChainThatGoesBeyondIt)
{
    m_Server.Answer("/r1", Redirect(302, "/r2"));
    m_Server.Answer("/r2", Redirect(307, "/r3"));
    m_Server.Answer("/r3", Redirect(303, "/end"));
    m_Server.Answer("/end", HttpAnswer());
    m_Server.Answer("/loop", Redirect(302, "/loop"));
    // Limit 2 allows the hops to /r2 and /r3; the redirect from /r3 would be a third, so the
    // request ends with 18 after three responses. Limit 3 reaches /end with four. Limit 0 sets no
    // limit of the script's own, yet the loop ends after the first response and 1024 further ones,
    // 1025 in all.
    const struct
    {
        const char* path;
        unsigned limit;
        int result;
        size_t responses;
    } cases[] = {
        {"/r1", 2, 18, 3}, {"/r1", 3, 0, 4}, {"/r1", 0, 0, 4},
        // Without a limit a loop still ends.
        {"/loop", 0, 18, 1025},
    };
    for (const auto& c : cases)
    {
        VezodWebRequest* request = NewRequest(m_Server.Url(c.path));
        ASSERT_EQ(0, request->SetRedirectLimit(c.limit));
        Run(*request);
        EXPECT_EQ(c.result, request->GetResult()) << c.path << " " << c.limit;
        EXPECT_EQ(c.result == 0 ? VezodWebRequest::kStateDone : VezodWebRequest::kStateError, request->GetState());
        EXPECT_EQ(c.responses, request->GetResponses().size()) << c.path << " " << c.limit;
    }
}

TEST_F(VezodWebRequestTest, AnInvalidRedirectEndsTheRequestWithItsCode)
{
    TemporaryFolder folder("redirect");
    // A real file with known text: had the file redirect been followed, "local" would show up in
    // the buffer. The temporary stream closes at the end of the statement, so the text is on disk
    // before any request runs.
    std::ofstream(folder.Path("local.txt")) << "local";
    m_Server.Answer("/no-location", Redirect(302, ""));
    m_Server.Answer("/to-ftp", Redirect(302, "ftp://127.0.0.1/file"));
    m_Server.Answer("/to-file", Redirect(301, "file://" + folder.Path("local.txt")));
    // 304 lies in the 3xx range and carries a Location here, yet it does not count as a redirect,
    // so the request succeeds with this answer.
    HttpAnswer notModified;
    notModified.status = 304;
    notModified.headers = {{"Location", "/elsewhere"}};
    m_Server.Answer("/not-modified", notModified);
    // A missing Location gives 30 and a redirect to ftp or file gives 4.
    const std::pair<const char*, int> cases[] = {{"/no-location", 30}, {"/to-ftp", 4}, {"/to-file", 4}, {"/not-modified", 0}};
    for (const auto& c : cases)
    {
        DownloadHandlerBuffer* buffer = nullptr;
        VezodWebRequest* request = NewRequest(m_Server.Url(c.first), &buffer);
        Run(*request);
        EXPECT_EQ(c.second, request->GetResult()) << c.first;
        // The redirect is the only response in each case: its target is not fetched.
        EXPECT_EQ(1u, request->GetResponses().size()) << c.first;
        EXPECT_EQ(std::string::npos, Text(*buffer).find("local")) << c.first;
    }
}

TEST_F(VezodWebRequestTest, CredentialsStayWithTheOriginTheScriptMeant)
{
    // Same host but another port, which is enough to make it another origin.
    LoopbackHttpServer other;
    other.Answer("/landing", HttpAnswer());
    m_Server.Answer("/same", Redirect(302, "/landing"));
    m_Server.Answer("/landing", HttpAnswer());
    m_Server.Answer("/cross", Redirect(302, other.Url("/landing")));
    for (const char* path : {"/same", "/cross"})
    {
        VezodWebRequest* request = NewRequest(m_Server.Url(path));
        ASSERT_EQ(0, request->SetRequestHeader("Authorization", "Bearer secret"));
        ASSERT_EQ(0, request->SetRequestHeader("Cookie", "session=1"));
        ASSERT_EQ(0, request->SetRequestHeader("X-Kept", "yes"));
        Run(*request);
        EXPECT_EQ(0, request->GetResult()) << path;
    }
    // Index 0 is the request for /same and index 1 the hop it led to. The /cross request comes
    // after both, and its hop is the first one the other server sees.
    const RecordedRequest same = m_Server.Requests().at(1);
    EXPECT_EQ("/landing", same.path);
    EXPECT_EQ("Bearer secret", same.headers.at("authorization"));
    EXPECT_EQ("session=1", same.headers.at("cookie"));
    const RecordedRequest cross = other.Requests().at(0);
    // Counted rather than read with at(), which would throw for a header that is absent.
    EXPECT_EQ(0u, cross.headers.count("authorization"));
    EXPECT_EQ(0u, cross.headers.count("cookie"));
    // Only the credentials are held back; an ordinary script header crosses to the other origin.
    EXPECT_EQ("yes", cross.headers.at("x-kept"));
}

TEST_F(VezodWebRequestTest, UploadsCarryTheirBodyAndAContentType)
{
    // Answers with a digest of what arrived, so comparing 64 characters checks all 200000 uploaded
    // bytes.
    m_Server.Handle("/upload", [](const RecordedRequest& request) {
        HttpAnswer answer;
        answer.body = Sha256Hex(request.body);
        return answer;
    });
    std::string payload(200000, 'p');
    // 31 is odd, so the pattern runs through all 256 byte values, zero included, before it
    // repeats. An upload that treated the payload as text would not match.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 31);
    const struct
    {
        int method;
        const char* customVerb;
        const char* scriptType;
        bool useContinue;
        const char* verbSeen;
        const char* typeSeen;
        // libcurl asks to continue for uploads, and for posts only beyond 1 MB.
        bool expectSeen;
    } cases[] = {
        {kHttpVerbPOST, "", nullptr, false, "POST", "application/octet-stream", false},
        {kHttpVerbPOST, "", "text/x-custom", true, "POST", "text/x-custom", false},
        {kHttpVerbPUT, "", nullptr, true, "PUT", "application/octet-stream", true},
        {kHttpVerbPUT, "", nullptr, false, "PUT", "application/octet-stream", false},
        {kHttpVerbCUSTOM, "PATCH", nullptr, false, "PATCH", "application/octet-stream", false},
    };
    // The requests run one after another, so the n-th case is also the n-th recorded request.
    size_t index = 0;
    for (const auto& c : cases)
    {
        DownloadHandlerBuffer* buffer = nullptr;
        VezodWebRequest* request = NewRequest(m_Server.Url("/upload"), &buffer);
        // A custom verb has its own setter, which takes the text instead of a verb number.
        if (c.method == kHttpVerbCUSTOM)
            request->SetCustomMethod(c.customVerb);
        else
            request->SetMethod(c.method);
        request->SetUseHttpContinue(c.useContinue);
        if (c.scriptType != nullptr)
        {
            ASSERT_EQ(0, request->SetRequestHeader("Content-Type", c.scriptType));
        }
        UploadHandlerRaw* upload =
            VEZOD_NEW(UploadHandlerRaw, kMemWebRequest)(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
        request->SetUploadHandler(upload);
        // Drops the test's reference before the request is sent; from here on the request's own
        // hold keeps the upload alive.
        upload->Release();
        Run(*request);
        EXPECT_EQ(0, request->GetResult()) << c.verbSeen;
        EXPECT_EQ(200, request->GetLastResponse()->status.GetStatusCode());
        EXPECT_EQ(Sha256Hex(payload), Text(*buffer)) << c.verbSeen;
        const RecordedRequest seen = m_Server.Requests().at(index++);
        EXPECT_EQ(c.verbSeen, seen.method);
        EXPECT_EQ(c.typeSeen, seen.headers.at("content-type"));
        // With 100-continue the server answered 100 first, then 200.
        EXPECT_EQ(c.expectSeen ? 1u : 0u, seen.headers.count("expect")) << c.verbSeen;
        // The script set neither this header nor the user agent; the request adds both by itself.
        EXPECT_EQ(1u, seen.headers.count("x-vezod-version"));
        EXPECT_NE(std::string::npos, seen.headers.at("user-agent").find("(VezodWebRequest/1.0, libcurl/7.24.0)"));
    }
}

TEST_F(VezodWebRequestTest, ChunkedAndSlowBodiesArriveWholeAndAStallTimesOut)
{
    std::string body(300000, 'b');
    // The pattern repeats every 256 bytes, and 1000 is not a multiple of that, so a single lost or
    // swapped chunk changes the digest.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + 3);
    HttpAnswer chunked;
    chunked.body = body;
    chunked.chunkSize = 1000;
    m_Server.Answer("/chunked", chunked);
    HttpAnswer slow;
    // Five chunks with 20 ms before each, so the body takes at least 100 ms to arrive.
    slow.body = body.substr(0, 5000);
    slow.chunkSize = 1000;
    slow.chunkDelayMs = 20;
    m_Server.Answer("/slow", slow);
    for (const char* path : {"/chunked", "/slow"})
    {
        DownloadHandlerBuffer* buffer = nullptr;
        VezodWebRequest* request = NewRequest(m_Server.Url(path), &buffer);
        Run(*request);
        EXPECT_EQ(0, request->GetResult()) << path;
        EXPECT_EQ(Sha256Hex(std::string(path) == "/slow" ? slow.body : body), Sha256Hex(Text(*buffer))) << path;
        // Neither body declares a length, yet progress has to reach 1 once the body has ended.
        EXPECT_FLOAT_EQ(1.0f, buffer->GetProgress());
    }
    HttpAnswer stall;
    stall.stall = true;
    m_Server.Answer("/stall", stall);
    DownloadHandlerBuffer* buffer = nullptr;
    VezodWebRequest* request = NewRequest(m_Server.Url("/stall"), &buffer);
    // The time-out must fire before ReadBody gives up after 30 seconds, or the broken-off body
    // would end the request first.
    request->SetTimeout(1000);
    Run(*request);
    EXPECT_EQ(14, request->GetResult());
    EXPECT_EQ(VezodWebRequest::kStateError, request->GetState());
}

TEST_F(VezodWebRequestTest, HttpsSucceedsWithTheTrustedAuthorityOnlyAndAFailureIsCode25)
{
    const TestCertificates certificates = TestCertificates::Make();
    LoopbackHttpServer secure(certificates.serverCertificatePem, certificates.serverKeyPem);
    HttpAnswer answer;
    answer.body = "secret page";
    secure.Answer("/page", answer);
    TemporaryFolder folder("ca");
    std::ofstream(folder.Path("ca.pem")) << certificates.caPem;

    // Runs before the authority file is set, so nothing vouches for the server's certificate and
    // the request has to fail with 25.
    VezodWebRequest* untrusted = NewRequest(secure.Url("/page"));
    Run(*untrusted);
    EXPECT_EQ(25, untrusted->GetResult());

    // Set before the second request is created. The server and its certificate stay the same, so
    // the trusted authority alone makes the difference.
    SetCurlCertificateAuthorityFile(folder.Path("ca.pem"));
    DownloadHandlerBuffer* buffer = nullptr;
    VezodWebRequest* trusted = NewRequest(secure.Url("/page"), &buffer);
    Run(*trusted);
    EXPECT_EQ(0, trusted->GetResult());
    EXPECT_EQ("secret page", Text(*buffer));
}

TEST(VezodWebRequestStatusTest, StatusClassesAtTheirBoundaries)
{
    // The 1xx codes are neither redirects nor complete. Among the 3xx codes 300 and 307 are
    // redirects, while 304, 306, 308 and 399 count as complete answers. From 400 a status is an
    // error and complete at once: the answer arrived whole, whatever it says.
    const struct
    {
        int status;
        bool error, redirect, complete;
    } cases[] = {
        {100, false, false, false}, {101, false, false, false}, {200, false, false, true}, {299, false, false, true},
        {300, false, true, false},  {304, false, false, true},  {306, false, false, true}, {307, false, true, false},
        {308, false, false, true},  {399, false, false, true},  {400, true, false, true},  {599, true, false, true},
    };
    for (const auto& c : cases)
    {
        StatusHelper status;
        status.SetStatusCode(c.status);
        EXPECT_EQ(c.error, status.IsError()) << c.status;
        EXPECT_EQ(c.redirect, status.IsRedirect()) << c.status;
        EXPECT_EQ(c.complete, status.IsComplete()) << c.status;
    }
}

// A body that ends before its declared length fails the request, also where
// libcurl cannot hold the length (2^64 - 1); the handler lets the bytes go.
// Bodiless answers and HEAD are whole as they are.
TEST_F(VezodWebRequestTest, ABodyCutShortOfItsDeclaredLengthFailsTheRequest)
{
    const std::string cut(4096, 'c');
    // "only some" is 9 bytes of the 100 declared. The HEAD and 204 cases declare the largest
    // length too, but by HTTP's rules no body follows them, so the missing bytes are no error.
    const struct
    {
        const char* name;
        std::string response;
        int method;
        int result;
        const char* body;
    } cases[] = {
        {"largest length", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n" + cut, kHttpVerbGET, 2, ""},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly some", kHttpVerbGET, 2, ""},
        {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nokok", kHttpVerbGET, 0, "okok"},
        {"head", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n", kHttpVerbHEAD, 0, ""},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 18446744073709551615\r\n\r\n", kHttpVerbGET, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One raw server per case, since its response is fixed at construction. It outlives the
        // transfer because Run returns before the scope ends.
        RawHttpServer raw(c.response);
        DownloadHandlerBuffer* buffer = nullptr;
        VezodWebRequest* request = NewRequest(raw.Url("/"), &buffer);
        request->SetMethod(c.method);
        Run(*request);
        EXPECT_EQ(c.result, request->GetResult());
        EXPECT_EQ(c.result == 0 ? VezodWebRequest::kStateDone : VezodWebRequest::kStateError, request->GetState());
        // A failed request shows an empty body, even though some bytes did arrive.
        EXPECT_EQ(c.body, Text(*buffer));
        if (c.result != 0)
        {
            // The memory itself has to be given back, not just the reported length set to zero.
            EXPECT_EQ(0u, buffer->GetMemorySize());
        }
    }
}

// A body past what a download keeps in memory fails the request with a logged
// error and "Unable to write data", and the handler lets its bytes go; a
// handler that streams (to a file) is not bound by it.
TEST_F(VezodWebRequestTest, ABodyPastTheBufferLimitFailsButAStreamingHandlerTakesIt)
{
    // The limit is a static setting shared by all downloads. Restoring it in a destructor covers
    // the early return of a failed ASSERT as well.
    struct Limit
    {
        explicit Limit(size_t bytes) { WWWCurl::SetBufferLimit(bytes); }
        ~Limit() { WWWCurl::SetBufferLimit(WWWCurl::kDefaultBufferLimit); }
    } limit(1 << 20);
    // 4 MiB against a limit of 1 MiB (1 << 20 is the 1048576 in the message below).
    std::string body(4 << 20, 'e');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 13 + 5);
    HttpAnswer endless;
    endless.body = body;
    // Chunked, so no length is declared and the excess shows only as the bytes come in.
    endless.chunkSize = 64 << 10;
    m_Server.Answer("/endless", endless);
    LogCapture log;
    DownloadHandlerBuffer* buffer = nullptr;
    VezodWebRequest* request = NewRequest(m_Server.Url("/endless"), &buffer);
    Run(*request);
    EXPECT_EQ(11, request->GetResult());
    EXPECT_EQ(VezodWebRequest::kStateError, request->GetState());
    EXPECT_TRUE(log.Contains("the response body is longer than the 1048576 bytes a download keeps in memory")) << log.Console();
    EXPECT_EQ(0u, buffer->GetLength());
    EXPECT_EQ(0u, buffer->GetMemorySize());

    TemporaryFolder folder("download");
    DownloadHandlerVFS* file = VEZOD_NEW(DownloadHandlerVFS, kMemWebRequest)();
    ASSERT_TRUE(file->Init(folder.Path(), "endless.bin"));
    // Handed to the fixture, which releases it in TearDown. Only the handler differs from the
    // first request: the route is the same and the low limit is still in force.
    m_Handlers.push_back(file);
    VezodWebRequest* toFile = NewRequest(m_Server.Url("/endless"));
    toFile->SetDownloadHandler(file);
    Run(*toFile);
    EXPECT_EQ(0, toFile->GetResult());
    EXPECT_EQ(body.size(), file->GetLength());
    // Read in binary mode and compared by digest, so the file has to match byte for byte, not only
    // in length.
    std::ifstream written(folder.Path("endless.bin"), std::ios::binary);
    EXPECT_EQ(Sha256Hex(body), Sha256Hex(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>())));
}

// Returning 1 from Prepare says that the handler already has the answer, and the request then
// finishes with result 1 and no transfer.
struct AnsweringHandler : DownloadHandlerBuffer
{
    int Prepare() override { return 1; }
};

TEST_F(VezodWebRequestTest, RequestsThatNeedNoTransferEndWithoutOne)
{
    // An abort before the job runs, a handler that has the answer, and method errors.
    VezodWebRequest* aborted = NewRequest(m_Server.Url("/x"));
    // Aborted before Send. Run still expects Send to accept the request; the abort shows in its
    // result, 17.
    aborted->Abort();
    Run(*aborted);
    EXPECT_EQ(17, aborted->GetResult());
    EXPECT_EQ(VezodWebRequest::kStateError, aborted->GetState());

    VezodWebRequest* answered = NewRequest(m_Server.Url("/x"));
    AnsweringHandler* handler = VEZOD_NEW(AnsweringHandler, kMemWebRequest)();
    answered->SetDownloadHandler(handler);
    // The test needs the handler no further, so it is not added to m_Handlers, and the request's
    // hold is the one left.
    handler->Release();
    Run(*answered);
    EXPECT_EQ(VezodWebRequest::kStateDone, answered->GetState());
    EXPECT_EQ(1, answered->GetResult());
    // Done, yet without a single response: the server was not asked.
    EXPECT_TRUE(answered->GetResponses().empty());

    VezodWebRequest* emptyVerb = NewRequest(m_Server.Url("/x"));
    emptyVerb->SetCustomMethod("");
    Run(*emptyVerb);
    EXPECT_EQ(36, emptyVerb->GetResult());

    VezodWebRequest* badMethod = NewRequest(m_Server.Url("/x"));
    // A method number the request has no verb for ends with 36, as the custom verb above does. The
    // setter itself does not report it; the failure comes when the request runs.
    badMethod->SetMethod(9);
    Run(*badMethod);
    EXPECT_EQ(36, badMethod->GetResult());
    // Covers the four requests above. The server records a request even for a path without a
    // route, so a count of 0 means that none of them reached it.
    EXPECT_EQ(0u, m_Server.RequestCount());

    // Nothing listens on the port of a closed server.
    int closedPort;
    {
        // Started only to learn a port that was free a moment ago; its destructor closes the port
        // at the end of the block, and the connection is then refused with 8.
        LoopbackHttpServer closed;
        closedPort = closed.Port();
    }
    VezodWebRequest* refused = NewRequest("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    Run(*refused);
    EXPECT_EQ(8, refused->GetResult());
}

TEST_F(VezodWebRequestTest, ASentRequestRefusesChangesAndASecondSend)
{
    m_Server.Answer("/x", HttpAnswer());
    VezodWebRequest* request = NewRequest(m_Server.Url("/x"));
    Run(*request);
    // A finished request cannot be sent again, and each setter below answers 31.
    EXPECT_FALSE(request->Send());
    EXPECT_EQ(31, request->SetRequestHeader("X-Late", "1"));
    EXPECT_EQ(31, request->SetUrl("http://127.0.0.1/"));
    EXPECT_EQ(31, request->SetMethod(kHttpVerbPOST));
    EXPECT_EQ(31, request->SetRedirectLimit(4));
    EXPECT_EQ(31, request->SetDownloadHandler(nullptr));
    // The refused calls must also leave no trace: the address is unchanged and the server saw one
    // request.
    EXPECT_EQ(m_Server.Url("/x"), request->GetUrl());
    EXPECT_EQ(1u, m_Server.RequestCount());
}

TEST_F(VezodWebRequestTest, ManyRequestsAtOnceAllFinish)
{
    // Echoes the number each request sends in its X-N header, so an answer delivered to the wrong
    // request shows up as a wrong number.
    m_Server.Handle("/n", [](const RecordedRequest& request) {
        HttpAnswer answer;
        answer.body = request.headers.count("x-n") ? request.headers.at("x-n") : "";
        return answer;
    });
    std::vector<std::pair<VezodWebRequest*, DownloadHandlerBuffer*>> requests;
    for (int i = 0; i < 48; ++i)
    {
        DownloadHandlerBuffer* buffer = nullptr;
        VezodWebRequest* request = NewRequest(m_Server.Url("/n"), &buffer);
        request->SetRequestHeader("X-N", std::to_string(i));
        // All 48 are sent before the first one is waited for, so they compete for the manager's
        // queue.
        ASSERT_TRUE(request->Send());
        requests.push_back({request, buffer});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 48; ++i)
    {
        // Waits for the handler, not the request: the handler may complete after the request's
        // state has moved on, and its text is read next.
        while (!requests[i].second->IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(0, requests[i].first->GetResult());
        EXPECT_EQ(std::to_string(i), Text(*requests[i].second));
    }
    EXPECT_EQ(48u, m_Server.RequestCount());
    // Finished requests gave their handles (and connections) back: only the
    // registry's holds and the manager's remain.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each of the 48 requests still has its registry hold, and the manager has one: 48 + 1 = 49.
    // The transport holds go back on other threads, so the count is polled, not read once.
    while (VezodWebRequestManager::GetCurlRefCount() != 49 && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(49, VezodWebRequestManager::GetCurlRefCount());
}

TEST_F(VezodWebRequestTest, TheAsynchronousOperationReportsProgressWithoutAHandler)
{
    HttpAnswer stall;
    stall.stall = true;
    m_Server.Answer("/stall", stall);
    VezodWebRequest* request = NewRequest(m_Server.Url("/stall"));
    // Without a handler or a body the time-out is what ends this request.
    request->SetTimeout(500);
    VezodWebRequestAsyncOperation* operation = new VezodWebRequestAsyncOperation(request);
    ASSERT_TRUE(request->Send());
    // The server stalls, so the request cannot have finished in the moment since Send.
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(0.0f, operation->GetProgress());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(operation->IsDone());
    // Progress reaches 1 although the request ended by time-out: it tells that the work is over,
    // not that it succeeded.
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(request, operation->GetRequest());
    operation->Release();
    // Releasing the operation also clears the request's pointer to it, so the request is not left
    // with a dangling one.
    EXPECT_EQ(nullptr, request->GetAsyncOperation());
}

TEST(VezodWebRequestManagerTest, HoldsOnLibcurlAreCountedAndCreationNeedsTheSystem)
{
    // These counters run for the whole process and earlier tests have moved them, so the checks
    // compare differences.
    const int inits = VezodWebRequestManager::GetCurlGlobalInitCount();
    const int cleanups = VezodWebRequestManager::GetCurlGlobalCleanupCount();
    VezodWebRequestManager::Initialize();
    // A second Initialize must add nothing: the hold count stays at 1 and libcurl is initialized
    // once.
    VezodWebRequestManager::Initialize();
    EXPECT_EQ(1, VezodWebRequestManager::GetCurlRefCount());
    EXPECT_EQ(inits + 1, VezodWebRequestManager::GetCurlGlobalInitCount());
    VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
    ASSERT_NE(nullptr, request);
    // One hold for the registry and one for the request's transport.
    EXPECT_EQ(3, VezodWebRequestManager::GetCurlRefCount());
    EXPECT_EQ(1u, VezodWebRequestManager::GetRequestCount());
    // Gives back both of the request's holds, so the count falls from 3 to the manager's own 1.
    request->Release();
    EXPECT_EQ(1, VezodWebRequestManager::GetCurlRefCount());
    VezodWebRequestManager::Cleanup();
    EXPECT_EQ(0, VezodWebRequestManager::GetCurlRefCount());
    // The last hold going away is what triggers libcurl's global cleanup, once for the one
    // initialization.
    EXPECT_EQ(cleanups + 1, VezodWebRequestManager::GetCurlGlobalCleanupCount());

    LogCapture log;
    // After Cleanup creation returns null and logs the reason, which callers have to expect when
    // the system is down.
    EXPECT_EQ(nullptr, VezodWebRequestManager::CreateVezodWebRequest());
    EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
}

TEST(VezodWebRequestManagerTest, CleanupWithRequestsInFlightAbortsThemAndReturns)
{
    // Declared first, so the server outlives Cleanup and the stalled transfers it has to break
    // off.
    LoopbackHttpServer server;
    HttpAnswer stall;
    stall.stall = true;
    server.Answer("/stall", stall);
    VezodWebRequestManager::Initialize();
    VezodWebRequestManager::InitializationCallback();
    std::vector<VezodWebRequest*> requests;
    for (int i = 0; i < 20; ++i)
    {
        VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
        request->SetUrl(server.Url("/stall"));
        // Not kept in a variable beyond the loop; the operation is fetched again through the
        // request at the end, where it is released.
        VezodWebRequestAsyncOperation* operation = new VezodWebRequestAsyncOperation(request);
        (void)operation;
        request->Send();
        requests.push_back(request);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.RequestCount() < 16 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Of the 20 requests sent, 16 reach the server and stall there. The other four are still
    // waiting for their turn.
    EXPECT_EQ(16u, server.RequestCount());
    const auto start = std::chrono::steady_clock::now();
    VezodWebRequestManager::Cleanup();
    // 20 seconds is less than the 30 after which ReadBody ends a stall by itself, so passing means
    // that Cleanup aborted the transfers and did not wait them out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    for (VezodWebRequest* request : requests)
    {
        EXPECT_EQ(VezodWebRequest::kStateError, request->GetState());
        // The 16 in flight and the four that had not reached the server end alike, as aborted.
        EXPECT_EQ(17, request->GetResult());
        // Fetched before the request is released, because the request may not exist afterwards.
        VezodWebRequestAsyncOperation* operation = static_cast<VezodWebRequestAsyncOperation*>(request->GetAsyncOperation());
        request->Release();
        operation->Release();
    }
}
}  // namespace
