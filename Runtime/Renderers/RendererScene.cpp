#include "Runtime/Renderers/RendererScene.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/Renderer.h"

namespace Vezod
{
namespace
{
RuntimeStatic<RendererScene> s_RendererScene(kMemRenderer, "RendererScene");

void OnSceneCullingOutputReady(const IndexList& lists, CullResults&)
{
    if (RendererScene* scene = s_RendererScene.Get())
        scene->SceneAfterCullingOutputReady(&lists);
}
}

RendererScene& GetRendererScene()
{
    return *s_RendererScene.GetOrCreate();
}

RendererScene* GetRendererScenePtr()
{
    return s_RendererScene.Get();
}

RendererScene::RendererScene()
    : m_PendingRemovals(kMemDynamicArray)
    , m_Nodes(kMemDynamicArray)
    , m_BoundingBoxes(kMemDynamicArray)
    , m_Visibility(kMemDynamicArray)
    , m_DirtyHandles(kMemDynamicArray)
    , m_OcclusionData(nullptr)
    , m_CurrentLayout(nullptr)
    , m_UmbraTome(nullptr)
    , m_GateState(nullptr)
    , m_StaticCount(0)
    , m_PreventCounter(0)
    , m_RebuildRequested(false)
{
    // A full list logs the failure; visibility notices then never arrive.
    m_CallbackRegistered = GlobalCallbacks::Get().sceneCullingOutputReady.Register(OnSceneCullingOutputReady);
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    DropOcclusionLayout();
    RemovePlaceholders();
    // A scene whose registration failed must not take another's entry out.
    if (m_CallbackRegistered)
        GlobalCallbacks::Get().sceneCullingOutputReady.Unregister(OnSceneCullingOutputReady);
}

int RendererScene::AddRenderer(Renderer* renderer)
{
    if (m_PreventCounter != 0)
        return -1;
    SceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<uint32_t>(renderer->GetLayer());
    AABB world;
    renderer->GetWorldAABB(world);
    const int handle = GetNodeCount();
    m_Nodes.push_back(node);
    m_BoundingBoxes.push_back(world);
    m_Visibility.push_back(0);
    return handle;
}

void RendererScene::SetDirtyBounds(int handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    SceneNode& node = m_Nodes[handle];
    if (node.dirtyBounds)
        return;
    node.dirtyBounds = true;
    m_DirtyHandles.push_back(handle);
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* removed = m_Nodes[handle].renderer;
    if (m_PreventCounter != 0)
    {
        m_PendingRemovals.push_back(handle);
        m_Nodes[handle].disabled = true;
        return removed;
    }
    if (handle < m_StaticCount)
    {
        SceneNode& node = m_Nodes[handle];
        node.renderer = nullptr;
        node.dirtyBounds = false;
        m_Visibility[handle] = 0;
        return removed;
    }
    const int last = GetNodeCount() - 1;
    if (handle != last)
    {
        // The last node moves into the freed slot, placeholder or not, so the
        // slot never keeps the removed renderer.
        m_Nodes[handle] = m_Nodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        // The byte moves as it is: it describes the moved renderer, and
        // resetting it would let another camera of this frame send a second
        // became-visible to a renderer already notified.
        m_Visibility[handle] = m_Visibility[last];
        SceneNode& moved = m_Nodes[handle];
        if (moved.dirtyBounds)
            m_DirtyHandles.push_back(handle);
        if (moved.renderer != nullptr && moved.renderer->GetRendererType() != kRendererIntermediate)
            static_cast<Renderer*>(moved.renderer)->NotifySceneHandleChange(handle);
    }
    m_Nodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_Visibility.pop_back();
    return removed;
}

void RendererScene::ForgetDeferredRenderer(const BaseRenderer* renderer)
{
    for (int handle : m_PendingRemovals)
        if (handle < GetNodeCount() && m_Nodes[handle].renderer == renderer)
        {
            m_Nodes[handle].renderer = nullptr;
            m_Nodes[handle].dirtyBounds = false;
            m_Visibility[handle] = 0;
        }
}

void RendererScene::RecalculateDirtyBounds()
{
    for (int handle : m_DirtyHandles)
    {
        if (handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[handle];
        if (!node.dirtyBounds)
            continue;
        node.dirtyBounds = false;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_BoundingBoxes[handle]);
    }
    m_DirtyHandles.clear();
}

void RendererScene::BeginCameraRender()
{
    if (!m_RebuildRequested)
        return;
    m_RebuildRequested = false;
    InitializeUmbra();
}

void RendererScene::EndCameraRender()
{
    if (m_PendingRemovals.empty())
        return;
    // Highest handle first, so a swap never moves a node that is still pending.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    dynamic_array<int> pending(kMemDynamicArray);
    pending.swap(m_PendingRemovals);
    int previous = -1;
    for (size_t i = pending.size(); i-- > 0;)
    {
        // One handle removed twice would remove the node that took its place.
        if (pending[i] == previous)
            continue;
        previous = pending[i];
        RemoveRenderer(pending[i]);
    }
}

void RendererScene::SceneAfterCullingOutputReady(const IndexList* lists)
{
    const int nodeCount = GetNodeCount();
    for (int i = 0; i < lists[0].size; ++i)
        if (lists[0].indices[i] < static_cast<uint32_t>(m_StaticCount))
            m_Visibility[lists[0].indices[i]] |= kVisibleThisFrame;
    for (int i = 0; i < lists[1].size; ++i)
    {
        const uint64_t handle = static_cast<uint64_t>(m_StaticCount) + lists[1].indices[i];
        if (handle < static_cast<uint64_t>(nodeCount))
            m_Visibility[handle] |= kVisibleThisFrame;
    }
    // A became-visible handler's destroy waits for the end of the camera's
    // render (or of this pass, outside one).
    DeferImmediateDestruction deferred;
    SetPreventAddRemoveRenderer(true);
    for (int handle = 0; handle < GetNodeCount(); ++handle)
    {
        if (m_Visibility[handle] != kVisibleThisFrame)
            continue;
        if (BaseRenderer* renderer = m_Nodes[handle].renderer)
            renderer->RendererBecameVisible();
        m_Visibility[handle] |= kBecameVisibleSent;
    }
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::NotifyInvisible()
{
    // A became-invisible handler's destroy waits for the end of the walk:
    // removing its node would move another into the slot the walk is at.
    DeferImmediateDestruction deferred;
    for (int handle = 0; handle < GetNodeCount(); ++handle)
        if (m_Visibility[handle] == kVisiblePreviousFrame)
            if (BaseRenderer* renderer = m_Nodes[handle].renderer)
                renderer->RendererBecameInvisible();
    // The notices may have removed nodes; the bytes left are aged.
    for (int handle = 0; handle < GetNodeCount(); ++handle)
        m_Visibility[handle] = (m_Visibility[handle] & kVisibleThisFrame) != 0 ? kVisiblePreviousFrame : 0;
}

void RendererScene::DropOcclusionLayout()
{
    m_CurrentLayout = nullptr;
    m_StaticCount = 0;
    m_UmbraTome = nullptr;
    if (m_GateState != nullptr)
        VEZOD_FREE(kMemCulling, m_GateState);
    m_GateState = nullptr;
}

void RendererScene::SetOcclusionPortalEnabled(int portalIndex, bool enabled)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->SetOcclusionPortalEnabled(m_UmbraTome, m_GateState, portalIndex, enabled);
}

void RendererScene::RemovePlaceholders()
{
    for (int handle = GetNodeCount() - 1; handle >= 0; --handle)
        if (m_Nodes[handle].renderer == nullptr)
            RemoveRenderer(handle);
}

void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_BoundingBoxes[a], m_BoundingBoxes[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    for (int handle : {a, b})
        if (BaseRenderer* renderer = m_Nodes[handle].renderer)
            if (renderer->GetRendererType() != kRendererIntermediate)
                static_cast<Renderer*>(renderer)->NotifySceneHandleChange(handle);
}

void RendererScene::InitializeUmbra()
{
    RecalculateDirtyBounds();
    DropOcclusionLayout();
    // A layout change with removals still pending would renumber them.
    if (m_PreventCounter != 0)
        return;
    RemovePlaceholders();
    ISceneOcclusionData* data = m_OcclusionData;
    if (data == nullptr || data->GetObjectCount() <= 0)
        return;
    const int objectCount = data->GetObjectCount();
    // Indexes from an earlier layout would claim objects they no longer stand for.
    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    // Each object is claimed by at most one node; an object no loaded renderer
    // claims (its renderer is missing, or its entry is out of range, or another
    // node claimed it first) gets a placeholder, so the static part is always
    // exactly objectCount long and the permutation below always ends.
    dynamic_array<uint8_t> claimed(static_cast<size_t>(objectCount), 0, kMemTempAlloc);
    const uint32_t rendererCount = static_cast<uint32_t>(std::max(0, data->GetRendererCount()));
    for (int object = 0; object < objectCount; ++object)
    {
        const uint32_t entry = data->GetObjectUserID(object);
        if (entry >= rendererCount)
            continue;
        Object* target = data->GetRenderer(entry);
        if (target == nullptr || !target->IsDerivedFrom(kRendererClassID))
            continue;
        Renderer* renderer = static_cast<Renderer*>(target);
        const int handle = renderer->GetSceneHandle();
        if (handle < 0 || handle >= GetNodeCount() || m_Nodes[handle].occlusionIndex != -1)
            continue;
        m_Nodes[handle].occlusionIndex = object;
        claimed[object] = 1;
    }
    for (int object = 0; object < objectCount; ++object)
    {
        if (claimed[object])
            continue;
        SceneNode placeholder;
        placeholder.occlusionIndex = object;
        m_Nodes.push_back(placeholder);
        m_BoundingBoxes.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        m_Visibility.push_back(0);
    }
    for (int handle = 0; handle < GetNodeCount(); ++handle)
        for (int target = m_Nodes[handle].occlusionIndex; target != -1 && target != handle; target = m_Nodes[handle].occlusionIndex)
            SwapNodes(handle, target);
    m_CurrentLayout = data;
    m_StaticCount = objectCount;
    m_UmbraTome = data->GetTome();
    if (IUmbra* umbra = GetIUmbra())
        if (m_UmbraTome != nullptr)
            m_GateState = umbra->SetupPortals();
}

void RendererScene::CleanupPVSAndRequestRebuild()
{
    CleanupUmbra();
    m_RebuildRequested = true;
}

void RendererScene::CleanupUmbra()
{
    DropOcclusionLayout();
    if (m_PreventCounter == 0)
        RemovePlaceholders();
}
}  // namespace Vezod
