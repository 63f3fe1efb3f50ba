// The spatial queries against brute force over every polygon and detail
// triangle, and their documented edge cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;
using NavTest::QueryPtr;

namespace
{
// Adds nothing to NavFixture and serves as the suite name. gtest makes a new object for each test,
// so every test builds its own mesh and query and none depends on the order they run in.
class SpatialQueries : public NavTest::NavFixture
{
};

// The surface is a plane, so interpolating heights over a triangle or along an edge gives this
// same value up to rounding. That lets the tests use it as the expected height anywhere, for
// example 0.1 * 4 + 0.05 * 2 = 0.5 at x 4, z 2.
float Ramp(float x, float z)
{
    return 0.1f * x + 0.05f * z;
}

// One tile of four 4 m squares: area 3 at x 4 to 8, z 0 to 4 (polygon 1),
// area 0 elsewhere.
void BuildAreaSquares(Mesh& mesh)
{
    NavBuild::GridTileSpec spec;
    spec.cells = 2;
    spec.areas = {0, 3, 0, 0};
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
}

// Ramps rising across four tiles, with a few holes as walls.
void BuildRamps(Mesh& mesh, bool tree = true)
{
    for (int ty = 0; ty < 2; ++ty)
    {
        for (int tx = 0; tx < 2; ++tx)
        {
            NavBuild::GridTileSpec spec;
            spec.tileX = tx;
            spec.tileY = ty;
            spec.cells = 8;
            spec.height = &Ramp;
            spec.buildTree = tree;
            spec.holes.assign(64, false);
            // The shift gives each tile a different hole pattern: cell 9 becomes 16 in tile (1, 0)
            // and 12 in tile (0, 1). The largest index is 53 + 7 + 3 = 63, still within the 64
            // cells. Cell 0 is a hole in none of them, which the tests that use polygon 0 of the
            // first tile rely on.
            for (int c : {9, 10, 27, 28, 36, 53})
                spec.holes[(c + tx * 7 + ty * 3) % 64] = true;
            ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
        }
    }
}

// Independent closest point: inside in x/z keeps x and z with the surface
// height, otherwise the nearest point of the outline edges.
void BruteClosest(const float* verts, int n, const float* p, float* out)
{
    bool inside = true;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* a = &verts[j * 3];
        const float* b = &verts[i * 3];
        // Negative on the inner side for the tiles' winding. With a = (0, 0), b = (0, 2) in x/z
        // and p = (1, 1), it is 0 * 1 - 2 * 1 = -2. A point exactly on an edge gives 0 and counts
        // as inside.
        const double cross = double(b[0] - a[0]) * (p[2] - a[2]) - double(b[2] - a[2]) * (p[0] - a[0]);
        if (cross > 0)
            inside = false;
    }
    if (inside)
    {
        out[0] = p[0];
        out[1] = Ramp(p[0], p[2]);
        out[2] = p[2];
        return;
    }
    double best = 1e30;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* a = &verts[j * 3];
        const float* b = &verts[i * 3];
        const double dx = b[0] - a[0], dz = b[2] - a[2];
        double t = ((p[0] - a[0]) * dx + (p[2] - a[2]) * dz) / (dx * dx + dz * dz);
        // Clamping keeps the point on the segment, so a point beyond a corner gets the corner
        // itself instead of a spot on the edge's extension.
        t = std::max(0.0, std::min(1.0, t));
        const double qx = a[0] + dx * t, qz = a[2] + dz * t;
        const double d = (qx - p[0]) * (qx - p[0]) + (qz - p[2]) * (qz - p[2]);
        if (d < best)
        {
            best = d;
            out[0] = static_cast<float>(qx);
            out[2] = static_cast<float>(qz);
            out[1] = static_cast<float>(a[1] + (b[1] - a[1]) * t);
        }
    }
}

// True if some polygon covers the point in x/z, with heights ignored. The test is the cross
// product of BruteClosest rearranged, and its <= counts points on an outline as inside, so a march
// that lands on the edge between two polygons does not take it for a gap.
bool InsideAny(const dtNavMesh& nav, float x, float z)
{
    for (dtPolyRef ref : NavTest::AllPolys(nav))
    {
        // Room for six vertices of three floats, the most a polygon can have.
        float verts[18];
        const int n = nav.getPolyGeometry(ref, verts, nullptr, 0);
        bool inside = true;
        for (int i = 0, j = n - 1; i < n && inside; j = i++)
            inside = (verts[i * 3] - verts[j * 3]) * (z - verts[j * 3 + 2]) <= (verts[i * 3 + 2] - verts[j * 3 + 2]) * (x - verts[j * 3]);
        if (inside)
            return true;
    }
    return false;
}
}  // namespace

TEST_F(SpatialQueries, NearestPolygonMatchesBruteForce)
{
    // Without trees the box search is exact, as the brute force is.
    Mesh mesh;
    BuildRamps(mesh, false);
    // Declared after the mesh, so it is destroyed before the navigation mesh it searches.
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    // A fixed seed repeats the same trials from run to run, so the trial number printed with a
    // failure is enough to find it again. The engine's sequence is set by the standard, but the
    // distribution's is not, so another standard library may draw other points.
    std::mt19937 random(7);
    // The centres reach 1 m past the mesh on every side, less than the 1.5 m half extent, so
    // points off the mesh still find polygons near its border. The heights also produce boxes that
    // miss the surface altogether.
    std::uniform_real_distribution<float> coord(-1.0f, 17.0f), up(-0.5f, 2.5f);
    const float ext[3] = {1.5f, 2.0f, 1.5f};
    for (int trial = 0; trial < 200; ++trial)
    {
        const float c[3] = {coord(random), up(random), coord(random)};
        dtPolyRef ref = 0;
        float point[3];
        ASSERT_EQ(DT_SUCCESS, query->findNearestPoly(c, ext, &filter, &ref, point));
        float bestDistance = 1e30f;
        float bestPoint[3] = {0, 0, 0};
        for (dtPolyRef candidate : NavTest::AllPolys(*mesh.nav))
        {
            float verts[18];
            const int n = mesh.nav->getPolyGeometry(candidate, verts, nullptr, 0);
            float bmin[3], bmax[3];
            dtVcopy(bmin, verts);
            dtVcopy(bmax, verts);
            for (int i = 1; i < n; ++i)
            {
                dtVmin(bmin, &verts[i * 3]);
                dtVmax(bmax, &verts[i * 3]);
            }
            float qmin[3], qmax[3];
            dtVsub(qmin, c, ext);
            dtVadd(qmax, c, ext);
            // Only polygons whose bounds touch the query box may compete, as in the search under
            // test. Without this the brute force could pick one that the query is right to leave
            // out.
            if (!dtOverlapBounds(qmin, qmax, bmin, bmax))
                continue;
            float closest[3];
            BruteClosest(verts, n, c, closest);
            const float d = dtVdistSqr(c, closest);
            if (d < bestDistance)
            {
                bestDistance = d;
                dtVcopy(bestPoint, closest);
            }
        }
        // No polygon touched the box. At x 16, z 16 the surface is at 2.4, while a box centred at
        // height -0.5 reaches only 1.5. The query still succeeds then and reports reference 0, and
        // the point is not checked.
        if (bestDistance == 1e30f)
        {
            EXPECT_EQ(0u, ref) << trial;
            continue;
        }
        ASSERT_NE(0u, ref) << trial;
        // Distance and point are compared, but not the reference: when the closest point lies on
        // an edge shared by two polygons, both are equally near and either one is a right answer.
        EXPECT_NEAR(std::sqrt(bestDistance), dtVdist(c, point), 1e-3f) << trial;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bestPoint[k], point[k], 2e-3f) << trial;
    }
}

TEST_F(SpatialQueries, HeightsMatchTheSurfaceAndEdgesFallBackToTheNearestEdge)
{
    Mesh mesh;
    BuildRamps(mesh);
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (dtPolyRef ref : NavTest::AllPolys(*mesh.nav))
    {
        float verts[18];
        mesh.nav->getPolyGeometry(ref, verts, nullptr, 0);
        // Vertex 0 is the low x, low z corner of a 1 m cell, so adding up to 1 to each stays
        // inside the polygon. The height of 100 shows that the result comes from the surface and
        // not from the height passed in.
        const float p[3] = {verts[0] + unit(random), 100, verts[2] + unit(random)};
        float h = 0;
        ASSERT_EQ(DT_SUCCESS, query->getPolyHeight(ref, p, &h));
        EXPECT_NEAR(Ramp(p[0], p[2]), h, 1e-4f);
    }
    // Just outside every triangle of polygon 0: the nearest triangle edge.
    const dtPolyRef first = mesh.nav->getTileRefAt(1, 0, 0);
    // The nearest edge point is x 0, z 0.5, so the expected height is 0.05 * 0.5 = 0.025.
    const float outside[3] = {-0.2f, 0, 0.5f};
    float h = 0;
    ASSERT_EQ(DT_SUCCESS, query->getPolyHeight(first, outside, &h));
    EXPECT_NEAR(Ramp(0, 0.5f), h, 1e-5f);
    // Setting the low twelve bits makes a reference that matches no polygon, and the call must
    // fail instead of reading past the tile's polygons.
    EXPECT_EQ(0x80000008u, query->getPolyHeight(first | 0xfff, outside, &h));

    // Boundary closest point of an inside point is the point itself.
    const float inside[3] = {0.3f, 9, 0.6f};
    float closest[3];
    ASSERT_EQ(DT_SUCCESS, query->closestPointOnPolyBoundary(first, inside, closest));
    EXPECT_EQ(0, memcmp(inside, closest, sizeof(inside)));
    ASSERT_EQ(DT_SUCCESS, query->closestPointOnPoly(first, inside, closest));
    EXPECT_NEAR(Ramp(0.3f, 0.6f), closest[1], 1e-5f);
}

TEST_F(SpatialQueries, RaycastMatchesAMarchAlongTheSegment)
{
    Mesh mesh;
    BuildRamps(mesh);
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 256));
    dtQueryFilter filter;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(0.05f, 15.95f);
    int hits = 0, clear = 0;
    for (int trial = 0; trial < 150; ++trial)
    {
        const float sx = coord(random), sz = coord(random);
        // A start in a hole has no polygon to cast from, so the trial is dropped. The counts at
        // the end make sure that enough trials remain.
        if (!InsideAny(*mesh.nav, sx, sz))
            continue;
        const float start[3] = {sx, Ramp(sx, sz), sz};
        const float end[3] = {coord(random), 0, coord(random)};
        // The box is only 1 cm to each side in x and z, so the start polygon is one at the start
        // point and not a neighbour further off.
        const float ext[3] = {0.01f, 2, 0.01f};
        dtPolyRef startRef = 0;
        float nearest[3];
        query->findNearestPoly(start, ext, &filter, &startRef, nearest);
        ASSERT_NE(0u, startRef);
        dtRaycastResult hit;
        // The mesh is 16 by 16 cells, and a straight ray crosses at most 15 borders each way, so
        // it enters at most 31 cells. The 64 entries cannot run out, which the check of the last
        // visited polygon below needs.
        dtPolyRef visited[64];
        int count = 0;
        ASSERT_TRUE(dtStatusSucceed(query->raycast(startRef, start, end, &filter, &hit, visited, &count, 64)));
        // The first step of a fine march that leaves the walkable area.
        const int steps = 1000;
        float marched = 1.0f;
        for (int s = 1; s <= steps; ++s)
        {
            const float t = static_cast<float>(s) / steps;
            if (!InsideAny(*mesh.nav, sx + (end[0] - sx) * t, sz + (end[2] - sz) * t))
            {
                marched = t;
                break;
            }
        }
        const float length = std::sqrt(dtSqr(end[0] - sx) + dtSqr(end[2] - sz));
        // The march reports the first step past the wall, so it can be late by up to one step: a
        // wall at t 0.4375 is seen at 0.438. The second term allows a further millimetre, turned
        // into a fraction of the ray, with a floor on the length to avoid dividing by zero.
        EXPECT_NEAR(marched, hit.t, 1.0f / steps + 1e-3f / std::max(length, 1e-3f)) << trial;
        if (hit.t < 1.0f)
        {
            ++hits;
            EXPECT_EQ(0u, hit.nextRef);
            // The first two numbers of the normal hold its whole length, so they are its x and z
            // parts. findDistanceToWall differs: it returns three numbers with z at index 2.
            EXPECT_NEAR(1.0f, std::hypot(hit.normal[0], hit.normal[1]), 1e-5f);
        }
        else
        {
            ++clear;
            EXPECT_EQ(hit.lastRef, hit.nextRef);
        }
        EXPECT_EQ(hit.lastRef, visited[count - 1]);
        // The length is taken in 3D between the points as given. The end has height 0 and not the
        // surface height there, so the cost follows the straight line passed in, not the slope of
        // the ramps.
        EXPECT_NEAR(dtVdist(start, end) * hit.t, hit.pathCost, 1e-3f * dtVdist(start, end)) << "cost 1 everywhere";
    }
    // Guards against a vacuous pass: both outcomes must occur often enough for the checks of each
    // branch to mean something.
    EXPECT_GT(hits, 10);
    EXPECT_GT(clear, 3);
}

TEST_F(SpatialQueries, RaycastEdgeCases)
{
    Mesh mesh;
    BuildAreaSquares(mesh);
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    const dtPolyRef base = mesh.nav->getTileRefAt(1, 0, 0);
    dtRaycastResult hit;
    dtPolyRef visited[8];
    int count = 0;
    const float a[3] = {1, 0, 1}, b[3] = {3, 0, 2};
    ASSERT_EQ(DT_SUCCESS, query->raycast(base, a, b, &filter, &hit, visited, &count, 8));
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(base, hit.lastRef);
    EXPECT_EQ(base, hit.nextRef);
    EXPECT_EQ(0.0f, hit.normal[0]);
    EXPECT_EQ(1, count);
    // Maximum 0 always reports the small buffer.
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, query->raycast(base, a, b, &filter, &hit, nullptr, nullptr, 0));

    // Into the wall at x = 0: unit normal pointing back inside.
    const float west[3] = {-3, 0, 1};
    ASSERT_EQ(DT_SUCCESS, query->raycast(base, a, west, &filter, &hit, visited, &count, 8));
    // The ray is 4 m long and meets the wall after 1 m, hence 0.25.
    EXPECT_NEAR(0.25f, hit.t, 1e-6f);
    EXPECT_EQ(0u, hit.nextRef);
    EXPECT_FLOAT_EQ(1.0f, hit.normal[0]);
    EXPECT_FLOAT_EQ(0.0f, hit.normal[1]);

    // Into a polygon the filter rejects: nextRef names it.
    filter.includeFlags = 1;
    const float east[3] = {7, 0, 1};
    ASSERT_EQ(DT_SUCCESS, query->raycast(base, a, east, &filter, &hit, visited, &count, 8));
    EXPECT_EQ(base | 1, hit.nextRef);
    EXPECT_NEAR(0.5f, hit.t, 1e-6f);
    EXPECT_EQ(0x80000008u, query->raycast(0, a, east, &filter, &hit, visited, &count, 8));
}

// The cost of a raycast's walk is the distance walked in each polygon times
// its area's cost, summed, up to where the ray stops: the crowd's path
// shortcut compares it with the cost of the corridor it would replace.
TEST_F(SpatialQueries, RaycastPathCostWeighsEachPolygonByItsArea)
{
    Mesh mesh;
    BuildAreaSquares(mesh);
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    const dtPolyRef base = mesh.nav->getTileRefAt(1, 0, 0);
    struct Case
    {
        const char* name;
        float start[3];
        dtPolyRef startPolygon;  // of the tile
        float end[3];
        // Costs given to area 0 and area 3, the two areas in this mesh.
        float cost0, cost3;
        unsigned int include;
        // Expected results. A t below 1 means that the ray was stopped, and the cost then covers
        // only the part walked.
        float t, pathCost;
    };
    // The first two rays walk 3 m in each area, so mixing up the two costs would not change their
    // sums. The other three stay in one area and would show it: the third walks sqrt(2.4² + 3.2²)
    // = 4 m in area 3, which costs 16 at cost 4 but only 4 at cost 1.
    const Case cases[] = {
        {"3 m at cost 1, then 3 m at cost 5", {1, 0, 1}, 0, {7, 0, 1}, 1.0f, 5.0f, 0xffffffffu, 1.0f, 3.0f * 1.0f + 3.0f * 5.0f},
        {"3 m at cost 2, then 3 m at cost 0.5", {1, 0, 1}, 0, {7, 0, 1}, 2.0f, 0.5f, 0xffffffffu, 1.0f, 3.0f * 2.0f + 3.0f * 0.5f},
        {"4 m within area 3 at cost 4", {5, 0, 0.5f}, 1, {7.4f, 0, 3.7f}, 1.0f, 4.0f, 0xffffffffu, 1.0f, 4.0f * 4.0f},
        {"stopped by the wall after 1 m at cost 2", {1, 0, 1}, 0, {-3, 0, 1}, 2.0f, 5.0f, 0xffffffffu, 0.25f, 1.0f * 2.0f},
        {"stopped where area 3 is filtered out", {1, 0, 1}, 0, {7, 0, 1}, 2.0f, 5.0f, 1u, 0.5f, 3.0f * 2.0f},
    };
    for (const Case& c : cases)
    {
        // A new filter for each case, so that no cost or flag carries over from the one before.
        dtQueryFilter filter;
        filter.areaCost[0] = c.cost0;
        filter.areaCost[3] = c.cost3;
        filter.includeFlags = c.include;
        dtRaycastResult hit;
        dtPolyRef visited[8];
        int count = 0;
        ASSERT_TRUE(dtStatusSucceed(query->raycast(base | c.startPolygon, c.start, c.end, &filter, &hit, visited, &count, 8))) << c.name;
        EXPECT_NEAR(c.t, hit.t, 1e-6f) << c.name;
        EXPECT_NEAR(c.pathCost, hit.pathCost, 1e-4f) << c.name;
    }
}

TEST_F(SpatialQueries, RaycastAcrossAPartialBorderLink)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 1)));
    NavBuild::TileSource right = FlatTile(1, 0, 1);
    // Moves the right tile's square to z 4 to 12 while its tile position stays (1, 0). The left
    // square spans z 0 to 8, so at x 8 they share only z 4 to 8 and the rest of the left square's
    // east edge is a wall.
    for (size_t v = 0; v < right.verts.size(); v += 3)
        right.verts[v + 2] += 4.0f;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(right));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    const dtPolyRef left = mesh.nav->getTileRefAt(1, 0, 0);
    dtRaycastResult hit;
    int count = 0;
    dtPolyRef visited[4];
    // Both rays run from x 4 to x 12 and reach the border at x 8 halfway, so a ray that is stopped
    // there has t 0.5.
    const float a1[3] = {4, 0, 6}, b1[3] = {12, 0, 6};
    ASSERT_EQ(DT_SUCCESS, query->raycast(left, a1, b1, &filter, &hit, visited, &count, 4));
    EXPECT_EQ(1.0f, hit.t) << "crossing at z 6, inside the shared part";
    const float a2[3] = {4, 0, 2}, b2[3] = {12, 0, 2};
    ASSERT_EQ(DT_SUCCESS, query->raycast(left, a2, b2, &filter, &hit, visited, &count, 4));
    EXPECT_NEAR(0.5f, hit.t, 1e-6f) << "crossing at z 2, outside it";
    EXPECT_EQ(0u, hit.nextRef);
}

TEST_F(SpatialQueries, MoveAlongSurfaceSlidesOntoWalls)
{
    Mesh mesh;
    NavBuild::GridTileSpec spec;
    spec.cells = 4;
    // Cells go row by row along x, so index 5 is 1 * 4 + 1: column 1, row 1. With 2 m cells the
    // hole covers x 2 to 4 and z 2 to 4.
    spec.holes = {false, false, false, false, false, true, false, false, false, false, false, false, false, false, false, false};
    ASSERT_EQ(DT_SUCCESS, mesh.Add(NavBuild::MakeGridTile(spec)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    const float start[3] = {1, 0, 1};
    const dtPolyRef base = mesh.nav->getTileRefAt(1, 0, 0);
    float result[3];
    dtPolyRef visited[16];
    int count = 0;
    // Into the hole of cell (1, 1): stops on its boundary nearest the target.
    const float behind[3] = {2.5f, 0, 3.5f};
    ASSERT_EQ(DT_SUCCESS, query->moveAlongSurface(base, start, behind, &filter, result, visited, &count, 16));
    EXPECT_NEAR(2.0f, result[0], 1e-5f);
    EXPECT_NEAR(3.5f, result[2], 1e-5f);
    EXPECT_EQ(base, visited[0]);
    // Into a reachable polygon: exactly there.
    const float reachable[3] = {5.5f, 0, 1.5f};
    ASSERT_EQ(DT_SUCCESS, query->moveAlongSurface(base, start, reachable, &filter, result, visited, &count, 16));
    // Compared bit for bit: a target that can be reached must come back unchanged, not recomputed
    // with rounding.
    EXPECT_EQ(0, memcmp(reachable, result, sizeof(result)));
    EXPECT_EQ(base | 2, visited[count - 1]);
    EXPECT_EQ(base, visited[0]);
    // Past the tile's west border.
    const float off[3] = {-3, 0, 1};
    // The nearest point, x 0 and z 1, is on the start polygon's own wall, so a single entry holds
    // the whole path. The status still carries DT_BUFFER_TOO_SMALL once that one entry is used up.
    ASSERT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, query->moveAlongSurface(base, start, off, &filter, result, visited, &count, 1));
    EXPECT_NEAR(0.0f, result[0], 1e-6f);
    EXPECT_EQ(1, count);
}

TEST_F(SpatialQueries, LocalNeighbourhoodLeavesOutOverlappingUpperFloors)
{
    NavBuild::TileSource tile;
    tile.bmin[0] = 0;
    tile.bmin[1] = -1;
    tile.bmin[2] = 0;
    tile.bmax[0] = 8;
    tile.bmax[1] = 4;
    tile.bmax[2] = 8;
    tile.quantFactor = 100;
    // Vertex 4 repeats the position of vertex 3. P3 lies 3 m up over x 0 to 2, z 1 to 4, so seen
    // from above it overlaps P0 between z 1 and 2.
    tile.verts = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0,  // 0-3: P0
                  2, 0, 0, 4, 0, 2, 4, 0, 0,           // 4-6: P1 with 2, 3
                  2, 0, 4, 4, 0, 4,                    // 7-8: P2 with 3, 5
                  0, 3, 1, 0, 3, 4, 2, 3, 4, 2, 3, 1}; // 9-12: P3, upper floor
    auto poly = [](std::vector<uint16_t> v, std::vector<uint16_t> n) {
        NavBuild::TilePolygon p;
        p.verts = v;
        p.neighbours = n;
        return p;
    };
    // Entry i of the second list belongs to the edge from vertex i to the next and holds the
    // neighbour's index plus one, with 0 for a wall. The 2 of P0 thus leads to P1 across x 2, and
    // the 4 of P2 leads to P3. P2 and P3 name each other although their heights differ, so the
    // upper floor is linked and can be reached.
    tile.polys = {poly({0, 1, 2, 3}, {0, 0, 2, 0}), poly({4, 2, 5, 6}, {1, 3, 0, 0}), poly({2, 7, 8, 5}, {4, 0, 0, 2}),
                  poly({9, 10, 11, 12}, {0, 0, 3, 0})};
    // Details are matched to polygons by position, so there must be one for each, here two
    // triangles that split the quad.
    for (int i = 0; i < 4; ++i)
    {
        NavBuild::TileDetail d;
        d.tris = {{0, 1, 2, 0}, {0, 2, 3, 0}};
        tile.details.push_back(d);
    }
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(tile));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    const dtPolyRef base = mesh.nav->getTileRefAt(1, 0, 0);
    dtPolyRef found[8], parents[8];
    int count = 0;
    const float centre[3] = {1, 0, 1};
    // A radius of 20 takes in the whole tile, so distance cannot be what keeps P3 out; only its
    // overlap with P0 does.
    ASSERT_EQ(DT_SUCCESS, query->findLocalNeighbourhood(base, centre, 20.0f, &filter, found, parents, &count, 8));
    EXPECT_EQ((std::vector<dtPolyRef>{base, base | 1, base | 2}), std::vector<dtPolyRef>(found, found + count));
    EXPECT_EQ(0u, parents[0]);
    // P2 is entered from P1, as it has no edge in common with P0. The start has no parent and gets
    // 0.
    EXPECT_EQ(base | 1, parents[2]);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, query->findLocalNeighbourhood(base, centre, 20.0f, &filter, found, parents, &count, 0));
    EXPECT_EQ(0, count);
}

TEST_F(SpatialQueries, WallSegmentsOfAHalfCoveredBorderEdge)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 1)));
    NavBuild::TileSource right = FlatTile(1, 0, 1);
    for (size_t v = 0; v < right.verts.size(); v += 3)
        right.verts[v + 2] += 4.0f;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(right));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    const dtPolyRef left = mesh.nav->getTileRefAt(1, 0, 0);
    float segs[16 * 6];
    dtPolyRef refs[16];
    int count = 0;
    ASSERT_EQ(DT_SUCCESS, query->getPolyWallSegments(left, &filter, segs, refs, &count, 16));
    int portals = 0, eastWalls = 0;
    for (int i = 0; i < count; ++i)
    {
        // A segment is six floats, two end points of three, so this asks whether both ends have x
        // 8.
        const bool east = segs[i * 6] == 8.0f && segs[i * 6 + 3] == 8.0f;
        if (refs[i] != 0)
        {
            ++portals;
            EXPECT_EQ(mesh.nav->getTileRefAt(1, 1, 0), refs[i]);
            // The outline runs along the east edge from z 8 down to z 0, so the portal, which
            // covers z 4 to 8, starts at its high end.
            EXPECT_FLOAT_EQ(8.0f, segs[i * 6 + 2]);
        }
        else if (east)
        {
            ++eastWalls;
        }
    }
    EXPECT_EQ(1, portals);
    EXPECT_EQ(1, eastWalls);
    // Three full walls, plus the east edge split into one portal and one wall.
    EXPECT_EQ(5, count);
    // Without references only walls come out.
    ASSERT_EQ(DT_SUCCESS, query->getPolyWallSegments(left, &filter, segs, nullptr, &count, 16));
    EXPECT_EQ(4, count);
    ASSERT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, query->getPolyWallSegments(left, &filter, segs, nullptr, &count, 2));
    EXPECT_EQ(2, count);
}

TEST_F(SpatialQueries, DistanceToWallFromTheMiddleOfARoom)
{
    Mesh mesh(4.0f);
    ASSERT_EQ(DT_SUCCESS, mesh.Add(FlatTile(0, 0, 4, 4.0f)));
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    dtQueryFilter filter;
    // The middle of the 4 m room is a corner shared by four 1 m cells and lies 2 m from all four
    // walls. Any of them may be reported, so only the length of the normal is checked and not its
    // direction.
    const float centre[3] = {2, 0, 2};
    const float ext[3] = {0.1f, 1, 0.1f};
    dtPolyRef start = 0;
    float nearest[3];
    query->findNearestPoly(centre, ext, &filter, &start, nearest);
    float distance = 0, hit[3], normal[3];
    unsigned int flags = 0;
    ASSERT_EQ(DT_SUCCESS, query->findDistanceToWall(start, centre, &filter, &distance, hit, normal, &flags));
    EXPECT_FLOAT_EQ(2.0f, distance);
    EXPECT_EQ(1u, flags);
    EXPECT_FLOAT_EQ(1.0f, std::hypot(normal[0], normal[2]));
    // On the wall: distance 0 and no direction rather than NaN.
    const float onWall[3] = {0, 0, 1.5f};
    // The search begins at the polygon passed in, so the start has to be looked up again for the
    // new centre.
    query->findNearestPoly(onWall, ext, &filter, &start, nearest);
    ASSERT_EQ(DT_SUCCESS, query->findDistanceToWall(start, onWall, &filter, &distance, hit, normal, &flags));
    EXPECT_EQ(0.0f, distance);
    EXPECT_EQ(0.0f, normal[0]);
    EXPECT_EQ(0.0f, normal[2]);
}

namespace
{
// The boundary point as the plain routines give it: the crossing test and
// edge distances of dtDistancePtPolyEdgesSqr, the first nearest edge in edge
// order, and the point along it.
void PlainBoundaryPoint(const float* verts, int n, const float* p, float* out)
{
    float ed[DT_VERTS_PER_POLYGON], et[DT_VERTS_PER_POLYGON];
    if (dtDistancePtPolyEdgesSqr(p, verts, n, ed, et))
    {
        dtVcopy(out, p);
        return;
    }
    int imin = 0;
    for (int i = 1; i < n; ++i)
        if (ed[i] < ed[imin])
            imin = i;
    dtVlerp(out, &verts[imin * 3], &verts[((imin + 1) % n) * 3], et[imin]);
}

// One tile holding a convex polygon of each vertex count from 3 to 6, on
// coordinates that do not round evenly, each with a fan as its detail mesh.
NavBuild::TileSource PolygonsOfEveryCount()
{
    NavBuild::TileSource tile;
    tile.bmax[0] = tile.bmax[2] = 8.0f;
    tile.bmax[1] = 1.0f;
    tile.buildTree = false;
    // Centres are 1.9 m apart and the radius in x is 0.9, so the polygons do not overlap. The last
    // one ends near x 7.0 + 0.9 = 7.9, just within the 8 m bounds.
    for (int n = 3; n <= DT_VERTS_PER_POLYGON; ++n)
    {
        const float cx = 1.3f + 1.9f * static_cast<float>(n - 3), cz = 2.1f + 0.7f * static_cast<float>(n % 2);
        NavBuild::TilePolygon poly;
        for (int i = 0; i < n; ++i)
        {
            // Clockwise seen from above, as the tiles store their outlines.
            const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n) + 0.3f;
            // The index is taken before the vertex is appended, while the size still equals the
            // new vertex's position in the list.
            poly.verts.push_back(static_cast<uint16_t>(tile.verts.size() / 3));
            tile.verts.insert(tile.verts.end(), {cx + 0.9f * std::cos(a), 0.1f * static_cast<float>(i), cz + 0.8f * std::sin(a)});
        }
        poly.neighbours.assign(n, 0);
        tile.polys.push_back(poly);
        NavBuild::TileDetail detail;
        // A fan around vertex 0 gives n - 2 triangles: for six vertices (0, 1, 2) up to (0, 4, 5).
        for (int i = 1; i + 1 < n; ++i)
            detail.tris.push_back({0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), 0});
        tile.details.push_back(detail);
    }
    return tile;
}
}  // namespace

// The search's estimate reads the tile in place, four edges at a time; it must
// give the plain routines' point to the bit, so that paths do not change: for
// every vertex count (unused lanes), inside and outside, on vertices and
// edges, and where two edges are equally near (the first one is taken).
TEST_F(SpatialQueries, BoundaryPointIsThePlainRoutinesToTheBit)
{
    Mesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(PolygonsOfEveryCount()));
    ASSERT_EQ(4u, NavTest::AllPolys(*mesh.nav).size());
    QueryPtr query(dtAllocNavMeshQuery(mesh.nav, 64));
    std::mt19937 random(116);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f), small(-0.02f, 0.02f);
    for (dtPolyRef ref : NavTest::AllPolys(*mesh.nav))
    {
        float verts[DT_VERTS_PER_POLYGON * 3];
        const int n = mesh.nav->getPolyGeometry(ref, verts, nullptr, 0);
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < n; ++i)
        {
            const float* a = &verts[i * 3];
            const float* b = &verts[((i + 1) % n) * 3];
            // The vertex, the edge's middle, and points outside the corner
            // along the diagonal, where both edges are at one distance.
            points.push_back({a[0], a[1], a[2]});
            points.push_back({(a[0] + b[0]) * 0.5f, 0, (a[2] + b[2]) * 0.5f});
            // The points lie on the line from vertex 0 through vertex i, beyond it by d times
            // their distance. For i = 0 that distance is 0, so all four fall on vertex 0 itself.
            for (float d : {0.25f, 0.5f, 1.0f, 3.0f})
                points.push_back({a[0] + d * (a[0] - verts[0]), 0, a[2] + d * (a[2] - verts[2])});
            // Within 2 cm of the vertex the choice between two edges, and between inside and
            // outside, hangs on tiny differences, which is where the two computations would part
            // first.
            for (int k = 0; k < 40; ++k)
                points.push_back({a[0] + small(random), 0, a[2] + small(random)});
        }
        for (int k = 0; k < 400; ++k)
            points.push_back({verts[0] + spread(random), 0, verts[2] + spread(random)});
        for (const std::array<float, 3>& p : points)
        {
            float expected[3], got[3];
            PlainBoundaryPoint(verts, n, p.data(), expected);
            ASSERT_EQ(DT_SUCCESS, query->closestPointOnPolyBoundary(ref, p.data(), got));
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(0, std::memcmp(&expected[c], &got[c], sizeof(float)))
                    << n << " vertices, point " << p[0] << " " << p[2] << ", axis " << c;
        }
    }
}
