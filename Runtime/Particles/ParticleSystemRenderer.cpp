#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, kObjectClassFlagsNone)

void RegisterClass_ParticleSystemRenderer()
{
    RegisterInitializeClassCallback(kParticleSystemRendererClassID, &ParticleSystemRenderer::RegisterClass, nullptr, nullptr, nullptr);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    m_ReflectionProbeUsage = 0;
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsRemapPPtrTransfer())
    {
        // Stored order differs from the memory order: the sort mode comes last.
        transfer.Transfer(m_Data.m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_Data.m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_Data.m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_Data.m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_Data.m_LengthScale, "m_LengthScale");
        transfer.Transfer(m_Data.m_SortingFudge, "m_SortingFudge");
        transfer.Transfer(m_Data.m_NormalDirection, "m_NormalDirection");
        transfer.Transfer(m_Data.m_SortMode, "m_SortMode");
    }
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails both comparisons and becomes 0.
    m_Data.m_MaxParticleSize = m_Data.m_MaxParticleSize > 0.0f ? m_Data.m_MaxParticleSize : 0.0f;
    const float n = m_Data.m_NormalDirection;
    m_Data.m_NormalDirection = n > 1.0f ? 1.0f : (n > 0.0f ? n : 0.0f);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Data = ParticleSystemRendererData();
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    return IsAttached() ? static_cast<ParticleSystem*>(GetGameObject().QueryComponentImplementation(kParticleSystemClassID)) : nullptr;
}

void ParticleSystemRenderer::Update(const AABB& localBounds)
{
    m_LocalAABB = localBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::GetWorldAABB(AABB& result) const
{
    Vector3f position;
    Quaternionf rotation;
    static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetPositionAndRotation(position, rotation);
    TransformAABB(m_LocalAABB, position, rotation, result);
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform& transform = *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
    if (m_TransformDirty)
        m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (!m_BoundsDirty)
        return;
    m_TransformInfo.localAABB = m_LocalAABB;
    GetWorldAABB(m_TransformInfo.worldAABB);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (GetSystem() != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = GetSystem())
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = GetSystem())
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // The particle arrays must not be written by the update jobs while read.
    ParticleSystem::SyncJobs();
    m_LastDrawCalls = 0;
    ParticleSystem* system = GetSystem();
    if (system == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    ParticleSystemParticles& particles = system->GetParticles();
    const size_t count = particles.array_size();
    if (count == 0)
        return;
    const int mode = m_Data.m_RenderMode;
    // Mesh particles and unknown modes make no quads: no chunk is taken, so
    // nothing unwritten is ever drawn.
    if (mode < kRenderBillboard || mode > kRenderVerticalBillboard)
        return;
    CurrentCameraInfo camera;
    if (!GetCurrentCamera(camera))
        return;

    const Matrix4x4f view = device.GetViewMatrix();
    const bool localSpace = system->GetSimulationSpace() == 0;
    ParticleSystemGeomConstInputData constants;
    constants.SetMatrices(view, localSpace ? system->GetLocalToWorldMatrix() : Matrix4x4f::identity);

    if (m_Data.m_SortMode != kSortNone)
    {
        Matrix4x4f sortMatrix;
        MultiplyMatrices3x4(view, constants.m_LocalToWorld, sortMatrix);
        Sort(sortMatrix, particles, m_Data.m_SortMode, nullptr, false);
    }

    std::vector<ColorRGBA32> colors(count);
    std::vector<float> sizes(count);
    std::vector<float> sheet;
    ParticleSystemParticlesTempData temp;
    temp.color = colors.data();
    temp.size = sizes.data();
    temp.particleCount = static_cast<int32_t>(count);
    if (system->GetUVModule().GetEnabled())
    {
        sheet.assign(count, 0.0f);
        temp.sheetIndex = sheet.data();
    }
    // Sorted before the render-time values are computed, so they need not move.
    ParticleSystem::UpdateModulesNonIncremental(*system, particles, temp, 0, count);

    const float farWidth = camera.farPlaneWorldWidth;
    if (camera.orthographic)
    {
        constants.m_MaxOrthoSize = farWidth * m_Data.m_MaxParticleSize;
        constants.m_MaxPlaneScale = 0.0f;
    }
    else
    {
        constants.m_MaxPlaneScale = -farWidth * m_Data.m_MaxParticleSize / camera.farClip;
        constants.m_MaxOrthoSize = 0.0f;
    }
    constants.m_CameraVelocity = view.MultiplyVector3(camera.velocity);
    int tilesX = 1, tilesY = 1;
    system->GetNumTiles(tilesX, tilesY);
    constants.SetTiles(tilesX, tilesY);
    constants.SetSpansAndNormals(mode, m_Data.m_NormalDirection);
    constants.m_UsesSheetIndex = temp.sheetIndex != nullptr;

    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetDefault(gParticleVertexFormat)->GetVertexDeclaration(channels.GetSourceMap());

    device.SetWorldMatrix(Matrix4x4f::identity);
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t start = 0; start < count; start += kMaxBillboardParticlesPerChunk)
    {
        const size_t n = std::min(count - start, size_t(kMaxBillboardParticlesPerChunk));
        DynamicVBOChunkHandle chunk;
        if (!vbo.GetChunk(sizeof(ParticleSystemVertex), static_cast<uint32_t>(n * 4), 0, kPrimitiveQuads, &chunk))
            break;
        GenerateParticleGeometry(mode, static_cast<ParticleSystemVertex*>(chunk.vbPtr), constants, m_Data, particles, temp, start, start + n);
        vbo.ReleaseChunk(chunk, static_cast<uint32_t>(n * 4), 0);
        vbo.DrawChunk(chunk, channels, declaration);
        ++m_LastDrawCalls;
    }
}
