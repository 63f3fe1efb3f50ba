// The heightmap as the quadtree renderer reads it: patch vertices with normals
// that continue across the seams to the neighbouring terrains of the same
// camera.
#include <cmath>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Null covers both a side without a neighbour and a neighbour without terrain data, so the callers
// treat either as an open border.
const Heightmap* NeighborHeightmap(const TerrainRenderer* neighbor)
{
    if (neighbor == nullptr)
        return nullptr;
    const TerrainData* data = neighbor->GetTerrainData();
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}
}  // namespace

// Hops from grid to grid, x first and then y, with the renderer moving along, so a corner read
// passes through the side neighbour: (-1, -1) goes to the left terrain and from there to its
// bottom one. If the left one is absent, the y step starts from this terrain instead.
float Heightmap::GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    const Heightmap* current = this;
    if (renderer != nullptr)
    {
        // Neighbours share their border samples: x = -1 is the left one's
        // column width - 2, x = width its column 1.
        if (x < 0)
            if (const Heightmap* left = NeighborHeightmap(renderer->GetLeftNeighbor()))
            {
                x += left->m_Width - 1;
                current = left;
                renderer = renderer->GetLeftNeighbor();
            }
        // Compared with the grid reached so far. After a hop to the left x is at most that grid's
        // width - 2, so this step cannot undo it.
        if (x >= current->m_Width)
            if (const Heightmap* right = NeighborHeightmap(renderer->GetRightNeighbor()))
            {
                x += 1 - current->m_Width;
                current = right;
                renderer = renderer->GetRightNeighbor();
            }
        if (y < 0)
            if (const Heightmap* bottom = NeighborHeightmap(renderer->GetBottomNeighbor()))
            {
                y += bottom->m_Height - 1;
                current = bottom;
                renderer = renderer->GetBottomNeighbor();
            }
        if (y >= current->m_Height)
            if (const Heightmap* top = NeighborHeightmap(renderer->GetTopNeighbor()))
            {
                y += 1 - current->m_Height;
                current = top;
                renderer = renderer->GetTopNeighbor();
            }
    }
    // The height scale is that of the grid the sample was found in, not of this one.
    return current->WorldHeight(x, y);
}

Vector3f Heightmap::CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    if (renderer == nullptr)
        return CalculateNormalSobel(x, y);
    // Both spacings are divisors below. The negated comparison also catches NaN, which would pass
    // a test for equality with zero.
    if (!(std::fabs(m_Scale.x) > 0.0f) || !(std::fabs(m_Scale.z) > 0.0f))
        return Vector3f(0.0f, 1.0f, 0.0f);
    float h[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h[i][j] = GetHeightRespectingNeighbors(x + i - 1, y + j - 1, renderer);
    // The weights 1, 2, 1 add up to 4 and the columns lie two samples apart, so this is 8 times
    // the slope, which is why the y component below is 8. A rise of 1 per sample at spacing 2
    // gives 8 / 2 = 4 and the normal (-4, 8, 0) before scaling.
    const float dX = (h[2][0] + 2.0f * h[2][1] + h[2][2] - h[0][0] - 2.0f * h[0][1] - h[0][2]) / m_Scale.x;
    const float dZ = (h[0][2] + 2.0f * h[1][2] + h[2][2] - h[0][0] - 2.0f * h[1][0] - h[2][0]) / m_Scale.z;
    const Vector3f n(-dX, 8.0f, -dZ);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector3f(0.0f, 1.0f, 0.0f);
    return Vector3f(n.x / length, n.y / length, n.z / length);
}

void Heightmap::FillPatchVertices(Vector3f* positions, size_t positionStride, Vector3f* normals, size_t normalStride, Vector2f* uvs,
                                  size_t uvStride, int px, int py, int level, const TerrainRenderer* renderer) const
{
    // A level outside 0 to kMaxLevels falls back to full resolution, which keeps the shift
    // defined.
    const int step = level >= 0 && level <= kMaxLevels ? 1 << level : 1;
    // A grid of one sample has no UV step; its UVs stay 0.
    const float uSpan = m_Width > 1 ? float(m_Width - 1) : 0.0f;
    const float vSpan = m_Height > 1 ? float(m_Height - 1) : 0.0f;
    uint8_t* position = reinterpret_cast<uint8_t*>(positions);
    uint8_t* normal = reinterpret_cast<uint8_t*>(normals);
    uint8_t* uv = reinterpret_cast<uint8_t*>(uvs);
    for (int j = 0; j < kPatchSize; ++j)
    {
        // Vertex 16 of one patch is vertex 0 of the next, so adjacent patches of a level meet on
        // the same samples. At level 1, px = 1 and j = 3 give (16 + 3) * 2 = 38. The normal there
        // is taken from the samples directly around it whatever the level, so it does not change
        // with the level of detail.
        const int sx = (px * 16 + j) * step;
        for (int k = 0; k < kPatchSize; ++k)
        {
            const int sy = (py * 16 + k) * step;
            *reinterpret_cast<Vector3f*>(position) = Vector3f(float(sx) * m_Scale.x, WorldHeight(sx, sy), float(sy) * m_Scale.z);
            *reinterpret_cast<Vector3f*>(normal) = CalculateNormalSobelRespectingNeighbors(sx, sy, renderer);
            *reinterpret_cast<Vector2f*>(uv) = Vector2f(uSpan > 0.0f ? float(sx) / uSpan : 0.0f, vSpan > 0.0f ? float(sy) / vSpan : 0.0f);
            // The strides are in bytes, hence the byte pointers: the three arrays may be separate
            // or interleaved in one vertex buffer.
            position += positionStride;
            normal += normalStride;
            uv += uvStride;
        }
    }
}
