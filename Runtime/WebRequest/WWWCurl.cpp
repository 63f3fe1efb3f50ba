/*
 * Downloads one URL on a thread of its own and keeps the body in memory. The constructor copies
 * what the transfer needs and starts ThreadBody, which runs Perform; libcurl then calls back on
 * that thread with headers, body bytes, upload requests and progress. Append stores the bytes in a
 * growing mapping and publishes them through m_Size, and m_Finished is set last. m_Lock guards the
 * error text, the response headers and the replacing of the buffer. m_Abort asks the transfer to
 * stop, which takes effect at libcurl's next callback, and GetData and GetSize wait for the thread
 * to end.
 */
#include "Runtime/WebRequest/WWWCurl.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/WebRequest/CurlSetup.h"
#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"

namespace
{
const char kWWWErrNULLPostDataWithPositiveLength[] = "Internal error when creating request. Post data is NULL but length is larger than 0";
const char kWWWErrZeroPostData[] = "Error when creating request. POST request with a zero-sized post buffer is not supported.";
const char kWWWErrCancelled[] = "WWW request was cancelled";

// Shared by all downloads and read again on each Append, so a new limit also applies to transfers
// already running. Relaxed order is enough because no other data is published through it.
std::atomic<size_t> s_BufferLimit{WWWCurl::kDefaultBufferLimit};

bool StartsWithIgnoreCase(const char* line, size_t length, const char* prefix)
{
    const size_t prefixLength = strlen(prefix);
    // libcurl's header data has no terminating null, so the length is tested before comparing: a
    // 5-byte line cannot match the 18 characters of "Transfer-Encoding:".
    return length >= prefixLength && strncasecmp(line, prefix, prefixLength) == 0;
}

bool HasLineBreak(const std::string& text)
{
    // An embedded null counts too, because curl_slist_append takes a C string and would cut the
    // header there. It needs its own search, as the "\r\n" literal ends at its null.
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

WWW* MakeCurlDownload(const char* url, const char* postData, int postLength, const WWW::HeaderMap& headers, bool cached,
                      const Hash128& hash, uint32_t crc)
{
    return new WWWCurl(url, postData, postLength, headers, cached, hash, crc);
}
}  // namespace

const char WWWCurl::kCutBodyError[] = "transfer closed with outstanding read data remaining";

size_t WWWCurl::GetBufferLimit()
{
    return s_BufferLimit.load(std::memory_order_relaxed);
}

void WWWCurl::SetBufferLimit(size_t bytes)
{
    s_BufferLimit.store(bytes, std::memory_order_relaxed);
}

void InstallCurlDownloads()
{
    WWW::SetFactory(&MakeCurlDownload);
}

void UninstallCurlDownloads()
{
    WWW::SetFactory(nullptr);
}

// Every path that fails here starts no thread and so publishes the end itself: result and progress
// first, then m_Finished with release order, as ThreadBody does. The ETA stays infinite until a
// total size is known.
WWWCurl::WWWCurl(const char* url, const char* postData, int postLength, const HeaderMap& headers, bool cached, const Hash128& hash,
                 uint32_t crc)
    : WWW(cached, hash, crc), m_ETA(std::numeric_limits<double>::infinity()), m_StartTime(GetTimeSinceStartup()),
      m_Url(url != nullptr ? url : "")
{
    m_ErrorBuffer[0] = 0;
    HeaderMap requestHeaders = headers;
    // Only lower-case "http" (which takes in "https") names a web server.
    if (m_Url.compare(0, 4, "http") == 0)
        requestHeaders["X-Vezod-Version"] = GetEngineVersionText();

    // Pointer and length have to agree: null with 10 bytes and a buffer with 0 bytes are both
    // refused, while null with 0 is a plain GET.
    if ((postData == nullptr && postLength > 0) || (postData != nullptr && postLength == 0))
    {
        m_Error = postData == nullptr ? kWWWErrNULLPostDataWithPositiveLength : kWWWErrZeroPostData;
        m_Result.store(-1);
        m_Progress.store(1.0f);
        m_Finished.store(true, std::memory_order_release);
        return;
    }
    m_RequestHeaders = requestHeaders;
    if (postData != nullptr && postLength > 0)
    {
        m_PostData = static_cast<char*>(malloc(size_t(postLength)));
        if (m_PostData == nullptr)
        {
            m_Error = "WWW: out of memory";
            m_Result.store(-1);
            m_Progress.store(1.0f);
            m_Finished.store(true, std::memory_order_release);
            return;
        }
        // The thread reads the post data after this constructor has returned, when the caller's
        // buffer may be gone, so it works on a copy.
        memcpy(m_PostData, postData, size_t(postLength));
        m_PostLength = postLength;
    }
    m_Thread.SetName("WWWCurl");
    m_Thread.SetPriority(GetThreadPriority());
    // Started last: the new thread reads the URL, headers and post data at once and without a
    // lock.
    if (!m_Thread.Run(&WWWCurl::ThreadBody, this))
    {
        m_Result.store(-1);
        m_Progress.store(1.0f);
        m_Finished.store(true, std::memory_order_release);
    }
}

WWWCurl::~WWWCurl()
{
    // The order matters. The flag makes the next callback end the transfer, and the wait follows
    // because the thread still writes m_Buffer and reads m_PostData and m_HeaderList; only then
    // can they be freed.
    m_Abort.store(true);
    m_Thread.WaitForExit(false);
    if (VezodWebStream* stream = GetVezodWebStream())
        stream->AbortThreadDecompression();
    if (m_Buffer != nullptr)
        munmap(m_Buffer, m_Mapped);
    free(m_PostData);
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
}

void* WWWCurl::ThreadBody(void* user)
{
    WWWCurl& self = *static_cast<WWWCurl*>(user);
    // The hold keeps libcurl's global state alive while this transfer runs.
    VezodWebRequestManager::CurlRetain();
    const int result = self.Perform();
    self.m_Result.store(result);
    VezodWebRequestManager::CurlRelease();
    // What a failed transfer received is of no use to anyone, and may be
    // large; a cancelled one keeps what came, for whoever cancelled it.
    if (result != CURLE_OK && !self.m_Cancelled.load())
        self.ReleaseBody();
    self.m_Progress.store(1.0f);
    self.m_UploadProgress.store(1.0f);
    self.m_ETA.store(0.0);
    if (!self.m_Abort.load())
    {
        // The stream learns that the body is complete.
        if (self.GetError().empty())
            self.FeedVezodWebStream(true);
    }
    // Stored last with release order, so a reader that sees it true with an acquiring load also
    // sees the result, the progress and the body's final state.
    self.m_Finished.store(true, std::memory_order_release);
    return nullptr;
}

int WWWCurl::Perform()
{
    CURL* curl = curl_easy_init();
    // Any value other than CURLE_OK counts as a failed transfer in ThreadBody.
    if (curl == nullptr)
        return 1;
    curl_easy_setopt(curl, CURLOPT_URL, m_Url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WWWCurl::WriteCallback);
    SetupCurlCertificates(curl);
    SetupCurlProtocols(curl);
    // Keeps libcurl from using signals for timeouts, which does not work with transfers on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Asks for the body unencoded, so the bytes stored can be compared with the declared length in
    // BodyIsCut.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
    // Larger reads than libcurl's 16 KB: fewer calls per byte on fast links.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (m_PostData != nullptr)
    {
        m_PostOffset = 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_PostLength));
        // No post fields are set, so libcurl pulls the body through ReadCallback, and the size has
        // to be given separately.
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &WWWCurl::ReadCallback);
        // Overwrites a length the caller may have put in the headers, so the one sent matches the
        // bytes that ReadCallback supplies.
        m_RequestHeaders["Content-Length"] = std::to_string(m_PostLength);
        // No "Expect: 100-continue" round trip.
        m_RequestHeaders["Expect"] = "";
    }
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
    for (const auto& header : m_RequestHeaders)
    {
        // A line break in a name or value would start a header of its own.
        if (header.first.empty() || HasLineBreak(header.first) || HasLineBreak(header.second))
        {
            WarningString("WWW: a request header holding a line break was left out");
            continue;
        }
        // "Name:" with nothing behind it removes a header libcurl would send itself.
        const std::string line = header.second.empty() ? header.first + ":" : header.first + ": " + header.second;
        m_HeaderList = curl_slist_append(m_HeaderList, line.c_str());
    }
    // libcurl keeps the pointer and does not copy the list, so it must outlive the transfer; it is
    // freed in the destructor or by the next Perform.
    if (m_HeaderList != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
    // Progress calls are off by default. They are needed for more than the numbers: while no data
    // flows, ProgressCallback is where an abort is noticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WWWCurl::ProgressCallback);
    // The headers of each response on the way reach HeaderCallback, which therefore resets its
    // state at each status line.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
    const std::string userAgent = GetDownloadUserAgent();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    // Limits only the time to connect, in seconds, not the length of the transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WWWCurl::HeaderCallback);
    SetupCurlProxyServerBasedOnEnvironmentVariable(curl, m_Url.c_str());
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // The status is part of the handle, so it is read before the cleanup. It stays 0 when no HTTP
    // response came, as with a file URL.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    m_FinalStatus.store(status);
    curl_easy_cleanup(curl);
    // libcurl lets a declared length it cannot hold (2^64 - 1) go, and then
    // takes whatever arrives before the connection closes as the whole body.
    if (result == CURLE_OK && BodyIsCut(status))
    {
        strncpy(m_ErrorBuffer, kCutBodyError, sizeof(m_ErrorBuffer) - 1);
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand.
        m_ErrorBuffer[sizeof(m_ErrorBuffer) - 1] = 0;
        result = CURLE_PARTIAL_FILE;
    }
    return int(result);
}

bool WWWCurl::BodyIsCut(long status) const
{
    // Answers that never carry a body, whatever length they declare.
    if (status < 200 || status == 204 || status == 304)
        return false;
    // With status 200, 1000 bytes declared and 600 stored, the body is cut. A chunked body marks
    // its own end, so a declared length does not count for it, and more bytes than declared is not
    // a cut either.
    return !m_Chunked && m_HasDeclaredLength && m_Size.load() < m_DeclaredLength;
}

void WWWCurl::ReleaseBody()
{
    AutoLock lock(m_Lock);
    if (m_Buffer != nullptr)
        munmap(m_Buffer, m_Mapped);
    m_Buffer = nullptr;
    m_Mapped = 0;
    m_Capacity = 0;
    m_Size.store(0, std::memory_order_release);
}

bool WWWCurl::Reserve(size_t capacity)
{
    AutoLock lock(m_Lock);
    if (capacity <= m_Capacity)
        return true;
    // The body lives in pages of its own: growing remaps them instead of copying,
    // and large bodies ask for huge pages, since faulting in a large body 4 KB at
    // a time costs more than receiving it.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounding up to a page adds almost a page, which must not wrap around.
    if (capacity > std::numeric_limits<size_t>::max() - page)
    {
        ErrorString("WWW: out of memory");
        return false;
    }
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes (5000 + 4095) / 4096 * 4096 =
    // 8192.
    const size_t mapped = (capacity + page - 1) / page * page;
    void* grown = m_Buffer == nullptr ? mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                      : mremap(m_Buffer, m_Mapped, mapped, MREMAP_MAYMOVE);
    // A failed mremap leaves the old mapping as it was, so m_Buffer and m_Mapped still describe it
    // and the bytes received so far are kept.
    if (grown == MAP_FAILED)
    {
        ErrorString("WWW: out of memory");
        return false;
    }
    if (mapped >= kHugePageBytes)
        madvise(grown, mapped, MADV_HUGEPAGE);
    // Growing may have moved the body, so a pointer taken from m_Buffer earlier no longer holds.
    m_Buffer = static_cast<uint8_t*>(grown);
    m_Mapped = mapped;
    m_Capacity = mapped;
    return true;
}

// The size from Content-Length or libcurl's progress comes first, then the one in the stream's
// parsed header. 0 means unknown, which sends Append to its own growth rule.
size_t WWWCurl::GetEstimatedDownloadSize() const
{
    if (size_t expected = m_ExpectedSize.load())
        return expected;
    VezodWebStream* stream = GetVezodWebStream();
    if (stream != nullptr && stream->IsHeaderParsed())
        return stream->GetHeader().completeFileSize;
    return 0;
}

// Returns count when all bytes were stored and 0 when none were; there is no partial append.
// WriteCallback hands the result to libcurl, which ends the transfer when it differs from what was
// offered.
size_t WWWCurl::Append(const char* data, size_t count)
{
    const size_t size = m_Size.load(std::memory_order_relaxed);
    if (count > std::numeric_limits<size_t>::max() - size)
    {
        ErrorString("WWW: out of memory");
        return 0;
    }
    const size_t needed = size + count;
    if (needed > GetBufferLimit())
    {
        const std::string error =
            Format("WWW: the body of %s is longer than the %zu bytes a download keeps in memory", m_Url.c_str(), GetBufferLimit());
        ErrorString(error.c_str());
        // Kept as the download's own error, which GetError returns ahead of libcurl's general
        // message about a failed write.
        SetError(error);
        return 0;
    }
    if (needed > m_Capacity)
    {
        // A declared size is taken as long as it stays within twice what has arrived
        // (or the preallocation limit): a false length cannot reserve memory the body
        // never fills.
        size_t target = GetEstimatedDownloadSize();
        const size_t trusted = needed > kMaxPreallocation / 2 ? needed * 2 : kMaxPreallocation;
        if (target < needed || target > trusted)
        {
            // With no usable estimate the buffer grows by half plus the new bytes, so the number
            // of remaps stays small against the body's size. A full 8192-byte buffer that takes
            // 4096 more needs 12288 and asks for 12288 + 4096 = 16384. The double is checked
            // before the cast, since converting a value too large for size_t is undefined.
            const double grown = double(m_Capacity) * 1.5 + double(count);
            target = grown >= double(std::numeric_limits<size_t>::max()) ? std::numeric_limits<size_t>::max() : size_t(grown);
            if (target < needed)
                target = needed;
        }
        if (!Reserve(target))
            return 0;
    }
    memcpy(m_Buffer + size, data, count);
    // Readers see the new size only once the bytes are in place.
    m_Size.store(needed, std::memory_order_release);
    return count;
}

size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* user)
{
    WWWCurl& self = *static_cast<WWWCurl*>(user);
    const size_t length = size * count;
    if (self.m_Abort.load())
        return 0;
    const size_t appended = self.Append(data, length);
    // The stream is fed only after the bytes are in the buffer and m_Size covers them.
    if (appended == length)
        self.FeedVezodWebStream(false);
    return appended;
}

void WWWCurl::SetErrorFromResponseHeaders(const char* line, size_t length)
{
    // Each response's status line replaces the last one's, so a redirect that ends
    // at a missing page reports the failure.
    std::string errorText;
    const bool failed = HttpHelper::StatusLineError(line, length, errorText);
    AutoLock lock(m_Lock);
    // Only an error that came from an earlier status line is dropped. One set by Cancel or by the
    // buffer limit has m_ErrorFromStatus false, so it survives later responses and is not
    // overwritten below.
    if (m_ErrorFromStatus)
    {
        m_Error.clear();
        m_ErrorFromStatus = false;
    }
    if (failed && m_Error.empty())
    {
        m_Error = errorText;
        m_ErrorFromStatus = true;
    }
}

// libcurl calls this for each header line of each response. Returning 0 for a line that is not
// empty ends the transfer, which is how an abort takes effect here.
size_t WWWCurl::HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    WWWCurl& self = *static_cast<WWWCurl*>(user);
    const size_t length = size * count;
    if (self.m_Abort.load())
        return 0;
    size_t declared = 0;
    if (length >= 4 && memcmp(data, "HTTP", 4) == 0)
    {
        // A new response (after a redirect, or past a 100 Continue): its own framing counts.
        self.m_HasDeclaredLength = false;
        self.m_Chunked = false;
    }
    else if (StartsWithIgnoreCase(data, length, "Transfer-Encoding:") &&
             strcasestr(std::string(data, length).c_str(), "chunked") != nullptr)
        self.m_Chunked = true;
    if (HttpHelper::ParseContentLength(data, length, declared))
    {
        self.m_HasDeclaredLength = true;
        self.m_DeclaredLength = declared;
        self.m_ExpectedSize.store(declared);
        // A claim reserves memory only up to the preallocation limit.
        if (declared > self.m_Capacity)
            self.Reserve(declared < kMaxPreallocation ? declared : kMaxPreallocation);
    }
    {
        AutoLock lock(self.m_Lock);
        self.m_ResponseHeaders.append(data, length);
        self.m_ResponseHeaders.append("\r\n");
    }
    if (length >= 4 && memcmp(data, "HTTP", 4) == 0)
        self.SetErrorFromResponseHeaders(data, length);
    return length;
}

size_t WWWCurl::ReadCallback(char* data, size_t size, size_t count, void* user)
{
    WWWCurl& self = *static_cast<WWWCurl*>(user);
    if (self.m_Abort.load())
        return CURL_READFUNC_ABORT;
    const size_t room = size * count;
    const size_t left = size_t(self.m_PostLength) - self.m_PostOffset;
    // Hands out whatever fits. 100 bytes with room for 64 go out as 64, then 36, then 0, which
    // marks the end.
    const size_t n = room < left ? room : left;
    memcpy(data, self.m_PostData + self.m_PostOffset, n);
    self.m_PostOffset += n;
    return n;
}

int WWWCurl::ProgressCallback(void* user, long long downloadTotal, long long downloaded, long long uploadTotal, long long uploaded)
{
    WWWCurl& self = *static_cast<WWWCurl*>(user);
    // Any value other than 0 makes libcurl end the transfer.
    if (self.m_Abort.load())
        return 1;
    // The total is 0 until the response's size is known. From then on the upload counts as
    // complete and progress is the downloaded share: 250 of 1000 bytes gives 0.25. The total also
    // feeds Append's size estimate.
    if (downloadTotal > 0)
    {
        self.m_ExpectedSize.store(size_t(downloadTotal));
        self.m_Progress.store(float(double(downloaded) / double(downloadTotal)));
        self.m_ETA.store(CalculateEta(double(downloaded), double(downloadTotal), self.m_StartTime));
        self.m_UploadProgress.store(1.0f);
    }
    else if (uploadTotal > 0)
        self.m_UploadProgress.store(float(double(uploaded) / double(uploadTotal)));
    return 0;
}

// Blocks the caller until the transfer has ended, after which the buffer no longer moves and can
// be read without the lock. Null is possible, for instance after a failed transfer whose body was
// released.
const uint8_t* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Buffer;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return m_Size.load();
}

double WWWCurl::GetETA()
{
    return IsDone() ? 0.0 : m_ETA.load();
}

// Returns without waiting for the thread. m_Cancelled is set before m_Abort, so ThreadBody finds
// it set when the abort ends the transfer and keeps the bytes that came.
void WWWCurl::Cancel()
{
    m_Cancelled.store(true);
    SetError(kWWWErrCancelled);
    if (!IsDownloadingDone())
        m_Abort.store(true);
}

std::string WWWCurl::GetError()
{
    {
        AutoLock lock(m_Lock);
        if (!m_Error.empty())
            return m_Error;
    }
    VezodWebStream* stream = GetVezodWebStream();
    if (stream != nullptr && stream->HasError())
    {
        AutoLock lock(m_Lock);
        // Stored, so later calls return it from the first check.
        m_Error = stream->GetError() + " URL: " + m_Url;
        m_ErrorFromStatus = false;
        return m_Error;
    }
    // libcurl writes its buffer on the download thread until the transfer ends.
    if (IsDownloadingDone() && m_ErrorBuffer[0] != 0)
        return std::string(m_ErrorBuffer);
    return std::string();
}

void WWWCurl::SetError(const std::string& error)
{
    AutoLock lock(m_Lock);
    m_Error = error;
    m_ErrorFromStatus = false;
}

std::string WWWCurl::GetResponseHeaders()
{
    AutoLock lock(m_Lock);
    return m_ResponseHeaders;
}

bool WWWCurl::HasDownloadedOrMayBlock()
{
    const std::string error = GetError();
    if (!error.empty())
    {
        ErrorString(("You are trying to load data from a www stream which had the following error when downloading.\n" + error).c_str());
        return false;
    }
    // A file URL passes even while it is still loading: the caller may then block in GetData for
    // it. For other URLs an unfinished download is an error.
    if (IsDone() || strncasecmp(m_Url.c_str(), "file://", 7) == 0)
        return true;
    ErrorString(
        "You are trying to load data from a www stream which has not completed the download yet.\n"
        "You need to yield the download or wait until isDone returns true.");
    return false;
}

void WWWCurl::BlockUntilDone()
{
    // The thread comes first because ThreadBody gives the stream its final feed; only after that
    // can the wait for decompression cover the whole body.
    m_Thread.WaitForExit(false);
    if (VezodWebStream* stream = GetVezodWebStream())
        stream->WaitForThreadDecompression();
}

// Applies the priority to the base class, the stream and the download thread, so a change made
// during a transfer reaches both kinds of work.
void WWWCurl::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    if (VezodWebStream* stream = GetVezodWebStream())
        stream->SetThreadPriority(priority);
    m_Thread.SetPriority(priority);
}
