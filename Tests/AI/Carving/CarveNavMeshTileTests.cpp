// Tile carving: its statuses, a box cut out of one square polygon held to
// Boost.Geometry's difference of the tile and the widened footprint, the
// pieces convex, clockwise and at most six-sided, heights taken from the
// detail surface, the hull's level caps, border links, header and flags, the
// plain fan's edge flags, refused blobs and the 16-bit limits.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Tests/AI/Carving/CarvingTestSupport.h"
#include "Tests/AI/NavTestSupport.h"

namespace CarveTileTests
{
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint, true> BPolygon;
typedef bg::model::multi_polygon<BPolygon> BMulti;

using CarveTest::Box;
using CarveTest::Capsule;
using CarveTest::GridBlob;

const float kHeight = 2.0f, kRadius = 0.5f, kTileSize = 8.0f;

BPolygon ToBoost(const std::vector<Vector3f>& outline)
{
    BPolygon polygon;
    for (const Vector3f& v : outline)
        bg::append(polygon.outer(), BPoint(v.x, v.z));
    bg::append(polygon.outer(), BPoint(outline[0].x, outline[0].z));
    return polygon;
}

BPolygon Square(double x0, double z0, double x1, double z1)
{
    // Clockwise seen from above as the tiles are: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
    return ToBoost({Vector3f(float(x0), 0, float(z0)), Vector3f(float(x0), 0, float(z1)), Vector3f(float(x1), 0, float(z1)),
                    Vector3f(float(x1), 0, float(z0))});
}

// A carve owning its output.
struct Carved
{
    unsigned char* blob = nullptr;
    int size = 0;
    int status = -1;
    ~Carved() { Nav::dtFree(blob); }
};

void Carve(Carved& out, const std::vector<unsigned char>& source, const std::vector<NavMeshCarveData>& records)
{
    out.status = CarveNavMeshTile(&out.blob, &out.size, source.data(), static_cast<int>(source.size()), records.size(), records.data(), kHeight,
                                  kRadius, kTileSize);
}

class CarveNavMeshTileTest : public NavTest::NavFixture
{
};

TEST_F(CarveNavMeshTileTest, StatusesOfNothingToDoAndForeignBlobs)
{
    const std::vector<unsigned char> tile = GridBlob(0, 0, 1);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> blob;
        std::vector<NavMeshCarveData> records;
        int status;
    };
    std::vector<unsigned char> version15 = tile;
    reinterpret_cast<Nav::dtTileHeader*>(version15.data())->version = 15;
    std::vector<unsigned char> magic = tile;
    magic[0] ^= 0x20;
    const NavMeshCarveData middle = Box(Vector3f(4, 0.5f, 4), Vector3f(1, 1, 1));
    const NavMeshCarveData nan = Box(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.5f, 4), Vector3f(1, 1, 1));
    const Case cases[] = {
        {"no records", tile, {}, kCarveStatusRestore},
        {"version 15", version15, {middle}, kCarveStatusFailed},
        {"no magic", magic, {middle}, kCarveStatusFailed},
        {"a box far away", tile, {Box(Vector3f(30, 0.5f, 4), Vector3f(1, 1, 1))}, kCarveStatusRestore},
        // Hanging more than one walkable height above the floor: its hull's bottom misses.
        {"a box high above", tile, {Box(Vector3f(4, 3.6f, 4), Vector3f(1, 0.5f, 1))}, kCarveStatusRestore},
        {"a box just above", tile, {Box(Vector3f(4, 2.4f, 4), Vector3f(1, 0.5f, 1))}, kCarveStatusCarved},
        {"a NaN record", tile, {nan}, kCarveStatusRestore},
        {"an unknown shape", tile, {[&] {
                                         NavMeshCarveData d = middle;
                                         d.shape = 5;
                                         return d;
                                     }()},
         kCarveStatusRestore},
    };
    for (const Case& c : cases)
    {
        Carved carved;
        Carve(carved, c.blob, c.records);
        EXPECT_EQ(c.status, carved.status) << c.what;
        EXPECT_EQ(c.status == kCarveStatusCarved, carved.blob != nullptr) << c.what;
    }
}

// A box standing in the middle of one 8 m square polygon: a hole the size of
// its outline widened by the walkable radius (and the footprint's 0.011) is
// cut, and the rest is covered by convex pieces.
TEST_F(CarveNavMeshTileTest, ABoxInASquarePolygonLeavesItsWidenedFootprint)
{
    struct Case
    {
        float yaw;
        Vector3f extents;
    };
    const Case cases[] = {{0.0f, Vector3f(1, 1, 1)}, {30.0f, Vector3f(1.5f, 1, 0.5f)}, {45.0f, Vector3f(0.7f, 2, 0.7f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw);
        const NavMeshCarveData box = Box(Vector3f(4, 0.8f, 4), c.extents, c.yaw);
        Carved carved;
        Carve(carved, GridBlob(0, 0, 1), {box});
        ASSERT_EQ(kCarveStatusCarved, carved.status);
        ASSERT_NE(nullptr, carved.blob);
        const CarveTest::CarvedTile tile = CarveTest::Read(carved.blob, carved.size);
        // The expected hole: the box's outline, each edge moved out by r + 0.011.
        std::vector<Vector3f> corners;
        const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& s : signs)
            corners.push_back(box.position + box.axisX * (s[0] * c.extents.x) + box.axisZ * (s[1] * c.extents.z));
        BPolygon outline = ToBoost(corners);
        bg::correct(outline);
        BMulti grown;
        const double by = kRadius + 0.011;
        bg::buffer(outline, grown, bg::strategy::buffer::distance_symmetric<double>(by), bg::strategy::buffer::side_straight(),
                   bg::strategy::buffer::join_miter(10.0), bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_square());
        BMulti expected;
        bg::difference(Square(0, 0, 8, 8), grown, expected);

        double sum = 0.0;
        BMulti carvedUnion;
        for (const CarveTest::CarvedPoly& poly : tile.polys)
        {
            EXPECT_LE(poly.verts.size(), 6u);
            EXPECT_TRUE(CarveTest::ConvexClockwise(poly.verts));
            sum += CarveTest::Area(poly.verts);
            BMulti next;
            bg::union_(carvedUnion, ToBoost(poly.verts), next);
            carvedUnion = next;
            // The floor is flat: every vertex keeps its height.
            for (const Vector3f& v : poly.verts)
                EXPECT_NEAR(0.0f, v.y, 1e-5f);
        }
        EXPECT_GT(tile.polys.size(), 3u);
        EXPECT_NEAR(bg::area(expected), sum, 1e-4);
        EXPECT_NEAR(bg::area(expected), bg::area(carvedUnion), 1e-4);
        BMulti between;
        bg::sym_difference(expected, carvedUnion, between);
        EXPECT_LT(bg::area(between), 1e-4);
    }
}

TEST_F(CarveNavMeshTileTest, CarvedVerticesTakeTheDetailSurfacesHeights)
{
    // Each cell's centre raised 0.6 over a floor at 1: the cells are pyramids.
    Carved carved;
    Carve(carved, GridBlob(0, 0, 2, kTileSize, 0.6f, 1.0f), {Box(Vector3f(4, 1.5f, 4), Vector3f(0.5f, 1, 0.5f))});
    ASSERT_EQ(kCarveStatusCarved, carved.status);
    const CarveTest::CarvedTile tile = CarveTest::Read(carved.blob, carved.size);
    int changed = 0;
    for (const CarveTest::CarvedPoly& poly : tile.polys)
    {
        // The pyramid of the cell (a 4 m square) under the vertex; on a cell
        // border both give the base's height.
        for (const Vector3f& v : poly.verts)
        {
            const float px = v.x < 4.0f ? 2.0f : 6.0f;
            const float pz = v.z < 4.0f ? 2.0f : 6.0f;
            const float reach = std::max(std::fabs(v.x - px), std::fabs(v.z - pz)) / 2.0f;
            EXPECT_NEAR(1.0f + 0.6f * (1.0f - reach), v.y, 2e-4f) << v.x << "," << v.z;
        }
        changed += poly.detailVerts > 0 ? 1 : 0;
    }
    // Pieces of raised cells carry clipped detail triangles of their own.
    EXPECT_GT(changed, 0);
}

TEST_F(CarveNavMeshTileTest, HullsOfBoxesAndLeaningCapsules)
{
    // Sides, bottom, top; two level caps only when the up direction leans
    // more than 10 degrees.
    struct Case
    {
        const char* what;
        NavMeshCarveData data;
        bool caps;
    };
    const Case cases[] = {
        {"an upright box", Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), false},
        {"a box of equal sides at any tilt", Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 20.0f, 35.0f), false},
        {"a capsule leaning 15 degrees", Capsule(Vector3f(0, 0, 0), Vector3f(1, 2, 1), 15.0f), true},
        {"a capsule leaning 10 degrees", Capsule(Vector3f(0, 0, 0), Vector3f(1, 2, 1), 10.0f), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Plane> planes(kMemTempAlloc);
        const bool built = c.data.shape == kObstacleShapeBox ? CalculateBoxHull(planes, c.data, Vector3f::zero, kHeight, kRadius)
                                                             : CalculateCapsuleHull(planes, c.data, Vector3f::zero, kHeight, kRadius);
        ASSERT_TRUE(built) << c.what;
        int vertical = 0;
        for (const Plane& p : planes)
            vertical += p.normal.y == 0.0f ? 1 : 0;
        const size_t levels = planes.size() - static_cast<size_t>(vertical);
        EXPECT_EQ(c.caps ? 4u : 2u, levels) << c.what;
        // The up direction of the equal box stays straight up.
        if (c.data.shape == kObstacleShapeBox)
        {
            EXPECT_LT(Magnitude(planes[static_cast<size_t>(vertical)].normal - Vector3f(0, -1, 0)), 1e-6f) << c.what;
        }
        // The shape's extreme points lie inside its hull.
        const Vector3f& e = c.data.extents;
        std::vector<Vector3f> points;
        if (c.data.shape == kObstacleShapeBox)
        {
            for (int k = 0; k < 8; ++k)
                points.push_back(c.data.position + c.data.axisX * ((k & 1) ? e.x : -e.x) + c.data.axisY * ((k & 2) ? e.y : -e.y) +
                                 c.data.axisZ * ((k & 4) ? e.z : -e.z));
        }
        else
        {
            points = {c.data.position + c.data.axisY * e.y, c.data.position - c.data.axisY * e.y, c.data.position + c.data.axisX * e.x,
                      c.data.position - c.data.axisZ * e.z};
        }
        for (const Vector3f& point : points)
            for (const Plane& p : planes)
                EXPECT_LE(p.GetDistanceToPoint(point), 1e-4f) << c.what;
    }
    // The wire mesh draws every plane's part of the hull.
    dynamic_array<Vector3f> lines(kMemTempAlloc);
    CalculateHullWireMesh(lines, Box(Vector3f(3, 1, 3), Vector3f(1, 1, 1)), kHeight, kRadius);
    EXPECT_EQ(0u, lines.size() % 2);
    EXPECT_GT(lines.size(), 24u);
}

TEST_F(CarveNavMeshTileTest, HeaderFlagsBorderLinksAndFans)
{
    // One square polygon with flags that differ from its area's bit.
    NavBuild::GridTileSpec spec;
    spec.cells = 1;
    spec.height = [](float, float) { return 0.0f; };
    NavBuild::TileSource source = NavBuild::MakeGridTile(spec);
    source.polys[0].flags = 0xF0;
    source.polys[0].area = 3;
    source.x = 0;
    source.y = 0;
    const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(source);
    Carved carved;
    // A box at the tile's west edge: the rest reaches the other three borders.
    Carve(carved, blob, {Box(Vector3f(0.5f, 0.5f, 4), Vector3f(0.5f, 0.5f, 1))});
    ASSERT_EQ(kCarveStatusCarved, carved.status);
    const CarveTest::CarvedTile tile = CarveTest::Read(carved.blob, carved.size);
    const Nav::dtTileHeader& from = *reinterpret_cast<const Nav::dtTileHeader*>(blob.data());
    EXPECT_EQ(from.x, tile.header.x);
    EXPECT_EQ(from.y, tile.header.y);
    EXPECT_EQ(0, std::memcmp(from.bmin, tile.header.bmin, sizeof(from.bmin)));
    EXPECT_EQ(0, std::memcmp(from.bmax, tile.header.bmax, sizeof(from.bmax)));
    EXPECT_EQ(0, tile.header.bvNodeCount);
    EXPECT_EQ(tile.header.polyCount, tile.header.detailMeshCount);
    int borders[8] = {};
    int walls = 0;
    for (const CarveTest::CarvedPoly& poly : tile.polys)
    {
        EXPECT_EQ(1u << 3, poly.flags);
        EXPECT_EQ(3, poly.area);
        const size_t n = poly.verts.size();
        for (size_t j = 0; j < n; ++j)
        {
            const Vector3f& va = poly.verts[j];
            const Vector3f& vb = poly.verts[(j + 1) % n];
            const uint16_t entry = poly.neighbours[j];
            if ((entry & 0x8000) != 0)
            {
                ++borders[entry & 7];
                // Each border entry names the side both its ends lie on.
                if ((entry & 7) == 0)
                {
                    EXPECT_TRUE(va.x == 8.0f && vb.x == 8.0f && vb.z < va.z);
                }
                if ((entry & 7) == 2)
                {
                    EXPECT_TRUE(va.z == 8.0f && vb.z == 8.0f && vb.x > va.x);
                }
                if ((entry & 7) == 6)
                {
                    EXPECT_TRUE(va.z == 0.0f && vb.z == 0.0f && vb.x < va.x);
                }
            }
            else if (entry == 0)
            {
                ++walls;
                // A wall inside the tile: round the hole.
                EXPECT_LT(std::min(va.x, vb.x), 1.6f);
            }
        }
        // The source has no detail vertices: the plain fan, with its edge flags.
        ASSERT_EQ(n - 2, poly.tris.size());
        for (size_t k = 0; k < poly.tris.size(); ++k)
        {
            const uint16_t flags = static_cast<uint16_t>(0x04 | (k == 0 ? 0x01 : 0) | (k + 3 == n ? 0x10 : 0));
            const std::array<uint16_t, 4> expected = {0, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2), flags};
            EXPECT_EQ(expected, poly.tris[k]);
        }
    }
    EXPECT_GT(borders[0], 0);
    EXPECT_GT(borders[2], 0);
    EXPECT_GT(borders[6], 0);
    EXPECT_GT(walls, 0);
}

// Blobs the carving refuses before it reads past their counts, and the
// carves whose result would not fit the tile's 16-bit references.
TEST_F(CarveNavMeshTileTest, BadBlobsAndSixteenBitLimits)
{
    const NavMeshCarveData middle = Box(Vector3f(4, 0.5f, 4), Vector3f(1, 1, 1));
    NavBuild::GridTileSpec spec;
    spec.cells = 2;
    spec.height = [](float, float) { return 0.0f; };
    const NavBuild::TileSource good = NavBuild::MakeGridTile(spec);
    struct Case
    {
        const char* what;
        void (*spoil)(NavBuild::TileSource&);
        int status;
    };
    const Case cases[] = {
        {"a vertex index past the vertices", [](NavBuild::TileSource& t) { t.polys[1].verts[2] = 900; }, kCarveStatusFailed},
        {"a neighbour past the polygons", [](NavBuild::TileSource& t) { t.polys[0].neighbours[2] = 40; }, kCarveStatusFailed},
        {"a detail index past its vertices", [](NavBuild::TileSource& t) { t.details[3].tris[1][2] = 9; }, kCarveStatusFailed},
        {"area 40", [](NavBuild::TileSource& t) { t.polys[2].area = 40; }, kCarveStatusFailed},
        {"70,000 vertices", [](NavBuild::TileSource& t) {
             for (int i = 0; i < 70000; ++i)
                 t.verts.insert(t.verts.end(), {1.0f, 0.0f, 1.0f});
         },
         kCarveStatusRestore},
    };
    for (const Case& c : cases)
    {
        NavBuild::TileSource spoiled = good;
        c.spoil(spoiled);
        spoiled.buildTree = false;
        const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(spoiled);
        Carved carved;
        Carve(carved, blob, {middle});
        EXPECT_EQ(c.status, carved.status) << c.what;
        EXPECT_EQ(nullptr, carved.blob) << c.what;
    }
    // Cut short: every count is checked against the size.
    std::vector<unsigned char> blob = NavBuild::WriteTileBlob(good);
    for (size_t size : {size_t(8), size_t(72), blob.size() - 1})
    {
        unsigned char* out = nullptr;
        int outSize = 0;
        EXPECT_EQ(kCarveStatusFailed, CarveNavMeshTile(&out, &outSize, blob.data(), static_cast<int>(size), 1, &middle, kHeight, kRadius, kTileSize))
            << size;
        EXPECT_EQ(nullptr, out);
    }
}
}  // namespace CarveTileTests
