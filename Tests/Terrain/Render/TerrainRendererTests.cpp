// The quadtree renderer on the recording device: the level of detail held
// against the screen-space rule written out here as a plain recursion, the
// transitions held against a map of which level covers every finest patch
// (one level of difference at most, across neighbouring terrains too), the
// edge masks against that map, the patches' buffers (kept while drawn, pooled
// first in first out, recreated after a device unload) and the patch meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// Has no properties at all: the materials made from it are told apart by instance ID alone.
const char* const kPlainShader =
    R"(Shader "Test/Patch" { SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })";

// Counts the logged errors that contain the text; an error that holds it twice still counts once.
int CountErrors(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& error : log.Errors())
        count += error.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Flat but for bumps in x 40..64, z 8..40 (zero at the box's edges): the
// flat patches have no error at any level, so a patch beside the bumps can
// stay two levels coarser than the bumps' own.
double Bumps(double x, double z)
{
    // Both sines are zero on the box's edges, so the height meets the flat 4.0 without a step.
    // Each runs through three half waves: along x the zeros lie at 40, 48, 56 and 64, and at x =
    // 44 the factor is sin(pi / 2) = 1.
    if (x < 40 || x > 64 || z < 8 || z > 40)
        return 4.0;
    const double pi = 3.14159265358979;
    return 4.0 + 2.0 * std::sin(pi * (x - 40) / 24 * 3) * std::sin(pi * (z - 8) / 32 * 3);
}

// Stays between 0.2 and 7.8 (4 plus or minus 3.8), inside the height of 12 that the fixture gives
// its terrain, so no sample is cut off there.
double Hills(double x, double z)
{
    return 4.0 + 3.0 * std::sin(0.21 * x) * std::cos(0.17 * z) + 0.8 * std::sin(0.9 * x + 0.4 * z);
}

// Which level draws each finest patch of one or more renderers laid side by
// side along x (renderer r's patches from column r * n); -1 where none does,
// -2 where two do.
struct LevelMap
{
    // Cells are stored row by row, in units of finest patches: x runs along the terrains' shared
    // row, y along z.
    int width = 0, height = 0;
    std::vector<int> level;

    int At(int x, int y) const { return level[size_t(y) * size_t(width) + size_t(x)]; }
};

// Needs at least one renderer, and the same square patch count in each, because the size of the
// first one sets the column offset of them all.
LevelMap MapLevels(const std::vector<TerrainRenderer*>& row)
{
    LevelMap map;
    const int n = row[0]->GetPatchCountX(0);
    map.width = n * int(row.size());
    map.height = n;
    map.level.assign(size_t(map.width) * size_t(map.height), -1);
    for (size_t r = 0; r < row.size(); ++r)
    {
        for (const QuadTreeNode& node : row[r]->GetNodes())
        {
            if (node.state != QuadTreeNode::kNodeDrawn)
                continue;
            // A node covers span x span finest patches. Node (1, 0) of level 2 has span 4 and
            // fills columns 4 to 7 of rows 0 to 3.
            const int span = 1 << node.level;
            for (int y = node.y * span; y < (node.y + 1) * span; ++y)
                for (int x = node.x * span; x < (node.x + 1) * span; ++x)
                {
                    int& cell = map.level[size_t(y) * size_t(map.width) + size_t(int(r) * n + x)];
                    // Only an untouched cell takes the level. A second node turns it into -2, and
                    // further ones leave it there, so overlaps cannot pass for a valid level.
                    cell = cell == -1 ? node.level : -2;
                }
        }
    }
    return map;
}

// Every finest patch drawn once, and neighbours at most one level apart.
void ExpectCoveredAndStitchable(const LevelMap& map)
{
    // Looks only at the next cell along x and along y, which visits each neighbouring pair once.
    // The ASSERT ends this helper but not the calling test. It must stay beside the difference
    // checks: an undrawn cell (-1) next to level 0 differs by just 1 and would pass those.
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
        {
            ASSERT_GE(map.At(x, y), 0) << "patch " << x << "," << y << (map.At(x, y) == -2 ? " drawn twice" : " not drawn");
            if (x + 1 < map.width)
            {
                EXPECT_LE(std::abs(map.At(x, y) - map.At(x + 1, y)), 1) << "between " << x << "," << y << " and the next along x";
            }
            if (y + 1 < map.height)
            {
                EXPECT_LE(std::abs(map.At(x, y) - map.At(x, y + 1)), 1) << "between " << x << "," << y << " and the next along z";
            }
        }
}

// The level-of-detail rule as a plain recursion over the heightmap's own
// errors and bounds: a patch is drawn when its squared distance exceeds
// (scale * error)^2 or at the finest level allowed, else its children are.
void ReferenceLod(const Heightmap& heightmap, const Vector3f& position, const Vector3f& camera, float scale, int finest, int x, int y, int level,
                  std::map<std::tuple<int, int, int>, bool>& drawn)
{
    // The heightmap's bounds are local to the terrain, so the position is added before measuring
    // from the camera.
    const HeightmapBounds b = heightmap.GetBounds(x, y, level);
    const AABB world(b.center + position, b.extent);
    const double d2 = CalculateSqrDistance(camera, world);
    const double threshold = double(scale) * double(heightmap.GetMaximumHeightError(x, y, level));
    // The comparison is strict: a camera inside the bounds has distance 0 and splits the patch
    // even when its error is 0. The recursion must start at or above `finest`, since only meeting
    // that level exactly is sure to stop it.
    if (d2 > threshold * threshold || level == finest)
    {
        drawn[std::make_tuple(x, y, level)] = true;
        return;
    }
    // Bit 0 of the child number selects the x half and bit 1 the y half: child 3 of patch (1, 2)
    // is (3, 5) one level down.
    for (int child = 0; child < 4; ++child)
        ReferenceLod(heightmap, position, camera, scale, finest, 2 * x + (child & 1), 2 * y + (child >> 1), level - 1, drawn);
}

// Uses the same (x, y, level) keys as ReferenceLod. The values are all true, so comparing two such
// maps compares the sets of drawn patches.
std::map<std::tuple<int, int, int>, bool> DrawnNodes(const TerrainRenderer& renderer)
{
    std::map<std::tuple<int, int, int>, bool> drawn;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
            drawn[std::make_tuple(node.x, node.y, node.level)] = true;
    return drawn;
}

// Fixture with one hilly terrain, two splat materials and a base material. Tests run the
// renderer's steps in order: CalculateLod picks the levels, RenderStep2 evens out the transitions,
// and DrawFrame queues and draws the patches. The queue belongs to the renderer scene and not to
// the fixture, so it outlives a test unless it is cleared.
class TerrainRendererTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        // 129 samples: three levels below the root, 8 x 8 finest patches.
        SetHeights(129, Vector3f(128, 12, 128), &Hills);
        Shader& shader = MakeShader(kPlainShader);
        m_Splat[0] = &MakeMaterial(&shader);
        m_Splat[1] = &MakeMaterial(&shader);
        m_Base = &MakeMaterial(&shader);
    }
    void TearDown() override
    {
        // By now the test's own TerrainRenderer, a local of the test body, is already destroyed.
        // The queued patches still refer to the materials, so they go before the base fixture
        // cleans up.
        ClearQueued();
        TerrainDataTest::TearDown();
    }

    TerrainData& MakeHillData(const Vector3f& size, double offsetX)
    {
        TerrainData& data = MakeData();
        // The offset shifts the formula, not the terrain. With -128, local x = 128 gives Hills(0,
        // z), the same height as x = 0 of the fixture's terrain, so the two join when this one is
        // placed at x = -128.
        TerrainBuild::SetFormulaHeights(data, 129, size, [offsetX](double x, double z) { return Hills(x + offsetX, z); });
        return data;
    }

    // The one-frame patch renderers queued without a camera go to the
    // renderer scene's list.
    IntermediateRenderers& Queued() { return Vezod::GetRendererScene().GetIntermediateRenderers(); }
    void ClearQueued()
    {
        // Asks for the pointer, not the reference, so that clearing does nothing when there is no
        // renderer scene.
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
    }
    // Step 3, and every queued patch drawn as the render loop would.
    void DrawFrame(TerrainRenderer& renderer)
    {
        // Drops the previous frame's patches, so that Queued().GetCount() afterwards is the number
        // of renderers of this frame alone.
        ClearQueued();
        dynamic_array<Vezod::Material*> splats(kMemTempAlloc);
        splats.push_back(m_Splat[0]);
        splats.push_back(m_Splat[1]);
        // The null camera sends the patches to the scene's list that Queued() reads. The layer 3
        // and the shadow flag given here are what the patches are later checked for.
        renderer.RenderStep3(nullptr, 3, true, 1, nullptr, splats, m_Base);
        ChannelAssigns channels;
        // The static_cast relies on the list having been emptied above: everything in it now was
        // queued by RenderStep3.
        for (int i = 0; i < Queued().GetCount(); ++i)
            static_cast<QuadTreeNodeRenderer*>(Queued().GetSceneNodes()[i].renderer)->Render(0, channels);
    }

    Vezod::Material* m_Splat[2] = {};
    Vezod::Material* m_Base = nullptr;
};
}  // namespace

// 129 samples make 128 steps, and at 16 steps to a finest patch that is 8 x 8 patches, then 4 x 4,
// 2 x 2 and the root: 85 nodes.
TEST_F(TerrainRendererTest, TheNodesMirrorTheHeightmapsPatches)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(10, 2, -5));
    const Heightmap& heightmap = Data().GetHeightmap();
    ASSERT_EQ(renderer.GetLevels(), 3);
    ASSERT_EQ(renderer.GetNodes().size(), size_t(64 + 16 + 4 + 1));
    for (int level = 0; level <= 3; ++level)
        for (int y = 0; y < renderer.GetPatchCountY(level); ++y)
            for (int x = 0; x < renderer.GetPatchCountX(level); ++x)
            {
                const QuadTreeNode* node = renderer.GetNode(x, y, level);
                ASSERT_NE(node, nullptr);
                // The distance from the start of the node array is the node's index, which has to
                // equal the heightmap's patch index, as the two share one numbering.
                EXPECT_EQ(node - renderer.GetNodes().data(), heightmap.GetPatchIndex(x, y, level));
                EXPECT_EQ(node->maxHeightError, heightmap.GetMaximumHeightError(x, y, level));
                EXPECT_EQ(node->worldBounds.GetCenter(), heightmap.GetBounds(x, y, level).center + Vector3f(10, 2, -5));
                EXPECT_EQ(node->edgeMask, -1);
            }
    // Out of range without neighbours, and levels outside the tree.
    EXPECT_EQ(renderer.GetNode(-1, 0, 0), nullptr);
    // Valid columns of level 0 are 0 to 7, so 8 is the first one past the border.
    EXPECT_EQ(renderer.GetNode(8, 0, 0), nullptr);
    EXPECT_EQ(renderer.GetNode(0, 0, 4), nullptr);
    EXPECT_EQ(renderer.GetNode(0, 0, -1), nullptr);
    const QuadTreeNode& node = *renderer.GetNode(3, 5, 0);
    // Halving finds the parent: (3, 5) gives (1, 2). Going back, child 3 takes the odd half of
    // both axes, (2 * 1 + 1, 2 * 2 + 1) = (3, 5).
    EXPECT_EQ(renderer.FindParent(node), renderer.GetNode(1, 2, 1));
    EXPECT_EQ(renderer.FindChild(*renderer.GetNode(1, 2, 1), 3), renderer.GetNode(3, 5, 0));
}

TEST_F(TerrainRendererTest, LevelsOfDetailFollowTheScreenSpaceRule)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    // 1080 pixels high, 60 degrees, one pixel of error.
    renderer.CalculateLod(Vector3f(0, 50, 0), 60.0f, 0.3f, 1080.0f, 0, 1.0f, 1000.0f);
    // Half the screen height over the tangent of half the angle: 540 / tan(30 degrees) = 540 /
    // 0.57735 = 935.3.
    EXPECT_NEAR(renderer.GetLodScale(), 935.3f, 0.05f);
    struct Case
    {
        Vector3f camera;
        float pixelError;
        int maximumLOD;
    };
    // The cameras stand above, beside and low over the terrain. Cases with a maximumLOD of 1 or 2
    // check that splitting stops there even where the error asks for finer patches.
    const Case cases[] = {{Vector3f(64, 20, 64), 5.0f, 0},  {Vector3f(-30, 8, 10), 2.0f, 0},    {Vector3f(200, 60, 130), 0.5f, 0},
                          {Vector3f(5, 5, 120), 8.0f, 1},   {Vector3f(64, 20, 64), 0.2f, 2},    {Vector3f(30, 4, 90), 1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("camera " + std::to_string(c.camera.x) + "," + std::to_string(c.camera.z) + " error " + std::to_string(c.pixelError));
        renderer.CalculateLod(c.camera, 60.0f, 0.3f, 240.0f, c.maximumLOD, c.pixelError, 1000.0f);
        std::map<std::tuple<int, int, int>, bool> expected;
        // The reference takes the renderer's own scale, so this loop checks only which patches
        // split; the value of the scale is held by the check above. It starts at (0, 0, 3), the
        // root.
        ReferenceLod(Data().GetHeightmap(), Vector3f(0, 0, 0), c.camera, renderer.GetLodScale(), c.maximumLOD, 0, 0, 3, expected);
        EXPECT_EQ(DrawnNodes(renderer), expected);
    }
}

TEST_F(TerrainRendererTest, FarCamerasBadErrorsAndBadPlanesDrawTheRootOnly)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    // Captures the renderer by reference, so each call looks at the states left by the latest
    // CalculateLod. The count matters as well as the key: the root must be drawn and nothing else
    // with it.
    const auto onlyRoot = [&]() {
        const std::map<std::tuple<int, int, int>, bool> drawn = DrawnNodes(renderer);
        return drawn.size() == 1 && drawn.count(std::make_tuple(0, 0, 3)) == 1;
    };
    renderer.CalculateLod(Vector3f(64, 20, 1e6f), 60.0f, 0.3f, 240.0f, 0, 5.0f, 1000.0f);
    EXPECT_TRUE(onlyRoot()) << "far away";
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.level < 3)
        {
            // Patches beneath a drawn one are marked as covered, not left with a state from an
            // earlier view.
            EXPECT_EQ(node.state, QuadTreeNode::kNodeCovered);
        }
    // A near plane of 0 (0 / 0 in the scale) or below, and NaN.
    for (float nearPlane : {0.0f, -1.0f, NAN})
    {
        // The camera is low over the middle of the terrain, where a valid near plane would split
        // the root, so drawing only the root shows that the bad plane was caught.
        renderer.CalculateLod(Vector3f(64, 5, 64), 60.0f, nearPlane, 240.0f, 0, 5.0f, 1000.0f);
        EXPECT_TRUE(onlyRoot()) << "near " << nearPlane;
    }
    // A maximum level above the tree is clamped: the root is never split.
    renderer.CalculateLod(Vector3f(64, 5, 64), 60.0f, 0.3f, 240.0f, 99, 0.01f, 1000.0f);
    EXPECT_TRUE(onlyRoot()) << "maximum LOD 99";
    EXPECT_EQ(renderer.GetMaximumLodLevel(), 3);
    // A negative maximum is 0: the finest patches may draw.
    renderer.CalculateLod(Vector3f(64, 5, 64), 60.0f, 0.3f, 240.0f, -1, 0.01f, 1000.0f);
    EXPECT_EQ(renderer.GetMaximumLodLevel(), 0);
    // An error of 0.01 pixels asks for splits nearly everywhere, which leaves all 8 x 8 = 64
    // patches of level 0 drawn.
    EXPECT_EQ(DrawnNodes(renderer).size(), 64u) << "every finest patch";
}

TEST_F(TerrainRendererTest, PixelErrorsOfZeroOrNaNCountAsTheSmallestError)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    renderer.CalculateLod(Vector3f(300, 40, 300), 60.0f, 0.3f, 240.0f, 0, TerrainRenderer::kMinimumPixelError, 1000.0f);
    const float smallest = renderer.GetLodScale();
    const std::map<std::tuple<int, int, int>, bool> expected = DrawnNodes(renderer);
    // Without this, an infinite scale would equal itself in the loop below and the comparisons
    // would prove nothing.
    ASSERT_TRUE(std::isfinite(smallest));
    // NaN compares false with everything, so a clamp that only replaces values less than the
    // minimum would let it through. The scales are compared exactly because each of these inputs
    // must end up as the same minimum.
    for (float pixelError : {0.0f, -3.0f, NAN, 1e-9f})
    {
        renderer.CalculateLod(Vector3f(300, 40, 300), 60.0f, 0.3f, 240.0f, 0, pixelError, 1000.0f);
        EXPECT_EQ(renderer.GetLodScale(), smallest) << pixelError;
        EXPECT_EQ(DrawnNodes(renderer), expected) << pixelError;
    }
}

TEST_F(TerrainRendererTest, TransitionsLeaveAtMostOneLevelBetweenNeighboursWithinAndAcrossTerrains)
{
    // Two terrains side by side along x: bumps near the first one's right
    // border, the second one flat.
    TerrainData& bumpy = MakeData();
    TerrainBuild::SetFormulaHeights(bumpy, 129, Vector3f(128, 12, 128), &Bumps);
    TerrainData& flat = MakeData();
    TerrainBuild::SetFormulaHeights(flat, 129, Vector3f(128, 12, 128), [](double, double) { return 4.0; });
    TerrainRenderer a(1, PPtr<TerrainData>(&bumpy), Vector3f(0, 0, 0));
    TerrainRenderer b(2, PPtr<TerrainData>(&flat), Vector3f(128, 0, 0));
    // The first argument is the neighbour towards lower x and the third the one towards higher x.
    // Each call links one side only, so both terrains are told.
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    const Vector3f cameras[] = {Vector3f(60, 4.5f, 24), Vector3f(44, 4, 12), Vector3f(63, 4, 38), Vector3f(120, 5, 64), Vector3f(250, 6, 64)};
    // Counts the views that show a jump of two or more levels along x before step 2. Jumps along z
    // are not looked for, so there may be more.
    int gaps = 0;
    for (const Vector3f& camera : cameras)
    {
        SCOPED_TRACE("camera " + std::to_string(camera.x) + "," + std::to_string(camera.z));
        a.CalculateLod(camera, 60.0f, 0.3f, 480.0f, 0, 1.0f, 1000.0f);
        // Both terrains choose their levels before either runs step 2, since the transitions have
        // to hold across the shared border too.
        b.CalculateLod(camera, 60.0f, 0.3f, 480.0f, 0, 1.0f, 1000.0f);
        const LevelMap before = MapLevels({&a, &b});
        int spread = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x + 1 < before.width; ++x)
                spread = std::max(spread, std::abs(before.At(x, y) - before.At(x + 1, y)));
        gaps += spread >= 2 ? 1 : 0;
        a.RenderStep2();
        b.RenderStep2();
        // Mapped only after both have run step 2; the border between the terrains is settled by
        // then.
        const LevelMap after = MapLevels({&a, &b});
        ExpectCoveredAndStitchable(after);
        // A drawn patch's mask clears exactly the sides beside a coarser patch.
        for (TerrainRenderer* renderer : {&a, &b})
        {
            // The second terrain's columns start at 8 in the map, after the first one's eight
            // finest patches.
            const int offset = renderer == &b ? 8 : 0;
            for (const QuadTreeNode& node : renderer->GetNodes())
            {
                if (node.state != QuadTreeNode::kNodeDrawn)
                    continue;
                // The nodes are const here; passing a copy means the renderer's own node cannot be
                // changed through the argument.
                QuadTreeNode copy = node;
                const int mask = renderer->CalculateEdgeMask(copy);
                const int span = 1 << node.level;
                const int x0 = offset + node.x * span, y0 = node.y * span;
                // One finest patch just beyond each side, in the order of the mask's bits: lower
                // x, higher x, higher y, lower y. A single probe per side is enough, because a
                // coarser patch lies along the whole side. Node (3, 1) of level 1 in the first
                // terrain has x0 = 6 and y0 = 2, so its second probe is (8, 2), in the second
                // terrain.
                const int probe[4][2] = {{x0 - 1, y0}, {x0 + span, y0}, {x0, y0 + span}, {x0, y0 - 1}};
                for (int d = 0; d < 4; ++d)
                {
                    const int px = probe[d][0], py = probe[d][1];
                    // Beyond the map there is no neighbour, which counts as not coarser: the bit
                    // must stay set.
                    const bool outside = px < 0 || px >= after.width || py < 0 || py >= after.height;
                    const bool coarser = !outside && after.At(px, py) > node.level;
                    EXPECT_EQ((mask & (1 << d)) == 0, coarser) << "node " << node.x << "," << node.y << " level " << node.level << " side " << d;
                }
            }
        }
    }
    EXPECT_GE(gaps, 2) << "the views must leave gaps of two levels for step 2 to close";
}

TEST_F(TerrainRendererTest, ATerrainThatIsItsOwnNeighbourStaysConsistent)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    renderer.SetNeighbors(&renderer, &renderer, &renderer, &renderer);
    renderer.CalculateLod(Vector3f(4, 3, 4), 60.0f, 0.3f, 480.0f, 0, 0.3f, 1000.0f);
    renderer.RenderStep2();
    EXPECT_EQ(renderer.GetNode(-1, -1, 0), renderer.GetNode(7, 7, 0)) << "two steps, both through itself";
    // Plain wrapping would give column 6 here; the lookup returns null instead.
    EXPECT_EQ(renderer.GetNode(-2, 0, 0), nullptr) << "never more than one step per direction";
    const LevelMap map = MapLevels({&renderer});
    ExpectCoveredAndStitchable(map);
    // Wrapped around: its opposite borders meet as well.
    for (int y = 0; y < map.height; ++y)
        EXPECT_LE(std::abs(map.At(0, y) - map.At(map.width - 1, y)), 1);
    DrawFrame(renderer);
    EXPECT_GT(Queued().GetCount(), 0);
}

TEST_F(TerrainRendererTest, TheBorderOfATerrainWithoutNeighboursIsDrawnAtFullResolution)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    renderer.CalculateLod(Vector3f(-200, 10, 64), 60.0f, 0.3f, 480.0f, 0, 1.0f, 1000.0f);
    renderer.RenderStep2();
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state != QuadTreeNode::kNodeDrawn)
            continue;
        QuadTreeNode copy = node;
        const int mask = renderer.CalculateEdgeMask(copy);
        // The terrain is square, so the count along x serves for y too.
        const int along = renderer.GetPatchCountX(node.level);
        if (node.x == 0)
        {
            // A set bit means full resolution on that side; bits 1, 2, 4 and 8 stand for lower x,
            // higher x, higher y and lower y. The conditions are separate ifs because a corner
            // patch lies on two borders, and the root, with along = 1, on all four.
            EXPECT_NE(mask & 1, 0);
        }
        if (node.x == along - 1)
        {
            EXPECT_NE(mask & 2, 0);
        }
        if (node.y == along - 1)
        {
            EXPECT_NE(mask & 4, 0);
        }
        if (node.y == 0)
        {
            EXPECT_NE(mask & 8, 0);
        }
    }
}

TEST_F(TerrainRendererTest, NearPatchesDrawOncePerSplatPassAndFarOnesWithTheBaseMap)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    // Set before the frame is drawn, as the values are read back from the queued patches below.
    renderer.SetLightmapIndex(3);
    renderer.SetLightmapIndexDynamic(0xFFFF);
    renderer.SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0));
    // The camera 10 units beyond the x = 0 border, inside the terrain's y and
    // z range: the patches on that border are exactly 10 away, which is not
    // nearer than a splat distance of 10 (the test is strict).
    renderer.CalculateLod(Vector3f(-10, 5, 64), 60.0f, 0.3f, 240.0f, 1, 1.0f, 10.0f);
    renderer.RenderStep2();
    DrawFrame(renderer);
    int drawn = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        drawn += node.state == QuadTreeNode::kNodeDrawn ? 1 : 0;
    // An ASSERT, because the loop below expects the base material on every queued renderer, which
    // holds only while no patch is near.
    ASSERT_EQ(Queued().GetCount(), drawn) << "every patch far: one renderer each";
    for (int i = 0; i < Queued().GetCount(); ++i)
    {
        const QuadTreeNodeRenderer& patch = *static_cast<QuadTreeNodeRenderer*>(Queued().GetSceneNodes()[i].renderer);
        EXPECT_EQ(patch.GetMaterial(0).GetInstanceID(), m_Base->GetInstanceID());
        EXPECT_EQ(patch.GetCastShadows(), 2) << "two-sided shadows";
        EXPECT_EQ(patch.GetLayer(), 3);
        EXPECT_EQ(patch.GetLightmapIndexRaw(kStaticLightmap), 3);
        EXPECT_EQ(patch.GetLightmapST(kStaticLightmap).x, 0.5f);
        EXPECT_EQ(patch.GetLightmapIndexRaw(kDynamicLightmap), 0xFFFF);
    }
    // Nearer than 10.5: the border patches take both splat passes.
    renderer.CalculateLod(Vector3f(-10, 5, 64), 60.0f, 0.3f, 240.0f, 1, 1.0f, 10.5f);
    renderer.RenderStep2();
    DrawFrame(renderer);
    int near = 0, far = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
            ((node.flags & QuadTreeNode::kNodeNear) != 0 ? near : far) += 1;
    EXPECT_GT(near, 0);
    // A near patch is queued once for each of the two splat materials, a far one once with the
    // base map: 4 near and 10 far patches would make 18.
    EXPECT_EQ(Queued().GetCount(), 2 * near + far);
}

TEST_F(TerrainRendererTest, PatchesKeepTheirBuffersWhileDrawnAndGetNewOnesAfterAnUnload)
{
    TerrainRenderer renderer(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    renderer.CalculateLod(Vector3f(64, 15, 64), 60.0f, 0.3f, 240.0f, 0, 2.0f, 1000.0f);
    renderer.RenderStep2();
    DrawFrame(renderer);
    const int created = Device().createdVertexBuffers;
    const size_t draws = Device().draws.size();
    ASSERT_GT(created, 0);
    std::vector<const VertexBuffer*> buffers;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
        {
            ASSERT_NE(renderer.GetNodeBuffers(node).vertexStream.buffer, nullptr);
            buffers.push_back(renderer.GetNodeBuffers(node).vertexStream.buffer);
        }
    // The device counts buffers from its start, so the equality relies on this being the test's
    // first drawing.
    EXPECT_EQ(size_t(created), buffers.size()) << "one vertex buffer per drawn patch";
    // The index list depends on the edge mask, and four sides give at most 2^4 = 16 masks.
    EXPECT_LE(renderer.GetCreatedIndexBufferCount(), 16);
    // Each draw reads 289 vertices of the patch's layout and its mask's list.
    const RecordedDraw& draw = Device().draws.back();
    // Position, normal and texture coordinate take 12 + 12 + 8 = 32 bytes, and a patch has 17 x 17
    // = 289 vertices.
    EXPECT_EQ(draw.streams[0].stride, 32u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 289u);
    EXPECT_TRUE(draw.ranges[0].indexCount == 1440 || draw.ranges[0].indexCount % 24 == 0);
    EXPECT_EQ(draw.outOfBoundsReads, 0);

    // The same view again: no new buffers, the same ones per patch.
    renderer.CalculateLod(Vector3f(64, 15, 64), 60.0f, 0.3f, 240.0f, 0, 2.0f, 1000.0f);
    renderer.RenderStep2();
    DrawFrame(renderer);
    EXPECT_EQ(Device().createdVertexBuffers, created);
    EXPECT_GT(Device().draws.size(), draws);
    size_t i = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
        {
            // The same view draws the same nodes in the same order, so a running index pairs each
            // with the buffer noted in the first frame.
            EXPECT_EQ(renderer.GetNodeBuffers(node).vertexStream.buffer, buffers[i++]);
        }

    // Far away the root alone draws: the others' buffers go back to the
    // pool, and the root takes one of them.
    renderer.CalculateLod(Vector3f(64, 15, 1e5f), 60.0f, 0.3f, 240.0f, 0, 2.0f, 1000.0f);
    renderer.RenderStep2();
    DrawFrame(renderer);
    EXPECT_EQ(Device().createdVertexBuffers, created);
    // Every buffer was returned and the root took one back, hence one less than were made.
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), buffers.size() - 1);
    // The root is the last node, as the list runs from the finest level up.
    EXPECT_NE(std::find(buffers.begin(), buffers.end(), renderer.GetNodeBuffers(renderer.GetNodes().back()).vertexStream.buffer), buffers.end());

    // After an unload every buffer is gone; drawing makes new ones.
    const int deletedBefore = int(Device().CallsStartingWith("DeleteVertexBuffer").size());
    renderer.UnloadFromGfxDevice();
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 0u);
    EXPECT_EQ(renderer.GetCreatedIndexBufferCount(), 0);
    // Pooled buffers and the one in use are all deleted, so the count is that of all buffers ever
    // made here.
    EXPECT_EQ(int(Device().CallsStartingWith("DeleteVertexBuffer").size()) - deletedBefore, int(buffers.size()));
    // Drawn without a new CalculateLod: the node states survive the unload, so still only the root
    // draws and exactly one buffer is made.
    DrawFrame(renderer);
    EXPECT_EQ(Device().createdVertexBuffers, created + 1);
    EXPECT_NE(renderer.GetNodeBuffers(renderer.GetNodes().back()).vertexStream.buffer, nullptr);
}

TEST_F(TerrainRendererTest, PatchVerticesAreTheHeightmapsSamplesWithNormalsAcrossTheSeam)
{
    TerrainData& left = MakeHillData(Vector3f(128, 12, 128), -128.0);
    TerrainRenderer self(1, PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    TerrainRenderer neighbor(2, PPtr<TerrainData>(&left), Vector3f(-128, 0, 0));
    const Heightmap& heightmap = Data().GetHeightmap();
    std::vector<Vector3f> positions(289), normals(289);
    std::vector<Vector2f> uvs(289);
    // Patch (0, 1) of level 1: every second sample is taken, starting at column 0 and row 32.
    heightmap.FillPatchVertices(positions.data(), sizeof(Vector3f), normals.data(), sizeof(Vector3f), uvs.data(), sizeof(Vector2f), 0, 1, 1, &self);
    for (int j = 0; j < 17; ++j)
        for (int k = 0; k < 17; ++k)
        {
            // The vertices run along y first, with x as the outer loop, so vertex j * 17 + k
            // belongs to column j. Index 5 is j = 0, k = 5: sample (0, (16 + 5) * 2) = (0, 42),
            // the border point used below.
            const int sx = j * 2, sy = (16 + k) * 2;
            const Vector3f& p = positions[size_t(j * 17 + k)];
            EXPECT_EQ(p.x, float(sx) * heightmap.GetScale().x);
            EXPECT_EQ(p.y, heightmap.GetHeight(sx, sy));
            EXPECT_EQ(p.z, float(sy) * heightmap.GetScale().z);
            EXPECT_EQ(uvs[size_t(j * 17 + k)].x, float(sx) / 128.0f);
        }
    // Without a neighbour the left border's normal repeats the border column;
    // with one it reads the neighbour's second-to-last column.
    const Vector3f alone = normals[5];
    EXPECT_EQ(alone, heightmap.CalculateNormalSobel(0, 42));
    self.SetNeighbors(&neighbor, nullptr, nullptr, nullptr);
    heightmap.FillPatchVertices(positions.data(), sizeof(Vector3f), normals.data(), sizeof(Vector3f), uvs.data(), sizeof(Vector2f), 0, 1, 1, &self);
    const Heightmap& other = left.GetHeightmap();
    // Column -1 maps to 129 - 1 - 1 = 127 of the neighbour. Its last column, 128, is the same line
    // as column 0 here and must be skipped, or the border would be read twice.
    const float h = [&](int x, int y) { return x < 0 ? other.GetHeight(other.GetWidth() - 1 + x, y) : heightmap.GetHeight(x, y); }(-1, 42);
    EXPECT_EQ(self.GetLeftNeighbor(), &neighbor);
    EXPECT_EQ(heightmap.GetHeightRespectingNeighbors(-1, 42, &self), other.GetHeight(127, 42));
    EXPECT_EQ(heightmap.GetHeightRespectingNeighbors(-1, 42, &self), h);
    EXPECT_NE(normals[5], alone);
    // The seam's normal is the same seen from either terrain.
    neighbor.SetNeighbors(nullptr, nullptr, &self, nullptr);
    const Vector3f fromRight = heightmap.CalculateNormalSobelRespectingNeighbors(0, 42, &self);
    // Column 128 of the left terrain is column 0 of the right one. Either side reads one column
    // from the other: 127 from the left, or 1 from the right.
    const Vector3f fromLeft = other.CalculateNormalSobelRespectingNeighbors(128, 42, &neighbor);
    EXPECT_NEAR(fromRight.x, fromLeft.x, 1e-4f);
    EXPECT_NEAR(fromRight.y, fromLeft.y, 1e-4f);
    EXPECT_NEAR(fromRight.z, fromLeft.z, 1e-4f);
}

TEST_F(TerrainRendererTest, PatchMeshesAreNamedRowByRowAndRefusedBeyondTheirLimit)
{
    TerrainData& small = MakeData();
    small.SetName("Small");
    TerrainBuild::SetFormulaHeights(small, 65, Vector3f(64, 5, 64), &Hills);
    TerrainRenderer renderer(1, PPtr<TerrainData>(&small), Vector3f(0, 0, 0));
    std::vector<Mesh*> meshes = renderer.GetMeshPatches();
    ASSERT_EQ(meshes.size(), 16u);
    // 65 samples make 4 x 4 patches, with x as the first index and running fastest, so the fifth
    // mesh starts the second row.
    const char* names[] = {"Small[0][0]", "Small[1][0]", "Small[2][0]", "Small[3][0]", "Small[0][1]"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(meshes[size_t(i)]->GetName(), names[i]);
    EXPECT_EQ(meshes[0]->GetVertexCount(), 289u);
    EXPECT_EQ(meshes[0]->GetHideFlags(), 61);
    EXPECT_EQ(meshes[0]->GetSubMesh(0).topology, kPrimitiveTriangleStrip);
    // 16 x 16 squares of two triangles each make 512.
    EXPECT_EQ(meshes[0]->CalculateTriangleCount(), 512u);
    // The meshes belong to the caller, who has to destroy them.
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);

    TerrainData& huge = MakeData();
    // 2048 / 16 = 128 patches a side, or 16384 in all. Setting the resolution is enough; no
    // heights are needed for the refusal.
    huge.GetHeightmap().SetResolution(2049);
    TerrainRenderer many(2, PPtr<TerrainData>(&huge), Vector3f(0, 0, 0));
    // Must exist before the call to catch its error. Exactly one is expected for the whole
    // request, not one per patch.
    LogCapture log;
    EXPECT_TRUE(many.GetMeshPatches().empty()) << "16384 meshes are refused";
    EXPECT_EQ(CountErrors(log, "meshes are made of at most 4096"), 1);
}

