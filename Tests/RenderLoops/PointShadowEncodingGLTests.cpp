// Point-light shadows on a device that asks for colour-encoded cube maps, on
// both GL devices off screen: the capability is forced on over Mesa's
// float cube maps, so the same scene renders both ways. A cube over a floor
// under a point lamp with hard shadows of strength 0.6, on the forward,
// deferred shading and light pre-pass paths: the eight-bit map (render-texture
// format 0) shadows exactly the pixels the float map shadows, by the same
// amount; without an eight-bit cube target there is no map and the lamp
// lights the floor unshadowed.
#include <cmath>
#include <string>

#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"

namespace pointshadowtest
{
const int kSize = 128;
const float kStrength = 0.6f;

class PointShadowEncodingGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedCaps = gGraphicsCaps;
        m_Lit = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader", "Demo/Lit");
        ASSERT_NE(nullptr, m_Lit);
        UseDeferredGraphicsSettings();
        QualitySettings* quality =
            static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        quality->Reset();
        QualitySettings::StoredFields fields = quality->GetStoredFields();
        fields.levels.assign(1, QualitySettings::QualitySetting());
        fields.levels[0].shadows = 1;
        fields.levels[0].shadowDistance = 30.0f;
        fields.levels[0].shadowCascades = 1;
        fields.levels[0].shadowResolution = 3;
        fields.levels[0].pixelLightCount = 4;
        fields.currentQuality = 0;
        quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Track(quality->GetInstanceID());
        MakeCubeMesh(2.0f);
        m_Target = &MakeTarget(kSize, kSize);
    }

    void TearDown() override
    {
        gGraphicsCaps = m_SavedCaps;
        g_ShadowMapLog = nullptr;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        GLRenderFixture::TearDown();
    }

    // A floor 16 units wide at height 0 and a cube of side 2 from 0.5 to 2.5
    // over its centre, seen from above at 45 degrees; the lamp 4 over it,
    // reaching far.
    Camera& MakeScene()
    {
        const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
        Camera& camera = MakeCamera(Vector3f(0, 8, -8));
        QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFar(40.0f);
        MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), MakeTintedMaterial(*m_Lit, tint));
        QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
        MakeCube(Vector3f(0, 1.5f, 0), MakeTintedMaterial(*m_Lit, tint));
        // A long range: distances over it stored in a single eight-bit
        // channel would step by 40 cm, more than the receivers' 3 % bias at
        // the floor's 4 to 9 m, and shadow lit floor in bands.
        m_Lamp = &MakeLight(kLightPoint, Vector3f(0, 4, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1), 0.8f, 100.0f);
        return camera;
    }

    void SetShadows(int type)
    {
        ShadowSettings shadows = m_Lamp->GetShadowSettings();
        shadows.m_Type = type;
        shadows.m_Strength = kStrength;
        m_Lamp->SetShadowSettings(shadows);
    }

    // The picture, and the formats of the maps drawn for it.
    std::vector<GLRenderPixel> RenderPath(Camera& camera, int path, std::vector<int>& formats)
    {
        camera.SetRenderingPath(path);
        dynamic_array<ShadowMapRecord> maps;
        g_ShadowMapLog = &maps;
        std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
        g_ShadowMapLog = nullptr;
        formats.clear();
        for (const ShadowMapRecord& record : maps)
            formats.push_back(record.format);
        return pixels;
    }

    GLRenderPixel At(Camera& camera, const std::vector<GLRenderPixel>& pixels, const Vector3f& world)
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        return pixels[size_t(p.y * kSize) * kSize + size_t(p.x * kSize)];
    }

    // The pixels that differ by more than the tolerance in some channel.
    static int Differing(const std::vector<GLRenderPixel>& a, const std::vector<GLRenderPixel>& b, int tolerance)
    {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += std::max(std::abs(a[i].r - b[i].r), std::max(std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b))) > tolerance ? 1 : 0;
        return count + static_cast<int>(a.size() != b.size());
    }

    Shader* m_Lit = nullptr;
    Light* m_Lamp = nullptr;
    RenderTexture* m_Target = nullptr;
    GraphicsCaps m_SavedCaps;
};

// The cube (half width 1, from 0.5 to 2.5) under the lamp at 4 shadows the
// floor out to 2.67 from the centre.
const Vector3f kInShadow[] = {Vector3f(0.0f, 0.0f, -1.8f), Vector3f(0.8f, 0.0f, -1.8f), Vector3f(-0.8f, 0.0f, -1.6f)};
const Vector3f kOutside[] = {Vector3f(3.5f, 0.0f, -3.0f), Vector3f(-3.5f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -3.5f)};

TEST_P(PointShadowEncodingGLTest, AnEightBitCubeMapShadowsWhereTheFloatMapDoes)
{
    ASSERT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[14] || gGraphicsCaps.supportsRenderTextureFormat[12] ||
                gGraphicsCaps.supportsRenderTextureFormat[15]);
    ASSERT_FALSE(gGraphicsCaps.needsColorEncodedPointShadows) << "the device renders into float cube maps";
    Camera& camera = MakeScene();
    const struct
    {
        int path;
        const char* name;
    } paths[] = {{kRenderPathForward, "forward"}, {kRenderPathDeferred, "deferred shading"}, {kRenderPathPrePass, "light pre-pass"}};
    for (const auto& p : paths)
    {
        SCOPED_TRACE(p.name);
        std::vector<int> formats;
        gGraphicsCaps.needsColorEncodedPointShadows = false;
        SetShadows(0);
        const std::vector<GLRenderPixel> plain = RenderPath(camera, p.path, formats);
        EXPECT_TRUE(formats.empty());
        SetShadows(1);
        const std::vector<GLRenderPixel> floatMap = RenderPath(camera, p.path, formats);
        ASSERT_EQ(1u, formats.size());
        EXPECT_NE(0, formats[0]);
        gGraphicsCaps.needsColorEncodedPointShadows = true;
        const std::vector<GLRenderPixel> encoded = RenderPath(camera, p.path, formats);
        ASSERT_EQ(1u, formats.size());
        EXPECT_EQ(0, formats[0]) << "an ARGB32 cube map";
        for (const Vector3f& point : kInShadow)
        {
            const GLRenderPixel lit = At(camera, plain, point), shadowed = At(camera, encoded, point);
            EXPECT_GT(lit.r, 40) << point.x << ", " << point.z;
            EXPECT_NEAR(lit.r * (1.0 - kStrength), shadowed.r, 3) << point.x << ", " << point.z;
            EXPECT_NEAR(lit.g * (1.0 - kStrength), shadowed.g, 3) << point.x << ", " << point.z;
        }
        for (const Vector3f& point : kOutside)
            EXPECT_NEAR(At(camera, plain, point).r, At(camera, encoded, point).r, 2) << point.x << ", " << point.z;
        // The whole pictures agree but for a few pixels along the shadow's
        // edge, where the two maps' texels round apart.
        EXPECT_LE(Differing(floatMap, encoded, 3), kSize / 4);
    }
}

// Asked for an eight-bit map on a device that cannot render into one, the
// lamp gets no map: it lights the floor as without shadows, never black.
TEST_P(PointShadowEncodingGLTest, WithoutAnEightBitTargetThePointLampCastsNoShadow)
{
    Camera& camera = MakeScene();
    std::vector<int> formats;
    SetShadows(0);
    const std::vector<GLRenderPixel> plain = RenderPath(camera, kRenderPathForward, formats);
    gGraphicsCaps.needsColorEncodedPointShadows = true;
    gGraphicsCaps.supportsRenderTextureFormat[0] = false;
    SetShadows(1);
    const std::vector<GLRenderPixel> image = RenderPath(camera, kRenderPathForward, formats);
    EXPECT_TRUE(formats.empty());
    EXPECT_EQ(0, Differing(plain, image, 1));
    EXPECT_GT(At(camera, image, kInShadow[0]).r, 40);
}

// Both rules of the capability: a device with a float colour target keeps
// float point shadows; one with only eight-bit targets asks for them encoded.
TEST(PointShadowEncodingCaps, DevicesWithoutFloatTargetsAskForEncodedPointShadows)
{
    const struct
    {
        int formats[4];
        bool encoded;
    } cases[] = {{{0, 14, -1, -1}, false}, {{0, 12, -1, -1}, false}, {{0, 15, -1, -1}, false}, {{0, -1, -1, -1}, true}, {{2, 11, -1, -1}, false}};
    const GraphicsCaps saved = gGraphicsCaps;
    for (const auto& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        for (int format : c.formats)
            if (format >= 0)
                gGraphicsCaps.supportsRenderTextureFormat[format] = true;
        gGraphicsCaps.SharedCapsPostInitialize(1024);
        EXPECT_EQ(c.encoded, gGraphicsCaps.needsColorEncodedPointShadows) << c.formats[0] << " " << c.formats[1];
    }
    gGraphicsCaps = saved;
}
}  // namespace pointshadowtest

using pointshadowtest::PointShadowEncodingGLTest;
INSTANTIATE_TEST_SUITE_P(BothDevices, PointShadowEncodingGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
