// The terrain module's ITerrainManager: what the engine asks of terrains
// through the module interface (height fields for the terrain collider,
// heights for navigation, lightmap index offsets for lighting).
//
// The active-terrain list, the per-camera culling and the tree hooks belong to
// the terrain component and its renderers, which this player does not have
// yet; until then no terrain is active.
#pragma once

#include <cstdint>

#include "Runtime/Player/Modules/ModuleInterfaces.h"

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager() = default;
    ~TerrainManager() override = default;

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position, float& height) const override;
    // Both walk the terrains of the loaded scene or the active list; with no
    // terrain component in this player there are none to offset yet.
    void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int bakedOffset, int realtimeOffset) override;
    void OffsetLightmapIndices(RemapLightmapIndex baked, RemapLightmapIndex realtime) override;
};

// A terrain's lightmap index pair: the baked index in the low 16 bits, the
// realtime index in the high 16 bits. Indices up to 0xFFFD are real lightmaps
// and move (modulo 65536); 0xFFFE and 0xFFFF are special and stay.
uint32_t OffsetLightmapIndexPair(uint32_t indices, int bakedOffset, int realtimeOffset);
// After an unload: each real index at or above its remap's first index moves
// by the remap's delta (modulo 65536).
uint32_t RemapLightmapIndexPair(uint32_t indices, int bakedFirst, int bakedDelta, int realtimeFirst, int realtimeDelta);
