// The manifest of a bundle build: name lookups, sorted listings, dependency
// walks through cycles, tables stored out of order, and its stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<std::string> Names;

struct BundleSpec
{
    int32_t index;
    const char* name;  // null: no name entry
    std::vector<int32_t> dependencies;
    bool info = true;
};

Hash128 HashOf(int32_t index)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = static_cast<uint8_t>(index * 16 + i);
    return hash;
}

class AssetBundleManifestTest : public PersistentManagerFixture
{
protected:
    // This binary's classes include the stand-ins of the loading tests.
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

protected:
    void TearDown() override
    {
        for (AssetBundleManifest* manifest : m_Manifests)
            DestroySingleObject(manifest);
        PersistentManagerFixture::TearDown();
    }

    AssetBundleManifest* MakeManifest()
    {
        AssetBundleManifest* manifest =
            static_cast<AssetBundleManifest*>(Object::Produce(kAssetBundleManifestClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manifests.push_back(manifest);
        return manifest;
    }

    // The tables exactly as given (any order, repeats kept), stored and read
    // back the way a manifest comes from a file.
    AssetBundleManifest* ReadManifest(const std::vector<BundleSpec>& bundles, const std::vector<int32_t>& variants = {})
    {
        AssetBundleManifest* written = MakeManifest();
        for (const BundleSpec& bundle : bundles)
        {
            if (bundle.name != nullptr)
                written->GetAssetBundleNames().emplace_back(bundle.index, ConstantString(bundle.name));
            if (!bundle.info)
                continue;
            AssetBundleManifest::AssetBundleInfo info;
            info.AssetBundleHash = HashOf(bundle.index);
            info.AssetBundleDependencies = bundle.dependencies;
            written->GetAssetBundleInfos().emplace_back(bundle.index, info);
        }
        written->GetAssetBundlesWithVariant() = variants;
        StoredObject stored = StoreObject(*written);
        AssetBundleManifest* read = MakeManifest();
        EXPECT_TRUE(ReadStreamed(*read, stored.bytes));
        return read;
    }

    std::vector<AssetBundleManifest*> m_Manifests;
};
}  // namespace

TEST_F(AssetBundleManifestTest, NameLookupLowersLettersAndTurnsBackslashesIntoSlashes)
{
    AssetBundleManifest* manifest = ReadManifest({{0, "materials", {}}, {1, "characters/hero", {}}, {2, "Upper", {}}});
    struct Case
    {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {{"materials", 0}, {"MATERIALS", 0}, {"Characters\\Hero", 1}, {"characters/hero2", -1},
                          {"characters", -1}, {"Upper", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.index, manifest->GetAssetBundleIndex(c.name)) << c.name;
}

TEST_F(AssetBundleManifestTest, ListsAreSortedByteWise)
{
    AssetBundleManifest* manifest = ReadManifest({{0, "zeta", {}}, {1, "alpha", {}}, {2, "Alpha2", {}}, {3, nullptr, {}}}, {1, 3, 0});
    Names names = {"emptied first"};
    manifest->GetAllAssetBundles(names);
    EXPECT_EQ((Names{"Alpha2", "alpha", "zeta"}), names);
    manifest->GetAllAssetBundlesWithVariant(names);
    EXPECT_EQ((Names{"", "alpha", "zeta"}), names) << "an index without a name lists the empty name";
}

TEST_F(AssetBundleManifestTest, DependencyQueriesFollowCyclesToTheBundleItself)
{
    // 0 -> 1 -> 2 -> 0, and 2 -> 3; 4 has a name but no info.
    AssetBundleManifest* manifest =
        ReadManifest({{0, "c-first", {1}}, {1, "b-second", {2}}, {2, "d-third", {0, 3}}, {3, "a-leaf", {}}, {4, "nameonly", {}, false}});
    Names names = {"emptied first"};
    manifest->CollectAllDependencies("c-first", names);
    EXPECT_EQ((Names{"a-leaf", "b-second", "c-first", "d-third"}), names);
    manifest->CollectDirectDependencies("c-first", names);
    EXPECT_EQ((Names{"b-second"}), names);
    manifest->CollectDirectDependencies("d-third", names);
    EXPECT_EQ((Names{"a-leaf", "c-first"}), names);
    manifest->CollectAllDependencies("a-leaf", names);
    EXPECT_TRUE(names.empty());
    manifest->CollectAllDependencies("unknown", names);
    EXPECT_TRUE(names.empty());

    // A name without info answers nothing, and the lookups add nothing.
    size_t infos = manifest->GetAssetBundleInfos().size();
    manifest->CollectDirectDependencies("nameonly", names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Hash128(), manifest->GetAssetBundleHash("nameonly"));
    EXPECT_EQ(infos, manifest->GetAssetBundleInfos().size());

    // A long chain is walked without recursion.
    const int kLength = 50000;
    std::vector<BundleSpec> chain;
    std::vector<std::string> chainNames(kLength);
    for (int i = 0; i < kLength; ++i)
    {
        chainNames[i] = "b" + std::to_string(i);
        chain.push_back({i, chainNames[i].c_str(), i + 1 < kLength ? std::vector<int32_t>{i + 1} : std::vector<int32_t>{}});
    }
    AssetBundleManifest* long_ = ReadManifest(chain);
    std::set<int32_t> reached;
    long_->CollectAllDependenciesRecursively(0, reached);
    EXPECT_EQ(static_cast<size_t>(kLength - 1), reached.size());
}

TEST_F(AssetBundleManifestTest, HashOfAnUnknownNameIsZeroWithAWarningPerCall)
{
    AssetBundleManifest* manifest = ReadManifest({{5, "known", {}}});
    EXPECT_EQ(HashOf(5), manifest->GetAssetBundleHash("Known"));
    LogCapture log;
    EXPECT_EQ(Hash128(), manifest->GetAssetBundleHash("missing"));
    EXPECT_EQ(Hash128(), manifest->GetAssetBundleHash("missing"));
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
    {
        if (entry.message.find("AssetBundle with name \"missing\" doesn't exist in the AssetBundleManifest.") != std::string::npos)
        {
            EXPECT_EQ(LogType_Warning, entry.type);
            ++warnings;
        }
    }
    EXPECT_EQ(2, warnings);
}

TEST_F(AssetBundleManifestTest, TablesStoredOutOfOrderAreSortedOnRead)
{
    // Indices out of order and repeated: the first stored entry of an index wins.
    AssetBundleManifest* manifest = ReadManifest(
        {{9, "nine", {7, 3, 7}}, {3, "three", {}}, {7, "seven", {3}}, {3, "three again", {9}}, {1, "one", {9}}}, {9, 1, 9});
    std::vector<int32_t> order;
    for (const auto& entry : manifest->GetAssetBundleNames())
        order.push_back(entry.first);
    EXPECT_EQ((std::vector<int32_t>{1, 3, 7, 9}), order);
    EXPECT_EQ((std::vector<int32_t>{1, 9}), manifest->GetAssetBundlesWithVariant());
    EXPECT_EQ(3, manifest->GetAssetBundleIndex("three"));
    EXPECT_EQ(-1, manifest->GetAssetBundleIndex("three again"));
    Names names;
    manifest->CollectDirectDependencies("nine", names);
    EXPECT_EQ((Names{"seven", "three"}), names);
    manifest->CollectAllDependencies("one", names);
    EXPECT_EQ((Names{"nine", "seven", "three"}), names);
    EXPECT_EQ(HashOf(7), manifest->GetAssetBundleHash("seven"));
}

TEST_F(AssetBundleManifestTest, StoredFormHoldsTheTablesInIndexOrderAndTheHashAsSixteenBytes)
{
    AssetBundleManifest* manifest = MakeManifest();
    manifest->SetName("m");
    manifest->GetAssetBundleNames().emplace_back(1, ConstantString("b"));
    manifest->GetAssetBundlesWithVariant().push_back(1);
    AssetBundleManifest::AssetBundleInfo info;
    info.AssetBundleHash = HashOf(0);
    info.AssetBundleDependencies = {0};
    manifest->GetAssetBundleInfos().emplace_back(1, info);
    StoredObject stored = StoreObject(*manifest);

    std::vector<uint8_t> expected = {1, 0, 0, 0, 'm', 0, 0, 0,              // name
                                     1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0,  // names
                                     1, 0, 0, 0, 1, 0, 0, 0,                // variants
                                     1, 0, 0, 0, 1, 0, 0, 0};               // infos: count, index
    for (int i = 0; i < 16; ++i)
        expected.push_back(static_cast<uint8_t>(i));
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0, 0, 0});  // dependencies
    EXPECT_EQ(expected, stored.bytes);

    std::vector<std::string> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ((std::vector<std::string>{"m_Name:string", "AssetBundleNames:map", "AssetBundlesWithVariant:set", "AssetBundleInfos:map"}),
              fields);
    bool foundHash = false;
    for (size_t i = 0; i < stored.tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator node = stored.tree.IteratorAt(i);
        if (strcmp(node.Name(), "AssetBundleHash") != 0)
            continue;
        foundHash = true;
        EXPECT_STREQ("Hash128", node.Type());
        int index = 0;
        for (TypeTreeIterator byte = node.Children(); !byte.IsNull(); byte = byte.Next(), ++index)
        {
            EXPECT_EQ("bytes[" + std::to_string(index) + "]", byte.Name());
            EXPECT_STREQ("UInt8", byte.Type());
        }
        EXPECT_EQ(16, index);
    }
    EXPECT_TRUE(foundHash);
}
