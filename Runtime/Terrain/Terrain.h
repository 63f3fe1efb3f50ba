// The terrain component (class 218): places a terrain data asset in a scene
// and renders it. While active and enabled it is in the terrain manager's
// list, a user of its data, and owns its splat materials; for every camera
// that culls it, it keeps one record of three renderers (heightmap surface,
// trees, details), made on demand, dropped after 100 frames unused, and
// flushed or refreshed as the data announces changes.
//
// Records are keyed by the camera's instance ID: a camera destroyed and a new
// one made at the same address must not inherit the old one's per-camera
// state. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

class Camera;
class DetailRenderer;
class Mesh;
class SplatMaterials;
class TerrainRenderer;
class TreeRenderer;
namespace Vezod
{
class Material;
}

class Terrain : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Terrain, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum MaterialType
    {
        kBuiltInStandard = 0,
        kBuiltInLegacyDiffuse = 1,
        kBuiltInLegacySpecular = 2,
        kCustom = 3
    };
    enum RenderFlags
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
        kRenderAll = 7
    };
    // Records unused for more than this many frames are dropped.
    static constexpr unsigned kRendererFrameLimit = 100;

    struct CameraRenderers
    {
        // Compared only: a destroyed camera's record is dropped, never read.
        int cameraInstanceID;
        TerrainRenderer* terrain;
        TreeRenderer* trees;
        DetailRenderer* details;
        uint32_t lastUsedFrame;
    };

    Terrain(MemLabelId label, ObjectCreationMode mode);
    ~Terrain() override;

    void Reset() override;
    void SmartReset() override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // {first pass, add pass, base map} shader names of a material type.
    static const char* const* GetDefaultShaderNames(int materialType);

    // ---- Settings ----
    void SetTerrainData(PPtr<TerrainData> data);
    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    void SetMaterialTemplate(PPtr<Vezod::Material> material);
    PPtr<Vezod::Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialType(int type);
    int GetMaterialType() const { return m_MaterialType; }
    void SetLegacySpecular(const ColorRGBA32& color);
    const ColorRGBA32& GetLegacySpecular() const { return m_LegacySpecular; }
    void SetLegacyShininess(float shininess);
    float GetLegacyShininess() const { return m_LegacyShininess; }
    void SetDetailObjectDensity(float density);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Terrain* GetLeftNeighbor() const { return m_LeftNeighbor; }
    Terrain* GetRightNeighbor() const { return m_RightNeighbor; }
    Terrain* GetTopNeighbor() const { return m_TopNeighbor; }
    Terrain* GetBottomNeighbor() const { return m_BottomNeighbor; }
    void GetMaterials(dynamic_array<Vezod::Material*>& out) const;
    Vezod::Material* TryGetSplatBaseMaterial() const;
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }

    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float value) { m_HeightmapPixelError = value; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int value) { m_HeightmapMaximumLOD = value; }
    float GetSplatMapDistance() const { return m_SplatMapDistance; }
    void SetSplatMapDistance(float value) { m_SplatMapDistance = value; }
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float value) { m_TreeDistance = value; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float value) { m_TreeBillboardDistance = value; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    void SetTreeCrossFadeLength(float value) { m_TreeCrossFadeLength = value; }
    int GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    void SetTreeMaximumFullLODCount(int value) { m_TreeMaximumFullLODCount = value; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float value) { m_DetailObjectDistance = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetDrawHeightmap() const { return m_DrawHeightmap; }
    void SetDrawHeightmap(bool value) { m_DrawHeightmap = value; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    void SetDrawTreesAndFoliage(bool value) { m_DrawTreesAndFoliage = value; }
    bool GetCollectDetailPatches() const { return m_CollectDetailPatches; }
    void SetCollectDetailPatches(bool value) { m_CollectDetailPatches = value; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int value) { m_ReflectionProbeUsage = value; }
    bool GetBakeLightProbesForTrees() const { return m_BakeLightProbesForTrees; }
    void SetBakeLightProbesForTrees(bool value) { m_BakeLightProbesForTrees = value; }
    int GetEditorRenderFlags() const { return m_EditorRenderFlags; }
    void SetEditorRenderFlags(int flags) { m_EditorRenderFlags = flags; }

    // What the terrain manager's cull asks of each terrain.
    bool IsHeightmapOn() const;
    bool AreDetailsOn() const;
    bool AreTreesOn() const;
    // The world position of the previous cull; false before the first.
    bool GetLastCulledPosition(Vector3f& position) const;
    void SetLastCulledPosition(const Vector3f& position);

    // ---- Per-camera renderers ----
    CameraRenderers* GetRenderer(const Camera* camera, bool create);
    const dynamic_array<CameraRenderers>& GetRenderers() const { return m_Renderers; }
    void GarbageCollectRenderers();
    void Flush();
    void FlushDirty();
    void OnTerrainChanged(int flags);
    void OnTreeUpdated(int treeIndex);
    int GetPendingChangeFlags() const { return m_PendingChangeFlags; }

    // ---- Heights and trees ----
    Vector3f GetPosition() const;
    float SampleHeight(const Vector3f& worldPosition) const;
    AABB GetWorldAABB() const;
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(const TreeInstance& tree);
    void RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

    // ---- Lightmaps ----
    void SetLightmapIndex(int index, LightmapType type);
    int GetLightmapIndex(LightmapType type) const;
    // Baked in the low 16 bits, realtime in the high 16 bits.
    void SetLightmapIndices(uint32_t indices);
    uint32_t GetLightmapIndices() const { return uint32_t(m_LightmapIndex) | (uint32_t(m_LightmapIndexDynamic) << 16); }
    void SetLightmapST(const Vector4f& st, LightmapType type);
    const Vector4f& GetLightmapST(LightmapType type) const;
    Vector4f GetLightmapSTConsideringDynamicUVRect(LightmapType type) const;
    void UpdateTerrainRendererLightmapST(LightmapType type);
    void SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST);
    const Vector4f& GetDynamicUVST() const { return m_DynamicUVST; }
    const Vector4f& GetChunkDynamicUVST() const { return m_ChunkDynamicUVST; }

    // The realtime-GI stand-in: a unit quad, made on first call.
    Mesh* GetEnlightenProxyMesh();

    static void InitializeClass();
    static void CleanupClass();

private:
    void SetDefaultValues();
    void DestroyRecord(CameraRenderers& record);
    void ApplyLightmapsTo(CameraRenderers& record) const;
    void ApplyTemplateAndShaders();
    TerrainData* ResolveData() const { return m_TerrainData; }

    bool m_AddedToManager;
    bool m_HasLastCulledPosition;
    Vector3f m_LastCulledPosition;
    PPtr<TerrainData> m_TerrainData;
    float m_HeightmapPixelError;
    int32_t m_HeightmapMaximumLOD;
    float m_SplatMapDistance;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    int32_t m_ReflectionProbeUsage;
    int32_t m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Vezod::Material> m_MaterialTemplate;
    SplatMaterials* m_SplatMaterials;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    bool m_BakeLightProbesForTrees;
    Mesh* m_ProxyMesh;
    PPtr<Terrain> m_LeftNeighbor;
    PPtr<Terrain> m_RightNeighbor;
    PPtr<Terrain> m_BottomNeighbor;
    PPtr<Terrain> m_TopNeighbor;
    int32_t m_EditorRenderFlags;
    int32_t m_PendingChangeFlags;
    dynamic_array<CameraRenderers> m_Renderers{kMemDynamicArray};
};

void RegisterClass_Terrain();
