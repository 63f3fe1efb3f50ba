// The tree imposter atlas: its layout against sums worked by hand, its
// re-render rule (a tenth of a degree, the turn across the half circle), its
// billboard values, and the pictures the hidden camera draws held against the
// same meshes drawn by plain GL (Tests/Terrain/Support) through an
// orthographic matrix built here from the rendering camera's pitch and yaw,
// on both GL devices on Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Terrain/Support/TerrainReference.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
const float kDeg = 3.14159265f / 180.0f;

struct LayoutCase
{
    const char* name;
    std::vector<float> ratios;
    int width;
};

TEST(ImposterLayout, WidthIsThePowerOfTwoNearestTheSharesWithTheCap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 129 + 257 = 386; 257 + 127 = 384, the tie, takes the larger; 257 + 126 = 383.
    const LayoutCase cases[] = {
        {"0.5 and 2", {0.5f, 2.0f}, 512},
        {"tie at 384", {1.0f, 126.0f / 256.0f}, 512},
        {"383", {1.0f, 125.0f / 256.0f}, 256},
        {"fourteen of 1 (3598, capped)", std::vector<float>(14, 1.0f), 2048},
        {"no prototypes", {}, 1},
        {"zero height (ratio NaN or infinite) counts as 1", {nan, inf}, 512},
        {"a hostile count stays at the cap", std::vector<float>(200000, 1.0f), 2048},
    };
    for (const LayoutCase& c : cases)
    {
        std::vector<Rectf> areas;
        EXPECT_EQ(ImposterRenderTexture::ComputeLayout(c.ratios, 256, 2048, areas), c.width) << c.name;
        EXPECT_EQ(areas.size(), c.ratios.size()) << c.name;
    }
}

TEST(ImposterLayout, AreasFollowFromTheLeftInsetByATexel)
{
    std::vector<Rectf> areas;
    ASSERT_EQ(ImposterRenderTexture::ComputeLayout({0.5f, 2.0f}, 256, 2048, areas), 512);
    ASSERT_EQ(areas.size(), 2u);
    const double sum = 386.0;
    EXPECT_NEAR(areas[0].x, 1.0 / 512, 1e-6);
    EXPECT_NEAR(areas[0].width, 128.0 / sum - 2.0 / 512, 1e-6);
    EXPECT_NEAR(areas[1].x, 128.0 / sum + 1.0 / 512, 1e-6);
    EXPECT_NEAR(areas[1].width, 256.0 / sum - 2.0 / 512, 1e-6);
    for (const Rectf& area : areas)
    {
        EXPECT_EQ(area.y, 0.0f);
        EXPECT_EQ(area.height, 1.0f);
    }
    // The unused width lies at the right end.
    EXPECT_LT(areas[1].x + areas[1].width, 1.0f - 1.0f / 512);
}

class ImposterGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_NormalShader = LoadShader(terrainref::kNormalsShader);
        ASSERT_NE(m_NormalShader, nullptr);
    }

    // A terrain data asset whose tree prototypes are the 4 m cube, count times.
    TreeDatabase& CubeTrees(int count)
    {
        TerrainData& data = *TerrainBuild::MakeTerrainData("Imposters");
        Track(data.GetInstanceID());
        TerrainBuild::SetFormulaHeights(data, 33, Vector3f(32, 4, 32), [](double, double) { return 0.0; });
        MakeCubeMesh(4.0f);
        Vezod::Material* material = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
        Track(material->GetInstanceID());
        MeshRenderer& prefab = MakeCube(Vector3f(5000, 0, 5000), *material);
        TreePrototype prototype;
        prototype.prefab = &prefab.GetGameObject();
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.SetTreePrototypes(std::vector<TreePrototype>(size_t(count), prototype));
        return trees;
    }
    Camera& Viewer(float pitchDegrees, float yawDegrees)
    {
        Camera& camera = MakeCamera(Vector3f(3, 4, 5));
        Turn(camera, pitchDegrees * kDeg, yawDegrees * kDeg);
        return camera;
    }
    static void Turn(Camera& camera, float pitch, float yaw)
    {
        const Quaternionf p = AxisAngleToQuaternion(Vector3f(1, 0, 0), pitch);
        const Quaternionf y = AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw);
        QueryTransform(camera.GetGameObject())->SetRotation(y * p);
    }
    static std::vector<uint8_t> ReadAtlas(RenderTexture& atlas)
    {
        RenderTexture::SetActive(&atlas);
        std::vector<uint8_t> bytes(size_t(atlas.GetWidth()) * atlas.GetHeight() * 4);
        EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, atlas.GetWidth(), atlas.GetHeight(), bytes.data()));
        RenderTexture::SetActive(nullptr);
        return bytes;
    }

    Shader* m_NormalShader = nullptr;
};
}  // namespace

TEST_P(ImposterGLTest, TheFirstUpdateDrawsAndSmallTurnsCountAsUnchanged)
{
    TreeDatabase& trees = CubeTrees(1);
    ImposterRenderTexture imposters(trees);
    ASSERT_TRUE(imposters.IsUsable());
    ASSERT_NE(imposters.GetCamera(), nullptr);
    EXPECT_EQ(imposters.GetMipmappedTexture()->GetName(), std::string("Tree Imposter Texture"));
    EXPECT_EQ(imposters.GetMipmappedTexture()->GetHeight(), 256);
    EXPECT_FALSE(imposters.GetCamera()->GetEnabled()) << "never drawn by the render manager itself";
    EXPECT_FALSE(imposters.SetUseMipmap(true)) << "already the mip-mapped atlas";

    Camera& viewer = Viewer(0.0f, 0.0f);
    const float yaw = 3.1414f;
    Turn(viewer, 0.2f, yaw);
    EXPECT_FALSE(imposters.UpdateImposters(viewer));
    EXPECT_TRUE(imposters.GetMipmappedTexture()->IsCreated());
    EXPECT_EQ(imposters.GetUnchangedUpdates(), 0);
    const Matrix4x4f first = imposters.GetCameraToWorld();
    // Its axes are the viewer's (no roll).
    const Matrix4x4f view = viewer.GetCameraToWorldMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(first.Get(row, column), view.Get(row, column), 1e-4f) << row << "," << column;

    struct Step
    {
        const char* name;
        float pitch, yaw;
        int unchanged;
    };
    const Step steps[] = {
        {"yaw turned by 0.001", 0.2f, yaw + 0.001f, 1},
        {"yaw from 3.1414 to -3.1414 (about 0.0004)", 0.2f, -3.1414f, 2},
        {"pitch turned by 0.01: drawn again", 0.21f, -3.1414f, 2},
        {"held still", 0.21f, -3.1414f, 3},
    };
    for (const Step& step : steps)
    {
        Turn(viewer, step.pitch, step.yaw);
        EXPECT_FALSE(imposters.UpdateImposters(viewer)) << step.name;
        EXPECT_EQ(imposters.GetUnchangedUpdates(), step.unchanged) << step.name;
    }
    EXPECT_GT(std::fabs(imposters.GetCameraToWorld().Get(1, 1) - first.Get(1, 1)), 1e-4f) << "the re-render took the new pitch";
}

TEST_P(ImposterGLTest, BillboardValuesFollowThePitch)
{
    TreeDatabase& trees = CubeTrees(1);
    ImposterRenderTexture imposters(trees);
    ASSERT_TRUE(imposters.IsUsable());
    Camera& viewer = Viewer(0.0f, 0.0f);
    struct Case
    {
        float pitch;
        float a, b;
    };
    // 350 degrees is stored as an angle above 90 and read as -10.
    const Case cases[] = {
        {30.0f, 1.0f - std::cos(30.0f * kDeg), 0.1f},
        {65.0f, 1.0f - std::cos(65.0f * kDeg), 0.5f},
        {90.0f, 1.0f, 1.0f},
        {350.0f, 1.0f - std::cos(10.0f * kDeg), 0.1f},
    };
    for (const Case& c : cases)
    {
        Turn(viewer, c.pitch * kDeg, 0.0f);
        imposters.UpdateImposters(viewer);
        float a = 0.0f, b = 0.0f;
        imposters.GetBillboardParams(a, b);
        EXPECT_NEAR(a, c.a, 2e-4f) << c.pitch;
        EXPECT_NEAR(b, c.b, 2e-3f) << c.pitch;
    }
}

// Two cube prototypes side by side: inside each area the atlas holds the
// cube seen along the viewer's direction, drawn by plain GL through a matrix
// made here (orthographic, half-size max(width, height) / 2, aspect
// min(ratio, 1), the area's pixels as the viewport); everywhere else it
// holds the background colour.
TEST_P(ImposterGLTest, EachAreaHoldsThePrototypeSeenFromTheViewersDirection)
{
    TreeDatabase& trees = CubeTrees(2);
    const TreeDatabase::Prototype& prototype = trees.GetPrototypes().at(0);
    ASSERT_EQ(prototype.type, TreeDatabase::Prototype::kMesh);
    ImposterRenderTexture imposters(trees);
    ASSERT_TRUE(imposters.IsUsable());
    const float pitch = 25.0f * kDeg, yaw = 30.0f * kDeg;
    Camera& viewer = Viewer(0.0f, 0.0f);
    Turn(viewer, pitch, yaw);
    imposters.UpdateImposters(viewer);
    RenderTexture& atlas = *imposters.GetMipmappedTexture();
    const int W = atlas.GetWidth(), H = atlas.GetHeight();
    // 2 x (0.95 x 256 + 1) = 488.4: 512.
    ASSERT_EQ(W, 512);
    const std::vector<uint8_t> picture = ReadAtlas(atlas);

    Mesh& mesh = *static_cast<Mesh*>(Object::IDToPointer(m_Mesh));
    terrainref::Grid cube;
    {
        std::vector<Vector3f> vertices(mesh.GetVertexCount()), normals(mesh.GetVertexCount());
        std::vector<float> uvs(mesh.GetVertexCount() * 2);
        mesh.ExtractVertexArray(vertices.data());
        mesh.ExtractNormalArray(normals.data());
        mesh.ExtractUvArray(0, uvs.data(), 2);
        MeshIndexList triangles;
        mesh.GetTriangles(triangles);
        for (size_t v = 0; v < vertices.size(); ++v)
            cube.vertices.push_back({{vertices[v].x, vertices[v].y, vertices[v].z}, {normals[v].x, normals[v].y, normals[v].z}, {uvs[v * 2], uvs[v * 2 + 1]}});
        cube.indices.assign(triangles.begin(), triangles.end());
    }
    // The viewer's axes from its pitch and yaw.
    const double cp = std::cos(double(pitch)), sp = std::sin(double(pitch)), cy = std::cos(double(yaw)), sy = std::sin(double(yaw));
    const double right[3] = {cy, 0, -sy}, up[3] = {sp * sy, cp, sp * cy}, forward[3] = {cp * sy, -sp, cp * cy};
    const double height = 4.0, width = 1.9 * 2.0, aspect = 0.95, size = 2.0, distance = 2.0 * (height + width), nearClip = 0.3, farClip = 1000.0;
    const double middle[3] = {0.0, 2.0 - height * 0.5, 0.0};
    double eye[3];
    for (int k = 0; k < 3; ++k)
        eye[k] = middle[k] - forward[k] * distance;
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const ColorRGBAf background(0.2f, 0.2f, 0.2f, 0.0f);
    const float clear[4] = {background.r, background.g, background.b, background.a};
    const uint8_t backgroundByte = uint8_t(std::lround(0.2 * 255.0));

    std::vector<int> owner(size_t(W), -1);
    int treePixels = 0;
    for (size_t i = 0; i < imposters.GetAreas().size(); ++i)
    {
        const Rectf& area = imposters.GetAreas()[i];
        const float x0 = area.x * float(W), x1 = x0 + area.width * float(W);
        const int vx = int(std::floor(x0 + 0.5f)), vw = int(x1 + 0.5f) - vx;
        ASSERT_GT(vw, 200);
        for (int x = vx; x < vx + vw; ++x)
            owner[size_t(x)] = int(i);
        // Clip space of the area's camera, then moved into the area's pixels
        // of the whole atlas.
        const double sx = double(vw) / W, ox = (2.0 * vx + vw) / W - 1.0;
        double m[16] = {0};
        for (int k = 0; k < 3; ++k)
        {
            m[k * 4 + 0] = sx * right[k] / (size * aspect);
            m[k * 4 + 1] = up[k] / size;
            m[k * 4 + 2] = 2.0 / (farClip - nearClip) * forward[k];
        }
        m[12] = -sx * dot(eye, right) / (size * aspect) + ox;
        m[13] = -dot(eye, up) / size;
        m[14] = -2.0 / (farClip - nearClip) * dot(eye, forward) - (farClip + nearClip) / (farClip - nearClip);
        m[15] = 1.0;
        float matrix[16];
        for (int k = 0; k < 16; ++k)
            matrix[k] = float(m[k]);
        std::string error;
        terrainref::Renderer reference;
        ASSERT_TRUE(reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), W, H, error)) << error;
        reference.Draw({cube}, matrix, clear);
        int off = 0, drawn = 0;
        for (int y = 0; y < H; ++y)
            for (int x = vx; x < vx + vw; ++x)
            {
                const size_t p = (size_t(y) * W + size_t(x)) * 4;
                const uint8_t* want = &reference.Pixels()[p];
                const uint8_t* got = &picture[p];
                drawn += (want[0] != backgroundByte || want[1] != backgroundByte || want[2] != backgroundByte) ? 1 : 0;
                const int d = std::max({std::abs(got[0] - want[0]), std::abs(got[1] - want[1]), std::abs(got[2] - want[2])});
                off += d > 2 ? 1 : 0;
            }
        EXPECT_GT(drawn, 5000) << "area " << i << ": the cube fills much of its picture";
        // Where two cube faces meet a pixel may go either way.
        EXPECT_LE(off, 6) << "area " << i;
        treePixels += drawn;
    }
    // The gaps between the areas and the unused right end keep the background.
    int wrongOutside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (owner[size_t(x)] < 0)
            {
                const uint8_t* got = &picture[(size_t(y) * W + size_t(x)) * 4];
                wrongOutside += (got[0] != backgroundByte || got[1] != backgroundByte || got[2] != backgroundByte || got[3] != 0) ? 1 : 0;
            }
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_GT(treePixels, 10000);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ImposterGLTest, ::testing::Values(int32_t(kGfxRendererOpenGL), int32_t(kGfxRendererOpenGLCore)), GLRendererName);
