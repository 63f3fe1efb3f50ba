// The process-wide camera registry: on-screen cameras and cameras that render
// into textures, each ordered by depth, rendered once per frame (off-screen
// first). List changes asked for while cameras render (scripts enable and
// disable cameras from culling and rendering callbacks) are queued and
// applied when the pass ends, removals first.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class CullResults;
class MonoBehaviour;
namespace Rizuzev { class ShaderPassContext; }

// Something every camera draws at a given point of its render (halos,
// projectors); the render loops call it with the camera's results.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable(const CullResults& results, Rizuzev::ShaderPassContext& context) = 0;
};

class RenderManager
{
public:
    typedef std::list<PPtr<Camera> > CameraContainer;
    typedef std::multimap<int, Renderable*> Renderables;
    // Behaviours implementing "OnRenderObject", called in this order; the
    // scripting host links and unlinks their nodes.
    typedef List<ListNode<MonoBehaviour> > OnRenderObjectList;

    RenderManager() = default;
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    static void InitializeClass();
    static void CleanupClass();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void AddRemoveCamerasDelayed();
    void RenderOffscreenCameras();
    void RenderCameras(int unused = 0);
    void BatchModeUpdate();
    bool CanRenderCamera(const Camera* camera) const;
    bool IsDisplayReferencedByCameras(int display) const;
    void OnWindowSizeHasChanged();
    // Every off-screen camera whose target surface it was drops its target.
    void OnRenderSurfaceDestroyed(const void* surface);
    void UpdateAllRenderers();
    void InvokeOnRenderObjectCallbacks();

    void AddCameraRenderable(Renderable* renderable, int order);
    void RemoveCameraRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    OnRenderObjectList& GetOnRenderObjectList() { return m_OnRenderObjects; }

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideRendering() const { return m_InsideRendering; }

private:
    PPtr<Camera> m_CurrentCamera;
    CameraContainer m_Cameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRendering = false;
    Renderables m_Renderables;
    OnRenderObjectList m_OnRenderObjects;
};

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// What lives exactly as long as the render manager (the halo manager, a camera
// renderable of every camera): told right after the manager is made and just
// before it goes. Its owner sets the slot when it starts (making its part at
// once if the manager already exists) and clears it at shutdown. Null: nothing
// lives beside the manager.
class IRenderManagerLifeListener
{
public:
    virtual ~IRenderManagerLifeListener() {}
    virtual void RenderManagerCreated() = 0;
    virtual void RenderManagerDestroying() = 0;
};
IRenderManagerLifeListener* GetRenderManagerLifeListener();
void SetRenderManagerLifeListener(IRenderManagerLifeListener* listener);

// The per-frame reflection probe work, after the off-screen cameras. Set by the
// reflection probes when they start, cleared at shutdown; null: no probes.
class IReflectionProbesUpdater
{
public:
    virtual ~IReflectionProbesUpdater() {}
    virtual void UpdateReflectionProbes() = 0;
};
IReflectionProbesUpdater* GetReflectionProbesUpdater();
void SetReflectionProbesUpdater(IReflectionProbesUpdater* updater);
