// The forward and vertex-lit paths on the GL devices off screen (Mesa): a cube
// with the demo's lit shader under one directional light, drawn by a camera's
// real render loop into a texture, read back and held against the 8-bit value
// computed here from tint, light colour, intensity and N.L on each flat face;
// a point light adding its own pass; the vertex-lit subshader of the same
// shader for a vertex-lit camera; the graphics settings' materials of the
// built-in pass shaders.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
int PowerOfTwoAtLeastForShadowTest(int x)
{
    int p = 1;
    while (p < x)
        p *= 2;
    return p;
}

using LitPixel = GLRenderPixel;

std::string DemoShaderText(const char* file)
{
    return ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/" + file);
}

class ForwardRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->Reset();
        m_Shader->SetScript(DemoShaderText("Lit.shader"), false);
        m_Shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_STREQ("Demo/Lit", m_Shader->GetName());
        Track(m_Shader->GetInstanceID());
        MakeCubeMesh(2.0f);
    }

    using GLRenderFixture::MakeTarget;
    RenderTexture& MakeTarget(int size) { return GLRenderFixture::MakeTarget(size, size); }

    Vezod::Material& MakeLitMaterial(const ColorRGBAf& tint)
    {
        return MakeTintedMaterial(*m_Shader, tint);
    }

    Light& MakeLight(LightType type, const Vector3f& position, const ColorRGBAf& color, float intensity, const Quaternionf& rotation)
    {
        return GLRenderFixture::MakeLight(type, position, rotation, color, intensity, 6.0f);
    }

    static int Byte(double v) { return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); }

    Shader* m_Shader = nullptr;
};

// The sun looks along (0, -1, 1) / sqrt 2 from above and in front: the cube's
// top face (normal +y) and front face (normal -z) both get N.L = 1 / sqrt 2,
// its side faces nothing.
TEST_P(ForwardRenderGLTest, SunLitFacesMatchTintTimesLightTimesNDotL)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 3, -6));
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), std::atan2(3.0f, 6.0f)));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    const ColorRGBAf tint(0.8f, 0.6f, 0.4f, 1.0f);
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(tint));
    const ColorRGBAf sun(1.0f, 0.9f, 0.7f, 1.0f);
    const float intensity = 0.9f;
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), sun, intensity, AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
    dynamic_array<ForwardDrawRecord> draws;
    g_ForwardDrawLog = &draws;
    const std::vector<LitPixel> pixels = Render(camera, target);
    // One forward-base draw: no additive light, no vertex pass.
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(Rizuzev::kPassForwardBase, draws[0].lightMode);
    const double ndotl = std::sqrt(0.5);
    const LitPixel expected{Byte(tint.r * sun.r * intensity * ndotl), Byte(tint.g * sun.g * intensity * ndotl),
                            Byte(tint.b * sun.b * intensity * ndotl)};
    // The front face fills the centre, the top face the band above it.
    for (const auto& at : {std::make_pair(size / 2, size / 2 - 4), std::make_pair(size / 2, size / 2 + 7)})
    {
        const LitPixel& p = pixels[size_t(at.second) * size + at.first];
        EXPECT_NEAR(expected.r, p.r, 1) << at.first << "," << at.second;
        EXPECT_NEAR(expected.g, p.g, 1) << at.first << "," << at.second;
        EXPECT_NEAR(expected.b, p.b, 1) << at.first << "," << at.second;
    }
    // The clear colour around the cube.
    EXPECT_EQ(0, pixels[0].r + pixels[0].g + pixels[0].b);
}

TEST_P(ForwardRenderGLTest, APointLightAddsItsPassOnTopOfTheBase)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    MakeLight(kLightDirectional, Vector3f(0, 0, -10), ColorRGBAf(0.2f, 0.2f, 0.2f, 1), 1.0f, Quaternionf::identity());
    Light& lamp = MakeLight(kLightPoint, Vector3f(0, 0, -2), ColorRGBAf(1, 0, 0, 1), 1.0f, Quaternionf::identity());
    dynamic_array<ForwardDrawRecord> draws;
    g_ForwardDrawLog = &draws;
    const std::vector<LitPixel> pixels = Render(camera, target);
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(Rizuzev::kPassForwardBase, draws[0].lightMode);
    EXPECT_EQ(Rizuzev::kPassForwardAdd, draws[1].lightMode);
    EXPECT_EQ(&lamp, draws[1].light);
    // The sun alone gives grey 51 on the facing side; the lamp adds red only.
    const LitPixel& centre = pixels[size_t(size / 2) * size + size / 2];
    EXPECT_NEAR(51, centre.g, 1);
    EXPECT_NEAR(51, centre.b, 1);
    EXPECT_GT(centre.r, 51 + 20);
}

TEST_P(ForwardRenderGLTest, VertexLitCameraDrawsTheVertexSubShader)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathVertex);
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    MakeLight(kLightDirectional, Vector3f(0, 0, -10), ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, Quaternionf::identity());
    dynamic_array<ForwardDrawRecord> draws;
    g_ForwardDrawLog = &draws;
    const std::vector<LitPixel> pixels = Render(camera, target);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(Rizuzev::kPassVertex, draws[0].lightMode);
    // Facing the light head on: its colour, plus the (black) fixed ambient.
    const LitPixel& centre = pixels[size_t(size / 2) * size + size / 2];
    EXPECT_NEAR(128, centre.r, 2);
    EXPECT_NEAR(128, centre.g, 2);
}

// The graphics settings' built-in pass shaders: a material is made only for a
// shader with enough passes in its active subshader (the lit shader has 5:
// forward base and add, deferred, pre-pass base and final).
TEST_P(ForwardRenderGLTest, BuiltinShaderSettingsMakeMaterialsOnlyForShadersWithEnoughPasses)
{
    BuiltinShaderSettings settings;
    settings.m_Shader = m_Shader;
    Vezod::Material* slot = nullptr;
    settings.CreateMaterialIfNeeded(&slot, 2);
    ASSERT_NE(nullptr, slot);
    m_Objects.push_back(slot->GetInstanceID());
    EXPECT_EQ(m_Shader, slot->GetShader());
    EXPECT_EQ(61, slot->GetHideFlags());
    // A material of another shader keeps its object and takes this shader.
    Shader* transparent = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transparent->Reset();
    transparent->SetScript(DemoShaderText("LitTransparent.shader"), false);
    transparent->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Objects.push_back(transparent->GetInstanceID());
    Vezod::Material* other = Vezod::Material::CreateMaterial(*transparent, 0);
    m_Objects.push_back(other->GetInstanceID());
    Vezod::Material* otherSlot = other;
    settings.CreateMaterialIfNeeded(&otherSlot, 1);
    EXPECT_EQ(other, otherSlot);
    EXPECT_EQ(m_Shader, other->GetShader());
    // Too few passes: logged once however often the path asks; the slot stays.
    LogCapture log;
    Vezod::Material* const before = slot;
    // More passes than the lit shader has in any of its subshaders.
    settings.CreateMaterialIfNeeded(&slot, 12);
    settings.CreateMaterialIfNeeded(&slot, 12);
    EXPECT_EQ(before, slot);
    int messages = 0;
    for (const std::string& error : log.Errors())
        messages += error.find("This custom render path shader needs to have at least 12 passes.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, messages);
    // No shader: nothing at all.
    BuiltinShaderSettings none;
    Vezod::Material* empty = nullptr;
    none.CreateMaterialIfNeeded(&empty, 1);
    EXPECT_EQ(nullptr, empty);
}

// Under a replacement shader, a slot whose "RenderType" value has no
// subshader in it is left out of both queues; a matching one takes the
// replacement's subshader and queue.
TEST_P(ForwardRenderGLTest, ReplacementShadersKeepOnlySlotsWithAMatchingTag)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    Shader* transparent = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transparent->Reset();
    transparent->SetScript(DemoShaderText("LitTransparent.shader"), false);
    transparent->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Objects.push_back(transparent->GetInstanceID());
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    RenderLoop& loop = camera.GetRenderLoop();
    results.shaderReplaceData.replacementShader = transparent;
    results.shaderReplaceData.replacementTagID = shadertag::GetShaderTagID("RenderType");
    BuildRenderQueues(loop, results, false);
    EXPECT_TRUE(loop.m_Objects[0].empty());
    EXPECT_TRUE(loop.m_Objects[1].empty());
    // The lit shader itself as the replacement: its opaque subshader 0.
    results.shaderReplaceData.replacementShader = m_Shader;
    BuildRenderQueues(loop, results, false);
    ASSERT_EQ(1u, loop.m_Objects[0].size());
    EXPECT_EQ(0, loop.m_Objects[0][0].subShaderIndex);
    EXPECT_EQ(m_Shader, loop.m_Objects[0][0].shader);
    // No tag: subshader 0 of any replacement.
    results.shaderReplaceData.replacementShader = transparent;
    results.shaderReplaceData.replacementTagID = -1;
    BuildRenderQueues(loop, results, false);
    ASSERT_EQ(1u, loop.m_Objects[1].size());
    EXPECT_EQ(3000, loop.m_Objects[1][0].queueIndex);
}

// The built-in depth-normals shader drawn by shader replacement over the
// camera's visible nodes: the front face, facing the camera, encodes the
// view normal (0, 0, 1) as (0.5, 0.5) and its depth 5 of far 12 in two bytes.
Shader* s_DepthNormalsShader = nullptr;
void DrawDepthNormalsLoop(Camera&, CullResults& results)
{
    RenderSceneShaderReplacement(results.visibleNodes, s_DepthNormalsShader, "RenderType", *Rizuzev::g_SharedPassContext);
}

TEST_P(ForwardRenderGLTest, TheDepthNormalsShaderEncodesViewNormalAndLinearDepth)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
    camera.SetFar(12.0f);
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(ReadTextFile(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/Camera-DepthNormalTexture.shader"), false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Objects.push_back(shader->GetInstanceID());
    ASSERT_STREQ("Hidden/Camera-DepthNormalTexture", shader->GetName());
    ASSERT_TRUE(shader->IsSupported());
    s_DepthNormalsShader = shader;
    Camera::SetCustomRenderLoop(&DrawDepthNormalsLoop);
    const std::vector<LitPixel> pixels = Render(camera, target);
    Camera::SetCustomRenderLoop(nullptr);
    const LitPixel& centre = pixels[size_t(size / 2) * size + size / 2];
    EXPECT_NEAR(128, centre.r, 1);
    EXPECT_NEAR(128, centre.g, 1);
    const double depth = 5.0 / 12.0;
    const double high = depth - std::floor(depth);
    const double low = depth * 255.0 - std::floor(depth * 255.0);
    EXPECT_NEAR(Byte(high - low / 255.0), centre.b, 1);
    // The clear stays where nothing was drawn.
    EXPECT_EQ(0, pixels[0].r + pixels[0].g + pixels[0].b);

    // The camera's own depth-normals texture, with the shader in the name map:
    // the same encoding at the cube, the "nothing here" clear around it.
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mapper->GetInstanceID());
    mapper->AddShader(*shader);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    ASSERT_EQ(shader, GetCameraDepthNormalsTextureShader());
    camera.SetDepthTextureMode(kDepthTexDepthNormalsBit);
    camera.SetRenderingPath(kRenderPathForward);
    // The texture this frame makes: an earlier test's device may have left one
    // of the same name behind.
    const auto depthNormalsTextures = [] {
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(kRenderTextureClassID, textures, false);
        std::vector<RenderTexture*> named;
        for (Object* object : textures)
            if (std::string(object->GetName()) == "Camera DepthNormalsTexture")
                named.push_back(static_cast<RenderTexture*>(object));
        return named;
    };
    const std::vector<RenderTexture*> before = depthNormalsTextures();
    Render(camera, target);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    RenderTexture* depthNormals = nullptr;
    for (RenderTexture* texture : depthNormalsTextures())
        if (std::find(before.begin(), before.end(), texture) == before.end())
            depthNormals = texture;
    ASSERT_NE(nullptr, depthNormals);
    RenderTexture::SetActive(depthNormals);
    const int w = depthNormals->GetWidth(), h = depthNormals->GetHeight();
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    ASSERT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, w, h, bytes.data()));
    const uint8_t* middle = &bytes[(size_t(h / 2) * w + w / 2) * 4];
    EXPECT_NEAR(128, middle[0], 1);
    EXPECT_NEAR(128, middle[1], 1);
    EXPECT_NEAR(Byte(high - low / 255.0), middle[2], 1);
    EXPECT_NEAR(128, bytes[0], 1);
    EXPECT_EQ(255, bytes[2]);
}

std::string ForwardRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ForwardRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), ForwardRendererName);
}  // namespace

// A cube over a floor under a sun from above and behind it, with hard
// shadows of strength 0.6: the floor beside the cube shows tint x light x
// N.L, the floor in the cube's shadow in front of it 1 - 0.6 of that. The
// sun's map is prepared, drawn, collected into the screen-space mask with the
// built-in collect shader and kept in the camera's cache for the frame.
TEST_P(ForwardRenderGLTest, ACubeShadowsTheFloorUnderTheSun)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    QualitySettings::StoredFields fields = quality->GetStoredFields();
    fields.levels.assign(1, QualitySettings::QualitySetting());
    fields.levels[0].shadows = 1;
    fields.levels[0].shadowDistance = 30.0f;
    fields.levels[0].shadowCascades = 1;
    fields.currentQuality = 0;
    quality->SetStoredFields(std::move(fields));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    m_Objects.push_back(quality->GetInstanceID());

    ASSERT_NE(nullptr, UseCollectShader());

    const int size = 128;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 8, -8));
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    camera.SetFar(40.0f);
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    Vezod::Material& material = MakeLitMaterial(tint);
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MakeCube(Vector3f(0, 1.5f, 0), material);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), ColorRGBAf(1, 1, 1, 1), 1.0f,
                           AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);
    // The sun's command buffers at its four shadow events: each marks its own
    // global and writes its number into a shared one, so the last writer shows.
    auto eventName = [](const char* text) {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    };
    const char* const marks[4] = {"_SunEvent0", "_SunEvent1", "_SunEvent2", "_SunEvent3"};
    for (int event = 0; event < 4; ++event)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
        buffer->AddSetGlobalFloat(eventName(marks[event]), 1.0f);
        buffer->AddSetGlobalFloat(eventName("_SunLastEvent"), static_cast<float>(event));
        ASSERT_TRUE(sun.GetRenderEventsContext().AddCommandBuffer(event, buffer));
        buffer->Release();
    }
    dynamic_array<ShadowMapRecord> maps;
    g_ShadowMapLog = &maps;
    const std::vector<LitPixel> pixels = Render(camera, target);
    g_ShadowMapLog = nullptr;
    const Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    auto globalFloat = [&](const char* text) {
        const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kFloat, eventName(text));
        return offset < 0 ? -1.0f : *globals.GetValueAt<float>(offset);
    };
    for (const char* mark : marks)
        EXPECT_EQ(1.0f, globalFloat(mark)) << mark;
    EXPECT_EQ(3.0f, globalFloat("_SunLastEvent")) << "the screen-space mask's last event runs last";
    sun.GetRenderEventsContext().RemoveAllCommandBuffers();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);

    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(kLightDirectional, maps[0].lightType);
    EXPECT_EQ(1, maps[0].cascadeCount);
    EXPECT_FALSE(maps[0].fromCache);
    // The floor and the cube cast.
    EXPECT_EQ(2, maps[0].drawnParts);
    // One cascade from the near clip distance to the shadow distance; the
    // unused entries above it grow by 1 % each.
    EXPECT_EQ(1, maps[0].tilesX);
    EXPECT_EQ(1, maps[0].tilesY);
    EXPECT_FLOAT_EQ(camera.GetNear(), maps[0].splitDistances[0]);
    EXPECT_FLOAT_EQ(30.0f, maps[0].splitDistances[1]);
    for (int i = 2; i < 5; ++i)
        EXPECT_FLOAT_EQ(maps[0].splitDistances[i - 1] * 1.01f, maps[0].splitDistances[i]);
    // Format 3 (a depth texture compared in the shader) on this device.
    EXPECT_EQ(gGraphicsCaps.hasNativeShadowMap ? 3 : 1, maps[0].format);
    // 3.8 x the view's side to the next power of two, halved to fit the
    // device's video memory.
    const int full = PowerOfTwoAtLeastForShadowTest(static_cast<int>(3.8 * size));
    EXPECT_LE(maps[0].width, full);
    EXPECT_EQ(0, full % maps[0].width);
    EXPECT_EQ(maps[0].width, maps[0].height);
    auto at = [&](const Vector3f& world) {
        const Vector3f p = camera.WorldToViewportPoint(world);
        const int x = static_cast<int>(p.x * size), y = static_cast<int>(p.y * size);
        return pixels[size_t(y) * size + x];
    };
    const double ndotl = std::sqrt(0.5);
    for (const Vector3f& point : {Vector3f(3.0f, 0.0f, -2.5f), Vector3f(-3.0f, 0.0f, -4.0f), Vector3f(0.0f, 0.0f, 4.0f)})
    {
        const LitPixel lit = at(point);
        EXPECT_NEAR(Byte(tint.r * ndotl), lit.r, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(Byte(tint.g * ndotl), lit.g, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(Byte(tint.b * ndotl), lit.b, 2) << point.x << ", " << point.z;
    }
    for (const Vector3f& point : {Vector3f(0.0f, 0.0f, -2.2f), Vector3f(0.3f, 0.0f, -2.5f), Vector3f(-0.5f, 0.0f, -1.6f)})
    {
        const LitPixel shadowed = at(point);
        EXPECT_NEAR(Byte(tint.r * ndotl * 0.4), shadowed.r, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(Byte(tint.g * ndotl * 0.4), shadowed.g, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(Byte(tint.b * ndotl * 0.4), shadowed.b, 2) << point.x << ", " << point.z;
    }
}

// A point lamp over a cube on a floor, with hard shadows of strength 0.6: the
// lamp's six-face map darkens the floor in the cube's shadow to 1 - 0.6 of
// what the same lamp gives it unshadowed, and leaves the rest as it was.
TEST_P(ForwardRenderGLTest, APointLampsCubeMapShadowsTheFloorUnderACube)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    QualitySettings::StoredFields fields = quality->GetStoredFields();
    fields.levels.assign(1, QualitySettings::QualitySetting());
    fields.levels[0].shadows = 1;
    fields.levels[0].shadowDistance = 30.0f;
    fields.levels[0].shadowCascades = 1;
    fields.levels[0].pixelLightCount = 4;
    fields.currentQuality = 0;
    quality->SetStoredFields(std::move(fields));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    m_Objects.push_back(quality->GetInstanceID());

    const int size = 128;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 8, -8));
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    camera.SetFar(40.0f);
    Vezod::Material& material = MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MakeCube(Vector3f(0, 1.5f, 0), material);
    Light& lamp = MakeLight(kLightPoint, Vector3f(0, 4, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, Quaternionf::identity());
    lamp.SetRange(12.0f);
    lamp.AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<LitPixel> plain = Render(camera, target);
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Strength = 0.6f;
    lamp.SetShadowSettings(shadows);
    dynamic_array<ShadowMapRecord> maps;
    g_ShadowMapLog = &maps;
    const std::vector<LitPixel> shadowed = Render(camera, target);
    g_ShadowMapLog = nullptr;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);

    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(kLightPoint, maps[0].lightType);
    auto at = [&](const std::vector<LitPixel>& pixels, const Vector3f& world) {
        const Vector3f p = camera.WorldToViewportPoint(world);
        return pixels[size_t(p.y * size) * size + size_t(p.x * size)];
    };
    // The cube (half width 1, from height 0.5 to 2.5) under the lamp at 4:
    // its shadow covers the floor out to 1 x 4 / 1.5 = 2.67 from the centre;
    // in front of the cube, seen past it by the camera.
    for (const Vector3f& point : {Vector3f(0.0f, 0.0f, -2.0f), Vector3f(0.8f, 0.0f, -2.0f), Vector3f(-0.8f, 0.0f, -1.8f)})
    {
        const LitPixel before = at(plain, point), after = at(shadowed, point);
        EXPECT_GT(before.r, 20) << point.x << ", " << point.z;
        EXPECT_NEAR(before.r * 0.4, after.r, 2.0) << point.x << ", " << point.z;
        EXPECT_NEAR(before.g * 0.4, after.g, 2.0) << point.x << ", " << point.z;
        EXPECT_NEAR(before.b * 0.4, after.b, 2.0) << point.x << ", " << point.z;
    }
    // Beyond it: unchanged.
    for (const Vector3f& point : {Vector3f(3.5f, 0.0f, -3.0f), Vector3f(-3.5f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -3.5f)})
    {
        const LitPixel before = at(plain, point), after = at(shadowed, point);
        EXPECT_NEAR(before.r, after.r, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(before.g, after.g, 2) << point.x << ", " << point.z;
        EXPECT_NEAR(before.b, after.b, 2) << point.x << ", " << point.z;
    }
}

// The sun at two and four cascades: the map halves its height for two tiles
// side by side, is square for 2 x 2 tiles, and its split distances are
// near + fraction x (shadow distance - near) for the quality level's fractions.
TEST_P(ForwardRenderGLTest, SunCascadesSplitTheShadowDistanceIntoTiles)
{
    ASSERT_NE(nullptr, UseCollectShader());
    const int size = 64;
    RenderTexture& target = MakeTarget(size);
    Camera& camera = MakeCamera(Vector3f(0, 8, -8));
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
    camera.SetRenderingPath(kRenderPathForward);
    camera.SetFar(60.0f);
    Vezod::Material& material = MakeLitMaterial(ColorRGBAf(1, 1, 1, 1));
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MakeCube(Vector3f(0, 1.5f, 0), material);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), ColorRGBAf(1, 1, 1, 1), 1.0f,
                           AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.75f));
    sun.SetShadows(1);
    for (int cascades : {2, 4})
    {
        QualitySettings* quality =
            static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        quality->Reset();
        QualitySettings::StoredFields fields = quality->GetStoredFields();
        fields.levels.assign(1, QualitySettings::QualitySetting());
        fields.levels[0].shadows = 1;
        fields.levels[0].shadowDistance = 40.0f;
        fields.levels[0].shadowCascades = cascades;
        fields.levels[0].shadowCascade2Split = 0.25f;
        fields.levels[0].shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
        fields.currentQuality = 0;
        quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        m_Objects.push_back(quality->GetInstanceID());
        dynamic_array<ShadowMapRecord> maps;
        g_ShadowMapLog = &maps;
        Render(camera, target);
        g_ShadowMapLog = nullptr;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        ASSERT_EQ(1u, maps.size()) << cascades;
        const ShadowMapRecord& map = maps[0];
        const int expected = gGraphicsCaps.supportsShadowCascades ? cascades : 1;
        ASSERT_EQ(expected, map.cascadeCount);
        EXPECT_EQ(expected == 1 ? 1 : 2, map.tilesX);
        EXPECT_EQ(expected == 4 ? 2 : 1, map.tilesY);
        EXPECT_EQ(expected == 2 ? map.width / 2 : map.width, map.height);
        const float nearClip = camera.GetNear();
        const std::vector<float> fractions = expected == 4 ? std::vector<float>{0.0f, 0.1f, 0.3f, 0.6f, 1.0f}
                                                           : std::vector<float>{0.0f, 0.25f, 1.0f};
        for (int i = 0; i <= expected; ++i)
            EXPECT_NEAR(nearClip + fractions[i] * (40.0f - nearClip), map.splitDistances[i], 1e-4f) << cascades << " split " << i;
    }
}

// The sun's map fit on both devices, from the light matrices its
// preparation job leaves in the header: the sampling offsets of a 1024 x 512
// map, the stable fit moving a cascade only in whole texels, and the view
// slice of every cascade landing inside its own tile.
namespace
{
void UseShadowQuality(int cascades, std::vector<int>& objects)
{
    QualitySettings* quality =
        static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    QualitySettings::StoredFields fields = quality->GetStoredFields();
    fields.levels.assign(1, QualitySettings::QualitySetting());
    fields.levels[0].shadows = 1;
    fields.levels[0].shadowDistance = 40.0f;
    fields.levels[0].shadowProjection = 1;
    fields.levels[0].shadowCascades = cascades;
    fields.levels[0].shadowCascade2Split = 0.25f;
    fields.levels[0].shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
    fields.currentQuality = 0;
    quality->SetStoredFields(std::move(fields));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    objects.push_back(quality->GetInstanceID());
}
}  // namespace

class ShadowFitGLTest : public ForwardRenderGLTest
{
protected:
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        ForwardRenderGLTest::TearDown();
    }

    // A floor, a cube on it and an oblique sun seen from above and in front.
    // A camera looking down at 45 degrees. Each position gets a camera of its
    // own: the tests deliver no transform messages to refresh a moved one.
    Camera& MakeSunCamera(const Vector3f& position)
    {
        if (m_Target == nullptr)
            m_Target = &MakeTarget(64);
        Camera& camera = MakeCamera(position);
        QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f));
        camera.SetRenderingPath(kRenderPathForward);
        camera.SetFar(60.0f);
        camera.SetTargetTexture(m_Target);
        return camera;
    }

    Camera& MakeSunScene()
    {
        Camera& camera = MakeSunCamera(Vector3f(0.3f, 8, -8));
        Vezod::Material& material = MakeLitMaterial(ColorRGBAf(1, 1, 1, 1));
        MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
        QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
        MakeCube(Vector3f(0, 1.5f, 0), material);
        Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), ColorRGBAf(1, 1, 1, 1), 1.0f,
                               AxisAngleToQuaternion(Normalize(Vector3f(1, 0.2f, 0.1f)), 3.14159265f * 0.7f));
        sun.SetShadows(1);
        m_Receivers = MinMaxAABB(Vector3f(-8, -0.2f, -8), Vector3f(8, 3, 8));
        return camera;
    }

    // Culls the camera and prepares the sun's map, its job done; null when
    // the sun got none.
    ShadowMapJobHeader* PrepareSun(Camera& camera, CullResults& results)
    {
        camera.Cull(results);
        SyncFenceCullResults(results);
        if (results.shadowedLights.size() != 1)
            return nullptr;
        const ActiveLight& active = results.activeLights.lights[results.shadowedLights[0].lightIndex];
        ShadowMapJobHeader* header = PrepareShadowMaps(results, active, m_Receivers);
        if (header != nullptr)
            CompleteFenceInternal(header->prepareFence);
        return header;
    }

    MinMaxAABB m_Receivers;
    RenderTexture* m_Target = nullptr;
};

TEST_P(ShadowFitGLTest, SamplingOffsetsAreHalfATexelOfTheMap)
{
    Camera& camera = MakeSunScene();
    Light& light = MakeLight(kLightSpot, Vector3f(0, 4, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, Quaternionf::identity());
    struct Case
    {
        int width, height;
        float dx, dy;
    };
    for (const Case& c : {Case{1024, 512, 0.00048828125f, 0.0009765625f}, Case{512, 1024, 0.0009765625f, 0.00048828125f},
                          Case{2048, 2048, 0.000244140625f, 0.000244140625f}})
    {
        RenderTexture* map = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        map->Reset();
        map->SetWidth(c.width);
        map->SetHeight(c.height);
        map->SetDepthFormat(kDepthFormat16);
        map->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Objects.push_back(map->GetInstanceID());
        SetLightShadowProps(camera, light, map, Matrix4x4f::identity, *Rizuzev::g_SharedPassContext);
        const BuiltinShaderParamValues& values = GetGfxDevice()->GetBuiltinParamValues();
        const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            int index = -1;
            const std::string name = "_ShadowOffsets" + std::to_string(i);
            ASSERT_TRUE(IsVectorBuiltinParam(name.c_str(), &index)) << name;
            const Vector4f v = values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
            EXPECT_EQ(signs[i][0] * c.dx, v.x) << name << " of " << c.width << " x " << c.height;
            EXPECT_EQ(signs[i][1] * c.dy, v.y) << name << " of " << c.width << " x " << c.height;
            EXPECT_EQ(0.0f, v.z);
            EXPECT_EQ(0.0f, v.w);
        }
    }
}

TEST_P(ShadowFitGLTest, ASubTexelCameraMoveLeavesTheStableLightMatrixAlone)
{
    UseShadowQuality(1, m_Objects);
    Camera& camera = MakeSunScene();
    CullResults firstResults;
    ShadowMapJobHeader* first = PrepareSun(camera, firstResults);
    ASSERT_NE(nullptr, first);
    const ShadowCascadeInfo before = first->cascades[0];
    ASSERT_TRUE(before.enabled);
    const float texel = before.texelSize[0];
    ASSERT_GT(texel, 0.0f);
    ReleaseShadowMapJobHeader(first);
    const Vector3f right(before.lightMatrix.Get(0, 0), before.lightMatrix.Get(1, 0), before.lightMatrix.Get(2, 0));
    // The light sits on whole texels across the light.
    const float across = Dot(right, before.lightMatrix.GetPosition()) / texel;
    EXPECT_NEAR(std::round(across), across, 1e-2f);

    // Moves that keep the sphere's centre inside its texel (the snap rounds
    // towards zero), then one of a texel and a half.
    const float q = Dot(right, before.outerSphereCenter) / texel;
    const float inCell = std::trunc(q) + (q < 0.0f ? -0.5f : 0.5f);
    const float inCellOther = std::trunc(q) + (q < 0.0f ? -0.9f : 0.1f);
    const Vector3f start = QueryTransform(camera.GetGameObject())->GetPosition();
    struct Move
    {
        float texels;
        bool sameMatrix;
    };
    for (const Move& move : {Move{inCell - q, true}, Move{inCellOther - q, true}, Move{inCell - q + 1.5f, false}})
    {
        Camera& moved = MakeSunCamera(start + right * (move.texels * texel));
        CullResults results;
        ShadowMapJobHeader* header = PrepareSun(moved, results);
        ASSERT_NE(nullptr, header);
        const ShadowCascadeInfo after = header->cascades[0];
        ReleaseShadowMapJobHeader(header);
        ASSERT_TRUE(after.enabled);
        EXPECT_NEAR(texel, after.texelSize[0], texel * 1e-4f);
        if (move.sameMatrix)
        {
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(before.lightMatrix.GetPtr()[k], after.lightMatrix.GetPtr()[k], texel * 1e-3f)
                    << "element " << k << " after a move of " << move.texels << " texels";
        }
        else
        {
            const float shift = Dot(right, after.lightMatrix.GetPosition() - before.lightMatrix.GetPosition()) / texel;
            EXPECT_NEAR(std::round(shift), shift, 1e-2f) << move.texels;
            EXPECT_GE(std::fabs(shift), 0.99f) << move.texels;
        }
    }
}

TEST_P(ShadowFitGLTest, EachCascadesViewSliceLandsInsideItsTile)
{
    // The legacy GL device draws cascades; without them the sun keeps one.
    ASSERT_TRUE(gGraphicsCaps.supportsShadowCascades);
    Camera& camera = MakeSunScene();
    for (int cascades : {2, 4})
    {
        UseShadowQuality(cascades, m_Objects);
        const Transform& view = *QueryTransform(camera.GetGameObject());
        const Quaternionf rotation = view.GetRotation();
        const Vector3f eye = view.GetPosition();
        const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
        const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
        const Vector3f side = RotateVectorByQuat(rotation, Vector3f(1, 0, 0));
        const float tanHalf = std::tan(camera.GetFov() * 0.5f * 3.14159265f / 180.0f);
        CullResults results;
        ShadowMapJobHeader* header = PrepareSun(camera, results);
        ASSERT_NE(nullptr, header) << cascades;
        ASSERT_EQ(cascades, header->cascadeCount);
        const std::vector<float> fractions =
            cascades == 4 ? std::vector<float>{0.0f, 0.1f, 0.3f, 0.6f, 1.0f} : std::vector<float>{0.0f, 0.25f, 1.0f};
        // Slices start at near + fraction x the depth the cascades cover.
        const float nearClip = camera.GetNear();
        const float covered = (header->cascades[1].minViewDistance - nearClip) / fractions[1];
        EXPECT_GT(covered, 0.0f);
        EXPECT_LE(nearClip + covered, 40.0f * 1.0001f);
        const float texelX = 1.0f / static_cast<float>(header->shadowMapWidth);
        const float texelY = 1.0f / static_cast<float>(header->shadowMapHeight);
        const float tileW = static_cast<float>(header->tileWidth), tileH = static_cast<float>(header->tileHeight);
        const float marginX = 5.0f * tileW / (tileW + 10.0f) - 1.01f, marginY = 5.0f * tileH / (tileH + 10.0f) - 1.01f;
        for (int i = 0; i < cascades; ++i)
        {
            ASSERT_TRUE(header->cascades[i].enabled) << cascades << " cascade " << i;
            EXPECT_NEAR(nearClip + fractions[i] * covered, header->cascades[i].minViewDistance, 1e-3f);
            const int column = i % header->tilesX, row = i / header->tilesX;
            const float left = static_cast<float>(column) / header->tilesX, right = static_cast<float>(column + 1) / header->tilesX;
            const float bottom = static_cast<float>(row) / header->tilesY, top = static_cast<float>(row + 1) / header->tilesY;
            for (int k = 0; k < 8; ++k)
            {
                const float depth = nearClip + fractions[i + ((k & 4) ? 1 : 0)] * covered;
                const float x = (k & 1) ? 1.0f : -1.0f, y = (k & 2) ? 1.0f : -1.0f;
                const Vector3f corner = eye + forward * depth + side * (x * depth * tanHalf) + up * (y * depth * tanHalf);
                const Vector3f uv = header->worldToShadow[i].MultiplyPoint3(corner);
                // Inside the tile, clear of its half of the ten-texel border
                // (5 T / (T + 10) texels of a tile T texels wide) less the
                // texel the snap may shift it by.
                EXPECT_GT(uv.x, left + marginX * texelX) << cascades << " cascade " << i << " corner " << k;
                EXPECT_LT(uv.x, right - marginX * texelX) << cascades << " cascade " << i << " corner " << k;
                EXPECT_GT(uv.y, bottom + marginY * texelY) << cascades << " cascade " << i << " corner " << k;
                EXPECT_LT(uv.y, top - marginY * texelY) << cascades << " cascade " << i << " corner " << k;
            }
        }
        ReleaseShadowMapJobHeader(header);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShadowFitGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), ForwardRendererName);
