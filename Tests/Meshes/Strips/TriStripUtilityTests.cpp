#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::array<uint32_t, 3> StripTestTriangle;

// A triangle written from its smallest index: rotations keep the winding, so
// equal keys mean the same triangle facing the same way.
StripTestTriangle StripTestCanonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<StripTestTriangle> StripTestSortedTriangles(const uint32_t* list, size_t count)
{
    std::vector<StripTestTriangle> triangles;
    for (size_t i = 0; i + 2 < count; i += 3)
    {
        if (list[i] != list[i + 1] && list[i + 1] != list[i + 2] && list[i] != list[i + 2])
            triangles.push_back(StripTestCanonical(list[i], list[i + 1], list[i + 2]));
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}
}  // namespace

TEST(TriStripUtility, StripTriangles)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
    const Case cases[] = {
        {{}, {}},
        {{0}, {}},
        {{0, 1}, {}},
        {{0, 1, 2}, {0, 1, 2}},
        // Odd candidates swap their first two indices.
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        // Candidates 1 and 2 are degenerate; candidate 3 is odd.
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{5, 5, 5, 5}, {}},
        // Only the second candidate has three different indices.
        {{0, 1, 0, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        const int count = static_cast<int>(c.strip.size());
        const int expectedTriangles = static_cast<int>(c.triangles.size() / 3);
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), count), expectedTriangles) << count;
        EXPECT_EQ(CountTrianglesInStrip(strip16.data(), count), expectedTriangles) << count;

        TempIndexVector<uint32_t> from32, from16;
        TempIndexVector<uint16_t> from16To16;
        ASSERT_TRUE(Destripify(c.strip.data(), count, from32));
        ASSERT_TRUE(Destripify(strip16.data(), count, from16));
        ASSERT_TRUE(Destripify(strip16.data(), count, from16To16));
        EXPECT_EQ(std::vector<uint32_t>(from32.begin(), from32.end()), c.triangles);
        EXPECT_EQ(std::vector<uint32_t>(from16.begin(), from16.end()), c.triangles);
        EXPECT_EQ(std::vector<uint32_t>(from16To16.begin(), from16To16.end()), c.triangles);

        // The buffer forms, into exactly the room the count asks for.
        std::vector<uint32_t> buffer32(c.triangles.size() + 1, 77), buffer16To32(c.triangles.size() + 1, 77);
        std::vector<uint16_t> buffer16(c.triangles.size() + 1, 77);
        const int room = static_cast<int>(c.triangles.size());
        ASSERT_TRUE(Destripify(c.strip.data(), count, buffer32.data(), room));
        ASSERT_TRUE(Destripify(strip16.data(), count, buffer16To32.data(), room));
        ASSERT_TRUE(Destripify(strip16.data(), count, buffer16.data(), room));
        EXPECT_EQ(std::vector<uint32_t>(buffer32.begin(), buffer32.end() - 1), c.triangles);
        EXPECT_EQ(std::vector<uint32_t>(buffer16To32.begin(), buffer16To32.end() - 1), c.triangles);
        EXPECT_EQ(std::vector<uint32_t>(buffer16.begin(), buffer16.end() - 1), c.triangles);
        EXPECT_EQ(buffer32.back(), 77u);
    }
}

TEST(TriStripUtility, AppendingKeepsWhatTheVectorHeld)
{
    const uint16_t strip[] = {0, 1, 2, 3};
    TempIndexVector<uint32_t> triangles = {9, 8, 7, 6, 5, 4};
    ASSERT_TRUE(Destripify(strip, 4, triangles));
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()),
              (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 0, 1, 2, 2, 1, 3}));
}

// Strips come from files: what cannot be read soundly is refused with a logged
// error, and nothing is written.
TEST(TriStripUtility, BadStripsAreRefused)
{
    const uint32_t strip[] = {0, 1, 2, 3, 70000};
    const uint16_t strip16[] = {0, 1, 2, 3, 9};
    struct Case
    {
        const char* what;
        const uint32_t* strip;
        int count;
        uint32_t vertexCount;
        int capacity;
    };
    const Case cases[] = {
        {"negative count", strip, -3, kAnyVertexCount, 100},
        {"missing strip", nullptr, 4, kAnyVertexCount, 100},
        {"index beyond the vertices", strip, 5, 4, 100},
        {"index equal to the vertex count", strip, 4, 3, 100},
        {"destination one short", strip, 4, kAnyVertexCount, 5},
        {"no destination", strip, 4, kAnyVertexCount, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<uint32_t> destination(16, 77);
        const bool buffered = Destripify(c.strip, c.count, c.capacity ? destination.data() : nullptr, c.capacity, c.vertexCount);
        EXPECT_FALSE(buffered) << c.what;
        EXPECT_EQ(std::count(destination.begin(), destination.end(), 77u), 16) << c.what;
        const bool capacityCase = c.capacity < 6;
        if (!capacityCase)
        {
            TempIndexVector<uint32_t> appended = {1, 2, 3};
            EXPECT_FALSE(Destripify(c.strip, c.count, appended, c.vertexCount)) << c.what;
            EXPECT_EQ(appended.size(), 3u) << c.what;
        }
        EXPECT_EQ(log.Errors().size(), capacityCase ? 1u : 2u) << c.what;
    }

    // 16-bit strips are checked against the vertex count the same way.
    LogCapture log;
    TempIndexVector<uint16_t> appended;
    EXPECT_FALSE(Destripify(strip16, 5, appended, 9));
    EXPECT_TRUE(appended.empty());
    EXPECT_TRUE(Destripify(strip16, 5, appended, 10));
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(CountTrianglesInStrip(static_cast<const uint16_t*>(nullptr), 5), 0);
}

// A surface the striper accepts (no edge of three triangles): a grid of
// columns x rows quads with triangles dropped, rotated, turned over and
// shuffled, vertices renumbered, and degenerate triangles on vertices of their own.
namespace
{
std::vector<uint32_t> StripTestRandomSurface(std::mt19937& random, uint32_t columns, uint32_t rows)
{
    std::vector<StripTestTriangle> triangles;
    for (uint32_t y = 0; y < rows; ++y)
    {
        for (uint32_t x = 0; x < columns; ++x)
        {
            const uint32_t v = y * (columns + 1) + x;
            triangles.push_back({v, v + columns + 1, v + 1});
            triangles.push_back({v + 1, v + columns + 1, v + columns + 2});
        }
    }
    std::vector<uint32_t> renumber((columns + 1) * (rows + 1));
    for (uint32_t i = 0; i < renumber.size(); ++i)
        renumber[i] = i;
    std::shuffle(renumber.begin(), renumber.end(), random);
    std::vector<uint32_t> list;
    const uint32_t spare = static_cast<uint32_t>(renumber.size());
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        StripTestTriangle t = triangles[i];
        if (random() % 5 == 0)
            continue;
        if (random() % 4 == 0)
            std::swap(t[1], t[2]);
        std::rotate(t.begin(), t.begin() + random() % 3, t.end());
        for (uint32_t& v : t)
            v = renumber[v];
        list.insert(list.end(), t.begin(), t.end());
    }
    for (uint32_t k = 0; k < 3; ++k)
        list.insert(list.end(), {spare + 2 * k, spare + 2 * k, spare + 2 * k + 1});
    // Shuffled by whole triangles.
    std::vector<StripTestTriangle> shuffled;
    for (size_t i = 0; i < list.size(); i += 3)
        shuffled.push_back({list[i], list[i + 1], list[i + 2]});
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    list.clear();
    for (const StripTestTriangle& t : shuffled)
        list.insert(list.end(), t.begin(), t.end());
    return list;
}
}  // namespace

TEST(TriStripUtility, StripifyKeepsEveryTriangleAndItsWinding)
{
    // A 4 x 3 grid of quads, two triangles each, with one winding throughout.
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < 3; ++y)
    {
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint32_t v = y * 5 + x;
            grid.insert(grid.end(), {v, v + 5, v + 1, v + 1, v + 5, v + 6});
        }
    }
    // Two triangles that share no vertex, and a pair with opposite windings.
    const std::vector<uint32_t> apart = {0, 1, 2, 3, 4, 5};
    const std::vector<uint32_t> opposite = {0, 1, 2, 1, 2, 3};
    // The same triangle twice, and once turned over.
    const std::vector<uint32_t> twice = {0, 1, 2, 0, 1, 2, 0, 2, 1};
    std::vector<std::vector<uint32_t> > lists = {grid, apart, opposite, {0, 1, 2, 1, 2, 0}};
    std::mt19937 random(36);
    for (int i = 0; i < 40; ++i)
        lists.push_back(StripTestRandomSurface(random, 1 + random() % 9, 1 + random() % 9));

    for (const std::vector<uint32_t>& list : lists)
    {
        TempIndexVector<uint32_t> strip = {1234};
        ASSERT_TRUE(Stripify(list.data(), static_cast<int>(list.size()), strip));
        TempIndexVector<uint32_t> triangles;
        ASSERT_TRUE(Destripify(strip.data(), static_cast<int>(strip.size()), triangles));
        EXPECT_EQ(StripTestSortedTriangles(triangles.data(), triangles.size()),
                  StripTestSortedTriangles(list.data(), list.size()));
    }
    {
        // Three triangles on one edge: the striper refuses, the output stays empty.
        TempIndexVector<uint32_t> strip = {1234};
        EXPECT_FALSE(Stripify(twice.data(), static_cast<int>(twice.size()), strip));
        EXPECT_TRUE(strip.empty());
    }
    // A strip shares vertices between triangles: the grid's is much shorter
    // than its list.
    TempIndexVector<uint32_t> strip;
    ASSERT_TRUE(Stripify(grid.data(), static_cast<int>(grid.size()), strip));
    EXPECT_LT(strip.size(), grid.size() * 2 / 3);
    // Whatever the output held, longer or shorter, it holds only the strip after.
    for (size_t held : {size_t(1), strip.size(), size_t(500)})
    {
        TempIndexVector<uint32_t> reused(held, 7);
        ASSERT_TRUE(Stripify(grid.data(), static_cast<int>(grid.size()), reused));
        EXPECT_EQ(reused, strip) << held;
    }

    // Nothing to strip: false and an empty output.
    strip.assign(3, 5);
    EXPECT_FALSE(Stripify(grid.data(), 0, strip));
    EXPECT_TRUE(strip.empty());
    strip.assign(3, 5);
    EXPECT_FALSE(Stripify(grid.data(), 2, strip));
    EXPECT_TRUE(strip.empty());
    // A degenerate triangle is stripped like any other and draws nothing.
    const uint32_t degenerate[] = {1, 1, 2};
    ASSERT_TRUE(Stripify(degenerate, 3, strip));
    EXPECT_EQ(strip.size(), 3u);
    EXPECT_EQ(CountTrianglesInStrip(strip.data(), static_cast<int>(strip.size())), 0);
}
