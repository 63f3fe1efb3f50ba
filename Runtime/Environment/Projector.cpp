/*
 * Projects a material onto the scene by drawing the renderers inside the projector's frustum again
 * with that material. AddToManager enters the projector in the render manager's queue;
 * RenderRenderable then builds the matrices for the current camera's pass, tests each visible node
 * against the frustum and draws it once per pass and accepted material slot. CheckConsistency
 * keeps the clip planes apart and the lens values away from zero, which the matrix code relies on
 * because it divides by them without a test of its own.
 */
#include "Runtime/Environment/Projector.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Projector, kObjectClassFlagsNone)

void RegisterClass_Projector()
{
    RegisterInitializeClassCallback(kProjectorClassID, &Projector::RegisterClass, &Projector::InitializeClass, nullptr, &Projector::CleanupClass);
}

static CoreClassRegistration s_ProjectorRegistration(kProjectorClassID, RegisterClass_Projector);

namespace
{
const TransferMetaFlags kProjectorFieldFlags = static_cast<TransferMetaFlags>(0x800);
// Opaque-queue projectors draw right after the opaque geometry.
const int kProjectorGeometryQueue = 2000;
const int kProjectorAfterOpaqueQueue = 2501;

// A value whose magnitude is below 1e-8 becomes 1e-8 with its sign.
float AwayFromZero(float value)
{
    // Keeping the sign matters because a negative value is allowed and mirrors the image: -3e-9
    // becomes -1e-8, while 0 becomes 1e-8.
    if (std::fabs(value) < 1e-8f)
        return value < 0.0f ? -1e-8f : 1e-8f;
    return value;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f TranslateMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity whose x takes the value of z.
Matrix4x4f ZToXMatrix()
{
    // The point (3, 4, 5) becomes (5, 4, 5), so depth along the projector arrives in x for the
    // distance and clip matrices.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

bool IgnoresProjectors(const MaterialReference& reference)
{
    // Only a material whose shader asks for it is left out; an empty slot or a missing shader
    // counts as accepting projectors.
    Object* object = reference.Resolve();
    if (object == nullptr)
        return false;
    Shader* shader = static_cast<Vezod::Material*>(object)->GetShader();
    const Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    return runtime != nullptr && runtime->GetIgnoreProjector();
}
}  // namespace

// Reset repeats these defaults, so a change to one belongs in both.
Projector::Projector(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NearClipPlane(0.1f), m_FarClipPlane(100.0f), m_FieldOfView(60.0f), m_AspectRatio(1.0f), m_Orthographic(false),
      m_OrthographicSize(10.0f)
{
}

Projector::~Projector()
{
    // Normally gone through RemoveFromManager; never leave the render manager
    // a dangling renderable.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

void Projector::InitializeClass()
{
    // Data stored under the older spellings still finds its fields through these conversions.
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        // Orthographic planes may be negative or reversed and need only be 0.01 apart, with far
        // staying on its side: near 5 and far 4.995 give far 4.99. The gap keeps 1 / (f - n) in
        // SetupProjectorSettings finite.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01f : m_NearClipPlane + 0.01f;
    }
    else
    {
        // A perspective projection needs both planes in front of the projector and in order. Near
        // is settled first because far is measured from it: near -1 and far 0 become 0.01 and
        // 0.02.
        m_NearClipPlane = std::max(m_NearClipPlane, 0.01f);
        m_FarClipPlane = std::max(m_FarClipPlane, m_NearClipPlane + 0.01f);
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

Vezod::Material* Projector::GetMaterial() const
{
    // The reference is typed as plain Object, so the class is checked before the cast; an object
    // of another class counts as no material.
    Object* object = m_Material;
    return object != nullptr && object->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(object) : nullptr;
}

void Projector::SetMaterial(Vezod::Material* material)
{
    m_Material = PPtr<Object>(material);
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Leaving the list first lets a repeated call move the projector to another queue instead of
    // entering it twice.
    manager.RemoveCameraRenderable(this);
    Vezod::Material* material = GetMaterial();
    // The queue is read from the material at this moment. A queue of 3000 is kept, while 2000 and
    // a missing material both end up at 2501.
    int queue = material != nullptr ? material->GetActualRenderQueue() : kProjectorAfterOpaqueQueue;
    if (queue == kProjectorGeometryQueue)
        queue = kProjectorAfterOpaqueQueue;
    manager.AddCameraRenderable(this, queue);
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        const float size = m_OrthographicSize;
        // The size is half the height: size 10 with aspect 2 spans -20 to 20 across and -10 to 10
        // upwards.
        projection.SetOrtho(-size * m_AspectRatio, size * m_AspectRatio, -size, size, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

Matrix4x4f Projector::WorldToLocalNoScale() const
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr;
    Matrix4x4f matrix;
    if (transform != nullptr)
        transform->GetWorldToLocalMatrixNoScale(matrix);
    else
        matrix.SetIdentity();
    // Without a transform the projector acts as if it stood at the world origin, unrotated.
    return matrix;
}

Matrix4x4f Projector::GetProjectorToPerspectiveMatrix() const
{
    // The projector looks along its positive z but the projection expects negative z in front,
    // hence the flip in the middle. The product applies from right to left: world to local, flip,
    // project.
    return CalculateProjectionMatrix() * ScaleMatrix(1.0f, 1.0f, -1.0f) * WorldToLocalNoScale();
}

void Projector::SetupProjectorSettings(Vezod::Material* material, ProjectorRenderSettings& settings) const
{
    const Matrix4x4f P = CalculateProjectionMatrix();
    const Matrix4x4f F = ScaleMatrix(1.0f, 1.0f, -1.0f);
    const Matrix4x4f W = WorldToLocalNoScale();
    const Matrix4x4f X = ZToXMatrix();
    const float n = m_NearClipPlane, f = m_FarClipPlane;
    // Halving x and y and then adding half of w maps the frustum to texture coordinates: after the
    // divide by w, the left edge at -1 lands on 0, the centre on 0.5 and the right edge at 1 on 1.
    settings.projectorMatrix = TranslateMatrix(0.5f, 0.5f, 0.0f) * P * F * ScaleMatrix(0.5f, 0.5f, 1.0f) * W;
    // Puts z / f in x, the depth as a fraction of the far distance: with f = 100, a point 25 ahead
    // gives 0.25.
    settings.distanceMatrix = X * ScaleMatrix(1.0f / f, 1.0f / f, 1.0f / f) * W;
    const float range = 1.0f / (f - n);
    // Puts (z - n) / (f - n) in x, which is 0 at the near plane and 1 at the far plane. With n = 1
    // and f = 101, depth 26 gives 25 / 100 = 0.25.
    settings.clipMatrix = X * ScaleMatrix(range, range, range) * TranslateMatrix(-n, -n, -n) * W;
    // Without the shift to texture coordinates, because the plane extraction needs the ordinary
    // clip volume.
    settings.frustumMatrix = P * F * W;
    settings.material = material;
    settings.subShaderIndex = 0;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    // A count of 0 for a missing shader makes the pass loop in RenderRenderable draw nothing.
    settings.passCount = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0).GetPassCount() : 0;
}

void Projector::RenderRenderable(const CullResults& results, Rizuzev::ShaderPassContext& context)
{
    Vezod::Material* material = GetMaterial();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Vezod::GameObject* owner = GetGameObjectPtr();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || results.shaderReplaceData.replacementShader != nullptr || camera == nullptr || owner == nullptr || device == nullptr)
        return;
    // The projector's own layer must be visible to the camera; the layers of the receiving
    // renderers are tested one by one below.
    if ((camera->GetCullingMask() & owner->GetLayerMask()) == 0)
        return;

    // The loop overwrites the world matrix for each renderer, so both matrices are saved here and
    // put back after it; nothing returns in between.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    ProjectorRenderSettings settings;
    SetupProjectorSettings(material, settings);
    Plane planes[6];
    // The frustum matrix starts from world space, so these planes can be compared directly with
    // the nodes' world bounds.
    ExtractProjectionPlanes(settings.frustumMatrix, planes);
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (const VisibleNode& node : results.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || !IntersectAABBFrustumFull(node.worldAABB, planes))
            continue;
        // A set bit excludes its layer: with bits equal to 32, renderers on layer 5 are skipped.
        if ((m_IgnoreLayers.m_Bits & (1u << (renderer->GetLayer() & 31))) != 0)
            continue;
        // Refreshes the renderer's transform when it is marked dirty.
        const TransformInfo& info = renderer->GetTransformInfo();
        const Matrix4x4f& world = info.worldMatrix;
        // Multiplying by the world matrix lets the shader start from object-space vertices. The
        // three values differ per renderer and must be in place before SetPassSlow sets up the
        // pass.
        values.SetMatrixParam(kShaderMatProjector, settings.projectorMatrix * world);
        values.SetMatrixParam(kShaderMatProjectorDistance, settings.distanceMatrix * world);
        values.SetMatrixParam(kShaderMatProjectorClip, settings.clipMatrix * world);
        SetupObjectMatrix(world, info.transformType);
        for (int pass = 0; pass < settings.passCount; ++pass)
        {
            const ChannelAssigns* channels = material->SetPassSlow(pass, context, settings.subShaderIndex, true);
            // Gives up only this pass; the remaining ones are still tried.
            if (channels == nullptr)
                continue;
            // The slot's own material decides only whether the subset accepts projectors; the
            // subset itself is drawn with the projector's pass.
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
                if (!IgnoresProjectors(renderer->GetMaterial(slot)))
                    renderer->Render(renderer->GetSubsetIndex(slot), *channels);
        }
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kProjectorFieldFlags);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kProjectorFieldFlags);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kProjectorFieldFlags);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // The bool before this takes a single byte; aligning brings the next float back to its
    // boundary in the stored data.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    // The field is a PPtr<Object> in memory but is stored under the type name of a material
    // reference.
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<Material>", kProjectorFieldFlags);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Projector)
