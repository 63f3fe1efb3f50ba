#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Strips/Striper.h"

namespace
{
std::vector<uint32_t> StriperJoined(const STRIPERRESULT& result)
{
    EXPECT_EQ(result.stripCount, 1u);
    if (result.stripCount != 1)
        return {};
    return std::vector<uint32_t>(result.strips, result.strips + result.stripLengths[0]);
}

// The triangles a strip draws, each as drawn: odd positions swap their first
// two vertices, candidates with two equal vertices draw nothing.
std::vector<uint32_t> StriperDrawn(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> drawn;
    for (size_t i = 0; i + 2 < strip.size(); ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i & 1)
            drawn.insert(drawn.end(), {b, a, c});
        else
            drawn.insert(drawn.end(), {a, b, c});
    }
    return drawn;
}

// Triangles rotated to start at their smallest vertex (rotations keep the
// winding) and sorted, to compare what two index lists draw.
std::vector<std::array<uint32_t, 3> > StriperCanonical(const std::vector<uint32_t>& list)
{
    std::vector<std::array<uint32_t, 3> > triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        std::array<uint32_t, 3> t = {list[i], list[i + 1], list[i + 2]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// A grid of columns x rows quads, two triangles each, with one winding.
std::vector<uint32_t> StriperGrid(uint32_t columns, uint32_t rows)
{
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < rows; ++y)
    {
        for (uint32_t x = 0; x < columns; ++x)
        {
            const uint32_t v = y * (columns + 1) + x;
            grid.insert(grid.end(), {v, v + columns + 1, v + 1, v + 1, v + columns + 1, v + columns + 2});
        }
    }
    return grid;
}
}  // namespace

// Each expected strip is worked out by hand from the walk: start triangles by
// fewest neighbours, the longest of the three start edges (the earlier on a
// tie), the winding fix-ups and the joins.
TEST(Striper, StripsOfSmallMeshes)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> strip;
    };
    const Case cases[] = {
        // Tracked as 0 1 2, reversed, and mended by swapping two vertices.
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        {"two triangles, one winding", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        // No strip crosses the shared edge; the second strip would start at
        // position 5, so its first vertex comes three times.
        {"two triangles, opposite windings", {0, 1, 2, 1, 2, 3}, {2, 0, 1, 1, 3, 3, 3, 1, 2}},
        // Two strips of four triangles from the corners, one a row.
        {"a 2 x 2 grid", StriperGrid(2, 2), {5, 2, 4, 1, 3, 0, 0, 3, 3, 6, 4, 7, 5, 8}},
        // One strip up the column: the third start edge grows backwards through
        // all four triangles. A walk that only grows forwards from the first
        // start edge makes one strip a quad (0 2 1 3 and 2 4 3 5).
        {"a 1 x 2 column", StriperGrid(1, 2), {5, 5, 4, 3, 2, 1, 0}},
        // The only neighbour of the first triangle lies across its first edge:
        // the first start edge wins with a forward length of 3, so the strip
        // is reversed (odd length) ...
        {"a fan of three", {0, 1, 2, 1, 0, 3, 3, 0, 4}, {4, 3, 0, 1, 2}},
        // ... or reversed and started with a repeated vertex (even length).
        {"a fan of four", {0, 1, 2, 1, 0, 3, 3, 0, 4, 3, 4, 5}, {5, 5, 4, 3, 0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        Striper striper;
        STRIPERCREATE create;
        create.triangleCount = static_cast<uint32_t>(c.indices.size() / 3);
        create.indices32 = c.indices.data();
        ASSERT_TRUE(striper.Init(create)) << c.what;
        STRIPERRESULT result;
        ASSERT_TRUE(striper.Compute(result)) << c.what;
        const std::vector<uint32_t> strip = StriperJoined(result);
        EXPECT_EQ(strip, c.strip) << c.what;
        EXPECT_EQ(StriperCanonical(StriperDrawn(strip)), StriperCanonical(c.indices)) << c.what;
    }
}

TEST(Striper, RefusesWhatItCannotStrip)
{
    Striper striper;
    STRIPERRESULT result;
    EXPECT_FALSE(striper.Compute(result));
    EXPECT_EQ(result.stripCount, 0u);

    const uint32_t threeOnOneEdge[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    STRIPERCREATE create;
    create.triangleCount = 3;
    create.indices32 = threeOnOneEdge;
    EXPECT_FALSE(striper.Init(create));
    EXPECT_FALSE(striper.Compute(result));
    create.indices32 = nullptr;
    EXPECT_FALSE(striper.Init(create));
    create.indices32 = threeOnOneEdge;
    create.triangleCount = 0;
    EXPECT_FALSE(striper.Init(create));

    // A good mesh after a refused one, then a refused one after a good one: the
    // earlier database is gone.
    create.triangleCount = 2;
    ASSERT_TRUE(striper.Init(create));
    ASSERT_TRUE(striper.Compute(result));
    EXPECT_EQ(StriperJoined(result), (std::vector<uint32_t>{2, 0, 1, 3}));
    create.triangleCount = 3;
    EXPECT_FALSE(striper.Init(create));
    EXPECT_FALSE(striper.Compute(result));
}

TEST(Striper, ReadsTheSixteenBitListWhenGivenAndComputesAgain)
{
    const uint16_t indices16[] = {0, 1, 2, 2, 1, 3};
    const uint32_t indices32[] = {7, 8, 9, 9, 8, 10};
    STRIPERCREATE create;
    create.triangleCount = 2;
    create.indices16 = indices16;
    create.indices32 = indices32;
    Striper striper;
    ASSERT_TRUE(striper.Init(create));
    STRIPERRESULT result;
    ASSERT_TRUE(striper.Compute(result));
    EXPECT_EQ(StriperJoined(result), (std::vector<uint32_t>{3, 2, 1, 0}));
    // A second computation over the same database gives the same strip.
    STRIPERRESULT again;
    ASSERT_TRUE(striper.Compute(again));
    EXPECT_EQ(StriperJoined(again), (std::vector<uint32_t>{3, 2, 1, 0}));
    striper.FreeUsedRam();
    EXPECT_FALSE(striper.Compute(result));
}

// Every strip must start at an even position of the joined strip, or all its
// triangles would be drawn with the other winding.
TEST(Striper, JoiningKeepsEveryStripOnAnEvenPosition)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<uint32_t> > strips;
        std::vector<uint32_t> joined;
    };
    const Case cases[] = {
        {"one strip", {{0, 1, 2, 3}}, {0, 1, 2, 3}},
        {"after an even length", {{0, 1, 2, 3}, {4, 5, 6}}, {0, 1, 2, 3, 3, 4, 4, 5, 6}},
        {"after an odd length: a third copy", {{0, 1, 2}, {3, 4, 5}}, {0, 1, 2, 2, 3, 3, 3, 4, 5}},
        {"after an odd length, a repeated start: one copy less", {{0, 1, 2}, {3, 3, 4, 5}}, {0, 1, 2, 2, 3, 3, 4, 5}},
        {"a repeated start after an even length stays", {{0, 1, 2, 3}, {4, 4, 5, 6}}, {0, 1, 2, 3, 3, 4, 4, 4, 5, 6}},
        {"three strips", {{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}},
         {0, 1, 2, 2, 3, 3, 3, 4, 5, 6, 6, 7, 7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> lengths, vertices, drawn;
        for (const std::vector<uint32_t>& strip : c.strips)
        {
            lengths.push_back(static_cast<uint32_t>(strip.size()));
            vertices.insert(vertices.end(), strip.begin(), strip.end());
            const std::vector<uint32_t> own = StriperDrawn(strip);
            drawn.insert(drawn.end(), own.begin(), own.end());
        }
        STRIPERRESULT result;
        result.stripCount = static_cast<uint32_t>(c.strips.size());
        result.stripLengths = lengths.data();
        result.strips = vertices.data();
        Striper striper;
        ASSERT_TRUE(striper.ConnectAllStrips(result)) << c.what;
        const std::vector<uint32_t> joined = StriperJoined(result);
        EXPECT_EQ(joined, c.joined) << c.what;
        // The same triangles in the same order, each as its own strip drew it.
        EXPECT_EQ(StriperDrawn(joined), drawn) << c.what;
    }
}

TEST(Striper, GridsGiveLongStrips)
{
    struct Case
    {
        uint32_t columns, rows;
    };
    const Case cases[] = {{1, 1}, {3, 1}, {1, 5}, {4, 3}, {16, 16}, {33, 7}};
    for (const Case& c : cases)
    {
        const std::vector<uint32_t> grid = StriperGrid(c.columns, c.rows);
        STRIPERCREATE create;
        create.triangleCount = static_cast<uint32_t>(grid.size() / 3);
        create.indices32 = grid.data();
        Striper striper;
        ASSERT_TRUE(striper.Init(create));
        STRIPERRESULT result;
        ASSERT_TRUE(striper.Compute(result));
        const std::vector<uint32_t> strip = StriperJoined(result);
        EXPECT_EQ(StriperCanonical(StriperDrawn(strip)), StriperCanonical(grid)) << c.columns << " x " << c.rows;
        // A single row or column of quads is one strip: two vertices more than
        // triangles, and one more when its winding needs a repeated first vertex.
        if (c.rows == 1 || c.columns == 1)
        {
            EXPECT_GE(strip.size(), grid.size() / 3 + 2) << c.columns << " x " << c.rows;
            EXPECT_LE(strip.size(), grid.size() / 3 + 3) << c.columns << " x " << c.rows;
        }
        // Shared vertices: well under two vertices a triangle.
        else
        {
            EXPECT_LT(strip.size(), grid.size() * 2 / 3) << c.columns << " x " << c.rows;
        }
    }
}
