// Opening a bundle from a download-cache entry: a preload-manager job that reads the
// entry's information file, checks the files' CRC when one is expected, loads the
// serialized files as streams and reads the bundle object on the loading thread, then
// checks on the main thread that the bundle object is there.
//
// The entry's names come from a file on disk: a name that is absolute or climbs with
// ".." makes the entry unreadable. An entry records the URL it was downloaded from;
// one that records another URL is someone else's entry under the same name and counts
// as a miss, unless the caller's CRC proves its content.
#pragma once

#include <atomic>
#include <string>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Serialization/PreloadManager.h"

class AsyncCachedVezodWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedVezodWebStream(const std::string& url, const Hash128& hash, uint32_t crc);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() const { return true; }

    // Read once IsDone answers true.
    int GetAssetBundleInstanceID() const { return m_AssetBundle.load(); }
    const std::string& GetError() const { return m_Error; }
    bool HasNameConflict() const { return m_NameConflict; }

    // The loading thread's part, also run directly by the download handler.
    void LoadCachedVezodWebStream();

private:
    std::atomic<int> m_AssetBundle;
    std::string m_URL;
    std::string m_Error;
    Hash128 m_Hash;
    uint32_t m_CRC;
    bool m_NameConflict;
};
