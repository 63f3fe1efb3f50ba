// The carving's detail-mesh operations: splitting by a plane, the tree's
// build and walk with its batches, the three triangle callbacks, and the
// outline simplification and offset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/AI/Carving/DetailMesh.h"

namespace CarveDetailTests
{
dynamic_array<Vector3f> Poly(std::initializer_list<Vector3f> points)
{
    dynamic_array<Vector3f> polygon(kMemTempAlloc);
    for (const Vector3f& p : points)
        polygon.push_back(p);
    return polygon;
}

dynamic_array<Vector2f> Outline(std::initializer_list<Vector2f> points)
{
    dynamic_array<Vector2f> outline(kMemTempAlloc);
    for (const Vector2f& p : points)
        outline.push_back(p);
    return outline;
}

DetailMeshBVNode Item(float x0, float y0, float z0, float x1, float y1, float z1, int i)
{
    DetailMeshBVNode item = {{x0, y0, z0}, {x1, y1, z1}, i};
    return item;
}

// Records the batches it is handed.
struct Recorder : QueryDetailBVTreeCallback
{
    std::vector<std::vector<int>> batches;
    void process(const DetailMesh&, const DetailMeshPoly&, const int* indices, int count) override
    {
        batches.emplace_back(indices, indices + count);
    }
};

TEST(CarveDetail, SplitPolyByPlaneOnTheEdges)
{
    // Inside is x <= 0.
    const Plane plane(Vector3f(1, 0, 0), 0.0f);
    dynamic_array<Vector3f> out(kMemTempAlloc);
    out.push_back(Vector3f(7, 7, 7));
    // One vertex on the plane, the others inside: wholly inside, out untouched.
    EXPECT_EQ(-1, SplitPolyByPlane(out, Poly({Vector3f(0, 0, 0), Vector3f(-1, 0, 1), Vector3f(-1, 0, -1)}), plane));
    EXPECT_EQ(1u, out.size());
    // Two on the plane, one outside: the two, and no crossing for a distance of 0.
    EXPECT_EQ(0, SplitPolyByPlane(out, Poly({Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}), plane));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(Vector3f(0, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(0, 0, 1), out[1]);
    // Wholly outside.
    EXPECT_EQ(1, SplitPolyByPlane(out, Poly({Vector3f(1, 0, 0), Vector3f(2, 0, 1), Vector3f(2, 0, 0)}), plane));
    // More than 32 vertices are not clipped: outside.
    dynamic_array<Vector3f> big(kMemTempAlloc);
    for (int i = 0; i < 40; ++i)
        big.push_back(Vector3f(-1.0f + std::cos(float(i)), 0, std::sin(float(i))));
    EXPECT_EQ(1, SplitPolyByPlane(out, big, plane));
    // The whole hull in place.
    dynamic_array<Plane> hull(kMemTempAlloc);
    hull.push_back(plane);
    hull.push_back(Plane(Vector3f(0, 0, 1), -0.5f));
    dynamic_array<Vector3f> triangle = Poly({Vector3f(-1, 0, 0), Vector3f(-1, 0, 1), Vector3f(1, 0, 1)});
    HullPolygonIntersection(triangle, hull, triangle);
    EXPECT_EQ(3u, triangle.size());
    for (const Vector3f& v : triangle)
        EXPECT_TRUE(v.x <= 1e-6f && v.z <= 0.5f + 1e-6f);
}

TEST(CarveDetail, TreeBuildSplitsAndCounts)
{
    // One item: a leaf; two: a root of -2 over two leaves; three: the left
    // subtree one item, the right two.
    for (int count = 1; count <= 3; ++count)
    {
        dynamic_array<DetailMeshBVNode> items(kMemTempAlloc), nodes(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
            items.push_back(Item(float(i), 0, 0, float(i) + 0.5f, 0.5f, 0.5f, i));
        Subdivide(nodes, items, 0, count);
        ASSERT_EQ(static_cast<size_t>(2 * count - 1), nodes.size());
        if (count == 1)
        {
            EXPECT_EQ(0, nodes[0].i);
        }
        if (count == 2)
        {
            EXPECT_EQ(-2, nodes[0].i);
        }
        if (count == 3)
        {
            // Left gets one item, right two.
            EXPECT_EQ(-4, nodes[0].i);
            EXPECT_GE(nodes[1].i, 0);
            EXPECT_EQ(-2, nodes[2].i);
        }
    }
    // Widest along z: the items come back in z order; x and y extents equal: split along x.
    struct Axis
    {
        std::vector<DetailMeshBVNode> items;
        int axis;
    };
    const Axis axes[] = {
        {{Item(0, 0, 9, 1, 1, 10, 0), Item(0.5f, 0, 0, 1.5f, 1, 1, 1), Item(0.2f, 0, 4, 1.2f, 1, 5, 2)}, 2},
        {{Item(4, 4, 0, 5, 5, 1, 0), Item(0, 0, 0, 1, 1, 1, 1), Item(2, 2, 0, 3, 3, 1, 2)}, 0},
    };
    for (const Axis& a : axes)
    {
        dynamic_array<DetailMeshBVNode> items(kMemTempAlloc), nodes(kMemTempAlloc);
        for (const DetailMeshBVNode& item : a.items)
            items.push_back(item);
        Subdivide(nodes, items, 0, 3);
        for (int i = 0; i + 1 < 3; ++i)
            EXPECT_LE(items[static_cast<size_t>(i)].bmin[a.axis], items[static_cast<size_t>(i + 1)].bmin[a.axis]) << a.axis;
    }
}

TEST(CarveDetail, TheTreeWalkInBatchesOfThirtyTwo)
{
    // 40 triangles in a row along x, each 1 wide, under a tree.
    DetailMesh mesh;
    for (int i = 0; i <= 40; ++i)
    {
        mesh.vertices.push_back(Vector3f(float(i), 0, 0));
        mesh.vertices.push_back(Vector3f(float(i), 0, 1));
    }
    dynamic_array<DetailMeshBVNode> items(kMemTempAlloc);
    for (int t = 0; t < 40; ++t)
    {
        const unsigned short a = static_cast<unsigned short>(2 * t), b = static_cast<unsigned short>(2 * t + 1), c = static_cast<unsigned short>(2 * t + 2);
        for (unsigned short v : {a, b, c, static_cast<unsigned short>(0)})
            mesh.triangles.push_back(v);
        items.push_back(Item(float(t), 0, 0, float(t + 1), 0, 1, t));
    }
    Subdivide(mesh.nodes, items, 0, 40);
    DetailMeshPoly poly = {0, 82, 10, 40, 0, static_cast<int>(mesh.nodes.size())};
    Recorder everything;
    QueryDetailBVTree(mesh, poly, Vector3f(-1, 0, -1), Vector3f(41, 0, 2), &everything);
    ASSERT_EQ(2u, everything.batches.size());
    EXPECT_EQ(32u, everything.batches[0].size());
    EXPECT_EQ(8u, everything.batches[1].size());
    // The triangle index carries the polygon's base.
    EXPECT_GE(*std::min_element(everything.batches[0].begin(), everything.batches[0].end()), 10);
    // A box far above the row, over x 5.5 to 7.5, still finds the three triangles under it.
    Recorder some;
    QueryDetailBVTree(mesh, poly, Vector3f(5.5f, 100, 0.2f), Vector3f(7.5f, 101, 0.4f), &some);
    ASSERT_EQ(1u, some.batches.size());
    std::vector<int> found = some.batches[0];
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<int>{15, 16, 17}), found);
    // No tree and no triangles: no call.
    Recorder none;
    const DetailMeshPoly empty = {0, 0, 0, 0, 0, 0};
    QueryDetailBVTree(mesh, empty, Vector3f(-1, 0, -1), Vector3f(41, 0, 2), &none);
    EXPECT_TRUE(none.batches.empty());
}

TEST(CarveDetail, TheTriangleCallbacks)
{
    DetailMesh mesh;
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 2, 0), Vector3f(10, 0, 10), Vector3f(10, 0, 10.0001f), Vector3f(11, 0, 10)})
        mesh.vertices.push_back(v);
    for (unsigned short v : {0, 1, 2, 0, 3, 4, 5, 0})
        mesh.triangles.push_back(v);
    const DetailMeshPoly poly = {0, 6, 0, 2, 0, 0};
    const int first = 0, sliver = 1;

    // Clip: outside one plane adds nothing; cut into a quad adds two triangles
    // sharing its first vertex.
    dynamic_array<Plane> planes(kMemTempAlloc);
    planes.push_back(Plane(Vector3f(-1, 0, 0), 5.0f));  // inside x >= 5
    ClippedDetailMesh clipped;
    VertexWelder<64> welder(&clipped.vertices, 0.001f);
    DetailClipCallback clip(clipped, planes, welder);
    clip.process(mesh, poly, &first, 1);
    EXPECT_TRUE(clipped.indices.empty());
    planes[0] = Plane(Vector3f(1, 0, 0), -1.0f);  // inside x <= 1
    clip.process(mesh, poly, &first, 1);
    ASSERT_EQ(6u, clipped.indices.size());
    EXPECT_EQ(clipped.indices[0], clipped.indices[3]);
    // A sliver whose vertices weld together: no triangle, its vertices stay.
    ClippedDetailMesh thin;
    VertexWelder<64> coarse(&thin.vertices, 0.01f);
    dynamic_array<Plane> none(kMemTempAlloc);
    DetailClipCallback clipThin(thin, none, coarse);
    clipThin.process(mesh, poly, &sliver, 1);
    EXPECT_TRUE(thin.indices.empty());
    EXPECT_EQ(2u, thin.vertices.size());

    // Hull points: found only when something of the triangle is inside.
    dynamic_array<Vector3f> points(kMemTempAlloc);
    VertexWelder<64> pointWelder(&points, 0.01f);
    DetailHullPointsCallback hullPoints(planes, pointWelder);
    hullPoints.process(mesh, poly, &sliver, 1);
    EXPECT_FALSE(hullPoints.m_Found);
    hullPoints.process(mesh, poly, &first, 1);
    EXPECT_TRUE(hullPoints.m_Found);
    EXPECT_EQ(4u, points.size());

    // Height: inside the triangle its height; a unit outside every triangle,
    // the nearest edge's height there.
    DetailPickHeightCallback inside(Vector3f(0.5f, 9, 0.5f), 9.0f, 3.4e38f);
    inside.process(mesh, poly, &first, 1);
    EXPECT_NEAR(0.5f, inside.m_Height, 1e-5f);
    EXPECT_EQ(0.0f, inside.m_Best);
    // (0, 0, 0) to (2, 2, 0) is the nearest edge of (1, 5, -1): its middle, height 1.
    DetailPickHeightCallback outside(Vector3f(1, 5, -1), 5.0f, 3.4e38f);
    outside.process(mesh, poly, &first, 1);
    EXPECT_NEAR(1.0f, outside.m_Height, 1e-5f);
    EXPECT_NEAR(1.0f, outside.m_Best, 1e-5f);
}

TEST(CarveDetail, SimplifyAndOffsetOutlines)
{
    // 0.005 off the line between its neighbours goes, 0.02 stays.
    dynamic_array<Vector2f> near = Outline({Vector2f(0, 0), Vector2f(0.005f, 1.5f), Vector2f(0, 3), Vector2f(1, 3), Vector2f(1, 0)});
    SimplifyPolyline(near, 0.01f);
    EXPECT_EQ(4u, near.size());
    dynamic_array<Vector2f> far = Outline({Vector2f(0, 0), Vector2f(0.02f, 1.5f), Vector2f(0, 3), Vector2f(1, 3), Vector2f(1, 0)});
    SimplifyPolyline(far, 0.01f);
    EXPECT_EQ(5u, far.size());
    dynamic_array<Vector2f> line = Outline({Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 2)});
    SimplifyPolyline(line, 0.01f);
    EXPECT_EQ(2u, line.size());

    // The unit square clockwise seen from above grows by 0.5 on every side.
    const dynamic_array<Vector2f> square = Outline({Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)});
    dynamic_array<Vector2f> grown(kMemTempAlloc);
    OffsetPolygon(grown, square, 0.5f);
    ASSERT_EQ(4u, grown.size());
    const Vector2f expected[4] = {Vector2f(-0.5f, -0.5f), Vector2f(-0.5f, 1.5f), Vector2f(1.5f, 1.5f), Vector2f(1.5f, -0.5f)};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i].x, grown[static_cast<size_t>(i)].x, 1e-6f) << i;
        EXPECT_NEAR(expected[i].y, grown[static_cast<size_t>(i)].y, 1e-6f) << i;
    }
    // A corner where the outline turns back on itself gives two points.
    const dynamic_array<Vector2f> spike = Outline({Vector2f(0, 0), Vector2f(0, 5), Vector2f(0.1f, 0.2f)});
    dynamic_array<Vector2f> offset(kMemTempAlloc);
    OffsetPolygon(offset, spike, 0.1f);
    EXPECT_GT(offset.size(), spike.size());
}
}  // namespace CarveDetailTests
