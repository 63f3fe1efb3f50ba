/*
 * Decides for each camera which single-mesh trees are drawn as meshes, which as billboards and
 * which not at all, and owns the tree renderers. PopulateRenderers builds one node list for
 * single-mesh trees and one for LOD-group trees; m_InstanceRenderers maps a tree to its first node
 * in the list its prototype's type selects. Render refreshes the imposter atlas, has RenderFrom
 * walk the culling tree, then queues the billboard meshes. CollectTreeRenderers hands on what
 * RenderFrom left behind, so it comes after it. Database edits arrive through InjectTree,
 * TreeUpdated and ReloadTrees, the last of which postpones the renderers' rebuild to the next
 * RenderFrom.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Vertex/VertexData.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Marks a tree without a node: its prototype index is out of range, or its mesh or LOD group is
// missing. Zero cannot serve, being the index of the first node.
const uint32_t kNoRenderer = 0xFFFFFFFFu;

struct TreeNames
{
    Rizuzev::FastPropertyName bendTree = TerrainPropertyName("_TerrainEngineBendTree");
    Rizuzev::FastPropertyName instanceColor = TerrainPropertyName("_TreeInstanceColor");
    Rizuzev::FastPropertyName instanceScale = TerrainPropertyName("_TreeInstanceScale");
    Rizuzev::FastPropertyName squashPlaneNormal = TerrainPropertyName("_SquashPlaneNormal");
    Rizuzev::FastPropertyName squashAmount = TerrainPropertyName("_SquashAmount");
    Rizuzev::FastPropertyName wind = TerrainPropertyName("_Wind");
    Rizuzev::FastPropertyName billboardCameraRight = TerrainPropertyName("_TreeBillboardCameraRight");
    Rizuzev::FastPropertyName billboardCameraUp = TerrainPropertyName("_TreeBillboardCameraUp");
    Rizuzev::FastPropertyName billboardCameraFront = TerrainPropertyName("_TreeBillboardCameraFront");
    Rizuzev::FastPropertyName billboardCameraPos = TerrainPropertyName("_TreeBillboardCameraPos");
    Rizuzev::FastPropertyName billboardDistances = TerrainPropertyName("_TreeBillboardDistances");
    Rizuzev::FastPropertyName lightDirections[4] = {TerrainPropertyName("_TerrainTreeLightDirections0"), TerrainPropertyName("_TerrainTreeLightDirections1"),
                                                    TerrainPropertyName("_TerrainTreeLightDirections2"), TerrainPropertyName("_TerrainTreeLightDirections3")};
    Rizuzev::FastPropertyName lightColors[4] = {TerrainPropertyName("_TerrainTreeLightColors0"), TerrainPropertyName("_TerrainTreeLightColors1"),
                                                TerrainPropertyName("_TerrainTreeLightColors2"), TerrainPropertyName("_TerrainTreeLightColors3")};
};

const TreeNames& Names()
{
    // Built at the first call instead of during static initialisation, because the property name
    // table has to be set up before names can be looked up.
    static const TreeNames names;
    return names;
}

// A zero in one scale alone is enough. Such a tree keeps its renderer and has its node disabled,
// so that TreeUpdated can switch it on again once it gets a size.
bool IsZeroScale(const TreeInstance& tree)
{
    return tree.widthScale == 0.0f || tree.heightScale == 0.0f;
}

Matrix4x4f TranslationMatrix(const Vector3f& position)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(position);
    return matrix;
}

// Squared distance in x and z from the point to the box's rectangle; 0 above it.
float HorizontalDistanceSqr(const MinMaxAABB& box, const Vector3f& point)
{
    // On each axis at most one of the two differences is positive. For a box from 10 to 20 and a
    // point at 25 they are -15 and 5, so dx is 5; within the box both are negative and the result
    // is 0.
    const float dx = std::max(std::max(box.m_Min.x - point.x, 0.0f), point.x - box.m_Max.x);
    const float dz = std::max(std::max(box.m_Min.z - point.z, 0.0f), point.z - box.m_Max.z);
    return dx * dx + dz * dz;
}
}  // namespace

// ---------------------------------------------------------------------------
// Instance renderers

TreeIntermediateRenderer::TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int instanceIndex, Mesh* mesh)
    : m_Kind(kind), m_TreeRenderer(owner), m_InstanceIndex(instanceIndex), m_Mesh(mesh)
{
}

// The counterpart of the VEZOD_NEW calls with kMemTerrain that make the nodes' renderers. The
// object is gone when this returns, so its node must be dropped or cleared with it.
void TreeIntermediateRenderer::Destroy()
{
    TreeIntermediateRenderer* self = this;
    VEZOD_DELETE(self, kMemTerrain);
}

void TreeIntermediateRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels);
}

int TreeIntermediateRenderer::GetLayer() const
{
    return m_TreeRenderer.GetLayer();
}

RenderableMesh* TreeIntermediateRenderer::GetMesh()
{
    return m_Mesh;
}

// Refreshes everything derived from the matrix in one go, so the cached transform type and world
// box cannot drift apart. Callers copy the returned box into their bounds list, which has to match
// the node list entry for entry.
const AABB& TreeIntermediateRenderer::UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds)
{
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = ComputeTransformType(matrix, Vector3f::epsilon);
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    return m_TransformInfo.worldAABB;
}

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh, int prototypeIndex,
                                                       const Matrix4x4f& matrix, const AABB& localBounds)
    : TreeIntermediateRenderer(kLegacyTree, owner, instanceIndex, mesh), m_PrototypeIndex(prototypeIndex)
{
    Initialize(matrix, localBounds, MaterialReference(0), 0, 1, true);
    m_CustomProperties = &m_EmbeddedProperties;
}

void LegacyTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subsetIndex, 0, nullptr);
}

int LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    // Materials are read from the database record at every call rather than kept, so a copy
    // replaced there shows up at once. An index past the current prototypes counts as having no
    // materials.
    const TreeDatabase* database = m_TreeRenderer.GetDatabase();
    if (database == nullptr || m_PrototypeIndex < 0 || size_t(m_PrototypeIndex) >= database->GetPrototypes().size())
        return 0;
    return int(database->GetPrototypes()[size_t(m_PrototypeIndex)].materials.size());
}

MaterialReference LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return MaterialReference(0);
    const Vezod::Material* material = m_TreeRenderer.GetDatabase()->GetPrototypes()[size_t(m_PrototypeIndex)].materials[size_t(index)];
    return MaterialReference(material != nullptr ? material->GetInstanceID() : 0);
}

void LegacyTreeInstanceRenderer::Update(bool shadows)
{
    SetCastShadows(shadows ? 1 : 0);
    SetReceiveShadows(shadows);
}

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Renderer& meshRenderer, Mesh* mesh, const Matrix4x4f& matrix,
                                                 int lodDataIndex)
    : TreeIntermediateRenderer(kLODTree, owner, instanceIndex, mesh), m_MeshRenderer(&meshRenderer), m_LODDataIndex(lodDataIndex)
{
    SetLightProbeUsage(meshRenderer.GetLightProbeUsage());
    SetReflectionProbeUsage(meshRenderer.GetReflectionProbeUsage());
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Initialize(matrix, bounds, MaterialReference(0), 0, meshRenderer.GetCastShadows(), meshRenderer.GetReceiveShadows());
    // The first material speaks for the whole renderer: if it asks for no wind, UpdateWind gives
    // none to the other submeshes either.
    const Vezod::Material* first =
        meshRenderer.GetMaterialCount() > 0 ? static_cast<const Vezod::Material*>(meshRenderer.GetMaterial(0).Resolve()) : nullptr;
    m_WindDisabled = !TreeMaterialWantsWind(first);
}

void LODTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subsetIndex, 0, nullptr);
}

int LODTreeInstanceRenderer::GetMaterialCount() const
{
    // The prefab's renderer may be destroyed while the trees live. The reference then resolves to
    // null and the count drops to 0, so GetMaterial has nothing to look up.
    const Renderer* renderer = m_MeshRenderer;
    return renderer != nullptr ? renderer->GetMaterialCount() : 0;
}

MaterialReference LODTreeInstanceRenderer::GetMaterial(int index) const
{
    const Renderer* renderer = m_MeshRenderer;
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return MaterialReference(0);
    return renderer->GetMaterial(index);
}

void LODTreeInstanceRenderer::UpdateWind()
{
    // A tree without a wind asset, or a material asking for none, gets no
    // wind properties and stays batchable.
    const TreeRenderer::WindProperties wind = m_TreeRenderer.ComputeWindProperties(m_WindDisabled ? -1 : m_LODDataIndex, false);
    // Borrowed from the tree's LOD data and null without wind, in which case Render leaves the
    // device's material properties alone. ClearRenderers destroys the renderers before that data.
    m_CustomProperties = wind.properties;
    m_WindActive = wind.active;
}

// ---------------------------------------------------------------------------
// Construction and upkeep

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position)
    : m_TerrainPosition(position)
    , m_VisibleMeshTrees(kMemTerrain)
    , m_BillboardTrees(kMemTerrain)
    , m_InstanceRenderers(kMemTerrain)
    , m_LegacyNodes(kMemTerrain)
    , m_LegacyBounds(kMemTerrain)
    , m_LODGroupManager(VEZOD_NEW(LODGroupManager, kMemTerrain)(kMemTerrain))
    , m_ColorSpace(GetActiveColorSpace())
    , m_BillboardBatches(kMemTerrain)
    , m_IndividualBillboards(kMemTerrain)
    , m_MoreIndividualBillboardMeshes(kMemTerrain)
{
    // With no drawable prototype the constructor stops before m_Database is set. RenderFrom,
    // InjectTree and TreeUpdated test that pointer, so such a renderer stays idle instead of
    // failing.
    bool usable = false;
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
        usable = usable || prototype.type != TreeDatabase::Prototype::kInvalid;
    if (!usable)
        return;
    m_Database = &database;
    m_TerrainSize = database.GetSourceData().GetHeightmap().GetSize();
    m_ImposterRenderTexture = VEZOD_NEW(ImposterRenderTexture, kMemTerrain)(database);
    Shader* shader = FindTerrainShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        TerrainLog(kTerrainShadersMissingMessage, kError, 0);
        shader = FindTerrainShader("Diffuse");
    }
    // Its "_MainTex" takes the imposter texture once the atlas is drawn.
    if (shader != nullptr)
        m_BillboardMaterial = Vezod::Material::CreateMaterial(*shader, kTerrainHideAndDontSave, false);
    if (database.GetInstances().empty())
        return;
    m_TreeBinaryTree = TreeBinaryTreeBuilder::Build(database, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize);
    PopulateRenderers();
}

TreeRenderer::~TreeRenderer()
{
    // Goes first because it destroys the tree renderers and still uses the LOD group manager, the
    // wind data and the billboard registrations; the manager may be deleted only afterwards.
    ClearRenderers();
    if (m_BillboardMaterial != nullptr)
        DestroySingleObject(m_BillboardMaterial);
    DestroyBillboardMeshes(m_IndividualBillboardMesh, m_MoreIndividualBillboardMeshes);
    if (m_TreeBinaryTree != nullptr)
        VEZOD_DELETE(m_TreeBinaryTree, kMemTerrain);
    VEZOD_DELETE(m_LODGroupManager, kMemTerrain);
    if (m_ImposterRenderTexture != nullptr)
        VEZOD_DELETE(m_ImposterRenderTexture, kMemTerrain);
}

Vector3f TreeRenderer::GetTreePosition(const TreeInstance& tree) const
{
    return TreeBinaryTreeBuilder::TreeWorldPosition(tree, m_TerrainPosition, m_TerrainSize);
}

AABB TreeRenderer::GetTreeBounds(const TreeInstance& tree) const
{
    // Relative to the tree's position and not turned with it. The prototype's box already includes
    // the prefab's scale, so only the instance's scales are applied: an extent of (1, 4, 1) with
    // widthScale 2 and heightScale 0.5 becomes (2, 2, 2).
    const AABB& local = m_Database->GetPrototypes()[size_t(tree.index)].bounds;
    const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
    return AABB(Scale(local.m_Center, s), Scale(local.m_Extent, s));
}

LegacyTreeInstanceRenderer* TreeRenderer::GetMeshTreeRenderer(int instanceIndex) const
{
    if (instanceIndex < 0 || size_t(instanceIndex) >= m_InstanceRenderers.size() || m_InstanceRenderers[size_t(instanceIndex)] == kNoRenderer)
        return nullptr;
    // The same table also holds indices into m_LODNodes. An LOD-group tree with node 3 would find
    // some other tree's renderer at m_LegacyNodes[3], so the match of the instance index decides
    // whether the cast is allowed.
    const uint32_t node = m_InstanceRenderers[size_t(instanceIndex)];
    if (node >= m_LegacyNodes.size())
        return nullptr;
    TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(m_LegacyNodes[node].renderer);
    return renderer->GetInstanceIndex() == instanceIndex ? static_cast<LegacyTreeInstanceRenderer*>(renderer) : nullptr;
}

void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    m_PrototypeMeshes.assign(prototypes.size(), nullptr);
    for (size_t i = 0; i < prototypes.size(); ++i)
        if (prototypes[i].type == TreeDatabase::Prototype::kMesh)
            m_PrototypeMeshes[i] = prototypes[i].mesh;
    // Both must precede the loop: creating a LOD tree's renderers reads the per-level infos, the
    // wind assets and the billboard registrations.
    InitializePrototypeInfos();
    RegisterBillboards();
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    m_LODGroupManager->ReserveInternalArrays(int(trees.size()) + 1);
    // The table is filled before any renderer is made, so the trees skipped below stay marked as
    // having none and can still be looked up.
    m_InstanceRenderers.resize_initialized(trees.size(), kNoRenderer);
    for (size_t i = 0; i < trees.size(); ++i)
    {
        const int prototype = trees[i].index;
        if (prototype < 0 || size_t(prototype) >= prototypes.size())
            continue;
        const TreeDatabase::Prototype& p = prototypes[size_t(prototype)];
        if (p.type == TreeDatabase::Prototype::kLODGroup && static_cast<LODGroup*>(p.lodGroup) != nullptr)
            CreateLODRenderersForTree(int(i));
        else if (p.type == TreeDatabase::Prototype::kMesh && m_PrototypeMeshes[size_t(prototype)] != nullptr)
            CreateMeshTreeRendererForTree(int(i));
    }
}

void TreeRenderer::InitializePrototypeInfos()
{
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    m_PrototypeLODInfos.assign(prototypes.size(), std::vector<RendererLODInfo>());
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        if (prototypes[i].type != TreeDatabase::Prototype::kLODGroup)
            continue;
        LODGroup* group = prototypes[i].lodGroup;
        if (group == nullptr)
            continue;
        std::vector<RendererLODInfo>& infos = m_PrototypeLODInfos[i];
        // Levels beyond 32 have no bit in the mask and are left out.
        for (int level = 0; level < group->GetLODCount() && level < 32; ++level)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(level).renderers)
            {
                Renderer* renderer = entry.renderer;
                if (renderer == nullptr || renderer->GetClassID() != kMeshRendererClassID)
                    continue;
                // A renderer used in several levels gets one entry with several bits: in levels 1
                // and 2 its mask is 2 | 4 = 6. Two entries would give each tree two nodes for the
                // same mesh.
                auto found = std::find_if(infos.begin(), infos.end(), [&](const RendererLODInfo& info) { return info.renderer == PPtr<Renderer>(renderer); });
                if (found == infos.end())
                {
                    RendererLODInfo info;
                    info.renderer = renderer;
                    info.localMatrix = Matrix4x4f::identity;
                    if (Vezod::GameObject* owner = renderer->GetGameObjectPtr())
                        if (Transform* transform = QueryTransform(*owner))
                            info.localMatrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
                    info.lodMask = 0;
                    infos.push_back(info);
                    found = infos.end() - 1;
                }
                found->lodMask |= 1u << level;
            }
    }
    FindPrototypeWindAssets();
}

float TreeRenderer::LODGroupSize(const TreeInstance& tree, const LODGroup& group) const
{
    const Vector3f& scale = m_Database->GetPrototypes()[size_t(tree.index)].scale;
    // The group's size grows with the larger of scaled height and width. Height scale 1, width
    // scale 1.5, prefab scale (1, 2, 1) and group size 10 give max(2, 1.5) * 10 = 20.
    return std::max(tree.heightScale * scale.y, tree.widthScale * std::max(scale.x, scale.z)) * group.GetSize();
}

void TreeRenderer::CreateLODRenderersForTree(int instanceIndex)
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instanceIndex)];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(tree.index)];
    LODGroup* group = prototype.lodGroup;
    if (group == nullptr)
        return;
    // The tree's first node, noted before it exists. If no renderer follows, the index belongs to
    // another tree or lies past the end, which is why TreeUpdated compares the instance index
    // before it uses the node.
    m_InstanceRenderers[size_t(instanceIndex)] = uint32_t(m_LODNodes.size());
    const Vector3f p = GetTreePosition(tree);
    const bool zeroScale = IsZeroScale(tree);
    // Trees without a wind asset have no LOD data.
    const bool hasBillboard = static_cast<Renderer*>(prototype.billboardRenderer) != nullptr;
    const int lodDataIndex = CreateLODTreeInstanceData(tree, p, GetTreeBounds(tree), hasBillboard);
    const int lodGroupIndex = m_LODGroupManager->AddLODGroup(*group, p, LODGroupSize(tree, *group));
    Matrix4x4f treeMatrix;
    prototype.GetTreeInstanceMatrix(treeMatrix, p, tree);
    for (const RendererLODInfo& info : m_PrototypeLODInfos[size_t(tree.index)])
    {
        Renderer* meshRenderer = info.renderer;
        if (meshRenderer == nullptr || meshRenderer->GetClassID() != kMeshRendererClassID)
            continue;
        Mesh* mesh = static_cast<MeshRenderer*>(meshRenderer)->GetSharedMesh();
        LODTreeInstanceRenderer* renderer =
            VEZOD_NEW(LODTreeInstanceRenderer, kMemTerrain)(*this, instanceIndex, *meshRenderer, mesh, treeMatrix * info.localMatrix, lodDataIndex);
        SetProbeMode(*renderer);
        // A failed AddLODGroup gives a negative index. The node is then stored with group 0 but
        // with an empty mask and disabled, so it does not follow a foreign group.
        SceneNode node;
        node.renderer = renderer;
        node.layer = uint32_t(renderer->GetLayer() < 0 ? 0 : renderer->GetLayer());
        node.lodDataIndex = uint16_t(m_LODGroupManager->GetManagerIndex());
        node.lodGroupIndex = uint16_t(lodGroupIndex < 0 ? 0 : lodGroupIndex);
        node.lodMask = lodGroupIndex < 0 ? 0 : info.lodMask;
        node.disabled = zeroScale || lodGroupIndex < 0;
        m_LODNodes.push_back(node);
        m_LODBounds.push_back(renderer->GetCachedTransformInfo().worldAABB);
    }
    // Last, so that the nodes of a tree stay in one unbroken stretch with the billboard at its
    // end; TreeUpdated walks that stretch until the instance index changes.
    CreateBillboardRendererForTree(instanceIndex, lodDataIndex, lodGroupIndex, group->GetLODCount(), p, GetTreeBounds(tree), zeroScale);
}

void TreeRenderer::CreateMeshTreeRendererForTree(int instanceIndex)
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instanceIndex)];
    m_InstanceRenderers[size_t(instanceIndex)] = uint32_t(m_LegacyNodes.size());
    // The matrix only moves the tree. Its size reaches the shader through the instance scale
    // property set in UpdateMeshTree, so the local box has to be scaled here for culling to see
    // the real size.
    const AABB local = GetTreeBounds(tree);
    LegacyTreeInstanceRenderer* renderer = VEZOD_NEW(LegacyTreeInstanceRenderer, kMemTerrain)(
        *this, instanceIndex, m_PrototypeMeshes[size_t(tree.index)], tree.index, TranslationMatrix(GetTreePosition(tree)), local);
    SetProbeMode(*renderer);
    SceneNode node;
    node.renderer = renderer;
    node.layer = uint32_t(renderer->GetLayer() < 0 ? 0 : renderer->GetLayer());
    node.disabled = IsZeroScale(tree);
    m_LegacyNodes.push_back(node);
    m_LegacyBounds.push_back(renderer->GetCachedTransformInfo().worldAABB);
}

void TreeRenderer::ClearRenderers()
{
    // Nodes do not free their renderers by themselves: each is destroyed by hand before its list
    // is dropped. The table and the visible list go too, as their indices mean nothing without the
    // nodes.
    m_InstanceRenderers.clear_dealloc();
    for (SceneNode& node : m_LegacyNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->Destroy();
    m_LegacyNodes.clear_dealloc();
    m_LegacyBounds.clear_dealloc();
    m_VisibleMeshTrees.resize_uninitialized(0);
    m_LODGroupManager->ClearInternalArrays();
    for (SceneNode& node : m_LODNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->Destroy();
    m_LODNodes.clear_dealloc();
    m_LODBounds.clear_dealloc();
    ReleaseBillboardsAndWinds();
    m_PrototypeLODInfos.clear();
}

void TreeRenderer::ReloadTrees(int leafSize)
{
    if (m_Database != nullptr)
    {
        ReplaceCullingTree(TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, leafSize));
    }
    // The old lists hold indices into a tree list that may have changed, so they are emptied now,
    // while the renderers wait for the next RenderFrom. Several edits in a row thus cost one
    // rebuild of the renderers, though each one builds the culling tree anew.
    m_VisibleMeshTrees.resize_uninitialized(0);
    m_BillboardTrees.resize_uninitialized(0);
    m_RenderersDirty = true;
}

void TreeRenderer::RemoveTrees(const Vector3f&, float, int)
{
    // The area and prototype are not needed: a removal may renumber the remaining trees, and both
    // the renderers and the culling tree store those numbers, so everything is made anew.
    ReloadTrees();
}

void TreeRenderer::InjectTree(const TreeInstance&)
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    // A rebuild is already due: it takes the new tree along.
    if (m_RenderersDirty)
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    // The new tree has to be the last in the database already; the argument itself is not read.
    const int last = int(m_Database->GetInstances().size() - 1);
    // Grown before the checks below, so a tree that gets no renderer still has an entry saying so.
    m_InstanceRenderers.resize_initialized(size_t(last) + 1, kNoRenderer);
    const TreeInstance& tree = m_Database->GetInstances().back();
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
        return;
    if (prototypes[size_t(tree.index)].type == TreeDatabase::Prototype::kLODGroup)
    {
        // A renderer made before its first tree has neither the prototype
        // infos nor the billboard registrations yet.
        if (m_PrototypeLODInfos.size() != prototypes.size())
        {
            InitializePrototypeInfos();
            RegisterBillboards();
        }
        if (static_cast<LODGroup*>(prototypes[size_t(tree.index)].lodGroup) != nullptr)
            CreateLODRenderersForTree(last);
        // LOD-group trees are finished without the culling tree, since CollectTreeRenderers passes
        // on their nodes whatever the walk finds.
        return;
    }
    if (prototypes[size_t(tree.index)].type != TreeDatabase::Prototype::kMesh)
        return;
    if (m_PrototypeMeshes.size() != prototypes.size())
        UpdateLegacyMeshPointers();
    if (m_PrototypeMeshes[size_t(tree.index)] == nullptr)
        return;
    // Adding to the existing culling tree is the cheap way; when there is none yet, or AddLastTree
    // declines, the whole tree is built from the database, which already holds the new instance.
    if (m_TreeBinaryTree == nullptr ||
        !TreeBinaryTreeBuilder::AddLastTree(*m_TreeBinaryTree, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize))
        ReplaceCullingTree(TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize));
    CreateMeshTreeRendererForTree(last);
}

void TreeRenderer::TreeUpdated(int index)
{
    if (m_Database == nullptr || index < 0 || size_t(index) >= m_InstanceRenderers.size() || size_t(index) >= m_Database->GetInstances().size())
        return;
    // An index into m_LODNodes or m_LegacyNodes, depending on the type of the tree's prototype,
    // which is why that is looked up next.
    const uint32_t n = m_InstanceRenderers[size_t(index)];
    if (n == kNoRenderer)
        return;
    const TreeInstance& tree = m_Database->GetInstances()[size_t(index)];
    if (tree.index >= 0 && size_t(tree.index) < m_Database->GetPrototypes().size() &&
        m_Database->GetPrototypes()[size_t(tree.index)].type == TreeDatabase::Prototype::kLODGroup)
    {
        const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(tree.index)];
        LODGroup* group = prototype.lodGroup;
        if (group == nullptr || n >= m_LODNodes.size() || static_cast<TreeIntermediateRenderer*>(m_LODNodes[n].renderer)->GetInstanceIndex() != index)
            return;
        const Vector3f p = GetTreePosition(tree);
        const AABB b = GetTreeBounds(tree);
        if (static_cast<TreeIntermediateRenderer*>(m_LODNodes[n].renderer)->GetKind() == TreeIntermediateRenderer::kLODTree)
        {
            // The wind is ticked with the tree's world bounds, so they move along with it. The
            // first node leads to the entry shared by all renderers of the tree.
            const int data = static_cast<LODTreeInstanceRenderer*>(m_LODNodes[n].renderer)->GetLODDataIndex();
            if (data >= 0 && size_t(data) < m_LODTreeInstanceData.size())
                m_LODTreeInstanceData[size_t(data)]->bounds = AABB(b.m_Center + p, b.m_Extent);
        }
        m_LODGroupManager->UpdateLODGroupParameters(m_LODNodes[n].lodGroupIndex, *group, p, LODGroupSize(tree, *group));
        Matrix4x4f treeMatrix;
        prototype.GetTreeInstanceMatrix(treeMatrix, p, tree);
        const std::vector<RendererLODInfo>& infos = m_PrototypeLODInfos[size_t(tree.index)];
        size_t k = 0;
        // Steps through the tree's consecutive nodes. The billboard is handled by
        // UpdateBillboardNode and uses no prefab offset, so k advances for mesh levels only.
        for (uint32_t at = n; at < m_LODNodes.size(); ++at)
        {
            TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(m_LODNodes[at].renderer);
            if (renderer->GetInstanceIndex() != index)
                break;
            if (UpdateBillboardNode(at, p, b, IsZeroScale(tree)))
                continue;
            // The renderers were made in the order of the infos whose renderer resolved.
            while (k < infos.size() && static_cast<Renderer*>(infos[k].renderer) == nullptr)
                ++k;
            // The infos give each renderer its place inside the prefab again, since the node
            // stores only the combined matrix. The local box is the mesh's own and stays as it
            // was.
            const Matrix4x4f local = k < infos.size() ? infos[k++].localMatrix : Matrix4x4f::identity;
            m_LODNodes[at].disabled = IsZeroScale(tree);
            m_LODBounds[at] = renderer->UpdateTransform(treeMatrix * local, renderer->GetCachedTransformInfo().localAABB);
        }
        return;
    }
    if (n >= m_LegacyNodes.size())
        return;
    TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(m_LegacyNodes[n].renderer);
    if (renderer->GetInstanceIndex() != index)
        return;
    m_LegacyNodes[n].disabled = IsZeroScale(tree);
    m_LegacyBounds[n] = renderer->UpdateTransform(TranslationMatrix(GetTreePosition(tree)), GetTreeBounds(tree));
    // The culling tree still files the tree where it stood: rebuild it so
    // that the walk meets the tree at its new place.
    ReplaceCullingTree(TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize));
}

// Takes ownership of the new tree and frees the old one. m_BillboardBatches points at leaves of
// the old tree and must be emptied first, or the next RenderFrom would touch freed nodes.
void TreeRenderer::ReplaceCullingTree(TreeBinaryTree* tree)
{
    m_BillboardBatches.resize_uninitialized(0);
    if (m_TreeBinaryTree != nullptr)
        VEZOD_DELETE(m_TreeBinaryTree, kMemTerrain);
    m_TreeBinaryTree = tree;
}

// Runs for each camera but visits the nodes only when a mesh pointer differs, as after an asset
// was reloaded. Both callers have ruled out a pending rebuild, so the instance index kept in each
// node still fits the database list.
void TreeRenderer::UpdateLegacyMeshPointers()
{
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    m_PrototypeMeshes.resize(prototypes.size(), nullptr);
    bool changed = false;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        Mesh* mesh = prototypes[i].type == TreeDatabase::Prototype::kMesh ? static_cast<Mesh*>(prototypes[i].mesh) : nullptr;
        changed = changed || mesh != m_PrototypeMeshes[i];
        m_PrototypeMeshes[i] = mesh;
    }
    if (!changed)
        return;
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    for (SceneNode& node : m_LegacyNodes)
    {
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(node.renderer);
        const int prototype = trees[size_t(renderer->GetInstanceIndex())].index;
        renderer->SetMesh(prototype >= 0 && size_t(prototype) < m_PrototypeMeshes.size() ? m_PrototypeMeshes[size_t(prototype)] : nullptr);
    }
}

void TreeRenderer::UpdateProbeIndex(int offset, int size)
{
    if (offset == m_ProbeBaseIndex && size == m_ProbeCount)
        return;
    m_ProbeBaseIndex = offset;
    m_ProbeCount = size;
    for (SceneNode& node : m_LegacyNodes)
        SetProbeMode(*static_cast<TreeIntermediateRenderer*>(node.renderer));
    for (SceneNode& node : m_LODNodes)
        SetProbeMode(*static_cast<TreeIntermediateRenderer*>(node.renderer));
}

void TreeRenderer::SetProbeMode(TreeIntermediateRenderer& renderer) const
{
    if (renderer.GetLightProbeUsage() == 0)
        return;
    // With base 100 and count 50, tree 7 gets usage 2 and index 107, while tree 60 lies outside
    // the range and gets usage 1 with index -1. The call can be repeated with other ranges, since
    // usage 1 and 2 both come through here again.
    if (m_ProbeBaseIndex >= 0 && renderer.GetInstanceIndex() < m_ProbeCount)
    {
        renderer.SetLightProbeUsage(2);
        renderer.SetLightProbeIndex(m_ProbeBaseIndex + renderer.GetInstanceIndex());
    }
    else
    {
        renderer.SetLightProbeUsage(1);
        renderer.SetLightProbeIndex(-1);
    }
}

// ---------------------------------------------------------------------------
// Rendering per camera

void TreeRenderer::Render(Camera& camera, const dynamic_array<Light*>& lights, float treeDistance, float billboardDistance, float crossFadeLength, int,
                          int layer)
{
    ++m_RenderCount;
    Vector3f position(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
    if (Vezod::GameObject* owner = camera.GetGameObjectPtr())
        if (Transform* transform = QueryTransform(*owner))
        {
            position = transform->GetPosition();
            forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        }
    // Before the walk: the billboard camera values follow this view.
    if (m_Database != nullptr && m_TreeBinaryTree != nullptr)
        UpdateImposterAtlas(camera);
    RenderFrom(position, forward, camera.GetWorldToClipMatrix(), treeDistance, billboardDistance, crossFadeLength, layer);
    // Without mesh trees there are no tree shaders to light.
    if (m_Database != nullptr && m_TreeBinaryTree != nullptr)
    {
        UpdateLightTables(lights);
        QueueBillboardMeshes(camera, layer);
    }
}

void TreeRenderer::UpdateLightTables(const dynamic_array<Light*>& lights)
{
    if (Rizuzev::g_SharedPassContext == nullptr)
        return;
    Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    const TreeNames& names = Names();
    const size_t used = std::min<size_t>(4, lights.size());
    for (size_t i = 0; i < used; ++i)
    {
        const Light* light = lights[i];
        if (light == nullptr)
        {
            sheet.SetVector(names.lightColors[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            continue;
        }
        // Towards the light: the negated z axis of its rotation.
        Vector3f axis(0.0f, 0.0f, 1.0f);
        if (Vezod::GameObject* owner = light->GetGameObjectPtr())
            if (Transform* transform = QueryTransform(*owner))
                axis = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        sheet.SetVector(names.lightDirections[i], Vector4f(-axis.x, -axis.y, -axis.z, 0.0f));
        const ColorRGBAf& color = light->GetFinalColor();
        sheet.SetVector(names.lightColors[i], Vector4f(color.r, color.g, color.b, color.a));
    }
    // The unused slots draw no light; their directions keep what they held.
    for (size_t i = used; i < 4; ++i)
        sheet.SetVector(names.lightColors[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void TreeRenderer::RenderFrom(const Vector3f& cameraPosition, const Vector3f& cameraForward, const Matrix4x4f& worldToClip, float treeDistance,
                              float billboardDistance, float crossFadeLength, int layer)
{
    if (m_Database == nullptr)
        return;
    // A rebuild resolves meshes and wind assets itself. Otherwise the raw pointers kept since the
    // last camera are compared with their references before anything uses them.
    if (m_RenderersDirty)
    {
        ClearRenderers();
        PopulateRenderers();
        m_RenderersDirty = false;
    }
    else
    {
        UpdateLegacyMeshPointers();
        UpdateWindAssetPointers();
    }
    // Must come before m_Layer is assigned: it compares the two to find out whether the LOD nodes
    // need the new layer.
    RenderLODTrees(layer);
    m_Layer = layer;
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    // Emptied before the test below, so that without a culling tree the collection does not hand
    // out trees of the previous camera.
    m_VisibleMeshTrees.resize_uninitialized(0);
    m_BillboardTrees.resize_uninitialized(0);
    m_IndividualBillboards.resize_uninitialized(0);
    if (m_TreeBinaryTree == nullptr)
        return;
    // Billboard colours depend on the colour space: a change rebuilds them all.
    const int colorSpace = GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        CleanupBillboardMeshes();
    }
    // The leaves drawn last frame are marked; those not drawn again lose their mesh.
    dynamic_array<TreeBinaryTree*> previous(m_BillboardBatches);
    // meshState is 0 without a mesh, 1 when drawn for this camera and -1 when only the last one
    // drew it. RenderBatch turns -1 back into 1 and reuses the mesh.
    for (TreeBinaryTree* leaf : previous)
        if (leaf->meshState == 1)
            leaf->meshState = -1;
    m_BillboardBatches.resize_uninitialized(0);
    // NaN distances draw nothing rather than everything.
    const float T = treeDistance > 0.0f ? treeDistance : 0.0f;
    // With distances 2000 and 50 and a fade of 5, S is 55: nearer trees are meshes, those from 55
    // up to 2000 billboards. With a tree distance of 40, B becomes 40 and F 0, so nothing is left
    // for billboards.
    const float B = std::min(T, billboardDistance > 0.0f ? billboardDistance : 0.0f);
    const float F = !(crossFadeLength > 0.0f) ? 0.0f : std::min(T - B, crossFadeLength);
    const float S = B + F;
    RenderRecurse(m_TreeBinaryTree, planes, cameraPosition, S * S, T * T);
    // The walk does not replace the culling tree, so the pointers copied before it are still good.
    // Leaves that were not drawn again give up their memory here.
    for (TreeBinaryTree* leaf : previous)
        if (leaf->meshState == -1)
        {
            leaf->DestroyBillboardMeshes();
            leaf->meshState = 0;
        }
    // Farthest first: the list order is the drawing order.
    {
        const std::vector<TreeInstance>& instances = m_Database->GetInstances();
        // The keys are the squared distances the walk has just written into each instance. Stable,
        // so trees at equal distance keep their order.
        std::stable_sort(m_IndividualBillboards.begin(), m_IndividualBillboards.end(),
                         [&](uint32_t a, uint32_t b) { return instances[a].temporaryValue > instances[b].temporaryValue; });
    }
    UpdateShaderProps(cameraPosition, T * T);

    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // Compacts the list in place; kept never runs ahead of the read position. What remains has a
    // node and a current distance, and CollectTreeRenderers relies on that when it indexes without
    // checks.
    size_t kept = 0;
    for (uint32_t index : m_VisibleMeshTrees)
    {
        if (index >= m_InstanceRenderers.size() || m_InstanceRenderers[index] == kNoRenderer || !(trees[index].temporaryValue < S * S))
            continue;
        m_VisibleMeshTrees[kept++] = index;
        UpdateMeshTree(index, cameraForward, S, F, now);
        m_LegacyNodes[m_InstanceRenderers[index]].layer = uint32_t(layer);
    }
    m_VisibleMeshTrees.resize_uninitialized(kept);
}

void TreeRenderer::RenderLODTrees(int layer)
{
    // The player's LOD settings hold for the trees' groups too.
    if (LODGroupManager* global = GetLODGroupManagerPtr())
    {
        m_LODGroupManager->SetLODBias(global->GetLODBias());
        m_LODGroupManager->SetMaximumLODLevel(global->GetMaximumLODLevel());
        m_LODGroupManager->SetCrossFadeAnimationDuration(global->GetCrossFadeAnimationDuration());
    }
    if (layer != m_Layer)
        for (SceneNode& node : m_LODNodes)
            node.layer = uint32_t(layer < 0 ? 0 : layer);
}

void TreeRenderer::RenderRecurse(TreeBinaryTree* node, const Plane planes[6], const Vector3f& camera, float billboardStartSqr, float treeDistanceSqr)
{
    if (node == nullptr)
        return;
    // Height plays no part, neither here nor for single trees, so a camera high above the terrain
    // selects the same trees by distance as one on the ground.
    const float d2 = HorizontalDistanceSqr(node->bounds, camera);
    if (d2 > treeDistanceSqr)
        return;
    std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // The whole leaf lies beyond the start of the billboards, so it is drawn from cached meshes
    // without looking at its trees. A leaf that only reaches beyond falls through and is sorted
    // out tree by tree.
    if (node->IsLeaf() && d2 > billboardStartSqr)
    {
        if (!IntersectAABBFrustumFull(AABB(node->bounds), planes))
            return;
        node->viewSector = TreeCameraSector(node->bounds, camera);
        for (uint32_t index : node->instances)
            m_BillboardTrees.push_back(index);
        if (m_ImposterReady)
        {
            RenderBatch(*node);
            // Indices are rewritten only when the camera has moved to another sector. RenderBatch
            // sets sortedSector to -1 for a new mesh, so that one is sorted in any case; this is
            // why it is called first.
            if (node->viewSector != node->sortedSector)
            {
                node->sortedSector = node->viewSector;
                SortBatch(*node);
            }
        }
        return;
    }
    if (node->IsLeaf())
    {
        for (uint32_t index : node->instances)
        {
            TreeInstance& tree = trees[index];
            const Vector3f p = GetTreePosition(tree);
            const float dx = p.x - camera.x, dz = p.z - camera.z;
            // The instance's spare float carries its distance to the last camera.
            tree.temporaryValue = dx * dx + dz * dz;
            // Written as a negation so that a NaN distance also drops the tree.
            if (!(tree.temporaryValue < treeDistanceSqr))
                continue;
            // Trees in the band of a mixed leaf change from camera to camera, so they are
            // collected for a mesh of their own and culled one by one with their own box.
            if (tree.temporaryValue >= billboardStartSqr)
            {
                MinMaxAABB box;
                TreeBinaryTreeBuilder::EncapsulateBounds(box, tree, *m_Database, m_TerrainPosition, m_TerrainSize);
                if (IntersectAABBFrustumFull(AABB(box), planes))
                {
                    m_BillboardTrees.push_back(index);
                    m_IndividualBillboards.push_back(index);
                }
            }
            else
                m_VisibleMeshTrees.push_back(index);
        }
        return;
    }
    // The side of the plane the camera is on decides which child comes first, and with it the
    // order of the leaves in m_BillboardBatches, which is the order they are queued in. A missing
    // child is caught by the null test at the top.
    const bool positive = Dot(node->splittingPlane.normal, camera) + node->splittingPlane.distance > 0.0f;
    RenderRecurse(positive ? node->left : node->right, planes, camera, billboardStartSqr, treeDistanceSqr);
    RenderRecurse(positive ? node->right : node->left, planes, camera, billboardStartSqr, treeDistanceSqr);
}

void TreeRenderer::UpdateMeshTree(uint32_t index, const Vector3f& cameraForward, float billboardStart, float crossFade, float time)
{
    const TreeInstance& tree = m_Database->GetInstances()[index];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(tree.index)];
    LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(m_LegacyNodes[m_InstanceRenderers[index]].renderer);
    const Vector3f p = GetTreePosition(tree);
    const float ws = tree.widthScale, hs = tree.heightScale;
    // temporaryValue is the squared distance the walk stored for this camera, so the function is
    // only right after RenderRecurse has seen the tree.
    const float d = std::sqrt(tree.temporaryValue);
    float fade = 1.0f;
    // The guard keeps the division away from zero; without a fade the tree stays at 1. For a start
    // of 55 and a length of 5, distance 50 gives 1, 52.5 gives t = 0.5 and fade 0.5, and 55 gives
    // 0.
    if (crossFade > 0.000001f)
    {
        const float t = std::min(std::max((billboardStart - d) / crossFade, 0.0f), 1.0f);
        fade = 3.0f * t * t - 2.0f * t * t * t;
    }
    const Vector3f extents = prototype.bounds.m_Extent;
    const Vector4f wind =
        WindManager::GetInstance().ComputeWindForce(AABB(p, Vector3f(ws * extents.x, hs * extents.y, ws * extents.z)), time);
    Quaternionf bend = Quaternionf::identity();
    const float L = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    // The axis is horizontal and at right angles to the wind, so the tree leans with it; dividing
    // by L makes it a unit vector, hence the guard. With bend factor 1, no fading and L = 0.5 the
    // lean is 3.5 degrees.
    if (L > 0.00001f)
        bend = AxisAngleToQuaternion(Vector3f(wind.z, 0.0f, -wind.x) / L, 7.0f * float(M_PI / 180.0) * prototype.bendFactor * fade * L);
    // Noise is sampled by the tree's own position and moves with time, so neighbours sway out of
    // step.
    const float n1 = PerlinNoise::Noise(p.x * 0.22f - time * 4.7f, p.x * 9.005f);
    const float n2 = PerlinNoise::Noise(p.z * 0.22f - time * 4.3f, p.z * 9.005f);
    const float k = prototype.bendFactor * fade * wind.w * float(M_PI / 180.0);
    // A noise value of -0.69 gives 0 and 0.793 gives 1, so between them the x angle runs up to 0.7
    // * k and the z angle up to 0.5 * k, in radians.
    const Quaternionf jitter = EulerToQuaternion(Vector3f(0.7f * (n1 + 0.69f) / 1.483f * k, 0.0f, 0.5f * (n2 + 0.69f) / 1.483f * k));
    Matrix4x4f bendMatrix;
    bendMatrix.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), bend * jitter, Vector3f(1.0f, 1.0f, 1.0f));

    const TreeNames& names = Names();
    MaterialPropertyBlock& block = renderer->GetProperties();
    block.Clear();
    block.AddPropertyMatrix(names.bendTree, bendMatrix);
    // Adding 1 to the light makes 255 neutral: colour 200 stays 200 with light 255, and with light
    // 127 becomes 200 * 128 >> 8 = 100.
    const auto channel = [](uint8_t colour, uint8_t light) { return float((int(colour) * (int(light) + 1)) >> 8) / 255.0f; };
    block.AddPropertyColor(names.instanceColor, ColorRGBAf(channel(tree.color.r, tree.lightmapColor.r), channel(tree.color.g, tree.lightmapColor.g),
                                                           channel(tree.color.b, tree.lightmapColor.b), channel(tree.color.a, tree.lightmapColor.a)));
    block.AddPropertyVector(names.instanceScale, Vector4f(prototype.scale.x * ws, prototype.scale.y * hs, prototype.scale.z * ws, 1.0f));
    // Without the imposter atlas the flattening factor is 1: a billboard as
    // wide as the tree.
    block.AddPropertyVector(names.squashPlaneNormal, Vector4f(cameraForward.x, cameraForward.y, cameraForward.z, 0.5f * prototype.treeWidth * ws * m_BillboardFlattening));
    // Runs from 0.04 at fade 0 to 1 at fade 1, so a tree at the billboard distance is squashed
    // nearly flat but not to nothing. Halfway the value is 0.52.
    block.AddPropertyFloat(names.squashAmount, fade + 0.04f * (1.0f - fade));
    block.AddPropertyVector(names.wind, wind);
    block.ComputeHash();
    // Shadows are on only for a tree that has not begun to flatten; within the fade band it
    // neither casts nor receives them.
    renderer->Update(fade >= 1.0f);
}

void TreeRenderer::CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) const
{
    nodes.reserve(nodes.size() + m_VisibleMeshTrees.size() + m_LODNodes.size());
    bounds.reserve(bounds.size() + m_VisibleMeshTrees.size() + m_LODNodes.size());
    for (uint32_t index : m_VisibleMeshTrees)
    {
        // RenderFrom has kept only trees with a node in this list, so neither lookup is checked.
        // Nodes and bounds are appended in pairs, because a node and its box are matched by index.
        const uint32_t n = m_InstanceRenderers[index];
        nodes.push_back(m_LegacyNodes[n]);
        bounds.push_back(m_LegacyBounds[n]);
    }
    // Each collection lets every tree wind be ticked once more, when first seen.
    for (const std::unique_ptr<LODTreeInstanceData>& data : m_LODTreeInstanceData)
        data->flags = 0;
    // LOD-group trees always reach the camera: its culling applies their masks.
    for (size_t i = 0; i < m_LODNodes.size(); ++i)
    {
        nodes.push_back(m_LODNodes[i]);
        bounds.push_back(m_LODBounds[i]);
    }
}

void TreeRenderer::WillRenderTrees(const IndexList& visible, const SceneNode* nodes, bool* flags)
{
    // Mesh trees take their wind in Render; LOD-group trees and their
    // billboards tick their tree wind when first seen.
    for (int i = 0; i < visible.size; ++i)
    {
        const uint32_t index = visible.indices[i];
        if (flags[index])
            continue;
        // The list may hold nodes that belong to another tree renderer. Those are left unflagged
        // for their own one, and the flag set below keeps a finished node from being visited
        // twice.
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(nodes[index].renderer);
        if (renderer == nullptr || &renderer->GetTreeRenderer() != this)
            continue;
        if (renderer->GetKind() == TreeIntermediateRenderer::kLODTree)
            static_cast<LODTreeInstanceRenderer*>(renderer)->UpdateWind();
        else if (renderer->GetKind() == TreeIntermediateRenderer::kBillboardTree)
            static_cast<BillboardTreeInstanceRenderer*>(renderer)->UpdateWind();
        flags[index] = true;
    }
}

// ---------------------------------------------------------------------------
// Billboard meshes and the billboard camera values

void TreeRenderer::SetImposterView(const Matrix4x4f& cameraToWorld, float pitchTerm, float flattening, const std::vector<Rectf>& areas)
{
    m_ImposterCameraToWorld = cameraToWorld;
    m_BillboardPitchTerm = pitchTerm;
    m_BillboardFlattening = flattening;
    m_ImposterAreas = areas;
    // From here on leaves get batches and QueueBillboardMeshes draws. Before it, no billboard area
    // or view is known, so the trees in that range are only listed.
    m_ImposterReady = true;
}

void TreeRenderer::SetImposterTexture(Texture* texture)
{
    const Rizuzev::FastPropertyName mainTex = TerrainPropertyName("_MainTex");
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, texture);
}

void TreeRenderer::UpdateImposterAtlas(const Camera& camera)
{
    // Render textures switched on or off since the atlas was made: a new one
    // that matches.
    if (m_ImposterRenderTexture != nullptr && m_ImposterRenderTexture->IsUsable() != RenderTexture::IsEnabled())
    {
        // The bound texture is forgotten along with the atlas, so the new atlas's texture is bound
        // even if it should lie at the same address.
        VEZOD_DELETE(m_ImposterRenderTexture, kMemTerrain);
        m_ImposterRenderTexture = VEZOD_NEW(ImposterRenderTexture, kMemTerrain)(*m_Database);
        m_BoundImposterTexture = nullptr;
    }
    if (m_ImposterRenderTexture == nullptr || !m_ImposterRenderTexture->IsUsable())
        return;
    const bool switched = m_ImposterRenderTexture->UpdateImposters(camera);
    float a = 0.0f, b = 1.0f;
    m_ImposterRenderTexture->GetBillboardParams(a, b);
    SetImposterView(m_ImposterRenderTexture->GetCameraToWorld(), a, b, m_ImposterRenderTexture->GetAreas());
    Texture* texture = m_ImposterRenderTexture->GetMipmappedTexture();
    if (switched || texture != m_BoundImposterTexture)
    {
        SetImposterTexture(texture);
        m_BoundImposterTexture = texture;
    }
}

// Makes an empty mesh that carries kTerrainHideAndDontSave and belongs to the caller, who has to
// destroy it. The object is reset and awakened before it gets its flags and name; null when it
// cannot be made.
Mesh* TreeRenderer::NewBillboardMesh() const
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTerrainHideAndDontSave);
    mesh->SetName("tree billboard");
    return mesh;
}

void TreeRenderer::RenderBatch(TreeBinaryTree& leaf)
{
    // Only a leaf without a mesh is built. One drawn for the last camera still has its vertices,
    // which are built without any input from the camera.
    if (leaf.meshState == 0)
    {
        // A leaf that fits one mesh gets its indices from the sort; a larger
        // one is drawn in list order (see SortBatch).
        const bool oneMesh = leaf.instances.size() <= kMaxTreesPerBillboardMesh;
        GenerateBillboardMeshes(leaf.billboardMesh, leaf.moreBillboardMeshes, leaf.instances, !oneMesh, false);
        leaf.sortedSector = -1;
    }
    leaf.meshState = 1;
    m_BillboardBatches.push_back(&leaf);
}

static_assert(TreeRenderer::kMaxTreesPerBillboardMesh == Mesh::kMaxVertexCount / 4, "four vertices a tree, 16-bit indices");

bool TreeRenderer::GenerateBillboardMeshes(Mesh*& first, dynamic_array<Mesh*>& more, const dynamic_array<uint32_t>& trees, bool withIndices,
                                           bool dynamic)
{
    // As many meshes as 16-bit indices need: the mesh and device layers index
    // at most 65,535 vertices, four a tree.
    const size_t meshes = std::max<size_t>(1, (trees.size() + kMaxTreesPerBillboardMesh - 1) / kMaxTreesPerBillboardMesh);
    // 40,000 trees need 3 meshes at 16,383 trees each, holding 16,383, 16,383 and 7,234. What a
    // longer list left over is destroyed; an empty list still keeps one mesh, which is given no
    // vertices.
    while (more.size() + 1 > meshes)
    {
        DestroySingleObject(more.back());
        more.pop_back();
    }
    dynamic_array<uint32_t> run(kMemTempAlloc);
    bool all = true;
    for (size_t m = 0; m < meshes; ++m)
    {
        Mesh*& mesh = m == 0 ? first : (m - 1 < more.size() ? more[m - 1] : more.emplace_back(nullptr));
        if (mesh == nullptr)
        {
            mesh = NewBillboardMesh();
            if (mesh == nullptr)
                return false;
            // Marked once, when made: the mesh of the single billboards is refilled for each
            // camera, those of the leaves are kept.
            if (dynamic)
                mesh->MarkDynamic();
        }
        const size_t begin = m * kMaxTreesPerBillboardMesh, end = std::min(trees.size(), begin + kMaxTreesPerBillboardMesh);
        run.assign(trees.begin() + begin, trees.begin() + end);
        // The call stands before all, so one failed mesh does not keep the later ones from being
        // built.
        all = GenerateBillboardMesh(*mesh, run, withIndices) && all;
    }
    return all;
}

void TreeRenderer::SortBatch(TreeBinaryTree& leaf)
{
    Mesh* mesh = leaf.billboardMesh;
    const size_t count = leaf.instances.size();
    // A leaf too large for one mesh keeps its list order: no split separates
    // its trees because they stand on one vertical line, so the sort's keys
    // (horizontal directions) are all equal anyway.
    if (mesh == nullptr || !leaf.moreBillboardMeshes.empty() || mesh->GetVertexCount() != 4 * count)
        return;
    struct Item
    {
        // The tree's place in the leaf's list, and with it the place of its four vertices in the
        // mesh; not a point in space.
        uint32_t position;
        float key;
    };
    dynamic_array<Item> items(kMemTempAlloc);
    items.resize_uninitialized(count);
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const Vector3f& direction = kTreeSortDirections[leaf.viewSector];
    for (size_t i = 0; i < count; ++i)
    {
        items[i].position = uint32_t(i);
        items[i].key = leaf.viewSector == 4 ? 0.0f : Dot(instances[leaf.instances[i]].position, direction);
    }
    // Above the leaf the list order stays.
    if (leaf.viewSector != 4)
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(6 * count);
    // Only the indices are reordered, the vertices stay. The tree at place 2 gets the triangles 8,
    // 9, 10 and 10, 9, 11. The largest place, 16,382, ends at vertex 65,531, which 16 bits still
    // hold.
    for (size_t k = 0; k < count; ++k)
    {
        const uint16_t v = uint16_t(4 * items[k].position);
        uint16_t* q = &indices[6 * k];
        q[0] = v;
        q[1] = uint16_t(v + 1);
        q[2] = uint16_t(v + 2);
        q[3] = uint16_t(v + 2);
        q[4] = uint16_t(v + 1);
        q[5] = uint16_t(v + 3);
    }
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndicesComplex(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::k16BitIndices | Mesh::kDontUpdateBounds);
}

void TreeRenderer::CleanupBillboardMeshes()
{
    // Leaves outside this list have no mesh, because RenderFrom frees those it does not draw
    // again, so this reaches them all. State 0 makes RenderBatch build them anew.
    for (TreeBinaryTree* leaf : m_BillboardBatches)
    {
        leaf->DestroyBillboardMeshes();
        leaf->meshState = 0;
    }
    m_BillboardBatches.resize_uninitialized(0);
    DestroyBillboardMeshes(m_IndividualBillboardMesh, m_MoreIndividualBillboardMeshes);
}

void TreeRenderer::QueueBillboardMeshes(Camera& camera, int layer)
{
    if (!m_ImposterReady || m_BillboardMaterial == nullptr)
        return;
    const MaterialReference material(m_BillboardMaterial->GetInstanceID());
    const auto queue = [&](Mesh* mesh) {
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            return;
        // The vertices are in world space already, hence the identity matrix. Without a renderer
        // there is nothing to attach the view's properties to.
        if (MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(Matrix4x4f::identity, mesh, material, layer, 1, true, 0, &camera))
            renderer->SetPropertyBlock(m_BillboardProperties);
    };
    for (TreeBinaryTree* leaf : m_BillboardBatches)
    {
        queue(leaf->billboardMesh);
        for (Mesh* mesh : leaf->moreBillboardMeshes)
            queue(mesh);
    }
    // The mesh of the single billboards is rebuilt for each camera, since both its trees and their
    // order depend on the view. On failure none of it is queued.
    if (m_IndividualBillboards.empty())
        return;
    // Farthest first across the meshes too: they are queued in list order.
    if (!GenerateBillboardMeshes(m_IndividualBillboardMesh, m_MoreIndividualBillboardMeshes, m_IndividualBillboards, true, true))
        return;
    queue(m_IndividualBillboardMesh);
    for (Mesh* mesh : m_MoreIndividualBillboardMeshes)
        queue(mesh);
}

bool TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const dynamic_array<uint32_t>& trees, bool withIndices)
{
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 | kShaderChannelMaskTexCoord1;
    // A mesh holds at most 65,535 vertices, 16,383 trees: longer lists are
    // split over several meshes (GenerateBillboardMeshes).
    if (4 * uint64_t(trees.size()) > Mesh::kMaxVertexCount)
    {
        if (!m_BillboardOverflowLogged)
            ErrorString(Format("A billboard mesh of %zu trees needs %llu vertices, more than a mesh holds (%u); those billboards are not drawn.",
                               trees.size(), (unsigned long long)(4 * uint64_t(trees.size())), Mesh::kMaxVertexCount)
                            .c_str());
        // The error is reported once per tree renderer. Clearing the mesh leaves it without
        // vertices, so the queue passes it over.
        m_BillboardOverflowLogged = true;
        mesh.Clear(false);
        return false;
    }
    const uint32_t vertexCount = uint32_t(4 * trees.size());
    if (!mesh.ResizeVertices(vertexCount, channels))
        return false;

    TreeBillboards::BuildInput input;
    if (m_Database != nullptr)
    {
        const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
        m_BillboardPrototypes.resize(prototypes.size());
        for (size_t i = 0; i < prototypes.size(); ++i)
        {
            TreeBillboardPrototype& b = m_BillboardPrototypes[i];
            b.width = prototypes[i].treeWidth;
            b.height = prototypes[i].treeHeight;
            b.visibleHeight = prototypes[i].treeTop;
            b.scale = Vector2f(prototypes[i].scale.x, prototypes[i].scale.y);
            // A prototype the imposter atlas has no area for yet shows nothing.
            b.area = i < m_ImposterAreas.size() ? m_ImposterAreas[i] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        }
        input.instances = m_Database->GetInstances().data();
        input.instanceCount = m_Database->GetInstances().size();
        input.prototypes = m_BillboardPrototypes.data();
        input.prototypeCount = m_BillboardPrototypes.size();
    }
    input.terrainPosition = m_TerrainPosition;
    input.terrainSize = m_TerrainSize;
    // The colours are baked into the vertices for this colour space, which is why RenderFrom
    // discards the meshes when it changes.
    input.linear = GetActiveColorSpace() == kLinearColorSpace;
    input.swizzled = mesh.GetVertexColorsSwizzled();
    // One geometry buffer serves all meshes: each build overwrites the last, so its contents have
    // to be copied into the mesh before the next call.
    if (m_BillboardGeometry == nullptr)
        m_BillboardGeometry.reset(VEZOD_NEW(TreeBillboardGeometry, kMemTerrain)());
    TreeBillboardGeometry& geometry = *m_BillboardGeometry;
    TreeBillboards::Build(input, trees.data(), trees.size(), withIndices, geometry);

    const VertexData& layout = mesh.GetVertexData();
    // The whole array can be handed over only when the mesh keeps all four channels in stream 0
    // with the stride and offsets of TreeBillboardVertex; a mismatch would put colours where
    // coordinates belong.
    const bool interleaved = layout.GetStreamIndex(kShaderChannelVertex) == 0 && layout.GetStreamIndex(kShaderChannelColor) == 0 &&
                             layout.GetStreamIndex(kShaderChannelTexCoord0) == 0 && layout.GetStreamIndex(kShaderChannelTexCoord1) == 0 &&
                             layout.GetStream(0).stride == sizeof(TreeBillboardVertex) &&
                             layout.GetChannel(kShaderChannelColor).offset == offsetof(TreeBillboardVertex, color) &&
                             layout.GetChannel(kShaderChannelTexCoord0).offset == offsetof(TreeBillboardVertex, uv0) &&
                             layout.GetChannel(kShaderChannelTexCoord1).offset == offsetof(TreeBillboardVertex, uv1);
    if (vertexCount > 0)
    {
        if (interleaved)
            mesh.SetVertexData(geometry.vertices.data(), sizeof(TreeBillboardVertex), vertexCount, 0, 0);
        else
        {
            // Another layout (a device that splits streams): channel by channel.
            dynamic_array<Vector3f> positions(vertexCount, kMemTempAlloc);
            dynamic_array<ColorRGBA32> colors(vertexCount, kMemTempAlloc);
            dynamic_array<Vector2f> uv0(vertexCount, kMemTempAlloc), uv1(vertexCount, kMemTempAlloc);
            for (uint32_t i = 0; i < vertexCount; ++i)
            {
                positions[i] = geometry.vertices[i].position;
                colors[i] = geometry.vertices[i].color;
                uv0[i] = geometry.vertices[i].uv0;
                uv1[i] = geometry.vertices[i].uv1;
            }
            mesh.SetVertices(positions.data(), vertexCount);
            mesh.SetColors(colors.data(), vertexCount);
            mesh.SetUv(0, uv0.data(), vertexCount);
            mesh.SetUv(1, uv1.data(), vertexCount);
        }
    }
    // Set by hand, since the indices are written with kDontUpdateBounds. An empty mesh gets a box
    // without size at the terrain's position.
    mesh.SetBounds(vertexCount > 0 ? AABB(geometry.bounds) : AABB(m_TerrainPosition, Vector3f(0.0f, 0.0f, 0.0f)));
    mesh.SetChannelsDirty(channels, false);
    // Without indices here the leaf's mesh waits for SortBatch, which supplies them for the
    // current sector.
    if (withIndices)
    {
        mesh.SetSubMeshCount(1, false);
        mesh.SetIndicesComplex(geometry.indices16.data(), uint32_t(geometry.indices16.size()), 0, kPrimitiveTriangles,
                               Mesh::k16BitIndices | Mesh::kDontUpdateBounds);
    }
    return true;
}

void TreeRenderer::UpdateShaderProps(const Vector3f& cameraPosition, float treeDistanceSqr)
{
    const TreeNames& names = Names();
    // Columns 0 to 2 of the imposter camera's matrix are its axes. The spare fourth components
    // carry the flattening factor and the pitch term, so the shader gets them without further
    // properties.
    const Matrix4x4f& m = m_ImposterCameraToWorld;
    m_BillboardProperties.Clear();
    m_BillboardProperties.AddPropertyVector(names.billboardCameraRight, Vector4f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f));
    m_BillboardProperties.AddPropertyVector(names.billboardCameraUp, Vector4f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), m_BillboardFlattening));
    m_BillboardProperties.AddPropertyVector(names.billboardCameraFront, Vector4f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f));
    m_BillboardProperties.AddPropertyVector(names.billboardCameraPos, Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, m_BillboardPitchTerm));
    m_BillboardProperties.AddPropertyVector(names.billboardDistances, Vector4f(treeDistanceSqr, 0.0f, 0.0f, 0.0f));
    m_BillboardProperties.ComputeHash();
}
