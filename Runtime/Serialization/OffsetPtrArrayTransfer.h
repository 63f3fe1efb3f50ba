// Blob arrays through the transfer functions: a blob keeps each array as an
// element count and an OffsetPtr to the first element. The adapter makes such
// an array look like a "vector" of its element type to every transfer kind (the
// type tree, the writer, both streamed readers, the tolerant reader), so files
// store blob arrays exactly like vectors.
//
// Readers allocate each array's block through the allocator the blob's owner
// put into the transfer's user-data slot before transferring the blob's root
// (kinetra::memory::Allocator). A block is zero-filled (plain elements) or
// default-constructed (records) before the elements are read; a block the array
// held before is given back to the allocator first. Counts from the data are
// checked against the bytes left by the readers before anything is allocated.
//
//     OffsetPtrArrayTransfer<float> values(m_Values, m_ValueCount, BlobAllocator(transfer));
//     transfer.Transfer(values, "values");
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Runtime/Serialization/OffsetPtr.h"

class ProxyTransfer;
class RemapPPtrTransfer;

// The allocator a blob's owner stored in the transfer's user-data slot.
template<class TransferFunction>
inline kinetra::memory::Allocator* BlobAllocator(TransferFunction& transfer)
{
    return static_cast<kinetra::memory::Allocator*>(transfer.GetUserData());
}

template<class T>
class OffsetPtrArrayTransfer
{
public:
    typedef T value_type;

    OffsetPtrArrayTransfer(OffsetPtr<T>& data, uint32_t& size, kinetra::memory::Allocator* allocator)
        : m_Data(&data), m_Size(&size), m_Allocator(allocator)
    {
    }

    T* begin() { return m_Data->Get(); }
    T* end() { return m_Data->Get() + (m_Data->IsNull() ? 0 : *m_Size); }
    size_t size() const { return m_Data->IsNull() ? 0 : *m_Size; }
    T* data() { return m_Data->Get(); }

    // A fresh block of count elements; false (and an empty array) without an
    // allocator or when the allocation fails. Unless initialize is false (a
    // reader about to write every byte of it), the block is zero-filled or
    // holds default records.
    bool resize(size_t count, bool initialize = true)
    {
        Release(*m_Data, m_Allocator);
        *m_Size = 0;
        if (count == 0)
            return true;
        if (!m_Allocator || count > UINT32_MAX / sizeof(T))
            return false;
        void* block = m_Allocator->Allocate(static_cast<unsigned long>(count * sizeof(T)), alignof(T));
        if (!block)
            return false;
        T* elements = static_cast<T*>(block);
        if (initialize)
            Initialize(elements, count);
        if (!m_Data->Set(elements))
        {
            m_Allocator->Deallocate(block);
            return false;
        }
        *m_Size = static_cast<uint32_t>(count);
        return true;
    }

    static void Initialize(T* elements, size_t count)
    {
        if constexpr (std::is_trivially_default_constructible<T>::value)
            std::memset(static_cast<void*>(elements), 0, count * sizeof(T));
        else if constexpr (std::is_trivially_copyable<T>::value)
        {
            // One default record on zeroed bytes (its padding stays zero),
            // copied into the others: the block is written once, where a
            // constructor per record stores each field on its own.
            std::memset(static_cast<void*>(elements), 0, sizeof(T));
            new (elements) T;
            for (size_t i = 1; i < count; ++i)
                std::memcpy(static_cast<void*>(&elements[i]), &elements[0], sizeof(T));
        }
        else
        {
            std::memset(static_cast<void*>(elements), 0, count * sizeof(T));
            for (size_t i = 0; i < count; ++i)
                new (&elements[i]) T;
        }
    }

    // Gives an array's block back (the elements' own blocks are the owner's).
    static void Release(OffsetPtr<T>& data, kinetra::memory::Allocator* allocator)
    {
        if (!data.IsNull() && allocator)
            allocator->Deallocate(data.Get());
        data.Set(nullptr);
    }

private:
    OffsetPtr<T>* m_Data;
    uint32_t* m_Size;
    kinetra::memory::Allocator* m_Allocator;
};

template<class T>
struct SerializeTraits<OffsetPtrArrayTransfer<T>> : SerializeTraitsArrayBase<OffsetPtrArrayTransfer<T>, T>
{
    typedef OffsetPtrArrayTransfer<T> Container;
    static constexpr bool kIsContinuous = true;
    static T* GetData(Container& data) { return data.data(); }
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId) { return data.resize(count); }
    static bool ResizeForOverwrite(Container& data, size_t count, MemLabelId) { return data.resize(count, false); }
    static bool AssignExternal(Container& data, T* elements, size_t count, MemLabelId label)
    {
        return AssignArrayCopy<SerializeTraits>(data, elements, count, label);
    }
};

// One record behind an OffsetPtr: a node "OffsetPtr" holding the record as its
// child "data". The streams hold the record's fields where the pointer stands
// and nothing of the pointer itself. Readers and the writer first link a new
// default record (from the transfer's blob allocator) to a null pointer, so a
// written blob always holds it and a read one has no null pointer left but
// those of empty arrays; the type tree describes a default record. Should the
// allocator fail, the fields go through a scratch record so that the stream
// stays in step. The tolerant reader finds the node by its name alone.
template<class T>
struct SerializeTraits<OffsetPtr<T>> : SerializeTraitsBase<OffsetPtr<T>>
{
    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString(const void* = nullptr) { return "OffsetPtr"; }

    template<class TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
        {
            // The type tree describes a default record; nothing is allocated.
            T scratch{};
            transfer.Transfer(scratch, "data");
        }
        else if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        {
            // Reference passes visit what exists and link nothing.
            if (!data.IsNull())
                transfer.Transfer(*data.Get(), "data");
        }
        else
        {
            if (data.IsNull())
                LinkNew(data, BlobAllocator(transfer));
            if (data.IsNull())
            {
                T scratch{};
                transfer.Transfer(scratch, "data");
                return;
            }
            transfer.Transfer(*data.Get(), "data");
        }
    }

    static void LinkNew(OffsetPtr<T>& data, kinetra::memory::Allocator* allocator)
    {
        if (allocator == nullptr)
            return;
        void* block = allocator->Allocate(sizeof(T), alignof(T));
        if (block == nullptr)
            return;
        std::memset(block, 0, sizeof(T));
        if (!data.Set(new (block) T()))
            allocator->Deallocate(block);
    }
};
