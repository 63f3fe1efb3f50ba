#include "Runtime/Serialization/TypeTreeIO.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"

namespace
{
const char kInvalidHeaderMessage[] = "Fatal error while reading file. Header is invalid!";
constexpr size_t kBlobHeaderSize = 8;

// Bounded reads from stored bytes: each fails, without reading, when the value
// does not lie wholly before the end.
class StoredBytes
{
public:
    StoredBytes(const uint8_t* cursor, const uint8_t* end, bool swap) : m_Cursor(cursor), m_End(end), m_Swap(swap) {}

    const uint8_t* Cursor() const { return m_Cursor; }

    bool ReadUInt32(uint32_t& value)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(value))
            return false;
        memcpy(&value, m_Cursor, sizeof(value));
        if (m_Swap)
            SwapEndianBytes(value);
        m_Cursor += sizeof(value);
        return true;
    }
    bool ReadInt32(int32_t& value)
    {
        uint32_t bits;
        if (!ReadUInt32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool Skip(size_t count)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < count)
            return false;
        m_Cursor += count;
        return true;
    }
    // A zero-terminated text that must end before the end of the bytes.
    bool ReadText(const char*& text)
    {
        const void* terminator = memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor));
        if (terminator == nullptr)
            return false;
        text = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(terminator) + 1;
        return true;
    }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
};

void SwapNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_TypeStrOffset);
    SwapEndianBytes(node.m_NameStrOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}

// An offset names a string when it lies in the common block, or in the tree's
// buffer (whose last byte is a terminator, checked before this).
bool IsStoredStringOffset(uint32_t offset, size_t stringBufferSize)
{
    if ((offset & TypeTreeNode::kCommonStringBit) != 0)
        return (offset & ~TypeTreeNode::kCommonStringBit) < kTypeTreeCommonBufferSize;
    return offset < stringBufferSize;
}

// The recursive form: one record, then its children's records. The depth is
// this call's own count (the root is depth 1), never shared between threads.
bool ReadRecursiveNode(TypeTree& tree, size_t nodeIndex, StoredBytes& bytes, int version, int depth)
{
    const char* typeName;
    const char* name;
    if (!bytes.ReadText(typeName) || !bytes.ReadText(name))
        return false;
    // Old files named the 32-bit types by their width; current trees use the
    // names the transfer kinds give them, and layouts are compared by name.
    if (strcmp(typeName, "SInt32") == 0)
        typeName = "int";
    else if (strcmp(typeName, "UInt32") == 0)
        typeName = "unsigned int";
    tree.AssignTypeString(tree.IteratorAt(nodeIndex), typeName);
    tree.AssignNameString(tree.IteratorAt(nodeIndex), name);

    TypeTreeNode node = tree.GetNodes()[nodeIndex];
    uint32_t isArray = 0;
    uint32_t nodeVersion = 0;
    uint32_t childCount = 0;
    if (!bytes.ReadInt32(node.m_ByteSize))
        return false;
    if (version == 2 && !bytes.Skip(4))
        return false;
    if (version != 3 && !bytes.ReadInt32(node.m_Index))
        return false;
    // The flag's least significant byte: the first stored byte when unswapped,
    // the fourth when swapped, which is what the swapped 32-bit read yields.
    if (!bytes.ReadUInt32(isArray) || !bytes.ReadUInt32(nodeVersion))
        return false;
    if (version != 3 && !bytes.ReadUInt32(node.m_MetaFlag))
        return false;
    if (!bytes.ReadUInt32(childCount))
        return false;
    node.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
    node.m_Version = static_cast<int16_t>(nodeVersion & 0xFFFF);
    tree.GetNodes()[nodeIndex] = node;

    if (depth > kMaxTypeTreeDepth || childCount > kMaxTypeTreeChildren)
        return false;
    for (uint32_t i = 0; i < childCount; ++i)
    {
        size_t child = tree.AddChild(nodeIndex).GetNodeIndex();
        if (!ReadRecursiveNode(tree, child, bytes, version, depth + 1))
            return false;
    }
    return true;
}

// Reads the recursive form into a new tree: the first record fills the root.
// Truncated records are as invalid as records beyond the limits; either is
// reported once, and the nodes read so far stay in the tree.
bool ReadRecursiveTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
{
    tree = TypeTree(tree.GetMemoryLabel());
    StoredBytes bytes(cursor, end, swap);
    bool ok = ReadRecursiveNode(tree, 0, bytes, version, 1);
    cursor = bytes.Cursor();
    if (!ok)
        ErrorString(kInvalidHeaderMessage);
    return ok;
}
}

bool TypeTree::BlobRead(const uint8_t*& cursor, const uint8_t* end, int, bool swap)
{
    StoredBytes header(cursor, end, swap);
    uint32_t nodeCount;
    uint32_t stringSize;
    if (!header.ReadUInt32(nodeCount) || !header.ReadUInt32(stringSize))
        return false;
    cursor = header.Cursor();
    // 64-bit arithmetic: 24 * N + S of two 32-bit values cannot wrap.
    uint64_t blockSize = static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (blockSize > static_cast<uint64_t>(end - cursor))
        return false;

    Nodes nodes(m_Nodes.label());
    StringBuffer strings(m_StringBuffer.label());
    if (!nodes.resize_uninitialized(nodeCount) || !strings.resize_uninitialized(stringSize))
        return false;
    if (nodeCount > 0)
        memcpy(nodes.data(), cursor, static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode));
    if (stringSize > 0)
        memcpy(strings.data(), cursor + static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode), stringSize);
    cursor += blockSize;
    if (swap)
    {
        for (TypeTreeNode& node : nodes)
            SwapNode(node);
    }

    // Names are resolved without bounds later, so every offset must name a
    // terminated string now: a buffer that does not end with a terminator, or an
    // offset outside both buffers, makes the tree unusable.
    bool terminated = stringSize == 0 || strings[stringSize - 1] == 0;
    for (const TypeTreeNode& node : nodes)
    {
        if (!terminated || !IsStoredStringOffset(node.m_TypeStrOffset, stringSize) ||
            !IsStoredStringOffset(node.m_NameStrOffset, stringSize))
        {
            ErrorString(kInvalidHeaderMessage);
            return false;
        }
    }
    m_Nodes.swap(nodes);
    m_StringBuffer.swap(strings);
    Changed();
    return true;
}

void TypeTree::BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const
{
    uint32_t nodeCount = static_cast<uint32_t>(m_Nodes.size());
    uint32_t stringSize = static_cast<uint32_t>(m_StringBuffer.size());
    size_t nodeBytes = m_Nodes.size() * sizeof(TypeTreeNode);
    size_t start = bytes.size();
    if (!bytes.resize_uninitialized(start + kBlobHeaderSize + nodeBytes + stringSize))
        return;
    uint8_t* out = bytes.data() + start;
    uint32_t header[2] = {nodeCount, stringSize};
    if (swap)
    {
        SwapEndianBytes(header[0]);
        SwapEndianBytes(header[1]);
    }
    memcpy(out, header, sizeof(header));
    out += sizeof(header);
    for (TypeTreeNode node : m_Nodes)
    {
        if (swap)
            SwapNode(node);
        memcpy(out, &node, sizeof(node));
        out += sizeof(node);
    }
    if (stringSize > 0)
        memcpy(out, m_StringBuffer.data(), stringSize);
}

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileFormatVersion, bool swap)
{
    if (fileFormatVersion == 10 || fileFormatVersion > 11)
        return tree.BlobRead(cursor, end, fileFormatVersion, swap);
    return ReadRecursiveTypeTree(tree, cursor, end, fileFormatVersion, swap);
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap)
{
    tree.BlobWrite(bytes, swap);
}

// Fails when the stored form does: reporting a tree that could not be read as
// read would hand a partial layout to the tolerant reader.
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    if (cursor >= end)
    {
        tree = TypeTree(tree.GetMemoryLabel());
        return false;
    }
    StoredBytes bytes(cursor, end, swap);
    uint32_t version;
    if (!bytes.ReadUInt32(version))
        return false;
    cursor = bytes.Cursor();
    return ReadRecursiveTypeTree(tree, cursor, end, static_cast<int>(version), swap);
}
