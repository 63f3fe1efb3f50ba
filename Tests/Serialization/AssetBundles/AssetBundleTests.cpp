// The asset bundle object: its lookups by path and file name, preload runs,
// listings, stored forms of every version it reads, rejection of preload runs
// outside the table, and what it releases when destroyed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The run an entry names is the half-open stretch of the preload table from index up to index plus
// size, so Info(1, 2, 10) on a table of 100, 102, 104 stands for 102 and 104. An asset of 0 makes
// a null reference.
AssetBundle::AssetInfo Info(int32_t index, int32_t size, int asset)
{
    AssetBundle::AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

// Flattens a lookup result into instance IDs in iteration order, so a comparison checks order as
// well as membership. An empty range gives an empty vector, which is how the tests see a failed
// lookup.
std::vector<int> Assets(const AssetBundle::Range& range)
{
    std::vector<int> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.asset.GetInstanceID());
    return ids;
}

// The layouts older runtimes stored.
struct Version1Layout
{
    std::string name;
    std::vector<PPtr<Object> > preloadTable;
    // Entries lead straight to a reference, with no preload index or size. A reader of the newer
    // layouts has to make an AssetInfo out of each of these.
    std::multimap<std::string, PPtr<Object> > container;
    PPtr<Object> mainAsset;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the stored type description, and the strings below are the names
        // the stored fields carry. Both have to stay as they are for the tolerant read to
        // recognise this as an old bundle.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
    }
};

// Differs from version 1 in that the container and main asset carry preload runs, and the bundle
// name, dependencies and scene flag follow them. It still has no m_RuntimeCompatibility, which the
// current form stores between the main asset and the bundle name.
struct Version2Layout
{
    std::string name;
    std::vector<PPtr<Object> > preloadTable;
    std::multimap<std::string, AssetBundle::AssetInfo> container;
    AssetBundle::AssetInfo mainAsset;
    std::string bundleName;
    std::vector<std::string> dependencies;
    bool scenes = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        transfer.Transfer(bundleName, "m_AssetBundleName");
        transfer.Transfer(dependencies, "m_Dependencies");
        transfer.Transfer(scenes, "m_IsStreamedSceneAssetBundle");
        // Pads after the one-byte flag, as the current form does too.
        transfer.Align();
    }
};

// Keeps a list of the bundles a test creates or loads and destroys them when the test ends, even
// if a fatal assertion left it early. A test that destroys a bundle itself must keep it off the
// list, or TearDown would destroy it a second time.
class AssetBundleTest : public PersistentManagerFixture
{
protected:
    // This binary's classes include the stand-ins of the loading tests.
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    void TearDown() override
    {
        // Bundles go before the base fixture is torn down, while the object system they were
        // produced in is still up.
        for (AssetBundle* bundle : m_Bundles)
            DestroySingleObject(bundle);
        PersistentManagerFixture::TearDown();
    }

    // Produces an empty bundle with its creation defaults and puts it on the list, so callers must
    // not destroy the result.
    AssetBundle* MakeBundle()
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Bundles.push_back(bundle);
        return bundle;
    }

    // A bundle with a preload table of three entries and every field set.
    AssetBundle* MakeFilledBundle()
    {
        AssetBundle* bundle = MakeBundle();
        bundle->SetName("filled");
        for (int id : {100, 102, 104})
            bundle->m_PreloadTable.push_back(PPtr<Object>(id));
        // Two entries share one key, which stands for an asset and its sub-asset. Their runs split
        // the table of three: index 0 size 2 covers 100 and 102, and index 2 size 1 covers 104.
        bundle->m_Container.insert({"assets/a.prefab", Info(0, 2, 10)});
        bundle->m_Container.insert({"assets/a.prefab", Info(2, 1, 12)});
        // An empty run placed exactly at the table's end: 3 + 0 equals the table size, so it is
        // still valid.
        bundle->m_Container.insert({"assets/b.png", Info(3, 0, 14)});
        bundle->m_MainAsset = Info(1, 2, 10);
        bundle->m_AssetBundleName.assign("characters", kMemString);
        bundle->m_Dependencies.resize(2);
        bundle->m_Dependencies[0].assign("materials", kMemString);
        bundle->m_Dependencies[1].assign("shaders", kMemString);
        bundle->m_IsStreamedSceneAssetBundle = true;
        return bundle;
    }

    // Checks two bundles field by field. The compatibility value is left out on purpose of the
    // comparison, since it differs between stored versions; callers check it themselves.
    static void ExpectSameContents(AssetBundle& a, AssetBundle& b)
    {
        EXPECT_STREQ(a.GetName(), b.GetName());
        // Sizes are asserted before the loop because it indexes both tables with one counter. The
        // fatal form returns from this helper and not from the calling test.
        ASSERT_EQ(a.m_PreloadTable.size(), b.m_PreloadTable.size());
        for (size_t i = 0; i < a.m_PreloadTable.size(); ++i)
            EXPECT_EQ(a.m_PreloadTable[i].GetInstanceID(), b.m_PreloadTable[i].GetInstanceID());
        ASSERT_EQ(a.m_Container.size(), b.m_Container.size());
        // Walks both containers in step and tests the end of the first one alone, which the size
        // check above makes sound. Entries under equal keys must therefore also come in the same
        // order.
        for (auto x = a.m_Container.begin(), y = b.m_Container.begin(); x != a.m_Container.end(); ++x, ++y)
        {
            EXPECT_EQ(x->first, y->first);
            EXPECT_EQ(x->second.preloadIndex, y->second.preloadIndex);
            EXPECT_EQ(x->second.preloadSize, y->second.preloadSize);
            EXPECT_EQ(x->second.asset.GetInstanceID(), y->second.asset.GetInstanceID());
        }
        EXPECT_EQ(a.m_MainAsset.asset.GetInstanceID(), b.m_MainAsset.asset.GetInstanceID());
        EXPECT_EQ(a.m_MainAsset.preloadIndex, b.m_MainAsset.preloadIndex);
        EXPECT_STREQ(a.m_AssetBundleName.c_str(), b.m_AssetBundleName.c_str());
        ASSERT_EQ(a.m_Dependencies.size(), b.m_Dependencies.size());
        for (size_t i = 0; i < a.m_Dependencies.size(); ++i)
            EXPECT_STREQ(a.m_Dependencies[i].c_str(), b.m_Dependencies[i].c_str());
        EXPECT_EQ(a.m_IsStreamedSceneAssetBundle, b.m_IsStreamedSceneAssetBundle);
    }

    std::vector<AssetBundle*> m_Bundles;
};
}  // namespace

// ---------------------------------------------------------------------------------
// Lookups

TEST_F(AssetBundleTest, PathLookupFindsFullPathsAndBareFileNames)
{
    // The keys are chosen to collide: two entries share the cube.prefab key, cube.png has the same
    // name without its extension, one key has no folder and one is stored with capitals.
    AssetBundle* bundle = MakeBundle();
    bundle->m_Container.insert({"assets/models/cube.prefab", Info(0, 0, 2)});
    bundle->m_Container.insert({"assets/models/cube.prefab", Info(0, 0, 4)});  // a sub-asset
    bundle->m_Container.insert({"assets/textures/cube.png", Info(0, 0, 6)});
    bundle->m_Container.insert({"readme", Info(0, 0, 8)});
    bundle->m_Container.insert({"Assets/Upper.prefab", Info(0, 0, 10)});
    struct Case
    {
        const char* path;
        std::vector<int> assets;
    };
    const Case cases[] = {
        {"Cube", {2, 4}},  // compared without extensions: the first key in key order
        {"cube.png", {6}},
        {"Assets\\Models\\Cube.prefab", {2, 4}},
        {"models/cube", {}},  // holds "/": a full key only
        {"readme", {8}},      // no key's last component: looked up as a full key
        {"README", {8}},
        {"Assets/Upper.prefab", {}},  // a key stored with capitals is never found
        {"Upper.prefab", {}},
        {"sphere", {}},
    };
    // The expected results show the asked path being lowered and its backslashes turned into
    // slashes before the search. "Cube" fits both cube.prefab and cube.png, and "assets/models"
    // sorts before "assets/textures", so it yields 2 and 4 but not 6.
    for (const Case& c : cases)
        EXPECT_EQ(c.assets, Assets(bundle->GetPathRange(c.path))) << c.path;
    // The full listing does no name matching, so it also holds the entry with capitals that no
    // path finds.
    EXPECT_EQ(5u, Assets(bundle->GetAll()).size());
}

// An asset may stand under several keys, and its preload data is then the runs of all those
// entries joined together. The table here holds 100 to 110 in steps of two.
TEST_F(AssetBundleTest, PreloadDataAppendsEveryRunOfTheAssetInKeyOrder)
{
    AssetBundle* bundle = MakeBundle();
    for (int id = 100; id < 112; id += 2)
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    // "b" goes in before "a" so that insertion order and key order differ. Asset 20 must give the
    // run of "a" first, 100 and 102, and then that of "b", 104, 106 and 108.
    bundle->m_Container.insert({"b", Info(2, 3, 20)});
    bundle->m_Container.insert({"a", Info(0, 2, 20)});
    bundle->m_Container.insert({"c", Info(5, 1, 22)});
    // The main asset's run spans the whole table, so any use of it for asset 24 would show up as
    // six entries.
    bundle->m_MainAsset = Info(0, 6, 24);
    struct Case
    {
        int asset;
        bool found;
        std::vector<int> preload;
    };
    const Case cases[] = {
        {20, true, {100, 102, 104, 106, 108}},
        {22, true, {110}},
        {24, false, {}},  // the main asset is not consulted
        {26, false, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> preload(kMemTempAlloc);
        preload.push_back(-1);  // appended to, not emptied
        // The result tells whether an entry names the asset. When none does, the array must come
        // back holding just the -1 it started with.
        EXPECT_EQ(c.found, bundle->GetPreloadData(c.asset, preload)) << c.asset;
        std::vector<int> expected = {-1};
        expected.insert(expected.end(), c.preload.begin(), c.preload.end());
        EXPECT_EQ(expected, std::vector<int>(preload.begin(), preload.end())) << c.asset;
    }
}

// Reads a bundle through the persistent manager and then asks it for assets by name and class. The
// point is that assets stay unloaded until GetImpl needs them, and that entries which don't fit
// are passed over.
TEST_F(AssetBundleTest, BundleReadFromItsFileLoadsAssetsOfTheAskedClassOnTheSpot)
{
    // The bundle and its assets in one file: the container refers to them by
    // local identifier; 4 is not in the file.
    const std::string file = "CAB-bundle";
    ASSERT_TRUE(WriteFile(file, {1, 2, 3}, [&](const std::vector<int>& ids) {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        // The entry with no object behind it comes first under the key, so each lookup of "Cube"
        // has to get past a reference that cannot be loaded.
        bundle->m_Container.insert({"assets/cube.prefab", Info(0, 0, IDOf(file, 4))});
        bundle->m_Container.insert({"assets/cube.prefab", Info(0, 0, ids[1])});
        bundle->m_Container.insert({"assets/cube.prefab", Info(0, 0, ids[2])});
        bundle->m_MainAsset = Info(0, 0, ids[1]);
        PMTestAsset* asset = static_cast<PMTestAsset*>(Object::Produce(kPMTestAssetClassID, ids[1], kMemBaseObject, kCreateObjectDefault));
        asset->m_Value = 2;
        Object* versioned = Object::Produce(kPMTestVersionedAssetClassID, ids[2], kMemBaseObject, kCreateObjectDefault);
        return std::vector<Object*>{bundle, asset, versioned};
    }));

    // Asking for the instance ID loads the bundle from the file, since the objects handed to the
    // writer are not the ones under test.
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObject(IDOf(file, 1)));
    ASSERT_NE(nullptr, bundle);
    // A loaded bundle is listed by hand because it did not come from MakeBundle.
    m_Bundles.push_back(bundle);
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility) << "the stored value";
    EXPECT_EQ(IDOf(file, 2), bundle->m_MainAsset.asset.GetInstanceID());
    // IDToPointer finds objects already in memory and loads nothing, so null here proves that
    // reading the bundle left its asset alone.
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf(file, 2))) << "not loaded with the bundle";

    struct Case
    {
        int classID;
        int64_t local;  // 0: none
    };
    // The wanted class may be a base class: kEditorExtensionClassID accepts local 2, the first
    // loadable entry that derives from it. kNamedObjectClassID fits neither asset, so the answer
    // is null even though the name is found.
    const Case cases[] = {{kPMTestVersionedAssetClassID, 3}, {kEditorExtensionClassID, 2}, {kPMTestAssetClassID, 2}, {kNamedObjectClassID, 0}};
    for (const Case& c : cases)
    {
        // This call must come before the check below, as it is what brings the asset into memory
        // for IDToPointer to find.
        Object* found = bundle->GetImpl(c.classID, "Cube");
        EXPECT_EQ(c.local != 0 ? Object::IDToPointer(IDOf(file, c.local)) : nullptr, found) << c.classID;
        if (c.local != 0)
        {
            // Needed because the comparison above would also pass if both sides were null, which
            // is what a failed load looks like.
            EXPECT_NE(nullptr, found);
        }
    }
    EXPECT_EQ(nullptr, bundle->GetImpl(kEditorExtensionClassID, "sphere"));
    // Reading the value back shows that the asset was filled from the file and not just created.
    EXPECT_EQ(2, static_cast<PMTestAsset*>(bundle->GetImpl(kPMTestAssetClassID, "cube"))->m_Value);
}

// ---------------------------------------------------------------------------------
// Stored forms

TEST_F(AssetBundleTest, StoredFormIsVersion3AlignedAfterTheSceneFlag)
{
    // A bundle with creation defaults is enough, because the type tree describes the layout and
    // not the contents.
    AssetBundle* bundle = MakeBundle();
    StoredObject stored = StoreObject(*bundle);
    TypeTreeIterator root = stored.tree.Root();
    EXPECT_STREQ("AssetBundle", root.Type());
    EXPECT_EQ(3, root.GetNode()->m_Version);
    // The root carries the flag saying that something below it aligns, while the alignment itself
    // is marked on the last field, checked at the end.
    EXPECT_NE(0u, root.GetNode()->m_MetaFlag & kMetaChildAligns);
    std::vector<std::string> fields;
    TypeTreeIterator last;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
    {
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
        // Remembers the latest child, so after the loop it is the final field of the layout.
        last = child;
    }
    // The order counts as much as the names: the streamed reader gets bytes without a type tree
    // and depends on fields coming in exactly this sequence.
    EXPECT_EQ((std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map", "m_MainAsset:AssetInfo",
                                        "m_RuntimeCompatibility:unsigned int", "m_AssetBundleName:string", "m_Dependencies:vector",
                                        "m_IsStreamedSceneAssetBundle:bool"}),
              fields);
    EXPECT_NE(0u, last.GetNode()->m_MetaFlag & kMetaAlignAfter);
}

// One filled bundle is the yardstick for all versions. The current form is read by both readers,
// and the two older forms through the tolerant one, which has the stored type tree to match fields
// by name.
TEST_F(AssetBundleTest, EveryStoredVersionIsReadAndOnlyTheCurrentOneKeepsItsCompatibility)
{
    AssetBundle* source = MakeFilledBundle();
    StoredObject current = StoreObject(*source);

    // The current layout through both readers.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "streamed");
        AssetBundle* read = MakeBundle();
        // Set to a value that is neither the default 1 nor 0, so finding 1 afterwards proves that
        // the stored value was read.
        read->m_RuntimeCompatibility = 7;
        ASSERT_TRUE(tolerant ? ReadTolerantly(*read, current) : ReadStreamed(*read, current.bytes));
        ExpectSameContents(*source, *read);
        EXPECT_EQ(1u, read->m_RuntimeCompatibility);
        EXPECT_FALSE(read->HasInvalidPreloadTable());
    }

    // Version 2: every field but the compatibility value, which stays 0.
    Version2Layout v2;
    v2.name = "filled";
    v2.preloadTable = {PPtr<Object>(100), PPtr<Object>(102), PPtr<Object>(104)};
    // These values repeat those of MakeFilledBundle, because the result is compared with that
    // bundle. Change one and the other has to follow.
    v2.container = {{"assets/a.prefab", Info(0, 2, 10)}, {"assets/a.prefab", Info(2, 1, 12)}, {"assets/b.png", Info(3, 0, 14)}};
    v2.mainAsset = Info(1, 2, 10);
    v2.bundleName = "characters";
    v2.dependencies = {"materials", "shaders"};
    v2.scenes = true;
    AssetBundle* fromV2 = MakeBundle();
    // The layout is stored under the type name of the real class, so it reads as an AssetBundle.
    ASSERT_TRUE(ReadTolerantly(*fromV2, StoreLayout(v2, "AssetBundle")));
    ExpectSameContents(*source, *fromV2);
    EXPECT_EQ(0u, fromV2->m_RuntimeCompatibility);

    // Version 1: references only; what it did not have keeps its value.
    Version1Layout v1;
    v1.name = "old";
    // A table unlike the one the target already holds: if it were read, the size would become 1
    // and the first entry 500.
    v1.preloadTable = {PPtr<Object>(500)};
    v1.container = {{"assets/a.prefab", PPtr<Object>(10)}, {"assets/a.prefab", PPtr<Object>(12)}};
    v1.mainAsset = PPtr<Object>(12);
    // The target starts out filled rather than empty, which makes it visible which fields a
    // version 1 read replaces and which it leaves.
    AssetBundle* fromV1 = MakeFilledBundle();
    ASSERT_TRUE(ReadTolerantly(*fromV1, StoreLayout(v1, "AssetBundle")));
    EXPECT_STREQ("old", fromV1->GetName());
    EXPECT_EQ((std::vector<int>{10, 12}), Assets(fromV1->GetPathRange("assets/a.prefab")));
    for (const auto& entry : fromV1->m_Container)
    {
        // A plain reference becomes an entry with index 0 and size 0, an empty run that is valid
        // for a table of any size.
        EXPECT_EQ(0, entry.second.preloadIndex);
        EXPECT_EQ(0, entry.second.preloadSize);
    }
    EXPECT_EQ(2u, fromV1->m_Container.size()) << "the container is replaced";
    EXPECT_EQ(12, fromV1->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(0, fromV1->m_MainAsset.preloadSize);
    EXPECT_EQ(0u, fromV1->m_RuntimeCompatibility);
    ASSERT_EQ(3u, fromV1->m_PreloadTable.size()) << "not read from a version 1 bundle";
    EXPECT_EQ(100, fromV1->m_PreloadTable[0].GetInstanceID());
    EXPECT_STREQ("characters", fromV1->m_AssetBundleName.c_str());
    EXPECT_EQ(2u, fromV1->m_Dependencies.size());
    EXPECT_TRUE(fromV1->m_IsStreamedSceneAssetBundle);
}

// A run is accepted when index and size are not negative and their sum is at most the table size,
// here 3. So 1 + 2 and 3 + 0 pass, while 2 + 2 fails. Twice 0x7FFFFFFF is 4294967294, which wraps
// to -2 in signed 32 bits and would look small enough unless it is added in a wider type.
TEST_F(AssetBundleTest, PreloadRunOutsideTheTableRejectsTheBundleWithALoggedError)
{
    struct Case
    {
        const char* name;
        bool mainAsset;
        int32_t index;
        int32_t size;
        bool rejected;
    };
    const Case cases[] = {
        {"run ending at the table's end", false, 1, 2, false},
        {"empty run at the table's end", false, 3, 0, false},
        {"negative index", false, -1, 1, true},
        {"negative size", false, 0, -1, true},
        {"past the end", false, 2, 2, true},
        {"index plus size beyond 32 bits", false, 0x7FFFFFFF, 0x7FFFFFFF, true},
        {"main asset past the end", true, 3, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetBundle* written = MakeBundle();
        written->SetName("broken");
        for (int id : {100, 102, 104})
            written->m_PreloadTable.push_back(PPtr<Object>(id));
        // A valid entry stands beside the odd one, to show that a single bad run costs the bundle
        // all its entries.
        written->m_Container.insert({"assets/ok.prefab", Info(0, 1, 10)});
        if (c.mainAsset)
            written->m_MainAsset = Info(c.index, c.size, 10);
        else
            written->m_Container.insert({"assets/odd.prefab", Info(c.index, c.size, 12)});
        StoredObject stored = StoreObject(*written);

        // Capturing starts after the bundle is stored, so the errors counted below come from the
        // read.
        LogCapture log;
        AssetBundle* read = MakeBundle();
        // The read itself succeeds even for a rejected bundle, because the bytes are well formed.
        // Loading code has to ask HasInvalidPreloadTable to learn of the rejection.
        ASSERT_TRUE(ReadStreamed(*read, stored.bytes));
        EXPECT_EQ(c.rejected, read->HasInvalidPreloadTable());
        if (c.rejected)
        {
            ASSERT_EQ(1u, log.Errors().size());
            EXPECT_TRUE(log.Contains("The AssetBundle 'broken' can't be loaded because a preload entry lies outside its preload table"))
                << log.Console();
            EXPECT_TRUE(read->m_Container.empty()) << "nothing of it is served";
            EXPECT_TRUE(read->m_PreloadTable.empty());
            dynamic_array<int> preload(kMemTempAlloc);
            // Asset 10 had a valid run, yet it is no longer found once the container has been
            // emptied.
            EXPECT_FALSE(read->GetPreloadData(10, preload));
        }
        else
        {
            EXPECT_TRUE(log.Errors().empty());
            dynamic_array<int> preload(kMemTempAlloc);
            // An asset with an empty run still counts as found: the case of size 0 returns true
            // and appends nothing.
            EXPECT_TRUE(read->GetPreloadData(12, preload));
            EXPECT_EQ(static_cast<size_t>(c.size), preload.size());
        }
    }
}

// ---------------------------------------------------------------------------------
// Listings, printing and destruction

TEST_F(AssetBundleTest, ListingsDependOnWhetherTheBundleHoldsScenes)
{
    // Duplicate keys are put in both bundles because the listings treat them differently. Asset
    // names come out once per key, while scene paths and scene names repeat for each entry.
    AssetBundle* assets = MakeBundle();
    assets->m_Container.insert({"b/y.png", Info(0, 0, 2)});
    assets->m_Container.insert({"a/x.prefab", Info(0, 0, 4)});
    assets->m_Container.insert({"a/x.prefab", Info(0, 0, 6)});
    AssetBundle* scenes = MakeBundle();
    scenes->m_IsStreamedSceneAssetBundle = true;
    // Scene entries carry a null asset; the key alone identifies the scene.
    scenes->m_Container.insert({"assets/scenes/main.scene", Info(0, 0, 0)});
    scenes->m_Container.insert({"assets/scenes/main.scene", Info(0, 0, 0)});
    scenes->m_Container.insert({"assets/other/intro.scene", Info(0, 0, 0)});
    struct Case
    {
        const char* name;
        AssetBundle* bundle;
        void (*list)(const AssetBundle&, std::vector<std::string>&);
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"asset names", assets, &GetAllAssetNamesFromAssetBundle, {"a/x.prefab", "b/y.png"}},
        {"asset names of a scene bundle", scenes, &GetAllAssetNamesFromAssetBundle, {}},
        {"scene paths", scenes, &GetAllScenePathsFromAssetBundle,
         {"assets/other/intro.scene", "assets/scenes/main.scene", "assets/scenes/main.scene"}},
        {"scene paths of an asset bundle", assets, &GetAllScenePathsFromAssetBundle, {}},
        {"scene names", scenes, &GetAllSceneNamesFromAssetBundle, {"intro", "main", "main"}},
        {"scene names of an asset bundle", assets, &GetAllSceneNamesFromAssetBundle, {}},
    };
    for (const Case& c : cases)
    {
        // The list starts with an entry of its own, so a listing that cleared it instead of
        // appending would fail.
        std::vector<std::string> listed = {"kept"};
        c.list(*c.bundle, listed);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.listed.begin(), c.listed.end());
        EXPECT_EQ(expected, listed) << c.name;
    }

    LogCapture log;
    assets->DebugPrintContents();
    // Unlike the asset name listing, printing writes one line per entry in key order, so the
    // shared key appears twice.
    EXPECT_NE(std::string::npos, log.Console().find("- a/x.prefab\n- a/x.prefab\n- b/y.png\n")) << log.Console();
}

TEST_F(AssetBundleTest, CreationDefaultsAndWhatDestructionReleases)
{
    // Produced directly and kept off the fixture's list, because this test destroys the bundle
    // itself.
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    EXPECT_EQ(61, bundle->GetHideFlags());
    EXPECT_TRUE(bundle->m_Container.empty());
    EXPECT_FALSE(bundle->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(0, bundle->m_MainAsset.asset.GetInstanceID());
    EXPECT_TRUE(bundle->ShouldIgnoreInGarbageDependencyTracking());
    EXPECT_STREQ("archive:/", AssetBundle::kAssetBundleRootPath);

    // The bundle holds one reference on its web stream and owns its cache record.
    StartFileSystemForTests();
    ScratchFolder entry;
    VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
    // Two references are taken, one for the bundle to give up and one for the test. The second
    // keeps the stream alive so that its count can still be read after the bundle is gone.
    stream->Retain();
    stream->Retain();
    bundle->m_WebStream = stream;
    bundle->m_CachedWebStream = VEZOD_NEW(CachedVezodWebStream, kMemFile)(Hash128(), std::vector<std::string>{"CAB-1"}, entry.Path());
    // Marks the cache folder as in use, which puts the "__lock" file there. Destroying the bundle
    // has to take it away again through the cache record.
    GetCachingManager().DidLoadAssetBundle(entry.Path());
    EXPECT_TRUE(RawExists(entry / "__lock"));
    // The archive link belongs to the bundle loader: never touched here.
    ArchiveStorageReader* reader = VEZOD_NEW(ArchiveStorageReader, kMemFile)();
    bundle->m_ArchiveReader = reader;
    DestroySingleObject(bundle);
    // Two references less the one held by the bundle leaves 1, the test's own, which is released
    // below.
    EXPECT_EQ(1, stream->GetReferenceCount());
    EXPECT_FALSE(RawExists(entry / "__lock"));
    stream->Release();
    // The test still owns the reader, so it frees it here. Had the bundle deleted it too, this
    // would be a double delete.
    VEZOD_DELETE(reader, kMemFile);
}
