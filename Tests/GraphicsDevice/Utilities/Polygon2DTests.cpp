/*
 * Checks a polygon made of several point paths: how paths are set, copied and generated, and how
 * the nearest point or edge is found. GenerateFrom gets its paths from a generator function held
 * in static state, so the test that installs one also removes it. The searches return false when
 * there is nothing to examine, and otherwise fill their output arguments.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Tests/Support/LogCapture.h"

// Declared outside the namespace so that it is the Sprite the polygon's generator signature names.
// It carries just the outline that the test generator hands back.
class Sprite
{
public:
    Polygon2D::TPath outline;
};

namespace polygon2dtests
{
    Polygon2D::TPath Path(std::initializer_list<Vector2f> points)
    {
        Polygon2D::TPath path;
        path.assign(points.begin(), points.end());
        return path;
    }

    // Ignores the unnamed settings and appends the outline unchanged, so any shift seen in the
    // results was made by GenerateFrom.
    void GenerateTestOutline(Sprite& sprite, float, unsigned char, bool, Polygon2D::TPaths& paths)
    {
        paths.push_back(sprite.outline);
    }

    TEST(Polygon2DTest, ANewPolygonIsTheSquareOfSideTwo)
    {
        Polygon2D polygon;
        ASSERT_EQ(polygon.GetPathCount(), 1);
        const Polygon2D::TPath& path = polygon.GetPath(0);
        ASSERT_EQ(path.size(), 4u);
        EXPECT_EQ(path[0], Vector2f(-1, -1));
        EXPECT_EQ(path[1], Vector2f(-1, 1));
        EXPECT_EQ(path[2], Vector2f(1, 1));
        EXPECT_EQ(path[3], Vector2f(1, -1));
    }

    TEST(Polygon2DTest, SetPathAddsTheFirstPathAndRefusesIndicesOutOfBounds)
    {
        LogCapture log;
        Polygon2D polygon;
        polygon.SetPathCount(0);
        // Index 0 on an empty polygon creates the path. This is a special case, not an append:
        // with one path present, index 1 is refused below.
        polygon.SetPath(0, Path({{1, 2}, {3, 4}}));
        ASSERT_EQ(polygon.GetPathCount(), 1);
        EXPECT_EQ(polygon.GetPath(0)[1], Vector2f(3, 4));
        EXPECT_TRUE(log.Errors().empty());
        for (int index : {1, -1})
            polygon.SetPath(index, Path({{5, 5}}));
        EXPECT_EQ(log.Errors(), std::vector<std::string>(2, "Failed setting path. Index is out of bounds."));
        EXPECT_EQ(polygon.GetPathCount(), 1);
        // A path set from itself stays as it is.
        polygon.SetPath(0, polygon.GetPath(0));
        EXPECT_EQ(polygon.GetPath(0).size(), 2u);
    }

    TEST(Polygon2DTest, PathCountAndCopies)
    {
        Polygon2D polygon;
        // Growing keeps the default square at index 0 and adds empty paths behind it; shrinking
        // drops paths from the end.
        polygon.SetPathCount(3);
        EXPECT_EQ(polygon.GetPathCount(), 3);
        EXPECT_EQ(polygon.GetPath(2).size(), 0u);
        polygon.SetPathCount(1);
        EXPECT_EQ(polygon.GetPath(0).size(), 4u);
        Polygon2D empty;
        empty.SetPathCount(0);
        // A copy replaces what was there, even when the source has no paths.
        polygon.CopyFrom(empty);
        EXPECT_EQ(polygon.GetPathCount(), 0);
        const Vector2f points[3] = {{0, 0}, {1, 0}, {0, 1}};
        empty.SetPoints(points, 3);
        polygon.CopyFrom(empty);
        ASSERT_EQ(polygon.GetPathCount(), 1);
        EXPECT_EQ(polygon.GetPath(0)[2], Vector2f(0, 1));
    }

    TEST(Polygon2DTest, GenerateFromMovesTheOutlineByANonZeroOffsetOnly)
    {
        Polygon2D::SetOutlineGenerator(GenerateTestOutline);
        Sprite sprite;
        sprite.outline = Path({{0.25f, 0.5f}, {1, 1}});
        Polygon2D polygon;
        polygon.GenerateFrom(&sprite, Vector2f(0, 0), 0.5f, 0, false);
        ASSERT_EQ(polygon.GetPathCount(), 1);
        EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(0.25f, 0.5f));
        // The new paths replace the earlier ones, so the count stays 1. The offset is added to
        // each point: (0.25 + 1, 0.5 - 1) = (1.25, -0.5).
        polygon.GenerateFrom(&sprite, Vector2f(1, -1), 0.5f, 0, false);
        ASSERT_EQ(polygon.GetPathCount(), 1);
        EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(1.25f, -0.5f));
        EXPECT_EQ(polygon.GetPath(0)[1], Vector2f(2, 0));
        Polygon2D::SetOutlineGenerator(nullptr);
        // Without a generator the old paths are still cleared, leaving an empty polygon.
        polygon.GenerateFrom(&sprite, Vector2f(0, 0), 0.5f, 0, false);
        EXPECT_EQ(polygon.GetPathCount(), 0);
    }

    TEST(Polygon2DTest, NearestPointTakesTheFirstOnTies)
    {
        Polygon2D polygon;
        int path = -1, point = -1;
        float distance = -1;
        // The four corners are all sqrt(2) away from the centre, so the lowest index wins.
        ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(0, 0), path, point, distance));
        EXPECT_EQ(point, 0);
        EXPECT_FLOAT_EQ(distance, std::sqrt(2.0f));
        // The corner (1, 1) is nearest, with offsets 1 and 0.5: sqrt(1 + 0.25).
        ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(2, 1.5f), path, point, distance));
        EXPECT_EQ(point, 2);
        EXPECT_FLOAT_EQ(distance, std::sqrt(1.25f));
        polygon.SetPathCount(0);
        EXPECT_FALSE(polygon.GetNearestPoint(Vector2f(0, 0), path, point, distance));
    }

    TEST(Polygon2DTest, NearestEdgeExaminesTheClosingEdgeOnlyWhenClosed)
    {
        Polygon2D polygon;
        polygon.SetPathCount(0);
        polygon.SetPath(0, Path({{0, 0}, {4, 0}, {4, 4}}));
        int path = -1, start = -1, end = -1;
        float distance = -1;
        // Nearest to the closing edge 2 -> 0 (the diagonal) when closed.
        ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(2, 3), path, start, end, distance, true));
        EXPECT_EQ(start, 2);
        EXPECT_EQ(end, 0);
        EXPECT_NEAR(distance, std::sqrt(0.5f), 1e-5f);
        // Left open, the path has two edges: the one along y = 0 is 3 away and the one along x = 4
        // is 2 away, so edge 1 -> 2 wins.
        ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(2, 3), path, start, end, distance, false));
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 2);
        EXPECT_FLOAT_EQ(distance, 2.0f);
        // Equally near edges: the first one found wins.
        ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(1, 3), path, start, end, distance, false));
        EXPECT_EQ(start, 0);
        EXPECT_FLOAT_EQ(distance, 3.0f);
        // Beyond an edge's end the projection is clamped to the end point.
        ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(-3, -4), path, start, end, distance, false));
        EXPECT_EQ(start, 0);
        EXPECT_FLOAT_EQ(distance, 5.0f);
        // A single point has no open edge. Closed, it has one edge from the point to itself, whose
        // zero length must still give a usable distance, here from (0, 0) to (1, 1).
        polygon.SetPath(0, Path({{1, 1}}));
        EXPECT_FALSE(polygon.GetNearestEdge(Vector2f(0, 0), path, start, end, distance, false));
        ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(0, 0), path, start, end, distance, true));
        EXPECT_FLOAT_EQ(distance, std::sqrt(2.0f));
    }
}
