// The sprite renderer (class 212): draws one sprite on its game object,
// tinted by a colour, through one material (by default the built-in sprite
// material). The sprite's texture reaches the shader through the renderer's
// property block. A single sprite is written straight into the device's
// dynamic geometry buffer; runs the render loop hands over together go
// through the device's dynamic batching, at most 2048 indices a batch.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/MaterialReference.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Sprites/SpriteRenderData.h"

class MaterialPropertyBlock;
class Sprite;
struct BatchInstanceData;

class SpriteRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr uint32_t kMaxBatchIndices = 2048;
    static constexpr uint32_t kMaxBatchVertices = 65536;

    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    bool AllowsBatching() const override { return true; }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;

    // A different sprite moves the bounds and refreshes the property block.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }

    // Counts of a loadable sprite with at least one vertex and one index.
    bool GetGeometrySize(uint32_t& indexCount, uint32_t& vertexCount) const;
    void GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const;

    // "_MainTex", "_MainTex_TexelSize" and, with an alpha texture, "_AlphaTex"
    // and "_AlphaSplitEnabled" 1; without one "_AlphaSplitEnabled" 0, so an
    // alpha texture left from an earlier sprite stops masking.
    static void SetupMaterialPropertyBlock(MaterialPropertyBlock& block, const SpriteRenderData& renderData);
    static const SpriteRenderData& GetSpriteRenderDataInContext(PPtr<Sprite> sprite);
    // An instance's sprite as already looked up (null where it has none to
    // draw) and its renderer's device colour.
    struct BatchedSprite
    {
        Sprite* sprite;
        ColorRGBA32 color;
    };
    // One dynamic batch of instances; the first instance's property block is
    // the whole batch's. sprites, when given, holds one entry per instance.
    static void RenderBatch(const BatchInstanceData* instances, uint32_t count, uint32_t indexTotal, uint32_t vertexTotal, const ChannelAssigns& channels,
                            const BatchedSprite* sprites = nullptr);
    static MaterialReference GetDefaultSpriteMaterial();
    // The default material without the after-graphics callback (tools, tests).
    static void LoadDefaultSpriteMaterial();

    static void InitializeClass();
    static void CleanupClass();

protected:
    void ThreadedCleanup() {}

private:
    void SetupMaterialProperties();

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
};

// The vertex colour sent to the device: r, g, b converted to linear in the
// linear colour space, clamped, rounded to bytes, red lowest (blue lowest when
// the device asks for swizzled colours).
ColorRGBA32 GetDeviceColor(const ColorRGBAf& color);
