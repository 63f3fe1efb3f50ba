// The fast reader: reads data whose stored layout is the class's current one.
//
// Fields follow each other in the order of the class's Transfer with no names
// or tags: scalars in the stored byte order (reversed when kSwap is true),
// containers as a 32-bit count and their elements, strings and typeless data
// as a count, the bytes and padding to 4, and padding wherever the class aligns.
//
// Nothing here trusts the data: every count is checked against the bytes left
// in the reader's range before anything is allocated for it, and a read past
// the range leaves the reader out of bounds (logged once) with zeros for every
// later field. The caller learns of it from the reader's state and End().
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TransferBase.h"

template<class T> class ImmediatePtr;

template<bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    StreamedBinaryRead() : m_MemLabel(kMemDefault) {}

    // Sets the run's flags and the label for containers the reader resizes; the
    // caller then binds the returned reader (InitRead) to the bytes to read.
    CachedReader& Init(TransferInstructionFlags flags, MemLabelId label);
    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsWritingPPtr() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ConvertEndianess() { return kSwap; }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if constexpr (kSwap)
            SwapEndianBytes(data);
    }
    void TransferBasicData(bool& data)
    {
        uint8_t byte;
        m_Cache.Read(byte);
        data = byte != 0;
    }

    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kNoTransferFlags);
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kNoTransferFlags);

    // The byte count of typeless data; 0 (and the reader out of bounds) when the
    // data does not hold that many bytes, so the caller never allocates for it.
    void TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    // Reads the bytes (or skips them for a null destination), then aligns.
    void TransferTypelessData(uint32_t byteSize, void* copyData, TransferMetaFlags = kNoTransferFlags);
    void ReadDirect(void* data, size_t byteSize) { m_Cache.Read(data, byteSize); }
    void Align() { m_Cache.Align4Read(); }

    // Object references (PPtr and ImmediatePtr call this from their Transfer).
    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        reference.SetInstanceID(ReadStoredReference<Reference>());
    }
    template<class T>
    void TransferPPtr(ImmediatePtr<T>& reference)
    {
        int instanceID = ReadStoredReference<T>();
        reference.SetInstanceID(instanceID);
        ResolveImmediateReference(instanceID, m_Flags);
    }

private:
    // Reads a 32-bit element count and checks that the data can hold that many
    // elements of at least minimumElementSize bytes; 0 when it cannot. Checked in
    // 64 bits, so count times size cannot wrap; a count beyond what the container
    // can hold is as corrupt as one beyond the data.
    uint32_t ReadElementCount(size_t minimumElementSize, uint64_t maximumCount)
    {
        uint32_t count;
        TransferBasicData(count);
        uint64_t bytes = count > maximumCount ? UINT64_MAX : static_cast<uint64_t>(count) * minimumElementSize;
        return m_Cache.CheckReadRange(bytes) ? count : 0;
    }
    // A template so that only readers of references need the persistent manager's mapping.
    template<class Reference>
    int ReadStoredReference()
    {
        int32_t fileID;
        int64_t pathID;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        return HasFlag(m_Flags, kTransferFileReferences) ? InstanceIDFromStoredReference(fileID, pathID, m_Flags) : fileID;
    }
    template<class Element>
    void SkipElements(uint32_t count);
    template<class T>
    void TransferResourceImageArray(T& data);

    CachedReader m_Cache;
    MemLabelId m_MemLabel;
};

// A container that can leave its new elements unset for a read that writes
// every byte of them itself.
template<class Traits, class Container, class = void>
struct HasResizeForOverwrite : std::false_type
{
};
template<class Traits, class Container>
struct HasResizeForOverwrite<Traits, Container,
                             std::void_t<decltype(Traits::ResizeForOverwrite(std::declval<Container&>(), size_t(), MemLabelId()))>>
    : std::true_type
{
};

template<bool kSwap>
template<class T>
void StreamedBinaryRead<kSwap>::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    constexpr bool kBulk = SerializeTraits<Element>::kIsPlainMemory && Traits::kIsContinuous;
    constexpr bool kOneCopy = kBulk && (!kSwap || sizeof(Element) == 1 || std::is_arithmetic<Element>::value);
    constexpr bool kPackedRecords = !kSwap && SerializeTraits<Element>::kStoredPrefixBytes != 0 && Traits::kIsContinuous;

    if (m_Cache.GetActiveResourceImage() != nullptr)
    {
        TransferResourceImageArray(data);
        return;
    }
    uint32_t count = ReadElementCount(SerializeTraits<Element>::kMinimumStreamedSize, Traits::kMaximumCount);
    // Both copies below write every byte of the elements (zeros when the data
    // runs out), so nothing needs to be there before them.
    bool resized;
    if constexpr ((kOneCopy || kPackedRecords) && HasResizeForOverwrite<Traits, T>::value)
        resized = Traits::ResizeForOverwrite(data, count, m_MemLabel);
    else
        resized = Traits::ResizeSTLStyleArray(data, count, m_MemLabel);
    if (!resized)
    {
        // Out of memory (already reported): the elements are read past so that
        // the fields after the array still line up.
        Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
        SkipElements<Element>(count);
        return;
    }
    // Single bytes need no swapping, so strings read in one copy in either order;
    // swapped numbers are read in one copy and reversed in place.
    if constexpr (kOneCopy)
    {
        if (count > 0)
        {
            Element* elements = Traits::GetData(data);
            m_Cache.Read(elements, static_cast<size_t>(count) * sizeof(Element));
            if constexpr (kSwap && sizeof(Element) > 1)
            {
                for (uint32_t i = 0; i < count; ++i)
                    SwapEndianBytes(elements[i]);
            }
        }
    }
    else if constexpr (kPackedRecords)
    {
        // One copy of the packed records into the front of the block, then
        // each moved to its place from the last one down (a record never
        // lands on one not yet moved) and its padding zeroed.
        constexpr size_t kStored = SerializeTraits<Element>::kStoredPrefixBytes;
        if (count > 0)
        {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(Traits::GetData(data));
            m_Cache.Read(bytes, static_cast<size_t>(count) * kStored);
            for (size_t i = count; i-- > 0;)
            {
                uint8_t record[kStored];
                memcpy(record, bytes + i * kStored, kStored);
                memcpy(bytes + i * sizeof(Element), record, kStored);
                memset(bytes + i * sizeof(Element) + kStored, 0, sizeof(Element) - kStored);
            }
        }
    }
    else
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
}

template<bool kSwap>
template<class Element>
void StreamedBinaryRead<kSwap>::SkipElements(uint32_t count)
{
    if constexpr (SerializeTraits<Element>::kIsPlainMemory)
        m_Cache.Skip(static_cast<size_t>(count) * sizeof(Element));
    else
    {
        Element scratch = Element();
        for (uint32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
            Transfer(scratch, "data");
    }
}

// The elements live in the active resource image: the stream holds their count
// and byte offset, and the image holds count times the element's size in bytes.
// A contiguous container of plain elements borrows the image's bytes; any other
// array reads its elements from those bytes in their streamed form, so the image
// serves whichever array comes next and is always used up by it.
template<bool kSwap>
template<class T>
void StreamedBinaryRead<kSwap>::TransferResourceImageArray(T& data)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    constexpr bool kBorrow = SerializeTraits<Element>::kIsPlainMemory && Traits::kIsContinuous;
    uint32_t count;
    uint32_t offset;
    TransferBasicData(count);
    TransferBasicData(offset);
    const uint64_t byteSize = static_cast<uint64_t>(count) * sizeof(Element);
    uint8_t* bytes = m_Cache.FetchResourceImageData(offset, byteSize);
    m_Cache.ClearActiveResourceImage();
    if (bytes == nullptr)
    {
        Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
        return;
    }
    if constexpr (kBorrow)
    {
        // Elements at an offset they cannot be addressed at are copied instead.
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(Element) != 0)
        {
            if (!AssignArrayCopy<Traits>(data, bytes, count, m_MemLabel))
                Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
            return;
        }
        if (!Traits::AssignExternal(data, reinterpret_cast<Element*>(bytes), count, m_MemLabel))
            Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
    }
    else
    {
        if (!Traits::ResizeSTLStyleArray(data, count, m_MemLabel))
        {
            Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
            return;
        }
        // A reader of its own over the fetched bytes: a read past them reports the
        // image as corrupted and gives zeros, never bytes outside the image.
        dynamic_array<uint8_t> view(kMemTempAlloc);
        view.assign_external(bytes, bytes + byteSize);
        MemoryCacheReader cacher(view);
        StreamedBinaryRead<kSwap> elements;
        elements.Init(m_Flags, m_MemLabel).InitRead(cacher, 0, static_cast<size_t>(byteSize));
        for (Element& element : data)
            elements.Transfer(element, "data");
        elements.GetCachedReader().End();
    }
}

template<bool kSwap>
template<class T>
void StreamedBinaryRead<kSwap>::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef typename SerializeTraits<T>::non_const_value_type Entry;
    uint32_t count = ReadElementCount(SerializeTraits<Entry>::kMinimumStreamedSize, UINT32_MAX);
    data.clear();
    for (uint32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
    {
        Entry entry = Entry();
        Transfer(entry, "data");
        data.insert(data.end(), std::move(entry));
    }
}

extern template class StreamedBinaryRead<false>;
extern template class StreamedBinaryRead<true>;
