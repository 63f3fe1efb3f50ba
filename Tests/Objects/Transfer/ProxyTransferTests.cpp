// Generated type trees against trees written down by hand: names, types, sizes,
// indices, meta flags (alignment), array bits and versions.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"

namespace
{
// In the expected rows kAlign sits on the node that is followed by padding, and kChild on the
// nodes above it.
const uint32_t kAlign = kMetaAlignAfter;
const uint32_t kChild = kMetaChildAligns;

// The smallest fixed-size structure; it also serves as the native object in the managed offset
// test.
struct OneInt
{
    int value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "value"); }
};

struct OneString
{
    std::string name;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

// A nested structure that names its own type and sets a version, so both must show up on the
// field's node in the parent's tree.
struct Inner
{
    float weight = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Applies to the structure being described at that moment: the \"inner\" row gets version
        // 3 while the root of Mixed stays at 1.
        transfer.SetVersion(3);
        transfer.Transfer(weight, "weight");
    }
};

// Every field convention of the frame in one class.
struct Mixed
{
    bool flag = false;
    int count = 0;
    std::vector<int16_t> values;
    std::map<std::string, int> table;
    PPtr<Object> target;
    Inner inner;
    uint32_t blobSize = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        // Marks the field transferred just before it, so this must directly follow \"flag\"; one
        // line later the padding would belong to \"count\".
        transfer.Align();
        transfer.Transfer(count, "count");
        transfer.Transfer(values, "values");
        transfer.Transfer(table, "table");
        // Flags given to a field are inherited by the nodes below it: m_FileID and m_PathID carry
        // the same 0x40 as \"target\".
        transfer.Transfer(target, "target", kMetaFollowReference);
        transfer.Transfer(inner, "inner");
        // Raw bytes take two calls, first the size with the name and flags, then the data.
        // Together they give one \"blob\" node with a size and a UInt8 element. A null data
        // pointer is enough here, as only the layout is described.
        transfer.TransferTypeless(blobSize, "blob", static_cast<TransferMetaFlags>(0x1));
        transfer.TransferTypelessData(blobSize, nullptr);
    }
};

struct OptionalIndices
{
    PPtr<Object> first;
    int second = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag alone changes no index; the run must also be given
        // kTransferSkipOptionalIndices.
        transfer.Transfer(first, "first", kMetaIndexOptional);
        transfer.Transfer(second, "second");
    }
};

// Compares whole trees as flat rows, parents before their children. The columns are level, name,
// type, byte size, index, meta flags, array bit and version. A byte size of -1 stands for a
// variable size.
void ExpectRows(const TypeTree& tree, const std::vector<TypeTreeRow>& expected)
{
    EXPECT_EQ(TypeTreeRows(tree), expected);
}
}

TEST(ProxyTransfer, OneFixedFieldGivesRootSizeAndIndices)
{
    OneInt data;
    TypeTree tree;
    GenerateStructTypeTree(data, "OneInt", tree);
    // The root's size is the sum of its fields, here a single int of 4.
    ExpectRows(tree, {
        {0, "Base", "OneInt", 4, 0, 0, false, 1},
        {1, "value", "int", 4, 1, 0, false, 1},
    });
}

TEST(ProxyTransfer, StringIsVariableSizedAndAlignsItsArray)
{
    OneString data;
    TypeTree tree;
    GenerateStructTypeTree(data, "OneString", tree);
    // The variable size of the array makes the string and the root -1 as well. The padding belongs
    // to the Array node, so the string and the root above it get kChild, while the size and data
    // below it get neither flag.
    ExpectRows(tree, {
        {0, "Base", "OneString", -1, 0, kChild, false, 1},
        {1, "name", "string", -1, 1, kChild, false, 1},
        {2, "Array", "Array", -1, 2, kAlign, true, 1},
        {3, "size", "int", 4, 3, 0, false, 1},
        {3, "data", "char", 1, 4, 0, false, 1},
    });
}

TEST(ProxyTransfer, EveryFieldConvention)
{
    Mixed data;
    TypeTree tree;
    GenerateStructTypeTree(data, "Mixed", tree);
    // Shows how far alignment spreads. The string key of the map marks its pair, the map's array,
    // the map and the root with kChild, but not the int beside it in the pair. The vector of
    // 16-bit values gets no alignment at all, and the fixed-size \"inner\" keeps its size of 4
    // inside a variable root.
    ExpectRows(tree, {
        {0, "Base", "Mixed", -1, 0, kChild, false, 1},
        {1, "flag", "bool", 1, 1, kAlign, false, 1},
        {1, "count", "int", 4, 2, 0, false, 1},
        {1, "values", "vector", -1, 3, 0, false, 1},
        {2, "Array", "Array", -1, 4, 0, true, 1},
        {3, "size", "int", 4, 5, 0, false, 1},
        {3, "data", "SInt16", 2, 6, 0, false, 1},
        {1, "table", "map", -1, 7, kChild, false, 1},
        {2, "Array", "Array", -1, 8, kChild, true, 1},
        {3, "size", "int", 4, 9, 0, false, 1},
        {3, "data", "pair", -1, 10, kChild, false, 1},
        {4, "first", "string", -1, 11, kChild, false, 1},
        {5, "Array", "Array", -1, 12, kAlign, true, 1},
        {6, "size", "int", 4, 13, 0, false, 1},
        {6, "data", "char", 1, 14, 0, false, 1},
        {4, "second", "int", 4, 15, 0, false, 1},
        {1, "target", "PPtr<Object>", 12, 16, 0x40, false, 1},
        {2, "m_FileID", "int", 4, 17, 0x40, false, 1},
        {2, "m_PathID", "SInt64", 8, 18, 0x40, false, 1},
        {1, "inner", "Inner", 4, 19, 0, false, 3},
        {2, "weight", "float", 4, 20, 0, false, 1},
        {1, "blob", "TypelessData", -1, 21, 0x1 | kAlign, true, 1},
        {2, "size", "int", 4, 22, 0x1, false, 1},
        {2, "data", "UInt8", 1, 23, 0x1, false, 1},
    });
}

TEST(ProxyTransfer, OptionalIndicesAreSkippedOnlyWhenTheRunAsks)
{
    OptionalIndices data;
    TypeTree tree;
    GenerateStructTypeTree(data, "OptionalIndices", tree, kTransferSkipOptionalIndices);
    // The reference and its two children get -1, and \"second\" takes index 1 as if they were not
    // there. Their 12 bytes still count in the root: 12 + 4 = 16.
    ExpectRows(tree, {
        {0, "Base", "OptionalIndices", 16, 0, 0, false, 1},
        {1, "first", "PPtr<Object>", 12, -1, kMetaIndexOptional, false, 1},
        {2, "m_FileID", "int", 4, -1, kMetaIndexOptional, false, 1},
        {2, "m_PathID", "SInt64", 8, -1, kMetaIndexOptional, false, 1},
        {1, "second", "int", 4, 1, 0, false, 1},
    });

    // Fills the same tree again without the skip flag. Five rows, not ten, show that the earlier
    // nodes are replaced, and the indices now run from 0 to 4 without a gap.
    GenerateStructTypeTree(data, "OptionalIndices", tree);
    std::vector<TypeTreeRow> rows = TypeTreeRows(tree);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].index, static_cast<int>(i));
}

TEST(ProxyTransfer, RecordsOffsetsOfFieldsInsideTheObjectOnly)
{
    Mixed data;
    TypeTree tree;
    GenerateStructTypeTree(data, "Mixed", tree);
    // Distances are measured on the live object, because the sizes of the vector and map members
    // depend on the standard library.
    auto offset = [&](const void* field) {
        return static_cast<uint32_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&data));
    };
    // IteratorAt takes the position of a node, which equals the index column of the table in
    // EveryFieldConvention: 19 is \"inner\" and 20 its \"weight\".
    EXPECT_EQ(tree.IteratorAt(1).ByteOffset(), offset(&data.flag));
    EXPECT_EQ(tree.IteratorAt(2).ByteOffset(), offset(&data.count));
    EXPECT_EQ(tree.IteratorAt(3).ByteOffset(), offset(&data.values));
    EXPECT_EQ(tree.IteratorAt(19).ByteOffset(), offset(&data.inner));
    // Offsets count from the start of the outermost object, not from the nested structure.
    EXPECT_EQ(tree.IteratorAt(20).ByteOffset(), offset(&data.inner.weight));
    // The root, array nodes and the element described from a local have none.
    EXPECT_EQ(tree.IteratorAt(0).ByteOffset(), TypeTreeNode::kNoByteOffset);
    // Node 4 is the Array of \"values\" and node 6 its element.
    EXPECT_EQ(tree.IteratorAt(4).ByteOffset(), TypeTreeNode::kNoByteOffset);
    EXPECT_EQ(tree.IteratorAt(6).ByteOffset(), TypeTreeNode::kNoByteOffset);
}

TEST(ProxyTransfer, ManagedInstanceOffsetsCarryTheTopBit)
{
    struct Managed
    {
        int a = 0;
        int b = 0;
    } managed;
    OneInt native;
    TypeTree tree;
    // Drives the proxy by hand so that it knows two memory ranges: the native object given here
    // and the managed one set below. A field's address decides which range its offset is measured
    // from.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &native, sizeof(native));
    proxy.SetScriptingObject(&managed, sizeof(managed));
    // Opens the root node, which the fields need as their parent; EndTransfer closes it. The root
    // is node 0, so the three fields are nodes 1 to 3.
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    proxy.Transfer(native.value, "native");
    proxy.Transfer(managed.b, "b");
    // A local that lies in neither range, so its node gets no offset.
    int outside = 0;
    proxy.Transfer(outside, "outside");
    proxy.EndTransfer();
    EXPECT_EQ(tree.IteratorAt(1).ByteOffset(), 0u);
    // The top bit tells managed offsets from native ones. With ints of 4 bytes, b is at offset 4
    // and is stored as 0x80000004.
    EXPECT_EQ(tree.IteratorAt(2).ByteOffset(), 0x80000000u | static_cast<uint32_t>(offsetof(Managed, b)));
    EXPECT_EQ(tree.IteratorAt(3).ByteOffset(), TypeTreeNode::kNoByteOffset);
}

// ---------------------------------------------------------------------------
// The engine's serializable classes

namespace
{
class GeneratedClassTrees : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Another suite of this binary may have registered the classes already.
        if (Object::ClassIDToRTTI(kGameObjectClassID) == nullptr)
        {
            // The classes must be registered and initialized before the tests below can produce
            // objects by class ID.
            RegisterAllClasses();
            Object::InitializeAllClasses();
        }
    }

    // The rows outlive the local tree they are taken from.
    static std::vector<TypeTreeRow> Generate(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree, flags);
        return TypeTreeRows(tree);
    }
    static std::vector<TypeTreeRow> Generate(ClassIDType classID, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null case returns no rows, which then fails the caller's comparison.
        EXPECT_NE(object, nullptr);
        if (object == nullptr)
            return {};
        std::vector<TypeTreeRow> rows = Generate(*object, flags);
        // The produced object belongs to this function, and it is destroyed only after its rows
        // have been taken.
        DestroySingleObject(object);
        return rows;
    }
};

// The abstract classes, made without the registry (no instance ID, no map entry):
// their redirects are the classes' own.
class StandaloneBehaviour : public Behaviour
{
public:
    StandaloneBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault) {}
    // Does nothing, like the one below, so the instance joins no manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class StandaloneNamedObject : public NamedObject
{
public:
    StandaloneNamedObject() : NamedObject(kMemBaseObject, kCreateObjectDefault) {}
};

// The flags of the GameObject reference in a component and of the component list in a GameObject.
// They include the 0x40 that kMetaFollowReference gives in EveryFieldConvention, and the nodes
// below those fields repeat them.
const uint32_t kComponentRef = 0x10041;

// The four rows of a string field. Inherited flags go on all four, extra ones on the string node
// alone. The rows take four indices, so m_Name at 10 uses 10 to 13 and the next field starts at
// 14.
std::vector<TypeTreeRow> StringRows(int level, const char* name, int index, uint32_t inherited, uint32_t extra = 0)
{
    return {
        {level, name, "string", -1, index, inherited | extra | kChild, false, 1},
        {level + 1, "Array", "Array", -1, index + 1, inherited | kAlign, true, 1},
        {level + 2, "size", "int", 4, index + 2, inherited, false, 1},
        {level + 2, "data", "char", 1, index + 3, inherited, false, 1},
    };
}

// Joins the parts as they are. Nothing is renumbered, so the indices written in each part must
// already continue from the one before.
std::vector<TypeTreeRow> Concat(std::vector<std::vector<TypeTreeRow>> parts)
{
    std::vector<TypeTreeRow> rows;
    for (auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}
}

TEST_F(GeneratedClassTrees, Component)
{
    // A reference is a 4-byte file ID and an 8-byte path ID, which gives the 12 of both the field
    // and the root.
    EXPECT_EQ(Generate(kComponentClassID), (std::vector<TypeTreeRow>{
        {0, "Base", "Component", 12, 0, 0, false, 1},
        {1, "m_GameObject", "PPtr<GameObject>", 12, 1, kComponentRef, false, 1},
        {2, "m_FileID", "int", 4, 2, kComponentRef, false, 1},
        {2, "m_PathID", "SInt64", 8, 3, kComponentRef, false, 1},
    }));
}

TEST_F(GeneratedClassTrees, Behaviour)
{
    StandaloneBehaviour behaviour;
    // The root's size is 12 + 1 = 13: the padding after m_Enabled shows in the flags but is not
    // counted in the size.
    EXPECT_EQ(Generate(behaviour), (std::vector<TypeTreeRow>{
        {0, "Base", "Behaviour", 13, 0, kChild, false, 1},
        {1, "m_GameObject", "PPtr<GameObject>", 12, 1, kComponentRef, false, 1},
        {2, "m_FileID", "int", 4, 2, kComponentRef, false, 1},
        {2, "m_PathID", "SInt64", 8, 3, kComponentRef, false, 1},
        {1, "m_Enabled", "UInt8", 1, 4, 0x101 | kAlign, false, 1},
    }));
}

TEST_F(GeneratedClassTrees, GameObject)
{
    // Each list entry is a pair of an int and a reference, 4 + 12 = 16 bytes. m_Name is aligned
    // twice, on its Array like any string and on the field itself, which is what the extra flag
    // adds.
    std::vector<TypeTreeRow> expected = Concat({
        {
            {0, "Base", "GameObject", -1, 0, kChild, false, 4},
            {1, "m_Component", "vector", -1, 1, kComponentRef, false, 1},
            {2, "Array", "Array", -1, 2, kComponentRef, true, 1},
            {3, "size", "int", 4, 3, kComponentRef, false, 1},
            {3, "data", "pair", 16, 4, kComponentRef, false, 1},
            {4, "first", "int", 4, 5, kComponentRef, false, 1},
            {4, "second", "PPtr<Component>", 12, 6, kComponentRef, false, 1},
            {5, "m_FileID", "int", 4, 7, kComponentRef, false, 1},
            {5, "m_PathID", "SInt64", 8, 8, kComponentRef, false, 1},
            {1, "m_Layer", "unsigned int", 4, 9, 0, false, 1},
        },
        StringRows(1, "m_Name", 10, 0, kAlign),
        {
            {1, "m_Tag", "UInt16", 2, 14, 0, false, 1},
            {1, "m_IsActive", "bool", 1, 15, 0, false, 1},
        },
    });
    EXPECT_EQ(Generate(kGameObjectClassID), expected);
}

TEST_F(GeneratedClassTrees, InMemoryCopiesLeaveTheComponentListOut)
{
    std::vector<TypeTreeRow> rows = Generate(kGameObjectClassID, kTransferInMemoryCopy);
    // Stops before rows[1] is read from a list that is too short.
    ASSERT_GE(rows.size(), 2u);
    // The list and its nodes are gone as a whole, so m_Layer moves from index 9 to index 1.
    EXPECT_EQ(rows[1].name, "m_Layer");
    EXPECT_EQ(rows[1].index, 1);
}

TEST_F(GeneratedClassTrees, NamedObjectsAndTheirStringFlags)
{
    std::vector<TypeTreeRow> expected = Concat({
        {{0, "Base", "NamedObject", -1, 0, kChild, false, 1}},
        StringRows(1, "m_Name", 1, 0x1),
    });
    StandaloneNamedObject named;
    EXPECT_EQ(Generate(named), expected);
}

TEST_F(GeneratedClassTrees, TagManager)
{
    // Given to tags and layers, and so to the nodes below them, but not to m_SortingLayers.
    const uint32_t kNames = 0x800;
    // Both name lists have the same shape: three rows for the vector and four for the string
    // element, so tags takes 1 to 7 and layers 8 to 14. The size rows lack kChild because nothing
    // below them is aligned.
    std::vector<TypeTreeRow> expected = Concat({
        {
            {0, "Base", "TagManager", -1, 0, kChild, false, 2},
            {1, "tags", "vector", -1, 1, kNames | kChild, false, 1},
            {2, "Array", "Array", -1, 2, kNames | kChild, true, 1},
            {3, "size", "int", 4, 3, kNames, false, 1},
        },
        StringRows(3, "data", 4, kNames),
        {
            {1, "layers", "vector", -1, 8, kNames | kChild, false, 1},
            {2, "Array", "Array", -1, 9, kNames | kChild, true, 1},
            {3, "size", "int", 4, 10, kNames, false, 1},
        },
        StringRows(3, "data", 11, kNames),
        {
            {1, "m_SortingLayers", "vector", -1, 15, kChild, false, 1},
            {2, "Array", "Array", -1, 16, kChild, true, 1},
            {3, "size", "int", 4, 17, 0, false, 1},
            {3, "data", "SortingLayerEntry", -1, 18, kChild, false, 1},
        },
        StringRows(4, "name", 19, 0),
        {{4, "uniqueID", "unsigned int", 4, 23, 0, false, 1}},
    });
    EXPECT_EQ(Generate(kTagManagerClassID), expected);
}

TEST_F(GeneratedClassTrees, GameObjectOffsetsLieInsideTheInstance)
{
    Object* object = Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    // The size comes from the class's registration, so the bound follows the class when members
    // are added.
    size_t instanceSize = static_cast<size_t>(Object::ClassIDToRTTI(kGameObjectClassID)->size);
    // m_Layer, m_Tag and m_IsActive are members; the component list and the
    // name are described from locals.
    for (size_t node : {9u, 14u, 15u})
    {
        uint32_t offset = tree.IteratorAt(node).ByteOffset();
        EXPECT_LT(offset, instanceSize) << tree.IteratorAt(node).Name();
    }
    EXPECT_EQ(tree.IteratorAt(1).ByteOffset(), TypeTreeNode::kNoByteOffset);
    // m_Layer lies before m_Tag in the object, in the order in which they are transferred.
    EXPECT_LT(tree.IteratorAt(9).ByteOffset(), tree.IteratorAt(14).ByteOffset());
    DestroySingleObject(object);
}

// The math value types as Transform stores them: fixed-size structures of floats.
TEST_F(GeneratedClassTrees, TransformValueFields)
{
    std::vector<TypeTreeRow> rows = Generate(kTransformClassID);
    // Expected on the value and on each of its float members, since flags are inherited.
    const uint32_t kValue = 0x800 | 0x200000;
    struct Expected
    {
        const char* field;
        const char* type;
        std::vector<const char*> members;
    };
    const Expected expected[] = {
        {"m_LocalRotation", "Quaternionf", {"x", "y", "z", "w"}},
        {"m_LocalPosition", "Vector3f", {"x", "y", "z"}},
        {"m_LocalScale", "Vector3f", {"x", "y", "z"}},
    };
    for (const Expected& e : expected)
    {
        size_t at = 0;
        // Looks the field up by name, so rows added before it in Transform do not disturb the
        // test.
        while (at < rows.size() && rows[at].name != e.field)
            ++at;
        // Covers two failures at once: a field that was not found leaves at equal to the row
        // count, and a field too close to the end would lack rows for its members.
        ASSERT_LT(at + e.members.size(), rows.size()) << e.field;
        const TypeTreeRow& value = rows[at];
        EXPECT_EQ(value.level, 1) << e.field;
        EXPECT_EQ(value.type, e.type) << e.field;
        // Four bytes for each float: 16 for the rotation, 12 for the position and the scale.
        EXPECT_EQ(value.byteSize, static_cast<int>(4 * e.members.size())) << e.field;
        EXPECT_EQ(value.metaFlags, kValue) << e.field;
        for (size_t i = 0; i < e.members.size(); ++i)
        {
            const TypeTreeRow& member = rows[at + 1 + i];
            // Members follow their value directly in rows and in indices, so member i has the
            // value's index plus 1 + i; w of the rotation is 4 after it.
            EXPECT_EQ(member, (TypeTreeRow{2, e.members[i], "float", 4, value.index + 1 + static_cast<int>(i), kValue, false, 1}))
                << e.field;
        }
    }
}
