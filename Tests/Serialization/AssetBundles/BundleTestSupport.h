// Fixtures of the bundle loading tests: bundles whose serialized files are written
// through the engine's own writers, packed as a "VezodRaw" file, as web streams and as
// download-cache entries; and a fixture that closes every bundle a test left open.
// Managed types here are engine classes (NativeClassTypeServices): this binary has no
// scripting host; the host's own types are tested in Tests/Player/Bundles.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/WebStreams/WebStreamTestSupport.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"
#include "Tools/DataFolderBuilder/NativeClassTypes.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

class AssetBundle;

typedef std::vector<std::pair<std::string, Bytes> > BundleFiles;

class BundleFixture : public AsyncLoadingFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The bundle "heroes" in one file "CAB-heroes" and a side file "CAB-heroes.resS":
    //   local 1  the AssetBundle (name "CAB-heroes", bundle name "heroes", dependencies as given)
    //   local 2  PMTestAsset 7 referring to local 3  "assets/hero.asset"
    //   local 3  TestTexture "hero-skin"            "assets/hero.asset" (a sub-asset)
    //   local 4  PMTestAsset 9                      "assets/villain.asset"
    //   local 10 TestScript "HeroScript"            in the runs of the hero asset and of the main asset
    // The main asset is local 2 with the run {10, 2, 3}.
    BundleFiles MakeHeroesBundle(const std::string& cab = "CAB-heroes", const std::vector<std::string>& dependencies = {},
                                 const SerializedFileWriterOptions& options = SerializedFileWriterOptions());
    // A streamed-scene bundle: "BuildPlayer-<scene>.sharedAssets" (preload data at local 1,
    // the AssetBundle at 2 listing the scene "Assets/<scene>.vezod") and the scene file
    // "BuildPlayer-<scene>" (one PMTestAsset).
    BundleFiles MakeSceneBundle(const std::string& scene, const std::string& bundleName);

    // The bundle as an uncompressed bundle file; its path.
    std::string WriteBundleFile(const std::string& fileName, const BundleFiles& files);
    // A download-cache entry of the files for the URL (recording that URL), in the
    // current cache; its folder.
    std::string WriteCacheEntry(const std::string& url, const BundleFiles& files, const std::string& recordedURL = std::string());

    // The instance ID a local identifier of a bundle file has.
    static int BundleID(const std::string& cab, int64_t local, const std::string& file = std::string());

    NativeClassTypeServices m_Scripting;
};

// Starts a download cache in a scratch cache folder for the fixture's life.
class ScopedTestCache
{
public:
    ScopedTestCache();
    ~ScopedTestCache();

private:
    ScratchFolder m_Folder;
    ScopedEnvironmentVariable m_Home;
};
