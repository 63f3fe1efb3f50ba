// The deferred paths' rarer inputs on the GL devices off screen, read back:
// fog switched off only around the forward leftovers of deferred shading; the
// stencil cleared after the lights at the camera's request; a camera that
// clears nothing; no light at all (the pre-pass's stand-in light buffer); a
// point light whose volume crosses both clip planes; an area light forced
// into the active lights; a reflection probe with a box that is not a number;
// the depth-normals texture taking the objects drawn forward.
#include <cmath>
#include <limits>

#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Tests/RenderLoops/Support/DeferredSceneFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A forward-only shader whose colour says whether the exponential fog
// keyword was on when it was drawn: red with fog, green without. With a
// subshader tag, it is the named kind of object for replacement shaders.
std::string FogProbeShaderText(const std::string& subShaderTags = std::string())
{
    std::string programs;
    for (int fog = 0; fog < 2; ++fog)
    {
        const std::string keywords = fog ? "                Keywords { \"FOG_EXP2\" }\n" : "";
        const char* colour = fog ? "vec4(1.0, 0.0, 0.0, 1.0)" : "vec4(0.0, 1.0, 0.0, 1.0)";
        programs += "            SubProgram \"opengl \" {\n" + keywords +
                    "                Bind \"vertex\" Vertex\n                \"!!GLSL\n#version 120\n"
                    "#ifdef VERTEX\nvoid main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
                    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = " +
                    colour + "; }\n#endif\n\"\n            }\n";
        programs += "            SubProgram \"glcore \" {\n" + keywords +
                    "                Bind \"vertex\" Vertex\n                \"!!GL4x\n#version 410\n"
                    "#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\n"
                    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = " +
                    colour + "; }\n#endif\n\"\n            }\n";
    }
    std::string fragments;
    for (int fog = 0; fog < 2; ++fog)
    {
        const std::string keywords = fog ? "Keywords { \"FOG_EXP2\" } " : "";
        fragments += "            SubProgram \"opengl \" { " + keywords + "\"!!GLSL\" }\n";
        fragments += "            SubProgram \"glcore \" { " + keywords + "\"!!GL4x\" }\n";
    }
    const std::string name = subShaderTags.empty() ? "Tests/FogProbe" : "Tests/TaggedFogProbe";
    const std::string tags = subShaderTags.empty() ? "" : "    Tags { " + subShaderTags + " }\n";
    return "Shader \"" + name + "\" {\nSubShader {\n" + tags + "    Pass {\n        Tags { \"LightMode\" = \"ForwardBase\" }\n        Program \"vp\" {\n" +
           programs + "        }\n        Program \"fp\" {\n" + fragments + "        }\n    }\n}\nFallback Off\n}\n";
}

class DeferredEdgeCaseGLTest : public DeferredSceneGLTest
{
protected:
    // A 48 x 48 target seen from (0, 3, -6), two lit cubes at the origin and
    // to the right, and the sun from above and behind the camera.
    Camera& MakeTwoCubeScene(int renderingPath, bool withSun = true)
    {
        m_Target = &MakeTarget(kSize, kSize);
        Camera& camera = MakeViewCamera(Vector3f(0, 3, -6), Vector3f(0, 0, 0), renderingPath, *m_Target);
        MakeBox(Vector3f(0, 0, 0), Vector3f(2, 2, 2), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1)));
        MakeBox(Vector3f(1.8f, 0, 1.5f), Vector3f(1.5f, 1.5f, 1.5f), MakeLitMaterial(ColorRGBAf(0.4f, 0.8f, 0.6f, 1)));
        if (withSun)
            MakeLight(kLightDirectional, Vector3f(0, 10, -10), LookRotation(Vector3f(0.3f, -1, 0.6f)), ColorRGBAf(1, 0.9f, 0.8f, 1), 0.8f, 10);
        return camera;
    }

    static size_t PixelAt(Camera& camera, const Vector3f& point)
    {
        const Vector3f screen = camera.WorldToScreenPoint(point);
        const int x = std::max(0, std::min(kSize - 1, int(screen.x)));
        const int y = std::max(0, std::min(kSize - 1, int(screen.y)));
        return size_t(y) * kSize + x;
    }

    static const int kSize = 48;
    RenderTexture* m_Target = nullptr;
};

const char* EdgeCasePathName(int path)
{
    return path == kRenderPathDeferred ? "deferred shading" : path == kRenderPathPrePass ? "light pre-pass" : "forward";
}

// Deferred shading draws its forward leftovers with fog switched off and
// gives the flag back for the transparent queue; the light pre-pass and the
// forward path keep fog on throughout. The settings end as they began.
TEST_P(DeferredEdgeCaseGLTest, FogIsOffOnlyWhileDeferredShadingDrawsItsLeftovers)
{
    Shader* fogProbe = LoadShader(FogProbeShaderText());
    ASSERT_NE(nullptr, fogProbe);
    RenderSettings& settings = UseRenderSettings();
    const struct
    {
        int path;
        bool fog;
        bool opaqueFogged;
        bool transparentFogged;
    } cases[] = {
        {kRenderPathDeferred, true, false, true}, {kRenderPathPrePass, true, true, true},   {kRenderPathForward, true, true, true},
        {kRenderPathDeferred, false, false, false},
    };
    m_Target = &MakeTarget(kSize, kSize);
    Camera& camera = MakeViewCamera(Vector3f(0, 0, -6), Vector3f(0, 0, 0), kRenderPathForward, *m_Target);
    MakeBox(Vector3f(-1.2f, 0, 0), Vector3f(1.5f, 1.5f, 1.5f), MakeMaterial(*fogProbe));
    MakeBox(Vector3f(1.2f, 0, 0), Vector3f(1.5f, 1.5f, 1.5f), MakeMaterial(*fogProbe, 3000));
    const size_t opaque = PixelAt(camera, Vector3f(-1.2f, 0, -0.75f));
    const size_t transparent = PixelAt(camera, Vector3f(1.2f, 0, -0.75f));
    const DeferredRgb red{255, 0, 0}, green{0, 255, 0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(EdgeCasePathName(c.path)) + (c.fog ? ", fog on" : ", fog off"));
        settings.SetFogMode(RenderSettings::kFogExp2);
        settings.SetUseFog(c.fog);
        camera.SetRenderingPath(c.path);
        RenderFrame();
        const std::vector<DeferredRgb> pixels = ToDeferredRgb(ReadRGBA8(*m_Target));
        EXPECT_EQ(c.opaqueFogged ? red : green, pixels[opaque]);
        EXPECT_EQ(c.transparentFogged ? red : green, pixels[transparent]);
        EXPECT_EQ(c.fog, settings.GetUseFog());
        EXPECT_EQ(c.fog ? int(RenderSettings::kFogExp2) : 0, Rizuzev::g_GlobalFogMode);
        EXPECT_EQ(c.fog, Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keywords::kFogExp2));
    }
}

// At the camera's request both paths clear the stencil once the lights are
// drawn (with no light the pre-pass's last target is its stencil-less stand-in
// buffer: the camera's own stencil must still be cleared); otherwise the
// stencil keeps the bits of the deferred objects. Colours are untouched.
TEST_P(DeferredEdgeCaseGLTest, TheStencilIsClearedAfterTheLightsOnlyWhenTheCameraAsks)
{
    const struct
    {
        int path;
        bool sun;
    } cases[] = {{kRenderPathDeferred, true}, {kRenderPathPrePass, true}, {kRenderPathDeferred, false}, {kRenderPathPrePass, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(EdgeCasePathName(c.path)) + (c.sun ? ", sun" : ", no light"));
        Camera& camera = MakeTwoCubeScene(c.path, c.sun);
        const size_t cube = PixelAt(camera, Vector3f(0, 1, 0));
        std::vector<uint8_t> stencil;
        std::vector<DeferredRgb> colour;
        HookRenderLoop(nullptr, [&](Camera& rendered, CullResults&) {
            RenderTexture& target = *rendered.GetCurrentTargetTexture();
            stencil = ReadStencil(target);
            colour = ToDeferredRgb(ReadRGBA8(target));
        });
        camera.SetClearStencilAfterLightingPass(false);
        RenderFrame();
        const std::vector<DeferredRgb> kept = colour;
        ASSERT_EQ(size_t(kSize) * kSize, stencil.size());
        EXPECT_EQ(128, stencil[cube] & 128);
        EXPECT_EQ(0, stencil[0]);
        camera.SetClearStencilAfterLightingPass(true);
        RenderFrame();
        ASSERT_EQ(size_t(kSize) * kSize, stencil.size());
        int set = 0;
        for (uint8_t value : stencil)
            set += value != 0 ? 1 : 0;
        EXPECT_EQ(0, set);
        EXPECT_TRUE(kept == colour);
        ClearScene();
    }
}

// A camera that clears nothing keeps its target's colour, depth and stencil:
// only the G-buffer (or normals buffer) colours are cleared. Where the cube
// is drawn its stencil bits replace the kept ones; elsewhere the colour and
// stencil that were there stay. A camera that clears to a colour clears both.
TEST_P(DeferredEdgeCaseGLTest, ACameraThatClearsNothingKeepsItsTargetsColourDepthAndStencil)
{
    const struct
    {
        int path;
        int clearFlags;
    } cases[] = {{kRenderPathDeferred, kClearNothing}, {kRenderPathPrePass, kClearNothing}, {kRenderPathDeferred, kClearSolidColor},
                 {kRenderPathPrePass, kClearSolidColor}};
    const ColorRGBAf kept(0.2f, 0.4f, 0.6f, 1.0f);
    const int keptStencil = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(EdgeCasePathName(c.path)) + ", clear flags " + std::to_string(c.clearFlags));
        Camera& camera = MakeTwoCubeScene(c.path);
        const size_t cube = PixelAt(camera, Vector3f(0, 1, 0));
        std::vector<uint8_t> stencil;
        std::vector<DeferredRgb> colour;
        HookRenderLoop(
            [&](Camera& rendered, CullResults&) {
                RenderTexture::SetActive(rendered.GetCurrentTargetTexture());
                GraphicsHelper::Clear(kGfxClearAll, kept, 1.0f, keptStencil, *Rizuzev::g_SharedPassContext);
            },
            [&](Camera& rendered, CullResults&) {
                RenderTexture& target = *rendered.GetCurrentTargetTexture();
                stencil = ReadStencil(target);
                colour = ToDeferredRgb(ReadRGBA8(target));
            });
        camera.SetClearFlags(c.clearFlags);
        {
            LogCapture log;
            RenderFrame();
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        }
        ASSERT_EQ(size_t(kSize) * kSize, stencil.size());
        const bool keeps = c.clearFlags == kClearNothing;
        const DeferredRgb background = keeps ? DeferredRgb{51, 102, 153} : DeferredRgb{0, 0, 0};
        EXPECT_LE(MaxChannelDifference(background, colour[0]), 1);
        EXPECT_EQ(keeps ? keptStencil : 0, stencil[0]);
        EXPECT_EQ(128, stencil[cube] & 128);
        EXPECT_EQ(0, stencil[cube] & keptStencil) << "the cube's reference replaces the low bits";
        EXPECT_GT(colour[cube].r, 20) << "the sun lights the cube through the kept depth of 1";
        ClearScene();
    }
}

// Without any light the pre-pass's final pass reads a 16 x 16 stand-in
// holding "no light": white for a camera without HDR, black with HDR. Either
// way the unlit cube (black ambient) is black.
TEST_P(DeferredEdgeCaseGLTest, WithoutLightsThePrePassReadsAStandInOfNoLight)
{
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        Camera& camera = MakeTwoCubeScene(kRenderPathPrePass, false);
        camera.SetHDR(hdr);
        std::string name;
        int width = 0, height = 0;
        std::vector<uint8_t> light;
        struct Seen
        {
            std::string* name;
            int *width, *height;
            std::vector<uint8_t>* light;
        };
        static Seen* s_Seen = nullptr;
        Seen seen{&name, &width, &height, &light};
        s_Seen = &seen;
        g_DeferredBuffersDump = [](const DeferredBuffersDump& buffers) {
            if (buffers.lightBuffer == nullptr)
                return;
            *s_Seen->name = buffers.lightBuffer->GetName();
            *s_Seen->width = buffers.lightBuffer->GetWidth();
            *s_Seen->height = buffers.lightBuffer->GetHeight();
            *s_Seen->light = ReadRGBA8(*buffers.lightBuffer);
        };
        RenderFrame();
        g_DeferredBuffersDump = nullptr;
        EXPECT_EQ(hdr, camera.GetUsingHDR());
        EXPECT_EQ("Fake Light Buffer", name);
        EXPECT_EQ(16, width);
        EXPECT_EQ(16, height);
        ASSERT_EQ(size_t(16 * 16 * 4), light.size());
        const int expected = hdr ? 0 : 255;
        int wrong = 0;
        for (size_t i = 0; i < light.size(); i += 4)
            wrong += light[i] != expected || light[i + 1] != expected || light[i + 2] != expected ? 1 : 0;
        EXPECT_EQ(0, wrong);
        for (const DeferredRgb& p : ToDeferredRgb(ReadRGBA8(*m_Target)))
            EXPECT_EQ(0, p.r + p.g + p.b);
        ClearScene();
    }
}

// A point light around the camera whose sphere reaches past the far plane
// crosses both clip planes: its volume cannot be drawn (the camera is inside
// it and the far plane cuts it), so it is drawn as a full-screen quad and
// lights every deferred pixel as the forward path does.
TEST_P(DeferredEdgeCaseGLTest, ALightCrossingBothClipPlanesIsDrawnAsAQuad)
{
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        SCOPED_TRACE(EdgeCasePathName(path));
        Camera& camera = MakeTwoCubeScene(kRenderPathForward, false);
        camera.SetFar(9.0f);
        MakeLight(kLightPoint, Vector3f(0.5f, 3, -6), Quaternionf::identity(), ColorRGBAf(1, 0.8f, 0.6f, 1), 0.9f, 40.0f);
        RenderFrame();
        const std::vector<DeferredRgb> forward = ToDeferredRgb(ReadRGBA8(*m_Target));
        int crossing = 0;
        HookRenderLoop(
            [&](Camera&, CullResults& results) {
                for (const ActiveLight& active : results.activeLights.lights)
                    crossing += active.intersectsNear && active.intersectsFar ? 1 : 0;
            },
            nullptr);
        camera.SetRenderingPath(path);
        RenderFrame();
        EXPECT_EQ(1, crossing);
        const std::vector<DeferredRgb> deferred = ToDeferredRgb(ReadRGBA8(*m_Target));
        // The paths keep exp2(-light) in 10 and 8 bits.
        const int tolerance = path == kRenderPathDeferred ? 3 : 4;
        int lit = 0, far = 0;
        for (size_t i = 0; i < forward.size(); ++i)
        {
            lit += forward[i].r > 10 ? 1 : 0;
            far += MaxChannelDifference(forward[i], deferred[i]) > tolerance ? 1 : 0;
        }
        EXPECT_GT(lit, kSize * kSize / 8);
        EXPECT_EQ(0, far);
        ClearScene();
    }
}

// Light culling never makes an area light active; forced in, it is drawn
// without a light matrix as a full-screen quad with the two passes of a baked
// light, untagged, and nothing is logged.
TEST_P(DeferredEdgeCaseGLTest, AForcedActiveAreaLightIsDrawnTwiceAsAQuad)
{
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        SCOPED_TRACE(EdgeCasePathName(path));
        Camera& camera = MakeTwoCubeScene(path, false);
        Light& area = MakeLight(kLightArea, Vector3f(0, 4, -2), LookRotation(Vector3f(0, -1, 0.5f)), ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
        HookRenderLoop(
            [&](Camera&, CullResults& results) {
                EXPECT_TRUE(results.activeLights.lights.empty()) << "culling skips area lights";
                ActiveLight active;
                active.light = &area;
                active.visibleOnScreen = true;
                active.lightType = kLightArea;
                active.cullingMask = area.GetCullingMask();
                active.screenRect = Rectf(0, 0, 1, 1);
                active.boundingBox = AABB(area.GetWorldPosition(), Vector3f(10, 10, 10));
                results.activeLights.lights.push_back(active);
            },
            nullptr);
        static int s_Tags = 0, s_Passes = 0;
        s_Tags = s_Passes = 0;
        g_DeferredLightDrawObserver = [](bool tagPass, bool begin) {
            if (begin)
                ++(tagPass ? s_Tags : s_Passes);
        };
        LogCapture log;
        RenderFrame();
        g_DeferredLightDrawObserver = nullptr;
        EXPECT_EQ(0, s_Tags);
        EXPECT_EQ(2, s_Passes);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        (void)camera;
        ClearScene();
    }
}

// A baked-only light (lightmap mode 2) forced into the active lights draws its
// two passes over the two kinds of deferred pixel, those without a baked
// lightmap and those with one: on cubes that have none it lights each pixel
// once, as the same lamp does when it is realtime.
TEST_P(DeferredEdgeCaseGLTest, ABakedLightLightsEachPixelOnce)
{
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        SCOPED_TRACE(EdgeCasePathName(path));
        MakeTwoCubeScene(path, false);
        Light& lamp = MakeLight(kLightPoint, Vector3f(0.5f, 2.5f, -1.5f), Quaternionf::identity(), ColorRGBAf(1, 0.9f, 0.8f, 1), 0.7f, 8.0f);
        ActiveLight realtime;
        HookRenderLoop(
            [&](Camera&, CullResults& results) {
                ASSERT_EQ(1u, results.activeLights.lights.size());
                realtime = results.activeLights.lights[0];
            },
            nullptr);
        RenderFrame();
        const std::vector<DeferredRgb> once = ToDeferredRgb(ReadRGBA8(*m_Target));
        lamp.SetLightmapping(Light::kLightmappingBakedOnly);
        lamp.SetActuallyLightmapped(true);
        ASSERT_EQ(2, DeferredLightmapMode(lamp));
        HookRenderLoop(
            [&](Camera&, CullResults& results) {
                EXPECT_TRUE(results.activeLights.lights.empty()) << "culling skips baked-only lights";
                results.activeLights.lights.push_back(realtime);
            },
            nullptr);
        RenderFrame();
        const std::vector<DeferredRgb> baked = ToDeferredRgb(ReadRGBA8(*m_Target));
        int lit = 0, far = 0;
        for (size_t i = 0; i < once.size(); ++i)
        {
            lit += once[i].r > 20 ? 1 : 0;
            far += MaxChannelDifference(once[i], baked[i]) > 1 ? 1 : 0;
        }
        EXPECT_GT(lit, kSize * kSize / 50);
        EXPECT_EQ(0, far);
        ClearScene();
    }
}

// A probe whose box size is not a number is left out of the reflections
// (said once) instead of being drawn from vertices that are not numbers; the
// frame is the one drawn without it and no stencil tag is left behind.
TEST_P(DeferredEdgeCaseGLTest, AProbeWithANaNBoxIsLeftOutOfTheReflections)
{
    Camera& camera = MakeTwoCubeScene(kRenderPathDeferred);
    auto makeProbe = [&](const Vector3f& position, const Vector3f& size) -> ReflectionProbe& {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        QueryTransform(gameObject)->SetPosition(position);
        std::string error;
        Vezod::Component* component = AddComponent(gameObject, kReflectionProbeClassID, nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        ReflectionProbe& probe = *static_cast<ReflectionProbe*>(component);
        probe.m_BoxSize = size;
        return probe;
    };
    makeProbe(Vector3f(0, 0, 0), Vector3f(6, 6, 6));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ReflectionProbe& broken = makeProbe(Vector3f(1, 0, 0), Vector3f(nan, 4, 4));
    ASSERT_EQ(2u, GetReflectionProbes().GetProbes().size());
    static std::vector<uint8_t>* s_Stencil = nullptr;
    std::vector<uint8_t> stencil;
    s_Stencil = &stencil;
    g_DeferredBuffersDump = [](const DeferredBuffersDump& buffers) { *s_Stencil = ReadStencil(*buffers.cameraTarget); };
    LogCapture log;
    RenderFrame();
    RenderFrame();
    const std::vector<DeferredRgb> withBroken = ToDeferredRgb(ReadRGBA8(*m_Target));
    int said = 0;
    for (const CapturedLog& entry : log.Entries())
        said += entry.message.find("whose box or blend distance is not finite") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, said);
    ASSERT_EQ(size_t(kSize) * kSize, stencil.size());
    int tagged = 0;
    for (uint8_t value : stencil)
        tagged += (value & kStencilLightTag) != 0 ? 1 : 0;
    EXPECT_EQ(0, tagged);
    broken.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    RenderFrame();
    const std::vector<DeferredRgb> without = ToDeferredRgb(ReadRGBA8(*m_Target));
    EXPECT_TRUE(withBroken == without);
    g_DeferredBuffersDump = nullptr;
    (void)camera;
}

// Objects the deferred paths hand to the forward path (a forward-only opaque
// shader, and an opaque kind of object in the transparent queue) are not in
// the G-buffer the depth-normals texture is combined from: they are added to
// it afterwards, at their own depth and facing, like the deferred cube beside
// them. The background keeps the far plane.
TEST_P(DeferredEdgeCaseGLTest, TheDepthNormalsTextureHoldsTheObjectsDrawnForward)
{
    // Both shaders are found by name, as in the player.
    for (const char* name : {"Internal-CombineDepthNormals", "Camera-DepthNormalTexture"})
    {
        const std::string file = std::string(name) + ".shader";
        const std::string shaderName = std::string("Hidden/") + name;
        Shader* shader = LoadShaderFile(BuiltinShaderPath(file.c_str()), shaderName.c_str());
        ASSERT_NE(nullptr, shader);
        AddToScriptMapper(*shader);
    }
    Shader* forwardOnly = LoadShader(FogProbeShaderText("\"RenderType\" = \"Opaque\""));
    ASSERT_NE(nullptr, forwardOnly);
    const float far = 20.0f;
    const Vector3f centres[] = {Vector3f(-1.6f, 0, 0), Vector3f(0, 0, 0), Vector3f(1.6f, 0, 0)};
    const char* what[] = {"deferred cube", "forward leftover", "transparent queue"};
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        SCOPED_TRACE(EdgeCasePathName(path));
        m_Target = &MakeTarget(kSize, kSize);
        Camera& camera = MakeViewCamera(Vector3f(0, 0, -6), Vector3f(0, 0, 0), path, *m_Target);
        camera.SetFar(far);
        camera.SetDepthTextureMode(kDepthTexDepthNormalsBit);
        MakeBox(centres[0], Vector3f(1.2f, 1.2f, 1.2f), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1)));
        MakeBox(centres[1], Vector3f(1.2f, 1.2f, 1.2f), MakeMaterial(*forwardOnly));
        MakeBox(centres[2], Vector3f(1.2f, 1.2f, 1.2f), MakeMaterial(*forwardOnly, 3000));
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), LookRotation(Vector3f(0.3f, -1, 0.6f)), ColorRGBAf(1, 1, 1, 1), 0.8f, 10);
        std::vector<uint8_t> normals;
        HookRenderLoop(nullptr, [&](Camera& rendered, CullResults&) {
            RenderTexture* texture = GetRenderLoopTempBuffer(rendered.GetRenderLoop(), kBuiltinRTCameraDepthNormals);
            if (texture != nullptr)
                normals = ReadRGBA8(*texture);
        });
        RenderFrame();
        ASSERT_EQ(size_t(kSize) * kSize * 4, normals.size());
        auto depthAt = [&](size_t pixel) { return normals[pixel * 4 + 2] / 255.0f + normals[pixel * 4 + 3] / (255.0f * 255.0f); };
        // The front faces are 5.4 units from the camera, facing it.
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(what[i]);
            const size_t pixel = PixelAt(camera, centres[i] + Vector3f(0, 0, -0.6f));
            EXPECT_NEAR(5.4f / far, depthAt(pixel), 0.01f);
            EXPECT_NEAR(128, normals[pixel * 4], 3);
            EXPECT_NEAR(128, normals[pixel * 4 + 1], 3);
        }
        EXPECT_NEAR(1.0f, depthAt(PixelAt(camera, Vector3f(0, 1.5f, 0))), 0.01f);
        // The camera's image is whole after the set-ups that follow: the
        // forward-only cubes show their unfogged green in its target.
        const std::vector<DeferredRgb> image = ToDeferredRgb(ReadRGBA8(*m_Target));
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ((DeferredRgb{0, 255, 0}), image[PixelAt(camera, centres[i] + Vector3f(0, 0, -0.6f))]) << what[i];
        ClearScene();
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeferredEdgeCaseGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
