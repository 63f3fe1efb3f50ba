// The geometry a sprite draws with: vertices in units around the pivot,
// 16-bit triangle indices, the texture rectangle the mesh covers and the
// transform that maps positions back into texture pixels.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/Objects/PPtr.h"

class Sprite;
class Texture2D;

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1
};

enum SpritePackingRotation
{
    kSPRNone = 0,
    kSPRFlipHorizontal = 1,
    kSPRFlipVertical = 2,
    kSPRRotate180 = 3,
    kSPRRotate90 = 4
};

// The packed settings word: bit 0 packed, bit 1 packing mode, bits 2 to 5 the
// packing rotation, bit 6 the mesh type the sprite was made with.
struct SpriteSettings
{
    static uint32_t Packed(uint32_t raw) { return raw & 1u; }
    static uint32_t PackingMode(uint32_t raw) { return (raw >> 1) & 1u; }
    static uint32_t PackingRotation(uint32_t raw) { return (raw >> 2) & 0xFu; }
    static uint32_t MeshType(uint32_t raw) { return (raw >> 6) & 1u; }
    static uint32_t WithMeshType(uint32_t raw, uint32_t type) { return (raw & ~(1u << 6)) | ((type & 1u) << 6); }
};

class SpriteRenderData
{
public:
    SpriteRenderData() : vertices(kMemSprites), indices(kMemSprites), uvTransform(1, 0, 1, 0) {}

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    Vector4f uvTransform;
    bool isDirty = true;   // not stored: UVs must be recalculated

    // Points in pixels from the bottom-left corner of the sprite's rectangle;
    // the UVs are computed at once.
    void SetVertices(const Vector2f* points, size_t count, const Sprite& sprite);
    void SetIndices(const uint16_t* source, size_t count);
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit);
    // The tight mesh from the texture's alpha; the trimmed rectangle (block
    // pixels) goes to trimmedRect.
    void GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit, unsigned extrude, Rectf& trimmedRect);
    // Pivot normalised over the texture rectangle (the sprite's source pivot)
    // and the sprite's rectangle. Without a loadable texture nothing changes.
    void CalculateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    void SetDirty() { isDirty = true; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
