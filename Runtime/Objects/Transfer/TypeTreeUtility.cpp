#include "Runtime/Objects/Transfer/TypeTreeUtility.h"

#include <cstring>

#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

namespace
{
// Common names are equal only as the same string of the common block (the
// block holds each name once); any other pair is compared as text.
bool SameString(const TypeTree& leftTree, uint32_t left, const TypeTree& rightTree, uint32_t right)
{
    bool leftCommon = (left & TypeTreeNode::kCommonStringBit) != 0;
    bool rightCommon = (right & TypeTreeNode::kCommonStringBit) != 0;
    if (leftCommon && rightCommon)
        return left == right;
    const char* a = leftTree.GetString(left);
    const char* b = rightTree.GetString(right);
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

bool IsCompatible(TypeTreeIterator left, TypeTreeIterator right, bool compareIndices)
{
    if (left.IsNull() || right.IsNull())
        return left.IsNull() && right.IsNull();
    const TypeTreeNode& l = *left.GetNode();
    const TypeTreeNode& r = *right.GetNode();
    if (l.m_ByteSize != r.m_ByteSize || l.m_Version != r.m_Version)
        return false;
    if (compareIndices && l.m_Index != r.m_Index)
        return false;
    if (!SameString(*left.GetTree(), l.m_NameStrOffset, *right.GetTree(), r.m_NameStrOffset) ||
        !SameString(*left.GetTree(), l.m_TypeStrOffset, *right.GetTree(), r.m_TypeStrOffset))
        return false;
    if (((l.m_MetaFlag ^ r.m_MetaFlag) & kMetaAlignAfter) != 0)
        return false;
    TypeTreeIterator leftChild = left.Children();
    TypeTreeIterator rightChild = right.Children();
    for (; !leftChild.IsNull() && !rightChild.IsNull(); leftChild = leftChild.Next(), rightChild = rightChild.Next())
    {
        if (!IsCompatible(leftChild, rightChild, compareIndices))
            return false;
    }
    return leftChild.IsNull() && rightChild.IsNull();
}

const char* TypeOf(TypeTreeIterator node)
{
    const char* type = node.IsNull() ? nullptr : node.Type();
    return type != nullptr ? type : "";
}
}

bool IsStreamedBinaryCompatible(TypeTreeIterator left, TypeTreeIterator right)
{
    return IsCompatible(left, right, false);
}

bool IsStreamedBinaryCompatibleAndIndices(TypeTreeIterator left, TypeTreeIterator right)
{
    return IsCompatible(left, right, true);
}

// Sizes are summed in 64 bits: sizes read from files may be anything, and a sum
// that no 32-bit size can hold is no fixed layout.
void RecalculateTypeTreeByteSize(TypeTree& tree, TypeTreeIterator node, int& index)
{
    if (node.IsNull())
        return;
    size_t nodeIndex = node.GetNodeIndex();
    tree.GetNodes()[nodeIndex].m_Index = index++;
    TypeTreeIterator child = node.Children();
    bool variable = false;
    if (!child.IsNull())
    {
        int64_t size = 0;
        for (; !child.IsNull(); child = child.Next())
        {
            RecalculateTypeTreeByteSize(tree, child, index);
            int32_t childSize = tree.GetNodes()[child.GetNodeIndex()].m_ByteSize;
            if (variable)
                continue;
            if (childSize == -1)
                variable = true;
            else
                size += childSize;
        }
        if (size > INT32_MAX || size < INT32_MIN)
            variable = true;
        tree.GetNodes()[nodeIndex].m_ByteSize = static_cast<int32_t>(variable ? -1 : size);
    }
    TypeTreeNode& self = tree.GetNodes()[nodeIndex];
    if (self.m_IsArray != 0 || variable)
        self.m_ByteSize = -1;
}

void GetTypePath(TypeTreeIterator node, std::string& text)
{
    if (node.IsNull())
        return;
    TypeTreeIterator father = node.Father();
    if (!father.IsNull())
    {
        text += " -> ";
        GetTypePath(father, text);
    }
    const char* name = node.Name();
    text += name != nullptr ? name : "";
    text += "(";
    text += TypeOf(node);
    text += ") ";
}

std::string ExtractPPtrClassName(TypeTreeIterator node)
{
    const char* type = TypeOf(node);
    if (strncmp(type, "PPtr<", 5) != 0 || type[5] == 0 || type[5] == '$')
        return std::string();
    return std::string(type + 5, strlen(type) - 6);
}

std::string ExtractMonoPPtrClassName(TypeTreeIterator node)
{
    const char* type = TypeOf(node);
    if (strncmp(type, "PPtr<$", 6) != 0 || type[6] == 0)
        return std::string();
    return std::string(type + 6, strlen(type) - 7);
}

size_t FindTypeTreeSeperator(const char* text)
{
    const char* dot = strchr(text, '.');
    return dot != nullptr ? static_cast<size_t>(dot - text) : strlen(text);
}

int32_t GetContainerArraySize(TypeTreeIterator, const void* data)
{
    int32_t size = 0;
    if (data != nullptr)
        memcpy(&size, data, sizeof(size));
    return size;
}

TypeTreeIterator GetContainerElementType(TypeTreeIterator container)
{
    if (container.IsNull())
        return TypeTreeIterator();
    TypeTreeIterator array = container.Children();
    if (array.IsNull())
        return TypeTreeIterator();
    TypeTreeIterator size = array.Children();
    return size.IsNull() ? TypeTreeIterator() : size.Next();
}
