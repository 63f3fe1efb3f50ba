// The tree itself: a new tree, the string rule, navigation, byte offsets,
// copying subtrees and the debug text.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Root "Base"(Thing) with children a(int) [with child a1], b(float) and c(vector).
TypeTree MakeSample()
{
    // Built in depth-first order, so the node indices are Base 0, a 1, a1 2, b 3 and c 4. The
    // tests below address nodes by these numbers.
    TypeTree tree;
    tree.AssignNameString(tree.Root(), "Base");
    tree.AssignTypeString(tree.Root(), "Thing");
    struct Child
    {
        // Index of a node that already exists. The entry for a1 names 1, which is a, because a was
        // added just before it.
        size_t father;
        const char* name;
        const char* type;
        int size;
    };
    const Child children[] = {{0, "a", "int", 4}, {1, "a1", "char", 1}, {0, "b", "float", 4}, {0, "c", "vector", -1}};
    for (const Child& child : children)
    {
        TypeTreeIterator node = tree.AddChild(child.father);
        tree.AssignNameString(node, child.name);
        tree.AssignTypeString(node, child.type);
        // The size of a is set to 4 although its one child has size 1. Nothing corrects that here,
        // and the append test relies on the mismatch to show that sizes get recomputed.
        tree.GetNode(node).m_ByteSize = child.size;
    }
    return tree;
}
}

TEST(TypeTree, NewTreeHasOneDefaultRoot)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodes().size(), 1u);
    const TypeTreeNode& root = tree.GetNodes()[0];
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Level, 0);
    EXPECT_EQ(root.m_IsArray, 0);
    EXPECT_EQ(root.m_TypeStrOffset, 0u);
    EXPECT_EQ(root.m_NameStrOffset, 0u);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    // Both side buffers start empty: names enter the string buffer when they are assigned, byte
    // offsets when the first one is set.
    EXPECT_TRUE(tree.GetStringBuffer().empty());
    EXPECT_TRUE(tree.GetByteOffsets().empty());
    // Offset 0 names nothing while the buffer is empty.
    EXPECT_EQ(tree.Root().Name(), nullptr);
    EXPECT_EQ(tree.Root().Type(), nullptr);
}

TEST(TypeTree, StringRule)
{
    TypeTree tree;
    // Common names are never copied.
    EXPECT_EQ(tree.EnterString("int"), kCommon | 222);
    EXPECT_EQ(tree.EnterString("Base"), kCommon | 55);
    EXPECT_EQ(tree.EnterString("m_ScriptingClassIdentifier"), kCommon | 1015);
    EXPECT_TRUE(tree.GetStringBuffer().empty());
    // Other names are stored once each.
    EXPECT_EQ(tree.EnterString("m_LocalPosition"), 0u);
    // Offsets count the terminator: "m_LocalPosition" takes 15 + 1 bytes, so the next name starts
    // at 16, and "m_Speed" with its 7 + 1 bytes brings the buffer to 24.
    EXPECT_EQ(tree.EnterString("m_Speed"), 16u);
    EXPECT_EQ(tree.EnterString("m_LocalPosition"), 0u);
    EXPECT_EQ(tree.GetStringBuffer().size(), 24u);
    // The empty name is kept in the tree: the common block's last byte lies past
    // the 1042 bytes other readers know.
    uint32_t empty = tree.EnterString("");
    EXPECT_EQ(empty, 24u);
    EXPECT_STREQ(tree.GetString(empty), "");
    // A text taken from the tree's own buffer is found without a copy.
    EXPECT_EQ(tree.EnterString(tree.GetString(16u)), 16u);
    EXPECT_EQ(tree.GetStringBuffer().size(), 25u);

    TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.AssignTypeString(child, "int");
    tree.AssignNameString(child, "m_Speed");
    EXPECT_STREQ(child.Type(), "int");
    // Compares addresses, not text: a common name resolves to the shared literal itself.
    EXPECT_EQ(child.Type(), Vezod::CommonString::gLiteral_int);
    EXPECT_STREQ(child.Name(), "m_Speed");
}

TEST(TypeTree, Navigation)
{
    TypeTree tree = MakeSample();
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator a = root.Children();
    ASSERT_FALSE(a.IsNull());
    EXPECT_STREQ(a.Name(), "a");
    TypeTreeIterator a1 = a.Children();
    EXPECT_STREQ(a1.Name(), "a1");
    EXPECT_TRUE(a1.Children().IsNull());
    EXPECT_TRUE(a1.Next().IsNull());
    // Iterators compare by the node they stand on, so the father reached from a1 equals the
    // iterator that led there.
    EXPECT_EQ(a1.Father(), a);
    TypeTreeIterator b = a.Next();
    EXPECT_STREQ(b.Name(), "b");
    EXPECT_EQ(b.Father(), root);
    TypeTreeIterator c = b.Next();
    EXPECT_STREQ(c.Name(), "c");
    EXPECT_TRUE(c.Next().IsNull());
    // Last moves along the siblings of the same level, not into children; on the last sibling it
    // returns that node itself.
    EXPECT_EQ(a.Last(), c);
    EXPECT_EQ(c.Last(), c);
    EXPECT_EQ(a1.Last(), a1);
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_TRUE(root.Next().IsNull());
    // Direct children alone count: a1 lies one level deeper, so the result is 3 and not 4.
    EXPECT_EQ(tree.GetTypeChildrenCount(root), 3u);
    EXPECT_EQ(tree.GetTypeChildrenCount(a1), 0u);
}

TEST(TypeTree, ByteOffsetsGrowOnDemand)
{
    TypeTree tree = MakeSample();
    // Reading an offset from a tree that has none yields the marker value and doesn't fail.
    EXPECT_EQ(tree.IteratorAt(3).ByteOffset(), TypeTreeNode::kNoByteOffset);
    tree.AssignByteOffset(tree.IteratorAt(4), 12);
    // Setting node 4 grows the array to 4 + 1 entries and fills the earlier ones with the marker.
    ASSERT_EQ(tree.GetByteOffsets().size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(tree.GetByteOffsets()[i], 0xFFFFFFFFu);
    EXPECT_EQ(tree.IteratorAt(4).ByteOffset(), 12u);
    tree.AssignByteOffset(tree.IteratorAt(1), 8);
    EXPECT_EQ(tree.IteratorAt(1).ByteOffset(), 8u);
    // Node 1 lies within the existing array, so the second assignment overwrites an entry without
    // changing the size.
    EXPECT_EQ(tree.GetByteOffsets().size(), 5u);
}

TEST(TypeTree, AppendChildrenRangeCopiesSubtreesAndRenumbers)
{
    TypeTree source = MakeSample();
    source.GetNodes()[0].m_Version = 7;
    // Node 2 is a1, so the flag shows that attributes below the copied children come along too.
    source.GetNodes()[2].m_MetaFlag = 0x4000;

    TypeTree range;
    // The range 0, 2 takes a and b and leaves out c. With the last argument true, the root takes
    // over name, type and version from the source root.
    range.AppendChildrenRange(source.Root(), 0, 2, true);
    // The root's size is recomputed as 1 + 4 = 5, because the variable-sized c, which would force
    // -1, is not part of the range. Indices are counted afresh from 0.
    EXPECT_EQ(TypeTreeRows(range), (std::vector<TypeTreeRow>{
        // A node with children is the sum of them: a is its a1.
        {0, "Base", "Thing", 5, 0, 0, false, 7},
        {1, "a", "int", 1, 1, 0, false, 1},
        {2, "a1", "char", 1, 2, 0x4000, false, 1},
        {1, "b", "float", 4, 3, 0, false, 1},
    }));

    TypeTree all;
    all.AssignNameString(all.Root(), "Root");
    all.AssignTypeString(all.Root(), "Other");
    all.AppendChildren(source.Root());
    std::vector<TypeTreeRow> rows = TypeTreeRows(all);
    ASSERT_EQ(rows.size(), 5u);
    // AppendChildren leaves the receiving root's own name alone, unlike the range call above with
    // true.
    EXPECT_EQ(rows[0].name, "Root");
    EXPECT_EQ(rows[0].byteSize, -1);  // holds the variable-sized c
    EXPECT_EQ(rows[4].name, "c");
    EXPECT_EQ(rows[4].index, 4);

    // Appending a tree's own children reads from a snapshot.
    all.AppendChildren(all.Root());
    // The 4 nodes below the root are copied once: 5 + 4 = 9. Without a snapshot the walk would
    // meet the nodes it had just added.
    EXPECT_EQ(all.GetNodes().size(), 9u);
    EXPECT_STREQ(all.IteratorAt(8).Name(), "c");
}

TEST(TypeTree, DebugPrintAndConsoleDump)
{
    TypeTree tree = MakeSample();
    tree.GetNodes()[4].m_IsArray = 1;
    tree.GetNodes()[4].m_MetaFlag = 16384;
    std::string text;
    tree.Root().DebugPrint(text);
    const char* expected =
        "Base Type:Thing ByteSize:-1 MetaFlag:0 (node index: 0)\n"
        "\ta Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
        "\t\ta1 Type:char ByteSize:1 MetaFlag:0 (node index: 2)\n"
        "\tb Type:float ByteSize:4 MetaFlag:0 (node index: 3)\n"
        "\tc Type:vector ByteSize:-1 MetaFlag:16384 IsArray (node index: 4)\n";
    // Each level adds one tab, the meta flag is printed in decimal, and IsArray appears just for
    // the node that has it set.
    EXPECT_EQ(text, expected);

    LogCapture log;
    tree.DumpToConsole();
    EXPECT_NE(log.Console().find(std::string(expected) + "\n"), std::string::npos);
}
