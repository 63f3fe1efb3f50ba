// A small REST layer over the engine's WWW requests for the cloud services: a
// client that runs one request at a time and is polled from the frame, works out
// the HTTP status from the response header text, and hands the outcome to a
// response sink (discarding the body, or writing it to a file of the service's
// folder with ETag checking).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Services/Cloud/RestHeaders.h"

class WWW;

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

// The response sink: told once per request whether it completed (200) or was
// aborted (anything else).
class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() {}
    // Bytes accepted; the base accepts and discards them all.
    virtual uint32_t OnReceiveData(const uint8_t* bytes, uint32_t length);
    virtual void OnReceiveContentLength(uint32_t) {}
    virtual void OnCompleteContent();
    virtual void OnAbort();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsAborted() const { return m_Aborted; }
    virtual void ClearDone();
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    bool m_Done = false;
    bool m_Aborted = false;
    IRestDownloaderListener* m_Listener;
};

class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    // The bytes are not copied: they must stay valid while the request may start.
    virtual void SetData(const void* bytes, uint32_t length) = 0;
    virtual void Cleanup() = 0;
    virtual bool PerformGet() = 0;
    virtual bool PerformPost() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() = 0;
    virtual void PlayerLoopHandler() = 0;
    virtual uint32_t GetResponseStatus() = 0;
    virtual void SetDownloader(RestDownloader* sink) = 0;
    // False (nothing set) for a name or value holding CR or LF.
    virtual bool SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    // Exact name first, then the name with a to z upper-cased.
    virtual bool GetResponseHeader(const std::string& name, std::string& value) = 0;
    virtual ~IRestClient() {}
};

class WWWRestClient : public IRestClient
{
public:
    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    void SetUrl(const std::string& url) override;
    void SetData(const void* bytes, uint32_t length) override;
    void Cleanup() override;
    bool PerformGet() override { return PerformWWW(); }
    bool PerformPost() override { return PerformWWW(); }
    bool IsDone() override;
    void Abort() override {}
    bool NeedsPolling() override { return true; }
    // Main thread, once a frame: a finished request's outcome goes to the sink.
    void PlayerLoopHandler() override;
    uint32_t GetResponseStatus() override;
    void SetDownloader(RestDownloader* sink) override;
    bool SetRequestHeader(const std::string& name, const std::string& value) override;
    const std::string* GetRequestHeader(const std::string& name) override;
    bool GetResponseHeader(const std::string& name, std::string& value) override;

    // The request headers as a whole (replaced by the dispatcher's start and
    // the managed header arrays); entries with line breaks are dropped.
    void SetRequestHeaders(const WWWRestHeaderMap& headers);
    void ClearRequestHeaders();
    WWWRestHeaderMap GetResponseHeaders();
    std::string GetUrl();

private:
    bool PerformWWW();
    // Caller holds the lock.
    void CleanupLocked();
    void UpdateResponseInfo();

    // The dispatcher starts posts on its job worker while the main thread polls:
    // the request, the response state and the sink's flags change only under
    // this lock, and a released request is never used.
    Mutex m_Lock;
    std::string m_Url;
    const void* m_Data = nullptr;
    uint32_t m_DataLength = 0;
    RestDownloader* m_Sink = nullptr;
    WWW* m_Request = nullptr;
    uint32_t m_Status = 0;
    int m_ResponseState = 0;  // 0 pending, 1 success, 2 failure
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};

// Writes the body into a file, opened only when the first bytes arrive, so an
// aborted download keeps the file's previous contents.
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override { CloseVFS(); }

    // Creates the file empty when missing; false when that fails.
    virtual bool Initialize(const std::string& path);
    uint32_t OnReceiveData(const uint8_t* bytes, uint32_t length) override;
    void OnReceiveContentLength(uint32_t length) override { m_ContentLength = length; }
    void OnCompleteContent() override;
    void OnAbort() override;
    uint32_t GetBytesWritten() const { return m_BytesWritten; }
    const std::string& GetPath() const { return m_Path; }

protected:
    bool OpenVFS();
    void CloseVFS();

    bool m_Prepared = false;
    bool m_Open = false;
    bool m_OpenFailed = false;
    std::string m_Path;
    File m_File;
    uint32_t m_ContentLength = 0;
    uint32_t m_BytesWritten = 0;
};

// One download of a service's queue: its own client, the file, and what the
// script is told when it ends (file name, ETag, changed, status).
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() = default;
    ~WebFileDownloader() override;

    bool Initialize(const std::string& serviceFolder, const std::string& fileName, const std::string& url);
    bool Initialize(const std::string& path) override;
    void ExtractResponseEtagValue();
    // Calls method(fileName, etag, changed, status) on the callback object.
    void InvokeScriptingDownloadDoneCallback();
    void SetScriptCallback(MonoObject* object, const std::string& methodName);

    WWWRestClient& GetRestClient() { return m_RestClient; }
    const std::string& GetFileName() const { return m_FileName; }
    const std::string& GetEtag() const { return m_Etag; }
    bool IsChanged() const { return m_Changed; }

private:
    WWWRestClient m_RestClient;
    std::string m_Etag;
    bool m_Changed = false;
    uint32_t m_CallbackObject = 0;  // strong GC handle, 0 for none
    std::string m_CallbackMethod;
    std::string m_FileName;
};
