#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

const char* const kShaderChannelNames[kShaderChannelCount] = {
    "vertex", "normal", "color", "texcoord", "texcoord1", "texcoord2", "texcoord3", "tangent"};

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
        size += static_cast<uint32_t>(GetChannelFormatSize(layout.channels[i].format) * layout.channels[i].dimension);
    }
    return size;
}

uint32_t BuildSingleStreamChannelInfo(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo (&out)[kShaderChannelCount])
{
    uint32_t stride = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (!(channelMask & (1u << i)))
            continue;
        out[i].stream = 0;
        out[i].offset = static_cast<uint8_t>(stride);
        out[i].format = layout.channels[i].format;
        out[i].dimension = layout.channels[i].dimension;
        stride += static_cast<uint32_t>(GetChannelFormatSize(layout.channels[i].format) * layout.channels[i].dimension);
    }
    return stride;
}
