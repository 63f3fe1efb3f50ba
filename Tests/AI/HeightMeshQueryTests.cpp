// Height queries over height meshes against a brute force over every triangle,
// their documented cases, the tree build, and the checks of stored meshes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/AI/HeightMeshQuery.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A right triangle with its corner at (x, 0) and its sides along x and z; y1 is the height at the
// far x end. It has no tree nodes, so tests using it also cover meshes stored without a tree.
HeightMeshData Triangle(float y0, float y1, float y2, float size = 4.0f, float x = 0.0f)
{
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(x, y0, 0));
    mesh.m_Vertices.push_back(Vector3f(x + size, y1, 0));
    mesh.m_Vertices.push_back(Vector3f(x, y2, size));
    for (int i : {0, 1, 2})
        mesh.m_Indices.push_back(i);
    const float lo = std::min({y0, y1, y2}), hi = std::max({y0, y1, y2});
    // The box is given as centre and half size: heights 0, 4, 0 give a y centre of 2 and a half
    // height of 2.
    mesh.m_Bounds = AABB(Vector3f(x + size / 2, (lo + hi) / 2, size / 2), Vector3f(size / 2, (hi - lo) / 2, size / 2));
    return mesh;
}

// The two arrays AddHeightData takes by address. The heightmaps stay empty in all the tests here.
struct Registered
{
    std::vector<HeightMeshData> meshes;
    dynamic_array<HeightmapData> heightmaps;
};

// Returns the height after the call, which is the y passed in when nothing was found; found tells
// that case from a surface at the same height.
float Query(const HeightMeshQuery& query, float x, float y, float z, bool* found = nullptr)
{
    float p[3] = {x, y, z};
    const bool ok = query.SetPositionHeight(p);
    if (found != nullptr)
        *found = ok;
    return p[1];
}
}  // namespace

TEST(HeightMeshQuery, NothingRegisteredLeavesThePosition)
{
    HeightMeshQuery query;
    query.Init(0.5f, 0.1f);
    // Starts as true so that the false expected below must have been written by the query.
    bool found = true;
    EXPECT_EQ(3.0f, Query(query, 1, 3, 1, &found));
    EXPECT_FALSE(found);
    Registered empty;
    query.AddHeightData(1, &empty.meshes, &empty.heightmaps);
    EXPECT_EQ(3.0f, Query(query, 1, 3, 1, &found));
    EXPECT_FALSE(found) << "an asset without height data makes no entry";
}

TEST(HeightMeshQuery, OnlySurfacesBelowTheRaisedPositionCount)
{
    const struct
    {
        float height;
        bool found;
    } cases[] = {{0.0f, true}, {1.4f, true}, {1.5f, false}};
    // The position at y 1 is raised by 0.5 to 1.5 and the comparison is strict, so 1.4 counts and
    // 1.5 does not. On a miss the height must still be 1.
    for (const auto& c : cases)
    {
        HeightMeshQuery query;
        query.Init(0.5f, 0.1f);
        Registered data;
        data.meshes.push_back(Triangle(c.height, c.height, c.height));
        query.AddHeightData(3, &data.meshes, &data.heightmaps);
        bool found = false;
        const float h = Query(query, 1, 1, 1, &found);
        EXPECT_EQ(c.found, found) << c.height;
        EXPECT_EQ(c.found ? c.height : 1.0f, h) << c.height;
    }
}

TEST(HeightMeshQuery, SlopedTriangleGivesItsHighestPointInTheSquare)
{
    HeightMeshQuery query;
    query.Init(10.0f, 0.5f);
    Registered data;
    data.meshes.push_back(Triangle(0, 4, 0));  // rises along x by 1 per unit
    query.AddHeightData(1, &data.meshes, &data.heightmaps);
    // The square reaches from x 0.5 to 1.5, and height equals x on this triangle, so its highest
    // point inside is 1.5 rather than the 1 under the centre.
    EXPECT_NEAR(1.5f, Query(query, 1, 0, 1), 1e-5f) << "x up to 1.5 inside the square";
}

TEST(HeightMeshQuery, TrianglesOutsideTheSquareGiveNothingAndTouchingCounts)
{
    const struct
    {
        float x;
        bool found;
    } cases[] = {{2.0f, true}, {1.9999f, false}, {2.1f, true}};
    for (const auto& c : cases)
    {
        // The square around (x - 2, z 1) of half side 2 ends at x; the
        // triangle starts at x = 2.
        HeightMeshQuery query;
        query.Init(1.0f, 2.0f);
        Registered data;
        data.meshes.push_back(Triangle(0, 0, 0, 4.0f, 2.0f));
        query.AddHeightData(1, &data.meshes, &data.heightmaps);
        bool found = false;
        // For 2.0 the centre is 0 and the square ends exactly on the triangle's edge, which
        // counts. For 1.9999 it ends just short of it.
        Query(query, c.x - 2.0f, 0, 1, &found);
        EXPECT_EQ(c.found, found) << c.x;
    }
}

// A clipped triangle turned slightly concave by rounding can cross a cut
// plane more than twice; the clip keeps to the buffer its callers give it.
TEST(HeightMeshQuery, ClipStopsAtItsCapacity)
{
    // Seven points zigzagging across x = 0.
    std::vector<Vector3f> zigzag;
    // Even points lie at x 1 and odd ones at -1, so four are inside and six of the seven edges
    // cross the plane. An unlimited clip would give 4 + 6 = 10 points, more than the buffer holds.
    for (int i = 0; i < HeightMeshQuery::kMaxClipVertices; ++i)
        zigzag.push_back(Vector3f(i % 2 == 0 ? 1.0f : -1.0f, 0, static_cast<float>(i)));
    std::vector<Vector3f> out(HeightMeshQuery::kMaxClipVertices);
    const int n = HeightMeshQuery::ClipPoly(zigzag.data(), static_cast<int>(zigzag.size()), out.data(), Vector3f(1, 0, 0), 0);
    EXPECT_EQ(HeightMeshQuery::kMaxClipVertices, n);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(out[i].x, 0.0f) << i;
}

TEST(HeightMeshQuery, InitKeepsAMinimumExtent)
{
    HeightMeshQuery query;
    // NaN compares false with everything, so the clamp has to be written such that a failed
    // comparison yields the minimum; one that only tests for a smaller extent would let NaN
    // through.
    for (float extent : {0.0001f, -1.0f, std::nanf("")})
    {
        query.Init(0.2f, extent);
        EXPECT_EQ(0.001f, query.GetSampleExtent());
    }
    query.Init(0.2f, 0.3f);
    EXPECT_EQ(0.3f, query.GetSampleExtent());
}

TEST(HeightMeshQuery, TreeOfFourTrianglesAndItsSmallCases)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<int32_t> indices;
    // Triangle t starts at x = 3t and owns vertices 3t to 3t + 2, so an index tells which triangle
    // it belongs to. The fifth is left out of the indices until the split of five.
    for (int t = 0; t < 5; ++t)
    {
        const float x = static_cast<float>(t * 3);
        vertices.push_back(Vector3f(x, 0, 0));
        vertices.push_back(Vector3f(x + 1, 0, 0));
        vertices.push_back(Vector3f(x, 0, 1));
    }
    // Triangles stored out of order along x: 2, 0, 3, 1.
    for (int t : {2, 0, 3, 1})
        for (int k = 0; k < 3; ++k)
            indices.push_back(t * 3 + k);
    dynamic_array<HeightMeshBVNode> nodes;
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(vertices, indices, nodes, 1));
    ASSERT_EQ(7u, nodes.size());
    // Nodes are stored depth first. A leaf holds its first triangle and the count n; an inner node
    // holds minus the number of nodes below it, which a walk uses to skip them. The root has 6
    // below it, and nodes 1 and 4 have two leaves each.
    const int expected[7] = {-6, -2, 0, 1, -2, 2, 3};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(expected[i], nodes[i].i) << i;
        if (nodes[i].i >= 0)
        {
            EXPECT_EQ(1, nodes[i].n) << i;
        }
    }
    // The build reorders the index triples themselves, since a leaf can only name a consecutive
    // run of triangles.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(t * 3, indices[t * 3]) << "leaves in x order";

    // At most the leaf size: one leaf over the unchanged indices.
    dynamic_array<int32_t> same(indices);
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(vertices, same, nodes, 4));
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(0, nodes[0].i);
    EXPECT_EQ(4, nodes[0].n);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), indices.begin()));

    // Five items split into 2 and 3.
    for (int k = 0; k < 3; ++k)
        same.push_back(12 + k);
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(vertices, same, nodes, 3));
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ(2, nodes[1].n);
    EXPECT_EQ(3, nodes[2].n);

    // Two indices make no whole triangle. That is still a success, and the three nodes left from
    // the build above must be cleared.
    dynamic_array<int32_t> two;
    two.push_back(0);
    two.push_back(1);
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(vertices, two, nodes, 1));
    EXPECT_TRUE(nodes.empty());
}

TEST(HeightMeshQuery, TreeWalkMatchesBruteForceOverEveryTriangle)
{
    // The seed is fixed, so a failing trial number names the same case on each run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coord(0.0f, 20.0f), height(-2.0f, 3.0f);
    Registered data;
    HeightMeshData mesh;
    for (int t = 0; t < 120; ++t)
    {
        const float x = coord(random), z = coord(random);
        mesh.m_Vertices.push_back(Vector3f(x, height(random), z));
        mesh.m_Vertices.push_back(Vector3f(x + 1.5f, height(random), z));
        mesh.m_Vertices.push_back(Vector3f(x, height(random), z + 1.5f));
        for (int k = 0; k < 3; ++k)
            mesh.m_Indices.push_back(t * 3 + k);
    }
    // Corners start between 0 and 20 and reach 1.5 further, so x and z span 0 to 21.5 and heights
    // span -2 to 3. These bounds cover every triangle that can be drawn.
    mesh.m_Bounds = AABB(Vector3f(10.75f, 0.5f, 10.75f), Vector3f(10.75f, 2.5f, 10.75f));
    // Copied before the build, so the brute force works on the triangles in their generated order
    // and without nodes.
    HeightMeshData plain = mesh;
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(mesh.m_Vertices, mesh.m_Indices, mesh.m_Nodes, 4));
    data.meshes.push_back(mesh);
    HeightMeshQuery query;
    query.Init(0.3f, 0.25f);
    query.AddHeightData(1, &data.meshes, &data.heightmaps);
    for (int trial = 0; trial < 300; ++trial)
    {
        const Vector3f p(coord(random), height(random), coord(random));
        // GetGeometryHeight is called directly here and takes a position already raised, so the
        // 0.3 given to Init is added by hand.
        const Vector3f raised(p.x, p.y + 0.3f, p.z);
        float best = -1e30f;
        for (size_t t = 0; t < plain.m_Indices.size(); t += 3)
        {
            float h;
            if (HeightMeshQuery::ClosestHeightPointTriangle(raised, 0.25f, plain.m_Vertices[plain.m_Indices[t]],
                                                            plain.m_Vertices[plain.m_Indices[t + 1]],
                                                            plain.m_Vertices[plain.m_Indices[t + 2]], h) &&
                h < raised.y && h > best)
                best = h;
        }
        float h = 0;
        const bool found = query.GetGeometryHeight(raised, h);
        EXPECT_EQ(best > -1e30f, found) << trial;
        if (found)
        {
            // Exact equality is meant: the walk has to reach the same best triangle and compute
            // its height in the same way as the brute force.
            EXPECT_EQ(best, h) << trial;
        }
    }
}

// Each case spoils the first mesh of an asset and keeps a good second one. The spoiled mesh must
// give one error and no height, without taking its neighbour down with it.
TEST(HeightMeshQuery, MalformedMeshesAreDroppedWithAnError)
{
    const struct
    {
        const char* name;
        void (*spoil)(HeightMeshData&);
    } cases[] = {
        {"index count", [](HeightMeshData& m) { m.m_Indices.push_back(0); }},
        {"index past the vertices", [](HeightMeshData& m) { m.m_Indices[1] = 3; }},
        {"negative index", [](HeightMeshData& m) { m.m_Indices[2] = -1; }},
        {"leaf past the triangles",
         [](HeightMeshData& m) {
             m.m_Nodes.push_back(HeightMeshBVNode());
             m.m_Nodes[0].i = 0;
             m.m_Nodes[0].n = 2;
         }},
        {"skip past the tree",
         [](HeightMeshData& m) {
             m.m_Nodes.push_back(HeightMeshBVNode());
             // The most negative value has no positive counterpart in 32 bits, so a check that
             // first negates the skip in that width would overflow.
             m.m_Nodes[0].i = INT32_MIN;
         }},
    };
    for (const auto& c : cases)
    {
        Registered data;
        data.meshes.push_back(Triangle(0, 0, 0));
        c.spoil(data.meshes[0]);
        data.meshes.push_back(Triangle(0.5f, 0.5f, 0.5f, 4.0f, 10.0f));
        HeightMeshQuery query;
        query.Init(1.0f, 0.1f);
        LogCapture capture;
        query.AddHeightData(1, &data.meshes, &data.heightmaps);
        EXPECT_EQ(1u, capture.Errors().size()) << c.name;
        bool found = true;
        Query(query, 1, 0, 1, &found);
        EXPECT_FALSE(found) << c.name;
        // The second triangle starts at x 10, away from the first, so only it can give the 0.5
        // here.
        EXPECT_EQ(0.5f, Query(query, 11, 0, 1, &found)) << c.name << ": the asset's other mesh still counts";
    }
}

// Raised from 0.5 to 1.5, the position has both surfaces below it, so the answer shows which are
// registered: 0.7 while the high one is, 0 once only the low one is left.
TEST(HeightMeshQuery, SurfacesAreReplacedAndRemovedById)
{
    Registered low, high;
    low.meshes.push_back(Triangle(0, 0, 0));
    high.meshes.push_back(Triangle(0.7f, 0.7f, 0.7f));
    HeightMeshQuery query;
    query.Init(1.0f, 0.1f);
    query.AddHeightData(1, &low.meshes, &low.heightmaps);
    query.AddHeightData(2, &high.meshes, &high.heightmaps);
    EXPECT_EQ(0.7f, Query(query, 1, 0.5f, 1)) << "the highest surface below the raised position";
    query.RemoveHeightData(2);
    EXPECT_EQ(0.0f, Query(query, 1, 0.5f, 1));
    query.AddHeightData(1, &high.meshes, &high.heightmaps);
    EXPECT_EQ(0.7f, Query(query, 1, 0.5f, 1)) << "overwritten";
    // Removing an ID that was never added must change nothing.
    query.RemoveHeightData(9);
    EXPECT_EQ(0.7f, Query(query, 1, 0.5f, 1));
}
