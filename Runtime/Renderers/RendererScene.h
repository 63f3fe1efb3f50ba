// The registry of everything culling looks at: one scene node, one world box
// and one visibility byte per renderer component that belongs in the scene,
// in parallel flat arrays indexed by the renderer's scene handle, plus the
// scene's own one-frame renderers.
//
// When occlusion data is loaded the first handles (the static part) stand for
// its objects one to one, with placeholders for objects whose renderer is not
// loaded; the rest are dynamic and are removed by moving the last node into the
// freed slot (the moved renderer is told its new handle).
//
// While cameras cull (the prevent counter is raised) additions are refused and
// removals deferred to EndCameraRender: culling jobs read the arrays then, and
// scripts run from culling callbacks must not move nodes under them.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/SceneNode.h"

class CullResults;
class Renderer;
namespace Umbra { class Tome; }
namespace Vezod { class RendererScene; }

// The occlusion data the scene lays its static part out for: how many objects
// it has and which scene-settings renderer entry each object stands for.
class ISceneOcclusionData
{
public:
    virtual ~ISceneOcclusionData() {}
    virtual int GetObjectCount() const = 0;
    // The renderer-list entry of object j (compared unsigned against the count).
    virtual uint32_t GetObjectUserID(int object) const = 0;
    virtual int GetRendererCount() const = 0;
    // The renderer object of entry u (below GetRendererCount), or null when it is
    // not loaded.
    virtual Object* GetRenderer(uint32_t entry) const = 0;
    // The occlusion module's tome the layout stands for; null for none.
    virtual Umbra::Tome* GetTome() const { return nullptr; }
};

namespace Vezod
{
class RendererScene
{
public:
    // Visibility byte bits.
    enum : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisiblePreviousFrame = 2,
        kBecameVisibleSent = 4
    };

    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new handle, or -1 while additions are refused.
    int AddRenderer(Renderer* renderer);
    // The removed node's renderer; null with "Invalid SceneHandle" for a bad handle.
    BaseRenderer* RemoveRenderer(int handle);
    void RecalculateDirtyBounds();
    // Queues a handle for the next bounds refresh (the renderer's bounds changed).
    void SetDirtyBounds(int handle);
    void SetBoundingBox(int handle, const AABB& box) { m_BoundingBoxes[handle] = box; }
    // A renderer going away while its removal is deferred: its pending node
    // stops pointing at it, so nothing calls into it before the removal applies.
    void ForgetDeferredRenderer(const BaseRenderer* renderer);

    int GetStaticObjectCount() const { return m_StaticCount; }
    int GetDynamicObjectCount() const { return static_cast<int>(m_Nodes.size()) - m_StaticCount; }
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    int GetIntermediateObjectCount() const { return m_IntermediateRenderers.GetCount(); }
    SceneNode* GetStaticSceneNodes() { return m_Nodes.begin(); }
    const AABB* GetStaticBoundingBoxes() const { return m_BoundingBoxes.begin(); }
    SceneNode* GetDynamicSceneNodes() { return m_Nodes.begin() + m_StaticCount; }
    const AABB* GetDynamicBoundingBoxes() const { return m_BoundingBoxes.begin() + m_StaticCount; }
    SceneNode& GetNode(int handle) { return m_Nodes[handle]; }
    const AABB& GetBoundingBox(int handle) const { return m_BoundingBoxes[handle]; }
    uint8_t GetVisibility(int handle) const { return m_Visibility[handle]; }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }
    size_t GetDirtyHandleCount() const { return m_DirtyHandles.size(); }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    void SetPreventAddRemoveRenderer(bool prevent) { m_PreventCounter += prevent ? 1 : -1; }
    bool IsPreventAddRemoveRenderer() const { return m_PreventCounter != 0; }

    void BeginCameraRender();
    // Applies the removals deferred while cameras culled, highest handle first.
    void EndCameraRender();
    // Start of frame: became-invisible for nodes seen last frame and not this
    // one, then this frame's sightings become last frame's.
    void NotifyInvisible();
    // A camera's visible lists: lists[0] indexes static nodes, lists[1]
    // dynamic nodes (from the static count on).
    void SceneAfterCullingOutputReady(const IndexList* lists);

    // The static part from the occlusion data (null: none).
    void SetOcclusionData(ISceneOcclusionData* data) { m_OcclusionData = data; }
    ISceneOcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // The tome of the current layout (null when there is none) and its gate states.
    Umbra::Tome* GetUmbraTome() const { return m_UmbraTome; }
    const void* GetUmbraGateState() const { return m_GateState; }
    // Opens or closes one gate of the current tome.
    void SetOcclusionPortalEnabled(int portalIndex, bool enabled);
    void InitializeUmbra();
    void CleanupPVSAndRequestRebuild();
    void CleanupUmbra();
    bool IsRebuildRequested() const { return m_RebuildRequested; }

    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

    // Whether the scene's culling callback is registered.
    bool IsListeningToCulling() const { return m_CallbackRegistered; }

private:
    void DropOcclusionLayout();
    void RemovePlaceholders();
    void SwapNodes(int a, int b);

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<int> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int> m_DirtyHandles;
    ISceneOcclusionData* m_OcclusionData;
    // The occlusion data the static part is laid out for; null without one.
    ISceneOcclusionData* m_CurrentLayout;
    Umbra::Tome* m_UmbraTome;
    // Owned; made by the occlusion module for the current tome.
    void* m_GateState;
    int m_StaticCount;
    int m_PreventCounter;
    bool m_RebuildRequested;
    bool m_CallbackRegistered;
};

// The process's scene (made by the runtime's initialisers).
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();
}  // namespace Vezod
