/*
 * Builds a type tree while a class's Transfer runs, keeping the open fields on a stack whose top
 * is the same node as m_ActiveFather. BeginTransfer pushes a node; EndTransfer pops it and folds
 * its byte size and alignment flag into its father. Each begin therefore needs a matching end, and
 * a composite field's size is complete only when its last child has ended. Indices are handed out
 * in visiting order, fathers before children.
 */
#include "Runtime/Objects/Transfer/ProxyTransfer.h"

namespace
{
constexpr uint32_t kChildAligns = kMetaChildAligns;
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
}

ProxyTransfer::ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* objectBase, size_t objectSize)
    : m_Tree(tree),
      m_OpenFields(kMemTempAlloc),
      m_ObjectBase(static_cast<char*>(objectBase)),
      m_ObjectSize(objectSize),
      m_ScriptingObjectBase(nullptr),
      m_ScriptingObjectSize(0),
      m_Index(0)
{
    m_Flags = flags;
}

void ProxyTransfer::SetScriptingObject(void* instanceBase, size_t instanceSize)
{
    m_ScriptingObjectBase = static_cast<char*>(instanceBase);
    // A size of 0 for a null instance keeps the pair consistent, so no address counts as managed.
    m_ScriptingObjectSize = instanceBase != nullptr ? instanceSize : 0;
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, char* fieldAddress, TransferMetaFlags metaFlags)
{
    TypeTreeIterator node;
    uint32_t flags = metaFlags;
    if (!m_ActiveFather.IsNull())
    {
        // Children inherit the father's flags, except that a child does not align
        // inside itself just because its father does.
        flags = (flags | Current().m_MetaFlag) & ~kChildAligns;
        node = m_Tree.AddChild(m_ActiveFather);
        // Align needs this after the child has ended, when its own stack entry is already gone.
        m_OpenFields.back().lastChild = node.GetNodeIndex();
    }
    else
    {
        if (m_Tree.GetNodes().empty())
            m_Tree.GetNodes().push_back(TypeTreeNode::MakeDefault(0));
        node = m_Tree.Root();
    }
    m_Tree.GetNode(node).m_MetaFlag = flags;
    m_Tree.AssignTypeString(node, typeName);
    m_Tree.AssignNameString(node, name);

    TypeTreeNode& added = m_Tree.GetNode(node);
    // Composite fields start at 0 and sum their children in EndTransfer; basic values overwrite it
    // through SetCurrentByteSize.
    added.m_ByteSize = 0;
    // A skipped node uses up no number, so the next indexed field continues the sequence. The test
    // sees inherited flags too, so fields below an optional one are skipped with it.
    bool skipIndex = (flags & kMetaIndexOptional) != 0 && HasFlag(m_Flags, kTransferSkipOptionalIndices);
    added.m_Index = skipIndex ? -1 : m_Index++;
    RecordByteOffset(node, fieldAddress);

    m_OpenFields.push_back(OpenField{node.GetNodeIndex(), kNoChild});
    m_ActiveFather = node;
}

void ProxyTransfer::EndTransfer()
{
    if (m_OpenFields.empty())
        return;
    size_t ended = m_OpenFields.back().node;
    m_OpenFields.pop_back();
    if (m_OpenFields.empty())
    {
        m_ActiveFather = TypeTreeIterator();
        return;
    }
    m_ActiveFather = m_Tree.IteratorAt(m_OpenFields.back().node);
    const TypeTreeNode& endedNode = m_Tree.GetNodes()[ended];
    TypeTreeNode& father = Current();
    // -1 means variable size and sticks: children of 4 and 8 bytes give 12, but one array among
    // them makes the father, and in turn its ancestors, -1.
    if (endedNode.m_ByteSize == -1 || father.m_ByteSize == -1)
        father.m_ByteSize = -1;
    else
        father.m_ByteSize += endedNode.m_ByteSize;
    if ((endedNode.m_MetaFlag & kChildAligns) != 0)
        father.m_MetaFlag |= kChildAligns;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    Current().m_IsArray = 1;
    BeginTransfer("size", "int", reinterpret_cast<char*>(&size), kNoTransferFlags);
    SetCurrentByteSize(4);
    EndTransfer();
}

void ProxyTransfer::EndArrayTransfer()
{
    // This must come after the children have ended, because it replaces their sum: an int array
    // would otherwise keep 4 + 4 = 8.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void ProxyTransfer::SetVersion(int version)
{
    if (!m_ActiveFather.IsNull())
        Current().m_Version = static_cast<int16_t>(version);
}

void ProxyTransfer::AddCurrentNodeMetaFlag(TransferMetaFlags flags)
{
    if (!m_ActiveFather.IsNull())
        Current().m_MetaFlag |= flags;
}

void ProxyTransfer::Align()
{
    if (m_OpenFields.empty() || m_OpenFields.back().lastChild == kNoChild)
        return;
    // The padding belongs after the last direct child, not after the current field, which is still
    // open.
    m_Tree.GetNodes()[m_OpenFields.back().lastChild].m_MetaFlag |= kMetaAlignAfter;
    Current().m_MetaFlag |= kChildAligns;
}

void ProxyTransfer::TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, "TypelessData", nullptr, metaFlags);
    Current().m_IsArray = 1;
    BeginTransfer("size", "int", reinterpret_cast<char*>(&byteSize), kNoTransferFlags);
    SetCurrentByteSize(4);
    EndTransfer();
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    SetCurrentByteSize(-1);
    EndTransfer();
    // The typeless node has just ended and is now its father's last child, so this marks that node
    // as aligned.
    Align();
}

void ProxyTransfer::SetCurrentByteSize(int32_t byteSize)
{
    if (!m_ActiveFather.IsNull())
        Current().m_ByteSize = byteSize;
}

// Offsets are taken in the address space's own width and stored in 32 bits; an
// object or managed instance is far smaller than 2 GB, and the top bit tells
// managed offsets apart.
void ProxyTransfer::RecordByteOffset(TypeTreeIterator node, const char* fieldAddress)
{
    if (m_ObjectBase == nullptr || fieldAddress == nullptr)
        return;
    uintptr_t field = reinterpret_cast<uintptr_t>(fieldAddress);
    uintptr_t base = reinterpret_cast<uintptr_t>(m_ObjectBase);
    // Comparing before subtracting keeps the unsigned difference from wrapping. Locals such as an
    // array's size or its sample element lie outside both ranges and get no offset. A field 16
    // bytes in is stored as 0x10, or as 0x80000010 in the managed instance.
    if (field >= base && field - base < m_ObjectSize)
    {
        m_Tree.AssignByteOffset(node, static_cast<uint32_t>(field - base));
        return;
    }
    uintptr_t managed = reinterpret_cast<uintptr_t>(m_ScriptingObjectBase);
    if (m_ScriptingObjectBase != nullptr && field >= managed && field - managed < m_ScriptingObjectSize)
        m_Tree.AssignByteOffset(node, static_cast<uint32_t>(field - managed) | kManagedOffsetBit);
}
