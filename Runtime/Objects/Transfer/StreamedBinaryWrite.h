// The fast writer: writes the class's current layout, the inverse of
// StreamedBinaryRead (the same stored form, native order or swapped).
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Objects/Transfer/CachedWriter.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TransferBase.h"

// Build-pipeline data that the player never uses; only named by Init.
struct BuildUsageTag;
struct GlobalBuildData;

template<bool kSwap>
class StreamedBinaryWrite : public TransferBase
{
public:
    // Set the flags and target and clear the user data; the caller binds the
    // returned writer (InitWrite). The second form continues the given writer.
    CachedWriter& Init(TransferInstructionFlags flags, BuildTargetSelection target);
    CachedWriter& Init(const CachedWriter& writer, TransferInstructionFlags flags, BuildTargetSelection target,
                       const BuildUsageTag& usage, const GlobalBuildData& globalData);
    CachedWriter& GetCachedWriter() { return m_Cache; }
    BuildTargetSelection GetBuildingTarget() const { return m_Target; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsReadingPPtr() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsWritingPPtr() { return true; }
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
        if constexpr (kSwap && sizeof(T) > 1)
        {
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Cache.Write(swapped);
        }
        else
            m_Cache.Write(data);
    }

    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kNoTransferFlags);
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kNoTransferFlags);

    void TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    // Writes the bytes (zeros for a null source), then pads to 4.
    void TransferTypelessData(uint32_t byteSize, const void* copyData, TransferMetaFlags = kNoTransferFlags);
    void Align() { m_Cache.Align4Write(); }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int32_t fileID;
        int64_t pathID;
        StoredReferenceFromInstanceID(reference.GetInstanceID(), m_Flags, fileID, pathID);
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }

private:
    CachedWriter m_Cache;
    BuildTargetSelection m_Target;
};

template<bool kSwap>
template<class T>
void StreamedBinaryWrite<kSwap>::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    uint32_t count = static_cast<uint32_t>(data.size());
    TransferBasicData(count);
    if constexpr (SerializeTraits<Element>::kIsPlainMemory && Traits::kIsContinuous && (!kSwap || sizeof(Element) == 1))
    {
        if (count > 0)
            m_Cache.Write(Traits::GetData(data), static_cast<size_t>(count) * sizeof(Element));
    }
    else
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
}

template<bool kSwap>
template<class T>
void StreamedBinaryWrite<kSwap>::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    uint32_t count = static_cast<uint32_t>(data.size());
    TransferBasicData(count);
    // A set's elements and a map's keys are const; writing does not change them.
    for (auto& entry : data)
        Transfer(const_cast<std::remove_const_t<std::remove_reference_t<decltype(entry)>>&>(entry), "data");
}

extern template class StreamedBinaryWrite<false>;
extern template class StreamedBinaryWrite<true>;
