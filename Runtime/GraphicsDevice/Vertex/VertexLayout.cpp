/*
 * Holds the tables of component sizes and default layouts, and the functions that pack channels
 * into one interleaved stream. Packing walks the channels in ascending order and adds up format
 * size times dimension, without padding, so offsets and stride follow from the mask and the layout
 * alone. CalculateVertexSize and BuildSingleStreamChannelInfo must use the same order, or their
 * offsets for the same channels would disagree.
 */
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

const char* const kShaderChannelNames[kShaderChannelCount] = {
    "vertex", "normal", "color", "texcoord", "texcoord1", "texcoord2", "texcoord3", "tangent"};

// Indexed by VertexChannelFormat, so the order must follow that enumeration.
static const uint8_t kVertexChannelFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};

size_t GetChannelFormatSize(uint8_t format)
{
    return format < kChannelFormatCount ? kVertexChannelFormatSizes[format] : 0;
}

uint32_t VertexChannelsInfo::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channels[i].IsValid())
            mask |= 1u << i;
    return mask;
}

namespace VertexLayouts
{
    // Indexed by shader channel, tangent last; with all eight channels a packed vertex takes 76
    // bytes.
    const VertexChannelsLayout kVertexChannelsDefault = {{
        {kChannelFormatFloat, 3},
        {kChannelFormatFloat, 3},
        {kChannelFormatColor, 4},
        {kChannelFormatFloat, 2},
        {kChannelFormatFloat, 2},
        {kChannelFormatFloat, 2},
        {kChannelFormatFloat, 2},
        {kChannelFormatFloat, 4},
    }};

    const VertexStreamsLayout kVertexStreamsDefault = {{kShaderChannelMaskAll, 0, 0, 0}};
    const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = {
        {kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTangent,
         kShaderChannelMaskColor | kShaderChannelMaskTexCoords, 0, 0}};
}

uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelsLayout& layout, uint8_t* offsets)
{
    uint32_t size = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (!(channelMask & (1u << i)))
            continue;
        if (offsets)
            offsets[i] = static_cast<uint8_t>(size);
        // Mask 0x0D with the default layout puts position at 0, colour at 12 and the first texture
        // coordinate at 16, and returns 24.
        size += static_cast<uint32_t>(GetChannelFormatSize(layout.channels[i].format) * layout.channels[i].dimension);
    }
    return size;
}

uint32_t BuildSingleStreamChannelInfo(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo (&out)[kShaderChannelCount])
{
    // With an empty second mask the second layout is never read, so passing the first again is
    // harmless.
    return BuildSingleStreamChannelInfo(channelMask, layout, 0, layout, out);
}

uint32_t BuildSingleStreamChannelInfo(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB, const VertexChannelsLayout& layoutB,
                                      ChannelInfo (&out)[kShaderChannelCount])
{
    uint32_t stride = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        const uint32_t bit = 1u << i;
        if (!((maskA | maskB) & bit))
            continue;
        // A channel in both masks takes its format from layoutA and is stored once.
        const ChannelFormatDimension& source = (maskA & bit) ? layoutA.channels[i] : layoutB.channels[i];
        out[i].stream = 0;
        // Offsets are single bytes, so the channels before this one must add up to at most 255.
        out[i].offset = static_cast<uint8_t>(stride);
        out[i].format = source.format;
        out[i].dimension = source.dimension;
        stride += static_cast<uint32_t>(GetChannelFormatSize(source.format) * source.dimension);
    }
    return stride;
}

uint32_t ConvertLegacyShaderChannelMask(uint32_t legacyMask)
{
    const uint32_t kLegacyTangentBit = 1u << 5;
    // Bits 6 and up are dropped: 0x3F becomes 0x9F, and 0x40 becomes 0.
    uint32_t mask = legacyMask & 0x1Fu;
    if (legacyMask & kLegacyTangentBit)
        mask |= kShaderChannelMaskTangent;
    return mask;
}
