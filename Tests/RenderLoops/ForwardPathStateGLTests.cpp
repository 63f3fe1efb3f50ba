// Per-draw state of the forward path on the legacy GL device, read back with
// shaders that show the state they get: the last automatic per-pixel light
// drawn with its fade and the others whole; the object's ambient probe only
// in its forward base pass; an object's LOD fade with its sign (which keyword
// and which device value); the objects a deferred path hands back drawn one by
// one where the same objects in a forward call batch; a material's keywords
// staying in its own draws when its pass comes from the pass cache of the
// recording client device.
#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shading/Material.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
// A legacy GL pass: the light mode tag (none when empty), its state lines and
// the fragment body, in variants: each keyword list with its own body.
struct Variant
{
    const char* keyword;
    const char* fragment;
};

std::string PassText(const char* lightMode, const char* state, const char* declarations, std::initializer_list<Variant> variants)
{
    std::string text = "Pass { ";
    if (lightMode[0] != '\0')
        text += std::string("Tags { \"LightMode\" = \"") + lightMode + "\" } ";
    text += std::string(state) + " Program \"vp\" { ";
    for (const Variant& v : variants)
    {
        text += "SubProgram \"opengl \" { ";
        if (v.keyword[0] != '\0')
            text += std::string("Keywords { \"") + v.keyword + "\" } ";
        text += std::string("Bind \"vertex\" Vertex Bind \"normal\" Normal \"!!GLSL\n#version 120\nvarying vec3 worldNormal;\n#ifdef VERTEX\n"
                            "uniform mat4 _Object2World;\n"
                            "void main() { worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz; "
                            "gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n#ifdef FRAGMENT\n") +
                declarations + "\nvoid main() { " + v.fragment + " }\n#endif\n\" } ";
    }
    return text + "} Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } } } ";
}

std::string ShaderText(const char* name, const std::string& passes)
{
    return std::string("Shader \"") + name + "\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " + passes + "} }";
}

const char* const kSHDeclarations =
    "uniform vec4 vezod_SHAr; uniform vec4 vezod_SHAg; uniform vec4 vezod_SHAb;\n"
    "float SHUp() { vec4 n = vec4(0.0, 1.0, 0.0, 1.0); return dot(vezod_SHAr, n) + dot(vezod_SHAg, n) + dot(vezod_SHAb, n); }";

// The pixel at the centre of a picture.
GLRenderPixel Centre(const std::vector<GLRenderPixel>& pixels, int size)
{
    return pixels[size_t(size / 2) * size + size / 2];
}

// A custom loop: the forward path over the opaque queue, as an opaque call or
// as a deferred path's leftovers.
bool s_AsLeftovers = false;
// The LOD fade every visible node gets before the camera's loop runs.
float s_NodeFade = 0.0f;

void ForwardCallLoop(Camera& camera, CullResults& results)
{
    RenderLoop& loop = camera.GetRenderLoop();
    BuildRenderQueues(loop, results, false);
    RenderLoopContext& context = loop.m_Context;
    context.m_CullResults = &results;
    context.m_ShadowCullData = results.shadowCullData;
    context.m_RenderQueueStart = 0;
    context.m_RenderQueueEnd = 2501;
    DoForwardShaderRenderLoop(context, loop.m_Objects[0], true, s_AsLeftovers, results.activeLights, false);
    context.m_CullResults = nullptr;
    context.m_ShadowCullData = nullptr;
}

void FadedNodesLoop(Camera& camera, CullResults& results)
{
    SyncFenceCullResults(results);
    for (VisibleNode& node : results.visibleNodes)
        node.lodFade = s_NodeFade;
    DoRenderLoop(camera.GetRenderLoop(), kRenderPathForward, results, nullptr, false);
}

class ForwardPathStateGLTest : public ShadowSceneFixture
{
protected:
    void TearDown() override
    {
        Camera::SetCustomRenderLoop(nullptr);
        ShadowSceneFixture::TearDown();
    }

    Vezod::Material& MaterialOf(const char* name, const std::string& passes)
    {
        Shader* shader = LoadShader(ShaderText(name, passes));
        EXPECT_NE(nullptr, shader) << name;
        Vezod::Material* material = Vezod::Material::CreateMaterial(*(shader != nullptr ? shader : m_Lit), 0);
        Track(material->GetInstanceID());
        return *material;
    }

    // A camera at (0, 0, -6) looking at the origin, clearing to black.
    Camera& MakeFrontCamera()
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, -6));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetRenderingPath(kRenderPathForward);
        return camera;
    }
};

// Three white point lamps of range 10 at 2, 3 and 4 m from a cube, two
// per-pixel lights allowed: the nearest two draw additive passes, the second
// faded by where its sort value lies between its neighbours' (about 0.36 of
// the way), and the third is a vertex light. The additive pass adds half the
// light's colour and the base pass draws black: the picture is half the
// first light plus half the faded second, well below the 255 of two whole
// lights.
TEST_P(ForwardPathStateGLTest, TheLastAutomaticPixelLightDrawsWithItsFade)
{
    ShadowQuality quality;
    quality.shadows = 0;
    quality.pixelLightCount = 2;
    UseQuality(quality);
    const std::string passes = PassText("ForwardBase", "", "", {{"", "gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);"}}) +
                               PassText("ForwardAdd", "Blend One One ZWrite Off", "uniform vec4 _LightColor0;",
                                        {{"", "gl_FragColor = vec4(_LightColor0.rgb * 0.5, 1.0);"}});
    MakeCube(Vector3f(0, 0, 0), MaterialOf("Test/AdditiveLightColour", passes));
    for (float distance : {2.0f, 3.0f, 4.0f})
        MakeLight(kLightPoint, Vector3f(distance, 0, 0), Quaternionf::identity(), 10.0f);
    const int size = 32;
    RenderTexture& target = MakeTarget(size, size);
    const GLRenderPixel p = Centre(Render(MakeFrontCamera(), target), size);
    EXPECT_GT(p.r, 140);
    EXPECT_LT(p.r, 215);
    EXPECT_EQ(p.r, p.g);
}

// A directional light that is not important goes into the objects' probes.
// A forward base pass shows its probe (the light from straight up gives
// every SH term a value), a pass without light mode drawn after it shows the
// zero probe it is given.
TEST_P(ForwardPathStateGLTest, OnlyTheForwardBasePassGetsTheObjectsProbe)
{
    ShadowQuality quality;
    quality.shadows = 0;
    UseQuality(quality);
    const std::string base = PassText("ForwardBase", "", kSHDeclarations, {{"", "gl_FragColor = vec4(0.0, clamp(SHUp(), 0.0, 1.0), 0.0, 1.0);"}});
    const std::string always = PassText("", "", kSHDeclarations, {{"", "gl_FragColor = vec4(1.0, clamp(SHUp() * 10.0, 0.0, 1.0), 0.0, 1.0);"}});
    Vezod::Material& baseMaterial = MaterialOf("Test/BaseProbe", base);
    Vezod::Material& alwaysMaterial = MaterialOf("Test/AlwaysProbe", always);
    alwaysMaterial.SetCustomRenderQueue(2400);
    MakeCube(Vector3f(-1.6f, 0, 0), baseMaterial);
    MakeCube(Vector3f(1.6f, 0, 0), alwaysMaterial);
    Light& sky = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.5f));
    sky.SetRenderMode(kLightRenderModeNotImportant);
    Camera& camera = MakeFrontCamera();
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    const std::vector<GLRenderPixel> pixels = Render(camera, target);
    const GLRenderPixel withProbe = At(pixels, camera, size, size, Vector3f(-1.6f, 0, -1.0f));
    const GLRenderPixel without = At(pixels, camera, size, size, Vector3f(1.6f, 0, -1.0f));
    EXPECT_GT(withProbe.g, 20) << "the base pass's probe";
    EXPECT_EQ(255, without.r) << "the pass without light mode drew";
    EXPECT_EQ(0, without.g) << "its probe";
}

// Every visible node with the same LOD fade: a negative one turns on
// "LOD_FADE_PERCENTAGE" (red), a positive one "LOD_FADE_CROSSFADE" (green),
// zero neither; the device's fade value (blue) is the fade's magnitude.
TEST_P(ForwardPathStateGLTest, AnObjectsLODFadeKeepsItsSignIntoTheDraw)
{
    const char* const declarations = "uniform vec4 vezod_LODFade;";
    const std::string passes = PassText("", "", declarations,
                                        {{"", "gl_FragColor = vec4(0.0, 0.0, vezod_LODFade.x, 1.0);"},
                                         {"LOD_FADE_PERCENTAGE", "gl_FragColor = vec4(1.0, 0.0, vezod_LODFade.x, 1.0);"},
                                         {"LOD_FADE_CROSSFADE", "gl_FragColor = vec4(0.0, 1.0, vezod_LODFade.x, 1.0);"}});
    MakeCube(Vector3f(0, 0, 0), MaterialOf("Test/LODFadeProbe", passes));
    Camera& camera = MakeFrontCamera();
    const int size = 32;
    RenderTexture& target = MakeTarget(size, size);
    Camera::SetCustomRenderLoop(&FadedNodesLoop);
    const struct
    {
        float fade;
        int r, g, b;
    } cases[] = {{-0.5f, 255, 0, 128}, {0.25f, 0, 255, 64}, {0.0f, 0, 0, 0}};
    for (const auto& c : cases)
    {
        s_NodeFade = c.fade;
        const GLRenderPixel p = Centre(Render(camera, target), size);
        EXPECT_EQ(c.r, p.r) << c.fade;
        EXPECT_EQ(c.g, p.g) << c.fade;
        EXPECT_NEAR(c.b, p.b, 1) << c.fade;
    }
}

// Two cubes of one material in one opaque forward call make one dynamic batch;
// the same two handed back by a deferred path are drawn one by one.
TEST_P(ForwardPathStateGLTest, LeftoversOfADeferredPathAreNotBatched)
{
    ShadowQuality quality;
    quality.shadows = 0;
    UseQuality(quality);
    Vezod::Material& material = MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    MakeCube(Vector3f(-1.6f, 0, 0), material);
    MakeCube(Vector3f(1.6f, 0, 0), material);
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.75f));
    Camera& camera = MakeFrontCamera();
    RenderTexture& target = MakeTarget(32, 32);
    Camera::SetCustomRenderLoop(&ForwardCallLoop);
    GfxDevice& device = *GetGfxDevice();
    for (bool leftovers : {false, true})
    {
        s_AsLeftovers = leftovers;
        device.ResetFrameStats();
        device.BeginFrameStats();
        Render(camera, target);
        const GfxDeviceStats::DrawStats draws = device.GetFrameStats().GetDrawStats();
        device.EndFrameStats();
        EXPECT_EQ(leftovers ? 0u : 1u, draws.dynamicBatches) << (leftovers ? "leftovers" : "an opaque call");
        EXPECT_EQ(leftovers ? 0u : 2u, draws.dynamicBatchedDrawCalls) << (leftovers ? "leftovers" : "an opaque call");
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyDevice, ForwardPathStateGLTest, ::testing::Values(kGfxRendererOpenGL), GLRendererName);

// The device behind the recording client, as the player makes it: material
// passes are recorded once and replayed from the material's pass cache.
class PassCacheGLTest : public ForwardPathStateGLTest
{
protected:
    PassCacheGLTest() { m_ThreadingMode = kGfxThreadingModeNonThreaded; }
};

// Two cubes of one probe shader, red under the keyword "TEST_MATERIAL_ONLY"
// and green without: the left one's material enables it, the right one's
// (drawn after it) does not. Over three frames the left pass comes from the
// cache; the right cube stays green and the shared keywords never hold the
// material's.
TEST_P(PassCacheGLTest, AMaterialsKeywordsStayInItsOwnDrawsOnACacheHit)
{
    const std::string passes = PassText("", "", "",
                                        {{"", "gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);"},
                                         {"TEST_MATERIAL_ONLY", "gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);"}});
    Vezod::Material& keyed = MaterialOf("Test/MaterialKeywordProbe", passes);
    keyed.EnableKeyword("TEST_MATERIAL_ONLY");
    Vezod::Material& plain = *Vezod::Material::CreateMaterial(*keyed.GetShader(), 0);
    Track(plain.GetInstanceID());
    plain.SetCustomRenderQueue(2400);
    MakeCube(Vector3f(-1.6f, 0, 0), keyed);
    MakeCube(Vector3f(1.6f, 0, 0), plain);
    Camera& camera = MakeFrontCamera();
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    const int keyword = keywords::Create("TEST_MATERIAL_ONLY");
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        const GLRenderPixel left = At(pixels, camera, size, size, Vector3f(-1.6f, 0, -1.0f));
        const GLRenderPixel right = At(pixels, camera, size, size, Vector3f(1.6f, 0, -1.0f));
        EXPECT_EQ(255, left.r) << "frame " << frame;
        EXPECT_EQ(0, right.r) << "frame " << frame;
        EXPECT_EQ(255, right.g) << "frame " << frame;
        EXPECT_FALSE(Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keyword)) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyDevice, PassCacheGLTest, ::testing::Values(kGfxRendererOpenGL), GLRendererName);
}  // namespace
