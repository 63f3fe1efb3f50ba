// A camera's target across its render on the legacy GL device, read back: a
// camera that keeps what its target shows (depth only, or nothing cleared)
// composites over it, with and without an image filter between; a render with
// a replacement shader still reaches the target through the camera's image
// filters and gives their temporaries back; the final-target set-up takes the
// filters' final target; the command buffers before the depth and
// depth-normals textures run with those textures active.
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"
#include "Tests/Support/BuildPaths.h"

namespace
{
// The whole-picture copy a plain image effect makes.
void CopyFilter(Vezod::Component*, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination);
}

const char* const kRedReplacement = R"(Shader "Test/RedReplacement" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
"
            }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
})";

class CameraTargetsGLTest : public ShadowSceneFixture
{
protected:
    void SetUp() override
    {
        ShadowSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The blit shader the copies draw with.
        UseDeferredGraphicsSettings();
        m_Unlit = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/Unlit.shader", "Demo/Unlit");
        ASSERT_NE(nullptr, m_Unlit);
    }

    // A camera at (0, 0, -6) looking at a unit-tinted cube at the origin.
    Camera& MakeCubeCamera(const ColorRGBAf& cubeColor)
    {
        Vezod::Material& material = MakeTintedMaterial(*m_Unlit, cubeColor);
        MakeCube(Vector3f(0, 0, 0), material);
        Camera& camera = MakeCamera(Vector3f(0, 0, -6));
        camera.SetRenderingPath(kRenderPathForward);
        camera.SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
        return camera;
    }

    // The target cleared to the colour before the camera renders into it.
    static void Fill(RenderTexture& target, const ColorRGBAf& color)
    {
        RenderTexture::SetActive(&target);
        GetGfxDevice()->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    Shader* m_Unlit = nullptr;
};

// The target shows (51, 102, 153) before; the camera draws a green cube in the
// middle. Clearing depth only or nothing, the corners keep the old colour
// (with an end-of-frame filter, through a copy of the target in the effect
// buffer); a solid-colour clear gives the corners the background colour.
TEST_P(CameraTargetsGLTest, ACameraThatKeepsItsTargetCompositesOverItsPicture)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeCubeCamera(ColorRGBAf(0, 1, 0, 1));
    const ImageFilter filter(&camera, &CopyFilter, false, false);
    struct Case
    {
        int clearFlags;
        bool filter;
        GLRenderPixel corner;
    };
    const GLRenderPixel old{51, 102, 153}, background{255, 0, 255};
    for (const Case& c : {Case{3, false, old}, Case{4, false, old}, Case{3, true, old}, Case{4, true, old}, Case{2, true, background}})
    {
        const std::string what = "clear flags " + std::to_string(c.clearFlags) + (c.filter ? " with a filter" : "");
        camera.SetClearFlags(c.clearFlags);
        if (c.filter)
            camera.AddImageFilter(filter);
        Fill(target, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        const int taken = PoolTexturesInUse();
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        camera.RemoveImageFilter(filter);
        for (const GLRenderPixel& p : {pixels[0], pixels[size - 1], pixels[size_t(size - 1) * size]})
        {
            EXPECT_EQ(c.corner.r, p.r) << what;
            EXPECT_EQ(c.corner.g, p.g) << what;
            EXPECT_EQ(c.corner.b, p.b) << what;
        }
        const GLRenderPixel centre = pixels[size_t(size / 2) * size + size / 2];
        EXPECT_EQ(0, centre.r) << what;
        EXPECT_EQ(255, centre.g) << what;
        EXPECT_EQ(taken, PoolTexturesInUse()) << what;
    }
}

// Camera.RenderWithShader on a camera with an image effect: the replacement
// draws the cube red into the effect's buffer and the effect copies it into
// the target; every temporary goes back to the pool.
TEST_P(CameraTargetsGLTest, ARenderWithAReplacementShaderReachesTheTargetThroughTheFilters)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeCubeCamera(ColorRGBAf(0, 1, 0, 1));
    camera.SetClearFlags(2);
    camera.SetTargetTexture(&target);
    Shader* red = LoadShader(kRedReplacement);
    ASSERT_NE(nullptr, red);
    const ImageFilter filter(&camera, &CopyFilter, false, false);
    camera.AddImageFilter(filter);
    Fill(target, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    const int taken = PoolTexturesInUse();
    GetGfxDevice()->BeginFrame();
    // As the script call renders: into the camera's target.
    camera.StandaloneRender(kRenderFlagSetRenderTarget, red, "RenderType");
    GetGfxDevice()->EndFrame();
    camera.RemoveImageFilter(filter);
    const std::vector<GLRenderPixel> pixels = ReadBack(target);
    const GLRenderPixel centre = pixels[size_t(size / 2) * size + size / 2];
    EXPECT_EQ(255, centre.r);
    EXPECT_EQ(0, centre.g);
    EXPECT_EQ(255, pixels[0].r) << "the background";
    EXPECT_EQ(255, pixels[0].b) << "the background";
    EXPECT_EQ(taken, PoolTexturesInUse());
}

// With an image filter the camera's set-up draws into the filters'
// before-opaque target; the final-target set-up takes the filters' final
// target instead, and the camera's own target while no stage has left one.
TEST_P(CameraTargetsGLTest, TheFinalTargetSetUpTakesTheFiltersFinalTarget)
{
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCubeCamera(ColorRGBAf(0, 1, 0, 1));
    camera.SetClearFlags(2);
    camera.SetTargetTexture(&target);
    const ImageFilter filter(&camera, &CopyFilter, false, false);
    camera.AddImageFilter(filter);
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    const ImageFilters& filters = GetRenderLoopImageFilters(camera.GetRenderLoop());
    // The temporaries take the current camera's size.
    GetRenderManager().SetCurrentCamera(&camera);
    camera.SetupRender(context, kRenderFlagPrepareImageFilters);
    RenderTexture* beforeOpaque = filters.GetTargetBeforeOpaque();
    ASSERT_NE(nullptr, beforeOpaque);
    EXPECT_EQ(beforeOpaque, camera.GetCurrentTargetTexture());
    ASSERT_EQ(nullptr, filters.GetTargetFinal());
    camera.SetupRender(context, kRenderFlagFinalTarget);
    EXPECT_EQ(&target, camera.GetCurrentTargetTexture());
    // The end-of-frame stage leaves its result in the target and releases the
    // frame's temporaries.
    RenderImageFilters(camera.GetRenderLoop(), &target, false);
    EXPECT_EQ(&target, filters.GetTargetFinal());
    camera.SetupRender(context, kRenderFlagFinalTarget);
    EXPECT_EQ(&target, camera.GetCurrentTargetTexture());
    camera.RemoveImageFilter(filter);
}

// Command buffers at the events before the depth and the depth-normals
// textures see those textures as the active target (built-in type 1), as the
// buffers after them do; the textures are the ones the camera then publishes.
TEST_P(CameraTargetsGLTest, BuffersBeforeTheDepthTexturesDrawIntoThem)
{
    Shader* depthNormals = LoadShaderFile(BuiltinShaderPath("Camera-DepthNormalTexture.shader"), "Hidden/Camera-DepthNormalTexture");
    ASSERT_NE(nullptr, depthNormals);
    AddToScriptMapper(*depthNormals);
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCubeCamera(ColorRGBAf(0, 1, 0, 1));
    camera.SetClearFlags(2);
    camera.SetDepthTextureMode(kDepthTexDepthBit | kDepthTexDepthNormalsBit);
    const char* const seen[4] = {"_SeenAtEvent0", "_SeenAtEvent1", "_SeenAtEvent2", "_SeenAtEvent3"};
    for (int event = 0; event < 4; ++event)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
        buffer->AddSetGlobalTexture(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(seen[event])),
                                    RenderTextureParam::Builtin(kBuiltinRTActiveTarget));
        ASSERT_TRUE(camera.GetRenderEventsContext().AddCommandBuffer(event, buffer));
        buffer->Release();
    }
    Render(camera, target);
    camera.GetRenderEventsContext().RemoveAllCommandBuffers();
    const Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    auto textureID = [&](const char* name) {
        const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kTexture, Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name)));
        return offset < 0 ? 0u : globals.GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset)->texEnv->m_TextureID.m_ID;
    };
    const uint32_t depth = textureID("_CameraDepthTexture"), normals = textureID("_CameraDepthNormalsTexture");
    ASSERT_NE(0u, depth);
    ASSERT_NE(0u, normals);
    EXPECT_NE(depth, normals);
    EXPECT_EQ(depth, textureID(seen[0]));
    EXPECT_EQ(depth, textureID(seen[1]));
    EXPECT_EQ(normals, textureID(seen[2]));
    EXPECT_EQ(normals, textureID(seen[3]));
}

INSTANTIATE_TEST_SUITE_P(LegacyDevice, CameraTargetsGLTest, ::testing::Values(kGfxRendererOpenGL), GLRendererName);
}  // namespace
