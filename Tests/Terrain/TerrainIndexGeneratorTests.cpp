// The patch index lists and their strip cache, checked geometrically: every
// mask's triangles cover the 256 cells once with one winding and use only even
// vertices along their coarser sides, and the cached strip read back gives the
// list's triangles.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

namespace
{
struct Point
{
    double x, z;
};

Point VertexPoint(uint32_t index)
{
    return Point{double(index / 17), double(index % 17)};
}

// Twice the signed area in (x, z); (0, 0), (0, 1), (1, 1) gives -1.
double SignedArea2(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

bool Inside(const Point& p, const Point& a, const Point& b, const Point& c)
{
    const double d1 = SignedArea2(a, b, p), d2 = SignedArea2(b, c, p), d3 = SignedArea2(c, a, p);
    return (d1 < 0 && d2 < 0 && d3 < 0) || (d1 > 0 && d2 > 0 && d3 > 0);
}

std::vector<uint32_t> PatchList(int mask)
{
    unsigned int count = 0;
    uint32_t* indices = TerrainIndexGenerator::GetIndexBuffer(mask, count);
    std::vector<uint32_t> list(indices, indices + count);
    VEZOD_FREE(kMemVertexData, indices);
    return list;
}

// A triangle as its rotation starting at the smallest index (winding kept).
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::multiset<std::array<uint32_t, 3>> Triangles(const std::vector<uint32_t>& list)
{
    std::multiset<std::array<uint32_t, 3>> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return triangles;
}

int Bits(int mask)
{
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
}
}  // namespace

TEST(TerrainIndexGenerator, EveryMaskCoversEachCellOnceWithOneWindingAndStitchesItsCoarserSides)
{
    // Sample points inside a cell that lie on none of the lists' edges (no
    // cell diagonal, no vertical or horizontal line).
    const Point offsets[] = {{0.3, 0.55}, {0.7, 0.2}, {0.1, 0.8}, {0.6, 0.9}};
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE("mask " + std::to_string(mask));
        const std::vector<uint32_t> list = PatchList(mask);
        ASSERT_EQ(list.size(), 1440u + 24u * unsigned(Bits(mask)));
        std::vector<int> covered(256 * 4, 0);
        double area = 0.0;
        for (size_t i = 0; i < list.size(); i += 3)
        {
            const Point a = VertexPoint(list[i]), b = VertexPoint(list[i + 1]), c = VertexPoint(list[i + 2]);
            const double signedArea = SignedArea2(a, b, c);
            ASSERT_LT(signedArea, 0.0) << "triangle " << i / 3 << ": " << list[i] << " " << list[i + 1] << " " << list[i + 2];
            area -= signedArea * 0.5;
            for (int cx = 0; cx < 16; ++cx)
                for (int cz = 0; cz < 16; ++cz)
                    for (int s = 0; s < 4; ++s)
                        covered[size_t((cx * 16 + cz) * 4 + s)] += Inside(Point{cx + offsets[s].x, cz + offsets[s].z}, a, b, c) ? 1 : 0;
        }
        EXPECT_DOUBLE_EQ(area, 256.0);
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), 256 * 4);
        // A coarser side uses only the even vertices of its edge.
        for (uint32_t index : list)
        {
            const int x = int(index / 17), z = int(index % 17);
            if ((mask & 1) == 0 && x == 0)
            {
                EXPECT_EQ(z % 2, 0) << "side 0 uses " << index;
            }
            if ((mask & 2) == 0 && x == 16)
            {
                EXPECT_EQ(z % 2, 0) << "side 1 uses " << index;
            }
            if ((mask & 4) == 0 && z == 16)
            {
                EXPECT_EQ(x % 2, 0) << "side 2 uses " << index;
            }
            if ((mask & 8) == 0 && z == 0)
            {
                EXPECT_EQ(x % 2, 0) << "side 3 uses " << index;
            }
        }
    }
}

TEST(TerrainIndexGenerator, TheFullGridRunsRowsOfIncreasingZAndCellsOfIncreasingX)
{
    const std::vector<uint32_t> list = PatchList(15);
    ASSERT_EQ(list.size(), 1536u);
    // Cell (x, z): (x, z) (x, z + 1) (x + 1, z + 1), then (x, z) (x + 1, z + 1) (x + 1, z).
    size_t at = 0;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
        {
            const uint32_t v = uint32_t(17 * x + z);
            const uint32_t expected[6] = {v, v + 1, v + 18, v, v + 18, v + 17};
            for (uint32_t e : expected)
                ASSERT_EQ(list[at++], e) << "cell " << x << "," << z;
        }
}

TEST(TerrainIndexGenerator, TheCoarsestMaskHoldsTheFourFansAndTheFourCornerBlocksFirst)
{
    const std::vector<uint32_t> list = PatchList(0);
    ASSERT_EQ(list.size(), 1440u);
    // Sides 0..3 (54 indices each), then corners 0..3 (12 each).
    const uint32_t side0[3] = {17 * 1 + 2, 17 * 0 + 2, 17 * 1 + 3};
    const uint32_t side3Last[3] = {17 * 14 + 0, 17 * 13 + 1, 17 * 14 + 1};
    const uint32_t corner0[3] = {14, 32, 31};
    const uint32_t corner3Last[3] = {238, 256, 272};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list[size_t(i)], side0[i]);
        EXPECT_EQ(list[size_t(4 * 54 - 3 + i)], side3Last[i]);
        EXPECT_EQ(list[size_t(4 * 54 + i)], corner0[i]);
        EXPECT_EQ(list[size_t(4 * 54 + 4 * 12 - 3 + i)], corner3Last[i]);
    }
}

TEST(TerrainIndexGenerator, TheCachedStripReadsBackAsTheListAndIsSharedByEqualLowBits)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE("mask " + std::to_string(mask));
        unsigned int count = 0;
        const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        ASSERT_NE(strip, nullptr) << "every mask makes one strip";
        TempIndexVector<uint32_t> triangles;
        ASSERT_TRUE(Destripify(strip, int(count), triangles));
        EXPECT_EQ(Triangles(std::vector<uint32_t>(triangles.begin(), triangles.end())), Triangles(PatchList(mask)));
        unsigned int again = 0;
        EXPECT_EQ(TerrainIndexGenerator::GetOptimizedIndexStrip(mask, again), strip);
        EXPECT_EQ(again, count);
        // Only the low four bits count, negative masks included.
        EXPECT_EQ(TerrainIndexGenerator::GetOptimizedIndexStrip(mask | 16, again), strip);
        EXPECT_EQ(TerrainIndexGenerator::GetOptimizedIndexStrip(mask - 16, again), strip);
    }
}
