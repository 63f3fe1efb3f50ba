#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// The stored data of a class: its bytes and the tree of the layout that wrote them.
struct Stored
{
    Bytes bytes;
    TypeTree tree{kMemTempAlloc};
};

template<class T>
Stored Store(T& value, bool swap = false)
{
    Stored stored;
    stored.bytes = swap ? WriteToBytes<true>(value) : WriteToBytes<false>(value);
    ProxyTransfer proxy(stored.tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(value, "Base");
    return stored;
}

struct ReadOutcome
{
    bool outOfBounds;
    int errors;
};

template<class T>
ReadOutcome ReadTolerantly(const Stored& stored, T& value, AllowNameConversions* renames = nullptr, bool swap = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(stored.bytes.begin(), stored.bytes.end());
    MemoryCacheReader cacher(data);
    LogCapture log;
    SafeBinaryRead reader;
    TransferInstructionFlags flags = swap ? kTransferSwapBytes : kNoTransferInstructionFlags;
    reader.Init(stored.tree.Root(), 0, data.size(), flags, kMemTempAlloc).InitRead(cacher, 0, data.size());
    reader.SetAllowNameConversions(renames);
    reader.Transfer(value, "Base");
    reader.GetCachedReader().End();
    return {reader.GetCachedReader().IsOutOfBounds(), static_cast<int>(log.Errors().size())};
}

class SafeBinaryReadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeStdConverters(); }
};

// ---------------------------------------------------------------------------
// A class whose layout changed: fields added, removed, reordered, renamed and
// retyped, arrays of variable-sized elements, nested structures.

struct OldInner
{
    int32_t a = 0;
    float b = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct OldSample
{
    int32_t speed = 12;
    uint8_t small = 200;
    int16_t negative = -1;
    double ratio = 2.5;
    bool flag = true;
    std::string oldName = "Renamed";
    int32_t removed = 99;
    std::vector<std::string> tags = {"a", "bb", "ccc"};
    std::vector<OldInner> inners = {{1, 1.5f}, {2, 2.5f}};
    std::vector<int32_t> values = {-3, 4};
    std::vector<int32_t> empty;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(small, "m_Small");
        transfer.Align();
        transfer.Transfer(negative, "m_Negative");
        transfer.Align();
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(oldName, "m_OldName");
        transfer.Transfer(removed, "m_Removed");
        transfer.Transfer(tags, "m_Tags");
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(empty, "m_Empty");
    }
};

struct NewInner
{
    float b = 0;
    int32_t a = 0;
    int32_t added = 5;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
        transfer.Transfer(added, "added");
    }
};

// Asks for every field in the opposite of the stored order.
struct NewSample
{
    int32_t added = 77;
    std::vector<int32_t> empty = {1};
    std::vector<float> values;
    std::vector<NewInner> inners;
    std::vector<std::string> tags;
    std::string title;
    int32_t ratio = 8;
    uint16_t flag = 0;
    uint64_t negative = 0;
    int8_t small = 0;
    float speed = 0;
    bool storedVersionAtMostOne = false;
    bool storedVersionIsCurrent = true;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        storedVersionAtMostOne = transfer.IsVersionSmallerOrEqual(1);
        storedVersionIsCurrent = transfer.IsCurrentVersion();
        transfer.Transfer(added, "m_Added");
        transfer.Transfer(empty, "m_Empty");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(tags, "m_Tags");
        transfer.Transfer(title, "m_Title");
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(flag, "m_Flag");
        transfer.Transfer(negative, "m_Negative");
        transfer.Transfer(small, "m_Small");
        transfer.Transfer(speed, "m_Speed");
    }
};

TEST_F(SafeBinaryReadTest, ReadsAChangedLayoutFieldByField)
{
    OldSample old;
    Stored stored = Store(old);
    AllowNameConversions* renames = CreateAllowNameConversions();
    RegisterAllowNameConversion(*renames, "Sample", "m_OldName", "m_Title");

    NewSample current;
    ReadOutcome outcome = ReadTolerantly(stored, current, renames);
    DestroyAllowNameConversions(renames);

    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(current.added, 77) << "a field that is not stored keeps its value";
    EXPECT_TRUE(current.empty.empty());
    EXPECT_EQ(current.values, (std::vector<float>{-3.0f, 4.0f})) << "elements converted int to float";
    ASSERT_EQ(current.inners.size(), 2u);
    EXPECT_EQ(current.inners[1].a, 2);
    EXPECT_EQ(current.inners[1].b, 2.5f);
    EXPECT_EQ(current.inners[1].added, 5);
    EXPECT_EQ(current.tags, old.tags);
    EXPECT_EQ(current.title, "Renamed");
    EXPECT_EQ(current.ratio, 8) << "double to int has no converter";
    EXPECT_EQ(current.flag, 1);
    EXPECT_EQ(current.negative, UINT64_MAX);
    EXPECT_EQ(current.small, -56);
    EXPECT_EQ(current.speed, 12.0f);
    EXPECT_TRUE(current.storedVersionAtMostOne);
    EXPECT_FALSE(current.storedVersionIsCurrent);
}

TEST_F(SafeBinaryReadTest, SwappedDataConvertsTheReversedValues)
{
    OldSample old;
    Stored stored = Store(old, true);
    NewSample current;
    ReadOutcome outcome = ReadTolerantly(stored, current, nullptr, true);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(current.speed, 12.0f);
    EXPECT_EQ(current.negative, UINT64_MAX);
    EXPECT_EQ(current.values, (std::vector<float>{-3.0f, 4.0f}));
    EXPECT_EQ(current.tags, old.tags);
    EXPECT_TRUE(current.title.empty()) << "no rename registered for this read";
}

struct RenameWriter
{
    std::string value = "kept";
    static const char* GetTypeString() { return "SafeBinaryReadRenameTest"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "m_Before"); }
};

struct RenameReader
{
    std::string value;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "m_After"); }
};

TEST_F(SafeBinaryReadTest, GlobalRenameAppliesOnlyUnderItsTypeName)
{
    RegisterAllowNameConversion("SafeBinaryReadRenameTest", "m_Before", "m_After");
    RenameWriter writer;
    Stored stored = Store(writer);

    const struct
    {
        const char* requestedRootType;
        const char* expected;
    } cases[] = {{"SafeBinaryReadRenameTest", "kept"}, {"SomeOtherClass", ""}};
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(stored.bytes.begin(), stored.bytes.end());
        MemoryCacheReader cacher(data);
        SafeBinaryRead reader;
        reader.Init(stored.tree.Root(), 0, data.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, data.size());
        RenameReader value;
        ASSERT_EQ(reader.BeginTransfer("Base", c.requestedRootType, nullptr, false), SafeBinaryRead::kMatchesType);
        value.Transfer(reader);
        reader.EndTransfer();
        EXPECT_EQ(value.value, c.expected) << c.requestedRootType;
    }
}

// A shutdown frees the global registry; the next start builds a new one, which
// must hold the player's renames again.
TEST_F(SafeBinaryReadTest, BuiltinRenamesAreEnteredAgainAfterTheRegistryIsRebuilt)
{
    auto hasCameraRename = [] {
        const AllowNameConversions::OldNames* names = GetAllowNameConversions(GetGlobalAllowNameConversions(), "Camera", "orthographic");
        return names != nullptr && names->count("is ortho graphic") == 1;
    };
    RegisterBuiltinAllowNameConversions();
    ASSERT_TRUE(hasCameraRename());
    for (int start = 0; start < 2; ++start)
    {
        CleanupGlobalAllowNameConversions();
        EXPECT_FALSE(hasCameraRename());
        RegisterBuiltinAllowNameConversions();
        EXPECT_TRUE(hasCameraRename()) << "after rebuild " << start;
        // Entered once per registry: a second call adds nothing.
        RegisterBuiltinAllowNameConversions();
        EXPECT_EQ(GetAllowNameConversions(GetGlobalAllowNameConversions(), "Camera", "orthographic")->size(), 1u);
    }
    // The rect transform's own rename is one of the built-in ones.
    const AllowNameConversions::OldNames* rect = GetAllowNameConversions(GetGlobalAllowNameConversions(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->count("m_Position"), 1u);
}

// ---------------------------------------------------------------------------
// Converters: one table over representative stored values.

template<class T>
struct OneValue
{
    T value;
    static const char* GetTypeString() { return "Convert"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "v"); }
};

template<class StoredType, class Requested>
Requested ConvertThroughReader(StoredType storedValue, Requested initial)
{
    OneValue<StoredType> writer{storedValue};
    OneValue<Requested> reader{initial};
    Stored stored = Store(writer);
    ReadTolerantly(stored, reader);
    return reader.value;
}

TEST_F(SafeBinaryReadTest, StandardConverters)
{
    EXPECT_EQ((ConvertThroughReader<uint8_t, int8_t>(200, 0)), -56);
    EXPECT_EQ((ConvertThroughReader<int16_t, uint64_t>(-1, 0)), UINT64_MAX);
    EXPECT_EQ((ConvertThroughReader<int8_t, int32_t>(-5, 0)), -5) << "sign extension";
    EXPECT_EQ((ConvertThroughReader<uint16_t, int64_t>(0xFFFF, 0)), 0xFFFF) << "zero extension";
    EXPECT_EQ((ConvertThroughReader<uint64_t, uint16_t>(0x123456789ull, 0)), 0x6789) << "truncation";
    EXPECT_EQ((ConvertThroughReader<uint64_t, bool>(1ull << 40, false)), true) << "the high half counts";
    EXPECT_EQ((ConvertThroughReader<bool, int32_t>(true, 0)), 1);
    EXPECT_EQ((ConvertThroughReader<int32_t, float>(-7, 0.0f)), -7.0f);
    EXPECT_EQ((ConvertThroughReader<float, double>(0.1f, 0.0)), static_cast<double>(0.1f));
    EXPECT_EQ((ConvertThroughReader<double, float>(0.1, 0.0f)), 0.1f);
    EXPECT_EQ((ConvertThroughReader<double, int32_t>(3.0, 42)), 42) << "no converter: the value stays";
    EXPECT_EQ((ConvertThroughReader<int64_t, int32_t>(5, 42)), 42) << "SInt64 is never a stored converter type";
}

// ---------------------------------------------------------------------------
// Arrays.

struct StringList
{
    std::vector<std::string> names;
    static const char* GetTypeString() { return "StringList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(names, "names"); }
};

// An element of variable size that, once the third element has been read,
// destroys the stored length of the first one. Elements located from the
// element read last still land right; a walk from the array's start would now
// run off the data.
uint8_t* g_FirstLength = nullptr;
int g_ElementsRead = 0;
struct FragileName
{
    std::string name;
    static const char* GetTypeString() { return "FragileName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        if (transfer.IsReading() && ++g_ElementsRead == 3 && g_FirstLength != nullptr)
            memset(g_FirstLength, 0x7F, 4);
    }
    bool operator==(const FragileName& other) const { return name == other.name; }
};
struct FragileList
{
    std::vector<FragileName> names;
    static const char* GetTypeString() { return "FragileList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(names, "names"); }
};

TEST_F(SafeBinaryReadTest, VariableElementsAreLocatedFromTheCachedElement)
{
    FragileList old;
    old.names = {{"first"}, {""}, {"third one"}, {"fourth"}, {"5"}};
    Stored stored = Store(old);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(stored.bytes.begin(), stored.bytes.end());
    // The element count, then the first element's length.
    g_FirstLength = data.data() + 4;
    g_ElementsRead = 0;
    MemoryCacheReader cacher(data);
    LogCapture log;
    SafeBinaryRead reader;
    reader.Init(stored.tree.Root(), 0, data.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, data.size());
    FragileList current;
    reader.Transfer(current, "Base");
    reader.GetCachedReader().End();
    g_FirstLength = nullptr;
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(current.names, old.names);
}

struct Holder
{
    std::vector<std::string> list;
    int32_t after = 0;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(list, "list");
        transfer.Transfer(after, "after");
    }
};

TEST_F(SafeBinaryReadTest, EmptyArrayRestoresTheEnclosingState)
{
    Holder old{{}, 31};
    Stored stored = Store(old);
    Holder current{{"stale"}, 0};
    EXPECT_FALSE(ReadTolerantly(stored, current).outOfBounds);
    EXPECT_TRUE(current.list.empty());
    EXPECT_EQ(current.after, 31);
}

TEST_F(SafeBinaryReadTest, RootNameMismatchIsLoggedAndReadingGoesOn)
{
    OldInner old{3, 4.0f};
    Stored stored = Store(old);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(stored.bytes.begin(), stored.bytes.end());
    MemoryCacheReader cacher(data);
    LogCapture log;
    SafeBinaryRead reader;
    reader.Init(stored.tree.Root(), 0, data.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, data.size());
    OldInner current;
    reader.Transfer(current, "NotBase");
    reader.GetCachedReader().End();
    EXPECT_TRUE(log.Contains("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(current.a, 3);
}

// ---------------------------------------------------------------------------
// Hostile counts: every count is checked against the object's bytes first.

TEST_F(SafeBinaryReadTest, HostileCountsAllocateNothingAndReportOnce)
{
    StringList old;
    old.names = {"ab", "cd"};
    Stored stored = Store(old);
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Offsets: 0 the list's count, 4 the first string's length.
    const Case cases[] = {
        {"list count beyond the bytes", 0, 0x7FFFFFFF},
        {"negative list count", 0, 0x80000000},
        {"string length beyond the bytes", 4, 0x40000000},
    };
    for (const Case& c : cases)
    {
        Stored hostile;
        hostile.bytes = stored.bytes;
        hostile.tree = stored.tree;
        memcpy(hostile.bytes.data() + c.offset, &c.value, 4);
        StringList current;
        ReadOutcome outcome = ReadTolerantly(hostile, current);
        EXPECT_TRUE(outcome.outOfBounds) << c.what;
        EXPECT_EQ(outcome.errors, 1) << c.what;
        EXPECT_LE(current.names.size(), 2u) << c.what;
    }
}
}

// ---------------------------------------------------------------------------
// Nested data of variable size: where a field lies depends on walking every
// field stored before it, however much of those the class read.

namespace
{
// Which fields each level asks for, in what order: all as stored (how the data
// is written), the items' ids alone, the tail first and then the ids and the
// leaves' codes, or the tail alone.
enum class DeepRead
{
    kAll,
    kIds,
    kTailThenCodes,
    kTail
};
DeepRead g_DeepRead = DeepRead::kAll;

struct DeepLeaf
{
    std::vector<std::string> words;
    int32_t code = -1;
    static const char* GetTypeString() { return "DeepLeaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (g_DeepRead == DeepRead::kAll)
            transfer.Transfer(words, "words");
        transfer.Transfer(code, "code");
    }
};

struct DeepItem
{
    std::string name;
    std::vector<DeepLeaf> leaves;
    int32_t id = -1;
    static const char* GetTypeString() { return "DeepItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (g_DeepRead == DeepRead::kAll)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(leaves, "leaves");
        }
        transfer.Transfer(id, "id");
        if (g_DeepRead == DeepRead::kTailThenCodes)
            transfer.Transfer(leaves, "leaves");
    }
};

struct Deep
{
    std::vector<DeepItem> items;
    int32_t tail = -1;
    static const char* GetTypeString() { return "Deep"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (g_DeepRead == DeepRead::kTail || g_DeepRead == DeepRead::kTailThenCodes)
            transfer.Transfer(tail, "tail");
        if (g_DeepRead != DeepRead::kTail)
            transfer.Transfer(items, "items");
        if (g_DeepRead == DeepRead::kAll || g_DeepRead == DeepRead::kIds)
            transfer.Transfer(tail, "tail");
    }
};

Deep MakeDeep(int seed)
{
    Deep deep;
    for (int i = 0; i < 4 + seed % 3; ++i)
    {
        DeepItem item;
        item.name = std::string(size_t(i * 3 + seed % 5), char('a' + i));
        for (int j = 0; j < (i + seed) % 4; ++j)
        {
            DeepLeaf leaf;
            for (int k = 0; k < (j + seed) % 3 + 1; ++k)
                leaf.words.push_back(std::string(size_t(k + j + 1), char('p' + k)));
            leaf.code = 1000 * i + 10 * j + seed;
            item.leaves.push_back(leaf);
        }
        item.id = 100 + i + seed;
        deep.items.push_back(item);
    }
    deep.tail = 4242 + seed;
    return deep;
}

// Reads the stored object with the reader, asking for the fields the mode names.
Deep ReadDeep(SafeBinaryRead& reader, const Stored& stored, DeepRead mode)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(stored.bytes.begin(), stored.bytes.end());
    MemoryCacheReader cacher(data);
    reader.Init(stored.tree.Root(), 0, data.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, data.size());
    g_DeepRead = mode;
    Deep value;
    reader.Transfer(value, "Base");
    g_DeepRead = DeepRead::kAll;
    reader.GetCachedReader().End();
    return value;
}
}  // namespace

// One reader reads objects of one stored layout one after the other, as a
// file's objects are read, each asked for in part, in stored or other order:
// every field is found where the object's own bytes put it, not where the
// previous object's did.
TEST_F(SafeBinaryReadTest, NestedVariableDataIsWalkedAsEachObjectStoresIt)
{
    SafeBinaryRead reader;
    LogCapture log;
    for (int seed = 0; seed < 6; ++seed)
    {
        const Deep old = MakeDeep(seed);
        const Stored stored = Store(const_cast<Deep&>(old));
        for (DeepRead mode : {DeepRead::kAll, DeepRead::kTail, DeepRead::kIds, DeepRead::kTailThenCodes})
        {
            const Deep read = ReadDeep(reader, stored, mode);
            const int m = static_cast<int>(mode);
            EXPECT_EQ(read.tail, old.tail) << seed << " mode " << m;
            ASSERT_EQ(read.items.size(), mode == DeepRead::kTail ? 0u : old.items.size()) << seed << " mode " << m;
            for (size_t i = 0; i < read.items.size(); ++i)
            {
                const DeepItem& item = read.items[i];
                EXPECT_EQ(item.id, old.items[i].id) << seed << " mode " << m << " item " << i;
                EXPECT_EQ(item.name, mode == DeepRead::kAll ? old.items[i].name : std::string()) << seed << " mode " << m << " item " << i;
                ASSERT_EQ(item.leaves.size(), mode == DeepRead::kIds ? 0u : old.items[i].leaves.size()) << seed << " mode " << m << " item " << i;
                for (size_t j = 0; j < item.leaves.size(); ++j)
                {
                    EXPECT_EQ(item.leaves[j].code, old.items[i].leaves[j].code) << seed << " mode " << m << " item " << i << " leaf " << j;
                    if (mode == DeepRead::kAll)
                    {
                        EXPECT_EQ(item.leaves[j].words, old.items[i].leaves[j].words) << seed << " item " << i << " leaf " << j;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(log.Errors().empty());

    // A count that does not fit, in an object read after good ones of the same
    // layout, is found out again.
    Deep old = MakeDeep(1);
    Stored stored = Store(old);
    EXPECT_EQ(ReadDeep(reader, stored, DeepRead::kTail).tail, old.tail);
    // The first item's name length.
    const uint32_t hostile = 0x7FFFFFF0u;
    memcpy(stored.bytes.data() + 4, &hostile, 4);
    EXPECT_EQ(ReadDeep(reader, stored, DeepRead::kTail).tail, -1);
    EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(log.Errors().size(), 1u);
}

// ---------------------------------------------------------------------------
// One reader kept across reads, as a loader reading many objects keeps it: it
// remembers its look-ups once it has searched enough, and must still read each
// object as its own stored tree and bytes say.

struct ShapePoint
{
    float x = 0;
    std::string label;
    static const char* GetTypeString() { return "ShapePoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(label, "label");
    }
    bool operator==(const ShapePoint& other) const { return x == other.x && label == other.label; }
};

// The two stored layouts of "Shape": the second moved the name first, stores
// the size as a double and has no m_Extra; each has a field the other lacks.
struct ShapeFirstLayout
{
    int32_t id = 0;
    int32_t layer = 0;
    int32_t mask = 0;
    std::string name;
    float size = 0;
    std::vector<ShapePoint> points;
    int32_t extra = 0;
    static const char* GetTypeString() { return "Shape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_Id");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(extra, "m_Extra");
    }
};
struct ShapeSecondLayout
{
    std::string name;
    double size = 0;
    int32_t id = 0;
    std::vector<ShapePoint> points;
    int32_t other = 0;
    static const char* GetTypeString() { return "Shape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(id, "m_Id");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(other, "m_Other");
    }
};
struct Shape
{
    int32_t id = -1;
    int32_t layer = -1;
    int32_t mask = -1;
    std::string name;
    float size = -1;
    std::vector<ShapePoint> points;
    int32_t extra = -1;
    int32_t other = -1;
    static const char* GetTypeString() { return "Shape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_Id");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(extra, "m_Extra");
        transfer.Transfer(other, "m_Other");
    }
};

// Object i of a layout: names and labels of lengths that differ from object to
// object, so every field after them lies elsewhere in each.
template<class Layout>
Layout MakeShape(int i)
{
    Layout shape;
    shape.id = 1000 + i;
    if constexpr (std::is_same<Layout, ShapeFirstLayout>::value)
    {
        shape.layer = 2000 + i;
        shape.mask = 3000 + i;
    }
    shape.name = std::string(static_cast<size_t>(i % 7), 'n');
    shape.size = 0.5f * static_cast<float>(i);
    for (int p = 0; p < 3 + i % 40; ++p)
        shape.points.push_back({static_cast<float>(p), std::string(static_cast<size_t>((p + i) % 5), 'a' + static_cast<char>(p % 26))});
    return shape;
}

class KeptReader
{
public:
    template<class T>
    ReadOutcome Read(const TypeTree& tree, const Bytes& bytes, T& value, bool swap = false, AllowNameConversions* renames = nullptr,
                     const char* rootName = "Base")
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.begin(), bytes.end());
        MemoryCacheReader cacher(data);
        LogCapture log;
        const TransferInstructionFlags flags = swap ? kTransferSwapBytes : kNoTransferInstructionFlags;
        m_Reader.Init(tree.Root(), 0, data.size(), flags, kMemTempAlloc).InitRead(cacher, 0, data.size());
        m_Reader.SetAllowNameConversions(renames);
        m_Reader.Transfer(value, rootName);
        m_Reader.GetCachedReader().End();
        return {m_Reader.GetCachedReader().IsOutOfBounds(), static_cast<int>(log.Errors().size())};
    }

private:
    SafeBinaryRead m_Reader;
};

void ExpectShapeFrom(const Shape& read, const ShapeFirstLayout& stored, int i)
{
    EXPECT_EQ(read.id, stored.id) << "object " << i;
    EXPECT_EQ(read.layer, stored.layer) << "object " << i;
    EXPECT_EQ(read.mask, stored.mask) << "object " << i;
    EXPECT_EQ(read.name, stored.name) << "object " << i;
    EXPECT_EQ(read.size, stored.size) << "object " << i;
    EXPECT_EQ(read.points, stored.points) << "object " << i;
    EXPECT_EQ(read.extra, stored.extra) << "object " << i;
    EXPECT_EQ(read.other, -1) << "object " << i << ": not stored in this layout";
}

void ExpectShapeFrom(const Shape& read, const ShapeSecondLayout& stored, int i)
{
    EXPECT_EQ(read.id, stored.id) << "object " << i;
    EXPECT_EQ(read.layer, -1) << "object " << i << ": not stored in this layout";
    EXPECT_EQ(read.name, stored.name) << "object " << i;
    EXPECT_EQ(read.size, static_cast<float>(stored.size)) << "object " << i << ": double converted to float";
    EXPECT_EQ(read.points, stored.points) << "object " << i;
    EXPECT_EQ(read.extra, -1) << "object " << i << ": not stored in this layout";
    EXPECT_EQ(read.other, stored.other) << "object " << i;
}

TEST_F(SafeBinaryReadTest, AKeptReaderReadsTwoLayoutsOfOneClassAlternately)
{
    // A layout's tree does not depend on the values. A pass per way the two
    // trees can be given: two tree objects, and one tree object filled with
    // each layout in turn (the same address, other content).
    ShapeFirstLayout firstPrototype;
    ShapeSecondLayout secondPrototype;
    const Stored firstLayout = Store(firstPrototype);
    const Stored secondLayout = Store(secondPrototype);
    for (bool oneTreeObject : {false, true})
    {
        SCOPED_TRACE(oneTreeObject ? "one tree object refilled" : "two tree objects");
        KeptReader kept;
        TypeTree shared(kMemTempAlloc);
        for (int i = 0; i < 60; ++i)
        {
            const bool first = i % 2 == 0;
            if (oneTreeObject)
                shared = first ? firstLayout.tree : secondLayout.tree;
            const TypeTree& tree = oneTreeObject ? shared : first ? firstLayout.tree : secondLayout.tree;
            Shape read;
            ReadOutcome outcome;
            if (first)
            {
                ShapeFirstLayout stored = MakeShape<ShapeFirstLayout>(i);
                stored.extra = 7 * i;
                outcome = kept.Read(tree, Store(stored).bytes, read);
                ExpectShapeFrom(read, stored, i);
            }
            else
            {
                ShapeSecondLayout stored = MakeShape<ShapeSecondLayout>(i);
                stored.other = 3 * i;
                outcome = kept.Read(tree, Store(stored).bytes, read);
                ExpectShapeFrom(read, stored, i);
            }
            EXPECT_FALSE(outcome.outOfBounds) << "object " << i;
            EXPECT_EQ(outcome.errors, 0) << "object " << i;
        }
    }
}

TEST_F(SafeBinaryReadTest, AKeptReaderReadsManyObjectsOfOneLayoutAndManyElements)
{
    // Objects of one stored tree in a row (the case the look-ups are made
    // for), each with its own lengths, then one object whose array is long
    // enough that its elements are read through look-ups made in the same read.
    KeptReader kept;
    ShapeFirstLayout prototype = MakeShape<ShapeFirstLayout>(0);
    Stored layout = Store(prototype);
    for (int i = 0; i < 80; ++i)
    {
        ShapeFirstLayout stored = MakeShape<ShapeFirstLayout>(i);
        stored.extra = -i;
        Stored object = Store(stored);
        Shape read;
        ReadOutcome outcome = kept.Read(layout.tree, object.bytes, read);
        ExpectShapeFrom(read, stored, i);
        EXPECT_FALSE(outcome.outOfBounds);
    }

    ShapeFirstLayout many = MakeShape<ShapeFirstLayout>(1);
    for (int p = 0; p < 300; ++p)
        many.points.push_back({static_cast<float>(-p), std::string(static_cast<size_t>(p % 9), 'z')});
    many.extra = 12345;
    Stored object = Store(many);
    Shape read;
    KeptReader newReader;
    ReadOutcome outcome = newReader.Read(object.tree, object.bytes, read);
    ExpectShapeFrom(read, many, 1);
    EXPECT_FALSE(outcome.outOfBounds);
}

TEST_F(SafeBinaryReadTest, AKeptReaderReadsAnObjectAfterOneThatRanPastItsBytes)
{
    KeptReader kept;
    ShapeFirstLayout prototype = MakeShape<ShapeFirstLayout>(0);
    const Stored layout = Store(prototype);
    for (int i = 0; i < 6; ++i)
    {
        ShapeFirstLayout stored = MakeShape<ShapeFirstLayout>(40 + i);
        Bytes bytes = Store(stored).bytes;
        const bool cut = i % 2 == 1;
        if (cut)
            bytes.resize(bytes.size() / 2);
        Shape read;
        ReadOutcome outcome = kept.Read(layout.tree, bytes, read);
        EXPECT_EQ(outcome.outOfBounds, cut) << "object " << i;
        EXPECT_EQ(outcome.errors, cut ? 1 : 0) << "object " << i;
        if (!cut)
            ExpectShapeFrom(read, stored, 40 + i);
    }
}

// Points whose defaults no stored bytes and no zeroed read give: an element
// that is not located keeps them.
struct MarkedPoint
{
    float x = -7;
    std::string label = "unread";
    static const char* GetTypeString() { return "ShapePoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(label, "label");
    }
    bool operator==(const MarkedPoint& other) const { return x == other.x && label == other.label; }
};
struct MarkedShape
{
    int32_t id = -1;
    std::vector<MarkedPoint> points;
    int32_t extra = -1;
    static const char* GetTypeString() { return "Shape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_Id");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(extra, "m_Extra");
    }
};

TEST_F(SafeBinaryReadTest, ElementsPastTheBytesOfACutObjectAreLeftAsANewReaderLeavesThem)
{
    // The kept reader has look-ups for every element field; in the cut object
    // the walk to a later element runs past the bytes, and that element, like
    // every one after it, is not found.
    KeptReader kept;
    ShapeFirstLayout prototype = MakeShape<ShapeFirstLayout>(0);
    const Stored layout = Store(prototype);
    for (int i = 0; i < 4; ++i)
    {
        ShapeFirstLayout stored = MakeShape<ShapeFirstLayout>(i);
        MarkedShape read;
        kept.Read(layout.tree, Store(stored).bytes, read);
    }
    for (int i = 0; i < 6; ++i)
    {
        ShapeFirstLayout stored = MakeShape<ShapeFirstLayout>(30 + i);
        for (ShapePoint& point : stored.points)
            point.label.assign(40, 'p');
        Bytes bytes = Store(stored).bytes;
        bytes.resize(bytes.size() * 2 / 3);
        MarkedShape byKept;
        MarkedShape byNew;
        KeptReader fresh;
        const ReadOutcome keptOutcome = kept.Read(layout.tree, bytes, byKept);
        const ReadOutcome newOutcome = fresh.Read(layout.tree, bytes, byNew);
        EXPECT_TRUE(keptOutcome.outOfBounds) << "object " << i;
        EXPECT_EQ(keptOutcome.errors, newOutcome.errors) << "object " << i;
        EXPECT_EQ(byKept.id, byNew.id) << "object " << i;
        ASSERT_EQ(byKept.points.size(), byNew.points.size()) << "object " << i;
        EXPECT_EQ(byKept.points.back(), MarkedPoint()) << "object " << i << ": the last element lies past the bytes";
        for (size_t p = 0; p < byKept.points.size(); ++p)
            EXPECT_EQ(byKept.points[p], byNew.points[p]) << "object " << i << " point " << p;
        EXPECT_EQ(byKept.extra, byNew.extra) << "object " << i;
    }
}

// A group whose list of variable-size tags starts after a byte and is padded
// after its elements: the field after it lies at the padded end of the list,
// even when the list is empty.
struct GroupTag
{
    std::string text;
    int32_t weight = 0;
    static const char* GetTypeString() { return "GroupTag"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(weight, "weight");
    }
    bool operator==(const GroupTag& other) const { return text == other.text && weight == other.weight; }
};
struct GroupTagList
{
    std::vector<GroupTag> tags;
    static const char* GetTypeString() { return "GroupTagList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(tags);
        transfer.Align();
    }
};
struct Group
{
    uint8_t flag = 0;
    GroupTagList tags;
    int32_t after = -1;
    static const char* GetTypeString() { return "Group"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(after, "after");
    }
};
struct Board
{
    std::vector<Group> groups;
    int32_t tail = -1;
    static const char* GetTypeString() { return "Board"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(groups, "groups");
        transfer.Transfer(tail, "tail");
    }
};

// Board i: groups whose tag counts differ from group to group, many of them
// empty, with texts of lengths that differ from tag to tag.
Board MakeBoard(int i)
{
    Board board;
    for (int g = 0; g < 5 + i % 4; ++g)
    {
        Group group;
        group.flag = static_cast<uint8_t>(g + i);
        const int count = (g * 7 + i) % 3 == 0 ? 0 : (g + i) % 3 + 1;
        for (int t = 0; t < count; ++t)
            group.tags.tags.push_back({std::string(static_cast<size_t>((t + g + i) % 6), char('a' + t)), 100 * g + t});
        group.after = 7000 + 10 * i + g;
        board.groups.push_back(group);
    }
    board.tail = 9000 + i;
    return board;
}

void ExpectBoard(const Board& read, const Board& stored, const char* reader, int i)
{
    EXPECT_EQ(read.tail, stored.tail) << reader << " board " << i;
    ASSERT_EQ(read.groups.size(), stored.groups.size()) << reader << " board " << i;
    for (size_t g = 0; g < read.groups.size(); ++g)
    {
        EXPECT_EQ(read.groups[g].flag, stored.groups[g].flag) << reader << " board " << i << " group " << g;
        EXPECT_EQ(read.groups[g].tags.tags, stored.groups[g].tags.tags) << reader << " board " << i << " group " << g;
        EXPECT_EQ(read.groups[g].after, stored.groups[g].after) << reader << " board " << i << " group " << g;
    }
}

TEST_F(SafeBinaryReadTest, AKeptReaderFindsTheFieldAfterAnArrayOfVariableElementsEmptyOrNot)
{
    KeptReader kept;
    Board prototype = MakeBoard(0);
    const Stored layout = Store(prototype);
    for (int i = 0; i < 60; ++i)
    {
        const Board stored = MakeBoard(i);
        const Stored object = Store(const_cast<Board&>(stored));
        Board fresh;
        ReadOutcome outcome = ReadTolerantly(object, fresh);
        EXPECT_FALSE(outcome.outOfBounds) << "board " << i;
        ExpectBoard(fresh, stored, "new reader", i);
        Board read;
        outcome = kept.Read(layout.tree, object.bytes, read);
        EXPECT_FALSE(outcome.outOfBounds) << "board " << i;
        EXPECT_EQ(outcome.errors, 0) << "board " << i;
        ExpectBoard(read, stored, "kept reader", i);
    }
}

// A field whose name the class takes from a buffer it changes: the same address
// names another field in the next read.
char g_FieldName[16] = "m_First";
struct TwoFields
{
    int32_t first = 1;
    int32_t second = 2;
    static const char* GetTypeString() { return "TwoFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "m_First");
        transfer.Transfer(second, "m_Second");
    }
};
struct OneNamedField
{
    int32_t value = 0;
    static const char* GetTypeString() { return "TwoFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(value, g_FieldName); }
};

TEST_F(SafeBinaryReadTest, AKeptReaderFindsANameByItsTextNotItsAddress)
{
    TwoFields stored;
    stored.first = 11;
    stored.second = 22;
    Stored object = Store(stored);
    KeptReader kept;
    strcpy(g_FieldName, "m_First");
    for (int i = 0; i < 100; ++i)
    {
        OneNamedField read;
        kept.Read(object.tree, object.bytes, read);
        ASSERT_EQ(read.value, 11) << "read " << i;
    }
    strcpy(g_FieldName, "m_Second");
    OneNamedField read;
    kept.Read(object.tree, object.bytes, read);
    EXPECT_EQ(read.value, 22);
    strcpy(g_FieldName, "m_Missing");
    OneNamedField missing;
    missing.value = -5;
    kept.Read(object.tree, object.bytes, missing);
    EXPECT_EQ(missing.value, -5) << "a field that is not stored keeps its value";
    strcpy(g_FieldName, "m_First");
}

namespace
{
// ---------------------------------------------------------------------------
// A kept reader against a new reader for every object (which searches every
// field): both must read each object alike, whatever the kept one remembered
// from the objects before it.

template<class Read>
void ExpectKeptReadsAsNew(KeptReader& kept, const Stored& object, const Read& before, bool swap, int i, AllowNameConversions* renames = nullptr)
{
    Read fresh = before;
    Read remembered = before;
    const ReadOutcome freshOutcome = ReadTolerantly(object, fresh, renames, swap);
    const ReadOutcome keptOutcome = kept.Read(object.tree, object.bytes, remembered, swap, renames);
    EXPECT_TRUE(remembered == fresh) << "object " << i;
    EXPECT_EQ(keptOutcome.outOfBounds, freshOutcome.outOfBounds) << "object " << i;
    EXPECT_EQ(keptOutcome.errors, freshOutcome.errors) << "object " << i;
}

// Strings and vectors of numbers between numbers: the counts differ from object
// to object, so does the alignment after each.
struct StoredSequences
{
    int32_t head = 0;
    std::string name;
    int32_t afterName = 0;
    std::vector<uint8_t> bytes;
    int32_t afterBytes = 0;
    std::vector<float> floats;
    std::vector<int16_t> shorts;
    uint8_t flag = 0;
    std::vector<int32_t> ints;
    std::string last;
    static const char* GetTypeString() { return "Sequences"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(afterName, "m_AfterName");
        transfer.Transfer(bytes, "m_Bytes");
        transfer.Align();
        transfer.Transfer(afterBytes, "m_AfterBytes");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(shorts, "m_Shorts");
        transfer.Align();
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(ints, "m_Ints");
        transfer.Transfer(last, "m_Last");
    }
};
// The class now: the shorts are ints and the ints floats (each element
// converted; the floats are as large as the ints), the bytes are read after
// the number that followed them.
struct Sequences
{
    int32_t head = -1;
    std::string name = "?";
    int32_t afterName = -1;
    std::vector<uint8_t> bytes;
    int32_t afterBytes = -1;
    std::vector<float> floats;
    std::vector<int32_t> shorts;
    uint8_t flag = 0;
    std::vector<float> ints;
    std::string last = "?";
    static const char* GetTypeString() { return "Sequences"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(afterName, "m_AfterName");
        transfer.Transfer(afterBytes, "m_AfterBytes");
        transfer.Transfer(bytes, "m_Bytes");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(shorts, "m_Shorts");
        transfer.Transfer(flag, "m_Flag");
        transfer.Transfer(ints, "m_Ints");
        transfer.Transfer(last, "m_Last");
    }
    bool operator==(const Sequences& other) const
    {
        return head == other.head && name == other.name && afterName == other.afterName && bytes == other.bytes && afterBytes == other.afterBytes &&
               floats == other.floats && shorts == other.shorts && flag == other.flag && ints == other.ints && last == other.last;
    }
};

StoredSequences MakeSequences(int i)
{
    StoredSequences stored;
    stored.head = 100 + i;
    stored.name = std::string(static_cast<size_t>(i % 9), static_cast<char>('a' + i % 26));
    stored.afterName = 200 + i;
    for (int b = 0; b < i % 6; ++b)
        stored.bytes.push_back(static_cast<uint8_t>(b + i));
    stored.afterBytes = 300 + i;
    for (int f = 0; f < i % 4; ++f)
        stored.floats.push_back(0.25f * static_cast<float>(f + i));
    for (int h = 0; h < i % 3; ++h)
        stored.shorts.push_back(static_cast<int16_t>(-h - i));
    stored.flag = static_cast<uint8_t>(i % 2);
    for (int n = 0; n < i % 4; ++n)
        stored.ints.push_back(n * 1000 + i);
    stored.last = std::string(static_cast<size_t>(i % 5), 'z');
    return stored;
}

TEST_F(SafeBinaryReadTest, AKeptReaderReadsStringsAndNumberVectorsAsANewReaderDoes)
{
    // Every 17th object's name claims more bytes than the object has, another's
    // float count does: each is reported once and read as a new reader reads it,
    // and the objects after it are read whole.
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "bytes swapped" : "native bytes");
        KeptReader kept;
        // One tree for every object, as a file holds one per layout.
        StoredSequences prototype;
        Stored object = Store(prototype, swap);
        for (int i = 0; i < 200; ++i)
        {
            StoredSequences stored = MakeSequences(i);
            object.bytes = Store(stored, swap).bytes;
            if (i % 17 == 5 || i % 17 == 11)
            {
                // The name's count lies after the head; the float count after
                // the name, its number, the bytes (aligned) and their number.
                const size_t at = i % 17 == 5 ? 4 : 8 + ((stored.name.size() + 3) & ~size_t(3)) + 4 + ((4 + stored.bytes.size() + 3) & ~size_t(3)) + 4;
                const uint32_t hostile = swap ? 0xF0FFFF7Fu : 0x7FFFFFF0u;
                memcpy(object.bytes.data() + at, &hostile, 4);
            }
            ExpectKeptReadsAsNew(kept, object, Sequences(), swap, i);
        }
        // And the values themselves, once the look-ups are made.
        StoredSequences stored = MakeSequences(205);
        Sequences read;
        const ReadOutcome outcome = kept.Read(object.tree, Store(stored, swap).bytes, read, swap);
        EXPECT_FALSE(outcome.outOfBounds);
        EXPECT_EQ(read.name, stored.name);
        EXPECT_EQ(read.afterName, stored.afterName);
        EXPECT_EQ(read.bytes, stored.bytes);
        EXPECT_EQ(read.afterBytes, stored.afterBytes);
        EXPECT_EQ(read.floats, stored.floats);
        EXPECT_EQ(read.shorts, std::vector<int32_t>(stored.shorts.begin(), stored.shorts.end()));
        EXPECT_EQ(read.flag, stored.flag);
        EXPECT_EQ(read.ints, std::vector<float>(stored.ints.begin(), stored.ints.end()));
        EXPECT_EQ(read.last, stored.last);
    }
}

// A record stored as its bytes in memory, and the stored forms of it read into
// it: in its own form its vectors are read in one copy; in any other (fields in
// another order, one stored as another type, one renamed, one more) field by
// field, as a new reader reads them.
struct PlainPoint
{
    float x = -1;
    float y = -1;
    static const char* GetTypeString() { return "Point"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    bool operator==(const PlainPoint& other) const { return x == other.x && y == other.y; }
};
template<class X, class Y>
struct StoredPoint
{
    X x = 0;
    Y y = 0;
    static const char* GetTypeString() { return "Point"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
template<class X, class Y>
template<class TransferFunction>
void StoredPoint<X, Y>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}
struct SwappedPoint : StoredPoint<float, float>
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(y, "y");
        transfer.Transfer(x, "x");
    }
};
struct RenamedPoint : StoredPoint<float, float>
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "z");
    }
};
// Stored as 8 bytes as well: an int pair at the same places.
struct IntPoint : StoredPoint<int32_t, int32_t>
{
};
struct LongerPoint : StoredPoint<float, float>
{
    float z = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredPoint<float, float>::Transfer(transfer);
        transfer.Transfer(z, "z");
    }
};

template<class Point>
struct StoredPoints
{
    int32_t head = 0;
    std::vector<Point> points;
    std::vector<Point> more;
    int32_t tail = 0;
    static const char* GetTypeString() { return "Points"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(more, "m_More");
        transfer.Transfer(tail, "m_Tail");
    }
    bool operator==(const StoredPoints& other) const { return head == other.head && points == other.points && more == other.more && tail == other.tail; }
};

template<class Point>
StoredPoints<Point> MakePoints(int i)
{
    StoredPoints<Point> stored;
    stored.head = 100 + i;
    for (int p = 0; p < i % 4; ++p)
    {
        Point point;
        point.x = static_cast<decltype(point.x)>(p + i);
        point.y = static_cast<decltype(point.y)>(-p - i) / 2;
        stored.points.push_back(point);
    }
    stored.more.resize(static_cast<size_t>(i % 3), stored.points.empty() ? Point() : stored.points.back());
    stored.tail = 200 + i;
    return stored;
}

template<class Point>
void ExpectPointsReadAsByANewReader(const char* layout)
{
    SCOPED_TRACE(layout);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "bytes swapped" : "native bytes");
        KeptReader kept;
        StoredPoints<Point> prototype;
        Stored object = Store(prototype, swap);
        for (int i = 0; i < 120; ++i)
        {
            StoredPoints<Point> stored = MakePoints<Point>(i);
            object.bytes = Store(stored, swap).bytes;
            // Every 13th object's count claims more points than there are bytes.
            if (i % 13 == 6)
            {
                const uint32_t hostile = swap ? 0xF0FFFF7Fu : 0x7FFFFFF0u;
                memcpy(object.bytes.data() + 4, &hostile, 4);
            }
            ExpectKeptReadsAsNew(kept, object, StoredPoints<PlainPoint>(), swap, i);
        }
    }
}

TEST_F(SafeBinaryReadTest, AKeptReaderReadsVectorsOfRecordsStoredAsTheirBytesAsANewReaderDoes)
{
    ExpectPointsReadAsByANewReader<PlainPoint>("the record's own form");
    ExpectPointsReadAsByANewReader<SwappedPoint>("fields in the other order");
    ExpectPointsReadAsByANewReader<RenamedPoint>("a field renamed");
    ExpectPointsReadAsByANewReader<IntPoint>("ints of the same size");
    ExpectPointsReadAsByANewReader<LongerPoint>("a field more");

    // And the values, once the look-ups are made: by name, converted.
    KeptReader kept;
    StoredPoints<SwappedPoint> swappedPrototype;
    const Stored swapped = Store(swappedPrototype);
    StoredPoints<IntPoint> intPrototype;
    const Stored ints = Store(intPrototype);
    StoredPoints<PlainPoint> plainPrototype;
    const Stored plain = Store(plainPrototype);
    for (int i = 0; i < 40; ++i)
    {
        StoredPoints<SwappedPoint> storedSwapped = MakePoints<SwappedPoint>(i);
        StoredPoints<PlainPoint> fromSwapped;
        kept.Read(swapped.tree, Store(storedSwapped).bytes, fromSwapped);
        StoredPoints<IntPoint> storedInts = MakePoints<IntPoint>(i);
        StoredPoints<PlainPoint> fromInts;
        kept.Read(ints.tree, Store(storedInts).bytes, fromInts);
        StoredPoints<PlainPoint> storedPlain = MakePoints<PlainPoint>(i);
        StoredPoints<PlainPoint> fromPlain;
        kept.Read(plain.tree, Store(storedPlain).bytes, fromPlain);
        EXPECT_TRUE(fromPlain == storedPlain) << "object " << i;
        ASSERT_EQ(fromSwapped.points.size(), storedSwapped.points.size());
        ASSERT_EQ(fromInts.points.size(), storedInts.points.size());
        for (size_t p = 0; p < storedSwapped.points.size(); ++p)
        {
            EXPECT_EQ(fromSwapped.points[p].x, storedSwapped.points[p].x) << "object " << i;
            EXPECT_EQ(fromSwapped.points[p].y, storedSwapped.points[p].y) << "object " << i;
            EXPECT_EQ(fromInts.points[p].x, static_cast<float>(storedInts.points[p].x)) << "object " << i;
            EXPECT_EQ(fromInts.points[p].y, static_cast<float>(storedInts.points[p].y)) << "object " << i;
        }
        EXPECT_EQ(fromInts.tail, storedInts.tail);
    }
}

// Vectors of records read field by field, of variable and of fixed size, into
// an object that holds elements before the read: a stored empty vector
// leaves none.
struct Lists
{
    int32_t head = -1;
    std::vector<std::string> names;
    std::vector<OldInner> inners;
    int32_t tail = -1;
    static const char* GetTypeString() { return "Lists"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(names, "m_Names");
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(tail, "m_Tail");
    }
    bool operator==(const Lists& other) const
    {
        if (head != other.head || names != other.names || tail != other.tail || inners.size() != other.inners.size())
            return false;
        for (size_t i = 0; i < inners.size(); ++i)
        {
            if (inners[i].a != other.inners[i].a || inners[i].b != other.inners[i].b)
                return false;
        }
        return true;
    }
};

TEST_F(SafeBinaryReadTest, AKeptReaderEmptiesVectorsStoredEmptyAsANewReaderDoes)
{
    Lists before;
    before.names = {"stale"};
    before.inners = {{7, 7.5f}};
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "bytes swapped" : "native bytes");
        KeptReader kept;
        Lists prototype;
        Stored object = Store(prototype, swap);
        for (int i = 0; i < 120; ++i)
        {
            Lists stored;
            stored.head = i;
            for (int n = 0; n < i % 3; ++n)
                stored.names.push_back(std::string(static_cast<size_t>(n + 1), 'n'));
            for (int n = 0; n < i % 2; ++n)
                stored.inners.push_back({n + i, 0.5f * static_cast<float>(i)});
            stored.tail = 1000 + i;
            object.bytes = Store(stored, swap).bytes;
            ExpectKeptReadsAsNew(kept, object, before, swap, i);
            Lists read = before;
            kept.Read(object.tree, object.bytes, read, swap);
            EXPECT_TRUE(read == stored) << "object " << i;
        }
    }
}

// A class that asks for other fields depending on what it read: a version
// picks the fields and their order, a flag whether a field is read at all,
// and one field is read with another type (converted) only in some versions.
struct StoredVersioned
{
    int32_t version = 0;
    std::string name;
    int32_t a = 0;
    std::vector<int32_t> list;
    bool flag = false;
    double d = 0;
    int32_t c = 0;
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(version, "m_Version");
        transfer.Transfer(a, "m_A");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(list, "m_List");
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(d, "m_D");
        transfer.Transfer(c, "m_C");
    }
};
struct Versioned
{
    int32_t version = -1;
    std::string name = "?";
    int32_t a = -1;
    float aAsFloat = -1;
    std::vector<int32_t> list;
    bool flag = false;
    double d = -1;
    int32_t c = -1;
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(version, "m_Version");
        if (version % 3 == 0)
        {
            transfer.Transfer(a, "m_A");
            transfer.Transfer(name, "m_Name");
        }
        else if (version % 3 == 1)
        {
            // The field asked for at the same place as above, as another type.
            transfer.Transfer(aAsFloat, "m_A");
            transfer.Transfer(name, "m_Name");
            transfer.Transfer(list, "m_List");
        }
        else
            transfer.Transfer(list, "m_List");
        transfer.Transfer(flag, "m_Flag");
        if (flag)
            transfer.Transfer(d, "m_D");
        transfer.Transfer(c, "m_C");
    }
    bool operator==(const Versioned& other) const
    {
        return version == other.version && name == other.name && a == other.a && aAsFloat == other.aAsFloat && list == other.list &&
               flag == other.flag && d == other.d && c == other.c;
    }
};

TEST_F(SafeBinaryReadTest, AKeptReaderFollowsFieldsAskedDependingOnWhatWasRead)
{
    KeptReader kept;
    StoredVersioned prototype;
    Stored object = Store(prototype);
    for (int i = 0; i < 240; ++i)
    {
        StoredVersioned stored;
        // Runs of one version, then alternation, so remembered look-ups meet
        // both repeated and changing requests.
        stored.version = i < 80 ? i / 20 : i;
        stored.name = std::string(static_cast<size_t>(i % 6), 'v');
        stored.a = 7 * i;
        for (int e = 0; e < i % 5; ++e)
            stored.list.push_back(e * i);
        stored.flag = (i / 3) % 2 == 0;
        stored.d = 0.5 * i;
        stored.c = -i;
        object.bytes = Store(stored).bytes;
        ExpectKeptReadsAsNew(kept, object, Versioned(), false, i);

        Versioned read;
        kept.Read(object.tree, object.bytes, read);
        const int pick = stored.version % 3;
        EXPECT_EQ(read.a, pick == 0 ? stored.a : -1) << "object " << i;
        EXPECT_EQ(read.aAsFloat, pick == 1 ? static_cast<float>(stored.a) : -1.0f) << "object " << i;
        EXPECT_EQ(read.name, pick == 2 ? std::string("?") : stored.name) << "object " << i;
        EXPECT_EQ(read.list, pick == 0 ? std::vector<int32_t>() : stored.list) << "object " << i;
        EXPECT_EQ(read.d, stored.flag ? stored.d : -1.0) << "object " << i;
        EXPECT_EQ(read.c, stored.c) << "object " << i;
    }
}

TEST_F(SafeBinaryReadTest, AKeptReaderSeesItsTreeChangedInPlace)
{
    // The tree object stays, its nodes change: the two fields' names trade
    // places (same node count, same strings), so each reads the other's bytes.
    TwoFields stored;
    stored.first = 11;
    stored.second = 22;
    Stored object = Store(stored);
    KeptReader kept;
    for (int i = 0; i < 100; ++i)
    {
        TwoFields read;
        kept.Read(object.tree, object.bytes, read);
        ASSERT_EQ(read.first, 11) << "read " << i;
        ASSERT_EQ(read.second, 22) << "read " << i;
    }
    TypeTree::Nodes& nodes = object.tree.GetNodes();
    ASSERT_EQ(nodes.size(), 3u);
    std::swap(nodes[1].m_NameStrOffset, nodes[2].m_NameStrOffset);
    TwoFields read;
    kept.Read(object.tree, object.bytes, read);
    EXPECT_EQ(read.first, 22);
    EXPECT_EQ(read.second, 11);
}
// Fields asked for in another order than they were stored: each request after
// the first stands before the field found last, one after a field of variable
// size (found by walking), one after fixed fields only, one first of all; and
// one asked for only when a value read earlier says so.
struct StoredOutOfOrder
{
    int32_t head = 0;
    std::string text;
    int32_t count = 0;
    std::vector<int16_t> list;
    float value = 0;
    static const char* GetTypeString() { return "OutOfOrder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(list, "m_List");
        transfer.Transfer(value, "m_Value");
    }
};
// The same fields in another order whose last field has the same node as in
// the first: the searches that start there are the same requests at the same
// place of either tree, and find other nodes.
struct StoredShuffled
{
    std::string text;
    int32_t head = 0;
    std::vector<int16_t> list;
    int32_t count = 0;
    float value = 0;
    static const char* GetTypeString() { return "OutOfOrder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(head, "m_Head");
        transfer.Transfer(list, "m_List");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(value, "m_Value");
    }
};
struct OutOfOrder
{
    float value = -1;
    int32_t count = -1;
    std::string text = "?";
    int32_t head = -1;
    std::vector<int16_t> list;
    static const char* GetTypeString() { return "OutOfOrder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(text, "m_Text");
        if (count % 3 != 0)
            transfer.Transfer(head, "m_Head");
        transfer.Transfer(list, "m_List");
    }
    bool operator==(const OutOfOrder& other) const
    {
        return value == other.value && count == other.count && text == other.text && head == other.head && list == other.list;
    }
};

template<class Layout>
Layout MakeOutOfOrder(int i)
{
    Layout stored;
    stored.head = 100 + i;
    stored.text = std::string(static_cast<size_t>(i % 11), static_cast<char>('a' + i % 26));
    stored.count = i;
    for (int e = 0; e < i % 4; ++e)
        stored.list.push_back(static_cast<int16_t>(e - i));
    stored.value = 0.25f * static_cast<float>(i);
    return stored;
}

template<class Layout>
void ExpectOutOfOrderFrom(const OutOfOrder& read, const Layout& stored, int i)
{
    EXPECT_EQ(read.value, stored.value) << "object " << i;
    EXPECT_EQ(read.count, stored.count) << "object " << i;
    EXPECT_EQ(read.text, stored.text) << "object " << i;
    EXPECT_EQ(read.head, stored.count % 3 != 0 ? stored.head : -1) << "object " << i;
    EXPECT_EQ(read.list, stored.list) << "object " << i;
}

template<class Layout>
void ReadOutOfOrderObject(KeptReader& kept, Stored& object, bool swap, int i)
{
    Layout stored = MakeOutOfOrder<Layout>(i);
    object.bytes = Store(stored, swap).bytes;
    ExpectKeptReadsAsNew(kept, object, OutOfOrder(), swap, i);
    OutOfOrder read;
    kept.Read(object.tree, object.bytes, read, swap);
    ExpectOutOfOrderFrom(read, stored, i);
}

TEST_F(SafeBinaryReadTest, AKeptReaderFindsFieldsAskedBeforeTheFieldFoundLast)
{
    StoredOutOfOrder firstPrototype;
    StoredShuffled secondPrototype;
    const Stored firstLayout = Store(firstPrototype);
    const Stored secondLayout = Store(secondPrototype);
    const struct
    {
        const char* name;
        bool swap;
        // Objects of one layout in a row before the other's, read from one
        // tree object refilled (the same address, another tree); 0 for the
        // first layout alone.
        int run;
    } cases[] = {{"one layout", false, 0}, {"one layout, swapped", true, 0}, {"two layouts alternately", false, 1}, {"two layouts in runs", false, 40}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeptReader kept;
        Stored object;
        for (int i = 0; i < 160; ++i)
        {
            const bool second = c.run != 0 && (i / c.run) % 2 == 1;
            object.tree = second ? secondLayout.tree : firstLayout.tree;
            if (second)
                ReadOutOfOrderObject<StoredShuffled>(kept, object, c.swap, i);
            else
                ReadOutOfOrderObject<StoredOutOfOrder>(kept, object, c.swap, i);
        }
    }
}

// A rename lets a field stored earlier under its old name be found first by
// the search's second pass: once one is allowed, the field asked for before
// the field found last is the renamed one, however often it was found
// without before.
struct StoredBeforeRename
{
    int32_t old = 1;
    int32_t current = 2;
    int32_t last = 3;
    static const char* GetTypeString() { return "SafeBinaryReadLateRename"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(old, "m_Old");
        transfer.Transfer(current, "m_Current");
        transfer.Transfer(last, "m_Last");
    }
};
struct ReadAfterRename
{
    int32_t last = -1;
    int32_t current = -1;
    static const char* GetTypeString() { return "SafeBinaryReadLateRename"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(last, "m_Last");
        transfer.Transfer(current, "m_Current");
    }
    bool operator==(const ReadAfterRename& other) const { return last == other.last && current == other.current; }
};

TEST_F(SafeBinaryReadTest, AKeptReaderSeesARenameAllowedAfterItFoundTheFieldWithout)
{
    enum class Arrives
    {
        InTheReadsRegistry,
        InAnotherRegistryGivenToTheRead,
        InTheGlobalRegistry
    };
    const struct
    {
        const char* name;
        Arrives arrives;
    } cases[] = {{"entered into the read's own registry", Arrives::InTheReadsRegistry},
                 {"another registry given to the read", Arrives::InAnotherRegistryGivenToTheRead},
                 {"entered into the global registry", Arrives::InTheGlobalRegistry}};
    StoredBeforeRename stored;
    const Stored object = Store(stored);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AllowNameConversions* own = CreateAllowNameConversions();
        AllowNameConversions* other = CreateAllowNameConversions();
        KeptReader kept;
        for (int i = 0; i < 100; ++i)
        {
            ReadAfterRename read;
            kept.Read(object.tree, object.bytes, read, false, own);
            ASSERT_EQ(read.current, stored.current) << "read " << i;
        }
        AllowNameConversions* renames = own;
        if (c.arrives == Arrives::InTheReadsRegistry)
            RegisterAllowNameConversion(*own, "SafeBinaryReadLateRename", "m_Old", "m_Current");
        else if (c.arrives == Arrives::InAnotherRegistryGivenToTheRead)
        {
            RegisterAllowNameConversion(*other, "SafeBinaryReadLateRename", "m_Old", "m_Current");
            renames = other;
        }
        else
            RegisterAllowNameConversion("SafeBinaryReadLateRename", "m_Old", "m_Current");
        ExpectKeptReadsAsNew(kept, object, ReadAfterRename(), false, 0, renames);
        ReadAfterRename read;
        kept.Read(object.tree, object.bytes, read, false, renames);
        EXPECT_EQ(read.current, stored.old);
        EXPECT_EQ(read.last, stored.last);
        DestroyAllowNameConversions(own);
        DestroyAllowNameConversions(other);
        if (c.arrives == Arrives::InTheGlobalRegistry)
        {
            // The rename goes again; the player's own stay.
            const bool builtin = GetGlobalAllowNameConversions()->hasBuiltinRenames;
            CleanupGlobalAllowNameConversions();
            if (builtin)
                RegisterBuiltinAllowNameConversions();
        }
    }
}

// ---------------------------------------------------------------------------
// Ends of nested fields of variable size: an element whose last field is
// itself of variable size, arrays of such elements in arrays, and a field the
// class asks for that is not stored, right after a structure of variable size
// (the stored layout's last field in one layout, followed by another in the
// other). In the first layout every book also stores a last field the class
// no longer reads. Where each later field lies follows from the ends of those
// before.

template<bool kPagesStored>
struct StoredBook
{
    std::string title;
    std::vector<std::string> notes;
    int32_t pages = 0;
    static const char* GetTypeString() { return "Book"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(title, "title");
        transfer.Transfer(notes, "notes");
        if (kPagesStored)
            transfer.Transfer(pages, "pages");
    }
};

template<bool kPagesStored>
struct StoredRow
{
    std::vector<StoredBook<kPagesStored> > books;
    static const char* GetTypeString() { return "Row"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(books, "books"); }
};

struct Book
{
    std::string title;
    std::vector<std::string> notes;
    static const char* GetTypeString() { return "Book"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(title, "title");
        transfer.Transfer(notes, "notes");
    }
    bool operator==(const Book& other) const { return title == other.title && notes == other.notes; }
    template<bool kPagesStored>
    bool operator==(const StoredBook<kPagesStored>& stored) const { return title == stored.title && notes == stored.notes; }
};

struct Row
{
    std::vector<Book> books;
    static const char* GetTypeString() { return "Row"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(books, "books"); }
    bool operator==(const Row& other) const { return books == other.books; }
    template<bool kPagesStored>
    bool operator==(const StoredRow<kPagesStored>& stored) const
    {
        if (books.size() != stored.books.size())
            return false;
        for (size_t b = 0; b < books.size(); ++b)
        {
            if (!(books[b] == stored.books[b]))
                return false;
        }
        return true;
    }
};

// The stored layouts: books with their pages and the count after the
// featured book, or neither.
template<bool kCountStored>
struct StoredShelf
{
    uint8_t flag = 0;
    std::vector<StoredRow<kCountStored> > rows;
    StoredBook<kCountStored> featured;
    int32_t count = 0;
    static const char* GetTypeString() { return "Shelf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(rows, "rows");
        transfer.Transfer(featured, "featured");
        if (kCountStored)
            transfer.Transfer(count, "count");
    }
};

// The class: a field after the featured book that no layout stores.
struct Shelf
{
    uint8_t flag = 0;
    std::vector<Row> rows;
    Book featured;
    int32_t added = -7;
    int32_t count = -1;
    static const char* GetTypeString() { return "Shelf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(rows, "rows");
        transfer.Transfer(featured, "featured");
        transfer.Transfer(added, "added");
        transfer.Transfer(count, "count");
    }
    bool operator==(const Shelf& other) const
    {
        return flag == other.flag && rows == other.rows && featured == other.featured && added == other.added && count == other.count;
    }
};

// Books of differing sizes: titles and note counts vary, some rows and some
// books' notes are empty.
template<bool kPagesStored>
StoredBook<kPagesStored> MakeBook(int seed)
{
    StoredBook<kPagesStored> book;
    book.pages = 10 + seed;
    book.title = std::string(static_cast<size_t>(seed % 7), char('a' + seed % 26));
    for (int n = 0; n < seed % 4; ++n)
        book.notes.push_back(std::string(static_cast<size_t>((seed + n) % 5), char('k' + n)));
    return book;
}

template<bool kCountStored>
StoredShelf<kCountStored> MakeShelf(int i)
{
    StoredShelf<kCountStored> shelf;
    shelf.flag = static_cast<uint8_t>(i);
    for (int r = 0; r < 1 + i % 4; ++r)
    {
        StoredRow<kCountStored> row;
        for (int b = 0; b < (r + i) % 4; ++b)
            row.books.push_back(MakeBook<kCountStored>(i * 11 + r * 5 + b));
        shelf.rows.push_back(row);
    }
    shelf.featured = MakeBook<kCountStored>(i + 3);
    shelf.count = 500 + i;
    return shelf;
}

template<bool kCountStored>
void ExpectShelfFrom(const Shelf& read, const StoredShelf<kCountStored>& stored, int i)
{
    EXPECT_EQ(read.flag, stored.flag) << "object " << i;
    ASSERT_EQ(read.rows.size(), stored.rows.size()) << "object " << i;
    for (size_t r = 0; r < read.rows.size(); ++r)
        EXPECT_TRUE(read.rows[r] == stored.rows[r]) << "object " << i << " row " << r;
    EXPECT_TRUE(read.featured == stored.featured) << "object " << i;
    EXPECT_EQ(read.added, -7) << "object " << i << ": not stored";
    EXPECT_EQ(read.count, kCountStored ? stored.count : -1) << "object " << i;
}

// Object i in the layout's bytes, read through the layout's own tree, so that
// a kept reader keeps what it remembered of that tree.
template<bool kCountStored>
void ReadShelf(KeptReader& kept, Stored& layout, int i, bool swap)
{
    StoredShelf<kCountStored> stored = MakeShelf<kCountStored>(i);
    layout.bytes = Store(stored, swap).bytes;
    Shelf read;
    const ReadOutcome outcome = kept.Read(layout.tree, layout.bytes, read, swap);
    EXPECT_FALSE(outcome.outOfBounds) << "object " << i;
    EXPECT_EQ(outcome.errors, 0) << "object " << i;
    ExpectShelfFrom(read, stored, i);
    ExpectKeptReadsAsNew(kept, layout, Shelf(), swap, i);
}

TEST_F(SafeBinaryReadTest, NestedFieldsOfVariableSizeEndWhereTheirBytesDo)
{
    StoredShelf<true> withCount;
    StoredShelf<false> withoutCount;
    Stored countLayout = Store(withCount);
    Stored featuredLastLayout = Store(withoutCount);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "byte-swapped" : "native order");
        // One reader for both layouts in turn, and one for each layout alone.
        KeptReader alternating;
        KeptReader countOnly;
        KeptReader featuredLastOnly;
        for (int i = 0; i < 40; ++i)
        {
            if (i % 2 == 0)
                ReadShelf<true>(alternating, countLayout, i, swap);
            else
                ReadShelf<false>(alternating, featuredLastLayout, i, swap);
            ReadShelf<true>(countOnly, countLayout, i, swap);
            ReadShelf<false>(featuredLastOnly, featuredLastLayout, i, swap);
        }
    }
}

// A corrupted count of books in a row, after good objects of the layout (so
// the look-ups the kept reader made find the array): a count no bytes could
// hold, and one that the bytes left could hold only if a book took one byte.
// The read reports it once, makes no books and finds nothing after it, as a
// new reader does.
TEST_F(SafeBinaryReadTest, ACorruptedCountInANestedArrayIsFoundByAKeptReader)
{
    StoredShelf<true> prototype;
    Stored layout = Store(prototype);
    // The flag (padded to 4), the row count, then the first row's book count.
    const size_t firstBookCount = 8;
    enum class Count
    {
        kPastAnyBytes,
        kOneByteABook
    };
    for (Count count : {Count::kPastAnyBytes, Count::kOneByteABook})
    {
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(std::string(count == Count::kPastAnyBytes ? "past any bytes" : "one byte a book") + (swap ? ", byte-swapped" : ""));
            KeptReader kept;
            for (int i = 0; i < 20; ++i)
                ReadShelf<true>(kept, layout, i, swap);
            StoredShelf<true> stored = MakeShelf<true>(5);
            ASSERT_GE(stored.rows.size(), 2u);
            layout.bytes = Store(stored, swap).bytes;
            Stored& object = layout;
            const size_t bytesLeft = object.bytes.size() - firstBookCount - 4;
            int32_t hostile = count == Count::kPastAnyBytes ? 0x3FFFFFFF : static_cast<int32_t>(bytesLeft / 2);
            if (swap)
                SwapEndianBytes(hostile);
            memcpy(object.bytes.data() + firstBookCount, &hostile, 4);
            Shelf read;
            const ReadOutcome outcome = kept.Read(layout.tree, object.bytes, read, swap);
            EXPECT_TRUE(outcome.outOfBounds);
            EXPECT_EQ(outcome.errors, 1);
            ASSERT_EQ(read.rows.size(), stored.rows.size());
            EXPECT_TRUE(read.rows[0].books.empty());
            EXPECT_EQ(read.count, -1) << "nothing is found after the corrupted count";
            ExpectKeptReadsAsNew(kept, object, Shelf(), swap, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Arrays of fixed-size elements and fixed-size last fields, read by a kept
// reader: the fields after them lie where their ends say.

// Five bytes, so a count of keys rarely leaves the array aligned.
struct TrackKey
{
    float time = 0.0f;
    uint8_t flag = 0;
    static const char* GetTypeString() { return "TrackKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(flag, "flag");
    }
    bool operator==(const TrackKey& other) const { return time == other.time && flag == other.flag; }
};

// Of variable size, ending in a byte aligned after it.
struct TrackMark
{
    std::string label;
    int32_t frame = 0;
    uint8_t kind = 0;
    static const char* GetTypeString() { return "TrackMark"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(frame, "frame");
        transfer.Transfer(kind, "kind");
        transfer.Align();
    }
    bool operator==(const TrackMark& other) const { return label == other.label && frame == other.frame && kind == other.kind; }
};

struct Track
{
    std::vector<TrackKey> keys;
    std::vector<TrackMark> marks;
    std::vector<TrackKey> tail;
    int32_t after = -1;
    static const char* GetTypeString() { return "Track"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keys, "keys");
        transfer.Align();
        transfer.Transfer(marks, "marks");
        transfer.Transfer(tail, "tail");
        transfer.Transfer(after, "after");
    }
    bool operator==(const Track& other) const { return keys == other.keys && marks == other.marks && tail == other.tail && after == other.after; }
};

Track MakeTrack(int i)
{
    Track track;
    for (int k = 0; k < i % 6; ++k)
        track.keys.push_back(TrackKey{static_cast<float>(i + k) * 0.5f, static_cast<uint8_t>(k + 1)});
    for (int m = 0; m < 1 + i % 3; ++m)
        track.marks.push_back(TrackMark{std::string(static_cast<size_t>((i + m) % 5), char('p' + m)), 100 * i + m, static_cast<uint8_t>(i + m)});
    for (int k = 0; k < (i + 2) % 4; ++k)
        track.tail.push_back(TrackKey{static_cast<float>(k), static_cast<uint8_t>(200 + k)});
    track.after = 9000 + i;
    return track;
}

TEST_F(SafeBinaryReadTest, FieldsAfterFixedSizeElementsAndLastNumbersAreFoundByAKeptReader)
{
    Track prototype;
    Stored layout = Store(prototype);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "byte-swapped" : "native order");
        KeptReader kept;
        for (int i = 0; i < 40; ++i)
        {
            const Track stored = MakeTrack(i);
            Track copy = stored;
            layout.bytes = Store(copy, swap).bytes;
            Track read;
            const ReadOutcome outcome = kept.Read(layout.tree, layout.bytes, read, swap);
            EXPECT_FALSE(outcome.outOfBounds) << "object " << i;
            EXPECT_EQ(outcome.errors, 0) << "object " << i;
            EXPECT_TRUE(read == stored) << "object " << i;
        }
    }
}

// A corrupted count of the first keys after good objects: one no bytes could
// hold, and smaller ones, which move every field after the keys (the reader
// reads what lies there, which may run past the bytes, as a new reader does).
TEST_F(SafeBinaryReadTest, ACorruptedCountOfFixedSizeElementsIsReadByAKeptReaderAsByANewOne)
{
    Track prototype;
    Stored layout = Store(prototype);
    const struct
    {
        const char* name;
        int32_t count;
        bool pastTheBytes;
    } cases[] = {
        {"past any bytes", 0x3FFFFFFF, true},
        {"one key fewer", 4, false},
        {"none", 0, false},
    };
    for (const auto& corruption : cases)
    {
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(std::string(corruption.name) + (swap ? ", byte-swapped" : ""));
            KeptReader kept;
            for (int i = 0; i < 20; ++i)
            {
                Track good = MakeTrack(i);
                layout.bytes = Store(good, swap).bytes;
                Track read;
                kept.Read(layout.tree, layout.bytes, read, swap);
            }
            Track stored = MakeTrack(5);
            ASSERT_EQ(stored.keys.size(), 5u);
            layout.bytes = Store(stored, swap).bytes;
            int32_t count = corruption.count;
            if (swap)
                SwapEndianBytes(count);
            memcpy(layout.bytes.data(), &count, 4);
            Track read;
            const ReadOutcome outcome = kept.Read(layout.tree, layout.bytes, read, swap);
            if (corruption.pastTheBytes)
            {
                EXPECT_TRUE(outcome.outOfBounds);
                EXPECT_EQ(outcome.errors, 1);
                EXPECT_TRUE(read.keys.empty());
            }
            else
                EXPECT_EQ(read.keys.size(), static_cast<size_t>(corruption.count));
            ExpectKeptReadsAsNew(kept, layout, Track(), swap, 0);
        }
    }
}
// ---------------------------------------------------------------------------
// Structures whose last child is a structure of variable size, which itself
// ends in a byte aligned after it, followed by their parent's next field: each
// end is handed up from the last child. A class that no longer reads the last
// stored fields of such a structure finds the field after it all the same.

struct Leaf
{
    std::string text;
    uint8_t tail = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(tail, "tail");
        transfer.Align();
    }
};

// The class reads the leaf, or only the number before it.
template<bool kLeafRead>
struct Middle
{
    int32_t id = -1;
    Leaf leaf;
    static const char* GetTypeString() { return "Middle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        if (kLeafRead)
            transfer.Transfer(leaf, "leaf");
    }
};

template<bool kLeafRead>
struct Outer
{
    Middle<kLeafRead> middle;
    int32_t after = -1;
    std::vector<Middle<kLeafRead> > list;
    int16_t last = -1;
    static const char* GetTypeString() { return "Outer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(middle, "middle");
        transfer.Transfer(after, "after");
        transfer.Transfer(list, "list");
        transfer.Transfer(last, "last");
    }
    bool operator==(const Outer& other) const
    {
        if (after != other.after || last != other.last || list.size() != other.list.size() || !Same(middle, other.middle))
            return false;
        for (size_t m = 0; m < list.size(); ++m)
        {
            if (!Same(list[m], other.list[m]))
                return false;
        }
        return true;
    }
    static bool Same(const Middle<kLeafRead>& a, const Middle<kLeafRead>& b)
    {
        return a.id == b.id && a.leaf.text == b.leaf.text && a.leaf.tail == b.leaf.tail;
    }
};

Middle<true> MakeMiddle(int seed)
{
    Middle<true> middle;
    middle.id = 100 + seed;
    middle.leaf.text = std::string(static_cast<size_t>(seed % 7), char('a' + seed % 26));
    middle.leaf.tail = static_cast<uint8_t>(seed + 1);
    return middle;
}

Outer<true> MakeOuter(int i)
{
    Outer<true> outer;
    outer.middle = MakeMiddle(i);
    outer.after = 7000 + i;
    for (int m = 0; m < i % 4; ++m)
        outer.list.push_back(MakeMiddle(i * 3 + m));
    outer.last = static_cast<int16_t>(-100 - i);
    return outer;
}

template<bool kLeafRead>
void ExpectOuterFrom(const Outer<kLeafRead>& read, const Outer<true>& stored, int i)
{
    const Leaf unread;
    EXPECT_EQ(read.middle.id, stored.middle.id) << "object " << i;
    EXPECT_EQ(read.middle.leaf.text, kLeafRead ? stored.middle.leaf.text : unread.text) << "object " << i;
    EXPECT_EQ(read.middle.leaf.tail, kLeafRead ? stored.middle.leaf.tail : unread.tail) << "object " << i;
    EXPECT_EQ(read.after, stored.after) << "object " << i;
    ASSERT_EQ(read.list.size(), stored.list.size()) << "object " << i;
    for (size_t m = 0; m < read.list.size(); ++m)
    {
        EXPECT_EQ(read.list[m].id, stored.list[m].id) << "object " << i << " element " << m;
        EXPECT_EQ(read.list[m].leaf.tail, kLeafRead ? stored.list[m].leaf.tail : unread.tail) << "object " << i << " element " << m;
    }
    EXPECT_EQ(read.last, stored.last) << "object " << i;
}

template<bool kLeafRead>
void ReadOuters(bool swap)
{
    Outer<true> prototype;
    Stored layout = Store(prototype);
    KeptReader kept;
    for (int i = 0; i < 40; ++i)
    {
        Outer<true> stored = MakeOuter(i);
        layout.bytes = Store(stored, swap).bytes;
        Outer<kLeafRead> read;
        const ReadOutcome outcome = kept.Read(layout.tree, layout.bytes, read, swap);
        EXPECT_FALSE(outcome.outOfBounds) << "object " << i;
        EXPECT_EQ(outcome.errors, 0) << "object " << i;
        ExpectOuterFrom(read, stored, i);
        ExpectKeptReadsAsNew(kept, layout, Outer<kLeafRead>(), swap, i);
    }
}

TEST_F(SafeBinaryReadTest, NestedLastChildrenHandTheirEndsToTheFieldAfterTheirParent)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "byte-swapped" : "native order");
        {
            SCOPED_TRACE("every field read");
            ReadOuters<true>(swap);
        }
        {
            SCOPED_TRACE("the leaf not read");
            ReadOuters<false>(swap);
        }
    }
}

// The root's name is compared for every layout a kept reader reads, and for
// every other name it is asked with, however often it matched before.
TEST_F(SafeBinaryReadTest, AKeptReaderComparesTheRootNameOfEveryLayoutAndRequest)
{
    Outer<true> stored = MakeOuter(3);
    Stored base = Store(stored);
    Stored other;
    other.bytes = base.bytes;
    ProxyTransfer proxy(other.tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(stored, "Other");
    KeptReader kept;
    for (int i = 0; i < 20; ++i)
    {
        Outer<true> read;
        EXPECT_EQ(kept.Read(base.tree, base.bytes, read).errors, 0);
    }
    const struct
    {
        const char* name;
        const Stored* layout;
        const char* rootName;
        int errors;
    } cases[] = {
        {"the same layout", &base, "Base", 0},
        {"another root name asked", &base, "NotBase", 1},
        {"a layout of another root name", &other, "Base", 1},
        {"the first layout again", &base, "Base", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outer<true> read;
        const ReadOutcome outcome = kept.Read(c.layout->tree, c.layout->bytes, read, false, nullptr, c.rootName);
        EXPECT_EQ(outcome.errors, c.errors);
        ExpectOuterFrom(read, stored, 3);
    }
}
}  // namespace
