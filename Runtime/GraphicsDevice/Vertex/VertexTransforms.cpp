#include "Runtime/GraphicsDevice/Vertex/VertexTransforms.h"

#include <cstring>

#include <emmintrin.h>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

namespace
{
    Vector3f ReadVector3(const uint8_t* bytes)
    {
        Vector3f v;
        memcpy(&v, bytes, sizeof(v));
        return v;
    }

    // A position as three scalars: kept in registers, where a Vector3f
    // returned through memory makes the vertex stores wait for its reload.
    inline void ReadFloats3(const uint8_t* bytes, float& x, float& y, float& z)
    {
        memcpy(&x, bytes, 4);
        memcpy(&y, bytes + 4, 4);
        memcpy(&z, bytes + 8, 4);
    }

    void WriteFloats(uint8_t*& out, const float* values, size_t count)
    {
        memcpy(out, values, count * sizeof(float));
        out += count * sizeof(float);
    }
}

void TransformVerticesStridedREF(uint8_t* destination, uint32_t destinationStride, const Matrix4x4f& matrix, const StridedVertexSource& positions,
                                 const StridedVertexSource& normals, const StridedVertexSource& copyBlock, uint32_t copyBytes,
                                 const StridedVertexSource& tangents, uint32_t count, uint32_t flags)
{
    const bool renormalize = (flags & kTransformVerticesRenormalize) != 0;
    const uint8_t* position = positions.data;
    const uint8_t* normal = normals.data;
    const uint8_t* block = copyBlock.data && copyBytes ? copyBlock.data : nullptr;
    const uint8_t* tangent = tangents.data;
    for (uint32_t v = 0; v < count; ++v)
    {
        uint8_t* out = destination;
        const Vector3f p = matrix.MultiplyPoint3(ReadVector3(position));
        memcpy(out, &p, 12);
        out += 12;
        position += positions.stride;
        if (normal)
        {
            Vector3f n = matrix.MultiplyVector3(ReadVector3(normal));
            if (renormalize)
                n = NormalizeSafe(n);
            memcpy(out, &n, 12);
            out += 12;
            normal += normals.stride;
        }
        if (block)
        {
            memcpy(out, block, copyBytes);
            out += copyBytes;
            block += copyBlock.stride;
        }
        if (tangent)
        {
            float t[4];
            memcpy(t, tangent, sizeof(t));
            const Vector3f d = matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float result[4] = {d.x, d.y, d.z, t[3]};
            memcpy(out, result, 16);
            tangent += tangents.stride;
        }
        destination += destinationStride;
    }
}

uint32_t SpriteVertexStride(uint32_t channelMask)
{
    // The optional channels' bits as a 4-bit index, and the stride of each
    // of the 16 sets worked out once from the default layout: batching asks
    // for a sprite's stride for every sprite it adds, and the layout walk
    // over every channel cost more than writing the sprite's four vertices.
    struct Strides
    {
        uint32_t of[16];
    };
    static const Strides strides = [] {
        Strides table = {};
        const uint32_t channels[4] = {kShaderChannelMaskNormal, kShaderChannelMaskColor, kShaderChannelMaskTexCoord0, kShaderChannelMaskTangent};
        for (uint32_t set = 0; set < 16; ++set)
        {
            uint32_t mask = kShaderChannelMaskVertex;
            for (uint32_t bit = 0; bit < 4; ++bit)
                if (set & (1u << bit))
                    mask |= channels[bit];
            table.of[set] = CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault);
        }
        return table;
    }();
    const uint32_t set = ((channelMask & kShaderChannelMaskNormal) ? 1u : 0u) | ((channelMask & kShaderChannelMaskColor) ? 2u : 0u) |
                         ((channelMask & kShaderChannelMaskTexCoord0) ? 4u : 0u) | ((channelMask & kShaderChannelMaskTangent) ? 8u : 0u);
    return strides.of[set];
}

uint32_t TransformVerticesStridedSeparatePointersREF(uint8_t* destination, uint32_t channelMask, const Matrix4x4f* matrix, const Vector3f* positions,
                                                     uint32_t positionStride, const Vector2f* uvs, uint32_t uvStride, ColorRGBA32 color,
                                                     uint32_t count)
{
    // Only the channels a sprite vertex can give are written; the stride counts no others.
    channelMask = (channelMask & (kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 | kShaderChannelMaskTangent)) |
                  kShaderChannelMaskVertex;
    const uint8_t* positionBytes = reinterpret_cast<const uint8_t*>(positions);
    const uint8_t* uvBytes = reinterpret_cast<const uint8_t*>(uvs);
    // What the sprite shaders bind (position, colour, UV: 24 bytes) in one
    // straight loop of fixed-size copies; the same bytes as the general loop.
    // Batching comes here for every sprite of four vertices: that mask's
    // stride is looked up once.
    constexpr uint32_t kPositionColorUV = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    static const bool s_PositionColorUVIs24 = SpriteVertexStride(kPositionColorUV) == 24;
    if (channelMask == kPositionColorUV && s_PositionColorUVIs24)
    {
        const uint32_t stride = 24;
        uint32_t colorWord;
        memcpy(&colorWord, &color, 4);
        if (matrix != nullptr && uvBytes != nullptr)
        {
            // The matrix's columns in registers: a vertex is three broadcasts,
            // three products and three sums, added in the order of the scalar
            // form ((m0 x + m4 y) + m8 z) + m12, so every lane rounds as it
            // does (no contraction into fused steps), and one 16-byte store
            // of the position with the colour in its fourth lane.
            const __m128 c0 = _mm_loadu_ps(matrix->m_Data + 0);
            const __m128 c1 = _mm_loadu_ps(matrix->m_Data + 4);
            const __m128 c2 = _mm_loadu_ps(matrix->m_Data + 8);
            const __m128 c3 = _mm_loadu_ps(matrix->m_Data + 12);
            const __m128 colorLanes = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(colorWord)));
            for (uint32_t v = 0; v < count; ++v)
            {
                float x, y, z;
                ReadFloats3(positionBytes + static_cast<size_t>(v) * positionStride, x, y, z);
                __m128 r = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(x)), _mm_mul_ps(c1, _mm_set1_ps(y)));
                r = _mm_add_ps(_mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(z))), c3);
                // (x, y, z, colour): lanes 0 and 1 of r, then lane 2 of r and the colour.
                const __m128 high = _mm_unpackhi_ps(r, colorLanes);
                uint8_t* out = destination + static_cast<size_t>(v) * 24;
                _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_shuffle_ps(r, high, _MM_SHUFFLE(1, 0, 1, 0)));
                memcpy(out + 16, uvBytes + static_cast<size_t>(v) * uvStride, 8);
            }
            return stride;
        }
        // The matrix in a local and the position in scalars: stores through
        // the byte pointer may alias whatever the caller's pointers reach, so
        // the matrix would be read again for every vertex, and a position
        // kept in memory makes every vertex store wait for the reload of its
        // own result.
        const Matrix4x4f m = matrix != nullptr ? *matrix : Matrix4x4f::identity;
        const bool transform = matrix != nullptr;
        for (uint32_t v = 0; v < count; ++v)
        {
            uint8_t* out = destination + static_cast<size_t>(v) * 24;
            float x, y, z;
            ReadFloats3(positionBytes + static_cast<size_t>(v) * positionStride, x, y, z);
            if (transform)
            {
                const float tx = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z + m.m_Data[12];
                const float ty = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z + m.m_Data[13];
                const float tz = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z + m.m_Data[14];
                x = tx;
                y = ty;
                z = tz;
            }
            memcpy(out, &x, 4);
            memcpy(out + 4, &y, 4);
            memcpy(out + 8, &z, 4);
            memcpy(out + 12, &colorWord, 4);
            if (uvBytes)
                memcpy(out + 16, uvBytes + static_cast<size_t>(v) * uvStride, 8);
            else
                memset(out + 16, 0, 8);
        }
        return stride;
    }
    const uint32_t stride = SpriteVertexStride(channelMask);
    static const float kNormal[3] = {0.0f, 0.0f, -1.0f};
    static const float kTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    for (uint32_t v = 0; v < count; ++v)
    {
        uint8_t* out = destination + static_cast<size_t>(v) * stride;
        Vector3f position = ReadVector3(positionBytes + static_cast<size_t>(v) * positionStride);
        if (matrix)
            position = matrix->MultiplyPoint3(position);
        WriteFloats(out, &position.x, 3);
        if (channelMask & kShaderChannelMaskNormal)
            WriteFloats(out, kNormal, 3);
        if (channelMask & kShaderChannelMaskColor)
        {
            memcpy(out, &color, sizeof(color));
            out += sizeof(color);
        }
        if (channelMask & kShaderChannelMaskTexCoord0)
        {
            float uv[2] = {0.0f, 0.0f};
            if (uvBytes)
                memcpy(uv, uvBytes + static_cast<size_t>(v) * uvStride, sizeof(uv));
            WriteFloats(out, uv, 2);
        }
        if (channelMask & kShaderChannelMaskTangent)
            WriteFloats(out, kTangent, 4);
    }
    return stride;
}
