// Probes in the forward render loop on the GL core device: an object inside a
// reflection probe's box draws with that probe's cube map bound as
// "vezod_SpecCube0" while one outside every box gets the default (black)
// cube; objects among light probes draw with the spherical harmonics
// interpolated at their bounds' centre, and keep the cell their walk ended in.
#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Environment/EnvironmentTestSupport.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

using envtest::Pixel;
using envtest::ToPixel;

namespace
{
// One forward-base pass whose fragment is |fragment| (GLSL 4.1, writing
// "color"), with the cube-map slot declared for the reflection shader.
std::string ForwardBaseShader(const std::string& name, const std::string& fragment)
{
    return "Shader \"" + name +
           "\" {\nSubShader {\n    Pass {\n        Tags { \"LightMode\" = \"ForwardBase\" }\n"
           "        Program \"vp\" {\n            SubProgram \"glcore \" {\n                Bind \"vertex\" Vertex\n"
           "                Matrix 0 [glstate_matrix_mvp]\n                SetTexture 0 [vezod_SpecCube0] Cube 0\n"
           "                \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\n"
           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n"
           "uniform samplerCube vezod_SpecCube0;\nuniform vec4 vezod_SHAr;\nuniform vec4 vezod_SHAg;\nuniform vec4 vezod_SHAb;\n"
           "out vec4 color;\nvoid main() { " +
           fragment +
           " }\n#endif\n\"\n            }\n        }\n"
           "        Program \"fp\" {\n            SubProgram \"glcore \" { \"!!GL4x\" }\n        }\n    }\n}\nFallback Off\n}\n";
}

class ProbeLightingTest : public EnvironmentGLTest
{
protected:
    void SetUp() override
    {
        EnvironmentGLTest::SetUp();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        std::string error;
        MeshSpec spec;
        spec.shape = "cube";
        spec.size = 0.6f;
        Object* mesh = MakeShapeMesh(spec, error);
        ASSERT_NE(nullptr, mesh) << error;
        Track(*mesh);
        m_Mesh = mesh->GetInstanceID();
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        EnvironmentGLTest::TearDown();
    }

    MeshRenderer& MakeCube(const Vector3f& position, Vezod::Material& material)
    {
        Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
        QueryTransform(gameObject)->SetPosition(position);
        static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(m_Mesh));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
        UpdatePass();
        return renderer;
    }

    // A forward camera looking along +Z into a 64-pixel target, clearing to
    // grey so that a black draw shows.
    Camera& MakeForwardCamera(const Vector3f& position, RenderTexture& target)
    {
        Camera& camera = MakeCamera(position);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        camera.SetRenderingPath(kRenderPathForward);
        camera.SetTargetTexture(&target);
        return camera;
    }

    // The column of a point |dx| to the side of the camera axis at depth |d|
    // (60 degrees of vertical field, square target).
    static int Column(float dx, float d, int size) { return static_cast<int>(size / 2 + size / 2 * dx / (d * std::tan(3.14159265f / 6))); }

    int m_Mesh = 0;
};

TEST_F(ProbeLightingTest, AnObjectInsideAProbeBoxDrawsWithThatProbesCubeMap)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    // The probe's cube: a colour per face; the shader reads it along -Z (face 5).
    RenderTexture& cube = MakeTarget(16, 16, true);
    const std::vector<ColorRGBAf> faces = {ColorRGBAf(1, 0, 0, 1),       ColorRGBAf(0, 1, 0, 1),       ColorRGBAf(0, 0, 1, 1),
                                           ColorRGBAf(1, 1, 0, 1),       ColorRGBAf(0, 1, 1, 1),       ColorRGBAf(0.8f, 0.4f, 0.2f, 1)};
    FillFaces(cube, faces);
    Vezod::GameObject& probeObject = MakeGameObject("Transform", nullptr);
    QueryTransform(probeObject)->SetPosition(Vector3f(-1.5f, 0, 0));
    std::string error;
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(probeObject, kReflectionProbeClassID, nullptr, &error));
    ASSERT_NE(nullptr, probe) << error;
    probe->m_BoxSize = Vector3f(2, 2, 2);
    probe->m_Mode = ReflectionProbe::kModeCustom;
    probe->m_CustomBakedTexture = PPtr<Object>(&cube);

    Vezod::Material& material = MakeMaterial(ForwardBaseShader("Test/ProbeReflection", "color = texture(vezod_SpecCube0, vec3(0.0, 0.0, -1.0));"));
    MakeCube(Vector3f(-1.5f, 0, 0), material);  // inside the probe's box
    MakeCube(Vector3f(1.5f, 0, 0), material);   // outside every box
    MakeForwardCamera(Vector3f(0, 0, -6), target);
    // The lookup data as the previous frame's probe update left it.
    GetReflectionProbes().Update();
    RenderFrame();
    const std::vector<Pixel> pixels = ReadTarget(target);
    const float depth = 6.0f - 0.3f;
    const Pixel inside = pixels[size_t(size / 2) * size + Column(-1.5f, depth, size)];
    const Pixel outside = pixels[size_t(size / 2) * size + Column(1.5f, depth, size)];
    EXPECT_TRUE(envtest::Near(ToPixel(faces[5]), inside)) << inside;
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, outside)) << outside << ": the default sample's black cube";
    // The probe gone: both draw the default.
    DestroyObjectHighLevel(&probeObject);
    GetReflectionProbes().Update();
    RenderFrame();
    const Pixel after = ReadTarget(target)[size_t(size / 2) * size + Column(-1.5f, depth, size)];
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, after)) << after;
}

// The vertex-lit path samples the probes as the forward path does: the same
// two cubes drawn by a "Vertex" pass under a vertex-lit camera.
TEST_F(ProbeLightingTest, VertexLitObjectsDrawWithTheirProbesCubeMap)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    RenderTexture& cube = MakeTarget(16, 16, true);
    const std::vector<ColorRGBAf> faces = {ColorRGBAf(1, 0, 0, 1),       ColorRGBAf(0, 1, 0, 1),       ColorRGBAf(0, 0, 1, 1),
                                           ColorRGBAf(1, 1, 0, 1),       ColorRGBAf(0, 1, 1, 1),       ColorRGBAf(0.2f, 0.6f, 0.4f, 1)};
    FillFaces(cube, faces);
    Vezod::GameObject& probeObject = MakeGameObject("Transform", nullptr);
    QueryTransform(probeObject)->SetPosition(Vector3f(-1.5f, 0, 0));
    std::string error;
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(probeObject, kReflectionProbeClassID, nullptr, &error));
    ASSERT_NE(nullptr, probe) << error;
    probe->m_BoxSize = Vector3f(2, 2, 2);
    probe->m_Mode = ReflectionProbe::kModeCustom;
    probe->m_CustomBakedTexture = PPtr<Object>(&cube);

    std::string text = ForwardBaseShader("Test/VertexProbeReflection", "color = texture(vezod_SpecCube0, vec3(0.0, 0.0, -1.0));");
    const std::string forwardBase = "\"ForwardBase\"";
    text.replace(text.find(forwardBase), forwardBase.size(), "\"Vertex\"");
    Vezod::Material& material = MakeMaterial(text);
    MakeCube(Vector3f(-1.5f, 0, 0), material);
    MakeCube(Vector3f(1.5f, 0, 0), material);
    MakeForwardCamera(Vector3f(0, 0, -6), target).SetRenderingPath(kRenderPathVertex);
    GetReflectionProbes().Update();
    RenderFrame();
    const std::vector<Pixel> pixels = ReadTarget(target);
    const float depth = 6.0f - 0.3f;
    const Pixel inside = pixels[size_t(size / 2) * size + Column(-1.5f, depth, size)];
    const Pixel outside = pixels[size_t(size / 2) * size + Column(1.5f, depth, size)];
    EXPECT_TRUE(envtest::Near(ToPixel(faces[5]), inside)) << inside;
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, outside)) << outside << ": the default sample's black cube";
}

// Light probes at the corners of one tetrahedron, with the field's constant
// terms a quarter of the position: two cubes inside draw the interpolated
// probe at their centres (which the lightmap settings' query gives), a cube
// set to one probe by index draws that probe, and a cube whose renderer uses
// no probes draws the (black) ambient.
TEST_F(ProbeLightingTest, ObjectsAmongLightProbesDrawTheirInterpolatedCoefficients)
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    Track(*settings);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    LightProbeSetSpec set;
    set.positions = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 4)};
    std::string error;
    LightProbes* probes = MakeLightProbes(
        "Corners", {set},
        [](const Vector3f& p) {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            sh.sh[0] = p.x / 4;
            sh.sh[9] = p.y / 4;
            sh.sh[18] = p.z / 4;
            return sh;
        },
        error);
    ASSERT_NE(nullptr, probes) << error;
    Track(*probes);
    settings->SetLightProbes(probes);
    ASSERT_TRUE(settings->HasLightProbeTetrahedra());

    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    Vezod::Material& material = MakeMaterial(ForwardBaseShader("Test/ProbeSH", "color = vec4(vezod_SHAr.w, vezod_SHAg.w, vezod_SHAb.w, 1.0);"));
    struct CubeCase
    {
        Vector3f position;
        int usage;
    };
    // Usage 2 names the probe at (0, 0, 4), pure blue; probe 0 would be black.
    const CubeCase cases[] = {
        {Vector3f(0.8f, 0.8f, 0.4f), 1}, {Vector3f(2.4f, 0.8f, 0.4f), 1}, {Vector3f(1.6f, 0.8f, 0.4f), 0}, {Vector3f(0.0f, 0.8f, 0.4f), 2}};
    std::vector<MeshRenderer*> renderers;
    for (const CubeCase& c : cases)
    {
        MeshRenderer& renderer = MakeCube(c.position, material);
        renderer.SetLightProbeUsage(c.usage);
        if (c.usage == 2)
            renderer.SetLightProbeIndex(3);
        renderers.push_back(&renderer);
    }
    MakeForwardCamera(Vector3f(1.6f, 0.8f, -5), target);
    RenderFrame();
    const std::vector<Pixel> pixels = ReadTarget(target);
    const float depth = 5.4f - 0.3f;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const CubeCase& c = cases[i];
        const Pixel drawn = pixels[size_t(size / 2) * size + Column(c.position.x - 1.6f, depth, size)];
        if (c.usage == 0)
        {
            EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, drawn)) << drawn << " at " << i;
            EXPECT_EQ(-1, renderers[i]->GetLightProbeIndex());
            continue;
        }
        if (c.usage == 2)
        {
            SphericalHarmonicsL2 single;
            ASSERT_TRUE(settings->GetNonInterpolatedLightProbeInActiveSpace(3, single));
            EXPECT_TRUE(envtest::Near(ToPixel(ColorRGBAf(single.sh[0], single.sh[9], single.sh[18], 1)), drawn)) << drawn << " at " << i;
            EXPECT_GT(drawn.b, 200) << "probe 3, not probe 0";
            EXPECT_EQ(3, renderers[i]->GetLightProbeIndex());
            continue;
        }
        // The constant terms alone: the field has no others, in either colour space.
        SphericalHarmonicsL2 expected;
        int cell = -1;
        ASSERT_TRUE(settings->GetInterpolatedLightProbeInActiveSpace(c.position, cell, expected));
        EXPECT_TRUE(envtest::Near(ToPixel(ColorRGBAf(expected.sh[0], expected.sh[9], expected.sh[18], 1)), drawn)) << drawn << " at " << i;
        EXPECT_GT(drawn.r, 20) << "a lit draw, not the ambient";
        // The walk's end is kept for the renderer's next lookup.
        EXPECT_EQ(0, renderers[i]->GetLightProbeIndex());
    }
    // The nearer-to-x probe is redder.
    const Pixel left = pixels[size_t(size / 2) * size + Column(-0.8f, depth, size)];
    const Pixel right = pixels[size_t(size / 2) * size + Column(0.8f, depth, size)];
    EXPECT_LT(left.r + 30, right.r);
    // Without probes the lookup reports nothing and writes nothing.
    settings->SetLightProbes(nullptr);
    SphericalHarmonicsL2 untouched;
    untouched.SetZero();
    untouched.sh[4] = 7.0f;
    EXPECT_FALSE(GetLightProbeCoefficients(*renderers[0], AABB(cases[0].position, Vector3f(0.3f, 0.3f, 0.3f)), untouched));
    EXPECT_EQ(7.0f, untouched.sh[4]);
    EXPECT_EQ(0, renderers[0]->GetLightProbeIndex());
}
}  // namespace
