// The transfer kind that visits every object reference an object holds.
//
// Running an object's Transfer with it calls the functor once per reference
// (PPtr or ImmediatePtr) with the reference's instance ID and the meta flags in
// force there; with read-back on, the functor's answer is stored back into the
// reference. Everything that is not a reference is skipped without being read:
// values, strings and arrays of plain values cost nothing, arrays and maps of
// structures or references are visited element by element. Cloning, dependency
// collection and unused-asset collection are built on it.
#pragma once

#include <cstdint>
#include <set>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/TransferBase.h"

template<class T> class ImmediatePtr;

class InstanceIDRemapFunctor
{
public:
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~InstanceIDRemapFunctor() {}
};

class RemapPPtrTransfer : public TransferBase
{
public:
    RemapPPtrTransfer(TransferInstructionFlags flags, bool readPPtrs);

    void SetGenerateIDFunctor(InstanceIDRemapFunctor* functor) { m_Functor = functor; }
    InstanceIDRemapFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    bool IsReading() const { return false; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }
    bool IsWriting() const { return false; }
    bool IsWritingPPtr() const { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }
    static constexpr bool ConvertEndianess() { return false; }

    // The flags stack: each entry is the union of the flags of every enclosing field.
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    void AddMetaFlag(TransferMetaFlags flags);
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }
    // 1 after construction and after every balanced run.
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if (metaFlags == kNoTransferFlags)
        {
            SerializeTraits<T>::Transfer(data, *this);
            return;
        }
        PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        PopMetaFlag();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template<class T>
    void TransferBase(T& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, "Base", metaFlags);
    }

    template<class T>
    void TransferBasicData(T&) {}
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kNoTransferFlags);
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kNoTransferFlags);
    void TransferTypeless(uint32_t&, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(uint32_t, const void*, TransferMetaFlags = kNoTransferFlags) {}
    void Align() {}

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int remapped = m_Functor->GenerateInstanceID(reference.GetInstanceID(), m_CurrentMetaFlags);
        if (m_ReadPPtrs)
            reference.SetInstanceID(remapped);
    }
    // An immediate reference holds its object: the new target is made available
    // (loaded from its file when needed) as it is stored.
    template<class T>
    void TransferPPtr(ImmediatePtr<T>& reference)
    {
        int remapped = m_Functor->GenerateInstanceID(reference.GetInstanceID(), m_CurrentMetaFlags);
        if (!m_ReadPPtrs)
            return;
        reference.SetInstanceID(remapped);
        PreallocateObjectFromPersistentManager(remapped, false);
    }

private:
    InstanceIDRemapFunctor* m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CurrentMetaFlags;
    bool m_ReadPPtrs;
};

template<class T>
void RemapPPtrTransfer::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef typename SerializeTraits<T>::value_type Element;
    // Plain elements (numbers, characters, small math types) hold no reference.
    if constexpr (!SerializeTraits<Element>::kIsPlainMemory && !std::is_same<Element, bool>::value)
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
}

// A remapped key could break the container's order, so a map whose entries may
// change is rebuilt from remapped copies; without read-back it is only visited.
template<class T>
void RemapPPtrTransfer::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef typename SerializeTraits<T>::non_const_value_type Entry;
    if (!m_ReadPPtrs)
    {
        // Set elements and map keys are const; visiting does not change them.
        for (auto& entry : data)
            Transfer(const_cast<std::remove_const_t<std::remove_reference_t<decltype(entry)>>&>(entry), "data");
        return;
    }
    std::vector<Entry> entries(data.begin(), data.end());
    for (Entry& entry : entries)
        Transfer(entry, "data");
    data.clear();
    for (Entry& entry : entries)
        data.insert(data.end(), std::move(entry));
}

// Collects instance IDs into a set: the object itself and everything reachable
// through references flagged kMetaFollowReference. Newly found objects are kept
// on a work list and visited by Drain rather than from inside GenerateInstanceID,
// so a long chain of references costs list entries instead of stack frames.
class IDCollectorFunctor : public InstanceIDRemapFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& ids) : m_IDs(&ids) {}

    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;
    // Visits every object on the work list (and whatever they lead to).
    void Drain();

private:
    std::set<int>* m_IDs;
    std::vector<int> m_Pending;
};

// The object of an ID: in memory, else loaded from its file; null when neither.
Object* FindOrLoadObject(int instanceID);
