// Loading the assets of an open bundle: by name and managed type, with sub-assets, the
// main asset, and in the background; what is loaded before an asset is handed out.
#include <gtest/gtest.h>

#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"

namespace
{
class AssetBundleLoadingTest : public BundleFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    void SetUp() override
    {
        BundleFixture::SetUp();
        Bytes bytes = RawTestStream(MakeHeroesBundle());
        m_Bundle = ExtractAssetBundle(bytes.data(), bytes.size(), true);
        ASSERT_NE(nullptr, m_Bundle);
        m_Hero = BundleID("CAB-heroes", 2);
        m_Skin = BundleID("CAB-heroes", 3);
        m_Villain = BundleID("CAB-heroes", 4);
        m_Script = BundleID("CAB-heroes", 10);
    }

    static bool Loaded(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
    static std::vector<int> IDs(const std::vector<Object*>& objects)
    {
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        return ids;
    }

    AssetBundle* m_Bundle = nullptr;
    int m_Hero = 0, m_Skin = 0, m_Villain = 0, m_Script = 0;
};
}  // namespace

TEST_F(AssetBundleLoadingTest, AnAssetByNameAndTypeComesWithItsRun)
{
    Object* hero = LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/hero.asset", NativeClassTypeServices::TypeOf(kPMTestAssetClassID));
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(m_Hero, hero->GetInstanceID());
    EXPECT_EQ(7, static_cast<PMTestAsset*>(hero)->m_Value);
    EXPECT_TRUE(Loaded(m_Script));
    EXPECT_TRUE(Loaded(m_Skin));
    EXPECT_FALSE(Loaded(m_Villain));
    // Looked up like every name: the bare file name finds it too.
    EXPECT_EQ(hero, LoadNamedObjectFromAssetBundle(*m_Bundle, "Hero", NativeClassTypeServices::TypeOf(kObjectClassID)));
}

TEST_F(AssetBundleLoadingTest, ATypeNoEntryHasLoadsOnlyTheScripts)
{
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/hero.asset", NativeClassTypeServices::TypeOf(kTestGateAssetClassID)));
    EXPECT_TRUE(Loaded(m_Script)) << "the scripts of every entry of the name were loaded";
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/none.asset", NativeClassTypeServices::TypeOf(kObjectClassID)));
    // An object without a managed wrapper never matches.
    m_Scripting.SetWithoutWrapper(kPMTestAssetClassID);
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/villain.asset", NativeClassTypeServices::TypeOf(kObjectClassID)));
}

TEST_F(AssetBundleLoadingTest, SubAssetsInStoredOrder)
{
    struct Case
    {
        const char* name;
        int classID;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"assets/hero.asset", kObjectClassID, {m_Hero, m_Skin}},
        {"assets/hero.asset", kPMTestAssetClassID, {m_Hero}},
        {"assets/hero.asset", kTestTextureClassID, {m_Skin}},
        {"", kObjectClassID, {m_Hero, m_Skin, m_Villain}},
        {"", kPMTestAssetClassID, {m_Hero, m_Villain}},
        {"assets/none.asset", kObjectClassID, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<Object*> objects;
        LoadAssetWithSubAssetFromAssetBundle(*m_Bundle, c.name, NativeClassTypeServices::TypeOf(c.classID), objects);
        EXPECT_EQ(c.expected, IDs(objects)) << c.name << " " << c.classID;
    }
    // The plain load looks the empty name up like any other.
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "", NativeClassTypeServices::TypeOf(kObjectClassID)));
}

TEST_F(AssetBundleLoadingTest, TheMainAsset)
{
    // Already in memory: answered without its run (only its scripts are loaded).
    ASSERT_NE(nullptr, InstanceIDToObject(m_Hero));
    EXPECT_EQ(m_Hero, LoadMainObjectFromAssetBundle(*m_Bundle)->GetInstanceID());
    EXPECT_TRUE(Loaded(m_Script));
    EXPECT_FALSE(Loaded(m_Skin));
    // A main asset with an empty run counts as none, even when its asset is set.
    m_Bundle->m_MainAsset.preloadSize = 0;
    EXPECT_EQ(nullptr, LoadMainObjectFromAssetBundle(*m_Bundle));
    EXPECT_EQ(0, LoadAssetBundleOperation::PreloadSyncAndGetMainObject(*m_Bundle));
}

TEST_F(AssetBundleLoadingTest, TheMainAssetNotYetLoadedComesWithItsRun)
{
    Object* hero = LoadMainObjectFromAssetBundle(*m_Bundle);
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(m_Hero, hero->GetInstanceID());
    EXPECT_TRUE(Loaded(m_Script));
    EXPECT_TRUE(Loaded(m_Skin));
}

TEST_F(AssetBundleLoadingTest, BackgroundLoads)
{
    // What a background load of all assets reads: only the entries not in memory.
    ASSERT_NE(nullptr, InstanceIDToObject(m_Hero));
    dynamic_array<int> list(kMemTempAlloc);
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(*m_Bundle, "", true, list));
    EXPECT_EQ((std::vector<int>{m_Skin, m_Villain}), std::vector<int>(list.begin(), list.end()));
    // One name without loadAll: the first entry only, loaded or not.
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(*m_Bundle, "assets/hero.asset", false, list));
    EXPECT_TRUE(list.empty());

    LoadAssetBundleOperation* done = LoadAssetBundleOperation::LoadAssetBundle(*m_Bundle, "assets/hero.asset", false);
    EXPECT_TRUE(done->IsDone()) << "the asset is in memory: nothing was queued";
    EXPECT_EQ(1.0f, done->GetProgress());
    done->Release();

    LoadAssetBundleOperation* queued = LoadAssetBundleOperation::LoadAssetBundle(*m_Bundle, "assets/villain.asset", false);
    EXPECT_FALSE(queued->IsDone());
    ASSERT_GE(PumpFrames([&] { return queued->IsDone(); }), 0);
    EXPECT_TRUE(Loaded(m_Villain));
    EXPECT_EQ(9, static_cast<PMTestAsset*>(Object::IDToPointer(m_Villain))->m_Value);
    queued->Release();
}
