// A scripted HTTP server on 127.0.0.1 (an ephemeral port) for the download and
// web request tests, on libmicrohttpd: each route answers with a status, headers
// and a body (whole, chunked, slow or stalled), and every request is recorded
// (method, path, header lines, body). With a certificate and key it speaks HTTPS.
//
// RawHttpServer beside it answers every connection with fixed bytes, for the
// answers a real server would never send (false lengths, cut bodies, header floods).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;

struct HttpAnswer
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent in chunks of this size with an unknown length (chunked transfer); 0: whole.
    size_t chunkSize = 0;
    // Each chunk waits this long first (a slow body).
    int chunkDelayMs = 0;
    // Headers go out, then the body never comes until the server stops.
    bool stall = false;
    // Served in place of body without a copy per request (large bodies).
    std::shared_ptr<const std::string> sharedBody;
};

struct RecordedRequest
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class LoopbackHttpServer
{
public:
    typedef std::function<HttpAnswer(const RecordedRequest&)> Route;

    // HTTPS when the PEM texts are given.
    explicit LoopbackHttpServer(const std::string& certificatePem = std::string(), const std::string& keyPem = std::string());
    ~LoopbackHttpServer();

    void Handle(const std::string& path, Route route);
    void Answer(const std::string& path, const HttpAnswer& answer);
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;
    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;

    // libmicrohttpd's callbacks.
    HttpAnswer Dispatch(const RecordedRequest& request);
    void Record(const RecordedRequest& request);
    bool IsStopping() const { return m_Stopping.load(); }
    std::mutex& StallMutex() { return m_StallMutex; }
    std::condition_variable& StallChanged() { return m_StallChanged; }

private:
    MHD_Daemon* m_Daemon = nullptr;
    int m_Port = 0;
    bool m_Tls = false;
    std::string m_Certificate, m_Key;
    mutable std::mutex m_Mutex;
    std::map<std::string, Route> m_Routes;
    std::vector<RecordedRequest> m_Requests;
    std::atomic<bool> m_Stopping{false};
    std::mutex m_StallMutex;
    std::condition_variable m_StallChanged;
};

class RawHttpServer
{
public:
    // Every connection: read the request head, write the bytes, close.
    explicit RawHttpServer(const std::string& response);
    ~RawHttpServer();
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;

private:
    void Serve();
    std::string m_Response;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// A certificate authority and a server certificate for 127.0.0.1 signed by it,
// made with OpenSSL for this run.
struct TestCertificates
{
    std::string caPem, serverCertificatePem, serverKeyPem;
    static TestCertificates Make();
};

std::string Sha256Hex(const std::string& bytes);
