#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Terrain/TerrainData.h"

physx::PxHeightField* TerrainManager::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    return heightmap.GetPxHeightField();
}

Vector3f TerrainManager::Heightmap_GetSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

bool TerrainManager::GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position,
                                           float& height) const
{
    if (terrainData == nullptr || !terrainData->IsDerivedFrom(kTerrainDataClassID))
        return false;
    const Heightmap& heightmap = static_cast<const TerrainData*>(terrainData)->GetHeightmap();
    // A grid without samples has a size of -1 along x and z, which would take
    // points just before its corner as inside: it covers no ground.
    if (heightmap.GetWidth() < 2 || heightmap.GetHeight() < 2)
        return false;
    const Vector3f size = heightmap.GetSize();
    // Written as "inside" tests: a zero size gives NaN, which must not pass as
    // a point on the terrain (navigation would take a NaN height).
    const float u = (position.x - terrainPosition.x) * (1.0f / size.x);
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const float v = (position.z - terrainPosition.z) * (1.0f / size.z);
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    height = terrainPosition.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

void TerrainManager::OffsetLightmapIndices(AwakeFromLoadQueue&, int, int) {}

void TerrainManager::OffsetLightmapIndices(RemapLightmapIndex, RemapLightmapIndex) {}

namespace
{
const uint32_t kLastRealLightmapIndex = 0xFFFD;

uint32_t OffsetOne(uint32_t index, int offset)
{
    return index <= kLastRealLightmapIndex ? (index + uint32_t(offset)) & 0xFFFFu : index;
}

uint32_t RemapOne(uint32_t index, int first, int delta)
{
    return index <= kLastRealLightmapIndex && int(index) >= first ? (index + uint32_t(delta)) & 0xFFFFu : index;
}
}  // namespace

uint32_t OffsetLightmapIndexPair(uint32_t indices, int bakedOffset, int realtimeOffset)
{
    return OffsetOne(indices & 0xFFFFu, bakedOffset) | (OffsetOne(indices >> 16, realtimeOffset) << 16);
}

uint32_t RemapLightmapIndexPair(uint32_t indices, int bakedFirst, int bakedDelta, int realtimeFirst, int realtimeDelta)
{
    return RemapOne(indices & 0xFFFFu, bakedFirst, bakedDelta) | (RemapOne(indices >> 16, realtimeFirst, realtimeDelta) << 16);
}
