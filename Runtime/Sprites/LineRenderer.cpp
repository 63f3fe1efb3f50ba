/*
 * Holds a line's points and style, keeps its bounds current and rebuilds its strip for the current
 * camera at each draw. Edits to the points report a bounds change, and UpdateTransformInfo later
 * turns the points into a local and a world box. Render brings the points to world space and
 * passes them to DrawLineStrip, which needs no renderer: it takes a dynamic vertex chunk, has
 * Build3DLine fill it and draws it. A line needs two points; with fewer nothing is drawn.
 */
#include "Runtime/Sprites/LineRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Sprites/LineStoredForm.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LineRenderer, kObjectClassFlagsNone)

void RegisterClass_LineRenderer()
{
    RegisterInitializeClassCallback(kLineRendererClassID, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass, nullptr, nullptr);
}
static CoreClassRegistration s_LineRendererRegistration(kLineRendererClassID, RegisterClass_LineRenderer);

namespace
{
// The points a draw reads: on the stack for short lines, from temporary
// memory for long ones.
class PointScratch
{
public:
    explicit PointScratch(uint32_t count)
    {
        m_Points = count <= kMaxStackLinePoints ? m_Stack : static_cast<Vector3f*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Vector3f), 16));
    }
    ~PointScratch()
    {
        // The pointer itself tells where the points live; just the temporary allocation is freed.
        if (m_Points != m_Stack)
            VEZOD_FREE(kMemTempAlloc, m_Points);
    }
    // A copy would point into the other object's stack array or free the same block twice.
    PointScratch(const PointScratch&) = delete;
    PointScratch& operator=(const PointScratch&) = delete;
    Vector3f* Get() { return m_Points; }

private:
    Vector3f m_Stack[kMaxStackLinePoints];
    Vector3f* m_Points;
};
}  // namespace

// Returns false when nothing was drawn: too few points, no current camera or no chunk. The points
// must be in world space, and those past kMaxLinePoints are dropped.
bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, uint32_t count, MinMaxAABB& box, const MaterialPropertyBlock* customProperties,
                   const ChannelAssigns& channels)
{
    if (count < 2)
        return false;
    if (count > kMaxLinePoints)
        count = kMaxLinePoints;
    CurrentCameraInfo camera;
    if (!GetCurrentCamera(camera))
        return false;
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(kLineVertexStride, 2 * count, 0, kPrimitiveTriangleStrip, &chunk))
        return false;
    parameters.outVertices = static_cast<LineVertex*>(chunk.vbPtr);
    parameters.outAABB = &box;
    parameters.cameraMatrix = camera.worldToCamera;
    Build3DLine(&parameters, points, static_cast<int>(count));
    // The parameters outlive this call, while the chunk memory and possibly the box do not, so
    // neither pointer is left behind.
    parameters.outVertices = nullptr;
    parameters.outAABB = nullptr;
    vbo.ReleaseChunk(chunk, 2 * count, 0);
    Matrix4x4f cameraToWorld;
    // The vertices are already in camera space; the inverse as world matrix cancels the view
    // transform the device applies afterwards.
    InvertMatrix4x4_Full(camera.worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    device.SetWorldMatrix(cameraToWorld);
    if (customProperties != nullptr)
        device.SetMaterialProperties(*customProperties);
    // Looked up on the first draw and shared by all later ones.
    static MeshVertexFormat* s_LineFormat = nullptr;
    if (s_LineFormat == nullptr)
        s_LineFormat = GetMeshVertexFormatManager().GetDefault(kLineVertexChannelMask);
    vbo.DrawChunk(chunk, channels, s_LineFormat->GetVertexDeclaration(channels.GetSourceMap()));
    return true;
}

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode), m_Positions(kMemRenderer)
{
    // A new line has no points yet; Reset, AwakeFromLoad and SetVertexCount set the visibility
    // once there are some.
    m_Visible = false;
}

LineRenderer::~LineRenderer()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    LineStoredForm::TransferLineFields(transfer, m_Positions, m_Parameters, m_UseWorldSpace);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    m_Positions.clear_dealloc();
    // Two points, one unit apart along z, are the fewest that draw, so the line can be made
    // visible right away.
    m_Positions.push_back(Vector3f(0, 0, 0));
    m_Positions.push_back(Vector3f(0, 0, 1));
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    // Loading fills the points without SetVertexCount, so the visibility has to be derived here as
    // well.
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    // Negatives must be dealt with before the unsigned comparison: -1 would turn into 4294967295
    // and be cut to 32768 points instead of 0.
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    if (static_cast<uint32_t>(count) > kMaxLinePoints)
    {
        ErrorString(Format("LineRenderer.SetVertexCount: Vertex count can't be more than %u!", kMaxLinePoints).c_str());
        count = static_cast<int>(kMaxLinePoints);
    }
    UpdateManagerState(true);
    // Points added by growing start at the origin until SetPosition moves them.
    m_Positions.resize_initialized(static_cast<size_t>(count), Vector3f(0, 0, 0));
    SetVisible(count >= 2);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    UpdateManagerState(true);
    // A bad index logs an error and leaves the points unchanged; the bounds change is reported
    // either way.
    if (index < 0 || static_cast<size_t>(index) >= m_Positions.size())
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    else
        m_Positions[static_cast<size_t>(index)] = position;
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    // The stored points are not converted: (1, 0, 0) keeps its numbers and is merely read in the
    // other space from now on.
    m_UseWorldSpace = useWorldSpace;
    UpdateManagerState(true);
    BoundsChanged();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    BoundsChanged();
}

// Colours do not affect the box, so no bounds change is reported.
void LineRenderer::SetColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    // Comes before the bounds, since a local-space line transforms its box with this matrix below.
    if (m_TransformDirty)
        m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (!m_BoundsDirty)
        return;
    MinMaxAABB box;
    for (size_t i = 0; i < m_Positions.size(); ++i)
        box.Encapsulate(m_Positions[i]);
    const AABB bounds(box.GetCenter(), box.GetExtent());
    // The box is taken directly from the points in the space they are stored in; the other one
    // comes from transforming that box and can therefore be looser.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = bounds;
        TransformAABB(bounds, transform.GetWorldToLocalMatrix(), m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = bounds;
        TransformAABB(bounds, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
    }
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    // Points read from a file did not pass SetVertexCount, so the limit is applied again before
    // the scratch memory is sized.
    const uint32_t count = static_cast<uint32_t>(m_Positions.size() < kMaxLinePoints ? m_Positions.size() : kMaxLinePoints);
    if (count < 2)
        return;
    PointScratch scratch(count);
    Vector3f* points = scratch.Get();
    if (m_UseWorldSpace)
        for (uint32_t i = 0; i < count; ++i)
            points[i] = m_Positions[i];
    else
    {
        const Transform& transform = GetTransform();
        // DrawLineStrip uses a world-to-camera matrix, so local points are first brought to world
        // space.
        for (uint32_t i = 0; i < count; ++i)
            points[i] = transform.TransformPoint(m_Positions[i]);
    }
    // Build3DLine needs a box to grow, but the result is dropped here; the renderer's bounds come
    // from UpdateTransformInfo.
    MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    DrawLineStrip(m_Parameters, points, count, box, m_CustomProperties, channels);
}

void LineRenderer::InitializeClass()
{
    // Older files name the space flag "m_WorldSpace".
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}
