// Every class the player registers: its type tree (the proxy transfer)
// describes exactly the bytes its streamed writer writes. A file with type
// trees is read by the tree whenever it differs from the player's own, and by
// the streamed reader when it equals it, so a class whose tree and stream
// disagree cannot read its own files one of the two ways.
//
// For an object as produced and reset, and for one whose every field was set
// (filled from its tree with values that differ field by field, then read in
// by the tree-driven tolerant reader):
// - walking the tree over the written bytes ends exactly at their end;
// - the tolerant reader, led by the tree, reads an object that writes the same
//   bytes (every field read from the bytes that hold it);
// - the streamed reader reads exactly the written bytes, and its object writes
//   them again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassTable.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/StoredForms/StoredFormEnvironment.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

bool Has(const TypeTreeIterator& node, uint32_t flag)
{
    return (node.GetNode()->m_MetaFlag & flag) != 0;
}

size_t Align4(size_t position)
{
    return (position + 3) & ~size_t(3);
}

// The walk of a tree over stored bytes (as the tolerant reader skips fields),
// bounded by the bytes: false when the tree asks for bytes that are not there.
// Each leaf's path and position are kept, to name the field at a byte.
struct TreeWalk
{
    const std::vector<uint8_t>& bytes;
    std::vector<std::pair<size_t, std::string>> leaves;

    bool Walk(const TypeTreeIterator& node, size_t& position, const std::string& path)
    {
        const TypeTreeNode& n = *node.GetNode();
        const std::string here = path.empty() ? Text(node.Name()) : path + "." + Text(node.Name());
        if (n.m_ByteSize >= 0 && !Has(node, kMetaChildAligns) && n.m_IsArray == 0)
        {
            leaves.emplace_back(position, here);
            position += static_cast<size_t>(n.m_ByteSize);
            if (position > bytes.size())
                return false;
        }
        else if (n.m_IsArray != 0)
        {
            if (position + 4 > bytes.size())
                return false;
            uint32_t count;
            std::memcpy(&count, bytes.data() + position, 4);
            position += 4;
            TypeTreeIterator size = node.Children();
            TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
            if (element.IsNull())
                return count == 0;
            const TypeTreeNode& e = *element.GetNode();
            if (e.m_ByteSize >= 0 && !Has(element, kMetaAlignAfter) && !Has(element, kMetaChildAligns) && e.m_IsArray == 0)
            {
                if (uint64_t(count) * uint64_t(e.m_ByteSize) > bytes.size() - position)
                    return false;
                leaves.emplace_back(position, here + "[]");
                position += size_t(count) * size_t(e.m_ByteSize);
            }
            else
            {
                for (uint32_t i = 0; i < count; ++i)
                {
                    if (!Walk(element, position, here + "[" + std::to_string(i) + "]"))
                        return false;
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            {
                if (!Walk(child, position, here))
                    return false;
            }
        }
        if (Has(node, kMetaAlignAfter))
            position = Align4(position);
        return position <= bytes.size();
    }

    std::string FieldAt(size_t offset) const
    {
        std::string field = "(before the first field)";
        for (const auto& leaf : leaves)
        {
            if (leaf.first <= offset)
                field = leaf.second;
        }
        return field;
    }
};

// Stored bytes for every field of a tree, each leaf a value of its own: small
// numbers that count up, bools that alternate, strings of five letters (so
// padding follows them), two elements in each array (one below the second
// level), and no object references.
struct TreeFill
{
    std::vector<uint8_t> bytes;
    uint32_t counter = 0;

    template<class T>
    void Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }

    void Leaf(const TypeTreeIterator& node, const std::string& parentType, bool inString)
    {
        const std::string type = Text(node.Type());
        const int32_t size = node.GetNode()->m_ByteSize;
        ++counter;
        if (parentType.compare(0, 5, "PPtr<") == 0)
        {
            bytes.resize(bytes.size() + static_cast<size_t>(size), 0);
            return;
        }
        if (inString)
            Put<uint8_t>(static_cast<uint8_t>('a' + counter % 26));
        else if (type == "bool")
            Put<uint8_t>(counter % 2);
        else if (type == "float")
            Put<float>(0.25f * float(counter % 16 + 1));
        else if (type == "double")
            Put<double>(0.125 * double(counter % 16 + 1));
        else if (size == 1)
            Put<uint8_t>(static_cast<uint8_t>(counter % 3 + 1));
        else if (size == 2)
            Put<uint16_t>(static_cast<uint16_t>(counter % 5 + 1));
        else if (size == 4)
            Put<uint32_t>(counter % 7 + 1);
        else if (size == 8)
            Put<uint64_t>(counter % 11 + 1);
        else if (size > 0)
            bytes.resize(bytes.size() + static_cast<size_t>(size), 0);
    }

    void Fill(const TypeTreeIterator& node, const std::string& parentType, int depth)
    {
        const TypeTreeNode& n = *node.GetNode();
        const std::string type = Text(node.Type());
        if (n.m_IsArray != 0)
        {
            TypeTreeIterator size = node.Children();
            TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
            const bool inString = parentType == "string";
            const uint32_t count = element.IsNull() ? 0 : inString ? 5 : depth < 3 ? 2 : 1;
            Put<uint32_t>(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                if (inString)
                    Leaf(element, parentType, true);
                else
                    Fill(element, parentType, depth + 1);
            }
        }
        else if (node.Children().IsNull())
            Leaf(node, parentType, false);
        else
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
                Fill(child, type, depth);
        }
        if (Has(node, kMetaAlignAfter))
            bytes.resize(Align4(bytes.size()), 0);
    }
};

// Objects made here are destroyed when the test ends.
class Made
{
public:
    ~Made()
    {
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        }
    }
    Object* Produce(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            m_IDs.push_back(object->GetInstanceID());
        return object;
    }

private:
    std::vector<int> m_IDs;
};

void ExpectSameBytes(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& written, const TreeWalk& walk, const char* what)
{
    if (expected == written)
        return;
    size_t at = 0;
    while (at < expected.size() && at < written.size() && expected[at] == written[at])
        ++at;
    ADD_FAILURE() << what << " writes other bytes from byte " << at << " (in " << walk.FieldAt(at) << "); " << written.size() << " bytes, "
                  << expected.size() << " expected";
}

// The three agreements for the object's written bytes.
void ExpectTreeDescribesStream(Object& object, Made& made, const char* state)
{
    SCOPED_TRACE(state);
    const int classID = object.GetClassID();
    // The tree as a file stores it: a script component's with its fields.
    StoredObject stored = StoreObject(object);
    GenerateTypeTree(object, stored.tree);
    ASSERT_FALSE(stored.tree.Root().IsNull());
    const std::vector<uint8_t>& bytes = stored.bytes;
    const TypeTree& tree = stored.tree;

    TreeWalk walk{bytes, {}};
    size_t position = 0;
    const bool walked = walk.Walk(tree.Root(), position, "");
    EXPECT_TRUE(walked && position == bytes.size())
        << "the type tree describes " << (walked ? std::to_string(position) : std::string("more than ") + std::to_string(bytes.size()))
        << " bytes where the streamed writer wrote " << bytes.size() << " (the tree's last field within them: " << walk.FieldAt(std::min(position, bytes.size()))
        << ")";

    Object* tolerant = made.Produce(classID);
    ASSERT_NE(nullptr, tolerant);
    {
        // What the class makes of its values (an empty texture, say) is not
        // the question here.
        LogCapture refused;
        ReadTolerantly(*tolerant, stored);
    }
    ExpectSameBytes(bytes, StoreObject(*tolerant).bytes, walk, "the object read by the tree");

    Object* streamed = made.Produce(classID);
    ASSERT_NE(nullptr, streamed);
    LogCapture refused;
    const ReadResult read = ReadExactBytes<false>(bytes, kNoTransferInstructionFlags, kMemBaseObject,
                                                  [&](StreamedBinaryRead<false>& transfer) { streamed->VirtualRedirectTransfer(transfer); });
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(bytes.size(), read.endPosition) << "the streamed reader stopped at byte " << read.endPosition << " (in "
                                              << walk.FieldAt(read.endPosition) << ")";
    ExpectSameBytes(bytes, StoreObject(*streamed).bytes, walk, "the object read by the streamed reader");
}

std::vector<int> ProducibleClasses()
{
    std::vector<int> classes;
    const ClassTableEntry* table = GetClassTable();
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if ((table[i].flags & kObjectClassAbstract) == 0)
            classes.push_back(table[i].classID);
    }
    return classes;
}

class ClassTreeAgreement : public ::testing::TestWithParam<int>
{
};

TEST_P(ClassTreeAgreement, TheTypeTreeDescribesTheStreamedBytes)
{
    StoredForm::StartRuntime();
    Made made;
    Object* object = made.Produce(GetParam());
    if (object == nullptr)
        GTEST_SKIP() << "the class is registered but not producible in this build";
    object->Reset();
    ExpectTreeDescribesStream(*object, made, "as reset");

    // Every field set: the tree's own fill, read by the tree.
    StoredObject filled;
    GenerateTypeTree(*object, filled.tree);
    TreeFill fill;
    fill.Fill(filled.tree.Root(), "", 0);
    filled.bytes = fill.bytes;
    Object* populated = made.Produce(GetParam());
    ASSERT_NE(nullptr, populated);
    populated->Reset();
    {
        // Filled values are data like any file's: a class may refuse some.
        LogCapture refused;
        ReadTolerantly(*populated, filled);
    }
    ExpectTreeDescribesStream(*populated, made, "with every field set");
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassTreeAgreement, ::testing::ValuesIn(ProducibleClasses()), [](const ::testing::TestParamInfo<int>& info) {
    const ClassTableEntry* entry = FindClassTableEntry(info.param);
    return std::string(entry != nullptr ? entry->name : "Class") + "_" + std::to_string(info.param);
});
}  // namespace
