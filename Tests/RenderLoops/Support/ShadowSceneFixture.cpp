/*
 * Builds small lit scenes for shadow tests and turns rendered targets into numbers a test can
 * compare. SetUp loads the lit shader and the shared cube mesh on top of the base fixture, and the
 * Make methods and UseQuality then assemble a scene from them. After a render, ReadBack fetches a
 * texture's pixels and At picks the one under a world point. UseQuality and the shadow-map log
 * work through global pointers, which TearDown clears before the base fixture goes.
 */
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/BuildPaths.h"

void ShadowSceneFixture::SetUp()
{
    GLRenderFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before anything is loaded.
    if (HasFatalFailure())
        return;
    m_Lit = LoadShader(ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader"));
    ASSERT_NE(nullptr, m_Lit);
    ASSERT_STREQ("Demo/Lit", m_Lit->GetName());
    MakeCubeMesh(2.0f);
}

void ShadowSceneFixture::TearDown()
{
    // Both globals are cleared before the base teardown, so neither the log nor the quality
    // settings made by UseQuality can be reached through them while it runs.
    g_ShadowMapLog = nullptr;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    GLRenderFixture::TearDown();
}

void ShadowSceneFixture::UseQuality(const ShadowQuality& q)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    QualitySettings::StoredFields fields = quality->GetStoredFields();
    // Exactly one level is left, so index 0 below is the only valid current quality. Fields that
    // ShadowQuality does not carry keep the defaults of QualitySetting.
    fields.levels.assign(1, QualitySettings::QualitySetting());
    QualitySettings::QualitySetting& level = fields.levels[0];
    level.shadows = q.shadows;
    level.shadowDistance = q.shadowDistance;
    level.shadowCascades = q.shadowCascades;
    level.shadowResolution = q.shadowResolution;
    level.shadowProjection = q.shadowProjection;
    level.shadowCascade2Split = q.shadowCascade2Split;
    level.shadowCascade4Split = q.shadowCascade4Split;
    level.pixelLightCount = q.pixelLightCount;
    fields.currentQuality = 0;
    quality->SetStoredFields(std::move(fields));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    Track(quality->GetInstanceID());
}

void ShadowSceneFixture::InstallCollectShader()
{
    // ASSERT needs a function returning void and leaves only this one; a test that must stop has
    // to check HasFatalFailure itself.
    ASSERT_NE(nullptr, UseCollectShader());
}

Vezod::Material& ShadowSceneFixture::MakeLitMaterial(const ColorRGBAf& tint)
{
    return MakeTintedMaterial(*m_Lit, tint);
}

Light& ShadowSceneFixture::MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation, float range)
{
    // The qualified call is needed because this class's MakeLight hides the base one with the
    // longer parameter list.
    return GLRenderFixture::MakeLight(type, position, rotation, ColorRGBAf(1, 1, 1, 1), 1.0f, range);
}

Camera& ShadowSceneFixture::MakeViewCamera(const Vector3f& position, float farClip)
{
    Camera& camera = MakeCamera(position);
    // A positive quarter of pi about x tips the forward axis from +z down towards -y.
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    camera.SetFar(farClip);
    return camera;
}

void ShadowSceneFixture::MakeFloorAndCube(Vezod::Material& material)
{
    // The cube mesh reaches 1 from its centre, so scaled by 0.1 about y = -0.1 the floor's top
    // lies at y = 0. The cube spans y 0.5 to 2.5, leaving a gap for its shadow.
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MakeCube(Vector3f(0, 1.5f, 0), material);
}

GLRenderPixel ShadowSceneFixture::At(const std::vector<GLRenderPixel>& pixels, const Camera& camera, int width, int height, const Vector3f& world)
{
    const Vector3f p = camera.WorldToViewportPoint(world);
    // Clamping keeps the index in range: at width 64, p.x = 0.5 gives column 32 and p.x = 1.0
    // gives 64, cut to 63. A point outside the view therefore yields an edge pixel, not a failure.
    const int x = std::min(width - 1, std::max(0, static_cast<int>(p.x * width)));
    const int y = std::min(height - 1, std::max(0, static_cast<int>(p.y * height)));
    return pixels[size_t(y) * width + x];
}

std::vector<GLRenderPixel> ShadowSceneFixture::ReadBack(RenderTexture& texture)
{
    // The capture reads the active target, and the texture stays active after the call.
    RenderTexture::SetActive(&texture);
    std::vector<uint8_t> bytes(size_t(texture.GetWidth()) * texture.GetHeight() * 4);
    EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, texture.GetWidth(), texture.GetHeight(), bytes.data()));
    std::vector<GLRenderPixel> pixels;
    pixels.reserve(bytes.size() / 4);
    for (size_t i = 0; i < bytes.size(); i += 4)
        pixels.push_back(GLRenderPixel{bytes[i], bytes[i + 1], bytes[i + 2]});
    return pixels;
}

int ShadowSceneFixture::Byte(double v)
{
    // Clamps first, then rounds halves up: 0.5 becomes 127.5 and so 128, while 1.7 becomes 255.
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
}

int ShadowSceneFixture::PoolTexturesInUse()
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    // -1 keeps a missing pool distinct from a pool with nothing taken.
    return manager != nullptr ? manager->GetTakenCount() : -1;
}

bool ShadowSceneFixture::WritePNG(const std::string& path, const std::vector<GLRenderPixel>& pixels, int width, int height)
{
    if (pixels.size() != size_t(width) * height)
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const GLRenderPixel& p : pixels)
    {
        rgb.push_back(static_cast<uint8_t>(p.r));
        rgb.push_back(static_cast<uint8_t>(p.g));
        rgb.push_back(static_cast<uint8_t>(p.b));
    }
    dynamic_array<uint8_t> encoded(kMemTempAlloc);
    if (!ConvertBufferToPNGBuffer(rgb.data(), width, height, width * 3, kTexFormatRGB24, &encoded, WriteToBufferFunc))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    // A path that could not be opened leaves the stream in a failed state, so that case returns
    // false too.
    return out.good();
}
