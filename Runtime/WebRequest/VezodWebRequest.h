// A script-built HTTP request: configured while new, sent once, then run as one
// job on the web request job queue that makes one transfer per hop, follows
// redirects itself and finishes by telling the download handler and resuming a
// waiting coroutine.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/TransportCurl.h"

class AsyncOperation;
class DownloadHandler;
class UploadHandler;

struct StatusHelper
{
    int status = 0;
    int GetStatusCode() const { return status; }
    void SetStatusCode(int code) { status = code; }
    bool IsError() const { return status >= 400; }
    bool IsRedirect() const { return IsRedirectStatus(status); }
    bool IsComplete() const { return !IsRedirect() && status != 100 && status != 101; }
    // 300 to 307 except 304 (not modified) and 306 (unused).
    static bool IsRedirectStatus(int code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }
};

struct ResponseHelper
{
    StatusHelper status;
    HeaderHelper headers;
};

class RedirectHelper
{
public:
    // 29 when the limit is below the redirects already followed.
    int SetRedirectLimit(unsigned limit);
    unsigned GetRedirectLimit() const { return m_Limit; }
    // -1 without a limit.
    int GetRedirectsRemaining() const;
    // Counts one hop; 18 when that goes beyond the limit.
    int OnRedirect();
    unsigned GetRedirectsFollowed() const { return m_Followed; }

private:
    unsigned m_Limit = 0;
    unsigned m_Followed = 0;
};

// The request's parts and its job: the transport, mutex, reference counter,
// redirect helper and request headers it embeds, the responses, handlers and
// settings, and the steps of the job that runs it.
class VezodWebRequestCurl
{
public:
    enum State
    {
        kStateCreated = 1,
        kStateSent = 2,
        kStateDone = 3,
        kStateError = 4,
    };
    static constexpr unsigned kDefaultRedirectLimit = 32;

    virtual ~VezodWebRequestCurl();

    void Retain() { m_RefCount.fetch_add(1); }
    // At 0: aborts the transfer, destroys and frees the request.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // Setters: only while the state is "created"; they answer 31 (or refuse) after.
    int SetRequestHeader(const std::string& name, const std::string& value);
    int SetUrl(const std::string& url);
    int SetMethod(int method);
    int SetCustomMethod(const std::string& verb);
    int SetRedirectLimit(unsigned limit);
    int SetChunkedTransfer(bool chunked);
    int SetUseHttpContinue(bool use);
    int SetUploadHandler(UploadHandler* handler);
    int SetDownloadHandler(DownloadHandler* handler);
    void SetTimeout(unsigned milliseconds) { m_TimeoutMs = milliseconds; }

    void Abort() { m_Transport.Abort(); }
    // Schedules the job; false when the request was sent before.
    bool Send();

    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }
    bool IsModifiable() const { return GetState() == kStateCreated; }
    bool IsDone() const { return GetState() >= kStateDone; }
    int GetResult() const { return m_Result.load(std::memory_order_acquire); }
    const std::string& GetUrl() const { return m_Url; }
    int GetMethod() const { return m_Method; }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    unsigned GetRedirectLimit() const { return m_Redirect.GetRedirectLimit(); }
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    // Read them only once the request is done: the job grows the list until then.
    const std::vector<ResponseHelper>& GetResponses() const { return m_Responses; }
    const ResponseHelper* GetLastResponse() const { return m_Responses.empty() ? nullptr : &m_Responses.back(); }
    UploadHandler* GetUploadHandler() const { return m_Upload; }
    DownloadHandler* GetDownloadHandler() const { return m_Download; }
    TransportCurl& GetTransport() { return m_Transport; }

    AsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }
    void SetAsyncOperation(AsyncOperation* operation) { m_AsyncOperation = operation; }

    static void Job_ExecuteVezodWebRequest(void* request);

protected:
    explicit VezodWebRequestCurl(const std::string& url);

private:
    VezodWebRequestCurl(const VezodWebRequestCurl&) = delete;
    VezodWebRequestCurl& operator=(const VezodWebRequestCurl&) = delete;

    int Prepare();
    int DoRequest();
    int PostRequest();
    void Finalize();
    int FollowLocation();
    static void Job_InvokeCoroutine(void* request);

    std::atomic<int> m_RefCount{1};
    Mutex m_Mutex;
    TransportCurl m_Transport;
    RedirectHelper m_Redirect;
    HeaderHelper m_RequestHeaders;
    std::vector<ResponseHelper> m_Responses;
    DownloadHandler* m_Download = nullptr;
    UploadHandler* m_Upload = nullptr;
    std::string m_Url;
    int m_Method = kHttpVerbGET;
    std::string m_CustomMethod;
    std::atomic<int> m_Result{0};
    std::atomic<int> m_State{kStateCreated};
    AsyncOperation* m_AsyncOperation = nullptr;
    unsigned m_TimeoutMs = 0;
    bool m_ChunkedTransfer = true;
    bool m_UseHttpContinue = true;
};

// The request scripts and the manager know: registered with the manager for
// its whole life, so that the manager's cleanup can abort it.
class VezodWebRequest : public VezodWebRequestCurl
{
public:
    VezodWebRequest();
    explicit VezodWebRequest(const std::string& url);
    ~VezodWebRequest() override;
};
