/*
 * Converts vertex layouts between the type numbers scripts use and the native pairs of format and
 * dimension. The two layout functions walk streams and channels and leave each single value to the
 * two type functions, which undo each other for the known types. Dimension 0 means an absent
 * channel throughout, so both directions test it to decide what to skip. No state is kept between
 * calls; results go into the caller's arrays.
 */
#include "Runtime/Meshes/Mesh/ScriptingVertexLayout.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

ChannelFormatDimension ScriptingToNativeVertexDataType(int32_t type)
{
    switch (type)
    {
    case kScriptingVertexDataAbsent: return {kChannelFormatFloat, 0};
    case kScriptingVertexDataFloat1:
    case kScriptingVertexDataFloat2:
    case kScriptingVertexDataFloat3:
    // The float types are numbered by their component count, so the value doubles as the
    // dimension: type 3 gives Float x 3.
    case kScriptingVertexDataFloat4: return {kChannelFormatFloat, static_cast<uint8_t>(type)};
    case kScriptingVertexDataHalf2: return {kChannelFormatFloat16, 2};
    case kScriptingVertexDataHalf4: return {kChannelFormatFloat16, 4};
    case kScriptingVertexDataColor: return {kChannelFormatColor, 4};
    default:
        ErrorString("Unknown VertexDataType");
        return {0, 0};
    }
}

int32_t NativeToScriptingVertexDataType(ChannelFormatDimension format)
{
    if (format.format == kChannelFormatColor)
        return kScriptingVertexDataColor;
    if (format.format == kChannelFormatFloat16 && format.dimension == 2)
        return kScriptingVertexDataHalf2;
    if (format.format == kChannelFormatFloat16 && format.dimension == 4)
        return kScriptingVertexDataHalf4;
    // Relies on the same numbering in reverse; dimension 0 comes out as kScriptingVertexDataAbsent
    // without an error.
    if (format.format == kChannelFormatFloat && format.dimension <= 4)
        return format.dimension;
    ErrorString("Format does not match a VertexDataType");
    return kScriptingVertexDataAbsent;
}

// Writes only the entries of present channels, so the caller passes layouts that are already
// zeroed.
void NativeToScriptingVertexLayout(const ChannelInfo (&channels)[kShaderChannelCount], ScriptingVertexDataLayout (&layouts)[kMaxVertexStreams],
                                   int& streamCount)
{
    streamCount = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& info = channels[channel];
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
            continue;
        layouts[info.stream].channels[channel] = NativeToScriptingVertexDataType({info.format, info.dimension});
        // Streams 0 and 2 in use give 3: the unused stream 1 is counted too.
        if (info.stream + 1 > streamCount)
            streamCount = info.stream + 1;
    }
}

bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount, VertexStreamsLayout& streams,
                                   VertexChannelsLayout& channels)
{
    if (layouts == nullptr || streamCount < 1 || streamCount > kMaxVertexStreams)
    {
        ErrorString("Invalid number of vertex streams");
        return false;
    }
    // The masks below are built by OR, and a channel no stream defines must keep dimension 0. A
    // failure after this point leaves both outputs partly filled.
    memset(&streams, 0, sizeof(streams));
    memset(&channels, 0, sizeof(channels));
    uint32_t defined = 0;
    for (int stream = 0; stream < streamCount; ++stream)
    {
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const int32_t type = layouts[stream].channels[channel];
            if (type == kScriptingVertexDataAbsent)
                continue;
            const uint32_t bit = 1u << channel;
            if (defined & bit)
            {
                ErrorString(Format("Channel was already defined in another vertex stream: %s", kShaderChannelNames[channel]).c_str());
                return false;
            }
            // Marked before the type is resolved, so a channel of unknown type still counts as
            // defined and a second definition of it fails.
            defined |= bit;
            const ChannelFormatDimension format = ScriptingToNativeVertexDataType(type);
            // An unknown type has no format: the channel stays out of the stream
            // instead of being drawn as format 0 with no components.
            if (format.dimension == 0)
                continue;
            streams.channelMasks[stream] |= bit;
            channels.channels[channel] = format;
        }
    }
    // Also catches positions that were never defined or had an unknown type, as their dimension is
    // still 0.
    const ChannelFormatDimension& position = channels.channels[kShaderChannelVertex];
    if (position.format != kChannelFormatFloat || position.dimension < 3)
    {
        ErrorString("Vertex layout requires Float3 or Float4 positions");
        return false;
    }
    return true;
}
