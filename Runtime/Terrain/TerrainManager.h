// The terrain module's ITerrainManager: the active terrains and what the
// engine asks of them through the module interface: each camera's cull of
// every terrain (level of detail, seams across neighbouring terrains, patches,
// details, trees), the trees' part in culling and LOD selection, height fields
// for the terrain collider, heights for navigation, lightmap index offsets for
// lighting, and the splat base material and proxy mesh for global
// illumination. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Renderers/SceneNode.h"

class CullResults;
struct IndexList;

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position, float& height) const override;
    void CullAllTerrains(Camera* camera, const CullingParameters& parameters) override;
    void ClearLightmapsOnAllTerrains() override;
    void AddTerrain(Terrain* terrain) override;
    void RemoveTerrain(Terrain* terrain) override;
    Terrain* GetActiveTerrain() override;
    const TerrainList& GetActiveTerrains() override { return m_ActiveTerrains; }
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;
    Vezod::Material* TryGetSplatBaseMaterial(Terrain* terrain) override;
    const Rizuzev::FastPropertyName& GetSplatBaseMaterialTextureName() override;
    AABB GetWorldAABB(Terrain* terrain) override;
    AABB GetWorldAABB(Vezod::Component* component) override;
    Mesh* GetEnlightenProxyMesh(Terrain* terrain) override;
    Terrain* AsTerrain(Object* object) override;
    Vector4f GetLightmapST(Terrain* terrain, int lightmapType) override;
    Vector4f GetChunkDynamicUVST(Terrain* terrain) override;
    void CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) override;
    void CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, int count) override;
    void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int bakedOffset, int realtimeOffset) override;
    void OffsetLightmapIndices(RemapLightmapIndex baked, RemapLightmapIndex realtime) override;
    Vezod::GameObject* CreateTerrainGameObject(TerrainData* terrainData) override;
    void ReconnectTerrainData() override;

    // The cull without a camera's culling output: what CullAllTerrains does
    // for the culling mask (the mask the cull's parameters carry).
    void CullAllTerrains(Camera* camera, uint32_t cullingMask);
    // Run by camera culling when its output is ready: the visible tree nodes
    // of the terrain list go to their tree renderers.
    static void AfterCullingOutputReady(const IndexList& lists, CullResults& results);
    const dynamic_array<bool>& GetTreeUpdateFlags() const { return m_TreeUpdateFlags; }

private:
    TerrainList m_ActiveTerrains;
    dynamic_array<bool> m_TreeUpdateFlags{kMemTerrain};
    bool m_CallbackRegistered = false;
};

// A terrain's lightmap index pair: the baked index in the low 16 bits, the
// realtime index in the high 16 bits. Indices up to 0xFFFD are real lightmaps
// and move (modulo 65536); 0xFFFE and 0xFFFF are special and stay.
uint32_t OffsetLightmapIndexPair(uint32_t indices, int bakedOffset, int realtimeOffset);
// After an unload: each real index at or above its remap's first index moves
// by the remap's delta (modulo 65536).
uint32_t RemapLightmapIndexPair(uint32_t indices, int bakedFirst, int bakedDelta, int realtimeFirst, int realtimeDelta);
