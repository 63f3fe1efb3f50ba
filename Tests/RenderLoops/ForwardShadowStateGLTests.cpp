// What the forward path's shadows leave for the draws around them, on both
// GL devices with the shadow scene (a floor, a cube over it, a sun with
// hard shadows of strength 0.6, the demo's lit shader): a floor that may not
// receive (drawn in the transparent queue, set not to receive, or beyond the
// shadow distance) reads its lit value in the cube's shadow, and a pass drawn
// after a shadowed base or additive draw finds no shadow keyword on.
#include <cmath>
#include <string>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
const float kPi = 3.14159265f;

// One pass without a light mode: red when any shadow keyword reached it,
// green otherwise.
std::string KeywordProbeShader()
{
    std::string variants;
    for (const char* keyword : {"", "SHADOWS_SCREEN", "SHADOWS_DEPTH", "SHADOWS_CUBE"})
    {
        const bool shadowed = keyword[0] != '\0';
        variants += std::string("SubProgram \"opengl \" { ") + (shadowed ? std::string("Keywords { \"") + keyword + "\" } " : std::string()) +
                    "Bind \"vertex\" Vertex \"!!GLSL\n#version 120\n#ifdef VERTEX\n"
                    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n#ifdef FRAGMENT\n"
                    "void main() { gl_FragColor = vec4(" +
                    (shadowed ? "1.0, 0.0" : "0.0, 1.0") + ", 0.0, 1.0); }\n#endif\n\" }\n";
        variants += std::string("SubProgram \"glcore \" { ") + (shadowed ? std::string("Keywords { \"") + keyword + "\" } " : std::string()) +
                    "Bind \"vertex\" Vertex \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\n"
                    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 color;\n"
                    "void main() { color = vec4(" +
                    (shadowed ? "1.0, 0.0" : "0.0, 1.0") + ", 0.0, 1.0); }\n#endif\n\" }\n";
    }
    return "Shader \"Test/ShadowKeywordProbe\" { SubShader { Pass { Program \"vp\" { " + variants +
           "} Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } SubProgram \"glcore \" { \"!!GL4x\" } } } } }";
}

class ForwardShadowStateGLTest : public ShadowSceneFixture
{
protected:
    Light& MakeSun()
    {
        Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi * 0.75f));
        ShadowSettings shadows;
        shadows.m_Type = 1;
        shadows.m_Strength = 0.6f;
        sun.SetShadowSettings(shadows);
        return sun;
    }
};

// The floor's lit value is tint x N.L = 0.9 x sqrt 0.5 of 255 (162), its
// shadowed one 0.4 of that (65). Each case changes one thing about the floor
// (or the shadow distance) and says how many shadow maps the frame draws
// (or takes from the cache): the cube still receives the sun's shadows in the
// first two, nothing lies within a shadow distance that ends before the scene
// in the third.
TEST_P(ForwardShadowStateGLTest, AFloorThatMayNotReceiveReadsLitInTheCubesShadow)
{
    InstallCollectShader();
    const int size = 128;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    Vezod::Material& floorMaterial = MakeLitMaterial(tint);
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), floorMaterial);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MakeCube(Vector3f(0, 1.5f, 0), MakeLitMaterial(tint));
    MakeSun();
    const double lit = tint.r * std::sqrt(0.5);

    struct Case
    {
        const char* what;
        int floorQueue;
        bool floorReceives;
        float shadowDistance;
        size_t maps;
        bool shadowed;
    };
    const Case cases[] = {
        {"the floor as it is", -1, true, 30.0f, 1, true},
        {"the floor in the transparent queue", 3000, true, 30.0f, 1, false},
        {"the floor set not to receive", -1, false, 30.0f, 1, false},
        {"a shadow distance that ends before the scene", -1, true, 2.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        ShadowQuality quality;
        quality.shadowDistance = c.shadowDistance;
        UseQuality(quality);
        floorMaterial.SetCustomRenderQueue(c.floorQueue);
        floor.SetReceiveShadows(c.floorReceives);
        ScopedShadowMapLog log;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        EXPECT_EQ(c.maps, log.records.size()) << c.what;
        for (const Vector3f& point : {Vector3f(0.0f, 0.0f, -2.2f), Vector3f(0.3f, 0.0f, -2.5f)})
            EXPECT_NEAR(Byte(c.shadowed ? lit * 0.4 : lit), At(pixels, camera, size, size, point).r, 2) << c.what << " at " << point.z;
        EXPECT_NEAR(Byte(lit), At(pixels, camera, size, size, Vector3f(3.0f, 0.0f, -2.5f)).r, 2) << c.what << ", open floor";
    }
}

// A probe cube drawn after the lit ones (its queue comes later) with a pass
// that has no light mode and variants for the shadow keywords: it draws green
// after the sun's shadowed base draws and after a shadowed spot lamp's
// additive draws alike.
TEST_P(ForwardShadowStateGLTest, APassAfterShadowedDrawsFindsNoShadowKeywordOn)
{
    InstallCollectShader();
    UseQuality(ShadowQuality());
    const int size = 128;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    MakeFloorAndCube(MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f)));
    Shader* probeShader = LoadShader(KeywordProbeShader());
    ASSERT_NE(nullptr, probeShader);
    Vezod::Material* probe = Vezod::Material::CreateMaterial(*probeShader, 0);
    Track(probe->GetInstanceID());
    probe->SetCustomRenderQueue(2400);
    const Vector3f probeAt(-2.5f, 1.0f, -3.0f);
    MakeCube(probeAt, *probe);

    for (bool spot : {false, true})
    {
        const char* what = spot ? "after a shadowed spot lamp's additive draws" : "after the sun's shadowed base draws";
        Light& light = spot ? MakeLight(kLightSpot, Vector3f(0, 5, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi * 0.5f), 10.0f) : MakeSun();
        if (spot)
        {
            light.SetSpotAngle(90.0f);
            ShadowSettings shadows;
            shadows.m_Type = 1;
            shadows.m_Strength = 0.6f;
            light.SetShadowSettings(shadows);
        }
        ScopedShadowMapLog log;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        ASSERT_EQ(1u, log.records.size()) << what;
        EXPECT_EQ(spot ? int(kLightSpot) : int(kLightDirectional), log.records[0].lightType) << what;
        const GLRenderPixel p = At(pixels, camera, size, size, probeAt + Vector3f(0, 1, 0));
        EXPECT_EQ(0, p.r) << what;
        EXPECT_EQ(255, p.g) << what;
        light.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ForwardShadowStateGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
