// The transfer kind that builds a type tree: it records each field a class's
// Transfer visits (name, type name, size, version, meta flags, alignment)
// instead of moving data.
//
// Class code sees a kind that neither reads nor writes. A container's single
// element is described once, under the name "data", from a default-constructed
// element, so the tree does not depend on the container's contents. Fields
// that lie inside the object (or inside its managed instance) get their byte
// offset recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/TransferBase.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

class Object;
template<class T> class ImmediatePtr;

class ProxyTransfer : public TransferBase
{
public:
    // The tree must be a new TypeTree: the first field becomes its root node.
    ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* objectBase, size_t objectSize);

    // The managed instance whose fields are described too (offsets inside it are
    // recorded with the top bit set).
    void SetScriptingObject(void* instanceBase, size_t instanceSize);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsReadingPPtr() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsWritingPPtr() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ConvertEndianess() { return false; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), reinterpret_cast<char*>(&data), metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, reinterpret_cast<char*>(&data), metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    // A basic value: the node begun for it gets the value's size.
    template<class T>
    void TransferBasicData(T&)
    {
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
    }

    template<class T>
    void TransferSTLStyleArray(T&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeTraits<T>::value_type Element;
        Element element = Element();
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template<class T>
    void TransferSTLStyleMap(T&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeTraits<T>::non_const_value_type Entry;
        Entry entry = Entry();
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(entry, "data");
        EndArrayTransfer();
    }

    // An object reference: {"m_FileID" int, "m_PathID" SInt64}.
    template<class Reference>
    void TransferPPtr(Reference&)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
    }

    // An array node of type "TypelessData" with "size" ("int") and "data"
    // ("UInt8"), variable-sized, aligned after. TransferTypelessData records nothing.
    void TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t, const void*, TransferMetaFlags = kNoTransferFlags) {}

    // The field operations. BeginTransfer adds a node below the current father
    // (or fills the root for the first field) and makes it current; EndTransfer
    // adds its size to the father's and returns to the father.
    void BeginTransfer(const char* name, const char* typeName, char* fieldAddress, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void AddCurrentNodeMetaFlag(TransferMetaFlags flags);
    void Align();

    // The node being described, or null before the first field and after the root ended.
    TypeTreeIterator GetCurrentNode() const { return m_ActiveFather; }
    void SetCurrentByteSize(int32_t byteSize);

private:
    // An open field: its node and its last direct child so far. Kept as a stack
    // so that ending a field and aligning need no search of the node array.
    struct OpenField
    {
        size_t node;
        size_t lastChild;
    };
    static constexpr size_t kNoChild = ~static_cast<size_t>(0);

    TypeTreeNode& Current() { return m_Tree.GetNode(m_ActiveFather); }
    void RecordByteOffset(TypeTreeIterator node, const char* fieldAddress);

    TypeTree& m_Tree;
    TypeTreeIterator m_ActiveFather;
    dynamic_array<OpenField> m_OpenFields;
    char* m_ObjectBase;
    size_t m_ObjectSize;
    char* m_ScriptingObjectBase;
    size_t m_ScriptingObjectSize;
    int32_t m_Index;
};

// Replaces the tree's contents with the object's current type tree: a root
// "Base" of the class's name holding the fields of its Transfer.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags);

// Where a behaviour of class 114 keeps its managed instance. The animation binding
// cache sets it while it exists (it binds curves to script fields through the
// type trees); while it is null behaviours describe no managed fields.
class ITypeTreeScriptingInstances
{
public:
    virtual ~ITypeTreeScriptingInstances() {}
    virtual void GetScriptingInstance(Object& behaviour, void*& instanceBase, size_t& instanceSize) = 0;
};
ITypeTreeScriptingInstances* GetTypeTreeScriptingInstances();
void SetTypeTreeScriptingInstances(ITypeTreeScriptingInstances* instances);
