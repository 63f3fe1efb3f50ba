#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

template<bool kSwap>
CachedWriter& StreamedBinaryWrite<kSwap>::Init(TransferInstructionFlags flags, BuildTargetSelection target)
{
    m_Flags = flags;
    m_Target = target;
    m_UserData = nullptr;
    return m_Cache;
}

template<bool kSwap>
CachedWriter& StreamedBinaryWrite<kSwap>::Init(const CachedWriter& writer, TransferInstructionFlags flags,
                                               BuildTargetSelection target, const BuildUsageTag&, const GlobalBuildData&)
{
    m_Cache = writer;
    return Init(flags, target);
}

template<bool kSwap>
void StreamedBinaryWrite<kSwap>::TransferTypeless(uint32_t& byteSize, const char*, TransferMetaFlags)
{
    TransferBasicData(byteSize);
}

template<bool kSwap>
void StreamedBinaryWrite<kSwap>::TransferTypelessData(uint32_t byteSize, const void* copyData, TransferMetaFlags)
{
    if (byteSize == 0)
        return;
    if (copyData != nullptr)
        m_Cache.Write(copyData, byteSize);
    else
    {
        static const uint8_t kZeros[64] = {};
        for (uint32_t left = byteSize; left > 0;)
        {
            uint32_t chunk = left < sizeof(kZeros) ? left : static_cast<uint32_t>(sizeof(kZeros));
            m_Cache.Write(kZeros, chunk);
            left -= chunk;
        }
    }
    m_Cache.Align4Write();
}

template class StreamedBinaryWrite<false>;
template class StreamedBinaryWrite<true>;
