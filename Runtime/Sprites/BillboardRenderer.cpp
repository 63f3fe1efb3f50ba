/*
 * Keeps billboard renderers grouped by the asset index the batch manager gives them, hands each
 * group its material, and turns runs of instances into batches. Entering the scene registers a
 * renderer and links its node into the list of its index; leaving, changing the asset and cleaning
 * up undo both through DropRegistration. The map of lists is shared by all renderers and refreshed
 * by a before-camera-render callback, so the draw methods just read the material they were handed.
 * They also rely on the scales and yaw that UpdateTransformInfo cached.
 */
#include "Runtime/Sprites/BillboardRenderer.h"

#include <cmath>
#include <map>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardBatchManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BillboardRenderer, kObjectClassSealed)

void RegisterClass_BillboardRenderer()
{
    RegisterInitializeClassCallback(kBillboardRendererClassID, &BillboardRenderer::RegisterClass, &BillboardRenderer::InitializeClass, nullptr, nullptr);
}
static CoreClassRegistration s_BillboardRendererRegistration(kBillboardRendererClassID, RegisterClass_BillboardRenderer);

namespace
{
constexpr float kRendererTwoPi = 6.2831855f;

// The map entry of one asset index: its renderers and the material last
// handed to them.
struct BillboardAssetRenderers
{
    // Owned by the entry: allocated in Register, deleted by the purge or by
    // BillboardRendererCleanup. The nodes in it belong to the renderers.
    BillboardRenderer::RenderersList* renderers = nullptr;
    Vezod::Material* material = nullptr;
    // Separates "null was handed out" from "nothing handed out yet", so the first pass over a new
    // entry writes to its members even when the material is null.
    bool handedOver = false;
};

typedef std::map<int, BillboardAssetRenderers> AssetRenderersMap;
// Null before the first use and again after the clean-up; the purge and the camera callback test
// for that.
AssetRenderersMap* s_billboardAssetRenderers = nullptr;

// Creates the map on first use, so Register does not depend on BillboardRendererInit having run.
AssetRenderersMap& RenderersMap()
{
    if (s_billboardAssetRenderers == nullptr)
        s_billboardAssetRenderers = new AssetRenderersMap();
    return *s_billboardAssetRenderers;
}

// The receiver arrives as a void pointer to the Object base, so the cast must pass through Object;
// going straight to BillboardRenderer would skip any pointer adjustment between the two.
BillboardRenderer& Receiver(void* receiver)
{
    return *static_cast<BillboardRenderer*>(static_cast<Object*>(receiver));
}

void OnDidDeleteBillboardMessage(void* receiver, int, MessageData&)
{
    Receiver(receiver).OnDidDeleteBillboard();
}

void OnDidModifyBillboardBoundsMessage(void* receiver, int, MessageData&)
{
    Receiver(receiver).OnDidModifyBillboardBounds();
}

void InitializeRenderersMap(void*)
{
    BillboardRenderer::BillboardRendererInit();
}

void CleanupRenderersMap(void*)
{
    BillboardRenderer::BillboardRendererCleanup();
}

RegisterRuntimeInitializeAndCleanup s_BillboardRenderersRuntime(&InitializeRenderersMap, &CleanupRenderersMap, 2);

// The downcast is unchecked: every instance of a run given to RenderMultiple must belong to a
// billboard renderer.
BillboardRenderer& RendererOf(const BatchInstanceData& instance)
{
    return *static_cast<BillboardRenderer*>(static_cast<BaseRenderer*>(instance.renderer));
}
}  // namespace

BillboardRenderer::BillboardRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererBillboard, label, mode), m_ObjectUserNode(this), m_RenderersNode(this)
{
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

BillboardRenderer::~BillboardRenderer()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    // The asset reference is the one field stored beyond the base renderer's; index, material,
    // scales and yaw are worked out again at run time.
    transfer.Transfer(m_Billboard, "m_Billboard");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)

void BillboardRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kBillboardRendererClassID, kDidDeleteBillboard, OnDidDeleteBillboardMessage,
                                              kDidDeleteBillboard.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kBillboardRendererClassID, kDidModifyBillboardBounds, OnDidModifyBillboardBoundsMessage,
                                              kDidModifyBillboardBounds.parameterClassId);
}

void BillboardRenderer::BillboardRendererInit()
{
    RenderersMap();
    GlobalCallbacks::Get().beforeCameraRender.Register(&BillboardRenderer::UpdateBatchMaterial);
}

void BillboardRenderer::BillboardRendererCleanup()
{
    PurgeBillboardAssetRenderersMap();
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&BillboardRenderer::UpdateBatchMaterial);
    if (s_billboardAssetRenderers != nullptr)
    {
        // Lists that still hold nodes are cleared before they are deleted, because the nodes live
        // inside renderers that may outlive the map.
        for (auto& entry : *s_billboardAssetRenderers)
        {
            if (entry.second.renderers != nullptr)
                entry.second.renderers->clear();
            delete entry.second.renderers;
        }
        delete s_billboardAssetRenderers;
        s_billboardAssetRenderers = nullptr;
    }
}

// The transform is marked dirty although it did not move: UpdateTransformInfo returns early
// without that flag, and the world box is rebuilt from the local one there.
void BillboardRenderer::OnDidModifyBillboardBounds()
{
    m_TransformDirty = true;
    BoundsChanged();
}

// Compares the resolved asset with the cached pointer and, on a change, moves the user node from
// the old asset's list to the new one's. OnDidDeleteBillboard nulls the cache, so an asset that
// resolves again later counts as a change.
void BillboardRenderer::UpdateCachedBillboard()
{
    BillboardAsset* asset = m_Billboard;
    if (asset == m_CachedBillboard)
        return;
    m_CachedBillboard = asset;
    m_TransformDirty = true;
    BoundsChanged();
    m_ObjectUserNode.RemoveFromList();
    if (asset != nullptr)
        asset->AddUser(m_ObjectUserNode);
}

// Expects the renderer to hold no registration, as callers drop the old one first. An index of -1
// means the manager gave none; the renderer then joins no list and keeps a null material.
void BillboardRenderer::Register()
{
    m_AssetIndex = GetBillboardBatchManager().Register(m_Billboard.GetInstanceID());
    if (m_AssetIndex == -1)
        return;
    BillboardAssetRenderers& entry = RenderersMap()[m_AssetIndex];
    // A late joiner must take the group's material here: UpdateBatchMaterial skips groups whose
    // material has not changed. If index 3 was already handed material M, a second renderer
    // joining it would otherwise wait until M is replaced.
    if (entry.renderers != nullptr)
        m_BatchMaterial = entry.handedOver ? entry.material : nullptr;
    else
    {
        entry.renderers = new RenderersList();
        entry.handedOver = false;
        entry.material = nullptr;
        m_BatchMaterial = nullptr;
    }
    // A node already at the front stays; any other is unlinked before it is appended, so
    // registering cannot link one twice.
    if (entry.renderers->front() != &m_RenderersNode)
    {
        m_RenderersNode.RemoveFromList();
        entry.renderers->push_back(m_RenderersNode);
    }
}

// Safe to repeat, since the index of -1 it leaves behind stops a second Unregister. A list emptied
// here stays in the map until the next purge.
void BillboardRenderer::DropRegistration()
{
    if (m_AssetIndex == -1)
        return;
    m_RenderersNode.RemoveFromList();
    GetBillboardBatchManager().Unregister(m_AssetIndex);
    m_AssetIndex = -1;
    m_BatchMaterial = nullptr;
}

void BillboardRenderer::SetBillboard(PPtr<BillboardAsset> billboard)
{
    if (billboard == m_Billboard)
        return;
    // The old registration goes while m_AssetIndex still belongs to the old asset; Register then
    // reads the new m_Billboard, so the assignment has to sit between the two.
    if (m_InScene)
        DropRegistration();
    m_Billboard = billboard;
    UpdateCachedBillboard();
    if (m_InScene)
        Register();
}

void BillboardRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateCachedBillboard();
    if (m_InScene)
    {
        // Loading can replace m_Billboard without passing through SetBillboard, so a renderer in
        // the scene is registered afresh, whether or not the asset changed.
        DropRegistration();
        Register();
        BoundsChanged();
    }
}

void BillboardRenderer::AddToScene()
{
    Renderer::AddToScene();
    // The handle is tested after the base call, as -1 still means the renderer has no place in the
    // scene. m_InScene keeps repeated calls from registering twice.
    if (GetSceneHandle() != -1 && !m_InScene)
    {
        Register();
        m_InScene = true;
    }
}

void BillboardRenderer::RemoveFromScene()
{
    Renderer::RemoveFromScene();
    if (GetSceneHandle() == -1 && m_InScene)
    {
        DropRegistration();
        m_InScene = false;
    }
}

void BillboardRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    // Asks the manager directly instead of waiting for the next camera callback; the map entry is
    // left as it is.
    m_BatchMaterial = m_InScene && m_AssetIndex != -1 ? GetBillboardBatchManager().GetMaterial(m_AssetIndex) : nullptr;
}

void BillboardRenderer::MainThreadCleanup()
{
    m_ObjectUserNode.RemoveFromList();
    Renderer::MainThreadCleanup();
    DropRegistration();
    // DropRegistration returns early at index -1, so the node is unlinked here for that case too.
    m_RenderersNode.RemoveFromList();
}

MaterialReference BillboardRenderer::GetMaterial(int) const
{
    return MaterialReference(m_BatchMaterial != nullptr ? m_BatchMaterial->GetInstanceID() : 0);
}

void BillboardRenderer::UpdateBatchMaterial(Camera&)
{
    // Purging first guarantees that every entry left has a non-null, non-empty list, which the
    // loop below dereferences without a test.
    PurgeBillboardAssetRenderersMap();
    if (s_billboardAssetRenderers == nullptr)
        return;
    BillboardBatchManager& manager = GetBillboardBatchManager();
    for (auto& entry : *s_billboardAssetRenderers)
    {
        Vezod::Material* material = manager.GetMaterial(entry.first);
        if (entry.second.handedOver && material == entry.second.material)
            continue;
        entry.second.material = material;
        entry.second.handedOver = true;
        for (RenderersNode* node = entry.second.renderers->front(); node != entry.second.renderers->end(); node = node->GetNext())
            node->GetData()->m_BatchMaterial = material;
    }
}

// Removing an entry also forgets its handed-over material, so the next Register for that index
// starts from null. The iterator must be taken from erase, as the erased one is no longer valid.
void BillboardRenderer::PurgeBillboardAssetRenderersMap()
{
    if (s_billboardAssetRenderers == nullptr)
        return;
    for (auto it = s_billboardAssetRenderers->begin(); it != s_billboardAssetRenderers->end();)
    {
        if (it->second.renderers == nullptr || it->second.renderers->empty())
        {
            delete it->second.renderers;
            it = s_billboardAssetRenderers->erase(it);
        }
        else
            ++it;
    }
}

void BillboardRenderer::UpdateLocalAABB()
{
    if (m_CachedBillboard != nullptr)
    {
        const float w = m_CachedBillboard->GetWidth(), h = m_CachedBillboard->GetHeight(), b = m_CachedBillboard->GetBottom();
        // Half the width serves for z as well, so the box holds the card at any yaw. Width 4,
        // height 6 and bottom -1 give centre (0, 2, 0) and extents (2, 3, 2), that is y from -1 to
        // 5.
        m_TransformInfo.localAABB = AABB(Vector3f(0, b + 0.5f * h, 0), Vector3f(0.5f * w, 0.5f * h, 0.5f * w));
    }
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void BillboardRenderer::UpdateTransformInfo()
{
    // Read before the base call, which may clear the flag.
    const bool transformDirty = m_TransformDirty;
    Renderer::UpdateTransformInfo();
    if (!transformDirty)
        return;
    Transform& transform = GetTransform();
    const Vector3f scale = transform.GetWorldScaleLossy();
    const Vector3f position = transform.GetPosition();
    m_WidthScale = scale.x;
    m_HeightScale = scale.y;
    const float yaw = QuaternionToEuler(transform.GetRotation()).y;
    // Wraps the yaw into one turn from 0 to two pi: -1.5708 divided by two pi is -0.25, its floor
    // is -1, and the result is 4.7124.
    m_Rotation = yaw - kRendererTwoPi * std::floor(yaw / kRendererTwoPi);
    // The billboard never tilts or rolls: only position and scale remain;
    // the yaw travels as the instance rotation.
    Matrix4x4f world;
    // The x scale is used for z too, so the width does not change with the yaw; the object's own z
    // scale has no effect.
    world.SetScale(Vector3f(scale.x, scale.y, scale.x));
    world.SetPosition(position);
    m_TransformInfo.worldMatrix = world;
    TransformAABB(m_TransformInfo.localAABB, world, m_TransformInfo.worldAABB);
}

void BillboardRenderer::Render(int, const ChannelAssigns& channels)
{
    // Also covers the unregistered state, because DropRegistration clears the index and the
    // material together.
    if (m_BatchMaterial == nullptr)
        return;
    BillboardBatchManager& manager = GetBillboardBatchManager();
    manager.ApplyBillboardCustomProperties(m_CustomProperties);
    manager.DrawSingleBillboard(channels, m_AssetIndex, 1, 1, m_Rotation, 0, GetInstanceID());
}

// Same draw as Render, but without applying the custom properties; those are left to the caller.
void BillboardRenderer::RenderInstance(const ChannelAssigns& channels) const
{
    if (m_BatchMaterial == nullptr)
        return;
    GetBillboardBatchManager().DrawSingleBillboard(channels, m_AssetIndex, 1, 1, m_Rotation, 0, GetInstanceID());
}

void BillboardRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    if (data.count == 0)
        return;
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // The first instance's properties stand for the whole run, so its instances must share them.
    manager.ApplyBillboardCustomProperties(RendererOf(data.instances[0]).m_CustomProperties);
    uint32_t start = 0, vertices = 0, indices = 0;
    for (uint32_t i = 0; i < data.count; ++i)
    {
        const int assetIndex = RendererOf(data.instances[i]).m_AssetIndex;
        uint32_t v = 0, n = 0;
        // An instance without a registration counts as zero vertices and indices and so never
        // forces a cut.
        if (assetIndex >= 0)
        {
            const BillboardDescriptor& d = manager.GetBillboardDescriptor(assetIndex);
            v = d.vertexCount;
            n = d.indexCount;
        }
        // Without dynamic batching every instance ends its own group and is drawn singly.
        bool ends = !data.allowDynamicBatching;
        if (!ends)
        {
            // Cut before this instance would pass what 16-bit indices reach.
            if (i > start && vertices + v > kMaxBatchVertices)
            {
                // With 30000 vertices each, two instances make 60000 and a third would make 90000,
                // so the first two go out and the third opens a new group. The test i > start
                // keeps one oversized instance from submitting an empty group.
                SubmitBatch(channels, data.instances + start, i - start);
                start = i;
                vertices = indices = 0;
            }
            vertices += v;
            indices += n;
            // Indices are tested after adding, so a group may end slightly past the limit: at 12
            // indices each, 2666 instances give 31992 and the 2667th closes the group at 32004, if
            // vertices have not closed it sooner.
            ends = vertices >= kMaxBatchVertices || indices >= kMaxBatchIndices;
        }
        if (ends)
        {
            SubmitBatch(channels, data.instances + start, i + 1 - start);
            start = i + 1;
            vertices = indices = 0;
        }
    }
    if (start < data.count)
        SubmitBatch(channels, data.instances + start, data.count - start);
}

void BillboardRenderer::SubmitBatch(const ChannelAssigns& channels, const BatchInstanceData* instances, uint32_t count)
{
    BillboardBatchManager& manager = GetBillboardBatchManager();
    if (count == 1)
    {
        const BillboardRenderer& renderer = RendererOf(instances[0]);
        SetupObjectMatrix(instances[0].world, static_cast<TransformType>(instances[0].transformType));
        // Both scales are 1 because the matrix set above already holds scale and position; the yaw
        // is passed on its own as the matrix leaves it out.
        manager.DrawSingleBillboard(channels, renderer.m_AssetIndex, 1, 1, renderer.m_Rotation, 0, renderer.GetInstanceID());
        return;
    }
    // One material serves the batch, taken from the first instance. If the batch cannot begin, the
    // group is not drawn.
    if (!manager.BeginBatch(RendererOf(instances[0]).m_BatchMaterial, channels))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BillboardRenderer& renderer = RendererOf(instances[i]);
        const Matrix4x4f& m = instances[i].world;
        // Batched instances share one draw and have no matrix of their own, so each passes its
        // translation (elements 12 to 14), scales and yaw explicitly.
        manager.AddBatchInstance(renderer.m_AssetIndex, Vector3f(m[12], m[13], m[14]), renderer.m_WidthScale, renderer.m_HeightScale, renderer.m_Rotation,
                                 0);
    }
    manager.EndBatchAndSubmit();
}
