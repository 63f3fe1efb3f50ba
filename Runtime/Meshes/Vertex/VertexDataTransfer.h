// The stored form of a vertex block ("VertexData"): the channel mask, the
// vertex count, the eight channel entries and the raw block.
//
// Readers never trust the stored offsets or the block size: the layout is
// recomputed from the channel entries, and the two older entry lists (none, and
// six entries without TexCoord2/3) are turned into the current eight first. A
// layout that cannot be described (stream past 3, unknown format, dimension
// past 4) or an unknown entry count leaves the vertex data without channels and
// without a block; the stored bytes are skipped. The mesh checks the block
// size against the layout after the read.
#pragma once

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Vertex/VertexData.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

template<>
struct SerializeTraits<ChannelInfo> : SerializeTraitsBase<ChannelInfo>
{
    static const char* GetTypeString(const void* = nullptr) { return "ChannelInfo"; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        const TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(1);
        transfer.Transfer(data.stream, "stream", kNotEditable);
        transfer.Transfer(data.offset, "offset", kNotEditable);
        transfer.Transfer(data.format, "format", kNotEditable);
        transfer.Transfer(data.dimension, "dimension", kNotEditable);
    }
};

namespace vertexdatatransfer
{
// Lays the vertex data out from the channel entries (or, when none is present,
// from the mask with the default formats in stream 0). False when the entries
// describe no valid layout; the vertex data is then left without channels.
bool LayOutStoredChannels(VertexData& data, const ChannelInfo* channels, uint32_t mask, uint32_t vertexCount);
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    const TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(1);
    if (transfer.IsRemapPPtrTransfer())
        return;
    if (!transfer.IsReading())
    {
        uint32_t mask = m_CurrentChannels, count = m_VertexCount;
        transfer.Transfer(mask, "m_CurrentChannels", kNotEditable);
        transfer.Transfer(count, "m_VertexCount", kNotEditable);
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels", kNotEditable);
        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(size, "m_DataSize", kNotEditable);
        transfer.TransferTypelessData(size, m_Data);
        return;
    }

    uint32_t mask = m_CurrentChannels, count = m_VertexCount;
    transfer.Transfer(mask, "m_CurrentChannels", kNotEditable);
    transfer.Transfer(count, "m_VertexCount", kNotEditable);
    dynamic_array<ChannelInfo> stored(kMemTempAlloc);
    transfer.Transfer(stored, "m_Channels", kNotEditable);

    ChannelInfo channels[kShaderChannelCount];
    memcpy(channels, m_Channels, sizeof(channels));
    bool known = true;
    if (stored.empty())
    {
        mask = ConvertLegacyShaderChannelMask(mask);
        for (ChannelInfo& channel : channels)
            channel = ChannelInfo();
    }
    else if (stored.size() == 6)
    {
        for (int c = 0; c < 5; ++c)
            channels[c] = stored[c];
        channels[kShaderChannelTexCoord2] = channels[kShaderChannelTexCoord3] = ChannelInfo();
        channels[kShaderChannelTangent] = stored[5];
        if (channels[kShaderChannelColor].format == kChannelFormatColor && channels[kShaderChannelColor].dimension != 0)
            channels[kShaderChannelColor].dimension = 4;
    }
    else if (stored.size() == kShaderChannelCount)
        memcpy(channels, stored.data(), sizeof(channels));
    else
    {
        ErrorString("Unknown shader channel count");
        known = false;
    }
    const bool laidOut = known && vertexdatatransfer::LayOutStoredChannels(*this, channels, mask, count);

    uint32_t size = 0;
    transfer.TransferTypeless(size, "m_DataSize", kNotEditable);
    if (!transfer.DidReadLastProperty())
    {
        m_DataSize = 0;   // no stored block: the old memory stays
        return;
    }
    Deallocate();
    m_DataSize = size;
    uint8_t* block = laidOut ? AllocateMemory(size) : nullptr;
    if (laidOut && block == nullptr)
        ErrorString(Format("Could not allocate %u bytes for a vertex block", size).c_str());
    m_Data = block;
    if (block == nullptr)
        m_DataSize = 0;
    transfer.TransferTypelessData(size, block);
}
