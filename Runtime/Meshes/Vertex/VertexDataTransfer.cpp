/*
 * Turns stored channel entries into the stream masks and formats that VertexData::UpdateStreams
 * takes, so the layout follows from stream, format and dimension alone; a refused layout ends with
 * all channels removed.
 */
#include "Runtime/Meshes/Vertex/VertexDataTransfer.h"

namespace vertexdatatransfer
{
bool LayOutStoredChannels(VertexData& data, const ChannelInfo* channels, uint32_t mask, uint32_t vertexCount)
{
    VertexStreamsLayout streams = {};
    VertexChannelsLayout formats = {};
    uint32_t channelMask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (channels[c].dimension == 0)
            continue;
        if (channels[c].stream >= kMaxVertexStreams)
        {
            ErrorString(Format("Vertex layout refused: channel %d names stream %d", c, channels[c].stream).c_str());
            // All bits set marks a refusal. The loop itself sets only the eight channel bits, at
            // most 0xFF, so no real mask can equal it.
            channelMask = ~0u;
            break;
        }
        streams.channelMasks[channels[c].stream] |= 1u << c;
        formats.channels[c].format = channels[c].format;
        formats.channels[c].dimension = channels[c].dimension;
        channelMask |= 1u << c;
    }
    bool laidOut = false;
    if (channelMask == 0)
    {
        const uint32_t wanted = mask & kShaderChannelMaskAll;
        laidOut = data.UpdateStreams(vertexCount, wanted, ~wanted, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    }
    else if (channelMask != ~0u)
        laidOut = data.UpdateStreams(vertexCount, channelMask, ~channelMask, streams, formats);
    if (!laidOut)
    {
        // Nothing of a layout that cannot be described is kept.
        VertexStreamsLayout none = {};
        // UpdateStreams touches no memory, so the old block pointer survives this call and is left
        // to the caller.
        data.UpdateStreams(0, 0, ~0u, none, formats);
    }
    return laidOut;
}
}  // namespace vertexdatatransfer
