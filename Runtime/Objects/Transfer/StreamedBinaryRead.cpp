#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"

template<bool kSwap>
CachedReader& StreamedBinaryRead<kSwap>::Init(TransferInstructionFlags flags, MemLabelId label)
{
    m_Flags = flags;
    m_UserData = nullptr;
    m_MemLabel = label;
    return m_Cache;
}

template<bool kSwap>
void StreamedBinaryRead<kSwap>::TransferTypeless(uint32_t& byteSize, const char*, TransferMetaFlags)
{
    TransferBasicData(byteSize);
    if (!m_Cache.CheckReadRange(byteSize))
        byteSize = 0;
}

template<bool kSwap>
void StreamedBinaryRead<kSwap>::TransferTypelessData(uint32_t byteSize, void* copyData, TransferMetaFlags)
{
    if (byteSize == 0)
        return;
    if (copyData == nullptr)
        m_Cache.Skip(byteSize);
    else
        m_Cache.Read(copyData, byteSize);
    m_Cache.Align4Read();
}

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
