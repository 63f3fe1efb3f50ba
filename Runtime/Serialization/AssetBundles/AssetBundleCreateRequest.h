// Opening a bundle from bytes in memory in the background: the bytes go into a web
// stream at once (a raw stream is unpacked right there, a compressed one on the
// stream's thread); the loading thread waits for the stream, and the main thread opens
// and registers the bundle when the request integrates. Bytes that are not a complete
// stream header give a request that is done at once, with no bundle.
#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Serialization/PreloadManager.h"

class AssetBundle;
class VezodWebStream;

class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    // Queued with the preload manager unless the header did not parse. The creator
    // holds one reference.
    AssetBundleCreateRequest(const void* bytes, size_t size);
    ~AssetBundleCreateRequest() override;

    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;

    // The bundle once integrated (loaded when it is not in memory); null before, and
    // when the bytes held no bundle.
    AssetBundle* GetAssetBundle();
    int GetAssetBundleInstanceID() const { return m_AssetBundle.load(); }
    // Cleared by the script API before the request integrates.
    void SetEnableCompatibilityChecks(bool enable) { m_EnableCompatibilityChecks = enable; }

private:
    VezodWebStream* m_WebStream;
    std::atomic<int> m_AssetBundle;
    bool m_EnableCompatibilityChecks;
};
