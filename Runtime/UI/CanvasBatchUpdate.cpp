// A canvas's instruction list (its renderers in depth-first order, one slot
// per nested canvas, pop instructions after the subtrees they close) and the
// per-frame batch update that syncs the dirty renderers and schedules the
// batch build.
#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIGeometryJobs.h"

namespace UI
{
void SetNestedCanvasInstruction(Canvas* nested, UIInstruction& instruction)
{
    instruction.nestedCanvas = true;
    Transform* transform = nested->GetGameObjectPtr() != nullptr ? QueryTransform(nested->GetGameObject()) : nullptr;
    if (transform == nullptr)
        return;
    Matrix4x4f local;
    transform->CalculateTransformMatrix(local);
    MultiplyMatrices3x4(nested->GetCanvasData().worldToLocal, local, instruction.matrix);
    Rectf rect(0, 0, 0, 0);
    if (transform->IsDerivedFrom(kRectTransformClassID))
        rect = static_cast<RectTransform*>(transform)->GetRect();
    const float x0 = rect.x, x1 = rect.x + rect.width, y0 = rect.y, y1 = rect.y + rect.height;
    instruction.localBounds = MinMaxAABB(Vector3f(std::min(x0, x1), std::min(y0, y1), 0), Vector3f(std::max(x0, x1), std::max(y0, y1), 0));
    MinMaxAABB world;
    TransformAABBSlow(instruction.localBounds, instruction.matrix, world);
    MakeOverlapBoxes(world, instruction.boxA, instruction.boxB);
}

void AddRenderersToCanvas(const Transform* transform, Canvas* canvas, int& counter)
{
    if (transform == nullptr)
        return;
    CanvasRenderer* renderer = nullptr;
    Canvas* rendererCanvas = nullptr;
    if (transform->IsAttached())
    {
        Vezod::GameObject& owner = transform->GetGameObject();
        renderer = static_cast<CanvasRenderer*>(owner.QueryComponentExactTypeImplementation(kCanvasRendererClassID));
        if (renderer != nullptr)
            rendererCanvas = FindCanvasAbove(owner);
    }
    if (renderer != nullptr && rendererCanvas == canvas)
        renderer->AttachToCanvas(canvas, CanvasRenderer::kInstructionMain);
    else if (rendererCanvas != nullptr)
    {
        Canvas* nested = rendererCanvas;
        while (nested->GetParentCanvas() != nullptr && nested->GetParentCanvas() != canvas)
            nested = nested->GetParentCanvas();
        // A canvas outside the nested list (one that overrides sorting, or a
        // disabled one) draws on its own: a slot for it would pair every later
        // nested batch with the wrong canvas.
        if (nested->GetParentCanvas() == canvas && nested->GetNestedDepth() == -1 && canvas->NestedCanvasListContains(nested))
        {
            CanvasData& data = canvas->GetCanvasData();
            data.instructions.emplace_back();
            UIInstruction& instruction = data.instructions.back();
            instruction.depth = static_cast<int32_t>(data.instructions.size() - 1);
            SetNestedCanvasInstruction(nested, instruction);
            nested->SetNestedDepth(static_cast<float>(counter));
            ++counter;
        }
    }
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        AddRenderersToCanvas(&transform->GetChild(i), canvas, counter);
    if (renderer != nullptr && rendererCanvas == canvas && renderer->GetHasPopInstruction())
        renderer->AttachToCanvas(canvas, CanvasRenderer::kInstructionPop);
}

bool CompareCanvasDepth(Canvas* a, Canvas* b)
{
    if (a->GetRenderMode() != Canvas::ScreenOverlay && a->GetCachedSortingLayerValue() != b->GetCachedSortingLayerValue())
        return a->GetCachedSortingLayerValue() < b->GetCachedSortingLayerValue();
    const int16_t orderA = a->GetSortingOrder(), orderB = b->GetSortingOrder();
    if (orderA != orderB)
        return orderA < orderB;
    if (a->GetNestedDepth() == -1)
        return false;
    if (b->GetNestedDepth() == -1)
        return true;
    return a->GetNestedDepth() < b->GetNestedDepth();
}

void Canvas::UpdateBatchOrder()
{
    if ((m_CanvasData.flags & kCanvasDataRebuild) == 0)
        return;
    ClearCanvasData(m_CanvasData);
    ClearNestedCanvasDepths();
    int counter = 0;
    AddRenderersToCanvas(GetTransformPtr(), this, counter);
    // Stable: nested canvases that compare equal keep their hierarchy order,
    // which their batches are paired by.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), CompareCanvasDepth);
    UpdateEventIndexes();
    m_CanvasData.flags &= static_cast<uint8_t>(~(kCanvasDataRebatch | kCanvasDataRebuild));
    m_CanvasData.flags |= kCanvasDataRebatch;
}

void Canvas::UpdateEventIndexes()
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
    {
        m_ParentCanvas->UpdateEventIndexes();
        return;
    }
    int counter = 0;
    UpdateEventIndexesRecursive(counter);
}

void Canvas::UpdateEventIndexesRecursive(int& counter)
{
    size_t nested = 0;
    int position = 0;
    for (CanvasHandle* handle : m_CanvasData.handles)
    {
        if (handle == nullptr)
        {
            ++position;
            continue;
        }
        while (position < handle->instructionIndex && nested < m_NestedCanvases.size())
        {
            m_NestedCanvases[nested++]->UpdateEventIndexesRecursive(counter);
            ++position;
        }
        handle->eventIndex = counter++;
        ++position;
    }
    while (nested < m_NestedCanvases.size())
        m_NestedCanvases[nested++]->UpdateEventIndexesRecursive(counter);
}

void Canvas::UpdateBatches(bool updateRect)
{
    if (updateRect)
        UpdateCanvasRectTransform(true);
    const float alpha = CalculateCanvasAlpha();
    // The previous build reads the instruction list until it completes: it is
    // neither rebuilt nor synced into before then (a canvas that was not drawn
    // since its last build may still be building).
    WaitOnBatchGeneration(m_Batches);
    UpdateBatchOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateDirtyRenderers(this);
    if (m_CanvasData.flags & kCanvasDataRebatch)
    {
        const unsigned count = alpha > 0 ? static_cast<unsigned>(m_CanvasData.instructions.size()) : 0u;
        ScheduleUIJobsForInstructions(m_Batches, count, m_CanvasData.instructions.data(), alpha, m_CanvasData.vertexTotal,
                                      m_CanvasData.indexTotal);
        m_CanvasData.flags &= static_cast<uint8_t>(~kCanvasDataRebatch);
        SetCachedMeshBoundsDirty();
    }
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateBatches(updateRect);
}
}  // namespace UI
