#include "Runtime/Services/Cloud/RestClient.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"

// --- RestDownloader

uint32_t RestDownloader::OnReceiveData(const uint8_t*, uint32_t length)
{
    return length;
}

void RestDownloader::OnCompleteContent()
{
    m_Done = true;
    m_Aborted = false;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnAbort()
{
    m_Done = true;
    m_Aborted = true;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::ClearDone()
{
    m_Done = false;
    m_Aborted = false;
}

// --- WWWRestClient

WWWRestClient::~WWWRestClient()
{
    AutoLock lock(m_Lock);
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
}

void WWWRestClient::SetUrl(const std::string& url)
{
    AutoLock lock(m_Lock);
    m_Url = url;
}

std::string WWWRestClient::GetUrl()
{
    AutoLock lock(m_Lock);
    return m_Url;
}

void WWWRestClient::SetData(const void* bytes, uint32_t length)
{
    AutoLock lock(m_Lock);
    m_Data = bytes;
    m_DataLength = length;
}

void WWWRestClient::CleanupLocked()
{
    m_ResponseState = 0;
    m_Status = 0;
    m_ResponseHeaders.clear();
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
    if (m_Sink != nullptr)
        m_Sink->ClearDone();
}

void WWWRestClient::Cleanup()
{
    AutoLock lock(m_Lock);
    CleanupLocked();
}

bool WWWRestClient::PerformWWW()
{
    AutoLock lock(m_Lock);
    CleanupLocked();
    // Only web servers: a script's URL must not read local files or speak
    // another protocol through the transport.
    if (m_Url.compare(0, 7, "http://") != 0 && m_Url.compare(0, 8, "https://") != 0)
        return false;
    WWW::HeaderMap headers(m_RequestHeaders.map().begin(), m_RequestHeaders.map().end());
    const bool post = m_Data != nullptr && m_DataLength > 0;
    m_Request = WWW::Create(m_Url.c_str(), post ? static_cast<const char*>(m_Data) : nullptr, post ? int(m_DataLength) : -1,
                            headers, false, false, Hash128(), 0);
    return m_Request != nullptr;
}

bool WWWRestClient::IsDone()
{
    AutoLock lock(m_Lock);
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::UpdateResponseInfo()
{
    if (m_Request == nullptr || m_ResponseState != 0 || !m_Request->IsDone())
        return;
    const std::string error = m_Request->GetError();
    ParseHTTPHeaderString(m_Request->GetResponseHeaders(), m_ResponseHeaders, m_Status, error.empty() ? nullptr : error.c_str());
    m_ResponseState = m_Status == 200 ? 1 : 2;
}

void WWWRestClient::PlayerLoopHandler()
{
    AutoLock lock(m_Lock);
    if (m_Sink == nullptr || m_Request == nullptr || !m_Request->IsDone() || m_Sink->IsDone())
        return;
    UpdateResponseInfo();
    if (m_ResponseState == 1)
    {
        // WWW sizes are size_t; the sink takes 32-bit counts, so a body past
        // 4 GB goes in pieces.
        const uint8_t* data = m_Request->GetData();
        size_t left = m_Request->GetSize();
        while (left > 0)
        {
            const uint32_t piece = left > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(left);
            m_Sink->OnReceiveData(data, piece);
            data += piece;
            left -= piece;
        }
        m_Sink->OnCompleteContent();
    }
    else
        m_Sink->OnAbort();
}

uint32_t WWWRestClient::GetResponseStatus()
{
    AutoLock lock(m_Lock);
    UpdateResponseInfo();
    return m_Status;
}

WWWRestHeaderMap WWWRestClient::GetResponseHeaders()
{
    AutoLock lock(m_Lock);
    UpdateResponseInfo();
    return m_ResponseHeaders;
}

void WWWRestClient::SetDownloader(RestDownloader* sink)
{
    AutoLock lock(m_Lock);
    m_Sink = sink;
}

bool WWWRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (name.empty() || !IsValidHeaderText(name) || !IsValidHeaderText(value))
        return false;
    AutoLock lock(m_Lock);
    m_RequestHeaders.set(name, value);
    return true;
}

void WWWRestClient::SetRequestHeaders(const WWWRestHeaderMap& headers)
{
    ClearRequestHeaders();
    for (const auto& entry : headers.map())
        SetRequestHeader(entry.first, entry.second);
}

void WWWRestClient::ClearRequestHeaders()
{
    AutoLock lock(m_Lock);
    m_RequestHeaders.clear();
}

const std::string* WWWRestClient::GetRequestHeader(const std::string& name)
{
    AutoLock lock(m_Lock);
    return m_RequestHeaders.get(name);
}

bool WWWRestClient::GetResponseHeader(const std::string& name, std::string& value)
{
    AutoLock lock(m_Lock);
    UpdateResponseInfo();
    const std::string* found = m_ResponseHeaders.get(name);
    if (found == nullptr)
        found = m_ResponseHeaders.get(UpperCaseAscii(name));
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

// --- RestFileDownloader

bool RestFileDownloader::Initialize(const std::string& path)
{
    if (m_Prepared)
        CloseVFS();
    m_BytesWritten = 0;
    m_OpenFailed = false;
    m_Path = path;
    if (!IsFileCreated(path) && !CreateFile(path))
        return false;
    m_Prepared = true;
    return true;
}

bool RestFileDownloader::OpenVFS()
{
    SetFileFlags(m_Path, 10, 10);
    m_Open = m_File.Open(m_Path, kFilePermissionWrite);
    m_OpenFailed = !m_Open;
    return m_Open;
}

void RestFileDownloader::CloseVFS()
{
    if (m_Open)
        m_File.Close();
    m_Open = false;
}

uint32_t RestFileDownloader::OnReceiveData(const uint8_t* bytes, uint32_t length)
{
    if (m_OpenFailed || !m_Prepared)
        return 0;
    if (!m_Open && !OpenVFS())
        return 0;
    const uint64_t before = m_File.GetPosition();
    m_File.Write(bytes, length);
    const uint32_t written = uint32_t(m_File.GetPosition() - before);
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnCompleteContent()
{
    // The body was empty: the download still replaces the file's contents.
    if (m_Prepared && !m_Open && !m_OpenFailed)
        OpenVFS();
    CloseVFS();
    RestDownloader::OnCompleteContent();
}

void RestFileDownloader::OnAbort()
{
    CloseVFS();
    RestDownloader::OnAbort();
}

// --- WebFileDownloader

WebFileDownloader::~WebFileDownloader()
{
    if (m_CallbackObject != 0)
        scripting_gchandle_free(m_CallbackObject);
    m_RestClient.SetDownloader(nullptr);
}

bool WebFileDownloader::Initialize(const std::string& serviceFolder, const std::string& fileName, const std::string& url)
{
    m_RestClient.SetUrl(url);
    m_RestClient.SetDownloader(this);
    m_FileName = fileName;
    return RestFileDownloader::Initialize(AppendPathName(serviceFolder, fileName));
}

bool WebFileDownloader::Initialize(const std::string& path)
{
    m_FileName = path;
    return RestFileDownloader::Initialize(path);
}

void WebFileDownloader::ExtractResponseEtagValue()
{
    m_Changed = true;
    std::string etag;
    if (m_RestClient.GetResponseHeader("ETag", etag))
        m_Etag = etag;
    if (const std::string* sent = m_RestClient.GetRequestHeader("If-None-Match"))
        m_Changed = *sent != m_Etag;
}

void WebFileDownloader::SetScriptCallback(MonoObject* object, const std::string& methodName)
{
    if (m_CallbackObject != 0)
        scripting_gchandle_free(m_CallbackObject);
    m_CallbackObject = object != nullptr ? scripting_gchandle_new(object) : 0;
    m_CallbackMethod = methodName;
}

void WebFileDownloader::InvokeScriptingDownloadDoneCallback()
{
    if (m_CallbackObject == 0 || m_CallbackMethod.empty())
        return;
    MonoObject* target = scripting_gchandle_get_target(m_CallbackObject);
    if (target == nullptr)
        return;
    ScriptingInvocation invocation(target, m_CallbackMethod.c_str());
    invocation.arguments.AddString(m_FileName);
    invocation.arguments.AddString(m_Etag);
    invocation.arguments.AddBoolean(m_Changed);
    invocation.arguments.AddInt(int(m_RestClient.GetResponseStatus()));
    invocation.InvokeChecked();
}
