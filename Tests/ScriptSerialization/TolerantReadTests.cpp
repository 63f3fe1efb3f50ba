// Tolerant reading: data saved by the first version of a script (GameOld),
// with the tree the type-tree builder made for it, read into the current
// version (Game). Fields are found by name, converted where a conversion
// exists and otherwise left as they are.
#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace TolerantReadTest
{
class TolerantRead : public ScriptFixture
{
protected:
    static void SetUpTestSuite()
    {
        ScriptFixture::SetUpTestSuite();
        InitializeStdConverters();
    }
};

// The saved first version: its bytes from the writer and its tree.
struct Saved
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

void Save(MonoObject* instance, Saved& saved)
{
    BuildScriptTree(instance, saved.tree);
    saved.bytes = WriteFields(instance);
}

// The process-wide rename table with one entry for the test, removed again.
class ScopedRename
{
public:
    ScopedRename(const char* typeName, const char* oldName, const char* newName) : m_Key(typeName, newName)
    {
        AllowNameConversions& table = *GetGlobalAllowNameConversions();
        m_Existed = table.renames.count(m_Key) != 0;
        RegisterAllowNameConversion(typeName, oldName, newName);
    }
    ~ScopedRename()
    {
        if (!m_Existed)
            GetGlobalAllowNameConversions()->renames.erase(m_Key);
    }

private:
    AllowNameConversions::TypeAndName m_Key;
    bool m_Existed = false;
};
}  // namespace TolerantReadTest

using namespace TolerantReadTest;

// Every rule of the two-pass lookup and the converter table in one pair of
// versions: moved, added, removed, renamed and retyped fields, scalars that
// became arrays and the reverse, nested objects and lists of them.
TEST_F(TolerantRead, FirstVersionDataLoadsIntoTheCurrentVersion)
{
    Held old = NewScriptIn("GameOld", "Layout");
    Saved saved;
    Save(old.Get(), saved);
    ASSERT_EQ(saved.bytes.size(), TreeLayoutSize(saved.tree, saved.bytes));

    ScopedRename rename("Layout", "oldName", "newName");
    Held current = NewScript("Layout");
    LogCapture capture;
    ReadOutcome outcome = ReadTolerantly(current.Get(), saved.tree, saved.bytes);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
    EXPECT_EQ("{last=99,"                              // moved from last to first
              "shortToInt=-3,byteToInt=200,"          // widened by the stored signedness
              "longToInt=77,"                         // no conversion from SInt64: initializer kept
              "intToFloat=7,floatToDouble=1.5,doubleToFloat=2.25,"
              "bigToByte=44,"                         // 300 keeps its low byte
              "intToString=\"\","                     // opened, nothing converted: empty
              "stringToInt=9,"                        // no conversion: initializer kept
              "v2ToV3={x=1,y=2,z=7},v3ToV2={x=1,y=2},"  // members by name
              "scalarToArray=[],"                     // a stored scalar has no elements
              "arrayToScalar=4,"                      // a stored array is no number
              "shortsToInts=[-1,2,300],"              // each element converted
              "floatsToInts=[0,0],"                   // no conversion: defaults of the stored length
              "newName=\"renamed\","                  // found under its registered old name
              "part={kept=5,added=-2},"               // nested fields by name
              "parts=List(2/2)[{kept=5,added=-2},{kept=5,added=-2}],"
              "added=42,absentList=List(2/4)[4,5],"   // not stored: untouched (count and capacity)
              "absentNested={made=21},"               // null and not stored: a constructed object
              "c32={r=1,g=2,b=3,a=4},mask={m_Mask=0},flag=false,absentText=\"stays\"}",
              Dump(current.Get()));

    // Without the rename the old name is only skipped.
    GetGlobalAllowNameConversions()->renames.erase(std::make_pair("Layout", "newName"));
    Held unrenamed = NewScript("Layout");
    ReadTolerantly(unrenamed.Get(), saved.tree, saved.bytes);
    EXPECT_NE(std::string::npos, Dump(unrenamed.Get()).find("newName=\"init\"")) << Dump(unrenamed.Get());
}

// Stored trees edited the way older writers or other layouts store a field:
// a bool stored as "bool", a layer mask of node version 1, a string stored as
// an int and an int stored as a string.
TEST_F(TolerantRead, EditedStoredTypesAndVersions)
{
    struct Case
    {
        const char* node;
        const char* type;
        int version;
        int maskValue;
        const char* expected;
    };
    const Case cases[] = {
        {"flag", "bool", 1, 0x20, "{flag=true,mask={m_Mask=32},text=\"t\",numbers=[1,2,3],after=8}"},
        // Version 1 with bit 5: every layer above too.
        {"mask", "BitField", 1, 0x20, "{flag=true,mask={m_Mask=-65504},text=\"t\",numbers=[1,2,3],after=8}"},
        {"mask", "BitField", 1, 0x10, "{flag=true,mask={m_Mask=16},text=\"t\",numbers=[1,2,3],after=8}"},
        {"mask", "BitField", 2, 0x20, "{flag=true,mask={m_Mask=32},text=\"t\",numbers=[1,2,3],after=8}"},
        // A string stored as another type is emptied; an exact number keeps its value.
        {"text", "int", 1, 0x20, "{flag=true,mask={m_Mask=32},text=\"\",numbers=[1,2,3],after=8}"},
        {"after", "string", 1, 0x20, "{flag=true,mask={m_Mask=32},text=\"t\",numbers=[1,2,3],after=5}"},
    };
    for (const Case& c : cases)
    {
        Held source = NewScript("Retyped");
        CallVoid(source.Get(), "Fill", c.maskValue, 8);
        Saved saved;
        Save(source.Get(), saved);
        TypeTreeIterator node = FindNode(saved.tree, c.node);
        ASSERT_FALSE(node.IsNull()) << c.node;
        saved.tree.AssignTypeString(node, c.type);
        saved.tree.GetNode(node).m_Version = static_cast<int16_t>(c.version);
        Held target = NewScript("Retyped");
        ReadOutcome outcome = ReadTolerantly(target.Get(), saved.tree, saved.bytes);
        EXPECT_FALSE(outcome.outOfBounds) << c.node;
        EXPECT_EQ(c.expected, Dump(target.Get())) << c.node << " " << c.type << " v" << c.version;
    }
}

// A stored Color32 keeps its byte order when the data is byte-swapped; the
// numbers around it are swapped back.
TEST_F(TolerantRead, ByteSwappedDataKeepsColor32ByteOrder)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    int32_t last = 0;
    proxy.Transfer(last, "last");
    ColorRGBA32 color;
    proxy.Transfer(color, "c32");
    proxy.EndTransfer();
    Blob blob(true);
    blob.I32(123456).Raw({9, 8, 7, 6});
    Held target = NewScript("Layout");
    ReadTolerantly(target.Get(), tree, blob.Bytes(), kTransferSwapBytes);
    std::string dump = Dump(target.Get());
    EXPECT_NE(std::string::npos, dump.find("{last=123456,")) << dump;
    EXPECT_NE(std::string::npos, dump.find("c32={r=9,g=8,b=7,a=6}")) << dump;
}

// Trees whose sizes disagree with the stream, and data cut short: the reader
// stops at the object's stored bytes (nothing is read beyond the allocation),
// what lies before the fault loads and what it cannot reach keeps its value.
TEST_F(TolerantRead, TreesWithInconsistentSizesStopAtTheStoredBytes)
{
    struct Case
    {
        const char* node;
        int32_t byteSize;
        size_t keepBytes;
        bool maskLoads;
    };
    const Case cases[] = {
        {"text", 1 << 30, SIZE_MAX, true},   // a fixed size far beyond the data
        {"numbers", 1 << 30, SIZE_MAX, true},
        {"numbers", -1, 8, true},            // the data cut inside the string
        {"after", 4, 0, false},              // no data at all
        {"Array", 64, SIZE_MAX, true},       // the string's array claims a fixed size
    };
    for (const Case& c : cases)
    {
        Held source = NewScript("Retyped");
        CallVoid(source.Get(), "Fill", 3, 8);
        Saved saved;
        Save(source.Get(), saved);
        TypeTreeIterator node = FindNode(saved.tree, c.node);
        ASSERT_FALSE(node.IsNull()) << c.node;
        saved.tree.GetNode(node).m_ByteSize = c.byteSize;
        if (c.keepBytes != SIZE_MAX)
            saved.bytes.resize(c.keepBytes);
        Held target = NewScript("Retyped");
        LogCapture capture;
        ReadOutcome outcome = ReadTolerantly(target.Get(), saved.tree, saved.bytes);
        EXPECT_LE(outcome.position, saved.bytes.size()) << c.node;
        std::string dump = Dump(target.Get());
        EXPECT_EQ(c.maskLoads, dump.find("mask={m_Mask=3}") != std::string::npos) << c.node << " " << dump;
        if (c.keepBytes != SIZE_MAX)
        {
            EXPECT_NE(std::string::npos, dump.find("after=5}")) << c.node << " " << dump;
        }
    }
}

// A stored element count the data cannot hold is refused before anything is
// sized: the array loads empty, the fields before it keep what they read.
TEST_F(TolerantRead, HostileStoredCountLoadsAnEmptyArray)
{
    Held source = NewScript("Retyped");
    CallVoid(source.Get(), "Fill", 3, 8);
    Saved saved;
    Save(source.Get(), saved);
    // flag and padding, mask, the string "t" with its padding: the count follows.
    const size_t countPosition = 4 + 4 + 8;
    ASSERT_LT(countPosition + 4, saved.bytes.size());
    // Five elements need one more word than the three elements and the int
    // behind them.
    for (int32_t count : {INT32_MAX, -1, 5})
    {
        std::vector<uint8_t> bytes = saved.bytes;
        memcpy(&bytes[countPosition], &count, sizeof(count));
        Held target = NewScript("Retyped");
        LogCapture capture;
        ReadOutcome outcome = ReadTolerantly(target.Get(), saved.tree, bytes);
        EXPECT_LE(outcome.position, bytes.size());
        std::string dump = Dump(target.Get());
        EXPECT_EQ(0u, dump.find("{flag=true,mask={m_Mask=3},text=\"t\",numbers=[]")) << count << " " << dump;
    }
}

namespace TolerantReadTest
{
// The element node "data" of a stored collection field.
TypeTreeIterator StoredElement(const TypeTree& tree, const char* field)
{
    TypeTreeIterator node = FindNode(tree, field);
    return node.IsNull() || node.Children().IsNull() ? TypeTreeIterator() : node.Children().Children().Next();
}
}  // namespace TolerantReadTest

// Plain elements stored exactly as held are copied in one block; elements of
// another version or byte order take the element-by-element path, which loads
// the same values where nothing changed and applies the version rule where
// the version did.
TEST_F(TolerantRead, PlainArraysLoadByBlockAndByElement)
{
    Held source = NewScript("PlainArrays");
    CallVoid(source.Get(), "Fill", 40, 0x21);
    Saved saved;
    Save(source.Get(), saved);
    const std::string sourceDump = Dump(source.Get());
    const std::string oldMask = "{m_Mask=-65503}";

    struct Case
    {
        const char* field;
        int version;
    };
    const Case cases[] = {
        {nullptr, 0},      // as saved: every array in one block
        {"points", 2},     // another element version: one by one, same values
        {"colors", 3},
        {"masks", 3},      // any layer mask version but 1 keeps the value
        {"floats", 2},
    };
    for (const Case& c : cases)
    {
        TypeTree tree = saved.tree;
        if (c.field != nullptr)
        {
            TypeTreeIterator element = StoredElement(tree, c.field);
            ASSERT_FALSE(element.IsNull()) << c.field;
            tree.GetNode(element).m_Version = static_cast<int16_t>(c.version);
        }
        Held target = NewScript("PlainArrays");
        ReadOutcome outcome = ReadTolerantly(target.Get(), tree, saved.bytes);
        EXPECT_FALSE(outcome.outOfBounds);
        EXPECT_EQ(saved.bytes.size(), outcome.position);
        EXPECT_EQ(sourceDump, Dump(target.Get())) << (c.field != nullptr ? c.field : "as saved");
    }

    // A layer mask element of version 1 with bit 5 meant every layer above too.
    TypeTree tree = saved.tree;
    TypeTreeIterator mask = StoredElement(tree, "masks");
    tree.GetNode(mask).m_Version = 1;
    Held target = NewScript("PlainArrays");
    ReadTolerantly(target.Get(), tree, saved.bytes);
    std::string dump = Dump(target.Get());
    EXPECT_NE(std::string::npos, dump.find("masks=[" + oldMask + "," + oldMask)) << dump;
    EXPECT_NE(std::string::npos, dump.find(oldMask + "],tail=7}")) << dump;
}

// Byte-swapped data never takes the block: each element is swapped back.
TEST_F(TolerantRead, ByteSwappedPlainArraysLoadElementByElement)
{
    Held source = NewScript("PlainArrays");
    CallVoid(source.Get(), "Fill", 2, 0x21);
    Saved saved;
    Save(source.Get(), saved);
    Blob swapped(true);
    swapped.I32(2).F32(0.0f).F32(0.5f);
    swapped.I32(2).F32(0).F32(0).F32(0).F32(1).F32(-1).F32(2);
    swapped.I32(2).Raw({0, 1, 2, 255, 1, 2, 3, 255});
    swapped.I32(2).U32(0x21).U32(0x21);
    swapped.I32(7);
    ASSERT_EQ(saved.bytes.size(), swapped.Size());
    Held target = NewScript("PlainArrays");
    ReadOutcome outcome = ReadTolerantly(target.Get(), saved.tree, swapped.Bytes(), kTransferSwapBytes);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(Dump(source.Get()), Dump(target.Get()));
}

// Compound elements whose type changed are read member by member: members
// found by name load, the others keep the element's default, stored members
// without a counterpart are skipped. The grown array lies last, where its
// smaller stored elements could not hold as many of today's.
TEST_F(TolerantRead, ChangedCompoundElementsLoadMemberByMember)
{
    Held old = NewScriptIn("GameOld", "Shapes");
    Saved saved;
    Save(old.Get(), saved);
    Held current = NewScript("Shapes");
    ReadOutcome outcome = ReadTolerantly(current.Get(), saved.tree, saved.bytes);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ("{shrunk=[{x=1,y=2},{x=4,y=5}],"
              "colors=[{r=0,g=0,b=0,a=0}],"
              "grown=[{x=1,y=2,z=0},{x=3,y=4,z=0},{x=5,y=6,z=0},{x=7,y=8,z=0}]}",
              Dump(current.Get()));
}
