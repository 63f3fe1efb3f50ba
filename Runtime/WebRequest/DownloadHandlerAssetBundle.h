// A download handler that turns a streamed web file into an asset bundle while it
// downloads: the bytes are buffered only until the stream header is known.
#pragma once

#include <atomic>
#include <string>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/WebRequest/DownloadHandler.h"

class AssetBundle;
class VezodWebStream;

class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    // Not cached: a zero hash. Cached: the download cache is tried first.
    DownloadHandlerAssetBundle(const std::string& url, uint32_t crc);
    DownloadHandlerAssetBundle(const std::string& url, const Hash128& hash, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    int Prepare() override;
    size_t OnReceiveData(const uint8_t* data, size_t length) override;
    void OnCompleteContent() override;
    void OnAbort() override;
    size_t GetMemorySize() const override;
    size_t GetLength() const override;
    float GetProgress() const override;
    // Main thread; the bundle is made once and kept.
    AssetBundle* GetAssetBundle();
    VezodWebStream* GetWebStream() const { return m_Stream.load(); }

private:
    void ReleaseStream();

    std::string m_Data;
    std::atomic<VezodWebStream*> m_Stream{nullptr};
    Hash128 m_Hash;
    uint32_t m_CRC;
    std::string m_URL;
    bool m_Cached;
    int m_AssetBundle = 0;
};
