/*
 * Makes one HTTP transfer per DoRequest call on a reused libcurl easy handle. DoRequest sets the
 * handle up and blocks in curl_easy_perform, during which static callbacks get this object as user
 * pointer and move headers, upload and download data. They share m_Abort, which another thread may
 * set, and the framing fields from which BodyIsCut judges afterwards whether the body arrived
 * whole. The status has to be read before Finalize destroys the handle. A null m_Curl means that
 * neither a handle nor a CurlRetain reference is held.
 */
#include "Runtime/WebRequest/TransportCurl.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "Runtime/WebRequest/CurlSetup.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WebRequestError.h"

TransportCurl::TransportCurl()
{
    VezodWebRequestManager::CurlRetain();
    m_Curl = curl_easy_init();
    // A failed init gives the reference back at once. The destructor and Finalize release only
    // with a handle, so the retain above is matched by one release.
    if (m_Curl == nullptr)
        VezodWebRequestManager::CurlRelease();
}

TransportCurl::~TransportCurl()
{
    CleanupHeaders();
    if (m_Curl != nullptr)
    {
        curl_easy_cleanup(m_Curl);
        VezodWebRequestManager::CurlRelease();
    }
}

void TransportCurl::Finalize()
{
    CleanupHeaders();
    if (m_Curl == nullptr)
        return;
    curl_easy_cleanup(m_Curl);
    // The null handle makes the destructor skip its own cleanup and release, which would otherwise
    // happen twice.
    m_Curl = nullptr;
    VezodWebRequestManager::CurlRelease();
}

int TransportCurl::Prepare() const
{
    return m_Abort.load() ? kWebErrorAborted : kWebErrorOK;
}

// libcurl keeps the list's pointer without copying the list, so it has to live until
// curl_easy_perform returns. Clearing the member makes a second call do nothing.
void TransportCurl::CleanupHeaders()
{
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
}

int TransportCurl::PostRequest()
{
    CleanupHeaders();
    return kWebErrorOK;
}

// Zero means "no limit" to libcurl, so 1 to 999 ms must not round down to it. 2999 ms gives 2.
long TransportCurl::TimeoutSeconds(unsigned timeoutMs)
{
    if (timeoutMs == 0)
        return 0;
    if (timeoutMs < 1000)
        return 1;
    return long(timeoutMs / 1000);
}

long TransportCurl::GetStatus() const
{
    long status = 0;
    if (m_Curl != nullptr)
        curl_easy_getinfo(m_Curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

int TransportCurl::DoRequest(const std::string& url, unsigned timeoutMs, int method, const std::string& customMethod, bool,
                             bool useHttpContinue, const HeaderHelper& requestHeaders, UploadHandler* upload, DownloadHandler* download,
                             ResponseHelper* response)
{
    if (m_Abort.load())
        return kWebErrorAborted;
    if (m_Curl == nullptr)
        return kWebErrorSDKError;
    m_Upload = upload;
    m_Download = download;
    CURL* curl = m_Curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl calls the progress function only with NOPROGRESS off; without it an abort would go
    // unnoticed while no data moves.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransportCurl::CurlProgressCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransportCurl::CurlWriteDataCallback);
    // Asks for the body unencoded, so that the bytes counted in the write callback can be compared
    // with the declared length.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
    // The request follows redirects itself, hop by hop.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    SetupCurlCertificates(curl);
    SetupCurlProtocols(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    m_UserAgent = GetWebRequestUserAgent();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TransportCurl::CurlReceiveHeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // The limit covers one transfer, not the whole request: with 5000 ms each hop gets 5 seconds.
    if (const long seconds = TimeoutSeconds(timeoutMs))
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    SetupCurlProxyServerBasedOnEnvironmentVariable(curl, url.c_str());
    CleanupHeaders();

    const curl_off_t bytesLeft = upload != nullptr ? curl_off_t(upload->GetNumBytesLeft()) : 0;
    switch (method)
    {
        case kHttpVerbGET:
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
        case kHttpVerbPOST:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // With null POSTFIELDS libcurl takes the body from the read callback. The size set
            // below tells it how much to expect, 0 without an upload handler.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<char*>(nullptr));
            if (upload != nullptr)
            {
                curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransportCurl::CurlReadDataCallback);
                curl_easy_setopt(curl, CURLOPT_READDATA, this);
            }
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, bytesLeft);
            break;
        case kHttpVerbCUSTOM:
            if (customMethod.empty())
                return kWebErrorInvalidMethod;
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customMethod.c_str());
            // The custom verb is sent with an upload body, as PUT is.
            // fall through
        case kHttpVerbPUT:
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransportCurl::CurlReadDataCallback);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, bytesLeft);
            break;
        case kHttpVerbHEAD:
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        default:
            return kWebErrorInvalidMethod;
    }
    const bool sendsBody = method == kHttpVerbPOST || method == kHttpVerbPUT || method == kHttpVerbCUSTOM;
    // An Expect header without a value stops libcurl from adding "Expect: 100-continue" by itself.
    // A PUT of 0 bytes therefore never waits for a 100, while a PUT of 10 bytes with
    // useHttpContinue set leaves the choice to libcurl.
    if (!(sendsBody && upload != nullptr && bytesLeft > 0 && useHttpContinue))
        m_HeaderList = curl_slist_append(m_HeaderList, "Expect:");
    for (const auto& header : requestHeaders.GetHeaders())
    {
        const std::string line = header.first + ": " + header.second;
        m_HeaderList = curl_slist_append(m_HeaderList, line.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
    if (m_Abort.load())
        return kWebErrorAborted;
    m_CurrentResponse = response;
    m_HasDeclaredLength = false;
    m_Chunked = false;
    m_BodyBytes = 0;
    CURLcode result = curl_easy_perform(curl);
    // The pointer must not outlive the transfer: the caller keeps its responses in a vector, which
    // may move them when it grows.
    m_CurrentResponse = nullptr;
    // Only a transfer that libcurl calls successful is checked again. CURLE_PARTIAL_FILE has no
    // case in the table below and comes out as kWebErrorUnknown.
    if (result == CURLE_OK && BodyIsCut(method))
        result = CURLE_PARTIAL_FILE;
    return TransformCurlErrorToWebError(int(result));
}

// Judges the last response's framing once the transfer is over: 100 bytes declared and 60 received
// is cut, 100 received is whole. A chunked body or one without a declared length leaves nothing to
// compare and counts as whole.
bool TransportCurl::BodyIsCut(int method) const
{
    // Answers that never carry a body, whatever length they declare.
    const long status = GetStatus();
    if (method == kHttpVerbHEAD || status < 200 || status == 204 || status == 304)
        return false;
    return !m_Chunked && m_HasDeclaredLength && m_BodyBytes < m_DeclaredLength;
}

int TransportCurl::TransformCurlErrorToWebError(int curlResult)
{
    switch (curlResult)
    {
        case CURLE_OK: return kWebErrorOK;
        case CURLE_FAILED_INIT: return kWebErrorSDKError;
        case CURLE_URL_MALFORMAT: return kWebErrorMalformattedUrl;
        case CURLE_COULDNT_RESOLVE_PROXY: return kWebErrorCannotResolveProxy;
        case CURLE_COULDNT_RESOLVE_HOST: return kWebErrorCannotResolveHost;
        case CURLE_COULDNT_CONNECT: return kWebErrorCannotConnectToHost;
        case CURLE_REMOTE_ACCESS_DENIED: return kWebErrorAccessDenied;
        case CURLE_HTTP_RETURNED_ERROR: return kWebErrorGenericHttpError;
        case CURLE_WRITE_ERROR: return kWebErrorWriteError;
        case CURLE_READ_ERROR: return kWebErrorReadError;
        case CURLE_OUT_OF_MEMORY: return kWebErrorOutOfMemory;
        case CURLE_OPERATION_TIMEDOUT: return kWebErrorTimeout;
        case CURLE_HTTP_POST_ERROR: return kWebErrorHTTPPostError;
        case CURLE_SSL_CONNECT_ERROR: return kWebErrorSSLCannotConnect;
        case CURLE_ABORTED_BY_CALLBACK: return kWebErrorAborted;
        case CURLE_TOO_MANY_REDIRECTS: return kWebErrorTooManyRedirects;
        case CURLE_GOT_NOTHING: return kWebErrorReceivedNoData;
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED: return kWebErrorSSLNotSupported;
        case CURLE_SEND_ERROR: return kWebErrorFailedToSendData;
        case CURLE_RECV_ERROR: return kWebErrorFailedToReceiveData;
        case CURLE_SSL_CERTPROBLEM: return kWebErrorSSLCertificateError;
        case CURLE_SSL_CIPHER: return kWebErrorSSLCipherNotAvailable;
        // CURLE_SSL_CACERT is an alias of CURLE_PEER_FAILED_VERIFICATION (60).
        case CURLE_PEER_FAILED_VERIFICATION: return kWebErrorSSLCACertError;
        case CURLE_BAD_CONTENT_ENCODING: return kWebErrorUnrecognizedContentEncoding;
        case CURLE_LOGIN_DENIED: return kWebErrorLoginFailed;
        case CURLE_SSL_SHUTDOWN_FAILED: return kWebErrorSSLShutdownFailed;
        default: return kWebErrorUnknown;
    }
}

// libcurl calls this regularly, even while no data flows. A non-zero answer ends the transfer with
// CURLE_ABORTED_BY_CALLBACK, which maps to kWebErrorAborted.
int TransportCurl::CurlProgressCallback(void* user, long long, long long, long long, long long)
{
    return static_cast<TransportCurl*>(user)->m_Abort.load() ? 1 : 0;
}

// An answer smaller than the length makes libcurl end the transfer with CURLE_WRITE_ERROR. That is
// how the 0 on abort works, and how a download handler that takes fewer bytes stops the transfer.
size_t TransportCurl::CurlWriteDataCallback(char* data, size_t size, size_t count, void* user)
{
    TransportCurl& self = *static_cast<TransportCurl*>(user);
    const size_t length = size * count;
    if (self.m_Abort.load())
        return 0;
    // Counted before the redirect check, so that a redirect's dropped body is not mistaken for a
    // cut one.
    self.m_BodyBytes += length;
    // The status line comes before the body, so the status is known by now. A redirect's body is
    // accepted but withheld from the download handler, which would otherwise receive it ahead of
    // the final answer's.
    if (self.m_Download == nullptr || StatusHelper::IsRedirectStatus(int(self.GetStatus())))
        return length;
    return self.m_Download->OnReceiveData(reinterpret_cast<const uint8_t*>(data), length);
}

// libcurl hands over one complete header line per call, status lines included, without a
// terminating zero. Hence the length checks before comparing and the string copy for strcasestr.
size_t TransportCurl::CurlReceiveHeaderCallback(char* data, size_t size, size_t count, void* user)
{
    TransportCurl& self = *static_cast<TransportCurl*>(user);
    const size_t length = size * count;
    if (length == 0)
        return 0;
    if (length >= 4 && std::memcmp(data, "HTTP", 4) == 0)
    {
        // A new response (past a 100 Continue): its own framing counts.
        self.m_HasDeclaredLength = false;
        self.m_Chunked = false;
        self.m_BodyBytes = 0;
    }
    else if (length >= 18 && strncasecmp(data, "Transfer-Encoding:", 18) == 0 &&
             strcasestr(std::string(data, length).c_str(), "chunked") != nullptr)
        self.m_Chunked = true;
    size_t declared = 0;
    if (HttpHelper::ParseContentLength(data, length, declared))
    {
        self.m_HasDeclaredLength = true;
        self.m_DeclaredLength = declared;
    }
    if (self.m_CurrentResponse != nullptr)
        self.m_CurrentResponse->headers.SetAllHeaders(data, length);
    return length;
}

// An answer of 0 tells libcurl that the body has ended. A negative count from the handler has to
// become CURL_READFUNC_ABORT, since cast to size_t it would be a huge length.
size_t TransportCurl::CurlReadDataCallback(char* data, size_t size, size_t count, void* user)
{
    TransportCurl& self = *static_cast<TransportCurl*>(user);
    if (self.m_Abort.load() || self.m_Upload == nullptr)
        return CURL_READFUNC_ABORT;
    const int sent = self.m_Upload->TransmitBytes(data, size, count);
    return sent < 0 ? CURL_READFUNC_ABORT : size_t(sent);
}
