#include "Runtime/Objects/Transfer/TypeTree.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"

TypeTreeNode TypeTreeNode::MakeDefault(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// ---------------------------------------------------------------------------
// Iterator

TypeTreeIterator TypeTreeIterator::Father() const
{
    const TypeTree::Nodes& nodes = m_Tree->m_Nodes;
    uint8_t level = nodes[m_NodeIndex].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    for (size_t i = m_NodeIndex; i-- > 0;)
    {
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    const TypeTree::ByteOffsets& offsets = m_Tree->m_ByteOffsets;
    return m_NodeIndex < offsets.size() ? offsets[m_NodeIndex] : TypeTreeNode::kNoByteOffset;
}

void TypeTreeIterator::DebugPrint(std::string& text, int indent) const
{
    const TypeTreeNode& node = *GetNode();
    const char* name = Name();
    const char* type = Type();
    text.append(static_cast<size_t>(indent), '\t');
    text += name != nullptr ? name : "";
    text += " Type:";
    text += type != nullptr ? type : "";
    text += " ByteSize:" + std::to_string(node.m_ByteSize);
    text += " MetaFlag:" + std::to_string(node.m_MetaFlag);
    if (node.m_IsArray != 0)
        text += " IsArray";
    text += " (node index: " + std::to_string(m_NodeIndex) + ")\n";
    for (TypeTreeIterator child = Children(); !child.IsNull(); child = child.Next())
        child.DebugPrint(text, indent + 1);
}

// ---------------------------------------------------------------------------
// Tree

namespace
{
std::atomic<uint64_t> s_LastRevision{0};
}

void TypeTree::Changed()
{
    m_Revision = s_LastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(TypeTreeNode::MakeDefault(0));
    Changed();
}

// The source is left with other contents, so with a revision of its own.
TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Nodes(std::move(other.m_Nodes)), m_StringBuffer(std::move(other.m_StringBuffer)), m_ByteOffsets(std::move(other.m_ByteOffsets)),
      m_Revision(other.m_Revision)
{
    other.Changed();
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this != &other)
    {
        m_Nodes = std::move(other.m_Nodes);
        m_StringBuffer = std::move(other.m_StringBuffer);
        m_ByteOffsets = std::move(other.m_ByteOffsets);
        m_Revision = other.m_Revision;
        other.Changed();
    }
    return *this;
}

TypeTreeIterator TypeTree::AddChild(TypeTreeIterator father)
{
    return AddChild(father.GetNodeIndex());
}

TypeTreeIterator TypeTree::AddChild(size_t fatherIndex)
{
    Changed();
    uint8_t level = static_cast<uint8_t>(m_Nodes[fatherIndex].m_Level + 1);
    m_Nodes.push_back(TypeTreeNode::MakeDefault(level));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

uint32_t TypeTree::EnterString(const char* text)
{
    Changed();
    if (text == nullptr)
        text = "";
    const char* common = GetCommonStringTable().FindCommonString(text);
    if (common != nullptr)
    {
        size_t offset = static_cast<size_t>(common - Vezod::CommonString::gStringBuffer);
        if (offset < kTypeTreeCommonBufferSize)
            return TypeTreeNode::kCommonStringBit | static_cast<uint32_t>(offset);
    }
    // A text that already lies in this buffer is one of its strings (or the tail
    // of one); appending it would read it from storage the append may move.
    const char* begin = m_StringBuffer.data();
    size_t size = m_StringBuffer.size();
    if (size > 0 && text >= begin && text < begin + size)
        return static_cast<uint32_t>(text - begin);
    for (size_t offset = 0; offset < size;)
    {
        const char* stored = begin + offset;
        size_t length = strlen(stored);
        if (strcmp(stored, text) == 0)
            return static_cast<uint32_t>(offset);
        offset += length + 1;
    }
    size_t length = strlen(text);
    m_StringBuffer.resize_uninitialized(size + length + 1);
    memcpy(m_StringBuffer.data() + size, text, length + 1);
    return static_cast<uint32_t>(size);
}

void TypeTree::AssignTypeString(TypeTreeIterator node, const char* text)
{
    Changed();
    uint32_t offset = EnterString(text);
    m_Nodes[node.GetNodeIndex()].m_TypeStrOffset = offset;
}

void TypeTree::AssignNameString(TypeTreeIterator node, const char* text)
{
    Changed();
    uint32_t offset = EnterString(text);
    m_Nodes[node.GetNodeIndex()].m_NameStrOffset = offset;
}

void TypeTree::AssignByteOffset(TypeTreeIterator node, uint32_t offset)
{
    size_t index = node.GetNodeIndex();
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, TypeTreeNode::kNoByteOffset);
    m_ByteOffsets[index] = offset;
}

void TypeTree::CopySubtree(TypeTreeIterator source, size_t destinationIndex)
{
    Changed();
    const TypeTreeNode& from = *source.GetNode();
    {
        TypeTreeNode& to = m_Nodes[destinationIndex];
        to.m_Version = from.m_Version;
        to.m_IsArray = from.m_IsArray;
        to.m_ByteSize = from.m_ByteSize;
        to.m_Index = from.m_Index;
        to.m_MetaFlag = from.m_MetaFlag;
    }
    AssignTypeString(IteratorAt(destinationIndex), source.Type());
    AssignNameString(IteratorAt(destinationIndex), source.Name());
    for (TypeTreeIterator child = source.Children(); !child.IsNull(); child = child.Next())
        CopySubtree(child, AddChild(destinationIndex).GetNodeIndex());
}

void TypeTree::AppendChildren(TypeTreeIterator source)
{
    AppendChildrenRange(source, 0, GetTypeChildrenCount(source), false);
}

void TypeTree::AppendChildrenRange(TypeTreeIterator source, size_t first, size_t end, bool copyRootFields)
{
    Changed();
    // Copying from this tree into itself would read nodes and strings that the
    // appends move: copy from a snapshot instead.
    if (source.GetTree() == this)
    {
        TypeTree snapshot(*this);
        AppendChildrenRange(snapshot.IteratorAt(source.GetNodeIndex()), first, end, copyRootFields);
        return;
    }
    if (m_Nodes.empty())
        m_Nodes.push_back(TypeTreeNode::MakeDefault(0));
    if (copyRootFields)
    {
        const TypeTreeNode& from = *source.GetNode();
        TypeTreeNode& root = m_Nodes[0];
        root.m_ByteSize = from.m_ByteSize;
        root.m_Index = from.m_Index;
        root.m_IsArray = from.m_IsArray;
        root.m_Version = from.m_Version;
        root.m_MetaFlag = from.m_MetaFlag;
        AssignTypeString(Root(), source.Type());
        AssignNameString(Root(), source.Name());
    }
    size_t number = 0;
    for (TypeTreeIterator child = source.Children(); !child.IsNull() && number < end; child = child.Next(), ++number)
    {
        if (number >= first)
            CopySubtree(child, AddChild(static_cast<size_t>(0)).GetNodeIndex());
    }
    m_Nodes[0].m_ByteSize = -1;
    int index = 0;
    RecalculateTypeTreeByteSize(*this, Root(), index);
}

void TypeTree::DumpToConsole() const
{
    std::string text;
    if (!Root().IsNull())
        Root().DebugPrint(text);
    printf_console("%s\n", text.c_str());
}

size_t TypeTree::GetTypeChildrenCount(TypeTreeIterator node) const
{
    size_t count = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++count;
    return count;
}
