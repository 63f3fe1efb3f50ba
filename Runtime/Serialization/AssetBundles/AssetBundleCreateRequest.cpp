/*
 * Takes a block of bytes to an open bundle in three steps: the constructor checks the header and
 * feeds a new web stream, Perform waits for unpacking, and IntegrateMainThread opens the bundle
 * and publishes its instance ID. GetAssetBundle resolves that ID anew on each call, and 0 stands
 * for no bundle.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleCreateRequest.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"

AssetBundleCreateRequest::AssetBundleCreateRequest(const void* bytes, size_t size)
    : m_WebStream(nullptr), m_AssetBundle(0), m_EnableCompatibilityChecks(true)
{
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    VezodWebStreamHeader header;
    // FeedDownloadData gets a 32-bit count, so larger sizes are refused before the cast below
    // could cut them: 4294967297 bytes would arrive as 1.
    if (begin == nullptr || size == 0 || size > UINT32_MAX || ParseStreamHeader(header, begin, begin + size) != kStreamHeaderParsed)
    {
        ErrorString("The AssetBundle is incomplete and error happens when parsing the AssetBundle header.");
        SetProgress(1.0f);
        SetStatus(kStatusDone);
        return;
    }
    m_WebStream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
    m_WebStream->Retain();
    PreloadManager& preloadManager = GetPreloadManager();
    m_WebStream->SetThreadPriority(preloadManager.GetThreadPriority());
    m_WebStream->FeedDownloadData(begin, uint32_t(size), true);
    // Queued last, because the loading thread may then call Perform at any moment, and Perform
    // uses m_WebStream without a null test.
    preloadManager.AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    // No stream means the header was refused, and such a request counts as finished.
    if (m_WebStream == nullptr)
        return 1.0f;
    m_WebStream->UpdateProgress();
    float progress = m_WebStream->GetProgressUntilLoadable();
    SetProgress(progress);
    return progress;
}

void AssetBundleCreateRequest::Perform()
{
    m_WebStream->WaitForThreadDecompression();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = ExtractAssetBundle(m_WebStream, "<unknown>", m_EnableCompatibilityChecks);
    m_AssetBundle.store(bundle != nullptr ? bundle->GetInstanceID() : 0, std::memory_order_seq_cst);
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle()
{
    return GetAssetBundleFromInstanceID(m_AssetBundle.load());
}
