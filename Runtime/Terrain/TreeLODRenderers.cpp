// The LOD-group trees' billboard level and tree wind, beside the tree
// renderer's upkeep: the billboard assets of the prototypes registered with
// the billboard batch manager while the renderers live, one billboard
// renderer per tree drawn by that manager, and per tree with a wind asset
// the wind entry that the tree wind manager ticks when a renderer of the
// tree is first seen in a collection.
#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"

namespace
{
// Groups of a billboard run stay within what 16-bit indices reach.
constexpr uint32_t kMaxRunVertices = 65535;
// Compared with >=, unlike the vertex limit, so a run ends at 32,000 indices at the most while it
// may hold exactly 65,535 vertices.
constexpr uint32_t kMaxRunIndices = 32001;

Matrix4x4f Translation(const Vector3f& position)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(position);
    return matrix;
}

// Unchecked downcast, by way of BaseRenderer: right only for batches made up of billboard tree
// renderers, so no other kind of renderer may get into the instances handed to RenderMultiple.
BillboardTreeInstanceRenderer& BillboardOf(const BatchInstanceData& instance)
{
    return *static_cast<BillboardTreeInstanceRenderer*>(static_cast<BaseRenderer*>(instance.renderer));
}

BillboardRenderer* BillboardRendererOf(const TreeDatabase::Prototype& prototype)
{
    Renderer* renderer = prototype.billboardRenderer;
    return renderer != nullptr && renderer->IsDerivedFrom(kBillboardRendererClassID) ? static_cast<BillboardRenderer*>(renderer) : nullptr;
}

// The prototype's billboard asset when its billboard renderer and the asset
// both resolve.
BillboardAsset* BillboardAssetOf(const TreeDatabase::Prototype& prototype)
{
    BillboardRenderer* renderer = BillboardRendererOf(prototype);
    return renderer != nullptr ? static_cast<BillboardAsset*>(renderer->GetBillboard()) : nullptr;
}
}  // namespace

Rizuzev::FastPropertyName TreeIntermediateRenderer_Static::zOVIdavWindQuality;

void TreeIntermediateRenderer_Static::StaticInitialize(void*)
{
    zOVIdavWindQuality.Init("_WindQuality");
}

// Order 1: after the property name table (order 0) is set up.
static RegisterRuntimeInitializeAndCleanup s_TreeRendererNamesRegistration(&TreeIntermediateRenderer_Static::StaticInitialize, nullptr, 1);

// Looks only at values saved in the material: no material, no saved entry and a saved 0 all mean
// no wind. The property name must have been set up by StaticInitialize before the first lookup.
bool TreeMaterialWantsWind(const Vezod::Material* material)
{
    if (material == nullptr)
        return false;
    const auto& floats = material->GetSavedProperties().m_Floats;
    const auto found = floats.find(TreeIntermediateRenderer_Static::zOVIdavWindQuality);
    return found != floats.end() && found->second != 0.0f;
}

// ---------------------------------------------------------------------------
// The billboard renderer

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, int lodDataIndex, int batchIndex, bool useLightProbes)
    : TreeIntermediateRenderer(kBillboardTree, owner, instanceIndex, nullptr), m_BatchIndex(batchIndex), m_LODDataIndex(lodDataIndex)
{
    // Usage 0 is final, while 1 is provisional: SetProbeMode, called after construction, leaves 0
    // alone and may turn 1 into 2 when the probe range covers the tree.
    SetLightProbeUsage(useLightProbes ? 1 : 0);
    const TreeInstance& tree = owner.GetDatabase()->GetInstances()[size_t(instanceIndex)];
    const Vector3f& scale = owner.GetDatabase()->GetPrototypes()[size_t(tree.index)].scale;
    // Size is the instance's scale times the prefab's: a widthScale of 1.5 on a prefab scaled by 2
    // gives 3. It is kept apart from the matrix, which holds only the position.
    m_Width = tree.widthScale * scale.x;
    m_Height = tree.heightScale * scale.y;
    m_Rotation = tree.rotation;
    m_CustomProperties = const_cast<MaterialPropertyBlock*>(&GetBillboardBatchManager().GetCameraProperties());
}

void BillboardTreeInstanceRenderer::UpdateMaterial(const Vezod::Material* material)
{
    m_Material = MaterialReference(material != nullptr ? material->GetInstanceID() : 0);
    m_WindDisabled = !TreeMaterialWantsWind(material);
}

// An index of -1 makes ComputeWindProperties return an empty result without ticking anything, so a
// material without wind starts no simulation. The pointer then falls back to the shared camera
// block and is not left null.
void BillboardTreeInstanceRenderer::UpdateWind()
{
    const TreeRenderer::WindProperties wind = m_TreeRenderer.ComputeWindProperties(m_WindDisabled ? -1 : m_LODDataIndex, true);
    m_CustomProperties =
        wind.properties != nullptr ? wind.properties : const_cast<MaterialPropertyBlock*>(&GetBillboardBatchManager().GetCameraProperties());
    m_WindTime = wind.time;
}

void BillboardTreeInstanceRenderer::Render(int, const ChannelAssigns& channels)
{
    BillboardBatchManager& manager = GetBillboardBatchManager();
    manager.ApplyBillboardCustomProperties(m_CustomProperties);
    RenderInstance(channels);
}

// Expects the custom properties to be applied already: Render does so for a lone billboard,
// RenderMultiple once for its whole call.
void BillboardTreeInstanceRenderer::RenderInstance(const ChannelAssigns& channels) const
{
    GetBillboardBatchManager().DrawSingleBillboard(channels, m_BatchIndex, m_Width, m_Height, m_Rotation, m_WindTime, 0);
}

void BillboardTreeInstanceRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    if (data.count == 0)
        return;
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // The first instance's block serves the whole call, so the instances passed together must
    // share their properties; a tree with its own wind block needs a call of its own.
    manager.ApplyBillboardCustomProperties(BillboardOf(data.instances[0]).m_CustomProperties);
    uint32_t start = 0, vertices = 0, indices = 0;
    for (uint32_t i = 0; i < data.count; ++i)
    {
        if (!data.allowDynamicBatching)
        {
            SubmitBatch(channels, data.instances + i, 1);
            continue;
        }
        // With billboards of 8 vertices and 18 indices, 1,777 instances make 31,986 indices; the
        // next would bring 32,004, so it starts a new run.
        const int batchIndex = BillboardOf(data.instances[i]).m_BatchIndex;
        uint32_t v = 0, n = 0;
        if (batchIndex >= 0 && size_t(batchIndex) < manager.GetAssetCount())
        {
            const BillboardDescriptor& d = manager.GetBillboardDescriptor(batchIndex);
            v = d.vertexCount;
            n = d.indexCount;
        }
        // An instance that would take the run past either limit starts the next one.
        if (i > start && (vertices + v > kMaxRunVertices || indices + n >= kMaxRunIndices))
        {
            // The run covers start up to, but not including, i. Since i must be past start, no run
            // is empty, and an instance that exceeds a limit by itself still goes out alone.
            SubmitBatch(channels, data.instances + start, i - start);
            start = i;
            vertices = indices = 0;
        }
        vertices += v;
        indices += n;
    }
    // The loop submits only on overflow, so the last run, at least one instance, is still waiting
    // here. Without dynamic batching everything has gone out already.
    if (data.allowDynamicBatching)
        SubmitBatch(channels, data.instances + start, data.count - start);
}

void BillboardTreeInstanceRenderer::SubmitBatch(const ChannelAssigns& channels, const BatchInstanceData* instances, uint32_t count)
{
    if (count == 0)
        return;
    if (count == 1)
    {
        // A lone billboard skips the batch and is drawn with its own world matrix, which has to be
        // set first because RenderInstance passes no position.
        SetupObjectMatrix(instances[0].world, static_cast<TransformType>(instances[0].transformType));
        BillboardOf(instances[0]).RenderInstance(channels);
        return;
    }
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // One material is bound for the run, taken from its first instance. When BeginBatch refuses,
    // the run is dropped before anything is added or submitted.
    const Vezod::Material* material = static_cast<const Vezod::Material*>(BillboardOf(instances[0]).GetMaterial(0).Resolve());
    if (!manager.BeginBatch(material, channels))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BillboardTreeInstanceRenderer& renderer = BillboardOf(instances[i]);
        // Elements 12 to 14 are the matrix's translation. That is all a billboard's matrix holds,
        // so size and rotation travel as separate arguments.
        const Matrix4x4f& m = instances[i].world;
        manager.AddBatchInstance(renderer.m_BatchIndex, Vector3f(m[12], m[13], m[14]), renderer.m_Width, renderer.m_Height, renderer.m_Rotation,
                                 renderer.m_WindTime);
    }
    manager.EndBatchAndSubmit();
}

// ---------------------------------------------------------------------------
// Registrations, billboard renderers and wind entries

void TreeRenderer::RegisterBillboards()
{
    BillboardBatchManager& manager = GetBillboardBatchManager();
    for (const TreeDatabase::Prototype& prototype : m_Database->GetPrototypes())
    {
        BillboardAsset* asset = prototype.type == TreeDatabase::Prototype::kLODGroup ? BillboardAssetOf(prototype) : nullptr;
        if (asset == nullptr)
            continue;
        // Prototypes sharing an asset share its registration.
        const PPtr<BillboardAsset> reference(asset);
        if (std::any_of(m_BillboardRegistrations.begin(), m_BillboardRegistrations.end(),
                        [&](const BillboardRegistration& r) { return r.asset == reference; }))
            continue;
        BillboardRegistration registration;
        registration.asset = reference;
        // A negative index marks a failed registration. The entry is stored all the same, with
        // material 0: its trees get disabled nodes, and ReleaseBillboardsAndWinds knows there is
        // nothing to unregister.
        registration.batchIndex = manager.Register(asset->GetInstanceID());
        const Vezod::Material* material = registration.batchIndex >= 0 ? manager.GetMaterialIntermediate(registration.batchIndex) : nullptr;
        registration.material = material != nullptr ? material->GetInstanceID() : 0;
        m_BillboardRegistrations.push_back(std::move(registration));
    }
}

// The pointer goes into m_BillboardRegistrations and holds only until that vector grows or is
// cleared. Null when the asset does not resolve or was not registered.
const TreeRenderer::BillboardRegistration* TreeRenderer::FindBillboardRegistration(const TreeDatabase::Prototype& prototype) const
{
    const BillboardAsset* asset = BillboardAssetOf(prototype);
    if (asset == nullptr)
        return nullptr;
    for (const BillboardRegistration& registration : m_BillboardRegistrations)
        if (registration.asset.GetInstanceID() == asset->GetInstanceID())
            return &registration;
    return nullptr;
}

// ClearRenderers calls this after destroying the nodes, because the renderers keep pointers to
// property blocks inside the LOD data released here.
void TreeRenderer::ReleaseBillboardsAndWinds()
{
    if (!m_BillboardRegistrations.empty())
    {
        BillboardBatchManager& manager = GetBillboardBatchManager();
        for (const BillboardRegistration& registration : m_BillboardRegistrations)
            if (registration.batchIndex >= 0)
                manager.Unregister(registration.batchIndex);
    }
    m_BillboardRegistrations.clear();
    // The wind manager may already be gone, hence the null test. Local winds are handed back
    // before the clear, which drops the pointers to them.
    SpeedTreeWindManager* winds = SpeedTreeWindManager::GetInstance();
    for (const std::unique_ptr<LODTreeInstanceData>& data : m_LODTreeInstanceData)
        if (data->localWind != nullptr && winds != nullptr)
            winds->DeleteLocalWind(data->localWind);
    m_LODTreeInstanceData.clear();
}

void TreeRenderer::FindPrototypeWindAssets()
{
    // Two parallel lists by prototype index: the reference says whether a prototype has a wind
    // asset at all, the raw pointer spares resolving it for every tree and tick.
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    m_PrototypeWindAssets.assign(prototypes.size(), PPtr<SpeedTreeWindAsset>());
    m_PrototypeWindAssetObjects.assign(prototypes.size(), nullptr);
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const LODGroup* group = prototypes[i].type == TreeDatabase::Prototype::kLODGroup ? static_cast<LODGroup*>(prototypes[i].lodGroup) : nullptr;
        if (group == nullptr)
            continue;
        // The first tree of a level decides that level: one without an asset
        // sends the search on to the next level.
        bool found = false;
        for (int level = 0; level < group->GetLODCount() && !found; ++level)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(level).renderers)
            {
                Renderer* renderer = entry.renderer;
                Vezod::GameObject* owner = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
                const ::Tree* tree = owner != nullptr ? static_cast<const ::Tree*>(owner->QueryComponentImplementation(kTreeClassID)) : nullptr;
                if (tree == nullptr)
                    continue;
                if (tree->GetSpeedTreeWindAsset().GetInstanceID() != 0)
                {
                    m_PrototypeWindAssets[i] = tree->GetSpeedTreeWindAsset();
                    m_PrototypeWindAssetObjects[i] = m_PrototypeWindAssets[i];
                    found = true;
                }
                break;
            }
    }
}

// RenderFrom calls this whenever it does not rebuild. ComputeWindProperties dereferences the raw
// asset pointers, so an asset that was unloaded or replaced has to be noticed here first; the
// trees are visited only if one changed.
void TreeRenderer::UpdateWindAssetPointers()
{
    bool changed = false;
    for (size_t i = 0; i < m_PrototypeWindAssets.size(); ++i)
    {
        SpeedTreeWindAsset* asset = m_PrototypeWindAssets[i];
        changed = changed || asset != m_PrototypeWindAssetObjects[i];
        m_PrototypeWindAssetObjects[i] = asset;
    }
    if (!changed)
        return;
    for (const std::unique_ptr<LODTreeInstanceData>& data : m_LODTreeInstanceData)
        data->windAsset = data->prototypeIndex < m_PrototypeWindAssetObjects.size() ? m_PrototypeWindAssetObjects[data->prototypeIndex] : nullptr;
}

int TreeRenderer::CreateLODTreeInstanceData(const TreeInstance& tree, const Vector3f& position, const AABB& localBounds, bool hasBillboard)
{
    // The cast turns a negative index into a huge one, so one comparison rejects both ends. -1 is
    // returned for a prototype without a wind asset, and its trees then never tick.
    if (size_t(tree.index) >= m_PrototypeWindAssets.size() || m_PrototypeWindAssets[size_t(tree.index)].GetInstanceID() == 0)
        return -1;
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(tree.index)];
    std::unique_ptr<LODTreeInstanceData> data(new LODTreeInstanceData());
    data->prototypeIndex = uint16_t(tree.index);
    // World space, by shifting the scaled box: centre (0, 5, 0) for a tree at (100, 20, 50) gives
    // (100, 25, 50).
    data->bounds = AABB(localBounds.m_Center + position, localBounds.m_Extent);
    data->windAsset = m_PrototypeWindAssetObjects[size_t(tree.index)];
    const LODGroup* group = prototype.lodGroup;
    // The billboard takes up one level: four levels with a billboard leave three for meshes. A
    // block left unprepared has no properties, and by that ComputeWindProperties knows not to fill
    // it.
    const int meshLevels = (group != nullptr ? group->GetLODCount() : 0) - (hasBillboard ? 1 : 0);
    if (meshLevels > 0)
        SpeedTreeWindManager::PrepareWindProperties(data->meshWindProperties, false);
    if (BillboardAssetOf(prototype) != nullptr)
        SpeedTreeWindManager::PrepareWindProperties(data->billboardWindProperties, true);
    // Entries are held by pointer, so the property blocks whose addresses the renderers keep do
    // not move when the list grows.
    m_LODTreeInstanceData.push_back(std::move(data));
    return int(m_LODTreeInstanceData.size() - 1);
}

void TreeRenderer::CreateBillboardRendererForTree(int instanceIndex, int lodDataIndex, int lodGroupIndex, int lodCount, const Vector3f& position,
                                                  const AABB& localBounds, bool zeroScale)
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instanceIndex)];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(tree.index)];
    const BillboardRegistration* found = FindBillboardRegistration(prototype);
    if (found == nullptr)
        return;
    // The lookup returns a const pointer; its distance from the start of the vector gives the
    // index of the writable entry.
    BillboardRegistration& registration = m_BillboardRegistrations[size_t(found - m_BillboardRegistrations.data())];
    const BillboardRenderer* billboard = BillboardRendererOf(prototype);
    BillboardTreeInstanceRenderer* renderer = VEZOD_NEW(BillboardTreeInstanceRenderer, kMemTerrain)(
        *this, instanceIndex, lodDataIndex, registration.batchIndex, billboard->GetLightProbeUsage() == 1);
    renderer->Initialize(Translation(position), localBounds, MaterialReference(0), 0, 0, false);
    const Object* material = registration.material != 0 ? Object::IDToPointer(registration.material) : nullptr;
    renderer->UpdateMaterial(material != nullptr && material->IsDerivedFrom(kMaterialClassID) ? static_cast<const Vezod::Material*>(material) : nullptr);
    SetProbeMode(*renderer);
    registration.rendererNodes.push_back(uint32_t(m_LODNodes.size()));
    SceneNode node;
    node.renderer = renderer;
    node.layer = uint32_t(renderer->GetLayer() < 0 ? 0 : renderer->GetLayer());
    // Here lodDataIndex names the LOD group manager, not the wind data entry that the parameter of
    // the same name refers to.
    node.lodDataIndex = uint16_t(m_LODGroupManager->GetManagerIndex());
    node.lodGroupIndex = uint16_t(lodGroupIndex < 0 ? 0 : lodGroupIndex);
    // Only the last level shows the billboard: with four levels the mask is 1 << 3 = 8. The shift
    // stops at bit 31, the highest the mask has.
    node.lodMask = lodGroupIndex < 0 || lodCount <= 0 ? 0 : 1u << std::min(lodCount - 1, 31);
    node.disabled = registration.material == 0 || zeroScale || lodGroupIndex < 0;
    m_LODNodes.push_back(node);
    m_LODBounds.push_back(renderer->GetCachedTransformInfo().worldAABB);
}

bool TreeRenderer::UpdateBillboardNode(uint32_t node, const Vector3f& position, const AABB& localBounds, bool zeroScale)
{
    TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(m_LODNodes[node].renderer);
    if (renderer->GetKind() != TreeIntermediateRenderer::kBillboardTree)
        return false;
    const int material = renderer->GetMaterial(0).GetInstanceID();
    const Object* resolved = material != 0 ? Object::IDToPointer(material) : nullptr;
    m_LODNodes[node].disabled = zeroScale || resolved == nullptr;
    m_LODBounds[node] = renderer->UpdateTransform(Translation(position), localBounds);
    return true;
}

TreeRenderer::WindProperties TreeRenderer::ComputeWindProperties(int lodDataIndex, bool billboard)
{
    WindProperties result;
    if (lodDataIndex < 0 || size_t(lodDataIndex) >= m_LODTreeInstanceData.size())
        return result;
    LODTreeInstanceData& data = *m_LODTreeInstanceData[size_t(lodDataIndex)];
    if (data.windAsset == nullptr)
        return result;
    // The first visible renderer of the tree ticks the wind, and later ones, mesh or billboard,
    // reuse the result until CollectTreeRenderers clears the flags. Both blocks are filled at
    // once, since either kind may ask next.
    if ((data.flags & LODTreeInstanceData::kTicked) == 0)
    {
        SpeedTreeWindManager* winds = SpeedTreeWindManager::GetInstance();
        const SpeedTreeWind* wind = winds != nullptr ? winds->TickWind(data.windTimes, data.localWind, data.bounds, *data.windAsset) : nullptr;
        // kTicked is set even when no wind came back, so a failed tick is not tried again in the
        // same collection.
        data.flags = uint16_t(LODTreeInstanceData::kTicked | (wind != nullptr ? LODTreeInstanceData::kWindActive : 0));
        if (data.meshWindProperties.GetPropertyCount() != 0)
            SpeedTreeWindManager::FillWindProperties(data.meshWindProperties, true, false, wind, data.windTimes);
        if (data.billboardWindProperties.GetPropertyCount() != 0)
            SpeedTreeWindManager::FillWindProperties(data.billboardWindProperties, true, true, wind, data.windTimes);
    }
    result.properties = billboard ? &data.billboardWindProperties : &data.meshWindProperties;
    result.active = (data.flags & LODTreeInstanceData::kWindActive) != 0;
    result.time = data.windTimes.Oscillations()[0];
    return result;
}
