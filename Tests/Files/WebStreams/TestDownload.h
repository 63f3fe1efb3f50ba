// A download for tests, until the web-request subsystem exists: it serves the bytes
// registered for its URL from a thread of its own, in pieces, through the same
// hand-over to a web stream that a real download makes (WWW::FeedVezodWebStream).
// Installed as the WWW factory, it also counts the downloads that were started.
// Installed to finish when asked, its downloads start no thread: the first question
// whether the download is done (or a wait for it) serves every byte on the asking
// thread and then answers. That is a download thread that ran and ended between a
// poll's look for the download's stream and its question to the download.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/WebStreams/WWW.h"

class TestDownload : public WWW
{
public:
    TestDownload(const std::string& url, const std::vector<uint8_t>& bytes, bool cached, const Hash128& hash, uint32_t crc,
                 size_t pieceSize = 17 * 1024);

    // Starts the feeding thread (the factory does so at once).
    void Start();
    // Instead of Start: finishes when asked (see above).
    void FinishWhenAsked() { m_RunWhenAsked = true; }

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Data.data(); }
    size_t GetSize() override;
    size_t GetPartialSize() const override { return m_Data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    void Cancel() override { m_Cancelled = true; }
    float GetProgress() override;
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() const override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override { return GetError().empty(); }
    void BlockUntilDone() override;
    int GetType() const override { return 1; }
    bool IsDownloadingDone() override;

    // The transport failed with this text (set before Start).
    void FailWith(const std::string& error) { SetError(error); }

    // The factory: serves the bytes registered for a URL; an unknown URL is a download
    // that fails with "404 Not Found".
    static void Install();
    static void InstallFinishingWhenAsked();
    static void Uninstall();
    static void Serve(const std::string& url, const std::vector<uint8_t>& bytes);
    static void ClearServed();
    // Downloads started since the last ClearServed, with their cached flags.
    static std::vector<std::pair<std::string, bool> > Started();

protected:
    ~TestDownload() override;

private:
    void Run();

    std::string m_URL;
    std::vector<uint8_t> m_Source;
    std::vector<uint8_t> m_Data;
    size_t m_PieceSize;
    mutable std::mutex m_Mutex;
    std::thread m_Thread;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_Cancelled;
    // Served on the first question instead of by a thread.
    std::atomic<bool> m_RunWhenAsked;
};
