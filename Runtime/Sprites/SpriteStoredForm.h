// The sprite's stored form apart from the object model: the transfer of its
// fields and render data, and the checks a loaded sprite's geometry must pass
// before anything draws with it. The asset transfers its own members through
// these; the reader's fuzz target transfers stand-ins of the same layout (its
// build has no object model, so texture references stay numbers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

// Only the position is stored; version 1 data also carried the UV.
template<>
struct SerializeTraits<SpriteVertex> : SerializeTraitsBase<SpriteVertex>
{
    static const char* GetTypeString(const void* = nullptr) { return "SpriteVertex"; }
    template<class TransferFunction>
    static void Transfer(SpriteVertex& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.position, "pos");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(data.uv, "uv");
    }
};

namespace SpriteStoredForm
{
// More vertices than 16-bit indices can reach are refused.
constexpr size_t kMaxVertices = 65535;

// The render data's fields in stored order (textures, mesh, rectangle, packed
// settings, UV transform).
template<class RenderData, class TransferFunction>
void TransferRenderData(RenderData& data, TransferFunction& transfer)
{
    transfer.Transfer(data.texture, "texture");
    transfer.Transfer(data.alphaTexture, "alphaTexture");
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    transfer.Align();
    transfer.Transfer(data.textureRect, "textureRect");
    transfer.Transfer(data.textureRectOffset, "textureRectOffset");
    transfer.Transfer(data.settingsRaw, "settingsRaw");
    transfer.Transfer(data.uvTransform, "uvTransform");
}

// The sprite's own fields after its name, in stored order.
template<class RenderData, class TransferFunction>
void TransferSpriteFields(TransferFunction& transfer, Rectf& rect, Vector2f& offset, Vector4f& border, float& pixelsToUnits, uint32_t& extrude,
                          RenderData& renderData)
{
    transfer.Transfer(rect, "m_Rect");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(extrude, "m_Extrude");
    transfer.Transfer(renderData, "m_RD");
    transfer.Align();
}

// Why stored geometry must not be drawn (indices past the vertices, more
// vertices than 16-bit indices reach, a partial triangle, pixels per unit
// that make every position infinite or NaN, an empty rectangle), or null
// when it may.
const char* FindBadGeometry(const Rectf& rect, float pixelsToUnits, const Rectf& textureRect, size_t vertexCount, const uint16_t* indices,
                            size_t indexCount);
}  // namespace SpriteStoredForm
