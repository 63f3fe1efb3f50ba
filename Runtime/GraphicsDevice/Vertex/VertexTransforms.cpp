#include "Runtime/GraphicsDevice/Vertex/VertexTransforms.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

namespace
{
    Vector3f ReadVector3(const uint8_t* bytes)
    {
        Vector3f v;
        memcpy(&v, bytes, sizeof(v));
        return v;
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

uint32_t TransformVerticesStridedSeparatePointersREF(uint8_t* destination, uint32_t channelMask, const Matrix4x4f* matrix, const Vector3f* positions,
                                                     uint32_t positionStride, const Vector2f* uvs, uint32_t uvStride, ColorRGBA32 color,
                                                     uint32_t count)
{
    // Only the channels a sprite vertex can give are written; the stride counts no others.
    channelMask = (channelMask & (kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 | kShaderChannelMaskTangent)) |
                  kShaderChannelMaskVertex;
    const uint32_t stride = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const uint8_t* positionBytes = reinterpret_cast<const uint8_t*>(positions);
    const uint8_t* uvBytes = reinterpret_cast<const uint8_t*>(uvs);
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
