// Scene fog in the shaders, off screen on both GL devices: boxes at known
// depths drawn by the demo's and the built-in shaders under the render
// settings' linear, exponential and squared exponential fog, read back and
// held to the fog factor worked out here from the settings (1 at the camera,
// falling with the pixel's depth along the view): base passes blend towards
// the fog colour, additive passes fade towards black, the deferred shading
// pass leaves its objects unfogged while the light pre-pass's final pass fogs
// them.
#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"

namespace fogtest
{
const int kSize = 96;
const double kPi = 3.14159265358979;
const ColorRGBAf kFogColor(0.2f, 0.6f, 0.9f, 1.0f);

struct FogCase
{
    RenderSettings::FogMode mode;
    float density, start, end;
    const char* name;
};

// The fog factor the settings give at a depth along the view.
double FogFactor(const FogCase& fog, double depth)
{
    double f = 1.0;
    if (fog.mode == RenderSettings::kFogLinear)
        f = (fog.end - depth) / (fog.end - fog.start);
    else if (fog.mode == RenderSettings::kFogExp)
        f = std::exp(-fog.density * depth);
    else if (fog.mode == RenderSettings::kFogExp2)
        f = std::exp(-(fog.density * depth) * (fog.density * depth));
    return std::min(1.0, std::max(0.0, f));
}

int Byte(double v)
{
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
}

const FogCase kExp2{RenderSettings::kFogExp2, 0.06f, 0.0f, 300.0f, "exp2"};
const FogCase kFogCases[] = {kExp2, {RenderSettings::kFogExp, 0.09f, 0.0f, 300.0f, "exp"}, {RenderSettings::kFogLinear, 0.01f, 2.0f, 24.0f, "linear"}};

class FogGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        MakeCubeMesh(1.0f);
        m_Settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        Track(m_Settings->GetInstanceID());
        // No ambient light: the lit shader shows its lights alone.
        m_Settings->SetAmbientMode(RenderSettings::kAmbientFlat);
        m_Settings->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
        m_Settings->SetFogColor(kFogColor);
        m_Target = &MakeTarget(kSize, kSize);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        GLRenderFixture::TearDown();
    }

    void UseFog(const FogCase* fog)
    {
        m_Settings->SetUseFog(fog != nullptr);
        if (fog == nullptr)
            return;
        m_Settings->SetFogMode(fog->mode);
        m_Settings->SetFogDensity(fog->density);
        m_Settings->SetLinearFogStart(fog->start);
        m_Settings->SetLinearFogEnd(fog->end);
    }

    Shader& Load(const std::string& path, const char* name)
    {
        Shader* shader = LoadShaderFile(path, name);
        EXPECT_NE(nullptr, shader) << path;
        return *shader;
    }

    // Boxes of side 0.3 x depth whose faces towards the camera lie at the
    // depths, side by side across the view.
    void MakeBoxes(Vezod::Material& material)
    {
        for (size_t i = 0; i < kDepths.size(); ++i)
        {
            const float side = 0.3f * kDepths[i];
            const float x = (static_cast<float>(i) - 1.0f) * 0.42f * kDepths[i];
            MeshRenderer& box = MakeCube(Vector3f(x, 0.0f, kDepths[i] + side * 0.5f), material);
            QueryTransform(box.GetGameObject())->SetLocalScale(Vector3f(side, side, side));
            m_Faces.push_back(Vector3f(x, 0.0f, kDepths[i]));
            m_Boxes.push_back(&box);
        }
    }

    Camera& MakeFogCamera(int path)
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, 0));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFar(60.0f);
        camera.SetRenderingPath(path);
        return camera;
    }

    GLRenderPixel At(const Camera& camera, const std::vector<GLRenderPixel>& pixels, const Vector3f& world) const
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        return pixels[size_t(p.y * kSize) * kSize + size_t(p.x * kSize)];
    }

    // Each face's pixel against the colour the expectation gives for its
    // unfogged pixel and its depth.
    template <typename Expected>
    void ExpectFaces(const Camera& camera, const std::vector<GLRenderPixel>& plain, const std::vector<GLRenderPixel>& fogged, Expected expected,
                     const std::string& what)
    {
        for (size_t i = 0; i < m_Faces.size(); ++i)
        {
            const GLRenderPixel before = At(camera, plain, m_Faces[i]), after = At(camera, fogged, m_Faces[i]);
            const int channels[2][3] = {{before.r, before.g, before.b}, {after.r, after.g, after.b}};
            const float fog[3] = {kFogColor.r, kFogColor.g, kFogColor.b};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(expected(channels[0][c] / 255.0, fog[c], kDepths[i], c), channels[1][c], 2)
                    << what << ", face at depth " << kDepths[i] << ", channel " << c;
        }
    }

    RenderSettings* m_Settings = nullptr;
    RenderTexture* m_Target = nullptr;
    std::vector<Vector3f> m_Faces;
    std::vector<MeshRenderer*> m_Boxes;
    const std::vector<float> kDepths = {4.0f, 10.0f, 18.0f};
};

// The unlit, textured and error shaders' single passes under each fog mode:
// every face is its unfogged colour blended towards the fog colour by the
// factor at its depth (the nearest one hardly, the farthest a good deal).
TEST_P(FogGLTest, BasePassesBlendTowardsTheFogColourByDepth)
{
    const std::string demo = VEZOD_DEMO_SHADERS;
    struct
    {
        Shader* shader;
        const char* name;
    } shaders[] = {{&Load(demo + "/Unlit.shader", "Demo/Unlit"), "unlit"},
                   {&Load(demo + "/Textured.shader", "Demo/Textured"), "textured"},
                   {&Load(BuiltinShaderPath("Internal-ErrorShader.shader"), "Hidden/InternalErrorShader"), "error"}};
    MakeBoxes(MakeTintedMaterial(*shaders[0].shader, ColorRGBAf(0.9f, 0.5f, 0.1f, 1.0f)));
    Camera& camera = MakeFogCamera(kRenderPathForward);
    for (const auto& s : shaders)
    {
        Vezod::Material& material = MakeTintedMaterial(*s.shader, ColorRGBAf(0.9f, 0.5f, 0.1f, 1.0f));
        for (MeshRenderer* box : m_Boxes)
            box->SetMaterial(MaterialReference(material.GetInstanceID()), 0);
        UseFog(nullptr);
        const std::vector<GLRenderPixel> plain = Render(camera, *m_Target);
        EXPECT_GT(At(camera, plain, m_Faces[0]).r, 100) << s.name;
        for (const FogCase& fog : kFogCases)
        {
            UseFog(&fog);
            const std::vector<GLRenderPixel> fogged = Render(camera, *m_Target);
            ExpectFaces(
                camera, plain, fogged,
                [&](double color, double fogColor, double depth, int) {
                    const double f = FogFactor(fog, depth);
                    return Byte(fogColor + (color - fogColor) * f) + 0.0;
                },
                std::string(s.name) + " under " + fog.name);
        }
    }
}

// The lit shader under two directional lights and squared exponential fog:
// on the forward path its base pass (the brighter light) blends towards the
// fog colour and its additive pass (the other light) fades by the same
// factor; the vertex-lit subshader and the light pre-pass's final pass blend
// the whole picture; the deferred shading pass draws its objects unfogged.
TEST_P(FogGLTest, TheLitShaderIsFoggedOnEveryPathButDeferredShading)
{
    Shader& lit = Load(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader", "Demo/Lit");
    MakeBoxes(MakeTintedMaterial(lit, ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f)));
    // Both lights shine along +z onto the faces, the second at 60 degrees.
    MakeLight(kLightDirectional, Vector3f(0, 5, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
    Light& second =
        MakeLight(kLightDirectional, Vector3f(0, 5, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), static_cast<float>(kPi / 3.0)), ColorRGBAf(1, 1, 1, 1),
                  0.35f, 10.0f);
    Camera& camera = MakeFogCamera(kRenderPathForward);

    UseFog(nullptr);
    const std::vector<GLRenderPixel> both = Render(camera, *m_Target);
    second.SetEnabled(false);
    const std::vector<GLRenderPixel> first = Render(camera, *m_Target);
    second.SetEnabled(true);
    // The additive light adds a good deal: a fade that did nothing shows.
    EXPECT_GT(At(camera, both, m_Faces[2]).r - At(camera, first, m_Faces[2]).r, 30);
    UseFog(&kExp2);
    const std::vector<GLRenderPixel> fogged = Render(camera, *m_Target);
    for (size_t i = 0; i < m_Faces.size(); ++i)
    {
        const GLRenderPixel all = At(camera, both, m_Faces[i]), base = At(camera, first, m_Faces[i]), out = At(camera, fogged, m_Faces[i]);
        const double f = FogFactor(kExp2, kDepths[i]);
        const int b[3] = {base.r, base.g, base.b}, a[3] = {all.r - base.r, all.g - base.g, all.b - base.b}, o[3] = {out.r, out.g, out.b};
        const float fog[3] = {kFogColor.r, kFogColor.g, kFogColor.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Byte(fog[c] + (b[c] / 255.0 - fog[c]) * f + a[c] / 255.0 * f), o[c], 3)
                << "forward, face at depth " << kDepths[i] << ", channel " << c;
    }

    UseDeferredGraphicsSettings();
    const struct
    {
        int path;
        bool fogged;
        const char* name;
    } paths[] = {{kRenderPathVertex, true, "vertex-lit"}, {kRenderPathPrePass, true, "light pre-pass"}, {kRenderPathDeferred, false, "deferred shading"}};
    for (const auto& p : paths)
    {
        camera.SetRenderingPath(p.path);
        UseFog(nullptr);
        const std::vector<GLRenderPixel> plain = Render(camera, *m_Target);
        EXPECT_GT(At(camera, plain, m_Faces[0]).r, 60) << p.name;
        UseFog(&kExp2);
        const std::vector<GLRenderPixel> image = Render(camera, *m_Target);
        ExpectFaces(
            camera, plain, image,
            [&](double color, double fogColor, double depth, int) {
                const double f = p.fogged ? FogFactor(kExp2, depth) : 1.0;
                return Byte(fogColor + (color - fogColor) * f) + 0.0;
            },
            p.name);
    }
}

// An orthographic camera's fog goes by the depth between its clip planes,
// not by 1 / w (which is 1 for every pixel there).
TEST_P(FogGLTest, AnOrthographicCamerasFogGoesByTheViewDepth)
{
    Shader& unlit = Load(std::string(VEZOD_DEMO_SHADERS) + "/Unlit.shader", "Demo/Unlit");
    MakeBoxes(MakeTintedMaterial(unlit, ColorRGBAf(0.9f, 0.5f, 0.1f, 1.0f)));
    Camera& camera = MakeFogCamera(kRenderPathForward);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(9.0f);
    UseFog(nullptr);
    const std::vector<GLRenderPixel> plain = Render(camera, *m_Target);
    UseFog(&kExp2);
    const std::vector<GLRenderPixel> fogged = Render(camera, *m_Target);
    ExpectFaces(
        camera, plain, fogged,
        [&](double color, double fogColor, double depth, int) { return Byte(fogColor + (color - fogColor) * FogFactor(kExp2, depth)) + 0.0; },
        "orthographic");
}
}  // namespace fogtest

using fogtest::FogGLTest;
INSTANTIATE_TEST_SUITE_P(BothDevices, FogGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
