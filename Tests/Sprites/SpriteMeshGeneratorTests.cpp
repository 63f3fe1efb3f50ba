// The tight-mesh generator and the outline assembly: the traced areas of
// small pixel fixtures, hole handling, decimation that never takes opaque
// pixels out of an outline, integer vertices, triangles that cover the paths
// exactly once (their areas add up to the paths'), the tessellation layer on
// a square with a hole, the pixel-bounds and argument rules of the outline
// entry point, the bounded run, and the 2D polygon seam.
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "External/Tess2/Tess2.h"
#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Sprites/SpriteOutline.h"
#include "Tests/Sprites/SpriteTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Checks sprite outlines from the bottom up: the generator that traces pixels into signed paths,
// the tessellation layer under it, then GenerateSpriteOutline and the sprites and polygons built
// on it. Pixel fixtures come from Pixels and a predicate, go through MakeShape, and the resulting
// paths are judged by signed area, point-in-polygon tests and triangle sums. MakeShape has to run
// before GetPaths, FindBounds or Decompose, which read its result. The outline tests need the
// SpriteTest fixture for textures and sprites, while the generator tests work on plain pixel
// arrays.
typedef SpriteMeshGenerator::vertex GenVertex;

// Builds a row-major image, with pixel (x, y) at y * w + x. Where the predicate holds the pixel is
// opaque white, elsewhere it has alpha 0, so a tolerance of 0 separates the two exactly.
template<class Inside>
std::vector<ColorRGBA32> Pixels(int w, int h, Inside inside)
{
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h), ColorRGBA32(0, 0, 0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y))
                pixels[size_t(y) * w + x] = ColorRGBA32(255, 255, 255, 255);
    return pixels;
}

// Shoelace sum, positive for counter-clockwise paths with y up and negative for clockwise ones.
// The square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1. The modulo closes the path, and
// an empty path returns 0 because the loop never runs.
double SignedArea(const std::vector<GenVertex>& v)
{
    double sum = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const GenVertex& a = v[i];
        const GenVertex& b = v[(i + 1) % v.size()];
        sum += double(a.x) * b.y - double(a.y) * b.x;
    }
    return sum * 0.5;
}

// Even-odd test: a ray towards +x flips the result at each edge it crosses. The first condition
// holds only when the edge's ends lie on different sides of y, so the division never meets a zero
// height. Callers pass pixel centres such as 3.5, which cannot share a y with a vertex on the
// integer grid.
bool InsidePolygon(const std::vector<GenVertex>& v, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (double(v[j].y) - v[i].y) + v[i].x)
            inside = !inside;
    return inside;
}

// The disc of radius r around (cx, cy).
auto Disc(double cx, double cy, double r)
{
    // The captures are by value because the lambda outlives the parameters. Adding 0.5 measures
    // from the pixel centre, so a disc around (20, 20) is symmetric over pixels 19 and 20.
    return [=](int x, int y) { return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r; };
}

TEST(SpriteMeshGenerator, TracedAreasOfSmallFixtures)
{
    struct Case
    {
        const char* name;
        std::vector<ColorRGBA32> pixels;
        unsigned extrude;
        size_t paths;
        float area;
    };
    // Each inner corner cut diagonally adds half a pixel to the area: the plus gives 5 + 4 * 0.5 =
    // 7 and the L gives 3 + 0.5 = 3.5. The L and the 2 x 2 block thus pin the size limit from both
    // sides: 3.5 goes, 4 stays.
    const Case cases[] = {
        // One pixel dilated by one: a plus of five pixels whose corner-grid
        // outline is an octagon of area 7.
        {"pixel, extrude 1", Pixels(9, 9, [](int x, int y) { return x == 4 && y == 4; }), 1, 1, 7.0f},
        // Without dilation its outline is the unit square: dropped.
        {"pixel, no extrude", Pixels(9, 9, [](int x, int y) { return x == 4 && y == 4; }), 0, 0, 0},
        {"2 x 2 block: area 4 survives", Pixels(9, 9, [](int x, int y) { return x >= 3 && x < 5 && y >= 3 && y < 5; }), 0, 1, 4.0f},
        // Three pixels in an L: the corner-grid outline cuts the inner corner
        // diagonally, area 3.5, dropped.
        {"L of three: 3.5 dropped", Pixels(9, 9, [](int x, int y) { return (x == 3 || x == 4) && (y == 3 || y == 4) && !(x == 4 && y == 4); }), 0, 0, 0},
        {"fully transparent", Pixels(9, 9, [](int, int) { return false; }), 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(c.pixels.data(), 9, 9, 0.0f, 0, true, c.extrude, 0.0f, 1);
        ASSERT_EQ(c.paths, generator.GetPaths().size()) << c.name;
        // An arbitrary rectangle that shows whether FindBounds wrote to it: with no paths it must
        // return false and leave these values alone.
        Rectf bounds(1, 2, 3, 4);
        EXPECT_EQ(c.paths != 0, generator.FindBounds(bounds)) << c.name;
        if (c.paths == 0)
        {
            EXPECT_EQ(Rectf(1, 2, 3, 4), bounds) << c.name;
            continue;
        }
        EXPECT_EQ('+', generator.GetPaths()[0].sign) << c.name;
        // Exact comparison is fine here, as these areas are multiples of a half and floats hold
        // them without rounding.
        EXPECT_EQ(c.area, generator.GetPaths()[0].area) << c.name;
    }
}

// A pixel counts as opaque only when its alpha is greater than the tolerance. The block has alpha
// 100, so tolerance 100 removes it and 99 keeps it. At 4 x 4 pixels it is too large to be dropped
// for its size.
TEST(SpriteMeshGenerator, AlphaEqualToTheToleranceIsTransparent)
{
    std::vector<ColorRGBA32> pixels = Pixels(8, 8, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; });
    for (ColorRGBA32& p : pixels)
        if (p.a != 0)
            p.a = 100;
    SpriteMeshGenerator atTolerance, belowIt;
    atTolerance.MakeShape(pixels.data(), 8, 8, 0.0f, 100, true, 0, 0.0f, 1);
    belowIt.MakeShape(pixels.data(), 8, 8, 0.0f, 99, true, 0, 0.0f, 1);
    EXPECT_TRUE(atTolerance.GetPaths().empty());
    EXPECT_EQ(1u, belowIt.GetPaths().size());
}

TEST(SpriteMeshGenerator, HolesFollowDetectionAndTheAutomaticDetailRule)
{
    // A 40 x 40 block with a ring: 30 x 30 square with a 10 x 10 hole, far
    // below a quarter of the block.
    const std::vector<ColorRGBA32> ring =
        Pixels(40, 40, [](int x, int y) { return x >= 5 && x < 35 && y >= 5 && y < 35 && !(x >= 15 && x < 25 && y >= 15 && y < 25); });
    struct Case
    {
        bool holes;
        float detail;
        int holeCount;
    };
    // A hole needs both detection switched on and a detail that allows it. The first row turns
    // detection off, the second leaves the choice to the automatic detail (-1), which ignores a
    // hole of 100 pixels in a block of 1600, and the third sets the detail explicitly and keeps
    // the hole.
    const Case cases[] = {{false, 0.5f, 0}, {true, -1.0f, 0}, {true, 0.5f, 1}};
    for (const Case& c : cases)
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(ring.data(), 40, 40, c.detail, 0, c.holes, 1, 1.0f, 1);
        int holes = 0, outlines = 0;
        for (const SpriteMeshGenerator::path& p : generator.GetPaths())
        {
            holes += p.sign == '-';
            outlines += p.sign == '+';
            // Outlines run counter-clockwise, holes clockwise.
            EXPECT_EQ(p.sign == '+', SignedArea(p.vertices) > 0);
        }
        EXPECT_EQ(1, outlines) << c.holes << " " << c.detail;
        EXPECT_EQ(c.holeCount, holes) << c.holes << " " << c.detail;
    }
}

TEST(SpriteMeshGenerator, DecimationKeepsEveryOpaquePixelInsideAndSnapsToIntegers)
{
    const int w = 48, h = 40;
    // The disc centres are about 17.9 apart and the radii add up to 21, so the discs overlap and
    // must give a single outline. The notches where they meet are where a careless vertex removal
    // would cut into opaque pixels.
    const std::vector<ColorRGBA32> pixels = Pixels(w, h, [](int x, int y) { return Disc(20, 18, 14)(x, y) || Disc(36, 26, 7)(x, y); });
    // Covers the ends and the middle of the detail range, and -1 for the automatic detail.
    for (float detail : {0.0f, 0.5f, 1.0f, -1.0f})
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), w, h, detail, 0, true, 1, 1.0f, 1);
        ASSERT_EQ(1u, generator.GetPaths().size()) << detail;
        const SpriteMeshGenerator::path& p = generator.GetPaths()[0];
        for (const GenVertex& v : p.vertices)
        {
            // A value equal to its own floor is an integer.
            EXPECT_EQ(std::floor(v.x), v.x);
            EXPECT_EQ(std::floor(v.y), v.y);
            EXPECT_GE(v.x, 0);
            EXPECT_LE(v.x, w);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Only one direction is checked: an opaque pixel must be inside, but the outline
                // may also take in transparent ones, since decimation may only grow it.
                if (pixels[size_t(y) * w + x].a != 0)
                {
                    EXPECT_TRUE(InsidePolygon(p.vertices, x + 0.5, y + 0.5)) << "detail " << detail << " pixel " << x << "," << y;
                }
            }
        // With the least reduction the curved shape must still keep more than a dozen corners.
        if (detail == 0.0f)
        {
            EXPECT_GT(p.vertices.size(), 12u);
        }
    }
}

TEST(SpriteMeshGenerator, DetailSetsHowManyVerticesDecimationRemoves)
{
    const std::vector<ColorRGBA32> pixels = Pixels(40, 40, Disc(20, 20, 15));
    auto count = [&](float detail) {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), 40, 40, detail, 0, true, 1, 1.0f, 1);
        // EXPECT and not ASSERT, because a fatal assertion returns void and this lambda returns a
        // value. The empty check on the next line keeps a failure here from indexing an empty
        // list.
        EXPECT_EQ(1u, generator.GetPaths().size());
        return generator.GetPaths().empty() ? size_t(0) : generator.GetPaths()[0].vertices.size();
    };
    SpriteMeshGenerator smoothed;
    smoothed.MakeShape(pixels.data(), 40, 40, 0.0f, 0, true, 1, 1.0f, 1);
    // The size of the optimized list at detail 0 is the yardstick: the final vertices may number
    // at most three more than it.
    const size_t before = smoothed.GetPaths()[0].optimized.size();
    ASSERT_GT(before, 12u);
    // Detail 0: the target is the vertex count, and one removal is still made.
    EXPECT_LT(count(0.0f), before + 4);
    // Going from 0 to 0.5 must remove vertices, while 0.5 and 1 may end on the same count.
    EXPECT_LT(count(0.5f), count(0.0f));
    EXPECT_LE(count(1.0f), count(0.5f));
    EXPECT_LE(count(1.0f), 12u);
}

TEST(SpriteMeshGenerator, TrianglesCoverThePathsExactlyOnce)
{
    const int w = 64, h = 64;
    // A ring plus a rectangular block at its edge. Pixel (11, 50) of the block also lies in the
    // large disc (20.5² + 18.5² = 762.5, below 28² = 784), so the two join, and the least to
    // expect is one outline and one hole.
    const std::vector<ColorRGBA32> pixels = Pixels(w, h, [](int x, int y) {
        return (Disc(32, 32, 28)(x, y) && !Disc(32, 32, 12)(x, y)) || (x >= 2 && x < 12 && y >= 50 && y < 62);
    });
    for (float detail : {0.0f, 0.6f})
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), w, h, detail, 0, true, 1, 1.0f, 1);
        ASSERT_GE(generator.GetPaths().size(), 2u);
        double pathsArea = 0;
        for (const SpriteMeshGenerator::path& p : generator.GetPaths())
        {
            std::vector<GenVertex> copy = p.vertices;
            // The paths are const, so a copy goes through ProcessVertices before it is measured.
            // Holes run clockwise and have negative area, so the plain sum already subtracts them:
            // a 30 x 30 square with a 10 x 10 hole would give 900 - 100 = 800.
            SpriteMeshGenerator::ProcessVertices(copy);
            pathsArea += SignedArea(copy);
        }
        std::vector<Vector2f> points;
        std::vector<int> indices;
        ASSERT_TRUE(generator.Decompose(points, indices));
        ASSERT_FALSE(indices.empty());
        // The loop below takes three indices at a time and would read past the end if the count
        // were not a multiple of three.
        ASSERT_EQ(0u, indices.size() % 3);
        // Every triangle keeps one orientation, so areas cannot cancel: equal
        // sums mean the region is covered once, the hole not at all.
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const std::vector<int> one(indices.begin() + long(t), indices.begin() + long(t) + 3);
            // Zero is allowed, so a degenerate triangle does not fail the test; only a reversed
            // one does.
            EXPECT_GE(TriangleListArea(points, one), 0.0) << t;
        }
        // The factor 0.5 puts the triangle sum on the same scale as SignedArea, which has already
        // halved its own.
        EXPECT_NEAR(pathsArea, TriangleListArea(points, indices) * 0.5, 1e-6) << detail;
    }
}

TEST(SpriteMeshGenerator, ARunPastItsWorkBoundGivesNoPaths)
{
    // The fixed seed gives the same noise on every run, as the standard defines this engine's
    // sequence. The mask leaves about one pixel in four opaque, which makes a great many small,
    // ragged outlines.
    std::mt19937 random(7);
    const int w = 256, h = 256;
    std::vector<ColorRGBA32> noise(size_t(w) * h);
    for (ColorRGBA32& p : noise)
        p = ColorRGBA32(0, 0, 0, (random() & 3) == 0 ? 255 : 0);
    // The constructor argument is the work bound. The same noise goes through a generator with the
    // default bound below, so the abort comes from the bound and not from the input.
    SpriteMeshGenerator bounded(100000);
    bounded.MakeShape(noise.data(), w, h, -1.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(bounded.Aborted());
    EXPECT_TRUE(bounded.GetPaths().empty());
    SpriteMeshGenerator normal;
    normal.MakeShape(noise.data(), w, h, -1.0f, 0, true, 1, 1.0f, 1);
    EXPECT_FALSE(normal.Aborted());
    EXPECT_FALSE(normal.GetPaths().empty());
}

TEST(Tess2Layer, SquareWithAHoleGivesItsAreaInTriangles)
{
    const float outer[] = {0, 0, 10, 0, 10, 10, 0, 10};
    // The hole runs clockwise against the counter-clockwise outer square, so the winding inside it
    // is 1 - 1 = 0 and the nonzero rule leaves it out. Given in the other direction it would sum
    // to 2 and be filled.
    const float hole[] = {3, 3, 3, 7, 7, 7, 7, 3};
    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, outer, 2 * sizeof(float), 4);
    tessAddContour(tess, 2, hole, 2 * sizeof(float), 4);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    const int count = tessGetElementCount(tess);
    // Eight corners and one hole need 8 + 2 * 1 - 2 = 8 triangles.
    EXPECT_EQ(8, count);
    const TESSreal* v = tessGetVertices(tess);
    const TESSindex* e = tessGetElements(tess);
    double area = 0;
    for (int t = 0; t < count; ++t)
    {
        // Elements are vertex indices and each vertex has two coordinates, hence the factor 2.
        const TESSreal* a = v + e[t * 3] * 2;
        const TESSreal* b = v + e[t * 3 + 1] * 2;
        const TESSreal* c = v + e[t * 3 + 2] * 2;
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) * 0.5;
    }
    // The outer 10 x 10 less the 4 x 4 hole: 100 - 16 = 84.
    EXPECT_DOUBLE_EQ(84.0, area);
    // Crossing contours get new points at the crossings.
    const float bowtie[] = {0, 0, 4, 4, 4, 0, 0, 4};
    tessAddContour(tess, 2, bowtie, 2 * sizeof(float), 4);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    // Four corners plus the crossing at (2, 2). The count also shows that the contours of the
    // first run were used up, as the squares would add their own points.
    EXPECT_EQ(5, tessGetVertexCount(tess));
    // A non-finite point fails the tessellation (the system tessellator's
    // sweep cannot take one): no triangles.
    const float bad[] = {0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1, 1};
    tessAddContour(tess, 2, bad, 2 * sizeof(float), 3);
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    // Polygons of fewer than three corners are refused.
    tessAddContour(tess, 2, outer, 2 * sizeof(float), 4);
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 2, 2, nullptr));
    tessDeleteTess(tess);
}

// Adds nothing to SpriteTest; the separate type gives the outline tests a suite name of their own.
class SpriteOutlineTest : public SpriteTest
{
};

TEST_F(SpriteOutlineTest, PixelBoundsPivotAndUVTransform)
{
    Texture2D& texture = MakeTexture(64, 64, Pixels(64, 64, Disc(32, 32, 20)));
    Vector4f uv;
    Rectf trimmed;
    // (10.5, 0, 20, 20): x0 10, x1 31, a 21-pixel block; px = 10.5 + offset - 0.5.
    ASSERT_EQ(kSpriteOutlineDone,
              GenerateSpriteOutline(&texture, 50.0f, Rectf(10.5f, 0, 20, 20), Vector2f(2, 0), 0.5f, 0, true, 1, 1, nullptr, nullptr, nullptr, &trimmed, &uv));
    // The transform is pixels per unit and pivot position for x, then the same pair for y. In x
    // the pivot is half the 21-pixel block plus the fraction left after widening to whole pixels:
    // 10.5 + 10.5 + 2 - 0.5 = 22.5. In y it is half of 20.
    EXPECT_EQ(Vector4f(50.0f, 10.5f + 10.5f + 2.0f - 0.5f, 50.0f, 10.0f), uv);
    // Every output pointer may be null, and a null one is skipped: here only the transform is
    // asked for.
    ASSERT_EQ(kSpriteOutlineDone,
              GenerateSpriteOutline(&texture, 100.0f, Rectf(0, 0, 64, 64), Vector2f(0, 0), 0.5f, 0, true, 1, 1, nullptr, nullptr, nullptr, nullptr, &uv));
    EXPECT_EQ(Vector4f(100, 32, 100, 32), uv);
    // One pixel past the right edge is clamped; two produce nothing, silently.
    LogCapture log;
    // The rectangle ends at 40 + 25 = 65 on a texture 64 wide. It covers rows 0 to 9 while the
    // disc starts at row 12, so a result of Done does not promise that any outline was found.
    EXPECT_EQ(kSpriteOutlineDone,
              GenerateSpriteOutline(&texture, 100.0f, Rectf(40, 0, 25, 10), Vector2f(0, 0), 0.5f, 0, true, 1, 1, nullptr, nullptr, nullptr, nullptr, &uv));
    // Marker values: a refused rectangle must leave the caller's transform as it was.
    Vector4f untouched(9, 9, 9, 9);
    EXPECT_EQ(kSpriteOutlineNothing, GenerateSpriteOutline(&texture, 100.0f, Rectf(40, 0, 26, 10), Vector2f(0, 0), 0.5f, 0, true, 1, 1, nullptr, nullptr,
                                                           nullptr, nullptr, &untouched));
    EXPECT_EQ(Vector4f(9, 9, 9, 9), untouched);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(SpriteOutlineTest, ExtrudeIsClampedToOneToThirtyTwo)
{
    // One pixel in the middle leaves room on all sides: even an extrude of 40 would reach only
    // from 10 to 90. Equal results for 32 and 40 therefore come from the clamp and not from the
    // texture's border.
    Texture2D& texture = MakeTexture(100, 100, Pixels(100, 100, [](int x, int y) { return x == 50 && y == 50; }));
    auto trimmedFor = [&](unsigned extrude) {
        Rectf trimmed;
        GenerateSpriteOutline(&texture, 100.0f, Rectf(0, 0, 100, 100), Vector2f(0, 0), 1.0f, 0, true, extrude, 1, nullptr, nullptr, nullptr, &trimmed,
                              nullptr);
        return trimmed;
    };
    // Extrude 0 behaves as 1 here, although MakeShape itself accepts 0.
    EXPECT_EQ(trimmedFor(1), trimmedFor(0));
    EXPECT_EQ(trimmedFor(32), trimmedFor(40));
    // Rules out a lower cap: 32 must still differ from 31.
    EXPECT_NE(trimmedFor(31), trimmedFor(32));
    // The pixel grown by 32 on each side spans about 1 + 2 * 32 = 65.
    EXPECT_GT(trimmedFor(32).width, 64.0f);
}

TEST_F(SpriteOutlineTest, TheMeshIsTheReversedTessellationAroundThePivot)
{
    const std::vector<ColorRGBA32> pixels = Pixels(64, 64, [](int x, int y) { return Disc(32, 32, 24)(x, y) && !Disc(32, 32, 8)(x, y); });
    Texture2D& texture = MakeTexture(64, 64, pixels);
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_EQ(kSpriteOutlineDone, GenerateSpriteOutline(&texture, 32.0f, Rectf(0, 0, 64, 64), Vector2f(0, 0), -1.0f, 0, true, 1, 1, nullptr, &vertices,
                                                        &indices, nullptr, nullptr));
    SpriteMeshGenerator generator;
    // These settings have to match the call above, detail -1 included, or the two tessellations
    // could not be compared index by index.
    generator.MakeShape(pixels.data(), 64, 64, -1.0f, 0, true, 1, 1.0f, 1);
    std::vector<Vector2f> points;
    std::vector<int> triangles;
    ASSERT_TRUE(generator.Decompose(points, triangles));
    ASSERT_EQ(triangles.size(), indices.size());
    ASSERT_EQ(points.size(), vertices.size());
    // The whole index list is read backwards, so {a, b, c, d, e, f} becomes {f, e, d, c, b, a}.
    // This flips the winding of each triangle as well as their order, while the vertices keep
    // their places.
    for (size_t i = 0; i < triangles.size(); ++i)
        EXPECT_EQ(triangles[triangles.size() - 1 - i], indices[i]);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The pivot is the centre of the 64-pixel rectangle, at 32, and 32 pixels make a unit, so
        // x = 64 maps to 1.
        EXPECT_FLOAT_EQ((points[i].x - 32) / 32, vertices[i].position.x);
        EXPECT_FLOAT_EQ((points[i].y - 32) / 32, vertices[i].position.y);
    }
}

TEST_F(SpriteOutlineTest, AnUnreadableTextureLogsOnceAndWritesNothing)
{
    Texture2D& texture = MakeTexture(32, 32, Pixels(32, 32, [](int, int) { return true; }));
    // The second argument gives up the readable pixel data, which is the state this test needs.
    texture.Apply(false, true);
    // Starts with two empty paths, so the size check at the end shows that a failed call does not
    // even clear the output.
    Polygon2D::TPaths paths(2);
    LogCapture log;
    EXPECT_EQ(kSpriteOutlineNothing, GenerateSpriteOutline(&texture, 100.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), 0.5f, 0, true, 1, 1, &paths, nullptr,
                                                           nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?"));
    EXPECT_EQ(2u, paths.size());
}

TEST_F(SpriteOutlineTest, TightSpritesTrimTheirRectangleAndCoverEveryOpaquePixel)
{
    // The integer division makes a slanted left edge: row 16 starts at x = 20, row 39 at 20 + 23 /
    // 2 = 31. A plain rectangle would not fit this shape tightly.
    const std::vector<ColorRGBA32> pixels = Pixels(64, 64, [](int x, int y) { return x >= 20 && x < 44 && y >= 16 && y < 40 && (x - 20) >= (y - 16) / 2; });
    Texture2D& texture = MakeTexture(64, 64, pixels);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 64.0f, kSpriteMeshTypeTight);
    const SpriteRenderData& rd = sprite.GetRenderData();
    EXPECT_EQ(1u, SpriteSettings::MeshType(rd.settingsRaw));
    // Six indices would be just the two triangles of a full rectangle.
    ASSERT_GT(rd.indices.size(), 6u);
    // The opaque area is 24 pixels wide from x = 20. The limits leave room for the extrusion and
    // the simplified outline but still fail for an untrimmed 64-pixel rectangle.
    EXPECT_GT(rd.textureRect.x, 10.0f);
    EXPECT_LT(rd.textureRect.width, 40.0f);
    // The offset is measured from the sprite's rectangle, which starts at (0, 0) here, so it
    // equals the position in the texture.
    EXPECT_EQ(Vector2f(rd.textureRect.x, rd.textureRect.y), rd.textureRectOffset);
    // Every opaque pixel centre lies in some triangle (in texture pixels).
    auto inTriangle = [](const Vector3f& a, const Vector3f& b, const Vector3f& c, float x, float y) {
        // Each value tells on which side of an edge the point lies. All of one sign means inside,
        // whichever way the triangle winds, and zero counts as inside so that a point on an edge
        // shared by two triangles is not missed.
        const float d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const float d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const float d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            if (pixels[size_t(y) * 64 + x].a == 0)
                continue;
            // Pixel centre to sprite units: subtract the pivot at 32, divide by 64 pixels per
            // unit. Pixel 20 gives -11.5 / 64, about -0.18.
            const float ux = (x + 0.5f - 32) / 64, uy = (y + 0.5f - 32) / 64;
            bool covered = false;
            for (size_t t = 0; t < rd.indices.size() && !covered; t += 3)
                covered = inTriangle(rd.vertices[rd.indices[t]].position, rd.vertices[rd.indices[t + 1]].position, rd.vertices[rd.indices[t + 2]].position, ux, uy);
            EXPECT_TRUE(covered) << x << "," << y;
        }
    // The 2D polygon seam gets the same outline in units around the pivot.
    Polygon2D::TPaths direct;
    sprite.GenerateOutline(0.5f, 0, true, direct, -1);
    EXPECT_EQ(1u, direct.size());

    Polygon2D polygon;
    polygon.GenerateFrom(&sprite, Vector2f(0, 0), 0.5f, 0, true);
    // Fatal, because the lines below read path 0.
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_GE(polygon.GetPath(0).size(), 3u);
    for (const Vector2f& p : polygon.GetPath(0))
    {
        // The 64-pixel sprite is one unit wide around its centre pivot, so no outline point may
        // lie beyond half a unit.
        EXPECT_GE(p.x, -0.5f);
        EXPECT_LE(p.x, 0.5f);
    }
}
}  // namespace
