// Shadows of deferred lights on both GL devices off screen (Mesa): a
// cube over a floor under a sun, a spot and a point lamp with hard shadows of
// strength 0.6, drawn by a camera's real render loop on the forward, deferred
// shading and light pre-pass paths and read back. The shadowed floor must
// show 1 - strength of its lit value on every path and the three images must
// agree as the unshadowed deferred images do; a forward leftover takes the
// sun's mask from the camera's shadow map cache; each light's map is drawn
// once per camera render and the pool is empty after the frame; lights whose
// shadows are off or cannot be made are drawn unshadowed, never black.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
// The demo's lit shader without its deferred and pre-pass passes: objects
// drawn with it are the deferred paths' forward leftovers.
std::string ForwardOnlyLitText()
{
    std::string text = ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader");
    for (const char* mode : {"Deferred", "PrePassBase", "PrePassFinal"})
    {
        const size_t tag = text.find(std::string("Tags { \"LightMode\" = \"") + mode + "\" }");
        if (tag == std::string::npos)
            continue;
        const size_t begin = text.rfind("\n    Pass {", tag);
        const size_t end = text.find("\n    Pass {", tag);
        text.erase(begin, end - begin);
    }
    const size_t name = text.find("\"Demo/Lit\"");
    text.replace(name, 10, "\"Test/LitForwardOnly\"");
    return text;
}

const float kPi = 3.14159265f;
const float kStrength = 0.6f;
const int kSize = 128;

struct QualityChoice
{
    int shadows = 1;
    float shadowDistance = 30.0f;
};

class DeferredShadowGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Lit = LoadShader(ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader"));
        ASSERT_NE(nullptr, m_Lit);
        UseDeferredGraphicsSettings();
        // The sun's mask is collected by the built-in collect shader, found
        // through the script mapper as in a player.
        ASSERT_NE(nullptr, UseCollectShader());
        UseQuality(QualityChoice());
        MakeCubeMesh(2.0f);
        m_SavedCaps = gGraphicsCaps;
    }

    void TearDown() override
    {
        gGraphicsCaps = m_SavedCaps;
        g_ShadowMapLog = nullptr;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        GLRenderFixture::TearDown();
    }

    void UseQuality(const QualityChoice& choice)
    {
        QualitySettings* quality =
            static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        quality->Reset();
        QualitySettings::StoredFields fields = quality->GetStoredFields();
        fields.levels.assign(1, QualitySettings::QualitySetting());
        fields.levels[0].shadows = choice.shadows;
        fields.levels[0].shadowDistance = choice.shadowDistance;
        fields.levels[0].shadowCascades = 1;
        // Full-size maps: a 16-texel cube face is too coarse for its 3 % bias.
        fields.levels[0].shadowResolution = 3;
        fields.levels[0].pixelLightCount = 4;
        fields.currentQuality = 0;
        quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Track(quality->GetInstanceID());
    }

    Vezod::Material& MakeMaterial(Shader& shader, const ColorRGBAf& tint) { return MakeTintedMaterial(shader, tint); }

    // A floor 16 units wide at height 0 and a cube of side 2 from 0.5 to 2.5
    // over its centre, seen from above at 45 degrees.
    Camera& MakeFloorAndCube(Shader& floorShader)
    {
        Camera& camera = MakeCamera(Vector3f(0, 8, -8));
        QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 4.0f));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFar(40.0f);
        MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), MakeMaterial(floorShader, m_Tint));
        QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
        MakeCube(Vector3f(0, 1.5f, 0), MakeMaterial(*m_Lit, m_Tint));
        return camera;
    }

    Light& MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation, int shadowType)
    {
        Light& light = GLRenderFixture::MakeLight(type, position, rotation, ColorRGBAf(1, 1, 1, 1), type == kLightDirectional ? 1.0f : 2.0f, 12.0f);
        if (type == kLightSpot)
        {
            // A white cookie: the light is bounded by its pyramid alone.
            light.SetSpotAngle(120.0f);
            light.SetCookie(&WhiteTexture());
        }
        ShadowSettings shadows;
        shadows.m_Type = shadowType;
        shadows.m_Strength = kStrength;
        light.SetShadowSettings(shadows);
        light.AwakeFromLoad(kDefaultAwakeFromLoad);
        return light;
    }

    Light& MakeSun(int shadowType) { return MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi * 0.75f), shadowType); }
    Light& MakeLamp(LightType type, int shadowType)
    {
        return MakeLight(type, Vector3f(0, 4, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2.0f), shadowType);
    }

    std::vector<GLRenderPixel> RenderPath(Camera& camera, int path)
    {
        camera.SetRenderingPath(path);
        return Render(camera, m_Target != nullptr ? *m_Target : *(m_Target = &MakeTarget(kSize, kSize)));
    }

    GLRenderPixel At(Camera& camera, const std::vector<GLRenderPixel>& pixels, const Vector3f& world)
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        return pixels[size_t(p.y * kSize) * kSize + size_t(p.x * kSize)];
    }

    // Every pixel within the tolerance; answers the count of lit ones.
    static int ExpectImagesAgree(const std::vector<GLRenderPixel>& a, const std::vector<GLRenderPixel>& b, int tolerance, const char* what)
    {
        EXPECT_EQ(a.size(), b.size());
        int lit = 0, failures = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            const int d = std::max(std::abs(a[i].r - b[i].r), std::max(std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)));
            if (d > tolerance && ++failures <= 5)
                ADD_FAILURE() << what << ": pixel " << i % kSize << "," << i / kSize << ": (" << a[i].r << "," << a[i].g << "," << a[i].b
                              << ") against (" << b[i].r << "," << b[i].g << "," << b[i].b << ")";
            lit += a[i].r + a[i].g + a[i].b > 0 ? 1 : 0;
        }
        EXPECT_EQ(0, failures) << what;
        return lit;
    }

    // Shadowed points show 1 - strength of the unshadowed image, the others
    // its value, within the tolerance.
    void ExpectShadowed(Camera& camera, const std::vector<GLRenderPixel>& plain, const std::vector<GLRenderPixel>& shadowed,
                        std::initializer_list<Vector3f> inShadow, std::initializer_list<Vector3f> outside, double tolerance, const char* what)
    {
        for (const Vector3f& point : inShadow)
        {
            const GLRenderPixel before = At(camera, plain, point), after = At(camera, shadowed, point);
            EXPECT_GT(before.r, 40) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(before.r * (1.0 - kStrength), after.r, tolerance) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(before.g * (1.0 - kStrength), after.g, tolerance) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(before.b * (1.0 - kStrength), after.b, tolerance) << what << " at " << point.x << ", " << point.z;
        }
        for (const Vector3f& point : outside)
        {
            const GLRenderPixel before = At(camera, plain, point), after = At(camera, shadowed, point);
            EXPECT_GT(before.r, 10) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(before.r, after.r, tolerance) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(before.g, after.g, tolerance) << what << " at " << point.x << ", " << point.z;
        }
    }

    static int PoolTaken() { return GetRenderBufferManager().GetTakenCount(); }

    static Rizuzev::FastPropertyName Property(const std::string& text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text.c_str());
        return name;
    }

    Shader* m_Lit = nullptr;
    RenderTexture* m_Target = nullptr;
    GraphicsCaps m_SavedCaps;
    const ColorRGBAf m_Tint = ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f);
};

// The floor in the cube's shadow under the sun: in front of the cube, seen past it.
const std::initializer_list<Vector3f> kSunShadowed = {Vector3f(0.0f, 0.0f, -2.2f), Vector3f(0.3f, 0.0f, -2.5f), Vector3f(-0.5f, 0.0f, -1.6f)};
const std::initializer_list<Vector3f> kSunLit = {Vector3f(3.0f, 0.0f, -2.5f), Vector3f(-3.0f, 0.0f, -4.0f), Vector3f(0.0f, 0.0f, 4.0f)};

// The sun's hard shadow of strength 0.6 on the three paths: the shadowed
// floor is 0.4 of the unshadowed image and the rest unchanged on each, and
// the deferred images agree with the forward one within the steps the
// unshadowed deferred images already differ by (exp2(-light) kept in 10 bits
// for deferred shading, 8 bits for the pre-pass). Each render draws the map
// once (nothing is left over to want it from the cache), runs the sun's
// command buffers at its four shadow events and leaves the pool empty.
TEST_P(DeferredShadowGLTest, TheSunsShadowIsTheSameOnAllThreePaths)
{
    Camera& camera = MakeFloorAndCube(*m_Lit);
    Light& sun = MakeSun(0);
    const std::vector<GLRenderPixel> plain = RenderPath(camera, kRenderPathDeferred);
    ShadowSettings shadows = sun.GetShadowSettings();
    shadows.m_Type = 1;
    sun.SetShadowSettings(shadows);
    const char* const marks[4] = {"_DeferredSunEvent0", "_DeferredSunEvent1", "_DeferredSunEvent2", "_DeferredSunEvent3"};
    for (int event = 0; event < 4; ++event)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
        buffer->AddSetGlobalFloat(Property(marks[event]), 1.0f);
        buffer->AddSetGlobalFloat(Property("_DeferredSunLastEvent"), static_cast<float>(event));
        ASSERT_TRUE(sun.GetRenderEventsContext().AddCommandBuffer(event, buffer));
        buffer->Release();
    }
    Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    auto globalFloat = [&](const char* text) {
        const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kFloat, Property(text));
        return offset < 0 ? -1.0f : *globals.GetValueAt<float>(offset);
    };

    const std::vector<GLRenderPixel> forward = RenderPath(camera, kRenderPathForward);
    ExpectShadowed(camera, plain, forward, kSunShadowed, kSunLit, 3.0, "forward");
    const struct
    {
        int path;
        int tolerance;
        const char* name;
    } paths[] = {{kRenderPathDeferred, 3, "deferred shading"}, {kRenderPathPrePass, 4, "light pre-pass"}};
    for (const auto& path : paths)
    {
        for (const char* mark : marks)
            globals.SetFloat(Property(mark), 0.0f);
        dynamic_array<ShadowMapRecord> maps;
        g_ShadowMapLog = &maps;
        const std::vector<GLRenderPixel> image = RenderPath(camera, path.path);
        g_ShadowMapLog = nullptr;
        ExpectShadowed(camera, plain, image, kSunShadowed, kSunLit, 3.0, path.name);
        EXPECT_GT(ExpectImagesAgree(forward, image, path.tolerance, path.name), kSize * kSize / 4);
        ASSERT_EQ(1u, maps.size()) << path.name;
        EXPECT_FALSE(maps[0].fromCache) << path.name;
        EXPECT_EQ(kLightDirectional, maps[0].lightType) << path.name;
        for (const char* mark : marks)
            EXPECT_EQ(1.0f, globalFloat(mark)) << path.name << " " << mark;
        EXPECT_EQ(3.0f, globalFloat("_DeferredSunLastEvent")) << path.name;
        EXPECT_EQ(0, PoolTaken()) << path.name;
    }
    sun.GetRenderEventsContext().RemoveAllCommandBuffers();
}

// An HDR camera on the light pre-pass adds its lights into a half-float
// light buffer: after the sun's map and mask were drawn the buffer is bound
// again, and the shadowed floor is 0.4 of the unshadowed one. (Deferred
// shading keeps HDR off on this device: it has no mixed-depth targets.)
TEST_P(DeferredShadowGLTest, AnHDRPrePassCamerasSunShadowLandsInItsLightBuffer)
{
    m_Target = &MakeTarget(kSize, kSize, true);
    Camera& camera = MakeFloorAndCube(*m_Lit);
    camera.SetHDR(true);
    Light& sun = MakeSun(0);
    const char* what = "HDR light pre-pass";
    ShadowSettings shadows = sun.GetShadowSettings();
    shadows.m_Type = 0;
    sun.SetShadowSettings(shadows);
    const std::vector<GLRenderPixel> plain = RenderPath(camera, kRenderPathPrePass);
    EXPECT_TRUE(camera.GetUsingHDR()) << what;
    shadows.m_Type = 1;
    sun.SetShadowSettings(shadows);
    const std::vector<GLRenderPixel> shadowed = RenderPath(camera, kRenderPathPrePass);
    ExpectShadowed(camera, plain, shadowed, kSunShadowed, kSunLit, 3.0, what);
    EXPECT_EQ(0, PoolTaken()) << what;
}

// A spot and a point lamp over the cube, hard and (with quality 2) soft: the
// floor in the cube's shadow is 0.4 of the unshadowed light on the deferred
// paths as on the forward path, and the floor beyond it is unchanged; the
// hard point lamp's deferred images match the forward one throughout. Soft
// shadows filter only near the shadow's edge: the points here lie well inside
// or well outside it.
TEST_P(DeferredShadowGLTest, SpotAndPointLampsShadowTheFloorOnEveryPath)
{
    const struct
    {
        LightType type;
        int shadowType;
        const char* name;
    } lamps[] = {{kLightSpot, 1, "hard spot"}, {kLightPoint, 1, "hard point"}, {kLightSpot, 2, "soft spot"}, {kLightPoint, 2, "soft point"}};
    Camera& camera = MakeFloorAndCube(*m_Lit);
    for (const auto& lamp : lamps)
    {
        SCOPED_TRACE(lamp.name);
        UseQuality(QualityChoice{lamp.shadowType, 30.0f});
        Light& light = MakeLamp(lamp.type, 0);
        // The cube (half width 1, from 0.5 to 2.5) under the lamp at 4 shadows
        // the floor out to 2.67 from the centre.
        const std::initializer_list<Vector3f> inShadow = {Vector3f(0.0f, 0.0f, -1.8f), Vector3f(0.8f, 0.0f, -1.8f), Vector3f(-0.8f, 0.0f, -1.6f)};
        const std::initializer_list<Vector3f> outside = {Vector3f(3.5f, 0.0f, -3.0f), Vector3f(-3.5f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -3.5f)};
        std::vector<GLRenderPixel> forwardShadowed;
        for (int path : {kRenderPathForward, kRenderPathDeferred, kRenderPathPrePass})
        {
            ShadowSettings shadows = light.GetShadowSettings();
            shadows.m_Type = 0;
            light.SetShadowSettings(shadows);
            const std::vector<GLRenderPixel> plain = RenderPath(camera, path);
            shadows.m_Type = lamp.shadowType;
            light.SetShadowSettings(shadows);
            dynamic_array<ShadowMapRecord> maps;
            g_ShadowMapLog = &maps;
            const std::vector<GLRenderPixel> shadowed = RenderPath(camera, path);
            g_ShadowMapLog = nullptr;
            const std::string what = std::string(lamp.name) + " on path " + std::to_string(path);
            ExpectShadowed(camera, plain, shadowed, inShadow, outside, 3.0, what.c_str());
            // The hard point lamp has the same light and shadow term on every
            // path: the whole deferred images agree with the forward one.
            if (lamp.type == kLightPoint && lamp.shadowType == 1)
            {
                if (path == kRenderPathForward)
                    forwardShadowed = shadowed;
                else
                    EXPECT_GT(ExpectImagesAgree(forwardShadowed, shadowed, path == kRenderPathDeferred ? 3 : 4, what.c_str()), kSize * kSize / 4);
            }
            ASSERT_EQ(1u, maps.size()) << what;
            EXPECT_EQ(lamp.type, maps[0].lightType) << what;
            EXPECT_EQ(0, PoolTaken()) << what;
        }
        Destroy(light.GetGameObject());
    }
}

// A shadow distance of 9.5 leaves the floor under the cube (10 units
// along the view) beyond it: the lamps' maps are still drawn for the cube,
// but on the floor their shadows have faded out and it shows its unshadowed
// value on both deferred paths.
TEST_P(DeferredShadowGLTest, LampShadowsFadeOutBeyondTheShadowDistance)
{
    UseQuality(QualityChoice{1, 9.5f});
    Camera& camera = MakeFloorAndCube(*m_Lit);
    for (LightType type : {kLightSpot, kLightPoint})
    {
        Light& light = MakeLamp(type, 0);
        for (int path : {kRenderPathDeferred, kRenderPathPrePass})
        {
            const std::string what = std::string(type == kLightSpot ? "spot" : "point") + " on path " + std::to_string(path);
            ShadowSettings shadows = light.GetShadowSettings();
            shadows.m_Type = 0;
            light.SetShadowSettings(shadows);
            const std::vector<GLRenderPixel> plain = RenderPath(camera, path);
            shadows.m_Type = 1;
            light.SetShadowSettings(shadows);
            dynamic_array<ShadowMapRecord> maps;
            g_ShadowMapLog = &maps;
            const std::vector<GLRenderPixel> faded = RenderPath(camera, path);
            g_ShadowMapLog = nullptr;
            EXPECT_EQ(1u, maps.size()) << what;
            for (const Vector3f& point : {Vector3f(0.0f, 0.0f, -1.8f), Vector3f(0.8f, 0.0f, -1.8f)})
            {
                EXPECT_GT(At(camera, plain, point).r, 40) << what;
                EXPECT_NEAR(At(camera, plain, point).r, At(camera, faded, point).r, 1) << what << " at " << point.x << ", " << point.z;
            }
        }
        Destroy(light.GetGameObject());
    }
}

// The floor has no deferred pass: it is a forward leftover that receives the
// sun's shadow. The deferred light keeps its mask in the camera's cache, the
// leftover's forward pass reads it from there (the map is drawn once, the
// cache hit counted), the floor shows the same shadow as on the forward path
// and the cached mask goes back to the pool with the frame.
TEST_P(DeferredShadowGLTest, AForwardLeftoverReceivesTheSunsShadowFromTheCache)
{
    Shader* forwardOnly = LoadShader(ForwardOnlyLitText());
    ASSERT_NE(nullptr, forwardOnly);
    Camera& camera = MakeFloorAndCube(*forwardOnly);
    MakeSun(1);
    const std::vector<GLRenderPixel> forward = RenderPath(camera, kRenderPathForward);
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        const std::string what = "path " + std::to_string(path);
        dynamic_array<ShadowMapRecord> maps;
        g_ShadowMapLog = &maps;
        const std::vector<GLRenderPixel> image = RenderPath(camera, path);
        g_ShadowMapLog = nullptr;
        ASSERT_EQ(2u, maps.size()) << what;
        EXPECT_FALSE(maps[0].fromCache) << what;
        EXPECT_TRUE(maps[1].fromCache) << what;
        EXPECT_EQ(maps[0].lightInstanceID, maps[1].lightInstanceID) << what;
        // The cached texture is the camera-sized mask.
        EXPECT_EQ(kSize, maps[1].width) << what;
        for (const Vector3f& point : kSunShadowed)
        {
            const GLRenderPixel f = At(camera, forward, point), d = At(camera, image, point);
            EXPECT_NEAR(f.r, d.r, 1) << what << " at " << point.x << ", " << point.z;
            EXPECT_NEAR(f.g, d.g, 1) << what << " at " << point.x << ", " << point.z;
        }
        for (const Vector3f& point : kSunLit)
            EXPECT_NEAR(At(camera, forward, point).r, At(camera, image, point).r, 1) << what << " at " << point.x << ", " << point.z;
        EXPECT_EQ(0, PoolTaken()) << what;
    }
}

// Shadows that are off or cannot be made: the shadowed light is drawn as if
// it cast none (never black), and a map that cannot be made is said once
// over two frames.
TEST_P(DeferredShadowGLTest, LightsWithoutAShadowMapAreDrawnUnshadowed)
{
    const struct
    {
        const char* name;
        LightType type;
        QualityChoice quality;
        void (*breakCaps)();
        const char* said;
    } cases[] = {
        {"shadows off in the quality level", kLightDirectional, QualityChoice{0, 30.0f}, nullptr, nullptr},
        {"shadow distance 0", kLightDirectional, QualityChoice{1, 0.0f}, nullptr, nullptr},
        {"no cube render textures", kLightPoint, QualityChoice{1, 30.0f}, [] { gGraphicsCaps.hasRenderToCubemap = false; }, "cube"},
        {"a video memory budget too small for any map", kLightSpot, QualityChoice{1, 30.0f}, [] { gGraphicsCaps.videoMemoryMB = 0.001f; },
         "video memory"},
    };
    Camera& camera = MakeFloorAndCube(*m_Lit);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseQuality(c.quality);
        Light& light = c.type == kLightDirectional ? MakeSun(0) : MakeLamp(c.type, 0);
        for (int path : {kRenderPathDeferred, kRenderPathPrePass})
        {
            const std::vector<GLRenderPixel> plain = RenderPath(camera, path);
            ShadowSettings shadows = light.GetShadowSettings();
            shadows.m_Type = 1;
            light.SetShadowSettings(shadows);
            if (c.breakCaps != nullptr)
                c.breakCaps();
            LogCapture log;
            std::vector<GLRenderPixel> first = RenderPath(camera, path), second = RenderPath(camera, path);
            gGraphicsCaps = m_SavedCaps;
            shadows.m_Type = 0;
            light.SetShadowSettings(shadows);
            const std::string what = std::string(c.name) + " on path " + std::to_string(path);
            EXPECT_GT(ExpectImagesAgree(plain, first, 0, what.c_str()), kSize * kSize / 4);
            ExpectImagesAgree(plain, second, 0, what.c_str());
            int said = 0;
            for (const CapturedLog& entry : log.Entries())
                said += c.said != nullptr && entry.message.find(c.said) != std::string::npos ? 1 : 0;
            // Said once for the light over every frame and path.
            if (c.said != nullptr)
            {
                EXPECT_EQ(path == kRenderPathDeferred ? 1 : 0, said) << what;
            }
            EXPECT_EQ(0, PoolTaken()) << what;
        }
        Destroy(light.GetGameObject());
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeferredShadowGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
