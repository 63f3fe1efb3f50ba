// A download that a test drives by hand: bytes arrive, progress and the
// remaining time change, and the download finishes only when told.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Files/WebStreams/WWW.h"

// Stands in for a network download by answering the WWW queries from a few fields that the test
// sets. Feed appends to one byte vector, which both the complete and the partial getters expose,
// so a reader sees exactly what has arrived. Progress, remaining time and the done flag are
// independent of the bytes: feeding everything does not finish the download.
class CommandedDownload : public WWW
{
public:
    explicit CommandedDownload(const std::string& url) : WWW(false, Hash128(), 0), m_URL(url) {}

    void Feed(const uint8_t* bytes, size_t count)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Data.insert(m_Data.end(), bytes, bytes + count);
    }
    void SetProgress(float progress) { m_Progress = progress; }
    void SetETA(double eta) { m_ETA = eta; }
    void Finish() { m_Done = true; }

    const uint8_t* GetData() override { return m_Data.data(); }
    const uint8_t* GetPartialData() const override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() const override { return m_Data.size(); }
    double GetETA() override { return m_ETA; }
    // Takes the same non-recursive mutex as Feed, so a thread that holds it must unlock before
    // feeding. The pointer from GetPartialData is valid only until Feed grows the vector.
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    void Cancel() override {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Progress; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() const override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override { return m_Done; }
    void BlockUntilDone() override {}
    int GetType() const override { return 1; }
    bool IsDownloadingDone() override { return m_Done; }

protected:
    ~CommandedDownload() override {}

private:
    std::string m_URL;
    std::vector<uint8_t> m_Data;
    std::mutex m_Mutex;
    float m_Progress = 0.0f;
    double m_ETA = 0.0;
    bool m_Done = false;
};
