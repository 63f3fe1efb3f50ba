/*
 * Keeps the list of canvases and drives them through the frame: rectangles, batch updates,
 * geometry for cameras, then overlays. The player loop and the before-camera callback enter
 * through small hooks that do nothing once the manager is gone. Renderers with pending changes are
 * collected per canvas and synced when Canvas::UpdateBatches asks for them. The free functions at
 * the end maintain a canvas's instruction list and the handles pointing into it; they wait for a
 * running batch build before touching either.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIGeometryJobs.h"

namespace UI
{
// Set by InitializeCanvasManager and null again after CleanupCanvasManager, so users test it
// before each use.
CanvasManager* gCanvasManager = nullptr;

bool CanvasManager::ByInstanceID::operator()(const CanvasRenderer* a, const CanvasRenderer* b) const
{
    // Ordering by instance ID instead of by address makes the sync order independent of where
    // renderers lie in memory.
    return a->GetInstanceID() < b->GetInstanceID();
}

// Camera canvases go from far to near, so a plane distance of 100 comes before 10; overlays go by
// rising order. World canvases and canvases of different modes compare as equal.
bool CompareFunc(Canvas* a, Canvas* b)
{
    const Canvas::RenderMode mode = a->GetRenderMode();
    if (mode != b->GetRenderMode())
        return false;
    if (mode == Canvas::ScreenCamera)
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (mode == Canvas::ScreenOverlay)
        return a->GetSortingOrder() < b->GetSortingOrder();
    return false;
}

void SetGUIZTestMode(float mode)
{
    // The name is looked up on the first call only and kept for later ones.
    static Rizuzev::FastPropertyName s_Name;
    if (s_Name.index == Rizuzev::FastPropertyName::kInvalid)
        s_Name.Init("vezod_GUIZTestMode");
    if (Rizuzev::g_SharedPassContext != nullptr)
        Rizuzev::g_SharedPassContext->GetProperties().SetFloat(s_Name, mode);
}

// ---- The list ----

void CanvasManager::AddCanvas(Canvas* canvas)
{
    // Canvases of the other modes are simply appended; only SortList puts them in order.
    if (canvas->GetRenderMode() != Canvas::ScreenOverlay)
    {
        m_Canvases.push_back(canvas);
        return;
    }
    const int16_t order = canvas->GetSortingOrder();
    // Inserting before the first greater order places a canvas behind those with the same order:
    // adding 5 to overlays 0, 5, 9 gives 0, 5, new 5, 9.
    std::vector<Canvas*>::iterator at = std::find_if(m_Canvases.begin(), m_Canvases.end(), [order](Canvas* other) { return other->GetSortingOrder() > order; });
    m_Canvases.insert(at, canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    std::vector<Canvas*>::iterator found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found);
    // The map is keyed by the raw pointer, so the entry has to go with the canvas or it would
    // outlive it.
    m_DirtyRenderers.erase(canvas);
}

void CanvasManager::SortList()
{
    // The comparison orders only canvases of one mode, so it is no ordering of
    // the whole list: each mode's canvases are sorted among the places they
    // hold, and the modes keep their places.
    for (int mode = Canvas::ScreenOverlay; mode <= Canvas::World; ++mode)
    {
        // With overlay 5, world, overlay 1 in the list, the overlay round collects places 0 and 2,
        // sorts its canvases to 1, 5 and writes them back there: overlay 1, world, overlay 5.
        std::vector<size_t> places;
        std::vector<Canvas*> canvases;
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            if (m_Canvases[i]->GetRenderMode() == mode)
            {
                places.push_back(i);
                canvases.push_back(m_Canvases[i]);
            }
        }
        std::stable_sort(canvases.begin(), canvases.end(), CompareFunc);
        for (size_t k = 0; k < places.size(); ++k)
            m_Canvases[places[k]] = canvases[k];
    }
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    std::vector<Canvas*>::const_iterator found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    // A canvas that is not listed yields the list's length, not a negative value.
    return static_cast<int>(found - m_Canvases.begin());
}

void CanvasManager::MarkAllCanvasesDirty()
{
    // This only sets the flag; the instruction lists are rebuilt when each canvas next runs
    // UpdateBatches.
    for (Canvas* canvas : m_Canvases)
        canvas->SetDirtyFlags(kCanvasDataRebuild);
}

// ---- Dirty renderers ----

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    // A set, so a renderer that changes several times before the update is synced once.
    m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    m_DirtyRenderers[canvas].erase(renderer);
}

// Canvas::UpdateBatches calls this after waiting for the build and after UpdateBatchOrder, so that
// the renderers write into the current instruction list and not into one about to be cleared.
void CanvasManager::UpdateDirtyRenderers(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    std::map<Canvas*, RendererSet>::iterator found = m_DirtyRenderers.find(canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // The set is being walked while SyncDirtyElements runs, so that call must not remove renderers
    // from it.
    for (CanvasRenderer* renderer : found->second)
        renderer->SyncDirtyElements();
    // Only the content goes; the map entry stays for the canvas's next changes.
    found->second.clear();
}

// Null means the canvas has no entry; an entry emptied by an earlier sync gives a pointer to an
// empty set. The pointer is good until RemoveCanvas drops the entry.
const CanvasManager::RendererSet* CanvasManager::GetDirtyRenderers(Canvas* canvas) const
{
    std::map<Canvas*, RendererSet>::const_iterator found = m_DirtyRenderers.find(canvas);
    return found != m_DirtyRenderers.end() ? &found->second : nullptr;
}

// ---- The frame ----

void CanvasManager::UpdateCanvasRectTransform()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCanvasRectTransformWithCamera()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        if (m_Canvases[i]->GetRenderMode() == Canvas::ScreenCamera)
            m_Canvases[i]->AlignCanvasRectTransformWithCamera();
    }
}

void CanvasManager::WillRenderCanvases()
{
    // Without the managed runtime (tools, native tests) there are no scripts to tell.
    if (scripting_domain_get() != nullptr)
    {
        // Scripts are told first, so what they change in the handler is picked up by the batch
        // updates below in the same frame.
        ScriptingInvocation invocation("VezodEngine.dll", "VezodEngine", "Canvas", "SendWillRenderCanvases");
        if (!invocation.method.IsNull())
            invocation.Invoke();
    }
    // By index: the managed handlers may enable or disable canvases.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateBatches(false);
}

void CanvasManager::EmitWorldGeometry()
{
    SetGUIZTestMode(4);
    // One counter runs through all canvases of this call, so batches of a canvas later in the list
    // get higher order numbers.
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        // The null camera binds the geometry to no particular camera and skips the camera's
        // enabled test.
        if (m_Canvases[i]->GetRenderMode() == Canvas::World)
            m_Canvases[i]->EmitWorldGeometry(nullptr, counter, false);
    }
}

void CanvasManager::EmitScreenSpaceCamerasGeometry()
{
    SetGUIZTestMode(4);
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        // Passing the canvas's own camera lets Canvas::EmitWorldGeometry drop the canvas when that
        // camera is disabled or inactive.
        if (canvas->GetRenderMode() == Canvas::ScreenCamera)
            canvas->EmitWorldGeometry(canvas->GetRootCamera(), counter, false);
    }
}

// The two cameras have separate roles: selecting picks the canvases by their root camera, while
// camera is the one that receives the geometry.
void CanvasManager::EmitScreenSpaceCamerasGeometryForCamera(Camera* selecting, Camera* camera)
{
    SetGUIZTestMode(4);
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        if (canvas->GetRenderMode() == Canvas::ScreenCamera && canvas->GetRootCamera() == selecting)
            canvas->EmitWorldGeometry(camera, counter, false);
    }
}

void CanvasManager::EmitGeometryForCamera(Camera* camera)
{
    SetGUIZTestMode(4);
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        Camera* rootCamera = canvas->GetRootCamera();
        const Canvas::RenderMode mode = canvas->GetRenderMode();
        // World canvases go to whichever camera is asked for; a camera canvas goes only to its
        // own.
        if (mode == Canvas::World || (mode == Canvas::ScreenCamera && rootCamera == camera))
            canvas->EmitWorldGeometry(camera, counter, false);
    }
}

void CanvasManager::EmitDataForCamera(Camera& camera)
{
    // A static function so that it fits the before-camera callback; it finds the instance through
    // the global pointer.
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitGeometryForCamera(&camera);
}

void CanvasManager::RenderOverlays()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    RectInt viewport(0, 0, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    // The viewport may be shifted for the current target, so this has to happen before it is set
    // on the device.
    ApplyViewportOffsetIfNeeded(*device, viewport);
    device->SetViewport(viewport);
    SetGUIZTestMode(8);
    // List order is draw order. AddCanvas and SortList put lower sorting orders first, so higher
    // ones are painted over them.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        if (m_Canvases[i]->GetRenderMode() == Canvas::ScreenOverlay)
            m_Canvases[i]->RenderOverlays();
    }
}

// ---- Life cycle ----

namespace
{
// The loop's hooks stay installed after clean-up: each looks for the manager.
void CanvasManagerEmitWorldGeometry()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitWorldGeometry();
}

void CanvasmanagerEmitScreenSpaceCameraGeometry()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitScreenSpaceCamerasGeometry();
}

void CanvasManagerRenderOverlays()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->RenderOverlays();
}

void UpdateCanvasRectTransformHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->UpdateCanvasRectTransform();
}

void AlignCanvasRectTransformWithCameraHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->AlignCanvasRectTransformWithCamera();
}

void WillRenderCanvasesHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->WillRenderCanvases();
}
}  // namespace

// A repeated call keeps the existing manager along with its canvases and dirty renderers.
void InitializeCanvasManager()
{
    if (gCanvasManager == nullptr)
        gCanvasManager = VEZOD_NEW(CanvasManager, kMemRenderer)();
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry = &CanvasManagerEmitWorldGeometry;
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry = &CanvasmanagerEmitScreenSpaceCameraGeometry;
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays = &CanvasManagerRenderOverlays;
    gPlayerLoopCallbacks.UpdateCanvasRectTransform = &UpdateCanvasRectTransformHook;
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera = &AlignCanvasRectTransformWithCameraHook;
    gPlayerLoopCallbacks.WillRenderCanvases = &WillRenderCanvasesHook;
    GlobalCallbacks::Get().beforeCameraRender.Register(&CanvasManager::EmitDataForCamera);
}

void CleanupCanvasManager()
{
    if (gCanvasManager != nullptr)
        VEZOD_DELETE(gCanvasManager, kMemRenderer);
    // Clearing the pointer is what turns the player loop hooks into no-ops, since they are not
    // uninstalled here.
    gCanvasManager = nullptr;
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&CanvasManager::EmitDataForCamera);
}

// ---- Canvas data ----

namespace
{
void WaitForBuild(CanvasData& data)
{
    // Data not linked to batches has no build that could be reading it.
    if (data.batches != nullptr)
        WaitOnBatchGeneration(*data.batches);
}

void ReleaseMeshData(UIInstruction& instruction)
{
    // Gives back the instruction's one reference. The pointer is cleared afterwards so that a
    // later pass over the same instruction does not release it twice.
    if (instruction.meshData != nullptr)
        instruction.meshData->Release();
    instruction.meshData = nullptr;
}

void DetachHandles(CanvasData& data)
{
    for (CanvasHandle* handle : data.handles)
    {
        // A handle may since have been attached to another canvas's data; detaching it here would
        // cut that newer link.
        if (handle != nullptr && handle->canvasData == &data)
            handle->Detach();
    }
}
}  // namespace

void AddCanvasRendererToCanvas(CanvasHandle& handle, CanvasData& data)
{
    // The build job reads the instruction array, and appending may move that array in memory.
    WaitForBuild(data);
    handle.canvasData = &data;
    // Both indexes are the sizes before the append. They can differ, because a nested canvas adds
    // an instruction but no handle: after two renderers and one nested canvas, the next handle
    // gets instruction 3 and slot 2.
    handle.instructionIndex = static_cast<int32_t>(data.instructions.size());
    handle.slotIndex = static_cast<int32_t>(data.handles.size());
    data.instructions.emplace_back();
    data.handles.push_back(&handle);
    data.flags |= kCanvasDataRebatch | kCanvasDataRebuild;
}

void RemoveCanvasRendererFromCanvas(CanvasHandle& handle, CanvasData& data)
{
    WaitForBuild(data);
    if (handle.IsAttached())
    {
        CanvasData& attached = *handle.canvasData;
        // The instruction stays in the array without its mesh data. Erasing it would shift the
        // indexes held by all later handles.
        if (handle.instructionIndex >= 0 && static_cast<size_t>(handle.instructionIndex) < attached.instructions.size())
            ReleaseMeshData(attached.instructions[handle.instructionIndex]);
        // The slot is set to null for the same reason; UpdateEventIndexesRecursive steps over null
        // slots until a rebuild refills the list.
        if (handle.slotIndex >= 0 && static_cast<size_t>(handle.slotIndex) < attached.handles.size())
            attached.handles[handle.slotIndex] = nullptr;
        handle.Detach();
    }
    // Flagged even when the handle was already detached.
    data.flags |= kCanvasDataRebatch | kCanvasDataRebuild;
}

// UpdateBatchOrder calls this at the start of a rebuild. Handles are detached before the array
// listing them is emptied, and mesh references are released before the instructions holding them
// go.
void ClearCanvasData(CanvasData& data)
{
    WaitForBuild(data);
    DetachHandles(data);
    data.handles.clear();
    for (UIInstruction& instruction : data.instructions)
        ReleaseMeshData(instruction);
    data.instructions.clear();
    data.vertexTotal = 0;
    // The totals are passed to the batch build as its vertex and index counts, so they must start
    // again from zero with the empty list.
    data.indexTotal = 0;
}

void DestroyCanvasData(CanvasData& data)
{
    WaitForBuild(data);
    DetachHandles(data);
    for (UIInstruction& instruction : data.instructions)
        ReleaseMeshData(instruction);
    // Unlike ClearCanvasData, this also frees the arrays' storage, as no refill follows.
    data.handles.clear_dealloc();
    data.instructions.clear_dealloc();
}
}  // namespace UI
