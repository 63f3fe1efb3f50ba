// Drawing a canvas's batches: overlay canvases straight through the device
// after the cameras, camera and world canvases as one-frame renderers that the
// cameras cull and sort with the rest of the scene. Nested canvases draw at
// the place of their nested-canvas batch.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/UIGeometryJobs.h"

namespace UI
{
namespace
{
// Both switches count: the camera's own enabled flag and the active state of its game object. A
// camera without a game object is treated as off, and that test has to come before GetGameObject()
// is used.
bool IsActiveAndEnabled(const Camera& camera)
{
    return camera.GetEnabled() && camera.GetGameObjectPtr() != nullptr && camera.GetGameObject().IsActive();
}

// Layer value then order, each moved into 16 unsigned bits, computed in
// unsigned arithmetic: a negative layer value must not be shifted as a signed one.
uint32_t CanvasSortingKey(int layerValue, int16_t order)
{
    // Flipping the top bit makes negative layer values sort below positive ones when keys are
    // compared unsigned: layer 0 gives 0x80000000, layer -1 gives 0x7FFF0000.
    const uint32_t layer = (static_cast<uint32_t>(layerValue) << 16) ^ 0x80000000u;
    // Adding 0x8000 maps orders -32768..32767 to 0..0xFFFF, so the order cannot spill into the
    // layer bits. Layer 1 with order -1 gives 0x80010000 | 0x7FFF = 0x80017FFF.
    return layer | static_cast<uint32_t>(static_cast<int32_t>(order) + 0x8000);
}
}  // namespace

// With the default projection the matrix is worked out again on each call, so it follows changes
// of screen size and of the root's transform. The result is a reference to the member, which the
// next call may overwrite.
const Matrix4x4f& Canvas::GetProjectionMatrix()
{
    if (m_UseDefaultProjection)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
        const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
        Matrix4x4f ortho;
        ortho.SetOrtho(0, width, 0, height, -1000, 1000);
        const Matrix4x4f root = GetRootLocalToWorldMatrix();
        // The root's transform is folded into the projection because SetupOverlayMatrices leaves
        // both world and view at identity.
        MultiplyMatrices4x4(&ortho, &root, &m_ProjectionMatrix);
    }
    return m_ProjectionMatrix;
}

void Canvas::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // From here on GetProjectionMatrix returns this matrix as given: neither the screen size nor
    // the root's transform is multiplied in any more.
    m_ProjectionMatrix = matrix;
    m_UseDefaultProjection = false;
}

void Canvas::SetupOverlayMatrices()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(GetProjectionMatrix());
    device->SetWorldMatrix(Matrix4x4f::identity);
    device->SetViewMatrix(Matrix4x4f::identity);
}

// Draws in batch order, so later batches land on top. With the batches A, nested, B, it draws A,
// then the whole nested canvas, then B.
void Canvas::RenderOverlays()
{
    WaitOnBatchGeneration(m_Batches);
    size_t cursor = 0;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        const Batch& batch = m_Batches.batches[i];
        // Nested batches carry no pointer to their canvas: the first one belongs to the first
        // entry of m_NestedCanvases, the second to the second, and so on. Reordering that list
        // without rebuilding the batches would break the pairing.
        if (batch.nestedCanvas && cursor < m_NestedCanvases.size())
        {
            m_NestedCanvases[cursor++]->RenderOverlays();
            continue;
        }
        // Set again for each batch, because a nested canvas drawn in between puts its own matrices
        // on the device.
        SetupOverlayMatrices();
        DrawRawMesh(batch, m_Batches.vertexBuffer, m_Batches.indexBuffer);
    }
}

// The stride, vertex declaration and sub-batches come from this canvas's own m_Batches, so the two
// buffers passed in must belong to the same build.
void Canvas::DrawRawMesh(const Batch& batch, VertexBuffer* vertexBuffer, IndexBuffer* indexBuffer)
{
    Vezod::Material* material = static_cast<Vezod::Material*>(MaterialReference(batch.material).Resolve());
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || device == nullptr || Rizuzev::g_SharedPassContext == nullptr)
        return;
    // Passes are the outer loop: every sub-batch is drawn with pass 0 before any is drawn with
    // pass 1.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, true);
        // A pass that yields no channels is skipped alone; the remaining passes are still tried.
        if (channels == nullptr || vertexBuffer == nullptr || indexBuffer == nullptr)
            continue;
        const VertexStreamSource stream(vertexBuffer, m_Batches.vertexStride);
        for (int s = batch.firstSubBatch; s < batch.firstSubBatch + batch.subBatchCount; ++s)
        {
            const SubBatch& subBatch = m_Batches.subBatches[s];
            if (subBatch.properties != nullptr)
                device->SetMaterialProperties(*subBatch.properties);
            device->DrawBuffers(indexBuffer, &stream, 1, &subBatch.range, 1, m_Batches.vertexDeclaration, *channels);
        }
    }
}

// A null camera skips the enabled test, and so does force. The counter is shared by reference with
// nested canvases and with the caller's other canvases, so draw order keeps rising across all of
// them.
void Canvas::EmitWorldGeometry(Camera* camera, uint16_t& counter, bool force)
{
    WaitOnBatchGeneration(m_Batches);
    if (camera != nullptr && !force && !IsActiveAndEnabled(*camera))
        return;
    const int layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    // Nested canvases use the root's matrix too, not one of their own.
    const Matrix4x4f matrix = GetRootLocalToWorldMatrix();
    size_t cursor = 0;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        const Batch& batch = m_Batches.batches[i];
        if (batch.nestedCanvas && cursor < m_NestedCanvases.size())
        {
            m_NestedCanvases[cursor++]->EmitWorldGeometry(camera, counter, force);
            continue;
        }
        // Raised before use, so the first batch of a run gets order 1. A nested batch takes no
        // number itself; the batches inside its canvas do.
        ++counter;
        DrawIntermediateRenderer(batch, matrix, layer, camera, counter);
    }
}

void Canvas::DrawIntermediateRenderer(const Batch& batch, const Matrix4x4f& matrix, int layer, Camera* camera, uint16_t order)
{
    Canvas* orderCanvas = GetOrderOverrideCanvas();
    // The box covers the whole order canvas, not just this batch, so all its batches are culled by
    // one common volume and cannot be separated by differing boxes.
    const MinMaxAABB bounds = orderCanvas->EncapsulateChildrenMeshBounds();
    const float inf = std::numeric_limits<float>::infinity();
    // Minimum at +infinity or maximum at -infinity is a box that no geometry has widened, so there
    // is nothing to draw and no centre could be computed from it.
    if ((bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
        (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf))
        return;
    if (m_Batches.vertexBuffer == nullptr || m_Batches.indexBuffer == nullptr)
        return;
    // Centre and half size: corners (0, 0, 0) and (100, 50, 0) give centre (50, 25, 0) and extent
    // (50, 25, 0).
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer =
        AddCanvasIntermediateRenderer(m_Batches.vertexBuffer, m_Batches.vertexDeclaration, m_Batches.vertexStride, m_Batches.indexBuffer, matrix,
                                      order, box, MaterialReference(batch.material), layer, 0, false, camera);
    if (renderer == nullptr)
        return;
    TagManager* tags = GetTagManager();
    const int layerValue = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(orderCanvas->m_SortingLayerID) : 0;
    // Layer and order are taken from the order canvas, so nested batches share its key; the
    // counter value passed as order tells them apart.
    renderer->SetSortingKey(CanvasSortingKey(layerValue, orderCanvas->m_SortingOrder));
    for (int s = batch.firstSubBatch; s < batch.firstSubBatch + batch.subBatchCount; ++s)
        renderer->AddSubBatch(m_Batches.subBatches[s].range, m_Batches.subBatches[s].properties);
}

// The union is built on demand and kept until SetCachedMeshBoundsDirty. Taking minimum and maximum
// per axis lets an empty infinite box join without changing the result.
MinMaxAABB Canvas::EncapsulateChildrenMeshBounds()
{
    if (m_CachedMeshBoundsDirty)
    {
        MinMaxAABB bounds = m_Batches.bounds;
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxAABB child = nested->EncapsulateChildrenMeshBounds();
            bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, child.m_Min.x), std::min(bounds.m_Min.y, child.m_Min.y), std::min(bounds.m_Min.z, child.m_Min.z));
            bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, child.m_Max.x), std::max(bounds.m_Max.y, child.m_Max.y), std::max(bounds.m_Max.z, child.m_Max.z));
        }
        m_CachedMeshBounds = bounds;
        m_CachedMeshBoundsDirty = false;
    }
    return m_CachedMeshBounds;
}

MinMaxAABB Canvas::GetRootCanvasMeshBounds()
{
    // This is the order canvas's box, which lies below the root when a canvas on the way up
    // overrides sorting.
    return GetOrderOverrideCanvas()->EncapsulateChildrenMeshBounds();
}

void Canvas::SetCachedMeshBoundsDirty()
{
    // Each ancestor's cached box includes this canvas, so the walk goes up to the root; stopping
    // earlier would leave an outdated union above.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_CachedMeshBoundsDirty = true;
}
}  // namespace UI
