/*
 * Drives a TagManager through single registrations, bulk loads of stored settings and binary
 * reads, then checks the lookups that result. The fixture gives each test a freshly reset manager,
 * so expectations start from the built-in tags, layers and one sorting layer. Binary tests write
 * bytes with WriteBytes and take them back with ReadBytes, which needs the manager's own layout,
 * or with ReadTolerantly, which also builds a type tree from the struct that wrote them. The
 * hand-written layout structs supply data the manager did not produce, so an error made equally in
 * its writing and reading would still show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Tests/Objects/ManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef TagManager::SortingLayerEntry Entry;

class TagManagerTests : public ManagerTestFixture
{
protected:
    void SetUp() override
    {
        ManagerTestFixture::SetUp();
        m_Tags = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // ASSERT rather than EXPECT: the next line dereferences the pointer, and a fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_NE(nullptr, m_Tags);
        // The built-in names come from Reset, so a test that produces a second manager calls it
        // there as well.
        m_Tags->Reset();
    }

    // Builds one sorting layer row. The id is the layer's identity, and id 0 stands for the
    // default layer whatever name the row carries.
    static Entry MakeEntry(const char* name, uint32_t id)
    {
        Entry entry;
        entry.name = name;
        entry.uniqueID = id;
        return entry;
    }

    TagManager* m_Tags = nullptr;
};

TEST_F(TagManagerTests, ResetRegistersTheBuiltinTagsAndLayers)
{
    struct Case
    {
        uint32_t number;
        const char* name;
    };
    // The numbers skip 4. Looking up 4 therefore gives an empty string, and 0 to 3 plus 5 to 7
    // make the seven entries that GetTags must hold.
    const Case tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                         {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (const Case& c : tags)
    {
        EXPECT_EQ(c.number, m_Tags->StringToTag(c.name)) << c.name;
        EXPECT_EQ(c.name, m_Tags->TagToString(c.number));
    }
    EXPECT_EQ("", m_Tags->TagToString(4));
    EXPECT_EQ(7u, m_Tags->GetTags().size());

    const Case layers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const Case& c : layers)
    {
        // Layer lookup by name answers a signed int, since -1 means unknown; hence the cast of the
        // table's unsigned number.
        EXPECT_EQ(static_cast<int>(c.number), m_Tags->StringToLayer(c.name)) << c.name;
        EXPECT_EQ(c.name, m_Tags->LayerToString(c.number));
    }
    // These indexes are in range but carry no name. From 32 upwards the answer is the same empty
    // string, but an error is logged too.
    for (uint32_t unnamed : {3u, 6u, 7u, 8u, 31u})
        EXPECT_EQ("", m_Tags->LayerToString(unnamed));

    ASSERT_EQ(1, m_Tags->GetSortingLayerCount());
    EXPECT_EQ("Default", m_Tags->GetSortingLayerName(0));
    EXPECT_EQ(0, m_Tags->GetSortingLayerUniqueID(0));
}

TEST_F(TagManagerTests, UnknownNamesAndNumbersGiveTheDocumentedDefaults)
{
    // Tags and layers signal a miss differently: kUnknownTag for a tag, -1 for a layer.
    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag("NoSuchTag"));
    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag("maincamera"));  // case-sensitive
    // The built-in layer is "Water", so this miss shows that layer names are case-sensitive as
    // well.
    EXPECT_EQ(-1, m_Tags->StringToLayer("water"));
    // 20000 is the number the first loaded user tag receives; after a plain reset nothing is
    // registered there.
    EXPECT_EQ("", m_Tags->TagToString(20000));
}

TEST_F(TagManagerTests, ALayerIndexOutOfRangeLogsAndGivesAnEmptyName)
{
    // 32 is the first index past the last layer. 0xFFFFFFFF is what -1 becomes as a uint32_t, so
    // passing on the result of a failed StringToLayer ends up here.
    for (uint32_t index : {32u, 1000u, 0xFFFFFFFFu})
    {
        // A new capture for each index lets the exact comparison below prove one error per call.
        LogCapture log;
        EXPECT_EQ("", m_Tags->LayerToString(index));
        EXPECT_EQ((std::vector<std::string>{"Layer index out of bounds"}), log.Errors());
    }
}

TEST_F(TagManagerTests, RegistrationConflictsKeepTheFirstEntryInEachDirection)
{
    LogCapture log;
    // The two directions are kept apart. The name is taken, so it still leads to 5, but number
    // 20000 is free and gets its entry; 5 and 20000 now both read back as "MainCamera".
    m_Tags->RegisterTag(20000, "MainCamera");
    EXPECT_EQ(5u, m_Tags->StringToTag("MainCamera"));
    EXPECT_EQ("MainCamera", m_Tags->TagToString(20000));
    EXPECT_TRUE(log.Contains("Default GameObject Tag: MainCamera already registered"));
    // A conflict is logged, but not as an error.
    EXPECT_TRUE(log.Errors().empty());

    log.Clear();
    // The mirror case: number 5 is taken and keeps its name, while the free name "Other" is added
    // and resolves to 5.
    m_Tags->RegisterTag(5, "Other");
    EXPECT_EQ("MainCamera", m_Tags->TagToString(5));
    EXPECT_EQ(5u, m_Tags->StringToTag("Other"));
    EXPECT_TRUE(log.Contains("Default GameObject Tag for name: Other already registered"));

    log.Clear();
    // Layers follow the same rule. The message that names "Lava" reports a taken number, the later
    // one that names "Water" a taken name.
    m_Tags->RegisterLayer(4, "Lava");
    EXPECT_EQ("Water", m_Tags->LayerToString(4));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask for name: Lava already registered"));
    m_Tags->RegisterLayer(9, "Water");
    EXPECT_EQ(4, m_Tags->StringToLayer("Water"));
    EXPECT_EQ("Water", m_Tags->LayerToString(9));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Water already registered"));
}

TEST_F(TagManagerTests, LoadingSkipsEmptyTagNamesWhenNumbering)
{
    TagManager::StoredSettings settings;
    // User tags are numbered from 20000 in list order, and an empty string uses up no number, so
    // "Pickup" gets 20001 and 20002 stays free.
    settings.tags = {"Enemy", "", "Pickup"};
    m_Tags->LoadStoredSettings(settings);
    EXPECT_EQ(20000u, m_Tags->StringToTag("Enemy"));
    EXPECT_EQ(20001u, m_Tags->StringToTag("Pickup"));
    EXPECT_EQ("", m_Tags->TagToString(20002));
    // Built-in tags are not in the loaded list, yet they must be there after a load.
    EXPECT_EQ(5u, m_Tags->StringToTag("MainCamera"));
}

TEST_F(TagManagerTests, LoadingKeepsTheBuiltinLayerNames)
{
    TagManager::StoredSettings settings;
    // A layer's position in the list is its number, so the list gets its full length before single
    // slots are filled.
    settings.layers.assign(TagManager::kLayerCount, std::string());
    settings.layers[0] = "Renamed";
    settings.layers[3] = "Hidden";
    settings.layers[8] = "Terrain";
    settings.layers[31] = "Last";
    m_Tags->LoadStoredSettings(settings);
    EXPECT_EQ("Default", m_Tags->LayerToString(0));
    // Slot 3 has no built-in name and still ignores the stored "Hidden"; stored names are taken at
    // 8 and 31.
    EXPECT_EQ("", m_Tags->LayerToString(3));
    EXPECT_EQ(-1, m_Tags->StringToLayer("Renamed"));
    EXPECT_EQ(8, m_Tags->StringToLayer("Terrain"));
    EXPECT_EQ("Last", m_Tags->LayerToString(31));

    // A short list leaves the rest unnamed instead of reading past it.
    settings.layers.resize(9);
    // Nine elements keep indexes 0 to 8, so "Terrain" is now the last one. The load also has to
    // clear "Last" from slot 31, which the previous load had set.
    m_Tags->LoadStoredSettings(settings);
    EXPECT_EQ("Terrain", m_Tags->LayerToString(8));
    EXPECT_EQ("", m_Tags->LayerToString(31));
}

TEST_F(TagManagerTests, StoredSettingsHoldUserTagsUpToTheLastSerializedNumber)
{
    // Registered out of order, to show that the stored list is sorted by number.
    m_Tags->RegisterTag(20001, "B");
    m_Tags->RegisterTag(20000, "A");
    // 30000 is the last number that is stored; 30001 can be registered but is left out. The list
    // holds no numbers and no gaps, so loading it again would give "Edge" 20002.
    m_Tags->RegisterTag(30000, "Edge");
    m_Tags->RegisterTag(30001, "Beyond");
    m_Tags->RegisterLayer(8, "Terrain");
    TagManager::StoredSettings stored = m_Tags->GetStoredSettings();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "Edge"}), stored.tags);
    ASSERT_EQ(32u, stored.layers.size());
    // The layer list, unlike the tag list, is positional and carries built-in names too.
    EXPECT_EQ("Water", stored.layers[4]);
    EXPECT_EQ("Terrain", stored.layers[8]);
}

TEST_F(TagManagerTests, SortingLayerValuesAreRelativeToDefault)
{
    TagManager::StoredSettings settings;
    // A layer's value is its index minus the index of Default. With Default at index 1, Back gets
    // 0 - 1 = -1 and Front gets 2 - 1 = 1.
    settings.sortingLayers = {MakeEntry("Back", 7), MakeEntry("Default", 0), MakeEntry("Front", 9)};
    m_Tags->LoadStoredSettings(settings);
    EXPECT_EQ(1, m_Tags->GetDefaultSortingLayerIndex());

    struct Case
    {
        int id;
        int value;
    };
    for (const Case& c : {Case{7, -1}, Case{0, 0}, Case{9, 1}})
    {
        EXPECT_EQ(c.value, m_Tags->GetSortingLayerValueFromUniqueID(c.id)) << c.id;
        EXPECT_EQ(c.id, m_Tags->GetSortingLayerUniqueIDFromValue(c.value)) << c.value;
        // Adding the default index, here 1, turns a value back into a list index: -1 becomes 0 and
        // 1 becomes 2.
        EXPECT_EQ(c.value + 1, m_Tags->GetSortingLayerIndexFromValue(c.value));
    }
    // Value 2 would be index 3 and value -2 index -1. Both lie outside the three rows and fall
    // back to id 0, the default layer.
    EXPECT_EQ(0, m_Tags->GetSortingLayerUniqueIDFromValue(2));
    EXPECT_EQ(0, m_Tags->GetSortingLayerUniqueIDFromValue(-2));
    // Adding the default index to the largest int would overflow, so the range check has to cope
    // with that. The answer is index 0, although Default sits at index 1 in this list.
    EXPECT_EQ(0, m_Tags->GetSortingLayerIndexFromValue(0x7FFFFFFF));
    // An unknown id gives 0, which is also the value of Default; only IsSortingLayerUniqueIDValid
    // tells the two apart.
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(12345));
    EXPECT_EQ(-1, m_Tags->GetSortingLayerValueFromName("Back"));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromName(""));
    EXPECT_EQ(9, m_Tags->GetSortingLayerUniqueIDFromName("Front"));
    EXPECT_EQ(0, m_Tags->GetSortingLayerUniqueIDFromName("front"));
    EXPECT_EQ("Front", m_Tags->GetSortingLayerNameFromUniqueID(9));
    // A miss by id gives a marker text, while a miss by index gives an empty string.
    EXPECT_EQ("<unknown layer>", m_Tags->GetSortingLayerNameFromUniqueID(8));
    EXPECT_EQ("", m_Tags->GetSortingLayerName(3));
    EXPECT_EQ("", m_Tags->GetSortingLayerName(-1));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(7));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(8));
}

TEST_F(TagManagerTests, ALoadedListWithoutDefaultGetsItAtTheFront)
{
    TagManager::StoredSettings settings;
    // Default is inserted before the stored rows and shifts them by one. Front moves from index 1
    // to 2, and with Default at index 0 its value is 2 as well.
    settings.sortingLayers = {MakeEntry("Back", 7), MakeEntry("Front", 9)};
    m_Tags->LoadStoredSettings(settings);
    ASSERT_EQ(3, m_Tags->GetSortingLayerCount());
    EXPECT_EQ("Default", m_Tags->GetSortingLayerName(0));
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerIndex());
    EXPECT_EQ(2, m_Tags->GetSortingLayerValueFromUniqueID(9));
}

TEST_F(TagManagerTests, UniqueIDZeroIsAlwaysNamedDefault)
{
    TagManager::StoredSettings settings;
    // The row with id 0 counts as the default layer, so no further row is put in front of it.
    // Asking by id gives the fixed name, asking by index gives the stored one.
    settings.sortingLayers = {MakeEntry("Ground", 0)};
    m_Tags->LoadStoredSettings(settings);
    EXPECT_EQ("Default", m_Tags->GetSortingLayerNameFromUniqueID(0));
    EXPECT_EQ("Ground", m_Tags->GetSortingLayerName(0));
}

// The stored layout, written field by field, to check the manager's reading of
// data it did not write itself.
struct StoredLayout
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<Entry> sortingLayers;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The streamed reader is given no type tree, so these fields must come in the order in
        // which the manager reads them.
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// Calls Transfer on the value directly, so plain structs with a templated Transfer can be written
// as well as objects.
template<class T>
dynamic_array<uint8_t> WriteBytes(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    value.Transfer(transfer);
    // Writing has to be completed before the bytes are handed out. ASSERT cannot be used here,
    // because it needs a function that returns void.
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Reads only the first `size` bytes and tells whether the reader stayed inside them; a size below
// the full length plays the part of truncated data.
bool ReadBytes(Object& object, const dynamic_array<uint8_t>& bytes, size_t size)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, object.GetMemoryLabel()).InitRead(cacher, 0, size);
    object.VirtualRedirectTransfer(transfer);
    // The bounds state is taken while the reader is still bound, before End lets go of its block.
    bool inBounds = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return inBounds;
}

TEST_F(TagManagerTests, StreamedRoundTripKeepsUserNamesAndSortingLayers)
{
    m_Tags->RegisterTag(20000, "Enemy");
    m_Tags->RegisterTag(20001, "Pickup");
    m_Tags->RegisterLayer(8, "Terrain");
    // LoadStoredSettings replaces user tags and layers as a whole. Starting from the current
    // settings keeps the names registered above; a blank StoredSettings would drop them.
    TagManager::StoredSettings settings = m_Tags->GetStoredSettings();
    settings.sortingLayers = {MakeEntry("Back", 7), MakeEntry("Default", 0), MakeEntry("Front", 9)};
    m_Tags->LoadStoredSettings(settings);

    dynamic_array<uint8_t> bytes = WriteBytes(*m_Tags);
    TagManager* copy = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    copy->Reset();
    // The stored data has no tag 20005, so the tag can vanish only if the read clears old user
    // tags instead of merging.
    copy->RegisterTag(20005, "Stale");
    ASSERT_TRUE(ReadBytes(*copy, bytes, bytes.size()));

    EXPECT_EQ(20000u, copy->StringToTag("Enemy"));
    EXPECT_EQ("Pickup", copy->TagToString(20001));
    EXPECT_EQ(TagManager::kUnknownTag, copy->StringToTag("Stale"));
    EXPECT_EQ(8, copy->StringToLayer("Terrain"));
    EXPECT_EQ(5u, copy->StringToTag("MainCamera"));
    ASSERT_EQ(3, copy->GetSortingLayerCount());
    EXPECT_EQ(1, copy->GetDefaultSortingLayerIndex());
    EXPECT_EQ(-1, copy->GetSortingLayerValueFromName("Back"));
}

TEST_F(TagManagerTests, StreamedReadAppliesTheLoadRules)
{
    StoredLayout stored;
    stored.tags = {"Enemy", "", "Pickup"};
    stored.layers.assign(32, std::string());
    stored.layers[0] = "Renamed";
    stored.layers[12] = "Glass";
    // There is no Default row, so the read must add one at index 0, which moves Back to index 1
    // and value 1.
    stored.sortingLayers = {MakeEntry("Back", 7)};
    dynamic_array<uint8_t> bytes = WriteBytes(stored);

    ASSERT_TRUE(ReadBytes(*m_Tags, bytes, bytes.size()));
    EXPECT_EQ(20001u, m_Tags->StringToTag("Pickup"));
    EXPECT_EQ("Default", m_Tags->LayerToString(0));
    EXPECT_EQ(12, m_Tags->StringToLayer("Glass"));
    ASSERT_EQ(2, m_Tags->GetSortingLayerCount());
    EXPECT_EQ("Default", m_Tags->GetSortingLayerName(0));
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromUniqueID(7));
}

TEST_F(TagManagerTests, TruncatedDataIsReportedAndLeavesTheDefaults)
{
    StoredLayout stored;
    stored.tags = {"Enemy"};
    // A name in every slot makes the layer list most of the data, so the cut at half the bytes
    // falls inside it.
    stored.layers.assign(32, std::string("Layer"));
    dynamic_array<uint8_t> bytes = WriteBytes(stored);
    // One manager goes through all three reads, so the second and third start from what a failed
    // read left behind.
    for (size_t size : {size_t(0), size_t(6), bytes.size() / 2})
    {
        LogCapture log;
        bool inBounds = ReadBytes(*m_Tags, bytes, size);
        // The reader reports the short data as out of bounds or logs it as corrupt.
        EXPECT_TRUE(!inBounds || !log.Errors().empty()) << size;
        EXPECT_EQ(5u, m_Tags->StringToTag("MainCamera"));
        EXPECT_EQ("Water", m_Tags->LayerToString(4));
        // How many rows survive is left open, but the default layer has to be among them.
        EXPECT_LE(1, m_Tags->GetSortingLayerCount());
        EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(0));
    }
}

// The first stored layout: one string field per layer instead of the list. Only
// the tolerant reader meets it (the stored tree says version 1).
struct StoredLayoutVersion1
{
    std::vector<std::string> tags;
    // Each pair becomes a field of its own, so a test lists just the layers its data is to
    // contain.
    std::vector<std::pair<std::string, std::string> > layers;  // field name, value
    static const char* GetTypeString() { return "TagManager"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        for (std::pair<std::string, std::string>& layer : layers)
            transfer.Transfer(layer.second, layer.first.c_str());
    }
};

// Only the sorting layers: a file whose tag and layer lists are missing.
struct StoredSortingLayersOnly
{
    std::vector<Entry> sortingLayers;
    static const char* GetTypeString() { return "TagManager"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 2 stands for the layout with a layer list, so the read finds that list absent
        // instead of looking for one field per layer.
        transfer.SetVersion(2);
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// Reads bytes written from `stored` into the manager through the tolerant reader,
// with the stored layout's own tree.
template<class T>
void ReadTolerantly(T& stored, TagManager& manager)
{
    dynamic_array<uint8_t> bytes = WriteBytes(stored);
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    // The tree comes from the same Transfer method that wrote the bytes, so the two agree field by
    // field.
    proxy.Transfer(stored, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    manager.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

TEST_F(TagManagerTests, VersionOneLayerFieldsRegisterOnlyThePresentUserLayers)
{
    StoredLayoutVersion1 stored;
    stored.tags = {"Enemy"};
    // The name given for layer 0 must be ignored, as in the list layout. Layer 9 has no field, so
    // "Stale", registered below, has to disappear.
    stored.layers = {{"Builtin Layer 0", "Renamed"}, {"User Layer 8", "Terrain"}, {"User Layer 31", "Last"}};
    m_Tags->RegisterLayer(9, "Stale");
    ReadTolerantly(stored, *m_Tags);

    EXPECT_EQ(20000u, m_Tags->StringToTag("Enemy"));
    EXPECT_EQ("Default", m_Tags->LayerToString(0));
    EXPECT_EQ(8, m_Tags->StringToLayer("Terrain"));
    EXPECT_EQ(31, m_Tags->StringToLayer("Last"));
    EXPECT_EQ(-1, m_Tags->StringToLayer("Stale"));
    EXPECT_EQ(5u, m_Tags->StringToTag("MainCamera"));
}

TEST_F(TagManagerTests, ATolerantReadWithoutTheListsKeepsTheDefaults)
{
    StoredSortingLayersOnly stored;
    stored.sortingLayers = {MakeEntry("Back", 7)};
    // Both registrations must be gone after the read: lists that the data lacks leave the built-in
    // state, not what the manager held before.
    m_Tags->RegisterTag(20000, "Enemy");
    m_Tags->RegisterLayer(9, "Stale");
    ReadTolerantly(stored, *m_Tags);

    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag("Enemy"));
    EXPECT_EQ(-1, m_Tags->StringToLayer("Stale"));
    EXPECT_EQ("Water", m_Tags->LayerToString(4));
    // The stored Back row plus the Default that the load adds.
    EXPECT_EQ(2, m_Tags->GetSortingLayerCount());
}

TEST_F(TagManagerTests, TheContextSlotGivesTheManager)
{
    // SetUp has already produced a manager, but producing one does not fill the slot.
    EXPECT_EQ(nullptr, GetTagManager());
    SetManagerPtrInContext(ManagerContext::kTagManager, m_Tags);
    EXPECT_EQ(m_Tags, GetTagManager());
    EXPECT_STREQ("TagManager", m_Tags->GetName());
}
}  // namespace
