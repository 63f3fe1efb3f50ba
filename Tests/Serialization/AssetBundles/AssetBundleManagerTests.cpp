// The bundle registry: bundle prefixes and file tests, registration by name and by
// scene, scene paths, and the expansion and order of preload lists.
#include <gtest/gtest.h>

#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class AssetBundleManagerTest : public BundleFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    // Name, scene entries and scene flag are filled in before RegisterAssetBundle, which files the
    // bundle under them. A scene "Level1" becomes the container path "Assets/Level1.vezod" and is
    // later looked up as "Level1". Without scenes the bundle is registered by name alone.
    AssetBundle* MakeRegistered(const std::string& name, const std::vector<std::string>& scenes = {})
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(ProduceTestObject(kAssetBundleClassID, 0));
        bundle->m_AssetBundleName.assign(name.c_str(), kMemString);
        for (const std::string& scene : scenes)
            bundle->m_Container.insert({"Assets/" + scene + ".vezod", AssetBundle::AssetInfo()});
        bundle->m_IsStreamedSceneAssetBundle = !scenes.empty();
        GetAssetBundleManager().RegisterAssetBundle(*bundle);
        return bundle;
    }

    // A bundle that lists assets with their runs (instance IDs), under a name.
    AssetBundle* MakeDependency(const std::string& name, const std::vector<std::string>& dependencies,
                                const std::vector<std::pair<int, std::vector<int> > >& assets)
    {
        // Registered while still empty: dependencies and runs are read when a preload list is
        // collected, so they can be added afterwards.
        AssetBundle* bundle = MakeRegistered(name);
        for (const std::string& dependency : dependencies)
            bundle->m_Dependencies.emplace_back(dependency.c_str());
        for (const auto& asset : assets)
        {
            AssetBundle::AssetInfo info;
            // The index is taken before the run is appended, so it points at the run's first
            // entry. Runs {6, 2} and {1} give index 0 with size 2, then index 2 with size 1 in a
            // table of three.
            info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
            info.preloadSize = int32_t(asset.second.size());
            info.asset = PPtr<Object>(asset.first);
            for (int id : asset.second)
                bundle->m_PreloadTable.push_back(PPtr<Object>(id));
            bundle->m_Container.insert({"asset" + std::to_string(asset.first), info});
        }
        return bundle;
    }

    // "objects.assets": scripts at locals 2 and 5, assets at 1, 3, 4 and 6.
    void WriteObjectsFile()
    {
        ASSERT_TRUE(WriteFile("objects.assets", {1, 2, 3, 4, 5, 6}, [](const std::vector<int>& ids) {
            std::vector<Object*> objects;
            // The index counts from 0, so positions 1 and 4 are the scripts at locals 2 and 5. The
            // order tests rely on this mix of scripts and assets.
            for (size_t i = 0; i < ids.size(); ++i)
                objects.push_back(ProduceTestObject(i == 1 || i == 4 ? kTestScriptClassID : kPMTestAssetClassID, ids[i]));
            return objects;
        }));
    }
    static int Local(int64_t local) { return IDOf("objects.assets", local); }
    static std::vector<int> Locals(const std::vector<int64_t>& locals)
    {
        std::vector<int> ids;
        for (int64_t local : locals)
            ids.push_back(Local(local));
        return ids;
    }
    // The list is both input and output: it goes in holding the requested IDs and comes back
    // holding the sorted result.
    static std::vector<int> Collect(const std::vector<std::string>& dependencies, const std::vector<int>& ids, bool scriptsOnly)
    {
        std::vector<ConstantString> names;
        for (const std::string& name : dependencies)
            names.emplace_back(name.c_str());
        dynamic_array<int> list(kMemTempAlloc);
        list.assign(ids.begin(), ids.end());
        GetAssetBundleManager().CollectPreloadData(names, list, scriptsOnly);
        return std::vector<int>(list.begin(), list.end());
    }
};
}  // namespace

TEST(AssetBundleNamesTest, PrefixesAndFileTests)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        bool bundleName;
    };
    const Case cases[] = {
        {"BuildPlayer-Level1", "BuildPlayer-Level1/", true},
        {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/", true},
        {"CAB-123", "CAB-123/", true},
        {"CustomAssetBundle-9", "CustomAssetBundle-9/", true},
        {"CABinet", "CABinet/", true},
        // The dash is not needed for the prefix, only for the bundle-name test.
        {"BuildPlayerLevel", "BuildPlayerLevel/", false},
        {"data-CAB-1", "", false},
        {"cab-lower", "", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        // The prefix ends before the first dot, so a scene file and its ".sharedAssets" share one.
        // Names that do not start like a bundle get an empty prefix, which leaves "archive:/" as
        // the absolute one.
        EXPECT_EQ(c.prefix, GetAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(std::string("archive:/") + c.prefix, GetAbsoluteAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(c.bundleName, IsAssetBundleFilename(c.name)) << c.name;
    }
    struct FileCase
    {
        const char* path;
        bool serialized;
    };
    // A file without an extension, or with ".assets" or ".sharedAssets" in exactly this case,
    // counts as serialized; resource data such as ".resS" does not.
    const FileCase files[] = {
        {"archive:/CAB-1/CAB-1", true},
        {"archive:/CAB-1/level.assets", true},
        {"archive:/BuildPlayer-L/BuildPlayer-L.sharedAssets", true},
        {"archive:/CAB-1/CAB-1.resS", false},
        {"archive:/CAB-1/x.Assets", false},
        {"archive:/CAB-1/x.sharedassets", false},
    };
    for (const FileCase& f : files)
        EXPECT_EQ(f.serialized, IsSerializedFileAssetFilePath(f.path)) << f.path;
}

TEST_F(AssetBundleManagerTest, RegistrationByName)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = MakeRegistered("characters");
    AssetBundle* other = MakeRegistered("alpha");
    EXPECT_EQ(first, manager.FindAssetBundleByName("characters"));
    EXPECT_EQ(other, manager.FindAssetBundleByName("alpha"));
    EXPECT_EQ(nullptr, manager.FindAssetBundleByName("Characters"));
    // A later bundle of the same name takes the entry; unloading either removes it.
    AssetBundle* second = MakeRegistered("characters");
    EXPECT_EQ(second, manager.FindAssetBundleByName("characters"));
    // The entry belongs to the second bundle by now, yet unloading the first clears it because
    // removal goes by name. The second bundle is still loaded but can no longer be found by name.
    manager.UnloadAssetBundle(*first);
    EXPECT_EQ(nullptr, manager.FindAssetBundleByName("characters"));
    // A bundle object destroyed without being unloaded leaves the tables too.
    DestroySingleObject(other);
    EXPECT_EQ(nullptr, manager.FindAssetBundleByName("alpha"));
}

TEST_F(AssetBundleManagerTest, ScenesKeepTheirFirstBundle)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = MakeRegistered("first", {"Level1"});
    LogCapture log;
    // The clash costs the second bundle "Level1" alone: it is still registered, and "Level2" leads
    // to it.
    AssetBundle* second = MakeRegistered("second", {"Level1", "Level2"});
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
    EXPECT_EQ("Level 'Level1' is already registered with another AssetBundle", log.Entries()[0].message);
    EXPECT_EQ(first, manager.FindAssetBundleByScene("Level1"));
    EXPECT_EQ(second, manager.FindAssetBundleByScene("Level2"));
    // Unlike names, scenes are removed by owner. Unloading the second bundle drops "Level2" and
    // leaves "Level1" with the first.
    manager.UnloadAssetBundle(*second);
    EXPECT_EQ(first, manager.FindAssetBundleByScene("Level1"));
    EXPECT_EQ(nullptr, manager.FindAssetBundleByScene("Level2"));
    manager.UnloadAssetBundle(*first);
    EXPECT_EQ(nullptr, manager.FindAssetBundleByScene("Level1"));
    EXPECT_EQ("", manager.GetAssetBundleScenePath("Level1"));
}

TEST_F(AssetBundleManagerTest, TheScenePathOfABundleFile)
{
    std::string path = WriteBundleFile("level1.vezod3d", MakeSceneBundle("Level1", "levels"));
    AssetBundle* bundle = ExtractAssetBundle(path);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1", GetAssetBundleManager().GetAssetBundleScenePath("Level1"));
    EXPECT_EQ("", GetAssetBundleManager().GetAssetBundleScenePath("level1"));
    EXPECT_EQ("", GetAssetBundleManager().GetAssetBundleScenePath("Level2"));

    // A scene loaded by name resolves to the bundle's scene and its shared assets.
    std::string scenePath, assetPath;
    // Starts at 0 so that the -1 expected below shows the call has written it; a scene from a
    // bundle has no build index.
    int buildIndex = 0;
    ASSERT_TRUE(GetSceneAndAssetPath("Level1", -1, scenePath, assetPath, buildIndex));
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1", scenePath);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets", assetPath);
    EXPECT_EQ(-1, buildIndex);
    // Capturing starts after the successful lookup, so the one error counted comes from the
    // unknown scene.
    LogCapture log;
    EXPECT_FALSE(GetSceneAndAssetPath("Level2", -1, scenePath, assetPath, buildIndex));
    EXPECT_EQ(1u, log.Errors().size());
}

// With no dependencies the list is just filtered and sorted. For {4, 5, 2, 5} with scripts only,
// the asset 4 is dropped and both 5s stay, giving {2, 5, 5}. For {6, 2, 3} with everything, the
// script 2 leads and the assets 3 and 6 follow.
TEST_F(AssetBundleManagerTest, PreloadListsWithoutDependencies)
{
    WriteObjectsFile();
    // Scripts only: their order by file and identifier, duplicates kept.
    EXPECT_EQ(Locals({2, 5, 5}), Collect({}, Locals({4, 5, 2, 5}), true));
    // Everything: scripts first, then by identifier.
    EXPECT_EQ(Locals({2, 3, 6}), Collect({}, Locals({6, 2, 3}), false));
    EXPECT_TRUE(Collect({}, {}, false).empty());
    // An ID the persistent manager does not know sorts before every file's objects.
    EXPECT_EQ((std::vector<int>{Local(5), 424242, Local(1)}), Collect({}, {Local(1), 424242, Local(5)}, false));
}

TEST_F(AssetBundleManagerTest, PreloadListsThroughDependenciesAnswerEveryObjectOnce)
{
    WriteObjectsFile();
    // "b" holds local 1 with the run {3, 5} and depends on "c", which holds local 3
    // with the run {6, 2} and local 6 with the run {1}: a cycle that ends.
    MakeDependency("b", {"c"}, {{Local(1), Locals({3, 5})}});
    // Registered after "b", which already names it: dependencies are looked up by name at
    // collection time, so the order of registration does not matter.
    MakeDependency("c", {}, {{Local(3), Locals({6, 2})}, {Local(6), Locals({1})}});
    // Local 1 brings 3 and 5 through "b", 3 brings 6 and 2 through "c", and 6 leads back to 1,
    // which is already listed. Sorted, the scripts 2 and 5 come before 1, 3 and 6. The doubled
    // input appears once, and the unregistered name "missing" is passed over.
    EXPECT_EQ(Locals({2, 5, 1, 3, 6}), Collect({"missing", "b"}, Locals({1, 1}), false));
    // Script 2 is reached through asset 3 in "c", although just "b" is named. So dependencies of
    // dependencies are followed, and assets are walked for their runs before the non-scripts are
    // dropped.
    EXPECT_EQ(Locals({2, 5}), Collect({"b"}, Locals({1}), true));
    // A dependency that does not hold the object adds nothing.
    EXPECT_EQ(Locals({4}), Collect({"b", "c"}, Locals({4}), false));
}

TEST_F(AssetBundleManagerTest, SceneLoadsReachTheRegistryThroughTheLoadingServices)
{
    WriteObjectsFile();
    MakeDependency("b", {}, {{Local(1), Locals({4, 5})}});
    // Scene loading calls the registry through this interface, so the collector has to be in place
    // without the test installing one.
    IAssetBundlePreloadCollector* collector = GetAssetBundlePreloadCollector();
    ASSERT_NE(nullptr, collector);
    dynamic_array<int> list(kMemTempAlloc);
    // Local 1 brings its run {4, 5} from "b"; the script 5 moves to the front and the assets 1 and
    // 4 follow by identifier.
    list.push_back(Local(1));
    collector->CollectPreloadData({"b"}, list, false);
    EXPECT_EQ(Locals({5, 1, 4}), std::vector<int>(list.begin(), list.end()));
}
