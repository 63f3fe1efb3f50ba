// Layout compatibility, size recomputation, and names and paths read from trees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/Serialization/TypeTreeIO.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"

namespace
{
// Gives the tests a small tree with known positions: root 0, flag 1, count 2, and names from 3 on.
// The mutations below use these indices, so reordering the fields breaks them.
struct Layout
{
    bool flag = false;
    int count = 0;
    std::vector<std::string> names;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        // Marks the flag node as aligned afterwards, which gives the "align after" case below a
        // bit to clear.
        transfer.Align();
        transfer.Transfer(count, "count");
        transfer.Transfer(names, "names");
    }
};

// The tree is generated from the Transfer function above, so it has the shape real serialized
// structs get. Each call builds a new tree that a test may change freely.
TypeTree LayoutTree()
{
    Layout layout;
    TypeTree tree;
    GenerateStructTypeTree(layout, "Layout", tree);
    return tree;
}
}

// Each case makes one change to a copy of the same tree and states whether the plain check and the
// check with indices still accept it. The index case is the one where the two answers differ.
TEST(IsStreamedBinaryCompatible, ComparesWhatTheStreamedReaderDependsOn)
{
    struct Case
    {
        const char* what;
        std::function<void(TypeTree&)> change;
        bool compatible;
        bool compatibleWithIndices;
    };
    const Case cases[] = {
        {"identical", [](TypeTree&) {}, true, true},
        {"meta bit 0x1", [](TypeTree& t) { t.GetNodes()[2].m_MetaFlag |= 0x1; }, true, true},
        {"array flag", [](TypeTree& t) { t.GetNodes()[2].m_IsArray = 1; }, true, true},
        {"align after", [](TypeTree& t) { t.GetNodes()[1].m_MetaFlag &= ~kMetaAlignAfter; }, false, false},
        {"byte size", [](TypeTree& t) { t.GetNodes()[2].m_ByteSize = 8; }, false, false},
        {"version", [](TypeTree& t) { t.GetNodes()[0].m_Version = 2; }, false, false},
        {"name", [](TypeTree& t) { t.AssignNameString(t.IteratorAt(2), "amount"); }, false, false},
        {"type name", [](TypeTree& t) { t.AssignTypeString(t.IteratorAt(2), "unsigned int"); }, false, false},
        {"index", [](TypeTree& t) { t.GetNodes()[2].m_Index = 40; }, true, false},
        {"extra child", [](TypeTree& t) { t.AssignNameString(t.AddChild(static_cast<size_t>(0)), "more"); }, false, false},
    };
    TypeTree original = LayoutTree();
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps earlier changes from piling up.
        TypeTree changed = original;
        c.change(changed);
        EXPECT_EQ(IsStreamedBinaryCompatible(original.Root(), changed.Root()), c.compatible) << c.what;
        // Compared the other way round as well, since compatibility must not depend on which tree
        // comes first.
        EXPECT_EQ(IsStreamedBinaryCompatible(changed.Root(), original.Root()), c.compatible) << c.what;
        EXPECT_EQ(IsStreamedBinaryCompatibleAndIndices(original.Root(), changed.Root()), c.compatibleWithIndices) << c.what;
    }
}

TEST(IsStreamedBinaryCompatible, CommonNamesMatchTheSameTextStoredLocally)
{
    // Two one-field trees: "value" of type "int", once by the common offset and
    // once as the tree's own text.
    auto blob = [](bool local) {
        StoredBytesBuilder bytes(false);
        // Header with node count and string bytes: "value" takes 5 + 1, and the local variant adds
        // 3 + 1 for "int", giving 10 in place of 6.
        bytes.U32(2).U32(local ? 10 : 6);
        bytes.Node(1, 0, 0, kCommon | 55, kCommon | 55, 4, 0, 0);
        // The local variant's type offset is 6, right behind "value" and its terminator. The name
        // offset 0 is the same in both variants.
        bytes.Node(1, 1, 0, local ? 6 : kCommon | 222, 0, 4, 1, 0);
        bytes.Text("value");
        if (local)
            bytes.Text("int");
        return bytes.Bytes();
    };
    TypeTree common;
    TypeTree local;
    for (auto* pair : {&common, &local})
    {
        std::vector<uint8_t> stored = blob(pair == &local);
        const uint8_t* cursor = stored.data();
        ASSERT_TRUE(pair->BlobRead(cursor, stored.data() + stored.size(), 15, false));
    }
    // The two trees store different offsets for the type, so a comparison of raw offsets would
    // fail here; the texts behind them have to be compared.
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(common.Root(), local.Root()));
    local.AssignTypeString(local.IteratorAt(1), "float");
    EXPECT_FALSE(IsStreamedBinaryCompatible(common.Root(), local.Root()));
    // Two null iterators count as equal layouts, while a null against a real node does not.
    EXPECT_TRUE(IsStreamedBinaryCompatible(TypeTreeIterator(), TypeTreeIterator()));
    EXPECT_FALSE(IsStreamedBinaryCompatible(common.Root(), TypeTreeIterator()));
}

TEST(RecalculateTypeTreeByteSize, RenumbersAndResumsEveryNode)
{
    TypeTree tree = LayoutTree();
    // Taken before the damage below, so the recomputed tree can be compared with what generation
    // produced.
    std::vector<TypeTreeRow> expected = TypeTreeRows(tree);
    // Sizes of nodes with children are recomputed; leaves keep theirs.
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        // Damages each index and the size of each node that has children. Leaf sizes stay, because
        // the recomputation has nothing else to derive the sums from.
        tree.GetNodes()[i].m_Index = 99;
        if (!tree.IteratorAt(i).Children().IsNull())
            tree.GetNodes()[i].m_ByteSize = 1234;
    }
    int index = 0;
    RecalculateTypeTreeByteSize(tree, tree.Root(), index);
    // The counter is passed by reference and advanced once per node, so from 0 it ends at the
    // number of nodes.
    EXPECT_EQ(index, static_cast<int>(tree.GetNodes().size()));
    EXPECT_EQ(TypeTreeRows(tree), expected);

    // Fixed children sum up; an array node is variable whatever its children.
    TypeTree fixed;
    TypeTreeIterator a = fixed.AddChild(static_cast<size_t>(0));
    fixed.GetNode(a).m_ByteSize = 4;
    TypeTreeIterator b = fixed.AddChild(static_cast<size_t>(0));
    fixed.GetNode(b).m_ByteSize = 8;
    // Numbering continues from whatever the caller passes: the root gets 5, a gets 6 and b gets 7,
    // while the root's size becomes 4 + 8 = 12.
    index = 5;
    RecalculateTypeTreeByteSize(fixed, fixed.Root(), index);
    EXPECT_EQ(fixed.GetNodes()[0].m_ByteSize, 12);
    EXPECT_EQ(fixed.GetNodes()[0].m_Index, 5);
    EXPECT_EQ(fixed.GetNodes()[2].m_Index, 7);
    fixed.GetNodes()[0].m_IsArray = 1;
    // The children still sum to 12, so -1 can come from nothing but the array flag.
    RecalculateTypeTreeByteSize(fixed, fixed.Root(), index);
    EXPECT_EQ(fixed.GetNodes()[0].m_ByteSize, -1);

    // Sizes from a file that no 32-bit size can hold make the node variable.
    fixed.GetNodes()[0].m_IsArray = 0;
    // Twice 2147483647 is 4294967294, which doesn't fit a signed 32-bit size. The sum has to be
    // checked before it is stored, or it would wrap to a wrong value.
    fixed.GetNode(a).m_ByteSize = 0x7FFFFFFF;
    fixed.GetNode(b).m_ByteSize = 0x7FFFFFFF;
    RecalculateTypeTreeByteSize(fixed, fixed.Root(), index);
    EXPECT_EQ(fixed.GetNodes()[0].m_ByteSize, -1);
}

TEST(GetTypePath, SeparatorsFirstThenRootToNode)
{
    TypeTree tree;
    tree.AssignNameString(tree.Root(), "Base");
    tree.AssignTypeString(tree.Root(), "GameObject");
    TypeTreeIterator name = tree.AddChild(tree.Root());
    tree.AssignNameString(name, "m_Name");
    tree.AssignTypeString(name, "string");
    TypeTreeIterator array = tree.AddChild(name);
    tree.AssignNameString(array, "Array");
    tree.AssignTypeString(array, "Array");

    std::string path = "prefix:";
    GetTypePath(name, path);
    // The path is appended to what the string already holds, which is why the later calls clear it
    // first. One separator is written per level above the node: one for m_Name, two for Array,
    // none for the root.
    EXPECT_EQ(path, "prefix: -> Base(GameObject) m_Name(string) ");
    path.clear();
    GetTypePath(array, path);
    EXPECT_EQ(path, " ->  -> Base(GameObject) m_Name(string) Array(Array) ");
    path.clear();
    GetTypePath(tree.Root(), path);
    EXPECT_EQ(path, "Base(GameObject) ");
}

TEST(TypeTreeNames, ReferenceClassNamesAndSeparators)
{
    struct Case
    {
        const char* type;
        const char* engineClass;
        const char* scriptClass;
    };
    // A name counts when it is closed by '>', so the three unfinished forms yield empty strings
    // from both functions. A leading '$' decides which function answers, and the other one returns
    // an empty string.
    const Case cases[] = {
        {"PPtr<Material>", "Material", ""},
        {"PPtr<$PlayerController>", "", "PlayerController"},
        {"PPtr<", "", ""},
        {"PPtr<$", "", ""},
        {"PPtr<X", "", ""},
        {"vector", "", ""},
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        tree.AssignTypeString(tree.Root(), c.type);
        EXPECT_EQ(ExtractPPtrClassName(tree.Root()), c.engineClass) << c.type;
        EXPECT_EQ(ExtractMonoPPtrClassName(tree.Root()), c.scriptClass) << c.type;
    }
    EXPECT_EQ(FindTypeTreeSeperator("m_Items.m_Count"), 7u);
    // Without a dot the result is the length of the text. "m_Items" therefore gives 7, the same as
    // "m_Items.m_Count", and a caller has to look at the character there to tell the cases apart.
    EXPECT_EQ(FindTypeTreeSeperator("m_Items"), 7u);
    EXPECT_EQ(FindTypeTreeSeperator(".x"), 0u);
    EXPECT_EQ(FindTypeTreeSeperator(""), 0u);
}

TEST(TypeTreeContainers, ElementTypeAndStoredSize)
{
    TypeTree tree = LayoutTree();
    // Steps over flag and count to reach the third field.
    TypeTreeIterator names = tree.Root().Children().Next().Next();
    ASSERT_STREQ(names.Name(), "names");
    TypeTreeIterator element = GetContainerElementType(names);
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Name(), "data");
    EXPECT_STREQ(element.Type(), "string");
    EXPECT_TRUE(GetContainerElementType(tree.Root().Children()).IsNull());  // a bool has no "Array"

    // A 32-bit count with its low byte first, followed by too few bytes for three strings. The
    // size comes from the count alone, so the elements are not looked at.
    const uint8_t stored[] = {3, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(GetContainerArraySize(names, stored), 3);
}
