/*
 * Checks WeldVertexArray, which merges equal vertices in place, rewrites the triangle indices to
 * match and fills a remap from old to new index. Unique vertices keep the order of their first
 * appearance, and the return value says whether anything was merged. One overload also takes bone
 * influences, which must match as well. The helpers build the arrays and copy results into
 * std::vector for comparison. The last two tests set the weld against a plain search and against
 * inputs it must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"
#include "Tests/Support/LogCapture.h"

namespace
{
dynamic_array<Vector3f> WeldTestPositions(std::initializer_list<Vector3f> list)
{
    dynamic_array<Vector3f> positions;
    positions.assign(list.begin(), list.end());
    return positions;
}

dynamic_array<uint16_t> WeldTestIndices(std::initializer_list<uint16_t> list)
{
    dynamic_array<uint16_t> indices;
    indices.assign(list.begin(), list.end());
    return indices;
}

std::vector<uint16_t> WeldTestVector(const dynamic_array<uint16_t>& a)
{
    return std::vector<uint16_t>(a.begin(), a.end());
}

// The first two weights add up to 1, so a change to w0 moves both of them. The second bone is 1 in
// each influence, which leaves bone0 as the only bone that can differ.
BoneInfluence WeldTestInfluence(float w0, int bone0)
{
    BoneInfluence influence = {{w0, 1 - w0, 0, 0}, {bone0, 1, 0, 0}};
    return influence;
}
}  // namespace

TEST(VertexWelding, WeldsDuplicatesAndRemapsTriangles)
{
    dynamic_array<Vector3f> positions =
        WeldTestPositions({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {7, 8, 9}});
    dynamic_array<uint16_t> triangles = WeldTestIndices({0, 1, 2, 2, 3, 1});
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexArray(positions, triangles, remap));
    // Vertex 2 repeats vertex 0 and maps to 0, so vertex 3 moves down to index 2.
    EXPECT_EQ(WeldTestVector(remap), (std::vector<uint16_t>{0, 1, 0, 2}));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], Vector3f(1, 2, 3));
    EXPECT_EQ(positions[1], Vector3f(4, 5, 6));
    EXPECT_EQ(positions[2], Vector3f(7, 8, 9));
    // The first triangle 0, 1, 2 becomes 0, 1, 0. It has collapsed to an edge but stays in the
    // list, so the index count does not change.
    EXPECT_EQ(WeldTestVector(triangles), (std::vector<uint16_t>{0, 1, 0, 0, 2, 1}));
}

TEST(VertexWelding, AllDifferentLeavesTheArrays)
{
    // The second position differs from the first in z alone, and the third has the first one's
    // coordinates in reverse, so neither a partial comparison nor one that ignores order would
    // pass.
    dynamic_array<Vector3f> positions = WeldTestPositions({{1, 2, 3}, {1, 2, 4}, {3, 2, 1}});
    dynamic_array<uint16_t> triangles = WeldTestIndices({0, 1, 2});
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(WeldVertexArray(positions, triangles, remap));
    EXPECT_EQ(WeldTestVector(remap), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[1], Vector3f(1, 2, 4));
    EXPECT_EQ(WeldTestVector(triangles), (std::vector<uint16_t>{0, 1, 2}));

    // No positions, and one position: nothing to weld.
    for (size_t n : {0u, 1u})
    {
        dynamic_array<Vector3f> few = WeldTestPositions({{5, 5, 5}});
        few.resize_uninitialized(n);
        dynamic_array<uint16_t> none;
        EXPECT_FALSE(WeldVertexArray(few, none, remap)) << n;
        // remap still holds three entries from the call above, so this also shows that each call
        // replaces the old content.
        EXPECT_EQ(remap.size(), n);
    }
}

// -0 equals 0 in every coordinate (their bit patterns differ, so the hash must
// put them together), and a sign that differs from a non-zero value does not.
TEST(VertexWelding, NegativeZeroWeldsWithZero)
{
    dynamic_array<Vector3f> positions =
        WeldTestPositions({{0, 0, 0}, {-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, -0.0f}, {-0.0f, -0.0f, -0.0f}, {-1, 0, 0}, {1, 0, 0}});
    dynamic_array<uint16_t> triangles;
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexArray(positions, triangles, remap));
    EXPECT_EQ(WeldTestVector(remap), (std::vector<uint16_t>{0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(positions.size(), 3u);
}

TEST(VertexWelding, InfluencesMustMatchToo)
{
    // All positions are equal, so the influences alone decide what welds.
    dynamic_array<Vector3f> positions = WeldTestPositions({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    dynamic_array<BoneInfluence> influences;
    // Same; weights 0.0000005 apart (weld); another bone (no weld); weights 0.01 apart (no weld).
    const BoneInfluence list[] = {WeldTestInfluence(0.5f, 3), WeldTestInfluence(0.5000005f, 3), WeldTestInfluence(0.5f, 4),
                                  WeldTestInfluence(0.51f, 3)};
    influences.assign(list, list + 4);
    dynamic_array<uint16_t> triangles = WeldTestIndices({0, 1, 2, 1, 2, 3});
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexArray(positions, influences, triangles, remap));
    EXPECT_EQ(WeldTestVector(remap), (std::vector<uint16_t>{0, 0, 1, 2}));
    ASSERT_EQ(influences.size(), 3u);
    // Old vertex 2 now sits at index 1, which shows that the influences are compacted in step with
    // the positions.
    EXPECT_EQ(influences[1].boneIndex[0], 4);
    EXPECT_FLOAT_EQ(influences[2].weight[0], 0.51f);
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(WeldTestVector(triangles), (std::vector<uint16_t>{0, 0, 1, 0, 1, 2}));
}

// Against a quadratic search over many positions drawn from few values, so
// that buckets hold long chains and most vertices weld.
TEST(VertexWelding, MatchesABruteForceSearch)
{
    // The fixed seed makes the generator give the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // The two zeros compare equal, which leaves 7 distinct values for x and y. z draws from the
    // first four entries, so it has 3, and the 3000 positions hold at most 7 * 7 * 3 = 147
    // different ones.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e-30f, std::numeric_limits<float>::infinity()};
    dynamic_array<Vector3f> positions;
    for (int i = 0; i < 3000; ++i)
        positions.push_back(Vector3f(values[random() % 8], values[random() % 8], values[random() % 4]));
    dynamic_array<uint16_t> triangles;
    for (int i = 0; i < 999; ++i)
        triangles.push_back(static_cast<uint16_t>(random() % positions.size()));

    std::vector<Vector3f> uniques;
    std::vector<uint16_t> expectedRemap;
    for (const Vector3f& p : positions)
    {
        size_t u = 0;
        // A position not seen before stops at u == uniques.size(), which is the index it gets when
        // it is appended. This numbers the uniques by first appearance, as the weld must.
        while (u < uniques.size() && !(uniques[u] == p))
            ++u;
        if (u == uniques.size())
            uniques.push_back(p);
        expectedRemap.push_back(static_cast<uint16_t>(u));
    }
    std::vector<uint16_t> expectedTriangles;
    // Has to run before the weld, which overwrites triangles with the new indices.
    for (uint16_t t : triangles)
        expectedTriangles.push_back(expectedRemap[t]);

    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexArray(positions, triangles, remap));
    EXPECT_EQ(WeldTestVector(remap), expectedRemap);
    ASSERT_EQ(positions.size(), uniques.size());
    for (size_t u = 0; u < uniques.size(); ++u)
        EXPECT_EQ(positions[u], uniques[u]) << u;
    EXPECT_EQ(WeldTestVector(triangles), expectedTriangles);
}

// What mesh data cannot soundly give: each refused with a logged error, the
// arrays untouched and no remap.
TEST(VertexWelding, BadInputsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        size_t positionCount;
        size_t nanAt;  // coordinate index, or SIZE_MAX
        size_t influenceCount;
        // Since 0 stands for none, this can't ask for index 0, which is valid in every case here
        // anyway.
        uint16_t badTriangleIndex;  // 0: none
        bool refused;
    };
    // Indices are 16 bits wide, so 65,536 positions still fit with 65535 as the last index, and
    // one more does not. An influence count of 0 means no influences and is accepted; any other
    // count must equal the position count.
    const Case cases[] = {
        {"65,537 positions", 65537, SIZE_MAX, 0, 0, true},
        {"65,536 positions", 65536, SIZE_MAX, 0, 0, false},
        {"NaN x", 4, 0, 0, 0, true},
        {"NaN z of the last", 4, 11, 0, 0, true},
        {"fewer influences than positions", 4, SIZE_MAX, 3, 0, true},
        {"more influences than positions", 4, SIZE_MAX, 5, 0, true},
        {"triangle index equal to the count", 4, SIZE_MAX, 0, 4, true},
        {"triangle index far beyond", 4, SIZE_MAX, 4, 65535, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        dynamic_array<Vector3f> positions;
        // Every position the same but the last: a weld that goes ahead welds.
        positions.resize_initialized(c.positionCount, Vector3f(1, 2, 3));
        // Must come before the NaN is written. Coordinate 11 is 11 / 3 = position 3, 11 % 3 = z,
        // which lies in this last position and would otherwise be overwritten.
        positions.back() = Vector3f(4, 5, 6);
        if (c.nanAt != SIZE_MAX)
            positions[c.nanAt / 3][c.nanAt % 3] = nan;
        dynamic_array<BoneInfluence> influences;
        influences.resize_initialized(c.influenceCount, WeldTestInfluence(1, 0));
        dynamic_array<uint16_t> triangles = WeldTestIndices({0, 1, 2});
        if (c.badTriangleIndex != 0)
            triangles.push_back(c.badTriangleIndex);
        // Filled with stale entries so that an empty remap after a refusal proves it was cleared.
        dynamic_array<uint16_t> remap = WeldTestIndices({9, 9});
        const std::vector<Vector3f> positionsBefore(positions.begin(), positions.end());
        const std::vector<uint16_t> trianglesBefore = WeldTestVector(triangles);

        const bool welded = WeldVertexArray(positions, influences, triangles, remap);
        EXPECT_EQ(welded, !c.refused) << c.what;
        EXPECT_EQ(log.Errors().size(), c.refused ? 1u : 0u) << c.what;
        if (!c.refused)
        {
            EXPECT_EQ(positions.size(), 2u) << c.what;
            continue;
        }
        EXPECT_TRUE(remap.empty()) << c.what;
        ASSERT_EQ(positions.size(), c.positionCount) << c.what;
        // Compared as bytes because NaN is not equal to itself, so an untouched array with a NaN
        // would fail an elementwise comparison.
        EXPECT_EQ(memcmp(positions.data(), positionsBefore.data(), c.positionCount * sizeof(Vector3f)), 0) << c.what;
        EXPECT_EQ(influences.size(), c.influenceCount) << c.what;
        EXPECT_EQ(WeldTestVector(triangles), trianglesBefore) << c.what;
    }
}
