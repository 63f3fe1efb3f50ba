/*
 * Implements what downloads share: the reference count, the installed factory, and the link to a
 * web stream that is made once the received bytes hold a full header. The download thread creates
 * and feeds the stream through FeedVezodWebStream, while the queries look up the atomic pointer
 * and let the stream answer if there is one.
 */
#include "Runtime/Files/WebStreams/WWW.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/Object.h"

namespace
{
std::atomic<WWW::Factory> s_Factory{nullptr};
}

WWW::WWW(bool cached, const Hash128& hash, uint32_t crc)
    : m_VezodWebStream(nullptr), m_Cached(cached), m_CacheHash(hash), m_CRC(crc), m_ThreadPriority(kNormalPriority), m_ReferenceCount(1),
      m_AudioClip(0), m_StreamFedBytes(0), m_NotAWebStream(false)
{
}

WWW::~WWW()
{
    // Gives back the reference taken in FeedVezodWebStream, after the stream's decompression has
    // been told to stop.
    if (VezodWebStream* stream = m_VezodWebStream.exchange(nullptr))
    {
        stream->AbortThreadDecompression();
        stream->Release();
    }
}

void WWW::SetFactory(Factory factory)
{
    s_Factory.store(factory);
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const HeaderMap& headers, bool, bool cached, const Hash128& hash,
                 uint32_t crc)
{
    // Loaded once, so the null test and the call use the same factory even if another is installed
    // in between.
    Factory factory = s_Factory.load();
    return factory ? factory(url, postData, postLength, headers, cached, hash, crc) : nullptr;
}

void WWW::Retain()
{
    m_ReferenceCount.fetch_add(1);
}

void WWW::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (m_ReferenceCount.fetch_sub(1) == 1)
        delete this;
}

bool WWW::IsDone()
{
    if (VezodWebStream* stream = GetVezodWebStream())
        return stream->IsFinished();
    if (!IsDownloadingDone())
        return false;
    // The download thread may have made the stream, fed it everything and ended since
    // the look above (a small download can do all that at once). It makes the stream
    // before it reports the end, so a second look finds it, and the stream answers: a
    // download into the cache is done only once its entry is in place.
    if (VezodWebStream* stream = GetVezodWebStream())
        return stream->IsFinished();
    return true;
}

std::string WWW::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    VezodWebStream* stream = GetVezodWebStream();
    if (stream != nullptr && stream->HasError())
    {
        // Kept in m_Error, so later calls return this same text without asking the stream.
        m_Error = stream->GetError() + " URL: " + GetUrl();
        return m_Error;
    }
    return std::string();
}

void WWW::SetError(const std::string& error)
{
    m_Error = error;
}

bool WWW::IsCached() const
{
    if (VezodWebStream* stream = GetVezodWebStream())
        return !stream->GetCacheURL().empty();
    return m_Cached;
}

Object* WWW::GetAudioClip() const
{
    return m_AudioClip != 0 ? Object::IDToPointer(m_AudioClip) : nullptr;
}

void WWW::SetAudioClip(Object* clip)
{
    // Stores the instance ID, not the pointer; GetAudioClip looks the object up anew on each call,
    // with 0 for no clip.
    m_AudioClip = clip ? clip->GetInstanceID() : 0;
}

void WWW::FeedVezodWebStream(bool complete)
{
    if (m_NotAWebStream)
        return;
    // Held until the stream has taken the bytes, as the data pointer and size must stay valid
    // together while the download thread may append.
    LockPartialData();
    const uint8_t* data = GetPartialData();
    const size_t size = GetPartialSize();
    VezodWebStream* stream = GetVezodWebStream();
    if (stream == nullptr)
    {
        VezodWebStreamHeader header;
        int result = ParseStreamHeader(header, data, data + size);
        if (result == kStreamHeaderInvalid)
            m_NotAWebStream = true;
        if (result == kStreamHeaderParsed)
        {
            stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(m_Cached ? GetUrl() : nullptr, m_Cached ? m_CacheHash : Hash128(),
                                                                     m_Cached ? m_CRC : 0);
            // Priority and reference are set before the release store below, so a thread that
            // finds the pointer through the acquire load sees a stream that is fully set up.
            stream->SetThreadPriority(m_ThreadPriority.load(std::memory_order_relaxed));
            stream->Retain();
            m_VezodWebStream.store(stream, std::memory_order_release);
        }
    }
    // complete passes even without new bytes, since the stream must still learn that the download
    // ended.
    if (stream != nullptr && (size > m_StreamFedBytes || complete))
    {
        // The fed count starts at 0, so the first call includes the header. If that was 100 bytes
        // and 250 are there next time, 150 are passed from offset 100.
        stream->FeedDownloadData(data + m_StreamFedBytes, uint32_t(size - m_StreamFedBytes), complete);
        m_StreamFedBytes = size;
    }
    UnlockPartialData();
}
