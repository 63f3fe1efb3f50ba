/*
 * Plays the part of a network download with bytes kept in memory. The factory looks the URL up,
 * copies its bytes into a new TestDownload and sets it going; Run then moves them piece by piece
 * into m_Data, feeding the web stream after each piece and once more to mark the end. Run works on
 * m_Thread, or on whichever thread first asks IsDownloadingDone or BlockUntilDone. All downloads
 * share the served bytes and the list of starts under s_ServedMutex.
 */
#include "Tests/Files/WebStreams/TestDownload.h"

#include <algorithm>

#include "Runtime/Files/WebStreams/VezodWebStream.h"

namespace
{
std::mutex s_ServedMutex;
std::map<std::string, std::vector<uint8_t> > s_Served;
std::vector<std::pair<std::string, bool> > s_Started;
std::atomic<bool> s_FinishWhenAsked{false};

WWW* MakeTestDownload(const char* url, const char*, int, const WWW::HeaderMap&, bool cached, const Hash128& hash, uint32_t crc)
{
    std::vector<uint8_t> bytes;
    bool known;
    {
        std::lock_guard<std::mutex> lock(s_ServedMutex);
        s_Started.push_back({url, cached});
        auto found = s_Served.find(url);
        known = found != s_Served.end();
        if (known)
            bytes = found->second;
    }
    TestDownload* download = new TestDownload(url, bytes, cached, hash, crc);
    // An unknown URL has no bytes, so Run makes just the final feed; the error is set before a
    // thread can start.
    if (!known)
        download->FailWith("404 Not Found");
    if (s_FinishWhenAsked.load())
        download->FinishWhenAsked();
    else
        download->Start();
    return download;
}
}  // namespace

TestDownload::TestDownload(const std::string& url, const std::vector<uint8_t>& bytes, bool cached, const Hash128& hash, uint32_t crc,
                           size_t pieceSize)
    : WWW(cached, hash, crc), m_URL(url), m_Source(bytes), m_PieceSize(pieceSize), m_Finished(false), m_Cancelled(false),
      m_RunWhenAsked(false)
{
}

TestDownload::~TestDownload()
{
    // Run looks at this between pieces, so the join waits for the piece in hand and the final
    // feed, not for the whole source.
    m_Cancelled = true;
    if (m_Thread.joinable())
        m_Thread.join();
}

void TestDownload::Start()
{
    m_Thread = std::thread([this] { Run(); });
}

void TestDownload::Run()
{
    for (size_t at = 0; at < m_Source.size() && !m_Cancelled.load();)
    {
        size_t piece = std::min(m_PieceSize, m_Source.size() - at);
        {
            // Held for the append alone: the feed below runs without it, because LockPartialData
            // takes this same mutex, which a thread cannot lock twice.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Data.insert(m_Data.end(), m_Source.begin() + at, m_Source.begin() + at + piece);
        }
        at += piece;
        FeedVezodWebStream(false);
    }
    FeedVezodWebStream(true);
    m_Finished = true;
}

const uint8_t* TestDownload::GetData()
{
    BlockUntilDone();
    return m_Data.data();
}

size_t TestDownload::GetSize()
{
    BlockUntilDone();
    return m_Data.size();
}

float TestDownload::GetProgress()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Source.empty() ? 1.0f : float(m_Data.size()) / float(m_Source.size());
}

bool TestDownload::IsDownloadingDone()
{
    // The exchange clears the flag before Run starts, so the bytes are served once even if the
    // question is asked again meanwhile.
    if (m_RunWhenAsked.exchange(false))
        Run();
    return m_Finished.load();
}

void TestDownload::BlockUntilDone()
{
    if (m_RunWhenAsked.exchange(false))
        Run();
    if (m_Thread.joinable())
        m_Thread.join();
    // The end of the download thread does not mean unpacked data: the stream has its own thread to
    // wait for.
    if (VezodWebStream* stream = GetVezodWebStream())
        stream->WaitForThreadDecompression();
}

void TestDownload::Install()
{
    s_FinishWhenAsked = false;
    WWW::SetFactory(&MakeTestDownload);
}

void TestDownload::InstallFinishingWhenAsked()
{
    s_FinishWhenAsked = true;
    WWW::SetFactory(&MakeTestDownload);
}

void TestDownload::Uninstall()
{
    WWW::SetFactory(nullptr);
    s_FinishWhenAsked = false;
}

void TestDownload::Serve(const std::string& url, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(s_ServedMutex);
    s_Served[url] = bytes;
}

void TestDownload::ClearServed()
{
    std::lock_guard<std::mutex> lock(s_ServedMutex);
    s_Served.clear();
    s_Started.clear();
}

std::vector<std::pair<std::string, bool> > TestDownload::Started()
{
    std::lock_guard<std::mutex> lock(s_ServedMutex);
    return s_Started;
}
