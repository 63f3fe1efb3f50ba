/*
 * The handler feeds a downloaded body into a web stream and makes an asset bundle from it on
 * demand. Prepare may satisfy the request from the download cache, and then no transfer happens.
 * Otherwise OnReceiveData collects bytes in m_Data until the header parses, creates the stream,
 * hands over what was collected and passes later blocks straight on. OnCompleteContent marks the
 * end of the data, after which GetAssetBundle waits for the unpacking before it loads. The atomic
 * m_Stream pointer tells the methods which phase they are in: null means that no header has been
 * parsed yet or that the stream was released.
 */
#include "Runtime/WebRequest/DownloadHandlerAssetBundle.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/AssetBundles/AsyncCachedVezodWebStream.h"
#include "Runtime/WebRequest/WWWCurl.h"

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, uint32_t crc)
    : m_CRC(crc), m_URL(url), m_Cached(false)
{
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, const Hash128& hash, uint32_t crc)
    : m_Hash(hash), m_CRC(crc), m_URL(url), m_Cached(true)
{
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    ReleaseStream();
}

void DownloadHandlerAssetBundle::ReleaseStream()
{
    // The exchange gives the pointer to one caller only, so a second call, such as the
    // destructor's after an abort, finds null and does nothing. Decompression is aborted before
    // the reference is given up.
    if (VezodWebStream* stream = m_Stream.exchange(nullptr))
    {
        stream->AbortThreadDecompression();
        stream->Release();
    }
}

int DownloadHandlerAssetBundle::Prepare()
{
    if (!m_Cached || !GetCachingManager().IsCached(m_URL, m_Hash))
        return 0;
    AsyncCachedVezodWebStream loader(m_URL, m_Hash, m_CRC);
    loader.LoadCachedVezodWebStream();
    if (loader.GetAssetBundleInstanceID() != 0)
    {
        m_AssetBundle = loader.GetAssetBundleInstanceID();
        SetDone();
        return 1;
    }
    // A cache entry that cannot be loaded is not fatal: returning 0 lets the request download the
    // bundle as if it were not cached.
    WarningString(("Error loading asset bundle from cache, will attempt to redownload: " + loader.GetError()).c_str());
    return 0;
}

size_t DownloadHandlerAssetBundle::OnReceiveData(const uint8_t* data, size_t length)
{
    VezodWebStream* stream = m_Stream.load();
    // The stream takes 32-bit lengths, so a longer block is refused instead of being cut by the
    // cast.
    if (length > size_t(UINT32_MAX))
        return 0;
    if (stream != nullptr)
        stream->FeedDownloadData(data, uint32_t(length), false);
    else
    {
        // The std::min keeps the subtraction from wrapping when the buffer is already past the
        // limit; the room left is then 0 and any block with bytes in it is refused.
        if (length > WWWCurl::GetBufferLimit() - std::min(m_Data.size(), WWWCurl::GetBufferLimit()))
            return 0;
        m_Data.append(reinterpret_cast<const char*>(data), length);
        VezodWebStreamHeader header;
        // The pointer is taken after the append, which may have moved the buffer. Parsing starts
        // again from the first byte with each block, and a header that is still incomplete is
        // neither invalid nor parsed, so the bytes simply stay buffered.
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(m_Data.data());
        const int parsed = ParseStreamHeader(header, begin, begin + m_Data.size());
        if (parsed == kStreamHeaderInvalid)
        {
            WarningString("Unable to parse Vezod Web Stream, header is invalid or corrupt");
            return 0;
        }
        if (parsed == kStreamHeaderParsed)
        {
            stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemWebRequest, 16)(m_Cached ? m_URL.c_str() : nullptr, m_Hash, m_CRC);
            // This reference belongs to m_Stream and is the one ReleaseStream gives back.
            stream->Retain();
            m_Stream.store(stream);
            if (m_Data.size() > size_t(UINT32_MAX))
                return 0;
            stream->FeedDownloadData(begin, uint32_t(m_Data.size()), false);
            // The buffer can go only after the feed, because begin points into it. From here on
            // m_Data stays empty.
            std::string().swap(m_Data);
        }
    }
    AddReceived(length);
    if (stream != nullptr && stream->HasError())
    {
        WarningString(("Error while downloading Asset Bundle: " + stream->GetError()).c_str());
        return 0;
    }
    return length;
}

void DownloadHandlerAssetBundle::OnCompleteContent()
{
    VezodWebStream* stream = m_Stream.load();
    // The empty feed with the last argument true tells the stream that no more data follows.
    // Without a parsed header there is no stream; the handler is still done, and GetAssetBundle
    // returns null.
    if (stream != nullptr && !stream->HasError())
        stream->FeedDownloadData(nullptr, 0, true);
    SetDone();
}

void DownloadHandlerAssetBundle::OnAbort()
{
    ReleaseStream();
    std::string().swap(m_Data);
    if (m_AssetBundle != 0)
    {
        // The bundle is looked up by its instance ID, so one that has been destroyed in the
        // meantime is not touched through an old pointer.
        if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(m_AssetBundle)))
            GetAssetBundleManager().UnloadAssetBundle(*bundle);
        m_AssetBundle = 0;
    }
}

AssetBundle* DownloadHandlerAssetBundle::GetAssetBundle()
{
    if (m_AssetBundle != 0)
        return GetAssetBundleFromInstanceID(m_AssetBundle);
    VezodWebStream* stream = m_Stream.load();
    if (stream == nullptr)
        return nullptr;
    // The request is done once the last bytes are fed, but the stream's own
    // thread may still be unpacking them: without the wait a script reading
    // the bundle right after isDone got none (or one of half-written files).
    if (IsDone())
        stream->WaitForThreadDecompression();
    // A cached download wrote its files into the download cache, out of the
    // stream's temporary folder: the bundle is loaded from that entry, as a
    // later request's cache hit would load it.
    if (m_Cached && IsDone() && !stream->HasError() && GetCachingManager().IsCached(m_URL, m_Hash))
    {
        AsyncCachedVezodWebStream loader(m_URL, m_Hash, m_CRC);
        loader.LoadCachedVezodWebStream();
        if (loader.GetAssetBundleInstanceID() == 0)
        {
            ErrorString(loader.GetError().c_str());
            return nullptr;
        }
        m_AssetBundle = loader.GetAssetBundleInstanceID();
        return GetAssetBundleFromInstanceID(m_AssetBundle);
    }
    // This path serves downloads without a cache entry, and also calls made before the request is
    // done. A null result is not remembered, so a later call tries again.
    AssetBundle* bundle = ExtractAssetBundle(stream, m_URL, true);
    if (bundle != nullptr)
        m_AssetBundle = bundle->GetInstanceID();
    return bundle;
}

size_t DownloadHandlerAssetBundle::GetMemorySize() const
{
    VezodWebStream* stream = m_Stream.load();
    // Before the stream exists the memory size is the buffer's capacity, while GetLength reports
    // only the bytes it holds.
    return stream != nullptr ? size_t(stream->GetBytesFed()) : m_Data.capacity();
}

size_t DownloadHandlerAssetBundle::GetLength() const
{
    VezodWebStream* stream = m_Stream.load();
    return stream != nullptr ? size_t(stream->GetBytesFed()) : m_Data.size();
}

float DownloadHandlerAssetBundle::GetProgress() const
{
    VezodWebStream* stream = m_Stream.load();
    return stream != nullptr ? stream->GetProgressUntilLoadable() : 0.0f;
}
