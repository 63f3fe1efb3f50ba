// The polygon collider: validation of convex pieces before they reach the
// library (which aborts on a degenerate one), the decomposition of outlines
// with the odd winding rule checked by point sampling against an even-odd
// test of the paths, and the collider's error states.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "External/Tess2/Tess2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
using Path = std::vector<Vector2f>;

// Even-odd rule over every path: the independent oracle of the filled area.
bool InsideEvenOdd(const std::vector<Path>& paths, float x, float y)
{
    bool inside = false;
    for (const Path& path : paths)
    {
        for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++)
        {
            const Vector2f& a = path[i];
            const Vector2f& b = path[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

// Points of the grid inside some fixture, and inside more than one. The
// fixtures' skin radius is left out: TestPoint asks the polygon itself.
void SampleFixtures(const PolygonCollider2D& collider, const std::vector<Path>& paths, float low, float high, int& mismatches, int& overlaps)
{
    mismatches = 0;
    overlaps = 0;
    const int n = 120;
    for (int iy = 0; iy < n; ++iy)
    {
        for (int ix = 0; ix < n; ++ix)
        {
            // Offsets keep samples off the edges, where both tests are ambiguous.
            const float x = low + (high - low) * (ix + 0.37f) / n;
            const float y = low + (high - low) * (iy + 0.61f) / n;
            int hits = 0;
            for (const b2Fixture* fixture : collider.GetFixtures())
                hits += fixture->TestPoint(b2Vec2(x, y)) ? 1 : 0;
            if ((hits > 0) != InsideEvenOdd(paths, x, y))
                ++mismatches;
            if (hits > 1)
                ++overlaps;
        }
    }
}

void ExpectConvexPieces(const PolygonCollider2D& collider)
{
    for (const b2Fixture* fixture : collider.GetFixtures())
    {
        const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(fixture->GetShape());
        ASSERT_LE(shape.m_count, 8);
        for (int i = 0; i < shape.m_count; ++i)
        {
            const b2Vec2 e1 = shape.m_vertices[(i + 1) % shape.m_count] - shape.m_vertices[i];
            const b2Vec2 e2 = shape.m_vertices[(i + 2) % shape.m_count] - shape.m_vertices[(i + 1) % shape.m_count];
            EXPECT_GE(b2Cross(e1, e2), -1e-6f);
        }
    }
}
}  // namespace

TEST(Physics2DPolygon, ValidationRefusesWhatTheLibraryWouldAbortOn)
{
    struct Case
    {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    };
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0.5f}, {2, 1}, {1.5f, 2}, {1, 2.2f}, {0, 2}, {-0.5f, 1}, {-0.6f, 0.5f}}, false},
        {"all within 0.005", {{0, 0}, {0.004f, 0}, {0.004f, 0.004f}, {0, 0.004f}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"sliver below the area floor", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, false},
        {"welded to a triangle", {{0, 0}, {1, 0}, {1.01f, 0.01f}, {0, 1}}, true},
        {"NaN corner", {{0, 0}, {1, 0}, {NAN, 1}}, false},
        {"infinite corner", {{0, 0}, {1, 0}, {0, INFINITY}}, false},
        {"a million metres out", {{1e6f, 0}, {1.01e6f, 0}, {1e6f, 1}}, false},
        // Two corners 8 mm apart: the library's own hull of all four fails
        // (it aborts); welded, they make a triangle it builds.
        {"close corners beside a long edge",
         {{-0x1.53fa44p+1f, -0x1.0215ccp+0f}, {-0x1.5434p+1f, -0x1p+0f}, {-0x1.5434p+1f, -0x1.499382p+3f}, {0x1.2ed304p+1f, -0x1.839248p+4f}},
         true},
    };
    for (const Case& c : cases)
    {
        b2Vec2 welded[b2_maxPolygonVertices];
        int weldedCount = 0;
        EXPECT_EQ(c.valid, PolygonCollider2D::ValidatePolygonShape(c.points.data(), static_cast<int>(c.points.size()), welded, &weldedCount))
            << c.name;
        if (c.valid)
        {
            // Whatever passes is buildable from the welded points.
            b2PolygonShape shape;
            shape.Set(welded, weldedCount);
            EXPECT_GE(shape.m_count, 3) << c.name;
        }
    }
}

TEST(Physics2DPolygon, DecompositionCoversTheOddFilledOutline)
{
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        size_t leastPieces;
    };
    const Case cases[] = {
        {"concave L", {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}}, 2},
        {"square with a square hole", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, 4},
        {"two overlapping squares", {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {4, 1}, {4, 4}, {1, 4}}}, 2},
        {"convex nonagon", {}, 2},
        {"star", {}, 3},
    };
    for (const Case& c : cases)
    {
        std::vector<Path> paths = c.paths;
        if (paths.empty())
        {
            Path path;
            const bool star = std::string(c.name) == "star";
            const int n = star ? 10 : 9;
            for (int k = 0; k < n; ++k)
            {
                const float r = star && (k % 2) ? 0.8f : 2.0f;
                const float a = 6.2831855f * k / n;
                path.push_back(Vector2f(2.0f + r * std::cos(a), 2.0f + r * std::sin(a)));
            }
            paths.push_back(path);
        }
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
        PolygonCollider2D& collider = scene.AddPolygon(object, paths);
        EXPECT_EQ(Collider2D::kErrorNone, collider.GetErrorState()) << c.name;
        EXPECT_GE(static_cast<size_t>(collider.GetShapeCount()), c.leastPieces) << c.name;
        ExpectConvexPieces(collider);
        int mismatches = 0, overlaps = 0;
        SampleFixtures(collider, paths, -0.5f, 4.5f, mismatches, overlaps);
        EXPECT_EQ(0, mismatches) << c.name;
        EXPECT_EQ(0, overlaps) << c.name;
    }
}

TEST(Physics2DPolygon, ShapesThatCannotBeBuiltGiveErrorStates)
{
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        Vector3f scale;
        int errorState;
        int shapes;
    };
    const Case cases[] = {
        {"no path", {}, Vector3f(1, 1, 1), Collider2D::kErrorNoShape, 0},
        {"first path of two points", {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {0, 1}}}, Vector3f(1, 1, 1), Collider2D::kErrorNoShape, 0},
        {"all points within 0.005", {{{0, 0}, {0.003f, 0}, {0.003f, 0.003f}, {0, 0.003f}}}, Vector3f(1, 1, 1), Collider2D::kErrorNoShape, 0},
        {"scale (0, 1)", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, Vector3f(0, 1, 1), Collider2D::kErrorNoShape, 0},
        {"mirrored by a negative scale", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, Vector3f(-1, 1, 1), Collider2D::kErrorNone, 1},
        {"a point beyond 1e6", {{{0, 0}, {2e6f, 0}, {0, 1}}}, Vector3f(1, 1, 1), Collider2D::kErrorNoShape, 0},
        {"a NaN point", {{{0, 0}, {NAN, 0}, {0, 1}}}, Vector3f(1, 1, 1), Collider2D::kErrorNoShape, 0},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf2D(object).SetLocalScale(c.scale);
        PolygonCollider2D& collider = scene.AddPolygon(object, c.paths);
        EXPECT_EQ(c.errorState, collider.GetErrorState()) << c.name;
        EXPECT_EQ(c.shapes, collider.GetShapeCount()) << c.name;
    }
}

// A sliver too thin for the validation is left out; the rest of the outline
// stays, and the collider says some pieces were dropped.
TEST(Physics2DPolygon, ARejectedPieceLeavesTheOthersWithErrorStateTwo)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
    // A square with a needle: the needle's triangles are thinner than the
    // weld distance of the validation.
    const std::vector<Path> paths = {{{0, 0}, {1, 0}, {1, 0.49f}, {5, 0.5f}, {1, 0.51f}, {1, 1}, {0, 1}}};
    PolygonCollider2D& collider = scene.AddPolygon(object, paths);
    EXPECT_EQ(Collider2D::kErrorRemovedShapes, collider.GetErrorState());
    EXPECT_GE(collider.GetShapeCount(), 1);
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.5f, 0.25f)));
}

TEST(Physics2DPolygon, CreatePrimitiveRunsClockwiseFromTheTop)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& collider = scene.AddPolygon(object, {{{0, 0}, {1, 0}, {0, 1}}});
    collider.CreatePrimitive(3, Vector2f(1.0f, 2.0f), Vector2f(0.0f, 0.0f), true);
    ASSERT_EQ(1, collider.GetPoly().GetPathCount());
    const Polygon2D::TPath& path = collider.GetPoly().GetPath(0);
    ASSERT_EQ(3u, path.size());
    const float expected[3][2] = {{0.0f, 2.0f}, {0.8660254f, -1.0f}, {-0.8660254f, -1.0f}};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expected[k][0], path[k].x, 1e-5f) << k;
        EXPECT_NEAR(expected[k][1], path[k].y, 1e-5f) << k;
    }
    EXPECT_EQ(1, collider.GetShapeCount());
    // A reset collider is the pentagon.
    collider.Reset();
    EXPECT_EQ(5u, collider.GetPoly().GetPath(0).size());
}

// Hostile sizes. A circle is one convex path, split in linear time into
// pieces whose corners spread over it: a million points packed into a radius
// of 100 (welded to about 125,000, 5 mm apart) keep the wide inner pieces and
// lose only slivers along the rim (error state 2), 100,000 points spread over
// a radius of 20000 make a solid disc. A ball dropped on the finely sampled
// circle rests on it. The tessellator layer on its own takes empty,
// degenerate and refused contours.
TEST(Physics2DPolygon, HugeAndDegenerateOutlinesAreHandled)
{
    struct Case
    {
        double radius;
        int points;
        int errorState;
    };
    const Case cases[] = {{100.0, 1000000, Collider2D::kErrorRemovedShapes}, {20000.0, 100000, Collider2D::kErrorNone}};
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
        Path circle;
        circle.reserve(static_cast<size_t>(c.points));
        for (int k = 0; k < c.points; ++k)
        {
            const double a = 6.283185307179586 * k / c.points;
            circle.push_back(Vector2f(static_cast<float>(c.radius * std::cos(a)), static_cast<float>(c.radius * std::sin(a))));
        }
        PolygonCollider2D& collider = scene.AddPolygon(object, {circle});
        EXPECT_EQ(c.errorState, collider.GetErrorState()) << c.radius;
        EXPECT_GT(collider.GetShapeCount(), 1);
        ExpectConvexPieces(collider);
        const float r = static_cast<float>(c.radius);
        EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.0f, 0.0f)));
        EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.7f * r, 0.7f * r * 0.5f)));
        EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.0f, -0.999f * r)));
        EXPECT_FALSE(collider.OverlapPoint(Vector2f(1.01f * r, 0.0f)));
        if (c.radius > 1000.0)
            continue;
        Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0.3f, r + 3.0f, 0.0f));
        scene.AddBody(ball);
        scene.AddCircle(ball, 0.5f);
        for (int step = 0; step < 50; ++step)
            scene.Step();
        EXPECT_GT(TransformOf2D(ball).GetPosition().y, r);
    }

    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, nullptr, 8, 0);
    tessAddContour(tess, 2, nullptr, 8, 5);  // refused: no points given
    const float line[] = {0, 0, 1, 1, 2, 2};
    tessAddContour(tess, 2, line, 8, 3);
    tessAddContour(tess, 2, line, 4, 3);  // refused: stride below a vertex
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 2, 2, nullptr));
    tessDeleteTess(tess);
    // A NaN corner (GLU's sweep crashed on one) fails the tessellation.
    tess = tessNewTess(nullptr);
    const float square[] = {0, 0, 1, 0, NAN, 1, 0, 1};
    tessAddContour(tess, 2, square, 8, 4);
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    tessDeleteTess(tess);
}

// A general outline is bounded: a 100,000-point zigzag along y (whose edges
// all cross one sweep line, the tessellator's worst case) is refused with an
// error that names it, where one under the bound is built. The refusal says
// nothing for a circle of as many points, which is one convex path.
TEST(Physics2DPolygon, AGeneralOutlinePastTheBoundIsRefusedWithAnError)
{
    auto zigzag = [](int points) {
        Path path;
        for (int i = 0; i + 2 < points; ++i)
            path.push_back(Vector2f(i % 2 ? 10.0f : 9.0f, 0.1f * i));
        path.push_back(Vector2f(0.0f, 0.1f * (points - 3)));
        path.push_back(Vector2f(0.0f, 0.0f));
        return path;
    };
    struct Case
    {
        const char* name;
        Path path;
        bool refused;
    };
    const Case cases[] = {
        {"a zigzag of 100000 points", zigzag(100000), true},
        {"a zigzag one point past the bound", zigzag(TESS_MAX_SWEEP_VERTICES + 1), true},
        {"a zigzag at the bound", zigzag(TESS_MAX_SWEEP_VERTICES), false},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
        LogCapture log;
        PolygonCollider2D& collider = scene.AddPolygon(object, {c.path});
        if (!c.refused)
        {
            EXPECT_TRUE(log.Errors().empty()) << c.name;
            EXPECT_GT(collider.GetShapeCount(), 100) << c.name;
            EXPECT_TRUE(collider.OverlapPoint(Vector2f(5.0f, 10.0f))) << c.name;
            continue;
        }
        EXPECT_EQ(Collider2D::kErrorNoShape, collider.GetErrorState()) << c.name;
        EXPECT_EQ(0, collider.GetShapeCount()) << c.name;
        ASSERT_EQ(1u, log.Errors().size()) << c.name;
        const std::string expected = "PolygonCollider2D: an outline of " + std::to_string(c.path.size()) + " points that is not a single convex path";
        EXPECT_NE(std::string::npos, log.Errors()[0].find(expected)) << log.Errors()[0];
        // The points stay what the script gave: a later edit may bring them
        // under the bound.
        EXPECT_EQ(c.path.size(), collider.GetPoly().GetPath(0).size()) << c.name;
    }
}

// The layer's convex path: a single contour that turns one way and goes round
// once, in either direction, is split into convex pieces of at most the size
// asked for that tile it exactly, in at most a fifth more pieces than a fan; a star,
// which turns one way at every corner but goes round twice, takes the general
// path, whose odd rule leaves its middle empty.
TEST(Physics2DPolygon, TheTessellatorSplitsOneConvexContourIntoPiecesThatTileIt)
{
    struct Case
    {
        const char* name;
        int corners;
        bool clockwise;
        int size;
    };
    const Case cases[] = {{"9 corners in 8-gons", 9, false, 8},     {"64 clockwise in 8-gons", 64, true, 8},
                          {"10,000 in 8-gons", 10000, false, 8}, {"10,000 in triangles", 10000, true, 3},
                          {"500 in 5-gons", 500, false, 5}};
    for (const Case& c : cases)
    {
        std::vector<float> xy;
        for (int k = 0; k < c.corners; ++k)
        {
            const double a = (c.clockwise ? -1 : 1) * 6.283185307179586 * k / c.corners;
            xy.push_back(float(3.0 * std::cos(a)));
            xy.push_back(float(3.0 * std::sin(a)));
        }
        TESStesselator* tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, xy.data(), 8, c.corners);
        ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, c.size, 2, nullptr)) << c.name;
        EXPECT_EQ(TESS_STATUS_OK, tessGetStatus(tess));
        const int elements = tessGetElementCount(tess);
        const TESSindex* indices = tessGetElements(tess);
        const TESSreal* vertices = tessGetVertices(tess);
        // A fan takes ceil((n - 2) / (size - 2)) pieces.
        const int fan = (c.corners - 2 + c.size - 3) / (c.size - 2);
        EXPECT_GE(elements, fan) << c.name;
        EXPECT_LE(elements, fan + fan / 5 + 2) << c.name;
        double area = 0.0;
        int clockwisePieces = 0;
        for (int e = 0; e < elements; ++e)
        {
            int count = 0;
            while (count < c.size && indices[e * c.size + count] != TESS_UNDEF)
                ++count;
            ASSERT_GE(count, 3) << c.name;
            double twice = 0.0;
            for (int k = 0; k < count; ++k)
            {
                const TESSindex p = indices[e * c.size + k], q = indices[e * c.size + (k + 1) % count];
                twice += double(vertices[p * 2]) * vertices[q * 2 + 1] - double(vertices[q * 2]) * vertices[p * 2 + 1];
            }
            clockwisePieces += twice < 0.0 ? 1 : 0;
            area += 0.5 * twice;
        }
        EXPECT_EQ(0, clockwisePieces) << c.name;
        // The regular polygon's own area: the pieces overlap nowhere and leave
        // nothing out.
        const double exact = 0.5 * c.corners * 9.0 * std::sin(6.283185307179586 / c.corners);
        EXPECT_NEAR(exact, area, 1e-5 * exact) << c.name;
        tessDeleteTess(tess);
    }

    // A five-pointed star drawn in one stroke.
    std::vector<float> star;
    for (int k = 0; k < 5; ++k)
    {
        const double a = 6.283185307179586 * 2 * k / 5;
        star.push_back(float(std::cos(a)));
        star.push_back(float(std::sin(a)));
    }
    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, star.data(), 8, 5);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    const int elements = tessGetElementCount(tess);
    const TESSindex* indices = tessGetElements(tess);
    const TESSreal* vertices = tessGetVertices(tess);
    bool middleCovered = false;
    for (int e = 0; e < elements; ++e)
    {
        bool inside = true;
        int count = 0;
        while (count < 8 && indices[e * 8 + count] != TESS_UNDEF)
            ++count;
        for (int k = 0; k < count; ++k)
        {
            const TESSindex p = indices[e * 8 + k], q = indices[e * 8 + (k + 1) % count];
            inside = inside && double(vertices[p * 2]) * vertices[q * 2 + 1] - double(vertices[q * 2]) * vertices[p * 2 + 1] > 0.0;
        }
        middleCovered = middleCovered || inside;
    }
    EXPECT_GE(elements, 5);
    EXPECT_FALSE(middleCovered);
    tessDeleteTess(tess);
}
