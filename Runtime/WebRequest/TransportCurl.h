// One web request's HTTP transfers on a libcurl easy handle that lives as long as
// the request: options per method and flags, request headers, the body streamed
// from the upload handler and to the download handler, the response headers, and
// libcurl's result as a web error code.
#pragma once

#include <atomic>
#include <string>

#include "Runtime/WebRequest/HeaderHelper.h"

typedef void CURL;
struct curl_slist;
class DownloadHandler;
class UploadHandler;
struct ResponseHelper;

enum VezodWebRequestMethod
{
    kHttpVerbGET = 0,
    kHttpVerbPOST = 1,
    kHttpVerbPUT = 2,
    kHttpVerbHEAD = 3,
    kHttpVerbCUSTOM = 4,
};

class TransportCurl
{
public:
    TransportCurl();
    ~TransportCurl();
    TransportCurl(const TransportCurl&) = delete;
    TransportCurl& operator=(const TransportCurl&) = delete;

    // Any thread; honoured at the next check or callback.
    void Abort() { m_Abort.store(true); }
    bool IsAborted() const { return m_Abort.load(); }
    int Prepare() const;
    void Cleanup() {}
    // After the request's last transfer: the handle and its connection go, so a
    // finished request a script keeps holds no socket.
    void Finalize();
    void CleanupHeaders();
    int PostRequest();

    int DoRequest(const std::string& url, unsigned timeoutMs, int method, const std::string& customMethod, bool chunkedTransfer,
                  bool useHttpContinue, const HeaderHelper& requestHeaders, UploadHandler* upload, DownloadHandler* download,
                  ResponseHelper* response);
    long GetStatus() const;

    static int TransformCurlErrorToWebError(int curlResult);
    // 0 ms: no limit; 1 to 999 ms: one second; otherwise whole seconds, rounded down.
    static long TimeoutSeconds(unsigned timeoutMs);

    static int CurlProgressCallback(void* user, long long, long long, long long, long long);
    static size_t CurlWriteDataCallback(char* data, size_t size, size_t count, void* user);
    static size_t CurlReceiveHeaderCallback(char* data, size_t size, size_t count, void* user);
    static size_t CurlReadDataCallback(char* data, size_t size, size_t count, void* user);

private:
    std::atomic<bool> m_Abort{false};
    CURL* m_Curl = nullptr;
    curl_slist* m_HeaderList = nullptr;
    ResponseHelper* m_CurrentResponse = nullptr;
    UploadHandler* m_Upload = nullptr;
    DownloadHandler* m_Download = nullptr;
    std::string m_UserAgent;
    // The current response's framing and the body bytes it delivered, to tell
    // a body cut short from a whole one where libcurl lost count (a declared
    // length of 2^64 - 1).
    bool m_HasDeclaredLength = false;
    size_t m_DeclaredLength = 0;
    bool m_Chunked = false;
    size_t m_BodyBytes = 0;
    bool BodyIsCut(int method) const;
};
