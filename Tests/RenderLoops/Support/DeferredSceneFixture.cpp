/*
 * Builds small lit scenes, renders them off screen through the engine's camera path and reads the
 * pixels back. SetUp prepares the shader, the graphics settings and the cube mesh that the box and
 * camera helpers rely on. RenderFrame then drives the cameras, and an installed hook pair wraps
 * each camera's loop through a free function and two file-wide slots. Settings objects are tracked
 * by instance ID and also placed in the manager context, so teardown has to empty those context
 * slots before the base fixture cleans up.
 */
#include "Tests/RenderLoops/Support/DeferredSceneFixture.h"

#include <GL/gl.h>

#include <fstream>
#include <sstream>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/BuildPaths.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
// File-wide because the custom loop is installed as a plain function and cannot carry captures.
// They outlive a single test, so TearDown and ClearScene empty them; otherwise a later test could
// run a callback that refers to locals already gone.
DeferredSceneGLTest::LoopHook s_DeferredSceneBefore;
DeferredSceneGLTest::LoopHook s_DeferredSceneAfter;

// The camera's own render loop between two hooks. The camera's shadow map
// cache is its own business: without one every light draws its shadows anew.
void DeferredSceneHookedLoop(Camera& camera, CullResults& results)
{
    // Comes before the first hook because that hook may change the culled lights.
    SyncFenceCullResults(results);
    // Either hook may be empty, and calling an empty std::function throws.
    if (s_DeferredSceneBefore)
        s_DeferredSceneBefore(camera, results);
    DoRenderLoop(camera.GetRenderLoop(), camera.CalculateRenderingPath(), results, nullptr, false);
    if (s_DeferredSceneAfter)
        s_DeferredSceneAfter(camera, results);
}

}  // namespace

// Drops alpha. The loop condition needs four whole bytes, so a trailing partial pixel is ignored:
// 10 bytes give 2 pixels, and empty input gives none.
std::vector<DeferredRgb> ToDeferredRgb(const std::vector<uint8_t>& rgba)
{
    std::vector<DeferredRgb> pixels;
    pixels.reserve(rgba.size() / 4);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        pixels.push_back(DeferredRgb{rgba[i], rgba[i + 1], rgba[i + 2]});
    return pixels;
}

// The largest single difference, not the sum: (10, 200, 30) against (12, 190, 30) gives 10. The
// channels are ints, so the subtraction can go negative without wrapping.
int MaxChannelDifference(const DeferredRgb& a, const DeferredRgb& b)
{
    return std::max(std::abs(a.r - b.r), std::max(std::abs(a.g - b.g), std::abs(a.b - b.b)));
}

void DeferredSceneGLTest::SetUp()
{
    GLRenderFixture::SetUp();
    // A fatal assertion returns only from the function it is in, so a failure in the base set-up
    // has to be checked for here.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(gGraphicsCaps.hasDeferredRenderLoop);
    ASSERT_TRUE(gGraphicsCaps.hasPrePassRenderLoop);
    m_Lit = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader", "Demo/Lit");
    ASSERT_NE(nullptr, m_Lit);
    // Returns a reference, so a failure inside it shows only through the check that follows.
    m_Settings = &UseDeferredGraphicsSettings();
    if (HasFatalFailure())
        return;
    MakeCubeMesh(1.0f);
}

void DeferredSceneGLTest::TearDown()
{
    s_DeferredSceneBefore = nullptr;
    s_DeferredSceneAfter = nullptr;
    Camera::SetCustomRenderLoop(nullptr);
    g_DeferredBuffersDump = nullptr;
    // The ID is nonzero only if the test called UseRenderSettings. The context slot is emptied
    // before the base teardown so that it does not keep pointing at a tracked object.
    if (m_RenderSettingsID != 0)
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    if (m_QualityID != 0)
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    GLRenderFixture::TearDown();
}

Vezod::Material& DeferredSceneGLTest::MakeLitMaterial(const ColorRGBAf& tint)
{
    return MakeTintedMaterial(*m_Lit, tint);
}

Vezod::Material& DeferredSceneGLTest::MakeMaterial(Shader& shader, int queue)
{
    Vezod::Material* material = Vezod::Material::CreateMaterial(shader, 0);
    // A negative queue, the default, leaves the material without a custom one. Zero counts as a
    // real queue.
    if (queue >= 0)
        material->SetCustomRenderQueue(queue);
    Track(material->GetInstanceID());
    return *material;
}

MeshRenderer& DeferredSceneGLTest::MakeBox(const Vector3f& position, const Vector3f& scale, Vezod::Material& material, int layer)
{
    MeshRenderer& renderer = MakeCube(position, material);
    renderer.GetGameObject().SetLayer(layer);
    QueryTransform(renderer.GetGameObject())->SetLocalScale(scale);
    // Runs last so that the update sees the new layer and scale.
    UpdatePass();
    return renderer;
}

Quaternionf DeferredSceneGLTest::LookRotation(const Vector3f& forward)
{
    Quaternionf rotation = Quaternionf::identity();
    // An up vector parallel to the direction leaves the roll undefined, so within about 2.6
    // degrees of vertical +Z takes over. Forward (0, -5, 0) normalises to y = -1 and uses +Z; (0,
    // -1, 1) has y of about -0.71 and keeps +Y.
    const Vector3f up = std::fabs(Normalize(forward).y) > 0.999f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
    EXPECT_TRUE(LookRotationToQuaternion(forward, up, &rotation));
    return rotation;
}

Camera& DeferredSceneGLTest::MakeViewCamera(const Vector3f& position, const Vector3f& lookAt, int renderingPath, RenderTexture& target)
{
    Camera& camera = MakeCamera(position);
    // The point must differ from the position, since a zero vector has no direction to turn to.
    QueryTransform(camera.GetGameObject())->SetLocalRotation(LookRotation(lookAt - position));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(renderingPath);
    camera.SetTargetTexture(&target);
    return camera;
}

QualitySettings& DeferredSceneGLTest::UseQuality(float shadowDistance)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    QualitySettings::StoredFields fields = quality->GetStoredFields();
    // Exactly one level remains, so the current quality has to be index 0 to stay within the list.
    fields.levels.assign(1, QualitySettings::QualitySetting());
    fields.levels[0].shadows = 0;
    fields.levels[0].shadowDistance = shadowDistance;
    fields.currentQuality = 0;
    quality->SetStoredFields(std::move(fields));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    // The stored ID also tells TearDown that the context slot needs emptying.
    m_QualityID = quality->GetInstanceID();
    Track(m_QualityID);
    return *quality;
}

RenderSettings& DeferredSceneGLTest::UseRenderSettings()
{
    RenderSettings* settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    m_RenderSettingsID = settings->GetInstanceID();
    Track(m_RenderSettingsID);
    return *settings;
}

// Both hooks run inside this call, between BeginFrame and EndFrame.
void DeferredSceneGLTest::RenderFrame()
{
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    device.EndFrame();
}

std::vector<uint8_t> DeferredSceneGLTest::ReadRGBA8(RenderTexture& texture)
{
    // The texture stays active after the call; ClearScene resets that.
    RenderTexture::SetActive(&texture);
    // Four bytes a pixel, so 64 x 32 takes 8192. The cast to size_t comes first so that the
    // product is not computed in int.
    std::vector<uint8_t> bytes(size_t(texture.GetWidth()) * texture.GetHeight() * 4);
    EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, texture.GetWidth(), texture.GetHeight(), bytes.data()));
    return bytes;
}

// Replaces any earlier pair. The loop stays installed for all cameras until ClearScene or TearDown
// removes it.
void DeferredSceneGLTest::HookRenderLoop(LoopHook before, LoopHook after)
{
    s_DeferredSceneBefore = std::move(before);
    s_DeferredSceneAfter = std::move(after);
    Camera::SetCustomRenderLoop(&DeferredSceneHookedLoop);
}

void DeferredSceneGLTest::ClearScene()
{
    RenderTexture::SetActive(nullptr);
    s_DeferredSceneBefore = nullptr;
    s_DeferredSceneAfter = nullptr;
    Camera::SetCustomRenderLoop(nullptr);
    g_DeferredBuffersDump = nullptr;
    // Naming CameraTest skips the overrides of the classes derived from it, so only that level is
    // torn down and set up again. Quality and render settings therefore stay in the manager
    // context for the next case.
    CameraTest::TearDown();
    CameraTest::SetUp();
}
