/*
 * Serves scripted HTTP or HTTPS answers on loopback through libmicrohttpd, replays fixed bytes
 * from a bare socket, and makes the certificates and digests the tests need. A request enters
 * through OnRequest, which gathers it over several calls, records it, asks Dispatch for the
 * route's answer and queues a response. Chunked, slow and stalled bodies are pulled later, through
 * ReadBody. m_Mutex guards the routes and the recorded requests; m_StallMutex and its condition
 * variable serve to wake stalled bodies at shutdown. RawHttpServer shares none of this and runs
 * one thread of its own.
 */
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
// Made on the first OnRequest call for a request and freed in OnCompleted, so the request can
// build up over the calls between them.
struct ConnectionState
{
    RecordedRequest request;
};

// Belongs to the response, which frees it through FreeReader. It holds its own copy of the answer
// because OnRequest's local one is gone before the body has been read.
struct BodyReader
{
    LoopbackHttpServer* server;
    HttpAnswer answer;
};

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    // Lower-case keys let tests look a header up in one spelling. A header sent twice keeps the
    // later value.
    static_cast<RecordedRequest*>(cls)->headers[Lower(key)] = value != nullptr ? value : "";
    return MHD_YES;
}

// Returns the next piece of the body from offset pos. A 5000-byte body with chunkSize 1000 goes
// out from offsets 0, 1000, 2000, 3000 and 4000, and the call at 5000 ends the stream.
ssize_t ReadBody(void* cls, uint64_t pos, char* buffer, size_t max)
{
    BodyReader& reader = *static_cast<BodyReader*>(cls);
    // Blocks the thread of this connection alone, since the daemon runs one thread per connection;
    // other requests are still served.
    if (reader.answer.stall)
    {
        // Bounded: the server's destructor wakes every stalled connection.
        std::unique_lock<std::mutex> lock(reader.server->StallMutex());
        // The predicate is also checked before sleeping, so a stop that came earlier ends the wait
        // at once.
        reader.server->StallChanged().wait_for(lock, std::chrono::seconds(30), [&] { return reader.server->IsStopping(); });
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    // Comes before the delay and the subtraction below: the end of the stream is not held back,
    // and the remaining size cannot wrap around.
    if (pos >= reader.answer.body.size())
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (reader.answer.chunkDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reader.answer.chunkDelayMs));
    size_t n = std::min(max, reader.answer.body.size() - size_t(pos));
    // chunkSize is an upper bound. With 65536 asked for and room for 4096, at most 4096 bytes
    // leave per call.
    if (reader.answer.chunkSize != 0)
        n = std::min(n, reader.answer.chunkSize);
    memcpy(buffer, reader.answer.body.data() + pos, n);
    return ssize_t(n);
}

void FreeReader(void* cls)
{
    delete static_cast<BodyReader*>(cls);
}

// Runs several times per request: once with the headers, once for each piece of uploaded body, and
// once more with a size of zero, when the answer is due.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*, const char* uploadData,
                     size_t* uploadDataSize, void** connectionState)
{
    LoopbackHttpServer& server = *static_cast<LoopbackHttpServer*>(cls);
    // A null state marks the first call. Returning without a response lets libmicrohttpd go on to
    // read the body.
    if (*connectionState == nullptr)
    {
        ConnectionState* state = new ConnectionState;
        state->request.method = method;
        state->request.path = url;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &state->request);
        *connectionState = state;
        return MHD_YES;
    }
    ConnectionState* state = static_cast<ConnectionState*>(*connectionState);
    // Setting the size to zero reports the bytes as consumed. The answer has to wait for a later
    // call.
    if (*uploadDataSize != 0)
    {
        state->request.body.append(uploadData, *uploadDataSize);
        *uploadDataSize = 0;
        return MHD_YES;
    }
    // Recorded before the answer goes out, so a client that has its answer can already find its
    // request here. Paths without a route are recorded too.
    server.Record(state->request);
    HttpAnswer answer = server.Dispatch(state->request);
    MHD_Response* response = nullptr;
    if (answer.sharedBody != nullptr)
        // The route keeps the body alive as long as the server.
        response = MHD_create_response_from_buffer(answer.sharedBody->size(), const_cast<char*>(answer.sharedBody->data()),
                                                   MHD_RESPMEM_PERSISTENT);
    else if (answer.chunkSize == 0 && answer.chunkDelayMs == 0 && !answer.stall)
        response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    else
    {
        BodyReader* reader = new BodyReader{&server, answer};
        // The unknown size gives an HTTP/1.1 client a chunked transfer, and 4096 is the block size
        // that bounds max in ReadBody.
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &ReadBody, reader, &FreeReader);
    }
    for (const auto& header : answer.headers)
        MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
    const MHD_Result result = MHD_queue_response(connection, unsigned(answer.status), response);
    // Drops this function's reference only. The queued response keeps its own until the body is
    // sent, and the BodyReader lives as long.
    MHD_destroy_response(response);
    return result;
}

void OnCompleted(void*, MHD_Connection*, void** connectionState, MHD_RequestTerminationCode)
{
    delete static_cast<ConnectionState*>(*connectionState);
    *connectionState = nullptr;
}
}  // namespace

LoopbackHttpServer::LoopbackHttpServer(const std::string& certificatePem, const std::string& keyPem)
    : m_Tls(!certificatePem.empty()), m_Certificate(certificatePem), m_Key(keyPem)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free one, which is read back below once the daemon is bound.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // poll, not select: many connections may be open at once.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
    if (m_Tls)
    {
        flags |= MHD_USE_TLS;
        // The key and certificate are passed as pointers into members, so the texts live as long
        // as the daemon.
        m_Daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR, &address,
                                    MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr, MHD_OPTION_HTTPS_MEM_KEY, m_Key.c_str(),
                                    MHD_OPTION_HTTPS_MEM_CERT, m_Certificate.c_str(), MHD_OPTION_END);
    }
    else
        m_Daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR, &address,
                                    MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr, MHD_OPTION_END);
    if (m_Daemon == nullptr)
        throw std::runtime_error("the loopback HTTP server did not start");
    m_Port = MHD_get_daemon_info(m_Daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Set under the mutex so that ReadBody cannot check the flag, miss the notification and
        // then sleep out its full wait.
        std::lock_guard<std::mutex> lock(m_StallMutex);
        m_Stopping.store(true);
    }
    m_StallChanged.notify_all();
    // Waits for the connection threads to end, so the stalled ones have to be woken first.
    MHD_stop_daemon(m_Daemon);
}

void LoopbackHttpServer::Handle(const std::string& path, Route route)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(route);
}

void LoopbackHttpServer::Answer(const std::string& path, const HttpAnswer& answer)
{
    // The lambda keeps its own copy of the answer; a sharedBody is shared, not duplicated.
    Handle(path, [answer](const RecordedRequest&) { return answer; });
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return std::string(m_Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

// Matches the whole path exactly. libmicrohttpd passes the path without its query, so
// "/b/target?x=1" finds the route "/b/target".
HttpAnswer LoopbackHttpServer::Dispatch(const RecordedRequest& request)
{
    Route route;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Routes.find(request.path);
        if (it == m_Routes.end())
        {
            HttpAnswer missing;
            missing.status = 404;
            missing.body = "missing";
            return missing;
        }
        // Copied so that the route runs outside the lock. It may then be slow, or call back into
        // Handle or Requests, without blocking on m_Mutex.
        route = it->second;
    }
    return route(request);
}

void LoopbackHttpServer::Record(const RecordedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(request);
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returns a copy, because connection threads may append while the caller reads.
    return m_Requests;
}

size_t LoopbackHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests.size();
}

RawHttpServer::RawHttpServer(const std::string& response) : m_Response(response)
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Listener, 16) != 0)
        throw std::runtime_error("the raw HTTP server did not start");
    socklen_t length = sizeof(address);
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    // Started last, when the listener and the port are set.
    m_Thread = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer()
{
    // Order matters: Serve notices the flag, the join waits for it to leave, and only then may the
    // descriptor it polls be closed.
    m_Stop.store(true);
    m_Thread.join();
    close(m_Listener);
}

std::string RawHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void RawHttpServer::Serve()
{
    while (!m_Stop.load())
    {
        pollfd listener = {m_Listener, POLLIN, 0};
        // The 50 ms limit brings the loop back to m_Stop even when no client comes.
        if (poll(&listener, 1, 50) <= 0)
            continue;
        const int client = accept(m_Listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // The request head, bounded in size and time.
        std::string head;
        char buffer[4096];
        // A silent client is given up after 100 waits of 50 ms, about 5 seconds. The answer is
        // sent even if the head is incomplete.
        for (int waits = 0; waits < 100 && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !m_Stop.load(); ++waits)
        {
            pollfd readable = {client, POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            head.append(buffer, size_t(n));
        }
        size_t sent = 0;
        while (sent < m_Response.size())
        {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error instead of a SIGPIPE that would end the process.
            const ssize_t n = send(client, m_Response.data() + sent, m_Response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // Closing tells the client that no more bytes follow, whatever length the response
        // declared.
        shutdown(client, SHUT_RDWR);
        close(client);
    }
}

namespace
{
EVP_PKEY* NewKey()
{
    return EVP_EC_gen("P-256");
}

// Without an issuer the certificate names and signs itself. The caller owns the result.
X509* NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority, long serial)
{
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from one hour ago to one day ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr, nullptr, 0);
    const char* extensions[][2] = {{"basicConstraints", authority ? "critical,CA:TRUE" : "CA:FALSE"},
                                   {"keyUsage", authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment"},
                                   {"subjectAltName", authority ? nullptr : "IP:127.0.0.1"}};
    for (const auto& extension : extensions)
    {
        if (extension[1] == nullptr)
            continue;
        X509_EXTENSION* made = X509V3_EXT_conf(nullptr, &context, extension[0], extension[1]);
        // X509_add_ext stores a copy, so the extension is freed here.
        X509_add_ext(certificate, made, -1);
        X509_EXTENSION_free(made);
    }
    // Signed last, because the signature covers everything set above.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

template<class Write>
std::string Pem(Write write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // data points into the BIO, so the text is copied out before BIO_free.
    std::string text(data, size_t(length));
    BIO_free(bio);
    return text;
}
}  // namespace

TestCertificates TestCertificates::Make()
{
    EVP_PKEY* caKey = NewKey();
    X509* ca = NewCertificate(caKey, "Loopback Test CA", nullptr, nullptr, true, 1);
    EVP_PKEY* serverKey = NewKey();
    X509* server = NewCertificate(serverKey, "127.0.0.1", ca, caKey, false, 2);
    TestCertificates made;
    made.caPem = Pem([&](BIO* bio) { PEM_write_bio_X509(bio, ca); });
    made.serverCertificatePem = Pem([&](BIO* bio) { PEM_write_bio_X509(bio, server); });
    // Without a cipher the key is written unencrypted, and the server can load it without a
    // passphrase.
    made.serverKeyPem = Pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, serverKey, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return made;
}

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    // Two hex digits and the terminator; a SHA-256 digest of 32 bytes gives 64 characters.
    char pair[3];
    for (unsigned i = 0; i < length; ++i)
    {
        snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}
