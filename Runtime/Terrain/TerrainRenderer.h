// The heightmap surface of one terrain for one camera: a quadtree of patch
// nodes mirroring the heightmap's patches (every node 16 x 16 cells of its
// level, drawn as 17 x 17 vertices). Each frame the terrain manager runs, for
// all terrains of the camera, step 1 (which nodes to draw, by screen-space
// error), then links the neighbouring terrains' renderers, then step 2 (drawn
// neighbours, across terrains too, differ by at most one level), then step 3
// (buffers and one one-frame renderer per drawn patch and material).
//
// Per node the renderer keeps its state across frames: a patch drawn again at
// the same edge mask keeps its vertex buffer and index buffer; buffers of
// patches no longer drawn go back to a first-in first-out pool. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Camera;
class Heightmap;
class IndexBuffer;
class Mesh;
class MeshVertexFormat;
class TerrainData;
class Transform;
class VertexBuffer;
namespace Vezod
{
class Material;
}

struct QuadTreeNode
{
    enum State
    {
        kNodeCovered = 0,
        kNodeSplit = 1,
        kNodeDrawn = 2
    };
    enum Flags
    {
        kNodeNear = 1,
        kNodeVerticesDirty = 2,
        kNodeIndicesDirty = 4
    };

    // What the level steps read and write every frame, in one cache line;
    // the device buffers are kept apart (QuadTreeNodeBuffers), so that the
    // steps walk a small array.
    int state = kNodeCovered;
    int x = 0, y = 0, level = 0;
    // +inf: heights changed and the error is not recomputed yet.
    float maxHeightError = 1.0f;
    // The patch's heightmap bounds moved by the terrain position (distances).
    AABB worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    uint8_t flags = 0;
    int lastState = kNodeCovered;
    int edgeMask = -1;
};

// What drawing keeps of a node: its vertex buffer, its index buffer and range,
// and its bounds for the one-frame renderer.
struct QuadTreeNodeBuffers
{
    // One of the renderer's 16 shared index buffers; null until first drawn.
    IndexBuffer* indexBuffer = nullptr;
    VertexStreamSource vertexStream;
    DrawBuffersRange drawRange;
    // Relative to the terrain origin, refreshed with the vertices.
    AABB localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};

class TerrainRenderer;

// One patch with one material for one frame, from the pool
// "QuadTreeNodeRenderer"; the camera's list destroys it after the frame.
class QuadTreeNodeRenderer : public IntermediateRenderer
{
public:
    static constexpr int s_PoolSize = 6400;

    static QuadTreeNodeRenderer* Create();
    void Destroy() override;
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    void Setup(TerrainRenderer* terrainRenderer, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor);
    void SetLightmapParams(uint16_t index, const Vector4f& tilingOffset, LightmapType type);
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderWithSecondaryMesh(const ChannelAssigns& channels, Mesh* secondMesh);
    // The patch belongs to the terrain renderer, not to an asset.
    void OnAssetDeleted() override {}

    TerrainRenderer* GetTerrainRenderer() const { return m_TerrainRenderer; }
    QuadTreeNode* GetNode() const { return m_Node; }

    // Pool blocks only: made by Create, destroyed by Destroy.
    QuadTreeNodeRenderer() = default;
    ~QuadTreeNodeRenderer() override = default;

private:
    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
};

class TerrainRenderer
{
public:
    enum
    {
        kPatchVertexCount = 289,
        kPatchStride = 32,
        kPatchChannelMask = 0x1B
    };

    // What the drawing step hands down to every patch.
    struct QuadTreeNodeParameters
    {
        Camera* camera;
        int layer;
        bool castShadows;
        int reflectionProbeUsage;
        Transform* probeAnchor;
        const dynamic_array<Vezod::Material*>& splatMaterials;
        Vezod::Material* baseMapMaterial;
    };

    TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> terrainData, const Vector3f& position);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // ---- Nodes ----
    void RebuildNodes();
    // Nodes finest level first, each level row by row: before level l come
    // 4^L + 4^(L-1) + ... + 4^(L-l+1) nodes.
    int GetIndex(int x, int y, int level) const { return m_LevelStart[level] + y * (1 << (m_Levels - level)) + x; }
    int GetPatchCountX(int level) const { return level >= 0 && level <= m_Levels ? 1 << (m_Levels - level) : 0; }
    int GetPatchCountY(int level) const { return GetPatchCountX(level); }
    QuadTreeNode* GetNode(int x, int y, int level);
    QuadTreeNode* GetNodeAndRenderer(int x, int y, int level, TerrainRenderer*& renderer);
    QuadTreeNode* FindNeighbor(const QuadTreeNode& node, int direction);
    QuadTreeNode* FindNeighborAndRenderer(const QuadTreeNode& node, int direction, TerrainRenderer*& renderer);
    QuadTreeNode* FindChild(const QuadTreeNode& node, int child);
    QuadTreeNode* FindParent(const QuadTreeNode& node);
    const Vector3f& GetNodePosition(const QuadTreeNode&) const { return m_Position; }
    // Neighbour renderers for the same camera, any of them null.
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetLeftNeighbor() const { return m_LeftNeighbor; }
    TerrainRenderer* GetRightNeighbor() const { return m_RightNeighbor; }
    TerrainRenderer* GetTopNeighbor() const { return m_TopNeighbor; }
    TerrainRenderer* GetBottomNeighbor() const { return m_BottomNeighbor; }

    // ---- Per frame ----
    void RenderStep1(const Camera* camera, int maximumLOD, float pixelError, float splatMapDistance);
    void RenderStep2();
    void RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                     const dynamic_array<Vezod::Material*>& splatMaterials, Vezod::Material* baseMapMaterial);
    // Step 1 from a position and a projection given outright (the camera's
    // field of view in degrees, its near plane and pixel height): what
    // RenderStep1 computes from its camera.
    void CalculateLod(const Vector3f& cameraPosition, float fieldOfView, float nearPlane, float pixelHeight, int maximumLOD, float pixelError,
                      float splatMapDistance);
    int CalculateEdgeMask(QuadTreeNode& node);

    // ---- Device buffers ----
    VertexStreamSource GetPatchVertexStream(int x, int y, int level, unsigned int* vertexCount);
    void ReclaimPatchVertexBuffer(VertexBuffer* buffer);
    IndexBuffer* GetPatchIndexBuffer(int edgeMask, unsigned int* indexCount);
    MeshVertexFormat* GetPatchMeshVertexFormat();
    static void BuildPatchMeshStreams(StreamInfo (&streams)[4], ChannelInfo (&channels)[kShaderChannelCount]);

    // ---- Reloads ----
    void ReloadAll();
    void ReloadPrecomputedError();
    void ReloadBounds();
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice() {}
    void CleanupMeshes();

    // ---- Stand-alone patch meshes (hidden, never saved; the caller owns them) ----
    static Mesh* GetMeshForPatch(int x, int y, int level, const Heightmap& heightmap, const TerrainRenderer* renderer);
    // One mesh per finest patch, x fastest; empty with an error beyond
    // kMaxMeshPatches.
    std::vector<Mesh*> GetMeshPatches();
    static constexpr int kMaxMeshPatches = 4096;

    // ---- State the terrain, its tests and the view tool read ----
    TerrainData* GetTerrainData() const;
    PPtr<TerrainData> GetTerrainDataPPtr() const { return m_TerrainData; }
    int GetTerrainInstanceID() const { return m_TerrainInstanceID; }
    int GetLevels() const { return m_Levels; }
    float GetLodScale() const { return m_LodScale; }
    int GetMaximumLodLevel() const { return m_MaximumLodLevel; }
    const Vector3f& GetPosition() const { return m_Position; }
    const std::vector<QuadTreeNode>& GetNodes() const { return m_Quadtree; }
    // The buffers of one of this renderer's nodes.
    QuadTreeNodeBuffers& GetNodeBuffers(const QuadTreeNode& node) { return m_NodeBuffers[size_t(GetIndex(node.x, node.y, node.level))]; }
    const QuadTreeNodeBuffers& GetNodeBuffers(const QuadTreeNode& node) const
    {
        return m_NodeBuffers[size_t(GetIndex(node.x, node.y, node.level))];
    }
    size_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    int GetCreatedIndexBufferCount() const;

    // The lightmap settings every patch takes (the terrain sets them right
    // after construction and whenever they change).
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndexDynamic = index; }
    void SetLightmapTilingOffset(const Vector4f& st) { m_LightmapTilingOffset = st; }
    void SetLightmapTilingOffsetDynamic(const Vector4f& st) { m_LightmapTilingOffsetDynamic = st; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    const Vector4f& GetLightmapTilingOffsetDynamic() const { return m_LightmapTilingOffsetDynamic; }

    // Pixel errors below this count as this: an error of 0 (or NaN, or a
    // negative one) would make every node split down to the finest level.
    static constexpr float kMinimumPixelError = 0.001f;

private:
    void RecursiveCalculateLod(QuadTreeNode& node);
    void MarkChildVisibilityRecurse(QuadTreeNode& node, int state);
    void EnforceLodTransitions(QuadTreeNode& node);
    void ForceSplitParent(QuadTreeNode& node);
    void RecursiveRenderMeshes(QuadTreeNode& node, const Heightmap& heightmap, const QuadTreeNodeParameters& parameters);
    void BuildRenderer(QuadTreeNode& node, const Heightmap& heightmap, bool rebuildVertices, int edgeMask);
    void CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Vezod::Material* material,
                                    const QuadTreeNodeParameters& parameters);
    void RecursiveRemoveMeshes(QuadTreeNode& node);
    void RemoveMesh(QuadTreeNode& node);
    void ReleaseDeviceBuffers();
    bool IsNear(const AABB& bounds) const;
    // A child of one of this renderer's nodes (never across a seam); null at
    // the finest level.
    QuadTreeNode* Child(const QuadTreeNode& node, int child)
    {
        return node.level > 0 ? &m_Quadtree[size_t(GetIndex(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1))] : nullptr;
    }

    TerrainRenderer* m_TopNeighbor = nullptr;
    TerrainRenderer* m_RightNeighbor = nullptr;
    TerrainRenderer* m_BottomNeighbor = nullptr;
    TerrainRenderer* m_LeftNeighbor = nullptr;
    std::vector<QuadTreeNode> m_Quadtree;
    // The index of each level's first node, kept with m_Levels (at most 11
    // levels above the finest).
    int m_LevelStart[12] = {};
    // Node by node as m_Quadtree, always of its size.
    std::vector<QuadTreeNodeBuffers> m_NodeBuffers;
    int m_Levels = 0;
    Vector3f m_Position;
    Vector3f m_CameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    int m_MaximumLodLevel = 0;
    float m_LodScale = 1.0f;
    float m_SqrSplatMapDistance = 0.0f;
    PPtr<TerrainData> m_TerrainData;
    Vector4f m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    dynamic_array<VertexBuffer*> m_FreeVertexBuffers{kMemTerrain};
    struct PatchIndexBuffer
    {
        uint32_t indexCount = 0;
        IndexBuffer* buffer = nullptr;
    };
    PatchIndexBuffer m_PatchIndexBuffers[16];
    ChannelInfo m_PatchChannels[kShaderChannelCount];
    MeshVertexFormat* m_PatchVertexFormat = nullptr;
    uint32_t m_PatchStride = kPatchStride;
    int m_TerrainInstanceID;
};
