// Type trees: the stored layout of one serialized class as a flat list of fields.
//
// The nodes lie in depth-first pre-order; node 0 is the root, and a node's
// children are the nodes after it whose level is one higher, up to the next node
// whose level is not higher than its own. The 24-byte node is also the node's
// stored form in files, so its field order and widths never change.
//
// Names and type names are string offsets: with the top bit set, the low 31 bits
// index the common string buffer (shared by every engine reading the same files,
// see CommonStrings.h); otherwise they index the tree's own buffer of packed
// zero-terminated strings. Trees read from files carry offsets from data: the
// readers (TypeTreeIO.h) refuse any offset that names no string, so resolving a
// name never reads outside either buffer.
//
// A tree has no lock: one thread builds it, many may read it once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/CommonStrings.h"

struct TypeTreeNode
{
    // The version the class passed to SetVersion (1 when it passed none).
    int16_t m_Version;
    // Depth below the root (root 0).
    uint8_t m_Level;
    // 1 for an array node (children "size" and "data"), else 0.
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    // Stored size in bytes when fixed; -1 when it varies.
    int32_t m_ByteSize;
    // Pre-order number among the numbered nodes; -1 when not numbered.
    int32_t m_Index;
    // The field's TransferMetaFlags.
    uint32_t m_MetaFlag;

    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    static constexpr uint32_t kNoByteOffset = 0xFFFFFFFFu;

    // The node AddChild appends and a new tree's root: version 1, not an array,
    // offsets 0, byte size -1, index -1, no meta flags.
    static TypeTreeNode MakeDefault(uint8_t level);
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored as is in files");

// The part of the common string buffer that stored trees may refer to: its 99
// names. The buffer's last byte (the common empty string) lies past it, so an
// empty name is kept in the tree's own buffer instead.
constexpr uint32_t kTypeTreeCommonBufferSize = 1042;

class TypeTree;

// A position in a tree (tree, node index); a null tree means no node. Passed by
// value; valid while the tree's node array is not reallocated. Nothing here
// allocates.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_NodeIndex(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t nodeIndex) : m_Tree(tree), m_NodeIndex(nodeIndex) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_NodeIndex == other.m_NodeIndex; }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetNodeIndex() const { return m_NodeIndex; }
    // The accessors a tolerant read runs for every field it looks for are
    // defined below the tree, so they inline.
    const TypeTreeNode* GetNode() const;

    // Zero-terminated; null when the offset names no string (for instance offset
    // 0 while the tree's buffer is still empty).
    const char* Name() const;
    const char* Type() const;

    // The first child, the next sibling, the father (null for the root) and the
    // last sibling (the node itself when none follows).
    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;

    // The byte offset recorded for the node's index, or TypeTreeNode::kNoByteOffset.
    uint32_t ByteOffset() const;

    // Per node: indent tabs, name, " Type:", type, " ByteSize:", size, " MetaFlag:",
    // flags (decimal), " IsArray" for arrays, " (node index: N)\n", then children.
    void DebugPrint(std::string& text, int indent = 0) const;

private:
    const TypeTree* m_Tree;
    size_t m_NodeIndex;
};

class TypeTree
{
public:
    typedef dynamic_array<TypeTreeNode> Nodes;
    typedef dynamic_array<char> StringBuffer;
    typedef dynamic_array<uint32_t> ByteOffsets;

    // One root node (see TypeTreeNode::MakeDefault), empty strings and offsets.
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other) = default;
    TypeTree& operator=(const TypeTree& other) = default;
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Names the nodes and strings the tree holds: every change takes a number
    // never given before (a change through a reference GetNodes or GetNode
    // gave counts from that call), and a copy takes its source's. Two trees of
    // one revision hold the same nodes and strings.
    uint64_t GetRevision() const { return m_Revision; }

    // The root; null only for a tree whose stored form had no node.
    TypeTreeIterator Root() const { return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0); }

    // Appends a child of the father at the end (so children must be added in
    // pre-order) and returns it. May reallocate the node array.
    TypeTreeIterator AddChild(TypeTreeIterator father);
    TypeTreeIterator AddChild(size_t fatherIndex);

    // Set the node's string offset: a common name by its common offset, else the
    // offset of an identical string in the tree's buffer, else the text appended.
    void AssignTypeString(TypeTreeIterator node, const char* text);
    void AssignNameString(TypeTreeIterator node, const char* text);
    // The offset the string rule gives for the text (entering it when needed).
    uint32_t EnterString(const char* text);

    // Grows the offsets to cover the node's index (new entries kNoByteOffset).
    void AssignByteOffset(TypeTreeIterator node, uint32_t offset);

    // Copies every child of the source (with its subtree) below this root.
    void AppendChildren(TypeTreeIterator source);
    // Copies the source's children numbered [first, end) below this root, and
    // first the source's own fields into the root when copyRootFields; then
    // recomputes indices and sizes from 0 with the root variable-sized.
    void AppendChildrenRange(TypeTreeIterator source, size_t first, size_t end, bool copyRootFields);

    // Prints the root's DebugPrint text as one console line.
    void DumpToConsole() const;
    size_t GetTypeChildrenCount(TypeTreeIterator node) const;

    // The stored forms (TypeTreeIO.cpp). BlobRead takes the blob at cursor
    // (count, string size, nodes, strings), refuses one that does not fit before
    // end or whose strings do not resolve, and moves cursor past what it read.
    // The version is not used. BlobWrite appends the blob form to bytes.
    bool BlobRead(const uint8_t*& cursor, const uint8_t* end, int version, bool swap);
    void BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const;

    // The text a string offset names, or null when it names none.
    const char* GetString(uint32_t offset) const;

    Nodes& GetNodes()
    {
        Changed();
        return m_Nodes;
    }
    const Nodes& GetNodes() const { return m_Nodes; }
    TypeTreeNode& GetNode(TypeTreeIterator node)
    {
        Changed();
        return m_Nodes[node.GetNodeIndex()];
    }
    const StringBuffer& GetStringBuffer() const { return m_StringBuffer; }
    const ByteOffsets& GetByteOffsets() const { return m_ByteOffsets; }
    TypeTreeIterator IteratorAt(size_t nodeIndex) const { return TypeTreeIterator(this, nodeIndex); }
    MemLabelId GetMemoryLabel() const { return m_Nodes.label(); }

private:
    friend class TypeTreeIterator;
    void CopySubtree(TypeTreeIterator source, size_t destinationIndex);
    // Gives the tree a new revision.
    void Changed();

    Nodes m_Nodes;
    StringBuffer m_StringBuffer;
    ByteOffsets m_ByteOffsets;
    uint64_t m_Revision;
};

inline const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    return &m_Tree->m_Nodes[m_NodeIndex];
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode()->m_NameStrOffset);
}

inline const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode()->m_TypeStrOffset);
}

inline TypeTreeIterator TypeTreeIterator::Children() const
{
    const TypeTree::Nodes& nodes = m_Tree->m_Nodes;
    const size_t next = m_NodeIndex + 1;
    if (next < nodes.size() && nodes[next].m_Level == nodes[m_NodeIndex].m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::Next() const
{
    const TypeTree::Nodes& nodes = m_Tree->m_Nodes;
    const uint8_t level = nodes[m_NodeIndex].m_Level;
    size_t i = m_NodeIndex + 1;
    while (i < nodes.size() && nodes[i].m_Level > level)
        ++i;
    if (i < nodes.size() && nodes[i].m_Level == level)
        return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

inline const char* TypeTree::GetString(uint32_t offset) const
{
    if ((offset & TypeTreeNode::kCommonStringBit) != 0)
    {
        const uint32_t common = offset & ~TypeTreeNode::kCommonStringBit;
        return common < kTypeTreeCommonBufferSize ? Vezod::CommonString::gStringBuffer + common : nullptr;
    }
    // The buffer is empty or ends with a terminator (the stored-form readers
    // refuse any other), so every offset inside it names a terminated string.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : nullptr;
}
