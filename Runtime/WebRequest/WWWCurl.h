// A download over libcurl on a thread of its own ("WWWCurl"): the whole body in
// memory, the response header text, progress, an estimate of the time left and an
// error text; a body that turns out to be a streamed web file feeds its stream.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/WebStreams/WWW.h"

struct curl_slist;

class WWWCurl : public WWW
{
public:
    // A declared length reserves at most this much before any byte arrived; the
    // rest grows with what really arrives, so a false length costs nothing.
    static constexpr size_t kMaxPreallocation = 16u * 1024u * 1024u;
    // The most a download keeps of a body in memory, here and in the request
    // handlers that buffer one: what one managed byte array can hold. Past
    // it the download fails with a logged error and lets its bytes go, so an
    // endless body cannot take the machine's memory. Handlers that stream
    // (to a script, to a file) are not bound by it. Tests lower it to reach
    // it without moving gigabytes.
    static constexpr size_t kDefaultBufferLimit = 0x7FFFFFFF;
    static size_t GetBufferLimit();
    static void SetBufferLimit(size_t bytes);
    // What a body that ended before its declared length fails with (libcurl's
    // own words for a cut body whose length it could not keep count of).
    static const char kCutBodyError[];

    WWWCurl(const char* url, const char* postData, int postLength, const HeaderMap& headers, bool cached, const Hash128& hash,
            uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Buffer; }
    size_t GetSize() override;
    size_t GetPartialSize() const override { return m_Size.load(std::memory_order_acquire); }
    double GetETA() override;
    void LockPartialData() override { m_Lock.Lock(); }
    void UnlockPartialData() override { m_Lock.Unlock(); }
    void Cancel() override;
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    float GetUploadProgress() override { return m_UploadProgress.load(std::memory_order_relaxed); }
    std::string GetError() override;
    void SetError(const std::string& error) override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 0; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() override { return m_Finished.load(std::memory_order_acquire); }

    size_t GetEstimatedDownloadSize() const;
    // The libcurl result; -1 when creation failed, 0 before the transfer.
    int GetTransferResult() const { return m_Result.load(); }
    // The HTTP status of the final response (0 without one).
    long GetFinalStatus() const { return m_FinalStatus.load(); }

    // The thread's callbacks (libcurl hands the download as user data).
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* user);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* user);
    static int ProgressCallback(void* user, long long downloadTotal, long long downloaded, long long uploadTotal, long long uploaded);

protected:
    ~WWWCurl() override;

private:
    static void* ThreadBody(void* user);
    int Perform();
    size_t Append(const char* data, size_t count);
    bool Reserve(size_t capacity);
    // A response's status line: a failing status becomes the error text, and
    // the next response (after a redirect) starts afresh.
    void SetErrorFromResponseHeaders(const char* line, size_t length);
    // A failed transfer's bytes go at once (a cancelled one keeps them).
    void ReleaseBody();
    bool BodyIsCut(long status) const;

    Mutex m_Lock;
    static constexpr size_t kHugePageBytes = size_t(2) << 20;
    static constexpr long kReceiveBufferBytes = 256 * 1024;
    uint8_t* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Mapped = 0;
    std::atomic<size_t> m_Size{0};
    curl_slist* m_HeaderList = nullptr;
    std::atomic<bool> m_Abort{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<size_t> m_ExpectedSize{0};
    std::atomic<double> m_ETA;
    double m_StartTime;
    char* m_PostData = nullptr;
    long long m_PostLength = -1;
    size_t m_PostOffset = 0;
    HeaderMap m_RequestHeaders;
    Thread m_Thread;
    std::string m_Url;
    std::string m_ResponseHeaders;
    std::atomic<int> m_Result{0};
    std::atomic<long> m_FinalStatus{0};
    std::atomic<bool> m_Finished{false};
    // The error text came from a status line, so a later status line replaces it.
    bool m_ErrorFromStatus = false;
    // The final response's framing, from its headers (the download thread's
    // alone): its declared length, when it has one, and whether it came in chunks.
    bool m_HasDeclaredLength = false;
    size_t m_DeclaredLength = 0;
    bool m_Chunked = false;
    std::atomic<bool> m_Cancelled{false};
    char m_ErrorBuffer[256];
};

// Installs the curl download as the factory of WWW::Create (and removes it).
void InstallCurlDownloads();
void UninstallCurlDownloads();
