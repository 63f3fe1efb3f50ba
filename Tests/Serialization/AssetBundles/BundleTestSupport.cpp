/*
 * Builds small asset bundles for the loading tests and cleans up what those tests leave loaded.
 * The Make functions write serialized files under their future archive paths into scratch files
 * and return them as named byte blocks, which WriteBundleFile packs into one file and
 * WriteCacheEntry lays out as a cache folder. Writing a cache entry needs a current cache, which
 * ScopedTestCache sets up for its lifetime. SetUp and TearDown install and remove the scripting
 * services and close bundles that are still open.
 */
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"

namespace
{
// An empty file name means the file named like its archive, so "CAB-heroes" alone gives
// "archive:/CAB-heroes/CAB-heroes". Writing and ID lookup both go through here, which keeps their
// paths identical.
std::string BundlePathOf(const std::string& cab, const std::string& file)
{
    return "archive:/" + cab + "/" + (file.empty() ? cab : file);
}

Bytes ReadAndRemove(const std::string& path)
{
    Bytes bytes = ReadBytes(path);
    remove(path.c_str());
    return bytes;
}
}  // namespace

// ---------------------------------------------------------------------------------

void BundleFixture::SetUp()
{
    AsyncLoadingFixture::SetUp();
    GetFileSystem().MountMemoryFileSystem();
    // The services are held by pointer to a fixture member, so TearDown has to clear them before
    // the fixture goes away.
    SetAssetBundleScriptingServices(&m_Scripting);
}

void BundleFixture::TearDown()
{
    SetAssetBundleScriptingServices(nullptr);
    {
        // Whatever a test left open is closed the way the player closes bundles.
        LogCapture quiet;
        // Objects read on a loading thread are integrated first, so that the search for bundles
        // below can also find those whose load was never finished.
        GetPersistentManager().IntegrateAllThreadedObjects();
        dynamic_array<Object*> bundles(kMemTempAlloc);
        Object::FindObjectsOfType(kAssetBundleClassID, bundles);
        for (Object* bundle : bundles)
        {
            if (Object::IDToPointer(bundle->GetInstanceID()) == bundle)
                UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
        }
    }
    AsyncLoadingFixture::TearDown();
}

int BundleFixture::BundleID(const std::string& cab, int64_t local, const std::string& file)
{
    // The path has to match the one the bundle was written under, or the ID would belong to a
    // different file.
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(BundlePathOf(cab, file), local);
}

BundleFiles BundleFixture::MakeHeroesBundle(const std::string& cab, const std::vector<std::string>& dependencies,
                                            const SerializedFileWriterOptions& options)
{
    const std::string scratch = Path(cab + ".written");
    // The file is written to scratch but takes its identity from the archive path, so references
    // resolve once the bundle is mounted there. The ids follow the order of this list: ids[0] is
    // local 1 and ids[4] is local 10.
    bool written = WriteFileWithFileReferences(
        BundlePathOf(cab, ""), scratch, {1, 2, 3, 4, 10},
        [&](const std::vector<int>& ids) {
            PMTestAsset* hero = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[1]));
            hero->m_Value = 7;
            hero->m_Reference = PPtr<Object>(ids[2]);
            TestTexture* skin = static_cast<TestTexture*>(ProduceTestObject(kTestTextureClassID, ids[2]));
            skin->SetName("hero-skin");
            skin->m_Value = 3;
            PMTestAsset* villain = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[3]));
            villain->m_Value = 9;
            TestScript* script = static_cast<TestScript*>(ProduceTestObject(kTestScriptClassID, ids[4]));
            script->SetName("HeroScript");
            AssetBundle* bundle = static_cast<AssetBundle*>(ProduceTestObject(kAssetBundleClassID, ids[0]));
            BundleContents contents;
            contents.name = cab;
            // Drops the four characters of "CAB-", so "CAB-villains" becomes "villains". A name
            // shorter than four characters makes substr throw.
            contents.bundleName = cab == "CAB-heroes" ? "heroes" : cab.substr(4);
            contents.dependencies = dependencies;
            // Each entry lists the objects to preload for it in order: the script comes before the
            // hero, and the skin the hero refers to comes last.
            contents.entries = {{"assets/hero.asset", ids[1], {ids[4], ids[1], ids[2]}},
                                {"assets/hero.asset", ids[2], {ids[2]}},
                                {"assets/villain.asset", ids[3], {ids[3]}}};
            contents.mainAsset = {"", ids[1], {ids[4], ids[1], ids[2]}};
            FillAssetBundle(*bundle, contents);
            return std::vector<Object*>{bundle, hero, skin, villain, script};
        },
        {}, options);
    EXPECT_TRUE(written);
    // The side file is 3000 bytes of pattern data and not a serialized file.
    return {{cab, ReadAndRemove(scratch)}, {cab + ".resS", PatternBytes(3000, 77)}};
}

BundleFiles BundleFixture::MakeSceneBundle(const std::string& scene, const std::string& bundleName)
{
    const std::string cab = "BuildPlayer-" + scene;
    const std::string shared = cab + ".sharedAssets";
    const std::string sharedScratch = Path(shared + ".written");
    // The shared file and the scene file sit in the same archive, named after the scene, so both
    // paths start with cab.
    bool written = WriteFileWithFileReferences(BundlePathOf(cab, shared), sharedScratch, {1, 2}, [&](const std::vector<int>& ids) {
        Object* preload = ProduceTestObject(kPreloadDataClassID, ids[0]);
        AssetBundle* bundle = static_cast<AssetBundle*>(ProduceTestObject(kAssetBundleClassID, ids[1]));
        BundleContents contents;
        contents.name = cab;
        contents.bundleName = bundleName;
        // The entry has asset 0 and no preload objects, since a scene is reached by its path and
        // not by an object in this file.
        contents.entries = {{"Assets/" + scene + ".vezod", 0, {}}};
        contents.streamedScene = true;
        FillAssetBundle(*bundle, contents);
        return std::vector<Object*>{preload, bundle};
    });
    const std::string sceneScratch = Path(cab + ".written");
    // The scene file is written only if the shared file was, so one failure is reported once by
    // the check below.
    written = written && WriteFileWithFileReferences(BundlePathOf(cab, cab), sceneScratch, {1}, [&](const std::vector<int>& ids) {
        PMTestAsset* asset = static_cast<PMTestAsset*>(ProduceTestObject(kPMTestAssetClassID, ids[0]));
        asset->m_Value = 11;
        return std::vector<Object*>{asset};
    });
    EXPECT_TRUE(written);
    return {{shared, ReadAndRemove(sharedScratch)}, {cab, ReadAndRemove(sceneScratch)}};
}

std::string BundleFixture::WriteBundleFile(const std::string& fileName, const BundleFiles& files)
{
    std::string path = Path(fileName);
    EXPECT_TRUE(WriteBytes(path, RawTestStream(files)));
    return path;
}

std::string BundleFixture::WriteCacheEntry(const std::string& url, const BundleFiles& files, const std::string& recordedURL)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    // The folder is derived from the URL with an empty hash, so a test must look the entry up with
    // the same pair to hit it.
    std::string folder = cache->GetFolder(cache->URLToPath(url, Hash128()), true);
    EXPECT_FALSE(folder.empty());
    std::vector<std::string> names;
    uint64_t size = 0;
    for (const auto& file : files)
    {
        EXPECT_TRUE(WriteBytes(AppendPathName(folder, file.first), file.second));
        names.push_back(file.first);
        size += file.second.size();
    }
    // The info file counts towards the entry's size as well: files of 100 and 3000 bytes add 3100
    // plus what this call returns. A separate recordedURL lets the folder belong to one URL while
    // the record names another.
    size += CachingManager::WriteInfoFile(folder, names, CachingManager::GenerateTimeStamp(), recordedURL.empty() ? url : recordedURL);
    // Registered last, when all files are on disk and the total size is known.
    cache->AddToCache(folder, size);
    return folder;
}

// ---------------------------------------------------------------------------------

ScopedTestCache::ScopedTestCache() : m_Home("XDG_CACHE_HOME", m_Folder.Path().c_str())
{
    // By now the environment variable already points at the scratch folder, so the cache is
    // created there. The limit of 1 << 30 is 1073741824 bytes.
    GetCachingManager().SetCurrentCache("BundleTests", uint64_t(1) << 30, false);
    // Waits until the index is ready, so tests start from a settled cache and not from one still
    // being scanned.
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    GetCachingManager().SetEnabled(true);
}

// The body runs before the members are destroyed, so the cache is switched away while the scratch
// folder and the variable still exist.
ScopedTestCache::~ScopedTestCache()
{
    // A cache without a name touches no folder once this one is gone.
    GetCachingManager().SetCurrentCache("", 0, false);
    GetCachingManager().SetEnabled(false);
}
