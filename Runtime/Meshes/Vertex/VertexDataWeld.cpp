/*
 * Describes the present channels of a vertex block in place, without copying them, and hands them
 * to the general welding overload.
 */
#include "Runtime/Meshes/Vertex/VertexDataWeld.h"

#include "Runtime/Core/Logging/LogAssert.h"

void WeldVertices(const VertexDataInfo& data, const dynamic_array<uint32_t>& keys, float tolerance, WeldVerticesOutput& output)
{
    WeldVerticesInput input;
    input.vertexCount = data.GetVertexCount();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannel channel = static_cast<ShaderChannel>(c);
        const uint8_t* element = data.GetChannelDataPtr(channel);
        if (element == nullptr)
            continue;
        const ChannelInfo& info = data.GetChannel(channel);
        // Format numbers are the channel types; UInt32 components compare as bytes.
        const uint32_t type = info.format == kChannelFormatUInt32 ? 3u : info.format;
        // Types 0 and 1 count components, types from 2 on count bytes: Float x 3 gives 3, UInt32 x
        // 4 gives 16.
        const uint32_t count = type >= 2 ? static_cast<uint32_t>(info.GetElementSize()) : info.dimension;
        input.channels.push_back(WeldVerticesChannel{type, count, element, data.GetChannelStride(channel), tolerance});
    }
    // A key joins as one more channel of four bytes with no tolerance. The input points into keys,
    // so the array must stay unchanged until the weld returns.
    if (keys.size() == input.vertexCount && input.vertexCount != 0)
        input.channels.push_back(WeldVerticesChannel{3, 4, keys.data(), 4, 0.0f});
    WeldVertices(input, output);
}
