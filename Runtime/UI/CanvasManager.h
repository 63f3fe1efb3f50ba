// The process-wide registry of enabled canvases: the root canvases and the
// nested ones that override sorting, in render order; the canvas renderers
// each canvas must sync before its next build; and the frame's canvas work
// (rect transforms, the managed will-render event and batch updates, geometry
// for the cameras, overlay drawing), reached through the player loop's hooks.
// Also the operations that attach renderers to a canvas's instruction store.
//
// Main thread only.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "Runtime/UI/UIInstructions.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

// Whether a goes before b in the list: only canvases of one mode are ordered
// (screen-camera canvases farthest first, overlays by their effective order).
bool CompareFunc(Canvas* a, Canvas* b);

class CanvasManager
{
public:
    // Renderers sync in instance-ID order, so that logs and builds do not
    // depend on where objects happen to be allocated.
    struct ByInstanceID
    {
        bool operator()(const CanvasRenderer* a, const CanvasRenderer* b) const;
    };
    typedef std::set<CanvasRenderer*, ByInstanceID> RendererSet;

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void SortList();
    int GetRenderOrder(const Canvas* canvas) const;
    void MarkAllCanvasesDirty();
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void UpdateDirtyRenderers(Canvas* canvas);
    // Drops a canvas's set (a canvas going away).
    void ForgetDirtyRenderers(Canvas* canvas) { m_DirtyRenderers.erase(canvas); }
    const RendererSet* GetDirtyRenderers(Canvas* canvas) const;

    void UpdateCanvasRectTransform();
    void AlignCanvasRectTransformWithCamera();
    void WillRenderCanvases();
    void EmitWorldGeometry();
    void EmitScreenSpaceCamerasGeometry();
    void EmitScreenSpaceCamerasGeometryForCamera(Camera* selecting, Camera* camera);
    void EmitGeometryForCamera(Camera* camera);
    static void EmitDataForCamera(Camera& camera);
    void RenderOverlays();

private:
    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, RendererSet> m_DirtyRenderers;
};

extern CanvasManager* gCanvasManager;
inline CanvasManager* GetCanvasManager()
{
    return gCanvasManager;
}
void InitializeCanvasManager();
void CleanupCanvasManager();

// "vezod_GUIZTestMode": 8 (always) while overlays draw, 4 (less or equal) for
// the cameras' canvas geometry.
void SetGUIZTestMode(float mode);

// The canvas-data operations. Each first waits for a running build of the
// store's batches: the build reads the instructions until it completes.
void AddCanvasRendererToCanvas(CanvasHandle& handle, CanvasData& data);
void RemoveCanvasRendererFromCanvas(CanvasHandle& handle, CanvasData& data);
void ClearCanvasData(CanvasData& data);
void DestroyCanvasData(CanvasData& data);
}  // namespace UI
