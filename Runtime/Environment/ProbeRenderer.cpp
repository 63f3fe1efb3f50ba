/*
 * Captures the surroundings of a reflection probe, or the sky alone, with one camera shared by all
 * captures. Render picks the cube or the quad path by probe type; both place the camera, copy the
 * probe's settings onto it and render into the target. Because the camera is shared, each path
 * sets the projection kind and aspect itself instead of relying on what the last capture left.
 * Convolve works on the same render target and therefore belongs after Render.
 */
#include "Runtime/Environment/ProbeRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapProcessing.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SceneNode.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Only the sky and the clear appear in a capture without a probe.
void PostProcessCullResultsForSkyboxProbes(const SceneNode*, const AABB*, IndexList& visible, void*)
{
    // Emptying the list of visible nodes leaves no scene geometry to draw.
    visible.size = 0;
}

Transform* CameraTransform(Camera& camera)
{
    return QueryTransform(camera.GetGameObject());
}

Transform* ProbeTransform(const ReflectionProbe& probe)
{
    Vezod::GameObject* owner = probe.GetGameObjectPtr();
    return owner != nullptr ? QueryTransform(*owner) : nullptr;
}

// Sets the probe's shadow distance for one render and puts the old one back.
class TemporaryShadowDistance
{
public:
    // Must stay alive across the render call, since the destructor restores the old distance.
    // Without quality settings both ends do nothing.
    explicit TemporaryShadowDistance(float distance) : m_Settings(GetQualitySettingsPtr())
    {
        if (m_Settings == nullptr)
            return;
        m_Saved = m_Settings->GetCurrent().shadowDistance;
        m_Settings->SetShadowDistanceTemporarily(distance);
    }
    ~TemporaryShadowDistance()
    {
        if (m_Settings != nullptr)
            m_Settings->SetShadowDistanceTemporarily(m_Saved);
    }

private:
    QualitySettings* m_Settings;
    float m_Saved = 0.0f;
};

void ApplyCaptureSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(static_cast<int>(probe.m_ClearFlags));
    camera.SetBackgroundColor(ProbeRenderer::QuantiseBackground(probe.m_BackGroundColor));
    camera.SetCullingMask(probe.m_CullingMask.m_Bits);
}
}  // namespace

ColorRGBAf ProbeRenderer::QuantiseBackground(const ColorRGBAf& color)
{
    // Negative values become 0 and values above 1 become exactly 1 without passing through the
    // integer cast. 0.5 gives 127.5 + 0.5 = 128, returned as 128 / 255, about 0.502.
    const auto quantise = [](float v) {
        v = std::max(v, 0.0f);
        const float byte = v > 1.0f ? 255.0f : static_cast<float>(static_cast<int>(v * 255.0f + 0.5f));
        return byte / 255.0f;
    };
    return ColorRGBAf(quantise(color.r), quantise(color.g), quantise(color.b), 1.0f);
}

void ProbeRenderer::Render(ReflectionProbe* probe, int faceMask, bool useOcclusionCulling)
{
    // A null probe goes to the cube path, and a type that is neither quad nor cube renders
    // nothing.
    if (probe != nullptr && probe->m_Type == ReflectionProbe::kTypeQuad)
        RenderQuad(probe, m_RenderTarget, faceMask, useOcclusionCulling);
    else if (probe == nullptr || probe->m_Type == ReflectionProbe::kTypeCube)
        RenderCube(probe, m_RenderTarget, faceMask, useOcclusionCulling);
}

void ProbeRenderer::RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling)
{
    if (target == nullptr)
        return;
    // 63 has the six face bits set, so the first argument is true only when all faces are about to
    // be redrawn; with a smaller mask the others are not rendered here.
    target->DiscardContents(faceMask == 63, true);
    Camera* camera = GetReflectionProbes().GetCamera();
    if (camera == nullptr)
        return;
    Transform* transform = CameraTransform(*camera);
    // Cube faces follow the world axes, so only the probe's position counts, not its rotation.
    transform->SetRotation(Quaternionf::identity());
    // RenderQuad leaves the shared camera orthographic; this undoes it.
    camera->SetOrthographic(false);
    // A counter, not a flag, so it must be lowered again below; no path returns in between.
    ++Skybox::m_DisableSun;
    if (probe != nullptr)
    {
        Transform* probeTransform = ProbeTransform(*probe);
        transform->SetPosition(probeTransform != nullptr ? probeTransform->GetPosition() : Vector3f(0, 0, 0));
        TemporaryShadowDistance shadows(probe->m_ShadowDistance);
        ApplyCaptureSettings(*camera, *probe);
        camera->SetAspect(1.0f);
        camera->SetOcclusionCulling(useOcclusionCulling);
        camera->StandaloneRenderToCubemap(target, faceMask);
    }
    else
    {
        transform->SetPosition(Vector3f(0, 0, 0));
        camera->SetClearFlags(kClearSkybox);
        camera->SetAspect(1.0f);
        // With every node removed by the callback, occlusion culling has no say here and the
        // parameter goes unused.
        camera->StandaloneRenderToCubemap(target, faceMask, &PostProcessCullResultsForSkyboxProbes);
    }
    --Skybox::m_DisableSun;
}

void ProbeRenderer::RenderQuad(ReflectionProbe* probe, RenderTexture* target, int, bool useOcclusionCulling)
{
    Camera* camera = GetReflectionProbes().GetCamera();
    Transform* probeTransform = probe != nullptr ? ProbeTransform(*probe) : nullptr;
    if (camera == nullptr || probeTransform == nullptr)
        return;
    // The matrix is stored by columns, four values each: 0 to 2 hold the right axis, 4 to 6 up, 8
    // to 10 forward and 12 to 14 the position. It carries no scale, so the size of the view is
    // read separately.
    const Matrix4x4f world = probeTransform->GetLocalToWorldMatrixNoScale();
    const Vector3f right(world[0], world[1], world[2]), up(world[4], world[5], world[6]), forward(world[8], world[9], world[10]);
    const Vector3f position(world[12], world[13], world[14]);
    const Vector3f scale = probeTransform->GetWorldScaleLossy();
    Transform* transform = CameraTransform(*camera);
    transform->SetPosition(position + forward * probe->m_NearClip);
    Quaternionf rotation;
    // When the axes yield no rotation the camera keeps the one it had.
    if (LookRotationToQuaternion(forward, up, &rotation))
        transform->SetRotation(rotation);
    (void)right;
    TemporaryShadowDistance shadows(probe->m_ShadowDistance);
    ApplyCaptureSettings(*camera, *probe);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetOrthographic(true);
    // The lower bound of 0.01 keeps a flattened probe from giving an empty view or a division by
    // zero. A scale of x = 4 and y = 2 gives size 2 and aspect 4 / 2 = 2.
    const float size = std::max(scale.y, 0.01f);
    camera->SetOrthographicSize(size);
    camera->SetAspect(std::max(scale.x, 0.01f) / size);
    camera->SetOcclusionCulling(useOcclusionCulling);
    camera->SetTargetTexture(target);
    camera->StandaloneRender(2, nullptr, std::string());
}

void ProbeRenderer::Convolve(bool skipCopy, int faceMask, unsigned firstMip, unsigned lastMip, bool finish)
{
    // Without a target or without mip levels there is nowhere to put blurred levels, so the call
    // does nothing.
    if (m_RenderTarget != nullptr && m_RenderTarget->HasMipMap())
        CubemapGPUConvolution(m_RenderTarget, m_Scratch, skipCopy, faceMask, firstMip, lastMip, finish);
}

void ProbeRenderer::Convolve()
{
    // All six faces from mip 0 on; the largest unsigned value as last mip leaves no level outside
    // the range.
    Convolve(false, 63, 0, 0xFFFFFFFFu, true);
}
