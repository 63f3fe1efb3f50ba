/*
 * Runs a bundle request as a small state machine whose state is which of m_CacheLoad and
 * m_Download is set. IsDownloadingDone looks at the download first and the cache load second, and
 * moves from one to the other by releasing the finished one and starting the next.
 * m_LoadingAfterDownload records that the cache has already been filled once, which keeps a second
 * miss from starting another caching download. m_Done marks an end by failure or cancelling; on
 * success the object that holds the result stays set for GetAssetBundle.
 */
#include "Runtime/Serialization/AssetBundles/WWWCached.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/AssetBundles/AsyncCachedVezodWebStream.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
const double kPollInterval = 0.05;
const char* const kDataRefused = "WWWCached data can only be accessed using the assetBundle property!";
}

WWWCached::WWWCached(const char* url, const Hash128& hash, uint32_t crc)
    : WWW(false, hash, crc), m_URL(url ? url : ""), m_LoadingAfterDownload(false), m_Done(false), m_Download(nullptr), m_CacheLoad(nullptr),
      m_BundleTaken(false)
{
    if (GetCachingManager().GetEnabled())
        m_CacheLoad = GetCachingManager().LoadCached(m_URL, m_CacheHash, m_CRC);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

void WWWCached::ReleaseDownload()
{
    // Clearing the pointer matters as much as the release: IsDownloadingDone picks its branch by
    // it, and a second call then does nothing.
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
    {
        m_CacheLoad->Release();
        m_CacheLoad = nullptr;
    }
}

void WWWCached::StartDownload(bool cacheIt)
{
    ReleaseDownload();
    printf_console("starting www download: %s\n", m_URL.c_str());
    m_Download = WWW::Create(m_URL.c_str(), nullptr, 0, HeaderMap(), true, cacheIt, m_CacheHash, m_CRC);
    if (m_Download == nullptr)
    {
        // Without a web-request subsystem nothing would ever finish.
        SetError(Format("Could not start the download of '%s'.", m_URL.c_str()));
        m_Done = true;
        return;
    }
    // SetThreadPriority reaches only a download that exists at that moment, so a later one has to
    // pick up the stored priority here.
    m_Download->SetThreadPriority(GetThreadPriority());
}

// True means the request is over. A failing step sets m_Done but still answers false, so the end
// shows at the next call; callers have to keep polling.
bool WWWCached::IsDownloadingDone()
{
    if (m_Done)
        return true;
    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        std::string error = m_Download->GetError();
        if (m_Download->IsCached())
        {
            if (error.empty())
            {
                // Set before the second cache load so that, if this one misses too, the branch
                // below downloads without caching instead of going round again.
                m_LoadingAfterDownload = true;
                printf_console("loading from cache: %s\n", m_URL.c_str());
                ReleaseCacheLoad();
                m_CacheLoad = GetCachingManager().LoadCached(m_URL, m_CacheHash, m_CRC);
                if (m_CacheLoad == nullptr)
                    StartDownload(false);
                else
                    ReleaseDownload();
                return false;
            }
            // Writing the cache failed: the same download again, kept in memory.
            VezodWebStream* stream = m_Download->GetVezodWebStream();
            if (stream != nullptr && stream->HasError())
            {
                StartDownload(false);
                return false;
            }
            // Copied into this object because the download is released next, and GetError could no
            // longer ask it.
            SetError(error);
            m_Done = true;
            ReleaseDownload();
            return false;
        }
        // An uncached download that succeeded is kept, since GetAssetBundle extracts the bundle
        // from it.
        if (error.empty())
            return true;
        SetError(error);
        m_Done = true;
        ReleaseDownload();
        return false;
    }
    if (m_CacheLoad != nullptr)
    {
        if (!m_CacheLoad->IsDone())
            return false;
        if (int instanceID = m_CacheLoad->GetAssetBundleInstanceID())
        {
            AssetBundle* bundle = GetAssetBundleFromInstanceID(instanceID);
            if (bundle == nullptr)
                return true;
            // A failed test writes its reason into m_Error, which GetError then returns first.
            if (TestAssetBundleCompatibility(*bundle, m_URL, m_Error))
                return true;
            m_Done = true;
            return false;
        }
        if (m_CacheLoad->HasNameConflict())
        {
            SetError(m_CacheLoad->GetError());
            m_Done = true;
        }
        else if (m_LoadingAfterDownload)
            StartDownload(false);
        else
            StartDownload(GetCachingManager().GetIsReady());
        // Released only after its error and conflict flag have been read. The next poll finds
        // m_Download, or m_Done if the download could not start.
        ReleaseCacheLoad();
        return false;
    }
    return false;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Download != nullptr && !m_Download->IsCached())
        return ExtractAssetBundle(*m_Download);
    if (m_CacheLoad != nullptr)
    {
        // From here on the caller has the bundle, so Cancel no longer unloads it.
        m_BundleTaken = true;
        return GetAssetBundleFromInstanceID(m_CacheLoad->GetAssetBundleInstanceID());
    }
    return nullptr;
}

float WWWCached::GetProgress()
{
    // m_LoadingAfterDownload is never reset, so progress stays at 1 even when a second miss starts
    // a plain download. During the first cache load it is 0.
    if (m_LoadingAfterDownload || (m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetAssetBundleInstanceID() != 0))
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

double WWWCached::GetETA()
{
    if (m_LoadingAfterDownload || (m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetAssetBundleInstanceID() != 0))
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_BundleTaken)
    {
        // The cache load is waited for rather than dropped, so that a bundle it still produces can
        // be unloaded below. UpdatePreloading has to be called meanwhile to drive the queue from
        // this thread.
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            if (!m_CacheLoad->IsDone())
                Thread::Sleep(kPollInterval);
        }
        if (AssetBundle* bundle = GetAssetBundleFromInstanceID(m_CacheLoad->GetAssetBundleInstanceID()))
            UnloadAssetBundle(*bundle, true);
    }
    m_Done = true;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        // One pass may finish only one phase, for example the caching download; IsDone then starts
        // the cache load and the loop goes on with that.
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            GetPreloadManager().UpdatePreloading();
        if (!IsDone())
            Thread::Sleep(kPollInterval);
    }
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    std::string error = GetError();
    if (!error.empty())
    {
        ErrorString(Format("You are trying to load data from a www stream which had the following error when downloading.\n%s", error.c_str()).c_str());
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloadedOrMayBlock() : true;
}

std::string WWWCached::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    return m_Download != nullptr ? m_Download->GetError() : std::string();
}

void WWWCached::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

// After a cache hit there is no download at all, so there are no bytes in memory that this could
// answer with.
const uint8_t* WWWCached::GetData()
{
    ErrorString(kDataRefused);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    ErrorString(kDataRefused);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kDataRefused);
    return 0;
}

size_t WWWCached::GetPartialSize() const
{
    ErrorString(kDataRefused);
    return 0;
}
