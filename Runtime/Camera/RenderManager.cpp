/*
 * Keeps cameras in two depth-sorted lists and drives each through culling and drawing, while a
 * marker for the current camera lets device helpers ask about the one being rendered. One manager
 * object exists at a time; creating it publishes its callback list, surface listener and camera
 * query, and destroying it withdraws them first. While a render pass walks a list,
 * m_InsideRendering diverts additions and removals to two queues, so the list's nodes stay put
 * under the iterator. Each pass clears that flag before it drains the queues, an order the
 * draining depends on.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CameraErrors.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
RenderManager* s_RenderManager = nullptr;

// Matches by instance ID, without resolving the entries, so an entry whose camera is gone does no
// harm. Every match goes, and a camera that is not listed leaves the list as it was.
void Erase(RenderManager::CameraContainer& list, Camera* camera)
{
    list.remove_if([camera](const PPtr<Camera>& entry) { return entry.GetInstanceID() == camera->GetInstanceID(); });
}

// Dereferences the global pointer without a test, so the shared pass context must exist before a
// camera renders through it.
Rizuzev::ShaderPassContext& SharedContext()
{
    return *Rizuzev::g_SharedPassContext;
}

// What the drawing helpers and the temporary-texture pool read of the camera
// being rendered.
// The render manager's current camera for the device helpers.
class RenderManagerCurrentCamera : public ICurrentCameraQuery
{
public:
    bool QueryCurrentCamera(CurrentCameraInfo& info) override;
};
RenderManagerCurrentCamera s_CurrentCameraQuery;

bool RenderManagerCurrentCamera::QueryCurrentCamera(CurrentCameraInfo& info)
{
    Camera* camera = s_RenderManager != nullptr ? s_RenderManager->GetCurrentCamera() : nullptr;
    // With no manager or no current camera, info is left untouched and false tells the caller not
    // to read it.
    if (camera == nullptr)
        return false;
    info.worldToCamera = camera->GetWorldToCameraMatrix();
    info.screenViewport = camera->GetScreenViewportRectInt();
    info.pixelRect = camera->GetCameraRect();
    info.renderRect = camera->GetRenderRectangle();
    info.usingHDR = camera->GetUsingHDR();
    info.orthographic = camera->GetOrthographic();
    info.farClip = camera->GetFar();
    if (info.wantFarPlaneWorldWidth)
        info.farPlaneWorldWidth = camera->CalculateFarPlaneWorldSpaceLength();
    info.velocity = camera->GetVelocity();
    return true;
}

class CameraTargetSurfaceListener : public IRenderSurfaceListener
{
public:
    void RenderSurfaceDestroyed(const RenderSurfaceBase* surface) override
    {
        if (s_RenderManager != nullptr)
            s_RenderManager->OnRenderSurfaceDestroyed(surface);
    }
};
CameraTargetSurfaceListener s_SurfaceListener;

void CreateRenderManager(void*)
{
    RenderManager::InitializeClass();
}

void DestroyRenderManager(void*)
{
    RenderManager::CleanupClass();
}

RegisterRuntimeInitializeAndCleanup s_RenderManagerRegistration(CreateRenderManager, DestroyRenderManager);
}  // namespace

RenderManager& GetRenderManager()
{
    // Creates the manager on first use, so this never returns null; GetRenderManagerPtr creates
    // nothing and may.
    if (s_RenderManager == nullptr)
        RenderManager::InitializeClass();
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

VEZOD_INTERFACE_SLOT(IRenderManagerLifeListener, s_LifeListener, GetRenderManagerLifeListener, SetRenderManagerLifeListener);
VEZOD_INTERFACE_SLOT(IReflectionProbesUpdater, s_ReflectionProbesUpdater, GetReflectionProbesUpdater, SetReflectionProbesUpdater);

void RenderManager::InitializeClass()
{
    if (s_RenderManager != nullptr)
        return;
    // The pointer is set before the life listener is told, so a listener that calls
    // GetRenderManager gets this object instead of starting a second creation.
    s_RenderManager = new RenderManager();
    MonoBehaviour::SetRenderObjectList(&s_RenderManager->m_OnRenderObjects);
    SetRenderSurfaceListener(&s_SurfaceListener);
    SetCurrentCameraQuery(&s_CurrentCameraQuery);
    if (IRenderManagerLifeListener* listener = GetRenderManagerLifeListener())
        listener->RenderManagerCreated();
}

void RenderManager::CleanupClass()
{
    if (s_RenderManager == nullptr)
        return;
    // Told first, while the manager and its slots still work, so the listener can still unregister
    // what it added.
    if (IRenderManagerLifeListener* listener = GetRenderManagerLifeListener())
        listener->RenderManagerDestroying();
    // The slot is cleared only if it still holds this listener; one installed by someone else
    // stays. The camera query below follows the same rule.
    if (GetRenderSurfaceListener() == &s_SurfaceListener)
        SetRenderSurfaceListener(nullptr);
    if (GetCurrentCameraQuery() == &s_CurrentCameraQuery)
        SetCurrentCameraQuery(nullptr);
    // The scripting side holds a pointer to a member of the manager, so it must be cleared before
    // the delete.
    MonoBehaviour::SetRenderObjectList(nullptr);
    delete s_RenderManager;
    s_RenderManager = nullptr;
}

// Adding a camera that is already listed moves it to the place its present depth and target
// texture call for, because every old entry is erased first.
void RenderManager::AddCamera(Camera* camera)
{
    if (m_InsideRendering)
    {
        // The latest request wins: an add cancels a queued removal, and a removal cancels a queued
        // add. A camera queued twice is still listed once, since applying the second add erases
        // the first.
        Erase(m_CamerasToRemove, camera);
        m_CamerasToAdd.push_back(PPtr<Camera>(camera));
        return;
    }
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    Erase(m_Cameras, camera);
    Erase(m_OffScreenCameras, camera);
    // The list is chosen when the add is applied, so a target texture changed after the request
    // was queued still counts.
    CameraContainer& target = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    // Before the first deeper camera: equal depths keep registration order.
    for (CameraContainer::iterator it = target.begin(); it != target.end(); ++it)
    {
        Camera* other = *it;
        // With depths 0, 1, 1, 2 listed, a new camera of depth 1 goes in just before the 2.
        // Entries that resolve to null are passed over.
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
        {
            target.insert(it, PPtr<Camera>(camera));
            return;
        }
    }
    target.push_back(PPtr<Camera>(camera));
}

void RenderManager::RemoveCamera(Camera* camera)
{
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    // A pass may be standing on this very node, and erasing it would invalidate the loop's
    // iterator. The camera therefore stays listed until the pass ends, and the loops' enabled
    // tests decide whether it still draws.
    if (m_InsideRendering)
        m_CamerasToRemove.push_back(PPtr<Camera>(camera));
    else
    {
        Erase(m_Cameras, camera);
        Erase(m_OffScreenCameras, camera);
    }
    if (m_CurrentCamera.GetInstanceID() == camera->GetInstanceID())
        m_CurrentCamera = m_Cameras.empty() ? PPtr<Camera>() : m_Cameras.front();
}

// Call only with m_InsideRendering false; otherwise both calls below would just queue their
// cameras again.
void RenderManager::AddRemoveCamerasDelayed()
{
    CameraContainer removals;
    // Swapped into a local list because RemoveCamera and AddCamera edit the queues themselves,
    // which would disturb a loop running over the member.
    removals.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& entry : removals)
        if (Camera* camera = entry)
            RemoveCamera(camera);
    CameraContainer additions;
    additions.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& entry : additions)
        if (Camera* camera = entry)
            AddCamera(camera);
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRendering = true;
    for (const PPtr<Camera>& entry : m_OffScreenCameras)
    {
        // Scripts called while the camera culls and draws (its own callbacks,
        // the renderers' became-visible and will-render messages) may destroy
        // what the cull results name: that waits for the camera's end.
        DeferImmediateDestruction deferred;
        Camera* camera = entry;
        m_CurrentCamera = PPtr<Camera>(camera);
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        // Declared after the deferral object and so destroyed before it: the results are gone by
        // the time postponed destruction may proceed.
        CullResults results;
        camera->Cull(results);
        // Asked again because a script called during culling may have disabled the camera.
        if (camera->GetEnabled())
            camera->Render(results, SharedContext(), kRenderFlagSetRenderTarget);
        // Removals deferred while this camera culled are applied now: without an
        // on-screen camera no later step would, and nodes would keep pointing
        // at destroyed renderers.
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            if (!scene->IsPreventAddRemoveRenderer())
                scene->EndCameraRender();
    }
    // Runs with the flag still set, so camera changes made during the probe update are queued as
    // well.
    if (IReflectionProbesUpdater* probes = GetReflectionProbesUpdater())
        probes->UpdateReflectionProbes();
    m_InsideRendering = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras(int)
{
    m_InsideRendering = true;
    for (const PPtr<Camera>& entry : m_Cameras)
    {
        DeferImmediateDestruction deferred;
        Camera* camera = entry;
        // This skip comes before BeginCameraRender, so begin and end stay paired. A null entry or
        // a disabled camera passes on purpose of the test's form: the scene still gets its pair of
        // calls, though nothing is drawn.
        if (camera != nullptr && !CanRenderCamera(camera))
            continue;
        Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
        if (scene != nullptr)
            scene->BeginCameraRender();
        m_CurrentCamera = PPtr<Camera>(camera);
        if (camera != nullptr && camera->GetEnabled())
        {
            // The stereo path gets no cull results from here; RenderStereo takes only the flags.
            if (camera->GetStereoEnabled())
                camera->RenderStereo(kRenderFlagSetRenderTarget);
            else
            {
                CullResults results;
                camera->Cull(results);
                if (camera->GetEnabled())
                    camera->Render(results, SharedContext(), kRenderFlagSetRenderTarget);
            }
        }
        if (scene != nullptr)
            scene->EndCameraRender();
    }
    m_InsideRendering = false;
    AddRemoveCamerasDelayed();
}

// Updates bounds and clears intermediate renderers for both lists without culling or drawing a
// camera.
void RenderManager::BatchModeUpdate()
{
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->RecalculateDirtyBounds();
    for (const CameraContainer* list : {&m_OffScreenCameras, &m_Cameras})
        for (const PPtr<Camera>& entry : *list)
            if (Camera* camera = entry)
                camera->ClearIntermediateRenderers(0);
}

// Display 0 always passes. Any other display needs a desktop shell that reports it active, so
// without a shell such cameras are skipped.
bool RenderManager::CanRenderCamera(const Camera* camera) const
{
    if (camera->GetTargetDisplay() == 0)
        return true;
    IDesktopShell* shell = GetIDesktopShell();
    return shell != nullptr && shell->IsDisplayActive(camera->GetTargetDisplay());
}

bool RenderManager::IsDisplayReferencedByCameras(int display) const
{
    for (const PPtr<Camera>& entry : m_Cameras)
        if (Camera* camera = entry)
            if (camera->GetEnabled() && camera->GetTargetDisplay() == display)
                return true;
    return false;
}

void RenderManager::OnWindowSizeHasChanged()
{
    for (const PPtr<Camera>& entry : m_Cameras)
        if (Camera* camera = entry)
            camera->WindowSizeHasChanged();
}

// The surface serves only as an address to compare and is never dereferenced here.
void RenderManager::OnRenderSurfaceDestroyed(const void* surface)
{
    // Copied first: dropping the target moves the camera between the lists.
    std::vector<PPtr<Camera> > cameras(m_OffScreenCameras.begin(), m_OffScreenCameras.end());
    // The copy holds PPtr entries rather than raw pointers, so each is resolved at its turn and a
    // camera that no longer exists is skipped.
    for (const PPtr<Camera>& entry : cameras)
    {
        Camera* camera = entry;
        if (camera == nullptr)
            continue;
        if (camera->GetTargetColorBuffer(0).object == surface || camera->GetTargetDepthBuffer().object == surface)
        {
            CameraErrorObject("Releasing render texture that is set as Camera.targetTexture!", camera);
            camera->SetTargetTexture(nullptr);
        }
    }
}

void RenderManager::UpdateAllRenderers()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    Renderer::UpdateAllRenderersInternal(true);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjects.empty())
        return;
    // A behaviour a callback removes from the list before its turn is not
    // called; the order survives.
    OnRenderObjectList pending;
    // Takes the nodes over, leaving the member list empty, so behaviours linked in during the
    // callbacks wait for the next call instead of extending this loop.
    pending.append(m_OnRenderObjects);
    while (!pending.empty())
    {
        // The node is back in the member list before its callback runs, so a behaviour may unlink
        // itself there. With A, B, C pending, A is moved back and called while B and C still wait.
        ListNode<MonoBehaviour>* node = pending.move_front_to_back(m_OnRenderObjects);
        node->GetData()->InvokeOnRenderObject();
    }
}

// Lower orders come first, and equal orders keep the sequence they were added in. The pointer is
// borrowed: whoever adds a renderable must remove it before destroying it.
void RenderManager::AddCameraRenderable(Renderable* renderable, int order)
{
    m_Renderables.insert(std::make_pair(order, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    // The map is keyed by order, not by pointer, so the whole of it is searched and every
    // registration of the renderable goes. Continuing from what erase returns keeps the iterator
    // valid.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}
