// Helpers of the type-tree tests: expected trees written as rows, and stored
// bytes written by hand in either byte order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

// One node as the tests write it down.
struct TypeTreeRow
{
    int level;
    std::string name;
    std::string type;
    int byteSize;
    int index;
    uint32_t metaFlags;
    bool isArray;
    int version;

    // Compares every field, so one differing size, index or meta flag is enough to make two rows
    // unequal.
    bool operator==(const TypeTreeRow& other) const
    {
        return level == other.level && name == other.name && type == other.type && byteSize == other.byteSize &&
               index == other.index && metaFlags == other.metaFlags && isArray == other.isArray && version == other.version;
    }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when a row comparison
// fails. The stream is put back to decimal after the meta flags, since the version that follows
// would otherwise print in hex.
inline void PrintTo(const TypeTreeRow& row, std::ostream* out)
{
    *out << "{" << row.level << ", " << row.name << ", " << row.type << ", size " << row.byteSize << ", index " << row.index
         << ", meta 0x" << std::hex << row.metaFlags << std::dec << (row.isArray ? ", array" : "") << ", v" << row.version << "}";
}

// Flattens the tree in the order its nodes are stored, one row per node. Depth survives only as
// the level, so expected rows must be listed in that same order.
inline std::vector<TypeTreeRow> TypeTreeRows(const TypeTree& tree)
{
    std::vector<TypeTreeRow> rows;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator it = tree.IteratorAt(i);
        const TypeTreeNode& node = *it.GetNode();
        // A null name or type becomes "<null>", because building a std::string from a null pointer
        // is undefined.
        rows.push_back(TypeTreeRow{node.m_Level, it.Name() != nullptr ? it.Name() : "<null>",
                                   it.Type() != nullptr ? it.Type() : "<null>", node.m_ByteSize, node.m_Index,
                                   node.m_MetaFlag, node.m_IsArray != 0, node.m_Version});
    }
    return rows;
}

// Describes a plain structure as its redirect would: under a root "Base".
template<class T>
void GenerateStructTypeTree(T& data, const char* typeName, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // Starts from an empty tree, so a tree that is passed in twice keeps no nodes of the earlier
    // run.
    tree = TypeTree();
    ProxyTransfer proxy(tree, flags, &data, sizeof(T));
    // The root must be open before the structure transfers its fields, so that they land beneath
    // it, and closed afterwards.
    proxy.BeginTransfer("Base", typeName, nullptr, kNoTransferFlags);
    data.Transfer(proxy);
    proxy.EndTransfer();
}

// Stored bytes in a chosen byte order.
class StoredBytesBuilder
{
public:
    explicit StoredBytesBuilder(bool bigEndian) : m_BigEndian(bigEndian) {}

    StoredBytesBuilder& U8(uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    StoredBytesBuilder& U16(uint16_t value) { return Put(value, 2); }
    StoredBytesBuilder& U32(uint32_t value) { return Put(value, 4); }
    StoredBytesBuilder& Text(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        // The terminating zero counts towards later offsets: "ab" takes three bytes.
        m_Bytes.push_back(0);
        return *this;
    }
    // One node of the blob form.
    StoredBytesBuilder& Node(uint16_t version, uint8_t level, uint8_t isArray, uint32_t type, uint32_t name, int32_t byteSize,
                             int32_t index, uint32_t meta)
    {
        // A node takes 24 bytes: 2 + 1 + 1, then five values of 4.
        U16(version).U8(level).U8(isArray).U32(type).U32(name);
        // The casts keep the bit pattern, so a size of -1 is stored as four 0xFF bytes.
        return U32(static_cast<uint32_t>(byteSize)).U32(static_cast<uint32_t>(index)).U32(meta);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    StoredBytesBuilder& Put(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            // For U16(0x1234), big endian shifts by 8 and then 0, giving 12 34; little endian
            // shifts by 0 and then 8, giving 34 12.
            int shift = m_BigEndian ? (size - 1 - i) * 8 : i * 8;
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }

    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

constexpr uint32_t kCommon = TypeTreeNode::kCommonStringBit;
