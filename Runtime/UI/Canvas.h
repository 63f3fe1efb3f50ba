// A canvas (class 223): the root of one user interface surface. The canvas
// renderers below it hand it their draw instructions; it keeps them in
// hierarchy order, groups nested canvases into one slot each, lays its rect
// transform over the screen or in front of a camera, has the batches built on
// jobs once a frame and draws them (Canvas.cpp: hierarchy, rectangle, sorting,
// alpha; CanvasBatchUpdate.cpp: the instruction list and the batch update;
// CanvasDrawing.cpp: overlay drawing and the cameras' one-frame renderers).
//
// A nested canvas (one with an enabled canvas above it) draws inside its
// parent unless it overrides sorting; the render mode, scale factor, reference
// pixels per unit and camera of a nested canvas are its root's.
//
// Main thread only; every path that reads the batches or changes the
// instructions first waits for the running build (WaitOnBatchGeneration).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/UIInstructions.h"

class Camera;
class Transform;

namespace UI
{
class RectTransform;

class Canvas : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Stored as a 32-bit integer.
    enum RenderMode : int32_t
    {
        ScreenOverlay = 0,   // over everything, in screen pixels, after all cameras
        ScreenCamera = 1,    // on a plane in front of a camera, drawn by it
        World = 2            // an object in the world, drawn by every camera that sees it
    };

    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    // While the canvas still sits on its game object: the renderers below
    // forget it (at clean-up the subtree may no longer be reachable).
    void WillDestroyComponent() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void UnloadFromGfxDevice() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Hierarchy ----
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetRootCanvas();
    // The first canvas up the parent chain that overrides sorting, or the root.
    Canvas* GetOrderOverrideCanvas();
    void SyncTransformParent();
    void CanvasHierarchyChanged();
    void TransformChanged(int mask);
    void SendIgnoreNextTransformChanged();
    void AddNestedCanvas(Canvas* canvas);
    void RemoveNestedCanvas(Canvas* canvas);
    bool NestedCanvasListContains(const Canvas* canvas) const;
    void ClearNestedCanvasDepths();
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestedDepth() const { return m_NestedDepth; }
    void SetNestedDepth(float depth) { m_NestedDepth = depth; }
    Matrix4x4f GetRootWorldToLocalMatrix();
    Matrix4x4f GetRootLocalToWorldMatrix();
    void UpdateCanvasInvMatrix();

    // ---- Rectangle and scale ----
    void UpdateCanvasRectTransform(bool align);
    void AlignCanvasRectTransformWithCamera(int& changeMask);
    void AlignCanvasRectTransformWithCamera();
    float GetScaleFactor();
    void SetScaleFactor(float factor);
    float GetReferencePixelsPerUnit();
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    bool GetPixelPerfect();
    void SetPixelPerfect(bool pixelPerfect);
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool overridePixelPerfect) { m_OverridePixelPerfect = overridePixelPerfect; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance);
    Rectf GetPixelRect();
    RenderMode GetRenderMode();
    void SetRenderMode(RenderMode mode);
    // The root's camera reference, and the camera it resolves to (loading it
    // when needed; null without one).
    PPtr<Camera> GetCamera();
    Camera* GetRootCamera();
    void SetCamera(PPtr<Camera> camera);
    bool GetReceivesEvents() const { return m_ReceivesEvents; }

    // ---- Sorting ----
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool overrideSorting);
    // The order canvas's order (the one that decides).
    int16_t GetSortingOrder();
    void SetSortingOrder(int16_t order);
    int GetSortingLayerID();
    void SetSortingLayerID(int id);
    void SetSortingLayerName(const std::string& name);
    std::string GetSortingLayerName() const;
    int16_t GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    void UpdateCachedSortingLayerValue();
    void SyncDepth();

    // ---- Alpha ----
    float CalculateCanvasAlpha();

    // ---- Batch update (CanvasBatchUpdate.cpp) ----
    void UpdateBatches(bool updateRect);
    void UpdateBatchOrder();
    void UpdateEventIndexes();
    void UpdateEventIndexesRecursive(int& counter);

    // ---- Drawing (CanvasDrawing.cpp) ----
    const Matrix4x4f& GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetupOverlayMatrices();
    void RenderOverlays();
    void DrawRawMesh(const Batch& batch, VertexBuffer* vertexBuffer, IndexBuffer* indexBuffer);
    void EmitWorldGeometry(Camera* camera, uint16_t& counter, bool force);
    void DrawIntermediateRenderer(const Batch& batch, const Matrix4x4f& matrix, int layer, Camera* camera, uint16_t order);
    MinMaxAABB EncapsulateChildrenMeshBounds();
    const MinMaxAABB& GetCanvasMeshBounds() const { return m_Batches.bounds; }
    MinMaxAABB GetRootCanvasMeshBounds();
    void SetCachedMeshBoundsDirty();

    // ---- The instruction store and the batches ----
    CanvasData& GetCanvasData() { return m_CanvasData; }
    Batches& GetBatches() { return m_Batches; }
    void SetDirtyFlags(uint8_t flags) { m_CanvasData.flags |= flags; }

    // The rect transform on the canvas's own game object, or null.
    RectTransform* GetRectTransform() const;

private:
    Transform* GetTransformPtr() const;
    void BroadcastHierarchyChanged();
    void BroadcastDimensionsChanged();
    // A canvas going away leaves no renderer pointing at it: those holding a
    // handle, and with walkHierarchy (the subtree still alive) those below
    // that found it since the last rebuild.
    void ClearRendererLinks(bool walkHierarchy);

    RenderMode m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;

    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_UseDefaultProjection;
    Matrix4x4f m_ProjectionMatrix;
    CanvasData m_CanvasData;
    Batches m_Batches;
    Canvas* m_ParentCanvas;
    float m_NestedDepth;
    MinMaxAABB m_CachedMeshBounds;
    bool m_CachedMeshBoundsDirty;
    int16_t m_CachedSortingLayerValue;
    dynamic_array<Canvas*> m_NestedCanvases;
};

// Flags rebuild and rebatch.
void SetCanvasDataDirty(Canvas* canvas);
// From the canvas's parent upward, flags each for rebuild, stopping after the
// first whose instruction list is not empty.
void MarkParentCanvasDirtyAsNeeded(Canvas* canvas);
// The product of the enabled canvas groups from `from` up to (not including)
// stopAt, times inherited; a group that ignores its parents ends the walk.
float CalculateNestedAlpha(Transform* from, const Transform* stopAt, float inherited);
void SendIgnoreNextTransformChangedRecursive(Transform& transform, Canvas* canvas);
// The nearest canvas at or above the game object (exact class), or null.
Canvas* FindCanvasAbove(Vezod::GameObject& gameObject);

// The instruction list (CanvasBatchUpdate.cpp).
void AddRenderersToCanvas(const Transform* transform, Canvas* canvas, int& counter);
void SetNestedCanvasInstruction(Canvas* nested, UIInstruction& instruction);
bool CompareCanvasDepth(Canvas* a, Canvas* b);

void RegisterClass_Canvas();
}  // namespace UI
