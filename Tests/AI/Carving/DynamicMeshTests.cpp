// The carving's polygon mesh and vertex welder: welding radii and cells,
// clipping with its labels, merging, cutting hulls (against Boost.Geometry's
// difference on random cuts), and the clean-up and adjacency steps.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>

#include "Runtime/AI/Carving/DynamicMesh.h"
#include "Tests/AI/Carving/CarvingTestSupport.h"

namespace CarveMeshTests
{
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint, true> BPolygon;
typedef bg::model::multi_polygon<BPolygon> BMulti;

DynamicMesh::Polygon Poly(std::initializer_list<Vector3f> points)
{
    DynamicMesh::Polygon polygon(kMemTempAlloc);
    for (const Vector3f& p : points)
        polygon.push_back(p);
    return polygon;
}

std::vector<Vector3f> ToVector(const DynamicMesh::Polygon& polygon)
{
    return std::vector<Vector3f>(polygon.begin(), polygon.end());
}

BPolygon ToBoost(const std::vector<Vector3f>& outline)
{
    BPolygon polygon;
    for (const Vector3f& v : outline)
        bg::append(polygon.outer(), BPoint(v.x, v.z));
    bg::append(polygon.outer(), BPoint(outline[0].x, outline[0].z));
    return polygon;
}

// The plane through a and b (x-z), outside to the left of a to b as the
// carving's outlines have it.
Plane Side(float ax, float az, float bx, float bz)
{
    const float dx = bx - ax, dz = bz - az, length = std::sqrt(dx * dx + dz * dz);
    const Vector3f n(-dz / length, 0.0f, dx / length);
    return Plane(n, -(n.x * ax + n.z * az));
}

// The unit square clockwise seen from above, in the mesh's winding.
DynamicMesh::Polygon UnitSquare()
{
    return Poly({Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)});
}

TEST(CarveWelder, RadiusCellsAndOrder)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    VertexWelder<64> welder(&vertices, 0.1f);
    const int first = welder.AddUnique(Vector3f(1, 1, 1));
    EXPECT_EQ(first, welder.AddUnique(Vector3f(1.09f, 1, 1)));
    // Exactly the radius is not within it.
    EXPECT_NE(first, welder.AddUnique(Vector3f(1.0f, 1, 1.1f)));
    // Across a cell border (cells are 1 wide) and across 0, where truncation
    // puts both sides in cell 0.
    const int border = welder.AddUnique(Vector3f(0.97f, 5, 5));
    EXPECT_EQ(border, welder.AddUnique(Vector3f(1.03f, 5, 5)));
    const int zero = welder.AddUnique(Vector3f(-0.04f, 7, 7));
    EXPECT_EQ(zero, welder.AddUnique(Vector3f(0.04f, 7, 7)));
    // Plain adds do not weld; a later weld finds the one added last.
    const int a = welder.Add(Vector3f(3, 3, 3));
    const int b = welder.Add(Vector3f(3, 3, 3));
    EXPECT_NE(a, b);
    EXPECT_EQ(b, welder.AddUnique(Vector3f(3, 3, 3)));
    // A point that is not finite takes a cell of its own and welds nothing.
    const size_t before = vertices.size();
    welder.AddUnique(Vector3f(std::nanf(""), 1, 1));
    welder.AddUnique(Vector3f(1e30f, 1, 1));
    EXPECT_EQ(before + 2, vertices.size());
}

TEST(CarveDynamicMesh, IntersectionKeepsHalfAndLabelsItsEdges)
{
    DynamicMesh mesh(0.0001f);
    DynamicMesh::Polygon square = UnitSquare(), scratch(kMemTempAlloc);
    // Inside is x <= 0.5.
    dynamic_array<Plane> hull(kMemTempAlloc);
    hull.push_back(Plane(Vector3f(1, 0, 0), -0.5f));
    unsigned char labels[32];
    ASSERT_TRUE(mesh.Intersection(square, hull, scratch, labels));
    ASSERT_EQ(4u, square.size());
    double area = CarveTest::Area(ToVector(square));
    EXPECT_NEAR(0.5, area, 1e-6);
    // Going round: the edge from (0,1) to (0.5,1) ends on input edge 2 (from
    // (0,1) to (1,1)); the edge coming back in along the plane ends at
    // (0.5,0) and carries the plane's label.
    int planeLabels = 0;
    for (size_t i = 0; i < square.size(); ++i)
    {
        if (square[i] == Vector3f(0.5f, 0, 1))
        {
            EXPECT_EQ(2, labels[i]);
        }
        if (square[i] == Vector3f(0.5f, 0, 0))
        {
            EXPECT_EQ(0x80, labels[i]);
        }
        planeLabels += (labels[i] & 0x80) != 0 ? 1 : 0;
    }
    EXPECT_EQ(1, planeLabels);

    // Outside one plane: empty; inside every plane: whole.
    DynamicMesh::Polygon outside = UnitSquare();
    hull[0] = Plane(Vector3f(-1, 0, 0), 2.0f);  // inside x >= 2
    ASSERT_TRUE(mesh.Intersection(outside, hull, scratch, labels));
    EXPECT_TRUE(outside.empty());
    DynamicMesh::Polygon inside = UnitSquare();
    hull[0] = Plane(Vector3f(1, 0, 0), -2.0f);
    ASSERT_TRUE(mesh.Intersection(inside, hull, scratch, labels));
    EXPECT_EQ(4u, inside.size());
}

TEST(CarveDynamicMesh, MergeRules)
{
    DynamicMesh mesh(0.0001f);
    DynamicMesh::Polygon out(kMemTempAlloc);
    const Vector3f a(0, 0, 0), b(0, 0, 1), c(1, 0, 1), d(1, 0, 0);
    // Two triangles of a convex quad.
    EXPECT_TRUE(mesh.MergePolygons(out, Poly({a, b, c}), Poly({a, c, d})));
    EXPECT_EQ(4u, out.size());
    // Of a concave quad (d pulled inside the triangle's side).
    const Vector3f dent(0.3f, 0, 0.7f);
    EXPECT_FALSE(mesh.MergePolygons(out, Poly({a, b, c}), Poly({a, c, dent})));
    // A pentagon and a quad: 5 + 4 - 2 vertices.
    const DynamicMesh::Polygon pentagon = Poly({Vector3f(0, 0, 0), Vector3f(-0.5f, 0, 0.5f), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)});
    const DynamicMesh::Polygon quad = Poly({Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 0, 0)});
    EXPECT_FALSE(mesh.MergePolygons(out, pentagon, quad));
    // Three nearly collinear vertices in the result.
    EXPECT_FALSE(mesh.MergePolygons(out, Poly({a, b, Vector3f(1, 0, 0.001f)}), Poly({a, Vector3f(1, 0, 0.001f), Vector3f(2, 0, 0)})));
    // A list: the square's two triangles merge, a triangle apart stays.
    DynamicMesh::PolygonList pieces;
    pieces.push_back(Poly({a, b, c}));
    pieces.push_back(Poly({Vector3f(5, 0, 5), Vector3f(5, 0, 6), Vector3f(6, 0, 6)}));
    pieces.push_back(Poly({a, c, d}));
    mesh.MergePolygons(pieces);
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(4u, pieces[0].size());
    EXPECT_NEAR(1.0, CarveTest::Area(ToVector(pieces[0])), 1e-6);
    EXPECT_EQ(3u, pieces[1].size());
}

// Random convex hulls cut out of a quad: the pieces are convex, clockwise, at
// most six-sided, and cover exactly the quad minus the hull. The mesh's
// tolerance snaps distances below it to the plane, so the cover is held to
// the difference with a tolerance far below the area bound.
TEST(CarveDynamicMesh, ClipPolysMatchesTheDifferenceOnRandomCuts)
{
    std::mt19937 random(121);
    std::uniform_real_distribution<float> centre(0.0f, 4.0f), size(0.3f, 1.6f), turn(0.0f, 6.2831853f);
    std::uniform_int_distribution<int> sides(3, 9);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        DynamicMesh mesh(1e-6f);
        for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)})
            mesh.AddVertex(v);
        const unsigned short indices[4] = {0, 1, 2, 3};
        mesh.AddPolygon(indices, 0, 4);
        // A regular polygon round a random centre, clockwise seen from above.
        const float cx = centre(random), cz = centre(random), r = size(random), start = turn(random);
        const int n = sides(random);
        std::vector<Vector3f> hullPoints;
        for (int k = 0; k < n; ++k)
        {
            const float a = start - 6.2831853f * k / n;
            hullPoints.push_back(Vector3f(cx + r * std::cos(a), 0, cz + r * std::sin(a)));
        }
        DynamicMesh::HullList hulls(1, dynamic_array<Plane>(kMemTempAlloc));
        for (int k = 0; k < n; ++k)
            hulls[0].push_back(Side(hullPoints[k].x, hullPoints[k].z, hullPoints[(k + 1) % n].x, hullPoints[(k + 1) % n].z));
        ASSERT_GT(CarveTest::Area(hullPoints), 0.0);
        const bool cut = mesh.ClipPolys(hulls);
        BPolygon hull = ToBoost(hullPoints);
        BMulti expected;
        bg::difference(ToBoost({Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)}), hull, expected);
        EXPECT_EQ(bg::area(expected) < 16.0 - 1e-6, cut);
        double sum = 0.0;
        BMulti covered;
        DynamicMesh::Polygon polygon(kMemTempAlloc);
        for (size_t p = 0; p < mesh.m_Polygons.size(); ++p)
        {
            mesh.FromPoly(polygon, mesh.m_Polygons[p]);
            const std::vector<Vector3f> outline = ToVector(polygon);
            EXPECT_LE(outline.size(), 6u);
            EXPECT_TRUE(CarveTest::ConvexClockwise(outline));
            EXPECT_EQ(cut ? 1 : 0, mesh.m_Polygons[p].m_Status);
            sum += CarveTest::Area(outline);
            BMulti next;
            bg::union_(covered, ToBoost(outline), next);
            covered = next;
        }
        EXPECT_NEAR(bg::area(expected), sum, 1e-4);
        BMulti between;
        bg::sym_difference(expected, covered, between);
        EXPECT_LT(bg::area(between), 1e-4);
    }
}

TEST(CarveDynamicMesh, HullsThatMissOrCannotBeLabelledCutNothing)
{
    DynamicMesh mesh(0.0001f);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)})
        mesh.AddVertex(v);
    const unsigned short indices[4] = {0, 1, 2, 3};
    mesh.AddPolygon(indices, 7, 4);
    DynamicMesh::HullList hulls(1, dynamic_array<Plane>(kMemTempAlloc));
    hulls[0].push_back(Side(5, 5, 5, 6));
    hulls[0].push_back(Side(5, 6, 6, 6));
    hulls[0].push_back(Side(6, 6, 6, 5));
    hulls[0].push_back(Side(6, 5, 5, 5));
    EXPECT_FALSE(mesh.ClipPolys(hulls));
    // 200 planes (a circle of them round the square's centre) are more than
    // the labels name: the hull is left out rather than written past them.
    hulls[0].clear();
    for (int k = 0; k < 200; ++k)
    {
        const float a0 = -6.2831853f * k / 200, a1 = -6.2831853f * (k + 1) / 200;
        hulls[0].push_back(Side(0.5f + 0.2f * std::cos(a0), 0.5f + 0.2f * std::sin(a0), 0.5f + 0.2f * std::cos(a1), 0.5f + 0.2f * std::sin(a1)));
    }
    EXPECT_FALSE(mesh.ClipPolys(hulls));
    ASSERT_EQ(1u, mesh.m_Polygons.size());
    EXPECT_EQ(7, mesh.m_Data[0]);
    // A detail hull cuts only the polygons it lists.
    DynamicMesh::DetailHullList listed(1);
    listed[0].m_Planes.push_back(Side(0.2f, 0.2f, 0.2f, 0.8f));
    listed[0].m_Planes.push_back(Side(0.2f, 0.8f, 0.8f, 0.8f));
    listed[0].m_Planes.push_back(Side(0.8f, 0.8f, 0.8f, 0.2f));
    listed[0].m_Planes.push_back(Side(0.8f, 0.2f, 0.2f, 0.2f));
    listed[0].m_Polys.push_back(3);
    EXPECT_FALSE(mesh.ClipPolys(listed));
    listed[0].m_Polys.push_back(7);
    EXPECT_TRUE(mesh.ClipPolys(listed));
    EXPECT_GT(mesh.m_Polygons.size(), 1u);
}

TEST(CarveDynamicMesh, CleanUpAndAdjacency)
{
    // Degenerate edges: (3, 3, 5, 7) keeps three, (3, 3, 5) goes.
    DynamicMesh mesh(0.0001f);
    for (int i = 0; i < 8; ++i)
        mesh.AddVertex(Vector3f(float(i), 0, float(i * i) * 0.1f));
    const unsigned short four[4] = {3, 3, 5, 7}, three[3] = {3, 3, 5};
    mesh.AddPolygon(four, 0, 4);
    mesh.AddPolygon(three, 1, 3);
    mesh.RemoveDegenerateEdges();
    ASSERT_EQ(1u, mesh.m_Polygons.size());
    EXPECT_EQ(3, mesh.m_Polygons[0].m_VertexCount);
    EXPECT_EQ(3, mesh.m_Polygons[0].m_VertexIDs[0]);
    EXPECT_EQ(5, mesh.m_Polygons[0].m_VertexIDs[1]);
    EXPECT_EQ(7, mesh.m_Polygons[0].m_VertexIDs[2]);

    // Two squares sharing an edge link both ways with index + 1; borders stay 0.
    DynamicMesh pair(0.0001f);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0), Vector3f(2, 0, 1), Vector3f(2, 0, 0)})
        pair.AddVertex(v);
    const unsigned short left[4] = {0, 1, 2, 3}, right[4] = {3, 2, 4, 5};
    pair.AddPolygon(left, 0, 4);
    pair.AddPolygon(right, 1, 4);
    // An unused vertex and a sliver polygon (of vertices of its own) go in the clean-up.
    for (const Vector3f& v : {Vector3f(9, 0, 9), Vector3f(10, 0, 0), Vector3f(11, 0, 0), Vector3f(12, 0, 0)})
        pair.AddVertex(v);
    const unsigned short sliver[3] = {7, 8, 9};
    pair.AddPolygon(sliver, 2, 3);
    pair.FindNeighbors();
    ASSERT_EQ(2u, pair.m_Polygons.size());
    EXPECT_EQ(6u, pair.m_Vertices.size());
    EXPECT_EQ(2, pair.m_Polygons[0].m_Neighbours[2]);
    EXPECT_EQ(1, pair.m_Polygons[1].m_Neighbours[0]);
    for (int e : {0, 1, 3})
        EXPECT_EQ(0, pair.m_Polygons[0].m_Neighbours[e]);
}
}  // namespace CarveMeshTests
