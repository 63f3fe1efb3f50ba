// Detail meshes against a generator written again here from the rules alone:
// its own xorshift draws, its own 8 x 8 dither matrix (built recursively),
// its own improved noise, the count per cell, the spot, size and colour of
// each object and the three shapes; then the cases around the 65,000-vertex
// cap, densities outside 0..1 and patches with nothing to draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/DetailMeshOracle.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"


namespace
{
// Runs the detail database over a wavy terrain and holds its meshes against
// detailoracle::Generate. Prototypes have to be set before their layers are painted, since
// SetLayer addresses a layer by prototype index, and painting has to come before Build. Generator
// and oracle read the same database and heightmap, so both start from the same input.
class DetailMeshTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        // The height changes along both axes, so an object whose ground is sampled at the wrong x
        // or z comes out at the wrong height; flat ground would hide that.
        SetHeights(33, Vector3f(64, 8, 64), [](double x, double z) { return 1.0 + 2.0 * std::sin(x * 0.1) * std::cos(z * 0.13); });
        // 32 samples across in patches of 8 make a 4 x 4 grid with patch indices 0 to 3. Over 64
        // units each sample's cell is 2 units wide.
        Details().SetDetailResolution(32, 8);
    }
    DetailDatabase& Details() { return Data().GetDetailDatabase(); }
    Texture2D& Blade() { return MakeTexture(8, 8, [](int x, int y) { return ColorRGBA32(uint8_t(x * 30), 200, uint8_t(y * 30), 255); }); }
    // Points run around a circle of radius 0.3 in steps of 0.7 radians, at five heights from 0 to
    // 0.4. Each three points form a triangle of their own, so no vertex is shared: 9 points give 3
    // triangles and 3000 give 1000.
    Vezod::GameObject& Stone(int vertices)
    {
        std::vector<Vector3f> points;
        std::vector<Vector3f> normals;
        for (int i = 0; i < vertices; ++i)
        {
            const float a = 0.7f * i;
            points.push_back(Vector3f(0.3f * std::cos(a), 0.1f * (i % 5), 0.3f * std::sin(a)));
            normals.push_back(Normalize(Vector3f(std::cos(a), 0.5f, std::sin(a))));
        }
        std::vector<uint32_t> triangles;
        // Stopping at i + 2 < vertices leaves out one or two points that cannot fill a triangle,
        // so no index reaches past the last point.
        for (int i = 0; i + 2 < vertices; i += 3)
            triangles.insert(triangles.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
        Mesh& mesh = MakeMesh(points, triangles);
        mesh.SetNormals(normals.data(), uint32_t(normals.size()));
        Vezod::Material& material = MakeMaterial(&MakeShader(
            R"(Shader "Test/DetailStone" { Properties { _MainTex ("Albedo", 2D) = "white" {} } SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })"));
        material.SetTexture(Vezod::Material::Name(Rizuzev::GetFastPropertyIndexByName("_MainTex")), &Blade());
        return MakeMeshObject("Stone", &mesh, {&material});
    }
    // Prototype 0 a billboard blade, 1 a waving blade, 2 a vertex-lit stone;
    // prototype i painted with counts from the formula over detail coordinates.
    void PaintThree()
    {
        std::vector<DetailPrototype> prototypes(3);
        prototypes[0].prototypeTexture = &Blade();
        prototypes[0].renderMode = kDetailRenderBillboard;
        // Red lies above 1 here, so the conversion to byte colours meets a channel out of range.
        prototypes[0].healthyColor = ColorRGBAf(1.4f, 0.5f, 0.2f, 1.0f);
        prototypes[1].prototypeTexture = &Blade();
        prototypes[1].renderMode = kDetailRenderWaving;
        prototypes[1].noiseSpread = 0.37f;
        prototypes[2].usePrototypeMesh = 1;
        prototypes[2].prototype = &Stone(9);
        prototypes[2].renderMode = kDetailRenderVertexLit;
        prototypes[2].minWidth = 0.5f;
        prototypes[2].maxHeight = 3.0f;
        Details().SetDetailPrototypes(prototypes);
        // The stone's points must have reached the prototype's own vertices, or the vertex-lit
        // comparison would have no shape to place. A failed ASSERT leaves this helper, not the
        // test that called it.
        ASSERT_EQ(9u, Details().GetDetailPrototypes()[2].vertices.size());
        const int n = Details().GetResolution();
        for (int prototype = 0; prototype < 3; ++prototype)
        {
            // Counts lie between 0 and 3 + prototype, stored row by row with x fastest. Sample (2,
            // 1) gets (6 + 5) % 4 = 3 for prototype 0 and (10 + 5 + 2) % 6 = 5 for prototype 2.
            std::vector<int> counts(size_t(n) * n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    counts[size_t(y) * n + x] = (x * (3 + prototype) + y * 5 + prototype) % (4 + prototype);
            Details().SetLayer(0, 0, n, n, prototype, counts.data());
        }
    }
    // Overwrites the whole layer, so a count of 0 also clears what was painted before.
    void Paint(int prototype, int count)
    {
        const int n = Details().GetResolution();
        std::vector<int> counts(size_t(n) * n, count);
        Details().SetLayer(0, 0, n, n, prototype, counts.data());
    }
    // Can return null when the patch has nothing to draw, so callers check the result before they
    // use it.
    Mesh* Build(int x, int y, DetailRenderMode mode, float density)
    {
        return Track(Details().BuildMesh(x, y, Data().GetHeightmap().GetSize(), mode, density));
    }
};

// The size check comes first because the loop indexes both vectors by the size of got.
void ExpectNear(const std::vector<Vector3f>& expected, const std::vector<Vector3f>& got, const char* what)
{
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Float error grows with the size of the coordinates, so the tolerance does too: about
        // 0.00002 at the origin and about 0.001 for a vector of length 50.
        const float tolerance = 2e-5f * (1.0f + Magnitude(expected[i]));
        ASSERT_NEAR(expected[i].x, got[i].x, tolerance) << what << " " << i;
        ASSERT_NEAR(expected[i].y, got[i].y, tolerance) << what << " " << i;
        ASSERT_NEAR(expected[i].z, got[i].z, tolerance) << what << " " << i;
    }
}
}  // namespace

TEST(DetailOracle, DitherMatrixIsTheTransposedBayerMatrixPlusOne)
{
    // Spot rows as listed with the rules: row 0 and row 7.
    const int row0[8] = {1, 49, 13, 61, 4, 52, 16, 64};
    const int row7[8] = {43, 27, 39, 23, 42, 26, 38, 22};
    for (int i = 0; i < 8; ++i)
    {
        // Threshold takes the row number as sx and the column as sy, which is the transposition.
        // Entry 49 gives 48.5 / 64 = 0.7578125; dividing by a power of two is exact in double, so
        // plain equality holds.
        EXPECT_EQ((row0[i] - 0.5) / 64.0, detailoracle::Threshold(0, i));
        EXPECT_EQ((row7[i] - 0.5) / 64.0, detailoracle::Threshold(7, i));
    }
}

TEST_F(DetailMeshTest, EveryPatchAndModeMatchesTheIndependentGenerator)
{
    PaintThree();
    const int modes[3] = {kDetailRenderBillboard, kDetailRenderVertexLit, kDetailRenderWaving};
    // Density 1 keeps the painted counts whole, while 0.6 and 0.25 leave fractions for the dither
    // to settle: 3 objects at 0.6 are 1.8. With 3 modes and 16 patches this makes 144 comparisons.
    for (float density : {1.0f, 0.6f, 0.25f})
        for (int mode : modes)
            for (int py = 0; py < Details().GetPatchCount(); ++py)
                for (int px = 0; px < Details().GetPatchCount(); ++px)
                {
                    SCOPED_TRACE(testing::Message() << "patch " << px << "," << py << " mode " << mode << " density " << density);
                    const detailoracle::Output expected =
                        detailoracle::Generate(Details(), Data().GetHeightmap(), px, py, Data().GetHeightmap().GetSize(), mode, density);
                    Mesh* mesh = Build(px, py, DetailRenderMode(mode), density);
                    // An empty patch must give no mesh at all, not a mesh without vertices.
                    if (expected.positions.empty())
                    {
                        EXPECT_EQ(nullptr, mesh);
                        continue;
                    }
                    ASSERT_NE(nullptr, mesh);
                    EXPECT_EQ(61, mesh->GetHideFlags());
                    const bool billboard = mode == kDetailRenderBillboard;
                    // The billboard mesh carries one channel bit more, 0x80; tangents are likewise
                    // compared in that mode alone.
                    EXPECT_EQ(billboard ? 0x9Fu : 0x1Fu, mesh->GetAvailableChannels());
                    const detailoracle::Output got = detailoracle::Extract(*mesh, billboard);
                    // Placement, colours, coordinates and indices bit for bit;
                    // turned shapes within float rounding of the double turn.
                    if (billboard)
                    {
                        // Comparing bytes is stricter than ==, which would let -0 pass for 0.
                        EXPECT_EQ(0, std::memcmp(expected.positions.data(), got.positions.data(), expected.positions.size() * sizeof(Vector3f)));
                        EXPECT_EQ(0, std::memcmp(expected.tangents.data(), got.tangents.data(), expected.tangents.size() * sizeof(Vector4f)));
                    }
                    else
                        ExpectNear(expected.positions, got.positions, "positions");
                    // Vertex-lit normals turn with the object and pick up rounding; those of the
                    // other two modes have to match bit for bit.
                    if (mode == kDetailRenderVertexLit)
                        ExpectNear(expected.normals, got.normals, "normals");
                    else
                        EXPECT_EQ(0, std::memcmp(expected.normals.data(), got.normals.data(), expected.normals.size() * sizeof(Vector3f)));
                    EXPECT_EQ(0, std::memcmp(expected.colors.data(), got.colors.data(), expected.colors.size() * sizeof(ColorRGBA32)));
                    EXPECT_EQ(0, std::memcmp(expected.uv0.data(), got.uv0.data(), expected.uv0.size() * sizeof(Vector2f)));
                    EXPECT_EQ(0, std::memcmp(expected.uv1.data(), got.uv1.data(), expected.uv1.size() * sizeof(Vector2f)));
                    EXPECT_EQ(expected.indices, got.indices);
                    if (billboard)
                    {
                        // The bounds cover every corner the shader can spread.
                        const AABB& b = mesh->GetBounds();
                        // All four corners of a billboard sit on its base point, so bounds taken
                        // from the positions alone would be too low. Adding t.y gives the height a
                        // corner reaches once it is spread.
                        for (size_t i = 0; i < got.positions.size(); ++i)
                        {
                            const Vector3f& v = got.positions[i];
                            const Vector4f& t = got.tangents[i];
                            EXPECT_LE(std::fabs(v.x - b.GetCenter().x), b.GetExtent().x + 1e-4f);
                            EXPECT_LE(v.y + t.y, b.GetCenter().y + b.GetExtent().y + 1e-4f);
                        }
                    }
                    // The pop drops the last tracked entry, which has to be this mesh, so nothing
                    // else may be tracked between Build and here.
                    DestroySingleObject(mesh);
                    m_Made.pop_back();
                }
}

TEST_F(DetailMeshTest, DensityAndCountsDecideTheNumberOfObjects)
{
    std::vector<DetailPrototype> prototypes(1);
    prototypes[0].prototypeTexture = &Blade();
    prototypes[0].renderMode = kDetailRenderBillboard;
    Details().SetDetailPrototypes(prototypes);
    const int samples = 8 * 8;
    struct Case
    {
        int count;
        float density;
        int objects;  // in one patch of 64 samples
    };
    // At count 1 and density 0.5 each cell is due half an object. The thresholds are (v - 0.5) /
    // 64 for v from 1 to 64, and 32 of them lie below 0.5, hence 32 objects. NAN has to end up as
    // no objects, like 0 and the negative density.
    const Case cases[] = {
        {3, 1.0f, 3 * samples},   // the dither never reaches a whole object
        {1, 0.5f, samples / 2},   // half the cells, in the ordered pattern
        {2, 2.0f, 2 * samples},   // clamped to 1
        {2, 0.0f, 0},
        {2, -1.0f, 0},
        {2, NAN, 0},
        {0, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        Paint(0, c.count);
        Mesh* mesh = Build(1, 2, kDetailRenderBillboard, c.density);
        const int vertices = mesh != nullptr ? int(mesh->GetVertexCount()) : 0;
        // A billboard is one quad of 4 vertices and a null mesh counts as 0, so one check serves
        // every case: 3 per sample makes 192 objects and 768 vertices.
        EXPECT_EQ(c.objects * 4, vertices) << c.count << " at " << c.density;
        EXPECT_EQ(c.objects == 0, mesh == nullptr) << "nothing to draw gives no mesh";
    }
    // No layer of the mode asked for, and patches outside the grid: no mesh.
    EXPECT_EQ(nullptr, Build(0, 0, kDetailRenderWaving, 1.0f));
    // Patch 4 is one past the last index, 3.
    EXPECT_EQ(nullptr, Build(4, 0, kDetailRenderBillboard, 1.0f));
    EXPECT_EQ(nullptr, Build(0, -1, kDetailRenderBillboard, 1.0f));

    // Two objects of a sample: two quads on their base points, corner offsets
    // in the tangents, indices of the quad moved on by four.
    std::vector<int> one(64, 0);
    one[0] = 2;
    // The whole layer is cleared first, so the two objects of sample (0, 0) are the only ones in
    // the patch.
    Paint(0, 0);
    Details().SetLayer(0, 0, 8, 8, 0, one.data());
    Mesh* mesh = Build(0, 0, kDetailRenderBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    const detailoracle::Output got = detailoracle::Extract(*mesh, true);
    ASSERT_EQ(8u, got.positions.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), got.indices);
    for (int object = 0; object < 2; ++object)
    {
        // Half width and height are read back from the first two corners, lower left and upper
        // left; the other corners must then agree with them exactly.
        const float hw = -got.tangents[object * 4].x, h = got.tangents[object * 4 + 1].y;
        EXPECT_GT(hw, 0.0f);
        EXPECT_GT(h, 0.0f);
        const Vector4f corners[4] = {Vector4f(-hw, 0, 0, 0), Vector4f(-hw, h, 0, 0), Vector4f(hw, h, 0, 0), Vector4f(hw, 0, 0, 0)};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(got.positions[object * 4], got.positions[object * 4 + k]);
            EXPECT_EQ(corners[k], got.tangents[object * 4 + k]);
            // Inside sample (0, 0)'s cell, the same for the whole object.
            EXPECT_EQ(got.uv1[object * 4], got.uv1[object * 4 + k]);
            // The second coordinate set holds the spot as a fraction of the terrain, and one of 32
            // cells spans 1 / 32 of it.
            EXPECT_LE(got.uv1[object * 4 + k].x, 1.0f / 32.0f);
            EXPECT_LE(got.uv1[object * 4 + k].y, 1.0f / 32.0f);
        }
    }
    // Built again: the same mesh.
    Mesh* again = Build(0, 0, kDetailRenderBillboard, 1.0f);
    // The draws have to start over on each build, or a patch built a second time would show its
    // objects elsewhere.
    const detailoracle::Output second = detailoracle::Extract(*again, true);
    EXPECT_EQ(0, std::memcmp(got.positions.data(), second.positions.data(), 8 * sizeof(Vector3f)));
    EXPECT_EQ(0, std::memcmp(got.colors.data(), second.colors.data(), 8 * sizeof(ColorRGBA32)));
}

TEST_F(DetailMeshTest, APatchStopsAtSixtyFiveThousandVerticesWithAWarning)
{
    std::vector<DetailPrototype> prototypes(1);
    prototypes[0].usePrototypeMesh = 1;
    prototypes[0].prototype = &Stone(3000);
    prototypes[0].renderMode = kDetailRenderVertexLit;
    Details().SetDetailPrototypes(prototypes);
    ASSERT_EQ(3000u, Details().GetDetailPrototypes()[0].vertices.size());
    std::vector<int> counts(64, 0);
    // Index 9 is sample (1, 1) of the 8 x 8 block. Its 25 stones would need 75,000 vertices.
    counts[9] = 25;
    Details().SetLayer(0, 0, 8, 8, 0, counts.data());
    // The capture has to exist before Build, which logs the warning.
    LogCapture log;
    Mesh* mesh = Build(0, 0, kDetailRenderVertexLit, 1.0f);
    ASSERT_NE(nullptr, mesh);
    // 21 stones take 63,000 vertices and a 22nd would make 66,000, so the patch keeps whole
    // objects and stops there.
    EXPECT_EQ(21u * 3000u, mesh->GetVertexCount());
    EXPECT_TRUE(log.Contains("The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try "
                             "decreasing detail density or detail resolution per patch."));
    const detailoracle::Output expected = detailoracle::Generate(Details(), Data().GetHeightmap(), 0, 0, Data().GetHeightmap().GetSize(),
                                                                 kDetailRenderVertexLit, 1.0f);
    // The oracle has to stop at the same stone, or its index list would be longer or shorter.
    EXPECT_EQ(expected.indices, detailoracle::Extract(*mesh, false).indices);
}
