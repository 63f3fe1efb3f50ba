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
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TreeRenderer.h"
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

// The plain atlas is never made: pointed at it, the camera draws nothing
// (it would draw into the screen), and after 16 such updates the next one
// points it back at the mip-mapped atlas and says so.
TEST_P(ImposterGLTest, WithoutThePlainAtlasTheCameraSwitchesBackToTheMipmappedOne)
{
    TreeDatabase& trees = CubeTrees(1);
    ImposterRenderTexture imposters(trees);
    ASSERT_TRUE(imposters.IsUsable());
    ASSERT_EQ(imposters.GetTexture(), nullptr);
    Camera& viewer = Viewer(10.0f, 0.0f);
    EXPECT_TRUE(imposters.SetUseMipmap(false));
    EXPECT_FALSE(imposters.SetUseMipmap(false));
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(imposters.UpdateImposters(viewer)) << i;
    EXPECT_FALSE(imposters.GetMipmappedTexture()->IsCreated()) << "nothing drew into the mip-mapped atlas meanwhile";
    EXPECT_TRUE(imposters.UpdateImposters(viewer));
    EXPECT_TRUE(imposters.GetUseMipmap());
    EXPECT_EQ(imposters.GetCamera()->GetTargetTexture(), imposters.GetMipmappedTexture());
}

// Render textures switched off: the object holds nothing and never draws.
TEST_P(ImposterGLTest, WithoutRenderTexturesTheAtlasIsUnusable)
{
    TreeDatabase& trees = CubeTrees(2);
    RenderTexture::SetEnabled(false);
    {
        ImposterRenderTexture imposters(trees);
        EXPECT_FALSE(imposters.IsUsable());
        EXPECT_EQ(imposters.GetCamera(), nullptr);
        EXPECT_EQ(imposters.GetMipmappedTexture(), nullptr);
        EXPECT_TRUE(imposters.GetAreas().empty());
        EXPECT_FALSE(imposters.UpdateImposters(Viewer(10.0f, 0.0f)));
    }
    RenderTexture::SetEnabled(true);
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

namespace
{
// A terrain drawing through the real camera, culling and terrain manager.
class FarTreeImposterGLTest : public ImposterGLTest
{
protected:
    void SetUp() override
    {
        ImposterGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Manager);
        for (int i = 0; i < TerrainBuild::kTerrainShaderFileCount; ++i)
        {
            std::string text, error;
            ASSERT_TRUE(TerrainBuild::ReadTerrainShader(TerrainBuild::kTerrainShaderFiles[i], text, error)) << error;
            Shader* shader = LoadShader(text);
            ASSERT_NE(shader, nullptr) << TerrainBuild::kTerrainShaderFiles[i].file;
            AddToScriptMapper(*shader);
        }
    }
    void TearDown() override
    {
        SetITerrainManager(m_Previous);
        ImposterGLTest::TearDown();
    }

    TerrainManager m_Manager;
    ITerrainManager* m_Previous = nullptr;
};
}  // namespace

// Far trees drawn as billboards of the atlas the tree renderer made for this
// camera: each pixel inside a tree's quad, worked out here from the billboard
// rules (the quad spans the tree's scaled width and height about its root,
// along the imposter camera's right and up axes), is held against the atlas
// texel its ray meets: where the atlas around that texel is one cube face
// (so any mip level gives the value at the point) the picture shows it, and
// where the atlas is clear all around, the alpha test leaves the ground,
// drawn by plain GL. (The cube fills its whole picture: only the gap texels
// between areas are clear.) Without the GL core device making the mip levels
// after the atlas is drawn, the far trees there sampled empty levels and
// vanished.
TEST_P(FarTreeImposterGLTest, FarTreesShowTheirPrototypesPictureFromTheAtlas)
{
    const int kWidth = 96, kHeight = 72;
    TerrainData& data = *TerrainBuild::MakeTerrainData("Far");
    Track(data.GetInstanceID());
    TerrainBuild::SetFormulaHeights(data, 65, Vector3f(64, 8, 64), [](double, double) { return 0.0; });
    MakeCubeMesh(4.0f);
    Vezod::Material* material = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
    Track(material->GetInstanceID());
    MeshRenderer& prefab = MakeCube(Vector3f(5000, 0, 5000), *material);
    TreePrototype prototype;
    prototype.prefab = &prefab.GetGameObject();
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes({prototype});
    const float scale = 6.0f;
    for (float x : {0.3f, 0.7f})
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0f, 0.8f);
        tree.widthScale = tree.heightScale = scale;
        tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        trees.GetInstances().push_back(tree);
    }
    Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
    std::string error;
    Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
    ASSERT_NE(terrain, nullptr) << error;
    Vezod::Material* ground = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
    Track(ground->GetInstanceID());
    terrain->SetMaterialTemplate(PPtr<Vezod::Material>(ground));
    terrain->SetMaterialType(Terrain::kCustom);
    terrain->SetTerrainData(PPtr<TerrainData>(&data));
    terrain->SetCastShadows(false);
    terrain->SetHeightmapPixelError(0.0f);
    terrain->SetTreeBillboardDistance(20.0f);
    terrain->SetTreeCrossFadeLength(0.0f);

    const Vector3f eye(32, 6, 20);
    Camera& camera = MakeCamera(eye);
    const float pitch = 5.0f * kDeg;
    Turn(camera, pitch, 0.0f);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(400.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
    RenderTexture& target = MakeTarget(kWidth, kHeight);
    const std::vector<GLRenderPixel> pixels = Render(camera, target);
    const Terrain::CameraRenderers* record = terrain->GetRenderer(&camera, false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->trees, nullptr);
    EXPECT_TRUE(record->trees->GetVisibleMeshTrees().empty());
    // The leaf's box reaches nearer than the billboard start: its trees are single billboards.
    ASSERT_EQ(record->trees->GetIndividualBillboards().size(), 2u);
    const ImposterRenderTexture* imposters = record->trees->GetImposterRenderTexture();
    ASSERT_NE(imposters, nullptr);
    ASSERT_TRUE(imposters->IsUsable());
    RenderTexture& atlas = *imposters->GetMipmappedTexture();
    const int W = atlas.GetWidth(), H = atlas.GetHeight();
    const std::vector<uint8_t> texels = ReadAtlas(atlas);
    const Rectf area = imposters->GetAreas().at(0);

    // The ground alone, by plain GL.
    terrainref::Renderer reference;
    ASSERT_TRUE(reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error)) << error;
    const float origin[3] = {0, 0, 0};
    const float clear[4] = {1, 0, 1, 1};
    reference.Draw({terrainref::MakeFullGrid(data.GetHeightmap(), origin)}, camera.GetWorldToClipMatrix().m_Data, clear);

    // The imposter camera's axes; the viewer's own from its pitch.
    const Matrix4x4f& view = imposters->GetCameraToWorld();
    const Vector3f right(view.Get(0, 0), view.Get(1, 0), view.Get(2, 0)), up(view.Get(0, 1), view.Get(1, 1), view.Get(2, 1));
    const Vector3f normal = Cross(right, up);
    const Vector3f cameraRight(1, 0, 0), cameraUp(0, std::cos(pitch), std::sin(pitch)), cameraForward(0, -std::sin(pitch), std::cos(pitch));
    const float tanHalf = std::tan(30.0f * kDeg), aspect = float(kWidth) / float(kHeight);
    // The cube: treeWidth 1.9 x 2, treeHeight 4, scaled.
    const float halfWidth = 0.5f * 3.8f * scale, halfHeight = 0.5f * 4.0f * scale;
    const int radius = 12;
    int opaque = 0, opaqueWrong = 0, cleared = 0, clearedWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float nx = (x + 0.5f) / kWidth * 2.0f - 1.0f, ny = (y + 0.5f) / kHeight * 2.0f - 1.0f;
            const Vector3f ray = cameraForward + cameraRight * (nx * tanHalf * aspect) + cameraUp * (ny * tanHalf);
            for (const TreeInstance& tree : trees.GetInstances())
            {
                const Vector3f root(tree.position.x * 64.0f, 0.0f, tree.position.z * 64.0f);
                const float t = Dot(root - eye, normal) / Dot(ray, normal);
                const Vector3f hit = eye + ray * t;
                const float a = Dot(hit - root, right), b = Dot(hit - root, up);
                // Only the half above the ground shows.
                if (!(std::fabs(a) < halfWidth && b > 0.3f && b < halfHeight))
                    continue;
                const float fu = (area.x + (a / halfWidth + 1.0f) * 0.5f * area.width) * W - 0.5f;
                const float fv = (b / halfHeight + 1.0f) * 0.5f * H - 0.5f;
                const int tu = int(std::floor(fu)), tv = int(std::floor(fv));
                if (tu < 0 || tv < 0 || tu + 1 >= W || tv + 1 >= H)
                    continue;
                const auto texel = [&](int u, int v) { return &texels[(size_t(v) * W + size_t(u)) * 4]; };
                // The atlas around the point: one cube face (its normal in red
                // and blue, the texture's v rising evenly in green, so any mip
                // level gives the value at the point), or clear.
                bool sameColour = true, allClear = true;
                const uint8_t* centre = texel(tu, tv);
                for (int v = std::max(0, tv - radius); v <= std::min(H - 1, tv + radius); ++v)
                    for (int u = std::max(0, tu - radius); u <= std::min(W - 1, tu + radius); ++u)
                    {
                        const uint8_t* t = texel(u, v);
                        allClear = allClear && t[3] < 60;
                        sameColour = sameColour && t[3] == 255 && std::abs(t[0] - centre[0]) <= 1 && std::abs(t[2] - centre[2]) <= 1;
                    }
                if (sameColour && (tv - radius < 0 || tv + radius >= H ||
                                   std::abs(texel(tu, tv - radius)[1] + texel(tu, tv + radius)[1] - 2 * centre[1]) > 2))
                    sameColour = false;
                uint8_t expected[3] = {centre[0], 0, centre[2]};
                {
                    const float du = fu - float(tu), dv = fv - float(tv);
                    const float g = (1 - du) * (1 - dv) * texel(tu, tv)[1] + du * (1 - dv) * texel(tu + 1, tv)[1] + (1 - du) * dv * texel(tu, tv + 1)[1] +
                                    du * dv * texel(tu + 1, tv + 1)[1];
                    expected[1] = uint8_t(std::lround(g));
                }
                const GLRenderPixel& got = pixels[size_t(y) * kWidth + size_t(x)];
                const uint8_t* want = sameColour ? expected : &reference.Pixels()[(size_t(y) * kWidth + size_t(x)) * 4];
                const bool off = std::abs(got.r - want[0]) > 2 || std::abs(got.g - want[1]) > 2 || std::abs(got.b - want[2]) > 2;
                if (sameColour)
                    ++opaque, opaqueWrong += off ? 1 : 0;
                else if (allClear)
                    ++cleared, clearedWrong += off ? 1 : 0;
            }
        }
    EXPECT_GT(opaque, 40) << "the cubes' faces show in both quads";
    EXPECT_EQ(opaqueWrong, 0);
    EXPECT_EQ(clearedWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, FarTreeImposterGLTest, ::testing::Values(int32_t(kGfxRendererOpenGL), int32_t(kGfxRendererOpenGLCore)),
                         GLRendererName);

// A near mesh tree seen steeply from above: its squash plane's width is half
// the tree's scaled width times the atlas's flattening factor for that pitch
// (60 degrees: t = 0.4, 3t² - 2t³ = 0.352).
TEST_P(FarTreeImposterGLTest, MeshTreesSquashByTheAtlasFlatteningFactor)
{
    TerrainData& data = *TerrainBuild::MakeTerrainData("Near");
    Track(data.GetInstanceID());
    TerrainBuild::SetFormulaHeights(data, 65, Vector3f(64, 8, 64), [](double, double) { return 0.0; });
    MakeCubeMesh(4.0f);
    Vezod::Material* material = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
    Track(material->GetInstanceID());
    MeshRenderer& prefab = MakeCube(Vector3f(5000, 0, 5000), *material);
    TreePrototype prototype;
    prototype.prefab = &prefab.GetGameObject();
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes({prototype});
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.0f, 0.5f);
    tree.widthScale = 2.0f;
    tree.heightScale = 1.0f;
    tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    trees.GetInstances().push_back(tree);
    Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
    std::string error;
    Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
    ASSERT_NE(terrain, nullptr) << error;
    Vezod::Material* ground = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
    Track(ground->GetInstanceID());
    terrain->SetMaterialTemplate(PPtr<Vezod::Material>(ground));
    terrain->SetMaterialType(Terrain::kCustom);
    terrain->SetTerrainData(PPtr<TerrainData>(&data));
    terrain->SetCastShadows(false);
    terrain->SetTreeBillboardDistance(50.0f);

    Camera& camera = MakeCamera(Vector3f(32, 20, 20));
    Turn(camera, 60.0f * kDeg, 0.0f);
    camera.SetFov(60.0f);
    Render(camera, MakeTarget(32, 24));
    const Terrain::CameraRenderers* record = terrain->GetRenderer(&camera, false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->trees, nullptr);
    ASSERT_EQ(record->trees->GetVisibleMeshTrees().size(), 1u);
    float a = 0.0f, b = 0.0f;
    record->trees->GetImposterRenderTexture()->GetBillboardParams(a, b);
    EXPECT_NEAR(b, 0.352f, 1e-3f);
    const float* squash = record->trees->GetMeshTreeRenderer(0)->GetProperties().FindVector(TerrainPropertyName("_SquashPlaneNormal"));
    ASSERT_NE(squash, nullptr);
    EXPECT_NEAR(squash[3], 0.5f * 3.8f * 2.0f * 0.352f, 1e-3f);
}
