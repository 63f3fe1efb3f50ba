// The sky: the two generated meshes against their tables and geometry, the
// sun set-up, and skies drawn by cameras on the GL core device: a six-sided
// sky with one flat colour per face and a sky sphere, each read back looking
// along -b2 of every cube face basis.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Environment/EnvironmentTestSupport.h"

using envtest::Pixel;
using envtest::ToPixel;

namespace
{
// Rows b0, b1, b2 of each cube face's view; the face looks along -b2.
const Vector3f kSkyFaceBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)}};

Vector3f SphereVertexPosition(const SkyboxGenerator::CubemapSkyboxVertex& v)
{
    return Vector3f(v.position[0], v.position[1], v.position[2]);
}

TEST(SkyboxMeshes, SphereHasTheVertexCountsUnitLengthAndOneWinding)
{
    struct Case
    {
        int horizonPasses;
        size_t vertices;
    };
    for (const Case& c : {Case{0, 1536}, Case{1, 2880}, Case{2, 5040}})
    {
        dynamic_array<SkyboxGenerator::CubemapSkyboxVertex> vertices(kMemTempAlloc);
        SkyboxGenerator::BuildCubemapSkyboxVertices(c.horizonPasses, vertices);
        ASSERT_EQ(c.vertices, vertices.size()) << c.horizonPasses;
        int outward = 0, inward = 0;
        for (size_t i = 0; i < vertices.size(); i += 3)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                const SkyboxGenerator::CubemapSkyboxVertex& v = vertices[i + k];
                EXPECT_NEAR(1.0f, Magnitude(SphereVertexPosition(v)), 1e-5f);
                EXPECT_EQ(0xFFFFFFFFu, v.color);
                EXPECT_EQ(v.position[0], v.uvw[0]);
                EXPECT_EQ(v.position[1], v.uvw[1]);
                EXPECT_EQ(v.position[2], v.uvw[2]);
            }
            const Vector3f a = SphereVertexPosition(vertices[i]), b = SphereVertexPosition(vertices[i + 1]), d = SphereVertexPosition(vertices[i + 2]);
            const float side = Dot(Cross(b - a, d - a), a + b + d);
            (side > 0.0f ? outward : inward)++;
        }
        // Every triangle keeps the octahedron's winding.
        EXPECT_TRUE(outward == 0 || inward == 0) << c.horizonPasses << ": " << outward << " outward, " << inward << " inward";
    }
}

TEST(SkyboxMeshes, SixFacesFollowTheTableAsTwoTrianglesEach)
{
    const SkyboxGenerator::SixFaceSkyboxVertex* v = SkyboxGenerator::GetSixFaceSkyboxVertices();
    // The fixed axis and its sign of each face.
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    const float sign[6] = {1, -1, 1, -1, 1, -1};
    for (int face = 0; face < 6; ++face)
    {
        const SkyboxGenerator::SixFaceSkyboxVertex* f = v + face * 6;
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(sign[face], f[i].position[axis[face]]) << face << " " << i;
            EXPECT_EQ(0xFFFFFFFFu, f[i].color);
        }
        // Vertices 4 and 5 repeat corners 1 and 3.
        EXPECT_EQ(0, std::memcmp(&f[0], &f[3], sizeof(f[0])));
        EXPECT_EQ(0, std::memcmp(&f[2], &f[4], sizeof(f[0])));
        EXPECT_EQ(0.0f, f[0].uv[0]);
        EXPECT_EQ(1.0f, f[0].uv[1]);
        EXPECT_EQ(0.0f, f[5].uv[0]);
        EXPECT_EQ(0.0f, f[5].uv[1]);
    }
    // Face 0, vertex 2: (1, 1, 1) at (1, 1); face 5, vertex 6: (-1, -1, -1) at (0, 0).
    EXPECT_EQ(1.0f, v[1].position[0]);
    EXPECT_EQ(1.0f, v[1].uv[0]);
    EXPECT_EQ(-1.0f, v[35].position[0]);
    EXPECT_EQ(-1.0f, v[35].position[2]);
}

Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return GetGfxDevice()->GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
}

class SkyboxGLTest : public EnvironmentGLTest
{
protected:
    // A camera with its own sky, 90 degrees and square, rendering into a
    // target of its own.
    Camera& MakeSkyCamera(Vezod::Material& material, RenderTexture& target)
    {
        Camera& camera = MakeCamera(Vector3f(3, -2, 5));
        camera.SetClearFlags(kClearSkybox);
        camera.SetFov(90.0f);
        camera.SetTargetTexture(&target);
        std::string error;
        Vezod::Component* component = AddComponent(camera.GetGameObject(), kSkyboxClassID, nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        static_cast<Skybox*>(component)->SetMaterial(&material);
        return camera;
    }

    static void LookAlong(Camera& camera, const Vector3f& direction)
    {
        const Vector3f up = std::fabs(direction.y) > 0.5f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        Quaternionf rotation;
        ASSERT_TRUE(LookRotationToQuaternion(direction, up, &rotation));
        QueryTransform(camera.GetGameObject())->SetRotation(rotation);
    }

    // The centre pixel looking along -b2 of each face.
    std::vector<Pixel> CentresAlongFaces(Camera& camera, RenderTexture& target)
    {
        std::vector<Pixel> centres;
        for (int face = 0; face < 6; ++face)
        {
            LookAlong(camera, -kSkyFaceBases[face][2]);
            RenderFrame();
            const std::vector<Pixel> pixels = ReadTarget(target);
            // The mean of the four pixels around the centre of the view.
            const int w = target.GetWidth(), x = w / 2, y = target.GetHeight() / 2;
            int sum[4] = {};
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 0; ++dx)
                {
                    const Pixel& p = pixels[size_t(y + dy) * w + x + dx];
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
                }
            centres.push_back(Pixel{uint8_t((sum[0] + 2) / 4), uint8_t((sum[1] + 2) / 4), uint8_t((sum[2] + 2) / 4), uint8_t((sum[3] + 2) / 4)});
        }
        return centres;
    }
};

const std::vector<ColorRGBAf> kFaceColors = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                             ColorRGBAf(1, 1, 0, 1), ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 1, 1, 1)};

TEST_F(SkyboxGLTest, SixSidedSkyShowsEachFaceColourAlongItsAxis)
{
    RenderTexture& target = MakeTarget(32, 32);
    Vezod::Material& material = MakeMaterial(envtest::FlatPassesShader("Test/SixSided", kFaceColors));
    Camera& camera = MakeSkyCamera(material, target);
    const std::vector<Pixel> centres = CentresAlongFaces(camera, target);
    // Faces +X, -X, +Y, -Y, +Z, -Z are the mesh's faces 2, 3, 4, 5, 0, 1.
    const int meshFace[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(envtest::Near(ToPixel(kFaceColors[meshFace[face]]), centres[face])) << "face " << face << ": " << centres[face];

    // After the device's buffers are released the next draw rebuilds them.
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    EXPECT_EQ(centres, CentresAlongFaces(camera, target));
}

TEST_F(SkyboxGLTest, SkySphereShowsTheDirectionOfEachFace)
{
    RenderTexture& target = MakeTarget(32, 32);
    Vezod::Material& material = MakeMaterial(envtest::DirectionShader("Test/SkySphere"));
    Camera& camera = MakeSkyCamera(material, target);
    const std::vector<Pixel> centres = CentresAlongFaces(camera, target);
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f d = -kSkyFaceBases[face][2];
        const Pixel expected = ToPixel(ColorRGBAf(0.5f + 0.5f * d.x, 0.5f + 0.5f * d.y, 0.5f + 0.5f * d.z, 1.0f));
        EXPECT_TRUE(envtest::Near(expected, centres[face], 2)) << "face " << face << ": " << centres[face] << " not " << expected;
    }
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount());
}

TEST_F(SkyboxGLTest, SixPassesThatAreLitDrawTheSphereWithEveryPass)
{
    RenderTexture& target = MakeTarget(32, 32);
    Vezod::Material& material = MakeMaterial(envtest::FlatPassesShader("Test/LitSixSided", kFaceColors, "ForwardBase"));
    Camera& camera = MakeSkyCamera(material, target);
    // Every pass covers the whole sphere; the last one drawn stays.
    for (const Pixel& centre : CentresAlongFaces(camera, target))
        EXPECT_TRUE(envtest::Near(ToPixel(kFaceColors[5]), centre)) << centre;
}

TEST_F(SkyboxGLTest, ASixPassSkyWhosePassTwoIsNotNormalDrawsFiveFaces)
{
    RenderTexture& target = MakeTarget(32, 32);
    std::string text = envtest::FlatPassesShader("Test/GrabInside", kFaceColors);
    // The third pass becomes a grab pass.
    const size_t first = text.find("    Pass {"), second = text.find("    Pass {", first + 1), third = text.find("    Pass {", second + 1),
                 fourth = text.find("    Pass {", third + 1);
    text.replace(third, fourth - third, "    GrabPass { }\n");
    Vezod::Material& material = MakeMaterial(text);
    ASSERT_EQ(6, material.GetPassCount());
    Camera& camera = MakeSkyCamera(material, target);
    // The render loop clears with the background colour before the opaque
    // queue and draws the sky after it: the background stays where no face draws.
    const ColorRGBAf held(0.5f, 0.5f, 0.5f, 1.0f);
    camera.SetBackgroundColor(held);
    const std::vector<Pixel> centres = CentresAlongFaces(camera, target);
    EXPECT_TRUE(envtest::Near(ToPixel(held), centres[0])) << "+X, the grab pass's face: " << centres[0];
    EXPECT_TRUE(envtest::Near(ToPixel(kFaceColors[3]), centres[1])) << centres[1];
    EXPECT_TRUE(envtest::Near(ToPixel(kFaceColors[0]), centres[4])) << centres[4];
}

TEST_F(SkyboxGLTest, WithoutASunTheSkySeesItDownTheZAxisAndBlack)
{
    for (int disabled : {0, 1})
    {
        Skybox::m_DisableSun = disabled;
        Skybox::SetupSun(nullptr, *GetGfxDevice());
        const Vector4f position = BuiltinVector("_WorldSpaceLightPos0"), color = BuiltinVector("_LightColor0");
        EXPECT_EQ(Vector4f(0, 0, -1, 0), position);
        EXPECT_EQ(Vector4f(0, 0, 0, 0), color);
    }
    Skybox::m_DisableSun = 0;
}
}  // namespace
