// Terrains drawn by cameras on both GL devices off screen (Mesa), through the
// real culling and render loop, held against the independent reference (the
// full grid drawn by plain GL, Tests/Terrain/Support): with a pixel error near
// 0 every patch is at the finest level and the picture and depth are the
// reference's; at coarser settings, across a seam of two terrains, no pixel
// inside the reference's silhouette shows the clear colour (no crack) and the
// drawn surface stays within the screen-space error bound of the full one;
// and the splat and base-map shaders give the blend of their layers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <sstream>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Terrain/Support/TerrainReference.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
const int kWidth = 96, kHeight = 72;

double Ridges(double x, double z)
{
    return 3.0 + 1.6 * std::sin(0.23 * x) * std::cos(0.19 * z) + 0.9 * std::sin(0.7 * x + 0.31 * z) + 0.02 * x;
}

// Column-major 4 x 4 inverse (cofactors, in double).
bool Invert(const double m[16], double out[16])
{
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

class TerrainGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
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
        m_NormalShader = LoadShader(terrainref::kNormalsShader);
        ASSERT_NE(m_NormalShader, nullptr);
        m_Target = &MakeTarget(kWidth, kHeight);
    }
    void TearDown() override
    {
        SetITerrainManager(m_Previous);
        GLRenderFixture::TearDown();
    }

    TerrainData& MakeHeights(const TerrainBuild::HeightFunction& height, int resolution = 65, const Vector3f& size = Vector3f(64, 8, 64))
    {
        TerrainData& data = *TerrainBuild::MakeTerrainData("GL");
        Track(data.GetInstanceID());
        TerrainBuild::SetFormulaHeights(data, resolution, size, height);
        return data;
    }
    // A terrain drawing with the normals shader (a custom material).
    Terrain& PlaceTerrain(TerrainData& data, const Vector3f& position, Vezod::Material* material = nullptr)
    {
        Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
        QueryTransform(object)->SetPosition(position);
        std::string error;
        Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
        EXPECT_NE(terrain, nullptr) << error;
        if (material == nullptr)
        {
            material = Vezod::Material::CreateMaterial(*m_NormalShader, 0);
            Track(material->GetInstanceID());
            terrain->SetMaterialTemplate(PPtr<Vezod::Material>(material));
            terrain->SetMaterialType(Terrain::kCustom);
        }
        terrain->SetTerrainData(PPtr<TerrainData>(&data));
        terrain->SetCastShadows(false);
        return *terrain;
    }
    Camera& Eye(const Vector3f& position, float pitchDegrees, float yawDegrees = 0.0f)
    {
        Camera& camera = MakeCamera(position);
        const Quaternionf pitch = AxisAngleToQuaternion(Vector3f(1, 0, 0), pitchDegrees * 3.14159265f / 180.0f);
        const Quaternionf yaw = AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * 3.14159265f / 180.0f);
        QueryTransform(camera.GetGameObject())->SetRotation(yaw * pitch);
        camera.SetFov(60.0f);
        camera.SetNear(0.3f);
        camera.SetFar(400.0f);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
        return camera;
    }
    void Reference(Camera& camera, const std::vector<const Terrain*>& terrains, terrainref::Renderer& reference)
    {
        std::string error;
        ASSERT_TRUE(reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error)) << error;
        std::vector<terrainref::Grid> grids;
        for (const Terrain* terrain : terrains)
        {
            const Vector3f p = terrain->GetPosition();
            const float origin[3] = {p.x, p.y, p.z};
            grids.push_back(terrainref::MakeFullGrid(terrain->GetTerrainData()->GetHeightmap(), origin));
        }
        const float clear[4] = {1, 0, 1, 1};
        reference.Draw(grids, camera.GetWorldToClipMatrix().m_Data, clear);
    }
    // The terrain's trees of one prototype: the 4 m cube about its pivot
    // (H = 4, V = 2, A = 1.9 x 2), its prefab far outside every view.
    TreeDatabase& CubeTrees(TerrainData& data)
    {
        MakeCubeMesh(4.0f);
        MeshRenderer& prefab = MakeCube(Vector3f(5000, 0, 5000), *Vezod::Material::CreateMaterial(*m_NormalShader, 0));
        Track(prefab.GetMaterial(0).GetInstanceID());
        TreePrototype prototype;
        prototype.prefab = &prefab.GetGameObject();
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.SetTreePrototypes({prototype});
        EXPECT_EQ(trees.GetPrototypes().at(0).type, TreeDatabase::Prototype::kMesh);
        return trees;
    }
    static TreeInstance ColouredTree(const Vector3f& position, float scale, const ColorRGBA32& colour)
    {
        TreeInstance tree;
        tree.position = position;
        tree.widthScale = tree.heightScale = scale;
        tree.color = colour;
        tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        return tree;
    }
    // The terrain's trees drawn by the camera once the tree renderer has the
    // imposter's view and texture (the camera's own axes and a white texture:
    // billboards show their vertex colour).
    TreeRenderer* DrawWithImposterOfTheCamera(Terrain& terrain, Camera& camera, std::vector<GLRenderPixel>& pixels)
    {
        Render(camera, *m_Target);
        Terrain::CameraRenderers* record = terrain.GetRenderer(&camera, false);
        if (record == nullptr || record->trees == nullptr)
            return nullptr;
        record->trees->SetImposterView(camera.GetCameraToWorldMatrix(), 0.0f, 1.0f, {Rectf(0.0f, 0.0f, 1.0f, 1.0f)});
        record->trees->SetImposterTexture(&WhiteTexture());
        pixels = Render(camera, *m_Target);
        return record->trees;
    }
    // A quad's corners in window pixels: x, y of each.
    static std::array<float, 8> WindowQuad(const Camera& camera, const Vector3f corners[4])
    {
        const Matrix4x4f& clip = camera.GetWorldToClipMatrix();
        std::array<float, 8> quad;
        for (int c = 0; c < 4; ++c)
        {
            const Vector4f h = clip.MultiplyVector4(Vector4f(corners[c].x, corners[c].y, corners[c].z, 1.0f));
            quad[2 * c] = (h.x / h.w * 0.5f + 0.5f) * kWidth;
            quad[2 * c + 1] = (h.y / h.w * 0.5f + 0.5f) * kHeight;
        }
        return quad;
    }
    // The world point a pixel of a depth buffer (window depth) shows.
    static Vector3f Unproject(const Matrix4x4f& worldToClip, int x, int y, float depth)
    {
        double m[16], inv[16];
        for (int i = 0; i < 16; ++i)
            m[i] = worldToClip.m_Data[i];
        Invert(m, inv);
        const double ndc[4] = {(x + 0.5) / kWidth * 2 - 1, (y + 0.5) / kHeight * 2 - 1, 2.0 * depth - 1.0, 1.0};
        double world[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                world[row] += inv[column * 4 + row] * ndc[column];
        return Vector3f(float(world[0] / world[3]), float(world[1] / world[3]), float(world[2] / world[3]));
    }

    TerrainManager m_Manager;
    ITerrainManager* m_Previous = nullptr;
    Shader* m_NormalShader = nullptr;
    RenderTexture* m_Target = nullptr;
};

bool IsClear(const GLRenderPixel& p)
{
    return p.r == 255 && p.g == 0 && p.b == 255;
}
}  // namespace

TEST_P(TerrainGLTest, WithNoPixelErrorEveryPatchIsFinestAndThePictureIsTheFullGrids)
{
    TerrainData& data = MakeHeights(&Ridges);
    Terrain& terrain = PlaceTerrain(data, Vector3f(0, 0, 0));
    terrain.SetHeightmapPixelError(0.0f);
    // High over the near middle, looking down the terrain: every pixel on it.
    Camera& camera = Eye(Vector3f(32, 18, 10), 55.0f);
    const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
    const std::vector<float> depth = ReadDepth(*m_Target);
    const Terrain::CameraRenderers* record = terrain.GetRenderer(&camera, false);
    ASSERT_NE(record, nullptr);
    int drawn = 0;
    for (const QuadTreeNode& node : record->terrain->GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
        {
            EXPECT_EQ(node.level, 0) << "patch " << node.x << "," << node.y;
            ++drawn;
        }
    EXPECT_EQ(drawn, 16);

    terrainref::Renderer reference;
    Reference(camera, {&terrain}, reference);
    if (HasFatalFailure())
        return;
    int worst = 0, worstAt = -1, clear = 0;
    float worstDepth = 0.0f;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const int d = std::max({std::abs(pixels[i].r - reference.Pixels()[i * 4]), std::abs(pixels[i].g - reference.Pixels()[i * 4 + 1]),
                                std::abs(pixels[i].b - reference.Pixels()[i * 4 + 2])});
        if (d > worst)
            worst = d, worstAt = int(i);
        clear += IsClear(pixels[i]) ? 1 : 0;
        worstDepth = std::max(worstDepth, std::fabs(depth[i] - reference.Depth()[i]));
    }
    EXPECT_EQ(clear, 0) << "the terrain fills the view";
    EXPECT_LE(worst, 2) << "at pixel " << worstAt % kWidth << "," << worstAt / kWidth << ": " << pixels[size_t(worstAt)].r << ","
                        << pixels[size_t(worstAt)].g << "," << pixels[size_t(worstAt)].b << " against "
                        << int(reference.Pixels()[size_t(worstAt) * 4]) << "," << int(reference.Pixels()[size_t(worstAt) * 4 + 1]) << ","
                        << int(reference.Pixels()[size_t(worstAt) * 4 + 2]);
    EXPECT_LT(worstDepth, 1e-4f);
}

TEST_P(TerrainGLTest, AcrossASeamOfTwoTerrainsNoPixelOpensAndTheSurfaceStaysWithinTheErrorBound)
{
    // Two terrains side by side, the second continuing the first's heights,
    // at the default pixel error, so that levels change along each view.
    TerrainData& leftData = MakeHeights(&Ridges, 129, Vector3f(128, 10, 128));
    TerrainData& rightData = MakeHeights([](double x, double z) { return Ridges(x + 128.0, z); }, 129, Vector3f(128, 10, 128));
    Terrain& left = PlaceTerrain(leftData, Vector3f(0, 0, 0));
    Terrain& right = PlaceTerrain(rightData, Vector3f(128, 0, 0));
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    const float pixelError = 5.0f;
    left.SetHeightmapPixelError(pixelError);
    right.SetHeightmapPixelError(pixelError);
    // Low over the first terrain's near corner looking across the seam, and
    // from below looking up at the seam, where every crack shows the clear
    // colour behind the terrains.
    struct View
    {
        Vector3f position;
        float pitch, yaw;
        const char* name;
    };
    const View views[] = {{Vector3f(100, 16, 20), 20.0f, 35.0f, "across"}, {Vector3f(114, -9, 36), -72.0f, 20.0f, "from below"}};
    for (const View& view : views)
    {
        SCOPED_TRACE(view.name);
        Camera& camera = Eye(view.position, view.pitch, view.yaw);
        const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
        const std::vector<float> depth = ReadDepth(*m_Target);
        std::set<int> levels;
        for (Terrain* terrain : {&left, &right})
            for (const QuadTreeNode& node : terrain->GetRenderer(&camera, false)->terrain->GetNodes())
                if (node.state == QuadTreeNode::kNodeDrawn)
                    levels.insert(node.level);
        EXPECT_GE(levels.size(), 2u) << "the view needs patches of several levels";
        // Where the seam's two sides are drawn at different levels, only the
        // finer side's stitching across terrains keeps them closed.
        const auto levelAt = [&](Terrain& terrain, int x, int y) {
            for (const QuadTreeNode& node : terrain.GetRenderer(&camera, false)->terrain->GetNodes())
                if (node.state == QuadTreeNode::kNodeDrawn && (x >> node.level) == node.x && (y >> node.level) == node.y)
                    return node.level;
            return -1;
        };
        int steps = 0;
        for (int y = 0; y < 8; ++y)
            steps += levelAt(left, 7, y) != levelAt(right, 0, y) ? 1 : 0;
        EXPECT_GT(steps, 0) << "the view needs the seam drawn at two levels somewhere";

        terrainref::Renderer reference;
        Reference(camera, {&left, &right}, reference);
        if (HasFatalFailure())
            return;
        const auto covered = [&](int x, int y) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            const uint8_t* p = &reference.Pixels()[at * 4];
            return !(p[0] == 255 && p[1] == 0 && p[2] == 255);
        };
        // Pixels whose whole neighbourhood out to the error lies on the full
        // grid: the level-of-detail silhouette may move by up to the error.
        const int margin = int(std::ceil(pixelError)) + 1;
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const Vector3f eye = camera.GetPosition();
        int inside = 0, cracks = 0, beyond = 0;
        float worstPixels = 0.0f;
        for (int y = margin; y < kHeight - margin; ++y)
            for (int x = margin; x < kWidth - margin; ++x)
            {
                bool all = true;
                for (int dy = -margin; dy <= margin && all; ++dy)
                    for (int dx = -margin; dx <= margin && all; ++dx)
                        all = covered(x + dx, y + dy);
                if (!all)
                    continue;
                ++inside;
                const size_t at = size_t(y) * kWidth + size_t(x);
                if (IsClear(pixels[at]))
                {
                    ++cracks;
                    continue;
                }
                // The drawn point against the full surface below it, in
                // pixels at its distance.
                const Vector3f p = Unproject(camera.GetWorldToClipMatrix(), x, y, depth[at]);
                const Terrain& under = p.x < 128.0f ? left : right;
                const Vector3f local = p - under.GetPosition();
                const float full = under.GetTerrainData()->GetHeightmap().GetInterpolatedHeight(local.x / 128.0f, local.z / 128.0f);
                const float distance = Magnitude(p - eye);
                const float onScreen = std::fabs(p.y - full) * kHeight / (2.0f * distance * tanHalf);
                worstPixels = std::max(worstPixels, onScreen);
                // The coarse surface is a triangulation of the fine samples,
                // so it strays from the fine one by at most its samples' gap,
                // which the error bounds as it bounds the bilinear gap, up to
                // twice.
                beyond += onScreen > 2.0f * pixelError ? 1 : 0;
            }
        EXPECT_GT(inside, kWidth * kHeight / 3) << "the view must hold the terrains";
        EXPECT_EQ(cracks, 0) << "clear pixels inside the terrains' silhouette";
        EXPECT_EQ(beyond, 0) << "worst " << worstPixels << " pixels";
    }
}

TEST_P(TerrainGLTest, SplatPassesBlendTheirLayersAndFarPatchesShowTheBaseMap)
{
    TerrainData& data = MakeHeights([](double, double) { return 1.0; });
    // Five solid layers: two alphamaps, two additive passes.
    const ColorRGBA32 colors[5] = {ColorRGBA32(200, 40, 20, 255), ColorRGBA32(30, 180, 60, 255), ColorRGBA32(20, 60, 220, 255),
                                   ColorRGBA32(250, 250, 250, 255), ColorRGBA32(120, 90, 10, 255)};
    std::vector<SplatPrototype> layers;
    for (const ColorRGBA32& c : colors)
    {
        SplatPrototype layer;
        Texture2D* texture = TerrainBuild::MakeCheckerTexture("Solid", 4, c, c, 1, kTexFormatRGB24);
        Track(texture->GetInstanceID());
        layer.texture = texture;
        layers.push_back(layer);
    }
    data.GetSplatDatabase().Init(16, 16);
    data.GetSplatDatabase().SetSplatPrototypes(layers);
    const float weights[5] = {0.4f, 0.2f, 0.1f, 0.1f, 0.2f};
    std::vector<float> block(16 * 16 * 5);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = weights[i % 5];
    data.GetSplatDatabase().SetAlphamaps(0, 0, 16, 16, block.data());
    Terrain& terrain = PlaceTerrain(data, Vector3f(0, 0, 0), nullptr);
    terrain.SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
    terrain.SetMaterialTemplate(PPtr<Vezod::Material>());
    Camera& camera = Eye(Vector3f(32, 12, 32), 90.0f);
    // The shaders' light: 0.35 + 0.65 * max(0, N . L) with N up.
    const double light = 0.35 + 0.65 * (0.8 / std::sqrt(0.4 * 0.4 + 0.8 * 0.8 + 0.45 * 0.45));
    double expected[3] = {0, 0, 0};
    for (int layer = 0; layer < 5; ++layer)
    {
        const double w = std::floor(weights[layer] * 255.0 + 0.5) / 255.0;
        expected[0] += w * colors[layer].r / 255.0;
        expected[1] += w * colors[layer].g / 255.0;
        expected[2] += w * colors[layer].b / 255.0;
    }
    const std::vector<GLRenderPixel> near = Render(camera, *m_Target);
    dynamic_array<Vezod::Material*> passes(kMemTempAlloc);
    terrain.GetMaterials(passes);
    ASSERT_EQ(passes.size(), 2u);
    const GLRenderPixel& centre = near[size_t(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_NEAR(centre.r, expected[0] * light * 255.0, 3.0);
    EXPECT_NEAR(centre.g, expected[1] * light * 255.0, 3.0);
    EXPECT_NEAR(centre.b, expected[2] * light * 255.0, 3.0);
    // Beyond the splat distance: the base map, which the database blends the same way.
    terrain.SetSplatMapDistance(0.0f);
    const std::vector<GLRenderPixel> far = Render(camera, *m_Target);
    std::vector<ColorRGBA32> base(16 * 16);
    Texture2D* basemap = data.GetSplatDatabase().GetBasemap();
    ASSERT_NE(basemap, nullptr);
    base.resize(size_t(basemap->GetDataWidth()) * basemap->GetDataHeight());
    ASSERT_TRUE(basemap->GetPixels32(0, base.data(), int(base.size())));
    const GLRenderPixel& farCentre = far[size_t(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_NEAR(farCentre.r, base[0].r * light, 2.0);
    EXPECT_NEAR(farCentre.g, base[0].g * light, 2.0);
    EXPECT_NEAR(farCentre.b, base[0].b * light, 2.0);
    // The base map is the database's 8-bit blend: the sum of floor(c * a / 256)
    // over the layers, a being each layer's alphamap byte.
    for (int channel = 0; channel < 3; ++channel)
    {
        int sum = 0;
        for (int layer = 0; layer < 5; ++layer)
        {
            const int a = int(std::floor(weights[layer] * 255.0f + 0.5f));
            const int c = channel == 0 ? colors[layer].r : channel == 1 ? colors[layer].g : colors[layer].b;
            sum += c * a / 256;
        }
        const int stored = channel == 0 ? base[0].r : channel == 1 ? base[0].g : base[0].b;
        EXPECT_EQ(stored, sum) << "channel " << channel;
    }
}

// Trees of a one-mesh prototype: those nearer than the billboard start draw
// as their mesh at the tree's place, depth tested with the terrain, and the
// picture is the reference's full grid with the same mesh drawn by plain GL
// at the positions computed here from the instances; the tree beyond the
// billboard start is no mesh (its far image is not drawn yet).
TEST_P(TerrainGLTest, NearMeshTreesStandWhereTheReferenceDrawsTheirMeshes)
{
    TerrainData& data = MakeHeights(&Ridges);
    TreeDatabase& trees = CubeTrees(data);
    const float spots[3][2] = {{0.3f, 0.45f}, {0.62f, 0.4f}, {0.5f, 0.95f}};
    for (const auto& spot : spots)
        trees.GetInstances().push_back(ColouredTree(Vector3f(spot[0], 0.0f, spot[1]), 1.0f, ColorRGBA32(255, 255, 255, 255)));
    // On the ground, as the terrain places them.
    trees.RecalculateTreePositions();
    Terrain& terrain = PlaceTerrain(data, Vector3f(0, 0, 0));
    terrain.SetHeightmapPixelError(0.0f);
    terrain.SetTreeBillboardDistance(30.0f);
    terrain.SetTreeCrossFadeLength(0.0f);
    // The third tree lies beyond the tree distance: neither mesh nor billboard.
    terrain.SetTreeDistance(45.0f);
    Camera& camera = Eye(Vector3f(32, 18, 10), 40.0f);
    const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
    const Terrain::CameraRenderers* record = terrain.GetRenderer(&camera, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(record->trees->GetVisibleMeshTrees().begin(), record->trees->GetVisibleMeshTrees().end()),
              (std::vector<uint32_t>{0, 1}));

    // The reference: the full grid and the mesh's own triangles at each near
    // tree's world position (normalised position times the terrain's size).
    std::string error;
    terrainref::Renderer reference;
    ASSERT_TRUE(reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error)) << error;
    const float origin[3] = {0, 0, 0};
    std::vector<terrainref::Grid> grids = {terrainref::MakeFullGrid(data.GetHeightmap(), origin)};
    Mesh& mesh = *static_cast<Mesh*>(Object::IDToPointer(m_Mesh));
    std::vector<Vector3f> vertices(mesh.GetVertexCount()), normals(mesh.GetVertexCount());
    std::vector<float> uvs(mesh.GetVertexCount() * 2);
    mesh.ExtractVertexArray(vertices.data());
    mesh.ExtractNormalArray(normals.data());
    mesh.ExtractUvArray(0, uvs.data(), 2);
    MeshIndexList triangles;
    mesh.GetTriangles(triangles);
    for (int t = 0; t < 2; ++t)
    {
        const TreeInstance& tree = trees.GetInstances()[size_t(t)];
        terrainref::Grid box;
        for (size_t v = 0; v < vertices.size(); ++v)
            box.vertices.push_back({{vertices[v].x, vertices[v].y, vertices[v].z}, {normals[v].x, normals[v].y, normals[v].z}, {uvs[v * 2], uvs[v * 2 + 1]}});
        box.indices.assign(triangles.begin(), triangles.end());
        box.origin[0] = tree.position.x * 64.0f;
        box.origin[1] = tree.position.y * 8.0f;
        box.origin[2] = tree.position.z * 64.0f;
        EXPECT_GT(box.origin[1], 1.0f) << "on the ridges' ground";
        grids.push_back(box);
    }
    const float clear[4] = {1, 0, 1, 1};
    reference.Draw(grids, camera.GetWorldToClipMatrix().m_Data, clear);
    // The trees show: the picture differs from the grid alone.
    terrainref::Renderer groundOnly;
    ASSERT_TRUE(groundOnly.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error)) << error;
    groundOnly.Draw({grids[0]}, camera.GetWorldToClipMatrix().m_Data, clear);
    int treePixels = 0, off = 0, worstAt = -1;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const uint8_t* want = &reference.Pixels()[i * 4];
        const uint8_t* ground = &groundOnly.Pixels()[i * 4];
        treePixels += (want[0] != ground[0] || want[1] != ground[1] || want[2] != ground[2]) ? 1 : 0;
        const int d = std::max({std::abs(pixels[i].r - want[0]), std::abs(pixels[i].g - want[1]), std::abs(pixels[i].b - want[2])});
        if (d > 2)
            ++off, worstAt = int(i);
    }
    EXPECT_GT(treePixels, 60) << "both near trees cover the ground in the reference";
    // Where a trunk meets the ground both depths are nearly equal: a pixel or
    // two there may go either way.
    EXPECT_LE(off, 4) << "last at pixel " << worstAt % kWidth << "," << worstAt / kWidth;
}

// Trees beyond the billboard start draw as camera-facing quads spread from
// their roots by the billboard shader, once the tree renderer has the
// imposter's view and texture (here the viewing camera's own axes and a white
// texture: the quads show their vertex colour). Each pixel is held against the
// quads worked out here from the billboard rules: inside a quad (away from
// its edges) the tree's colour, outside every quad (away from the edges) no
// tree's colour.
TEST_P(TerrainGLTest, FarTreesDrawAsQuadsWhereTheBillboardRulesPutThem)
{
    TerrainData& data = MakeHeights([](double, double) { return 0.0; });
    TreeDatabase& trees = CubeTrees(data);
    const ColorRGBA32 colour(200, 100, 50, 255);
    for (float x : {0.3f, 0.7f})
        trees.GetInstances().push_back(ColouredTree(Vector3f(x, 0.0f, 0.8f), 3.0f, colour));
    Terrain& terrain = PlaceTerrain(data, Vector3f(0, 0, 0));
    terrain.SetTreeBillboardDistance(20.0f);
    terrain.SetTreeCrossFadeLength(0.0f);
    Camera& camera = Eye(Vector3f(32, 6, -10), 5.0f);
    std::vector<GLRenderPixel> pixels;
    const TreeRenderer* renderer = DrawWithImposterOfTheCamera(terrain, camera, pixels);
    ASSERT_NE(renderer, nullptr);
    const Matrix4x4f view = camera.GetCameraToWorldMatrix();
    // Both trees are in one leaf, wholly beyond the billboard start.
    ASSERT_EQ(renderer->GetBillboardBatches().size(), 1u);
    EXPECT_TRUE(renderer->GetVisibleMeshTrees().empty());

    // The prototype: the 4 m cube about its pivot (H = 4, V = 2), A = 1.9 x 2;
    // scaled by 3: corners p + right x (-/+ 5.7) + up x (-6 / 6). The half
    // below the root is under the ground, which hides it: the quads held
    // against the picture run from the root up.
    const Vector3f right(view.Get(0, 0), view.Get(1, 0), view.Get(2, 0)), up(view.Get(0, 1), view.Get(1, 1), view.Get(2, 1));
    const float halfWidth = 0.5f * 3.0f * 3.8f, top = 2.0f * 3.0f;
    std::vector<std::array<float, 8>> quads;
    for (const TreeInstance& tree : trees.GetInstances())
    {
        const Vector3f p(tree.position.x * 64.0f, 0.0f, tree.position.z * 64.0f);
        const Vector3f corners[4] = {p - right * halfWidth, p + right * halfWidth, p + right * halfWidth + up * top, p - right * halfWidth + up * top};
        quads.push_back(WindowQuad(camera, corners));
    }
    // Signed distance in pixels from the point to the convex quad's edges
    // (positive inside).
    const auto inside = [](const std::array<float, 8>& q, float x, float y) {
        float least = 1e9f;
        float area = 0.0f;
        for (int e = 0; e < 4; ++e)
            area += q[2 * e] * q[2 * ((e + 1) % 4) + 1] - q[2 * ((e + 1) % 4)] * q[2 * e + 1];
        const float sign = area > 0.0f ? 1.0f : -1.0f;
        for (int e = 0; e < 4; ++e)
        {
            const float ax = q[2 * e], ay = q[2 * e + 1], bx = q[2 * ((e + 1) % 4)], by = q[2 * ((e + 1) % 4) + 1];
            const float length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
            least = std::min(least, sign * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length);
        }
        return least;
    };
    int treePixels = 0, wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const GLRenderPixel& p = pixels[size_t(y) * kWidth + size_t(x)];
            const bool tree = std::abs(p.r - colour.r) <= 2 && std::abs(p.g - colour.g) <= 2 && std::abs(p.b - colour.b) <= 2;
            float best = -1e9f;
            for (const auto& q : quads)
                best = std::max(best, inside(q, x + 0.5f, y + 0.5f));
            if (best > 1.0f)
            {
                ++treePixels;
                wrongInside += tree ? 0 : 1;
            }
            else if (best < -1.0f)
                wrongOutside += tree ? 1 : 0;
        }
    EXPECT_GT(treePixels, 40) << "both quads cover pixels";
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
}

// 20,000 trees on one vertical line (no split separates them, so they make
// one leaf) draw as billboards, more than one 16-bit mesh holds: far away as
// the leaf's cached meshes, and nearer, with the leaf's box within the
// billboard start and the trees beyond it, as the frame's individual
// billboards. Either way the picture is the column of all their quads, from
// the ground to the top of the highest tree.
TEST_P(TerrainGLTest, TwentyThousandTreesOnOneLineAllDrawAsBillboards)
{
    TerrainData& data = MakeHeights([](double, double) { return 0.0; }, 65, Vector3f(64, 16, 64));
    TreeDatabase& trees = CubeTrees(data);
    const ColorRGBA32 colour(60, 200, 90, 255);
    constexpr int kTrees = 20000;
    // Roots from the ground up to 16 m.
    for (int i = 0; i < kTrees; ++i)
        trees.GetInstances().push_back(ColouredTree(Vector3f(0.5f, float(i) / float(kTrees - 1), 0.5f), 1.0f, colour));
    Terrain& terrain = PlaceTerrain(data, Vector3f(0, 0, 0));
    terrain.SetTreeDistance(300.0f);
    terrain.SetTreeCrossFadeLength(0.0f);
    struct Case
    {
        const char* name;
        float billboardStart;
        bool individual;
    };
    // The column stands at (32, 32), 25 m from the eye; its box reaches 1.9 m
    // nearer.
    const Case cases[] = {{"the leaf's meshes", 20.0f, false}, {"individual billboards", 24.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        terrain.SetTreeBillboardDistance(c.billboardStart);
        Camera& camera = Eye(Vector3f(32, 9, 7), 0.0f);
        std::vector<GLRenderPixel> pixels;
        const TreeRenderer* drawn = DrawWithImposterOfTheCamera(terrain, camera, pixels);
        ASSERT_NE(drawn, nullptr);
        const TreeRenderer& renderer = *drawn;
        const Matrix4x4f view = camera.GetCameraToWorldMatrix();
        if (c.individual)
        {
            EXPECT_TRUE(renderer.GetBillboardBatches().empty());
            EXPECT_EQ(size_t(kTrees), renderer.GetIndividualBillboards().size());
            ASSERT_EQ(1u, renderer.GetMoreIndividualBillboardMeshes().size());
            EXPECT_EQ(4u * 16383u, renderer.GetIndividualBillboardMesh()->GetVertexCount());
            EXPECT_EQ(4u * (kTrees - 16383u), renderer.GetMoreIndividualBillboardMeshes()[0]->GetVertexCount());
        }
        else
        {
            ASSERT_EQ(1u, renderer.GetBillboardBatches().size());
            const TreeBinaryTree& leaf = *renderer.GetBillboardBatches()[0];
            EXPECT_EQ(size_t(kTrees), leaf.instances.size());
            ASSERT_EQ(1u, leaf.moreBillboardMeshes.size());
            EXPECT_EQ(4u * (kTrees - 16383u), leaf.moreBillboardMeshes[0]->GetVertexCount());
        }

        // The union of the quads: the prototype's 4 m cube (A = 1.9 x 2 wide,
        // V = 2 above the root) at roots from 0 to 16 m: from the ground to
        // 18 m, 3.8 m wide, facing the eye.
        const Vector3f right(view.Get(0, 0), view.Get(1, 0), view.Get(2, 0)), up(view.Get(0, 1), view.Get(1, 1), view.Get(2, 1));
        const Vector3f base(32.0f, 0.0f, 32.0f);
        const Vector3f corners[4] = {base - right * 1.9f, base + right * 1.9f, base + right * 1.9f + up * 18.0f, base - right * 1.9f + up * 18.0f};
        const std::array<float, 8> quad = WindowQuad(camera, corners);
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k)
            {
                low[k] = std::min(low[k], quad[2 * c + k]);
                high[k] = std::max(high[k], quad[2 * c + k]);
            }
        ASSERT_LT(high[1], float(kHeight) - 2.0f) << "the column's top is in the picture";
        int column = 0, missing = 0, stray = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const GLRenderPixel& p = pixels[size_t(y) * kWidth + size_t(x)];
                const bool tree = std::abs(p.r - colour.r) <= 2 && std::abs(p.g - colour.g) <= 2 && std::abs(p.b - colour.b) <= 2;
                const float px = x + 0.5f, py = y + 0.5f;
                if (px > low[0] + 1.0f && px < high[0] - 1.0f && py > low[1] + 1.0f && py < high[1] - 1.0f)
                {
                    ++column;
                    missing += tree ? 0 : 1;
                }
                else if (px < low[0] - 1.0f || px > high[0] + 1.0f || py < low[1] - 1.0f || py > high[1] + 1.0f)
                    stray += tree ? 1 : 0;
            }
        EXPECT_GT(column, 150) << "the column covers pixels";
        EXPECT_EQ(0, missing);
        EXPECT_EQ(0, stray);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, TerrainGLTest, ::testing::Values(int32_t(kGfxRendererOpenGL), int32_t(kGfxRendererOpenGLCore)),
                         GLRendererName);
