// The per-camera tree renderer of a terrain, as the terrain component and the
// terrain manager drive it: built from the tree database and the terrain's
// position, told of every change to the trees, asked each cull to prepare the
// frame's trees, to add its tree scene nodes to the camera's culling input and
// to prepare the visible ones before they draw, with a LOD group manager of
// its own for the trees' LOD groups.
//
// One-mesh trees are indexed by a culling tree of their own; each frame the
// walk rejects whole groups beyond the tree distance and picks the trees
// nearer than the billboard start, whose renderers reach the camera's culling
// as scene nodes, each with its own per-tree properties (scale, colour, bend,
// the flattening in the cross-fade band). Trees farther away than the
// billboard start are drawn as billboard meshes once the imposter atlas has
// given its view.
//
// LOD-group trees get one scene node per distinct mesh renderer of the group
// and one for its billboard level, culled and LOD-selected by the camera;
// those of a tree with a wind asset sway with the tree wind, ticked once a
// collection for the trees seen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/SceneNode.h"
#include "Runtime/Terrain/TreeBillboardMesh.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

class Camera;
class BillboardAsset;
class SpeedTreeWindAsset;
struct BatchInstanceData;
struct SpeedTreeLocalWind;
class Texture;
class Light;
class LODGroup;
class LODGroupManager;
class Renderer;
class Mesh;
class TreeDatabase;
class ImposterRenderTexture;
class TreeRenderer;
struct IndexList;
struct TreeBinaryTree;
struct TreeInstance;
namespace Vezod
{
class Material;
}

// The tree renderer's instance renderers: they keep the intermediate
// renderer's slots, take their layer from the tree renderer and are never in
// a camera's or the scene's intermediate lists (the tree renderer owns them).
class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind
    {
        kLegacyTree = 0,
        kLODTree = 1,
        kBillboardTree = 2
    };

    TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int instanceIndex, Mesh* mesh);
    void Destroy() override;
    bool AllowsBatching() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetLayer() const override;
    RenderableMesh* GetMesh() override;
    void OnAssetDeleted() override {}
    // Stores the matrix, its type and both boxes; returns the world box.
    const AABB& UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds);

    Kind GetKind() const { return m_Kind; }
    int GetInstanceIndex() const { return m_InstanceIndex; }
    TreeRenderer& GetTreeRenderer() const { return m_TreeRenderer; }
    void SetMesh(Mesh* mesh) { m_Mesh = mesh; }
    Mesh* GetMeshObject() const { return m_Mesh; }

protected:
    Kind m_Kind;
    TreeRenderer& m_TreeRenderer;
    int m_InstanceIndex;
    Mesh* m_Mesh;
};

// The property names the tree renderers intern once, at start-up (after the
// property name table): they are looked up for every tree renderer made.
struct TreeIntermediateRenderer_Static
{
    // "_WindQuality", saved by a material whose trees ask for wind.
    static Rizuzev::FastPropertyName zOVIdavWindQuality;
    static void StaticInitialize(void*);
};

// A material asks for tree wind when it saves a "_WindQuality" other than 0.
bool TreeMaterialWantsWind(const Vezod::Material* material);

class LegacyTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    // The matrix carries the tree's position alone: its rotation and scale
    // reach the shader through the per-tree properties.
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh, int prototypeIndex, const Matrix4x4f& matrix,
                               const AABB& localBounds);
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override;
    MaterialReference GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }
    // Casts and receives shadows only while not cross-fading.
    void Update(bool shadows);
    MaterialPropertyBlock& GetProperties() { return m_EmbeddedProperties; }

private:
    // The materials are read from the database's prototype each time: its
    // records are replaced when the prototypes are refreshed.
    int m_PrototypeIndex;
};

// One mesh renderer of an LOD-group tree's group: the mesh renderer's mesh
// with its materials, at the tree's matrix times the renderer's place in the
// prefab; a scene node whose LOD mask the camera's culling applies through the
// tree renderer's own LOD group manager.
class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LODTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Renderer& meshRenderer, Mesh* mesh, const Matrix4x4f& matrix, int lodDataIndex);
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return !m_WindActive && m_Mesh != nullptr; }
    int GetMaterialCount() const override;
    MaterialReference GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }
    // Without wind data (no wind asset for the tree) there are no custom
    // properties and the renderer stays batchable.
    void UpdateWind();
    bool IsWindDisabled() const { return m_WindDisabled; }
    bool IsWindActive() const { return m_WindActive; }
    int GetLODDataIndex() const { return m_LODDataIndex; }

private:
    // The materials are the group's mesh renderer's, read each time.
    PPtr<Renderer> m_MeshRenderer;
    int m_LODDataIndex;
    bool m_WindActive = false;
    bool m_WindDisabled = true;
};

// The billboard level of an LOD-group tree: the tree's billboard asset drawn
// by the billboard batch manager at the tree's root, scaled by the tree and
// its prototype, turned by the tree's rotation, swaying with the tree wind's
// first oscillation time. Runs of them draw as one batch.
class BillboardTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    BillboardTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, int lodDataIndex, int batchIndex, bool useLightProbes);
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The draw of Render without handing over the properties.
    void RenderInstance(const ChannelAssigns& channels) const;
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    // The batch material of the tree's billboard asset (null for none): it
    // asks for wind when it saves a "_WindQuality" other than 0.
    void UpdateMaterial(const Vezod::Material* material);
    // Without wind data the batch manager's own properties stay.
    void UpdateWind();

    int GetBatchIndex() const { return m_BatchIndex; }
    int GetLODDataIndex() const { return m_LODDataIndex; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetRotation() const { return m_Rotation; }
    float GetWindTime() const { return m_WindTime; }
    bool IsWindDisabled() const { return m_WindDisabled; }

private:
    static void SubmitBatch(const ChannelAssigns& channels, const BatchInstanceData* instances, uint32_t count);

    int m_BatchIndex;
    int m_LODDataIndex;
    float m_Width;
    float m_Height;
    float m_Rotation;
    float m_WindTime = 0.0f;
    bool m_WindDisabled = true;
};

class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    void ReloadTrees(int leafSize = 500);
    void TreeUpdated(int index);
    void InjectTree(const TreeInstance& tree);
    void RemoveTrees(const Vector3f& position, float radius, int prototypeIndex);
    // The terrain's own light-probe set; offset -1 for none.
    void UpdateProbeIndex(int offset, int size);
    void Render(Camera& camera, const dynamic_array<Light*>& lights, float treeDistance, float billboardDistance, float crossFadeLength,
                int maximumFullLODCount, int layer);
    // Render's work from a camera's position, forward axis and world-to-clip
    // matrix (what tests drive without a camera).
    void RenderFrom(const Vector3f& cameraPosition, const Vector3f& cameraForward, const Matrix4x4f& worldToClip, float treeDistance,
                    float billboardDistance, float crossFadeLength, int layer);
    // Appends this renderer's tree scene nodes and their bounds.
    void CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) const;
    // For each visible node whose flag is clear and that is one of this
    // renderer's: prepare its wind and set the flag.
    void WillRenderTrees(const IndexList& visible, const SceneNode* nodes, bool* flags);

    LODGroupManager& GetLODGroupManager() { return *m_LODGroupManager; }
    // Null when no prototype of the database makes a tree (the renderer is inert).
    TreeDatabase* GetDatabase() const { return m_Database; }
    const Vector3f& GetPosition() const { return m_TerrainPosition; }
    int GetLayer() const { return m_Layer; }
    int GetProbeOffset() const { return m_ProbeBaseIndex; }
    int GetProbeSize() const { return m_ProbeCount; }
    // Calls of Render so far (what the terrain manager's tests count).
    int GetRenderCount() const { return m_RenderCount; }
    const TreeBinaryTree* GetCullingTree() const { return m_TreeBinaryTree; }
    // The mesh trees the last Render drew as meshes, in walk order.
    const dynamic_array<uint32_t>& GetVisibleMeshTrees() const { return m_VisibleMeshTrees; }
    // The trees the last Render put in the billboard range, whole far leaves
    // and single trees alike (drawn once the far images are built).
    const dynamic_array<uint32_t>& GetBillboardTrees() const { return m_BillboardTrees; }
    // Of the last Render with the imposter's view: the far leaves drawn as
    // their cached meshes, and the other billboard trees, farthest first.
    const dynamic_array<TreeBinaryTree*>& GetBillboardBatches() const { return m_BillboardBatches; }
    const dynamic_array<uint32_t>& GetIndividualBillboards() const { return m_IndividualBillboards; }
    Mesh* GetIndividualBillboardMesh() const { return m_IndividualBillboardMesh; }
    const dynamic_array<Mesh*>& GetMoreIndividualBillboardMeshes() const { return m_MoreIndividualBillboardMeshes; }
    LegacyTreeInstanceRenderer* GetMeshTreeRenderer(int instanceIndex) const;
    // The scene nodes of the LOD-group trees and their bounds.
    const dynamic_array<SceneNode>& GetLODNodes() const { return m_LODNodes; }
    const dynamic_array<AABB>& GetLODBounds() const { return m_LODBounds; }

    // The tree wind of an LOD-group tree's entry: ticked once between two
    // collections and only when a visible renderer asks; the mesh or the
    // billboard block, whether the tree has a wind, and its first
    // oscillation time. Null, false and 0 for index -1 or no wind asset.
    struct WindProperties
    {
        MaterialPropertyBlock* properties = nullptr;
        bool active = false;
        float time = 0.0f;
    };
    WindProperties ComputeWindProperties(int lodDataIndex, bool billboard);
    // One LOD-group tree whose prototype has a wind asset.
    struct LODTreeInstanceData
    {
        enum Flags : uint16_t
        {
            kTicked = 1,
            kWindActive = 2
        };
        uint16_t flags = 0;
        uint16_t prototypeIndex = 0;
        AABB bounds;
        SpeedTreeWindAsset* windAsset = nullptr;
        SpeedTreeLocalWind* localWind = nullptr;
        SpeedTreeWindTimes windTimes;
        MaterialPropertyBlock meshWindProperties;
        MaterialPropertyBlock billboardWindProperties;
    };
    size_t GetLODTreeInstanceDataCount() const { return m_LODTreeInstanceData.size(); }
    const LODTreeInstanceData& GetLODTreeInstanceData(int index) const { return *m_LODTreeInstanceData[size_t(index)]; }
    // A billboard asset of an LOD-group prototype registered with the batch
    // manager, with the batch material made for it and the nodes drawing it.
    struct BillboardRegistration
    {
        PPtr<BillboardAsset> asset;
        int batchIndex = -1;
        int material = 0;
        dynamic_array<uint32_t> rendererNodes;
    };
    const std::vector<BillboardRegistration>& GetBillboardRegistrations() const { return m_BillboardRegistrations; }

    Vector3f GetTreePosition(const TreeInstance& tree) const;
    AABB GetTreeBounds(const TreeInstance& tree) const;

    // What the imposter atlas tells the billboards: its camera's
    // camera-to-world matrix (its rotation follows the viewing camera), its
    // two billboard values (1 - cos of the imposter camera's pitch, and the
    // flattening factor) and each prototype's area in its texture.
    void SetImposterView(const Matrix4x4f& cameraToWorld, float pitchTerm, float flattening, const std::vector<Rectf>& areas);
    // The imposter texture in use, for the billboard material's "_MainTex".
    void SetImposterTexture(Texture* texture);
    // The billboards of the listed trees into the mesh: four vertices a tree
    // with the position, colour and two texture coordinate channels, the
    // bounds, and with withIndices the triangles in list order (else the
    // caller writes them). False, with the mesh left empty and the error
    // logged once, when the list has more trees than a mesh holds vertices for.
    bool GenerateBillboardMesh(Mesh& mesh, const dynamic_array<uint32_t>& trees, bool withIndices);
    // The most trees one billboard mesh takes (its 16-bit indices).
    static constexpr size_t kMaxTreesPerBillboardMesh = 16383;
    // The billboards of a list of any length, in runs of at most
    // kMaxTreesPerBillboardMesh trees in list order, into the first mesh and
    // as many more as needed (made when missing, dynamic when asked for,
    // meshes past the last run destroyed). False when a mesh could not be
    // made or filled.
    bool GenerateBillboardMeshes(Mesh*& first, dynamic_array<Mesh*>& more, const dynamic_array<uint32_t>& trees, bool withIndices, bool dynamic);
    // The billboard camera values of the frame, attached to every billboard mesh drawn.
    void UpdateShaderProps(const Vector3f& cameraPosition, float treeDistanceSqr);
    const MaterialPropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }
    // The material the billboard meshes draw with (null when neither its
    // shader nor the fallback is loaded).
    Vezod::Material* GetBillboardMaterial() const { return m_BillboardMaterial; }

private:
    void PopulateRenderers();
    void ClearRenderers();
    void CreateMeshTreeRendererForTree(int instanceIndex);
    void InitializePrototypeInfos();
    void CreateLODRenderersForTree(int instanceIndex);
    void RenderLODTrees(int layer);
    // The LOD group size of an instance: its largest scaled extent times the group's size.
    float LODGroupSize(const TreeInstance& tree, const LODGroup& group) const;
    void UpdateLegacyMeshPointers();
    // The LOD-group trees' billboards and tree winds (kept apart from the
    // mesh trees' upkeep).
    void RegisterBillboards();
    void ReleaseBillboardsAndWinds();
    const BillboardRegistration* FindBillboardRegistration(const TreeDatabase::Prototype& prototype) const;
    int CreateLODTreeInstanceData(const TreeInstance& tree, const Vector3f& position, const AABB& localBounds, bool hasBillboard);
    void CreateBillboardRendererForTree(int instanceIndex, int lodDataIndex, int lodGroupIndex, int lodCount, const Vector3f& position,
                                        const AABB& localBounds, bool zeroScale);
    // The billboard of a moved tree; false when the node is not a billboard.
    bool UpdateBillboardNode(uint32_t node, const Vector3f& position, const AABB& localBounds, bool zeroScale);
    void FindPrototypeWindAssets();
    void UpdateWindAssetPointers();
    void RenderRecurse(TreeBinaryTree* node, const Plane planes[6], const Vector3f& camera, float billboardStartSqr, float treeDistanceSqr);
    // A far leaf drawn as one cached mesh: built when it has none, its
    // triangles ordered far to near for the camera's sector.
    void RenderBatch(TreeBinaryTree& leaf);
    void SortBatch(TreeBinaryTree& leaf);
    void QueueBillboardMeshes(Camera& camera, int layer);
    Mesh* NewBillboardMesh() const;
    // Every cached billboard mesh goes (the colours are rebuilt).
    void CleanupBillboardMeshes();
    // The old culling tree goes with its leaves' meshes, and with it the
    // list of drawn leaves.
    void ReplaceCullingTree(TreeBinaryTree* tree);
    void UpdateMeshTree(uint32_t index, const Vector3f& cameraForward, float billboardDistance, float crossFade, float time);
    void SetProbeMode(TreeIntermediateRenderer& renderer) const;
    // The global directions towards and colours of up to four directional
    // lights that the tree shaders light with.
    void UpdateLightTables(const dynamic_array<Light*>& lights);

    TreeDatabase* m_Database = nullptr;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    int m_Layer = -1;
    Vector3f m_TerrainPosition;
    TreeBinaryTree* m_TreeBinaryTree = nullptr;
    dynamic_array<uint32_t> m_VisibleMeshTrees;
    dynamic_array<uint32_t> m_BillboardTrees;
    bool m_RenderersDirty = false;
    dynamic_array<uint32_t> m_InstanceRenderers;
    dynamic_array<SceneNode> m_LegacyNodes;
    dynamic_array<AABB> m_LegacyBounds;
    // The LOD-group trees' scene nodes (a tree's nodes are consecutive) and
    // their world bounds.
    dynamic_array<SceneNode> m_LODNodes;
    dynamic_array<AABB> m_LODBounds;
    // Per prototype: the distinct mesh renderers of an LOD-group prototype,
    // with their place in the prefab and the LOD levels that list them.
    struct RendererLODInfo
    {
        PPtr<Renderer> renderer;
        Matrix4x4f localMatrix;
        uint32_t lodMask;
    };
    std::vector<std::vector<RendererLODInfo>> m_PrototypeLODInfos;
    int m_ProbeBaseIndex = -1;
    int m_ProbeCount = 0;
    LODGroupManager* m_LODGroupManager;
    // Per prototype: the mesh of a one-mesh prototype, resolved each frame.
    std::vector<Mesh*> m_PrototypeMeshes;
    int m_RenderCount = 0;
    MaterialPropertyBlock m_BillboardProperties;
    Vezod::Material* m_BillboardMaterial = nullptr;
    Matrix4x4f m_ImposterCameraToWorld = Matrix4x4f::identity;
    float m_BillboardPitchTerm = 0.0f;
    float m_BillboardFlattening = 1.0f;
    std::vector<Rectf> m_ImposterAreas;
    // Reused by every billboard mesh built, so that rebuilding allocates
    // nothing once it has grown.
    std::unique_ptr<TreeBillboardGeometry> m_BillboardGeometry;
    std::vector<TreeBillboardPrototype> m_BillboardPrototypes;
    bool m_BillboardOverflowLogged = false;
    // Far trees are drawn once the imposter atlas has told its view: until
    // then no billboard mesh is made.
    bool m_ImposterReady = false;
    int m_ColorSpace;
    // The far leaves drawn this frame, and the far trees of partly near
    // leaves, farthest first.
    dynamic_array<TreeBinaryTree*> m_BillboardBatches;
    dynamic_array<uint32_t> m_IndividualBillboards;
    Mesh* m_IndividualBillboardMesh = nullptr;
    // Meshes past the first when the list is longer than one mesh takes.
    dynamic_array<Mesh*> m_MoreIndividualBillboardMeshes;
    // Per prototype: the wind asset of an LOD-group prototype, and its object
    // as last resolved.
    std::vector<PPtr<SpeedTreeWindAsset>> m_PrototypeWindAssets;
    std::vector<SpeedTreeWindAsset*> m_PrototypeWindAssetObjects;
    // Each entry is held on its own: renderers keep pointers to its blocks
    // while entries are appended.
    std::vector<std::unique_ptr<LODTreeInstanceData>> m_LODTreeInstanceData;
    std::vector<BillboardRegistration> m_BillboardRegistrations;

    // The prototypes' far images, drawn for each camera's view.
    void UpdateImposterAtlas(const Camera& camera);
    ImposterRenderTexture* m_ImposterRenderTexture = nullptr;
    Texture* m_BoundImposterTexture = nullptr;

public:
    ImposterRenderTexture* GetImposterRenderTexture() const { return m_ImposterRenderTexture; }
};
