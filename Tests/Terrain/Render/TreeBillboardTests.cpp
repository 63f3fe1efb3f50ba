// The billboard meshes of far mesh trees, held against values worked out by
// hand from the billboard rules: the corner offsets of tall, wide and
// zero-width trees, the vertex colours in gamma and linear space, the bounds,
// the triangles and the 16-bit to 32-bit switch past 16,384 trees; the mesh
// the tree renderer fills, a list longer than a mesh holds, the billboard
// camera values and the trees' light tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TreeBillboardMesh.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"

namespace
{
// The position is a fraction of the terrain size, not metres: x = 0.5 on a terrain 100 m wide and
// placed at x = 10 puts the root at 0.5 x 100 + 10 = 60. Colour and light default to white, which
// leaves a product of the two unchanged. Rotation is not set here, so a test that needs one
// assigns it afterwards.
TreeInstance Tree(float x, float z, float ws, float hs, int prototype, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255),
                  ColorRGBA32 light = ColorRGBA32(255, 255, 255, 255))
{
    TreeInstance tree;
    tree.position = Vector3f(x, 0.0f, z);
    tree.widthScale = ws;
    tree.heightScale = hs;
    tree.color = color;
    tree.lightmapColor = light;
    tree.index = prototype;
    return tree;
}

// The expected texture coordinates of one vertex. uv0.x is the edge of the prototype's area in the
// atlas and uv0.y the signed half size of the square; uv1 is the corner's offset from the root, x
// sideways and y upwards, with the tree's scales already applied.
struct Corner
{
    float u0x, u0y, u1x, u1y;
};

// Checks four consecutive vertices in the order bottom left, bottom right, top left, top right.
// All four must sit exactly on the tree's root, since the corner offsets travel in uv1 and not in
// the position. The function reads v[0] to v[3] unchecked, so callers assert the vertex count
// first.
void ExpectQuad(const TreeBillboardVertex* v, const Vector3f& root, const Corner (&corners)[4], const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(std::string(what) + " vertex " + std::to_string(i));
        EXPECT_EQ(v[i].position, root);
        EXPECT_FLOAT_EQ(v[i].uv0.x, corners[i].u0x);
        EXPECT_FLOAT_EQ(v[i].uv0.y, corners[i].u0y);
        EXPECT_FLOAT_EQ(v[i].uv1.x, corners[i].u1x);
        EXPECT_FLOAT_EQ(v[i].uv1.y, corners[i].u1y);
    }
}

// Holds the input of TreeBillboards::Build without a terrain or a mesh. m_Input only points at
// m_Prototypes and m_Trees, so both live in the fixture beside it, and a test calls Use before it
// builds.
class TreeBillboardGeometryTest : public ::testing::Test
{
protected:
    // The two prototypes take opposite branches of the size rule: one is higher than wide, the
    // other wider than high. The first sets no scale, so its expected sizes rest on a default
    // scale of 1. A terrain position off the origin makes a missing offset show in the roots.
    TreeBillboardGeometryTest()
    {
        // Tall: 2 wide, 4 high, the top 3 above the pivot, area x 0.25..0.5.
        m_Prototypes[0].width = 2.0f;
        m_Prototypes[0].height = 4.0f;
        m_Prototypes[0].visibleHeight = 3.0f;
        m_Prototypes[0].area = Rectf(0.25f, 0.0f, 0.25f, 1.0f);
        // Wide: 6 wide, 2 high, standing on its pivot, scaled (0.5, 2).
        m_Prototypes[1].width = 6.0f;
        m_Prototypes[1].height = 2.0f;
        m_Prototypes[1].visibleHeight = 2.0f;
        m_Prototypes[1].scale = Vector2f(0.5f, 2.0f);
        m_Prototypes[1].area = Rectf(0.5f, 0.0f, 0.5f, 1.0f);
        m_Input.prototypes = m_Prototypes;
        m_Input.prototypeCount = 2;
        m_Input.terrainPosition = Vector3f(10.0f, 1.0f, 20.0f);
        m_Input.terrainSize = Vector3f(100.0f, 10.0f, 100.0f);
    }
    // Copies the list, because callers pass a braced temporary that is gone after the call while
    // m_Input keeps the raw pointer. Changing m_Trees in any other way would leave that pointer
    // and the count stale.
    void Use(const std::vector<TreeInstance>& trees)
    {
        m_Trees = trees;
        m_Input.instances = m_Trees.data();
        m_Input.instanceCount = m_Trees.size();
    }
    TreeBillboardPrototype m_Prototypes[2];
    TreeBillboards::BuildInput m_Input;
    std::vector<TreeInstance> m_Trees;
    TreeBillboardGeometry m_Geometry;
};
}  // namespace

TEST_F(TreeBillboardGeometryTest, CornersOfTallWideAndZeroWidthTreesFollowTheRules)
{
    Use({Tree(0.5f, 0.5f, 2.0f, 1.5f, 0), Tree(0.1f, 0.2f, 1.0f, 1.0f, 1), Tree(0.3f, 0.3f, 0.0f, 1.0f, 0)});
    const uint32_t list[] = {0, 1, 2};
    // The false asks for vertices only, which is why the index count below stays 0.
    TreeBillboards::Build(m_Input, list, 3, false, m_Geometry);
    ASSERT_EQ(m_Geometry.vertices.size(), 12u);
    EXPECT_EQ(m_Geometry.GetIndexCount(), 0u) << "the caller writes the indices";

    // Tall (H > A): m = 0; w = 2, h = 1.5; bottom -(4 - 3) 1.5, top 3 x 1.5;
    // uv0.y = 0.5 w M = 4, uv1.x = 0.5 w A = 2.
    const Corner tall[4] = {{0.25f, -4.0f, -2.0f, -1.5f}, {0.5f, -4.0f, 2.0f, -1.5f}, {0.25f, 4.0f, -2.0f, 4.5f}, {0.5f, 4.0f, 2.0f, 4.5f}};
    // The root is (0.5 x 100 + 10, 0 x 10 + 1, 0.5 x 100 + 20) = (60, 1, 70).
    ExpectQuad(&m_Geometry.vertices[0], Vector3f(60.0f, 1.0f, 70.0f), tall, "tall");
    // Wide (A > H): w = 0.5, h = 2, M = 6, m = 2; bottom -(2 - 2 + 2) 2, top (2 + 2) 2;
    // uv0.y = 0.5 x 0.5 x 6 = 1.5, uv1.x the same.
    const Corner wide[4] = {{0.5f, -1.5f, -1.5f, -4.0f}, {1.0f, -1.5f, 1.5f, -4.0f}, {0.5f, 1.5f, -1.5f, 8.0f}, {1.0f, 1.5f, 1.5f, 8.0f}};
    // The second tree starts at vertex 4. Its own scales are 1, so w and h come from the
    // prototype's scale (0.5, 2) alone, and its root is (0.1 x 100 + 10, 1, 0.2 x 100 + 20).
    ExpectQuad(&m_Geometry.vertices[4], Vector3f(20.0f, 1.0f, 40.0f), wide, "wide");
    // Width scale 0: no width, no square; the heights stay.
    const Corner flat[4] = {{0.25f, 0.0f, 0.0f, -1.0f}, {0.5f, 0.0f, 0.0f, -1.0f}, {0.25f, 0.0f, 0.0f, 3.0f}, {0.5f, 0.0f, 0.0f, 3.0f}};
    // A tree without width still takes up its four vertices, so the trees after it in the list
    // keep their places.
    ExpectQuad(&m_Geometry.vertices[8], Vector3f(40.0f, 1.0f, 50.0f), flat, "zero width");

    // Bounds: the tall tree's box centre y 1 + (3 - 2) 1.5 = 2.5, extents (2, 3, 2);
    // the wide one's centre y 1 + (2 - 1) 2 = 3, extents (1.5, 2, 1.5).
    const MinMaxAABB& b = m_Geometry.bounds;
    // The limits mix two trees: the wide one gives the minimum in x and z (20 - 1.5 and 40 - 1.5),
    // the tall one the maximum (60 + 2 and 70 + 2) and both limits in y (2.5 - 3 and 2.5 + 3). The
    // zero-width tree at (40, 50) lies inside and changes nothing.
    EXPECT_FLOAT_EQ(b.m_Min.x, 18.5f);
    EXPECT_FLOAT_EQ(b.m_Max.x, 62.0f);
    EXPECT_FLOAT_EQ(b.m_Min.y, -0.5f);
    EXPECT_FLOAT_EQ(b.m_Max.y, 5.5f);
    EXPECT_FLOAT_EQ(b.m_Min.z, 38.5f);
    EXPECT_FLOAT_EQ(b.m_Max.z, 72.0f);
}

// Quad q is expected to start at vertex 4q. Dropping an entry that cannot be drawn would shift the
// later quads against their list positions, so such an entry keeps its vertices with all offsets
// at zero, and its triangles have no area.
TEST_F(TreeBillboardGeometryTest, ListEntriesWithoutATreeOrPrototypeKeepFourEmptyVertices)
{
    // Prototype 7 does not exist, as the input has two, and list entry 5 points past the single
    // instance. Both must be caught before they are used as array indices.
    Use({Tree(0.5f, 0.5f, 1.0f, 1.0f, 7)});
    const uint32_t list[] = {0, 5};
    TreeBillboards::Build(m_Input, list, 2, true, m_Geometry);
    ASSERT_EQ(m_Geometry.vertices.size(), 8u);
    const Corner none[4] = {};
    // The tree itself is known, so its root is still worked out; only the sizes that a prototype
    // would give are zero.
    ExpectQuad(&m_Geometry.vertices[0], Vector3f(60.0f, 1.0f, 70.0f), none, "unknown prototype");
    // Without an instance the position counts as (0, 0, 0), which lands on the terrain's own
    // corner.
    ExpectQuad(&m_Geometry.vertices[4], Vector3f(10.0f, 1.0f, 20.0f), none, "unknown tree");
    // Two entries give 2 x 6 indices, so the empty quads are indexed like real ones.
    EXPECT_EQ(m_Geometry.indices16.size(), 12u);
}

// VertexColor multiplies tree colour and light colour channel by channel, converts red, green and
// blue when linear is asked for, and swaps red and blue when swizzled. The cases cover these steps
// one by one, then both together on zero.
TEST(TreeBillboardColors, ProductsInGammaAndLinearSpaceAndTheSwizzle)
{
    struct Case
    {
        ColorRGBA32 color, light;
        bool linear, swizzled;
        ColorRGBA32 expected;
    };
    // Worked out by hand: 100/255 x 127/255 = 0.1953 is 50 in gamma and
    // ((0.1953 + 0.055) / 1.055)^2.4 x 255 = 8 in linear; 128/255 gives 55;
    // 10/255 = 0.0392 is on the linear segment (/ 12.92, 1); 1 stays 1; alpha
    // is never converted.
    const Case cases[] = {
        {ColorRGBA32(200, 100, 50, 255), ColorRGBA32(255, 127, 255, 255), false, false, ColorRGBA32(200, 50, 50, 255)},
        {ColorRGBA32(200, 100, 50, 128), ColorRGBA32(255, 127, 255, 255), true, false, ColorRGBA32(147, 8, 8, 128)},
        {ColorRGBA32(255, 128, 10, 128), ColorRGBA32(255, 255, 255, 255), true, false, ColorRGBA32(255, 55, 1, 128)},
        {ColorRGBA32(200, 100, 50, 255), ColorRGBA32(255, 127, 255, 255), false, true, ColorRGBA32(50, 50, 200, 255)},
        {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), true, true, ColorRGBA32(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 out = TreeBillboards::VertexColor(c.color, c.light, c.linear, c.swizzled);
        // The channels are cast to int because a byte would be streamed as a character.
        EXPECT_EQ(out, c.expected) << int(out.r) << " " << int(out.g) << " " << int(out.b) << " " << int(out.a) << " linear " << c.linear;
    }
    // In gamma space every pair of bytes gives the byte of the float rule,
    // (c / 255) x (l / 255) x 255 + 0.5 truncated.
    int mismatches = 0;
    // Walks all 65,536 pairs of bytes and counts the failures, so that a wrong rounding gives one
    // failed check instead of thousands.
    for (int c = 0; c < 256; ++c)
        for (int l = 0; l < 256; ++l)
        {
            // Each byte is divided by 255 before the product is taken. Another order of the float
            // operations can round differently and move a value across the .5 border to the next
            // byte.
            const float x = (float(c) / 255.0f) * (float(l) / 255.0f);
            const uint8_t expected = uint8_t(std::min(x, 1.0f) * 255.0f + 0.5f);
            // Red and alpha carry the same pair, so one call checks a colour channel and the alpha
            // channel against the same rule.
            const ColorRGBA32 out = TreeBillboards::VertexColor(ColorRGBA32(uint8_t(c), 0, 0, uint8_t(c)), ColorRGBA32(uint8_t(l), 0, 0, uint8_t(l)), false, false);
            mismatches += out.r != expected || out.a != expected;
        }
    EXPECT_EQ(mismatches, 0);
    // A product of exactly 0.04045 is on the linear segment.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
}

// 16,384 trees have 65,536 vertices, and their highest index, 65,535, is the last that fits 16
// bits. One tree more needs indices up to 65,539. The cases stand on both sides of that border.
TEST_F(TreeBillboardGeometryTest, TrianglesAreSixAQuadAndTurn32BitPast16384Trees)
{
    Use({Tree(0.5f, 0.5f, 1.0f, 1.0f, 0)});
    struct Case
    {
        size_t trees;
        bool wide;
    };
    for (const Case c : {Case{3, false}, Case{16384, false}, Case{16385, true}, Case{20000, true}})
    {
        SCOPED_TRACE(c.trees);
        // Coincident trees: every entry names the one tree.
        const std::vector<uint32_t> list(c.trees, 0u);
        // The same geometry is filled again for each case, from small to large, so the counts
        // below also show that no indices of an earlier build are counted.
        TreeBillboards::Build(m_Input, list.data(), list.size(), true, m_Geometry);
        EXPECT_EQ(m_Geometry.Uses32BitIndices(), c.wide);
        ASSERT_EQ(m_Geometry.GetIndexCount(), 6 * c.trees);
        // Reads from the list that the case says is in use, so the checks below need not care
        // about the index width.
        const auto at = [&](size_t i) { return c.wide ? m_Geometry.indices32[i] : uint32_t(m_Geometry.indices16[i]); };
        const uint32_t first[6] = {0, 1, 2, 2, 1, 3};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(at(i), first[i]);
        // The last quad is where a narrow index would wrap: with 16,385 trees q is 16,384 and the
        // first index is 65,536, which is 0 in 16 bits.
        const size_t q = c.trees - 1;
        const uint32_t last[6] = {uint32_t(4 * q), uint32_t(4 * q + 1), uint32_t(4 * q + 2), uint32_t(4 * q + 2), uint32_t(4 * q + 1), uint32_t(4 * q + 3)};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(at(6 * q + i), last[i]);
    }
}

namespace
{
// Runs TreeRenderer over a flat terrain with a single trunk prototype. Its tests add their trees
// first and construct the renderer afterwards, and they fill meshes through GenerateBillboardMesh
// or read the values the renderer publishes.
class TreeBillboardMeshTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        // All heights are zero and the instances have y = 0, so the expected roots lie at y = 0.
        SetHeights(33, Vector3f(100, 10, 100), [](double, double) { return 0.0; });
        Shader* shader = &MakeShader(R"(Shader "Test/Bark" { SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })");
        // A trunk 2 m wide and 4 m high standing on its pivot: A = 1.9, H = V = 4.
        Vezod::GameObject& prefab = MakeMeshObject("Trunk", &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), {&MakeMaterial(shader)});
        TreePrototype prototype;
        prototype.prefab = &prefab;
        Data().GetTreeDatabase().SetTreePrototypes({prototype});
    }
    // Takes a new mesh through Produce, Reset and AwakeFromLoad, in that order, before it is
    // filled. The mesh is handed to Track, so callers only borrow the reference.
    Mesh& NewMesh()
    {
        Mesh* mesh = Track(static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        mesh->Reset();
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return *mesh;
    }
    // Width scale 2 against height scale 1 makes a mix-up of the two visible in the offsets. The
    // white light leaves the tree's own colour as the vertex colour.
    void Add(float x, float z, ColorRGBA32 color)
    {
        Data().GetTreeDatabase().GetInstances().push_back(Tree(x, z, 2.0f, 1.0f, 0, color, ColorRGBA32(255, 255, 255, 255)));
    }
};
}  // namespace

TEST_F(TreeBillboardMeshTest, TheRendererFillsTheMeshWithTheBillboardsAndTheirTriangles)
{
    Add(0.25f, 0.5f, ColorRGBA32(200, 100, 50, 255));
    Add(0.75f, 0.5f, ColorRGBA32(10, 20, 30, 40));
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    // The one rectangle is the atlas area of prototype 0. Its right edge of 0.5 comes back as
    // uv0.x of the right-hand corners.
    renderer.SetImposterView(Matrix4x4f::identity, 0.0f, 1.0f, {Rectf(0.0f, 0.0f, 0.5f, 1.0f)});
    Mesh& mesh = NewMesh();
    dynamic_array<uint32_t> list(kMemTempAlloc);
    // The list runs against the instance order, so the checks can tell list order from database
    // order.
    list.push_back(1);
    list.push_back(0);
    ASSERT_TRUE(renderer.GenerateBillboardMesh(mesh, list, true));
    ASSERT_EQ(mesh.GetVertexCount(), 8u);
    EXPECT_EQ(mesh.GetAvailableChannels(), 29u);
    std::vector<Vector3f> positions(8);
    std::vector<ColorRGBA32> colors(8);
    std::vector<Vector2f> uv0(8), uv1(8);
    mesh.ExtractVertexArray(positions.data());
    mesh.ExtractColorArray(colors.data());
    // The arrays are read as plain floats, two per vertex, which matches the layout of Vector2f.
    mesh.ExtractUvArray(0, &uv0[0].x, 2);
    mesh.ExtractUvArray(1, &uv1[0].x, 2);
    // List order: tree 1 first, at (75, 0, 50). w = 2: uv0.y = 0.5 x 2 x 4,
    // uv1.x = 0.5 x 2 x 1.9; bottom 0, top 4.
    EXPECT_EQ(positions[0], Vector3f(75.0f, 0.0f, 50.0f));
    // Vertex 7 is the last corner of the second list entry, which is tree 0 at x = 0.25 x 100.
    EXPECT_EQ(positions[7], Vector3f(25.0f, 0.0f, 50.0f));
    EXPECT_FLOAT_EQ(uv0[1].x, 0.5f);
    EXPECT_FLOAT_EQ(uv0[2].y, 4.0f);
    EXPECT_FLOAT_EQ(uv1[3].x, 1.9f);
    EXPECT_FLOAT_EQ(uv1[0].y, 0.0f);
    EXPECT_FLOAT_EQ(uv1[3].y, 4.0f);
    // The bytes must come back unconverted. With the linear conversion the 10 would be 1, since 10
    // / 12.92 = 0.77 rounds up.
    EXPECT_EQ(colors[0], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(colors[4], ColorRGBA32(200, 100, 50, 255));
    // Bounds: x from 25 - 1.9 to 75 + 1.9, y 0 to 4.
    const AABB& bounds = mesh.GetBounds();
    EXPECT_FLOAT_EQ(bounds.GetMin().x, 23.1f);
    EXPECT_FLOAT_EQ(bounds.GetMax().x, 76.9f);
    EXPECT_FLOAT_EQ(bounds.GetMax().y, 4.0f);
    MeshIndexList indices;
    mesh.GetIndices(indices, 0);
    // The second quad repeats the pattern of the first with 4 added, and both triangles of a quad
    // share the edge between its vertices 1 and 2.
    const std::vector<uint32_t> expected = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    ASSERT_EQ(indices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(uint32_t(indices[i]), expected[i]);
}

// The limit belongs to the mesh and not to the geometry builder, which goes on with 32-bit indices
// for the same 20,000 trees. The refusal must therefore come from the renderer, before the mesh is
// touched.
TEST_F(TreeBillboardMeshTest, AListLongerThanAMeshHoldsIsRefusedOnceWithoutACrash)
{
    Add(0.5f, 0.5f, ColorRGBA32(255, 255, 255, 255));
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    Mesh& mesh = NewMesh();
    // 20,000 coincident trees: 80,000 vertices.
    dynamic_array<uint32_t> list(kMemTempAlloc);
    list.resize_initialized(20000, 0u);
    LogCapture log;
    EXPECT_FALSE(renderer.GenerateBillboardMesh(mesh, list, true));
    // The second call is refused like the first but must not log again; otherwise a terrain over
    // the limit would fill the log frame after frame.
    EXPECT_FALSE(renderer.GenerateBillboardMesh(mesh, list, true));
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("A billboard mesh of 20000 trees needs 80000 vertices"));
    // A refused list leaves the mesh empty, not partly filled.
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    // The most a mesh holds is built.
    list.resize_uninitialized(16383);
    // The resize only shrinks the list, so the entries kept are still zeros and name the one tree.
    // 16,383 x 4 = 65,532 vertices fit; one tree more would make 65,536.
    EXPECT_TRUE(renderer.GenerateBillboardMesh(mesh, list, true));
    EXPECT_EQ(mesh.GetVertexCount(), 65532u);
}

// The axes come from the imposter camera's matrix, the position from the viewer. The imposter
// camera stands at (5, 6, 7) so that taking the wrong position would show.
TEST_F(TreeBillboardMeshTest, BillboardCameraValuesComeFromTheImposterCameraAndTheViewer)
{
    Add(0.5f, 0.5f, ColorRGBA32(255, 255, 255, 255));
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    // The imposter camera turned 90 degrees about y: right (0, 0, -1), up
    // (0, 1, 0), front (1, 0, 0).
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTRS(Vector3f(5, 6, 7), AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI / 2)), Vector3f(1, 1, 1));
    // The two scalars travel in spare w components: 0.25 in that of the camera position, 0.4 in
    // that of the up vector. No atlas areas are given, because these values do not depend on them.
    renderer.SetImposterView(cameraToWorld, 0.25f, 0.4f, {});
    // The 900 goes through unchanged. The caller passes a squared distance here: Render with a
    // tree distance of 200 publishes 40,000.
    renderer.UpdateShaderProps(Vector3f(1, 2, 3), 900.0f);
    const MaterialPropertyBlock& block = renderer.GetBillboardProperties();
    const char* order[] = {"_TreeBillboardCameraRight", "_TreeBillboardCameraUp", "_TreeBillboardCameraFront", "_TreeBillboardCameraPos",
                           "_TreeBillboardDistances"};
    const Vector4f values[] = {Vector4f(0, 0, -1, 0), Vector4f(0, 1, 0, 0.4f), Vector4f(1, 0, 0, 0), Vector4f(1, 2, 3, 0.25f), Vector4f(900, 0, 0, 0)};
    ASSERT_EQ(block.GetPropertyCount(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(order[i]);
        // Compares the entries by position, so the order in which the renderer sets the properties
        // is fixed as well as their values.
        EXPECT_EQ(block.GetPropertiesBegin()[i].m_NameID, TerrainPropertyName(order[i]).index);
        const float* v = block.FindVector(TerrainPropertyName(order[i]));
        ASSERT_NE(v, nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[k], values[i][k], 1e-6f);
    }
    // A second frame starts from an empty block.
    renderer.UpdateShaderProps(Vector3f(0, 0, 0), 1.0f);
    // Five again and not ten: the block is cleared before it is refilled.
    EXPECT_EQ(renderer.GetBillboardProperties().GetPropertyCount(), 5u);
}

TEST_F(TreeBillboardMeshTest, LightTablesHoldUpToFourLightsAndZeroTheRest)
{
    Add(0.5f, 0.5f, ColorRGBA32(255, 255, 255, 255));
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    std::string error;
    Vezod::GameObject& eye = MakeGameObject("Eye");
    Camera* camera = static_cast<Camera*>(AddComponent(eye, kCameraClassID, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error;
    dynamic_array<Light*> lights(kMemTempAlloc);
    // The sun pointing straight down; a second light turned 90 degrees about y.
    const Quaternionf turns[2] = {AxisAngleToQuaternion(Vector3f(1, 0, 0), float(M_PI / 2)), AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI / 2))};
    for (int i = 0; i < 2; ++i)
    {
        Vezod::GameObject& holder = MakeGameObject(i == 0 ? "Sun" : "Fill");
        Light* light = static_cast<Light*>(AddComponent(holder, kLightClassID, nullptr, &error));
        ASSERT_NE(light, nullptr) << error;
        QueryTransform(holder)->SetRotation(turns[i]);
        lights.push_back(light);
    }
    // This sheet is shared by the whole process and not owned by the test, so values written
    // earlier can still be in it.
    Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    // Returns -9 in all components for a property the sheet does not hold, so that a missing entry
    // cannot be taken for a zeroed one.
    const auto vector = [&](const char* name) {
        const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kVector, TerrainPropertyName(name));
        return offset >= 0 ? *sheet.GetValueAt<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
    };
    // The sevens stand for values left by an earlier draw in slots that get no light this time:
    // the colour must be cleared, the direction may stay.
    sheet.SetVector(TerrainPropertyName("_TerrainTreeLightDirections2"), Vector4f(7, 7, 7, 7));
    sheet.SetVector(TerrainPropertyName("_TerrainTreeLightColors3"), Vector4f(7, 7, 7, 7));
    renderer.Render(*camera, lights, 100.0f, 50.0f, 5.0f, 50, 0);

    // The slots are filled in the order of the light list. The stored direction points towards the
    // light, the reverse of the light's z axis.
    const Vector4f sun = vector("_TerrainTreeLightDirections0"), fill = vector("_TerrainTreeLightDirections1");
    // Down (z axis to -y) seen from the trees: up; the fill's z axis turns to +x: towards -x.
    const Vector4f expectedSun(0, 1, 0, 0), expectedFill(-1, 0, 0, 0);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(sun[c], expectedSun[c], 1e-5f);
        EXPECT_NEAR(fill[c], expectedFill[c], 1e-5f);
    }
    const ColorRGBAf& final = lights[0]->GetFinalColor();
    EXPECT_GT(final.r + final.g + final.b, 0.0f) << "a default light shines";
    EXPECT_EQ(vector("_TerrainTreeLightColors0"), Vector4f(final.r, final.g, final.b, final.a));
    // Zero colours are what switch off unused slots: a stale direction adds nothing when its
    // colour is black.
    EXPECT_EQ(vector("_TerrainTreeLightColors2"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(vector("_TerrainTreeLightColors3"), Vector4f(0, 0, 0, 0));
    // A slot without a light keeps its direction.
    EXPECT_EQ(vector("_TerrainTreeLightDirections2"), Vector4f(7, 7, 7, 7));
}

namespace
{
// A flat terrain whose shaders and prototypes are left to the tests, because the billboard
// material is chosen when the TreeRenderer is constructed and depends on the shaders registered by
// then.
class TreeBillboardMaterialTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        SetHeights(33, Vector3f(100, 10, 100), [](double, double) { return 0.0; });
    }
    // Sets the only tree prototype. It is separate from SetUp so that a test can register its
    // shaders first; it must run before trees that use prototype 0 are drawn.
    void UseTrunkPrototype()
    {
        Shader& bark = MakeShader(TestShaderText("Test/Bark"));
        Vezod::GameObject& prefab = MakeMeshObject("Trunk", &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), {&MakeMaterial(&bark)});
        TreePrototype prototype;
        prototype.prefab = &prefab;
        Data().GetTreeDatabase().SetTreePrototypes({prototype});
    }
};
}  // namespace

TEST_F(TreeBillboardMaterialTest, BillboardsDrawWithTheBillboardTreeShaderOrTheFallback)
{
    UseTerrainShaders();
    UseTrunkPrototype();
    {
        TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
        // The material and its shader are asserted in turn because the next lines dereference
        // both.
        ASSERT_NE(renderer.GetBillboardMaterial(), nullptr);
        ASSERT_NE(renderer.GetBillboardMaterial()->GetShader(), nullptr);
        EXPECT_STREQ(renderer.GetBillboardMaterial()->GetShader()->GetName(), "Hidden/TerrainEngine/BillboardTree");
        EXPECT_TRUE(renderer.GetBillboardMaterial()->HasProperty(TerrainPropertyName("_MainTex")));
    }
}

TEST_F(TreeBillboardMaterialTest, WithoutTheShaderTheErrorIsLoggedAndDiffuseIsUsed)
{
    // Only a shader named Diffuse is registered, which leaves the billboard shader unfound and the
    // fallback found.
    UseShader(TestShaderText("Diffuse", "_MainTex (\"A\", 2D) = \"white\" {}"));
    UseTrunkPrototype();
    // The capture has to exist before the renderer, since the error is logged while the renderer
    // is being constructed.
    LogCapture log;
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_TRUE(log.Contains("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings."));
    ASSERT_NE(renderer.GetBillboardMaterial(), nullptr);
    EXPECT_STREQ(renderer.GetBillboardMaterial()->GetShader()->GetName(), "Diffuse");
}

namespace
{
// Looking straight down on the 100 x 100 m terrain: every tree is inside the
// frustum, so only distances decide.
Matrix4x4f DownOnTheTerrain()
{
    // With the matrix stored by columns this gives clip x = x / 200 - 0.25, clip y = z / 200 -
    // 0.25 and clip z = y / 1000, with w = 1. The terrain's 0 to 100 m become -0.25 to 0.25, well
    // inside -1 to 1.
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = 0.0f;
    m.m_Data[0] = 1.0f / 200.0f;
    m.m_Data[9] = 1.0f / 200.0f;
    m.m_Data[6] = 1.0f / 1000.0f;
    m.m_Data[15] = 1.0f;
    m.m_Data[12] = -0.25f;
    m.m_Data[13] = -0.25f;
    return m;
}

// Draws eight trees in two groups of four at opposite corners, so that from a camera over one
// corner its trees are meshes and the others billboards.
class TreeBillboardDrawTest : public TreeBillboardMaterialTest
{
protected:
    // The instance numbers matter to the tests: trees 4 to 7 stand at (85, 85), (85, 90), (90, 85)
    // and (90, 90), in metres.
    void SetUp() override
    {
        TreeBillboardMaterialTest::SetUp();
        UseTerrainShaders();
        UseTrunkPrototype();
        // Four near the (0, 0) corner (0 to 3), four near the far one (4 to 7).
        for (float corner : {0.1f, 0.85f})
            for (const auto& d : {std::make_pair(0.0f, 0.0f), std::make_pair(0.0f, 0.05f), std::make_pair(0.05f, 0.0f), std::make_pair(0.05f, 0.05f)})
                Data().GetTreeDatabase().GetInstances().push_back(Tree(corner + d.first, corner + d.second, 1.0f, 1.0f, 0));
    }
    // Trees are drawn up to 200 m away and become billboards from 20 m on, with no cross-fade. The
    // distance counts in x and z only: a camera 30 m above the near corner still has that corner's
    // trees as meshes.
    void Look(TreeRenderer& renderer, const Vector3f& camera)
    {
        renderer.RenderFrom(camera, Vector3f(0, -1, 0), DownOnTheTerrain(), 200.0f, 20.0f, 0.0f, 0);
    }
};
}  // namespace

TEST_F(TreeBillboardDrawTest, FarLeavesKeepTheirMeshWhileDrawnInConsecutiveFrames)
{
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    renderer.SetImposterView(Matrix4x4f::identity, 0.0f, 1.0f, {Rectf(0.0f, 0.0f, 1.0f, 1.0f)});
    // Leaves of four: the near corner's trees and the far corner's.
    renderer.ReloadTrees(4);
    Look(renderer, Vector3f(10, 30, 10));
    ASSERT_EQ(renderer.GetBillboardBatches().size(), 1u);
    // The leaf belongs to the renderer's tree. The pointer is kept over the later frames, which
    // works as long as the trees are not reloaded.
    TreeBinaryTree* far = renderer.GetBillboardBatches()[0];
    ASSERT_NE(far->billboardMesh, nullptr);
    Mesh* mesh = far->billboardMesh;
    EXPECT_EQ(mesh->GetVertexCount(), 16u);
    EXPECT_STREQ(mesh->GetName(), "tree billboard");
    // The whole leaf lies in the billboard range, so its trees go into the leaf's own mesh and
    // none is left for the list of single billboards.
    EXPECT_TRUE(renderer.GetIndividualBillboards().empty());
    // The camera before both corners of the leaf in x and z (sector 6): far
    // to near along (-1, 0, -1), the leaf's list (0.85, 0.85), (0.85, 0.9),
    // (0.9, 0.85), (0.9, 0.9) is drawn as 3, 1, 2, 0.
    EXPECT_EQ(far->viewSector, 6);
    MeshIndexList indices;
    mesh->GetIndices(indices, 0);
    // Only the triangles are sorted; the vertices stay in list order, so quad k still starts at
    // 4k. The drawing order 3, 1, 2, 0 therefore begins with the indices 12, 4, 8 and 0.
    const std::vector<uint32_t> order = {12, 13, 14, 14, 13, 15, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11, 0, 1, 2, 2, 1, 3};
    ASSERT_EQ(indices.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(uint32_t(indices[i]), order[i]) << i;

    // Drawn again: the same mesh.
    Look(renderer, Vector3f(10, 30, 12));
    ASSERT_EQ(renderer.GetBillboardBatches().size(), 1u);
    // The pointers are compared, not the contents: the camera moved, but the view sector is the
    // same, and the leaf must not be given a new mesh.
    EXPECT_EQ(renderer.GetBillboardBatches()[0]->billboardMesh, mesh);
    // From the far corner the other leaf is far: the first loses its mesh.
    Look(renderer, Vector3f(90, 30, 90));
    ASSERT_EQ(renderer.GetBillboardBatches().size(), 1u);
    EXPECT_NE(renderer.GetBillboardBatches()[0], far);
    // A leaf that is not drawn as billboards in a frame gives up its mesh in that frame. The
    // pointer saved in mesh is not used after this point.
    EXPECT_EQ(far->billboardMesh, nullptr);
    EXPECT_EQ(far->meshState, 0);
}

TEST_F(TreeBillboardDrawTest, WithoutTheImposterViewNoBillboardMeshIsMade)
{
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    renderer.ReloadTrees(4);
    Look(renderer, Vector3f(10, 30, 10));
    // Sorting trees into the billboard range does not depend on the imposter view; only the making
    // of meshes does.
    EXPECT_EQ(renderer.GetBillboardTrees().size(), 4u) << "the far leaf's trees are in the billboard range";
    EXPECT_TRUE(renderer.GetBillboardBatches().empty());
}

// Covers a leaf that straddles the billboard distance. Its trees are decided one by one, and the
// far ones are gathered in one shared mesh, sorted back to front and queued with the billboard
// material and property block.
TEST_F(TreeBillboardDrawTest, FarTreesOfANearLeafAreQueuedFarthestFirstWithTheBillboardValues)
{
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    renderer.SetImposterView(Matrix4x4f::identity, 0.0f, 1.0f, {Rectf(0.0f, 0.0f, 1.0f, 1.0f)});
    std::string error;
    Vezod::GameObject& eye = MakeGameObject("Eye");
    Camera* camera = static_cast<Camera*>(AddComponent(eye, kCameraClassID, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error;
    // The height of 300 m is more than the tree distance of 200 m, yet the trees must be drawn,
    // because only x and z count. The view straight down with a 60 degree field covers about 173 m
    // to either side vertically, enough for both corners.
    QueryTransform(eye)->SetPosition(Vector3f(20, 300, 20));
    QueryTransform(eye)->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), float(M_PI / 2)));
    camera->SetFov(60.0f);
    camera->SetFar(1000.0f);
    // The scene's queue is global. It is emptied first so that the count of 1 below refers to this
    // draw alone.
    Vezod::GetRendererScene().ClearIntermediateRenderers();
    dynamic_array<Light*> none(kMemTempAlloc);
    renderer.Render(*camera, none, 200.0f, 30.0f, 0.0f, 50, 0);
    // One leaf of all eight: the near corner's are meshes, the far corner's
    // billboards, the farthest (90, 90) first, the two at equal distance in
    // list order.
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetVisibleMeshTrees().begin(), renderer.GetVisibleMeshTrees().end()), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The squared distances in x and z from (20, 20) are 9,800 for tree 7, 9,125 for trees 5 and 6
    // and 8,450 for tree 4. All are above 30 x 30 = 900, while the near corner's largest is 200.
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetIndividualBillboards().begin(), renderer.GetIndividualBillboards().end()),
              (std::vector<uint32_t>{7, 5, 6, 4}));
    Mesh* mesh = renderer.GetIndividualBillboardMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 16u);
    std::vector<Vector3f> positions(16);
    mesh->ExtractVertexArray(positions.data());
    // Here the vertices themselves are in drawing order, unlike a leaf's mesh, where only the
    // indices are sorted. Tree 7 therefore fills the first quad and tree 4 the last.
    EXPECT_EQ(positions[0], Vector3f(90, 0, 90));
    EXPECT_EQ(positions[15], Vector3f(85, 0, 85));
    // The queued renderer may be in the camera's own list or in the scene's; the test accepts
    // either and reads the one that was filled.
    IntermediateRenderers& list = camera->GetIntermediateRenderers().GetCount() > 0 ? camera->GetIntermediateRenderers()
                                                                                     : Vezod::GetRendererScene().GetIntermediateRenderers();
    ASSERT_EQ(list.GetCount(), 1);
    IntermediateRenderer* queued = static_cast<IntermediateRenderer*>(list.GetSceneNodes()[0].renderer);
    EXPECT_EQ(queued->GetMaterial(0).GetInstanceID(), renderer.GetBillboardMaterial()->GetInstanceID());
    ASSERT_NE(queued->GetCustomProperties(), nullptr);
    const float* distances = queued->GetCustomProperties()->FindVector(TerrainPropertyName("_TreeBillboardDistances"));
    ASSERT_NE(distances, nullptr);
    // The tree distance is published squared, 200 x 200.
    EXPECT_FLOAT_EQ(distances[0], 40000.0f);
    const float* position = queued->GetCustomProperties()->FindVector(TerrainPropertyName("_TreeBillboardCameraPos"));
    ASSERT_NE(position, nullptr);
    EXPECT_NEAR(position[1], 300.0f, 1e-3f);
    // The queue outlives the test, while the mesh and the material of the queued renderer do not,
    // so it is emptied again.
    Vezod::GetRendererScene().ClearIntermediateRenderers();
}

namespace
{
// LOD-group trees: one renderer per distinct mesh renderer of the group.
class LODTreeTest : public TreeBillboardMaterialTest
{
protected:
    // Makes one mesh object at the given place and returns its renderer, the form in which an LOD
    // group refers to its parts.
    Renderer& Part(const char* name, const Vector3f& place)
    {
        Shader& bark = MakeShader(TestShaderText("Test/Bark"));
        Vezod::GameObject& object = MakeMeshObject(name, &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), {&MakeMaterial(&bark)});
        QueryTransform(object)->SetLocalPosition(place);
        return *static_cast<Renderer*>(object.QueryComponentImplementation(kRendererClassID));
    }
    // Level 0: trunk and crown; level 1: the crown again and a low trunk.
    Vezod::GameObject& Pine(Renderer*& trunk, Renderer*& crown, Renderer*& low)
    {
        // The crown stands 4 m up, so a lost prefab offset would show in its world matrix.
        trunk = &Part("Trunk", Vector3f(0, 0, 0));
        crown = &Part("Crown", Vector3f(0, 4, 0));
        low = &Part("Low", Vector3f(0, 0, 0));
        Vezod::GameObject& root = MakeGameObject("Pine");
        std::string error;
        LODGroup* group = static_cast<LODGroup*>(AddComponent(root, "LODGroup", &error));
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns a reference.
        EXPECT_NE(group, nullptr) << error;
        LODGroup::LODArray array;
        array.resize_initialized(2);
        // The screen heights fall from level to level: level 0 applies to the largest trees on
        // screen.
        array[0].screenRelativeHeight = 0.5f;
        array[1].screenRelativeHeight = 0.1f;
        for (Renderer* r : {trunk, crown})
            array[0].renderers.push_back(LODGroup::LODRenderer{r});
        for (Renderer* r : {crown, low})
            array[1].renderers.push_back(LODGroup::LODRenderer{r});
        group->SetLODArray(array);
        return root;
    }
};
}  // namespace

TEST_F(LODTreeTest, EachDistinctMeshRendererOfTheGroupIsASceneNodeWithItsLevels)
{
    Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
    Vezod::GameObject& pine = Pine(trunk, crown, low);
    TreePrototype prototype;
    prototype.prefab = &pine;
    Data().GetTreeDatabase().SetTreePrototypes({prototype});
    // The prototype's type follows from the LODGroup on the prefab's root; nothing in the
    // prototype itself asks for it.
    ASSERT_EQ(Data().GetTreeDatabase().GetPrototypes().at(0).type, TreeDatabase::Prototype::kLODGroup);
    // The second tree has width scale 0 to show that such a tree still gets its nodes, only
    // disabled, so the nodes stay in step at three a tree.
    TreeInstance a = Tree(0.5f, 0.5f, 2.0f, 1.0f, 0), b = Tree(0.25f, 0.75f, 0.0f, 1.0f, 0);
    a.rotation = float(M_PI / 2);
    Data().GetTreeDatabase().GetInstances() = {a, b};
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetCullingTree(), nullptr) << "LOD-group trees are not in the culling tree";

    // Three distinct renderers a tree: trunk (level 0), crown (both), low (level 1).
    const dynamic_array<SceneNode>& nodes = renderer.GetLODNodes();
    ASSERT_EQ(nodes.size(), 6u);
    // Bit n of a mask stands for level n: the trunk has 1, the low trunk 2, and the crown, listed
    // in both levels, 1 + 2 = 3 on a single node.
    const uint32_t masks[3] = {1u, 3u, 2u};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].lodMask, masks[i % 3]);
        // i - i % 3 is the first node of the same tree: for i = 5 it is 3.
        EXPECT_EQ(nodes[i].lodGroupIndex, nodes[i - i % 3].lodGroupIndex) << "a tree's nodes share its group";
        EXPECT_EQ(int(nodes[i].lodDataIndex), renderer.GetLODGroupManager().GetManagerIndex());
        EXPECT_EQ(nodes[i].disabled, i >= 3) << "the second tree has no width";
        EXPECT_EQ(static_cast<TreeIntermediateRenderer*>(nodes[i].renderer)->GetKind(), TreeIntermediateRenderer::kLODTree);
    }
    EXPECT_NE(nodes[0].lodGroupIndex, nodes[3].lodGroupIndex);
    // The crown of the first tree: turned a quarter about y and scaled (2, 1, 2)
    // at (50, 0, 50); its place in the prefab (0, 4, 0) stays above the root.
    const LODTreeInstanceRenderer& crownOfA = *static_cast<LODTreeInstanceRenderer*>(nodes[1].renderer);
    const Matrix4x4f& m = crownOfA.GetCachedTransformInfo().worldMatrix;
    // The point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (50, 4, 50),
    // which gives (50, 4, 48). Turning before scaling, or a turn the other way, would not go
    // unnoticed in z.
    const Vector3f top = m.MultiplyPoint3(Vector3f(1, 0, 0));
    EXPECT_NEAR(top.x, 50.0f, 1e-4f);
    EXPECT_NEAR(top.y, 4.0f, 1e-4f);
    EXPECT_NEAR(top.z, 48.0f, 1e-4f);
    EXPECT_EQ(crownOfA.GetMaterialCount(), 1);
    EXPECT_EQ(crownOfA.GetMaterial(0).GetInstanceID(), crown->GetMaterial(0).GetInstanceID());
    EXPECT_TRUE(crownOfA.IsWindDisabled()) << "its material has no wind quality";
    EXPECT_TRUE(crownOfA.AllowsBatching());

    // Every LOD node reaches the camera's culling, whatever the distances.
    renderer.RenderFrom(Vector3f(0, 10, 0), Vector3f(0, 0, 1), Matrix4x4f::identity, 10.0f, 5.0f, 0.0f, 4);
    dynamic_array<SceneNode> collected(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(collected, bounds);
    ASSERT_EQ(collected.size(), 6u);
    // The bounds run parallel to the nodes, one box for each.
    EXPECT_EQ(bounds.size(), 6u);
    EXPECT_EQ(collected[0].layer, 4u) << "the terrain's layer";

    // A moved tree's renderers follow it.
    Data().GetTreeDatabase().GetInstances()[0].position = Vector3f(0.1f, 0.0f, 0.1f);
    // The renderers keep cached matrices, so writing to the instance changes nothing until
    // TreeUpdated is called with its index. The update happens in place, which keeps the reference
    // crownOfA valid.
    renderer.TreeUpdated(0);
    EXPECT_NEAR(crownOfA.GetCachedTransformInfo().worldMatrix.MultiplyPoint3(Vector3f(0, 0, 0)).x, 10.0f, 1e-4f);
    // The tolerance is wide, but the old centre near x = 50 is still far outside it.
    EXPECT_NEAR(renderer.GetLODBounds()[1].GetCenter().x, 10.0f, 2.1f);
}
