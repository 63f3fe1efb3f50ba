#include <gtest/gtest.h>

#include <cstdint>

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
