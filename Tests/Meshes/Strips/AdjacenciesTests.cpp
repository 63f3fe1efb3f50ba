#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/Meshes/Strips/Adjacencies.h"

using Vezod::AdjTriangle;
using Vezod::kNoAdjacency;
using Vezod::kNoEdge;

TEST(Adjacencies, EdgeLookUps)
{
    const AdjTriangle triangle = {{10, 20, 30}, {kNoAdjacency, kNoAdjacency, kNoAdjacency}};
    struct Case
    {
        uint32_t a, b;
        uint8_t edge;          // either direction
        uint8_t directed;      // a -> b in the winding
        uint8_t reversed;      // b -> a in the winding
        uint32_t opposite;
    };
    const Case cases[] = {
        {10, 20, 0, 0, kNoEdge, 30},
        {20, 10, 0, kNoEdge, 0, 30},
        {30, 10, 1, 1, kNoEdge, 20},
        {10, 30, 1, kNoEdge, 1, 20},
        {20, 30, 2, 2, kNoEdge, 10},
        {30, 20, 2, kNoEdge, 2, 10},
        {10, 40, kNoEdge, kNoEdge, kNoEdge, kNoAdjacency},
        {10, 10, kNoEdge, kNoEdge, kNoEdge, kNoAdjacency},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(triangle.FindEdge(c.a, c.b), c.edge) << c.a << "-" << c.b;
        EXPECT_EQ(triangle.FindEdgeDirectional(c.a, c.b, false), c.directed) << c.a << "-" << c.b;
        EXPECT_EQ(triangle.FindEdgeDirectional(c.a, c.b, true), c.reversed) << c.a << "-" << c.b;
        EXPECT_EQ(triangle.OppositeVertex(c.a, c.b), c.opposite) << c.a << "-" << c.b;
    }
}

TEST(Adjacencies, LinksNameTheNeighbourAndItsEdge)
{
    // Triangle 1 holds the shared pair 1-2 as its edge 1 (v0-v2), triangle 0 as
    // its edge 2 (v1-v2); triangle 2 shares 0-1 with triangle 0 through its edge 0.
    const uint32_t indices[] = {0, 1, 2, 1, 3, 2, 1, 0, 4};
    Vezod::Adjacencies adjacencies;
    ASSERT_TRUE(adjacencies.Init(nullptr, indices, 3));
    ASSERT_EQ(adjacencies.GetTriangleCount(), 3u);
    const AdjTriangle* t = adjacencies.GetTriangles();
    EXPECT_EQ(t[0].ATri[0], 0x00000002u);  // triangle 2, its edge 0
    EXPECT_EQ(t[0].ATri[1], kNoAdjacency);
    EXPECT_EQ(t[0].ATri[2], 0x40000001u);  // triangle 1, its edge 1
    EXPECT_EQ(t[1].ATri[0], kNoAdjacency);
    EXPECT_EQ(t[1].ATri[1], 0x80000000u);  // triangle 0, its edge 2
    EXPECT_EQ(t[1].ATri[2], kNoAdjacency);
    EXPECT_EQ(t[2].ATri[0], 0x00000000u);  // triangle 0, its edge 0
    EXPECT_EQ(Vezod::AdjacencyTriangle(t[0].ATri[2]), 1u);
    EXPECT_EQ(Vezod::AdjacencyEdge(t[0].ATri[2]), 1u);
    EXPECT_EQ(t[1].VRef[0], 1u);
    EXPECT_EQ(t[1].VRef[2], 2u);

    // The 16-bit list is read when it is given, and a second Init starts over.
    const uint16_t indices16[] = {5, 6, 7};
    ASSERT_TRUE(adjacencies.Init(indices16, indices, 1));
    ASSERT_EQ(adjacencies.GetTriangleCount(), 1u);
    EXPECT_EQ(adjacencies.GetTriangles()[0].VRef[0], 5u);
    EXPECT_EQ(adjacencies.GetTriangles()[0].ATri[2], kNoAdjacency);
}

TEST(Adjacencies, RefusesWhatIsNotASurface)
{
    const uint32_t threeOnOneEdge[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    // Every edge of a triangle with one vertex three times is the same edge.
    const uint32_t point[] = {3, 3, 3};
    // A degenerate triangle holds the pair 1-2 twice, so a neighbour on it makes three.
    const uint32_t degenerateOnAnEdge[] = {1, 2, 1, 2, 1, 5};
    struct Case
    {
        const char* what;
        const uint32_t* indices;
        uint32_t triangles;
    };
    const Case cases[] = {
        {"three triangles on one edge", threeOnOneEdge, 3},
        {"a point", point, 1},
        {"a degenerate triangle on a shared edge", degenerateOnAnEdge, 2},
        {"no triangles", threeOnOneEdge, 0},
        {"no indices", nullptr, 2},
        {"more triangles than a link can name", threeOnOneEdge, Vezod::Adjacencies::kMaxTriangles + 1},
    };
    for (const Case& c : cases)
    {
        Vezod::Adjacencies adjacencies;
        EXPECT_FALSE(adjacencies.Init(nullptr, c.indices, c.triangles)) << c.what;
        EXPECT_EQ(adjacencies.GetTriangleCount(), 0u) << c.what;
    }
    // A degenerate triangle alone links its doubled edge to itself.
    Vezod::Adjacencies adjacencies;
    ASSERT_TRUE(adjacencies.Init(nullptr, degenerateOnAnEdge, 1));
    EXPECT_EQ(adjacencies.GetTriangles()[0].ATri[0], 0u);
}

namespace
{
// The links worked out the slow way: every pair of triangles that share a pair
// of references, by each one's first edge holding that pair. Empty when three
// triangles (or a degenerate one and another) hold one pair.
std::vector<uint32_t> AdjacenciesByPairs(const std::vector<uint32_t>& indices)
{
    const uint32_t count = static_cast<uint32_t>(indices.size() / 3);
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t> > holders;
    for (uint32_t t = 0; t < count; ++t)
    {
        const uint32_t* v = &indices[3 * t];
        const uint32_t pairs[3][2] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
        for (const auto& p : pairs)
            holders[std::minmax(p[0], p[1])].push_back(t);
    }
    std::vector<uint32_t> links(3 * size_t(count), kNoAdjacency);
    for (const auto& entry : holders)
    {
        if (entry.second.size() > 2)
            return {};
        if (entry.second.size() < 2)
            continue;
        const uint32_t a = entry.second[0], b = entry.second[1];
        const AdjTriangle ta = {{indices[3 * a], indices[3 * a + 1], indices[3 * a + 2]}, {}};
        const AdjTriangle tb = {{indices[3 * b], indices[3 * b + 1], indices[3 * b + 2]}, {}};
        const uint8_t ea = ta.FindEdge(entry.first.first, entry.first.second);
        const uint8_t eb = tb.FindEdge(entry.first.first, entry.first.second);
        links[3 * a + ea] = Vezod::MakeAdjacencyLink(b, eb);
        links[3 * b + eb] = Vezod::MakeAdjacencyLink(a, ea);
    }
    return links;
}

std::vector<uint32_t> AdjacenciesGrid(uint32_t columns, uint32_t rows, uint32_t base)
{
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < rows; ++y)
    {
        for (uint32_t x = 0; x < columns; ++x)
        {
            const uint32_t v = base + y * (columns + 1) + x;
            grid.insert(grid.end(), {v, v + columns + 1, v + 1, v + 1, v + columns + 1, v + columns + 2});
        }
    }
    return grid;
}
}  // namespace

// The database links every pair of triangles on a shared pair of references,
// whatever the spread of the references (counted or sorted), the triangle
// order, the windings and the size of a vertex's fan.
TEST(Adjacencies, LinksMatchEveryPairOfTrianglesOnAPair)
{
    std::mt19937 random(7);
    std::vector<uint32_t> shuffled = AdjacenciesGrid(30, 20, 0);
    for (size_t t = shuffled.size() / 3 - 1; t > 0; --t)
    {
        const size_t other = random() % (t + 1);
        std::swap_ranges(shuffled.begin() + 3 * t, shuffled.begin() + 3 * t + 3, shuffled.begin() + 3 * other);
        if (random() % 4 == 0)
            std::rotate(shuffled.begin() + 3 * t, shuffled.begin() + 3 * t + 1, shuffled.begin() + 3 * t + 3);
        if (random() % 8 == 0)
            std::swap(shuffled[3 * t], shuffled[3 * t + 1]);
    }
    std::vector<uint32_t> fan;
    for (uint32_t i = 1; i < 200; ++i)
        fan.insert(fan.end(), {0, i, i + 1});
    fan.insert(fan.end(), {0, 200, 1});
    std::vector<uint32_t> soup;
    for (int i = 0; i < 3 * 400; ++i)
        soup.push_back(random() % 500);
    std::vector<uint32_t> scattered = AdjacenciesGrid(9, 9, 0);
    for (uint32_t& index : scattered)
        index *= 0x10001u;
    // Close first references, but one second reference far above them all.
    std::vector<uint32_t> farSecond = AdjacenciesGrid(10, 10, 0);
    farSecond.insert(farSecond.end(), {1, 0, 0xFFFFFF00u});
    std::vector<uint32_t> degenerate = AdjacenciesGrid(6, 6, 0);
    degenerate.insert(degenerate.end(), {200, 200, 201, 300, 301, 300});
    struct Case
    {
        const char* what;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {
        {"a grid", AdjacenciesGrid(17, 9, 0)},
        {"a grid from a high first index", AdjacenciesGrid(17, 9, 0xFFFFF000u)},
        {"a shuffled grid with some triangles turned or flipped", shuffled},
        {"a closed fan of 200 triangles", fan},
        {"references spread far wider than the triangles", scattered},
        {"one second reference far above the first ones", farSecond},
        {"degenerate triangles apart from the rest", degenerate},
        {"a soup of random triangles", soup},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint32_t> expected = AdjacenciesByPairs(c.indices);
        Vezod::Adjacencies adjacencies;
        const bool built = adjacencies.Init(nullptr, c.indices.data(), static_cast<uint32_t>(c.indices.size() / 3));
        ASSERT_EQ(built, !expected.empty()) << c.what;
        if (!built)
            continue;
        std::vector<uint32_t> links;
        for (uint32_t t = 0; t < adjacencies.GetTriangleCount(); ++t)
            links.insert(links.end(), adjacencies.GetTriangles()[t].ATri, adjacencies.GetTriangles()[t].ATri + 3);
        EXPECT_EQ(links, expected) << c.what;
    }
}
