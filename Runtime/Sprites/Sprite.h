// The sprite asset (class 213): a rectangle of a texture and the mesh that
// draws it, either a quad over the rectangle or a tight mesh that follows the
// texture's alpha.
//
// Batched draws leave the vertex and index arrays to the render thread; the
// renderer records the device's next CPU fence here, and every operation that
// replaces or frees the arrays waits on it first.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Runtime/Sprites/SpriteRenderData.h"

class Sprite : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxVertices = 65535;

    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ThreadedCleanup() {}

    // Builds the sprite from a texture: pivot normalised over rect, border in
    // pixels (left, bottom, right, top). A tight mesh is made only for mesh
    // type 1, a rect of at least 32 x 32 and a texture holding its pixels.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, unsigned extrude, SpriteMeshType meshType,
                    const Vector4f& border);

    const SpriteRenderData& GetRenderData(bool = true) const { return m_RD; }
    SpriteRenderData& GetRenderData(bool = true) { return m_RD; }
    const SpriteRenderData& GetRenderDataForPlayMode() const { return m_RD; }
    SpriteRenderData& GetRenderDataForPlayMode() { return m_RD; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    unsigned GetExtrude() const { return m_Extrude; }

    // Pivot in pixels from the rectangle's bottom-left corner.
    Vector2f GetPivot() const;
    // Pivot normalised over the texture rectangle.
    Vector2f GetSourcePivot() const;
    static Vector2f PivotToOffset(const Rectf& rect, const Vector2f& pivot);
    // (left, bottom, right, top) of the transparent padding around the
    // texture rectangle.
    Vector4f GetPadding(bool = true) const;
    Vector4f GetOuterUVs(bool = true) const;
    Vector4f GetInnerUVs(bool = true) const;
    AABB GetBounds(const Vector2f& offset = Vector2f(0, 0)) const;
    bool CanAccessFromScript() const { return SpriteSettings::MeshType(m_RD.settingsRaw) != 0; }

    // Outline paths in units around the pivot; a negative extrude means the
    // sprite's own.
    void GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection, Polygon2D::TPaths& paths, int extrude);

    // Vertices in pixels from the rectangle's bottom-left corner; false (one
    // error, nothing changed) when the checks fail.
    bool OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);

    // Fences of batched draws (see the class comment).
    void SetRenderThreadFence(uint32_t fence)
    {
        m_RenderThreadFence = fence;
        m_IsUsedByRenderThread = true;
    }
    bool IsUsedByRenderThread() const { return m_IsUsedByRenderThread; }
    uint32_t GetRenderThreadFence() const { return m_RenderThreadFence; }
    void WaitOnRenderThreadUse();

    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }

    // Every loaded sprite's UVs are recomputed at their next use (texture
    // sizes may have changed).
    static void ReloadAll();

    static void InitializeClass();
    static void CleanupClass();

private:
    // Stored geometry that would read past its arrays, or sizes that make
    // every position infinite, are dropped at load.
    void RefuseBadStoredGeometry();

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    float m_PixelsToUnits;
    uint32_t m_Extrude;
    SpriteRenderData m_RD;
    uint32_t m_RenderThreadFence;
    bool m_IsUsedByRenderThread;
    IntermediateUsers m_IntermediateUsers;
};

// (minX, minY, maxX, maxY) of the pixels a rectangle covers; true when it
// lies outside the texture (left or bottom at all, right or top by more than
// one pixel). The maxima are clamped to the texture.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY, int& maxX, int& maxY);
void GetAABBVerticesForSprite(const AABB& bounds, Vector3f* corners);
