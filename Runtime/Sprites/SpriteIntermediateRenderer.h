// The sprite kind of the one-frame renderers: a sprite drawn this frame with
// a material and a colour, culled and sorted like any renderer. It lives here
// rather than beside the other kinds because it draws through the sprite
// code, which the renderers do not depend on.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Sprite;

class SpriteIntermediateRenderer : public IntermediateRenderer
{
public:
    static constexpr int kPoolSize = 65536;

    static SpriteIntermediateRenderer* Create();
    void Destroy() override;

    // Sprites cast and receive no shadows; a material that does not resolve
    // gives the default sprite material. The sprite's textures go into the
    // renderer's own property block.
    void Initialize(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds, MaterialReference material, int layer,
                    const ColorRGBA32& color);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void OnAssetDeleted() override { m_Sprite = nullptr; }
    Sprite* GetSprite() const { return m_Sprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }

    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    // Pool blocks only: made by Create, destroyed by Destroy.
    SpriteIntermediateRenderer() = default;
    ~SpriteIntermediateRenderer() override = default;

private:
    void SetSpriteProperties();

    Sprite* m_Sprite = nullptr;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
};

// Bounds from the sprite (the zero box without one), then the variant with bounds.
SpriteIntermediateRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, MaterialReference material, int layer,
                                                          const ColorRGBA32& color, Camera* camera);
SpriteIntermediateRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                                                          MaterialReference material, int layer, const ColorRGBA32& color, Camera* camera);
