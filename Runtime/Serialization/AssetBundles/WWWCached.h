// A download of an asset bundle by URL and version that goes through the download
// cache: the cache first; on a miss a download with caching on, then the cache again;
// on a second miss a plain download. A download whose cache writing fails is repeated
// without caching. Every transition happens in IsDownloadingDone, which the owner polls
// on the main thread (directly, or through IsDone, BlockUntilDone or GetAssetBundle).
#pragma once

#include <string>

#include "Runtime/Files/WebStreams/WWW.h"

class AssetBundle;
class AsyncCachedVezodWebStream;

class WWWCached : public WWW
{
public:
    // With the cache enabled the cache load starts at once; otherwise a plain download.
    WWWCached(const char* url, const Hash128& hash, uint32_t crc);

    // Blocks until done; the bundle of the download or of the cache load, or null.
    AssetBundle* GetAssetBundle();

    // The data is reached only through the bundle: these log and answer nothing.
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetSize() override;
    size_t GetPartialSize() const override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    std::string GetError() override;
    const char* GetUrl() const override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return kTypeCached; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() override;

    // What the request is doing now, for tests and diagnostics.
    WWW* GetDownload() const { return m_Download; }
    AsyncCachedVezodWebStream* GetCacheLoad() const { return m_CacheLoad; }

protected:
    ~WWWCached() override;

private:
    void StartDownload(bool cacheIt);
    void ReleaseDownload();
    void ReleaseCacheLoad();

    std::string m_URL;
    bool m_LoadingAfterDownload;
    bool m_Done;
    WWW* m_Download;
    AsyncCachedVezodWebStream* m_CacheLoad;
    bool m_BundleTaken;
};
