/*
 * Copies the vertices and indices of small meshes and sprites into shared batch buffers, so that
 * many can be drawn together. Vertices are transformed by a matrix on the way, and indices are
 * moved to where their vertices land in the batch. For meshes, one analysis of the channel layout
 * serves both the stride query and the transform, so the two agree on the vertex size. Triangle
 * strips are joined by repeated indices, which form triangles without area.
 */
#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"

#include <cstring>

#include <emmintrin.h>

#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

// Returns the number of indices written, which for a strip can be up to three more than count; the
// destination needs room for them. A strip with a baseVertex other than 0 also needs an earlier
// index just before destination.
uint32_t TransformIndices(uint16_t* destination, const void* source, uint32_t sourceByteOffset, uint32_t count, uint32_t firstVertex,
                          uint32_t baseVertex, bool strip)
{
    if (count == 0)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(source) + sourceByteOffset;
    // Wraps modulo 65536 on purpose, so a lower base works too: from firstVertex 100 to baseVertex
    // 40 the delta is 65476, and index 103 becomes 43.
    const uint16_t delta = static_cast<uint16_t>(baseVertex - firstVertex);
    uint16_t* out = destination;
    auto read = [bytes](uint32_t i) {
        uint16_t index;
        // Copied bytewise because sourceByteOffset may leave the indices unaligned.
        memcpy(&index, bytes + i * 2u, 2);
        return index;
    };
    // Joins this strip to the one before by repeating the last index there and the first one here.
    // A baseVertex of 0 is taken to mean that nothing comes before.
    if (strip && baseVertex != 0)
    {
        out[0] = destination[-1];
        out[1] = static_cast<uint16_t>(read(0) + delta);
        out += 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        *out++ = static_cast<uint16_t>(read(i) + delta);
    // Pads to an even length. The winding of strip triangles alternates, so the next strip must
    // start at an even place to keep its faces the right way round: 5 indices behind a join make 2
    // + 5 + 1 = 8.
    if (strip && (count & 1))
    {
        out[0] = out[-1];
        ++out;
    }
    return static_cast<uint32_t>(out - destination);
}

namespace
{
    bool IsFloatChannel(const ChannelInfo& channel, uint8_t dimension)
    {
        return channel.format == kChannelFormatFloat && channel.dimension >= dimension;
    }

    // The block of the wanted colour and texture coordinates: the first channel
    // and the bytes of all of them. False when they are not one run of bytes.
    bool FindCopyBlock(const VertexBufferData& vertices, uint32_t channelMask, int& first, uint32_t& bytes)
    {
        // Stays -1, with a true result, when none of these channels is wanted.
        first = -1;
        bytes = 0;
        uint32_t nextOffset = 0;
        for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        {
            if (!(channelMask & (1u << c)))
                continue;
            const ChannelInfo& channel = vertices.channels[c];
            if (!channel.IsValid())
                return false;
            // Each further channel must lie in the first one's stream and start where the previous
            // one ended, in channel order. A 4-byte colour at 24 and an 8-byte coordinate at 28
            // make one block of 12 bytes, which can be copied in one go.
            if (first < 0)
                first = c;
            else if (channel.stream != vertices.channels[first].stream || channel.offset != nextOffset)
                return false;
            nextOffset = channel.offset + static_cast<uint32_t>(channel.GetElementSize());
            bytes += static_cast<uint32_t>(channel.GetElementSize());
        }
        return true;
    }

    // Whether count vertices from first of the channel's stream lie inside the data.
    bool ChannelInside(const VertexBufferData& vertices, const ChannelInfo& channel, uint32_t elementBytes, uint32_t first, uint32_t count)
    {
        if (channel.stream >= 4)
            return false;
        const StreamInfo& stream = vertices.streams[channel.stream];
        // For the copied block, elementBytes is the length of all its channels, so the whole run
        // has to lie within one vertex.
        if (channel.offset + elementBytes > stream.stride)
            return false;
        // Counts the full stride for the last vertex as well: 10 vertices of stride 32 at offset 0
        // need 320 bytes. The sum first + count is made in 32 bits, so the caller checks that
        // range beforehand.
        const uint64_t end = stream.offset + static_cast<uint64_t>(first + count) * stream.stride;
        return end <= vertices.bufferSize;
    }

    StridedVertexSource SourceOf(const VertexBufferData& vertices, const ChannelInfo& channel, uint32_t first)
    {
        const StreamInfo& stream = vertices.streams[channel.stream];
        StridedVertexSource source;
        source.data = vertices.buffer + stream.offset + static_cast<size_t>(first) * stream.stride + channel.offset;
        source.stride = stream.stride;
        return source;
    }
}

namespace
{
    // Where the transformed channels come from, and the stride they make.
    struct TransformLayout
    {
        uint32_t stride = 0;       // 0: cannot be transformed
        int blockFirst = -1;       // first copied channel, -1 for none
        uint32_t blockBytes = 0;
    };

    // Adds up 12 bytes for the position, 12 for a normal, the copied block and 16 for a tangent;
    // with all of them and a 12-byte block that is 52. The position is required whatever the mask
    // says. The stride is set only at the end, so each early return leaves it 0.
    TransformLayout AnalyzeLayout(const VertexBufferData& vertices, uint32_t channelMask)
    {
        TransformLayout layout;
        if (!IsFloatChannel(vertices.channels[kShaderChannelVertex], 3))
            return layout;
        uint32_t stride = 12;
        if (channelMask & kShaderChannelMaskNormal)
        {
            if (!IsFloatChannel(vertices.channels[kShaderChannelNormal], 3))
                return layout;
            stride += 12;
        }
        if (!FindCopyBlock(vertices, channelMask, layout.blockFirst, layout.blockBytes))
            return layout;
        stride += layout.blockBytes;
        if (channelMask & kShaderChannelMaskTangent)
        {
            if (!IsFloatChannel(vertices.channels[kShaderChannelTangent], 4))
                return layout;
            stride += 16;
        }
        layout.stride = stride;
        return layout;
    }
}

// Bytes per vertex that TransformVertices writes for the same mask, or 0 when it would refuse the
// layout.
uint32_t GetTransformedVertexStride(const VertexBufferData& vertices, uint32_t channelMask)
{
    return AnalyzeLayout(vertices, channelMask).stride;
}

// Returns vertexCount, or 0 if the layout or range does not fit. All checks come before the first
// write, so a refused mesh leaves the destination untouched.
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                           uint32_t channelMask, GfxTransformVerticesFlags flags)
{
    const TransformLayout layout = AnalyzeLayout(vertices, channelMask);
    // Added in 64 bits, as a large firstVertex could wrap in 32 and pass the test.
    if (layout.stride == 0 || !vertices.buffer || static_cast<uint64_t>(firstVertex) + vertexCount > vertices.vertexCount)
        return 0;
    const ChannelInfo& position = vertices.channels[kShaderChannelVertex];
    if (!ChannelInside(vertices, position, 12, firstVertex, vertexCount))
        return 0;
    // Sources for channels that are not wanted stay default constructed.
    StridedVertexSource normals, tangents, block;
    if (channelMask & kShaderChannelMaskNormal)
    {
        if (!ChannelInside(vertices, vertices.channels[kShaderChannelNormal], 12, firstVertex, vertexCount))
            return 0;
        normals = SourceOf(vertices, vertices.channels[kShaderChannelNormal], firstVertex);
    }
    if (channelMask & kShaderChannelMaskTangent)
    {
        if (!ChannelInside(vertices, vertices.channels[kShaderChannelTangent], 16, firstVertex, vertexCount))
            return 0;
        tangents = SourceOf(vertices, vertices.channels[kShaderChannelTangent], firstVertex);
    }
    if (layout.blockFirst >= 0)
    {
        if (!ChannelInside(vertices, vertices.channels[layout.blockFirst], layout.blockBytes, firstVertex, vertexCount))
            return 0;
        block = SourceOf(vertices, vertices.channels[layout.blockFirst], firstVertex);
    }
    TransformVerticesStridedREF(destination, layout.stride, matrix, SourceOf(vertices, position, firstVertex), normals, block, layout.blockBytes,
                                tangents, vertexCount, flags);
    return vertexCount;
}

uint32_t GetSpriteVertexStride(uint32_t channelMask)
{
    return SpriteVertexStride(channelMask);
}

// Vertices and indices are handled independently, and either can be left out. Source and
// destination indices must not overlap.
void TransformSprite(uint8_t* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask, const Matrix4x4f* matrix,
                     const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color,
                     uint32_t baseVertex)
{
    static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are a position and a texture coordinate");
    if (vertices && vertexCount)
        TransformVerticesStridedSeparatePointersREF(destinationVertices, channelMask, matrix, &vertices[0].position, sizeof(SpriteVertex),
                                                    &vertices[0].uv, sizeof(SpriteVertex), color, vertexCount);
    if (!indices || !indexCount)
        return;
    // Nothing to add for the first sprite in a batch, so a plain copy will do.
    if (baseVertex == 0)
    {
        memcpy(destinationIndices, indices, indexCount * sizeof(uint16_t));
        return;
    }
    // Eight, then four indices a step (a sprite has six), with no overlap
    // test between source and destination the compiler's own vector loop
    // pays for on every sprite.
    const __m128i base = _mm_set1_epi16(static_cast<short>(baseVertex));
    uint32_t i = 0;
    for (; i + 8 <= indexCount; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destinationIndices + i),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), base));
    // Fewer than eight indices remain here, so one step of four is enough. A sprite with 6 takes
    // this step and then two single ones; 14 go as 8, 4 and 2. The store writes just 8 bytes and
    // does not run past the end.
    if (i + 4 <= indexCount)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destinationIndices + i),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)), base));
        i += 4;
    }
    for (; i < indexCount; ++i)
        destinationIndices[i] = static_cast<uint16_t>(indices[i] + baseVertex);
}

// Appends indices unchanged and advances count past them, including any added to join strips. Up
// to n + 3 places must be free.
void AppendMeshIndices(uint16_t* destination, uint32_t& count, const uint16_t* source, uint32_t n, bool strip)
{
    if (n == 0)
        return;
    uint16_t* out = destination + count;
    // Here count itself tells whether a strip precedes. With count 4 and n 3, the join adds 2 and
    // the padding 1, so count becomes 10 and stays even for the next strip.
    if (strip && count != 0)
    {
        out[0] = out[-1];
        out[1] = source[0];
        out += 2;
    }
    memcpy(out, source, n * sizeof(uint16_t));
    out += n;
    if (strip && (n & 1))
    {
        out[0] = out[-1];
        ++out;
    }
    count = static_cast<uint32_t>(out - destination);
}
