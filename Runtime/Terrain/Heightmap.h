// The elevation grid of a terrain data asset with what the rest of the terrain
// reads from it quickly: a quadtree of 17 x 17-sample patches with, per patch,
// the largest height error against the full resolution and the patch's
// minimum and maximum height; world-space queries (height, normal, steepness,
// bounds); and the terrain colliders that share its physics height field.
//
// Samples are 16-bit values 0..32766; sample (x, y) sits at x * m_Height + y,
// x along world X, y along world Z. The divisor is 32766 everywhere, reading
// and writing alike: stored assets were made with it.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

class TerrainCollider;
class TerrainData;
class TerrainRenderer;
struct Vector2f;
namespace physx
{
class PxHeightField;
class PxHeightFieldDesc;
}

// Axis-aligned box as centre and half extents, relative to the terrain origin.
struct HeightmapBounds
{
    Vector3f center;
    Vector3f extent;
};

class Heightmap
{
public:
    enum
    {
        kPatchSize = 17,
        kMaxHeight = 32766,
        kMinLevels = 1,
        kMaxLevels = 11
    };

    explicit Heightmap(TerrainData* owner = nullptr) : m_Owner(owner) {}
    // Releases the height field and unlinks the colliders (they stay alive).
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;
    void SetOwner(TerrainData* owner) { m_Owner = owner; }

    // x and z the sample spacing, y the height of the full sample range.
    const Vector3f& GetScale() const { return m_Scale; }
    void SetScale(const Vector3f& scale) { m_Scale = scale; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetMipLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    // A bare grid size with no samples: the physics scene stand-in keeps its
    // own samples and only needs the sizes. Reads of such a grid return 0.
    void SetResolution(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    // The terrain colliders built from this heightmap; after rebuilding its
    // height field the terrain system calls Create(null) on each of them.
    List<ListNode<TerrainCollider>>& GetTerrainColliders() { return m_TerrainColliders; }

    const std::vector<int16_t>& GetRawHeights() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // Queries (world units above the terrain origin unless said otherwise).
    float GetHeight(int x, int y) const;
    // Inline: every tree, detail and navigation query asks it, often in loops.
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    float GetSteepness(float u, float v) const;
    void GetHeights(int xBase, int yBase, int width, int height, float* out) const;
    Vector3f GetSize() const;
    HeightmapBounds GetBounds() const;
    HeightmapBounds GetBounds(int px, int py, int level) const;
    float GetMaximumHeightError(int px, int py, int level) const;
    int GetPatchIndex(int px, int py, int level) const;
    int GetTotalPatchCount() const;
    static int GetAdjustedSize(int size);
    // The Sobel normal of one sample, neighbours clamped to this grid.
    Vector3f CalculateNormalSobel(int x, int y) const;

    // Across seams (HeightmapPatches.cpp): a sample beyond this grid's border
    // is read from the neighbouring terrain of the renderer on that side (one
    // step per direction: left, right, bottom, top), the neighbours sharing
    // their border samples; without one the read clamps to this grid. A null
    // renderer reads this grid only.
    float GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;
    Vector3f CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;
    // The 17 x 17 vertices of a patch, vertex j * 17 + k at sample
    // ((px * 16 + j) * 2^level, (py * 16 + k) * 2^level): positions relative to
    // the terrain origin, normals continuing across seams, UVs across the whole
    // terrain. Each array advances by its own stride in bytes.
    void FillPatchVertices(Vector3f* positions, size_t positionStride, Vector3f* normals, size_t normalStride, Vector2f* uvs, size_t uvStride,
                           int px, int py, int level, const TerrainRenderer* renderer) const;

    // Modifications; each ends by telling the owner's users what changed.
    void SetResolution(int resolution);
    void SetSize(const Vector3f& size);
    void SetThickness(float thickness);
    void SetHeights(int xBase, int yBase, int width, int height, const float* heights, bool delayLod);
    void PrecomputeError(int minX, int minY, int width, int height, bool delayLod);
    void RecomputeInvalidPatches(std::vector<int>& out);
    void RecalculateMinMaxHeight(int px, int py, int level);
    float ComputeMaximumHeightError(int px, int py, int level) const;

    // The shared physics height field, built on first request when the physics
    // module is present; null without it or when building failed.
    physx::PxHeightField* GetPxHeightField();
    // After loading: rebuilds the height field when physics is present, then
    // re-creates every listed collider.
    void AwakeFromLoad();

    // After loading: a grid whose sizes, levels and array lengths disagree is
    // emptied with an error, so no later read indexes past its arrays.
    void CheckConsistencyAfterLoad();

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Heights, "m_Heights");
        transfer.Align();
        transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
        transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Thickness, "m_Thickness");
        transfer.Transfer(m_Levels, "m_Levels");
        transfer.Transfer(m_Scale, "m_Scale");
    }

private:
    bool HasSamples() const { return m_Width > 0 && m_Height > 0 && m_Heights.size() == size_t(m_Width) * size_t(m_Height); }
    int Sample(int x, int y) const;
    float WorldHeight(int x, int y) const { return Sample(x, y) * m_Scale.y / float(kMaxHeight); }
    void Empty();
    // The rest is in HeightmapPhysics.cpp.
    static uint32_t PhysicsSample(int16_t height);
    void Notify(int flags);
    // Fills desc with this grid's samples in buffer; false (with the error
    // logged) when the buffer cannot be had or there is no grid.
    bool BuildDesc(physx::PxHeightFieldDesc& desc, dynamic_array<uint32_t>& buffer);
    void ReleaseHeightField();
    void RebuildHeightField();
    void RecreateColliders();

    TerrainData* m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    List<ListNode<TerrainCollider>> m_TerrainColliders;
    int m_Width = 0;
    int m_Height = 0;
    int m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    physx::PxHeightField* m_HeightField = nullptr;
};

inline float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = float(m_Width - 1) * u;
    const float fy = float(m_Height - 1) * v;
    // NaN or far-out positions would overflow the truncation: clamp first.
    const float limitX = float(m_Width > 1 ? m_Width : 1);
    const float limitY = float(m_Height > 1 ? m_Height : 1);
    const float cx = fx >= -1.0f ? (fx < limitX ? fx : limitX) : -1.0f;
    const float cy = fy >= -1.0f ? (fy < limitY ? fy : limitY) : -1.0f;
    const int ix = int(cx);
    const int iy = int(cy);
    const float tx = cx - float(ix);
    const float ty = cy - float(iy);
    if (!HasSamples())
        return 0.0f;
    // The four corners clamped to the grid once, read straight from the samples.
    const int lastX = m_Width - 1, lastY = m_Height - 1;
    const size_t x0 = size_t(ix < 0 ? 0 : (ix > lastX ? lastX : ix)), x1 = size_t(ix + 1 < 0 ? 0 : (ix + 1 > lastX ? lastX : ix + 1));
    const size_t y0 = size_t(iy < 0 ? 0 : (iy > lastY ? lastY : iy)), y1 = size_t(iy + 1 < 0 ? 0 : (iy + 1 > lastY ? lastY : iy + 1));
    const size_t stride = size_t(m_Height);
    const float scale = m_Scale.y;
    const float h00 = m_Heights[x0 * stride + y0] * scale / float(kMaxHeight);
    const float h10 = m_Heights[x1 * stride + y0] * scale / float(kMaxHeight);
    const float h01 = m_Heights[x0 * stride + y1] * scale / float(kMaxHeight);
    const float h11 = m_Heights[x1 * stride + y1] * scale / float(kMaxHeight);
    if (tx > ty)
        return h00 + tx * (h10 - h00) + ty * (h11 - h10);
    return h00 + ty * (h01 - h00) + tx * (h11 - h01);
}
