/*
 * Carries a request from its configuration to its end. Send moves the state from created to sent
 * and schedules one job, which prepares the handlers and headers once and then alternates
 * DoRequest and PostRequest, adding one response per transfer, until a response is final or a step
 * fails. The job then stores the result, closes the transport, lets the download handler finish,
 * publishes the final state and resumes a waiting coroutine. References keep the request alive
 * meanwhile: the job holds one, and so does the resumption on the main thread.
 */
#include "Runtime/WebRequest/VezodWebRequest.h"

#include <curl/curl.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WebRequestError.h"

namespace
{
// Without a limit a redirect loop would never end; this many hops end it with 18.
const unsigned kUnlimitedRedirectCeiling = 1024;

struct Origin
{
    std::string scheme, host, port;
    bool operator==(const Origin& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

// A part that is absent or cannot be read gives an empty string. libcurl allocates the text, so it
// goes back through curl_free.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::string();
    std::string result(text);
    curl_free(text);
    return result;
}

Origin OriginOf(CURLU* url)
{
    Origin origin;
    origin.scheme = UrlPart(url, CURLUPART_SCHEME, 0);
    origin.host = UrlPart(url, CURLUPART_HOST, 0);
    // The scheme's default port stands in for a missing one, so https without a port and https
    // with 443 compare equal.
    origin.port = UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return origin;
}
}  // namespace

// After 3 hops a limit of 2 is refused and 3 accepted. A limit of 0, meaning none, therefore
// passes only before the first hop.
int RedirectHelper::SetRedirectLimit(unsigned limit)
{
    if (limit < m_Followed)
        return kWebErrorRedirectLimitInvalid;
    m_Limit = limit;
    return kWebErrorOK;
}

int RedirectHelper::GetRedirectsRemaining() const
{
    if (m_Limit == 0)
        return -1;
    // OnRedirect counts the hop that breaks the limit too, so m_Followed can exceed it and the
    // unsigned difference would wrap: limit 3 with 4 followed has to give 0.
    return m_Followed >= m_Limit ? 0 : int(m_Limit - m_Followed);
}

int RedirectHelper::OnRedirect()
{
    ++m_Followed;
    const unsigned limit = m_Limit != 0 ? m_Limit : kUnlimitedRedirectCeiling;
    // With a limit of 2 the first two hops pass and the third fails.
    return m_Followed > limit ? kWebErrorTooManyRedirects : kWebErrorOK;
}

VezodWebRequestCurl::VezodWebRequestCurl(const std::string& url) : m_Url(url)
{
    m_Redirect.SetRedirectLimit(kDefaultRedirectLimit);
}

VezodWebRequestCurl::~VezodWebRequestCurl()
{
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->CleanupCoroutine();
    m_AsyncOperation = nullptr;
    if (m_Upload != nullptr)
        m_Upload->Release();
    if (m_Download != nullptr)
        m_Download->Release();
}

void VezodWebRequestCurl::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        m_Transport.Abort();
        VezodWebRequestCurl* self = this;
        VEZOD_DELETE(self, kMemWebRequest);
    }
}

int VezodWebRequestCurl::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return m_RequestHeaders.Set(name, value);
}

int VezodWebRequestCurl::SetUrl(const std::string& url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Url = url;
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetMethod(int method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // The number is not checked here: the transport answers kWebErrorInvalidMethod for an unknown
    // one when the job runs.
    m_Method = method;
    m_CustomMethod.clear();
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetCustomMethod(const std::string& verb)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Method = kHttpVerbCUSTOM;
    m_CustomMethod = verb;
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetRedirectLimit(unsigned limit)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return m_Redirect.SetRedirectLimit(limit);
}

int VezodWebRequestCurl::SetChunkedTransfer(bool chunked)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_ChunkedTransfer = chunked;
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetUseHttpContinue(bool use)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_UseHttpContinue = use;
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetUploadHandler(UploadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Retained before the old handler is released: setting the same one again takes its count from
    // 1 to 2 and back, where the other order would destroy it in between.
    if (handler != nullptr)
        handler->Retain();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Upload = handler;
    return kWebErrorOK;
}

int VezodWebRequestCurl::SetDownloadHandler(DownloadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Retain comes first for the same reason as with the upload handler.
    if (handler != nullptr)
        handler->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = handler;
    return kWebErrorOK;
}

bool VezodWebRequestCurl::Send()
{
    int expected = kStateCreated;
    if (!m_State.compare_exchange_strong(expected, kStateSent))
        return false;
    // The job's own reference, taken before scheduling because the job may finish before
    // ScheduleJob returns.
    Retain();
    VezodWebRequestManager::ScheduleJob(&VezodWebRequestCurl::Job_ExecuteVezodWebRequest, this);
    return true;
}

void VezodWebRequestCurl::Job_ExecuteVezodWebRequest(void* data)
{
    VezodWebRequestCurl& request = *static_cast<VezodWebRequestCurl*>(data);
    int result = request.Prepare();
    for (;;)
    {
        if (result != kWebErrorOK)
            break;
        // No response exists on the first pass. After a 302 the last one is not complete, so
        // another transfer follows; after a 200 or 404 the loop ends here with the result of
        // PostRequest.
        if (!request.m_Responses.empty() && request.m_Responses.back().status.IsComplete())
            break;
        result = request.DoRequest();
        if (result > kWebErrorOKCached)
            break;
        result = request.PostRequest();
    }
    // Stored before Finalize, which reads it and then changes the state, so a thread that sees the
    // request done also finds its result.
    request.m_Result.store(result, std::memory_order_release);
    request.m_Transport.Finalize();
    request.Finalize();
    request.Release();
}

int VezodWebRequestCurl::Prepare()
{
    if (m_Upload != nullptr)
    {
        m_Upload->Reset();
        // A Content-Type set on the request wins over the upload handler's.
        if (m_RequestHeaders.Get("Content-Type") == nullptr)
        {
            const std::string& type = m_Upload->GetContentType();
            // A refused value leaves the header out.
            m_RequestHeaders.Set("Content-Type", type.empty() ? "application/octet-stream" : type);
        }
    }
    m_RequestHeaders.SetUnvalidated("X-Vezod-Version", GetEngineVersionText());
    if (m_Download != nullptr)
    {
        const int result = m_Download->Prepare();
        if (result != kWebErrorOK)
            return result;
    }
    // An abort made since Send ends the job here, before a transfer starts.
    return m_Transport.Prepare();
}

int VezodWebRequestCurl::DoRequest()
{
    if (m_Upload != nullptr)
        m_Upload->Reset();
    // One entry per transfer. Growing the vector may move the older ones, so the pointer passed
    // below serves this transfer only.
    m_Responses.emplace_back();
    return m_Transport.DoRequest(m_Url, m_TimeoutMs, m_Method, m_CustomMethod, m_ChunkedTransfer, m_UseHttpContinue, m_RequestHeaders,
                                 m_Upload, m_Download, &m_Responses.back());
}

int VezodWebRequestCurl::FollowLocation()
{
    const std::string* location = m_Responses.back().headers.Get("Location");
    if (location == nullptr || location->empty())
        return kWebErrorInvalidRedirect;
    // A relative reference is resolved against the current URL.
    CURLU* url = curl_url();
    if (url == nullptr)
        return kWebErrorOutOfMemory;
    int result = kWebErrorOK;
    Origin before;
    if (curl_url_set(url, CURLUPART_URL, m_Url.c_str(), 0) != CURLUE_OK)
        result = kWebErrorMalformattedUrl;
    else
    {
        // Has to be read before Location replaces the URL in the same object. There, path /a/b and
        // a Location of "c" resolve to /a/c.
        before = OriginOf(url);
        if (curl_url_set(url, CURLUPART_URL, location->c_str(), 0) != CURLUE_OK)
            result = kWebErrorInvalidRedirect;
    }
    if (result == kWebErrorOK)
    {
        const Origin after = OriginOf(url);
        // A server may only send the request on over the web.
        if (after.scheme != "http" && after.scheme != "https")
            result = kWebErrorUnsupportedProtocol;
        else
        {
            // Changed only once the target is accepted, so after a refused redirect GetUrl still
            // gives the URL that answered with it.
            m_Url = UrlPart(url, CURLUPART_URL, 0);
            // Credentials meant for one site do not travel to another.
            if (!(after == before))
            {
                // Scheme, host and port must all match, so going from http to https on one host
                // already removes both headers. They stay gone even when a later hop returns to
                // the first site.
                m_RequestHeaders.Remove("Authorization");
                m_RequestHeaders.Remove("Cookie");
            }
        }
    }
    curl_url_cleanup(url);
    return result;
}

int VezodWebRequestCurl::PostRequest()
{
    ResponseHelper& response = m_Responses.back();
    response.status.SetStatusCode(int(m_Transport.GetStatus()));
    if (response.status.IsRedirect())
    {
        // Counted before the URL changes, so the hop that goes beyond the limit is not followed.
        if (const int result = m_Redirect.OnRedirect())
            return result;
        if (const int result = FollowLocation())
            return result;
    }
    else if (!response.status.IsComplete())
    {
        // 100 and 101 lead to another transfer: they count as hops, so a server
        // cannot keep the request going forever.
        if (const int result = m_Redirect.OnRedirect())
            return result;
    }
    return m_Transport.PostRequest();
}

// An HTTP error status is no failure here: a 404 received whole keeps the result kWebErrorOK and
// ends in kStateDone.
void VezodWebRequestCurl::Finalize()
{
    const int result = m_Result.load();
    if (m_Download != nullptr)
    {
        // The handler should have worked off its pending data before it hears of the end; a
        // stopping manager cuts the wait short.
        while (m_Download->HasPendingData() && !VezodWebRequestManager::IsStopping())
            Thread::Sleep(0.01);
        if (result > kWebErrorOKCached)
            m_Download->OnAbort();
        else
            m_Download->OnCompleteContent();
    }
    // Done only once the handler has its result: a script that sees isDone can
    // read the decoded texture at once.
    m_State.store(result <= kWebErrorOKCached ? kStateDone : kStateError, std::memory_order_release);
    // Without the engine's job queue nothing would run the resumption on the main
    // thread: it would run here, on a worker, which managed code must not.
    if (m_AsyncOperation != nullptr && !VezodWebRequestManager::IsStopping() && GetJobQueue() != nullptr)
    {
        // The waiting coroutine resumes on the main thread while this job waits.
        // The job holds a reference, so the request outlives a wait cut short.
        Retain();
        JobFence fence;
        ScheduleJobInternal(fence, &VezodWebRequestCurl::Job_InvokeCoroutine, this, kMainThreadJobPriority);
        // Polled in short sleeps, so that a stopping manager can end the wait.
        while (fence.HoldsWork() && !IsFenceDone(fence))
        {
            if (VezodWebRequestManager::IsStopping())
                break;
            Thread::Sleep(0.001);
        }
        ClearFenceWithoutSync(fence);
    }
}

// Looks the operation up again, since it may have been cleared after scheduling. The release gives
// back the reference Finalize took for this job.
void VezodWebRequestCurl::Job_InvokeCoroutine(void* data)
{
    VezodWebRequestCurl* request = static_cast<VezodWebRequestCurl*>(data);
    if (AsyncOperation* operation = request->m_AsyncOperation)
        operation->InvokeCoroutine();
    request->Release();
}

VezodWebRequest::VezodWebRequest() : VezodWebRequest(std::string())
{
}

VezodWebRequest::VezodWebRequest(const std::string& url) : VezodWebRequestCurl(url)
{
    // The base part with its transport is complete by now, so the manager can abort the request
    // from here on.
    VezodWebRequestManager::Register(this);
}

VezodWebRequest::~VezodWebRequest()
{
    // Before the parts go: the manager may abort the request until then.
    VezodWebRequestManager::Unregister(this);
}
